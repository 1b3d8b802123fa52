#!/usr/bin/env bash
# Takes the README's screenshots of the real lumora2 under Xvfb, driven by the keyboard with
# xdotool, against the board emulator. Needs xvfb-run, xdotool, ImageMagick's import and ffmpeg.
# Usage: scripts/screenshots.sh [build folder] (default build/); writes docs/*.png.
# LUMORA_SHOTS=standby takes only the stand-by ones.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${LUMORA_IN_XVFB:-}" ]; then
  LUMORA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build=$(realpath "${1:-build}")
docs=$(pwd)/docs
mkdir -p "$docs"
work=$(mktemp -d /tmp/lumora2-shots-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run LUMORA2_BOARD_SOCKET=$work/run/boardd.sock
export LUMORA2_MACHINE_SETTINGS=$work/machine.ini LUMORA2_USER_SETTINGS=$work/user.ini
export LUMORA2_VIRTUAL_CAMERAS=2
mkdir -m 700 "$XDG_RUNTIME_DIR"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -c:v mpeg4 \
  "$work/demo.avi"

"$build/boardsim/kt410-boardd" --boards 0 &
for _ in $(seq 100); do "$build/boardsim/kt410-board" ping >/dev/null 2>&1 && break; sleep 0.1; done

# settings MODE: a window of 800 x 600 at 0, 0 in MODE; not every value is stored, so the window
# opens shown normally.
settings() {
  cat > "$LUMORA2_MACHINE_SETTINGS" <<INI
[SOFTWARE]
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\mode=$1
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\sx=0
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\sy=0
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\xlng=800
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\ylng=600
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\ParamInfo\\xlng=640
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\ParamInfo\\ylng=480
INI
}
start() {  # [lumora2's arguments]
  "$build/src/shell/lumora2" "$@" >"$work/lumora2.log" 2>&1 &
  tool=$!
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Lumora2$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 1.5
  # Without a window manager a click gives the window the keyboard; the middle of the view
  # does nothing.
  xdotool mousemove 400 300 click 1
}
shot() {  # name [width height]
  sleep "${pause:-0.7}"
  import -window root -crop "${2:-800}x${3:-600}+0+0" "$docs/$1.png"
}
stop() {
  kill "$tool" 2>/dev/null || echo "lumora2 had ended: $(cat "$work/lumora2.log")" >&2
  wait "$tool" || true
}

standby_shots() {
  # Stand-by on a folder of numbered pictures, three task signals served; then a movie and a
  # virtual camera handed over as a host does.
  mkdir -p "$work/pictures"
  ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=10 -frames:v 10 -pix_fmt bgr24 \
    "$work/pictures/%03d.bmp"
  settings 1
  start "" "$work/pictures"
  "$build/boardsim/kt410-board" --timeout 5000 signal --board 0 --image 1 --count 3 >/dev/null
  shot standby-folder
  send() {  # the movie stands paused on its first frame until a signal comes
    "$build/tools/host/lumora2-host" send --timeout 10000 0 "$@" 0 0 0 640 480 >/dev/null
  }
  send 2 "$work/demo.avi"
  pause=1.5 shot standby-movie
  send 1 0
  pause=1.5 shot standby-camera
  stop
}

if [ "${LUMORA_SHOTS:-all}" = standby ]; then
  standby_shots
  echo "screenshots in $docs"
  exit 0
fi

settings 0
start
xdotool mousemove 400 590  # over the strip: the hand cursor
shot data-play-nothing-chosen
xdotool key ctrl+o
sleep 1
xdotool type --delay 20 "$work/demo.avi"
xdotool key Return
shot movie-chosen
xdotool mousemove 163 11 click 1  # the menu "機能(N)"
shot menu-function
xdotool key Escape
sleep 0.3
xdotool mousemove 220 11 click 1  # the menu "表示(V)"
shot menu-view
xdotool key Escape
stop

settings 2
start
xdotool mousemove 400 565 click 1  # open the camera list
shot camera-capture
xdotool key Escape
sleep 0.5
xdotool key ctrl+e  # connect the first camera
pause=1.5 shot camera-connected
stop
standby_shots
echo "screenshots in $docs"
