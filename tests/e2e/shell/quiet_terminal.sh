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

# As a player runs it: no engine log line on the terminal, the whole log in the data folder.
run player --data "$work/data" --screenshots "$work/shots"
[ "$status" -eq 0 ] || fail "player: status $status"
grep -q "^Engine: " "$work/player.out" "$work/player.err" && fail "player: engine log lines on the terminal"
grep -vq "^warning: " "$work/player.err" && fail "player: standard error holds more than warnings"
[ "$(head -n 1 "$work/player.out")" = "headless: no display (or --headless): the game draws 60 frames offscreen and ends" ] ||
  fail "player: the first line does not say the run is headless"
grep -qx "headless: the last frame is $work/shots/last-frame.png" "$work/player.out" ||
  fail "player: the last frame's picture is not named"
[ "$(head -c 4 "$work/shots/last-frame.png" | tail -c 3)" = "PNG" ] || fail "player: no picture of the last frame"
grep -qx "Engine: applicationWillTerminate" "$work/data/game.log" || fail "player: the log file lacks the engine's lines"
grep -qx "headless: drew 60 frames" "$work/data/game.log" || fail "player: the log file lacks the program's lines"
[ "$(wc -l <"$work/player.out")" -le 4 ] || fail "player: more than four lines on the terminal"

# --log FILE: the log goes there, not into the data folder.
run logfile --data "$work/data2" --log "$work/chosen.log"
[ "$status" -eq 0 ] || fail "logfile: status $status"
grep -qx "Engine: applicationWillTerminate" "$work/chosen.log" || fail "logfile: --log FILE holds no log"
[ -e "$work/data2/game.log" ] && fail "logfile: a log in the data folder as well"

# -v: the whole log on the terminal, no file.
run verbose --data "$work/data3" -v
[ "$status" -eq 0 ] || fail "verbose: status $status"
grep -qx "Engine: applicationWillTerminate" "$work/verbose.out" || fail "verbose: no engine log on the terminal"
[ -e "$work/data3/game.log" ] && fail "verbose: a log file written"

# A log that cannot be written: one warning at start, the log goes to the terminal, and the run
# goes on.
run nolog --data "$work/data4" --log /proc/version/game.log
[ "$status" -eq 0 ] || fail "nolog: status $status"
[ "$(head -n 1 "$work/nolog.err")" = "warning: cannot write the log '/proc/version/game.log' (Not a directory): the log goes to the terminal; give --log FILE" ] ||
  fail "nolog: the first line of standard error is not the warning"
grep -qx "Engine: applicationWillTerminate" "$work/nolog.out" || fail "nolog: the log is not on the terminal"

# A data folder that cannot be written: said once at start; what then fails in it is in the log only.
run nodata --data /proc/version/data
[ "$status" -eq 0 ] || fail "nodata: status $status"
[ "$(grep -c "/proc/version" "$work/nodata.err")" -eq 1 ] || fail "nodata: the data folder's files named on the terminal"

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

if [ "$failures" -ne 0 ]; then
  echo "quiet_terminal: $failures failure(s)"
  exit 1
fi
echo "quiet_terminal: passed"
