# shellcheck shell=bash
# Sourced by the test scripts that start a program once per case and judge how it ended. The script
# sets `work` (each case's output is kept in <work>/<case>.txt) and `failures` (counted up here).
#
# run_case <script> <case> <expected status> <pattern the output must hold, or ""> <pattern it must
# not hold, or ""> <command> <args...>
run_case() {
  local script="$1" name="$2" expected="$3" present="$4" absent="$5"
  shift 5
  "$@" >"$work/$name.txt" 2>&1 </dev/null
  local status=$?
  echo "--- $name: status $status"
  tail -n 40 "$work/$name.txt"
  if [ "$status" -ne "$expected" ]; then
    echo "$script: $name: status $status, expected $expected"
    failures=$((failures + 1))
  fi
  if [ -n "$present" ] && ! grep -Eq -- "$present" "$work/$name.txt"; then
    echo "$script: $name: the output does not hold /$present/"
    failures=$((failures + 1))
  fi
  if [ -n "$absent" ] && grep -Eq -- "$absent" "$work/$name.txt"; then
    echo "$script: $name: the output holds /$absent/"
    failures=$((failures + 1))
  fi
}
