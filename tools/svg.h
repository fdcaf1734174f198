// SVG output: single-line strokes as open paths (no fills), and SVG fonts of
// single-line glyphs as the single-line text tools of vector editors read them.
#pragma once
#include <string>
#include <vector>

#include "tools/font.h"
#include "tools/trace.h"

namespace kit {

// A number as SVG and plotter files want it: "." as the decimal point, at
// most `decimals` decimals, no trailing zeros, no "-0".
std::string number(double v, int decimals = 4);

// Text made safe for XML character data and attribute values: printable
// ASCII kept (markup characters escaped), everything else as "?".
std::string xml_text(const std::string& s);

// The path data of the strokes: "M x y L x y ...", a stroke that starts where
// the previous one ended continuing its path. Coordinates are mapped by
// x * scale + offset (and likewise y).
std::string path_data(const std::vector<Segment>& strokes, double scale, double offset);

struct SvgPage {
    double width = 0, height = 0;  // in canvas units (pixels)
    std::string unit = "px";       // "px" or "mm"
    double scale = 1;              // output units per canvas unit
    double stroke_width = 1;       // in output units
    std::string title;
};

// A whole SVG document: the strokes (canvas units, y downward) in one path,
// and any `extra` elements (already in output units) after them.
std::string svg_document(const SvgPage& page, const std::vector<Segment>& strokes,
                         const std::string& extra = {});

struct SvgFontOptions {
    std::string name = "strokefont";
    bool control_symbols = true;  // codes 1..31 and 127 as the symbols of code page 437
};
// An SVG font of the glyphs: 1000 units per em, one 8 x 8 cell a em wide.
std::string svg_font(const Words& font, const SvgFontOptions& options);

}  // namespace kit
