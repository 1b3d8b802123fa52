#!/usr/bin/env bash
# Fails, listing the files, when a tracked C or C++ file differs from what clang-format makes of it.
# To fix: clang-format -i $(git ls-files '*.c' '*.cpp' '*.h')
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
