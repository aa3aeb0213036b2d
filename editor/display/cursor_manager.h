// TY_CURSOR_MANAGER: which cursor belongs to an editor window for the tool
// operation in use.
//
// One cursor record per cursor file, made the first time it is needed; a
// record stands for its cursor by identity.  Putting a cursor on a window
// is a hook: the view shows its own pointer shapes, and tests override the
// hook to see the choice.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class BRED;
class LINKED_LIST;
class BRED_OP;

class TY_CURSOR {
public:
    // Keeps nothing of the name.
    explicit TY_CURSOR(const char *file_name) { (void)file_name; }
    virtual ~TY_CURSOR() = default;
};

// The cursors, in the order of the manager's record fields.
enum TY_CURSOR_ID : int32_t {
    CURSOR_ARROW,
    CURSOR_BUSY,
    CURSOR_DOT_CROSS,
    CURSOR_AIRBRUSH,
    CURSOR_CIRCLE_CROSS,
    CURSOR_BLUR,
    CURSOR_BRIGHTEN,
    CURSOR_CROSSHAIRS,
    CURSOR_PAINT,
    CURSOR_DARKEN,
    CURSOR_X_CROSS,
    CURSOR_DEFINE_TEXT,
    CURSOR_ERASE,
    CURSOR_FLIP,
    CURSOR_KNOT,
    CURSOR_MOVE,
    CURSOR_PICK_COLOR,
    CURSOR_REVEAL,
    CURSOR_ROTATE,
    CURSOR_SCALE,
    CURSOR_SHARPEN,
    CURSOR_SHEAR,
    CURSOR_SMUDGE,
    CURSOR_ZOOM_IN,
    CURSOR_ZOOM_OUT,
    CURSOR_COUNT
};

// The cursor file of a cursor ("arrow.cursor", ...).
const char *cursorFileName(TY_CURSOR_ID id);
// The cursor of a tool operation's kind code; the arrow for kinds without
// one of their own.
TY_CURSOR_ID cursorForKind(int32_t kind);

class TY_CURSOR_MANAGER {
public:
    // Makes the arrow and busy records; out of memory: error 1, no records.
    TY_CURSOR_MANAGER();
    virtual ~TY_CURSOR_MANAGER();
    TY_CURSOR_MANAGER(const TY_CURSOR_MANAGER &) = delete;
    TY_CURSOR_MANAGER &operator=(const TY_CURSOR_MANAGER &) = delete;

    // No operation: the default cursor; alternate: the dot cross; else the
    // cursor of the operation's kind.  It becomes the current cursor and
    // goes on the window.  Out of memory: error 1, nothing changes.
    void setCursorFor(BRED *window, BRED_OP *op, Boolean alternate);
    // The override cursor (the default when none) becomes current and goes
    // on every editor of the list (the session's BRED_LIST, whose members
    // are editors).
    void resetCursors(LINKED_LIST *editors);
    void setOverrideCursor(TY_CURSOR *cursor) { overrideCursor = cursor; }

    TY_CURSOR *viewCurrentCursor() const { return currentCursor; }
    TY_CURSOR *viewDefaultCursor() const { return defaultCursor; }
    TY_CURSOR *viewBusyCursor() const { return busyCursor; }
    // The record of a cursor; null until first needed.
    TY_CURSOR *viewCursor(TY_CURSOR_ID id) const { return id >= 0 && id < CURSOR_COUNT ? records[id] : nullptr; }

protected:
    // Puts the cursor on the window: nothing here.
    virtual void putCursorOn(BRED *window, TY_CURSOR *cursor)
    {
        (void)window;
        (void)cursor;
    }

private:
    TY_CURSOR *record(TY_CURSOR_ID id);
    void deleteRecords();

    TY_CURSOR *records[CURSOR_COUNT] = {};
    TY_CURSOR *defaultCursor = nullptr;
    TY_CURSOR *busyCursor = nullptr;
    TY_CURSOR *currentCursor = nullptr;
    TY_CURSOR *overrideCursor = nullptr;
};
