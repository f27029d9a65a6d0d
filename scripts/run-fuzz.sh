#!/usr/bin/env bash
# Builds the coverage-guided fuzzer with clang (address and undefined-
# behaviour sanitizers on) in build-fuzz/ and runs it for a number of
# seconds with a number of worker processes, starting from the seed and
# regression inputs in fuzz/corpus/.
#   scripts/run-fuzz.sh              one minute, 8 workers (what CI runs)
#   scripts/run-fuzz.sh 1800         the long run
#   scripts/run-fuzz.sh 60 4         4 workers (1: a single process, no logs)
# The workers (at most the machine's cores) share the corpus directory and
# each writes its output to build-fuzz/logs/fuzz-<n>.log. At the end the
# script sums what every worker ran into one line: inputs (and inputs a
# second), calls, call kinds reached, rejected-call checks. It fails when a
# worker failed or when a call kind of the table was not reached (its seed
# is missing from fuzz/corpus/).
# Inputs that reach new code are kept in build-fuzz/corpus/ (not in the
# repository). A failing input is written to build-fuzz/artifacts/; fix the
# fault, copy the input to fuzz/corpus/regress-<what> and it becomes part of
# the fuzz_corpus test of every build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
workers=${2:-8}
cores=$(nproc)
(( workers > cores )) && workers=$cores
(( workers < 1 )) && workers=1
bash "$root/scripts/install-deps.sh"

build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DZV_FUZZ=ON -DZV_SANITIZE=ON -DZV_BENCH=OFF >/dev/null
ninja -C "$build" -j"${ZV_JOBS:-6}" zv_fuzz

mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
stats=$build/stats
rm -rf "$stats" "$build"/logs/fuzz-*.log
mkdir -p "$stats"
export ZV_FUZZ_STATS_DIR=$stats
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# -rss_limit_mb leaves room for the sanitizers' shadow; single allocations
# above 512 MiB fail inside the library (it records GL_OUT_OF_MEMORY).
args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096
      -artifact_prefix="$build/artifacts/" "$build/corpus" "$root/fuzz/corpus")
status=0
cd "$build/logs"
if (( workers == 1 )); then
    "$build/fuzz/zv_fuzz" "${args[@]}" || status=$?
else
    "$build/fuzz/zv_fuzz" -jobs="$workers" -workers="$workers" "${args[@]}" >jobs.log 2>&1 || status=$?
    for log in fuzz-*.log; do
        grep -h -E '^(zv_fuzz|==[0-9]+==ERROR|SUMMARY)' "$log" | sed "s/^/${log%.log}: /" || true
    done
fi

# The sum over the workers; the kinds no worker reached.
awk -v seconds="$seconds" -v workers="$workers" '
    $1 == "totals" { inputs += $2; calls += $3; skipped += $4; checks += $5; full += $6 }
    $1 == "kind" { kinds[$2] = $5; if ($3 > 0) reached[$2] = 1; if ($4 > 0) rejected[$2] = 1 }
    END {
        n = 0; hit = 0; rej = 0
        for (k in kinds) { n++; hit += (k in reached); rej += (k in rejected) }
        printf "zv_fuzz: %d workers, %d s: %d inputs (%d a second), %d calls (%d skipped selectors); " \
               "call kinds reached: %d of %d; kinds with a rejected call: %d; " \
               "invariant checks of rejected calls: %d (%d of the whole state)\n",
               workers, seconds, inputs, inputs / seconds, calls, skipped, hit, n, rej, checks, full
        if (n == 0) { print "zv_fuzz: no worker wrote its statistics"; exit 1 }
        missing = ""
        for (k in kinds) if (!(k in reached)) missing = missing " " kinds[k]
        if (missing != "") { print "zv_fuzz: call kinds not reached:" missing; exit 1 }
    }' "$stats"/stats.* || status=1
exit "$status"
