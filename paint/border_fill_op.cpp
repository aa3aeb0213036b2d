/*
 * Paints a band along a lens's outline as a fill operation. The band is built as one shape per
 * outline piece, cached in memory, and accompanied by a stored list holding one point per piece,
 * whose transforms survive a rebuild. Setting changes only mark the band as changed; the next
 * paint or box request rebuilds it from the outline, while transforms move the points and any
 * current shapes together. Painting sets the layer's own regions aside, puts one temporary region
 * in the layer, gives it each piece's shape in turn, runs the base paint operation on it, and then
 * restores everything.
 */
#include "paint/border_fill_op.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "geometry/analytic_shape.h"
#include "geometry/polypoint.h"
#include "paint/duplicate_op.h"
#include "paint/paint_op_host.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/region_attachments.h"
#include "picture/objects/selection.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/spreads/spread_support.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"

namespace {

using namespace gi_op_offsets;

// The op's stroke shape, set aside while the layer's regions are painted.
constexpr int32_t BORDER_SHAPE_SLOT = 2;

const char W_BORDER_LOAD[] = "BORDER_FILL_OP::BORDER_FILL_OP( )";
const char W_BORDER_SET[] = "BORDER_FILL_OP::setBorder( float, float, float, short, char )";
const char W_BORDER_COMPUTE[] = "BORDER_FILL_OP::_set2DBorderIfNeed( LENS* lens_ptr )";
const char W_BORDER_PAINT[] = "BORDER_FILL_OP::_paintBorder( LENS* lens_ptr )";
const char W_BORDER_PERFORM[] = "BORDER_FILL_OP::_perform()";
const char W_BORDER_DUPLICATE[] =
    "BORDER_FILL_OP::duplicate( OP_RASTER_MGR * dest_ras_mgr_ptr,BRED_OP **dup_op_ptr_ptr )";
const char W_BORDER_COPY[] = "BORDER_FILL_OP::_copyTo( BORDER_FILL_OP * )";
const char W_BORDER_INTERPOLATE[] = "BORDER_FILL_OP::interpolate( )";

PERS_TYPE_REGISTRAR borderFillOpRegistrar(BORDER_FILL_OP_TYPE, buildPersObject<BORDER_FILL_OP>);

// Pieces the border operation leaves for a loop without a band: analytic
// shapes other than straight-segment outlines.
bool isPlaceholderPiece(GEOM_COMP *piece)
{
    // Dereferences the piece, so a caller must rule out null entries first, as paintPieces does.
    return piece->isAnalytic() && piece->viewType() != SHAPE_CODE_POLYSTR;
}


// Each shape of `to` (over the index range) takes the 3 x 3 transform of
// the same-index shape of `from` (its last when it is shorter) as its
// record; the shapes' places are left as they are.
void takeTransformRecords(SHAPE_LIST *to, SHAPE_LIST *from)
{
    std::vector<GEOM_COMP *> targets = shapesOfList(to), sources = shapesOfList(from);
    // Without this return, sources.size() - 1 below would wrap round to a huge index on an empty
    // list.
    if (sources.empty())
        return;
    for (size_t i = 0; i < targets.size(); ++i) {
        // With three targets and two sources, targets 0, 1 and 2 take the transforms of sources 0,
        // 1 and 1.
        GEOM_COMP *source = sources[std::min(i, sources.size() - 1)];
        if (targets[i] == nullptr || source == nullptr)
            continue;
        float *m = nullptr, *n = nullptr;
        source->viewTransform(&m);
        targets[i]->viewTransform(&n);
        // viewTransform hands out a pointer to the shape's own nine floats, so this writes
        // straight into the target.
        std::copy(m, m + 9, n);
    }
}

// The same place (first knot) and transform, value by value.
bool samePoint(GEOM_COMP *a, GEOM_COMP *b)
{
    auto *pa = dynamic_cast<ANALYTIC_SHAPE *>(a);
    auto *pb = dynamic_cast<ANALYTIC_SHAPE *>(b);
    // Shapes that are not both analytic have no knots to compare and match only when they are the
    // same object; two null entries therefore match as well.
    if (pa == nullptr || pb == nullptr)
        return a == b;
    if (pa->viewKnotCount() != pb->viewKnotCount())
        return false;
    for (int32_t i = 0; i < pa->viewKnotCount(); ++i) {
        const FLOAT_POINT p = pa->viewKnot(i), q = pb->viewKnot(i);
        // The comparison is exact, with no tolerance. Here 0 and -0 count as equal, unlike the
        // byte comparison of the widths in isEquivalent.
        if (p.x != q.x || p.y != q.y)
            return false;
    }
    float *m = nullptr, *n = nullptr;
    a->viewTransform(&m);
    b->viewTransform(&n);
    return std::equal(m, m + 9, n);
}

bool sameStoredPoints(SHAPE_LIST *a, SHAPE_LIST *b)
{
    if (a == b)
        return true;
    // A null list yields no shapes, so a missing list and an empty one count as the same.
    std::vector<GEOM_COMP *> pa = shapesOfList(a), pb = shapesOfList(b);
    if (pa.size() != pb.size())
        return false;
    for (size_t i = 0; i < pa.size(); ++i)
        if (!samePoint(pa[i], pb[i]))
            return false;
    return true;
}

// Returns null with the memory error already reported under the caller's name, so callers only
// have to test the pointer and leave.
SHAPE_LIST *newShapeList(const char *where)
{
    auto *list = new (std::nothrow) SHAPE_LIST(SHAPE_LIST::newArgs());
    if (list == nullptr)
        reportOutOfMemory(where);
    return list;
}

void deleteList(SHAPE_LIST *list)
{
    if (list == nullptr)
        return;
    // The members go together with the list. putRegionsBack calls removeAll instead, because its
    // regions live on in the layer.
    list->deleteAll();
    delete list;
}

// Empty boxes are handled apart so that their coordinates never enter the min and max. Otherwise
// the result spans both: top 10, left 10, right 50, bottom 40 joined with 5, 20, 60, 30 gives 5,
// 10, 60, 40.
void unite(FLOAT_BBOX &box, const FLOAT_BBOX &other)
{
    if (other.isEmpty())
        return;
    if (box.isEmpty()) {
        box = other;
        return;
    }
    box = FLOAT_BBOX(std::min(box.top, other.top), std::min(box.left, other.left), std::max(box.right, other.right),
                     std::max(box.bottom, other.bottom));
}

// A stored softness the fraction of the way from a to b, truncated.
uint16_t softnessBetween(uint16_t a, uint16_t b, float t)
{
    // Halfway from 2 to 5 is 3.5, stored as 3. The clamp matters when the fraction lies outside
    // 0..1: from 40000 to 60000 at 2.0 gives 80000, which is held at 65535 because converting an
    // out-of-range double is undefined.
    return uint16_t(std::clamp(std::trunc(keyFrameValue(a, b, t)), 0.0, 65535.0));
}

GEOM_COMP *outlineOf(LENS *lens)
{
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    return region != nullptr ? region->viewShape() : nullptr;
}

} // namespace

// The result keeps one entry per list member, null where the member is not a GEOM_COMP, so indices
// match the list's and callers must test each entry. A null list gives an empty vector.
std::vector<GEOM_COMP *> shapesOfList(SHAPE_LIST *list)
{
    std::vector<GEOM_COMP *> out;
    if (list == nullptr)
        return out;
    for (int32_t i = 0; i < list->viewCount(); ++i) {
        PERS_OBJECT *m = nullptr;
        list->viewAt(i, &m);
        out.push_back(dynamic_cast<GEOM_COMP *>(m));
    }
    return out;
}

// The fraction is not limited to 0..1: from 10 to 20 at 1.5 gives 25. Callers that store the
// result in a narrower type do their own range checks.
double keyFrameValue(double first, double second, float fraction)
{
    return first + (second - first) * double(fraction);
}

LENS *holdingLensOf(BRED_OP *op)
{
    PERS_OBJECT *holder = op != nullptr && op->viewRefCount() >= 1 ? op->viewRef(1) : nullptr;
    // The reference is checked before the cast because dynamic_cast reads the object it is given.
    // The result is null when the op has no holder or the holder is not a lens.
    return isPersObjectRef(holder) ? dynamic_cast<LENS *>(holder) : nullptr;
}

// Moves the layer's regions into a new list that the caller must hand to putRegionsBack. Null
// means either that there was nothing to move or that memory ran out; only the pending error tells
// the two apart.
REGION_LIST *setRegionsAside(PICTURE *picture, const char *where)
{
    REGION_LAYER *layer = picture != nullptr ? picture->viewRegionLayer() : nullptr;
    REGION_LIST *held = layer != nullptr ? layer->viewRegionList() : nullptr;
    if (held == nullptr || held->viewCount() == 0)
        return nullptr;
    auto *aside = new (std::nothrow) REGION_LIST(REGION_LIST::newArgs());
    if (aside == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    std::vector<REGION *> regions;
    for (int32_t i = 0; i < held->viewCount(); ++i) {
        REGION *region = nullptr;
        held->viewAt(i, &region);
        if (region != nullptr)
            regions.push_back(region);
    }
    for (REGION *region : regions)
        aside->addAtEnd(region);
    // The layer is emptied only after every region has been entered in the new list, so none is
    // ever without a holder. The regions themselves must survive, since putRegionsBack adds the
    // same objects again.
    layer->removeAllRegions(FALSE);
    return aside;
}

void putRegionsBack(PICTURE *picture, REGION_LIST *aside)
{
    if (aside == nullptr)
        return;
    // This can run after a failed paint, so it works under a level of its own, as the cleanup
    // paths elsewhere do.
    NESTED_LEVEL restoring;
    REGION_LAYER *layer = picture != nullptr ? picture->viewRegionLayer() : nullptr;
    for (int32_t i = 0; i < aside->viewCount() && layer != nullptr; ++i) {
        REGION *region = nullptr;
        aside->viewAt(i, &region);
        if (region != nullptr)
            layer->addRegion(region, TRUE);
    }
    // The regions belong to the layer again, so the list is emptied before it is deleted.
    aside->removeAll();
    delete aside;
}

// A new op gets default settings, while one read from a file keeps its own and has its record
// checked. In both cases the in-memory state starts out as if no band had been built yet.
BORDER_FILL_OP::BORDER_FILL_OP(const ImplConstr &args) : PAINT_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr) {
        if (refCount >= BORDER_FILL_POINTS_SLOT)
            setRef(BORDER_FILL_POINTS_SLOT, nullptr);
        // The default band has its outer edge at 0 + 3 = 3 and its inner edge at 0 - 0 = 0.
        setBandValues(0.0f, 3.0f, 0.0f);
        putU16(body, BORDER_FILL_SOFTNESS_OFFSET, 0);
        body[BORDER_FILL_READY_OFFSET + 1] = 0;
    }
    upgradeLevel(BORDER_FILL_OP_TYPE, BORDER_FILL_OP_BODY_BYTES, BORDER_FILL_OP_REF_SLOTS);
    if (errorPending())
        return;
    // The pieces exist only in memory, so a ready mark read from a file would stand for shapes
    // that are not there. Clearing it makes _paintBorder build them.
    body[BORDER_FILL_READY_OFFSET] = 0;
    // Starting from the current outer distance keeps viewRenderedBBoxOf from taking the first
    // request for a shrunken band.
    lastOuter = viewOuterDistance();
    if (file != nullptr)
        checkBorderRecord();
}

// Reports the first fault found and returns false. The slot count is tested first because the next
// test looks into one of those slots.
bool BORDER_FILL_OP::checkBorderRecord()
{
    if (refCount < BORDER_FILL_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A border fill is too small for its kind", W_BORDER_LOAD);
        return false;
    }
    if (!slotHoldsKind<SHAPE_LIST>(this, BORDER_FILL_POINTS_SLOT)) {
        reportError(ERR_DAMAGED_OBJECT, "A border fill refers to border points of the wrong kind", W_BORDER_LOAD);
        return false;
    }
    if (!std::isfinite(viewInsideWidth()) || !std::isfinite(viewOutsideWidth()) ||
        !std::isfinite(viewCenterOffset())) {
        reportError(ERR_DAMAGED_OBJECT, "A border fill has a band width that is not a number", W_BORDER_LOAD);
        return false;
    }
    return true;
}

BORDER_FILL_OP::~BORDER_FILL_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    _clearBorderShapes();
    // A constructor that stopped early can leave the op without its slots, in which case there is
    // no stored list to let go of.
    if (refs == nullptr || refCount < BORDER_FILL_POINTS_SLOT)
        return;
    // Unloaded with its file, the stored list is the file's to free.
    if (!isUnloading())
        deleteStoredPoints();
    // On unloading this only drops the reference and leaves the list alone; otherwise
    // deleteStoredPoints has already emptied the slot.
    setRef(BORDER_FILL_POINTS_SLOT, nullptr);
}

// ---- Settings

void BORDER_FILL_OP::setBandValues(float inside, float outside, float offset)
{
    putFloat(body, BORDER_FILL_INSIDE_OFFSET, inside);
    putFloat(body, BORDER_FILL_OUTSIDE_OFFSET, outside);
    putFloat(body, BORDER_FILL_CENTER_OFFSET, offset);
}

// Stores the settings but builds nothing. Widths that are not finite are refused before anything
// is changed, so the op keeps its earlier band.
void BORDER_FILL_OP::setBorder(float inside, float outside, float offset, uint16_t softness, uint8_t pieces_ready)
{
    if (!std::isfinite(inside) || !std::isfinite(outside) || !std::isfinite(offset)) {
        reportInvalidInvocation(W_BORDER_SET);
        return;
    }
    // Only the positions of the two edges matter. Going from inside 2, outside 3, offset 0 to
    // inside 3, outside 2, offset 1 leaves the edges at 3 and -2, so the built pieces stay. The
    // call must precede setBandValues, because it records the old outer distance from the body.
    if (offset + outside != viewOuterDistance() || offset - inside != viewInnerDistance())
        _noteBorderChanged();
    setBandValues(inside, outside, offset);
    putU16(body, BORDER_FILL_SOFTNESS_OFFSET, softness);
    // A nonzero value makes _paintBorder use the pieces as they stand, without building them
    // first.
    body[BORDER_FILL_READY_OFFSET] = pieces_ready;
    // _set2DBorderOf only ever turns this flag on, so it has to be reset here for the new
    // settings.
    emptyPiece = false;
}

float BORDER_FILL_OP::viewInsideWidth() const { return getFloat(body, BORDER_FILL_INSIDE_OFFSET); }
float BORDER_FILL_OP::viewOutsideWidth() const { return getFloat(body, BORDER_FILL_OUTSIDE_OFFSET); }
float BORDER_FILL_OP::viewCenterOffset() const { return getFloat(body, BORDER_FILL_CENTER_OFFSET); }
uint16_t BORDER_FILL_OP::viewSoftness() const { return getU16(body, BORDER_FILL_SOFTNESS_OFFSET); }
uint8_t BORDER_FILL_OP::viewPiecesReady() const { return body[BORDER_FILL_READY_OFFSET]; }

SHAPE_LIST *BORDER_FILL_OP::viewStoredPoints() const { return slotPart<SHAPE_LIST>(BORDER_FILL_POINTS_SLOT); }

// Does nothing when the op has too few slots. The list already in the slot is not deleted here;
// deleteStoredPoints takes care of that.
void BORDER_FILL_OP::putStoredPoints(SHAPE_LIST *points)
{
    if (refCount >= BORDER_FILL_POINTS_SLOT)
        setRef(BORDER_FILL_POINTS_SLOT, points);
}

void BORDER_FILL_OP::deleteStoredPoints()
{
    SHAPE_LIST *points = viewStoredPoints();
    // The slot is emptied before the list goes, so the op never refers to a deleted list.
    putStoredPoints(nullptr);
    deleteList(points);
}

// ---- The border

void BORDER_FILL_OP::_clearBorderShapes()
{
    deleteList(pieces);
    pieces = nullptr;
}

// Drops the stored points along with the shapes, so the transforms they carried are lost and the
// next build makes fresh points at the pieces' centroids.
void BORDER_FILL_OP::_clearBorder()
{
    _clearBorderShapes();
    deleteStoredPoints();
}

// Call this before changing the widths: it saves the outer distance still in force, which
// viewRenderedBBoxOf later needs to cover the area of a wider old band. The old shapes stay until
// _set2DBorderOf runs.
void BORDER_FILL_OP::_noteBorderChanged()
{
    lastOuter = viewOuterDistance();
    borderChanged = true;
}

void BORDER_FILL_OP::_set2DBorderIfNeed(LENS *lens)
{
    CALL_GUARD guard;
    // Written as a negated comparison so that a NaN distance also stops here. Equal distances
    // pass, although _perform paints nothing for them.
    if (!(viewOuterDistance() >= viewInnerDistance())) {
        reportError(ERR_SILENT_ABORT, "", W_BORDER_COMPUTE);
        return;
    }
    if (viewInterp() == nullptr) {
        if (GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current())
            h->showInvalidBrush();
        reportError(ERR_SILENT_ABORT, "", W_BORDER_COMPUTE);
        return;
    }
    GEOM_COMP *outline = outlineOf(lens);
    if (outline == nullptr) {
        reportInvalidInvocation(W_BORDER_COMPUTE);
        return;
    }
    _set2DBorderOf(outline);
}

// Makes sure the pieces match the outline and the current widths, and that each piece has a stored
// point. With nothing changed and pieces already built, it only refreshes their attributes.
void BORDER_FILL_OP::_set2DBorderOf(GEOM_COMP *outline)
{
    CALL_GUARD guard;
    if (!(viewOuterDistance() >= viewInnerDistance())) {
        reportError(ERR_SILENT_ABORT, "", W_BORDER_COMPUTE);
        return;
    }
    SHAPE_LIST *points = viewStoredPoints();
    // Without stored points the old pieces have no partners, so they are dropped just as after a
    // change. The changed mark is cleared here, and the build below answers it.
    if (points == nullptr || borderChanged) {
        _clearBorderShapes();
        borderChanged = false;
    }
    if (points != nullptr)
        points->copyAttributes(outline);
    if (pieces != nullptr) {
        pieces->copyAttributes(outline);
        return;
    }
    pieces = newShapeList(W_BORDER_COMPUTE);
    if (pieces == nullptr)
        return;
    // Passes the inner distance before the outer one. The stored points take part only when
    // followStoredPoints is set; otherwise the outline alone decides the pieces.
    const Boolean vanished = outline->loadBorderShapeInto(pieces, viewInnerDistance(), viewOuterDistance(),
                                                          followStoredPoints ? points : nullptr);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _clearBorderShapes();
        return;
    }
    // The flag accumulates over rebuilds: once a piece has vanished it stays set until setBorder
    // clears it.
    emptyPiece = emptyPiece || vanished != FALSE;
    if (points == nullptr) {
        SHAPE_LIST *made = newShapeList(W_BORDER_COMPUTE);
        if (made == nullptr)
            return;
        // One point is made per piece in the same order, null pieces included. transformBorder
        // applies one index range to both lists and takeTransformRecords pairs them by index, so
        // this match has to hold.
        for (GEOM_COMP *piece : shapesOfList(pieces)) {
            LONG_POINT centre;
            if (piece != nullptr)
                piece->viewCentroid(centre);
            auto *point = new (std::nothrow) POLYPOINT(&centre, 1);
            if (point == nullptr || errorPending()) {
                NESTED_LEVEL cleanup;
                if (point == nullptr)
                    reportOutOfMemory(W_BORDER_COMPUTE);
                delete point;
                deleteList(made);
                return;
            }
            made->addAtEnd(point);
        }
        // The list reaches the op only once it is complete; a failure in the loop above deletes it
        // and leaves the slot empty.
        putStoredPoints(made);
        if (outline->isAnalytic())
            takeTransformRecords(made, pieces);
    } else if (outline->isAnalytic()) {
        // When the points are followed, their transforms are the lasting record and the new pieces
        // adopt them. Otherwise the pieces come fresh from the outline and the points are brought
        // into line with them.
        if (followStoredPoints)
            takeTransformRecords(pieces, points);
        else
            takeTransformRecords(points, pieces);
    }
    SHAPE_LIST *all = pieces;
    FLOAT_BBOX box;
    all->viewBoundingBox(&box);
    // The new extent is added to the old one, so an area covered by the previous band still gets
    // repainted. The box is narrowed again in transformBorder.
    unite(borderBox, box);
}

// Yields the range of pieces a transform applies to; 0 to -1 stands for all of them and is the
// answer for an outline that is not text.
void BORDER_FILL_OP::_viewAffectedRange(int32_t *first, int32_t *last)
{
    *first = 0;
    *last = -1;
    // A text outline transformed in part reports the glyphs it moved.
    auto *text = dynamic_cast<POLY_GC *>(outlineOf(holdingLensOf(this)));
    if (text == nullptr)
        return;
    int16_t start = 0, end = -1;
    text->viewGCIdx(start, end);
    // No usable glyph range means the whole outline. A range covering all glyphs is also given as
    // 0 to -1: with five glyphs, 0..4 becomes 0..-1, while 1..4 stays as it is.
    if (start < 0 || end < start)
        return;
    *first = start;
    *last = start == 0 && end + 1 == text->viewGlyphCount() ? -1 : end;
}

// ---- Rendered box

void BORDER_FILL_OP::viewRenderedBBox(BBOX &box, int16_t *softness, int32_t *margin1, int32_t *margin2)
{
    if (margin1 != nullptr)
        *margin1 = 0;
    if (margin2 != nullptr)
        *margin2 = 0;
    if (softness != nullptr)
        *softness = int16_t(viewSoftness());
    viewRenderedBBoxOf(outlineOf(holdingLensOf(this)), box);
}

void BORDER_FILL_OP::viewRenderedBBoxOf(GEOM_COMP *outline, BBOX &box)
{
    CALL_GUARD guard;
    // Clearing the box first means that every early return below leaves it empty.
    box = BBOX();
    // After a change, pieces that still exist are the old band, so their box is the old extent and
    // has to be read before _set2DBorderOf deletes them.
    if (borderChanged && pieces != nullptr) {
        FLOAT_BBOX old;
        pieces->viewBoundingBox(&old);
        unite(borderBox, old);
    } else if (viewOuterDistance() < lastOuter && outline != nullptr) {
        // The border shrank: the old, wider extent stays in the box, so the
        // area the old band covered is painted again.
        SHAPE_LIST *old = newShapeList(W_BORDER_COMPUTE);
        if (old == nullptr)
            return;
        // Passing the old distance as both edges asks only for the old outer edge. If the outer
        // distance went from 8 to 5, this outlines the shape at 8.
        outline->loadBorderShapeInto(old, lastOuter, lastOuter, nullptr);
        FLOAT_BBOX wide;
        old->viewBoundingBox(&wide);
        deleteList(old);
        if (errorPending())
            return;
        unite(borderBox, wide);
    }
    lastOuter = viewOuterDistance();
    if ((viewStoredPoints() == nullptr || borderChanged || pieces == nullptr || borderBox.isEmpty()) &&
        outline != nullptr) {
        _set2DBorderOf(outline);
        if (errorPending())
            return;
    }
    if (borderBox.isEmpty())
        return;
    // Softness spreads the edge outward, and the extra pixel makes up for truncation. With
    // softness 4 the box grows by 5: a right edge of 50.7 becomes 50 + 5 = 55, which still covers
    // 54.7.
    const int32_t grow = 1 + int32_t(viewSoftness());
    box = BBOX(int32_t(borderBox.top) - grow, int32_t(borderBox.left) - grow, int32_t(borderBox.right) + grow,
               int32_t(borderBox.bottom) + grow);
}

// ---- Transforms

template <class F>
void BORDER_FILL_OP::transformBorder(F apply)
{
    CALL_GUARD guard;
    SHAPE_LIST *points = viewStoredPoints();
    if (points == nullptr)
        return;
    int32_t first = 0, last = -1;
    _viewAffectedRange(&first, &last);
    apply(points, first, last);
    // Pieces marked as changed are out of date and will be rebuilt, so only the points have to
    // follow the transform.
    if (errorPending() || pieces == nullptr || borderChanged)
        return;
    apply(pieces, first, last);
    if (errorPending())
        return;
    // The box is replaced rather than joined, since the pieces are no longer at their old place.
    borderBox = FLOAT_BBOX();
    pieces->viewBoundingBox(&borderBox);
}

void BORDER_FILL_OP::moveBy(int32_t x, int32_t y) { moveBy(float(x), float(y)); }

void BORDER_FILL_OP::moveBy(float x, float y)
{
    transformBorder([&](SHAPE_LIST *l, int32_t s, int32_t e) { l->moveBy(x, y, s, e); });
}

void BORDER_FILL_OP::transformAt(float x_factor, float y_factor, const FLOAT_POINT &anchor, const FLOAT_POINT &offset)
{
    CALL_GUARD guard;
    // With the pieces gone, the scale and move below reach only the stored points. The next build
    // then makes the band from the outline at its set widths instead of stretching the old one.
    _clearBorderShapes();
    scale(x_factor, y_factor, anchor);
    if (!errorPending())
        moveBy(offset.x, offset.y);
}

void BORDER_FILL_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    transformBorder([&](SHAPE_LIST *l, int32_t s, int32_t e) { l->scale(x_factor, y_factor, anchor, s, e); });
}

void BORDER_FILL_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    scale(x_factor, y_factor, FLOAT_POINT(float(anchor.x), float(anchor.y)));
}

void BORDER_FILL_OP::shear(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    transformBorder([&](SHAPE_LIST *l, int32_t s, int32_t e) { l->shear(x_factor, y_factor, anchor, s, e); });
}

void BORDER_FILL_OP::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    shear(x_factor, y_factor, FLOAT_POINT(float(anchor.x), float(anchor.y)));
}

void BORDER_FILL_OP::rotate(float angle, const FLOAT_POINT &anchor)
{
    // The list's rotate takes the angle with the opposite sign from this op's; flip passes its
    // angle unchanged.
    transformBorder([&](SHAPE_LIST *l, int32_t s, int32_t e) { l->rotate(-angle, anchor, s, e); });
}

void BORDER_FILL_OP::rotate(float angle, const LONG_POINT &anchor)
{
    rotate(angle, FLOAT_POINT(float(anchor.x), float(anchor.y)));
}

void BORDER_FILL_OP::flip(float angle, const FLOAT_POINT &anchor)
{
    transformBorder([&](SHAPE_LIST *l, int32_t s, int32_t e) { l->flip(angle, anchor, s, e); });
}

void BORDER_FILL_OP::flip(float angle, const LONG_POINT &anchor)
{
    flip(angle, FLOAT_POINT(float(anchor.x), float(anchor.y)));
}

void BORDER_FILL_OP::bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d)
{
    transformBorder([&](SHAPE_LIST *l, int32_t s, int32_t e) { l->bilinear(a, b, c, d, s, e); });
}

void BORDER_FILL_OP::perspective(const float matrix[3][3])
{
    float m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = matrix[i / 3][i % 3];
    transformBorder([&](SHAPE_LIST *l, int32_t s, int32_t e) { l->perspective(m, s, e); });
}

void BORDER_FILL_OP::perspective(float, float, float) {}

// Corner points give no matrix of their own here; the border is left as
// it stands and rebuilt from the outline when it next changes.
void BORDER_FILL_OP::perspective(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &) {}

// ---- Key frames

Boolean BORDER_FILL_OP::interpolateStoredPoints(BORDER_FILL_OP *from, PERS_OBJECT_FILE *first,
                                                PERS_OBJECT_FILE *second, float fraction)
{
    // The caller has checked that there are stored points. They first take the transforms of the
    // earlier key frame's version, which become the base the recorded change is laid over.
    SHAPE_LIST *points = viewStoredPoints();
    if (from != this && from->viewStoredPoints() != nullptr)
        takeTransformRecords(points, from->viewStoredPoints());
    std::vector<GEOM_COMP *> members = shapesOfList(points);
    // The transforms are copied out before the loop below, which overwrites them in place. A null
    // member gets the identity, so the indices still match.
    std::vector<std::array<float, 9>> kept(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        float *m = nullptr;
        if (members[i] != nullptr)
            members[i]->viewTransform(&m);
        if (m != nullptr)
            std::copy(m, m + 9, kept[i].begin());
        else
            kept[i] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    }
    Boolean changed = FALSE;
    for (size_t i = 0; i < members.size() && !errorPending(); ++i) {
        GEOM_COMP *point = members[i];
        if (point == nullptr)
            continue;
        // The change between the frames is laid over the transform the
        // point had; a point that did not change gets that transform back.
        if (point->viewRecordedTransform(first, second, fraction))
            changed = TRUE;
        else
            point->resetTransform();
        if (!errorPending())
            point->multiplyTransform(kept[i].data());
    }
    return errorPending() ? FALSE : changed;
}

Boolean BORDER_FILL_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    BORDER_FILL_OP *a = nullptr, *b = nullptr;
    if (!viewKeyFrameVersions<BORDER_FILL_OP>(*this, first, second, fraction, &a, &b, W_BORDER_INTERPOLATE))
        return FALSE;
    // Marks the change while the old widths are still in the body, so the outer distance saved is
    // the one last in use.
    _noteBorderChanged();
    Boolean changed = FALSE;
    if (viewStoredPoints() != nullptr && followStoredPoints) {
        changed = interpolateStoredPoints(a, first, second, fraction);
        if (errorPending())
            return FALSE;
    }
    // When both frames give the same version, the widths and softness have nothing to move
    // between. When they differ, a change is reported even if these settings happen to be equal.
    if (a != b) {
        const float from[3] = {a->viewInsideWidth(), a->viewOutsideWidth(), a->viewCenterOffset()};
        const float to[3] = {b->viewInsideWidth(), b->viewOutsideWidth(), b->viewCenterOffset()};
        // A width going from 2 to 6 at a fraction of 0.25 becomes 3. The three values are stored
        // together or not at all, so the band never mixes old and new widths.
        if (!std::equal(from, from + 3, to)) {
            float width[3];
            for (int k = 0; k < 3; ++k)
                width[k] = float(keyFrameValue(from[k], to[k], fraction));
            // A fraction far outside 0..1 can leave the float range: the
            // band then stays as it is.
            if (std::isfinite(width[0]) && std::isfinite(width[1]) && std::isfinite(width[2]))
                setBandValues(width[0], width[1], width[2]);
        }
        putU16(body, BORDER_FILL_SOFTNESS_OFFSET, softnessBetween(a->viewSoftness(), b->viewSoftness(), fraction));
        changed = TRUE;
    }
    if (PAINT_OP::interpolate(first, second, fraction))
        changed = TRUE;
    return errorPending() ? FALSE : changed;
}

// ---- Copies

void BORDER_FILL_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<BORDER_FILL_OP>(this, mgr, copy_ptr, is_new_ptr, W_BORDER_DUPLICATE);
}

Boolean BORDER_FILL_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<BORDER_FILL_OP *>(other);
    // The cast also accepts derived classes such as the bevel, so the type numbers are compared to
    // keep a bevel from matching a plain border.
    if (op == nullptr || op->viewType() != viewType())
        return FALSE;
    // Bit for bit: a width of 0 and one of -0 are stored differently.
    for (int32_t i = BORDER_FILL_INSIDE_OFFSET; i <= BORDER_FILL_READY_OFFSET; ++i)
        if (body[i] != op->body[i])
            return FALSE;
    if (!sameStoredPoints(viewStoredPoints(), op->viewStoredPoints()))
        return FALSE;
    return PAINT_OP::isEquivalent(other);
}

// Gives the target the same stored points as this op. Having none here counts as a setting too, so
// the target's are then deleted.
void BORDER_FILL_OP::copyStoredPointsTo(BORDER_FILL_OP *target)
{
    CALL_GUARD guard;
    SHAPE_LIST *mine = viewStoredPoints();
    SHAPE_LIST *theirs = target->viewStoredPoints();
    if (mine == nullptr) {
        target->deleteStoredPoints();
        return;
    }
    std::vector<GEOM_COMP *> from = shapesOfList(mine), to = shapesOfList(theirs);
    if (theirs != nullptr && from.size() == to.size()) {
        // The target keeps its point objects; each takes this op's place,
        // transform and recorded transforms.
        for (size_t i = 0; i < from.size() && !errorPending(); ++i)
            if (from[i] != nullptr && to[i] != nullptr)
                from[i]->copyTo(to[i]);
        return;
    }
    // The copy is completed before the target's own list is deleted, so a failure part way leaves
    // the target's points as they were.
    SHAPE_LIST *copy = newShapeList(W_BORDER_COPY);
    if (copy == nullptr)
        return;
    for (GEOM_COMP *point : from) {
        GEOM_COMP *dup = nullptr;
        if (point != nullptr)
            point->duplicate(&dup);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete dup;
            deleteList(copy);
            return;
        }
        if (dup != nullptr)
            copy->addAtEnd(dup);
    }
    target->deleteStoredPoints();
    target->putStoredPoints(copy);
}

// Copies nothing when the target is this op or one of another type. If copying the points or
// shapes fails, the target's border is cleared, so it is rebuilt later rather than left half
// copied.
void BORDER_FILL_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<BORDER_FILL_OP *>(other);
    if (target == nullptr || target == this || target->viewType() != viewType())
        return;
    copyPaintPartsTo(target);
    if (errorPending())
        return;
    // The three widths, the softness and the ready byte lie next to each other and are copied as
    // one run of bytes.
    std::copy(body + BORDER_FILL_INSIDE_OFFSET, body + BORDER_FILL_READY_OFFSET + 1,
              target->body + BORDER_FILL_INSIDE_OFFSET);
    target->lastOuter = lastOuter;
    copyStoredPointsTo(target);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        target->_clearBorder();
        return;
    }
    // A target already marked as changed rebuilds its pieces at the next use, so copying them
    // would be wasted work.
    if (!target->borderChanged) {
        target->_clearBorderShapes();
        if (pieces != nullptr) {
            target->pieces = newShapeList(W_BORDER_COPY);
            if (target->pieces != nullptr)
                pieces->copyInto(target->pieces, target);
            target->borderBox = borderBox;
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        target->_clearBorder();
    }
}

// ---- Painting

void BORDER_FILL_OP::_acqData()
{
    // The prototype row's op takes no render block from an earlier stroke.
    PAINT_OP::_acqData();
}

// Paints the pieces one after another through a single temporary region. The layer must already be
// empty of its own regions, which _perform sees to, or they would be painted as well.
void BORDER_FILL_OP::paintPieces(LENS *lens)
{
    CALL_GUARD guard;
    PICTURE *picture = viewWorkPicture();
    REGION_LAYER *layer = picture != nullptr ? picture->viewRegionLayer() : nullptr;
    REGION *lens_region = lens != nullptr ? lens->viewRegion() : nullptr;
    // Tested before anything is taken away, so this return has nothing to restore.
    if (layer == nullptr || lens_region == nullptr || pieces == nullptr)
        return;
    // The layer's regions are the area: no stroke shape, no stroke block.
    PERS_OBJECT *shape = viewRef(BORDER_SHAPE_SLOT);
    setRef(BORDER_SHAPE_SLOT, nullptr);
    Rend_Params *params = swapRendParams(nullptr);
    REGION *band = nullptr;
    OPACITY_SPREAD *fade = nullptr;
    PERS_OBJECT *shared_mask = lens_region->viewRefCount() >= 4 ? lens_region->viewRef(4) : nullptr;
    for (GEOM_COMP *piece : shapesOfList(pieces)) {
        if (errorPending())
            break;
        if (piece == nullptr || isPlaceholderPiece(piece))
            continue;
        // The region is made at the first paintable piece and reused with changeShape, so its
        // opacity, mask and softness are set up just once.
        if (band == nullptr) {
            band = new (std::nothrow) REGION(piece, REGION::newArgs());
            if (band == nullptr) {
                reportError(1, "The process has run out of virtual memory", W_BORDER_PAINT);
                break;
            }
            // Skipped for pieces supplied as ready, so their band does not take on the lens's
            // opacity spread.
            if (viewPiecesReady() == 0 && lens_region->viewOpacitySpread() != nullptr) {
                band->setOpacitySpread(lens_region->viewOpacitySpread());
                fade = dynamic_cast<OPACITY_SPREAD *>(band->viewOpacitySpread());
            }
            if (isPersObjectRef(shared_mask))
                band->setRef(4, shared_mask);
            if (viewSoftness() != 0)
                band->setSoftness(viewSoftness());
            layer->addRegion(band, TRUE);
        } else {
            band->changeShape(piece);
        }
        // The band's opacity is measured across the piece, not the lens.
        if (fade != nullptr && !errorPending())
            fade->setOuterShape(piece);
        if (errorPending())
            break;
        layer->noteRegionChanged(band, TRUE);
        // The class name is needed: a plain _perform() would dispatch back to
        // BORDER_FILL_OP::_perform and start the whole border again.
        if (!errorPending())
            PAINT_OP::_perform();
    }
    // Each way out of the loop, failures included, arrives here, so the stroke shape and render
    // block are put back even when a piece could not be painted.
    NESTED_LEVEL restoring;
    setRef(BORDER_SHAPE_SLOT, shape);
    swapRendParams(params);
    if (band != nullptr) {
        layer->removeRegion(band, FALSE);
        // The lens keeps its mask and the cache its piece.
        band->setRef(4, nullptr);
        band->setShape(nullptr);
        delete band;
    }
}

void BORDER_FILL_OP::_paintBorder(LENS *lens)
{
    CALL_GUARD guard;
    // Pieces marked as ready are painted without being checked against the outline, so whoever
    // sets the mark must have the pieces in place.
    if (viewPiecesReady() == 0) {
        _set2DBorderIfNeed(lens);
        if (errorPending())
            return;
    }
    if (viewStoredPoints() != nullptr && pieces != nullptr)
        paintPieces(lens);
}

void BORDER_FILL_OP::_perform()
{
    CALL_GUARD guard;
    // A band of zero width paints nothing, and neither does one with a NaN distance, because the
    // comparison is then false.
    if (!(viewOuterDistance() > viewInnerDistance()))
        return;
    PICTURE *picture = viewWorkPicture();
    if (picture == nullptr)
        return;
    LENS *lens = nullptr;
    SELECTION *selection = nullptr;
    // A recorded op paints the lens that holds it; one applied directly works on the picture's
    // current selection.
    if (isRecorded()) {
        lens = holdingLensOf(this);
        if (lens == nullptr)
            return;
    } else {
        // Kept off fast mode and groups.  The session's skip of such ops
        // would also take several selected lenses for a group, so the op
        // asks for itself: of several lenses the first gets the border.
        if (picture->isInFastMode())
            return;
        picture->viewSelection(&selection);
        // More than one item selected is "several": lenses among them still
        // count, and the first selected lens gets the border.
        const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
        // With no selection the mode is SELECTION_NONE, so the first half is already true and the
        // null pointer in the second half is never read.
        if ((mode != SELECTION_LENS && mode != SELECTION_SEVERAL) ||
            (selection->viewContentFlags() & SELECTION_HOLDS_LENS) == 0)
            return;
        if (body[REGION_LAYER_FLAG] != 0) {
            if (SESSION *session = SESSION::current())
                session->showMessage(BORDER_FILL_MASK_OUT_TEXT, 0, 0);
            reportError(ERR_SILENT_ABORT, "", W_BORDER_PERFORM);
            return;
        }
    }
    // Until the regions are put back, the layer holds only the band region that paintPieces adds,
    // which confines the painting to the border.
    REGION_LIST *aside = setRegionsAside(picture, W_BORDER_PERFORM);
    if (errorPending())
        return;
    if (selection != nullptr) {
        // The positions are saved here and restored below whether or not a lens was found or its
        // border was painted.
        selection->pushPositions();
        Boolean found = FALSE;
        selection->viewLensList().viewFirst(&lens, &found);
        if (found && lens != nullptr)
            _paintBorder(lens);
        NESTED_LEVEL restoring;
        selection->popPositions();
        if (PAINT_OP_HOST *h = PAINT_OP_HOST::current())
            h->updateBeachBall();
    } else {
        _paintBorder(lens);
    }
    // Both branches end here even when painting failed, so the layer gets its regions back. A null
    // list means there were none to return.
    putRegionsBack(picture, aside);
}
