#!/bin/bash
# fontedit in a real window, driven like a person with xdotool: a drag on the
# grid with the real pointer (through the window's scaling), Escape, the save
# question and a typed name, then the saved bytes are checked; a glyph drawn,
# a stroke undone and redone, Ctrl+S, the title. Then what goes wrong: a save
# that fails and is tried again, a full device and giving up, the window's
# close button at the question and while editing, Ctrl-C and Ctrl-D typed in
# a real terminal, a NUL in a piped name, and the start without default
# fonts. Runs under xvfb-run.
set -u

FONTEDIT=$1
PRESS_CLOSE=$2
work=$(mktemp -d)
pid=""
passed=0
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/out.txt" ] && { echo "--- stdout"; cat "$work/out.txt"; }
    [ -f "$work/err.txt" ] && { echo "--- stderr"; cat "$work/err.txt"; }
    exit 1
}
command -v xdotool >/dev/null || { echo "xdotool not installed: skipped"; exit 0; }
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 0; }

cd "$work"

# Starts fontedit with its keys from the FIFO "in", held open on descriptor
# 3; "start pty ..." runs it in a pseudo-terminal fed from that FIFO.
start() {
    rm -f in out.txt err.txt
    mkfifo in
    if [ "${1:-}" = pty ]; then
        shift
        script -qfec "$FONTEDIT $*" /dev/null <in >out.txt 2>err.txt &
    else
        "$FONTEDIT" "$@" <in >out.txt 2>err.txt &
    fi
    pid=$!
    exec 3>in
}

# Waits for the window, makes it larger than the picture (4:3 content
# scaled by 1.25, centred) and focuses it.
window() {
    wid=$(timeout 20 xdotool search --sync --name fontedit | head -1)
    [ -n "$wid" ] || fail "no window appeared"
    xdotool windowsize --sync "$wid" 1000 600
    sleep 0.5
    xdotool windowfocus --sync "$wid"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    scale=$(python3 -c "print(min($WIDTH/640, $HEIGHT/480))")
}
# Window position of the centre of screen pixel (x, y).
at() {
    python3 -c "s=$scale; ox=($WIDTH-640*s)/2; oy=($HEIGHT-480*s)/2
print(int(ox+($1+0.5)*s), int(oy+($2+0.5)*s))"
}
step() { sleep 0.4; }

# Waits for fontedit to end (10 s at most) and sets $status.
finish() {
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$pid" 2>/dev/null && fail "fontedit did not end"
    exec 3>&-
    wait "$pid"
    status=$?
    pid=""
}
expect_status() { [ "$status" -eq "$1" ] || fail "$2: exit status $status, not $1"; }
expect_said() { grep -qF -- "$1" out.txt || fail "$2: stdout does not say: $1"; }

# Drags from grid point (1, 2) to grid point (5, 6).
drag_stroke() {
    xdotool mousemove --window "$wid" $(at 45 102); step
    xdotool mousedown 1; step
    xdotool mousemove --window "$wid" $(at 80 136); step
    xdotool mousemove --window "$wid" $(at 113 170); step
    xdotool mouseup 1; step
}
# Glyph 0: A = (5, 6), B = (1, 2) in rows, 0x5115 in the file's y-up form;
# every other word empty.
expect_stroke_font() {
    [ -f "$1" ] || fail "$1 not written"
    [ "$(stat -c %s "$1")" -eq 6144 ] || fail "$1 is not 6,144 bytes"
    first=$(od -An -tx1 -N4 "$1" | tr -d ' ')
    [ "$first" = "1551ffff" ] || fail "glyph 0 of $1 starts with $first, not 1551ffff"
    rest=$(od -An -tx1 -j4 -v "$1" | tr -d ' \n' | tr -d f)
    [ -z "$rest" ] || fail "bytes other than FFh after the first stroke in $1"
}

# --- A stroke drawn and saved ---
start
printf n >&3  # no existing FNT: start with an empty font
window
drag_stroke
xdotool key Escape; step
xdotool type y; step
xdotool type saved.fnt; step
xdotool key Return
finish
expect_status 0 "a save"
expect_stroke_font saved.fnt
passed=$((passed + 1))

# --- A glyph drawn, a stroke undone and redone, Ctrl+S, then the end ---
# Two strokes in glyph 0; the second (from grid point (2, 1) to (6, 1)) is
# 0x6266 in the file's y-up form.
start designed.fnt  # FILE: a new font to be saved there
window
drag_stroke
xdotool mousemove --window "$wid" $(at 62 85); step
xdotool mousedown 1; step
xdotool mousemove --window "$wid" $(at 100 85); step
xdotool mousemove --window "$wid" $(at 130 85); step
xdotool mouseup 1; step
title=$(xdotool getwindowname "$wid")
[ "$title" = "designed.fnt * - fontedit" ] || fail "the title before saving is '$title'"
xdotool key ctrl+z; step
xdotool key ctrl+z; step
# Both undone: the font is the empty one it started as, and unmarked.
title=$(xdotool getwindowname "$wid")
[ "$title" = "designed.fnt - fontedit" ] || fail "the title after two undos is '$title'"
xdotool key ctrl+y; step
xdotool key ctrl+shift+z; step
xdotool key ctrl+s; step
title=$(xdotool getwindowname "$wid")
[ "$title" = "designed.fnt - fontedit" ] || fail "the title after Ctrl+S is '$title'"
[ -f designed.fnt ] || fail "Ctrl+S wrote no file"
kill -0 "$pid" 2>/dev/null || fail "Ctrl+S ended the editor"
xdotool key ctrl+z; step  # after the save: not in the file
xdotool key Escape; step
xdotool type n
finish
expect_status 0 "Ctrl+S, then n at the end"
[ "$(stat -c %s designed.fnt)" -eq 6144 ] || fail "designed.fnt is not 6,144 bytes"
first=$(od -An -tx1 -N6 designed.fnt | tr -d ' ')
[ "$first" = "15516662ffff" ] || fail "glyph 0 of designed.fnt starts with $first, not 15516662ffff"
rest=$(od -An -tx1 -j6 -v designed.fnt | tr -d ' \n' | tr -d f)
[ -z "$rest" ] || fail "bytes other than FFh after the two strokes in designed.fnt"
passed=$((passed + 1))

# --- A failed save asks again, and the next name saves ---
start
printf n >&3
window
drag_stroke
xdotool key Escape; step
xdotool type y; step
xdotool type no/such.fnt; step
xdotool key Return; step
kill -0 "$pid" 2>/dev/null || fail "a failed save ended the editor"
xdotool key space; step
xdotool type retry.fnt; step
xdotool key Return
finish
expect_status 0 "a retried save"
expect_said "fontedit: could not save to no/such.fnt: No such file or directory" "a failed save"
expect_stroke_font retry.fnt
[ -e no ] && fail "a folder was made for the failed name"
passed=$((passed + 1))

# --- A full device, then Enter alone gives up ---
start
printf n >&3
window
xdotool key Escape; step
xdotool type y; step
xdotool type /dev/full; step
xdotool key Return; step
xdotool key space; step
xdotool key Return
finish
expect_status 1 "giving up"
expect_said "fontedit: the font was not saved: /dev/full: No space left on device" "giving up"
passed=$((passed + 1))

# --- The close button at the save question ends without saving ---
before=$(ls)
start
printf n >&3
window
drag_stroke
xdotool key Escape; step
"$PRESS_CLOSE" "$wid"
finish
expect_status 1 "a close at the question"
expect_said "fontedit: the font was not saved: the window was closed" "a close at the question"
[ "$(ls)" = "$before" ] || fail "a close at the question left files: $(ls | tr '\n' ' ')"
passed=$((passed + 1))

# --- The close button while editing asks to finish, as Escape does ---
start
printf n >&3
window
"$PRESS_CLOSE" "$wid"; step
kill -0 "$pid" 2>/dev/null || fail "a close while editing ended the editor"
xdotool type n
finish
expect_status 0 "a close while editing, then n"
passed=$((passed + 1))

# --- Ctrl-C in the terminal: Escape while editing, the end at the question ---
start pty
printf n >&3
window
drag_stroke
printf '\003' >&3; step; step
kill -0 "$pid" 2>/dev/null || fail "Ctrl-C while editing ended the editor"
printf '\003' >&3
finish
expect_status 130 "Ctrl-C at the question"
expect_said "fontedit: the font was not saved: interrupted" "Ctrl-C at the question"
passed=$((passed + 1))

# --- Ctrl-D at the terminal's question is the end of input ---
start pty
# Typed once the question shows: before, the terminal is not raw yet and
# takes Ctrl-D as its own.
for _ in $(seq 50); do grep -qF "(y) " out.txt && break; sleep 0.2; done
printf '\004' >&3
finish
expect_status 1 "Ctrl-D at the load question"
expect_said "fontedit: input ended before editing began" "Ctrl-D at the load question"
passed=$((passed + 1))

# --- A NUL in a piped name is refused, not dropped ---
cp "$(dirname "$FONTEDIT")/sdflt.fnt" .
start
printf 'ysdflt\000.fnt\n' >&3
finish
expect_status 1 "a NUL in the name"
expect_said "fontedit: sdflt^@.fnt: a file name may not hold control characters" "a NUL in the name"
rm sdflt.fnt
passed=$((passed + 1))

# --- Without default fonts (a copy of the program in a folder of its own) ---
mkdir alone
cp "$FONTEDIT" alone/fontedit
cd alone
printf n | ./fontedit >out.txt 2>err.txt
status=$?
grep -q "Mode Setting Error" out.txt || fail "no 'Mode Setting Error' without fonts"
[ "$status" -eq 1 ] || fail "exit status $status without fonts"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
