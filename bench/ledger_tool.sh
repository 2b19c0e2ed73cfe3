#!/usr/bin/env bash
# Times tolvy-ledger's readers beside a whole run of tolvy on the same ledger, and shows that
# their peak memory follows N (--top) and not the ledger's size: for each ledger size, the
# median time of `tolvy` (one caller's update), `tolvy-ledger list --top 10` and
# `tolvy-ledger bulletin` (one ANSI and one plain file), each over the median of tolvy's,
# and the peak memory of `list --top N` for N = 10 and 10,000.
#
#   bench/ledger_tool.sh [build-dir]    # default build-release/, configured Release if new
#
# Environment: SIZES (default "10000 1000000"), REPEATS (default 9), TMPDIR.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-release}
sizes=${SIZES:-10000 1000000}
repeats=${REPEATS:-9}

"$top/scripts/install-deps" time
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVY_TESTS=OFF -DTOLVY_BENCH=OFF \
    >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target tolvy tolvy-ledger >/dev/null
tolvy=$build/tolvy
ledger=$build/tolvy-ledger

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvy-ledger-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
unset COMSPEC NO87

now_us() { echo $((${EPOCHREALTIME/./})); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# The ledger of bench/whole_run.sh, its figures spread so that the ranking has work to do.
make_ledger() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++) {
      calls = 20 + i % 180; messages = 10 + (i * 7919) % 90
      printf "User %07d  %s  %s  %d  %d\r\n", i, messages / calls, calls / messages, messages, calls
    }
  }' | sed -E 's/ 0\./ ./g' >ledger.master
}

make_drop_file() {
  local line
  for line in $(seq 1 52); do
    case $line in
      10) printf '%s\r\n' "$1" ;;
      16) printf '40\r\n' ;;
      52) printf '10\r\n' ;;
      *) printf 'x\r\n' ;;
    esac
  done >DOOR.SYS
}

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

printf '%-9s %10s %10s %10s %7s %7s %12s %12s\n' users tolvy/ms list/ms bulletin/ms \
  list/x bull/x 'list10 KiB' 'list10k KiB'
for n in $sizes; do
  make_ledger "$n"
  make_drop_file "User $(printf %07d $((n - 1)))"
  : >tolvy.times
  : >list.times
  : >bulletin.times
  for _ in $(seq 1 "$repeats"); do
    cp ledger.master tolvy.dat
    t0=$(now_us)
    "$tolvy" DOOR.SYS >/dev/null </dev/null
    t1=$(now_us)
    "$ledger" list --top 10 >/dev/null
    t2=$(now_us)
    "$ledger" bulletin top.ans top.asc
    t3=$(now_us)
    echo $((t1 - t0)) >>tolvy.times
    echo $((t2 - t1)) >>list.times
    echo $((t3 - t2)) >>bulletin.times
  done
  tolvy_us=$(median <tolvy.times)
  list_us=$(median <list.times)
  bulletin_us=$(median <bulletin.times)
  printf '%-9s %10s %10s %10s %7s %7s %12s %12s\n' "$n" "$(ms "$tolvy_us")" "$(ms "$list_us")" \
    "$(ms "$bulletin_us")" "$(awk -v a="$list_us" -v b="$tolvy_us" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$bulletin_us" -v b="$tolvy_us" 'BEGIN { printf "%.2f", a / b }')" \
    "$(peak_kib "$ledger" list --top 10)" "$(peak_kib "$ledger" list --top 10000)"
done
