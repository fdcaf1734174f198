// The world window: a rectangle of world reals mapped onto ClipRect.
#include "graphics/core/internal.h"
#include "graphics/draw/pixel_coordinate.h"

// Captures the clip rectangle as an origin and a scale per axis; the two converters read only
// these stored values, not the clip rectangle itself.
void set_window(float x0, float y0, float x1, float y1) {
    WorldWindow& w = GraphState.world;
    w.world_x0 = x0;
    w.world_y0 = y0;
    w.world_x1 = x1;
    w.world_y1 = y1;
    w.origin_x = static_cast<float>(GraphState.clip_x0);
    w.origin_y = static_cast<float>(GraphState.clip_y1);
    // An axis whose ends are equal keeps scale 0, avoiding a division by zero, so finite
    // coordinates land on its origin.
    w.scale_y = 0.0f;
    w.scale_x = 0.0f;
    if (x1 != x0) {
        w.scale_x = static_cast<float>((static_cast<double>(GraphState.clip_x1) - w.origin_x) /
                                       (static_cast<double>(x1) - x0));
    }
    if (y1 != y0) {
        w.scale_y = static_cast<float>((static_cast<double>(GraphState.clip_y0) - w.origin_y) /
                                       (static_cast<double>(y1) - y0));
    }
}

int16_t world_to_screen_x(float wx) {
    const WorldWindow& w = GraphState.world;
    return real_to_pixel((static_cast<double>(wx) - w.world_x0) * w.scale_x + w.origin_x);
}

int16_t world_to_screen_y(float wy) {
    const WorldWindow& w = GraphState.world;
    return real_to_pixel((static_cast<double>(wy) - w.world_y0) * w.scale_y + w.origin_y);
}
