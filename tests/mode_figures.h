// Figure tests on the emulated PC: the same drawing in a planar and a packed
// ModeType must give the same picture, since the shapes and fills reach the
// screen only through the DriverTable.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace figure {

constexpr uint8_t PLANAR_MODE = 1;  // 640 x 480, 16 colours
constexpr uint8_t PACKED_MODE = 4;  // 640 x 480, 256 colours

// What the scan-out shows for colour 0 and for colour 15 in both modes.
constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// A machine in one ModeType with the drawing settings at known values
// (GraphState outlives every machine, so each screen puts it back).
class ModeScreen {
  public:
    explicit ModeScreen(uint8_t mode_type) {
        saved_ = GraphState;
        graphics_init(mode_type, 0);
        GraphState.clip_enabled = 1;
        GraphState.write_op = WRITE_REPLACE;
        GraphState.driver.begin_draw();
        GraphState.colour = 15;
        GraphState.fill_colour = 9;
        GraphState.pattern_row = 0;
        std::memset(GraphState.fill_pattern, 0xFF, sizeof GraphState.fill_pattern);
        GraphState.line_style = 0xFF;
        GraphState.ellipse_style = 0xFF;
    }
    ~ModeScreen() { GraphState = saved_; }
    ModeScreen(const ModeScreen&) = delete;
    ModeScreen& operator=(const ModeScreen&) = delete;

    pc::Frame frame() { return pc_.frame(); }
    void set_write_op(uint8_t op) {
        GraphState.write_op = op;
        GraphState.driver.begin_draw();
    }

  private:
    headless::HeadlessPC pc_;
    GraphStateRecord saved_;
};

inline uint32_t at(const pc::Frame& f, int x, int y) {
    return f.pixels[static_cast<size_t>(y) * f.width + x];
}

// Counts the pixels of the frame that have the given colour.
inline int count_colour(const pc::Frame& f, uint32_t colour) {
    int n = 0;
    for (uint32_t p : f.pixels)
        n += p == colour;
    return n;
}

// Draws with `draw` in the planar and in the packed ModeType and expects the
// two pictures to be equal pixel for pixel (writing both PNGs when not).
// Returns the planar picture for further checks.
inline pc::Frame same_in_planar_and_packed(const std::string& name,
                                           const std::function<void()>& draw) {
    pc::Frame planar, packed;
    {
        ModeScreen screen(PLANAR_MODE);
        draw();
        planar = screen.frame();
    }
    {
        ModeScreen screen(PACKED_MODE);
        draw();
        packed = screen.frame();
    }
    EXPECT_EQ(planar.width, packed.width);
    EXPECT_EQ(planar.height, packed.height);
    int differing = 0;
    if (planar.pixels.size() == packed.pixels.size()) {
        for (size_t i = 0; i < planar.pixels.size(); ++i)
            differing += planar.pixels[i] != packed.pixels[i];
    }
    EXPECT_EQ(differing, 0) << name << ": planar and packed pictures differ";
    if (differing != 0 || planar.pixels.size() != packed.pixels.size()) {
        headless::save_test_picture(planar, name + "-planar");
        headless::save_test_picture(packed, name + "-packed");
    }
    return planar;
}

}  // namespace figure
