// Text for pen plotters: laid out in millimetres on a page, drawn in an order
// that keeps the pen's travel short, written as HPGL or G-code.
#pragma once
#include <string>
#include <vector>

#include "tools/trace.h"

namespace kit {

struct Page {
    double width = 210, height = 297;  // A4 portrait
    bool operator==(const Page&) const = default;
};
// "a4", "a3", "a5", "letter", "WxH" (millimetres); "-landscape" may follow a name.
bool parse_page(const std::string& name, Page& page);

struct Layout {
    double height = 6;           // cap height, mm
    double spacing = 0;          // extra space between characters, mm
    double line_spacing = 1.25;  // line pitch in character cells (8 grid units)
    double wrap = 0;             // break lines at words to keep them this wide, mm (0: never)
    double margin = 10;          // mm, on every side of the page
    Page page;
    bool centre_origin = false;  // machine (0, 0) at the page's centre, not its lower-left
};

// The text's strokes in machine millimetres (x rightward, y upward), each as
// the library's stroke text draws it at size 1 and angle 0, scaled so that the
// font's cap height is `height`. Lines break at '\n' and, with `wrap`, between
// words. False with a message when the text leaves the page inside its margins.
bool lay_out_plot(StrokeMachine& m, const Words& font, const std::string& text,
                  const Layout& layout, std::vector<Segment>& strokes, std::string& error);

struct MachinePoint {
    double x, y;
};
using PenPath = std::vector<MachinePoint>;  // drawn with the pen down

struct Travel {
    double pen_up = 0;     // home to the first path, between paths, back home
    double home_legs = 0;  // of which from home and back
    double pen_down = 0;
    int lifts = 0;  // paths drawn
};
// Paths in the order given, a new one where a stroke does not start where the
// last one ended: what drawing the strokes as they come costs.
std::vector<PenPath> paths_in_order(const std::vector<Segment>& strokes);
// Greedy nearest neighbour from `home`: the next stroke is the one with an
// end nearest the pen, reversed when its far end is the nearer.
std::vector<PenPath> paths_optimised(const std::vector<Segment>& strokes, MachinePoint home);
Travel travel_of(const std::vector<PenPath>& paths, MachinePoint home);

struct HpglOptions {
    int pen = 1;
    double velocity = 0;  // cm/s for VS (0: the plotter's own)
};
std::string hpgl_of(const std::vector<PenPath>& paths, const HpglOptions& options);

struct GcodeOptions {
    enum class Lift { z, spindle, servo };
    Lift lift = Lift::z;
    double up = 5, down = 0;  // Z in mm, the spindle's S, or the servo's angle
    double feed = 1500;       // drawing, mm/min
    double plunge = 500;      // lowering the pen on Z, mm/min
    double dwell = 0;         // seconds to wait after the pen moves (0: none)
    bool dwell_ms = false;    // G4 P in milliseconds (Marlin, Smoothie) instead of seconds
};
std::string gcode_of(const std::vector<PenPath>& paths, const GcodeOptions& options,
                     const std::string& comment);

}  // namespace kit
