#!/bin/sh
# Sets up a Debian 12 machine, builds, and then runs the editor or the tests.
#   scripts/quickstart.sh run    build and start fontedit
#   scripts/quickstart.sh test   build and run every test
#   scripts/quickstart.sh asan   build with AddressSanitizer + UBSan and run the tests
#   scripts/quickstart.sh web    build the editor's web page into build-web/web/
#   scripts/quickstart.sh serve  build it and serve it on http://127.0.0.1:8000/ (PORT=...)
#   scripts/quickstart.sh webtest  build it and test it in headless Chromium
#   scripts/quickstart.sh fuzz   build the fuzz targets with clang and run each for
#                                FUZZ_SECONDS (default 60), all at once, from the
#                                seed corpora; a finding fails
set -eu

cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
libbenchmark-dev console-setup-linux xvfb xauth xdotool liballegro4-dev libsdl2-gfx-dev"
# For the tests only: the readers of other projects that check the toolkit's
# outputs (SVG, HPGL, G-code) and the fonts it must import. linuxcnc-uspace
# is the heavy one: about 80 MB, some 190 MB with what it pulls in. Installed
# here, the tests require them (a missing one fails, not skips).
TEST_PACKAGES="librsvg2-bin hp2xx linuxcnc-uspace hershey-fonts-data librecad-data"
# The web page: Emscripten (its optimiser needs Node and Debian's acorn), npm
# for the terminal and the test driver, Chromium for the test.
WEB_PACKAGES="emscripten node-acorn nodejs chromium"
# The fuzz targets: their compiler and its libFuzzer runtime.
FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

missing_of() {
    missing=""
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    echo "$missing"
}

require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages:$1 (run as root to install them)" >&2
        exit 1
    fi
}

# install_packages COMMAND: what the native build needs, and for the test
# commands what their tests check the outputs with.
install_packages() {
    missing=$(missing_of $PACKAGES)
    missing_tests=""
    case "${1:-run}" in
    test | asan)
        missing_tests=$(missing_of $TEST_PACKAGES)
        export STROKEFONT_REQUIRE_TOOLS=1
        ;;
    esac
    [ -z "$missing$missing_tests" ] && return 0
    require_root "$missing$missing_tests"
    apt-get update
    [ -z "$missing" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    [ -z "$missing_tests" ] ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing_tests
}

install_web_packages() {
    missing=$(missing_of $WEB_PACKAGES)
    # npm comes with some builds of nodejs and is a package of its own in Debian's.
    command -v npm >/dev/null 2>&1 || missing="$missing npm"
    if [ -n "$missing" ]; then
        require_root "$missing"
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
    fi
    # The page's terminal and the test's browser driver, as locked.
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        npm ci --no-audit --no-fund
    fi
}

install_fuzz_packages() {
    missing=$(missing_of $FUZZ_PACKAGES)
    [ -z "$missing" ] && return 0
    require_root "$missing"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

# Emscripten's JavaScript optimiser finds Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

build() {
    dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

build_web() {
    install_web_packages
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
    cmake --build build-web -j "$(nproc)"
}

# Runs every fuzz target for FUZZ_SECONDS at once, each from its seed corpus
# (new inputs go to build-fuzz/runs/<target>.corpus, findings beside them),
# and fails if any finds something.
fuzz_all() {
    seconds=${FUZZ_SECONDS:-60}
    runs=build-fuzz/runs
    rm -rf "$runs"
    mkdir -p "$runs"
    for program in build-fuzz/bin/*_fuzz; do
        target=$(basename "$program")
        mkdir -p "$runs/$target.corpus"
        (
            if ! "$program" "$runs/$target.corpus" "fuzz/corpus/$target" \
                -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
                -print_final_stats=1 -artifact_prefix="$runs/$target-" \
                >"$runs/$target.log" 2>&1; then
                echo "$target" >>"$runs/failed"
            fi
        ) &
    done
    wait
    for program in build-fuzz/bin/*_fuzz; do
        target=$(basename "$program")
        done_line=$(grep 'DONE' "$runs/$target.log" | tail -n 1 | tr -s ' \t' ' ' || true)
        echo "$target: ${done_line:-no result}"
    done
    if [ -s "$runs/failed" ]; then
        for target in $(cat "$runs/failed"); do
            echo "--- $target found something (input in $runs/$target-*):" >&2
            tail -n 40 "$runs/$target.log" >&2
        done
        exit 1
    fi
}

case "${1:-run}" in
run | test | asan | webtest | fuzz) install_packages "${1:-run}" ;;
esac
case "${1:-run}" in
run)
    build build
    exec ./build/bin/fontedit
    ;;
test)
    build build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
asan)
    build build-asan -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
    ;;
web)
    build_web
    echo "The page is in build-web/web/: scripts/quickstart.sh serve, then open http://127.0.0.1:${PORT:-8000}/"
    ;;
serve)
    build_web
    exec node scripts/serve_web.mjs build-web/web "${PORT:-8000}"
    ;;
webtest)
    # The headless side of the comparison, and the page.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "$(nproc)" --target fontedit_session
    build_web
    WEB_DIR=build-web/web SESSION=build/bin/fontedit_session TEST_OUTPUT_DIR=build-web/test-output \
        node --test tests/web/page_test.mjs
    ;;
fuzz)
    install_fuzz_packages
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_FUZZERS=ON -DBUILD_BENCHMARKS=OFF -DBUILD_WINDOW_HOST=OFF >/dev/null
    cmake --build build-fuzz -j "$(nproc)" --target fuzzers
    fuzz_all
    ;;
*)
    echo "usage: $0 run|test|asan|web|serve|webtest|fuzz" >&2
    exit 2
    ;;
esac
