#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch if needed and runs every test: first in
# the Release build, then the unit and host tests again in a sanitizer build of their own.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVANE_BUILD_DIR:-$root/build}"
sanitizerBuild="${KORVANE_SANITIZER_BUILD_DIR:-$root/build-asan}"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"

# The editor's tests and the host's view tests need a display: a virtual one serves. It must not
# reset whenever its last client leaves: a test starting just then loses its connection.
runTests()
{
    (cd "$1" && xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -noreset" \
        ctest --output-on-failure -j "$jobs" --timeout 600)
}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
runTests "$build"

# The plug-in, its bundle, the headless host and every unit and host test built with g++ under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (cmake/Sanitizers.cmake); CTest runs
# whatever tests that build holds.
cmake -S "$root" -B "$sanitizerBuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
cmake --build "$sanitizerBuild" -j "$jobs"
runTests "$sanitizerBuild"
