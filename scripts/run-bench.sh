#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them.
# Extra arguments go to the benchmark binary, for instance:
#   scripts/run-bench.sh --benchmark_filter=Convert
#   scripts/run-bench.sh --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
#                        --benchmark_report_aggregates_only=true
# (repetitions in random order give steadier ratios on a busy machine).
# Every figure is meant to be read beside its reference from the same run:
# stage against by_hand, state_tracker against mesa.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

dir="$root/build-bench"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_BENCH=ON >/dev/null
ninja -C "$dir" zv_bench
exec "$dir/bench/zv_bench" --benchmark_counters_tabular=true "$@"
