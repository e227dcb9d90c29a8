#!/bin/bash
# Runs one test of a GoogleTest program for ctest (the programs' CROSSCOMPILING_EMULATOR).
# GoogleTest marks a skipped test "[  SKIPPED ]", which ctest counts as skipped whatever else
# happens; only the tests that UNINSTALLER_EXPECTED_SKIPS names (blank-separated) may skip. Any
# other test's skip shows as "[  SKIP NOT EXPECTED ]" and fails it.
set -o pipefail
name=
for argument in "$@"; do
  [[ $argument == --gtest_filter=* ]] && name=${argument#--gtest_filter=}
done
if [[ -z $name || " ${UNINSTALLER_EXPECTED_SKIPS:-} " == *" $name "* ]]; then
  exec "$@"
fi
"$@" 2>&1 | awk '
  /\[  SKIPPED \]/ { gsub(/\[  SKIPPED \]/, "[  SKIP NOT EXPECTED ]"); skipped = 1 }
  { print; fflush() }
  END { exit skipped }'
