#!/usr/bin/env bash
# Whole runs of tolvy while another process holds the ledger directory's lock, flock on the
# directory and the record lock on tolvy.lck (hold_lock.c, as another node's run or
# `tolvy-ledger lock` holds it): one holder that lets go after a few seconds (the run waits,
# then saves its update), and one that keeps the lock past the run's 30-second wait (the run gives
# up with its failure report and touches nothing). Prints, for each, what the run showed after
# the banner, the outcome it handed a launcher, whether the ledger changed and how long it took.
# Real waits of half a minute: a script to watch, not a test.
#
#   bench/lock_wait.sh [build-dir]      # default build-release/, configured Release if new
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-release}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVY_TESTS=OFF -DTOLVY_BENCH=OFF \
    >/dev/null
fi
cmake --build "$build" -j "$jobs" --target tolvy >/dev/null
tolvy=$build/tolvy
hold_lock=$build/hold_lock
"${CC:-cc}" -O2 -o "$hold_lock" "$top/bench/hold_lock.c"

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvy-lock.XXXXXX")
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
unset COMSPEC NO87

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# One run with another holding the lock for the given seconds.
run_held_for() {
  local held=$1 board=$work/board-$1 start end
  mkdir "$board"
  printf 'Bob  1  1  2  2\r\n' >"$board/tolvy.dat"
  cp "$board/tolvy.dat" "$work/before.dat"
  for line in $(seq 1 52); do
    case $line in
      10) printf 'Ann\r\n' ;;
      16 | 52) printf '20\r\n' ;;
      *) printf 'x\r\n' ;;
    esac
  done >"$board/DOOR.SYS"
  (cd "$board" && exec "$hold_lock" "$held" >"$work/held") &
  holder=$!
  # The holder has the lock once it says so.
  until grep -q held "$work/held" 2>/dev/null; do sleep 0.01; done
  start=$(now_ms)
  (cd "$board" && TOLVY_OUTCOME_FD=3 "$tolvy" DOOR.SYS 3>"$work/outcome" >"$work/screen" </dev/null)
  end=$(now_ms)
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=
  rm -f "$work/held"
  printf '\nLock held for %s s by another process:\n' "$held"
  printf '  shown after the banner: %s\n' "$(tail -n +18 "$work/screen" | tr -d '\r' | sed '/^$/d' | paste -sd '|')"
  printf '  outcome: %s\n' "$(cat "$work/outcome")"
  if cmp -s "$board/tolvy.dat" "$work/before.dat"; then
    printf '  ledger: unchanged (%s bytes)' "$(stat -c %s "$board/tolvy.dat")"
  else
    printf '  ledger: updated (%s bytes)' "$(stat -c %s "$board/tolvy.dat")"
  fi
  printf ', work file: %s\n' "$([ -e "$board/tolvy.tmp" ] && echo there || echo none)"
  printf '  time: %s.%03d s\n' $(((end - start) / 1000)) $(((end - start) % 1000))
}

run_held_for 3
run_held_for 40
