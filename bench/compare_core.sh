#!/bin/sh
# Runs the CPU core benchmark of an earlier commit and of the working tree side by side:
# the earlier tree is unpacked from git into a scratch directory and built there, then
# the two benchmark binaries take turns, round after round, so that both see the same
# machine load. Prints each benchmark's median CPU time per slice of 10,000 T-states
# (both cores run the same code in the same slices, so the times compare directly; CPU
# time leaves out the time the process waited for the host) and the speed-up.
#
#   bench/compare_core.sh [base-commit [rounds]]
#
# The base defaults to the last commit with the earlier dispatch (one switch site per
# handler family, separate T-state and refresh counters); rounds default to 7.
set -eu

BASE=${1:-f0bb112}
ROUNDS=${2:-7}
ROOT=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
HASH=$(git -C "$ROOT" rev-parse --short "$BASE^{commit}")
SCRATCH=${TMPDIR:-/tmp}/cpmhost-core-$HASH
JOBS=$(nproc 2>/dev/null || echo 2)

# The earlier tree, built once and kept for later comparisons.
if [ ! -x "$SCRATCH/build/bench/bench_z80" ]; then
    rm -rf "$SCRATCH"
    mkdir -p "$SCRATCH"
    git -C "$ROOT" archive "$HASH" | tar -x -C "$SCRATCH"
    cmake -S "$SCRATCH" -B "$SCRATCH/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$SCRATCH/build" -j "$JOBS" --target bench_z80 >/dev/null
fi
cmake -S "$ROOT" -B "$ROOT/build" >/dev/null
cmake --build "$ROOT/build" -j "$JOBS" --target bench_z80 >/dev/null

OLD=$SCRATCH/build/bench/bench_z80
NEW=$ROOT/build/bench/bench_z80
RESULTS=$(mktemp)
trap 'rm -f "$RESULTS"' EXIT

# One run of a binary: "label benchmark nanoseconds" per benchmark.
run() {
    "$2" --benchmark_format=csv --benchmark_min_time=0.5 2>/dev/null |
        awk -F, -v label="$1" '
            NR == 1 { for (i = 1; i <= NF; i++) if ($i == "cpu_time") col = i; next }
            col { gsub(/"/, "", $1); print label, $1, $col }'
}

round=1
while [ "$round" -le "$ROUNDS" ]; do
    # Alternate which binary goes first, so neither always runs on a warmer machine.
    if [ $((round % 2)) -eq 1 ]; then
        run before "$OLD" >>"$RESULTS"
        run after "$NEW" >>"$RESULTS"
    else
        run after "$NEW" >>"$RESULTS"
        run before "$OLD" >>"$RESULTS"
    fi
    round=$((round + 1))
done

echo "CPU core benchmark, $ROUNDS interleaved rounds, median CPU ns per slice"
echo "before: $HASH   after: working tree of $(git -C "$ROOT" rev-parse --short HEAD)"
sort -k2,2 -k1,1 -k3,3g "$RESULTS" | awk '
    function median(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    { key = $2; if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
      n = ++count[$1, key]; value[$1, key, n] = $3 }
    END {
        printf "%-22s %10s %10s %8s\n", "benchmark", "before", "after", "speed-up"
        for (k = 1; k <= keys; k++) {
            key = order[k]
            nb = count["before", key]; na = count["after", key]
            for (i = 1; i <= nb; i++) b[i] = value["before", key, i]
            for (i = 1; i <= na; i++) a[i] = value["after", key, i]
            mb = median(b, nb); ma = median(a, na)
            printf "%-22s %10.0f %10.0f %7.2fx\n", key, mb, ma, mb / ma
        }
    }'
