#!/usr/bin/env bash
# Runs one end-to-end test of the game program: e2e_run.sh <work folder> <expected exit status>
# <pattern its output must contain, or empty> <no-state|any-state> <program> <args>... The work
# folder (data, journal, screenshots) is emptied first, so every run starts from a new player's
# state; with no-state the data folder must still not exist afterwards.
#
# E2E_FIRST_LINE, when set, is a pattern that the first line of the output must match.
#
# E2E_DATA, when set, is a folder whose files are copied into the data folder (<work>/data) before
# the first run: a player's state planted as it is on disk.
#
# E2E_THEN (scripts separated by '|') runs the program again once per script, with the same
# arguments, data folder and journal: a restart that keeps the player's state. Each later run's
# virtual clock starts at the next whole second after the previous run's clock ended, plus
# E2E_CLOSED_FOR seconds (default 0): how long the program stayed closed. Every run but the last
# must exit with status 0; the last must exit with the expected status.
#
# E2E_THEN_CONFIGS (files separated by '|', one for each script of E2E_THEN), when set, gives each
# later run its own services configuration in place of the first run's.
set -u
work="$1"; expected="$2"; pattern="$3"; state="$4"; shift 4
# The audio library's errors stay on (the program quiets the library when the level is unset), so
# the check below sees them.
export ALSOFT_LOGLEVEL="${ALSOFT_LOGLEVEL:-1}"
rm -rf "$work"
mkdir -p "$work"
if [ -n "${E2E_DATA:-}" ]; then
  mkdir -p "$work/data"
  cp -R "$E2E_DATA/." "$work/data/"
fi
output="$work/output.txt"
: >"$output"
IFS='|' read -r -a later <<<"${E2E_THEN:-}"
IFS='|' read -r -a later_configs <<<"${E2E_THEN_CONFIGS:-}"
closed="${E2E_CLOSED_FOR:-0}"
runs=$((1 + ${#later[@]}))

run=1
run_output="$work/output-1.txt"
"$@" >"$run_output" 2>&1
status=$?
cat "$run_output" >>"$output"
for script in "${later[@]}"; do
  if [ "$status" -ne 0 ]; then
    break
  fi
  end=$(sed -n 's/^virtual clock: ends at \([0-9]*\)\..*/\1/p' "$run_output" | tail -n 1)
  if [ -z "$end" ]; then
    echo "e2e: run $run did not report where its virtual clock ended" >>"$output"
    status=99
    break
  fi
  run=$((run + 1))
  start=$((end + 1 + closed))
  config=()
  services=""
  if [ -n "${later_configs[$((run - 2))]:-}" ]; then
    config=(--services-config "${later_configs[$((run - 2))]}")
    services=", services of ${later_configs[$((run - 2))]}"
  fi
  echo "e2e: run $run of $runs: $script, the clock starts at $start s$services" >>"$output"
  run_output="$work/output-$run.txt"
  "$@" --script "$script" --clock-start "$start" "${config[@]}" >"$run_output" 2>&1
  status=$?
  cat "$run_output" >>"$output"
done
cat "$output"
if [ "$run" -lt "$runs" ]; then
  echo "e2e: run $run of $runs exited with status $status; the later runs did not start"
  exit 1
fi
if [ "$status" -ne "$expected" ]; then
  echo "e2e: the program exited with status $status, expected $expected"
  exit 1
fi
# The audio library prints its own errors (a device left open at exit, a failed context); a clean
# run has none.
if grep -q "^AL lib: (EE)" "$output"; then
  echo "e2e: the audio library reported an error:"
  grep "^AL lib: (EE)" "$output" | head -n 3
  exit 1
fi
if [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$output"; then
  echo "e2e: the output does not contain /$pattern/"
  exit 1
fi
if [ -n "${E2E_FIRST_LINE:-}" ] && ! head -n 1 "$output" | grep -Eq -- "$E2E_FIRST_LINE"; then
  echo "e2e: the first line of the output does not match /$E2E_FIRST_LINE/"
  exit 1
fi
if [ "$state" = no-state ] && [ -e "$work/data" ]; then
  echo "e2e: the run wrote to the data folder $work/data"
  exit 1
fi
exit 0
