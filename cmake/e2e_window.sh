#!/usr/bin/env bash
# Runs a command under a virtual X server of its own (xvfb-run picks a free display), for the
# end-to-end tests in a real window; the machine needs no display. Without xvfb-run the test is
# skipped (status 77, which CTest reports as skipped), saying why.
set -u
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is not installed (Debian package xvfb, installed by scripts/setup.sh)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 800x1100x24" "$@"
