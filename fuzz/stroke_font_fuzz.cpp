// A stroke font from the input: loaded as an FNT file (of any length), then
// every glyph drawn at several sizes and angles, each call checked by the
// harness (clipped to the screen, bounded work).
#include <cstdint>
#include <string>

#include "fuzz/harness.h"

namespace {

struct Style {
    float width, height, angle;
};
// Unit size, stretched and turned, far larger than the screen, mirrored.
constexpr Style STYLES[] = {{1, 1, 0}, {2.5f, 1.5f, 30}, {45, 45, 90}, {-3, 0.5f, 215}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Session session(static_cast<uint8_t>(size));
    const std::string path = fuzz::write_temp_file("font.fnt", data, size);
    int loaded = -1;
    session.run("load_stroke_font", fuzz::Effect::none, 0,
                [&] { loaded = load_stroke_font(path.c_str()); });
    // A file that opens and reads to its end loads, however short.
    if (loaded != 0) fuzz::fail("load_stroke_font returned " + std::to_string(loaded));

    std::string all;  // glyphs 1..127; glyph 0 ends a string, so it goes alone
    for (int code = 1; code < 128; ++code)
        all += static_cast<char>(code);
    for (const Style& s : STYLES) {
        set_stroke_size(s.width, s.height);
        set_stroke_angle(s.angle);
        session.run("put_stroke_text", fuzz::Effect::clipped, 24 * all.size(), [&] {
            set_stroke_position(-20, static_cast<float>(GraphState.max_y >> 1));
            put_stroke_text(all.c_str());
        });
        session.run("draw_stroke_glyph", fuzz::Effect::clipped, 24, [&] {
            char_x = 100;
            char_y = 100;
            draw_stroke_glyph(0);
        });
    }
    return 0;
}
