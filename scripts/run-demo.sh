#!/usr/bin/env bash
# Builds the uninstaller, lays a fresh copy of the demo machine and starts the uninstaller on it.
# Usage: scripts/run-demo.sh [MACHINE-FOLDER] [-- uninstaller arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

machine=""
if [[ $# -gt 0 && "$1" != "--" ]]; then machine="$1"; shift; fi
[[ $# -gt 0 && "$1" == "--" ]] && shift
[[ -n "$machine" ]] || machine=$(mktemp -d "${TMPDIR:-/tmp}/demo-machine-XXXXXX")
if [[ -e "$machine" && -n "$(ls -A "$machine")" ]]; then
  echo "run-demo: $machine is not empty; name a new folder" >&2
  exit 2
fi
# The scripted user and the summary below reach the machine from inside its drive.
machine=$(realpath -m "$machine")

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
  # A scripted user walks the pages, keeping the default choice; the last page's question
  # whether to quit is answered Yes.
  sqlite3 "$machine/machine.db" \
    "INSERT INTO answers(answer, match) VALUES('yes', 'quit the uninstallation')"
  xvfb-run -a -s "-screen 0 800x600x24" "$repo/scripts/demo-user.sh" "$program" "$machine" \
    "$@" || status=$?
  echo "Removed:"
  grep -a ': removed ' "$machine/drive_c/WINDOWS/Temp/CvnUninst.log" | tr -d '\r' | sed 's/^/  /' ||
    echo "  nothing"
fi
echo "Exit code: ${status:-0}. What the program asked of Windows: $machine/journal.jsonl"
