// A sequence of library calls decoded from the input: mode sets of any
// ModeType, clip, window and settings changes, every shape, fill and text
// call, palette and display-start calls, block copies and images, all with
// any coordinates. After every call the harness checks that nothing outside
// ClipRect (or off the virtual screen) changed while clipping was on, that
// calls which must not draw left video memory alone, and that no slot did
// more work than video memory can hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace {

using fuzz::Bytes;
using fuzz::Effect;
using fuzz::Session;

constexpr int MAX_CALLS = 48;        // calls per input
constexpr uint16_t MAX_POINTS = 64;  // vertices of a polyline or polygon
constexpr size_t MAX_TEXT = 24;      // characters of a string
constexpr uint16_t MAX_SCROLL = 40;  // pixels (frames) of a scroll

// The most slot calls of a polygon of `count` vertices: a span per pair of
// its (at most 400) edges on each of at most 65,536 lines.
uint64_t polygon_slot_calls(uint16_t count) {
    // Halving the edge count gives the spans per line, and the added 1 covers the odd edge and
    // keeps the limit above zero. A count of 3 gives 65,536 x (1 + 1) = 131,072 slot calls, and a
    // count of 0 still gives 65,536.
    const uint64_t edges = std::min<uint64_t>(count, MAX_POLYGON_EDGES);
    return 65536 * (edges / 2 + 1);
}

// The most slot calls of a seed fill: a move that notes no point continues a
// horizontal run, so each of the at most MAX_BOUNDARY_POINTS points follows
// at most a row of the clip box's moves; each move tries at most 7
// neighbours; a scan and a fill per pair of points.
uint64_t seed_fill_slot_calls() {
    // The box is cut to the virtual screen the way Session::begin cuts it. With clip_x0 = -5,
    // clip_x1 = 700 and virtual_max_x = 639 the width is 639 - 0 + 1 = 640.
    const int64_t width = int64_t{std::min(GraphState.clip_x1, GraphState.virtual_max_x)} -
                          std::max<int16_t>(GraphState.clip_x0, 0) + 1;
    // A clip box wholly off the screen gives a negative width. It has to become 0 before the cast,
    // because as an unsigned number it would turn into a huge limit that no fill could exceed.
    const uint64_t row = static_cast<uint64_t>(std::max<int64_t>(width, 0)) + 4;
    return 8 * (MAX_BOUNDARY_POINTS + 2) * row + 2 * MAX_BOUNDARY_POINTS + 16;
}

// A filled ImageBuffer as large as any driver reads: 5 bytes of header and
// four planes of 256 KB.
std::vector<uint8_t>& image_buffer() {
    // The buffer is static so that put_image in case 36 finds the image that get_image left in
    // case 35. It starts as all zeros.
    static std::vector<uint8_t> buffer(5 + VIDEO_MEMORY_BYTES);
    return buffer;
}

void points(Bytes& in, uint16_t& count, std::vector<int16_t>& xs, std::vector<int16_t>& ys) {
    // The remainder gives 0 to 64, so empty and one-point shapes occur too: a byte of 200 gives 5.
    // Once the input runs out each further coordinate is -8, which is what coord makes of a 0
    // byte.
    count = static_cast<uint16_t>(in.u8() % (MAX_POINTS + 1));
    xs.resize(count);
    ys.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        xs[i] = in.coord();
        ys[i] = in.coord();
    }
}

// The counterpart of points for world coordinates. The values may be NaN or infinite, and after
// the end of the input each one is -32.0, from real's reading of a 0 byte.
void real_points(Bytes& in, uint16_t& count, std::vector<float>& xs, std::vector<float>& ys) {
    count = static_cast<uint16_t>(in.u8() % (MAX_POINTS + 1));
    xs.resize(count);
    ys.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        xs[i] = in.real();
        ys[i] = in.real();
    }
}

// Decodes one operation from the input and carries it out. The first byte modulo 40 picks the
// case, and the case reads as many further bytes as it needs. Calls that draw or touch the
// hardware go through Session::run with the effect and slot limit that fit their arguments; plain
// settings are stored directly and show their effect in a later call. Changing the number or order
// of the cases, or the bytes a case reads, gives saved inputs another meaning.
void one_call(Session& s, Bytes& in) {
    // Going through this table means that only these four values are ever stored in write_op,
    // whatever the input byte holds.
    constexpr WriteOp OPS[] = {WRITE_REPLACE, WRITE_AND, WRITE_OR, WRITE_XOR};
    const uint8_t op = in.u8();
    switch (op % 40) {
        case 0:
            s.mode_set(in.u8(), in.u8());
            break;
        case 1: {
            // The corners are passed on unsorted, so reversed, empty and off-screen boxes reach
            // set_clip. Separate declarators are evaluated in order, which fixes the input byte
            // each value comes from.
            const int16_t x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
            s.run("set_clip", Effect::none, 0, [&] { set_clip(y1, x1, y0, x0); });
            break;
        }
        case 2:
            // This takes effect at the next Session::begin, which reads the flag. While it is 0,
            // calls run as Effect::clipped are checked for their work only, not for the pixels
            // they change.
            GraphState.clip_enabled = in.u8() & 1;
            break;
        case 3:
            GraphState.write_op = OPS[in.u8() & 3];
            // begin_draw goes through the driver table after write_op is stored, so it uses up the
            // one slot call allowed here.
            s.run("begin_draw", Effect::none, 1, [] { GraphState.driver.begin_draw(); });
            break;
        case 4:
            GraphState.colour = in.u8();
            GraphState.fill_colour = in.u8();
            GraphState.text_colour = in.u8();
            stroke_colour = in.u8();
            break;
        case 5: {
            const uint8_t colour = in.u8(), aux = in.u8(), row = in.u8();
            uint8_t pattern[8];
            for (uint8_t& b : pattern)
                b = in.u8();
            set_fill(colour, aux, row, pattern);
            break;
        }
        case 6:
            GraphState.line_style = in.u8();
            GraphState.ellipse_style = in.u8();
            break;
        case 7: {
            const float x0 = in.real(), y0 = in.real(), x1 = in.real(), y1 = in.real();
            // The bounds may be equal, reversed, NaN or infinite, so set_window also meets windows
            // without a usable width or height.
            s.run("set_window", Effect::none, 0, [&] { set_window(x0, y0, x1, y1); });
            break;
        }
        case 8: {
            const int16_t x = in.coord(), y = in.coord();
            s.run("put_pixel", Effect::clipped, 1, [&] { GraphState.driver.put_pixel(x, y); });
            break;
        }
        case 9: {
            const int16_t x1 = in.coord(), y1 = in.coord(), x2 = in.coord(), y2 = in.coord();
            s.run("draw_line", Effect::clipped, 1,
                  [&] { GraphState.driver.draw_line(x1, y1, x2, y2); });
            break;
        }
        case 10: {
            const int16_t x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
            // The limit of four is one slot call for each side.
            s.run("draw_rectangle", Effect::clipped, 4, [&] { draw_rectangle(x0, y0, x1, y1); });
            break;
        }
        case 11: {
            uint16_t count;
            std::vector<int16_t> xs, ys;
            points(in, count, xs, ys);
            // A polyline of n points has n - 1 segments, so n slot calls are enough, and the
            // maximum with 1 leaves room for a count of 0. With no points data() may be null, so
            // the library must look at the count before it reads.
            s.run("draw_polyline", Effect::clipped, std::max<uint16_t>(count, 1),
                  [&] { draw_polyline(count, xs.data(), ys.data()); });
            break;
        }
        case 12: {
            const int16_t cx = in.coord(), cy = in.coord(), rx = in.coord(), ry = in.coord();
            // Each step of the outline moves one of x (up to |rx|) and y (down
            // from |ry|) and plots at most its four mirror images.
            const uint64_t steps = std::abs(int32_t{rx}) + std::abs(int32_t{ry}) + 2;
            // With rx = -100 and ry = 50 there are 100 + 50 + 2 = 152 steps and a limit of 608
            // slot calls. Widening to 32 bits comes before abs because the magnitude of -32768
            // does not fit in 16 bits.
            s.run("draw_ellipse", Effect::clipped, 4 * steps,
                  [&] { draw_ellipse(cx, cy, rx, ry); });
            break;
        }
        case 13: {
            const int16_t x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
            s.run("fill_rect", Effect::clipped, 1,
                  [&] { GraphState.driver.fill_rect(x0, y0, x1, y1); });
            break;
        }
        case 14: {
            uint16_t count;
            std::vector<int16_t> xs, ys;
            points(in, count, xs, ys);
            s.run("fill_polygon", Effect::clipped, polygon_slot_calls(count),
                  [&] { fill_polygon(count, xs.data(), ys.data()); });
            break;
        }
        case 15: {
            uint16_t count;
            std::vector<float> xs, ys;
            real_points(in, count, xs, ys);
            // The limit depends on the vertex count alone, so the one for integer polygons holds
            // here whatever the window makes of the coordinates.
            s.run("fill_polygon_world", Effect::clipped, polygon_slot_calls(count),
                  [&] { fill_polygon_world(count, xs.data(), ys.data()); });
            break;
        }
        case 16: {
            uint16_t count;
            std::vector<float> xs, ys;
            real_points(in, count, xs, ys);
            s.run("draw_polyline_world", Effect::clipped, std::max<uint16_t>(count, 1),
                  [&] { draw_polyline_world(count, xs.data(), ys.data()); });
            break;
        }
        case 17: {
            const int16_t x = in.coord(), y = in.coord();
            const uint16_t border = in.u8();
            // seed_fill_slot_calls is evaluated before the fill starts, so the limit belongs to
            // the clip box and virtual screen that the fill begins with.
            s.run("seed_fill", Effect::clipped, seed_fill_slot_calls(),
                  [&] { seed_fill(x, y, border); });
            break;
        }
        case 18: {
            const int16_t x = in.coord(), y = in.coord();
            const std::string text = in.text(MAX_TEXT);
            // One slot call is allowed per character, and none for an empty string. Bytes::text
            // never returns a 0 byte, so c_str() hands over as many characters as size() counts.
            s.run("put_text", Effect::clipped, text.size(), [&] {
                set_text_position(x, y);
                put_text(text.c_str());
            });
            break;
        }
        case 19:
            set_text_scale(in.u8(), in.u8());
            break;
        case 20:
            text_direction = in.u8() % 5;  // 4: any other value, taken as rightward
            break;
        case 21: {
            const float x = in.real(), y = in.real();
            const std::string text = in.text(MAX_TEXT);
            // Each character may make up to 24 slot calls, so a string of 5 has a limit of 120.
            s.run("put_stroke_text", Effect::clipped, 24 * text.size(), [&] {
                set_stroke_position(x, y);
                put_stroke_text(text.c_str());
            });
            break;
        }
        case 22: {
            const float w = in.real(), h = in.real(), angle = in.real();
            // Size and angle are only set here and are used by a later put_stroke_text. They may
            // be zero, negative, NaN or infinite.
            set_stroke_size(w, h);
            set_stroke_angle(angle);
            break;
        }
        case 23: {
            // The code is any signed 16-bit value, so draw_char also gets negative codes and codes
            // above 255.
            const int16_t code = static_cast<int16_t>(in.u16()), x = in.coord(), y = in.coord();
            s.run("draw_char", Effect::clipped, 1,
                  [&] { GraphState.driver.draw_char(code, x, y); });
            break;
        }
        case 24:
            // Clearing is not bound by ClipRect. Effect::virtual_screen makes the harness compare
            // against the whole virtual screen, even while clipping is switched off.
            s.run("clear_screen", Effect::virtual_screen, 3, [] { clear_screen(); });
            break;
        case 25: {
            const uint8_t reg = in.u8(), value = in.u8();
            // The register number is passed on as it comes, from 0 to 255. The value read back is
            // dropped, since the check concerns only video memory and the amount of work.
            s.run("set_palette_register", Effect::none, 0, [&] {
                set_palette_register(reg, value);
                (void)get_palette_register(reg);
            });
            break;
        }
        case 26: {
            uint8_t table[17];
            for (uint8_t& b : table)
                b = in.u8();
            s.run("set_all_palette_registers", Effect::none, 0, [&] {
                set_all_palette_registers(table);
                get_all_palette_registers(table);
            });
            break;
        }
        case 27: {
            const uint16_t first = in.u16(), count = in.u16();
            // The table has 256 entries while first and count are any 16-bit values, so the block
            // calls must limit the count themselves to stay inside it. Filling it takes up to 768
            // input bytes, and entries past the end of the input are 0.
            std::vector<RGBTriple> table(256);
            for (RGBTriple& t : table)
                t = {in.u8(), in.u8(), in.u8()};
            s.run("set_dac_block", Effect::none, 0, [&] {
                set_dac_block(first, count, table.data());
                get_dac_block(first, count, table.data());
                set_dac_register(&table[0], first);
                uint8_t back[3];
                get_dac_register(back, first);
            });
            break;
        }
        case 28: {
            const uint8_t page = in.u8();
            const uint16_t first = in.u16(), count = in.u16();
            const uint8_t disable = in.u8();
            s.run("palette services", Effect::none, 0, [&] {
                select_colour_page(page);
                sum_to_grey(first, count);
                set_default_palette_loading(disable);
            });
            break;
        }
        case 29: {
            const int16_t x = in.coord(), y = in.coord();
            s.run("set_start", Effect::none, 0, [&] { set_start(x, y); });
            break;
        }
        case 30: {
            // A scroll may make no slot call, so all its port accesses have to fit in the one
            // SLOT_WORK that Session::end grants on top. Keeping the count to 0 to 40 bounds the
            // waiting this adds up to.
            const uint16_t count = in.u8() % (MAX_SCROLL + 1), direction = in.u8() % 5;
            s.run("scroll_screen", Effect::none, 0, [&] { scroll_screen(count, direction); });
            break;
        }
        case 31: {
            const uint16_t line = in.u16();
            s.run("set_split_line", Effect::none, 0, [&] { set_split_line(line); });
            break;
        }
        case 32: {
            // The remainder limits the width to 0 to 299, with 0 included on purpose of range: the
            // setter has to cope with it.
            const uint16_t width = in.u16() % 300;
            s.run("set_line_width", Effect::none, 0, [&] { set_line_width(width); });
            break;
        }
        case 33:
        case 34: {
            const int16_t x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
            const int16_t dx = in.coord(), dy = in.coord();
            const bool reverse = op % 40 == 34;
            // Block copies are not clipped, so no pixels are compared and only the work is
            // checked. The function pointer is taken from the table, so the copy still passes
            // through the checking slot.
            s.run(reverse ? "copy_block_reverse" : "copy_block", Effect::any, 1, [&] {
                (reverse ? GraphState.driver.copy_block_reverse : GraphState.driver.copy_block)(
                    x0, y0, x1, y1, dx, dy);
            });
            break;
        }
        case 35: {
            const int16_t x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
            // The buffer holds the header and all of video memory, so even the largest image fits.
            // Taking an image must leave video memory as it was.
            s.run("get_image", Effect::none, 1,
                  [&] { GraphState.driver.get_image(x0, y0, x1, y1, image_buffer().data()); });
            break;
        }
        case 36: {
            // The image taken last (or one whose header comes from the input).
            std::vector<uint8_t>& image = image_buffer();
            // An odd byte replaces the five header bytes with input, so the header need not match
            // the data behind it. An even byte keeps the header that the last get_image or an
            // earlier case 36 left.
            if (in.u8() & 1) {
                for (int i = 0; i < 5; ++i)
                    image[static_cast<size_t>(i)] = in.u8();
            }
            const int16_t x = in.coord(), y = in.coord();
            s.run("put_image", Effect::any, 1,
                  [&] { GraphState.driver.put_image(x, y, image.data()); });
            break;
        }
        case 37: {
            const int16_t x = in.coord(), y = in.coord();
            const uint16_t border = in.u8();
            // Two slot calls are allowed, one for each of the two reads. Their results are dropped
            // because only their side effects and work are checked.
            s.run("get_pixel and scan_border", Effect::none, 2, [&] {
                (void)GraphState.driver.get_pixel(x, y);
                (void)GraphState.driver.scan_border(x, y, border);
            });
            break;
        }
        case 38: {
            const float cx = in.real(), cy = in.real(), rx = in.real(), ry = in.real();
            const float start = in.real(), end = in.real();
            const uint16_t n = static_cast<uint16_t>(in.u8() % (MAX_POINTS + 1));
            // The arrays have at least two entries even when n is 0 or 1, so their pointers are
            // valid, while ellipse_arc_points is still given the true n.
            std::vector<float> xs(std::max<uint16_t>(n, 2)), ys(xs.size());
            const uint16_t made =
                ellipse_arc_points(cx, cy, rx, ry, start, end, xs.data(), ys.data(), n);
            // Computing the points happens outside the check; only drawing them is run, with a
            // limit from the number of points actually made.
            s.run("arc", Effect::clipped, std::max<uint16_t>(made, 1),
                  [&] { draw_polyline_world(made, xs.data(), ys.data()); });
            break;
        }
        // Only remainder 39 arrives here. The angle is any signed 16-bit value, not just a
        // multiple of 90.
        default: {
            const int16_t angle = static_cast<int16_t>(in.u16());
            s.run("rotate_font", Effect::none, 0, [&] { rotate_font(angle); });
            break;
        }
    }
}

}  // namespace

// The first byte picks the starting mode and the rest becomes calls. A new Session for each input
// puts the library's globals back to their starting values. An empty input sets mode 0 and makes
// no call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    Session session(in.u8());
    // The input is tested for its end only between calls. A call that runs out halfway still takes
    // place, with 0 for each missing byte.
    for (int i = 0; i < MAX_CALLS && !in.empty(); ++i)
        one_call(session, in);
    return 0;
}
