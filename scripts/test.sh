#!/usr/bin/env bash
# Installs what is needed, checks formatting and the layers, builds everything with warnings as
# errors and runs every test, builds the Debian package from that build and checks it
# (scripts/check-package.sh), then builds again with AddressSanitizer + UndefinedBehaviorSanitizer
# and runs every test once more.
# Usage: scripts/test.sh [extra cmake -D options]
#   build folders: $LUMORA_BUILD_DIR (default build/) and $LUMORA_ASAN_BUILD_DIR (build-asan/);
#   LUMORA_SKIP_ASAN=1 runs the first build only (a quick local run); LUMORA_SKIP_PACKAGE=1 leaves
#   out the package check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== formatting (clang-format)"
bash scripts/check-format.sh
echo "== layers (include graph)"
bash scripts/check-layers.sh

run_suite() {  # build folder, then extra cmake options
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DLUMORA_WERROR=ON "${launcher[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== build and tests"
run_suite "${LUMORA_BUILD_DIR:-build}" "$@"
if [ "${LUMORA_SKIP_PACKAGE:-0}" != 1 ]; then
  echo "== package (cpack, unpacked with dpkg -x, installed programs run)"
  bash scripts/check-package.sh "${LUMORA_BUILD_DIR:-build}"
fi
if [ "${LUMORA_SKIP_ASAN:-0}" != 1 ]; then
  echo "== build and tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
    run_suite "${LUMORA_ASAN_BUILD_DIR:-build-asan}" -DLUMORA_SANITIZE=ON -DLUMORA_BENCH=OFF "$@"
fi
