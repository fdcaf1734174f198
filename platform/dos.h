// The calls a DOS program has for reaching its PC: port I/O, far memory,
// string instructions, software interrupts and the interrupt flag.
//
// The library reaches the machine only through these. They act on the one
// machine this program runs on, attached once at start-up (the processor's
// context, as a real program has exactly one PC).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace dos {

using pc::Registers;

namespace detail {
extern pc::Machine* attached;
extern uint32_t attachment;
#ifdef DOS_COUNT_ACCESSES
extern uint64_t accesses;
[[gnu::always_inline]] inline void count(uint64_t n) {
    accesses += n;
}
#else
[[gnu::always_inline]] inline void count(uint64_t) {}
#endif
}  // namespace detail

// Port reads and writes and bytes of far memory the program has asked for,
// string instructions counting every byte, for tools that bound the work of
// a call. Counted only in a build that defines DOS_COUNT_ACCESSES (the fuzz
// targets); always 0 otherwise, where the calls cost nothing extra.
uint64_t accesses();

// Binds the program to a machine (nullptr detaches).
void attach(pc::Machine* machine);
[[gnu::always_inline]] inline pc::Machine& machine() {
    return *detail::attached;
}
// Counts attachments, so that far data a module placed in one machine's
// memory is never mistaken for data in a later machine at the same address.
inline uint32_t attachment() {
    return detail::attachment;
}

// --- Ports ---
[[gnu::always_inline]] inline uint8_t inp(uint16_t port) {
    detail::count(1);
    return machine().in8(port);
}
[[gnu::always_inline]] inline void outp(uint16_t port, uint8_t value) {
    detail::count(1);
    machine().out8(port, value);
}
inline uint16_t inpw(uint16_t port) {
    detail::count(2);
    return machine().in16(port);
}
// A 16-bit write to an index port: the low byte is the index, the high byte
// the data, which goes to port + 1.
[[gnu::always_inline]] inline void outpw(uint16_t port, uint16_t value) {
    detail::count(2);
    machine().out16(port, value);
}

// --- Far memory, segment:offset ---
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
};
[[gnu::always_inline]] inline uint32_t linear(uint16_t segment, uint16_t offset) {
    return pc::linear_address(segment, offset);
}
[[gnu::always_inline]] inline uint8_t peekb(uint16_t seg, uint16_t off) {
    detail::count(1);
    return machine().read8(linear(seg, off));
}
[[gnu::always_inline]] inline void pokeb(uint16_t seg, uint16_t off, uint8_t v) {
    detail::count(1);
    machine().write8(linear(seg, off), v);
}
// Words are two bytes, low first; the second byte's offset wraps in the segment.
inline uint16_t peekw(uint16_t seg, uint16_t off) {
    return static_cast<uint16_t>(peekb(seg, off) |
                                 (peekb(seg, static_cast<uint16_t>(off + 1)) << 8));
}
inline void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    pokeb(seg, off, static_cast<uint8_t>(v));
    pokeb(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}
// xchg with memory: reads the byte (loading the VGA latches), then writes v.
[[gnu::always_inline]] inline uint8_t xchgb(uint16_t seg, uint16_t off, uint8_t v) {
    detail::count(1);
    return machine().exchange8(linear(seg, off), v);
}

// --- String instructions (rep stosb, rep movsb, repe/repne scasb) ---
// Offsets wrap inside their segment exactly as the 16-bit index registers do.
namespace detail {
void rep_stosb_split(uint16_t seg, uint16_t off, uint8_t value, uint32_t count);
void rep_movsb_split(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, uint32_t count);
}  // namespace detail
// A string that does not wrap its offsets is one machine operation; the
// drivers' spans and fills are such strings.
[[gnu::always_inline]] inline void rep_stosb(uint16_t seg, uint16_t off, uint8_t value,
                                             uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - off) {
        machine().fill8(linear(seg, off), value, count);
        return;
    }
    detail::rep_stosb_split(seg, off, value, count);
}
// Forward copy, byte by byte semantics (an overlapping forward copy repeats).
[[gnu::always_inline]] inline void rep_movsb(uint16_t dseg, uint16_t doff, uint16_t sseg,
                                             uint16_t soff, uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - doff && count <= 0x10000u - soff) {
        machine().copy8(linear(dseg, doff), linear(sseg, soff), count, false);
        return;
    }
    detail::rep_movsb_split(dseg, doff, sseg, soff, count);
}
// Backward copy (direction flag set): from doff/soff downwards.
void rep_movsb_down(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, uint32_t count);
namespace detail {
uint32_t scan_split(uint16_t seg, uint16_t off, uint8_t al, uint32_t count, bool until_equal);
}  // namespace detail
// repne scasb: index of the first byte equal to al, or count when none.
[[gnu::always_inline]] inline uint32_t scan_until_equal(uint16_t seg, uint16_t off, uint8_t al,
                                                        uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - off) return machine().scan8(linear(seg, off), al, count, true);
    return detail::scan_split(seg, off, al, count, true);
}
// repe scasb: index of the first byte different from al, or count when none.
[[gnu::always_inline]] inline uint32_t scan_while_equal(uint16_t seg, uint16_t off, uint8_t al,
                                                        uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - off) return machine().scan8(linear(seg, off), al, count, false);
    return detail::scan_split(seg, off, al, count, false);
}
// Copies between the program's own memory and far memory (a transfer area).
void copy_to_far(uint16_t seg, uint16_t off, const void* src, size_t count);
void copy_from_far(void* dst, uint16_t seg, uint16_t off, size_t count);

// --- Interrupts ---
// int86x: registers in, registers out, segment registers included.
void int86(uint8_t vector, const Registers& in, Registers& out);
inline void disable() {
    machine().cli();
}
inline void enable() {
    machine().sti();
}

// --- Console ---
// The console's input has ended for good (standard input closed, or the
// window closed at a question); key reads then return 0 at once.
inline bool input_ended() {
    return machine().input_ended() && !machine().key_waiting();
}
// A program that handles the person's close requests (a window's close
// button) itself, rather than receiving them as Escape and the end of input.
inline void handle_close_requests(bool on) {
    machine().handle_close_requests(on);
}
// Whether the person asked to close the program since the last call.
inline bool close_requested() {
    return machine().take_close_request();
}

// --- Conventional memory for far data the BIOS must see (INT 21h AH=48h) ---
// Returns the segment of a new block of `paragraphs` x 16 bytes, all zero,
// or 0 when conventional memory is exhausted.
uint16_t allocate_paragraphs(uint16_t paragraphs);

}  // namespace dos
