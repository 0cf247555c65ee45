#!/usr/bin/env bash
# Installs what is missing, builds everything with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; then builds the fuzz targets (a second, smaller
# configuration with clang's fuzzer coverage: only the targets and the libraries they link) and
# runs each for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build="${BUILD_DIR:-build/test}"
jobs="$(nproc)"
# Built with clang, like the fuzz targets: it compiles this code in about half of gcc's processor
# time, and far less again with the precompiled gtest header. Line tables only: the sanitizers'
# reports need file, line and function, and full debug information costs more to build and link
# (a build of one's own keeps it: ENGINE_LINE_TABLES_ONLY is off by default).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_LINE_TABLES_ONLY=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j "$jobs"
fuzz_build="${FUZZ_BUILD_DIR:-build/fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_FUZZ=ON \
  -DENGINE_BUILD_TESTS=OFF -DENGINE_BUILD_BENCH=OFF -DENGINE_FUZZ_BUNDLE="$(cd "$build" && pwd)/bundle/Published-iOS"
cmake --build "$fuzz_build" -j "$jobs" --target fuzz_all
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
root="$PWD"
cd "$build"
# Every program runs once: a test that fails once is a fault to find. Tests of playback measure
# time on the audio device's own clock, so a loaded machine makes them slower, not wrong.
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
# Each fuzz target for a few seconds (label "fuzz"); a finding fails the run.
cd "$root"
ctest --test-dir "$fuzz_build" --output-on-failure -j "$jobs" -L fuzz "$@" || status=$?
exit "$status"
