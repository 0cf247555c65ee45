#!/usr/bin/env bash
# A soak as a newcomer starts it, without --data: own_folder.sh <soak> <work folder>. The run plays a
# new player in a folder of its own, made in the temporary folder (TMPDIR, one of the test's own
# here) and named on the first line; when the run ends, nothing of it is left there. Each line of
# its report fits 80 columns (but the one naming that folder, as long as the test's folder is, and
# the log's failure lines, printed whole), a list with nothing in it says "none", and the run lasts
# the virtual time asked for. A bad game option is refused within 80 columns too.
set -u
soak="$1"; work="$2"
rm -rf "$work"
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" "$soak" --minutes 0.3 --events-every 2 --bot-seed 4 >"$work/output.txt" 2>&1 </dev/null
status=$?
cat "$work/output.txt"
failures=0
fail() {
  echo "own_folder: $*"
  failures=$((failures + 1))
}
[ "$status" -eq 0 ] || fail "soak ended with status $status"
head -n 1 "$work/output.txt" | grep -Eqx "soak: a new player in $work/tmp/soak-[A-Za-z0-9]{6}, removed at the end" ||
  fail "the first line does not name a new folder in TMPDIR"
left="$(find "$work/tmp" -mindepth 1)"
[ -z "$left" ] || fail "the run left in TMPDIR: $left"
grep -v -e "^soak: a new player in " -e "^soak:   [0-9]*x " "$work/output.txt" | awk '
  length($0) > 80 { print "own_folder: " length($0) " columns: " $0; wide = 1 } END { exit wide }' ||
  fail "lines wider than 80 columns"
grep -Eq "^soak: life-cycle events: [a-z]" "$work/output.txt" || fail "the life-cycle events are not listed"
# The run ends at the minutes asked for, 18 virtual seconds, though events come every 2 seconds on
# average and a stay in the background lasts up to a minute: the bot's seed 4 draws one that would
# pass the end, which is cut there.
grep -q "^soak: 18 virtual seconds " "$work/output.txt" ||
  fail "the run did not last the 18 virtual seconds asked for: $(grep "virtual seconds" "$work/output.txt")"
# A bad value of a game option is refused as a bad option: named first, status 2, each line within
# 80 columns though the game's own answer (the devices it knows) is long.
"$soak" --device watch >"$work/refused.txt" 2>&1 </dev/null
status=$?
[ "$status" -eq 2 ] || fail "a bad device ended with status $status, not 2"
head -n 1 "$work/refused.txt" | grep -q "^soak: unknown device 'watch'" || fail "a bad device is not named first"
awk 'length($0) > 80 { print "own_folder: " length($0) " columns: " $0; wide = 1 } END { exit wide }' \
  "$work/refused.txt" || fail "the refusal of a bad device is wider than 80 columns"
if [ "$failures" -ne 0 ]; then
  echo "own_folder: $failures failure(s)"
  exit 1
fi
echo "own_folder: passed"
