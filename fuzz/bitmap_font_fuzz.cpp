// A bitmap font from the input: loaded with a height taken from the input's
// length, then every glyph drawn at several scales, in every direction and
// across the edges of the screen, each call checked by the harness.
#include <cstdint>
#include <string>

#include "fuzz/harness.h"

namespace {

struct Style {
    uint8_t hscale, vscale;
    uint16_t direction;
};
constexpr Style STYLES[] = {{1, 1, 1}, {2, 3, 0}, {7, 1, 3}, {1, 9, 2}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto height = static_cast<uint16_t>(size % 18);  // 0 and 17 are refused
    fuzz::Session session(static_cast<uint8_t>(size / 18));
    const std::string path = fuzz::write_temp_file("font.fnt", data, size);
    int loaded = -1;
    session.run("load_bitmap_font", fuzz::Effect::none, 0,
                [&] { loaded = load_bitmap_font(path.c_str(), height); });
    const int expected = height == 0 || height > 16 ? 2 : 0;
    if (loaded != expected) {
        fuzz::fail("load_bitmap_font of height " + std::to_string(height) + " returned " +
                   std::to_string(loaded));
    }
    session.run("rotate_font", fuzz::Effect::none, 0, [] { rotate_font(90); });

    std::string all;  // glyphs 1..255; glyph 0 ends a string, so it goes alone
    for (int code = 1; code < 256; ++code)
        all += static_cast<char>(code);
    for (const Style& s : STYLES) {
        set_text_scale(s.hscale, s.vscale);
        text_direction = s.direction;
        const int16_t x = GraphState.max_x - 20, y = GraphState.max_y - 20;
        session.run("put_text", fuzz::Effect::clipped, all.size(), [&] {
            set_text_position(x, y);
            put_text(all.c_str());
        });
        session.run("draw_char", fuzz::Effect::clipped, 1,
                    [&] { GraphState.driver.draw_char(0, x, y); });
    }
    return 0;
}
