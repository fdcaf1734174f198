// DOS services (INT 21h): keyboard, console and conventional memory.
#include <algorithm>

#include "platform/bios.h"
#include "platform/machine.h"

namespace pc {

namespace {
constexpr uint16_t END_OF_CONVENTIONAL = 0xA000;  // first segment past the 640 KB
constexpr uint8_t ECHO_COLOUR = 0x0F;
}  // namespace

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
