#!/usr/bin/env bash
# Runs one fuzz target for a few seconds, as CTest does:
#   run_fuzzer.sh <target> <seconds> <max input bytes> <bundle folder or ""> [<bundle file pattern>...]
# The corpus starts from the committed seeds (tests/fuzz/seeds/<target>/) and the bundle's files
# that match the patterns; what the fuzzer adds stays in <target>.work/corpus beside the target,
# and a finding is written there as crash-*, leak-*, timeout-* or oom-*. FUZZ_FLAGS adds libFuzzer
# flags after the defaults (a later flag wins), e.g. FUZZ_FLAGS=-timeout=120 on a loaded machine.
# FUZZ_TIMEOUT is the target's own time limit for one input (30 s when not set).
set -euo pipefail
binary="$1" seconds="$2" max_len="$3" bundle="$4"
shift 4
name="$(basename "$binary")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$binary.work"
mkdir -p "$work/corpus" "$here/seeds/$name"
rm -rf "$work/bundle"
mkdir -p "$work/bundle"
if [ -n "$bundle" ] && [ -d "$bundle" ]; then
  n=0
  for pattern in "$@"; do
    while IFS= read -r -d '' file; do
      n=$((n + 1))
      cp "$file" "$work/bundle/$n-$(basename "$file")"
    done < <(find "$bundle" -type f -name "$pattern" -size "-$((max_len + 1))c" -print0)
  done
fi
# Standard output is closed in the target (the engine logs every refusal there); reports go to
# standard error.
exec "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout="${FUZZ_TIMEOUT:-30}" -rss_limit_mb=2048 \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/" ${FUZZ_FLAGS:-} \
  "$work/corpus" "$here/seeds/$name" "$work/bundle"
