#!/usr/bin/env bash
# Runs the commands of README.md that need no person, as written, so that the README cannot drift
# from the program. Every code block of the README (fenced, or indented by four blanks) follows a
# line that says what to do with it:
#   <!-- readme-check: run -->           run it
#   <!-- readme-check: skip, REASON -->  leave it (it needs a person, runs for minutes ...)
# A block without such a line fails the check. The blocks to run go in their order into one bash
# script (set -e, pipefail) that starts in the repository's folder, with a fresh empty folder as
# HOME (so "~/demo" is a new folder each time) and no display (as for a reader without one).
# Usage: scripts/check-readme.sh [--list]   (--list prints that script instead of running it)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/readme-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
script="$work/readme-commands.sh"

# Splits the README into its blocks: writes the ones to run into the script, fails on a block
# without its line.
awk -v script="$script" '
  function flush() {
    if (!inBlock) return
    if (mark == "") { printf "README.md:%d: a code block without its readme-check line\n", start > "/dev/stderr"; bad = 1 }
    else if (mark == "run") { printf "echo \"--- README.md:%d\"\n%s", start, block > script }
    inBlock = 0; block = ""; mark = ""
  }
  /^```/ {
    if (fenced) { fenced = 0; flush(); prev = ""; next }
    flush()
    fenced = 1; inBlock = 1; start = NR; mark = pending; pending = ""; next
  }
  fenced { block = block $0 "\n"; next }
  /^    / && (inBlock || prev ~ /^[ \t]*$/) {
    if (!inBlock) { inBlock = 1; start = NR; mark = pending; pending = "" }
    block = block substr($0, 5) "\n"; prev = $0; next
  }
  {
    if (inBlock && $0 ~ /^[ \t]*$/) { prev = $0; next }
    flush()
    if ($0 ~ /^<!-- readme-check: run -->$/) pending = "run"
    else if ($0 ~ /^<!-- readme-check: skip, .+ -->$/) pending = "skip"
    else if ($0 !~ /^[ \t]*$/) pending = ""
    prev = $0
  }
  END { flush(); if (fenced) { print "README.md: a fenced block is not closed" > "/dev/stderr"; bad = 1 } exit bad }
' README.md
[[ -s "$script" ]] || { echo "check-readme: README.md has no block to run" >&2; exit 1; }
if [[ "${1:-}" == "--list" ]]; then
  cat "$script"
  exit 0
fi

mkdir "$work/home" "$work/tmp"
echo "check-readme: running the README's commands with HOME=$work/home"
(cd "$repo" && env -u DISPLAY HOME="$work/home" TMPDIR="$work/tmp" \
  bash -e -o pipefail "$script")
echo "check-readme: every command ran"
