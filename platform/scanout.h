// Scan-out: what the monitor shows, computed from video memory and the
// adapter's registers only (never from the library's variables).
#pragma once
#include <cstdint>

#include "platform/frame.h"
#include "platform/vga.h"

namespace pc {

// Fills `frame` with the picture the adapter shows now. Text modes give an
// empty frame (width 0): text mode is the host's terminal.
void scan_out(const Vga& vga, Frame& frame);

// The row loops scan_out may use: the fastest the host offers (byte shuffles
// where the processor has them) or the portable ones. Both give the same
// picture; tests compare them.
enum class ScanPath : uint8_t { fastest, portable };
void scan_out(const Vga& vga, Frame& frame, ScanPath path);

// Draws the mouse driver's 16 x 16 arrow with its tip at pixel (x, y) of the
// frame: screen mask, then XOR with colour 0Fh's DAC colour where the cursor
// mask is set. Never touches video memory.
void draw_mouse_cursor(const Vga& vga, Frame& frame, int x, int y);

}  // namespace pc
