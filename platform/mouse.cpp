// The mouse driver (INT 33h functions 0-8 and 0Bh) and the host's side of the pointer.
#include <algorithm>

#include "platform/bios.h"
#include "platform/machine.h"

namespace pc {

// The driver's coordinate grid for the current mode: its pixels, except that
// mode 13h counts x on a 640-wide screen of 2 x 1 cells and the text modes
// count 8 x 8 cells of a 640 x 200 screen. Positions are reported (and so
// read back after a set) at the top-left corner of their cell.
void Machine::mouse_reset_range() {
    const bios::ModeInfo* m = bios::find_mode(mode_);
    int width = 640, height = 200, cell_x = 8, cell_y = 8;
    if (m != nullptr && m->graphics()) {
        const bool doubled = m->width == 320;
        width = doubled ? 640 : m->width;
        height = m->height;
        cell_x = doubled ? 2 : 1;
        cell_y = 1;
    }
    mouse_.min_x = 0;
    mouse_.max_x = width - 1;
    mouse_.min_y = 0;
    mouse_.max_y = height - 1;
    mouse_.cell_x = cell_x;
    mouse_.cell_y = cell_y;
}

// A position as the driver reports it: on its cell's corner (cells are
// powers of two; a position in a range set below 0 rounds down too).
uint16_t Machine::mouse_report_x(int x) const {
    return static_cast<uint16_t>(x & ~(mouse_.cell_x - 1));
}
uint16_t Machine::mouse_report_y(int y) const {
    return static_cast<uint16_t>(y & ~(mouse_.cell_y - 1));
}

void Machine::place_pointer(int x, int y) {
    mouse_.x = std::clamp(x, mouse_.min_x, mouse_.max_x);
    mouse_.y = std::clamp(y, mouse_.min_y, mouse_.max_y);
}

// Motion in mickeys, at the driver's default ratio: 8 mickeys per 8 pixels
// across, 16 per 8 pixels down.
void Machine::mouse_move(int x, int y) {
    const int old_x = mouse_.x, old_y = mouse_.y;
    place_pointer(x, y);
    auto counted = [](int total) { return std::clamp(total, -32768, 32767); };
    mouse_.mickeys_x = counted(mouse_.mickeys_x + (mouse_.x - old_x));
    mouse_.mickeys_y = counted(mouse_.mickeys_y + 2 * (mouse_.y - old_y));
}

void Machine::mouse_button(int button, bool pressed) {
    if (button < 0 || button > 1) return;
    const int bit = 1 << button;
    if (((mouse_.buttons & bit) != 0) == pressed) return;  // no change, no event
    mouse_.buttons ^= bit;
    if (pressed) {
        ++mouse_.presses[button];
        mouse_.press_x[button] = mouse_.x;
        mouse_.press_y[button] = mouse_.y;
    } else {
        ++mouse_.releases[button];
        mouse_.release_x[button] = mouse_.x;
        mouse_.release_y[button] = mouse_.y;
    }
}

int Machine::mouse_x() const {
    return mouse_.x;
}
int Machine::mouse_y() const {
    return mouse_.y;
}
int Machine::mouse_buttons() const {
    return mouse_.buttons;
}
bool Machine::mouse_cursor_shown() const {
    return mouse_.hidden == 0;
}

bool Machine::mouse_events_waiting() const {
    return mouse_.presses[0] || mouse_.presses[1] || mouse_.releases[0] || mouse_.releases[1];
}

bool Machine::mouse_motion_waiting() const {
    return mouse_.motion_read && (mouse_.mickeys_x != 0 || mouse_.mickeys_y != 0);
}

void Machine::mouse_driver(Registers& r) {
    poll_host(Poll::mouse, r.ax == 0x05 || r.ax == 0x06 || r.ax == 0x0B);
    const bool present = host_ == nullptr || host_->pointer_present();
    if (!present) {
        if (r.ax == 0) r.ax = 0;  // reset: no driver
        return;
    }
    auto u16 = [](int v) { return static_cast<uint16_t>(v); };
    switch (r.ax) {
        case 0x00: {  // reset
            mouse_reset_range();
            mouse_.hidden = -1;
            mouse_.x = (mouse_.min_x + mouse_.max_x + 1) / 2;
            mouse_.y = (mouse_.min_y + mouse_.max_y + 1) / 2;
            for (int b = 0; b < 2; ++b) {
                mouse_.presses[b] = mouse_.releases[b] = 0;
                mouse_.press_x[b] = mouse_.press_y[b] = 0;
                mouse_.release_x[b] = mouse_.release_y[b] = 0;
            }
            mouse_.mickeys_x = mouse_.mickeys_y = 0;
            mouse_.motion_read = false;
            r.ax = 0xFFFF;
            r.bx = 2;
            return;
        }
        case 0x01:  // show: the counter rises to at most 0
            if (mouse_.hidden < 0) ++mouse_.hidden;
            return;
        case 0x02:
            --mouse_.hidden;
            return;
        case 0x03:
            r.bx = u16(mouse_.buttons);
            r.cx = mouse_report_x(mouse_.x);
            r.dx = mouse_report_y(mouse_.y);
            return;
        case 0x04:
            place_pointer(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
            return;
        case 0x05:
        case 0x06: {  // press / release data of button BX
            const bool press = r.ax == 0x05;
            const int b = r.bx;
            r.ax = u16(mouse_.buttons);
            if (b < 0 || b > 1) {
                r.bx = r.cx = r.dx = 0;
                return;
            }
            uint16_t& count = press ? mouse_.presses[b] : mouse_.releases[b];
            r.bx = count;
            r.cx = mouse_report_x(press ? mouse_.press_x[b] : mouse_.release_x[b]);
            r.dx = mouse_report_y(press ? mouse_.press_y[b] : mouse_.release_y[b]);
            count = 0;
            return;
        }
        case 0x07:    // horizontal range CX..DX
        case 0x08: {  // vertical range CX..DX
            const int a = static_cast<int16_t>(r.cx), b = static_cast<int16_t>(r.dx);
            int& low = r.ax == 0x07 ? mouse_.min_x : mouse_.min_y;
            int& high = r.ax == 0x07 ? mouse_.max_x : mouse_.max_y;
            low = std::min(a, b);
            high = std::max(a, b);
            place_pointer(mouse_.x, mouse_.y);
            return;
        }
        case 0x0B:  // motion counters: CX across, DX down, since the last call
            r.cx = u16(mouse_.mickeys_x);
            r.dx = u16(mouse_.mickeys_y);
            mouse_.mickeys_x = mouse_.mickeys_y = 0;
            mouse_.motion_read = true;
            return;
        default:
            return;
    }
}

}  // namespace pc
