#!/bin/bash
# Runs one test of a GoogleTest program for ctest (the programs' CROSSCOMPILING_EMULATOR).
# GoogleTest marks a skipped test "[  SKIPPED ]", which ctest counts as skipped whatever else
# happens; only the tests that UNINSTALLER_EXPECTED_SKIPS names (blank-separated) may skip. Any
# other test's skip shows as "[  SKIP NOT EXPECTED ]" and fails it.
# A test still running at three quarters of its time limit (UNINSTALLER_TEST_TIMEOUT, seconds)
# gets its processes, and with gdb at hand their threads' stacks, written out: ctest's kill at the
# limit leaves no word of where it hung.
set -o pipefail
name=
for argument in "$@"; do
  [[ $argument == --gtest_filter=* ]] && name=${argument#--gtest_filter=}
done
if [[ -z $name || " ${UNINSTALLER_EXPECTED_SKIPS:-} " == *" $name "* ]]; then
  exec "$@"
fi

# The processes below this one, parents first.
descendants() {
  local pids=($$) i=0 child
  while ((i < ${#pids[@]})); do
    for child in $(ps -o pid= --ppid "${pids[i]}" 2>/dev/null); do pids+=("$child"); done
    ((++i))
  done
  echo "${pids[@]:1}"
}

report_hang() {
  local pids
  pids=$(descendants)
  echo "run-gtest: $name still runs after $1 s; its processes:"
  [[ -z $pids ]] || ps -o pid,ppid,stat,wchan:32,etime,args -p "${pids// /,}"
  command -v gdb >/dev/null || return 0
  for pid in $pids; do
    # Only the test's own programs: not the shells, the filter or what this report runs.
    local program
    program=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
    [[ $program =~ ^(run-gtest.sh|bash|sh|awk|ps|sleep)$ ]] && continue
    echo "run-gtest: the threads of $pid:"
    timeout 60 gdb -batch -nx -p "$pid" -ex "thread apply all bt 30" 2>&1 | grep -E '^(Thread|#)'
  done
}

watchdog=
limit=${UNINSTALLER_TEST_TIMEOUT:-0}
if ((limit > 0)); then
  # The sleep leaves ctest's output alone, so that a test that ends in time ends at once.
  (sleep $((limit * 3 / 4)) </dev/null >/dev/null 2>&1 && report_hang $((limit * 3 / 4)) >&2) &
  watchdog=$!
fi
"$@" 2>&1 | awk '
  /\[  SKIPPED \]/ { gsub(/\[  SKIPPED \]/, "[  SKIP NOT EXPECTED ]"); skipped = 1 }
  { print; fflush() }
  END { exit skipped }'
status=$?
if [[ -n $watchdog ]]; then
  pkill -P "$watchdog" sleep
  kill "$watchdog" 2>/dev/null
fi
exit $status
