#!/usr/bin/env bash
# The systemd user unit lumora2@.service as it is installed, with ExecStart pointing at the
# built lumora2, passes `systemd-analyze verify` for board 0 and names what it must.
# Usage: verify_user_unit.sh TEMPLATE LUMORA2_BINARY_DIR. Exit 77 (skipped) without systemd.
set -euo pipefail
template=$1
bindir=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed: the unit is not verified"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/runtime"
sed "s|@LUMORA_INSTALL_BINDIR@|$bindir|" "$template" >"$work/lumora2@.service"
for line in "ExecStart=$bindir/lumora2 --non-interactive %i" "After=kt410-boardd.service" \
  "Restart=on-failure" "StandardError=journal" "WantedBy=default.target"; do
  grep -qxF "$line" "$work/lumora2@.service" || { echo "the unit lacks: $line"; exit 1; }
done
cd "$work"
XDG_RUNTIME_DIR=$work/runtime systemd-analyze --user --man=no verify "$work/lumora2@0.service" \
  >"$work/verify" 2>&1 || true
if [ -s "$work/verify" ]; then
  cat "$work/verify"
  exit 1
fi
echo "lumora2@0.service verifies"
