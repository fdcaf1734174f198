// The most work one call can do, whatever its coordinates: each benchmark is
// the worst case of one routine with clipping off (or, for the polygon sweep,
// the most lines and edges with clipping on). Video memory bounds them all.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

// A machine in one ModeType, clipping off, replacing, for one benchmark.
class Machine {
  public:
    explicit Machine(uint8_t mode_type) {
        graphics_init(mode_type, 0);
        GraphState.clip_enabled = 0;
        set_write_op(WRITE_REPLACE);
        std::memset(GraphState.fill_pattern, 0xFF, sizeof GraphState.fill_pattern);
        GraphState.fill_colour = 9;
        GraphState.text_colour = 14;
        set_text_scale(1, 1);
    }
    void set_write_op(uint8_t op) {
        GraphState.write_op = op;
        GraphState.driver.begin_draw();
    }

  private:
    headless::HeadlessPC pc_;
};

// The worst fill per pixel: a pattern under XOR takes a store per pixel.
void pattern_xor(Machine& m) {
    m.set_write_op(WRITE_XOR);
    GraphState.fill_pattern[3] = 0x5A;
}

// Packed: 16 rows of 65,536 bytes. Planar: 4 rows of 65,535 bytes (to
// x = 32759; a row of 65,536 bytes, from byte 4096 round to 4095, wraps its
// count to 0 and draws nothing).
void fill_rect_wild(benchmark::State& state, uint8_t mode_type, bool patterned) {
    Machine m(mode_type);
    if (patterned) pattern_xor(m);
    const int16_t right = GraphState.packed_mode == 1 ? 32767 : 32759;
    for (auto _ : state)
        GraphState.driver.fill_rect(-32768, -32768, right, 32767);
}

void copy_wild(benchmark::State& state, uint8_t mode_type, bool reverse) {
    Machine m(mode_type);
    const auto copy = reverse ? GraphState.driver.copy_block_reverse : GraphState.driver.copy_block;
    for (auto _ : state) {
        // Packed: rows of 65,536 bytes with source and destination in other
        // banks, byte by byte. Planar: x from -1 to 0, 57,346 bytes a row.
        if (GraphState.packed_mode == 1) {
            copy(-32768, -32768, 32767, 32767, 5, 7);
        } else {
            copy(0, -32768, -1, 32767, 8, 3);
        }
    }
}

// The tallest font the BIOS takes, at the largest scale, under XOR.
void tallest_character(benchmark::State& state, uint8_t mode_type) {
    Machine m(mode_type);
    m.set_write_op(WRITE_XOR);
    const uint16_t seg = dos::allocate_paragraphs(0x1000);
    for (uint32_t i = 0; i < 0x10000; ++i)
        dos::pokeb(seg, static_cast<uint16_t>(i), 0xFF);
    install_bios_font({seg, 0}, 65535);
    read_bios_font();
    set_text_scale(255, 255);
    for (auto _ : state)
        GraphState.driver.draw_char(0, 3, 2);
}

// get_image of the largest image, and put_image of it under XOR: packed, 102
// rows of 640 pixels (an image holds at most 65,531); planar, 32 rows of
// 65,536 pixels (1 MB).
void image_wild(benchmark::State& state, uint8_t mode_type, bool put) {
    Machine m(mode_type);
    std::vector<uint8_t> image(5 + VIDEO_MEMORY_BYTES);
    const bool packed = GraphState.packed_mode == 1;
    const int16_t x0 = packed ? 0 : -32768, x1 = packed ? 639 : 32767;
    GraphState.driver.get_image(x0, -32768, x1, 32767, image.data());
    if (put) m.set_write_op(WRITE_XOR);
    for (auto _ : state) {
        if (put) {
            GraphState.driver.put_image(0, 0, image.data());
        } else {
            GraphState.driver.get_image(x0, -32768, x1, 32767, image.data());
        }
    }
}

// A square far larger than video memory, unclipped: it fills 1 MB of pixels.
void polygon_wild(benchmark::State& state, uint8_t mode_type) {
    Machine m(mode_type);
    const int16_t xs[] = {-16000, 16000, 16000, -16000};
    const int16_t ys[] = {-16000, -16000, 16000, 16000};
    for (auto _ : state)
        fill_polygon(4, xs, ys);
}

// The most the sweep can do with clipping on: 400 edges zigzagging over
// 32,767 lines, 200 spans a line, nearly all of them off the screen.
void polygon_most_edges(benchmark::State& state, uint8_t mode_type) {
    Machine m(mode_type);
    GraphState.clip_enabled = 1;
    std::vector<int16_t> xs(MAX_POLYGON_EDGES), ys(MAX_POLYGON_EDGES);
    for (int i = 0; i < MAX_POLYGON_EDGES; ++i) {
        xs[static_cast<size_t>(i)] = static_cast<int16_t>(i * 80 - 16000);
        ys[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 == 0 ? -16383 : 16383);
    }
    for (auto _ : state)
        fill_polygon(MAX_POLYGON_EDGES, xs.data(), ys.data());
}

}  // namespace

BENCHMARK_CAPTURE(fill_rect_wild, packed_solid, 4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_rect_wild, packed_pattern_xor, 4, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_rect_wild, planar_solid, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_rect_wild, planar_pattern_xor, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy_wild, packed_copy_block, 4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy_wild, packed_copy_block_reverse, 4, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy_wild, planar_copy_block, 6, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy_wild, planar_copy_block_reverse, 6, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tallest_character, packed, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tallest_character, planar, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_wild, packed_get_image, 4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_wild, packed_put_image_xor, 4, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_wild, planar_get_image, 6, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_wild, planar_put_image_xor, 6, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(polygon_wild, packed_unclipped, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(polygon_wild, planar_unclipped, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(polygon_most_edges, packed_clipped, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(polygon_most_edges, planar_clipped, 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
