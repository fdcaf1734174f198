#include "hosts/common/title.h"

#include <cstdint>

namespace hosts {

std::string title_as_utf8(const std::string& bytes) {
    static const std::string REPLACEMENT = "\xEF\xBF\xBD";
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The length of the sequence c starts and the smallest code point it
        // may stand for (shorter forms of a code point are not UTF-8).
        size_t n = 0;
        uint32_t point = 0, least = 0;
        if (c < 0x80) {
            n = 1, point = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 2, point = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3, point = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4, point = c & 0x07, least = 0x10000;
        }
        bool valid = n > 0 && i + n <= bytes.size();
        for (size_t k = 1; valid && k < n; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        valid = valid && point >= least && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
        if (!valid) {
            out += REPLACEMENT;  // a byte that starts no character
            ++i;
            continue;
        }
        const bool control = point < 0x20 || (point >= 0x7F && point < 0xA0);
        out += control ? REPLACEMENT : bytes.substr(i, n);
        i += n;
    }
    return out;
}

}  // namespace hosts
