#!/usr/bin/env bash
# Installs the SDK from a build tree into a scratch prefix, builds the example against it with
# find_package(Engine CONFIG REQUIRED), runs it headless and checks the pixels of the picture it
# saves.
set -euo pipefail
build="$1"
example="$2"
check="$3"
work="$build/sdk-consumer-check"
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
flags=()
cache="$build/CMakeCache.txt"
# A sanitizer build's library needs the same flags in the program that links it. The example is an
# outside program: it does not take the build's own sanitizer options, so it runs with the same
# ones given here (a value the caller set still wins).
if grep -q '^ENGINE_SANITIZE:BOOL=ON' "$cache"; then
  flags+=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
fi
generator="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")"
# ... and the same compiler (each brings its own sanitizer runtime).
compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")"
if [ -n "$compiler" ]; then
  flags+=(-DCMAKE_CXX_COMPILER="$compiler")
fi
cmake -S "$example" -B "$work/build" -G "${generator:-Ninja}" -DCMAKE_PREFIX_PATH="$work/prefix" "${flags[@]}" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/sdk_consumer" "$work/sdk-consumer.png"
/usr/bin/python3 "$check" "$work/sdk-consumer.png"
echo "sdk_consumer: picture checked"
# The first-scene measurement runs (a few sprites, a few frames: its figures mean nothing here).
"$work/build/sdk_first_scene" 50 3
