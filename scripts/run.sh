#!/usr/bin/env bash
# Installs what is missing, builds the game and its resources (nothing else: no tests, benchmarks,
# level tools or review pictures, whatever else the build folder is configured with) and starts it:
# in a window where there is a display, headless otherwise. Extra arguments go to the game; JOBS=N
# limits the build to N jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build/release}"
# scripts/setup.sh says so itself when it installs anything.
bash scripts/setup.sh
if [ -x "$build/bin/game" ]; then
  echo "play: building what changed in $build, then starting the game"
else
  # The play command's lines fit a terminal of 80 columns (with the default build folder).
  echo "play: building the game and its resources into $build"
  echo "play: a first build takes about 1 minute on 8 cores, 3 on 2 (longer when busy)"
  echo "play: later runs build only what changed"
fi
mkdir -p "$build"
# What the play command needs is set on every run: a Release build with the game. The tests and
# the benchmarks are left out only where the build folder holds no choice of its own for them, so
# a setting made in it (cmake -DENGINE_BUILD_BENCH=ON build/release, as the performance table
# advises) stays as it was made.
settings=(-DCMAKE_BUILD_TYPE=Release -DENGINE_BUILD_GAME=ON)
for setting in ENGINE_BUILD_TESTS ENGINE_BUILD_BENCH; do
  if ! grep -qs "^$setting:" "$build/CMakeCache.txt"; then
    settings+=("-D$setting=OFF")
  fi
done
# The configuration's own report is kept in the build folder (shown only when it fails).
cmake -S . -B "$build" -G Ninja "${settings[@]}" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
# JOBS=N builds with N jobs (default: one a core). The progress on one line, the build's output in
# the build folder (shown in full when the build fails).
bash scripts/quiet_build.sh play "$build/build.log" cmake --build "$build" -j "${JOBS:-$(nproc)}" --target game bundle

# Without a display the game draws 60 frames offscreen and ends: its last frame is kept as a
# picture in the build folder (the game names it, as given here: relative to the sources' folder,
# as the play command's other lines name the build folder, and so short enough for one line).
headless=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${ENGINE_HEADLESS:-0}" = 1 ]; then
  headless=1
fi
keep_frame=1
for argument in "$@"; do
  case "$argument" in
    --headless) headless=1 ;;
    --screenshots | --screenshots=* | --script | --script=*) keep_frame=0 ;;
  esac
done
if [ "$headless" = 1 ] && [ "$keep_frame" = 1 ]; then
  set -- "$@" --screenshots "$build"
fi
exec "$build/bin/game" "$@"
