#!/usr/bin/env bash
# Builds and runs every test in three builds (docs/ci.md has their times on two cores):
#   asan  build-asan, AddressSanitizer and UBSan, every target: the unit, gui and e2e labels, so
#         the program, its engine library and the windows run under the sanitizers (gui and e2e
#         under Xvfb);
#   tsan  build-tsan, ThreadSanitizer: the tests of what threads share (label thread): the
#         main thread's queue, the progress channel with its listener, the engine thread, the
#         message boxes of other threads, the list loader and the real engine's removal of
#         the demo;
#   fuzz  build-fuzz, clang: every fuzz target of the libraries without the GUI, on its seeds
#         and a few seconds more with a fixed random seed (scripts/fuzz.sh --ci);
# and then readme: the commands of README.md (scripts/check-readme.sh).
# Usage: scripts/test.sh [STAGE...] (default: asan tsan fuzz readme). JOBS sets the build's and the
# tests' parallelism (default: the number of cores). Each stage reports its wall and cpu time.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[[ ${#stages[@]} -gt 0 ]] || stages=(asan tsan fuzz readme)
jobs=${JOBS:-$(nproc)}
root=$(pwd)

scripts/install-deps.sh
# Line tables are all a sanitizer's report needs: full debug information costs a sixth more
# compile time and slower links.
debug_flags=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
# The sanitizer builds use clang: with its precompiled headers (on by default for clang without
# ccache) it compiles them in about half GCC's cpu time (docs/ci.md, "Time").
clang=(env CC=clang CXX=clang++)

# A label that selects no test fails the run; so does a test that outlives its TIMEOUT.
run_label() {
  local build=$1 label=$2 display=()
  # xvfb-run's own screen, without the reset when its last client leaves: the server hangs up on
  # a test's program that connects during the reset.
  [[ $label == unit ]] || display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
  (cd "$build" && "${display[@]}" ctest --output-on-failure --no-tests=error -j "$jobs" \
    -L "^${label}\$")
}

asan() {
  "${clang[@]}" cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug_flags[@]}" \
    -DUNINSTALLER_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The unit label starts no toolkit: the fast unwinder serves it (the slow one costs it more
  # than half again of its processor time).
  ASAN_OPTIONS="detect_leaks=1" run_label build-asan unit
  # The slow unwinder follows a leak's stack through the toolkit's libraries (built without frame
  # pointers) to the library that the leak suppressions name. Ten frames reach it at about half
  # the cost of the default thirty (the unwinding of every allocation was most of a toolkit
  # program's processor time); the accessibility bridge's copied texts need six. A shorter stack
  # can only make a suppression miss, never hide a leak.
  export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10"
  for label in gui e2e; do run_label build-asan "$label"; done
}

tsan() {
  "${clang[@]}" cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug_flags[@]}" \
    -DUNINSTALLER_TSAN=ON >/dev/null
  cmake --build build-tsan -j "$jobs" --target thread_targets
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
  run_label build-tsan thread
}

fuzz() {
  JOBS=$jobs FUZZ_CMAKE_FLAGS="${debug_flags[*]}" scripts/fuzz.sh --ci
}

# The README's commands, as a reader runs them (they build the demo in the plain build, build).
readme() {
  scripts/check-readme.sh
}

for stage in "${stages[@]}"; do
  case $stage in
    asan | tsan | fuzz | readme) ;;
    *) echo "test.sh: unknown stage $stage (asan, tsan, fuzz, readme)" >&2; exit 2 ;;
  esac
  echo "== stage $stage"
  TIMEFORMAT="== stage $stage: %0R s wall, %0U s user, %0S s system"
  time (set -euo pipefail; "$stage")
done
