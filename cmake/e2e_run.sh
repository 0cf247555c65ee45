#!/usr/bin/env bash
# Runs one end-to-end test of the game program: e2e_run.sh <work folder> <expected exit status>
# <pattern its output must contain, or empty> <no-state|any-state> <program> <args>... The work
# folder (data, journal, screenshots) is emptied first, so every run starts from a new player's
# state; with no-state the data folder must still not exist afterwards.
set -u
work="$1"; expected="$2"; pattern="$3"; state="$4"; shift 4
rm -rf "$work"
mkdir -p "$work"
output="$work/output.txt"
"$@" >"$output" 2>&1
status=$?
cat "$output"
if [ "$status" -ne "$expected" ]; then
  echo "e2e: the program exited with status $status, expected $expected"
  exit 1
fi
if [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$output"; then
  echo "e2e: the output does not contain /$pattern/"
  exit 1
fi
if [ "$state" = no-state ] && [ -e "$work/data" ]; then
  echo "e2e: the run wrote to the data folder $work/data"
  exit 1
fi
exit 0
