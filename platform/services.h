// Facts of services a program reaches with int86 (platform/dos.h) beyond
// the numbers of the functions themselves: the keyboard BIOS's shift flags
// and the multiplex interrupt's application title.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// The keyboard's shift flags as the BIOS keeps them (0040:0017h, INT 16h
// AH=02h): which of these keys were held.
namespace shift_flag {
constexpr uint8_t RIGHT_SHIFT = 0x01;
constexpr uint8_t LEFT_SHIFT = 0x02;
constexpr uint8_t CTRL = 0x04;
constexpr uint8_t ALT = 0x08;
constexpr uint8_t KEYS = 0x0F;  // the four above; the other bits are lock states
}  // namespace shift_flag

// The application title of the multiplex interrupt, as a DOS box under
// Windows 95 set the caption of its window: INT 2Fh with AX = TITLE_SERVICE;
// DX = TITLE_SET sets it from ES:DI (at most TITLE_LIMIT characters and a
// NUL), DX = TITLE_GET copies it into the CX bytes at ES:DI.
constexpr uint16_t TITLE_SERVICE = 0x168E;
constexpr uint16_t TITLE_SET = 0x0000;
constexpr uint16_t TITLE_GET = 0x0002;
constexpr size_t TITLE_LIMIT = 79;

}  // namespace pc
