#!/usr/bin/env bash
# A scripted user for the demo on a display without a person (run-demo.sh starts it under Xvfb):
# starts the uninstaller, keeps the default choice (unticking one box by a click for a picture
# and ticking it again), presses the button in Next's place on every page (Next, and Finish on the
# last), and saves a screenshot of every page into the machine folder, the progress window while
# the removal runs too (the removal is run in slices for it, below). It goes by the places of the
# buttons and the box, never by their texts, so it walks the demo in every language.
# Usage: scripts/demo-user.sh PROGRAM MACHINE-FOLDER [uninstaller arguments]
set -uo pipefail
program="$1" machine="$2"
shift 2

# The value of a key in a section of an INI file, both without regard to case; nothing when the
# file or the key is missing.
ini_value() {
  [[ -f "$1" ]] || return 0
  LC_ALL=C awk -v section="[${2,,}]" -v key="${3,,}=" '
    { sub(/\r$/, "") }
    /^\[/ { inside = tolower($0) == section; next }
    inside && tolower(substr($0, 1, length(key))) == key { print substr($0, length(key) + 1); exit }
  ' "$1"
}

# How the language that /L: asks for is written, as its language file says: the file of the code
# (or of the code the conversion map names for it), else of its first two letters.
languages="$(dirname "$program")/../Config/NLS"
direction() {
  local wanted=${1,,} code
  for code in "$wanted" "${wanted:0:2}"; do
    local converted
    converted=$(ini_value "$languages/LangConv.ini" Conversion "$code")
    [[ -z "$converted" ]] || code=${converted,,}
    if [[ -f "$languages/$code.nls" ]]; then
      ini_value "$languages/$code.nls" Language Direction
      return
    fi
  done
}

# The middle of the button in Next's place in the main frame, as the demo's template places it;
# in a language written right to left the frame stands mirrored in its 540 pixels.
next_x=386 next_y=417
mirrored=""
for argument in "$@"; do
  [[ ${argument,,} == /l:* ]] || continue
  next_x=386 mirrored=""
  [[ $(direction "${argument:3}") != RightToLeft ]] || mirrored=1 next_x=$((540 - next_x))
done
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

# Takes a picture of the page named, into the machine folder.
previous=""
take_page() {
  local picture="$machine/screenshot-$1.ppm"
  shot "$previous" "$picture" || return 1
  keep "$picture"
  previous="$picture"
}
# Takes a picture of each page named and goes on to the next page.
walk_pages() {
  local page
  for page in "$@"; do
    take_page "$page" || return 0
    press_next
  done
}

# The program stopped and let go on. A stopped program is always let go on, however the walk ends.
stopped=""
pause() { kill -STOP "$pid" 2>/dev/null && stopped=1; }
go_on() {
  [[ -z "$stopped" ]] || kill -CONT "$pid" 2>/dev/null
  stopped=""
}
trap go_on EXIT
trap 'exit 130' HUP INT TERM

walk_pages welcome
take_page choice
# A click on the box of "Printer drivers" (the second item, where the tree draws its box) unticks
# it with both drivers, and a picture shows it; a second click ticks them again, so that the walk
# keeps the default choice.
drivers_box_x=57 drivers_box_y=179
[[ -z "$mirrored" ]] || drivers_box_x=$((540 - drivers_box_x))
click_drivers_box() { xdotool mousemove --window "$window" "$drivers_box_x" "$drivers_box_y" click 1; }
click_drivers_box
take_page choice-unticked
click_drivers_box

# Takes the window in $1 into the picture $2 and says how far it shows both gauges from empty and
# from full, in thousandths (500 when both are half filled). A gauge's filled part is the part of
# its width (its area as the demo's template places it) that shows the highlight colour: the
# filled bar is coloured, its trough and the window's background are grey or white.
grab_partway() {
  timeout 5 convert "x:$1" -write "ppm:$2" -colorspace HSL -channel G -separate +channel \
    -threshold 25% \( -clone 0 -crop 508x18+16+262 \) \( -clone 0 -crop 508x18+16+290 \) \
    -delete 0 +repage -scale '508x1!' -threshold 0 -format '%[fx:mean]\n' info: 2>/dev/null |
    awk 'BEGIN { least = 1 }
      { part = $1 < 1 - $1 ? $1 : 1 - $1; if (part < least) least = part }
      END { if (NR == 2) printf "%d\n", least * 1000; else exit 1 }'
}

# Next on the choice page starts the removal, which shows its progress in a window of its own for
# well under a second: too short to see it between two pictures. So from the click on the program
# runs in slices of a few milliseconds, stopped in between; while it stands still the X server
# keeps its windows as drawn, and the progress window is taken. (In much shorter slices it hardly
# moves on at all.) The picture kept is the one that shows both gauges farthest from empty and from
# full (the latest of equals).
frame="$machine/removing-frame.ppm" removing="$machine/screenshot-removing.ppm"
# A program stopped while it holds the X server to itself (toolkits grab it for a moment now and
# then) holds up every other client too: then it runs a little longer before the next look.
server_free() { timeout 1 xdotool getmouselocation >/dev/null 2>&1; }
exec {never}<> <(:) # a slice waited for without starting a process: a read nobody answers
progress="" best=-1 clicked=""
appear_by=$((SECONDS + 30)) end_by=$((SECONDS + 180))
pause
for ((slice = 0; slice < 20 * rounds && SECONDS < end_by; slice++)); do
  [[ -n "$progress" ]] || ((SECONDS < appear_by)) || break
  run=0.001
  if ! server_free; then
    run=0.01
  elif [[ -z "$clicked" ]]; then
    # The click waits in the X server until the program goes on.
    press_next
    clicked=1
  else
    [[ -n "$progress" ]] || progress=$(other_window)
    if [[ -n "$progress" ]]; then
      if score=$(grab_partway "$progress" "$frame"); then
        if ((score >= best)); then
          mv "$frame" "$removing"
          best=$score
        fi
      # The removal has ended once its window is gone.
      elif [[ "$(other_window)" != "$progress" ]]; then
        break
      fi
    fi
  fi
  go_on
  read -r -t "$run" -u "$never"
  pause || break
done
go_on
exec {never}<&-
rm -f "$frame"
if ((best >= 0)); then
  keep "$removing"
  ((best > 0)) || echo "demo-user: no picture of the removal shows both gauges partly filled" >&2
fi

walk_pages progress finish
wait "$pid"
status=$?
rm -f "$machine"/screenshot-*.ppm
exit "$status"
