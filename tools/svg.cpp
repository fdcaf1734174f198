/*
 * Turns line segments into SVG text, either as a whole drawing or as a font with one glyph element
 * per character code. Both writers send their strokes through path_data, which joins touching
 * segments and formats each coordinate with number, and both pass caller-supplied names or titles
 * through xml_text. The functions share no state and build their results as strings, leaving it to
 * the caller to write them out. Drawings keep y downward, while the font moves its strokes to the
 * baseline with y upward.
 */
#include "tools/svg.h"

#include <cmath>
#include <cstdio>

#include "tools/cp437.h"

namespace kit {

std::string number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        // Runs only when there is a decimal point, so it stops there at the latest and the zeros
        // of a whole number survive. With four decimals, 2.5000 becomes 2.5 and 3.0000 becomes 3.
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative value such as -0.00001 prints as -0.0000 and is stripped to -0 above.
    if (s == "-0") s = "0";
    return s;
}

std::string xml_text(const std::string& s) {
    std::string out;
    for (const char ch : s) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Works byte by byte, so a newline becomes one question mark and a two-byte UTF-8
                // character becomes two.
                out += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
        }
    }
    return out;
}

std::string path_data(const std::vector<Segment>& strokes, double scale, double offset) {
    std::string d;
    bool have_end = false;
    double end_x = 0, end_y = 0;
    auto point = [&](double x, double y) {
        d += number(x * scale + offset);
        d += ' ';
        d += number(y * scale + offset);
    };
    for (const Segment& s : strokes) {
        // Ends are compared exactly and before scaling, so only truly shared points join. With
        // scale 125 and offset 0, the strokes (0,0)-(1,0) and (1,0)-(1,1) give "M0 0 L125 0 L125
        // 125". have_end makes a first stroke that starts at (0,0) still get its M.
        if (!have_end || s.x0 != end_x || s.y0 != end_y) {
            if (!d.empty()) d += ' ';
            d += 'M';
            point(s.x0, s.y0);
        }
        d += " L";
        point(s.x1, s.y1);
        end_x = s.x1, end_y = s.y1;
        have_end = true;
    }
    return d;
}

std::string svg_document(const SvgPage& page, const std::vector<Segment>& strokes,
                         const std::string& extra) {
    const bool px = page.unit == "px";
    // The same scaled numbers serve as the size and the viewBox, so one user unit is one px or mm
    // and stroke_width needs no scaling.
    const std::string w = number(page.width * page.scale), h = number(page.height * page.scale);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + page.unit + "\" height=\"" +
           h + page.unit + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    if (!page.title.empty()) out += " <title>" + xml_text(page.title) + "</title>\n";
    out += " <g fill=\"none\" stroke=\"black\" stroke-width=\"" + number(page.stroke_width) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    // In pixels a stroke runs through the centres of the pixels the screen
    // lights for it (pixel n covers n .. n + 1).
    const std::string d = path_data(strokes, page.scale, px ? 0.5 * page.scale : 0.0);
    if (!d.empty()) out += "  <path d=\"" + d + "\"/>\n";
    out += " </g>\n";
    // Inserted as it stands, outside the group, so these elements must be valid markup and do not
    // inherit the stroke settings.
    out += extra;
    out += "</svg>\n";
    return out;
}

std::string svg_font(const Words& font, const SvgFontOptions& options) {
    constexpr double UNIT = 125;  // font units per grid unit: the 8-unit cell is one em
    const Metrics m = guess_metrics(font);
    const std::string id = xml_text(options.name);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n<defs>\n";
    out += "<font id=\"" + id + "\" horiz-adv-x=\"1000\">\n";
    // Ascent and descent are the cell's edges measured from the baseline, so they always span 8 *
    // 125 = 1000 units. A baseline of 0 gives 937.5 and -62.5.
    out += "<font-face font-family=\"" + id + "\" units-per-em=\"1000\" ascent=\"" +
           number((7.5 - m.baseline) * UNIT) + "\" descent=\"" +
           number((-0.5 - m.baseline) * UNIT) + "\" cap-height=\"" + number(m.cap_height * UNIT) +
           "\" x-height=\"" + number(m.x_height * UNIT) + "\"/>\n";
    out += "<missing-glyph horiz-adv-x=\"1000\"/>\n";
    for (int c = 1; c < GLYPHS; ++c) {
        const char32_t cp = code_point(c, options.control_symbols);
        if (cp == 0) continue;
        std::string unicode;
        // Printable ASCII is written as itself, escaped where XML needs it. Other code points
        // become character references, such as &#x25BA;, which keeps the output pure ASCII.
        if (cp >= 0x20 && cp < 0x7F) {
            unicode = xml_text(std::string(1, static_cast<char>(cp)));
        } else {
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(cp));
            unicode = ref;
        }
        char name[16];
        std::snprintf(name, sizeof name, "uni%04X", static_cast<unsigned>(cp));
        // Glyph space: y upward from the baseline, x from the left of the
        // advance box, which is the cell -0.5 .. 7.5 around the grid.
        std::vector<Segment> strokes;
        // Strokes are looked up by the character code c, not by its code point. A point at grid x
        // 0 on the baseline lands at (62.5, 0) in font units.
        for (const Stroke& s : glyph_strokes(font, c)) {
            strokes.push_back({s.a.x + 0.5, static_cast<double>(s.a.y - m.baseline), s.b.x + 0.5,
                               static_cast<double>(s.b.y - m.baseline)});
        }
        out +=
            "<glyph unicode=\"" + unicode + "\" glyph-name=\"" + name + "\" horiz-adv-x=\"1000\"";
        const std::string d = path_data(strokes, UNIT, 0);
        // A glyph without strokes keeps its element and its advance, and just has no path.
        if (!d.empty()) out += " d=\"" + d + "\"";
        out += "/>\n";
    }
    out += "</font>\n</defs>\n</svg>\n";
    return out;
}

}  // namespace kit
