#!/usr/bin/env bash
# Installs what is needed, checks formatting and the layers, builds everything with warnings as
# errors and runs every test, builds the Debian package from that build and checks it
# (scripts/check-package.sh), then builds again with AddressSanitizer + UndefinedBehaviorSanitizer
# and runs every test once more, and last builds the threaded tests with ThreadSanitizer and runs
# them (the serving core and its turn, the gate and the frame, the picture prefetcher, the movie's
# read-ahead, the journal, the end-to-end stand-by tests).
# Usage: scripts/test.sh [extra cmake -D options]
#   build folders: $LUMORA_BUILD_DIR (default build/), $LUMORA_ASAN_BUILD_DIR (build-asan/) and
#   $LUMORA_TSAN_BUILD_DIR (build-tsan/); LUMORA_SKIP_ASAN=1 and LUMORA_SKIP_TSAN=1 leave out a
#   sanitizer build (LUMORA_SKIP_ASAN=1 LUMORA_SKIP_TSAN=1: a quick local run);
#   LUMORA_SKIP_PACKAGE=1 leaves out the package check.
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
if [ "${LUMORA_SKIP_TSAN:-0}" != 1 ]; then
  echo "== threaded tests under ThreadSanitizer"
  tsan_dir=${LUMORA_TSAN_BUILD_DIR:-build-tsan}
  # Without -Werror: under -fsanitize=thread GCC 12 warns of the standard library's own inlined
  # code (a string "maybe uninitialised", a vector's delete "of a non-heap object"), which the
  # other two builds do not.
  cmake -S . -B "$tsan_dir" -G Ninja -DLUMORA_TSAN=ON -DLUMORA_BENCH=OFF "${launcher[@]}" "$@"
  cmake --build "$tsan_dir" -j "$jobs" --target serving_core_tests journal_tests gate_tests \
    frame_tests playback_tests movie_playback_tests shell_e2e_tests child_view_tests
  # Left out: the two tests that time a movie playing on its own against the wall clock, which
  # the sanitizer's slow-down makes miss frames (they run in the two builds above).
  ctest --test-dir "$tsan_dir" --output-on-failure -j "$jobs" -R \
    'ServingCoreTest|JournalFileTest|ServedJournal|MainThreadGateTest|GatedFrameTest|MainFrameTest|StandbyPaint|PicturePrefetcherTest|StandbyPlaybackTest|PlaybackTest|StandbyEndToEndTest|StatusEndToEndTest|ChildViewTest\.(ASignalTheServingCore|FastSignalsAsk|TheCoreServesOn)' \
    -E 'PlaybackTest\.(RunPlaysOnItsOwnAndPauseHoldsTheFrame|PlayingToTheEndStandsOnTheStopPosition)$'
fi
