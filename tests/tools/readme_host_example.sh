#!/usr/bin/env bash
# The README's C host example, as a developer takes it: cut out of README.md, built with
# `pkg-config lumora2-host` from the build tree's pkg-config folder, and run against the board
# emulator with the built lumora2 on its PATH. It launches lumora2 on an image list, sends it a
# record, reads the status and waits for the journal line of task 1, which this script raises.
# Usage: readme_host_example.sh README PKGCONFIG_DIR LUMORA2_DIR KT410_BOARDD KT410_BOARD PICTURE
set -euo pipefail
readme=$1
pkgconfig_dir=$2
lumora2_dir=$3
boardd=$4
board=$5
picture=$6
work=$(mktemp -d)
pids=()
# The tool and the emulator write into $work as they end (settings, sockets), so the folder is
# removed only once every process started here is gone.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do # the tool is the example's child, not ours: it is polled
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "readme_host_example: $*" >&2
  for f in "$work"/*.out "$work"/*.err; do [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}

awk '/^<!-- host-example -->$/ {on = 1} on && /^```c$/ {code = 1; next} code && /^```$/ {exit}
     code {print}' "$readme" >"$work/host.c"
[ -s "$work/host.c" ] || fail "no C example after <!-- host-example --> in $readme"
flags=$(PKG_CONFIG_PATH=$pkgconfig_dir pkg-config --cflags --libs lumora2-host) ||
  fail "pkg-config finds no lumora2-host in $pkgconfig_dir"
# LUMORA_EXAMPLE_SANITIZE: the sanitizer flag of the build the library comes from, if any.
# shellcheck disable=SC2086  # the flags are words
cc -std=c11 -Wall -Wextra -Werror ${LUMORA_EXAMPLE_SANITIZE:-} -o "$work/host" "$work/host.c" $flags ||
  fail "the example does not build"

mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime LUMORA2_BOARD_SOCKET=$work/boardd.sock
export LUMORA2_MACHINE_SETTINGS=$work/machine.ini LUMORA2_USER_SETTINGS=$work/user.ini
export QT_QPA_PLATFORM=offscreen LUMORA2_JOURNAL=$work/served.jsonl
printf '[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=1\r\n%s\r\n' "$picture" >"$work/a.lst"

"$boardd" --boards 0 >"$work/boardd.out" 2>&1 &
pids+=($!)
for _ in $(seq 200); do "$board" ping >/dev/null 2>&1 && break; sleep 0.05; done
"$board" ping >/dev/null 2>&1 || fail "the emulator does not answer"

PATH=$lumora2_dir:$PATH "$work/host" "$work/a.lst" >"$work/host.out" 2>"$work/host.err" &
host=$!
pids+=($host)
for _ in $(seq 600); do grep -q " serves " "$work/host.out" && break; sleep 0.05; done
tool=$(sed -n 's/^lumora2 \([0-9]*\) serves .*/\1/p' "$work/host.out")
[ -n "$tool" ] || fail "the example did not launch lumora2"
pids+=("$tool")
for _ in $(seq 600); do grep -q "^source " "$work/host.out" && break; sleep 0.05; done
"$board" --timeout 20000 signal --board 0 --image 1 --json >"$work/signal.out" ||
  fail "task 1 was not answered"
grep -qx '{"task":1,"status":0,"error":0}' "$work/signal.out" || fail "task 1: $(cat "$work/signal.out")"
status=0
wait "$host" || status=$?
[ "$status" = 0 ] || fail "the example ended with status $status"
grep -qx "source list $work/a.lst, next picture $picture" "$work/host.out" ||
  fail "the status line"
grep -q '"task_id":1,' "$work/host.out" || fail "no journal line of task 1"
echo "the README's host example built and ran"
