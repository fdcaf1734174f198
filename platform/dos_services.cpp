// DOS services (INT 21h): keyboard, console and conventional memory; and the
// two small services beside them: the keyboard BIOS's shift flags (INT 16h)
// and the application title of the multiplex interrupt (INT 2Fh).
#include <algorithm>
#include <string>

#include "platform/bios.h"
#include "platform/machine.h"

namespace pc {

namespace {
constexpr uint16_t END_OF_CONVENTIONAL = 0xA000;  // first segment past the 640 KB
constexpr uint8_t ECHO_COLOUR = 0x0F;
}  // namespace

void Machine::keyboard_bios(Registers& r) {
    if (hi(r.ax) == 0x02) set_lo(r.ax, bda8(bios::BDA_SHIFT_FLAGS));  // the shift flags
}

// Set: ES:DI holds the title, at most TITLE_LIMIT characters and a NUL (a
// longer one is cut); a null pointer or an empty string removes it. Get:
// the title into the CX bytes at ES:DI, cut to fit with its NUL. AX = 1 when
// done, 0 for a sub-function there is not.
void Machine::multiplex(Registers& r) {
    if (r.ax != TITLE_SERVICE) return;
    if (r.dx == TITLE_SET) {
        std::string title;
        if (r.es != 0 || r.di != 0) {
            for (uint16_t i = 0; i < TITLE_LIMIT; ++i) {
                const uint8_t c = read8(linear_address(r.es, static_cast<uint16_t>(r.di + i)));
                if (c == 0) break;
                title.push_back(static_cast<char>(c));
            }
        }
        r.ax = 1;
        if (title == title_) return;
        title_ = std::move(title);
        if (host_ != nullptr) host_->title_changed(*this);
    } else if (r.dx == TITLE_GET) {
        if (r.cx > 0) {
            const size_t n = std::min<size_t>(title_.size(), r.cx - 1u);
            copy_out(r.es, r.di, reinterpret_cast<const uint8_t*>(title_.data()),
                     static_cast<uint32_t>(n));
            write8(linear_address(r.es, static_cast<uint16_t>(r.di + n)), 0);
        }
        r.ax = 1;
    } else {
        r.ax = 0;
    }
}

// Waits for a key and takes it; 0 once input has ended and the host, polled
// once more, has nothing either.
uint8_t Machine::wait_key() {
    for (;;) {
        if (key_waiting()) return pop_key();
        if (host_ == nullptr) return 0;
        poll_host(Poll::keyboard, true);
        if (key_waiting()) return pop_key();
        if (input_ended_) return 0;
    }
}

// Console output: the terminal in text modes, the teletype on a graphics screen.
void Machine::console_echo(uint8_t ch) {
    const bios::ModeInfo* m = bios::find_mode(mode_);
    if (m != nullptr && m->graphics()) {
        if (ch == '\n') teletype('\r', ECHO_COLOUR);
        teletype(ch, ECHO_COLOUR);
    } else if (host_ != nullptr) {
        host_->console_write(*this, ch);
    }
}

void Machine::dos_services(Registers& r) {
    switch (hi(r.ax)) {
        case 0x01: {  // read a key with echo
            const uint8_t key = wait_key();
            if (key != 0) console_echo(key == '\r' ? '\r' : key);
            set_lo(r.ax, key);
            return;
        }
        case 0x02:  // write DL
            console_echo(lo(r.dx));
            set_lo(r.ax, lo(r.dx));
            return;
        case 0x07:  // read a key without echo (no Ctrl-C check)
        case 0x08:  // read a key without echo
            set_lo(r.ax, wait_key());
            return;
        case 0x09: {  // write the '$'-terminated string at DS:DX (at most one segment)
            for (uint32_t i = 0; i < 0x10000; ++i) {
                const uint8_t ch = read8(linear_address(r.ds, static_cast<uint16_t>(r.dx + i)));
                if (ch == '$') break;
                console_echo(ch);
            }
            set_lo(r.ax, '$');
            return;
        }
        case 0x0B:  // key status
            poll_host(Poll::keyboard, true);
            set_lo(r.ax, key_waiting() ? 0xFF : 0x00);
            return;
        case 0x48: {  // allocate BX paragraphs, zeroed
            const uint32_t paragraphs = r.bx;
            const uint32_t end = next_free_segment_ + paragraphs;
            if (end > END_OF_CONVENTIONAL) {
                r.flags |= Registers::CARRY;
                r.ax = 0x0008;  // insufficient memory
                r.bx = static_cast<uint16_t>(END_OF_CONVENTIONAL - next_free_segment_);
                return;
            }
            r.ax = next_free_segment_;
            std::fill(ram_data_ + next_free_segment_ * 16u, ram_data_ + end * 16u, 0);
            next_free_segment_ = static_cast<uint16_t>(end);
            r.flags &= static_cast<uint16_t>(~Registers::CARRY);
            return;
        }
        default:
            return;
    }
}

}  // namespace pc
