#!/bin/sh
# Sets up a Debian 12 machine, builds, and then runs the editor or the tests.
#   scripts/quickstart.sh run      build and start fontedit
#   scripts/quickstart.sh test     build and run every test
#   scripts/quickstart.sh asan     build with AddressSanitizer + UBSan and run the tests
#   scripts/quickstart.sh web      build the editor's web page into build-web/web/
#   scripts/quickstart.sh serve    build it and serve it on http://127.0.0.1:8000/ (PORT=...)
#   scripts/quickstart.sh webtest  build it and test it in headless Chromium
#   scripts/quickstart.sh fuzz     build the fuzz targets with clang and run each for
#                                  FUZZ_SECONDS (default 60), all at once, from the
#                                  seed corpora; a finding fails
#   scripts/quickstart.sh bench    build the benchmarks into build/bin/ (with the
#                                  peer libraries they compare against)
#   scripts/quickstart.sh lint     check the formatting (clang-format) and run
#                                  clang-tidy over every source
#   scripts/quickstart.sh package  install into a scratch prefix and build and run
#                                  examples/standalone against it (CMake and
#                                  pkg-config), build the Debian package and, as
#                                  root, install it and do the same from it
# Every build treats warnings as errors (STRICT_WARNINGS), as CI does.
# JOBS=N builds and tests N at a time (default: every processor).
set -eu

cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}

# What building the programs needs.
PACKAGES="build-essential cmake pkg-config libsdl2-dev libpng-dev"
# What building and running the tests needs: GoogleTest, the window tests'
# X server and the editor's window test driver, and the console fonts the
# bitmap-font tool is tested on.
TEST_BUILD_PACKAGES="libgtest-dev libgmock-dev xvfb xauth xdotool console-setup-linux"
# For the tests only: the readers of other projects that check the toolkit's
# outputs (SVG, HPGL, G-code) and the fonts it must import. linuxcnc-uspace
# is the heavy one: about 80 MB, some 190 MB with what it pulls in. Installed
# here, the tests require them (a missing one fails, not skips).
TEST_PACKAGES="librsvg2-bin hp2xx linuxcnc-uspace hershey-fonts-data librecad-data"
# The benchmarks: Google Benchmark and the peer libraries they compare with.
BENCH_PACKAGES="libbenchmark-dev liballegro4-dev libsdl2-gfx-dev"
# The web page: Emscripten (its optimiser needs Node and Debian's acorn), npm
# for the terminal and the test driver, Chromium for the test.
WEB_PACKAGES="emscripten node-acorn nodejs chromium"
# The fuzz targets: their compiler and its libFuzzer runtime.
FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"
# The checks of the sources: the formatter and clang-tidy (with the compiler
# whose compile commands it reads).
LINT_PACKAGES="clang-14 clang-format-14 clang-tidy-14"
# Installing and packaging: the man pages, the desktop entry's check, and
# what CPack's Debian package needs to find the programs' dependencies.
PACKAGE_PACKAGES="help2man desktop-file-utils file dpkg-dev"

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

# need PACKAGE...: installs those missing, without the packages they only
# recommend, so that a machine gets what the command needs and nothing more.
need() {
    missing=$(missing_of "$@")
    [ -z "$missing" ] && return 0
    require_root "$missing"
    if [ -z "${apt_updated:-}" ]; then
        apt-get update
        apt_updated=1
    fi
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

# install_packages COMMAND: what the command builds and runs with.
install_packages() {
    # shellcheck disable=SC2086
    case "$1" in
    run) need $PACKAGES ;;
    test | asan)
        need $PACKAGES $TEST_BUILD_PACKAGES $TEST_PACKAGES
        export STROKEFONT_REQUIRE_TOOLS=1
        ;;
    webtest) need $PACKAGES $TEST_BUILD_PACKAGES ;;
    fuzz) need $PACKAGES $FUZZ_PACKAGES ;;
    bench) need $PACKAGES $TEST_BUILD_PACKAGES $BENCH_PACKAGES ;;
    lint) need $PACKAGES $TEST_BUILD_PACKAGES $FUZZ_PACKAGES $LINT_PACKAGES ;;
    package) need $PACKAGES $PACKAGE_PACKAGES ;;
    esac
}

install_web_packages() {
    missing=$(missing_of $WEB_PACKAGES)
    # npm comes with some builds of nodejs and is a package of its own in Debian's.
    command -v npm >/dev/null 2>&1 || missing="$missing npm"
    # shellcheck disable=SC2086
    [ -z "$missing" ] || need $missing
    # The page's terminal and the test's browser driver, as locked.
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        npm ci --no-audit --no-fund
    fi
}

# Emscripten's JavaScript optimiser finds Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

build() {
    dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSTRICT_WARNINGS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

# ON when the package is installed, else OFF.
installed() {
    if dpkg -s "$1" >/dev/null 2>&1; then echo ON; else echo OFF; fi
}

build_web() {
    install_web_packages
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSTRICT_WARNINGS=ON \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
    cmake --build build-web -j "$JOBS"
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

# The formatting of every C++ source, then clang-tidy (.clang-tidy) over every
# source of a clang build of everything, the fuzz targets included.
lint_all() {
    git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run -Werror
    echo "clang-format: every source is formatted"
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-lint -DCMAKE_BUILD_TYPE=Release \
        -DSTRICT_WARNINGS=ON -DBUILD_FUZZERS=ON -DBUILD_BENCHMARKS="$(installed libbenchmark-dev)" \
        >/dev/null
    # The generated fonts are no sources; nothing else needs building first.
    run-clang-tidy-14 -quiet -p build-lint -j "$JOBS" -clang-tidy-binary clang-tidy-14 \
        "$(pwd)/(bench|editor|examples|fuzz|graphics|hosts|platform|tests|tools)/" \
        >build-lint/clang-tidy.log 2>&1 || {
        grep -E 'warning:|error:' build-lint/clang-tidy.log | sort -u >&2
        echo "clang-tidy found problems (build-lint/clang-tidy.log)" >&2
        exit 1
    }
    echo "clang-tidy: no findings"
}

# standalone PREFIX DIR: builds examples/standalone against the package
# installed in PREFIX, by CMake and by pkg-config, into DIR, and runs both.
standalone() {
    prefix=$1
    out=$2
    rm -rf "$out"
    mkdir -p "$out"
    cmake -S examples/standalone -B "$out/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$out/cmake"
    "$out/cmake/standalone" "$out/cmake.png"
    pc_dir=$(dirname "$(find "$prefix/lib" -name strokefont.pc | head -n 1)")
    # The libraries' folder as the run path, for shared libraries off the
    # linker's path.
    libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir strokefont)
    # shellcheck disable=SC2046
    c++ -std=c++20 -O2 examples/standalone/standalone.cpp -o "$out/standalone" -Wl,-rpath,"$libdir" \
        $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs strokefont strokefont-headless)
    "$out/standalone" "$out/pkg-config.png"
}

# Installs shared libraries and the programs into a scratch prefix and builds
# the standalone example against them; builds the Debian package (static
# libraries, /usr) and, as root, installs it, runs fontedit from it and
# builds the example against it, then removes it again.
package_all() {
    scratch=$(pwd)/build-package/scratch
    rm -rf "$scratch"
    build build-package/shared -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=ON -DBUILD_MAN_PAGES=ON \
        -DCMAKE_INSTALL_PREFIX="$scratch"
    cmake --install build-package/shared >/dev/null
    for page in fontedit strokefont fnttext psf2fnt; do
        [ -s "$scratch/share/man/man1/$page.1" ] || { echo "no man page of $page" >&2; exit 1; }
    done
    desktop-file-validate "$scratch/share/applications/fontedit.desktop"
    "$scratch/bin/fontedit" --version
    standalone "$scratch" build-package/standalone-scratch

    build build-package/deb -DBUILD_TESTING=OFF -DBUILD_MAN_PAGES=ON -DCMAKE_INSTALL_PREFIX=/usr
    (cd build-package/deb && rm -f ./*.deb && cpack -G DEB >/dev/null)
    deb=$(ls build-package/deb/strokefont_*.deb)
    echo "Debian package: $deb"
    dpkg-deb --info "$deb" | grep -E 'Package|Version|Depends'
    if [ "$(id -u)" -ne 0 ]; then
        echo "not root: the Debian package is not installed and tried" >&2
        return 0
    fi
    if dpkg -s strokefont >/dev/null 2>&1; then
        echo "strokefont is installed already: the Debian package is not tried" >&2
        return 0
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb" >/dev/null
    status=0
    (
        set -e
        /usr/bin/fontedit --version
        standalone /usr build-package/standalone-deb
    ) || status=$?
    DEBIAN_FRONTEND=noninteractive apt-get purge -y strokefont >/dev/null
    return $status
}

case "${1:-run}" in
run | test | asan | webtest | fuzz | bench | lint | package) install_packages "${1:-run}" ;;
esac
case "${1:-run}" in
run)
    build build -DBUILD_TESTING="$(installed libgtest-dev)"
    exec ./build/bin/fontedit
    ;;
test)
    build build -DBUILD_TESTING=ON
    ctest --test-dir build --output-on-failure -j "$JOBS"
    ;;
asan)
    build build-asan -DSANITIZE=ON -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-asan --output-on-failure -j "$JOBS"
    ;;
bench)
    build build -DBUILD_BENCHMARKS=ON
    echo "The benchmarks are in build/bin/*_bench (docs/benchmarks.md: tools/bench_table.py)"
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
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTRICT_WARNINGS=ON -DBUILD_TESTING=ON >/dev/null
    cmake --build build -j "$JOBS" --target fontedit_session
    build_web
    WEB_DIR=build-web/web SESSION=build/bin/fontedit_session TEST_OUTPUT_DIR=build-web/test-output \
        node --test tests/web/page_test.mjs
    ;;
fuzz)
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSTRICT_WARNINGS=ON -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
        -DBUILD_WINDOW_HOST=OFF >/dev/null
    cmake --build build-fuzz -j "$JOBS" --target fuzzers
    fuzz_all
    ;;
lint)
    lint_all
    ;;
package)
    package_all
    ;;
*)
    echo "usage: $0 run|test|asan|bench|web|serve|webtest|fuzz|lint|package" >&2
    exit 2
    ;;
esac
