// A picture of the screen, as the hosts show and save it.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

// One picture at the mode's native resolution, 0xAARRGGBB per pixel (alpha FFh).
struct Frame {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> pixels;
};

}  // namespace pc
