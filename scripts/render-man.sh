#!/usr/bin/env bash
# Remakes the pre-rendered manual page templates (packaging/man/prerendered/*.N.in) from their
# scdoc sources (packaging/man/*.N.scd). The build uses them when scdoc is not installed, and a
# test fails while they differ from the sources; run this after editing a page and commit both.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v scdoc >/dev/null || { echo "render-man.sh: scdoc is not installed" >&2; exit 1; }
for source in packaging/man/*.[0-9].scd; do
  page=$(basename "$source" .scd)
  cmake -DSCDOC="$(command -v scdoc)" -DSOURCE="$source" \
        -DTEMPLATE="packaging/man/prerendered/$page.in" -P packaging/man/render_man.cmake
  echo "packaging/man/prerendered/$page.in"
done
