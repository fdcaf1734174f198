// Writing a file so that a failed write never damages the file it replaces:
// the data go to a new file beside the target, which takes the target's
// place only once it is complete. Used for memory-block files and fonts.
#pragma once
#include <cstdio>
#include <string>

namespace files {

class ReplacingFile {
  public:
    // What to do where no new file can be made beside an existing target (a
    // folder we may not write to): fail, or write the target in place as
    // "wb" would, for a caller that has no other way to keep its data.
    enum class Fallback { refuse, in_place };

    // Opens `name` for writing. A symbolic link is written through: the link
    // stays and the file it names (made if missing) gets the contents. An
    // existing regular file must be one we may write; a device or pipe takes
    // the data directly (a pipe only while someone reads it: opening never
    // waits for a reader); anything else (a folder) cannot be opened.
    ReplacingFile(const char* name, Fallback fallback);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The stream to write to; nullptr when `name` cannot be written.
    std::FILE* get() const { return file_; }

    // Writes out and closes the stream and puts the new file in place. False
    // when any of it failed; the target is then as it was, unless it was
    // being written in place. Without a commit the new file is removed.
    bool commit();

    // Why opening or committing failed (an errno value, also left in errno
    // by the failing call), 0 while nothing has.
    int error() const { return error_; }

  private:
    void fail(int error);

    std::string target_;  // the file replaced, links resolved
    std::string temp_;    // the new file beside it; empty when writing directly
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

}  // namespace files
