#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (build-fuzz; the libraries without the
# GUI) and runs them, up to four at a time. Usage: scripts/fuzz.sh [--ci] [SECONDS] [TARGET...]
#   Without TARGET every target the build lists (build-fuzz/fuzz-targets.txt) runs, also one
#   without seeds.
#   Without --ci each target runs SECONDS (default 600) on its seeds (tests/fuzz/corpus/TARGET)
#   and on what earlier runs found (build-fuzz/corpus/TARGET, kept), with a new random seed.
#   With --ci each target runs its seeds and then SECONDS (default 5) more from a fresh folder,
#   with the fixed random seed FUZZ_SEED (default 1), so that a run is repeated as it was.
# A fault leaves its input in build-fuzz/artifacts/ (reproduce: build-fuzz/tests/fuzz/fuzz_TARGET
# FILE); the script ends with status 1 when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."

ci=false
if [[ "${1:-}" == "--ci" ]]; then ci=true; shift; fi
seconds=600
$ci && seconds=5
if [[ $# -gt 0 && "$1" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
targets=("$@")
seed=()
$ci && seed=("-seed=${FUZZ_SEED:-1}")

scripts/install-deps.sh
# FUZZ_CMAKE_FLAGS: further cmake options (the test command's debug-information level).
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DUNINSTALLER_FUZZ=ON -DUNINSTALLER_BUILD_GUI=OFF ${FUZZ_CMAKE_FLAGS:-} >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target fuzz_targets
[[ ${#targets[@]} -gt 0 ]] || mapfile -t targets < build-fuzz/fuzz-targets.txt
[[ ${#targets[@]} -gt 0 ]] || { echo "fuzz: the build lists no targets" >&2; exit 1; }
parallel=$(nproc)
[[ $parallel -le 4 ]] || parallel=4

root=$(pwd)
mkdir -p build-fuzz/artifacts

# Runs one target; its log is build-fuzz/fuzz-TARGET.log, its one-line result
# build-fuzz/fuzz-TARGET.result (the line starts with "FAILED" after a fault).
run_target() {
  local target=$1 found status=0
  local seeds="$root/tests/fuzz/corpus/$target" log="$root/build-fuzz/fuzz-$target.log"
  local folders=()
  if $ci; then
    found=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$target-XXXXXX")
  else
    found="$root/build-fuzz/corpus/$target"
    mkdir -p "$found"
  fi
  folders=("$found")
  [[ -d "$seeds" ]] && folders+=("$seeds")
  # Inputs stay small; a slow one counts as a fault only after the time-out.
  "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=25 \
    "${seed[@]}" -print_final_stats=1 -artifact_prefix="$root/build-fuzz/artifacts/$target-" \
    "${folders[@]}" >"$log" 2>&1 || status=$?
  $ci && rm -rf "$found"
  local speed runs
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [[ $status -eq 0 ]]; then
    printf 'fuzz %-17s %8s runs %6s per second\n' "$target" "${runs:-?}" "${speed:-?}"
  else
    printf 'FAILED fuzz %s (status %d), see %s\n' "$target" "$status" "$log"
    grep -E 'ERROR:|SUMMARY|runtime error|Test unit written' "$log" | head -5 || true
  fi >"$root/build-fuzz/fuzz-$target.result"
}

for target in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $parallel ]]; do wait -n || true; done
  run_target "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  cat "build-fuzz/fuzz-$target.result"
  grep -q '^FAILED' "build-fuzz/fuzz-$target.result" && failed+=("$target")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: faults found by ${failed[*]}" >&2
  exit 1
fi
