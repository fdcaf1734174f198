/*
 * Turns stroke text, or a sheet of the 128 glyphs, into PNG or SVG pictures. A layout step traces
 * the strokes, sizes the picture and chooses text positions in world units (y upward), then flips
 * the strokes to canvas rows (y downward). The PNG functions start a screen mode, place the text
 * at those same positions, let the graphics library draw through its global state and cut the
 * picture out of the screen's bottom-left corner. They therefore need the same request that the
 * layout was given. The SVG is built from the traced strokes and needs no screen.
 */
#include "tools/pictures.h"

#include <cmath>
#include <cstdio>

#include "graphics/core/graphics.h"
#include "hosts/headless/headless.h"

namespace kit {

namespace {

// Kept from smallest to largest, because mode_for returns the first that fits: 584 x 444 gets 640
// x 480, and 700 x 100 gets 800 x 600. The error text in start repeats the last size.
constexpr ScreenMode MODES[] = {{1, 640, 480}, {5, 800, 600}, {6, 1024, 768}};
constexpr uint8_t BLUE = 1, GREY = 7, WHITE = 15;

// The bottom-left width x height pixels of the screen: pictures are laid out
// with y = 0 of the world at their bottom row, as the default window puts
// world y = 0 at the screen's bottom row.
bool crop_png(StrokeMachine& m, int width, int height, std::vector<uint8_t>& png,
              std::string& error) {
    const pc::Frame screen = m.pc().frame();
    pc::Frame out;
    out.width = static_cast<uint16_t>(width);
    out.height = static_cast<uint16_t>(height);
    out.pixels.resize(static_cast<size_t>(width) * height);
    // Screen rows above the picture: 100 rows of a 480-row screen begin at row 380. The height
    // must not exceed the screen's, which start ensures by its choice of mode.
    const int top = screen.height - height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.pixels[static_cast<size_t>(y) * width + x] =
                screen.pixels[static_cast<size_t>(top + y) * screen.width + x];
        }
    }
    if (!headless::encode_png(out, png)) {
        error = "cannot encode the PNG";
        return false;
    }
    return true;
}

bool start(StrokeMachine& m, int width, int height, std::string& error) {
    const ScreenMode* mode = mode_for(width, height);
    if (mode == nullptr) {
        error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, larger than the largest screen (1024 x 768); draw it smaller, or "
                "write an SVG";
        return false;
    }
    if (!m.start_graphics(mode->mode_type)) {
        error =
            "the graphics library could not start: its default fonts v8x16.fnt and sdflt.fnt "
            "were not found (they are installed with the programs)";
        return false;
    }
    return true;
}

// Canvas coordinates of world points: x as is, y from the bottom row up.
void to_canvas(std::vector<Segment>& strokes, int height) {
    for (Segment& s : strokes) {
        // Height 100 sends y 0 to row 99 and y 99 to row 0. A second pass would undo the first, so
        // each layout flips once, after its last trace.
        s.y0 = (height - 1) - s.y0;
        s.y1 = (height - 1) - s.y1;
    }
}

}  // namespace

const ScreenMode* mode_for(int width, int height) {
    for (const ScreenMode& mode : MODES) {
        if (width <= mode.width && height <= mode.height) return &mode;
    }
    return nullptr;
}

bool lay_out_text(StrokeMachine& m, const std::string& text, const TextRequest& request,
                  Picture& picture, std::string& error) {
    std::vector<Segment> probe;
    // A trial trace at the origin finds the extent of the text; the real position can only be
    // chosen once that is known.
    m.place(request.style, 0, 0);
    m.trace(text, probe);
    Box box;
    for (const Segment& s : probe)
        box.add(s);
    if (box.empty) {
        error = "the text draws no strokes in this font";
        return false;
    }
    // Rounding outward to whole pixels makes the shift a whole number, so the strokes keep their
    // fractions of a pixel. Strokes from x -0.5 to 20.2 with margin 4 give bounds -1 and 21, width
    // 31 and position 5.
    const double x0 = std::floor(box.x0), x1 = std::ceil(box.x1);
    const double y0 = std::floor(box.y0), y1 = std::ceil(box.y1);
    picture.width = static_cast<int>(x1 - x0) + 1 + 2 * request.margin;
    picture.height = static_cast<int>(y1 - y0) + 1 + 2 * request.margin;
    // Moving the text position moves every stroke by the same amount.
    picture.position_x = static_cast<float>(request.margin - x0);
    picture.position_y = static_cast<float>(request.margin - y0);
    m.place(request.style, picture.position_x, picture.position_y);
    picture.strokes.clear();
    m.trace(text, picture.strokes);
    to_canvas(picture.strokes, picture.height);
    return true;
}

bool draw_text_png(StrokeMachine& m, const std::string& text, const TextRequest& request,
                   const Picture& picture, std::vector<uint8_t>& png, std::string& error) {
    if (!start(m, picture.width, picture.height, error)) return false;
    // The library computes the strokes afresh from the style and position; picture.strokes is not
    // read here.
    m.place(request.style, picture.position_x, picture.position_y);
    stroke_colour = request.colour;
    put_stroke_text(text.c_str());
    return crop_png(m, picture.width, picture.height, png, error);
}

bool lay_out_sheet(StrokeMachine& m, const SheetRequest& request, Sheet& sheet,
                   std::string& error) {
    // Written as a negated range so that a NaN size is refused as well.
    if (!(request.size >= 0.25f && request.size <= 16.0f)) {
        error = "the sheet's size must be 0.25 .. 16";
        return false;
    }
    const double size = request.size;
    // A cell: a 16-pixel label row over the glyph's 8 x 8 grid at `size`.
    const int glyph_px = static_cast<int>(std::ceil(8 * size));
    // At size 3 the glyph takes 24 pixels and a cell 36 x 52, so an untitled sheet is 584 x 424.
    // At size 16 it is 2248 pixels wide: the layout still succeeds and serves an SVG, but start
    // refuses the PNG.
    const int cell_w = std::max(glyph_px + 12, 28), cell_h = 18 + glyph_px + 10;
    const int top = request.title.empty() ? 4 : 24;
    sheet = Sheet{};
    sheet.glyphs.width = 16 * cell_w + 8;
    sheet.glyphs.height = top + 8 * cell_h + 4;
    TextStyle style;
    style.width = style.height = request.size;
    m.place(style, 0, 0);
    for (int c = 0; c < GLYPHS; ++c) {
        // The high hex digit of the code is the row, the low one the column: code 41 (hex) is in
        // row 4, column 1.
        const int cx = 4 + (c % 16) * cell_w, cy = top + (c / 16) * cell_h;
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        sheet.labels.push_back({cx + cell_w / 2 - 8, cy + 2, hex});
        // The grid centre (3.5, 3.5) of the sized glyph at the middle of the
        // space under the label; world y counts up from the bottom row.
        const double centre_x = cx + cell_w / 2.0;
        const double centre_y = cy + 18 + glyph_px / 2.0;
        const double origin_x = std::floor(centre_x - 3.5);
        // Flipped here because the origin is in world units while the cell is in canvas rows. For
        // code 0 at size 3, untitled, the centre (22, 34) gives origin (18, 385). The 3.5 is not
        // multiplied by the size.
        const double origin_y = std::floor((sheet.glyphs.height - 1) - centre_y - 3.5);
        sheet.cells.push_back({cx, cy, cx + cell_w - 1, cy + cell_h - 1,
                               static_cast<float>(origin_x), static_cast<float>(origin_y)});
        // Traced from the stored float origins, the same values draw_sheet_png hands to the
        // library, so both kinds of picture agree.
        m.trace_glyph(static_cast<uint8_t>(c), sheet.cells.back().origin_x,
                      sheet.cells.back().origin_y, sheet.glyphs.strokes);
    }
    to_canvas(sheet.glyphs.strokes, sheet.glyphs.height);
    return true;
}

bool draw_sheet_png(StrokeMachine& m, const SheetRequest& request, const Sheet& sheet,
                    std::vector<uint8_t>& png, std::string& error) {
    const int w = sheet.glyphs.width, h = sheet.glyphs.height;
    if (!start(m, w, h, error)) return false;
    // Frames, title and labels are in canvas rows and need this offset; glyph origins count from
    // the bottom row and do not. It must match the crop in crop_png, and is read after start
    // because it depends on the mode.
    const int top = GraphState.max_y + 1 - h;  // the picture's top row on the screen
    GraphState.colour = BLUE;
    for (const Sheet::Cell& c : sheet.cells) {
        draw_rectangle(static_cast<int16_t>(c.x0), static_cast<int16_t>(top + c.y0),
                       static_cast<int16_t>(c.x1), static_cast<int16_t>(top + c.y1));
    }
    GraphState.text_colour = GREY;
    if (!request.title.empty()) {
        set_text_position(4, static_cast<int16_t>(top + 4));
        put_text(request.title.c_str());
    }
    for (const Sheet::Label& l : sheet.labels) {
        set_text_position(static_cast<int16_t>(l.x), static_cast<int16_t>(top + l.y));
        put_text(l.text.c_str());
    }
    // The glyphs as the stroke text draws them, at the origins the layout chose.
    TextStyle style;
    style.width = style.height = request.size;
    // Sets the style for all glyphs; the position given here is replaced before each one is drawn.
    m.place(style, 0, 0);
    GraphState.colour = WHITE;
    for (size_t c = 0; c < sheet.cells.size(); ++c) {
        char_x = sheet.cells[c].origin_x;
        char_y = sheet.cells[c].origin_y;
        draw_stroke_glyph(static_cast<uint8_t>(c));
    }
    return crop_png(m, w, h, png, error);
}

std::string sheet_svg(const Sheet& sheet, const std::string& title) {
    std::string extra = " <g fill=\"none\" stroke=\"#99c\" stroke-width=\"0.5\">\n";
    for (const Sheet::Cell& c : sheet.cells) {
        // The half pixel puts the outline on pixel centres: a cell from 4 to 39 becomes a
        // rectangle from 4.5 to 39.5, so the width is the plain difference without + 1.
        extra += "  <rect x=\"" + number(c.x0 + 0.5) + "\" y=\"" + number(c.y0 + 0.5) +
                 "\" width=\"" + number(c.x1 - c.x0) + "\" height=\"" + number(c.y1 - c.y0) +
                 "\"/>\n";
    }
    extra += " </g>\n <g font-family=\"monospace\" font-size=\"12\" fill=\"#555\">\n";
    if (!title.empty()) extra += "  <text x=\"4\" y=\"16\">" + xml_text(title) + "</text>\n";
    for (const Sheet::Label& l : sheet.labels) {
        // SVG places text by its baseline, so 12 is added to the label's top. The hexadecimal
        // digits need no escaping, unlike the title.
        extra += "  <text x=\"" + number(l.x) + "\" y=\"" + number(l.y + 12) + "\">" + l.text +
                 "</text>\n";
    }
    extra += " </g>\n";
    SvgPage page;
    page.width = sheet.glyphs.width;
    page.height = sheet.glyphs.height;
    page.title = title;
    return svg_document(page, sheet.glyphs.strokes, extra);
}

}  // namespace kit
