// The mouse driver (INT 33h): reset, cursor counter, position and range,
// press and release data, motion counters.
#include <gtest/gtest.h>

#include <cstdint>

#include "hosts/headless/headless.h"
#include "tests/interrupt_call.h"

namespace {

using pc::Registers;

struct Mouse {
    headless::HeadlessPC pc;
    explicit Mouse(headless::Options options = {}) : pc(options) {}
    pc::Machine& m() { return pc.machine(); }
    Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        return interrupt_call(m(), 0x33, ax, bx, cx, dx);
    }
    void set_mode(uint8_t mode) {
        Registers r;
        r.ax = mode;
        m().interrupt(0x10, r);
    }
};

struct RangeCase {
    uint8_t mode;
    int max_x, max_y;             // the range, inclusive
    uint16_t centre_x, centre_y;  // where reset puts the cursor, as reported
    uint16_t last_x, last_y;      // the range's far corner, as reported
};

TEST(mouse_reset, range_and_centre_follow_the_mode) {
    // Mode 13h: 640 x 200 in cells of 2 x 1; text: 640 x 200 in 8 x 8 cells.
    const RangeCase cases[] = {
        {0x03, 639, 199, 320, 96, 632, 192},  {0x10, 639, 349, 320, 175, 639, 349},
        {0x12, 639, 479, 320, 240, 639, 479}, {0x13, 639, 199, 320, 100, 638, 199},
        {0x5B, 799, 599, 400, 300, 799, 599}, {0x5C, 639, 399, 320, 200, 639, 399},
        {0x5D, 639, 479, 320, 240, 639, 479}, {0x5F, 1023, 767, 512, 384, 1023, 767}};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode));
        Mouse m;
        m.set_mode(c.mode);
        const Registers r = m.call(0);
        EXPECT_EQ(r.ax, 0xFFFF);
        EXPECT_EQ(r.bx, 2);
        const Registers pos = m.call(3);
        EXPECT_EQ(pos.cx, c.centre_x);
        EXPECT_EQ(pos.dx, c.centre_y);
        m.call(4, 0, 0x7FFF, 0x7FFF);  // clipped to the range
        EXPECT_EQ(m.call(3).cx, c.last_x);
        EXPECT_EQ(m.call(3).dx, c.last_y);
        m.call(4, 0, 0xFFF0, 0xFFF0);  // negative
        EXPECT_EQ(m.call(3).cx, 0);
        EXPECT_EQ(m.call(3).dx, 0);
        m.m().mouse_move(5000, -3);  // host moves are clipped too
        EXPECT_EQ(m.m().mouse_x(), c.max_x);
        EXPECT_EQ(m.m().mouse_y(), 0);
    }
}

// Positions set, moved to by the host and recorded at a press read back on
// the mode's grid: even x in mode 13h, 8 x 8 cells in text, pixels else.
TEST(mouse_position, reads_back_on_the_grid_of_the_mode) {
    struct Case {
        uint8_t mode;
        int x, y;               // set with function 4
        uint16_t got_x, got_y;  // function 3 and the press data
    };
    constexpr Case cases[] = {
        {0x13, 1, 1, 0, 1},         {0x13, 321, 7, 320, 7}, {0x13, 639, 199, 638, 199},
        {0x13, 640, 300, 638, 199}, {0x03, 13, 21, 8, 16},  {0x03, 7, 7, 0, 0},
        {0x03, 639, 199, 632, 192}, {0x12, 1, 1, 1, 1},     {0x12, 321, 7, 321, 7},
        {0x5D, 13, 21, 13, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode) << std::dec << ", ("
                                        << c.x << ", " << c.y << ")");
        Mouse m;
        m.set_mode(c.mode);
        m.call(0);
        m.call(4, 0, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y));
        Registers r = m.call(3);
        EXPECT_EQ(r.cx, c.got_x);
        EXPECT_EQ(r.dx, c.got_y);
        m.call(4, 0, 0, 0);
        m.m().mouse_move(c.x, c.y);
        r = m.call(3);
        EXPECT_EQ(r.cx, c.got_x);
        EXPECT_EQ(r.dx, c.got_y);
        m.m().mouse_button(0, true);
        m.m().mouse_button(0, false);
        r = m.call(5, 0);
        EXPECT_EQ(r.cx, c.got_x);
        EXPECT_EQ(r.dx, c.got_y);
        r = m.call(6, 0);
        EXPECT_EQ(r.cx, c.got_x);
        EXPECT_EQ(r.dx, c.got_y);
    }
}

TEST(mouse_reset, no_pointer_answers_0) {
    headless::Options options;
    options.mouse = false;
    Mouse m(options);
    m.set_mode(0x12);
    EXPECT_EQ(m.call(0).ax, 0);
    m.call(1);
    EXPECT_FALSE(m.m().mouse_cursor_shown());
}

TEST(mouse_cursor, shows_only_at_counter_0_and_never_above) {
    Mouse m;
    m.set_mode(0x12);
    m.call(0);
    EXPECT_FALSE(m.m().mouse_cursor_shown());  // reset hides (-1)
    m.call(1);
    EXPECT_TRUE(m.m().mouse_cursor_shown());
    m.call(1);  // stays at 0
    m.call(2);
    EXPECT_FALSE(m.m().mouse_cursor_shown());
    m.call(2);
    m.call(1);
    EXPECT_FALSE(m.m().mouse_cursor_shown());  // -2 + 1
    m.call(1);
    EXPECT_TRUE(m.m().mouse_cursor_shown());
    m.call(0);
    EXPECT_FALSE(m.m().mouse_cursor_shown());
}

TEST(mouse_buttons, press_and_release_data_count_and_clear) {
    Mouse m;
    m.set_mode(0x12);
    m.call(0);
    m.m().mouse_move(100, 50);
    m.m().mouse_button(0, true);
    m.m().mouse_move(110, 60);
    m.m().mouse_button(0, false);
    m.m().mouse_button(0, true);  // second press, held
    m.m().mouse_move(200, 70);
    m.m().mouse_button(1, true);
    m.m().mouse_button(1, true);  // no change: not counted

    EXPECT_EQ(m.call(3).bx, 3);  // both held
    Registers r = m.call(5, 0);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 110);  // the last press
    EXPECT_EQ(r.dx, 60);
    EXPECT_EQ(r.ax, 3);             // buttons now
    EXPECT_EQ(m.call(5, 0).bx, 0);  // cleared by the read
    r = m.call(6, 0);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 110);
    EXPECT_EQ(r.dx, 60);
    EXPECT_EQ(m.call(6, 0).bx, 0);
    r = m.call(5, 1);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 200);
    EXPECT_EQ(m.call(6, 1).bx, 0);
    EXPECT_EQ(m.call(5, 7).bx, 0);  // no such button
    EXPECT_FALSE(m.m().mouse_events_waiting());

    m.m().mouse_button(1, false);
    EXPECT_TRUE(m.m().mouse_events_waiting());
    m.call(0);  // reset clears the counters
    EXPECT_FALSE(m.m().mouse_events_waiting());
}

TEST(mouse_position, a_mode_set_gives_the_driver_the_new_range) {
    Mouse m;
    m.set_mode(0x5F);
    m.m().mouse_move(1000, 700);
    EXPECT_EQ(m.call(3).cx, 1000);
    EXPECT_EQ(m.call(3).dx, 700);
    m.set_mode(0x12);  // the position is clipped into the smaller screen
    EXPECT_EQ(m.call(3).cx, 639);
    EXPECT_EQ(m.call(3).dx, 479);
}

TEST(mouse_position, mode_13h_reports_x_doubled) {
    Mouse m;
    m.set_mode(0x13);
    m.call(0);
    m.call(4, 0, 638, 199);
    const Registers r = m.call(3);
    EXPECT_EQ(r.cx, 638);
    EXPECT_EQ(r.dx, 199);
}

TEST(mouse_motion, counters_hold_host_moves_in_mickeys_until_read) {
    Mouse m;
    m.set_mode(0x12);
    m.call(0);  // centred at (320, 240)
    const struct {
        int to_x, to_y;  // a host move
        bool placed;     // by the program (function 4) instead
        int16_t cx, cy;  // the counters read after it
    } steps[] = {
        {330, 240, false, 10, 0},   // 8 mickeys per 8 pixels across
        {330, 235, false, 0, -10},  // 16 per 8 down
        {320, 250, false, -10, 30},
        {100, 100, true, 0, 0},      // the program's own placement is no motion
        {-50, 100, false, -100, 0},  // clipped at the edge: what the pointer moved
        {0, 100, false, 0, 0},       // no move at all
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.to_x << "," << s.to_y);
        if (s.placed) {
            m.call(4, 0, static_cast<uint16_t>(s.to_x), static_cast<uint16_t>(s.to_y));
        } else {
            m.m().mouse_move(s.to_x, s.to_y);
        }
        const Registers r = m.call(0x0B);
        EXPECT_EQ(static_cast<int16_t>(r.cx), s.cx);
        EXPECT_EQ(static_cast<int16_t>(r.dx), s.cy);
        EXPECT_EQ(m.call(0x0B).cx, 0) << "a read clears the counters";
    }
    // Far moves add up to the 16-bit counters' ends, never round them.
    for (int i = 0; i < 100; ++i) {
        m.call(4, 0, 0, 0);
        m.m().mouse_move(639, 479);
    }
    const Registers far = m.call(0x0B);
    EXPECT_EQ(static_cast<int16_t>(far.cx), 32767);
    EXPECT_EQ(static_cast<int16_t>(far.dx), 32767);
}

TEST(mouse_motion, is_waiting_only_for_a_program_that_reads_it) {
    Mouse m;
    m.set_mode(0x12);
    m.call(0);
    m.m().mouse_move(10, 10);
    EXPECT_FALSE(m.m().mouse_motion_waiting()) << "a program that never asked for motion";
    EXPECT_FALSE(m.m().mouse_events_waiting()) << "motion is no press or release";
    m.call(0x0B);
    EXPECT_FALSE(m.m().mouse_motion_waiting());
    m.m().mouse_move(20, 10);
    EXPECT_TRUE(m.m().mouse_motion_waiting());
    m.call(0x0B);
    EXPECT_FALSE(m.m().mouse_motion_waiting());
    m.m().mouse_move(30, 10);
    m.call(0);  // a reset clears the counters, forgets that motion was read, centres
    m.m().mouse_move(330, 240);
    EXPECT_FALSE(m.m().mouse_motion_waiting());
    EXPECT_EQ(m.call(0x0B).cx, 10);
}

}  // namespace
