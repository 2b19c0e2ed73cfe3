#!/usr/bin/env bash
# The Windows program's screen on Wine's console, read from a real terminal emulator (a
# detached tmux window of 80 x 25) as a caller sees it: what the shell left is cleared, the
# banner and the report stand on rows 1 to 18 and the cursor below them; a failure shows the
# closing prompt, which one key ends.
# Usage: wine_console_test.sh WINE TOLVY.EXE
# waitFor's conditions are single-quoted, to be evaluated anew at each look:
# shellcheck disable=SC2016
set -euo pipefail
wine=$1
program=$2
work=$(mktemp -d)
socket=""
cleanup() {
  local server
  for server in "$work"/*.tmux; do tmux -S "$server" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  tmux -S "$socket" capture-pane -p >&2 || true
  exit 1
}

# A board directory with a caller of 20 calls and 20 messages (or none) and an empty ledger.
board() {
  mkdir "$work/$1"
  : >"$work/$1/tolvy.dat"
  if [ "$2" = caller ]; then
    for line in $(seq 1 52); do
      case $line in 10) printf 'Ann\r\n' ;; 16 | 52) printf '20\r\n' ;; *) printf '\r\n' ;; esac
    done >"$work/$1/Door.SYS"
  fi
}

# Starts the program in the board on a fresh terminal of its own server; its exit status
# goes to NAME.status.
start() {
  socket="$work/$1.tmux"
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "printf 'left on the screen by the shell\\n\$ '; cd '$work/$1' && '$wine' '$program';
     echo \$? >'$work/$1.status'; sleep 60"
}

waitFor() {
  for _ in $(seq 1 400); do
    eval "$1" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

board shown caller
start shown
waitFor '[ -f "$work/shown.status" ]'
[ "$(cat "$work/shown.status")" = 0 ] || fail "exit status $(cat "$work/shown.status")"
expected=$(
  printf '%s\n' "" "Tolvy v1.0  (Tolvy10)" "Copyright (C) 2026 The Tolvy developers." \
    "Free for every bulletin-board system and its callers." "" \
    "One of the Tolvy utilities for sysops." "" "Support board: The Tolvy Exchange, node 1" \
    "Where every figure adds up." "" "If Tolvy serves your board well, please tell other" \
    "sysops about it and send us your ideas." "" "The Tolvy developers" "Post Office Box 1010" \
    "Tolvy Harbour" "" " 1             1"
  for _ in $(seq 19 25); do echo; done
)
[ "$(tmux -S "$socket" capture-pane -p)" = "$expected" ] || fail "the screen differs"
cursor=$(tmux -S "$socket" display -p '#{cursor_y} #{cursor_x} #{cursor_flag}')
[ "$cursor" = "18 0 1" ] || fail "cursor at $cursor, not row 19, column 1, shown"
[ "$(cat "$work/shown/tolvy.dat")" = $'Ann  1  1  20  20\r' ] || fail "ledger: $(cat -A "$work/shown/tolvy.dat")"

board failed none
start failed
waitFor 'tmux -S "$socket" capture-pane -p | sed -n 21p | grep -qx "Hit any key to return to system"'
[ "$(tmux -S "$socket" capture-pane -p | sed -n 19p)" = \
  "File not found in module TOLVY10  at address 0004:0001" ] || fail "no failure report on row 19"
sleep 0.6 # keys pressed during the pause before the wait are dropped
[ ! -f "$work/failed.status" ] || fail "ended before a key was pressed"
tmux -S "$socket" send-keys x
waitFor '[ -f "$work/failed.status" ]'
[ "$(cat "$work/failed.status")" = 0 ] || fail "exit status $(cat "$work/failed.status")"
echo "Wine's console showed the banner, the report and the closing prompt"
