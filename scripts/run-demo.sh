#!/usr/bin/env bash
# Builds the uninstaller, lays a fresh copy of the demo machine and starts the uninstaller on it.
# Usage: scripts/run-demo.sh [MACHINE-FOLDER] [-- uninstaller arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

machine=""
if [[ $# -gt 0 && "$1" != "--" ]]; then machine="$1"; shift; fi
[[ $# -gt 0 && "$1" == "--" ]] && shift
[[ -n "$machine" ]] || machine=$(mktemp -d "${TMPDIR:-/tmp}/demo-machine-XXXXXX")
if [[ -e "$machine" && -n "$(ls -A "$machine")" ]]; then
  echo "run-demo: $machine is not empty; name a new folder" >&2
  exit 2
fi

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$(nproc)" --target make_demo_machine uninstall engine

# The program finds its machine by where it lies. Without a display it runs under Xvfb, where
# nobody can answer a message box: the machine then takes their default buttons.
if [[ -n "${DISPLAY:-}" ]]; then
  program=$(build/demo/make_demo_machine "$machine")
else
  program=$(build/demo/make_demo_machine "$machine" --unattended)
fi
echo "Demo machine: $machine"
echo "Starting: $program $*"
cd "$machine/drive_c"
if [[ -n "${DISPLAY:-}" ]]; then
  "$program" "$@" || status=$?
else
  xvfb-run -a "$program" "$@" || status=$?
fi
echo "Exit code: ${status:-0}. What the program asked of Windows: $machine/journal.jsonl"
