#!/usr/bin/env bash
# The play command as a user meets it: play_test.sh <sources> <work folder> <game> <cmake>.
# scripts/run.sh runs on a build folder of its own, given as build/release is (relative to the
# sources), with the real configuration step and a stand-in build that says what a first build
# says and puts the test build's game in the folder. The play command must
#  - print every line that begins with "play:" or "headless:" (the game prints those) within 80
#    columns, as they read with the default build folder and a build of up to 9999 s: the last
#    frame named as the build folder was given, so that its line fits wherever the sources are;
#  - keep what a user set in its build folder (the benchmarks turned on, as the performance table
#    advises, or the tests), each setting it leaves to the user kept ON and kept OFF, and still set
#    what it needs (a Release build with the game), whatever the user set there. The settings are
#    a table below; a setting the play command gives cmake that the table does not hold fails;
#  - with the benchmarks turned on there, have every target that the READMEs build in
#    build/release, with the tests off as with them on;
#  - be said in README.md to take about as many steps as its first build has.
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
if [ "\${1:-}" != --build ]; then
  printf '%s\n' "\$@" >>"$work/configure-arguments"
  exec "$cmake" "\$@"
fi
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
# The targets that the READMEs' commands build in the play command's folder, one command a line.
readme_targets() {
  find "$source/README.md" "$source/bench" "$source/tools" "$source/content" "$source/examples" "$source/docs" \
    -name '*.md' -exec grep -ohE 'cmake --build build/release --target( +[A-Za-z0-9_]+)+' {} + |
    sed 's/.*--target//' | tr ' ' '\n' | sort -u
}

# Every setting the play command gives cmake: "needed" ones it sets on every run, whatever the
# user set; "user's" ones it sets only where the build folder holds none, and keeps the user's. The
# value is the one a first run leaves; a needed one's other value is what the user sets in the
# rounds below (the user's ones are set ON and OFF there).
#        name               value    kind    other
table=(  "CMAKE_BUILD_TYPE   Release  needed  Debug"
         "ENGINE_BUILD_GAME  ON       needed  OFF"
         "ENGINE_BUILD_TESTS OFF      user's  -"
         "ENGINE_BUILD_BENCH OFF      user's  -")

# A first run: the game and its bundle only, in Release; the game draws its 60 frames headless and
# names its last frame as the build folder was given.
play first
[ "$status" -eq 0 ] || fail "first: status $status"
grep -q "^play: built in [0-9]* s (345 steps; " "$work/first.out" || fail "first: no line sums the build up"
grep -qx "headless: the last frame is $build/last-frame.png" "$work/first.out" ||
  fail "first: the last frame is not named as $build/last-frame.png"
[ -s "$work/build/last-frame.png" ] || fail "first: no last frame in the build folder"
for row in "${table[@]}"; do
  read -r name value _ <<<"$row"
  [ "$(setting "$name")" = "$value" ] || fail "first: $name is '$(setting "$name")', not $value"
done
# The README's figure for a first build's steps is said as "about" a number, and stays near the
# steps of the build the play command configures (within a tenth): a figure that new sources change
# is not given exactly.
steps="$("$(setting CMAKE_MAKE_PROGRAM)" -C "$work/build" -t commands game bundle | wc -l)"
about="$(tr '\n' ' ' <"$source/README.md" | grep -oE 'A first build takes about [0-9]+ steps' | grep -oE '[0-9]+')"
if [ -z "$about" ]; then
  fail "README.md does not say 'A first build takes about N steps' (the play build has $steps)"
elif [ $((about * 10)) -lt $((steps * 9)) ] || [ $((about * 10)) -gt $((steps * 11)) ]; then
  fail "README.md says a first build takes about $about steps; the play build has $steps"
fi

# Two rounds in which the user configures the play build, then plays (the game only asked for its
# options, to keep it short). The user's settings go ON and OFF in turn, neighbours in the table
# opposite, so that each is seen kept both ways and none can be taken from another; the needed
# settings are set to their other value each time and must come back.
for round in 1 2; do
  user=()
  want=()
  index=0
  for row in "${table[@]}"; do
    read -r name value kind other <<<"$row"
    if [ "$kind" = needed ]; then
      user+=("-D$name=$other")
      want+=("$name=$value")
    else
      choice=OFF
      [ $(((index + round) % 2)) -eq 0 ] && choice=ON
      user+=("-D$name=$choice")
      want+=("$name=$choice")
    fi
    index=$((index + 1))
  done
  "$cmake" "${user[@]}" "$work/build" >"$work/user-$round.out" 2>&1 ||
    { cat "$work/user-$round.out"; fail "round $round: the user's configuration (${user[*]}) failed"; }
  play "round-$round" --help
  [ "$status" -eq 0 ] || fail "round $round: status $status"
  grep -qx "play: building what changed in $build, then starting the game" "$work/round-$round.out" ||
    fail "round $round: the run does not say it builds what changed"
  for pair in "${want[@]}"; do
    name="${pair%%=*}"
    [ "$(setting "$name")" = "${pair#*=}" ] ||
      fail "round $round: $name is '$(setting "$name")', not ${pair#*=} (the user set: ${user[*]})"
  done
  # With the benchmarks turned on, the play build has every target that a README's command builds
  # in build/release, whether the tests are built or not (a benchmark made of the tests' fixtures
  # among them).
  if [ "$(setting ENGINE_BUILD_BENCH)" = ON ]; then
    targets="$("$(setting CMAKE_MAKE_PROGRAM)" -C "$work/build" -t targets all | sed 's/:.*//')"
    for name in $(readme_targets); do
      grep -qx "$name" <<<"$targets" || fail "round $round: a README builds $name in build/release, which has no" \
        "such target with the benchmarks on and ENGINE_BUILD_TESTS=$(setting ENGINE_BUILD_TESTS)"
    done
  fi
done

# The table holds every setting the play command gave cmake in any of its runs.
for name in $(sed -n 's/^-D\([A-Za-z_0-9]*\)[:=].*/\1/p' "$work/configure-arguments" | sort -u); do
  printf '%s\n' "${table[@]}" | grep -q "^$name " ||
    fail "the play command sets $name, which the table of settings does not hold"
done

if [ "$failures" -ne 0 ]; then
  echo "play_test: $failures failure(s)"
  exit 1
fi
echo "play_test: passed"
