#!/bin/sh
# Sets up a Debian 12 machine, builds, and then runs the editor or the tests.
#   scripts/quickstart.sh run    build and start fontedit
#   scripts/quickstart.sh test   build and run every test
#   scripts/quickstart.sh asan   build with AddressSanitizer + UBSan and run the tests
set -eu

cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
libbenchmark-dev console-setup-linux xvfb xauth xdotool liballegro4-dev libsdl2-gfx-dev"
# For the tests only: the readers of other projects that check the toolkit's
# outputs (SVG, HPGL, G-code) and the fonts it must import. linuxcnc-uspace
# is the heavy one: about 80 MB, some 190 MB with what it pulls in. Installed
# here, the tests require them (a missing one fails, not skips).
TEST_PACKAGES="librsvg2-bin hp2xx linuxcnc-uspace hershey-fonts-data librecad-data"

missing_of() {
    missing=""
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    echo "$missing"
}

install_packages() {
    missing=$(missing_of $PACKAGES)
    missing_tests=""
    if [ "${1:-run}" != run ]; then
        missing_tests=$(missing_of $TEST_PACKAGES)
        export STROKEFONT_REQUIRE_TOOLS=1
    fi
    [ -z "$missing$missing_tests" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages:$missing$missing_tests (run as root to install them)" >&2
        exit 1
    fi
    apt-get update
    [ -z "$missing" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    [ -z "$missing_tests" ] ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing_tests
}

build() {
    dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

install_packages "${1:-run}"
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
*)
    echo "usage: $0 run|test|asan" >&2
    exit 2
    ;;
esac
