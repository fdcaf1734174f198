#!/bin/bash
# The programs in build/bin as a person starts them from a terminal: --help
# and --version, a wrong argument, no display (one clean line, status 1),
# and scroll_demo --headless with a folder it cannot write (status 1).
set -u

BIN=$1
VERSION=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# run NAME ARGS...: runs a program with no input, keeps stdout, stderr, status.
run() {
    local name=$1
    shift
    "$BIN/$name" "$@" </dev/null >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    checks=$((checks + 1))
}

for program in fontedit test_picture scroll_demo sample_sheet; do
    run "$program" --help
    [ "$status" -eq 0 ] || fail "$program --help: status $status"
    case "$out" in "usage: $program"*) ;; *) fail "$program --help says: $out" ;; esac
    [ -z "$err" ] || fail "$program --help writes to stderr: $err"
done

for program in fontedit strokefont fnttext psf2fnt; do
    run "$program" --version
    [ "$status" -eq 0 ] && [ "$out" = "$program $VERSION" ] ||
        fail "$program --version: status $status, says '$out', not '$program $VERSION'"
done

for args in "--bogus" "a.fnt b.fnt"; do
    # shellcheck disable=SC2086
    run fontedit $args
    [ "$status" -eq 2 ] || fail "fontedit $args: status $status, not 2"
    [ -z "$out" ] || fail "fontedit $args writes to stdout: $out"
    case "$err" in *"usage: fontedit"*) ;; *) fail "fontedit $args: no usage on stderr" ;; esac
done
run test_picture 14
[ "$status" -eq 2 ] || fail "test_picture 14: status $status, not 2"
run scroll_demo --fast
[ "$status" -eq 2 ] || fail "scroll_demo --fast: status $status, not 2"

# No display: one line on stderr, with its newline, and nothing else.
for program in fontedit test_picture scroll_demo; do
    checks=$((checks + 1))
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
        "$BIN/$program" </dev/null >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$program without a display: status $status, not 1"
    [ -s "$work/out" ] && fail "$program without a display writes to stdout: $(cat "$work/out")"
    expected="$program: cannot open a window: no display (DISPLAY is not set)"
    [ "$(cat "$work/err")" = "$expected" ] ||
        fail "$program without a display says: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] && [ "$(tail -c1 "$work/err" | od -An -tx1)" = " 0a" ] ||
        fail "$program without a display: not one line ending with a newline"
done

# scroll_demo --headless: its pictures in a folder, or status 1.
mkdir "$work/pictures"
run scroll_demo --headless "$work/pictures"
[ "$status" -eq 0 ] || fail "scroll_demo --headless: status $status"
[ "$(ls "$work/pictures" | wc -l)" -eq 9 ] || fail "scroll_demo --headless: not 9 pictures"
touch "$work/file"
for dir in "$work/missing" "$work/file"; do
    run scroll_demo --headless "$dir"
    [ "$status" -eq 1 ] || fail "scroll_demo --headless $dir: status $status, not 1"
done
# A folder it may not write: a read-only bind mount where a mount namespace
# can be had (root does not heed permissions), else permissions.
mkdir "$work/locked"
checks=$((checks + 1))
if unshare -m true 2>/dev/null; then
    unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" &&
        exec "$2" --headless "$1"' sh "$work/locked" "$BIN/scroll_demo" >/dev/null 2>"$work/err"
    status=$?
elif [ "$(id -u)" -ne 0 ]; then
    chmod a-w "$work/locked"
    "$BIN/scroll_demo" --headless "$work/locked" >/dev/null 2>"$work/err"
    status=$?
    chmod u+w "$work/locked"
else
    echo "no mount namespace and running as root: the unwritable folder is not tried"
    status=1
fi
[ "$status" -eq 1 ] || fail "scroll_demo --headless with an unwritable folder: status $status"
[ -z "$(ls "$work/locked")" ] || fail "scroll_demo wrote into the unwritable folder"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
