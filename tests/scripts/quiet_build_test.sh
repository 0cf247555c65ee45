#!/usr/bin/env bash
# What the play command's build shows: quiet_build_test.sh <scripts/quiet_build.sh> <work folder>
# plain|terminal. Each case runs a stand-in build that prints what ninja prints and ends with a
# given status: "plain" when the output is not a terminal, "terminal" on one (through `script`;
# where that program is missing the case exits 77, which the test reports as skipped).
set -u
quiet_build="$1"; work="$2"; cases="$3"
case "$cases" in
  plain | terminal) ;;
  *) echo "usage: quiet_build_test.sh <scripts/quiet_build.sh> <work folder> plain|terminal" >&2; exit 2 ;;
esac
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "quiet_build_test: $*"
  failures=$((failures + 1))
}

# A stand-in build: its lines (printf escapes, '|' between lines), then the status it ends with.
cat >"$work/build.sh" <<'BUILD'
#!/usr/bin/env bash
IFS='|' read -r -a lines <<<"$1"
for line in "${lines[@]}"; do printf '%b\n' "$line"; done
exit "$2"
BUILD
# A build that CMake wrote first checks the folders it globs, in a line of its own counting (from 0)
# the steps of that check, before and apart from the build's own steps.
globs='[0/2] Re-checking globbed directories...'
steps="$globs|[1/3] Building CXX object a.o|a.cpp:3:5: warning: unused variable x"
steps+="|[2/3] Building CXX object b.o|[3/3] Linking CXX executable bin/game"
failed='[1/3] Building CXX object a.o|[2/3] Building CXX object b.o|FAILED: b.o|clang++ -c b.cpp -o b.o|b.cpp:7:1: error: expected ;|1 error generated.|ninja: build stopped: subcommand failed.'

# check <name> <build lines> <build status> <expected status> <expected output lines, as patterns>...
check() {
  local name="$1" lines="$2" build_status="$3" expected_status="$4"
  shift 4
  local want=("$@") got status i all
  bash "$quiet_build" play "$work/$name.log" bash "$work/build.sh" "$lines" "$build_status" >"$work/$name.out" 2>&1 </dev/null
  status=$?
  echo "--- $name: status $status; output:"
  cat "$work/$name.out"
  [ "$status" -eq "$expected_status" ] || fail "$name: status $status, expected $expected_status"
  mapfile -t got <"$work/$name.out"
  if [ "${#got[@]}" -ne "${#want[@]}" ]; then
    fail "$name: ${#got[@]} line(s) of output, expected ${#want[@]}"
  else
    for i in "${!want[@]}"; do
      [[ "${got[$i]}" =~ ^${want[$i]}$ ]] || fail "$name: line $((i + 1)) is '${got[$i]}', expected /${want[$i]}/"
    done
  fi
  # The log keeps everything the build said, progress and warnings included.
  IFS='|' read -r -a all <<<"$lines"
  [ "$(wc -l <"$work/$name.log")" -eq "${#all[@]}" ] || fail "$name: the log does not hold the build's whole output"
}
if [ "$cases" = plain ]; then
  # A build that works: one line, however many steps (the check of the globbed folders is none of
  # them), warnings in the log only.
  check built "$steps" 0 0 "play: built in [0-9]+ s \\(3 steps; its output is in $work/built.log\\)"
  check one_step "$globs|[1/1] Generating bundle/Published-iOS/fileLookup.plist" 0 0 \
    "play: built in [0-9]+ s \\(1 step; its output is in $work/one_step.log\\)"
  check up_to_date "ninja: no work to do." 0 0 "play: the build is up to date"
  # Nothing to build but the check of the globbed folders, as every build with nothing changed.
  check up_to_date_after_check "$globs|ninja: no work to do." 0 0 "play: the build is up to date"
  # A build that fails: all it said but the progress, then where the whole of it is; its status.
  check failed "$failed" 1 1 "FAILED: b.o" "clang\\+\\+ -c b.cpp -o b.o" "b.cpp:7:1: error: expected ;" \
    "1 error generated." "ninja: build stopped: subcommand failed." \
    "play: the build failed \\(status 1\\); its output is in $work/failed.log"
fi

# On a terminal the steps replace one another on one line, and the sum replaces them; the last
# step shown is the number of steps the sum gives, and the check of the globbed folders shows
# no step of its own.
if [ "$cases" = terminal ]; then
  if ! command -v script >/dev/null; then
    echo "quiet_build_test: skipped: 'script' (util-linux), which runs a command on a terminal, is missing"
    exit 77
  fi
  SHELL=/bin/bash script -qec "bash '$quiet_build' play '$work/terminal.log' bash '$work/build.sh' '$steps' 0" \
    /dev/null >"$work/terminal.out" 2>&1 </dev/null
  echo "--- terminal: output:"
  cat -v "$work/terminal.out"
  [ "$(tr -d '\r' <"$work/terminal.out" | grep -c .)" -eq 1 ] || fail "terminal: more than one line"
  shown="$(grep -oE "step [0-9]+ of [0-9]+" "$work/terminal.out" | tr '\n' ',')"
  [ "$shown" = "step 1 of 3,step 2 of 3,step 3 of 3," ] ||
    fail "terminal: the progress showed '$shown', expected steps 1, 2 and 3 of 3"
  tr '\r' '\n' <"$work/terminal.out" | grep . | tail -n 1 | grep -Eq "^(.\\[K)?play: built in [0-9]+ s \\(3 steps" ||
    fail "terminal: the last line is not the build's sum of 3 steps"
fi

if [ "$failures" -ne 0 ]; then
  echo "quiet_build_test: $failures failure(s)"
  exit 1
fi
echo "quiet_build_test: passed"
