#!/usr/bin/env bash
# Runs the piglit tests of tests/piglit-list.txt natively and through the
# array stage (under the preload library), headless, and prints the results
# side by side. Fails when a test that passes natively does not pass under
# the preload, when the stage took no part in a test's run, or when a round
# trip raised a GL error.
# With --roundtrip the second run is in the preload's round-trip mode
# (ARRAYSPU_ROUNDTRIP=1), without the tests of tests/piglit-roundtrip-skip.txt;
# with --audit in its audit form (ARRAYSPU_ROUNDTRIP=audit), which also fails
# a test where the audit found a member that tracker and Mesa hold
# differently, unless tests/piglit-audit-known.txt lists that member.
#   scripts/run-piglit.sh [--roundtrip|--audit] [build-dir] [list-file]
# Environment: PIGLIT_JOBS (tests run at once, default: the number of CPUs),
# PIGLIT_TIMEOUT (seconds per run, default 120).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
roundtrip=0
audit=0
if [[ "${1:-}" == "--roundtrip" ]]; then
    roundtrip=1
    shift
elif [[ "${1:-}" == "--audit" ]]; then
    roundtrip=audit
    audit=1
    shift
fi
build=$(realpath -m "${1:-$root/build}")
list=$(realpath -m "${2:-$root/tests/piglit-list.txt}")
jobs=${PIGLIT_JOBS:-$(nproc)}
timeout_s=${PIGLIT_TIMEOUT:-120}

bash "$root/scripts/install-deps.sh"

bindir=""
for d in /usr/lib/*/piglit/bin /usr/lib/piglit/bin; do
    [[ -x "$d/draw-elements" ]] && bindir=$d && break
done
if [[ -z "$bindir" ]]; then
    echo "run-piglit: piglit's test programs are not installed" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" arrayspu arrayspu-preload >/dev/null
preload="$build/libarrayspu-preload.so"

# The tests: every line of the list that is not empty or a comment.
mapfile -t tests < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$list" | grep -v '^[[:space:]]*$')
if [[ $roundtrip != 0 ]]; then
    # Tests that cannot pass in round-trip mode, each with its reason.
    skip="$root/tests/piglit-roundtrip-skip.txt"
    mapfile -t skipped < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$skip" | grep -v '^[[:space:]]*$')
    kept=()
    for t in "${tests[@]}"; do
        keep=1
        for s in "${skipped[@]}"; do [[ "$t" == "$s" ]] && keep=0 && break; done
        [[ $keep == 1 ]] && kept+=("$t")
    done
    tests=("${kept[@]}")
fi
if [[ ${#tests[@]} -eq 0 ]]; then
    echo "run-piglit: no tests in $list" >&2
    exit 1
fi

# Members the audit finds differing for a known reason ("group member"
# without the index).
known=()
if [[ $audit == 1 ]]; then
    mapfile -t known < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$root/tests/piglit-audit-known.txt" |
        grep -v '^[[:space:]]*$')
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

export PIGLIT_PLATFORM=surfaceless_egl
export MESA_SHADER_CACHE_DISABLE=true
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

# Runs test number $1 ($2 is its command line) both ways; writes
# <n>.native, <n>.preload (the output) for the table.
run_one() {
    local n=$1 cmd=$2
    read -r -a words <<<"$cmd"
    local prog="$bindir/${words[0]}"
    (cd "$out" && timeout "$timeout_s" "$prog" "${words[@]:1}" -auto -fbo) >"$out/$n.native" 2>&1 || true
    (cd "$out" && ARRAYSPU_SUMMARY=1 ARRAYSPU_ROUNDTRIP=$roundtrip LD_PRELOAD="$preload" \
        timeout "$timeout_s" "$prog" "${words[@]:1}" -auto -fbo) >"$out/$n.preload" 2>&1 || true
}
export -f run_one
export bindir out preload timeout_s roundtrip

start=$SECONDS
for i in "${!tests[@]}"; do
    printf '%s\0%s\0' "$i" "${tests[$i]}"
done | xargs -0 -n 2 -P "$jobs" bash -c 'run_one "$0" "$1"'

# The audit lines of a run whose member the known list does not name;
# fails when there are none.
unknownAudit() {
    local line member k found=1
    while read -r line; do
        member=$(sed -n 's/^arrayspu-preload: audit: \([a-z]*\) \([^:[]*\).*/\1 \2/p' <<<"$line")
        for k in "${known[@]}"; do [[ "$member" == "$k" ]] && continue 2; done
        echo "$line"
        found=0
    done < <(grep '^arrayspu-preload: audit: ' "$1")
    return $found
}

# The result a run reported, or what stopped it.
result() {
    local r
    r=$(sed -n 's/.*PIGLIT: {"result": "\([a-z]*\)".*/\1/p' "$1" | tail -n 1)
    echo "${r:-crash}"
}

second=preload
[[ $roundtrip != 0 ]] && second=round
printf '%-58s %-7s %-7s %9s %7s %10s %9s  %-44s %s\n' test native "$second" converted as-is vertices calls/rt \
    "calls/rt of the largest groups" verdict
bad=0
passed=0
tripErrors=0
left=()
for i in "${!tests[@]}"; do
    native=$(result "$out/$i.native")
    staged=$(result "$out/$i.preload")
    summary=$(grep -o 'arrayspu-preload: .*' "$out/$i.preload" | tail -n 1 || true)
    draws=$(sed -n 's/^arrayspu-preload: \([0-9]*\) draw.*/\1/p' <<<"$summary")
    asis=$(sed -n 's/.* \([0-9]*\) drawn by Mesa as they are.*/\1/p' <<<"$summary")
    vertices=$(sed -n 's/.* \([0-9]*\) vertices sent.*/\1/p' <<<"$summary")
    trips=$(sed -n 's/.* \([0-9]*\) round trips sending \([0-9]*\) calls.*/\1 \2/p' <<<"$summary")
    differing=$(sed -n 's/.* \([0-9]*\) differing$/\1/p' <<<"$summary")
    perTrip=-
    if [[ -n "$trips" ]]; then
        read -r nTrips nCalls <<<"$trips"
        [[ $nTrips -gt 0 ]] && perTrip=$(awk -v c="$nCalls" -v t="$nTrips" 'BEGIN { printf "%.1f", c / t }')
    fi
    # The three groups that sent the most calls, per round trip.
    byGroup=-
    if [[ "$perTrip" != - ]]; then
        byGroup=$(sed -n 's/^arrayspu-preload: round-trip calls by group: //p' "$out/$i.preload" | tail -n 1 |
            awk -v t="$nTrips" '{ for (i = 1; i < NF; i += 2) print $(i + 1), $i }' | sort -rn | head -n 3 |
            awk -v t="$nTrips" '{ printf "%s%s %.1f", (NR > 1 ? " " : ""), $2, $1 / t }')
        [[ -z "$byGroup" ]] && byGroup=-
    fi
    contexts=$(sed -n 's/.*(\([0-9]*\) of [0-9]* contexts staged).*/\1/p' <<<"$summary")
    errors=$(sed -n 's/.* \([0-9]*\) errors raised by round trips.*/\1/p' <<<"$summary")
    why=$(sed -n 's/.*contexts left the mode: \(.*\)), [0-9]* errors raised.*/\1/p' <<<"$summary")
    [[ -n "$why" ]] && left+=("${tests[$i]}: $why")
    verdict=ok
    if [[ "$native" == pass && "$staged" != pass ]]; then
        verdict=REGRESSION
    elif [[ "$staged" == pass && "${contexts:-0}" == 0 ]]; then
        verdict="NOT STAGED"
    elif [[ "${errors:-0}" != 0 ]]; then
        verdict="TRIP ERRORS"
    elif [[ $audit == 1 ]] && unknownAudit "$out/$i.preload" >/dev/null; then
        verdict=AUDIT
    elif [[ "$native" != pass ]]; then
        verdict="(fails natively)"
    fi
    tripErrors=$((tripErrors + ${errors:-0}))
    [[ "$staged" == pass ]] && passed=$((passed + 1))
    printf '%-58s %-7s %-7s %9s %7s %10s %9s  %-44s %s\n' "${tests[$i]}" "$native" "$staged" "${draws:--}" \
        "${asis:--}" "${vertices:--}" "$perTrip" "$byGroup" "$verdict"
    if [[ "$verdict" == REGRESSION || "$verdict" == "NOT STAGED" ]]; then
        bad=$((bad + 1))
        echo "    --- last lines under the preload:"
        tail -n 8 "$out/$i.preload" | sed 's/^/    /'
    elif [[ "$verdict" == "TRIP ERRORS" ]]; then
        bad=$((bad + 1))
        grep 'a round trip raised' "$out/$i.preload" | head -n 8 | sed 's/^/    /'
    elif [[ "$verdict" == AUDIT ]]; then
        bad=$((bad + 1))
        unknownAudit "$out/$i.preload" | head -n 8 | sed 's/^/    /'
    fi
done
if [[ $roundtrip != 0 ]]; then
    echo "run-piglit: round trips raised $tripErrors GL errors; ${#left[@]} tests had a context leave the mode"
    for l in "${left[@]}"; do echo "    $l"; done
fi
echo "run-piglit: ${#tests[@]} tests, $passed pass under the preload$([[ $roundtrip != 0 ]] && echo ' in round-trip mode'), $bad wrong, $((SECONDS - start)) s"
echo "piglit: $((${#tests[@]} - bad)) passed, $bad failed"
[[ $bad -eq 0 ]]
