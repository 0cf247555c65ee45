#!/usr/bin/env bash
# up_to_date.sh <cmake> <build folder> <work folder> <target>...: builds the targets (nothing is
# built when the build is complete), then builds them again and fails unless that second build ran
# no step, as a second play command with nothing changed must. A failure names each step it ran and
# why the build tool ran it.
set -u
cmake="$1"; build="$2"; work="$3"; shift 3
rm -rf "$work"
mkdir -p "$work"
# The step lines are read below: the build tool's own setting must not change their shape.
export NINJA_STATUS="[%f/%t] "
if ! "$cmake" --build "$build" -j 2 --target "$@" >"$work/first.log" 2>&1; then
  cat "$work/first.log"
  echo "up_to_date: the first build of $* failed"
  exit 1
fi
if ! "$cmake" --build "$build" -j 2 --target "$@" -- -d explain >"$work/second.log" 2>&1; then
  cat "$work/second.log"
  echo "up_to_date: the second build of $* failed"
  exit 1
fi
# Every build begins by checking the folders that CMake globs; that check is no step of the build.
step='^\[[0-9]+/[0-9]+\] '
steps="$(grep -E "$step" "$work/second.log" | grep -vE "${step}Re-checking globbed directories\.\.\.\$")"
if [ -n "$steps" ]; then
  echo "up_to_date: a second build of $* with nothing changed ran $(grep -c . <<<"$steps") step(s):"
  echo "$steps"
  echo "up_to_date: why the build tool ran them:"
  grep '^ninja explain: ' "$work/second.log" | grep -vE 'VerifyGlobs|verify_globs'
  exit 1
fi
echo "up_to_date: a second build of $* ran no step"
