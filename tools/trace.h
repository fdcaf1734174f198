// The library's stroke text, traced instead of drawn: the strokes a program's
// put_stroke_text would draw, in world units, for vector files and plotters,
// and the same text drawn on the headless machine for pictures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/font.h"

namespace headless {
class HeadlessPC;
}

namespace kit {

// One stroke as the library draws it, from point B to point A.
struct Segment {
    double x0, y0, x1, y1;
};

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(double x, double y);
    void add(const Segment& s) {
        add(s.x0, s.y0);
        add(s.x1, s.y1);
    }
};

// The stroke text's settings: set_stroke_size, set_stroke_angle and the text
// direction (0 leftward, 1 rightward, 2 upward, 3 downward).
struct TextStyle {
    float width = 1, height = 1;
    float angle = 0;
    uint16_t direction = 1;
};

// A headless machine with `font` in the library's font area. One at a time.
class StrokeMachine {
  public:
    explicit StrokeMachine(const Words& font);
    ~StrokeMachine();
    StrokeMachine(const StrokeMachine&) = delete;
    StrokeMachine& operator=(const StrokeMachine&) = delete;

    // Sets the stroke text up as a program would: size, then position, then
    // angle, then direction.
    void place(const TextStyle& style, float x, float y);
    // The strokes put_stroke_text(s) would draw from the current position
    // (which moves on as it would). `s` ends at its first zero byte.
    void trace(const std::string& s, std::vector<Segment>& out);
    // The strokes of one glyph with its grid origin at (x, y): code 0 too,
    // which a string cannot carry.
    void trace_glyph(uint8_t code, float x, float y, std::vector<Segment>& out);

    // Starts a graphics mode (the library's default fonts must be found, as
    // for any program) and puts `font` back in place of the default stroke
    // font. False when the mode cannot be started.
    bool start_graphics(uint8_t mode_type);
    headless::HeadlessPC& pc() { return *pc_; }

  private:
    void load_font();
    Words font_;
    std::unique_ptr<headless::HeadlessPC> pc_;
};

}  // namespace kit
