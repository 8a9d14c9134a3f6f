#!/usr/bin/env bash
# Builds the fuzzers with clang, replays every input that ever crashed the one named, then fuzzes it
# for a bounded time from its seeds. New crashing inputs land in <build>/<fuzzer>/artifacts: keep
# them in the input folder's regressions/.
# Usage: run.sh <clang> <clang++> <build folder> <seconds> [<fuzzer> <input folder>]
# The input folder holds corpus/ (seeds) and regressions/; by default the state-loading fuzzer's.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cc="$1"
cxx="$2"
build="$3"
seconds="$4"
name="${5:-KorvaneFuzz}"
inputs="${6:-$here}"
jobs="$(nproc)"
if [ "$jobs" -gt 8 ]; then jobs=8; fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
cmake --build "$build" -j "$jobs" --target "$name"

fuzzer="$build/$name"
work="$build/$name-run"

# A crashing input ends the fuzzer before its clean-up, so the harness's temporary home folders gather here
# and go at the start of the next run.
export TMPDIR="$work/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
options=(-rss_limit_mb=2048 -timeout=5 -malloc_limit_mb=2048)

mapfile -t regressions < <(find "$inputs/regressions" -type f ! -name '.*' | sort)
if [ "${#regressions[@]}" -gt 0 ]; then
    echo "Replaying ${#regressions[@]} regression inputs"
    "$fuzzer" "${options[@]}" "${regressions[@]}"
fi

# New inputs go to a working corpus in the build folder; the seeds in the repository stay as they are.
# A fixed seed makes a run from a fresh clone repeat what a faster machine already explored;
# KORVANE_FUZZ_SEED=0 lets libFuzzer pick one.
mkdir -p "$work/corpus" "$work/artifacts"
"$fuzzer" "${options[@]}" -seed="${KORVANE_FUZZ_SEED:-1}" -max_total_time="$seconds" -print_final_stats=1 -max_len=8192 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$inputs/corpus" "$inputs/regressions"
