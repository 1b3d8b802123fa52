#!/usr/bin/env bash
# Installs what is needed, builds, and runs the tool's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${LUMORA_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" -j "$(nproc)"
echo "The main window does not exist yet; this runs what exists." >&2
exec "$build_dir/tools/lumora2-inspect" "$@"
