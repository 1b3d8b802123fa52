#!/usr/bin/env bash
# Installs what is needed, builds, and runs the tool's main job: the board emulator (board 0),
# lumora2 in video input stand-by on the demo folder, and task signals raised at a steady rate,
# whose answers are printed here. Ctrl-C stops everything this script started.
#
#   LUMORA2_SERVE=folder|list|movie|camera   what to serve (default folder)
#   LUMORA2_RATE=5                           task signals a second
#   LUMORA2_IMAGE=1                          the board image the signals name
# Without a display lumora2 runs off screen (non-interactive) and serves the same.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${LUMORA_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja
# Only what the main job needs; scripts/test.sh builds the rest.
cmake --build "$build_dir" -j "$(nproc)" --target lumora2 lumora_res_eng kt410-boardd kt410-board \
  lumora2-host lumora_demo

boardd="$build_dir/boardsim/kt410-boardd"
board_tool="$build_dir/boardsim/kt410-board"
lumora2="$build_dir/src/shell/lumora2"
host="$build_dir/tools/host/lumora2-host"
demo="$build_dir/demo"
serve=${LUMORA2_SERVE:-folder}
rate=${LUMORA2_RATE:-5}
image=${LUMORA2_IMAGE:-1}

pids=()
stop_all() {
  # The last started first: lumora2 ends before the emulator it serves, so it never sees the
  # board go down and ask to reconnect.
  local k
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
    kill "${pids[k]}" 2>/dev/null || true
    wait "${pids[k]}" 2>/dev/null || true
  done
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# The emulator, unless one already answers.
if ! "$board_tool" ping >/dev/null 2>&1; then
  "$boardd" --boards "${LUMORA2_BOARDS:-0}" &
  pids+=($!)
  for _ in $(seq 100); do
    "$board_tool" ping >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

interactive=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: lumora2 runs off screen." >&2
  interactive=(--non-interactive)
fi
[ "$serve" = camera ] && export LUMORA2_VIRTUAL_CAMERAS=${LUMORA2_VIRTUAL_CAMERAS:-2}

# Stand-by on the demo folder; another source is then handed over as a host would.
"$lumora2" "${interactive[@]}" "" "$(realpath "$demo/pictures")" &
pids+=($!)
tool_pid=${pids[-1]}
# Hands a record to the running tool as a host would; until its window is up the host finds none.
send() {
  local rc=0
  for _ in $(seq 50); do
    rc=0
    "$host" send --timeout 10000 0 "$@" 0 0 0 640 480 2>/dev/null || rc=$?
    [ "$rc" -ne 2 ] && return "$rc"
    sleep 0.2
  done
  echo "lumora2 has no window to hand the record to" >&2
  return "$rc"
}
case "$serve" in
  folder) ;;
  list) send 3 "$(realpath "$demo/pictures.lst")" ;;
  movie) send 2 "$(realpath "$demo/movie.avi")" ;;
  camera) send 1 0 ;;
  *) echo "LUMORA2_SERVE: folder, list, movie or camera" >&2; exit 2 ;;
esac

echo "Serving $serve: $rate task signals a second into image $image; Ctrl-C stops." >&2
echo "Look at board memory with: $board_tool dump --board 0 --image $image out.png" >&2
while kill -0 "$tool_pid" 2>/dev/null; do
  "$board_tool" --timeout 5000 signal --board 0 --image "$image" --count 1000000 --rate "$rate" ||
    sleep 1
done
