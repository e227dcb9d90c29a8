#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs them: the demo machine enlarged by each factor
# (1, 10 and 100 unless named), the INI model beside inih, and the silent and script-file runs
# beside cat of their input. The figures are printed; docs/performance.md explains them.
# Usage: bench/run.sh [--repeat N] [--keep] [FACTOR ...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "${BUILD_JOBS:-$(nproc)}" --target uninstall_bench

# The uninstaller needs a display even when it shows no window.
if [[ -n "${DISPLAY:-}" ]]; then
  build-bench/bench/uninstall_bench "$@"
else
  xvfb-run -a build-bench/bench/uninstall_bench "$@"
fi
