// The one conversion of a real to a pixel coordinate the library makes.
#pragma once
#include <cstdint>

// Truncates toward zero and keeps the low 16 bits, also for values far
// outside the 16-bit range (a plain conversion would be undefined there);
// values no 64-bit integer holds, NaN included, give 0.
inline int16_t real_to_pixel(double v) {
    if (!(v > -9.0e18 && v < 9.0e18)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(v)));
}
