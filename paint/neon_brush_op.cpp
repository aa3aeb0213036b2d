/*
 * Paints one stroke twice along the same shape, first with a glow brush and then with a tube
 * brush, each in its own colour. acquireData binds the session's shape, picture and texture and
 * calls _acqData, which completes brushes and colours and prepares the glow pass. _perform paints
 * the glow and _releaseData paints the tube, so a stroke is complete only after its release.
 * Brushes and colours sit in four slots, each with an ownership flag: a live operation borrows
 * them from the brush box and the session, while copies own theirs. Zoomed pictures are painted
 * with a temporary duplicate of the brush.
 */
#include "paint/neon_brush_op.h"

#include <algorithm>
#include <new>

#include "editor/op_prototypes.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "geometry/brushes/brush.h"
#include "geometry/geom_comp.h"
#include "paint/brush_box.h"
#include "paint/duplicate_op.h"
#include "paint/paint_op_host.h"
#include "picture/op_bases/rend_params.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

namespace {

using namespace gi_op_offsets;

const char W_NEON_LOAD[] = "NEON_BRUSH_OP::NEON_BRUSH_OP()";
const char W_NEON_ACQ[] = "NEON_BRUSH_OP::_acqData( )";
const char W_NEON_PERFORM[] = "NEON_BRUSH_OP::_perform(  )";
// Also names the place of failures inside _copyTo.
const char W_NEON_DUPLICATE[] = "NEON_BRUSH_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

// These four numbers must stay consecutive, because the constructor and destructor loop from
// GLOW_BRUSH_SLOT to TUBE_COLOR_SLOT.
constexpr int32_t GLOW_BRUSH_SLOT = 5;
constexpr int32_t TUBE_BRUSH_SLOT = 6;
constexpr int32_t GLOW_COLOR_SLOT = 7;
constexpr int32_t TUBE_COLOR_SLOT = 8;
// Six selector bytes lie in a row in the body: bytes 0 to 2 are the glow's triple and bytes 3 to 5
// the tube's.
constexpr int32_t GLOW_SELECTOR = NEON_SELECTOR_OFFSET;
constexpr int32_t TUBE_SELECTOR = NEON_SELECTOR_OFFSET + 3;
// The process-wide line brush that the Line tool also binds; it only fills
// the interpreter slot of a neon stroke and paints nothing itself.
constexpr int32_t NEON_LINE_BRUSH_ROW = 103;
constexpr float NEON_NEW_OPACITY = 0.25f;
// Glow: size 54, softest; tube: size 13, half soft (column, category, row).
constexpr uint8_t NEON_NEW_SELECTORS[NEON_SELECTOR_BYTES] = {11, 0, 4, 5, 0, 2};

PERS_TYPE_REGISTRAR neonBrushOpRegistrar(NEON_BRUSH_OP_TYPE, buildPersObject<NEON_BRUSH_OP>);

GRAPHIST_GI_OP_HOST *giHost() { return GRAPHIST_GI_OP_HOST::current(); }

// Both absent, or the first equivalent to the second.
template <class T, class U>
bool bothAbsentOrEquivalent(T *mine, U *theirs)
{
    // With one absent and one present the result is false, so the call below is reached only with
    // two objects.
    if (mine == nullptr || theirs == nullptr) return mine == nullptr && theirs == nullptr;
    return mine->isEquivalent(theirs) != FALSE;
}

}  // namespace

// Builds a new operation when file is null, otherwise one read back. A new one gets empty slots
// and default settings. One read back has its slots checked first, because the ownership flags are
// then derived from what the slots hold.
NEON_BRUSH_OP::NEON_BRUSH_OP(const ImplConstr &args) : GRAPHIST_GI_OP(TRUE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (file == nullptr) {
        // upgradeLevel has not run yet, so the refCount bound keeps the loop within the slots the
        // object has.
        for (int32_t slot = GLOW_BRUSH_SLOT; slot <= TUBE_COLOR_SLOT && slot <= refCount; ++slot)
            setRef(slot, nullptr);
        setOpacity(NEON_NEW_OPACITY);
        for (int32_t i = 0; i < NEON_SELECTOR_BYTES; ++i) body[NEON_SELECTOR_OFFSET + i] = NEON_NEW_SELECTORS[i];
        // Indices 3 to 5 are the tube's triple, so the default and user brush follow the tube:
        // column 5, category 0, row 2.
        setDefaultBrush(NEON_NEW_SELECTORS[3], NEON_NEW_SELECTORS[4], NEON_NEW_SELECTORS[5]);
        setUserBrush(NEON_NEW_SELECTORS[3], NEON_NEW_SELECTORS[4], NEON_NEW_SELECTORS[5]);
        setDefaultOpacity(NEON_NEW_OPACITY);
        setUserOpacity(NEON_NEW_OPACITY);
        setDefaultSpacing(25);
        setUserSpacing(25);
    }
    upgradeLevel(NEON_BRUSH_OP_TYPE, NEON_BRUSH_OP_BODY_BYTES, NEON_BRUSH_OP_REF_SLOTS);
    if (errorPending() || file == nullptr) return;
    if (!checkNeonSlots()) return;
    // A recorded copy read back owns what it was recorded with.
    ownsGlowBrush = isRecorded() && viewGlowBrush() != nullptr;
    ownsTubeBrush = isRecorded() && viewTubeBrush() != nullptr;
    ownsGlowColor = isRecorded() && viewGlowColor() != nullptr;
    ownsTubeColor = isRecorded() && viewTubeColor() != nullptr;
    // A stroke read back without both brushes ends with an error pending. A constructor returns
    // nothing, so whoever builds the object has to look at errorPending().
    haveBothBrushes(W_NEON_LOAD);
}

// Tests the slot count before the kinds, so that slots 5 to 8 are looked at only when they exist.
// False means an error is pending and the operation must not be used further.
bool NEON_BRUSH_OP::checkNeonSlots()
{
    if (refCount < NEON_BRUSH_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A neon operation is too small for its kind", W_NEON_LOAD);
        return false;
    }
    if (!slotHoldsKind<BRUSH>(this, GLOW_BRUSH_SLOT) || !slotHoldsKind<BRUSH>(this, TUBE_BRUSH_SLOT) ||
        !slotHoldsKind<COLOR>(this, GLOW_COLOR_SLOT) || !slotHoldsKind<COLOR>(this, TUBE_COLOR_SLOT)) {
        reportError(ERR_DAMAGED_OBJECT, "A neon operation refers to a brush or colour of the wrong kind", W_NEON_LOAD);
        return false;
    }
    return true;
}

NEON_BRUSH_OP::~NEON_BRUSH_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    dropWorkingBrush();
    dropRendParams();
    // Covers an object whose construction failed before it had all its slots.
    if (refs == nullptr || refCount < NEON_BRUSH_OP_REF_SLOTS) return;
    // The put calls let putSlotPart deal with each part by its ownership flag. While unloading
    // they are skipped, and the slots are only cleared by the loop below.
    if (!isUnloading()) {
        putGlowBrush(nullptr, false);
        putTubeBrush(nullptr, false);
        putGlowColor(nullptr, false);
        putTubeColor(nullptr, false);
    }
    for (int32_t slot = GLOW_BRUSH_SLOT; slot <= TUBE_COLOR_SLOT; ++slot) setRef(slot, nullptr);
}

// ---- Parts

BRUSH *NEON_BRUSH_OP::viewGlowBrush() const { return slotPart<BRUSH>(GLOW_BRUSH_SLOT); }
BRUSH *NEON_BRUSH_OP::viewTubeBrush() const { return slotPart<BRUSH>(TUBE_BRUSH_SLOT); }
COLOR *NEON_BRUSH_OP::viewGlowColor() const { return slotPart<COLOR>(GLOW_COLOR_SLOT); }
COLOR *NEON_BRUSH_OP::viewTubeColor() const { return slotPart<COLOR>(TUBE_COLOR_SLOT); }

// Each setter hands putSlotPart a slot together with the ownership flag that belongs to it. Swap
// parts through these setters, since setRef is not given the flag and would leave it describing
// the former part.
void NEON_BRUSH_OP::putGlowBrush(BRUSH *brush, bool owned) { putSlotPart(GLOW_BRUSH_SLOT, brush, owned, ownsGlowBrush); }
void NEON_BRUSH_OP::putTubeBrush(BRUSH *brush, bool owned) { putSlotPart(TUBE_BRUSH_SLOT, brush, owned, ownsTubeBrush); }
void NEON_BRUSH_OP::putGlowColor(COLOR *color, bool owned) { putSlotPart(GLOW_COLOR_SLOT, color, owned, ownsGlowColor); }
void NEON_BRUSH_OP::putTubeColor(COLOR *color, bool owned) { putSlotPart(TUBE_COLOR_SLOT, color, owned, ownsTubeColor); }

// Raises a silent abort when either brush is absent, after letting the session, if there is one,
// show its notice. Callers must stop on false, as they go on to use both brushes. Missing colours
// are not tested.
bool NEON_BRUSH_OP::haveBothBrushes(const char *where)
{
    if (viewGlowBrush() != nullptr && viewTubeBrush() != nullptr) return true;
    if (GRAPHIST_GI_OP_HOST *h = giHost()) h->showInvalidBrush();
    reportError(ERR_SILENT_ABORT, "", where);
    return false;
}

// ---- Option pane

void NEON_BRUSH_OP::setOpacityAndFrequency(float opacity, int32_t frequency_percent)
{
    setOpacity(opacity);
    // Both brushes get the same frequency, and an absent one is skipped.
    if (BRUSH *glow = viewGlowBrush()) glow->setFrequencyPercent(frequency_percent);
    if (BRUSH *tube = viewTubeBrush()) tube->setFrequencyPercent(frequency_percent);
}

void NEON_BRUSH_OP::setGlowBrush(uint8_t column, uint8_t category, uint8_t row)
{
    setBrushAt(GLOW_SELECTOR, column, category, row);
}

void NEON_BRUSH_OP::setTubeBrush(uint8_t column, uint8_t category, uint8_t row)
{
    setBrushAt(TUBE_SELECTOR, column, category, row);
}

// Stores the new triple for one pass and swaps its brush. A live operation borrows the brush box's
// entry itself, while a recorded one gets a duplicate, so later changes to the entry do not reach
// it. The offset must be GLOW_SELECTOR or TUBE_SELECTOR, because anything but the first is treated
// as the tube.
void NEON_BRUSH_OP::setBrushAt(int32_t offset, uint8_t column, uint8_t category, uint8_t row)
{
    CALL_GUARD guard;
    // Choosing the same position again keeps the present brush with its settings. A new
    // operation's glow is 11, 0, 4, so setGlowBrush(11, 0, 4) returns here, while setGlowBrush(11,
    // 0, 5) goes on to fetch an entry.
    if (body[offset] == column && body[offset + 1] == category && body[offset + 2] == row) return;
    body[offset] = column;
    body[offset + 1] = category;
    body[offset + 2] = row;
    BRUSH *entry = nullptr;
    CBrushBox::instance().viewBrushAt(column, category, row, &entry);
    const bool glow = offset == GLOW_SELECTOR;
    // If the box has no entry at this position, the live operation's slot becomes empty, and
    // _acqData looks the position up again at the next stroke.
    if (!isRecorded()) {
        if (glow)
            putGlowBrush(entry, false);
        else
            putTubeBrush(entry, false);
        return;
    }
    if (entry == nullptr) return;
    GEOM_INTERP *made = nullptr;
    entry->duplicate(&made, nullptr, nullptr);
    auto *copy = dynamic_cast<BRUSH *>(made);
    if (errorPending() || copy == nullptr) {
        // Deletes made and not copy, because after a failed cast copy is null while made can still
        // point to an object.
        delete made;
        return;
    }
    BRUSH *old = glow ? viewGlowBrush() : viewTubeBrush();
    // The fade is carried over from the brush being replaced, so it has to be read before the put
    // below takes that brush out of its slot.
    if (old != nullptr) copy->setFade(old->viewFade());
    if (glow)
        putGlowBrush(copy, true);
    else
        putTubeBrush(copy, true);
}

void NEON_BRUSH_OP::setPaneColor(COLOR *color, Boolean tube)
{
    CALL_GUARD guard;
    COLOR *held = tube ? viewTubeColor() : viewGlowColor();
    // The value goes into the colour object already held, so slot and ownership stay as they are.
    // With an empty slot nothing happens.
    if (color != nullptr && held != nullptr) held->setColor(color);
}

void NEON_BRUSH_OP::viewPaneSettings(float *opacity, float *edge_factor, uint8_t selectors[NEON_SELECTOR_BYTES],
                                     COLOR **glow_color, COLOR **tube_color) const
{
    viewOpacity(opacity);
    *edge_factor = 0.25f;
    // The glow brush alone supplies the edge factor, and without one the 0.25 set above stands.
    // The colours handed out below are the held objects themselves, or null.
    if (BRUSH *glow = viewGlowBrush()) glow->viewEdgeFactor(edge_factor);
    for (int32_t i = 0; i < NEON_SELECTOR_BYTES; ++i) selectors[i] = body[NEON_SELECTOR_OFFSET + i];
    *glow_color = viewGlowColor();
    *tube_color = viewTubeColor();
}

// ---- Interactive stroke

void NEON_BRUSH_OP::acquireData()
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = giHost();
    putShape(h != nullptr ? h->viewCurrentGC() : nullptr, false);
    // Shape and brush are put as not owned, because they belong to the session and to the
    // prototype table.
    putInterp(dynamic_cast<GEOM_INTERP *>(OP_PROTOTYPES::view(NEON_LINE_BRUSH_ROW)), false);
    if (h != nullptr) {
        body[REGION_LAYER_FLAG] = h->viewRegionLayerFlag() ? 1 : 0;
        setSCPixelType(h->viewCurrentChannels());
        setWorkPicture(h->viewCurrentPicture());
        if (viewTextureFlag()) {
            // The session's texture is borrowed, never the operation's.
            putAttenuator(h->viewCurrentTexture(), false);
            // Reads the slot back after the put, so nothing is acquired when the session has no
            // texture.
            if (ATTENUATOR *att = attenuatorPart()) att->acquire();
        }
    }
    if (!errorPending()) {
        CBrushBox &box = CBrushBox::instance();
        float opacity = 1.0f;
        box.viewCurrentOpacity(&opacity);
        // This fills only the user setting. The opacity used for painting is set in _acqData from
        // the paint host.
        setUserOpacity(opacity);
        int32_t spacing = 0;
        box.viewCurrentLevel(&spacing);
        setUserSpacing(spacing);
        _acqData();
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The shape is taken out before _releaseData because that method paints the tube whenever
        // its parts are present. Without a shape it only drops the render parameters and working
        // brush, so a failed acquisition leaves no tube behind.
        putShape(nullptr, false);
        putInterp(nullptr, false);
        body[REGION_LAYER_FLAG] = 0;
        _releaseData();
        setWorkPicture(nullptr);
    }
}

void NEON_BRUSH_OP::takeSessionColor(int32_t slot, COLOR *session_color)
{
    const bool glow = slot == GLOW_COLOR_SLOT;
    COLOR *held = glow ? viewGlowColor() : viewTubeColor();
    const bool owned = glow ? ownsGlowColor : ownsTubeColor;
    // A recorded copy keeps its own colour object and takes the value.
    if (held != nullptr && owned && session_color != nullptr && held->viewModel() == session_color->viewModel()) {
        session_color->copyTo(held);
        return;
    }
    // Reached by a live operation, and by a recorded one whose colour is absent or of another
    // model. The slot then holds the session's own object, or null if the session gave none.
    if (glow)
        putGlowColor(session_color, false);
    else
        putTubeColor(session_color, false);
}

void NEON_BRUSH_OP::_acqData()
{
    CALL_GUARD guard;
    // Leftovers of an earlier stroke go first. They go together, because the interpreter in the
    // render parameters can be the working brush.
    dropRendParams();
    dropWorkingBrush();
    GRAPHIST_GI_OP_HOST *h = giHost();
    if (PAINT_OP_HOST *paint = PAINT_OP_HOST::current()) {
        // The tube takes the foreground colour and the glow the background: with red in front and
        // blue behind, a red tube lies over a blue glow.
        takeSessionColor(TUBE_COLOR_SLOT, paint->viewForegroundColor());
        takeSessionColor(GLOW_COLOR_SLOT, paint->viewBackgroundColor());
        setOpacity(paint->viewBrushOpacity());
    }
    if (errorPending()) return;
    CBrushBox &box = CBrushBox::instance();
    const uint8_t *sel = body + NEON_SELECTOR_OFFSET;
    for (int32_t slot : {GLOW_BRUSH_SLOT, TUBE_BRUSH_SLOT}) {
        const bool glow = slot == GLOW_BRUSH_SLOT;
        // A brush already in its slot is kept, and only an empty slot is filled from the box by
        // its selector triple.
        if ((glow ? viewGlowBrush() : viewTubeBrush()) != nullptr) continue;
        const uint8_t *at = glow ? sel : sel + 3;
        BRUSH *entry = nullptr;
        box.viewBrushAt(at[0], at[1], at[2], &entry);
        if (entry == nullptr) continue;
        entry->setAcquireCount(1);
        if (glow)
            putGlowBrush(entry, false);
        else
            putTubeBrush(entry, false);
    }
    // The loop passes over positions the box cannot fill, so a slot may still be empty here. The
    // code below uses both brushes without testing them.
    if (!haveBothBrushes(W_NEON_ACQ)) return;
    // Both passes of a stroke fade alike: as the brush box's current brush.
    BRUSH *current = nullptr;
    box.viewCurrentBrush(&current);
    GEOM_COMP *shape = shapePart();
    // Without a session the glow brush's own frequency serves for both passes.
    const int32_t frequency = h != nullptr ? h->viewBrushFrequency() : viewGlowBrush()->viewFrequencyPercent();
    for (BRUSH *brush : {viewGlowBrush(), viewTubeBrush()}) {
        brush->setFrequencyPercent(frequency);
        if (current != nullptr) brush->setFade(current->viewFade());
        // The shape is set before the path is reset, so that both passes start afresh on this
        // stroke's geometry.
        brush->setGeomComp(shape);
        if (!errorPending()) brush->_resetPointPath();
        if (errorPending()) return;
    }
    auto *params = new (std::nothrow) Rend_Params();
    if (params == nullptr) {
        reportOutOfMemory(W_NEON_ACQ);
        return;
    }
    // Stored in the member at once, so that after the error return below dropRendParams can still
    // delete it.
    rendParams = params;
    PICTURE *picture = viewWorkPicture();
    params->render_type = 1;
    // Only the glow is prepared here. There is one working brush at a time, and the tube's is made
    // by renderPass at release.
    params->interpreter = workingBrushFor(viewGlowBrush(), picture);
    if (errorPending()) return;
    params->shape = shape;
    params->whole_picture = body[REGION_LAYER_FLAG];
    params->source = viewGlowColor();
    viewOpacity(&params->opacity);
    params->condition = body[CONDITION];
    params->combine_mode = body[COMBINE_MODE];
    params->component_mask = body[COMPONENTS];
    params->attenuator = attenuatorPart();
    params->effect = nullptr;
    params->pixel_list_type = Otype(getInt32(body, CHANNELS));
    params->consistent_opacity = TRUE;
    params->compositor_flag = FALSE;
    // Comes last, when the parameters are complete. Without a picture they stay unused, since
    // _perform returns before reading them.
    if (picture != nullptr) picture->acquireRenderData(params);
}

// Gives the brush to paint with: the brush itself for a zoom below 2, else a duplicate made for
// that zoom and kept in workingCopy. No session or no picture counts as zoom 0 and so gives the
// original, as zoom 1 does; zoom 2 gives a duplicate. Callers must not delete the result, and a
// duplicate from an earlier call is gone after this one.
BRUSH *NEON_BRUSH_OP::workingBrushFor(BRUSH *brush, PICTURE *picture)
{
    CALL_GUARD guard;
    dropWorkingBrush();
    GRAPHIST_GI_OP_HOST *h = giHost();
    const int32_t zoom = h != nullptr && picture != nullptr ? h->viewFastZoomFactor(picture) : 0;
    if (zoom < 2) {
        if (!brush->areAlphasValid()) brush->computeAlphas();
        return brush;
    }
    GEOM_INTERP *made = nullptr;
    brush->duplicate(&made, nullptr, nullptr);
    auto *copy = dynamic_cast<BRUSH *>(made);
    if (errorPending() || copy == nullptr) {
        NESTED_LEVEL cleanup;
        delete made;
        // The original is returned and not null, so a caller may store the result first and look
        // at errorPending() afterwards.
        return brush;
    }
    workingCopy = copy;
    // The zoom has to be set before computeAlphas, so that the tip is computed for the zoomed
    // size.
    copy->setZoomFactor(zoom);
    copy->setFade(brush->viewFade());
    copy->computeAlphas();
    if (!errorPending()) copy->setGeomComp(shapePart());
    if (!errorPending()) copy->_resetPointPath();
    return copy;
}

void NEON_BRUSH_OP::dropWorkingBrush()
{
    // workingCopy is set only for a duplicate, so a brush painted with directly is not deleted
    // here. Pointers obtained from workingBrushFor must no longer be in use.
    if (workingCopy == nullptr) return;
    workingCopy->releaseAlphas();
    delete workingCopy;
    workingCopy = nullptr;
}

void NEON_BRUSH_OP::dropRendParams()
{
    delete rendParams;
    // Null also has a meaning for _perform, which then renders the glow directly.
    rendParams = nullptr;
}

// Paints the shape once with the given brush and colour, passing the operation's settings directly
// and not through rendParams. Picture and brush must not be null. Do not call it while rendParams
// is still in use, because workingBrushFor deletes the duplicate its interpreter may point to.
void NEON_BRUSH_OP::renderPass(PICTURE *picture, BRUSH *brush, COLOR *color)
{
    CALL_GUARD guard;
    float opacity = 0.0f;
    viewOpacity(&opacity);
    BRUSH *working = workingBrushFor(brush, picture);
    if (!errorPending())
        picture->render(1, working, shapePart(), body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)), color,
                        opacity, body[COMBINE_MODE], body[CONDITION], body[COMPONENTS], 0, nullptr, attenuatorPart(),
                        nullptr, TRUE, FALSE, FALSE);
    NESTED_LEVEL cleanup;
    // Runs after an error too, so a zoomed duplicate does not outlive its pass.
    dropWorkingBrush();
}

// Paints the glow only. After _acqData the picture paints from the prepared parameters; without
// them the pass is rendered here in one go, with progress reported.
void NEON_BRUSH_OP::_perform()
{
    CALL_GUARD guard;
    if (!haveBothBrushes(W_NEON_PERFORM)) return;
    GRAPHIST_GI_OP_HOST *h = giHost();
    PICTURE *picture = viewWorkPicture();
    if (picture == nullptr) return;
    if (rendParams != nullptr) {
        picture->paintWithTool(*rendParams);
        return;
    }
    if (h != nullptr) {
        h->beginProgressStep();
        h->reportProgress(0.5f);
    }
    renderPass(picture, viewGlowBrush(), viewGlowColor());
    // The progress step is ended even after an error, to keep begin and end paired, but completion
    // is reported only on success.
    if (h != nullptr) {
        NESTED_LEVEL closing;
        if (!errorPending()) h->reportProgress(1.0f);
        h->endProgressStep();
    }
}

// The tube lands where the glow did: the picture replayed, else the
// picture of the stroke, else the session's current one.
PICTURE *NEON_BRUSH_OP::tubePicture() const
{
    if (PICTURE *picture = viewWorkPicture()) return picture;
    GRAPHIST_GI_OP_HOST *h = giHost();
    return h != nullptr ? h->viewCurrentPicture() : nullptr;
}

// Finishes the stroke by painting the tube over the glow, so it is more than a cleanup: it paints
// whenever the shape, both brushes and a picture are present and no error is pending. The shape
// and brushes must therefore stay in their slots until it has run.
void NEON_BRUSH_OP::_releaseData()
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = giHost();
    if (h != nullptr) h->beginProgressStep();
    // Both must be gone before renderPass below, which makes a working brush of its own for the
    // tube.
    dropRendParams();
    dropWorkingBrush();
    PICTURE *picture = tubePicture();
    if (shapePart() != nullptr && viewGlowBrush() != nullptr && viewTubeBrush() != nullptr && picture != nullptr &&
        !errorPending())
        renderPass(picture, viewTubeBrush(), viewTubeColor());
    if (h != nullptr) {
        NESTED_LEVEL closing;
        h->endProgressStep();
    }
}

// ---- Replay

void NEON_BRUSH_OP::replayOn(PICTURE *picture)
{
    CALL_GUARD guard;
    GEOM_COMP *shape = shapePart();
    // Ties both brushes to this operation's shape before anything is painted. An absent brush is
    // skipped, and _releaseData then leaves out the tube.
    for (BRUSH *brush : {viewGlowBrush(), viewTubeBrush()}) {
        if (brush == nullptr) continue;
        brush->setGeomComp(shape);
        if (!errorPending()) brush->_resetPointPath();
        if (errorPending()) return;
    }
    GRAPHIST_GI_OP::replayOn(picture);
    if (errorPending()) return;
    // Both passes land on the picture replayed, whatever the session shows.
    setWorkPicture(picture);
    // Called for its painting, since this is where the tube pass happens.
    _releaseData();
    // The picture is bound for this call only, so a later release does not find it still set.
    setWorkPicture(nullptr);
}

// Gives the area covered by both passes together, with the code and margins at zero. The box stays
// empty without a shape or a glow brush, and without a tube brush it is the glow's alone.
void NEON_BRUSH_OP::viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2)
{
    CALL_GUARD guard;
    *code = 0;
    *margin1 = 0;
    *margin2 = 0;
    box.makeEmpty();
    GEOM_COMP *shape = shapePart();
    BRUSH *glow = viewGlowBrush();
    if (shape == nullptr || glow == nullptr) return;
    // A brush reports its reach from its tip: one never painted with (a
    // stroke read back) makes its tip first.
    auto opBox = [shape](BRUSH *brush, BBOX &out) {
        brush->setGeomComp(shape);
        if (!errorPending() && !brush->areAlphasValid()) brush->computeAlphas();
        if (!errorPending()) brush->viewOpBBox(out);
    };
    opBox(glow, box);
    BRUSH *tube = viewTubeBrush();
    if (tube == nullptr || errorPending()) return;
    BBOX other;
    opBox(tube, other);
    // An empty box must not enter the minimum and maximum below, where its bounds would count as
    // real ones.
    if (other.isEmpty()) return;
    if (box.isEmpty()) {
        box = other;
        return;
    }
    // A glow from left 10 to right 60 and a tube from 20 to 50 give 10 to 60.
    box = BBOX(std::min(box.top, other.top), std::min(box.left, other.left), std::max(box.right, other.right),
               std::max(box.bottom, other.bottom));
}

// Scales the base first and then both brushes by the same factors, so that the stroke's thickness
// follows its shape. If the base fails, the brushes keep their size.
void NEON_BRUSH_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP::scale(x_factor, y_factor, anchor);
    if (errorPending()) return;
    if (BRUSH *glow = viewGlowBrush()) glow->resizeBy(x_factor, y_factor);
    if (BRUSH *tube = viewTubeBrush()) tube->resizeBy(x_factor, y_factor);
}

void NEON_BRUSH_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    scale(x_factor, y_factor, FLOAT_POINT(float(anchor.x), float(anchor.y)));
}

// ---- Copies

void NEON_BRUSH_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<NEON_BRUSH_OP>(this, mgr, copy_ptr, is_new_ptr, W_NEON_DUPLICATE);
}

// Copies colours, brushes, the base's data and finally the selectors. A part the target already
// owns is overwritten in place; otherwise it gets a duplicate of its own, so that it does not
// depend on objects this operation only borrows. A part absent here leaves the target's part as it
// is.
void NEON_BRUSH_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<NEON_BRUSH_OP *>(other);
    if (target == nullptr || target == this) return;
    // What this call duplicates into the target, to be dropped again if a
    // later step fails.
    bool made[4] = {false, false, false, false};
    const COLOR *colors[2] = {viewGlowColor(), viewTubeColor()};
    for (int32_t i = 0; i < 2 && !errorPending(); ++i) {
        COLOR *mine = const_cast<COLOR *>(colors[i]);
        if (mine == nullptr) continue;
        COLOR *theirs = i == 0 ? target->viewGlowColor() : target->viewTubeColor();
        const bool owned = i == 0 ? target->ownsGlowColor : target->ownsTubeColor;
        if (theirs != nullptr && owned) {
            mine->copyTo(theirs);
            continue;
        }
        COLOR *copy = nullptr;
        mine->duplicate(&copy);
        if (errorPending()) break;
        i == 0 ? target->putGlowColor(copy, true) : target->putTubeColor(copy, true);
        // Brushes use entries 0 and 1 and colours 2 and 3, so the tube colour, with i at 1, marks
        // made[3].
        made[2 + i] = true;
    }
    const BRUSH *brushes[2] = {viewGlowBrush(), viewTubeBrush()};
    for (int32_t i = 0; i < 2 && !errorPending(); ++i) {
        BRUSH *mine = const_cast<BRUSH *>(brushes[i]);
        if (mine == nullptr) continue;
        BRUSH *theirs = i == 0 ? target->viewGlowBrush() : target->viewTubeBrush();
        const bool owned = i == 0 ? target->ownsGlowBrush : target->ownsTubeBrush;
        if (theirs != nullptr && owned) {
            mine->copyTo(theirs);
            continue;
        }
        GEOM_INTERP *made_interp = nullptr;
        mine->duplicate(&made_interp, viewOpRasterMgr(), nullptr);
        auto *copy = dynamic_cast<BRUSH *>(made_interp);
        if (errorPending() || copy == nullptr) {
            NESTED_LEVEL cleanup;
            delete made_interp;
            // A duplicate of the wrong class may come without an error. One is raised here so that
            // the rollback at the end runs.
            if (!errorPending()) reportInvalidInvocation(W_NEON_DUPLICATE);
            break;
        }
        i == 0 ? target->putGlowBrush(copy, true) : target->putTubeBrush(copy, true);
        made[i] = true;
    }
    if (!errorPending()) GRAPHIST_GI_OP::_copyTo(target);
    if (!errorPending()) {
        // The selectors are written only after everything else succeeded, so after a failure the
        // target keeps its former ones.
        for (int32_t i = 0; i < NEON_SELECTOR_BYTES; ++i)
            target->body[NEON_SELECTOR_OFFSET + i] = body[NEON_SELECTOR_OFFSET + i];
        return;
    }
    // Takes out just the parts this call put in; one overwritten in place stays in its slot.
    NESTED_LEVEL cleanup;
    if (made[0]) target->putGlowBrush(nullptr, false);
    if (made[1]) target->putTubeBrush(nullptr, false);
    if (made[2]) target->putGlowColor(nullptr, false);
    if (made[3]) target->putTubeColor(nullptr, false);
}

Boolean NEON_BRUSH_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<NEON_BRUSH_OP *>(other);
    // The cast also accepts derived classes, so the type number is compared as well. A null
    // argument ends here too.
    if (op == nullptr || op->viewType() != NEON_BRUSH_OP_TYPE) return FALSE;
    if (!bothAbsentOrEquivalent(viewGlowColor(), op->viewGlowColor()) ||
        !bothAbsentOrEquivalent(viewTubeColor(), op->viewTubeColor()))
        return FALSE;
    if (!bothAbsentOrEquivalent(viewGlowBrush(), static_cast<GEOM_INTERP *>(op->viewGlowBrush())) ||
        !bothAbsentOrEquivalent(viewTubeBrush(), static_cast<GEOM_INTERP *>(op->viewTubeBrush())))
        return FALSE;
    // Equal brushes chosen from different box positions still make the operations differ.
    for (int32_t i = 0; i < NEON_SELECTOR_BYTES; ++i)
        if (body[NEON_SELECTOR_OFFSET + i] != op->body[NEON_SELECTOR_OFFSET + i]) return FALSE;
    return GRAPHIST_GI_OP::isEquivalent(other);
}

// Interpolates both brushes, both colours and the base between the two files. The result is TRUE
// if at least one of them reports TRUE, and a TRUE does not end the loops, so the remaining parts
// get their turn. An error stops the rest and gives FALSE.
Boolean NEON_BRUSH_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    Boolean result = FALSE;
    for (BRUSH *brush : {viewGlowBrush(), viewTubeBrush()})
        if (brush != nullptr && !errorPending() && brush->interpolate(first, second, fraction)) result = TRUE;
    for (COLOR *color : {viewGlowColor(), viewTubeColor()})
        if (color != nullptr && !errorPending() && color->interpolate(first, second, fraction)) result = TRUE;
    if (errorPending()) return FALSE;
    if (GRAPHIST_GI_OP::interpolate(first, second, fraction)) result = TRUE;
    return result;
}
