#!/usr/bin/env bash
# A scripted user for the demo on a display without a person (run-demo.sh starts it under Xvfb):
# starts the uninstaller, keeps the default choice, presses Next on every page, answers Yes to
# the last page's question, and saves a screenshot of every page into the machine folder.
# Usage: scripts/demo-user.sh PROGRAM MACHINE-FOLDER [uninstaller arguments]
set -uo pipefail
program="$1" machine="$2"
shift 2

# The Next button's middle in the main frame, as the demo's window template places it.
next_x=386 next_y=417
# A bound on every wait, far beyond any run, so a hang ends the walk instead of blocking it.
rounds=600

"$program" "$@" &
pid=$!

window=""
for ((i = 0; i < rounds; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  [[ -z "$window" ]] || break
  sleep 0.1
done
if [[ -z "$window" ]]; then
  echo "demo-user: the uninstaller showed no window" >&2
  wait "$pid"
  exit $?
fi

# Waits until the window shows something other than the picture in $1 and has drawn it (two
# pictures in a row agree), and keeps that picture in $2 (PPM, without time stamps to compare).
grab() { import -silent -window "$window" "ppm:$1" 2>/dev/null; }
shot() {
  local before="$1" file="$2"
  for ((i = 0; i < rounds; i++)); do
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
    grab "$file" || continue
    [[ -z "$before" ]] || ! cmp -s "$before" "$file" || continue
    sleep 0.3
    grab "$file.again" || continue
    if cmp -s "$file" "$file.again"; then
      rm -f "$file.again"
      return 0
    fi
  done
  return 1
}

previous=""
for page in welcome choice progress finish; do
  picture="$machine/screenshot-$page.ppm"
  shot "$previous" "$picture" || break
  convert "$picture" "${picture%.ppm}.png" && echo "Screenshot: ${picture%.ppm}.png"
  previous="$picture"
  xdotool mousemove --window "$window" "$next_x" "$next_y" click 1
done
wait "$pid"
status=$?
rm -f "$machine"/screenshot-*.ppm
exit "$status"
