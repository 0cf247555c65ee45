#!/usr/bin/env bash
# A soak on a machine without a sound device: no_sound_device.sh <soak> <ALSA configuration> <work
# folder>. OpenAL plays through its default drivers, as in a person's soak: the audio server
# client's (PulseAudio's) first, which finds no server here (the test's own home and configuration
# folders, no runtime folder, no display to name one, and none it may start), then ALSA's, given an
# ALSA configuration whose default output is on a card no machine has, so every try to open the
# device fails as on a machine without a sound card. The report says the absent device in a line of
# its own and counts no failure line for it, and each of its lines fits 80 columns (but the log's
# failure lines, printed whole). Given --data alone, the run keeps the services journal in that
# folder, as the game does. Beside it, the run leaves what the READMEs say: the audio server
# client's folders alone, a pulse-* folder in the temporary folder (TMPDIR) and
# pulse/<machine id>-runtime in the configuration folder (XDG_CONFIG_HOME), nothing in HOME, and no
# folder of the soak's own.
set -u
soak="$1"; alsa_config="$2"; work="$3"
rm -rf "$work"
mkdir -p "$work/tmp" "$work/home" "$work/config"
# The user's own choices for the sound libraries would change what they do and say.
for name in $(env | sed -n 's/^\(ALSOFT_[A-Z_]*\|ALSA_[A-Z_]*\|PULSE_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
# No sound server to be found, nor started by the client (where one is installed).
unset XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
printf 'autospawn = no\n' >"$work/client.conf"
# The journal goes where the game puts it by default.
unset ENGINE_SERVICES_JOURNAL
HOME="$work/home" XDG_CONFIG_HOME="$work/config" PULSE_CLIENTCONFIG="$work/client.conf" \
  ALSA_CONFIG_PATH="$alsa_config" TMPDIR="$work/tmp" "$soak" --minutes 0.2 --events-every 5 \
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
echo "no_sound_device: left beside the data folder:"
find "$work/tmp" "$work/config" "$work/home" -mindepth 1 | sed "s|^$work/|  |"
left="$(find "$work/tmp" -mindepth 1 -maxdepth 1 ! -name 'pulse-*')"
[ -z "$left" ] || fail "the run left in TMPDIR, besides the audio server client's pulse-*: $left"
left="$(find "$work/config" -mindepth 1 ! -path "$work/config/pulse" ! -path "$work/config/pulse/*-runtime")"
[ -z "$left" ] || fail "the run left in XDG_CONFIG_HOME, besides the audio server client's pulse/*-runtime: $left"
left="$(find "$work/home" -mindepth 1)"
[ -z "$left" ] || fail "the run left in HOME: $left"
grep -q "^soak: a new player in " "$work/output.txt" && fail "a folder of its own beside the --data given"
if [ "$failures" -ne 0 ]; then
  echo "no_sound_device: $failures failure(s)"
  exit 1
fi
echo "no_sound_device: passed"
