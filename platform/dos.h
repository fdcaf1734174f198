// The calls a DOS program has for reaching its PC: port I/O, far memory,
// string instructions, software interrupts, the interrupt flag and the
// console. They act on the one machine the program runs on, which a host
// (hosts/window/run_program.h, hosts/headless/headless.h) attaches before
// the program starts, as a real program has exactly one PC.
//
// For programs: every call is a function of the platform library, and this
// header needs none of the machine's own. The graphics library calls the
// same functions in line (platform/dos_inline.h); a file includes one of
// the two headers, never both.
#pragma once
#include <cstdint>

#include "platform/dos_common.h"

namespace dos {

// --- Ports ---
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
// Low byte from port, high byte from port + 1.
uint16_t inpw(uint16_t port);
// A 16-bit write to an index port: the low byte is the index, the high byte
// the data, which goes to port + 1.
void outpw(uint16_t port, uint16_t value);

// --- Far memory, segment:offset ---
uint8_t peekb(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t v);
// Words are two bytes, low first; the second byte's offset wraps in the segment.
uint16_t peekw(uint16_t seg, uint16_t off);
void pokew(uint16_t seg, uint16_t off, uint16_t v);
// xchg with memory: reads the byte (loading the VGA latches), then writes v.
uint8_t xchgb(uint16_t seg, uint16_t off, uint8_t v);

// --- String instructions; offsets wrap inside their segments as the 16-bit
// index registers do ---
// rep stosb: `count` bytes of `value` from seg:off upwards.
void rep_stosb(uint16_t seg, uint16_t off, uint8_t value, uint32_t count);
// rep movsb, forward, byte by byte semantics (an overlapping forward copy repeats).
void rep_movsb(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, uint32_t count);
// repne scasb: index of the first byte equal to al, or count when none.
uint32_t scan_until_equal(uint16_t seg, uint16_t off, uint8_t al, uint32_t count);
// repe scasb: index of the first byte different from al, or count when none.
uint32_t scan_while_equal(uint16_t seg, uint16_t off, uint8_t al, uint32_t count);

// --- The interrupt flag (cli, sti) ---
void disable();
void enable();

// --- Console ---
// The console's input has ended for good (standard input closed, or the
// window closed at a question); key reads then return 0 at once.
bool input_ended();
// A program that handles the person's close requests (a window's close
// button) itself, rather than receiving them as Escape and the end of input.
void handle_close_requests(bool on);
// Whether the person asked to close the program since the last call.
bool close_requested();

}  // namespace dos
