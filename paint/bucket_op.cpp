/*
 * Fills an area of similar colour around a clicked point. The press stores the seed point; the
 * release runs Grow, which spreads a one-pixel mask over matching neighbours, and then Fill, which
 * renders the fill colour through that mask. Mask, colour and seed marker sit in the operation's
 * reference slots, the tolerances and flags in its byte record, so a recorded copy can be
 * performed again. The grow flag joins the two halves: Fill paints only while it is set, and a
 * replay normally grows again from the marker when it is clear.
 */
#include "paint/bucket_op.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "geometry/analytic_shape.h"
#include "geometry/constrained_str.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "kernels/float_guard.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "paint/duplicate_op.h"
#include "paint/eyedropper_op.h"
#include "paint/fill_interp.h"
#include "paint/paint_op_host.h"
#include "picture/objects/graphic.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "picture/spreads/spread_support.h"
#include "pixels/bit_row.h"
#include "pixels/bit_row_array.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "tools/color_dist_filt.h"

namespace {

using namespace gi_op_offsets;
using namespace bucket_offsets;

const char W_BUCKET_NEW[] = "BUCKET_OP::BUCKET_OP()";
const char W_BUCKET_GROW[] = "BUCKET_OP::Grow(  Boolean is_replayed  )";
const char W_BUCKET_FILL[] = "BUCKET_OP::Fill(  Boolean is_replayed  )";
const char W_BUCKET_DUPLICATE[] = "BUCKET_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

constexpr int32_t FILL_COLOR_SLOT = 5;
constexpr int32_t SEED_MARKER_SLOT = 6;
constexpr float BUCKET_DEFAULT_TOLERANCE = 0.09f;

// Runs at static initialisation and ties the type number to the function that builds such an
// object.
PERS_TYPE_REGISTRAR bucketOpRegistrar(BUCKET_OP_TYPE, buildPersObject<BUCKET_OP>);

SESSION_SERVICES *bucketServices() { return SESSION_SERVICES::current(); }

// Sets the one pixel (x, y) of a map.
void plantSeed(PIX_MAP *mask, int32_t x, int32_t y)
{
    // BBOX takes top, left, right, bottom, so this is the single pixel with y given first and
    // last.
    mask->_expandToInclude(BBOX(y, x, x, y));
    if (errorPending()) return;
    BIT_ROW_ARRAY *rows = mask->viewBitRows();
    const BBOX rb = mask->viewRowBBox();
    // Rows and bits are addressed relative to the row storage's own box: with storage starting at
    // 32, a seed at x 37 is bit 5. A seed outside that storage would index past it.
    if (rows == nullptr || x < rb.left || x > rb.right || y < rb.top || y > rb.bottom) return;
    (*rows->viewRow(y - rb.top))->setBit(x - rb.left);
    // The set bits' box: setBBox takes its right and bottom one beyond.
    mask->setBBox(BBOX(y, x, x + 1, y + 1));
}

// The graphic of the picture's current layer whose operation list holds
// the operation; null when none does.
GRAPHIC *graphicHolding(PICTURE *pic, BRED_OP *op)
{
    if (pic == nullptr) return nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    pic->_viewGraphicList(&graphics);
    if (graphics == nullptr || errorPending()) return nullptr;
    GRAPHIC *found = nullptr;
    // A list walk moves the list's own position, so it is saved here and restored below; a caller
    // in the middle of its own walk is not disturbed. The inner operation list gets the same
    // treatment.
    graphics->pushPosition();
    GRAPHIC *graphic = nullptr;
    Boolean more = FALSE;
    // Stops at the first graphic that holds the operation. A graphic without an operation list is
    // skipped, and the loop header still advances.
    for (graphics->viewFirst(&graphic, &more); more && graphic != nullptr && found == nullptr;
         graphics->viewNext(&graphic, &more)) {
        PERS_LINKED_LIST *ops = graphic->viewOpList();
        if (ops == nullptr) continue;
        ops->pushPosition();
        Boolean held = FALSE;
        ops->findMember(op, &held);
        ops->popPosition();
        if (held) found = graphic;
    }
    graphics->popPosition();
    return found;
}

}  // namespace

// A new operation (no file) gets empty slots and default settings, while one read from a file
// keeps its values and must pass checkRecord first. The colour criterion and the fill interpreter
// are built last, from a record known to be well formed.
BUCKET_OP::BUCKET_OP(const ImplConstr &args) : GRAPHIST_GI_OP(FALSE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (file == nullptr) {
        // Slot numbers run up to refCount itself, and this happens before upgradeLevel, so the
        // second bound keeps the clearing within the slots the object has at this point.
        for (int32_t slot = FILL_COLOR_SLOT; slot <= SEED_MARKER_SLOT && slot <= refCount; ++slot)
            setRef(slot, nullptr);
    }
    upgradeLevel(BUCKET_OP_TYPE, BUCKET_OP_BODY_BYTES, BUCKET_OP_REF_SLOTS);
    if (errorPending()) return;
    if (file == nullptr) {
        putFloat(body, OPACITY, 1.0f);
        putInt32(body, MODEL, COLOR_DIST_MODEL_RGB);
        // The tolerances are consecutive 4-byte floats: the third starts 8 bytes after the first.
        for (int32_t i = 0; i < 4; ++i) putFloat(body, TOLERANCES + 4 * i, BUCKET_DEFAULT_TOLERANCE);
        body[GROW_VALID] = 0;
    } else if (!checkRecord()) {
        // Leaves the criterion null; Grow tests for that and returns at once.
        return;
    }
    criterion.reset(new (std::nothrow) COLOR_DIST_FILT(Otype(OTYPE_RGBA)));
    ownInterp.reset(new (std::nothrow) FILL_INTERP(FILL_INTERP::newArgs()));
    // Both or neither: if one allocation fails the other is released too, so no half-equipped
    // operation remains.
    if (criterion == nullptr || ownInterp == nullptr) {
        criterion.reset();
        ownInterp.reset();
        reportOutOfMemory(W_BUCKET_NEW);
        return;
    }
    // A stored model the criterion does not know stays stored, as the
    // panel set it; the criterion keeps its own until a valid one is set.
    const int32_t model = getInt32(body, MODEL);
    if (model >= COLOR_DIST_MODEL_RGB && model <= COLOR_DIST_MODEL_HSB) giveCriteria();
    // A recorded copy read back owns what it was recorded with.
    ownsColor = isRecorded() && viewFillColor() != nullptr;
}

bool BUCKET_OP::checkRecord()
{
    // The slot count comes first because the kind tests below read slots up to number 6.
    if (refCount < BUCKET_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A bucket fill is too small for its kind", W_BUCKET_NEW);
        return false;
    }
    if (!slotHoldsKind<COLOR>(this, FILL_COLOR_SLOT) || !slotHoldsKind<GEOM_COMP>(this, SEED_MARKER_SLOT) ||
        !slotHoldsKind<PIX_MAP>(this, 2)) {
        reportError(ERR_DAMAGED_OBJECT, "A bucket fill refers to a part of the wrong kind", W_BUCKET_NEW);
        return false;
    }
    for (int32_t i = 0; i < 4; ++i) {
        const float t = tolerance(i);
        // Written as a negated range so that NaN is refused as well: each comparison with NaN is
        // false, which makes the whole test true.
        if (!(t >= 0.0f && t <= 1.0f)) {
            reportError(ERR_DAMAGED_OBJECT, "A bucket fill's tolerance is not a fraction", W_BUCKET_NEW);
            return false;
        }
    }
    // The byte is unsigned in effect here: 0 and 1 pass, 2 and above are refused.
    if (body[GROW_VALID] > 1) {
        reportError(ERR_DAMAGED_OBJECT, "A bucket fill's grow flag is not a flag", W_BUCKET_NEW);
        return false;
    }
    return true;
}

BUCKET_OP::~BUCKET_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (refs == nullptr || refCount < BUCKET_OP_REF_SLOTS) return;
    // While unloading, the parts are not deleted from here; the slots are only cleared below.
    // Otherwise the colour goes through putFillColor, as it may be borrowed, whereas a marker in
    // the slot belongs to the operation and is deleted outright.
    if (!isUnloading()) {
        putFillColor(nullptr, false);
        delete viewSeedMarker();
    }
    setRef(FILL_COLOR_SLOT, nullptr);
    setRef(SEED_MARKER_SLOT, nullptr);
}

BRED_OP *BUCKET_OP::viewAltOp() { return EYEDROPPER_OP::instance(); }

// ---- Settings

float BUCKET_OP::tolerance(int32_t i) const { return getFloat(body, TOLERANCES + 4 * i); }

// Copies the model and the first three tolerances from the record to the criterion. The fourth is
// stored, copied and compared like the others, but the criterion does not receive it. Whoever
// writes these record fields directly must call this afterwards, or the next grow uses the old
// values.
void BUCKET_OP::giveCriteria()
{
    if (criterion != nullptr) criterion->setCriteria(getInt32(body, MODEL), tolerance(0), tolerance(1), tolerance(2));
}

void BUCKET_OP::setColorModel(int32_t model)
{
    putInt32(body, MODEL, model);
    giveCriteria();
}

void BUCKET_OP::setTolerances(float t1, float t2, float t3, float t4)
{
    const float t[4] = {t1, t2, t3, t4};
    for (int32_t i = 0; i < 4; ++i) putFloat(body, TOLERANCES + 4 * i, t[i]);
    giveCriteria();
}

void BUCKET_OP::viewCriteria(int32_t *model, float *t1, float *t2, float *t3, float *t4) const
{
    *model = getInt32(body, MODEL);
    *t1 = tolerance(0);
    *t2 = tolerance(1);
    *t3 = tolerance(2);
    *t4 = tolerance(3);
}

// The argument has the opposite sense to the stored byte: TRUE stores 0, which makes the next
// _perform grow again unless the picture is an offline copy.
void BUCKET_OP::setGrowInvalid(Boolean invalid) { body[GROW_VALID] = invalid ? 0 : 1; }
Boolean BUCKET_OP::viewGrowValid() const { return body[GROW_VALID] != 0 ? TRUE : FALSE; }

COLOR *BUCKET_OP::viewFillColor() const { return slotPart<COLOR>(FILL_COLOR_SLOT); }
GEOM_COMP *BUCKET_OP::viewSeedMarker() const { return slotPart<GEOM_COMP>(SEED_MARKER_SLOT); }
// Null when the shape slot is empty or holds a shape that is not a pixel map; Fill then paints
// nothing.
PIX_MAP *BUCKET_OP::viewMask() const { return dynamic_cast<PIX_MAP *>(shapePart()); }

void BUCKET_OP::viewColorAndOpacity(float *opacity, COLOR **color) const
{
    viewOpacity(opacity);
    *color = viewFillColor();
}

void BUCKET_OP::putFillColor(COLOR *color, bool owned) { putSlotPart(FILL_COLOR_SLOT, color, owned, ownsColor); }

// Takes ownership of the marker and deletes the one it replaces.
void BUCKET_OP::putSeedMarker(GEOM_COMP *marker)
{
    GEOM_COMP *old = viewSeedMarker();
    // Storing the marker already held must do nothing, since the delete below would destroy the
    // one just stored.
    if (old == marker) return;
    setRef(SEED_MARKER_SLOT, marker);
    NESTED_LEVEL cleanup;
    delete old;
}

// A borrowed colour (the session's foreground after a click) is neither
// changed nor deleted: an own copy takes its place.
void BUCKET_OP::setColor(COLOR *color)
{
    CALL_GUARD guard;
    if (color == nullptr) return;
    COLOR *held = viewFillColor();
    // The held object is reused only if it is owned and has the same colour model; the new value
    // is then copied into it in place. In the other cases it leaves the slot and a duplicate of
    // the new colour is stored.
    if (held != nullptr && (!ownsColor || held->viewModel() != color->viewModel())) {
        putFillColor(nullptr, false);
        held = nullptr;
    }
    if (held != nullptr) {
        color->copyTo(held);
        return;
    }
    COLOR *copy = nullptr;
    color->duplicate(&copy);
    if (!errorPending() && copy != nullptr) putFillColor(copy, true);
}

// ---- Grow

PICTURE *BUCKET_OP::growPicture()
{
    // The operation's own work picture comes first; a live click without one falls back to the
    // session's current picture. The result may be null, which callers have to test.
    if (PICTURE *pic = viewWorkPicture()) return pic;
    STORE_PICTURE *current = nullptr;
    if (SESSION_SERVICES *s = bucketServices()) s->viewCurrentPicture(&current);
    return dynamic_cast<PICTURE *>(current);
}

// Relies on the selection member, which Grow sets just before calling this.
void BUCKET_OP::clearSelectionDisplay(PICTURE *pic)
{
    if (RBAND_REND_LAYER *band = pic->viewRbandLayer()) band->removeAllShapes(1);
    if (REGION_LAYER *layer = pic->viewRegionLayer(); layer != nullptr && !errorPending()) layer->removeAllRegions(TRUE);
    if (selection != nullptr && !errorPending()) selection->removeAll(TRUE);
}

// The shape the grow stays in: the selected region's outline or the first
// selected lens's region (a recorded copy: its own lens's region).  In the
// region layer's mask-out mode the grow stays outside it instead: the
// picture's box less the shape, made here.
GEOM_COMP *BUCKET_OP::limitShape(PICTURE *pic, std::unique_ptr<GEOM_COMP> &made)
{
    REGION *region = nullptr;
    if (!isRecorded()) {
        // 0 stands for no selection: neither branch below matches it, so the grow has no limit.
        const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
        if (mode == 1) {
            region = selection->viewRegion();
        } else if (mode == 2 || mode == 4) {
            LENS *lens = nullptr;
            Boolean found = FALSE;
            selection->viewLensList().pushPosition();
            selection->viewLensList().viewFirst(&lens, &found);
            selection->viewLensList().popPosition();
            if (found && lens != nullptr) region = lens->viewRegion();
        }
    } else if (GRAPHIC *own = graphicHolding(pic, this)) {
        region = own->viewRegion();
    }
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    // The plain outline belongs to its region and made stays empty, so the caller must not delete
    // the result. Only the mask-out shape built below is owned, through made, and it lives as long
    // as the caller keeps that pointer.
    if (outline == nullptr || !usesRegionLayer()) return outline;
    BBOX box;
    pic->viewBBox(&box);
    // An outline covers the pixels up to its far corner, not including it.
    RECTANGLE whole(LONG_POINT(box.left, box.top), LONG_POINT(box.right + 1, box.bottom + 1), RECTANGLE::newArgs());
    auto *all = new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
    if (all == nullptr) {
        reportOutOfMemory(W_BUCKET_GROW);
        return nullptr;
    }
    std::unique_ptr<PIX_MAP> whole_map(all);
    // The full box is drawn into a map first and the outline taken out of it: a box of 100 by 80
    // pixels less a 10 by 10 outline inside it leaves 7900 pixels to grow in.
    if (!errorPending()) whole_map->add(ownInterp.get(), &whole);
    GEOM_COMP *outside = nullptr;
    if (!errorPending()) whole_map->minus(*outline, &outside);
    // Handed over before the error test, so a shape returned along with an error is still
    // released.
    made.reset(outside);
    return errorPending() ? nullptr : outside;
}

// Builds a new mask from seedPoint and records in the grow flag whether it is worth painting. The
// steps depend on their order: the old mask goes, the seed pixel is planted, the criterion is
// matched to the store and given its seed colour, the limit is found, and then the mask grows. The
// Boolean argument is not used; isRecorded() decides between live click and replay.
void BUCKET_OP::Grow(Boolean)
{
    CALL_GUARD guard;
    PICTURE *pic = growPicture();
    PIX_STORE *store = nullptr;
    if (pic != nullptr) pic->viewWorkPixStore(&store);
    // Returns before anything changes, so an earlier mask and its flag stay as they were.
    if (store == nullptr || errorPending() || criterion == nullptr) return;
    BBOX box;
    store->viewBBox(box);
    // A seed outside the store's box moves to the centre: for a box of 0..99 by 0..79 that is (49,
    // 39). The sum is made in 64 bits because two large coordinates could overflow 32.
    if (seedPoint.x < box.left || seedPoint.x > box.right || seedPoint.y < box.top || seedPoint.y > box.bottom) {
        seedPoint.x = int32_t((int64_t(box.left) + box.right) / 2);
        seedPoint.y = int32_t((int64_t(box.top) + box.bottom) / 2);
    }
    // Seed coordinates are in picture pixels and the store may be reduced: at a scale factor of 4,
    // a seed at (101, 50) is store pixel (25, 12). The minimum of 1 rules out a division by zero.
    const int32_t d = std::max(1, store->scaleFactor());
    OP_RASTER_MGR *mgr = nullptr;
    // Cleared first, so a recorded operation works without the live selection; only the branch for
    // a click sets it.
    selection = nullptr;
    if (!isRecorded()) {
        // A click paints in the session's current mode and channels.
        if (GRAPHIST_GI_OP_HOST *gi = GRAPHIST_GI_OP_HOST::current()) {
            body[REGION_LAYER_FLAG] = gi->viewRegionLayerFlag() ? 1 : 0;
            setSCPixelType(gi->viewCurrentChannels());
        }
        if (SESSION_SERVICES *s = bucketServices()) mgr = s->viewScratchNames();
        pic->viewSelection(&selection);
        const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
        // Modes 1, 2 and 4 are the ones limitShape takes a region from. In the other modes the
        // selection does not bound the fill, and its display is removed.
        if (!errorPending() && mode != 1 && mode != 2 && mode != 4) clearSelectionDisplay(pic);
    } else {
        pic->viewOpRasterMgr(&mgr);
    }
    PIX_MAP *mask = nullptr;
    std::unique_ptr<GEOM_COMP> made_limit;
    GEOM_COMP *limit = nullptr;
    if (!errorPending()) {
        // The earlier mask goes; a band that showed it shows the new one.
        putShape(nullptr, false);
        mask = new (std::nothrow) PIX_MAP(mgr);
        if (mask == nullptr) reportOutOfMemory(W_BUCKET_GROW);
    }
    if (mask != nullptr && !errorPending()) plantSeed(mask, seedPoint.x / d, seedPoint.y / d);
    if (mask != nullptr && !errorPending()) {
        Otype store_type = criterion->viewPixelType();
        store->viewPixelType(&store_type);
        // A criterion works on one pixel type, and the constructor made it for RGBA. When the
        // store differs, a new one is built with the old one's model and tolerances. They are read
        // from the criterion and not from the record, as the record may hold a model the criterion
        // never accepted.
        if (store_type != criterion->viewPixelType()) {
            int32_t model = 0;
            float t[3] = {0, 0, 0};
            criterion->viewCriteria(&model, &t[0], &t[1], &t[2]);
            criterion.reset(new (std::nothrow) COLOR_DIST_FILT(store_type));
            if (criterion == nullptr)
                reportOutOfMemory(W_BUCKET_GROW);
            else
                criterion->setCriteria(model, t[0], t[1], t[2]);
        }
    }
    // Has to come after the possible replacement above, or the seed would be lost with the old
    // criterion.
    if (mask != nullptr && !errorPending()) criterion->addSeed(store, LONG_POINT(seedPoint.x / d, seedPoint.y / d));
    if (mask != nullptr && !errorPending()) limit = limitShape(pic, made_limit);
    Boolean valid = FALSE;
    BBOX seed_box;
    if (mask != nullptr && !errorPending()) {
        // The grown map's box is in picture coordinates, the seed's in the
        // store's.
        const BBOX b = mask->viewRawBBox();
        // Taken before growing, for the comparison below; each edge is multiplied by d, so a left
        // edge of 25 becomes 100 at a factor of 4.
        seed_box = BBOX(b.top * d, b.left * d, b.right * d, b.bottom * d);
        mask->growContig(store, criterion.get(), limit, &valid);
    }
    if (mask != nullptr && !errorPending()) {
        // Valid only when the grow added a pixel to the seed: the map then
        // reaches beyond the seed pixel.
        mask->_updateBBox();
        const BBOX grown = mask->viewRawBBox();
        // If no neighbour matched, the grown box still equals the seed's box, the flag becomes 0
        // and Fill paints nothing.
        body[GROW_VALID] = valid && !grown.isEmpty() && !(grown == seed_box) ? 1 : 0;
        mask->condense();
    }
    // From here the operation owns the mask through its shape slot.
    if (mask != nullptr && !errorPending()) putShape(mask, true);
    // Read before the nested level opens, so the cleanup below goes by the outcome of the grow
    // itself.
    const bool failed = errorPending();
    NESTED_LEVEL cleanup;
    GEOM_OP::resetCursors();
    // The criterion outlives this call; a seed left in it would add its colour to the next grow.
    if (criterion != nullptr) criterion->clearSeeds();
    if (failed) {
        // Deletes the mask only if the shape slot has not taken it; otherwise it would be deleted
        // twice. After success the selection stays set until Fill clears it.
        if (mask != nullptr && shapePart() != mask) delete mask;
        selection = nullptr;
    }
}

// ---- Fill

void BUCKET_OP::Fill(Boolean is_replayed)
{
    CALL_GUARD guard;
    PICTURE *pic = growPicture();
    // Only a live click reads the host's opacity, foreground colour and fill interpreter and lays
    // down a new marker. A replay keeps what was recorded, so later changes in the palette do not
    // alter it.
    if (!is_replayed) {
        if (PAINT_OP_HOST *h = PAINT_OP_HOST::current()) {
            setOpacity(h->viewBrushOpacity());
            // Borrowed from the host, hence not owned; _copyTo gives a recorded copy a duplicate
            // of its own.
            putFillColor(h->viewForegroundColor(), false);
        }
        GRAPHIST_GI_OP_HOST *gi = GRAPHIST_GI_OP_HOST::current();
        GEOM_INTERP *fill = gi != nullptr ? gi->viewFillInterp() : nullptr;
        putInterp(fill != nullptr ? fill : globalFillInterp(), false);
        const FLOAT_POINT at(float(seedPoint.x), float(seedPoint.y));
        // The marker is a one-point shape holding the seed in picture coordinates. Being geometry,
        // it can follow transforms, and _perform reads its first knot to grow again.
        auto *marker = new (std::nothrow) CONSTRAINED_STR(FALSE, &at, 1, FALSE, CONSTRAINED_STR::newArgs());
        if (marker == nullptr) {
            reportOutOfMemory(W_BUCKET_FILL);
        } else if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete marker;
        } else {
            putSeedMarker(marker);
        }
    }
    PIX_MAP *mask = viewMask();
    std::unique_ptr<GEOM_COMP> scaled;
    PIX_STORE *store = nullptr;
    if (pic != nullptr && !errorPending()) pic->viewWorkPixStore(&store);
    const int32_t e = store != nullptr ? store->scaleFactor() : 1;
    GEOM_COMP *painted = mask;
    // With a reduced store the painting uses a scaled duplicate, and the operation keeps its
    // full-size mask. At a factor of 1 the mask itself is painted and nothing is copied.
    if (mask != nullptr && e >= 2 && !errorPending()) {
        GEOM_COMP *copy = nullptr;
        mask->duplicate(&copy);
        // The pointer takes the duplicate before the error test, so it is released on each way
        // out.
        scaled.reset(copy);
        if (!errorPending() && copy != nullptr) {
            BBOX box;
            mask->viewBBox(box);
            copy->scale(1.0f / float(e), 1.0f / float(e), FLOAT_POINT(0.0f, 0.0f));
            if (!errorPending())
                static_cast<PIX_MAP *>(copy)->setBBox(BBOX(box.top, box.left, box.right - 1, box.bottom - 1));
            painted = copy;
        }
    }
    // Without a mask there is no area: nothing is painted, the whole
    // picture least of all.
    GEOM_INTERP *interp = viewInterp();
    // The grow flag is tested along with the mask, because a grow that added nothing still leaves
    // a one-pixel mask behind.
    if (!errorPending() && viewGrowValid() && painted != nullptr && interp != nullptr && pic != nullptr) {
        float opacity = 0.0f;
        viewOpacity(&opacity);
        pic->render(1, interp, painted, body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)), viewFillColor(),
                    opacity, body[COMBINE_MODE], body[CONDITION], body[COMPONENTS], 0, nullptr, attenuatorPart(),
                    nullptr, FALSE, FALSE, FALSE);
        if (!errorPending()) GEOM_OP::resetCursors();
    }
    // A failed fill keeps the seed marker, so that a replay can still grow.
    selection = nullptr;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        GEOM_OP::resetCursors();
    }
}

// Replays the operation: grows again from the marker if the flag is clear, then fills with the
// recorded settings.
void BUCKET_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *pic = growPicture();
    const bool reduced = pic != nullptr && pic->isOfflineCopy();
    // An offline copy does not grow again. It paints with the mask it already has, and only if the
    // flag is set.
    if (!viewGrowValid() && !reduced) {
        auto *marker = dynamic_cast<ANALYTIC_SHAPE *>(viewSeedMarker());
        if (marker != nullptr && marker->viewKnotCount() >= 1) {
            const FLOAT_POINT first = marker->viewKnot(0);
            // Assigning a whole new point would overwrite the tag, so the old one is saved and put
            // back.
            const LONG_POINT tag_kept = seedPoint;
            // Truncates towards zero: a marker moved to (120.7, 35.2) seeds pixel (120, 35).
            seedPoint = LONG_POINT(truncToInt32(first.x), truncToInt32(first.y));
            seedPoint.tag = tag_kept.tag;
            Grow(TRUE);
        }
    }
    if (!errorPending()) Fill(TRUE);
}

// ---- Events

void BUCKET_OP::handleEvent(DOWN_EVENT &event, BRED *, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    const LONG_POINT at = GEOM_OP::eventPoint(event);
    seedPoint.x = at.x;
    seedPoint.y = at.y;
    STORE_PICTURE *current = nullptr;
    // The picture is not used here; what counts is whether asking for it leaves an error, which
    // completes the operation at once, before any fill.
    if (SESSION_SERVICES *s = bucketServices()) s->viewCurrentPicture(&current);
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = errorPending() ? TRUE : FALSE;
}

// Does the whole work of a click at its release. A failed grow skips the fill, but the progress
// display is still closed and the operation still reported as complete, so a click does not stay
// open.
void BUCKET_OP::endClick(Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    SESSION_SERVICES *s = bucketServices();
    if (s != nullptr) s->beginProgress(1, viewName());
    if (!errorPending()) Grow(FALSE);
    if (!errorPending()) Fill(FALSE);
    if (s != nullptr) {
        NESTED_LEVEL closing;
        s->closeProgress();
    }
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = TRUE;
}

void BUCKET_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr) { endClick(is_op_completed_ptr); }

void BUCKET_OP::handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr)
{
    // Takes the point from its own event and does not depend on an earlier press having set it.
    const LONG_POINT at = GEOM_OP::eventPoint(event);
    seedPoint.x = at.x;
    seedPoint.y = at.y;
    endClick(is_op_completed_ptr);
}

static void notCompleted(Boolean *is_op_completed_ptr)
{
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = FALSE;
}

void BUCKET_OP::handleEvent(KIND9_EVENT &, Boolean *done) { notCompleted(done); }
void BUCKET_OP::handleEvent(MOTION_EVENT &, Boolean *done) { notCompleted(done); }
void BUCKET_OP::handleEvent(TY_KEY_EVENT &, Boolean *done) { notCompleted(done); }
void BUCKET_OP::handleEvent(CURSOR_EVENT &, Boolean *done) { notCompleted(done); }
void BUCKET_OP::handleEvent(DRAG_EVENT &, Boolean *done) { notCompleted(done); }
void BUCKET_OP::handleEvent(EXIT_EVENT &, Boolean *done) { notCompleted(done); }

// ---- Copies

void BUCKET_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<BUCKET_OP>(this, mgr, copy_ptr, is_new_ptr, W_BUCKET_DUPLICATE);
}

// Gives the target its own duplicates of colour and marker, so it does not depend on this
// operation's parts or on a borrowed foreground colour. A part this operation lacks leaves the
// target's own in place.
void BUCKET_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<BUCKET_OP *>(other);
    if (target == nullptr || target == this) return;
    if (COLOR *color = viewFillColor()) {
        COLOR *copy = nullptr;
        color->duplicate(&copy);
        if (errorPending()) return;
        target->putFillColor(copy, true);
    }
    if (GEOM_COMP *marker = viewSeedMarker()) {
        GEOM_COMP *copy = nullptr;
        marker->duplicate(&copy);
        if (errorPending()) return;
        target->putSeedMarker(copy);
    }
    putInt32(target->body, MODEL, getInt32(body, MODEL));
    for (int32_t i = 0; i < 4; ++i) putFloat(target->body, TOLERANCES + 4 * i, tolerance(i));
    // The flag travels with the tolerances, so a copy of a good fill does not have to grow again.
    target->body[GROW_VALID] = body[GROW_VALID];
    target->seedPoint = seedPoint;
    GRAPHIST_GI_OP::_copyTo(target);
    // The record was written directly and not through the setters, so the target's criterion still
    // has its old values until now.
    if (!errorPending()) target->giveCriteria();
}

// Compares the exact type, the model and all four tolerances, then leaves the rest to the base
// class. Seed point and marker are not compared here.
Boolean BUCKET_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<BUCKET_OP *>(other);
    if (op == nullptr || op->PERS_OBJECT::viewType() != BUCKET_OP_TYPE) return FALSE;
    if (getInt32(body, MODEL) != getInt32(op->body, MODEL)) return FALSE;
    for (int32_t i = 0; i < 4; ++i)
        if (tolerance(i) != op->tolerance(i)) return FALSE;
    return GRAPHIST_GI_OP::isEquivalent(other);
}

Boolean BUCKET_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    BUCKET_OP *a = nullptr, *b = nullptr;
    if (!viewKeyFrameVersions<BUCKET_OP>(*this, first, second, t, &a, &b, "BUCKET_OP::interpolate( )")) return FALSE;
    Boolean changed = FALSE;
    PICTURE *pic = growPicture();
    // Tolerances are blended only between two different versions with the same colour model, since
    // they are measured in that model. An offline copy skips this and keeps its mask and flag.
    if (a != b && (pic == nullptr || !pic->isOfflineCopy()) &&
        getInt32(a->body, MODEL) == getInt32(b->body, MODEL)) {
        float values[4];
        // Linear in t: tolerances of 0.1 and 0.3 give 0.2 at t 0.5.
        for (int32_t i = 0; i < 4; ++i) values[i] = a->tolerance(i) + (b->tolerance(i) - a->tolerance(i)) * t;
        setTolerances(values[0], values[1], values[2], values[3]);
        // The present mask was grown with the old tolerances; clearing the flag makes _perform
        // grow a new one.
        body[GROW_VALID] = 0;
        changed = TRUE;
    }
    if (COLOR *color = viewFillColor(); color != nullptr && color->interpolate(first, second, t)) changed = TRUE;
    if (errorPending()) return FALSE;
    if (GRAPHIST_GI_OP::interpolate(first, second, t)) changed = TRUE;
    return errorPending() ? FALSE : changed;
}

void BUCKET_OP::viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2)
{
    CALL_GUARD guard;
    // The outputs get their empty values before the early return, so a caller can read them even
    // without a mask or interpreter.
    box.makeEmpty();
    *code = 0;
    *margin1 = 0;
    *margin2 = 0;
    PIX_MAP *mask = viewMask();
    GEOM_INTERP *interp = viewInterp();
    if (mask == nullptr || interp == nullptr) return;
    BBOX lens_box;
    if (viewSeedMarker() != nullptr) {
        if (GRAPHIC *own = graphicHolding(growPicture(), this)) own->viewRegionBBox(lens_box);
    }
    interp->setShape(mask);
    if (!errorPending()) interp->viewOpBBox(box);
    // The fill shows only inside its graphic's region, so its box is cut to it: 10..200 across, in
    // a region of 50..120, becomes 50..120. An empty region box counts as no limit.
    if (!lens_box.isEmpty() && !box.isEmpty()) {
        box = BBOX(std::max(box.top, lens_box.top), std::max(box.left, lens_box.left),
                   std::min(box.right, lens_box.right), std::min(box.bottom, lens_box.bottom));
        // Boxes that do not meet leave edges in reversed order; this turns them into the standard
        // empty box.
        if (box.isEmpty()) box.makeEmpty();
    }
}

// ---- Transforms

void BUCKET_OP::afterTransform()
{
    if (PIX_MAP *mask = viewMask(); mask != nullptr && !errorPending()) mask->condense();
}

// Without a marker nothing moves, the mask included; the other transforms keep the same rule.
void BUCKET_OP::moveBy(float x, float y)
{
    CALL_GUARD guard;
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    // Marker and base parts move by the same whole pixels, so they stay aligned: 2.7 moves both by
    // 2.
    const int32_t dx = truncToInt32(x), dy = truncToInt32(y);
    marker->moveBy(dx, dy);
    if (!errorPending()) GRAPHIST_GI_OP::moveBy(dx, dy);
    // Summed in double, which holds each 32-bit coordinate exactly; a float would round those
    // above 16777216.
    seedPoint.x = truncToInt32(double(seedPoint.x) + x);
    seedPoint.y = truncToInt32(double(seedPoint.y) + y);
}

void BUCKET_OP::moveBy(int32_t x, int32_t y) { moveBy(float(x), float(y)); }

// The marker goes first and the base class's parts follow with the same factors and anchor, so a
// later grow starts from the matching place. seedPoint is not updated here or in the transforms
// below; _perform takes it from the marker again.
void BUCKET_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    marker->scale(x_factor, y_factor, anchor);
    if (!errorPending()) GRAPHIST_GI_OP::scale(x_factor, y_factor, anchor);
    afterTransform();
}

void BUCKET_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    marker->scale(x_factor, y_factor, anchor);
    if (!errorPending()) GRAPHIST_GI_OP::scale(x_factor, y_factor, anchor);
    afterTransform();
}

void BUCKET_OP::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    marker->shear(x_factor, y_factor, anchor);
    if (!errorPending()) GRAPHIST_GI_OP::shear(x_factor, y_factor, anchor);
    // Called even after an error, since it tests for one itself and then leaves the mask alone.
    afterTransform();
}

void BUCKET_OP::rotate(float angle, const LONG_POINT &anchor)
{
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    marker->rotate(angle, anchor);
    if (!errorPending()) GRAPHIST_GI_OP::rotate(angle, anchor);
    afterTransform();
}

void BUCKET_OP::flip(float angle, const LONG_POINT &anchor)
{
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    marker->flip(angle, anchor);
    if (!errorPending()) GRAPHIST_GI_OP::flip(angle, anchor);
    afterTransform();
}

void BUCKET_OP::bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d)
{
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    marker->bilinear(a, b, c, d);
    if (!errorPending()) GRAPHIST_GI_OP::bilinear(a, b, c, d);
    afterTransform();
}

void BUCKET_OP::perspective(const float matrix[3][3])
{
    GEOM_COMP *marker = viewSeedMarker();
    if (marker == nullptr) return;
    // The marker takes the matrix as nine floats in a row, which is how a 3 by 3 array lies in
    // memory, while the base class takes the array itself.
    marker->perspective(&matrix[0][0]);
    if (!errorPending()) GRAPHIST_GI_OP::perspective(matrix);
    afterTransform();
}
