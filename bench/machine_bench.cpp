// The machine's own cost on the library's hot paths, and the idle cost of a
// program waiting for input, measured in one run:
// - a planar pixel write (read, bit mask through out8, write back) through
//   Machine (what dos.h calls) against the same through Vga directly: the
//   address and port decode the machine adds;
// - the same through Machine with the port trace switched on: what the trace
//   costs when used (and, by the first ratio, that it costs nothing when off);
// - a program spinning on INT 21h AH=0Bh for 3 s on the headless host:
//   process CPU per wall second (the headless host never sleeps, so about 1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/idle_probe.h"
#include "hosts/headless/headless.h"

namespace {

constexpr uint32_t PIXELS_PER_BATCH = 64 * 1024;
constexpr uint16_t GC_DATA = pc::vga_port::GC_DATA;

void record(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * PIXELS_PER_BATCH);
}

void program_planar(pc::Machine& m) {
    pc::Registers r;
    r.ax = 0x0012;
    m.interrupt(0x10, r);
    m.out16(pc::vga_port::GC_INDEX, 0x0C00);  // set/reset colour 0Ch
    m.out16(pc::vga_port::GC_INDEX, 0x0F01);  // enable set/reset
    m.out8(pc::vga_port::GC_INDEX, 0x08);     // index left at the bit mask
}

void BM_pixel_write_vga_direct(benchmark::State& state) {
    headless::HeadlessPC pc;
    program_planar(pc.machine());
    pc::Vga& vga = pc.machine().vga();
    for (auto _ : state) {
        for (uint32_t i = 0; i < PIXELS_PER_BATCH; ++i) {
            const uint32_t offset = (i >> 3) & 0xFFFF;
            benchmark::DoNotOptimize(vga.mem_read(offset));
            vga.port_write(GC_DATA, static_cast<uint8_t>(0x80u >> (i & 7)));
            vga.mem_write(offset, static_cast<uint8_t>(i));
        }
    }
    record(state);
}

void pixel_writes_through_machine(benchmark::State& state, bool trace) {
    headless::HeadlessPC pc;
    pc::Machine& m = pc.machine();
    program_planar(m);
    m.trace_ports(trace);
    for (auto _ : state) {
        for (uint32_t i = 0; i < PIXELS_PER_BATCH; ++i) {
            const uint32_t linear = 0xA0000 + ((i >> 3) & 0xFFFF);
            benchmark::DoNotOptimize(m.read8(linear));
            m.out8(GC_DATA, static_cast<uint8_t>(0x80u >> (i & 7)));
            m.write8(linear, static_cast<uint8_t>(i));
        }
        if (trace) {
            state.PauseTiming();
            m.clear_port_trace();
            state.ResumeTiming();
        }
    }
}

void BM_pixel_write_machine(benchmark::State& state) {
    pixel_writes_through_machine(state, false);
    record(state);
}

void BM_pixel_write_machine_traced(benchmark::State& state) {
    pixel_writes_through_machine(state, true);
    record(state);
}

void BM_idle_key_status_3s(benchmark::State& state) {
    headless::Options options;
    options.stuck_polls = 0;  // waiting with no script is the point here
    headless::HeadlessPC pc(options);
    bench::IdleCost cost{};
    for (auto _ : state)
        cost = bench::measure_idle(pc.machine(), 3.0);
    state.counters["cpu_share"] = cost.cpu_share;
    state.counters["polls"] = static_cast<double>(cost.polls);
}

BENCHMARK(BM_pixel_write_vga_direct);
BENCHMARK(BM_pixel_write_machine);
BENCHMARK(BM_pixel_write_machine_traced);
BENCHMARK(BM_idle_key_status_3s)->Iterations(1)->Unit(benchmark::kSecond);

// Prints the ratios of the run's results.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0) {
                ns_[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / PIXELS_PER_BATCH;  // ns per pixel
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double vga = ns_["BM_pixel_write_vga_direct"];
        const double machine = ns_["BM_pixel_write_machine"];
        const double traced = ns_["BM_pixel_write_machine_traced"];
        if (vga > 0) {
            std::printf("pixel write through Machine / through Vga: %.2f\n", machine / vga);
            std::printf("pixel write with the port trace on / off:  %.2f\n", traced / machine);
        }
    }

  private:
    std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
