#!/usr/bin/env bash
# Times a whole run of tolvy on ledgers of 1,000 to 1,000,000 users, the user's record near
# the end, beside the least a durable update can do (durable_floor.c: the directory locked,
# the ledger copied in the same 512-byte transfers, synced, swapped in, the directory
# synced), beside dd copying the ledger the same way and syncing it, and beside what a sysop
# would write instead (an awk one-liner making the same update, its output synced before it
# replaces the ledger). The operations take turns within each round, so that a slower or
# faster spell of the machine touches all of them; each ratio is the median of the ratios
# within the rounds.
#
#   bench/whole_run.sh [build-dir]      # default build-release/, configured Release if new
#
# Environment: SIZES (default "1000 10000 100000 1000000"), REPEATS (default 16, a multiple
# of the four orders the rounds take; more for the smaller ledgers), TMPDIR (where the
# ledgers are written; one file system for all), CC (the C compiler for the floor, default
# cc).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-release}
sizes=${SIZES:-1000 10000 100000 1000000}
repeats=${REPEATS:-16}

# GNU time tells the peak memory; only this benchmark needs it.
"$top/scripts/install-deps" time
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVY_TESTS=OFF -DTOLVY_BENCH=OFF \
    >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target tolvy >/dev/null
tolvy=$build/tolvy
floor=$build/durable_floor
# Statically linked, like the tolvy the install commands build: the floor's start costs no
# dynamic loading either.
"${CC:-cc}" -O2 -static -o "$floor" "$top/bench/durable_floor.c"

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The run's own environment: the built-in interpreter does the swap. Taken out of the
# script's own, so that tolvy is started straight from the shell like the others, not
# through env.
unset COMSPEC NO87

now_us() { echo $((${EPOCHREALTIME/./})); }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }

# The median over the rounds of one column's time over another's, to two places.
median_ratio() {
  awk -v a="$1" -v b="$2" '{ print $a / $b }' rounds.txt | median | awk '{ printf "%.2f", $1 }'
}

# A ledger of n users as a board would grow it, CR LF after each line.
make_ledger() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++) printf "User %07d  .5  2  %d  %d\r\n", i, 10 + i % 90, 20 + i % 180
  }' >ledger.master
}

# A drop file of 52 lines for the user: 40 calls, 10 messages.
make_drop_file() {
  local name=$1 line
  : >DOOR.SYS
  for line in $(seq 1 52); do
    case $line in
      10) printf '%s\r\n' "$name" ;;
      16) printf '40\r\n' ;;
      52) printf '10\r\n' ;;
      *) printf 'x\r\n' ;;
    esac
  done >>DOOR.SYS
}

record_line() { printf '%s  .25  4  10  40' "$1"; }

# The three operations; each starts from a fresh copy of the ledger, made before the clock.
op_tolvy() { "$tolvy" DOOR.SYS >/dev/null; }
op_floor() { "$floor"; }
op_dd() { dd if=tolvy.dat of=copy.dat bs=512 conv=fsync status=none; }
# The one-liner: the user's line replaced, or the record added at the end. Its $0 is awk's.
# shellcheck disable=SC2016
awk_update='BEGIN { RS = ORS = "\r\n" } index($0, name " ") == 1 { print rec; found = 1; next }
  { print } END { if (!found) print rec }'
op_awk() {
  awk -v name="$user" -v rec="$record" "$awk_update" tolvy.dat >tolvy.new &&
    sync tolvy.new && mv tolvy.new tolvy.dat
}

prepare() {
  rm -f tolvy.dat tolvy.tmp tolvy.new copy.dat
  cp ledger.master tolvy.dat
}

# One round: each operation once, from a fresh copy of the ledger; prints the wall time of
# each in microseconds, in the order of ops. What an operation leaves behind (blocks to free,
# a journal to commit) can slow the one after it, so the rounds take four orders in turn in
# which each operation follows every other one once: turning one order round would leave
# each behind the same one every time.
ops=(op_tolvy op_floor op_dd op_awk)
orders=("0 1 3 2" "1 2 0 3" "2 3 1 0" "3 0 2 1")
round_times() {
  local round=$1 i start times=()
  for i in ${orders[$((round % ${#orders[@]}))]}; do
    prepare
    start=$(now_us)
    "${ops[$i]}"
    times[i]=$(($(now_us) - start))
  done
  echo "${times[*]}"
}

# Peak resident set of the operation's main process in KiB: the least of five runs of its
# own. A page fault maps in the pages around it that the page cache holds, so a run now and
# then counts more of the program's own pages than it touched, never fewer.
peak_rss() {
  local op=$1 i
  for i in 1 2 3 4 5; do
    prepare
    case $op in
      op_tolvy) /usr/bin/time -f %M -o rss.txt "$tolvy" DOOR.SYS >/dev/null ;;
      op_floor) /usr/bin/time -f %M -o rss.txt "$floor" ;;
      op_dd) /usr/bin/time -f %M -o rss.txt dd if=tolvy.dat of=copy.dat bs=512 conv=fsync \
        status=none ;;
      op_awk) /usr/bin/time -f %M -o rss.txt awk -v name="$user" -v rec="$record" \
        "$awk_update" tolvy.dat >tolvy.new ;;
    esac
    tail -n 1 rss.txt
  done | sort -n | head -n 1
}

printf 'Median wall time of %s rounds (%s up to 10,000 users, %s up to 100,000), ledgers in %s\n' \
  "$repeats" $((repeats * 4)) $((repeats * 2)) "${TMPDIR:-/tmp}"
printf '%9s %10s %9s %9s %9s %11s %11s %8s %9s %9s %9s %9s %9s\n' users bytes "tolvy ms" \
  "floor ms" "dd ms" "awk+sync ms" tolvy/floor tolvy/dd tolvy/awk "tolvy KiB" "floor KiB" \
  "dd KiB" "awk KiB"

declare -A tolvy_over_floor tolvy_over_dd tolvy_over_awk tolvy_rss
read -r smallest _ <<<"$sizes"
largest=${sizes##* }
for n in $sizes; do
  make_ledger "$n"
  user=$(printf 'User %07d' $((n - n / 100)))
  record=$(record_line "$user")
  make_drop_file "$user"
  # A run of a few milliseconds is moved most by the machine's other work, and its rounds
  # cost least: the smaller ledgers take more of them.
  count=$repeats
  if [ "$n" -le 10000 ]; then
    count=$((repeats * 4))
  elif [ "$n" -le 100000 ]; then
    count=$((repeats * 2))
  fi

  # Both updates must give the same ledger, or the comparison means nothing.
  prepare && op_tolvy && mv tolvy.dat tolvy.result
  if ! { prepare && op_awk && cmp -s tolvy.dat tolvy.result; }; then
    echo "whole_run.sh: tolvy and awk disagree at $n users" >&2
    exit 1
  fi

  # Kept for the memory runs at the end.
  if [ "$n" = "$smallest" ] || [ "$n" = "$largest" ]; then
    cp ledger.master "ledger.$n"
    cp DOOR.SYS "door.$n"
  fi
  for ((i = 0; i < count; i++)); do round_times "$i"; done >rounds.txt
  read -r t f d a <<<"$(for column in 1 2 3 4; do
    awk -v c="$column" '{ print $c }' rounds.txt | median
  done | paste -sd ' ')"
  tolvy_over_floor[$n]=$(median_ratio 1 2)
  tolvy_over_dd[$n]=$(median_ratio 1 3)
  tolvy_over_awk[$n]=$(median_ratio 1 4)
  tolvy_rss[$n]=$(peak_rss op_tolvy)
  printf '%9s %10s %9s %9s %9s %11s %11s %8s %9s %9s %9s %9s %9s\n' "$n" \
    "$(stat -c %s ledger.master)" "$(ms "$t")" "$(ms "$f")" "$(ms "$d")" "$(ms "$a")" \
    "${tolvy_over_floor[$n]}" "${tolvy_over_dd[$n]}" "${tolvy_over_awk[$n]}" \
    "${tolvy_rss[$n]}" "$(peak_rss op_floor)" "$(peak_rss op_dd)" "$(peak_rss op_awk)"
done

echo
verdict() {
  case $1 in
    1) echo met ;;
    0) echo "NOT met" ;;
    *) echo "not measured" ;;
  esac
}
# 1 when the ratio is at most the bound at every size.
within() {
  local -n ratios=$1
  local bound=$2 n ok=1
  for n in $sizes; do
    awk -v r="${ratios[$n]}" -v b="$bound" 'BEGIN { exit !(r <= b) }' || ok=0
  done
  echo "$ok"
}
echo "tolvy within 1.15 times the durable floor at every size: $(verdict "$(within tolvy_over_floor 1.15)")"
echo "tolvy within 1.2 times the dd copy at every size: $(verdict "$(within tolvy_over_dd 1.2)")"
ok=1
for n in $sizes; do
  awk -v r="${tolvy_over_awk[$n]}" 'BEGIN { exit !(r < 1) }' || ok=0
done
echo "tolvy faster than awk with its sync: $(verdict $ok)"
# The smallest and the largest ledger measured again in turns, after everything else: the
# runs of the sizes in between change how the program's pages stand in the page cache, and
# so how many of them a fault maps in. In turns, both sizes find them the same.
declare -A least_rss
for i in 1 2 3 4 5; do
  for n in "$smallest" "$largest"; do
    cp "ledger.$n" tolvy.dat
    cp "door.$n" DOOR.SYS
    rm -f tolvy.tmp
    /usr/bin/time -f %M -o rss.txt "$tolvy" DOOR.SYS >/dev/null
    kib=$(tail -n 1 rss.txt)
    if [ -z "${least_rss[$n]:-}" ] || [ "$kib" -lt "${least_rss[$n]}" ]; then
      least_rss[$n]=$kib
    fi
  done
done
same=$(awk -v a="${least_rss[$smallest]}" -v b="${least_rss[$largest]}" \
  'BEGIN { d = a - b; if (d < 0) d = -d; print (d <= a / 20) ? 1 : 0 }')
echo "tolvy peak memory the same (within 5%) at $smallest and $largest users, in turns:" \
  "$(verdict "$same") (${least_rss[$smallest]} KiB, ${least_rss[$largest]} KiB)"

# The transfers themselves, when strace is at hand: one read and one write per 512 bytes;
# and every system call of a run at 1,000 users, the size most boards have.
if command -v strace >/dev/null; then
  prepare
  strace -f -qq -e trace=read,write,fsync,fdatasync -o strace.txt \
    "$tolvy" DOOR.SYS >/dev/null
  echo
  echo "System calls of one tolvy run at $largest users ($(stat -c %s ledger.master) bytes):"
  echo "  read of 512 bytes: $(grep -c 'read(.*, 512) = ' strace.txt)," \
    "write of 512 bytes: $(grep -c 'write(.*, 512) = 512' strace.txt)," \
    "other reads and writes: $(grep -Evc '(read|write)\(.*, 512\) = |fsync|fdatasync' strace.txt)," \
    "fsync: $(grep -c 'fsync(' strace.txt), fdatasync: $(grep -c 'fdatasync(' strace.txt)"

  make_ledger 1000
  user=$(printf 'User %07d' 990)
  make_drop_file "$user"
  prepare
  strace -c -f -o calls.txt "$tolvy" DOOR.SYS >/dev/null
  # The lines between the two rules of dashes: calls in the fourth column, the name last.
  calls=$(awk '/^-/ { rule++; next } rule == 1 { n[$NF] = $4; total += $4 }
    END { for (c in n) printf "%s %d\n", c, n[c] | "sort -k2,2nr -k1,1"; close("sort -k2,2nr -k1,1")
          printf "total %d\n", total }' calls.txt)
  total=$(awk '$1 == "total" { print $2 }' <<<"$calls")
  echo
  echo "System calls of one tolvy run at 1000 users ($(stat -c %s ledger.master) bytes): $total"
  echo "  $(grep -v '^total ' <<<"$calls" | paste -sd ',' | sed 's/,/, /g')"
  echo "At most 250 system calls in a run at 1000 users: $(verdict $((total <= 250 ? 1 : 0)))"
fi
