#!/usr/bin/env bash
# The window program on a real X display (Xvfb), worked with the mouse and the keyboard through
# xdotool the way a user works it; what happened is read from the disk and from the screen.
#   1. Click a file, type the four key words, press Alt+E: the key words are asked for again.
#      Escape there locks nothing; typed again with a slip, a box says so and nothing is locked;
#      typed again right, the file is locked and the footer changes.
#   2. Click another file, tick Security, remove the file from outside: the window lets go of it,
#      and Encode then refuses and touches no other file.
#   3. Encode a large file and press Cancel in its progress window: the file is byte for byte as it
#      was and no other file is left.
#   4. Select the locked file and press Alt+D without touching Outer File: the proposed name gives
#      the file back under the name it had.
#   5. Select two files (a click, then Ctrl+click), press Alt+E: one question, both locked; Alt+D
#      on the two locked files gives both back byte for byte.
#   6. With the output's name taken, Encode proposes a free one; typed back to the taken name, it
#      refuses at once: no question for the key words.
#   7. At twice the scale on a 1024x600 screen the window fits the screen.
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
    if [ -n "${TESSEL_E2E_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$TESSEL_E2E_SHOTS/failed.png" 2>/dev/null || true
    fi
    exit 1
}

for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (./scripts/test installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-e2e.XXXXXX")
# Settings of its own: the user's (or an earlier run's) remembered choices must not steer it.
export XDG_CONFIG_HOME="$work/config"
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
cp "$files/a.txt" "$work/a.expected"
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
# The window takes the desktop's font and draws its design larger with a larger one: it opens at
# its design size, 490 pixels wide at 8 points, and every place below scales with it.
width=$(awk '/Width:/ {print $2}' <<<"$info")
at() { awk -v v="$1" -v w="$width" 'BEGIN { printf "%d", v * w / 490 + 0.5 }'; }

# Places in the window (its layout is fixed): the file list's rows, the fields, the check box.
row_x=$((left + $(at 217)))
row_y() { echo $((top + $(at 51) + $(at 16) * $1)); }
first_part=("$((left + $(at 415)))" "$((top + $(at 39)))")
security=("$((left + $(at 374)))" "$((top + $(at 297)))")
outer_file="$(at 211)x$(at 21)+$((left + $(at 126)))+$((top + $(at 195)))"
footer="$(at 481)x$(at 21)+$((left + $(at 4)))+$((top + $(at 320)))"
file_list="$(at 163)x$(at 143)+$((left + $(at 177)))+$((top + $(at 42)))"

# A window with this title (a regular expression) on the screen; its id in $found.
found=""
visible() {
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$found" ]
}
gone() { ! visible "$1"; }

# The folder's names, hidden ones too, on one line.
listing() { (cd "$files" && ls -A | tr '\n' ' '); }

# Types the four key words into the focused field and the three after it, in place of what
# they held.
type_words() {
    local word first=1
    for word in "$@"; do
        [ $first -eq 1 ] || xdotool key Tab
        first=0
        xdotool key ctrl+a
        xdotool type --delay 30 "$word"
    done
}

# Presses Alt+E in the window and waits for the question that asks for the key words again. With
# no window manager the keyboard goes where xdotool puts it: to the window, then to the question.
encode_asks() {
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key alt+e
    wait_for 15 "question for the key words" visible '^Confirm the key words$'
    xdotool windowfocus "$found" 2>/dev/null || true
}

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

# ---- 1. lock a.txt: click it, type the key words, Alt+E, and type them again
select_row 0
banner=$(shot "$footer")
click "${first_part[@]}"
type_words ab1 x9z q 77
before=$(listing)

encode_asks
xdotool key Escape
wait_for 10 "question to go away after Escape" gone '^Confirm the key words$'
[ "$(listing)" = "$before" ] || fail "Escape in the question changed the folder: $(listing)"
cmp -s "$files/a.txt" "$work/a.expected" || fail "Escape in the question changed a.txt"
echo "ok: Alt+E asked for the key words again; Escape there locked nothing"

encode_asks
type_words ab1 x9Z q 77
xdotool key Return
wait_for 10 "box saying the key words differ" visible '^Information$'
[ "$(listing)" = "$before" ] || fail "a slip in the second typing changed the folder: $(listing)"
cmp -s "$files/a.txt" "$work/a.expected" || fail "a slip in the second typing changed a.txt"
xdotool windowfocus "$found" 2>/dev/null || true
xdotool key Return
wait_for 10 "box to close" gone '^Information$'
echo "ok: a slip in the second typing was reported and locked nothing"

encode_asks
type_words ab1 x9z q 77
xdotool key Return
locked() { [ -f "$files/a.txt.Tessel" ] && [ ! -e "$files/a.txt" ]; }
wait_for 20 "a.txt locked as a.txt.Tessel" locked
[ "$(head -c 6 "$files/a.txt.Tessel")" = LOCKED ] || fail "a.txt.Tessel does not begin with LOCKED"
wait_for 10 "word in the footer of what happened" changed "$footer" "$banner"
echo "ok: the key words typed again alike, Alt+E locked a.txt"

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
answered() { visible '^Information$' || ! untouched; }
wait_for 15 "answer to Encode" answered
untouched || fail "Encode changed kb.txt, which nobody picked"
[ "$(listing)" = "a.txt.Tessel kb.txt " ] || fail "the folder holds: $(listing)"
echo "ok: gone.txt removed while selected; Encode refused and left kb.txt alone"
wait_for 10 "box to show" visible '^Information$'
xdotool windowfocus "$found" 2>/dev/null || true
xdotool key Return
wait_for 10 "box to close" gone '^Information$'

# ---- 3. cancel a long Encode: a large file (sparse, so it costs no disk) and Cancel in its
# progress window
truncate -s 3G "$files/big.bin"
printf 'a large file, mostly zeros' | dd of="$files/big.bin" conv=notrunc status=none
big_sum=$(md5sum <"$files/big.bin")
# The list now reads a.txt.Tessel, big.bin, kb.txt.
xdotool windowfocus "$window" 2>/dev/null || true
select_row 1
# The key words went with the success of step 1: typed again.
click "${first_part[@]}"
type_words ab1 x9z q 77
encode_asks
type_words ab1 x9z q 77
xdotool key Return
wait_for 20 "progress window naming big.bin" visible '^Tessel: Encoding big\.bin$'
progress=$found
geometry=$(xwininfo -id "$progress")
p_left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
p_top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
p_width=$(awk '/Width:/ {print $2}' <<<"$geometry")
p_height=$(awk '/Height:/ {print $2}' <<<"$geometry")
# Cancel sits at the bottom right of the progress window.
click $((p_left + p_width - 45)) $((p_top + p_height - 20))
wait_for 60 "progress window to close after Cancel" gone '^Tessel: Encoding big\.bin$'
[ "$(listing)" = "a.txt.Tessel big.bin kb.txt " ] || fail "after Cancel the folder holds: $(listing)"
[ "$(md5sum <"$files/big.bin")" = "$big_sum" ] || fail "after Cancel big.bin is not as it was"
gone '^Information$' || fail "Cancel was answered with a box"
echo "ok: Cancel in the progress window left big.bin as it was and no other file"

# ---- 4. Decode a.txt.Tessel (row 0) under the name Outer File proposes
xdotool windowfocus "$window" 2>/dev/null || true
select_row 0
click "${first_part[@]}"
type_words ab1 x9z q 77
xdotool key alt+d
opened() { [ -f "$files/a.txt" ] && [ ! -e "$files/a.txt.Tessel" ]; }
wait_for 20 "a.txt.Tessel opened as a.txt" opened
cmp -s "$files/a.txt" "$work/a.expected" || fail "a.txt did not come back byte for byte"
[ "$(listing)" = "a.txt big.bin kb.txt " ] || fail "after Decode the folder holds: $(listing)"
echo "ok: Decode gave a.txt back under the proposed name"

# ---- 5. two files at once: a.txt (row 0), then kb.txt (row 2) with Ctrl held
# Closes the box that sums up a batch, once it shows.
close_summary() {
    wait_for 20 "box summing up the files" visible '^Information$'
    xdotool windowfocus "$found" 2>/dev/null || true
    xdotool key Return
    wait_for 10 "box to close" gone '^Information$'
}
# Adds row $1 to the selection with Ctrl+click, and waits for the list to show it.
add_row() {
    local before
    before=$(shot "$file_list")
    xdotool keydown ctrl
    click "$row_x" "$(row_y "$1")"
    xdotool keyup ctrl
    wait_for 10 "row $1 added to the selection" changed "$file_list" "$before"
}
xdotool windowfocus "$window" 2>/dev/null || true
# a.txt is selected already, as the file Decode gave back: another row first, so the click shows.
select_row 1
select_row 0
add_row 2
click "${first_part[@]}"
type_words ab1 x9z q 77
encode_asks
if [ -n "${TESSEL_E2E_SHOTS:-}" ]; then
    import -window root "$TESSEL_E2E_SHOTS/two-files-question.png"
fi
type_words ab1 x9z q 77
xdotool key Return
both_locked() { [ "$(listing)" = "a.txt.Tessel big.bin kb.txt.Tessel " ]; }
wait_for 20 "a.txt and kb.txt locked together" both_locked
close_summary
echo "ok: two files selected with Ctrl+click were locked together after one question"
# The new files are selected now; the key words went with the success.
xdotool windowfocus "$window" 2>/dev/null || true
click "${first_part[@]}"
type_words ab1 x9z q 77
xdotool key alt+d
both_opened() { [ "$(listing)" = "a.txt big.bin kb.txt " ]; }
wait_for 20 "a.txt.Tessel and kb.txt.Tessel opened together" both_opened
cmp -s "$files/a.txt" "$work/a.expected" || fail "a.txt did not come back byte for byte from the batch"
cmp -s "$files/kb.txt" "$work/kb.expected" || fail "kb.txt did not come back byte for byte from the batch"
close_summary
echo "ok: Alt+D opened both locked files byte for byte"

# ---- 6. kb.txt (row 2) with kb.txt.Tessel taken: Encode refuses before asking for the key words
printf 'somebody else'"'"'s file\n' >"$files/kb.txt.Tessel"
xdotool windowfocus "$window" 2>/dev/null || true
select_row 3
select_row 2
# The proposal steps past the taken name; the user types the taken one in its place.
outer_shown=$(shot "$outer_file")
click "$((left + $(at 230)))" "$((top + $(at 205)))"
xdotool key ctrl+a
xdotool type --delay 30 kb.txt.Tessel
wait_for 10 "the taken name typed into Outer File" changed "$outer_file" "$outer_shown"
click "${first_part[@]}"
type_words ab1 x9z q 77
xdotool key alt+e
wait_for 15 "box refusing the taken name" visible '^Information$'
gone '^Confirm the key words$' || fail "the key words were asked for before the refusal"
visible '^Information$' || fail "the box refusing the taken name went away by itself"
cmp -s "$files/kb.txt" "$work/kb.expected" || fail "the refused Encode changed kb.txt"
xdotool windowfocus "$found" 2>/dev/null || true
xdotool key Return
wait_for 10 "box to close" gone '^Information$'
echo "ok: a taken output name was refused before the key words were asked again"

# ---- 7. twice the scale on a 1024x600 screen: the window fits, and scrolls instead of leaving
# Encode and Decode off the screen
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
shown_display() { [ -s "$work/display" ]; }
wait_for 15 "second display" shown_display
export DISPLAY=":$(head -n 1 "$work/display")"
(cd "$work" && QT_SCALE_FACTOR=2 exec "$program" "$files") >"$work/tessel.log" 2>&1 &
app_pid=$!
wait_for 20 "window on the small display" find_window
x="" y="" w="" h=""
fits() {
    info=$(xwininfo -id "$window")
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    h=$(awk '/Height:/ {print $2}' <<<"$info")
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 600 ]
}
wait_for 10 "window to fit the 1024x600 screen at twice the scale (${w}x${h}+${x}+${y})" fits
if [ -n "${TESSEL_E2E_SHOTS:-}" ]; then
    import -window root "$TESSEL_E2E_SHOTS/scale2-1024x600.png"
fi
echo "ok: at twice the scale the window (${w}x${h}+${x}+${y}) fits a 1024x600 screen"
