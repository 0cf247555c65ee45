#!/usr/bin/env bash
# What the play command's build shows: quiet_build_test.sh <scripts/quiet_build.sh> <work folder>.
# Each case runs a stand-in build that prints what ninja prints and ends with a given status.
set -u
quiet_build="$1"; work="$2"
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
steps='[1/3] Building CXX object a.o|a.cpp:3:5: warning: unused variable x|[2/3] Building CXX object b.o|[3/3] Linking CXX executable bin/game'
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
# A build that works: one line, however many steps, warnings in the log only.
check built "$steps" 0 0 "play: built in [0-9]+ s \\(3 steps; the build's output is in $work/built.log\\)"
check up_to_date "ninja: no work to do." 0 0 "play: the build is up to date"
# A build that fails: all it said but the progress, then where the whole of it is; its status.
check failed "$failed" 1 1 "FAILED: b.o" "clang\\+\\+ -c b.cpp -o b.o" "b.cpp:7:1: error: expected ;" \
  "1 error generated." "ninja: build stopped: subcommand failed." \
  "play: the build failed \\(status 1\\); its whole output is in $work/failed.log"

# On a terminal the steps replace one another on one line, and the sum replaces them.
if command -v script >/dev/null; then
  SHELL=/bin/bash script -qec "bash '$quiet_build' play '$work/terminal.log' bash '$work/build.sh' '$steps' 0" \
    /dev/null >"$work/terminal.out" 2>&1 </dev/null
  echo "--- terminal: output:"
  cat -v "$work/terminal.out"
  [ "$(tr -d '\r' <"$work/terminal.out" | grep -c .)" -eq 1 ] || fail "terminal: more than one line"
  grep -q "play: building, step 2 of 3" "$work/terminal.out" || fail "terminal: no progress shown"
  tr '\r' '\n' <"$work/terminal.out" | grep . | tail -n 1 | grep -Eq "^(.\\[K)?play: built in [0-9]+ s \\(3 steps" ||
    fail "terminal: the last line is not the build's sum"
fi

if [ "$failures" -ne 0 ]; then
  echo "quiet_build_test: $failures failure(s)"
  exit 1
fi
echo "quiet_build_test: passed"
