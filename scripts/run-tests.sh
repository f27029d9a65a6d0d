#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the test suite.
#   scripts/run-tests.sh              plain build in build/
#   scripts/run-tests.sh --sanitize   address + undefined-behaviour sanitizers, in build-asan/
#   scripts/run-tests.sh --tsan [RE]  thread sanitizer, in build-tsan/ (only the tests matching RE)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

mode=${1:-}
filter=${2:-}
case "$mode" in
  "")         dir=build;      flags=() ;;
  --sanitize) dir=build-asan; flags=(-DZV_SANITIZE=ON -DZV_BENCH=OFF) ;;
  --tsan)     dir=build-tsan; flags=(-DZV_TSAN=ON -DZV_BENCH=OFF) ;;
  *) echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$root/$dir" -G Ninja "${flags[@]}" >/dev/null
# The thread tests live in the unit-test binary: a filtered thread-sanitizer
# run builds only that.
targets=()
[[ $mode == --tsan && -n $filter ]] && targets=(zv_tests)
ninja -C "$root/$dir" "${targets[@]}"
# Mesa's thread-local storage upsets the leak checker's scan of TLS blocks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$root/$dir"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
ctest --output-on-failure -j "$(nproc)" ${filter:+-R "$filter"}
