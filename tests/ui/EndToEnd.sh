#!/usr/bin/env bash
# The window program on a real X display (Xvfb), worked with the mouse and the keyboard through
# xdotool the way a user works it; what happened is read from the disk and from the screen.
#   1. Click a file, type the four key words, press Alt+E: the file is locked, the footer changes.
#   2. Click another file, tick Security, remove the file from outside: the window lets go of it,
#      and Encode then refuses and touches no other file.
# Usage: EndToEnd.sh PATH_TO_TESSEL. Exits 77 (skipped) when Xvfb or xdotool is missing or no
# display can be started.
set -euo pipefail

program=${1:?usage: EndToEnd.sh PATH_TO_TESSEL}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (./scripts/test installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-e2e.XXXXXX")
xvfb_pid=""
app_pid=""
stop() {
    local pid
    for pid in "$app_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap stop EXIT

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds, fails after SECONDS.
wait_for() {
    local limit=$1 what=$2
    shift 2
    local end=$((SECONDS + limit))
    until "$@"; do
        if [ "$SECONDS" -ge "$end" ]; then
            fail "no $what within ${limit}s"
        fi
        sleep 0.1
    done
}

# ---- the display: Xvfb takes a free display number and writes it to fd 3
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
end=$((SECONDS + 15))
until [ -s "$work/display" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        skip "Xvfb could not start: $(tail -n 1 "$work/xvfb.log")"
    fi
    if [ "$SECONDS" -ge "$end" ]; then
        skip "Xvfb gave no display within 15s"
    fi
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---- the files; the window is asked to open their folder
files="$work/files"
mkdir "$files"
printf 'the first file, to be locked\n' >"$files/a.txt"
printf 'this one is removed from outside\n' >"$files/gone.txt"
printf 'the neighbour, which nobody picked\n' >"$files/kb.txt"
cp "$files/kb.txt" "$work/kb.expected"

(cd "$work" && exec "$program" "$files") >"$work/tessel.log" 2>&1 &
app_pid=$!

window=""
find_window() {
    kill -0 "$app_pid" 2>/dev/null || fail "tessel ended: $(cat "$work/tessel.log")"
    window=$(xdotool search --name '^Tessel v\. 1\.0 \(\.exe\)$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'
}
wait_for 20 "window on the display" find_window
info=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")

# Places in the window (its layout is fixed): the file list's rows, the fields, the check box.
row_x=$((left + 217))
row_y() { echo $((top + 51 + 16 * $1)); }
first_part=("$((left + 415))" "$((top + 39))")
security=("$((left + 374))" "$((top + 297))")
outer_file="211x21+$((left + 126))+$((top + 195))"
footer="481x21+$((left + 4))+$((top + 320))"

# A fingerprint of what a part of the screen shows.
shot() { import -window root -crop "$1" -depth 8 rgb:- 2>/dev/null | md5sum; }
changed() { [ "$(shot "$1")" != "$2" ]; }

click() {
    xdotool mousemove --sync "$1" "$2" click 1
}

# Clicks a row until the window shows a file selected: the list fills in a moment after the
# window shows.
select_row() {
    local before end
    before=$(shot "$outer_file")
    end=$((SECONDS + 20))
    while true; do
        click "$row_x" "$(row_y "$1")"
        for _ in $(seq 10); do
            changed "$outer_file" "$before" && return 0
            sleep 0.1
        done
        [ "$SECONDS" -lt "$end" ] || fail "clicking row $1 selected nothing"
    done
}

xdotool windowfocus "$window" 2>/dev/null || true

# ---- 1. lock a.txt: click it, type the key words, Alt+E
select_row 0
banner=$(shot "$footer")
click "${first_part[@]}"
xdotool type --delay 30 'ab1'
xdotool key Tab
xdotool type --delay 30 'x9z'
xdotool key Tab
xdotool type --delay 30 'q'
xdotool key Tab
xdotool type --delay 30 '77'
xdotool key alt+e
locked() { [ -f "$files/a.txt.Tessel" ] && [ ! -e "$files/a.txt" ]; }
wait_for 20 "a.txt locked as a.txt.Tessel" locked
[ "$(head -c 6 "$files/a.txt.Tessel")" = LOCKED ] || fail "a.txt.Tessel does not begin with LOCKED"
wait_for 10 "word in the footer of what happened" changed "$footer" "$banner"
echo "ok: a.txt clicked, four key words typed, Alt+E locked it"

# ---- 2. select gone.txt (the list now reads a.txt.Tessel, gone.txt, kb.txt), tick Security,
# remove gone.txt from outside, press Alt+E
select_row 1
click "${security[@]}"
before=$(shot "$outer_file")
rm "$files/gone.txt"
wait_for 15 "change in the window after the selected file was removed" changed "$outer_file" "$before"
xdotool key alt+e
# Encode has run when it either said something or changed the folder.
untouched() { cmp -s "$files/kb.txt" "$work/kb.expected"; }
answered() { xdotool search --name '^Information$' >/dev/null 2>&1 || ! untouched; }
wait_for 15 "answer to Encode" answered
untouched || fail "Encode changed kb.txt, which nobody picked"
left_over=$(cd "$files" && ls -A | tr '\n' ' ')
[ "$left_over" = "a.txt.Tessel kb.txt " ] || fail "the folder holds: $left_over"
echo "ok: gone.txt removed while selected; Encode refused and left kb.txt alone"
