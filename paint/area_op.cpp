/*
 * Turns a brush stroke into a selection mask while it is drawn. acquireData takes the stroke shape
 * and brush, noteConstructionBegin picks the mask to paint and shows it in the band, and changes
 * of the stroke then go through _perform, which paints the brush directly or grows a
 * colour-limited patch. noteConstructionEnd tidies the mask and hands it to a new region and lens
 * or to the region being edited, while noteConstructionAbort drops a new mask. The per-stroke
 * fields are cleared by resetStroke; the stroke shape and brush outlive them until release.
 */
#include "paint/area_op.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/freehand_str.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "masks/pix_map.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"

namespace {

const char W_AREA_NEW[] = "AREA_OP::AREA_OP( )";
const char W_AREA_ACQUIRE[] = "AREA_OP::acquireData( )";
const char W_AREA_BEGIN[] = "AREA_OP::noteConstructionBegin( LONG_POINT& position, \t\t\t\t\tGEOM_COMP **shape_ptr_ptr )";
const char W_AREA_PERFORM[] = "AREA_OP::_perform( )";
const char W_AREA_END[] = "AREA_OP::noteConstructionEnd( )";

// Whether a stroke shape paints each new piece while it is drawn (the
// shapes that can); the flag is the shape's own, so it is set back when
// the stroke is over, the painting tools sharing the same shape.
void setPaintedWhileBuilt(GEOM_COMP *shape, Boolean on)
{
    if (auto *freehand = dynamic_cast<FREEHAND_STR *>(shape))
        freehand->setPaintedWhileBuilt(on);
    else if (auto *polyline = dynamic_cast<CONTROLLED_STR *>(shape))
        polyline->setPaintedWhileBuilt(on);
    else if (auto *curve = dynamic_cast<CONTROLLED_CUR *>(shape))
        curve->setPaintedWhileBuilt(on);
}

// Enlarges box to cover by as well. Empty boxes are handled before the minimum and maximum,
// because their edges would otherwise count as real coordinates. With top, left, right, bottom in
// that order, (2, 3, 5, 6) grown by (4, 1, 4, 9) becomes (2, 1, 5, 9).
void growBox(BBOX &box, const BBOX &by)
{
    if (by.isEmpty()) return;
    if (box.isEmpty()) {
        box = by;
        return;
    }
    box = BBOX(std::min(box.top, by.top), std::min(box.left, by.left), std::max(box.right, by.right),
               std::max(box.bottom, by.bottom));
}

} // namespace

AREA_OP::AREA_OP()
{
    CALL_GUARD guard;
    filter.reset(checkedNew<COLOR_DIST_FILT>(W_AREA_NEW, Otype(OTYPE_RGBA)));
    if (filter != nullptr)
        filter->setCriteria(COLOR_DIST_MODEL_RGB, AREA_OP_DEFAULT_TOLERANCE, AREA_OP_DEFAULT_TOLERANCE,
                            AREA_OP_DEFAULT_TOLERANCE);
    if (errorPending()) filter.reset();
}

AREA_OP::~AREA_OP()
{
    NESTED_LEVEL cleanup;
    // Only a new mask belongs to the operation; the mask of an edited region is the region's. The
    // band lets go of it first so that it holds no pointer to a deleted shape.
    if (target != nullptr && newRegion) {
        if (rband != nullptr) rband->removeShape(target, 1);
        delete target;
    }
    release();
}

// ---- Options

void AREA_OP::setCriteria(int32_t model, float t1, float t2, float t3)
{
    if (filter != nullptr) filter->setCriteria(model, t1, t2, t3);
}

void AREA_OP::viewCriteria(int32_t *model, float *t1, float *t2, float *t3) const
{
    if (filter != nullptr) filter->viewCriteria(model, t1, t2, t3);
}

void AREA_OP::setSmoothing(int16_t width) { smoothing = std::clamp<int16_t>(width, 0, AREA_OP_MAX_SMOOTHING); }

void AREA_OP::viewDefaultBrush(int16_t *column, int16_t *category, int16_t *row)
{
    *column = defaultBrush[0];
    *category = defaultBrush[1];
    *row = defaultBrush[2];
}

void AREA_OP::viewUserBrush(int16_t *column, int16_t *category, int16_t *row)
{
    *column = userBrush[0];
    *category = userBrush[1];
    *row = userBrush[2];
}

void AREA_OP::setUserBrush(int16_t column, int16_t category, int16_t row)
{
    userBrush[0] = column;
    userBrush[1] = category;
    userBrush[2] = row;
}

void AREA_OP::setDefaultBrush(int16_t column, int16_t category, int16_t row)
{
    defaultBrush[0] = column;
    defaultBrush[1] = category;
    defaultBrush[2] = row;
}

// ---- The palette's brush

void AREA_OP::acquireData()
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    stroke = h != nullptr ? h->viewCurrentGC() : nullptr;
    if (brush == nullptr) brush = h != nullptr ? h->viewCurrentBrush() : nullptr;
    if (brush == nullptr) {
        if (h != nullptr) h->showInvalidBrush();
        stroke = nullptr;
        reportError(ERR_SILENT_ABORT, "", W_AREA_ACQUIRE);
        return;
    }
    if (auto *b = dynamic_cast<BRUSH *>(brush)) b->setFrequencyPercent(h->viewBrushFrequency());
    if (stroke != nullptr) brush->setShape(stroke);
    // alphasTaken pairs a successful computeAlphas with one _releaseAlphas in release, so a second
    // call does not compute again and a failed one is not released.
    if (!errorPending() && !alphasTaken) {
        brush->computeAlphas();
        alphasTaken = !errorPending();
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        release();
    }
}

void AREA_OP::release()
{
    if (brush != nullptr && alphasTaken) brush->_releaseAlphas();
    alphasTaken = false;
    brush = nullptr;
    stroke = nullptr;
}

// ---- The stroke

void AREA_OP::resetStroke()
{
    // Forgets the pointers without deleting what they point to, so callers must first have deleted
    // or handed on the target and the old outline. targetWasDashed is not reset here.
    store = nullptr;
    storeWidth = storeHeight = 0;
    target = nullptr;
    region = nullptr;
    lens = nullptr;
    oldOutline = nullptr;
    changed.makeEmpty();
    newRegion = false;
    firstSample = true;
    strokeInBand = false;
    halfBrush = 0;
    lastSample = LONG_POINT(-1, -1);
}

void AREA_OP::fitFilterTo(PIX_STORE *pixels)
{
    Otype type = OTYPE_RGBA;
    pixels->viewPixelType(&type);
    if (filter != nullptr && filter->viewPixelType() == type) return;
    std::unique_ptr<COLOR_DIST_FILT> made(checkedNew<COLOR_DIST_FILT>(W_AREA_BEGIN, type));
    if (made == nullptr) return;
    if (filter != nullptr) {
        int32_t model = COLOR_DIST_MODEL_RGB;
        float t[3] = {AREA_OP_DEFAULT_TOLERANCE, AREA_OP_DEFAULT_TOLERANCE, AREA_OP_DEFAULT_TOLERANCE};
        filter->viewCriteria(&model, &t[0], &t[1], &t[2]);
        made->setCriteria(model, t[0], t[1], t[2]);
        // The old filter stays in use if its model and tolerances cannot be carried over to the
        // new one.
        if (errorPending()) return;
    }
    filter = std::move(made);
}

bool AREA_OP::addsToTarget() const { return newRegion || combineAdds(); }

// The mask the stroke paints into: a new one, or the selected region's
// (a vector outline becomes a bit mask, which the band shows instead).
bool AREA_OP::chooseTarget()
{
    if (!shiftHeldAtBegin && !altHeldAtBegin && combineMode == SHAPE_SELECT_REPLACE) {
        newRegion = true;
        clearPreviousSelection();
    } else {
        const int32_t mode = selection->viewMode();
        if (mode == SELECTION_REGION || mode == SELECTION_LENS) region = combinedRegion(&lens);
        if (region == nullptr || region->viewShape() == nullptr) {
            region = nullptr;
            lens = nullptr;
            newRegion = true;
            removeSelectionDisplay();
        }
    }
    if (errorPending()) return false;
    if (newRegion) {
        target = checkedNew<PIX_MAP>(W_AREA_BEGIN, static_cast<OP_RASTER_MGR *>(nullptr));
        return target != nullptr;
    }
    // A region with text is asked about before its outline is touched, so
    // that a cancel leaves nothing to put back: the press ends quietly.
    if (!settleRegionText(region)) {
        if (!errorPending()) reportError(ERR_SILENT_ABORT, "", W_AREA_BEGIN);
        return false;
    }
    GEOM_COMP *outline = region->viewShape();
    if (outline->viewType() == SHAPE_CODE_PIX_MAP) {
        target = static_cast<PIX_MAP *>(outline);
    } else {
        PIX_MAP *mask = nullptr;
        region->ensurePixMap(&mask, TRUE);
        if (errorPending() || mask == nullptr) return false;
        // The vector outline is not deleted yet: the picture's display may still refer to it until
        // retireOldOutline has switched the lens to the mask.
        oldOutline = outline;
        target = mask;
        rband->replaceShape(outline, mask, 1);
        if (errorPending()) return false;
    }
    targetWasDashed = target->isDashedBand();
    if (targetWasDashed) target->setSolidBand(TRUE);
    return !errorPending();
}

// TRUE for the operation's own stroke shape when it is open. A closed one sits in the band and is
// painted once at the end, so its changes need no call.
Boolean AREA_OP::shapeNotifiesChange(GEOM_COMP *new_shape)
{
    return new_shape != nullptr && new_shape == stroke && !strokeInBand ? TRUE : FALSE;
}

// Sets up a stroke in steps: picture parts, pixel store, target mask, band, filter, seed.
// *shape_ptr stays null unless they all succeed, and then the caller gets the stroke shape to
// build.
void AREA_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    resetStroke();
    if (stroke == nullptr || brush == nullptr || filter == nullptr || picture == nullptr) {
        reportInvalidInvocation(W_AREA_BEGIN);
        return;
    }
    stroke->initForConstruction();
    if (errorPending() || !takePictureParts()) {
        dropPictureParts();
        return;
    }
    picture->viewTopPixStore(&store);
    if (errorPending() || store == nullptr) {
        if (!errorPending()) reportInvalidInvocation(W_AREA_BEGIN);
        store = nullptr;
        dropPictureParts();
        return;
    }
    BBOX pixels;
    store->viewBBox(pixels);
    // The box's right and bottom are the last pixels, so a right edge of 639 means a width of 640.
    storeWidth = pixels.right + 1;
    storeHeight = pixels.bottom + 1;

    bool ready = chooseTarget();
    if (ready) {
        target->setBandHighlight(FALSE);
        if (newRegion) rband->addShape(target, 1, FALSE);
    }
    if (ready && !errorPending()) {
        if (!stroke->isClosed()) {
            setPaintedWhileBuilt(stroke, TRUE);
        } else {
            rband->addShape(stroke, 1, FALSE);
            strokeInBand = !errorPending();
        }
    }
    // The filter is fitted before the seed is added, because fitFilterTo may put a new filter in
    // place and copies the criteria but no seeds.
    if (ready && !errorPending()) fitFilterTo(store);
    if (ready && !errorPending()) filter->addSeed(store, start);
    if (ready && !errorPending()) {
        float w = 0.0f, h = 0.0f;
        if (auto *b = dynamic_cast<BRUSH *>(brush)) b->viewSize(&w, &h);
        // A 21 by 9 brush gives 10. If the brush is no BRUSH the value stays 0 and performLimited
        // takes a sample at each position within the picture.
        halfBrush = int32_t(std::max(w, h) * 0.5f);
        *shape_ptr = stroke;
        return;
    }
    // Undoes the steps above from whichever one failed: shapes leave the band before the new mask
    // is deleted, and resetStroke comes after the flags have been read.
    NESTED_LEVEL cleanup;
    setPaintedWhileBuilt(stroke, FALSE);
    if (strokeInBand) rband->removeShape(stroke, 1);
    if (newRegion && target != nullptr) {
        rband->removeAllShapes(1);
        delete target;
    } else if (target != nullptr) {
        retireOldOutline();
    }
    filter->clearSeeds();
    resetStroke();
    dropPictureParts();
}

void AREA_OP::noteConstructionChange()
{
    CALL_GUARD guard;
    _perform();
}

void AREA_OP::_perform()
{
    if (brush == nullptr || stroke == nullptr || target == nullptr) return;
    if (limitByColor != 0)
        performLimited();
    else
        paintStroke();
}

void AREA_OP::paintStroke()
{
    BBOX affected;
    if (addsToTarget())
        target->add(brush, stroke, affected);
    else
        target->remove(brush, stroke, affected);
    if (!errorPending()) growBox(changed, affected);
}

// One sample of the colour-limited trace: the pixels under the brush that
// are connected to the brush centre and pass the filter.
void AREA_OP::performLimited()
{
    const LONG_POINT at = viewLastPosition();
    // Positions off the picture on either side are never read.
    if (at.x < 0 || at.y < 0 || at.x >= storeWidth || at.y >= storeHeight) return;
    // The first sample is always taken, wherever the last one was left.
    if (!firstSample && std::abs(int64_t(at.x) - lastSample.x) < halfBrush &&
        std::abs(int64_t(at.y) - lastSample.y) < halfBrush)
        return;
    // With a halfBrush of 10 and the last sample at (50, 50), a move to (59, 41) has been dropped
    // above, while (60, 50) gets here. The position counts as sampled even if nothing is selected
    // from it.
    lastSample = at;
    std::unique_ptr<PIX_MAP> under(checkedNew<PIX_MAP>(W_AREA_PERFORM, static_cast<OP_RASTER_MGR *>(nullptr)));
    std::unique_ptr<PIX_MAP> grown(checkedNew<PIX_MAP>(W_AREA_PERFORM, static_cast<OP_RASTER_MGR *>(nullptr)));
    std::unique_ptr<FILL_INTERP> fill(checkedNew<FILL_INTERP>(W_AREA_PERFORM, FILL_INTERP::newArgs()));
    if (under == nullptr || grown == nullptr || fill == nullptr) return;
    // The centre pixel: a rectangle covers the pixels up to its far corner.
    RECTANGLE centre(LONG_POINT(at.x, at.y), LONG_POINT(at.x + 1, at.y + 1), RECTANGLE::newArgs());
    // grown starts as the one pixel under the brush centre and under holds what the brush covers;
    // growContig then spreads grown over pixels that pass the filter, with under as its limit.
    grown->add(fill.get(), &centre);
    if (!errorPending()) under->add(brush, stroke);
    Boolean valid = FALSE;
    if (!errorPending()) grown->growContig(store, filter.get(), under.get(), &valid);
    if (errorPending()) return;
    // The first sample is used even when it is a single pixel. Later results at most 1 wide and 1
    // high are dropped; one of 1 by 2 is kept.
    if (firstSample) {
        firstSample = false;
    } else {
        FLOAT_BBOX box;
        grown->viewBBox(box);
        if (box.isEmpty() || (box.bottom - box.top <= 1.0f && box.right - box.left <= 1.0f)) return;
    }
    BBOX box;
    grown->viewBBox(box);
    if (addsToTarget())
        target->plusAssign(*grown);
    else
        target->minusAssign(*grown);
    if (!errorPending()) growBox(changed, box);
}

void AREA_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    if (stroke == nullptr || target == nullptr || selection == nullptr) return;
    // A closed stroke is not painted while it is drawn: it is painted whole.
    if (strokeInBand) _perform();
    if (!errorPending()) stroke->endConstruction();
    if (!errorPending() && limitByColor != 0 && smoothing > 0) {
        // Growing and then shrinking by the same width closes gaps: at a width of 2, parts 3
        // pixels apart meet when both grow and stay joined after the shrink. The reverse order
        // would wipe out thin parts instead.
        target->expandBy(smoothing);
        if (!errorPending()) target->shrinkBy(smoothing);
    }
    if (!errorPending()) target->condense();
    if (errorPending()) return;
    target->clearBandHighlight(FALSE);
    if (newRegion)
        makeNewLens();
    else
        finishEditedRegion();
    if (!errorPending()) finish();
}

void AREA_OP::makeNewLens()
{
    PIX_MAP *mask = target;
    if (isEmptyOutline(mask)) {
        // A trace that covered nothing of the picture selects nothing.
        rband->removeShape(mask, 1);
        if (errorPending()) return;
        target = nullptr;
        delete mask;
        return;
    }
    REGION *made = checkedNew<REGION>(W_AREA_END, mask, REGION::newArgs());
    if (made == nullptr) return;
    // The region owns the mask from here on.
    target = nullptr;
    // Cleared along with target, since the pair marks a mask the operation must delete itself.
    newRegion = false;
    regionLayer->addRegion(made, TRUE);
    LENS *new_lens = nullptr;
    if (!errorPending()) picture->addLens(made, &new_lens);
    if (!errorPending() && new_lens != nullptr) selection->addLens(new_lens, TRUE);
    if (!errorPending()) return;
    // Takes the half-made selection apart. The region is deleted here only if no lens was made,
    // and after the layer has let go of it; otherwise it is left to the lens.
    NESTED_LEVEL cleanup;
    selection->removeAll(TRUE);
    regionLayer->removeAllRegions(TRUE);
    if (new_lens == nullptr) delete made;
}

void AREA_OP::retireOldOutline()
{
    if (oldOutline == nullptr) return;
    // The picture must show the mask before the outline is deleted; on an error the outline is
    // kept because the picture may still use it.
    if (lens != nullptr) picture->replaceGraphicShape(lens, oldOutline, target);
    if (errorPending()) return;
    delete oldOutline;
    oldOutline = nullptr;
}

void AREA_OP::finishEditedRegion()
{
    retireOldOutline();
    if (!errorPending()) noteRegionChanged(region, lens, changed);
    if (errorPending()) return;
    if (targetWasDashed) target->setDashedBand(FALSE);
    if (isEmptyOutline(target)) deleteSelection();
}

void AREA_OP::finish()
{
    NESTED_LEVEL cleanup;
    if (stroke != nullptr) setPaintedWhileBuilt(stroke, FALSE);
    // Uses strokeInBand, so it has to run before resetStroke clears the flag. The shape itself is
    // not deleted, since the painting tools share it.
    if (strokeInBand && rband != nullptr && stroke != nullptr) rband->removeShape(stroke, 1);
    if (filter != nullptr) filter->clearSeeds();
    resetStroke();
    firstSample = false;
    dropPictureParts();
}

void AREA_OP::noteConstructionAbort()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (stroke != nullptr) {
        stroke->endConstruction();
        if (strokeInBand && rband != nullptr) rband->removeShape(stroke, 1);
        setPaintedWhileBuilt(stroke, FALSE);
    }
    // A new mask vanishes with the gesture. A region's mask stays with its region, so it is
    // condensed, gets its dashes back and takes the old outline's place.
    if (target != nullptr && newRegion) {
        if (rband != nullptr) rband->removeShape(target, 1);
        delete target;
    } else if (target != nullptr) {
        target->condense();
        target->clearBandHighlight(FALSE);
        if (targetWasDashed) target->setDashedBand(FALSE);
        retireOldOutline();
    }
    if (filter != nullptr) filter->clearSeeds();
    resetStroke();
    dropPictureParts();
}
