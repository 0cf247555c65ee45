#!/usr/bin/env bash
# Runs a program once as a user would, with no input: expect_exit.sh <status> <pattern> <program>
# <args>... It passes when the program exits with the status given and the first line of its output
# (standard output and error together) matches the extended regular expression. How long it may
# take is the test's TIMEOUT, so a program that hangs fails too.
set -u
expected="$1"; pattern="$2"; shift 2
output="$("$@" 2>&1 </dev/null)"
status=$?
printf '%s\n' "$output"
first="$(printf '%s\n' "$output" | head -n 1)"
if [ "$status" -ne "$expected" ]; then
  echo "expect_exit: the program exited with status $status, expected $expected"
  exit 1
fi
if ! printf '%s\n' "$first" | grep -Eq -- "$pattern"; then
  echo "expect_exit: the first line of the output does not match /$pattern/"
  exit 1
fi
exit 0
