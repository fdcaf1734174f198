// The emulated VGA's hot paths against the host operations they stand for,
// measured in one run and printed as ratios at the end:
// - a planar pixel write in write mode 0 (read to load the latches, write of
//   the bit mask to 3CFh with the index left at 08h, write back) against a
//   plain host byte store to the same offsets;
// - a 64 KB chain-4 block store (rep stosb, replace) against memset, in
//   linear and in mode 13h's interleaved memory;
// - scan-out of 640 x 480 x 16 and 1024 x 768 x 16 against a memset of the
//   RGBA frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "platform/scanout.h"
#include "platform/vga.h"
#include "platform/vga_modes.h"

namespace {

using pc::Vga;

constexpr uint32_t PIXELS_PER_BATCH = 64 * 1024;

// The pixels a batch visits: along a line (eight pixels share a byte, as in
// a horizontal span) or down a column (one byte per 80-byte line, as in a
// vertical line). Offset and bit mask of pixel i.
struct AlongLine {
    static uint32_t offset(uint32_t i) { return (i >> 3) & 0xFFFF; }
    static uint8_t mask(uint32_t i) { return static_cast<uint8_t>(0x80u >> (i & 7)); }
};
struct DownColumn {
    static uint32_t offset(uint32_t i) { return (i * 80 + (i >> 13)) & 0xFFFF; }
    static uint8_t mask(uint32_t i) { return static_cast<uint8_t>(0x80u >> ((i >> 13) & 7)); }
};

template <typename Pattern>
void host_byte_store(benchmark::State& state) {
    std::vector<uint8_t> memory(0x10000);
    uint8_t* bytes = memory.data();
    for (auto _ : state) {
        for (uint32_t i = 0; i < PIXELS_PER_BATCH; ++i) {
            bytes[Pattern::offset(i)] = static_cast<uint8_t>(i);
            benchmark::ClobberMemory();  // one real store per pixel, as the emulated write
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PIXELS_PER_BATCH);
}

// What the planar driver does per pixel with set/reset enabled: a read to
// load the latches, the bit mask to 3CFh (index left at 08h), a write.
template <typename Pattern>
void planar_pixel_write(benchmark::State& state) {
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    vga.port_write(pc::vga_port::GC_INDEX, pc::vga_gc::SET_RESET);
    vga.port_write(pc::vga_port::GC_DATA, 0x0C);
    vga.port_write(pc::vga_port::GC_INDEX, pc::vga_gc::ENABLE_SET_RESET);
    vga.port_write(pc::vga_port::GC_DATA, 0x0F);
    vga.port_write(pc::vga_port::GC_INDEX, pc::vga_gc::BIT_MASK);
    uint32_t reads = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < PIXELS_PER_BATCH; ++i) {
            const uint32_t offset = Pattern::offset(i);
            reads += vga.mem_read(offset);
            vga.port_write(pc::vga_port::GC_DATA, Pattern::mask(i));
            vga.mem_write(offset, static_cast<uint8_t>(i));
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(reads);
    state.SetItemsProcessed(int64_t(state.iterations()) * PIXELS_PER_BATCH);
}

void BM_host_byte_store_along_line(benchmark::State& s) {
    host_byte_store<AlongLine>(s);
}
void BM_planar_pixel_write_along_line(benchmark::State& s) {
    planar_pixel_write<AlongLine>(s);
}
void BM_host_byte_store_down_column(benchmark::State& s) {
    host_byte_store<DownColumn>(s);
}
void BM_planar_pixel_write_down_column(benchmark::State& s) {
    planar_pixel_write<DownColumn>(s);
}

void BM_memset_64k(benchmark::State& state) {
    std::vector<uint8_t> memory(0x10000);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(memory.data(), ++value, memory.size());
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 0x10000);
}

// In the card's 640 x 480 x 256 (linear chain-4 memory: a memset), or in
// mode 13h (one plane offset in four: a store per four bytes).
void chain4_block_store_64k(benchmark::State& state, uint8_t mode) {
    Vga vga;
    pc::bios::program_mode(vga, mode);
    uint8_t value = 0;
    for (auto _ : state) {
        vga.mem_fill(0, ++value, 0x10000);
        benchmark::DoNotOptimize(vga.planes());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 0x10000);
}
void BM_chain4_block_store_64k(benchmark::State& state) {
    chain4_block_store_64k(state, 0x5D);
}
void BM_chain4_block_store_64k_mode_13h(benchmark::State& state) {
    chain4_block_store_64k(state, 0x13);
}

void memset_frame(benchmark::State& state, size_t pixels) {
    std::vector<uint32_t> frame(pixels);
    int value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++value, frame.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels * 4));
}

void scan_out_planar(benchmark::State& state, uint8_t mode, uint16_t width, uint16_t height) {
    Vga vga;
    pc::bios::program_mode(vga, mode);
    for (int i = 0; i < 16; ++i)
        vga.write_dac(static_cast<uint8_t>(i),
                      pc::Rgb{uint8_t(i * 4), uint8_t(63 - i), uint8_t(i)});
    std::mt19937 rng(7);
    for (uint32_t a = 0; a < uint32_t{width} / 8 * height; ++a)
        for (int p = 0; p < 4; ++p)
            vga.set_plane_byte(p, a, static_cast<uint8_t>(rng()));
    pc::Frame frame;
    pc::scan_out(vga, frame);
    for (auto _ : state) {
        pc::scan_out(vga, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.pixels.size() * 4));
}

void BM_memset_frame_640x480(benchmark::State& state) {
    memset_frame(state, 640 * 480);
}
void BM_scan_out_640x480x16(benchmark::State& state) {
    scan_out_planar(state, 0x12, 640, 480);
}
void BM_memset_frame_1024x768(benchmark::State& state) {
    memset_frame(state, 1024 * 768);
}
void BM_scan_out_1024x768x16(benchmark::State& state) {
    scan_out_planar(state, 0x5F, 1024, 768);
}

BENCHMARK(BM_host_byte_store_along_line);
BENCHMARK(BM_planar_pixel_write_along_line);
BENCHMARK(BM_host_byte_store_down_column);
BENCHMARK(BM_planar_pixel_write_down_column);
BENCHMARK(BM_memset_64k);
BENCHMARK(BM_chain4_block_store_64k);
BENCHMARK(BM_chain4_block_store_64k_mode_13h);
BENCHMARK(BM_memset_frame_640x480);
BENCHMARK(BM_scan_out_640x480x16);
BENCHMARK(BM_memset_frame_1024x768);
BENCHMARK(BM_scan_out_1024x768x16);

struct Ratio {
    const char* what;
    const char* measured;
    const char* baseline;
    const char* goal;
};

constexpr Ratio RATIOS[] = {
    {"planar pixel write / host byte store, along a line", "BM_planar_pixel_write_along_line",
     "BM_host_byte_store_along_line", "<= 4"},
    {"planar pixel write / host byte store, down a column", "BM_planar_pixel_write_down_column",
     "BM_host_byte_store_down_column", "<= 4"},
    {"memset / chain-4 64 KB block store (speed relative to memset)", "BM_memset_64k",
     "BM_chain4_block_store_64k", ">= 0.5"},
    {"memset / mode 13h 64 KB block store (a store per 4 bytes)", "BM_memset_64k",
     "BM_chain4_block_store_64k_mode_13h", ">= 0.05"},
    {"scan-out 640x480x16 / memset of the frame", "BM_scan_out_640x480x16",
     "BM_memset_frame_640x480", "<= 4"},
    {"scan-out 1024x768x16 / memset of the frame", "BM_scan_out_1024x768x16",
     "BM_memset_frame_1024x768", "<= 4"},
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RunTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios measured in this run:\n");
    for (const Ratio& r : RATIOS) {
        double ratio;
        if (RunTimesReporter::ratio(reporter.real, r.measured, r.baseline, ratio))
            std::printf("  %-62s %6.2f  (goal %s)\n", r.what, ratio, r.goal);
    }
    benchmark::Shutdown();
    return 0;
}
