#!/usr/bin/env bash
# Takes the README's screenshots of the real lumora2 under Xvfb, driven by the keyboard with
# xdotool, against the board emulator (the capture mode dialog alone, from dialogs_demo). Needs
# xvfb-run, xdotool, ImageMagick's import and ffmpeg.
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
# Ten pictures and an image list showing them every 400 ms.
mkdir "$work/pictures"
ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=1:duration=10 \
  "$work/pictures/picture%02d.jpg"
{
  printf '[VIEW SPEED]\r\n400\r\n[BMP LIST]\r\nNum of list=10\r\n'
  for n in 01 02 03 04 05 06 07 08 09 10; do printf '%s\r\n' "$work/pictures/picture$n.jpg"; done
} > "$work/pictures.lst"

"$build/boardsim/kt410-boardd" --boards 0 &
for _ in $(seq 100); do "$build/boardsim/kt410-board" ping >/dev/null 2>&1 && break; sleep 0.1; done

# Three pictures and an image list of them, for the list editor.
for i in 1 2 3; do
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x240:duration=1" -vf "hue=h=$((i * 100))" \
    -frames:v 1 "$work/picture-$i.png"
done
printf '[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=3\r\n' > "$work/shots.lst"
for i in 1 2 3; do printf '%s\r\n' "$work/picture-$i.png" >> "$work/shots.lst"; done

# settings MODE [LANG]: a window of 800 x 600 at 0, 0 in MODE with "Lang" LANG (0 when not
# given), stand-by set up for the first virtual camera; not every value is stored, so the window
# opens shown normally.
settings() {
  cat > "$LUMORA2_MACHINE_SETTINGS" <<INI
[SOFTWARE]
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\Lang=${2:-0}
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\mode=$1
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\sx=0
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\sy=0
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\xlng=800
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\ylng=600
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\ParamInfo\\xlng=640
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\ParamInfo\\ylng=480
TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\ParamInfo\\type=1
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
dialog_shot() {  # caption name: the dialog's own window, once it is up
  local dialog=""
  for _ in $(seq 50); do
    dialog=$(xdotool search --name "^$1" 2>/dev/null | head -1) && [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || { echo "no dialog \"$1\"" >&2; return 1; }
  sleep "${pause:-0.7}"
  import -window "$dialog" "$docs/$2.png"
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
sleep 0.3
xdotool key ctrl+r  # play the movie: the slider and pane 3 follow it
pause=1.6 shot movie-playing
xdotool key ctrl+t  # stop
sleep 0.5
xdotool key ctrl+l
sleep 1
xdotool type --delay 20 "$work/pictures.lst"
xdotool key Return
sleep 0.5
xdotool mousemove 400 300 click 1  # the keyboard back to the window after the dialog
xdotool key ctrl+r  # play the list, then pause it: counter and picture name stay
sleep 2.2
xdotool key ctrl+p
shot list-paused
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
# The dialogs in each language, opened by their commands: the list editor on a chosen list with
# its second picture previewed, the stand-by settings on the first virtual camera. The capture
# mode dialog is offered only while stand-by runs, so dialogs_demo shows it.
for lang in ja en; do
  if [ $lang = ja ]; then
    settings 0 0
    editor="画像リストファイルエディタ" standby="映像入力待ち受けモード設定" capture="キャプチャモード設定"
  else
    settings 0 1
    editor="Image List File Editor" standby="Video Input Standby Settings" capture="Capture Mode Settings"
  fi
  start
  if [ $lang = en ]; then
    xdotool key alt+n  # the menu "Functions"
    shot menu-function-en
    xdotool key Escape
    sleep 0.3
  fi
  xdotool key ctrl+l
  sleep 1
  xdotool type --delay 20 "$work/shots.lst"
  xdotool key Return
  sleep 0.7
  xdotool mousemove 400 300 click 1  # the keyboard back to the window
  xdotool key alt+e Return          # "Edit Image List File"
  xdotool key Tab Tab Down  # from Save through Cancel into the list: the second line
  dialog_shot "$editor" dialog-list-editor-$lang
  xdotool key shift+Tab space  # Cancel (Esc does nothing in the editor)
  sleep 0.5
  xdotool mousemove 400 300 click 1
  xdotool key alt+n
  sleep 0.5
  xdotool key Up Return  # from the first item up to the last: stand-by
  pause=1.5 dialog_shot "$standby" dialog-standby-settings-$lang
  xdotool key Escape
  stop
  "$build/tests/dialogs/dialogs_demo" capture 4 "$lang" &
  dialog_shot "$capture" dialog-capture-mode-$lang
  wait $!
done
standby_shots
echo "screenshots in $docs"
