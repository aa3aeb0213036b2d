/*
 * Paints a bevelled border along a lens's outline: the base class's colour fill, with strips over
 * it shaded by how they face a light. Painting starts in _paintBorder, which has _setBevelRingsOf
 * build or reuse the geometry, then colours and shades the outline piece by piece, calling
 * _paintBevelBorder for the shading. The strips and outer edges are kept in two vectors with a
 * list for each piece; a change to the border empties them and they are rebuilt at the next
 * painting. The bevel's own settings lie in the body's bytes behind accessors.
 */
#include "paint/bevel_fill_op.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "geometry/polystr.h"
#include "paint/duplicate_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "picture/spreads/spread_support.h"
#include "pixels/color.h"
#include "shapesets/shape_list.h"

namespace {

using namespace gi_op_offsets;

// The op's stroke shape, set aside while the layer's regions are painted.
constexpr int32_t BEVEL_SHAPE_SLOT = 2;

const char W_BEVEL_LOAD[] = "BEVEL_FILL_OP::BEVEL_FILL_OP( )";
const char W_BEVEL_RINGS[] = "BEVEL_FILL_OP::_setBevelRingsIfNeed( LENS* lens_ptr )";
const char W_BEVEL_SHADE[] = "BEVEL_FILL_OP::_paintBevelBorder( LENS* lens_ptr, int gc_idx )";
const char W_BEVEL_INTERPOLATE[] = "BEVEL_FILL_OP::interpolate( )";
const char W_BEVEL_DUPLICATE[] =
    "BEVEL_FILL_OP::duplicate( OP_RASTER_MGR * dest_ras_mgr_ptr,BRED_OP **dup_op_ptr_ptr )";

PERS_TYPE_REGISTRAR bevelFillOpRegistrar(BEVEL_FILL_OP_TYPE, buildPersObject<BEVEL_FILL_OP>);

// Deletes the shapes together with the list, so it suits lists that own them; a list whose shapes
// live on is emptied with removeAll instead.
void dropBevelList(SHAPE_LIST *list)
{
    if (list == nullptr)
        return;
    list->deleteAll();
    delete list;
}

SHAPE_LIST *newBevelList(const char *where)
{
    auto *list = new (std::nothrow) SHAPE_LIST(SHAPE_LIST::newArgs());
    if (list == nullptr)
        reportOutOfMemory(where);
    return list;
}

float roundedScaled(float value, float factor) { return std::trunc(value * factor + 0.5f); }

// A width as whole pixels, held to what a band can sensibly span so that
// the conversion is defined for any finite value.
int32_t wholePixels(float width)
{
    constexpr float LIMIT = 65535.0f;
    return int32_t(std::clamp(width, -LIMIT, LIMIT));
}

} // namespace

// Lists the rings of the band from the outside in, starting one step inside the outer edge. Inside
// 2, outside 2 and offset 0 give distances 1, 0, -1 and -2, with the last two marked reversed
// because they lie below the centre. If inside and outside add up to less than 0 the result is
// empty.
std::vector<BEVEL_RING> bevelRings(int32_t inside, int32_t outside, int32_t offset)
{
    std::vector<BEVEL_RING> out;
    const float inner = float(offset - inside), centre = float(offset);
    float step = 1.0f, d = float(offset + outside) - step;
    // Each ring is at least a pixel below the last, so the loop ends after
    // no more rings than the band is wide.
    while (!(d < inner - step)) {
        out.push_back(BEVEL_RING{d, step, d < centre || outside == 0});
        if (d <= inner)
            break;
        const float p = d;
        d -= step;
        if (d < inner) {
            d = inner;
            step = p - d;
        } else if (centre < p && centre > d) {
            d = centre;
            step = p - centre;
        }
        if (!(step > 0.0f))
            step = 1.0f;
    }
    return out;
}

// Turns a strip's direction into a level from minus the shadow to plus the highlight. At angle 135
// with both at 50, a normal of about (-0.71, -0.71) has a dot product of 1 with the light, so u is
// 1 and the level 0.5; the opposite normal gives -0.5 and one at right angles gives 0. A missing
// normal counts as fully lit.
float bevelLevel(const FLOAT_POINT *normal, int32_t angle_degrees, int32_t shadow, int32_t highlight)
{
    const double theta = double(angle_degrees) * 0.017453292;
    const double c = std::cos(theta), s = -std::sin(theta);
    const double low = -std::fabs(shadow * 0.01), high = std::min(std::fabs(highlight * 0.01), 1.0);
    double u = 1.0;
    if (normal != nullptr) {
        u = (normal->x * c + 1.0 + normal->y * s) * 0.5;
        // Written as a negated comparison so that a normal that is not a number also ends at 0.
        if (!(u >= 0.0))
            u = 0.0;
        if (u > 1.0)
            u = 1.0;
    }
    return float((high - low) * u + low);
}

BEVEL_FILL_OP::BEVEL_FILL_OP(const ImplConstr &args) : BORDER_FILL_OP(args)
{
    CALL_GUARD guard;
    followStoredPoints = false;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr) {
        putInt16(body, BEVEL_MODE_OFFSET, BEVEL_MODE_BAND);
        putInt16(body, BEVEL_ANGLE_OFFSET, 135);
        putInt16(body, BEVEL_SHADOW_OFFSET, 50);
        putInt16(body, BEVEL_HIGHLIGHT_OFFSET, 50);
        putInt16(body, BEVEL_OPACITY_OFFSET, 100);
        putInt16(body, BEVEL_OPACITY_OFFSET + 2, 0);
        // With a colour opacity of 0 _paintBorder skips the colour fill, so a new bevel paints
        // shading alone until an opacity is set.
        setOpacity(0.0f);
    }
    upgradeLevel(BEVEL_FILL_OP_TYPE, BEVEL_FILL_OP_BODY_BYTES, BORDER_FILL_OP_REF_SLOTS);
    if (errorPending())
        return;
    body[BORDER_FILL_READY_OFFSET] = 1;
    const int16_t mode = viewBevelMode();
    // A stored bevel without a colour mode becomes a band of opacity 0, which still paints no
    // colour, so the painting code has just two modes to deal with.
    if (file != nullptr && mode == BEVEL_MODE_NONE) {
        putInt16(body, BEVEL_MODE_OFFSET, BEVEL_MODE_BAND);
        setOpacity(0.0f);
    } else if (mode != BEVEL_MODE_NONE && mode != BEVEL_MODE_BAND && mode != BEVEL_MODE_INSIDE) {
        reportError(ERR_DAMAGED_OBJECT, "A bevel names an unknown colour mode", W_BEVEL_LOAD);
    }
}

BEVEL_FILL_OP::~BEVEL_FILL_OP()
{
    NESTED_LEVEL cleanup;
    _clearBevelLists();
}

// ---- Settings

void BEVEL_FILL_OP::setBevel(float inside, float outside, float offset, uint16_t softness, uint8_t pieces_ready,
                             int16_t mode, int16_t light_angle, int16_t shadow, int16_t highlight,
                             int16_t bevel_opacity)
{
    CALL_GUARD guard;
    setBorder(inside, outside, offset, softness, pieces_ready);
    if (errorPending())
        return;
    // These are read at painting time and have no part in the rings' geometry, so the lists need
    // not be dropped for them.
    putInt16(body, BEVEL_MODE_OFFSET, mode);
    putInt16(body, BEVEL_ANGLE_OFFSET, light_angle);
    putInt16(body, BEVEL_SHADOW_OFFSET, shadow);
    putInt16(body, BEVEL_HIGHLIGHT_OFFSET, highlight);
    putInt16(body, BEVEL_OPACITY_OFFSET, bevel_opacity);
}

int16_t BEVEL_FILL_OP::viewBevelMode() const { return getInt16(body, BEVEL_MODE_OFFSET); }
int16_t BEVEL_FILL_OP::viewLightAngle() const { return getInt16(body, BEVEL_ANGLE_OFFSET); }
int16_t BEVEL_FILL_OP::viewShadowDarkness() const { return getInt16(body, BEVEL_SHADOW_OFFSET); }
int16_t BEVEL_FILL_OP::viewHighlightBrightness() const { return getInt16(body, BEVEL_HIGHLIGHT_OFFSET); }
int16_t BEVEL_FILL_OP::viewBevelOpacity() const { return getInt16(body, BEVEL_OPACITY_OFFSET); }

SHAPE_LIST *BEVEL_FILL_OP::viewRingList(int32_t i) const
{
    return i >= 0 && size_t(i) < rings.size() ? rings[size_t(i)] : nullptr;
}

SHAPE_LIST *BEVEL_FILL_OP::viewOuterEdgeList(int32_t i) const
{
    return i >= 0 && size_t(i) < outerEdges.size() ? outerEdges[size_t(i)] : nullptr;
}

// ---- Ring data

void BEVEL_FILL_OP::_clearBevelLists()
{
    for (SHAPE_LIST *list : rings)
        dropBevelList(list);
    for (SHAPE_LIST *list : outerEdges)
        dropBevelList(list);
    // Emptying the vectors matters beyond the deletes: _setBevelRingsOf takes an empty rings as
    // the sign to build anew.
    rings.clear();
    outerEdges.clear();
}

void BEVEL_FILL_OP::_clearBorder()
{
    _clearBevelLists();
    BORDER_FILL_OP::_clearBorder();
}

void BEVEL_FILL_OP::_noteBorderChanged()
{
    BORDER_FILL_OP::_noteBorderChanged();
    bevelChanged = true;
    _clearBevelLists();
}

void BEVEL_FILL_OP::_viewAffectedRange(int32_t *first, int32_t *last)
{
    BORDER_FILL_OP::_viewAffectedRange(first, last);
    // A range starting at 0 with a negative last, as moveBy and rotate preset it, keeps the rings.
    // Any other range drops them, so the loops in those two methods then find empty vectors and do
    // nothing.
    if (*first == 0 && *last < 0)
        return;
    _noteBorderChanged();
}

void BEVEL_FILL_OP::_setBevelRingsIfNeed(LENS *lens)
{
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr) {
        reportInvalidInvocation(W_BEVEL_RINGS);
        return;
    }
    // The base border comes first: the rings are matched to its pieces by position, so the pieces
    // must exist by then.
    _set2DBorderIfNeed(lens);
    if (!errorPending())
        _setBevelRingsOf(outline);
}

void BEVEL_FILL_OP::_setBevelRingsOf(GEOM_COMP *outline)
{
    CALL_GUARD guard;
    const int32_t Ai = wholePixels(viewInsideWidth()), Bi = wholePixels(viewOutsideWidth()),
                  Ci = wholePixels(viewCenterOffset());
    if (viewStoredPoints() == nullptr || bevelChanged) {
        _clearBevelLists();
        bevelChanged = false;
    }
    _set2DBorderOf(outline);
    // No rings are built for an outline that is not analytic; with none there, viewRingList gives
    // null and the shading pass returns at once.
    if (errorPending() || viewStoredPoints() == nullptr || pieces == nullptr || !outline->isAnalytic())
        return;
    if (!rings.empty()) {
        for (SHAPE_LIST *list : rings)
            if (list != nullptr)
                list->copyAttributes(outline);
        for (SHAPE_LIST *list : outerEdges)
            if (list != nullptr)
                list->copyAttributes(outline);
        return;
    }
    const size_t n = size_t(pieces->viewCount());
    rings.assign(n, nullptr);
    outerEdges.assign(n, nullptr);
    for (size_t e = 0; e < n && !errorPending(); ++e) {
        rings[e] = newBevelList(W_BEVEL_RINGS);
        outerEdges[e] = rings[e] != nullptr ? newBevelList(W_BEVEL_RINGS) : nullptr;
    }
    // Each ring is the outline's contour at the ring's distance, cut into
    // strips one ring step wide reaching inward.
    for (const BEVEL_RING &ring : bevelRings(Ai, Bi, Ci)) {
        if (errorPending())
            break;
        SHAPE_LIST *contour = newBevelList(W_BEVEL_RINGS);
        if (contour == nullptr)
            break;
        outline->loadBorderShapeInto(contour, ring.distance, ring.distance, nullptr);
        std::vector<GEOM_COMP *> parts = shapesOfList(contour);
        for (size_t e = 0; e < n && e < parts.size() && !errorPending(); ++e) {
            auto *str = dynamic_cast<POLYSTR *>(parts[e]);
            if (str == nullptr || str->viewType() != SHAPE_CODE_POLYSTR) {
                emptyPiece = true;
                continue;
            }
            SHAPE_LIST strips(SHAPE_LIST::newArgs());
            str->loadBevelFacets(&strips, -ring.step, nullptr);
            if (strips.viewCount() == 0)
                emptyPiece = true;
            for (GEOM_COMP *strip : shapesOfList(&strips)) {
                // Below the centre the surface slopes the other way, so the normal is turned over
                // and highlight and shadow change places.
                if (auto *facet = dynamic_cast<POLYSTR *>(strip); facet != nullptr && ring.reversed)
                    facet->flipFacetNormal();
                rings[e]->addAtEnd(strip);
            }
            strips.removeAll();
        }
        dropBevelList(contour);
    }
    for (size_t e = 0; e < n && !errorPending(); ++e) {
        rings[e]->copyAttributes(outline);
        if (rings[e]->viewCount() > 0)
            rings[e]->mergeByDirection();
    }
    // The outer edge: the contour just inside the band's outer edge.
    SHAPE_LIST *edges = errorPending() ? nullptr : newBevelList(W_BEVEL_RINGS);
    if (edges != nullptr) {
        outline->loadBorderShapeInto(edges, float(Ci + Bi) - 0.1f, float(Ci + Bi) - 0.1f, nullptr);
        edges->copyAttributes(outline);
        std::vector<GEOM_COMP *> parts = shapesOfList(edges);
        // The list lets its shapes go first, because they then get another owner: outerEdges takes
        // a shape, or it is deleted when it has no piece or an error is pending.
        edges->removeAll();
        for (size_t e = 0; e < parts.size(); ++e) {
            if (e < n && !errorPending())
                outerEdges[e]->addAtEnd(parts[e]);
            else
                delete parts[e];
        }
        delete edges;
    }
    // The widths as the rings were built: whole pixels.
    setBandValues(float(Ai), float(Bi), float(Ci));
    // Half-built lists must not stay: the next call would find rings not empty and reuse them as
    // complete.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _clearBevelLists();
    }
}

// ---- Painting

void BEVEL_FILL_OP::_paintBorder(LENS *lens)
{
    CALL_GUARD guard;
    const float fraction = float(viewBevelOpacity()) * 0.01f;
    // Pixel type and colour opacity are both changed for the shading pass, so the values at entry
    // are kept and set again for each piece and at the end.
    const Otype pixel_type = SCPixelType();
    float colour_opacity = 0.0f;
    viewOpacity(&colour_opacity);
    _setBevelRingsIfNeed(lens);
    if (errorPending() || pieces == nullptr)
        return;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr)
        h->beginProgressStep();
    SHAPE_LIST *band = pieces;
    std::vector<GEOM_COMP *> parts = shapesOfList(band);
    const int32_t n = int32_t(parts.size());
    const int16_t mode = viewBevelMode();
    for (int32_t i = 0; i < n && !errorPending(); ++i) {
        setOpacity(colour_opacity);
        setSCPixelType(pixel_type);
        if (colour_opacity != 0.0f && mode == BEVEL_MODE_BAND) {
            // The base class paints the cached pieces, so they are swapped for a list of this one
            // piece. Afterwards the real band is put back and the temporary list lets go of the
            // shape, which the band still holds.
            SHAPE_LIST one(SHAPE_LIST::newArgs());
            one.addAtEnd(parts[size_t(i)]);
            setCachedPieces(&one);
            BORDER_FILL_OP::_paintBorder(lens);
            setCachedPieces(band);
            one.removeAll();
        } else if (colour_opacity != 0.0f && mode == BEVEL_MODE_INSIDE) {
            _fillInsidePiece(lens, i);
        }
        if (h != nullptr)
            h->reportProgress(float(i + 1) / float(n));
        // Shading comes after the piece's colour so that it lies on top. It is skipped when its
        // opacity is 0 or when highlight and shadow are both 0, where bevelLevel would give 0 for
        // any normal.
        if (!errorPending() && fraction != 0.0f && (viewHighlightBrightness() != 0 || viewShadowDarkness() != 0)) {
            setOpacity(fraction);
            setSCPixelType(1);
            _paintBevelBorder(lens, i);
        }
    }
    // Runs after an error too, so the operation leaves with the opacity and pixel type it came in
    // with.
    NESTED_LEVEL restoring;
    if (errorPending())
        body[BORDER_FILL_READY_OFFSET] = 1;
    emptyPiece = false;
    setOpacity(colour_opacity);
    setSCPixelType(pixel_type);
    if (h != nullptr)
        h->endProgressStep();
}

// Has the base class paint the shapes of the outer edge instead of the band, by making them its
// cached pieces for one call. The swap is undone even when the painting fails.
void BEVEL_FILL_OP::_fillInsidePiece(LENS *lens, int32_t piece)
{
    CALL_GUARD guard;
    SHAPE_LIST *edge = viewOuterEdgeList(piece);
    if (edge == nullptr || edge->viewCount() == 0)
        return;
    SHAPE_LIST *band = pieces;
    setCachedPieces(edge);
    BORDER_FILL_OP::_paintBorder(lens);
    NESTED_LEVEL restoring;
    setCachedPieces(band);
}

void BEVEL_FILL_OP::_paintBevelBorder(LENS *lens, int32_t piece)
{
    CALL_GUARD guard;
    SHAPE_LIST *strips = viewRingList(piece);
    PICTURE *picture = viewWorkPicture();
    REGION_LAYER *layer = picture != nullptr ? picture->viewRegionLayer() : nullptr;
    REGION *lens_region = lens != nullptr ? lens->viewRegion() : nullptr;
    if (strips == nullptr || layer == nullptr || lens_region == nullptr)
        return;
    // The shading colour is the op's own for the pass: a borrowed colour
    // is never written into.
    RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    PERS_OBJECT *colour = viewRef(5);
    uint8_t bytes[4];
    viewReplaceBytes(bytes);
    // The layer's regions are the area: no stroke shape, no stroke block.
    PERS_OBJECT *shape = viewRef(BEVEL_SHAPE_SLOT);
    setRef(BEVEL_SHAPE_SLOT, nullptr);
    Rend_Params *params = swapRendParams(nullptr);
    setRef(5, &grey);
    PERS_OBJECT *shared_mask = lens_region->viewRefCount() >= 4 ? lens_region->viewRef(4) : nullptr;
    REGION *region = nullptr;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr)
        h->beginProgressStep();
    std::vector<GEOM_COMP *> members = shapesOfList(strips);
    for (size_t k = 0; k < members.size() && !errorPending(); ++k) {
        if (h != nullptr)
            h->reportProgress(float(k + 1) / float(members.size()));
        auto *strip = dynamic_cast<POLYSTR *>(members[k]);
        if (strip == nullptr)
            continue;
        // One region serves all the strips: the first creates it and adds it to the layer, later
        // ones just change its shape.
        if (region == nullptr) {
            region = new (std::nothrow) REGION(strip, REGION::newArgs());
            if (region == nullptr) {
                reportError(1, "The process has run out of virtual memory", W_BEVEL_SHADE);
                break;
            }
            if (isPersObjectRef(shared_mask))
                region->setRef(4, shared_mask);
            if (viewSoftness() != 0)
                region->setSoftness(viewSoftness());
            layer->addRegion(region, TRUE);
        } else {
            region->changeShape(strip);
        }
        if (errorPending())
            break;
        layer->noteRegionChanged(region, TRUE);
        const FLOAT_POINT *normal = strip->viewFacetNormal();
        const float v = bevelLevel(normal, viewLightAngle(), viewShadowDarkness(), viewHighlightBrightness());
        uint8_t shade[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
        if (normal != nullptr) {
            // The grey carries the size of the level and shade[1] its sign: a level of -0.3 gives
            // grey 0.3 with 1, and +0.3 the same grey with 2.
            grey.setRGB(std::fabs(v), std::fabs(v), std::fabs(v));
            shade[1] = v > 0.0f ? 2 : 1;
        } else {
            grey.setRGB(1.0f, 1.0f, 1.0f);
            shade[1] = 0;
        }
        setReplaceBytes(shade);
        if (!errorPending())
            PAINT_OP::_perform();
    }
    NESTED_LEVEL restoring;
    if (region != nullptr) {
        // The region leaves the layer before it is deleted, and its mask and shape are taken out
        // first because they belong to the lens region and the ring list.
        layer->removeRegion(region, FALSE);
        region->setRef(4, nullptr);
        region->setShape(nullptr);
        delete region;
    }
    // grey is a local, so the colour slot must be given back before returning; the shape, bytes
    // and stroke block set aside above go back with it.
    setRef(5, colour);
    setReplaceBytes(bytes);
    setRef(BEVEL_SHAPE_SLOT, shape);
    swapRendParams(params);
    if (h != nullptr)
        h->endProgressStep();
}

// ---- Transforms

void BEVEL_FILL_OP::transformAt(float x_factor, float y_factor, const FLOAT_POINT &, const FLOAT_POINT &offset)
{
    CALL_GUARD guard;
    _clearBevelLists();
    _clearBorderShapes();
    if (x_factor != 1.0f || y_factor != 1.0f) {
        // A border has one width in both directions, so the smaller factor decides: factors of 2
        // and 0.5 turn an inside width of 10 into trunc(5.5), which is 5.
        const float k = std::min(x_factor, y_factor);
        const float softness = std::clamp(roundedScaled(float(viewSoftness()), k), 0.0f, 65535.0f);
        const float inside = roundedScaled(viewInsideWidth(), k), outside = roundedScaled(viewOutsideWidth(), k),
                    offset = roundedScaled(viewCenterOffset(), k);
        // A factor that makes a width no finite number leaves the band.
        if (std::isfinite(inside) && std::isfinite(outside) && std::isfinite(offset))
            setBandValues(inside, outside, offset);
        putU16(body, BORDER_FILL_SOFTNESS_OFFSET, uint16_t(softness));
        _noteBorderChanged();
    }
    // Outside the block offset means the parameter again; inside it the name is the scaled centre
    // offset.
    moveBy(offset.x, offset.y);
}

void BEVEL_FILL_OP::moveBy(float x, float y)
{
    if (viewStoredPoints() != nullptr && pieces == nullptr)
        return;
    if (pieces != nullptr) {
        int32_t first = 0, last = -1;
        _viewAffectedRange(&first, &last);
        for (SHAPE_LIST *list : rings)
            if (list != nullptr)
                list->moveBy(x, y, first, last);
        for (SHAPE_LIST *list : outerEdges)
            if (list != nullptr)
                list->moveBy(x, y, first, last);
    }
    BORDER_FILL_OP::moveBy(x, y);
}

void BEVEL_FILL_OP::rotate(float angle, const FLOAT_POINT &anchor)
{
    if (viewStoredPoints() != nullptr && pieces == nullptr)
        return;
    if (pieces != nullptr) {
        int32_t first = 0, last = -1;
        _viewAffectedRange(&first, &last);
        for (SHAPE_LIST *list : rings)
            if (list != nullptr)
                list->rotate(-angle, anchor, first, last);
        for (SHAPE_LIST *list : outerEdges)
            if (list != nullptr)
                list->rotate(-angle, anchor, first, last);
    }
    BORDER_FILL_OP::rotate(angle, anchor);
}

// Scaling would stretch the strips, whose widths are set in pixels, so the rings are dropped and
// rebuilt from the changed outline instead of being transformed. The transforms below do the same.
void BEVEL_FILL_OP::scale(float, float, const FLOAT_POINT &) { _noteBorderChanged(); }
void BEVEL_FILL_OP::shear(float, float, const FLOAT_POINT &) { _noteBorderChanged(); }
void BEVEL_FILL_OP::flip(float, const FLOAT_POINT &) { _noteBorderChanged(); }
void BEVEL_FILL_OP::bilinear(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &)
{
    _noteBorderChanged();
}
void BEVEL_FILL_OP::perspective(const float[3][3]) { _noteBorderChanged(); }

// ---- Key frames

Boolean BEVEL_FILL_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    BEVEL_FILL_OP *a = nullptr, *b = nullptr;
    if (!viewKeyFrameVersions<BEVEL_FILL_OP>(*this, first, second, fraction, &a, &b, W_BEVEL_INTERPOLATE))
        return FALSE;
    Boolean changed = FALSE;
    if (a != b) {
        // The colour mode is left out, as there is nothing between two modes. A blended 15.5 is
        // stored as 15, and values outside 16 bits are held to the nearest limit before the cast.
        for (int32_t at : {BEVEL_ANGLE_OFFSET, BEVEL_SHADOW_OFFSET, BEVEL_HIGHLIGHT_OFFSET, BEVEL_OPACITY_OFFSET}) {
            const double v = std::trunc(keyFrameValue(getInt16(a->body, at), getInt16(b->body, at), fraction));
            putInt16(body, at, int16_t(std::clamp(v, -32768.0, 32767.0)));
        }
        changed = TRUE;
    }
    if (BORDER_FILL_OP::interpolate(first, second, fraction))
        changed = TRUE;
    return errorPending() ? FALSE : changed;
}

// ---- Copies

void BEVEL_FILL_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<BEVEL_FILL_OP>(this, mgr, copy_ptr, is_new_ptr, W_BEVEL_DUPLICATE);
}

Boolean BEVEL_FILL_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<BEVEL_FILL_OP *>(other);
    if (op == nullptr)
        return FALSE;
    // Compares the settings as one run of bytes, from the mode to the last byte of the 16-bit
    // opacity. The ring lists are left out because they are derived from the settings and the
    // outline.
    for (int32_t i = BEVEL_MODE_OFFSET; i < BEVEL_OPACITY_OFFSET + 2; ++i)
        if (body[i] != op->body[i])
            return FALSE;
    return BORDER_FILL_OP::isEquivalent(other);
}

void BEVEL_FILL_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<BEVEL_FILL_OP *>(other);
    // Copying onto itself would throw away its own rings, so that case returns early, like a
    // target of another class.
    if (target == nullptr || target == this)
        return;
    std::copy(body + BEVEL_MODE_OFFSET, body + BEVEL_OPACITY_OFFSET + 2, target->body + BEVEL_MODE_OFFSET);
    // The rings are rebuilt by the copy at its first painting.
    target->_clearBevelLists();
    BORDER_FILL_OP::_copyTo(other);
    // A failed copy is left without border data rather than with a mix of old and new.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        target->_clearBorder();
    }
}
