// What the two forms of the DOS program's calls share: the far pointer, the
// register block of an interrupt call, and the calls that are out of line in
// both. Programs include platform/dos.h; the library's own code, the hosts
// and the tests include platform/dos_inline.h. Both include this.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/registers.h"

namespace dos {

using pc::Registers;

// A far address, segment:offset.
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

// Port reads and writes and bytes of far memory the program has asked for,
// string instructions counting every byte, for tools that bound the work of
// a call. Counted only in a build that defines DOS_COUNT_ACCESSES (the fuzz
// targets); always 0 otherwise, where the calls cost nothing extra.
uint64_t accesses();

// Backward string copy (direction flag set): from doff/soff downwards,
// offsets wrapping in their segments.
void rep_movsb_down(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, uint32_t count);

// Copies between the program's own memory and far memory (a transfer area);
// the far offset wraps in its segment.
void copy_to_far(uint16_t seg, uint16_t off, const void* src, size_t count);
void copy_from_far(void* dst, uint16_t seg, uint16_t off, size_t count);

// int86x: raises software interrupt `vector` with the registers `in`
// (segment registers included) and returns them as the handler left them.
void int86(uint8_t vector, const Registers& in, Registers& out);

// Conventional memory for far data the BIOS must see (INT 21h AH=48h): the
// segment of a new block of `paragraphs` x 16 bytes, all zero, or 0 when
// conventional memory is exhausted.
uint16_t allocate_paragraphs(uint16_t paragraphs);

}  // namespace dos
