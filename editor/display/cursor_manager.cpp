/*
 * Chooses a cursor from an operation's kind and hands it to the putCursorOn hook. Records are made
 * on demand by record(), kept in an array indexed by cursor id and owned by the manager; the
 * default, busy and current pointers refer into that array. setCursorFor serves one window, while
 * resetCursors puts one cursor on a whole list of editors.
 */
#include "editor/display/cursor_manager.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/linked_list.h"
#include "picture/op_bases/bred_op.h"

namespace {

// Indexed by TY_CURSOR_ID, so the order must match the enum exactly. Swapped entries would still
// compile and give cursors the wrong files.
const char *const CURSOR_FILES[CURSOR_COUNT] = {
    "arrow.cursor",      "hourglass.cursor",  "dot_cross.cursor", "airbrush.cursor", "circle_cross.cursor",
    "blur.cursor",       "brighten.cursor",   "crosshairs.cursor", "paint.cursor",   "darken.cursor",
    "x_cross.cursor",    "define_text.cursor", "erase.cursor",    "flip.cursor",     "knot.cursor",
    "move.cursor",       "pick_color.cursor", "reveal.cursor",    "rotate.cursor",   "scale.cursor",
    "sharpen.cursor",    "shear.cursor",      "smudge.cursor",    "zoom_in.cursor",  "zoom_out.cursor",
};

} // namespace

const char *cursorFileName(TY_CURSOR_ID id)
{
    return id >= 0 && id < CURSOR_COUNT ? CURSOR_FILES[id] : nullptr;
}

TY_CURSOR_ID cursorForKind(int32_t kind)
{
    // Several kinds may share a cursor, as 9 and 12 both give the paint cursor, and an unlisted
    // kind such as 5 gets the arrow. Each result is a valid index, which record() needs because it
    // does not check its argument.
    switch (kind) {
    case 1: return CURSOR_ERASE;
    case 2: return CURSOR_BLUR;
    case 3: return CURSOR_SHARPEN;
    case 4: case 13: case 62: case 66: case 68: case 69: case 70: return CURSOR_CROSSHAIRS;
    case 6: return CURSOR_BRIGHTEN;
    case 7: return CURSOR_DARKEN;
    case 8: return CURSOR_REVEAL;
    case 9: case 12: case 22: case 32: case 39: return CURSOR_PAINT;
    case 31: return CURSOR_SMUDGE;
    case 40: return CURSOR_AIRBRUSH;
    case 57: case 63: return CURSOR_CIRCLE_CROSS;
    case 58: case 59: return CURSOR_X_CROSS;
    case 60: return CURSOR_DEFINE_TEXT;
    case 61: return CURSOR_FLIP;
    case 64: return CURSOR_KNOT;
    case 65: return CURSOR_MOVE;
    case 67: return CURSOR_PICK_COLOR;
    case 71: return CURSOR_ROTATE;
    case 72: return CURSOR_SCALE;
    case 74: return CURSOR_SHEAR;
    case 76: return CURSOR_ZOOM_IN;
    case 77: return CURSOR_ZOOM_OUT;
    default: return CURSOR_ARROW;
    }
}

TY_CURSOR_MANAGER::TY_CURSOR_MANAGER()
{
    TY_CURSOR *arrow = record(CURSOR_ARROW);
    TY_CURSOR *busy = arrow ? record(CURSOR_BUSY) : nullptr;
    if (!arrow || !busy) {
        deleteRecords();
        return;
    }
    // The override starts as the arrow, not null, so resetCursors falls back to the default only
    // after setOverrideCursor(nullptr).
    defaultCursor = currentCursor = overrideCursor = arrow;
    busyCursor = busy;
}

TY_CURSOR_MANAGER::~TY_CURSOR_MANAGER() { deleteRecords(); }

void TY_CURSOR_MANAGER::deleteRecords()
{
    // Iterates by reference so that the slots themselves become null and record() can fill them
    // again.
    for (TY_CURSOR *&r : records) {
        delete r;
        r = nullptr;
    }
    defaultCursor = busyCursor = currentCursor = overrideCursor = nullptr;
}

TY_CURSOR *TY_CURSOR_MANAGER::record(TY_CURSOR_ID id)
{
    // One record per id keeps pointer comparison meaningful. A failed allocation leaves the slot
    // null, so the next request tries again.
    if (!records[id]) {
        records[id] = new (std::nothrow) TY_CURSOR(CURSOR_FILES[id]);
        if (!records[id])
            reportOutOfMemory("void TY_CURSOR_MANAGER::setCursorFor( CANVAS_WINDOW *, BRED_OP *, Boolean )");
    }
    return records[id];
}

void TY_CURSOR_MANAGER::setCursorFor(BRED *window, BRED_OP *op, Boolean alternate)
{
    TY_CURSOR *cursor;
    if (!op)
        cursor = defaultCursor;
    else if (alternate)
        cursor = record(CURSOR_DOT_CROSS);
    else
        cursor = record(cursorForKind(op->viewKind()));
    // Leaves before anything is assigned, so the previous cursor stays current and on the window.
    if (!cursor)
        return;
    currentCursor = cursor;
    putCursorOn(window, cursor);
}

void TY_CURSOR_MANAGER::resetCursors(LINKED_LIST *editors)
{
    // Takes effect even when there is no list to walk.
    currentCursor = overrideCursor ? overrideCursor : defaultCursor;
    if (!editors)
        return;
    // The walk moves the list's own position; saving and restoring it lets a caller reset cursors
    // in the middle of its own walk.
    editors->pushPosition();
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (editors->viewFirst(&member, &found); found; editors->viewNext(&member, &found))
        putCursorOn(static_cast<BRED *>(member), currentCursor);
    editors->popPosition();
}
