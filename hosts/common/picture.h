// Where a host shows the picture and which mode pixel a pointer is over:
// the same for every host that scales the frame into a surface of its own.
#pragma once

namespace hosts {

// A rectangle in device pixels.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle centred in a surface of width x height device
// pixels: where the picture goes, with black bars on the two other sides.
Rect fit_4_3(int width, int height);

// A pixel of the mode; `inside` tells whether the pointer is over the picture.
struct ModePixel {
    int x = 0, y = 0;
    bool inside = false;
};

// The mode pixel shown at device position (device_x, device_y) of a surface
// of drawable_w x drawable_h device pixels holding the picture at
// fit_4_3(drawable), scaled to the nearest pixel; clamped to the picture.
// Callers pass the centre of the device pixel (or window point) under the
// pointer, so that the answer is the pixel whose picture is under it.
ModePixel device_to_pixel(double device_x, double device_y, int drawable_w, int drawable_h,
                          int mode_w, int mode_h);

}  // namespace hosts
