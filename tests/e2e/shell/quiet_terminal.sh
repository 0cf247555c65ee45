#!/usr/bin/env bash
# A player's terminal: quiet_terminal.sh <game> <bundle> <work folder>. Run as a player runs it, the
# game shows warnings and its own few lines only, and keeps the whole log in game.log in the data
# folder (or the file given with --log); -v shows the whole log instead. Headless without a script,
# it says that it draws 60 frames and where the last one is.
set -u
game="$1"; bundle="$2"; work="$3"
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "quiet_terminal: $*"
  failures=$((failures + 1))
}
# run <name> <args...>: the program's output in $work/<name>.out and .err, its status in $status.
run() {
  local name="$1"; shift
  timeout 300 "$game" --headless --seed 1 --bundle "$bundle" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  status=$?
  echo "--- $name: status $status; output:"; cat "$work/$name.out"; echo "--- errors:"; cat "$work/$name.err"
}

# quiet <name>: the terminal of that run holds warnings and the program's own lines only.
quiet() {
  grep -q "^Engine: " "$work/$1.out" "$work/$1.err" && fail "$1: engine log lines on the terminal"
  grep -vq "^warning: " "$work/$1.err" && fail "$1: standard error holds more than warnings"
  [ "$(wc -l <"$work/$1.out")" -le 4 ] || fail "$1: more than four lines on standard output"
}

# As a player runs it: no engine log line on the terminal, the whole log in the data folder.
run player --data "$work/data" --screenshots "$work/shots"
[ "$status" -eq 0 ] || fail "player: status $status"
quiet player
[ "$(head -n 1 "$work/player.out")" = "headless: no display (or --headless): the game draws 60 frames and ends" ] ||
  fail "player: the first line does not say the run is headless"
grep -qx "headless: the last frame is $work/shots/last-frame.png" "$work/player.out" ||
  fail "player: the last frame's picture is not named"
[ "$(head -c 4 "$work/shots/last-frame.png" | tail -c 3)" = "PNG" ] || fail "player: no picture of the last frame"
grep -qx "Engine: applicationWillTerminate" "$work/data/game.log" || fail "player: the log file lacks the engine's lines"
grep -qx "headless: drew 60 frames" "$work/data/game.log" || fail "player: the log file lacks the program's lines"

# --log FILE: the log goes there, not into the data folder. Without --screenshots the run says how
# to keep its last frame, in a line of its own: each of the program's lines fits 80 columns.
run logfile --data "$work/data2" --log "$work/chosen.log"
[ "$status" -eq 0 ] || fail "logfile: status $status"
[ "$(sed -n 2p "$work/logfile.out")" = "headless: give --screenshots DIR to keep the last one" ] ||
  fail "logfile: the second line does not say how to keep the last frame"
awk 'length($0) > 80 { found = 1; print "wide: " $0 } END { exit !found }' "$work/logfile.out" &&
  fail "logfile: a line wider than 80 columns"
grep -qx "Engine: applicationWillTerminate" "$work/chosen.log" || fail "logfile: --log FILE holds no log"
[ -e "$work/data2/game.log" ] && fail "logfile: a log in the data folder as well"

# -v: the whole log on the terminal, no file.
run verbose --data "$work/data3" -v
[ "$status" -eq 0 ] || fail "verbose: status $status"
grep -qx "Engine: applicationWillTerminate" "$work/verbose.out" || fail "verbose: no engine log on the terminal"
[ -e "$work/data3/game.log" ] && fail "verbose: a log file written"

# A log that cannot be written: one warning at start that says so; the terminal stays a player's
# (the log is not kept), and the run goes on.
run nolog --data "$work/data4" --log /proc/version/game.log
[ "$status" -eq 0 ] || fail "nolog: status $status"
[ "$(head -n 1 "$work/nolog.err")" = "warning: cannot write the log '/proc/version/game.log' (Not a directory): the log is not kept; give --log FILE, or -v for the whole log on the terminal" ] ||
  fail "nolog: the first line of standard error is not the warning"
quiet nolog

# A data folder that cannot be written: said once at start, and that the log is not kept; what then
# fails in it is not on the terminal.
run nodata --data /proc/version/data
[ "$status" -eq 0 ] || fail "nodata: status $status"
[ "$(grep -c "/proc/version" "$work/nodata.err")" -eq 2 ] || fail "nodata: the data folder's files named on the terminal"
grep -q "^warning: the data folder '/proc/version/data/' cannot be written" "$work/nodata.err" ||
  fail "nodata: the data folder is not said to be unwritable"
grep -qx "warning: cannot write the log '/proc/version/data/game.log' (Not a directory): the log is not kept; give --log FILE, or -v for the whole log on the terminal" "$work/nodata.err" ||
  fail "nodata: the log is not said to be not kept"
quiet nodata

# A data folder that is a file: the same.
echo "not a folder" >"$work/a-file"
run datafile --data "$work/a-file"
[ "$status" -eq 0 ] || fail "datafile: status $status"
grep -q "^warning: cannot write the log '$work/a-file/game.log' " "$work/datafile.err" ||
  fail "datafile: the log is not said to be not kept"
quiet datafile

# The audio library's own messages stay off unless asked for with ALSOFT_LOGLEVEL. An output that
# cannot be opened (OSS without /dev/dsp) makes the library print an error at every try at its
# default level; the game says once that sound is off.
if [ ! -e /dev/dsp ]; then
  ALSOFT_DRIVERS=oss run nosound --data "$work/data5"
  [ "$status" -eq 0 ] || fail "nosound: status $status"
  grep -q "^AL lib" "$work/nosound.out" "$work/nosound.err" && fail "nosound: the audio library's messages on the terminal"
  [ "$(grep -c "^warning: audio: cannot open the default OpenAL output device" "$work/nosound.err")" -eq 1 ] ||
    fail "nosound: the missing output device is not said once"
  ALSOFT_DRIVERS=oss ALSOFT_LOGLEVEL=1 run nosound_asked --data "$work/data6"
  grep -q "^AL lib: (EE)" "$work/nosound_asked.err" || fail "nosound_asked: ALSOFT_LOGLEVEL=1 shows no message of the library"
fi

# The audio server's client library stays off the terminal as well: for a user without a home
# folder it says at every try that it cannot make its folders there. HOME (and the folders the
# library would take in its place) is a file here, which no user, root included, can make a folder
# in. A log level the user chose for that library keeps its messages where the user sees them.
if PATH="$PATH:/sbin:/usr/sbin" ldconfig -p | grep -q "libpulse\.so\.0 "; then
  HOME="$work/a-file" XDG_CONFIG_HOME="$work/a-file" XDG_RUNTIME_DIR="$work/a-file" ALSOFT_DRIVERS=pulse \
    run nohome --data "$work/data7"
  [ "$status" -eq 0 ] || fail "nohome: status $status"
  grep -q "secure directory" "$work/nohome.err" && fail "nohome: the audio server's messages on the terminal"
  quiet nohome
  HOME="$work/a-file" XDG_CONFIG_HOME="$work/a-file" XDG_RUNTIME_DIR="$work/a-file" ALSOFT_DRIVERS=pulse PULSE_LOG=1 \
    run nohome_asked --data "$work/data8"
  grep -q "secure directory" "$work/nohome_asked.err" || fail "nohome_asked: PULSE_LOG=1 shows no message of the library"
else
  echo "--- nohome: skipped (the audio server's client library is not installed)"
fi

if [ "$failures" -ne 0 ]; then
  echo "quiet_terminal: $failures failure(s)"
  exit 1
fi
echo "quiet_terminal: passed"
