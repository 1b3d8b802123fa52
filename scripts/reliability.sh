#!/usr/bin/env bash
# Reliability runs of the stand-by service against the board emulator, with the real lumora2
# off screen on the demo folder:
#   soak:      SIGNALS (default 10000) task signals; every one answered exactly once, and the
#              resident memory of lumora2 from signal 1,000 to the last grows by under 5 MB (it
#              is printed every 1,000 signals, so that a slow climb shows);
#   reconnect: the emulator killed while lumora2 serves, then started again; the reconnect
#              (non-interactive: yes) opens the board anew, the next signals are served and no
#              task gets two answers.
# Usage: scripts/reliability.sh [soak|reconnect|all] (default all). Needs a build (build/ or
# $LUMORA_BUILD_DIR) with lumora2, kt410-boardd, kt410-board and the demo set; $PICTURES names
# another folder to serve (larger pictures, say).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${LUMORA_BUILD_DIR:-build}")
what=${1:-all}
signals=${SIGNALS:-10000}
pictures=$(realpath "${PICTURES:-$build/demo/pictures}")
work=$(mktemp -d /tmp/lumora2-reliability-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run LUMORA2_BOARD_SOCKET=$work/run/boardd.sock
export LUMORA2_MACHINE_SETTINGS=$work/machine.ini LUMORA2_USER_SETTINGS=$work/user.ini
board=("$build/boardsim/kt410-board" --timeout 10000)
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

boardd=-1
start_board() {
  "$build/boardsim/kt410-boardd" --boards 0 2>>"$work/boardd.log" &
  boardd=$!
  pids+=("$boardd")
  for _ in $(seq 100); do "${board[@]}" ping >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "the emulator did not start" >&2
  exit 1
}
tool=-1
start_tool() {
  "$build/src/shell/lumora2" --non-interactive "" "$pictures" 2>>"$work/lumora2.log" &
  tool=$!
  pids+=("$tool")
  # Serving once a signal is answered.
  for _ in $(seq 50); do
    "${board[@]}" --timeout 1000 signal --board 0 --image 1 >/dev/null 2>&1 && return 0
  done
  echo "lumora2 does not serve: $(cat "$work/lumora2.log")" >&2
  exit 1
}
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
# The emulator's log lines of answers since the last call; the log is cleared after each read so
# that it stays short (nothing is raised in between).
collect_answers() {
  "$build/boardsim/kt410-board" --timeout 60000 log | grep ' answer board=' >>"$work/answers.raw" ||
    true
  "${board[@]}" log --clear
}
answers_per_task() { sort -u "$work/answers.raw" | sed -n 's/.* task=\([0-9]*\) .*/\1/p' | sort -n; }

soak() {
  echo "== soak: $signals signals on a folder"
  : >"$work/answers.raw"
  start_board
  start_tool
  collect_answers
  : >"$work/answers.raw"  # the signals of the start do not count
  local done=0 chunk=200 rss_1000=0 started=$SECONDS  # short logs: the emulator drops a slow reader
  local samples=
  : >"$work/soak.out"
  while [ "$done" -lt "$signals" ]; do
    "${board[@]}" signal --board 0 --image 1 --count "$chunk" >>"$work/soak.out" ||
      fail "a signal was not answered after $done"
    done=$((done + chunk))
    collect_answers
    [ "$done" -eq 1000 ] && rss_1000=$(rss_kb "$tool")
    [ $((done % 1000)) -eq 0 ] && samples="$samples $(rss_kb "$tool")"
  done
  local rss_end answered unique statuses doubled
  rss_end=$(rss_kb "$tool")
  answered=$(grep -c '^task ' "$work/soak.out" || true)
  unique=$(awk '/^task / { print $2 }' "$work/soak.out" | sort -u | wc -l)
  statuses=$(awk '/^task / && $4 != 0' "$work/soak.out" | wc -l)
  doubled=$(answers_per_task | uniq -d | wc -l)
  echo "signals $signals, answered $answered, distinct tasks $unique, status not 0: $statuses"
  echo "emulator: answers $(answers_per_task | wc -l), tasks answered twice: $doubled"
  echo "lumora2 resident memory: ${rss_1000} kB at signal 1000, ${rss_end} kB at $signals" \
       "(growth $(((rss_end - rss_1000))) kB); $((SECONDS - started)) s"
  echo "lumora2 resident memory every 1000 signals (kB):$samples"
  [ "$answered" -eq "$signals" ] && [ "$unique" -eq "$signals" ] || fail "lost or doubled answers"
  [ "$statuses" -eq 0 ] || fail "answers with a status other than 0"
  [ "$doubled" -eq 0 ] || fail "a task answered twice"
  [ $((rss_end - rss_1000)) -lt 5120 ] || fail "resident memory grew by 5 MB or more"
  kill "$tool" "$boardd"; wait "$tool" "$boardd" 2>/dev/null || true
}

reconnect() {
  echo "== reconnect: the emulator killed while lumora2 serves, then started again"
  : >"$work/answers.raw"
  start_board
  start_tool
  "${board[@]}" signal --board 0 --image 1 --count 50 --rate 50 >"$work/before.out" ||
    fail "signals before the kill"
  kill -KILL "$boardd"
  wait "$boardd" 2>/dev/null || true
  sleep 1
  start_board
  # The reconnect reopens the board; until then signals go unanswered (and are dropped).
  local served=0
  for _ in $(seq 100); do
    if "${board[@]}" --timeout 1000 signal --board 0 --image 1 >/dev/null 2>&1; then
      served=1
      break
    fi
  done
  [ "$served" -eq 1 ] || fail "no signal served after the emulator came back"
  "${board[@]}" log >"$work/after_start.log"
  "${board[@]}" log --clear
  : >"$work/answers.raw"
  "${board[@]}" signal --board 0 --image 1 --count 200 --rate 50 >"$work/after.out" ||
    fail "signals after the reconnect"
  collect_answers
  local opens answered doubled
  opens=$(grep -c ' open board=0' "$work/after_start.log" || true)
  answered=$(grep -c ' status 0 ' "$work/after.out" || true)
  doubled=$(answers_per_task | uniq -d | wc -l)
  echo "before the kill: $(grep -c ' status 0 ' "$work/before.out") of 50 served"
  echo "after: $opens opens of board 0 by lumora2 (device and listener), $answered of 200 served," \
       "tasks answered twice: $doubled; lumora2 still running: $(kill -0 "$tool" && echo yes)"
  grep -i 'reconnect\|再接続\|yes' "$work/lumora2.log" | tail -2 || true
  [ "$opens" -ge 1 ] || fail "the board was not opened again"
  [ "$answered" -eq 200 ] || fail "signals lost after the reconnect"
  [ "$doubled" -eq 0 ] || fail "a task answered twice"
  kill "$tool" "$boardd"; wait "$tool" "$boardd" 2>/dev/null || true
}

case "$what" in
  soak) soak ;;
  reconnect) reconnect ;;
  all) soak; reconnect ;;
  *) echo "usage: $0 [soak|reconnect|all]" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] && echo "all met" || { echo "$failures failed"; exit 1; }
