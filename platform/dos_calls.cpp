// The DOS program's calls for programs (platform/dos.h): each is its in-line
// form, the library's, behind a call. The one file that sees both forms; it
// calls the in-line one by its full name.
#include "platform/dos.h"
#include "platform/dos_inline.h"

namespace dos {

uint8_t inp(uint16_t port) {
    return in_line::inp(port);
}
void outp(uint16_t port, uint8_t value) {
    in_line::outp(port, value);
}
uint16_t inpw(uint16_t port) {
    return in_line::inpw(port);
}
void outpw(uint16_t port, uint16_t value) {
    in_line::outpw(port, value);
}

uint8_t peekb(uint16_t seg, uint16_t off) {
    return in_line::peekb(seg, off);
}
void pokeb(uint16_t seg, uint16_t off, uint8_t v) {
    in_line::pokeb(seg, off, v);
}
uint16_t peekw(uint16_t seg, uint16_t off) {
    return in_line::peekw(seg, off);
}
void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    in_line::pokew(seg, off, v);
}
uint8_t xchgb(uint16_t seg, uint16_t off, uint8_t v) {
    return in_line::xchgb(seg, off, v);
}

void rep_stosb(uint16_t seg, uint16_t off, uint8_t value, uint32_t count) {
    in_line::rep_stosb(seg, off, value, count);
}
void rep_movsb(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, uint32_t count) {
    in_line::rep_movsb(dseg, doff, sseg, soff, count);
}
uint32_t scan_until_equal(uint16_t seg, uint16_t off, uint8_t al, uint32_t count) {
    return in_line::scan_until_equal(seg, off, al, count);
}
uint32_t scan_while_equal(uint16_t seg, uint16_t off, uint8_t al, uint32_t count) {
    return in_line::scan_while_equal(seg, off, al, count);
}

void disable() {
    in_line::disable();
}
void enable() {
    in_line::enable();
}

bool input_ended() {
    return in_line::input_ended();
}
void handle_close_requests(bool on) {
    in_line::handle_close_requests(on);
}
bool close_requested() {
    return in_line::close_requested();
}

}  // namespace dos
