#!/usr/bin/env bash
# Installs what is needed, builds, and runs the tool's main job: the board emulator with board 0
# attached (LUMORA2_BOARDS=0,2 for more) and lumora2 against it. Arguments go to lumora2.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${LUMORA_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" -j "$(nproc)"

boardd="$build_dir/boardsim/kt410-boardd"
board_tool="$build_dir/boardsim/kt410-board"
if [ -x "$boardd" ] && [ -x "$board_tool" ]; then
  if ! "$board_tool" ping >/dev/null 2>&1; then
    "$boardd" --boards "${LUMORA2_BOARDS:-0}" &
    boardd_pid=$!
    trap 'kill "$boardd_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
      "$board_tool" ping >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
else
  echo "The board emulator is not built; lumora2 will find no board." >&2
fi
echo "lumora2: the main window opens in the mode the settings ask for (data play at first);" \
  "playback, stand-by and the dialogs arrive with their own issues." >&2
"$build_dir/src/shell/lumora2" "$@"
