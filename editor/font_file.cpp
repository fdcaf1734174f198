// Loading and saving FNT files: 128 glyphs x 24 little-endian words, y up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "editor/console.h"
#include "editor/font_data.h"
#include "graphics/core/graphics.h"

EditorData editor = {};

namespace {

constexpr size_t NAME_BUFFER = 80;

bool read_item(StrokeCode& word, FILE* f) {
    unsigned char bytes[2];
    if (std::fread(bytes, 2, 1, f) != 1) return false;
    word = static_cast<StrokeCode>(bytes[0] | bytes[1] << 8);
    return true;
}

bool write_item(StrokeCode word, FILE* f) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(word),
                                    static_cast<unsigned char>(word >> 8)};
    return std::fwrite(bytes, 2, 1, f) == 1;
}

// The font file being saved. It is written beside its target and renamed
// over it only once complete, so a failed save never damages the file that
// stood there. Saving through a symbolic link updates the file it names. An
// existing file must be one "wb" could open: a regular file we may write.
// Where no file can be made beside it (a folder we may not write to), the
// target is written in place, as "wb" would.
class SafeFile {
  public:
    explicit SafeFile(const std::string& name) {
        struct stat st;
        const bool is_link = lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        char real[PATH_MAX];
        if (realpath(name.c_str(), real) != nullptr) {
            target_ = real;
        } else if (is_link) {
            return;  // a link to nothing
        } else {
            target_ = name;
        }
        const bool exists = stat(target_.c_str(), &st) == 0;
        if (exists) {
            if (!S_ISREG(st.st_mode)) return;  // a folder or device is no font file
            FILE* probe = std::fopen(target_.c_str(), "r+b");
            if (probe == nullptr) return;  // write-protected
            std::fclose(probe);
        }
        std::string pattern = target_ + ".XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            if (exists) file_ = std::fopen(target_.c_str(), "wb");
            return;
        }
        // mkstemp makes the file private; give it the mode "wb" would have.
        mode_t mode;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        fchmod(fd, mode);
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            close(fd);
            unlink(pattern.c_str());
            return;
        }
        temp_ = pattern;
    }
    ~SafeFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!temp_.empty()) unlink(temp_.c_str());
    }
    FILE* get() const { return file_; }
    // Closes the file and puts it in place; false leaves the target untouched
    // (unless it is being written in place).
    bool commit() {
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (temp_.empty()) return closed;
        if (!closed || std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
        temp_.clear();
        return true;
    }

  private:
    std::string target_;
    std::string temp_;
    FILE* file_ = nullptr;
};

}  // namespace

void load_font() {
    StrokeFont& font = editor.font;
    for (Glyph& g : font.glyph) {
        for (StrokeCode& s : g.slot)
            s = STROKE_END;
    }
    console_print("Do you want edit an existing FNT? (y) ");
    if (read_answer() == 'n') return;
    console_print("Enter FNT file name: ");
    char name[NAME_BUFFER];
    FILE* f = read_word(name, sizeof name) ? std::fopen(name, "rb") : nullptr;
    if (f == nullptr) {
        console_print("could not open file\n");
        throw ProgramExit{1};
    }
    for (Glyph& g : font.glyph) {
        for (StrokeCode& slot : g.slot) {
            if (!read_item(editor.state.scratch_code, f)) {
                if (!std::feof(f)) console_print("File read error\n");
                break;
            }
            if (editor.state.scratch_code != STROKE_END) {
                editor.state.scratch_code = flip_rows(editor.state.scratch_code);
            }
            slot = editor.state.scratch_code;
        }
    }
    std::fclose(f);
}

namespace {

// The BIOS cursor follows the bitmap-text cursor, so the echo of a typed
// name appears right after the prompt.
void place_echo_at_text_cursor() {
    const int height = GraphState.char_height > 0 ? GraphState.char_height : 16;
    dos::Registers in, out;
    in.ax = 0x0200;
    in.bx = 0;
    in.dx = pc::word(static_cast<uint8_t>(text_y / height), static_cast<uint8_t>(text_x / 8));
    dos::int86(0x10, in, out);
}

}  // namespace

void save_font() {
    set_text_position(80, 432);
    put_text("Enter the name of the file store the FONT in: ");
    GraphState.driver.end_draw();
    place_echo_at_text_cursor();
    char name[NAME_BUFFER];
    const bool name_fits = read_word(name, sizeof name);
    GraphState.driver.begin_draw();

    std::optional<SafeFile> out;
    if (name_fits) out.emplace(name);
    if (!out || out->get() == nullptr) {
        set_text_position(80, 464);
        put_text("Could not open file, Press a Key");
        read_answer();
        return;
    }
    bool complete = true;
    for (const Glyph& g : editor.font.glyph) {
        for (StrokeCode slot : g.slot) {
            editor.state.scratch_code = slot;
            if (editor.state.scratch_code != STROKE_END) {
                editor.state.scratch_code = flip_rows(editor.state.scratch_code);
            }
            if (!write_item(editor.state.scratch_code, out->get())) {
                put_text("File Write error");
                complete = false;
            }
        }
    }
    // Buffered data that cannot reach the disk shows up only when closing.
    if (complete && !out->commit()) put_text("File Write error");
}
