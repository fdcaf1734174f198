#!/bin/bash
# fontedit in a real window, driven like a person with xdotool: a drag on the
# grid with the real pointer (through the window's scaling), Escape, the save
# question and a typed name; then the saved bytes are checked. Also the start
# without default fonts. Runs under xvfb-run.
set -u

FONTEDIT=$1
work=$(mktemp -d)
pid=""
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
mkfifo in
"$FONTEDIT" <in >out.txt 2>err.txt &
pid=$!
exec 3>in
printf n >&3  # no existing FNT: start with an empty font

wid=$(timeout 20 xdotool search --sync --name strokefont | head -1)
[ -n "$wid" ] || fail "no window appeared"
# A window larger than the picture: 4:3 content scaled by 1.25, centred.
xdotool windowsize --sync "$wid" 1000 600
sleep 0.5
xdotool windowfocus --sync "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"
scale=$(python3 -c "print(min($WIDTH/640, $HEIGHT/480))")
# Window position of the centre of screen pixel (x, y).
at() {
    python3 -c "s=$scale; ox=($WIDTH-640*s)/2; oy=($HEIGHT-480*s)/2
print(int(ox+($1+0.5)*s), int(oy+($2+0.5)*s))"
}
step() { sleep 0.4; }

# Drag from grid point (1, 2) to grid point (5, 6).
xdotool mousemove --window "$wid" $(at 45 102); step
xdotool mousedown 1; step
xdotool mousemove --window "$wid" $(at 80 136); step
xdotool mousemove --window "$wid" $(at 113 170); step
xdotool mouseup 1; step
xdotool key Escape; step
xdotool type y; step
xdotool type saved.fnt; step
xdotool key Return
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
exec 3>&-
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
[ -f saved.fnt ] || fail "saved.fnt not written"
[ "$(stat -c %s saved.fnt)" -eq 6144 ] || fail "saved.fnt is not 6,144 bytes"
# Glyph 0: A = (5, 6), B = (1, 2) in rows, 0x5115 in the file's y-up form.
first=$(od -An -tx1 -N4 saved.fnt | tr -d ' ')
[ "$first" = "1551ffff" ] || fail "glyph 0 starts with $first, not 1551ffff"
rest=$(od -An -tx1 -j4 -v saved.fnt | tr -d ' \n' | tr -d f)
[ -z "$rest" ] || fail "bytes other than FFh after the first stroke"

# Without default fonts (a copy of the program in a folder of its own).
mkdir alone
cp "$FONTEDIT" alone/fontedit
cd alone
printf n | ./fontedit >out.txt 2>err.txt
status=$?
grep -q "Mode Setting Error" out.txt || fail "no 'Mode Setting Error' without fonts"
[ "$status" -eq 1 ] || fail "exit status $status without fonts"

echo "1 passed, 0 failed"
