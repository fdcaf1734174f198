#!/usr/bin/env python3
"""Regenerates docs/benchmarks.md and its chart, docs/benchmark_ratios.svg:
builds peers_bench (the library against Allegro 4 and SDL2_gfx), runs it
pinned to one core with every benchmark repeated and the repetitions of all
benchmarks interleaved at random, and writes the figures with the machine
they were measured on.

    tools/bench_table.py [BUILD_DIR] [--samples N] [--core C] [--min-time S]
                         [--save-json FILE] [--from-json FILE] [-- peers_bench args...]

Each figure is the minimum of N samples (default 15, at least 9), with its
spread: how far the fastest quarter of the samples reaches above it. Load on
a shared machine only ever adds time, so the minimum is the figure least
moved by it. A ratio is the faster peer's minimum over ours (>= 1.0: the
library is faster), and its range is what it becomes when either side is
taken at its lower quartile instead.

BUILD_DIR defaults to build/ in the source tree; it is configured first if it
has no CMakeCache.txt. --save-json keeps the raw samples; --from-json writes
the table and chart from samples kept before, without building or running.
"""
import argparse
import datetime
import json
import os
import platform
import subprocess
import sys
import tempfile
from collections import defaultdict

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
OPERATIONS = {"lines": 100000, "hlines": 100000, "rects": 10000, "full_fills": 1000,
              "ellipses": 10000, "polygons": 2000, "seed_fills": 1000, "chars": 100000,
              "pixels": 1000000}
PEERS = ["allegro4", "sdl2_gfx"]
OURS = ["ours_mt1", "ours_mt4"]
SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
MIN_SAMPLES = 9
CHART = "benchmark_ratios.svg"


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


def lower_quartile(values):
    """The 25th percentile of VALUES, interpolated between order statistics."""
    v = sorted(values)
    at = 0.25 * (len(v) - 1)
    i = int(at)
    return v[i] + (v[min(i + 1, len(v) - 1)] - v[i]) * (at - i)


class Figure:
    """The samples of one benchmark: CPU seconds per batch, and pixels per batch."""

    def __init__(self, seconds, pixels):
        self.samples = sorted(seconds)
        self.best = self.samples[0]
        self.quartile = lower_quartile(self.samples)
        self.spread = self.quartile / self.best - 1
        self.pixels = pixels


def collect(result):
    """Figures by benchmark name from Google Benchmark's JSON output."""
    seconds = defaultdict(list)
    pixels = {}
    for b in result["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        t = b["cpu_time"] * SECONDS[b.get("time_unit", "ns")]
        seconds[name].append(t)
        pixels[name] = b.get("pixels_per_s", 0.0) * t
    return {name: Figure(s, pixels[name]) for name, s in seconds.items()}


class Ratio:
    """Faster peer's minimum over ours, and its range at the lower quartiles."""

    def __init__(self, peer, ours):
        self.value = peer.best / ours.best
        self.low = peer.best / ours.quartile
        self.high = peer.quartile / ours.best


def ratios(figures):
    """Ratio by (workload, contender) for our contenders."""
    out = {}
    for key, _ in WORKLOADS:
        peers = [figures[f"{key}/{p}"] for p in PEERS if f"{key}/{p}" in figures]
        if not peers:
            continue
        best = min(peers, key=lambda f: f.best)
        for name in OURS:
            if f"{key}/{name}" in figures:
                out[(key, name)] = Ratio(best, figures[f"{key}/{name}"])
    return out


def geometric_mean(values):
    product = 1.0
    for v in values:
        product *= v
    return product ** (1.0 / len(values)) if values else 0.0


def chart(ratio_of, samples, core):
    """An SVG bar chart of the ratios, one group of bars per workload."""
    colours = {"ours_mt1": "#3465a4", "ours_mt4": "#f57900"}
    labels = {"ours_mt1": "ModeType 1 (planar)", "ours_mt4": "ModeType 4 (packed)"}
    left, top, row, bar = 230, 56, 46, 16
    scale_max = max([2.0] + [r.high for r in ratio_of.values()])
    scale_max = float(int(scale_max * 2 + 1)) / 2  # up to the next half
    plot = 440
    width, height = left + plot + 50, top + row * len(WORKLOADS) + 40
    x_of = lambda v: left + plot * v / scale_max
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="10" y="18" font-size="14" font-weight="bold">'
           f"Faster peer's time / ours (&#8805; 1: the library is faster)</text>",
           f'<text x="10" y="36" fill="#555">minimum of {samples} interleaved samples '
           f"on core {core}; whiskers: either side at its lower quartile</text>"]
    tick = 0.0
    while tick <= scale_max + 1e-9:
        x = x_of(tick)
        out.append(f'<line x1="{x:.1f}" y1="{top - 6}" x2="{x:.1f}" '
                   f'y2="{top + row * len(WORKLOADS)}" stroke="#ddd"/>')
        out.append(f'<text x="{x:.1f}" y="{top + row * len(WORKLOADS) + 16}" '
                   f'text-anchor="middle" fill="#555">{tick:.1f}</text>')
        tick += 0.5
    one = x_of(1.0)
    out.append(f'<line x1="{one:.1f}" y1="{top - 6}" x2="{one:.1f}" '
               f'y2="{top + row * len(WORKLOADS)}" stroke="#000" stroke-dasharray="4 3"/>')
    for i, (key, title) in enumerate(WORKLOADS):
        y0 = top + i * row
        out.append(f'<text x="{left - 8}" y="{y0 + row / 2 + 4:.1f}" text-anchor="end">'
                   f"{title}</text>")
        for j, name in enumerate(OURS):
            r = ratio_of.get((key, name))
            if r is None:
                continue
            y = y0 + 6 + j * (bar + 2)
            out.append(f'<rect x="{left}" y="{y}" width="{x_of(r.value) - left:.1f}" '
                       f'height="{bar}" fill="{colours[name]}"/>')
            mid = y + bar / 2
            out.append(f'<line x1="{x_of(r.low):.1f}" y1="{mid}" x2="{x_of(r.high):.1f}" '
                       f'y2="{mid}" stroke="#000"/>')
            for end in (r.low, r.high):
                out.append(f'<line x1="{x_of(end):.1f}" y1="{mid - 4}" x2="{x_of(end):.1f}" '
                           f'y2="{mid + 4}" stroke="#000"/>')
            out.append(f'<text x="{x_of(r.high) + 4:.1f}" y="{mid + 4}">{r.value:.2f}</text>')
    legend_y = top + row * len(WORKLOADS) + 30
    for j, name in enumerate(OURS):
        x = left + j * 200
        out.append(f'<rect x="{x}" y="{legend_y - 10}" width="12" height="12" '
                   f'fill="{colours[name]}"/>')
        out.append(f'<text x="{x + 18}" y="{legend_y}">{labels[name]}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--samples", type=int, default=15)
    parser.add_argument("--core", type=int, default=13, help="the core to pin the run to")
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="seconds each sample runs at least")
    parser.add_argument("--save-json", help="keep the raw samples in this file")
    parser.add_argument("--from-json", help="samples of an earlier run: no build, no run")
    parser.add_argument("extra", nargs="*", help="further peers_bench arguments (after --)")
    args = parser.parse_args()
    if args.samples < MIN_SAMPLES:
        parser.error(f"--samples must be at least {MIN_SAMPLES}")
    build = os.path.abspath(args.build)

    if args.from_json:
        with open(args.from_json) as f:
            result = json.load(f)
    else:
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release"])
        if cache_entry(build, "BUILD_BENCHMARKS") != "ON":
            run(["cmake", "-S", ROOT, "-B", build, "-DBUILD_BENCHMARKS=ON"])
        run(["cmake", "--build", build, "-j8", "--target", "peers_bench"])
        bin_dir = os.path.join(build, "bin")
        with tempfile.TemporaryDirectory() as tmp:
            out = args.save_json or os.path.join(tmp, "peers.json")
            run(["taskset", "-c", str(args.core), os.path.join(bin_dir, "peers_bench"),
                 f"--benchmark_out={out}", "--benchmark_out_format=json",
                 f"--benchmark_repetitions={args.samples}",
                 "--benchmark_enable_random_interleaving=true",
                 f"--benchmark_min_time={args.min_time}"] + args.extra, cwd=bin_dir)
            with open(out) as f:
                result = json.load(f)
        result["context"]["pinned_core"] = args.core
        result["context"]["min_time"] = args.min_time
        result["context"]["build_type"] = cache_entry(build, "CMAKE_BUILD_TYPE") or "(none)"
        flags = cache_entry(build, f"CMAKE_CXX_FLAGS_{result['context']['build_type'].upper()}")
        result["context"]["build_flags"] = " ".join(
            f for f in (flags or "").split() if not f.startswith("-D"))
        result["context"]["measured"] = \
            f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M UTC}"
        if args.save_json:
            with open(args.save_json, "w") as f:
                json.dump(result, f)

    context = result["context"]
    figures = collect(result)
    samples = min(len(f.samples) for f in figures.values())
    if samples < MIN_SAMPLES:
        sys.exit(f"only {samples} samples of some benchmark; at least {MIN_SAMPLES} are needed")
    ratio_of = ratios(figures)
    core = context.get("pinned_core", "?")

    lines = []
    emit = lines.append
    emit("# Benchmarks against the peer libraries")
    emit("")
    emit("Regenerate with `tools/bench_table.py [BUILD_DIR]` (builds `bench/peers_bench` and "
         "runs it in the build tree's `bin/`, pinned to one core). Every contender draws the "
         "same fixed-seed workloads in the same colours, all in one run.")
    emit("")
    emit(f"![ratios per workload]({CHART})")
    emit("")
    emit(f"- Measured: {context.get('measured', '?')}, pinned to core {core}")
    emit(f"- CPU: {lscpu_field('Model name')}, {os.cpu_count()} cores "
         f"({context.get('num_cpus', '?')} seen by the benchmark, "
         f"{context.get('mhz_per_cpu', '?')} MHz); load average at start "
         f"{', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}")
    emit(f"- Compiler: {context.get('compiler', '?')}, build type "
         f"{context.get('build_type', '?')} ({context.get('build_flags', '')}); "
         f"{platform.system()} {platform.release()}")
    for name in PEERS + OURS:
        surface = context.get(f"surface.{name}")
        if surface:
            emit(f"- `{name}`: {surface}")
    emit("")
    emit(f"Figures: the minimum of {samples} samples per contender, each sample the CPU time "
         f"of one batch averaged over at least {context.get('min_time', '?')} s of batches, "
         "the samples of all contenders interleaved at random in one run. Spread: how far the lower quartile of the samples "
         "lies above the minimum. Ratio = faster peer's minimum / ours (>= 1.0: we are "
         "faster); in brackets the ratio with either side taken at its lower quartile "
         "instead. Time per operation and Mpixel/s from the minimum CPU time; pixels are the "
         "shape's own (overdraw included), characters count their cell (8 x 16 for us, 8 x 8 "
         "for the peers). Agree = share of the 640 x 480 picture with the same palette index "
         "as Allegro's after one batch (characters differ by font).")
    emit("")
    emit("| workload | contender | time/op | spread | Mpixel/s | ratio | agree |")
    emit("|---|---|---:|---:|---:|---:|---:|")
    for key, title in WORKLOADS:
        for name in PEERS + OURS:
            full = f"{key}/{name}"
            f = figures.get(full)
            if f is None:
                if name in PEERS:
                    emit(f"| {title} | {name} | n/a | | | | |")
                continue
            r = ratio_of.get((key, name))
            ratio = f"**{r.value:.2f}** ({r.low:.2f}-{r.high:.2f})" if r else ""
            agree = context.get(f"agree.{full}")
            agree = f"{agree}%" if agree else ("ref." if name == "allegro4" else "")
            emit(f"| {title} | {name} | {duration(f.best / OPERATIONS[key])} | "
                 f"{100 * f.spread:.1f}% | {f.pixels / f.best / 1e6:.1f} | {ratio} | {agree} |")
    if "memset_frame" in figures:
        f = figures["memset_frame"]
        emit(f"| memset of a 307,200-byte frame | host | {duration(f.best)} | "
             f"{100 * f.spread:.1f}% | {307200 / f.best / 1e6:.1f} | | |")
    for name in OURS:
        values = [ratio_of[(k, name)].value for k, _ in WORKLOADS if (k, name) in ratio_of]
        emit(f"| geometric mean of the ratios | {name} | | | | **{geometric_mean(values):.2f}** "
             f"| |")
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
    emit("- Why the minimum: on a shared machine other work only ever adds time, and it "
         "comes in bursts, so samples of one benchmark gather in a fast group and a slow one; "
         "a median or a mean then depends on which group got more samples, the minimum does "
         "not. The spread says how tight the fast group is.")
    emit("- Profiles: `valgrind --tool=callgrind --toggle-collect='*Ours::run*' "
         "bin/peers_bench --profile lines/ours_mt1` draws one batch of one workload and "
         "contender untimed; read it with `callgrind_annotate --auto=yes`. Instruction counts "
         "do not move with the load and are the steadier guide when two builds are compared.")
    emit("")

    docs = os.path.join(ROOT, "docs")
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, "benchmarks.md"), "w") as f:
        f.write("\n".join(lines))
    with open(os.path.join(docs, CHART), "w") as f:
        f.write(chart(ratio_of, samples, core))
    print(f"wrote {os.path.join(docs, 'benchmarks.md')} and {os.path.join(docs, CHART)}",
          file=sys.stderr)


if __name__ == "__main__":
    main()
