#!/usr/bin/env bash
# Programs that close their GL surface end through the leak check at exit, with the stand-in driver
# in front of the system's (LIBGL_DRIVERS_PATH, set by the test): closing a window or an offscreen
# display unloads the driver, and the table it keeps for the life of the process must not show as
# the program's leak, whichever library made the context; a leak of the program's own, made in the
# window's event delivery, must still fail it and be reported where it was made. Runs under a
# virtual X server: gl_surface_close.sh <host_gl_surface_close_test> <work folder>
set -u
program="$1"; work="$2"
rm -rf "$work"
mkdir -p "$work"
failures=0
. "$(dirname "$0")/../../support/run_case.sh"
# case <name> <expected status> <pattern the output must hold> <pattern it must not hold, or "">
# <environment and program arguments...>
case_() {
  local name="$1"
  run_case gl_surface_close "$1" "$2" "$3" "$4" env "${@:5}"
  # Each run must have gone through the stand-in, or it showed nothing.
  if ! grep -q "^stand-in driver: in use" "$work/$name.txt"; then
    echo "gl_surface_close: $name: the GL libraries did not load the stand-in driver"
    failures=$((failures + 1))
  fi
}
# abort() seen through a shell: 128 + SIGABRT.
aborted=134
clean="^surface closed$"
report="LeakSanitizer"
case_ window_glx 0 "$clean" "$report" "$program" window
case_ window_egl 0 "$clean" "$report" SDL_OPENGL_ES_DRIVER=1 "$program" window
case_ headless 0 "$clean" "$report" "$program" headless
case_ window_leak "$aborted" "Direct leak of 128 byte\(s\) in 1 object\(s\) allocated from" "" "$program" window leak
# The one leak reported is the program's: its own frame and the window's event delivery are named.
for frame in leakOnTouch WindowSurface::pollEvents; do
  if ! grep -q "in .*$frame" "$work/window_leak.txt"; then
    echo "gl_surface_close: window_leak: the report does not name $frame"
    failures=$((failures + 1))
  fi
done
if [ "$(grep -c "^Direct leak" "$work/window_leak.txt")" -ne 1 ]; then
  echo "gl_surface_close: window_leak: not exactly one leak reported"
  failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
  echo "gl_surface_close: $failures failure(s)"
  exit 1
fi
echo "gl_surface_close: passed"
