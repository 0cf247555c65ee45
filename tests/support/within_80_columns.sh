#!/usr/bin/env bash
# within_80_columns.sh <program> <arguments>...: runs a program as a test runs it, its standard
# output and error passed on together, and fails when a line of them is wider than 80 columns (a
# terminal's), naming each such line; otherwise it ends with the program's own status.
set -u
"$@" 2>&1 | awk '
  { print; fflush() }
  length($0) > 80 { wide = wide sprintf("  %d columns: %s\n", length($0), $0) }
  END { if (wide != "") { printf "within_80_columns: lines wider than 80 columns:\n%s", wide; exit 1 } }'
statuses=("${PIPESTATUS[@]}")
if [ "${statuses[0]}" -ne 0 ]; then
  exit "${statuses[0]}"
fi
exit "${statuses[1]}"
