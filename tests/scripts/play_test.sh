#!/usr/bin/env bash
# The play command as a user meets it: play_test.sh <sources> <work folder> <game> <cmake>.
# scripts/run.sh runs on a build folder of its own, given as build/release is (relative to the
# sources), with the real configuration step and a stand-in build that says what a first build
# says and puts the test build's game in the folder. The play command must
#  - print every line that begins with "play:" or "headless:" (the game prints those) within 80
#    columns, as they read with the default build folder and a build of up to 9999 s: the last
#    frame named as the build folder was given, so that its line fits wherever the sources are;
#  - keep what a user set in its build folder (the benchmarks turned on, as the performance table
#    advises), and still set what it needs (a Release build).
set -u
source="$1"; work="$2"; game="$3"; cmake="$4"
rm -rf "$work"
mkdir -p "$work/bin"
failures=0
fail() {
  echo "play_test: $*"
  failures=$((failures + 1))
}
build="$(realpath -m --relative-to="$source" "$work/build")"

# The stand-in cmake configures with the real one; its build lays out the game and prints a first
# build's steps as ninja does.
cat >"$work/bin/cmake" <<STANDIN
#!/usr/bin/env bash
if [ "\${1:-}" != --build ]; then exec "$cmake" "\$@"; fi
mkdir -p "\$2/bin"
ln -sfn "$game" "\$2/bin/game"
for step in \$(seq 1 345); do echo "[\$step/345] Building CXX object step\$step.o"; done
STANDIN
chmod +x "$work/bin/cmake"

# play <name> <game arguments>...: the play command's output in $work/<name>.out, its status in
# $status; every line of it that begins with play: or headless: is at most 80 columns.
play() {
  local name="$1"; shift
  PATH="$work/bin:$PATH" BUILD_DIR="$build" ENGINE_HEADLESS=1 timeout 540 bash "$source/scripts/run.sh" \
    --data "$work/data-$name" "$@" >"$work/$name.out" 2>&1 </dev/null
  status=$?
  echo "--- $name: status $status; output:"
  cat "$work/$name.out"
  # The build folder as the default one reads (a path that merely ends with it stays as it is), and
  # the build's time with four digits.
  sed -E -e "s#(^|[^/])$build#\\1build/release#g" -e 's/built in [0-9]+ s/built in 9999 s/' "$work/$name.out" |
    grep -E '^(play|headless):' | awk -v name="$name" 'length($0) > 80 { print name ": " length($0) " columns: " $0 }' \
    >"$work/$name.wide"
  if [ -s "$work/$name.wide" ]; then
    fail "$name: lines wider than 80 columns (with the build folder as build/release):"
    cat "$work/$name.wide"
  fi
}
setting() { sed -n "s/^$1:[A-Z]*=//p" "$work/build/CMakeCache.txt"; }

# A first run: the game and its bundle only, in Release; the game draws its 60 frames headless and
# names its last frame as the build folder was given.
play first
[ "$status" -eq 0 ] || fail "first: status $status"
grep -q "^play: built in [0-9]* s (345 steps; " "$work/first.out" || fail "first: no line sums the build up"
grep -qx "headless: the last frame is $build/last-frame.png" "$work/first.out" ||
  fail "first: the last frame is not named as $build/last-frame.png"
[ -s "$work/build/last-frame.png" ] || fail "first: no last frame in the build folder"
for name in ENGINE_BUILD_TESTS ENGINE_BUILD_BENCH; do
  [ "$(setting "$name")" = OFF ] || fail "first: $name is '$(setting "$name")', not OFF"
done
[ "$(setting CMAKE_BUILD_TYPE)" = Release ] || fail "first: CMAKE_BUILD_TYPE is '$(setting CMAKE_BUILD_TYPE)'"

# The user turns the benchmarks on in the play build, and another build type; the next run (the
# game only asked for its options, to keep it short) keeps the benchmarks and builds in Release.
"$cmake" -DENGINE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Debug "$work/build" >"$work/user.out" 2>&1 ||
  { cat "$work/user.out"; fail "the user's configuration failed"; }
play second --help
[ "$status" -eq 0 ] || fail "second: status $status"
grep -qx "play: building what changed in $build, then starting the game" "$work/second.out" ||
  fail "second: the run does not say it builds what changed"
[ "$(setting ENGINE_BUILD_BENCH)" = ON ] ||
  fail "second: ENGINE_BUILD_BENCH is '$(setting ENGINE_BUILD_BENCH)', not ON as the user set it"
[ "$(setting ENGINE_BUILD_TESTS)" = OFF ] || fail "second: ENGINE_BUILD_TESTS is '$(setting ENGINE_BUILD_TESTS)'"
[ "$(setting CMAKE_BUILD_TYPE)" = Release ] ||
  fail "second: CMAKE_BUILD_TYPE is '$(setting CMAKE_BUILD_TYPE)', not the Release the play command needs"

if [ "$failures" -ne 0 ]; then
  echo "play_test: $failures failure(s)"
  exit 1
fi
echo "play_test: passed"
