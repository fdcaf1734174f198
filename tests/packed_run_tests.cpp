// The packed driver's drawing slots, which draw through runs of the machine,
// against the same routines made of the separate dos calls.
//
// Two emulated PCs start alike (a ModeType, noise in video memory, the
// drivers' drawing state under a random write_op); each random slot call is
// made on one through the driver table and on the other through the
// separate calls. After every call both must agree in everything a program
// or a host can see: video memory, the latches, every register (the bank
// and the sequencer index among them), the decoded state, the dirty mark,
// the clock and style_bits; with the port trace on, the same writes in the
// same order. Once with the trace on and once with it off, since a run has
// a traced and an untraced form. The walk tests check the same slots
// against a byte-by-byte reference of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "graphics/packed/packed.h"
#include "hosts/headless/headless.h"

namespace {

using packed::Via;

struct Case {
    uint8_t mode_type;
    bool traced;
};

class packed_runs : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        for (headless::HeadlessPC* pc : {&by_run_, &by_calls_}) {
            dos::attach(&pc->machine());
            ASSERT_NE(graphics_init(GetParam().mode_type, 0), 0);
            ASSERT_EQ(GraphState.packed_mode, 1);
            std::mt19937 noise(7);
            for (uint32_t a = 0; a < 4 * pc::Vga::PLANE_SIZE; ++a)
                pc->machine().vga().set_plane_byte(static_cast<int>(a & 3), a >> 2,
                                                   static_cast<uint8_t>(noise()));
            (void)dos::peekb(GraphState.video_seg, 0x1234);  // latches of a byte of noise
            pc->machine().vga().clear_dirty();
        }
        state_ = GraphState;
    }
    void TearDown() override {
        by_run_.machine().trace_ports(false);
        by_calls_.machine().trace_ports(false);
        dos::attach(&by_run_.machine());
    }

    // A new write_op, programmed into both adapters by begin_draw.
    void set_write_op(uint8_t op) {
        state_.write_op = op;
        for (headless::HeadlessPC* pc : {&by_run_, &by_calls_}) {
            dos::attach(&pc->machine());
            GraphState = state_;
            GraphState.driver.begin_draw();
        }
    }

    // Calls draw(via) on each machine from the same GraphState, then compares.
    template <class Draw>
    void compare(const std::string& what, Draw draw) {
        const bool traced = GetParam().traced;
        const GraphStateRecord before = state_;
        GraphStateRecord after[2];
        headless::HeadlessPC* pcs[2] = {&by_run_, &by_calls_};
        for (int i = 0; i < 2; ++i) {
            dos::attach(&pcs[i]->machine());
            GraphState = before;
            pcs[i]->machine().clear_port_trace();
            pcs[i]->machine().trace_ports(traced);
            draw(i == 0 ? Via::run : Via::calls);
            pcs[i]->machine().trace_ports(false);
            after[i] = GraphState;
        }
        state_ = after[1];
        const std::string where = "ModeType " + std::to_string(GetParam().mode_type) +
                                  (traced ? " traced, " : " untraced, ") + what;
        ASSERT_EQ(after[0].style_bits, after[1].style_bits) << where << ": style_bits";
        const pc::Vga& a = by_run_.machine().vga();
        const pc::Vga& b = by_calls_.machine().vga();
        if (std::memcmp(a.planes(), b.planes(), pc::Vga::PLANE_SIZE * sizeof(uint32_t)) != 0) {
            uint32_t i = 0;
            while (a.planes()[i] == b.planes()[i])
                ++i;
            FAIL() << where << ": plane word " << i << " is " << std::hex << a.planes()[i]
                   << ", the separate calls leave " << b.planes()[i];
        }
        ASSERT_EQ(a.latches(), b.latches()) << where << ": latches";
        ASSERT_EQ(a.bank(), b.bank()) << where << ": bank";
        ASSERT_TRUE(a.registers() == b.registers()) << where << ": registers";
        ASSERT_TRUE(a.decoded() == b.decoded()) << where << ": decoded state";
        ASSERT_EQ(a.dirty(), b.dirty()) << where << ": dirty mark";
        ASSERT_EQ(by_run_.clock().peek_ns(), by_calls_.clock().peek_ns()) << where << ": clock";
        const std::vector<pc::PortWrite>& ta = by_run_.machine().port_trace();
        const std::vector<pc::PortWrite>& tb = by_calls_.machine().port_trace();
        ASSERT_EQ(ta.size(), tb.size()) << where << ": port writes";
        for (size_t i = 0; i < ta.size(); ++i) {
            ASSERT_TRUE(ta[i].port == tb[i].port && ta[i].value == tb[i].value &&
                        ta[i].width == tb[i].width)
                << where << ": port write " << i << " is " << std::hex << ta[i].port << " "
                << ta[i].value << ", the separate calls make " << tb[i].port << " " << tb[i].value;
        }
        by_run_.machine().vga().clear_dirty();
        by_calls_.machine().vga().clear_dirty();
    }

    int16_t pick(int low, int high) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(rng_));
    }
    // Rows near the bank edges more often than the rest; with clipping off
    // (a tenth of the calls) anywhere in the coordinates' reach.
    int16_t pick_y() {
        if (state_.clip_enabled == 0 && pick(0, 3) == 0) return pick(-2000, 2000);
        const int h = state_.max_y;
        if (pick(0, 2) != 0) return pick(-3, h + 3);
        const int edge = pick(1, 4) * 65536 / state_.bytes_per_line;
        return static_cast<int16_t>(std::clamp(edge + pick(-2, 2), 0, h));
    }
    int16_t pick_x() {
        if (state_.clip_enabled == 0 && pick(0, 3) == 0) return pick(-2000, 2000);
        return pick(-3, state_.max_x + 3);
    }
    // Before each call: write_op (replace most often, as the fast case is
    // replace), colours, clipping, the line style and the fill pattern.
    void pick_state() {
        static constexpr uint8_t OPS[] = {WRITE_REPLACE, WRITE_REPLACE, WRITE_REPLACE,
                                          WRITE_XOR,     WRITE_AND,     WRITE_OR};
        const uint8_t op = OPS[pick(0, 5)];
        if (op != state_.write_op) set_write_op(op);
        state_.clip_enabled = pick(0, 9) == 0 ? 0 : 1;
        state_.colour = static_cast<uint8_t>(pick(0, 255));
        state_.fill_colour = static_cast<uint8_t>(pick(0, 255));
        state_.text_colour = static_cast<uint8_t>(pick(0, 255));
        state_.line_style = pick(0, 2) == 0 ? static_cast<uint8_t>(pick(0, 255)) : 0xFF;
        const bool solid = pick(0, 2) != 0;
        for (uint8_t& row : state_.fill_pattern)
            row = solid ? 0xFF : static_cast<uint8_t>(pick(0, 255));
        state_.pattern_row = static_cast<uint8_t>(pick(0, 7));
    }

    headless::HeadlessPC by_run_, by_calls_;
    GraphStateRecord state_{};
    std::mt19937 rng_{20241225};
};

constexpr int CALLS = 250;

std::string coordinates(const char* slot, std::initializer_list<int> v) {
    std::string s = std::string(slot) + "(";
    const char* comma = "";
    for (const int c : v) {
        s += comma + std::to_string(c);
        comma = ", ";
    }
    return s + ")";
}

TEST_P(packed_runs, lines_equal_their_separate_calls) {
    for (int i = 0; i < CALLS; ++i) {
        pick_state();
        int16_t x1 = pick_x(), y1 = pick_y(), x2 = pick_x(), y2 = pick_y();
        switch (pick(0, 4)) {  // horizontal, vertical and shallow lines more often
            case 0:
                y2 = y1;
                break;
            case 1:
                x2 = x1;
                break;
            case 2:
                y2 = static_cast<int16_t>(y1 + pick(-3, 3));
                break;
            default:
                break;
        }
        compare(coordinates("draw_line", {x1, y1, x2, y2}), [&](Via via) {
            (via == Via::run ? GraphState.driver.draw_line : packed::draw_line<Via::calls>)(x1, y1,
                                                                                            x2, y2);
        });
        if (HasFatalFailure()) return;
    }
}

TEST_P(packed_runs, rectangles_and_spans_equal_their_separate_calls) {
    for (int i = 0; i < CALLS; ++i) {
        pick_state();
        const int16_t x0 = pick_x(), y0 = pick_y();
        int16_t x1 = pick_x(), y1 = pick_y();
        if (pick(0, 2) == 0) y1 = y0;  // a span, as polygons and ellipses fill them
        if (pick(0, 5) == 0) {         // whole rows, stored as one run
            x1 = state_.max_x;
            state_.clip_enabled = 1;
            compare(coordinates("fill_rect", {0, y0, x1, y1}), [&](Via via) {
                (via == Via::run ? GraphState.driver.fill_rect
                                 : packed::fill_rect<Via::calls>)(0, y0, x1, y1);
            });
        } else {
            compare(coordinates("fill_rect", {x0, y0, x1, y1}), [&](Via via) {
                (via == Via::run ? GraphState.driver.fill_rect
                                 : packed::fill_rect<Via::calls>)(x0, y0, x1, y1);
            });
        }
        if (HasFatalFailure()) return;
    }
}

TEST_P(packed_runs, characters_equal_their_separate_calls) {
    for (int i = 0; i < CALLS; ++i) {
        pick_state();
        state_.text_hscale = static_cast<uint8_t>(pick(0, 3) == 0 ? pick(0, 4) : 1);
        state_.text_vscale = static_cast<uint8_t>(pick(0, 3) == 0 ? pick(0, 4) : 1);
        const int16_t code = pick(0, 255), x = pick_x(), y = pick_y();
        compare(coordinates("draw_char", {code, x, y}), [&](Via via) {
            (via == Via::run ? GraphState.driver.draw_char : packed::draw_char<Via::calls>)(code, x,
                                                                                            y);
        });
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(mode_types, packed_runs,
                         testing::Values(Case{2, false}, Case{2, true}, Case{3, false},
                                         Case{3, true}, Case{4, false}, Case{4, true}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return "mode_type_" + std::to_string(info.param.mode_type) +
                                    (info.param.traced ? "_traced" : "_untraced");
                         });

}  // namespace
