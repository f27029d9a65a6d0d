#!/usr/bin/env bash
# Builds the coverage-guided fuzzer with clang (address and undefined-
# behaviour sanitizers on) in build-fuzz/ and runs it for a number of
# seconds, starting from the seed and regression inputs in fuzz/corpus/.
#   scripts/run-fuzz.sh          one minute (what CI runs)
#   scripts/run-fuzz.sh 1800     the long run
# Inputs that reach new code are kept in build-fuzz/corpus/ (not in the
# repository). A failing input is written to build-fuzz/artifacts/; fix the
# fault, copy the input to fuzz/corpus/regress-<what> and it becomes part of
# the fuzz_corpus test of every build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$root/scripts/install-deps.sh"

build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DZV_FUZZ=ON -DZV_SANITIZE=ON -DZV_BENCH=OFF >/dev/null
ninja -C "$build" -j"${ZV_JOBS:-6}" zv_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# -rss_limit_mb leaves room for the sanitizers' shadow; single allocations
# above 512 MiB fail inside the library (it records GL_OUT_OF_MEMORY).
"$build/fuzz/zv_fuzz" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=4096 -artifact_prefix="$build/artifacts/" \
    "$build/corpus" "$root/fuzz/corpus"
