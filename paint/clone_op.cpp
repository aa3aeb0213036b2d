/*
 * Paints a brush stroke with pixels of a source picture at a fixed displacement, moving a marker
 * along on the source side. A press copies the session's clone source into one static state shared
 * by all clone ops; the raster base then does the stroke work and asks getOffset, getLimitBBox and
 * getSrcPixStore for what is particular to cloning. Later events test the pointer against the
 * limit box and move the marker by the stored offset, and the release sends it back to the source
 * point. The shared state must therefore be read before the base sees the press.
 */
#include "paint/clone_op.h"

#include <algorithm>
#include <new>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/cross_hair.h"
#include "geometry/shape_events.h"
#include "paint/duplicate_op.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/pix_store.h"
#include "pixels/source_raster.h"

namespace {

const char W_CLONE_LOAD[] = "CLONE_OP::CLONE_OP( )";
const char W_CLONE_DOWN[] = "CLONE_OP::handleEvent( DOWN_EVENT& , BRED *, Boolean * )";
const char W_CLONE_DUPLICATE[] = "CLONE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_CLONE_SRC_STORE[] = "CLONE_OP::getSrcPixStore( PIX_STORE ** )";

PERS_TYPE_REGISTRAR cloneOpRegistrar(CLONE_OP_TYPE, buildPersObject<CLONE_OP>);

// The brush a new clone op starts with: column 6, row 4 of the brush box.
constexpr int16_t CLONE_BRUSH_COLUMN = 6;
constexpr int16_t CLONE_BRUSH_ROW = 4;

// What every clone stroke shares while it runs: read from the session when
// a stroke begins and when the op gathers its data.
struct CLONE_STROKE_STATE {
    LONG_POINT sourcePoint;
    PICTURE *sourcePicture = nullptr;
    // Held only to compare addresses with the editor that received the press; it is not
    // dereferenced here.
    void *sourceEditor = nullptr;
    CROSS_HAIR *crossHair = nullptr;
    LONG_POINT pointer;
};

// One instance serves every CLONE_OP, so its values belong to the latest press or _acqData and not
// to a given op. What must stay with one stroke, onMarker and strokeOffset, is kept in the op
// itself.
CLONE_STROKE_STATE &cloneState()
{
    static CLONE_STROKE_STATE state;
    return state;
}

// Both callers first check that the session has a clone source defined.
void readCloneState(SESSION *session)
{
    CLONE_STROKE_STATE &state = cloneState();
    session->viewCloneSource(&state.sourcePoint, &state.sourcePicture, &state.sourceEditor);
    state.crossHair = session->viewCrossHair();
}

// The width and height of a picture's working store; 0 for none or an
// empty box.
void cloneStoreSize(PICTURE *picture, int64_t *width, int64_t *height)
{
    *width = *height = 0;
    PIX_STORE *store = nullptr;
    if (picture != nullptr) picture->viewRenderPixStore(&store);
    if (store == nullptr || errorPending()) return;
    // The box includes its right and bottom edges, so left 0 and right 99 give a width of 100. The
    // sums are made in 64 bits because extreme edges could overflow 32.
    BBOX box;
    store->viewBBox(box);
    if (box.isEmpty()) return;
    *width = int64_t(box.right) - box.left + 1;
    *height = int64_t(box.bottom) - box.top + 1;
}

// Limits a value to the 32-bit range instead of letting it wrap: 3000000000 becomes 2147483647, so
// a far edge stays on its own side.
int32_t cloneClamped(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool cloneLimitHolds(const BBOX &box, const LONG_POINT &p)
{
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

} // namespace

BBOX cloneLimitBox(const LONG_POINT &first, const LONG_POINT &source, int32_t target_width, int32_t target_height,
                   int32_t source_width, int32_t source_height)
{
    // In 64 bits: the points come from events and may lie far outside.
    const int64_t px = first.x, py = first.y, sx = source.x, sy = source.y;
    // Each edge goes as far from the first point as the nearer of the two pictures' edges allows.
    // With first (50, 40), source (20, 60), a 200 x 100 target and a 100 x 80 source: left 50 - 20
    // = 30, top 40 - 40 = 0, right 50 + min(149, 79) = 129, bottom 40 + min(59, 19) = 59. If
    // either width is 0, right comes out less than left and no point lies inside.
    const int64_t top = py - std::min(py, sy);
    const int64_t left = px - std::min(px, sx);
    const int64_t right = px + std::min(int64_t(target_width) - px - 1, int64_t(source_width) - sx - 1);
    const int64_t bottom = py + std::min(int64_t(target_height) - py - 1, int64_t(source_height) - sy - 1);
    // BBOX takes top, left, right, bottom. All four are plain integers, so a swapped pair would
    // compile unnoticed.
    return BBOX(cloneClamped(top), cloneClamped(left), cloneClamped(right), cloneClamped(bottom));
}

CLONE_OP::CLONE_OP(const ImplConstr &args) : CLONE_OP_BASE(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    int16_t column = 0, category = 0, row = 0;
    // Read first so that the category can be handed back unchanged; only column and row are
    // replaced.
    viewDefaultBrush(&column, &category, &row);
    setDefaultBrush(CLONE_BRUSH_COLUMN, category, CLONE_BRUSH_ROW);
    setUserBrush(CLONE_BRUSH_COLUMN, category, CLONE_BRUSH_ROW);
    // A new object is complete here; what follows widens and checks a record read from a file.
    if (file == nullptr) return;
    upgradeLevel(CLONE_OP_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_SLOTS);
    // The stored length leaves out four bytes that the body end counts, so a body of 256 needs a
    // stored length of at least 252.
    if (!errorPending() && (storedBodyLength + 4 < RASTER_OP_BODY_END || refCount < RASTER_OP_REF_SLOTS))
        reportError(ERR_DAMAGED_OBJECT, "A clone operation is too small for its kind", W_CLONE_LOAD);
}

CLONE_OP::~CLONE_OP() = default;

// The pointer is recorded even when it lies outside the box. The answer only tells the caller
// whether to go on: a drag drops the event, while the other handlers merely leave the marker where
// it is.
Boolean CLONE_OP::takePointer(const V787_EVENT &event)
{
    cloneState().pointer = eventPoint(event);
    BBOX limit;
    viewLimitBBox(limit);
    return cloneLimitHolds(limit, cloneState().pointer) ? TRUE : FALSE;
}

void CLONE_OP::handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // Cleared before any early return, so a press that fails cannot carry over the answer of an
    // earlier stroke.
    onMarker = FALSE;
    SESSION *session = SESSION::current();
    if (session == nullptr || !session->isCloneDefined()) {
        *is_op_completed_ptr = TRUE;
        if (session != nullptr) session->showMessage(MSG_CLONE_SOURCE_NOT_SET, -1, 0);
        reportError(ERR_SILENT_ABORT, "", W_CLONE_DOWN);
        return;
    }
    // Must come before the base handles the press, since the offset and limit hooks work from this
    // source point.
    readCloneState(session);
    CLONE_STROKE_STATE &state = cloneState();
    state.pointer = eventPoint(event);
    if (state.crossHair != nullptr && editor != nullptr && static_cast<void *>(editor) == state.sourceEditor) {
        // The marker's box grown by its width on every side.
        BBOX box;
        state.crossHair->viewBBox(box);
        // A box from 10 to 20 with a width of 3 accepts 7 to 23.
        const int32_t grow = state.crossHair->viewWidth();
        const BBOX grown(box.top - grow, box.left - grow, box.right + grow, box.bottom + grow);
        onMarker = cloneLimitHolds(grown, state.pointer) ? TRUE : FALSE;
    }
    if (errorPending()) return;
    RASTER_OP::handleEvent(event, editor, is_op_completed_ptr);
}

void CLONE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // Leaving here keeps the point from the base as well, so the stroke gains nothing from outside
    // the box.
    if (!takePointer(event)) return;
    RASTER_OP::handleEvent(event, is_op_completed_ptr);
    CLONE_STROKE_STATE &state = cloneState();
    // Pointer less offset is the source position. A first point (50, 40) with source (20, 60)
    // gives the offset (30, -20), so a pointer at (55, 45) puts the marker at (25, 65).
    if (!errorPending() && state.crossHair != nullptr)
        state.crossHair->centreAt(LONG_POINT(state.pointer.x - strokeOffset.x, state.pointer.y - strokeOffset.y));
}

// Motion, multi-click and kind 5 reach the shape wherever the pointer is;
// the marker follows only inside the limit box.
#define LW_CLONE_FOLLOWING_HANDLER(EVENT)                                                                         \
    void CLONE_OP::handleEvent(EVENT &event, Boolean *is_op_completed_ptr)                                         \
    {                                                                                                              \
        CALL_GUARD guard;                                                                                          \
        const Boolean inside = takePointer(event);                                                                 \
        RASTER_OP::handleEvent(event, is_op_completed_ptr);                                                        \
        CLONE_STROKE_STATE &state = cloneState();                                                                  \
        if (inside && !errorPending() && state.crossHair != nullptr)                                               \
            state.crossHair->centreAt(                                                                             \
                LONG_POINT(state.pointer.x - strokeOffset.x, state.pointer.y - strokeOffset.y));                  \
    }
LW_CLONE_FOLLOWING_HANDLER(MOTION_EVENT)
LW_CLONE_FOLLOWING_HANDLER(MULTI_CLICK_EVENT)
LW_CLONE_FOLLOWING_HANDLER(CURSOR_EVENT)
#undef LW_CLONE_FOLLOWING_HANDLER

void CLONE_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // No limit test here: the base must hear the release wherever it happens, or the stroke would
    // not end.
    cloneState().pointer = eventPoint(event);
    RASTER_OP::handleEvent(event, is_op_completed_ptr);
    // The marker goes back to the source point however the stroke ended.
    NESTED_LEVEL settling;
    centreMarkerOnSource();
    // Cleared only after the base has handled the release, because a perform during that call
    // still reads it in performStroke.
    onMarker = FALSE;
}

void CLONE_OP::centreMarkerOnSource()
{
    CLONE_STROKE_STATE &state = cloneState();
    if (state.crossHair != nullptr) state.crossHair->centreAt(state.sourcePoint);
}

void CLONE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<CLONE_OP>(this, mgr, copy_ptr, is_new_ptr, W_CLONE_DUPLICATE);
}

void CLONE_OP::_perform()
{
    CALL_GUARD guard;
    // The source tiles stay fetched from one chunk of the stroke's runs to
    // the next while it paints; nothing here commits a level meanwhile.
    SOURCE_RASTER *raster = viewSourceRaster();
    if (raster != nullptr)
        raster->holdTiles(TRUE);
    // Kept as a separate method so that its early return cannot skip the release of the tiles
    // below.
    performStroke();
    if (raster != nullptr) {
        NESTED_LEVEL releasing;
        raster->holdTiles(FALSE);
    }
}

void CLONE_OP::performStroke()
{
    CLONE_STROKE_STATE &state = cloneState();
    RBAND_REND_LAYER *layer = state.sourcePicture != nullptr ? state.sourcePicture->viewRbandLayer() : nullptr;
    // The marker needs removing only if the press fell on it; with no marker or no layer there is
    // nothing to remove, and the stroke paints directly.
    if (!onMarker || state.crossHair == nullptr || layer == nullptr) {
        RASTER_OP::_perform();
        return;
    }
    // The marker is taken off while the stroke paints over it, so that a
    // stroke cloning the picture onto itself never copies it.  It goes back
    // whether or not the paint succeeded: the source stays defined.
    layer->removeShape(state.crossHair, SOURCE_MARK_ORDINAL);
    // If taking the marker off failed, the paint is skipped, but the marker is still added again
    // below.
    if (!errorPending()) RASTER_OP::_perform();
    NESTED_LEVEL restoring;
    layer->addShape(state.crossHair, SOURCE_MARK_ORDINAL, FALSE);
}

// More than a query: it also stores the offset that the event handlers use to place the marker, so
// calling it with another position in mid-stroke would shift the marker.
void CLONE_OP::getOffset(const LONG_POINT &position, LONG_POINT &offset)
{
    const LONG_POINT &source = cloneState().sourcePoint;
    offset = LONG_POINT(position.x - source.x, position.y - source.y);
    strokeOffset = offset;
}

void CLONE_OP::getLimitBBox(const LONG_POINT &position, BBOX &box)
{
    CALL_GUARD guard;
    CLONE_STROKE_STATE &state = cloneState();
    int64_t tw = 0, th = 0, sw = 0, sh = 0;
    cloneStoreSize(strokePicture(), &tw, &th);
    if (!errorPending()) cloneStoreSize(state.sourcePicture, &sw, &sh);
    // After a failure the caller's box is left untouched.
    if (errorPending()) return;
    box = cloneLimitBox(position, state.sourcePoint, cloneClamped(tw), cloneClamped(th), cloneClamped(sw),
                        cloneClamped(sh));
}

void CLONE_OP::getSrcPixStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    *store = nullptr;
    PICTURE *source = cloneState().sourcePicture;
    // _releaseData empties this pointer, so a call before the state is read again ends here with
    // the message.
    if (source == nullptr) {
        if (SESSION *session = SESSION::current()) session->showMessage(MSG_CLONE_SOURCE_NOT_SET, -1, 0);
        reportError(ERR_SILENT_ABORT, "", W_CLONE_SRC_STORE);
        return;
    }
    source->viewRenderPixStore(store);
}

void CLONE_OP::_acqData()
{
    CALL_GUARD guard;
    // Read before the base gathers its data, because an earlier _releaseData may have emptied the
    // shared picture and editor. Without a defined source the state is left as it is.
    if (SESSION *session = SESSION::current(); session != nullptr && session->isCloneDefined())
        readCloneState(session);
    RASTER_OP::_acqData();
}

// Drops the picture and editor pointers so that they are not held beyond the stroke. The
// cross-hair and source point stay, since the release handler may still need them to send the
// marker back.
void CLONE_OP::_releaseData()
{
    CLONE_STROKE_STATE &state = cloneState();
    state.sourcePicture = nullptr;
    state.sourceEditor = nullptr;
    RASTER_OP::_releaseData();
}
