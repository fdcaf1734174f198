/*
 * Keeps one list of glyph changes and moves done_ along it to undo and redo.
 */
#include "editor/history.h"

#include "editor/glyph_ops.h"

void History::record(const GlyphChange& change) {
    if (same_glyph(change.before, change.after)) return;
    changes_.resize(done_);
    // Saved after 3 changes, undone to 1: recording drops that saved state.
    if (saved_at_ > done_) saved_reachable_ = false;
    changes_.push_back(change);
    ++done_;
}

const GlyphChange* History::undo() {
    if (!can_undo()) return nullptr;
    return &changes_[--done_];
}

const GlyphChange* History::redo() {
    if (!can_redo()) return nullptr;
    return &changes_[done_++];
}

void History::mark_saved() {
    saved_at_ = done_;
    saved_reachable_ = true;
}
