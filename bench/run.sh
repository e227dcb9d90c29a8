#!/usr/bin/env bash
# Builds the benchmarks with optimisation (Release) and runs them: the demo machine enlarged by
# each factor (1, 10 and 100 unless named), the INI model beside inih, the silent run, the
# script-file run, the GUI's start-up and the reading and preparing beside cat of their input,
# and the silent run's removal beside its two floors (removal_floor, the least work, and
# prescribed_floor, the prescribed work done the shortest way). The figures are printed (among
# them a table for docs/performance.md) and kept in build-bench/bench.csv, and plotted (log-log,
# processor time against the factor, the cat floors on the same axes) into docs/performance.png;
# docs/performance.md explains them.
# Usage: bench/run.sh [--repeat N] [--keep] [--limit S] [--only RUN,...] [FACTOR ...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# The bench's own tools: the plot's, and perf, which counts the system calls of a run.
missing=()
for package in gnuplot-nox linux-perf; do
  [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" == "install ok installed" ]] ||
    missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "${BUILD_JOBS:-$(nproc)}" --target uninstall_bench

csv=build-bench/bench.csv
# The uninstaller needs a display even when it shows no window; the server keeps running between
# the runs (-noreset), since it hangs up on a program that connects during a reset.
if [[ -n "${DISPLAY:-}" ]]; then
  build-bench/bench/uninstall_bench --csv "$csv" "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    build-bench/bench/uninstall_bench --csv "$csv" "$@"
fi
gnuplot -e "csv='$csv'; out='docs/performance.png'" bench/plot.gp
echo "Plot: docs/performance.png"
