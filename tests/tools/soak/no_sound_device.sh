#!/usr/bin/env bash
# A soak on a machine without a sound device: no_sound_device.sh <soak> <ALSA configuration> <work
# folder>. OpenAL's ALSA driver is given an ALSA configuration whose default output is on a card no
# machine has, so every try to open the device fails as on a machine without a sound card. The
# report says the absent device in a line of its own and counts no failure line for it, and each of
# its lines fits 80 columns (but the log's failure lines, printed whole). Given --data alone, the run
# keeps the services journal in that folder, as the game does, and makes nothing in the temporary
# folder (TMPDIR, one of the test's own here).
set -u
soak="$1"; alsa_config="$2"; work="$3"
rm -rf "$work"
mkdir -p "$work/tmp"
# The user's own choices for the sound libraries would change what they do and say.
for name in $(env | sed -n 's/^\(ALSOFT_[A-Z_]*\|ALSA_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
# The journal goes where the game puts it by default.
unset ENGINE_SERVICES_JOURNAL
ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH="$alsa_config" TMPDIR="$work/tmp" "$soak" --minutes 0.2 --events-every 5 \
  --data "$work/data" >"$work/output.txt" 2>&1 </dev/null
status=$?
cat "$work/output.txt"
failures=0
fail() {
  echo "no_sound_device: $*"
  failures=$((failures + 1))
}
[ "$status" -eq 0 ] || fail "soak ended with status $status"
# The game's log, in its data folder: the device tried at start and at each music start.
[ "$(grep -c "^Engine: playMusic isOn: 1$" "$work/data/game.log")" -ge 2 ] ||
  fail "music did not start twice: the device was not tried again"
grep -q "^Engine: audio: ALSA: " "$work/data/game.log" || fail "no line of ALSA in the log: the device was not missing"
grep -Eq "^soak: no sound output device: [0-9]+ log line\(s\) said so, not counted as failures$" "$work/output.txt" ||
  fail "the report does not say the absent device in a line of its own"
grep -qx "soak: 0 failure line(s) in the log, 0 distinct" "$work/output.txt" ||
  fail "the report counts failure lines"
grep -v "^soak:   [0-9]*x " "$work/output.txt" | awk '
  length($0) > 80 { print "no_sound_device: " length($0) " columns: " $0; wide = 1 } END { exit wide }' ||
  fail "lines wider than 80 columns"
[ -s "$work/data/services-journal.jsonl" ] || fail "no services journal in the data folder given"
left="$(find "$work/tmp" -mindepth 1)"
[ -z "$left" ] || fail "the run left in TMPDIR: $left"
grep -q "^soak: a new player in " "$work/output.txt" && fail "a folder of its own beside the --data given"
if [ "$failures" -ne 0 ]; then
  echo "no_sound_device: $failures failure(s)"
  exit 1
fi
echo "no_sound_device: passed"
