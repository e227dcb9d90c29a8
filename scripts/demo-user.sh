#!/usr/bin/env bash
# A scripted user for the demo on a display without a person (run-demo.sh starts it under Xvfb):
# starts the uninstaller, keeps the default choice, presses the button in Next's place on every
# page (Next, and Finish on the last), and saves a screenshot of every page into the machine
# folder, the progress window while the removal runs too. It goes by the buttons' places, never
# by their texts, so it walks the demo in every language.
# Usage: scripts/demo-user.sh PROGRAM MACHINE-FOLDER [uninstaller arguments]
set -uo pipefail
program="$1" machine="$2"
shift 2

# The middle of the button in Next's place in the main frame, as the demo's template places it.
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

# Waits until the window in $3 (the main frame when not given) shows something other than the
# picture in $1, gives it a second to draw (the progress page's animation never stands still),
# and keeps that picture in $2 (PPM, without time stamps to compare).
# A window that goes away while it is taken can leave import waiting: it gets five seconds.
grab() { timeout 5 import -silent -window "$1" "ppm:$2" 2>/dev/null; }
shot() {
  local before="$1" file="$2" target="${3:-$window}"
  for ((i = 0; i < rounds; i++)); do
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
    grab "$target" "$file" || continue
    [[ -z "$before" ]] || ! cmp -s "$before" "$file" || continue
    sleep 1
    grab "$target" "$file"
    return
  done
  return 1
}
keep() {
  convert "$1" "${1%.ppm}.png" && echo "Screenshot: ${1%.ppm}.png"
}
press_next() { xdotool mousemove --window "$window" "$next_x" "$next_y" click 1; }

# The window of the program other than the main frame: the progress window of the removal.
other_window() {
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | head -n 1
}

# Takes a picture of each page named and goes on to the next page.
previous=""
walk_pages() {
  local page picture
  for page in "$@"; do
    picture="$machine/screenshot-$page.ppm"
    shot "$previous" "$picture" || return 0
    keep "$picture"
    previous="$picture"
    press_next
  done
}

walk_pages welcome choice

# The removal shows its progress in a window of its own while it runs.
progress=""
deadline=$((SECONDS + 10))
while [[ -z "$progress" && $SECONDS -lt $deadline ]] && kill -0 "$pid" 2>/dev/null; do
  progress=$(other_window)
done
if [[ -n "$progress" ]] && grab "$progress" "$machine/screenshot-removing.ppm"; then
  keep "$machine/screenshot-removing.ppm"
fi

walk_pages progress finish
wait "$pid"
status=$?
rm -f "$machine"/screenshot-*.ppm
exit "$status"
