#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors, and runs every test.
# Usage: scripts/test.sh [extra cmake -D options]   (build folder: $LUMORA_BUILD_DIR or build/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${LUMORA_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DLUMORA_WERROR=ON "$@"
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
