#!/usr/bin/env bash
# Runs a build quietly: quiet_build.sh <name> <log file> <build command> [<args>...], e.g.
#   quiet_build.sh play build/release/build.log cmake --build build/release --target game
# The build's whole output goes to the log file. A terminal shows its progress on one line, which
# is then replaced by one line that sums the build up; output that is not a terminal gets that one
# line only. A build that fails shows its output in full but for the progress lines (the step that
# failed, the compiler's errors), and its status is this script's status.
set -uo pipefail
name="$1"; log="$2"; shift 2
# The progress lines are read below: the build tool's own setting must not change their shape.
export NINJA_STATUS="[%f/%t] "
progress='^\[([0-9]+)/([0-9]+)\] '
# Before every build, a build that CMake wrote checks whether the folders it globs changed (and
# configures again when they did). Its lines look like steps, but they count the steps of that
# check, which runs even when nothing is to be built: they are neither shown nor counted, so the
# progress and the sum count the same steps, and a build with nothing to do says so.
check='^\[[0-9]+/[0-9]+\] (Re-checking globbed directories|Re-running CMake)\.\.\.'
terminal=0
if [ -t 1 ]; then terminal=1; fi
mkdir -p "$(dirname "$log")"
start=$SECONDS
"$@" 2>&1 | tee "$log" | while IFS= read -r line; do
  # (the check first: a match that fails empties BASH_REMATCH)
  if [ "$terminal" = 1 ] && ! [[ "$line" =~ $check ]] && [[ "$line" =~ $progress ]]; then
    printf '\r\033[K%s: building, step %s of %s' "$name" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  fi
done
status=${PIPESTATUS[0]}
if [ "$terminal" = 1 ]; then printf '\r\033[K'; fi
steps="$(grep -E "$progress" "$log" | grep -cvE "$check")"
seconds=$((SECONDS - start))
if [ "$status" -ne 0 ]; then
  grep -vE "$progress" "$log"
  echo "$name: the build failed (status $status); its output is in $log"
  exit "$status"
fi
if [ "$steps" -eq 0 ]; then
  echo "$name: the build is up to date"
elif [ "$steps" -eq 1 ]; then
  echo "$name: built in $seconds s (1 step; its output is in $log)"
else
  echo "$name: built in $seconds s ($steps steps; its output is in $log)"
fi
