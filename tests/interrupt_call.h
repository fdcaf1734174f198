// A software interrupt with the registers a test sets, as a DOS program makes
// it: the registers as the service left them.
#pragma once
#include <cstdint>

#include "platform/machine.h"

inline pc::Registers interrupt_call(pc::Machine& machine, uint8_t vector, uint16_t ax,
                                    uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                                    uint16_t es = 0, uint16_t bp = 0) {
    pc::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    r.bp = bp;
    machine.interrupt(vector, r);
    return r;
}
