#include "editor/font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "editor/console.h"
#include "editor/interrupts.h"
#include "graphics/core/replace_file.h"

EditorData editor = {};

namespace {

constexpr int WORDS_PER_GLYPH = GLYPH_SLOTS;

std::string system_reason(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

bool parent_is_folder(const std::string& name) {
    std::filesystem::path parent = std::filesystem::path(name).parent_path();
    if (parent.empty()) parent = ".";
    struct stat st;
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_pipe(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

const char* kind_of(mode_t mode) {
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// Words of a font file, two bytes each, low byte first, from a descriptor,
// never more than FNT_FILE_BYTES bytes of it.
class WordReader {
  public:
    enum class Got { word, end, error };

    explicit WordReader(int fd) : fd_(fd) {}

    // A pipe is opened without waiting; its first read tells whether anyone
    // writes to it: the end of the file at once means nobody, "no data yet"
    // a writer, for whom reading then waits as usual. False for nobody.
    bool start_pipe() {
        const ssize_t n = read_some(sizeof buffer_);
        if (n == 0) return false;
        if (n > 0) {
            have_ = static_cast<size_t>(n);
            total_ = have_;
        } else if (errno != EAGAIN) {
            failed_ = true;
        }
        blocking();
        return true;
    }

    void blocking() {
        const int flags = fcntl(fd_, F_GETFL);
        if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }

    // Half a word at the end is no word, as a read of one 2-byte item.
    Got word(StrokeCode& w) {
        unsigned char bytes[2];
        for (unsigned char& b : bytes) {
            if (at_ == have_) {
                const Got got = refill();
                if (got != Got::word) return got;
            }
            b = buffer_[at_++];
        }
        w = fnt_word(bytes[0], bytes[1]);
        return Got::word;
    }

    // Bytes read before the end of the file, once it was met; -1 before.
    long long bytes_to_end() const { return ended_ ? static_cast<long long>(total_) : -1; }

  private:
    ssize_t read_some(size_t want) {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, want);
            if (n >= 0 || errno != EINTR) return n;
            if (interrupt_pending()) throw SessionEnded{Ending::interrupted};
        }
    }

    // A failed read is reported once; the next call reads on.
    Got refill() {
        if (failed_) {
            failed_ = false;
            return Got::error;
        }
        if (ended_ || total_ == static_cast<size_t>(FNT_FILE_BYTES)) return Got::end;
        const ssize_t n =
            read_some(std::min(sizeof buffer_, static_cast<size_t>(FNT_FILE_BYTES) - total_));
        if (n < 0) return Got::error;
        if (n == 0) {
            ended_ = true;
            return Got::end;
        }
        at_ = 0;
        have_ = static_cast<size_t>(n);
        total_ += have_;
        return Got::word;
    }

    int fd_;
    unsigned char buffer_[512];
    size_t at_ = 0, have_ = 0;
    size_t total_ = 0;  // bytes read so far
    bool ended_ = false;
    bool failed_ = false;  // the first read of a pipe failed
};

bool write_item(StrokeCode word, FILE* f) {
    const unsigned char bytes[2] = {fnt_low_byte(word), fnt_high_byte(word)};
    return std::fwrite(bytes, 2, 1, f) == 1;
}

std::string write_reason(int error, const std::string& name) {
    if (error == ENXIO && is_pipe(name)) return "nobody is reading from it";
    return system_reason(error);
}

}  // namespace

std::string name_refusal(const std::string& name) {
    if (name.empty()) return system_reason(ENOENT);
    if (name.size() > NAME_LIMIT) return system_reason(ENAMETOOLONG);
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "a file name may not hold control characters";
    }
    return {};
}

FontRead read_font_file(const std::string& name, StrokeFont& font) {
    FontRead r;
    r.refused = name_refusal(name);
    if (!r.refused.empty()) return r;
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        const int error = errno;
        r.refused = system_reason(error);
        r.missing = error == ENOENT && parent_is_folder(name);
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        r.refused = system_reason(EISDIR);
        return r;
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        r.refused = std::string("not a regular file (") + kind_of(st.st_mode) + ")";
        return r;
    }
    // Without waiting: a pipe nobody writes to would hold the open forever.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.refused = system_reason(errno);
        return r;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // What was opened, which may have changed since the look above.
    if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))) {
        r.refused = "not a regular file";
        return r;
    }
    WordReader in(fd);
    const bool pipe = S_ISFIFO(st.st_mode);
    if (pipe) {
        if (!in.start_pipe()) {
            r.refused = "nobody is writing to it";
            return r;
        }
    } else {
        in.blocking();
        r.size = static_cast<long long>(st.st_size);
    }
    for (Glyph& g : font.glyph) {
        for (StrokeCode& slot : g.slot) {
            StrokeCode word;
            const WordReader::Got got = in.word(word);
            if (got != WordReader::Got::word) {
                if (got == WordReader::Got::error) ++r.failed_glyphs;
                break;
            }
            slot = word != STROKE_END ? flip_rows(word) : word;
        }
    }
    if (pipe) r.size = in.bytes_to_end();
    return r;
}

FontWrite write_font_file(const std::string& name, const StrokeFont& font) {
    const std::string refused = name_refusal(name);
    if (!refused.empty()) return {FontWrite::Result::not_opened, refused};
    files::ReplacingFile out(name.c_str(), files::ReplacingFile::Fallback::in_place);
    if (out.get() == nullptr) {
        return {FontWrite::Result::not_opened, write_reason(out.error(), name)};
    }
    int write_error = 0;
    for (const Glyph& g : font.glyph) {
        for (const StrokeCode slot : g.slot) {
            const StrokeCode word = slot != STROKE_END ? flip_rows(slot) : slot;
            errno = 0;
            if (!write_item(word, out.get()) && write_error == 0) write_error = errno ? errno : EIO;
        }
    }
    if (write_error != 0) return {FontWrite::Result::not_written, system_reason(write_error)};
    // Buffered data that cannot reach the disk shows up only when closing.
    if (!out.commit()) return {FontWrite::Result::not_written, write_reason(out.error(), name)};
    return {FontWrite::Result::written, {}};
}

OffGrid off_grid_strokes(const StrokeFont& font) {
    OffGrid found;
    for (int code = 0; code < FONT_GLYPHS; ++code) {
        const Glyph& g = font.glyph[code];
        for (int i = 0; i < WORDS_PER_GLYPH && g.slot[i] != STROKE_END; ++i) {
            const StrokeCode s = g.slot[i];
            if (stroke_ax(s) > 7 || stroke_ay(s) > 7 || stroke_bx(s) > 7 || stroke_by(s) > 7) {
                ++found.strokes;
                if (found.glyphs.empty() || found.glyphs.back() != code)
                    found.glyphs.push_back(code);
            }
        }
    }
    return found;
}
