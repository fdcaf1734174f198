// The register block of a software-interrupt call, as a DOS program passes it.
#pragma once
#include <cstdint>

namespace pc {

// Carries a call's arguments in and its results back through the same 16-bit fields, zero until
// set, with helpers to split, join or patch their byte halves.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;

    // Masks for `flags`, at the x86 FLAGS positions: bits 0, 6 and 9.
    static constexpr uint16_t CARRY = 0x0001;
    static constexpr uint16_t ZERO = 0x0040;
    static constexpr uint16_t INTERRUPT = 0x0200;
};

constexpr uint8_t lo(uint16_t w) {
    return static_cast<uint8_t>(w);
}
constexpr uint8_t hi(uint16_t w) {
    return static_cast<uint8_t>(w >> 8);
}
constexpr uint16_t word(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>((high << 8) | low);
}
// Keeps the high byte, as loading AL leaves AH alone: 0x1234 with 0xFF becomes 0x12FF.
constexpr void set_lo(uint16_t& w, uint8_t b) {
    w = static_cast<uint16_t>((w & 0xFF00) | b);
}
constexpr void set_hi(uint16_t& w, uint8_t b) {
    w = static_cast<uint16_t>((w & 0x00FF) | (b << 8));
}

}  // namespace pc
