#!/usr/bin/env python3
"""Regenerates docs/benchmarks.md: builds and runs peers_bench (the library
against Allegro 4 and SDL2_gfx, one run) and writes its figures as a table with
the machine they were measured on.

    tools/bench_table.py [BUILD_DIR] [extra peers_bench arguments...]

By default each benchmark runs 3 times, interleaved at random with the others
so that a change of machine load spreads over all contenders, and the table
takes the medians.
BUILD_DIR defaults to build/ in the source tree; it is configured first if it
has no CMakeCache.txt. Ratios are faster peer's CPU time / ours in the same
run: >= 1.0 means the library is faster.
"""
import datetime
import json
import os
import platform
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORKLOADS = [
    ("lines", "(a) 100,000 random lines"),
    ("hlines", "(b) 100,000 horizontal lines"),
    ("rects", "(c) 10,000 filled rectangles"),
    ("full_fills", "(d) 1,000 full-screen fills"),
    ("ellipses", "(e) 10,000 ellipse outlines"),
    ("polygons", "(f) 2,000 filled 10-gons"),
    ("seed_fills", "(g) 1,000 seed fills 300 x 300"),
    ("chars", "(h) 100,000 characters"),
    ("pixels", "(i) 1,000,000 put_pixels"),
]
PEERS = ["allegro4", "sdl2_gfx"]
OURS = ["ours_mt1", "ours_mt4"]
SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def run(cmd, **kw):
    print("+", " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, **kw)


def lscpu_field(name):
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "?"
    for line in out.splitlines():
        key, _, value = line.partition(":")
        if key.strip() == name:
            return value.strip()
    return "?"


def cache_entry(build, key):
    """The value of KEY in the build tree's CMakeCache.txt, or None."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            name, _, value = line.partition("=")
            if name.split(":")[0] == key:
                return value.strip()
    return None


def duration(seconds):
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.3f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.3f} us"
    return f"{seconds * 1e9:.1f} ns"


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args.pop(0)) if args and not args[0].startswith("-") else \
        os.path.join(ROOT, "build")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release"])
    if cache_entry(build, "BUILD_BENCHMARKS") != "ON":
        run(["cmake", "-S", ROOT, "-B", build, "-DBUILD_BENCHMARKS=ON"])
    build_type = cache_entry(build, "CMAKE_BUILD_TYPE") or "(none)"
    build_flags = cache_entry(build, f"CMAKE_CXX_FLAGS_{build_type.upper()}") or ""
    build_flags = " ".join(f for f in build_flags.split() if not f.startswith("-D"))
    run(["cmake", "--build", build, "-j8", "--target", "peers_bench"])
    bin_dir = os.path.join(build, "bin")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "peers.json")
        run([os.path.join(bin_dir, "peers_bench"), f"--benchmark_out={out}",
             "--benchmark_out_format=json", "--benchmark_repetitions=3",
             "--benchmark_enable_random_interleaving=true"] + args, cwd=bin_dir)
        with open(out) as f:
            result = json.load(f)

    context = result["context"]
    cpu = {}  # name -> CPU seconds per batch
    pixels = {}  # name -> pixels per second
    medians = set()
    for b in result["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        median = b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"
        if not median and (b.get("run_type", "iteration") != "iteration" or name in medians):
            continue
        if median:
            medians.add(name)
        cpu[name] = b["cpu_time"] * SECONDS[b.get("time_unit", "ns")]
        pixels[name] = b.get("pixels_per_s", 0.0)
    repeated = "medians of {} interleaved runs".format(
        result["benchmarks"][0].get("repetitions", 1)) if medians else "single runs"

    ops = {"lines": 100000, "hlines": 100000, "rects": 10000, "full_fills": 1000,
           "ellipses": 10000, "polygons": 2000, "seed_fills": 1000, "chars": 100000,
           "pixels": 1000000}

    lines = []
    emit = lines.append
    emit("# Benchmarks against the peer libraries")
    emit("")
    emit("Regenerate with `tools/bench_table.py [BUILD_DIR]` (builds and runs "
         "`bench/peers_bench` in the build tree's `bin/`). Every contender draws the "
         "same fixed-seed workloads in the same colours, all in one run; the figures "
         "move from run to run on a shared machine, so compare only ratios of one run.")
    emit("")
    emit(f"- Measured: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M UTC}")
    emit(f"- CPU: {lscpu_field('Model name')}, {os.cpu_count()} cores "
         f"({context.get('num_cpus', '?')} seen by the benchmark, "
         f"{context.get('mhz_per_cpu', '?')} MHz); load average at start "
         f"{', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}")
    emit(f"- Compiler: {context.get('compiler', '?')}, build type {build_type} ({build_flags}); "
         f"{platform.system()} {platform.release()}")
    for name in PEERS + OURS:
        surface = context.get(f"surface.{name}")
        if surface:
            emit(f"- `{name}`: {surface}")
    emit("")
    emit(f"Figures: {repeated}. Ratio = faster peer's CPU time / ours (>= 1.0: we are faster). Time per "
         "operation and Mpixel/s from CPU time; pixels are the shape's own (overdraw "
         "included), characters count their cell (8 x 16 for us, 8 x 8 for the "
         "peers). Agree = share of the 640 x 480 picture with the same palette index "
         "as Allegro's after one batch (characters differ by font).")
    emit("")
    emit("| workload | contender | time/op | Mpixel/s | ratio | agree |")
    emit("|---|---|---:|---:|---:|---:|")
    for key, title in WORKLOADS:
        peer_times = [cpu[f"{key}/{p}"] for p in PEERS if f"{key}/{p}" in cpu]
        best = min(peer_times) if peer_times else None
        for name in PEERS + OURS:
            full = f"{key}/{name}"
            if full not in cpu:
                if name in PEERS:
                    emit(f"| {title} | {name} | n/a | | | |")
                continue
            ratio = f"**{best / cpu[full]:.2f}**" if name in OURS and best else ""
            agree = context.get(f"agree.{full}")
            agree = f"{agree}%" if agree else ("ref." if name == "allegro4" else "")
            emit(f"| {title} | {name} | {duration(cpu[full] / ops[key])} | "
                 f"{pixels[full] / 1e6:.1f} | {ratio} | {agree} |")
    if "memset_frame" in cpu:
        emit(f"| memset of a 307,200-byte frame | host | {duration(cpu['memset_frame'])} | "
             f"{pixels['memset_frame'] / 1e6:.1f} | | |")
    emit("")
    emit("## Method")
    emit("")
    emit("- Workloads (`bench/peers_data.cpp`): fixed `std::mt19937` seeds, one per workload; "
         "coordinates generated once into arrays before any timing; operation i is drawn in "
         "palette index 1 + i mod 15 by every contender. Lines, rectangles, ellipse centres, "
         "polygon vertices and pixels lie inside the 640 x 480 screen (ellipses and polygons "
         "are clipped at its edges by each library).")
    emit("- Our contenders run `graphics_init(1, 0)` or `graphics_init(4, 0)` on "
         "`headless::HeadlessPC`, write_op replace, solid FillPattern, and call the "
         "DriverTable slots (`draw_line`, `fill_rect`, `put_pixel`) or `draw_ellipse`, "
         "`fill_polygon`, `seed_fill`, `put_text` (8 x 16 font).")
    emit("- Peers: Allegro `fastline`, `hline`, `rectfill`, `ellipse`, `polygon`, `floodfill`, "
         "`textout_ex` (its 8 x 8 font, transparent background), `putpixel`; SDL2_gfx "
         "`lineColor`, `hlineColor`, `boxColor`, `ellipseColor`, `filledPolygonColor`, "
         "`characterColor` (its 8 x 8 font), `pixelColor`, with `SDL_RenderFlush` at the end "
         "of every batch. SDL2_gfx has no flood fill, so (g) has no SDL2_gfx figure.")
    emit("- SDL2_gfx surface: 32-bit. Its primitives also draw on an 8-bit palettized "
         "surface (`-DPEERS_SDL_BITS=8`), but `characterColor` (glyph textures blended onto "
         "the surface) then draws wrong colours (61% agreement instead of 91%) and is about "
         "100 times slower; lines and pixels are about as fast on either.")
    emit("- Seed fill: the 300 x 300 rectangle outline (170, 90)-(469, 389) is drawn once "
         "before timing; fills from (320, 240) alternate between colours 9 and 10, so every "
         "fill repaints the whole 298 x 298 interior and no contender resets it (nothing is "
         "excluded from the timing).")
    emit("- Profiles: `valgrind --tool=callgrind --toggle-collect='*Ours::run*' "
         "bin/peers_bench --profile lines/ours_mt1` draws one batch of one workload and "
         "contender untimed; read it with `callgrind_annotate --auto=yes`.")
    emit("")

    target = os.path.join(ROOT, "docs", "benchmarks.md")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w") as f:
        f.write("\n".join(lines))
    print(f"wrote {target}", file=sys.stderr)


if __name__ == "__main__":
    main()
