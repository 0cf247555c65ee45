#!/usr/bin/env bash
# The sanitized build's programs carry the sanitizers' defaults themselves, so they behave the same
# run by hand as under scripts/test.sh: sanitizer_defaults.sh <sanitizer_probe> <game> <bundle>
# <work folder>. Every run here is made with no ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS.
set -u
probe="$1"; game="$2"; bundle="$3"; work="$4"
rm -rf "$work"
mkdir -p "$work"
failures=0
# case <name> <expected status> <pattern the output must hold, or ""> <pattern it must not hold,
# or ""> <program> <args...>
case_() {
  local name="$1" expected="$2" present="$3" absent="$4"
  shift 4
  env -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS "$@" >"$work/$name.txt" 2>&1 </dev/null
  local status=$?
  echo "--- $name: status $status"
  tail -n 40 "$work/$name.txt"
  if [ "$status" -ne "$expected" ]; then
    echo "sanitizer_defaults: $name: status $status, expected $expected"
    failures=$((failures + 1))
  fi
  if [ -n "$present" ] && ! grep -Eq -- "$present" "$work/$name.txt"; then
    echo "sanitizer_defaults: $name: the output does not hold /$present/"
    failures=$((failures + 1))
  fi
  if [ -n "$absent" ] && grep -Eq -- "$absent" "$work/$name.txt"; then
    echo "sanitizer_defaults: $name: the output holds /$absent/"
    failures=$((failures + 1))
  fi
}
# abort() seen through a shell: 128 + SIGABRT.
aborted=134
# A clean program ends cleanly; a leak or undefined behaviour aborts it, the report saying where.
case_ clean 0 "^sanitizer_probe: ends$" "Sanitizer" "$probe"
case_ leak "$aborted" "ERROR: LeakSanitizer: detected memory leaks" "" "$probe" leak
case_ overflow "$aborted" "runtime error: signed integer overflow" "sanitizer_probe: ends" "$probe" overflow
if ! grep -Eq "^ *#0 0x[0-9a-f]+ " "$work/overflow.txt"; then
  echo "sanitizer_defaults: overflow: the report shows no stack"
  failures=$((failures + 1))
fi
# The user's own settings still win over the defaults.
case_ leak_not_aborted 1 "ERROR: LeakSanitizer: detected memory leaks" "" \
  env ASAN_OPTIONS=abort_on_error=0 "$probe" leak
# The game as a player starts it by hand: the font configuration's and the GL driver's own
# allocations, kept for the life of the process, are not reported as the program's leaks.
case_ game 0 "^headless: the last frame is " "LeakSanitizer|runtime error" \
  "$game" --headless --seed 1 --bundle "$bundle" --data "$work/data" --screenshots "$work/shots"
if [ "$failures" -ne 0 ]; then
  echo "sanitizer_defaults: $failures failure(s)"
  exit 1
fi
echo "sanitizer_defaults: passed"
