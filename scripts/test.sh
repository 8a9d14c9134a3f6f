#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch if needed and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVANE_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"

# The editor's tests and the host's view tests need a display: a virtual one serves.
cd "$build"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --output-on-failure -j "$jobs" --timeout 600
