#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the test suite.
#   scripts/run-tests.sh              plain build in build/
#   scripts/run-tests.sh --sanitize   address + undefined-behaviour sanitizers, in build-asan/
#   scripts/run-tests.sh --tsan       thread sanitizer, in build-tsan/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

mode=${1:-}
case "$mode" in
  "")         dir=build;      flags=() ;;
  --sanitize) dir=build-asan; flags=(-DZV_SANITIZE=ON -DZV_BENCH=OFF) ;;
  --tsan)     dir=build-tsan; flags=(-DZV_TSAN=ON -DZV_BENCH=OFF) ;;
  *) echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$root/$dir" -G Ninja "${flags[@]}" >/dev/null
ninja -C "$root/$dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$root/$dir"
ctest --output-on-failure -j "$(nproc)"
