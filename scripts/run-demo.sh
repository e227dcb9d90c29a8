#!/usr/bin/env bash
# Builds the uninstaller, lays a fresh copy of the demo machine and starts the uninstaller on it.
# Usage: scripts/run-demo.sh [--language CODE] [MACHINE-FOLDER] [-- uninstaller arguments]
# --language (or -l) starts it in that language of the demo (the code of a language file in
# its Config/NLS folder), as /L: does.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

language=""
if [[ $# -gt 1 && ( "$1" == "--language" || "$1" == "-l" ) ]]; then language="$2"; shift 2; fi
machine=""
if [[ $# -gt 0 && "$1" != "--" ]]; then machine="$1"; shift; fi
[[ $# -gt 0 && "$1" == "--" ]] && shift
[[ -z "$language" ]] || set -- "/L:$language" "$@"
[[ -n "$machine" ]] || machine=$(mktemp -d "${TMPDIR:-/tmp}/demo-machine-XXXXXX")
if [[ -e "$machine" && -n "$(ls -A "$machine")" ]]; then
  echo "run-demo: $machine is not empty; name a new folder" >&2
  exit 2
fi
# The scripted user and the summary below reach the machine from inside its drive.
machine=$(realpath -m "$machine")

scripts/install-deps.sh
# clang with precompiled headers builds these in about two fifths of GCC's processor time
# (docs/ci.md, "Time"). A build folder made before keeps the compiler it was made with.
CC=clang CXX=clang++ cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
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
  # A scripted user walks the pages, keeping the default choice; a message box that comes up
  # takes its default button, whatever its language. The server keeps running when its last
  # client leaves (-noreset): it hangs up on a program that connects during a reset.
  xvfb-run -a -s "-screen 0 800x600x24 -noreset" "$repo/scripts/demo-user.sh" "$program" "$machine" \
    "$@" || status=$?
  echo "Removed:"
  grep -a ': removed ' "$machine/drive_c/WINDOWS/Temp/CvnUninst.log" | tr -d '\r' | sed 's/^/  /' ||
    echo "  nothing"
fi
echo "Exit code: ${status:-0}. What the program asked of Windows: $machine/journal.jsonl"
