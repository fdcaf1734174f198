/*
 * Captures the lines of the graphics library's stroke text as segments, with the library running
 * on a headless PC. The constructor copies the font into that machine's font buffer, place sets
 * the text state, and the trace methods pass collect to the library as the callback that receives
 * the lines. Segments are appended to the caller's vector, so several calls can build up one
 * drawing.
 */
#include "tools/trace.h"

#include <algorithm>

#include "graphics/core/graphics.h"
#include "hosts/headless/headless.h"

namespace kit {

namespace {

void collect(void* context, const float* xs, const float* ys, float origin_x, float origin_y) {
    auto& out = *static_cast<std::vector<Segment>*>(context);
    // As the window mapping forms them: offset + origin in double precision.
    out.push_back({static_cast<double>(xs[0]) + origin_x, static_cast<double>(ys[0]) + origin_y,
                   static_cast<double>(xs[1]) + origin_x, static_cast<double>(ys[1]) + origin_y});
}

}  // namespace

// The first point sets both corners, so the box never stretches to the origin: (5,7) then (3,9)
// gives x 3 to 5, y 7 to 9.
void Box::add(double x, double y) {
    if (empty) {
        x0 = x1 = x;
        y0 = y1 = y;
        empty = false;
        return;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
}

StrokeMachine::StrokeMachine(const Words& font)
    : font_(font), pc_(std::make_unique<headless::HeadlessPC>()) {
    load_font();
}

// Defined here because deleting pc_ needs the complete HeadlessPC type.
StrokeMachine::~StrokeMachine() = default;

void StrokeMachine::load_font() {
    const fnt_text::Bytes bytes = fnt_text::bytes_from_words(font_);
    const dos::FarPtr area = font_buffer();
    dos::copy_to_far(area.segment, area.offset, bytes.data(), bytes.size());
}

void StrokeMachine::place(const TextStyle& style, float x, float y) {
    // Size and position are set at angle 0, so neither call sees an angle left from earlier text.
    set_stroke_angle(0);
    set_stroke_size(style.width, style.height);
    set_stroke_position(x, y);
    set_stroke_angle(style.angle);
    text_direction = style.direction;
}

void StrokeMachine::trace(const std::string& s, std::vector<Segment>& out) {
    trace_stroke_text(s.c_str(), collect, &out);
}

void StrokeMachine::trace_glyph(uint8_t code, float x, float y, std::vector<Segment>& out) {
    char_x = x;
    char_y = y;
    trace_stroke_glyph(code, collect, &out);
}

bool StrokeMachine::start_graphics(uint8_t mode_type) {
    if (graphics_init(mode_type, 0) == 0) return false;
    // Puts the font into the buffer again once the mode is set; a failed start returns before
    // this.
    load_font();
    return true;
}

}  // namespace kit
