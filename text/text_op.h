// TEXT_OP and MODIFY_TEXT_OP: the operations that carry a text with its
// font and layout settings.  TEXT_OP turns them into a text shape through
// the font manager; MODIFY_TEXT_OP changes the text of an existing text
// lens, rebuilding its text shape in place and replaying what changed.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/long_point.h"
#include "geometry/ty_text.h"
#include "picture/op_bases/bred_op.h"

class ANALYTIC_SHAPE;
class BRED;
class GEOM_COMP;
class LENS;
class PICTURE;
class POLY_GC;
class REGION;

// Messages shown through the session.
constexpr int32_t TEXT_FONT_TOO_SMALL_MESSAGE = 4100;
constexpr int32_t TEXT_EMPTY_LENS_MESSAGE = 4022;
constexpr int32_t ERR_TEXT_NOT_SELECTED = -40500;
constexpr int32_t ERR_TEXT_NOT_TEXT_REGION = -40501;
// The alignment of a new operation: lines from the start point, unjustified.
constexpr int32_t TEXT_NO_ALIGNMENT = 301;

// The text shape of a region, when the region holds a text.
POLY_GC *regionTextShape(REGION *region);

class TEXT_OP;

// The application's text-editing command: lets the user define or change
// the operation's text and settings; TRUE when a change was confirmed.
class TEXT_EDIT_COMMAND {
public:
    virtual ~TEXT_EDIT_COMMAND() = default;
    virtual Boolean editTextOp(TEXT_OP *op) = 0;
    static TEXT_EDIT_COMMAND *current();
    // Installs a command (null: none); answers the one it replaces.
    static TEXT_EDIT_COMMAND *install(TEXT_EDIT_COMMAND *command);
};

class TEXT_OP : public BRED_OP {
public:
    TEXT_OP();
    ~TEXT_OP() override;

    // The text need not be NUL-terminated: exactly length bytes are kept.
    // Null font, vertical and start pointers leave those members alone.
    void setParams(const char *text, int32_t length, int32_t angle, int32_t alignment, int32_t letter_spacing,
                   Boolean anti_alias, const TY_FONT *font, int32_t line_spacing, const int32_t *vertical = nullptr,
                   const LONG_POINT *start = nullptr);
    void viewParams(const TY_FONT **font, const char **text, int32_t *angle, int32_t *alignment,
                    int32_t *letter_spacing, Boolean *anti_alias, int32_t *line_spacing, Boolean *vertical) const;
    // A new text shape (null when nothing could be made: message 4100).
    // The base curve is accepted and not used.
    virtual void _createTextShape(GEOM_COMP **shape_ptr, const ANALYTIC_SHAPE *base_curve_ptr = nullptr);
    // The characters of the first selected lens when it is a text lens,
    // else null; the box gets the lens's box at the editor's zoom.
    const char *viewSelectedText(BBOX *box = nullptr);
    // The first selected lens of the picture when lenses are selected and
    // it holds a text; null otherwise.
    static LENS *viewSelectedTextLens(PICTURE *picture);
    // A click at a picture point on the selected text lens: phase 0 for a
    // press, 1 for a drag or release.  Inside the lens's box the text's
    // glyph range follows the point (a press also asks for editing);
    // a press outside clears the range.  Null editor: the session's.
    void handleTextClick(const FLOAT_POINT &point, int16_t phase, BRED *editor);
    // A picture box as the editor shows it at a zoom level: the level + 1
    // for levels from 0, else -1 / (level - 1).
    static BBOX zoomedBox(const BBOX &box, int32_t zoom_level);

    Boolean viewEditRequest() const { return editRequest; }
    void setEditRequest(Boolean request) { editRequest = request; }
    int16_t viewFit() const { return fit; }
    void setFit(int16_t value) { fit = value; }
    const LONG_POINT &viewStartPoint() const { return start; }

protected:
    TY_FONT font;
    LONG_POINT start;
    int32_t alignment = TEXT_NO_ALIGNMENT;
    int32_t angle = 0;
    int32_t letterSpacing = 0;
    int32_t lineSpacing = 0;
    char *text = nullptr;
    Boolean antiAlias = FALSE;
    Boolean editRequest = FALSE;
    Boolean vertical = FALSE;
    int16_t fit = 0;
};

class MODIFY_TEXT_OP : public TEXT_OP {
public:
    MODIFY_TEXT_OP() = default;

    int32_t viewKind() override { return 100; }
    // Reads the lens's text and settings into the operation.
    void view(LENS *lens, const TY_FONT **font, const char **text, int32_t *angle, int32_t *alignment,
              int32_t *letter_spacing, Boolean *anti_alias, int32_t *line_spacing, Boolean *vertical);
    void performOn(BRED *editor) override;
    // Rebuilds the lens's text shape with the operation's settings and
    // replays what changed; nothing when nothing changed.
    void performOn(LENS *lens, Boolean rebuild_all);
    Boolean isEquivalent(BRED_OP *other) override;
    void copyParamsFrom(TEXT_OP *other);
    // Reads the selected text lens, lets the user edit it through the
    // installed text-editing command and performs the change; FALSE
    // without a selected text lens or when nothing was confirmed.
    Boolean edit();

    // Presses, drags and releases pick glyphs of the selected text; the
    // other events are accepted and end the operation.
    void handleEvent(KIND9_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;

private:
    // Replays the picture where the text's box was and is now.
    void replayChangedText(PICTURE *picture, LENS *lens, REGION *region, const FLOAT_BBOX &old_box,
                           const FLOAT_BBOX &new_box);
};
