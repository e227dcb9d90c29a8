#!/usr/bin/env bash
# Builds everything and runs every test: unit, gui and e2e tests in the normal build (gui and
# e2e under Xvfb), then the unit tests again with AddressSanitizer and UBSan, then the tests of
# code shared between threads with ThreadSanitizer (build-tsan), then every fuzz target (clang,
# build-fuzz) on its seeds and for a few seconds more.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$jobs"
(cd build && xvfb-run -a ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUNINSTALLER_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L unit)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUNINSTALLER_TSAN=ON \
  -DUNINSTALLER_BUILD_GUI=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target thread_tests
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j "$jobs")

scripts/check-readme.sh
scripts/fuzz.sh --ci
