#!/usr/bin/env bash
# The sanitized build's programs carry the sanitizers' defaults themselves, so they behave the same
# run by hand as under scripts/test.sh: sanitizer_defaults.sh <sanitizer_probe> <game> <bundle>
# <work folder>. Every run here is made with no ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS.
set -u
probe="$1"; game="$2"; bundle="$3"; work="$4"
rm -rf "$work"
mkdir -p "$work"
failures=0
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
. "$(dirname "$0")/../support/run_case.sh"
# case <name> <expected status> <pattern the output must hold, or ""> <pattern it must not hold,
# or ""> <program> <args...>
case_() {
  run_case sanitizer_defaults "$@"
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
