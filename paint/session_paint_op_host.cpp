/*
 * Passes the painting operations' requests to the session, to the editor's canvas or to the
 * installed automation, and registers the makers of the painting prototypes. The session is used
 * without a null test, so the host needs a live one throughout, while the automation may be absent
 * and then has fixed answers. The makers are independent of any host object and only have to be
 * set before the prototypes are built.
 */
#include "paint/session_paint_op_host.h"

#include <new>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "geometry/brushes/line_brush.h"
#include "paint/clip_op.h"
#include "paint/effect.h"
#include "paint/erase_op.h"
#include "paint/eyedropper_op.h"
#include "paint/line_tool_op.h"
#include "paint/paint_op.h"
#include "paint/neon_brush_op.h"
#include "paint/border_fill_op.h"
#include "paint/pattern_op.h"
#include "paint/area_op.h"

namespace {

constexpr int32_t PAINT_FIRST_ROW = 33;
constexpr int32_t PAINT_SOURCE_ROW = 34;
constexpr int32_t LINE_BRUSH_PROTO_ROW = 103;

// Serves classes that offer a static newArgs() and a constructor taking its result. The
// non-throwing new makes the maker return null when memory runs out.
template <class T>
PERS_OBJECT *makeRow()
{
    return new (std::nothrow) T(T::newArgs());
}

}  // namespace

SESSION_PAINT_OP_HOST::~SESSION_PAINT_OP_HOST()
{
    // A host installed later stays in force; only this one's own registration is cleared, so the
    // global pointer does not outlive the object.
    if (PAINT_OP_HOST::current() == this) PAINT_OP_HOST::install(nullptr);
}

COLOR *SESSION_PAINT_OP_HOST::viewForegroundColor()
{
    COLOR *color = nullptr;
    session->viewForegroundColor(&color);
    return color;
}

COLOR *SESSION_PAINT_OP_HOST::viewBackgroundColor()
{
    COLOR *color = nullptr;
    session->viewBackgroundColor(&color);
    return color;
}

float SESSION_PAINT_OP_HOST::viewBrushOpacity()
{
    // Full opacity stands unless the session writes another value.
    float opacity = 1.0f;
    session->viewBrushOpacity(&opacity);
    return opacity;
}

// Null when the session's build-up object is absent or is not an EFFECT.
EFFECT *SESSION_PAINT_OP_HOST::viewBuildUpEffect() { return dynamic_cast<EFFECT *>(session->viewBuildUpEffect()); }

Boolean SESSION_PAINT_OP_HOST::viewAntialias() { return session->viewAntialias(); }

void SESSION_PAINT_OP_HOST::updateBeachBall() { session->updateBeachBall(); }

COLOR *SESSION_PAINT_OP_HOST::viewHostBgColor() { return automation != nullptr ? automation->viewHostBgColor() : nullptr; }

PIX_STORE *SESSION_PAINT_OP_HOST::viewAltSourceStore(int32_t index)
{
    return automation != nullptr ? automation->viewAltSourceStore(index) : nullptr;
}

Boolean SESSION_PAINT_OP_HOST::viewUseBackgroundFlag()
{
    return automation != nullptr ? automation->viewUseBackgroundFlag() : TRUE;
}

Boolean SESSION_PAINT_OP_HOST::pickColor(BRED *editor, const LONG_POINT &point, uint8_t rgb[3])
{
    V787_CANVAS *canvas = editor != nullptr ? editor->viewCanvas() : nullptr;
    // Without an editor or a canvas the answer is FALSE and rgb is left unwritten, so callers must
    // test the result before using the colour.
    return canvas != nullptr ? canvas->pickColor(point, rgb) : FALSE;
}

void SESSION_PAINT_OP_HOST::setForegroundColor(COLOR *color) { session->setForegroundColor(color); }

PIX_STORE *SESSION_PAINT_OP_HOST::viewCurrentPattern()
{
    PIX_STORE *pattern = nullptr;
    session->viewCurrentPattern(&pattern);
    return pattern;
}

void SESSION_PAINT_OP_HOST::showSwatches(uint32_t foreground, uint32_t background)
{
    if (automation != nullptr) automation->showSwatches(foreground, background);
}

void installPaintRows()
{
    OP_PROTOTYPES::setMaker(PROTO_ERASE, makeRow<ERASE_OP>);
    // PAINT_OP serves two rows, this one and PROTO_PAINT_TOOL; each gets its own object when its
    // maker runs.
    OP_PROTOTYPES::setMaker(PAINT_FIRST_ROW, makeRow<PAINT_OP>);
    OP_PROTOTYPES::setMaker(PAINT_SOURCE_ROW, makeRow<PAINT_SOURCE_OP>);
    OP_PROTOTYPES::setMaker(PROTO_PAINT_TOOL, makeRow<PAINT_OP>);
    OP_PROTOTYPES::setMaker(LINE_BRUSH_PROTO_ROW, makeRow<LINE_BRUSH>);
    OP_PROTOTYPES::setMaker(PROTO_LINE_TOOL, makeRow<LINE_TOOL_OP>);
    // Built by the default constructor, so makeRow does not fit. The cast gives the lambda the
    // PERS_OBJECT pointer return type that makeRow also has.
    OP_PROTOTYPES::setMaker(PROTO_PICK_COLOR, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) EYEDROPPER_OP()); });
    OP_PROTOTYPES::setMaker(PATTERN_PROTO_ROW, makeRow<PATTERN_OP>);
    OP_PROTOTYPES::setMaker(PROTO_NEON_BRUSH, makeRow<NEON_BRUSH_OP>);
    OP_PROTOTYPES::setMaker(BORDER_FILL_PROTO_ROW, makeRow<BORDER_FILL_OP>);
    OP_PROTOTYPES::setMaker(CLIP_OP_PROTO_ROW, makeRow<CLIP_OP>);
    OP_PROTOTYPES::setMaker(PROTO_AREA, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) AREA_OP()); });
}
