#!/usr/bin/env bash
# Checks that no header of a lower layer includes one of a higher layer (src/CMakeLists.txt
# lists the layers), that the three sources share only sources/common, and that UI-free code
# never includes a widget folder (qt/). Prints every offending include; exit status 1 if any.
set -euo pipefail
cd "$(dirname "$0")/.."

layer_of() {
  case "$1" in
    resources/*) echo 0 ;; core/*) echo 1 ;; platform/*) echo 2 ;; board/*) echo 3 ;;
    sources/*) echo 4 ;; serving/*) echo 5 ;; view/*) echo 6 ;; dialogs/*) echo 7 ;;
    shell/*) echo 8 ;; *) echo -1 ;;
  esac
}
source_of() {  # sources/<source>/..., else empty
  case "$1" in sources/*/*) local rest=${1#sources/}; echo "${rest%%/*}" ;; *) echo "" ;; esac
}

status=0
while IFS= read -r line; do
  file=${line%%:*}
  included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
  from=${file#src/}
  from_layer=$(layer_of "$from")
  to_layer=$(layer_of "$included")
  [ "$to_layer" -ge 0 ] || continue
  problem=""
  if [ "$to_layer" -gt "$from_layer" ]; then
    problem="a lower layer includes a higher one"
  elif [ "$to_layer" -eq 4 ] && [ "$from_layer" -eq 4 ]; then
    a=$(source_of "$from"); b=$(source_of "$included")
    if [ "$a" != "$b" ] && [ "$b" != common ]; then problem="one source includes another"; fi
  fi
  if [ -z "$problem" ] && [[ "$included" == */qt/* ]] && [[ "$from" != */qt/* ]] &&
     [[ "$from" != shell/main.cpp ]]; then
    problem="UI-free code includes a widget"
  fi
  if [ -n "$problem" ]; then
    echo "$file includes $included: $problem"
    status=1
  fi
done < <(grep -rn '#include "' src --include='*.h' --include='*.cpp' | sed -E 's/:[0-9]+:/:/')
exit $status
