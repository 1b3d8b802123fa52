#!/usr/bin/env bash
# Builds the Debian package from a built build folder and checks it as a user gets it: the
# package's fields and file list; unpacked into a temporary folder (dpkg -x), that every program
# and library finds its libraries inside the package and names no build folder; that the
# installed programs run (lumora2-inspect, the emulator and kt410-board, lumora2 launched by
# lumora2-host against that emulator); that the README's C host example builds with
# `pkg-config lumora2-host` against the installed files and runs; that the desktop entry
# validates, every manual page renders with `man -l` without a warning, and the systemd user
# unit verifies (when systemd-analyze is there). Nothing is installed on the machine.
# Usage: scripts/check-package.sh [BUILD_FOLDER]   (default $LUMORA_BUILD_DIR, else build)
# shellcheck disable=SC2015  # "A && B || fail ...": fail runs when either check fails, as meant
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-${LUMORA_BUILD_DIR:-build}}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora2-package-XXXXXX")
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}
cache() {  # the value of a CMake cache entry of the build
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

version=$(cache CMAKE_PROJECT_VERSION)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
[ -n "$version" ] && [ -n "$libdir" ] || fail "$build is not a configured build folder"

echo "-- cpack (DEB)"
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/lumora2_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single lumora2_*.deb"
deb=${debs[0]}
echo "   $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

echo "-- package fields"
[ "$(dpkg-deb -f "$deb" Package)" = lumora2 ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "version is not $version-1"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6widgets6 libavformat libaravis-0.8-0 libstdc++6; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
dpkg-deb -I "$deb" shlibs >/dev/null 2>&1 || fail "no shlibs control file"

echo "-- file list"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/files"
lib=usr/$libdir
{
  printf 'usr/bin/%s\n' kt410-board kt410-boardd lumora2 lumora2-host lumora2-inspect
  printf 'usr/include/lumora2/%s\n' kt410drv.h lumora2_host.h qm720mul.h
  printf "$lib/%s\n" libkt410drv.so libkt410drv.so.1 libkt410drv.so.1.5.0 \
    liblumora2_host.so liblumora2_host.so.2 "liblumora2_host.so.$version" \
    libqm720mul.so libqm720mul.so.1 libqm720mul.so.1.3.1 pkgconfig/lumora2-host.pc
  echo usr/lib/systemd/user/kt410-boardd.service
  echo usr/lib/systemd/user/lumora2@.service
  echo usr/share/applications/lumora2.desktop
  printf 'usr/share/doc/lumora2/%s\n' CHANGELOG.md README.md
  for size in 16 22 24 32 48 64 128 256; do
    echo "usr/share/icons/hicolor/${size}x$size/apps/lumora2.png"
  done
  echo usr/share/icons/hicolor/scalable/apps/lumora2.svg
  printf 'usr/share/man/man1/%s.1.gz\n' kt410-board kt410-boardd lumora2 lumora2-host \
    lumora2-inspect
  echo usr/share/man/man3/lumora2_host.3.gz
} | sort >"$work/expected"
# The English set joins the package once the build makes it (target lumora_res_eng).
grep -v "^$lib/liblumora_res_eng\.so" "$work/files" >"$work/files-without-english" || true
diff -u "$work/expected" "$work/files-without-english" >&2 ||
  fail "the package's files differ from the expected list (- expected, + in the package)"
if [ -n "$(find "$build" -name 'liblumora_res_eng.so*' -print -quit)" ]; then
  grep -q "^$lib/liblumora_res_eng\.so" "$work/files" || fail "the English set is not packaged"
fi

root=$(realpath "$work")/root
dpkg -x "$deb" "$root"

echo "-- libraries resolve inside the package"
for file in "$root"/usr/bin/* "$root/$lib"/lib*.so.*.*; do
  [ -L "$file" ] && continue
  runpath=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  case "$file" in
    */usr/bin/*) [ "$runpath" = "\$ORIGIN/../$libdir" ] || fail "$file: RUNPATH '$runpath'" ;;
    *) [ "$runpath" = "\$ORIGIN" ] || fail "$file: RUNPATH '$runpath'" ;;
  esac
  ldd "$file" >"$work/ldd" 2>&1 || { cat "$work/ldd" >&2; fail "ldd $file"; }
  ! grep -q "not found" "$work/ldd" || { cat "$work/ldd" >&2; fail "$file: a library is missing"; }
  ! grep -q "$build" "$work/ldd" || { cat "$work/ldd" >&2; fail "$file: uses the build folder"; }
  while read -r name _ path _; do
    case "$name" in libqm720mul* | libkt410drv* | liblumora*)
      [[ "$(realpath "$path")" == "$root/$lib/"* ]] ||
        fail "$file: $name from $path, not from the package" ;;
    esac
  done <"$work/ldd"
done

echo "-- installed programs run"
bin=$root/usr/bin
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export LUMORA2_MACHINE_SETTINGS=$work/machine.ini LUMORA2_USER_SETTINGS=$work/user.ini
unset LUMORA2_BOARD_SOCKET LUMORA2_NONINTERACTIVE LUMORA2_PROGRAM
mkdir -m 0700 "$XDG_RUNTIME_DIR"

help_text() {  # program, then the statuses its --help may end with
  local program=$1 status=0
  shift
  "$bin/$program" --help >"$work/help" 2>&1 || status=$?
  [[ " $* " == *" $status "* ]] || { cat "$work/help" >&2; fail "$program --help: status $status"; }
  grep -qi "usage" "$work/help" || { cat "$work/help" >&2; fail "$program --help: no usage"; }
}
help_text lumora2-inspect 0
help_text kt410-board 0
# These two print their usage with status 2 until they learn --help.
help_text lumora2-host 0 2
help_text kt410-boardd 0 2

ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=1:size=640x480:rate=25 "$work/demo.avi"
"$bin/lumora2-inspect" movie "$work/demo.avi" >"$work/movie" || fail "lumora2-inspect movie"
grep -qx "width=640" "$work/movie" && grep -qx "height=480" "$work/movie" ||
  { cat "$work/movie" >&2; fail "lumora2-inspect movie"; }

# The README's C example, built against the installed header, library and pkg-config file.
# With no lumora2 on its PATH the launch cannot start one: "launch: result -6"
# (LUMORA2_E_START), status 1. The tests run it in full against the build tree.
awk '/^<!-- host-example -->$/ {on = 1} on && /^```c$/ {code = 1; next} code && /^```$/ {exit}
     code {print}' README.md >"$work/host.c"
[ -s "$work/host.c" ] || fail "no C example in README.md"
flags=$(PKG_CONFIG_LIBDIR=$root/$lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root \
  pkg-config --cflags --libs lumora2-host) || fail "pkg-config lumora2-host"
# shellcheck disable=SC2086  # the flags are words
cc -o "$work/host" "$work/host.c" $flags || fail "the C example does not build"
status=0
PATH=/nonexistent LD_LIBRARY_PATH=$root/$lib "$work/host" >"$work/host.out" 2>&1 || status=$?
[ "$status" = 1 ] && grep -qx "launch: result -6" "$work/host.out" ||
  { cat "$work/host.out" >&2; fail "the C example: status $status"; }

"$bin/kt410-boardd" --boards 0 2>"$work/boardd.err" &
started+=($!)
for _ in $(seq 100); do
  "$bin/kt410-board" ping >/dev/null 2>&1 && break
  sleep 0.05
done
"$bin/kt410-board" ping || { cat "$work/boardd.err" >&2; fail "the emulator does not answer"; }
"$bin/kt410-board" boards >"$work/boards" && [ -s "$work/boards" ] || fail "kt410-board boards"

# lumora2 as a host starts it, serving the movie on board 0 of the installed emulator.
status=0
"$bin/lumora2-host" launch --program "$bin/lumora2" --non-interactive --timeout 20000 \
  0 2 "$work/demo.avi" 0 0 0 640 480 "lumora2-package-$$" >"$work/launch" 2>&1 || status=$?
pid=$(sed -n 's/^signalled: lumora2 (pid \([0-9]*\)) is ready$/\1/p' "$work/launch")
[ -n "$pid" ] && started+=("$pid")
[ "$status" = 0 ] && [ -n "$pid" ] || { cat "$work/launch" >&2; fail "lumora2 did not start"; }
kill -TERM "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
! kill -0 "$pid" 2>/dev/null || fail "lumora2 did not close on SIGTERM"

echo "-- desktop entry, manual pages, user unit"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing"
desktop-file-validate "$root/usr/share/applications/lumora2.desktop" >"$work/desktop" 2>&1 &&
  [ ! -s "$work/desktop" ] || { cat "$work/desktop" >&2; fail "the desktop entry is not valid"; }
for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/man3/*.3.gz; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" >"$work/page" 2>"$work/page.err" ||
    fail "man -l $page failed"
  [ ! -s "$work/page.err" ] || { cat "$work/page.err" >&2; fail "man -l $page warns"; }
  grep -q "Lumora2 $version" "$work/page" || fail "$page does not name version $version"
done
unit=$root/usr/lib/systemd/user/kt410-boardd.service
# shellcheck disable=SC2016  # the unit's own $KT410_BOARDD_OPTIONS, not the shell's
grep -qx 'ExecStart=/usr/bin/kt410-boardd $KT410_BOARDD_OPTIONS' "$unit" ||
  fail "the user unit does not start /usr/bin/kt410-boardd"
grep -qx 'ExecStart=/usr/bin/lumora2 --non-interactive %i' "$root/usr/lib/systemd/user/lumora2@.service" ||
  fail "the user unit lumora2@.service does not start /usr/bin/lumora2"
if command -v systemd-analyze >/dev/null; then
  # Verified as installed, with ExecStart pointing into the unpacked package.
  mkdir -p "$work/unit"
  sed "s|/usr/bin/kt410-boardd|$bin/kt410-boardd|" "$unit" >"$work/unit/kt410-boardd.service"
  systemd-analyze --user --man=no verify "$work/unit/kt410-boardd.service" >"$work/verify" 2>&1 &&
    [ ! -s "$work/verify" ] || { cat "$work/verify" >&2; fail "the user unit does not verify"; }
  sed "s|/usr/bin/lumora2|$bin/lumora2|" "$root/usr/lib/systemd/user/lumora2@.service" \
    >"$work/unit/lumora2@.service"
  systemd-analyze --user --man=no verify "$work/unit/lumora2@0.service" >"$work/verify" 2>&1 &&
    [ ! -s "$work/verify" ] || { cat "$work/verify" >&2; fail "lumora2@.service does not verify"; }
else
  echo "   (systemd-analyze is not installed: the user unit is not verified)"
fi
echo "-- the package is good: $deb (not kept)"
