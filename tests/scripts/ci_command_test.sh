#!/usr/bin/env bash
# CI runs the README's test command, and the README shows the command CI runs:
# ci_command_test.sh <sources>. The settings .ci/run exports, then the command it runs, are in the
# README as one command in backticks (`CCACHE_DISABLE=1 bash scripts/test.sh`), and the README
# gives .ci/run itself no settings of its own (which it would not pass on as they read).
set -u
source="$1"
failures=0
fail() {
  echo "ci_command_test: $*"
  failures=$((failures + 1))
}
settings="$(sed -n 's/^export \([A-Za-z_][A-Za-z_0-9]*=[^ ]*\)$/\1 /p' "$source/.ci/run" | tr -d '\n')"
command="$(sed -n 's/^\(exec \)\{0,1\}\(bash scripts\/.*\)$/\2/p' "$source/.ci/run")"
[ "$(grep -c . <<<"$command")" -eq 1 ] || fail ".ci/run runs not one command of scripts/, but: '$command'"
# The README's lines joined: a command in backticks may be wrapped.
readme="$(tr '\n' ' ' <"$source/README.md" | tr -s ' ')"
wanted="\`$settings$command\`"
grep -qF -- "$wanted" <<<"$readme" || fail "README.md does not show the command .ci/run runs: $wanted"
others="$(grep -oE '`[A-Za-z_][A-Za-z_0-9]*=[^` ]* [^`]*\.ci/run`' <<<"$readme")"
[ -z "$others" ] || fail "README.md gives .ci/run settings of its own: $others"
if [ "$failures" -ne 0 ]; then
  echo "ci_command_test: $failures failure(s)"
  exit 1
fi
echo "ci_command_test: README.md shows $wanted, as .ci/run runs it"
