// Undo and redo of every change to the font, for the whole session: each
// change is one glyph's strokes before and after. A new change after some
// undoing drops what could have been redone, as editors do. The history also
// knows whether the font differs from what was last saved (or loaded).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/font_data.h"

struct GlyphChange {
    uint8_t code;
    Glyph before;
    Glyph after;
    const char* what;  // for the message that tells what undo or redo did: "a stroke", ...
};

class History {
  public:
    // A change already made to the font. One that changes nothing is not kept.
    void record(const GlyphChange& change);
    // The change to take back (put `before` into the font), or null when
    // there is none; it is then counted as undone.
    const GlyphChange* undo();
    // The change to make again (put `after` into the font), or null.
    const GlyphChange* redo();
    bool can_undo() const { return done_ > 0; }
    bool can_redo() const { return done_ < changes_.size(); }
    size_t size() const { return changes_.size(); }

    // The font as it is now is the one on disk.
    void mark_saved();
    // Whether the font differs from the one last saved or loaded: undoing
    // back to that point makes it equal again; changes made after undoing
    // past it leave it unreachable.
    bool unsaved() const { return !saved_reachable_ || saved_at_ != done_; }

  private:
    std::vector<GlyphChange> changes_;
    size_t done_ = 0;  // changes_[0, done_) are in the font
    size_t saved_at_ = 0;
    bool saved_reachable_ = true;
};
