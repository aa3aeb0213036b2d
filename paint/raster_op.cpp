/*
 * Keeps a raster with the shape and matrix that place it in the picture, and derives from them a
 * working copy of the pixels and a frame shape. Scale, shear, rotate and flip each build a 3x3
 * matrix and go through `applyMatrix` to `perspective`, which multiplies it into the placed shape,
 * rebuilds the working copy from the raster and resamples it by the whole matrix. The stored box
 * is mapped anew from an untransformed box, which must therefore be fixed before the matrix
 * changes. While the op is deferring, the matrix and a refresh mark are recorded and no pixels are
 * touched; `_prepareWorking` builds the derived parts on demand. Interpolation between key frames
 * drives the same steps with a partial matrix.
 */
#include "paint/raster_op.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "geometry/geom_comp.h"
#include "picture/objects/graphic.h"
#include "geometry/projective_matrix.h"
#include "picture/op_masks/mask.h"
#include "picture/op_bases/rend_params.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "pixels/source_raster.h"

namespace {

using namespace raster_op_offsets;
using namespace raster_op_slots;

const char W_RASTER_CONSTRUCT[] = "RASTER_OP::RASTER_OP()";
const char W_RASTER_LOAD[] = "RASTER_OP::RASTER_OP( )";
const char W_RASTER_BILINEAR[] = "RASTER_OP::bilinear( const LONG_POINT& ul_pt, const LONG_POINT& ur_pt, "
                                 "const LONG_POINT& ll_pt, const LONG_POINT& lr_pt )";
const char W_RASTER_GET_OFFSET[] = "RASTER_OP::getOffset( const LONG_POINT&, LONG_POINT& )";
const char W_RASTER_LIMIT_BOX[] = "RASTER_OP::getLimitBBox( const LONG_POINT&, BBOX& )";
const char W_RASTER_SRC_STORE[] = "RASTER_OP::getSrcPixStore( const LONG_POINT&, BBOX& )";
const char W_RASTER_RESAMPLE[] = "RASTER_OP::_interpolate(const float[3][3])";

// A stored point takes twelve bytes here: x lies at offset + 4 and y at offset + 8, so the first
// four bytes are passed over.
LONG_POINT rasterPointAt(const unsigned char *body, int32_t offset)
{
    return LONG_POINT(getInt32(body, size_t(offset + 4)), getInt32(body, size_t(offset + 8)));
}

// Writes x and y where `rasterPointAt` reads them and leaves the four bytes in front of them as
// they were.
void putRasterPointAt(unsigned char *body, int32_t offset, const LONG_POINT &p)
{
    putInt32(body, size_t(offset + 4), p.x);
    putInt32(body, size_t(offset + 8), p.y);
}

// Rounds to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3). Values beyond
// the int32 range clamp to its ends, since casting them would be undefined. The comparisons are
// negated so that a NaN fails the first one and gives INT32_MIN.
int32_t rasterRoundedPixel(float v)
{
    const double r = std::round(double(v));
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return int32_t(r);
}

// The flat form runs row by row: index 5 is row 1, column 2, the y translation, and index 2 is the
// x translation. `rasterSquareOf` is the exact reverse.
void rasterMatrixOf(const float m[3][3], float out[9])
{
    for (int i = 0; i < 9; ++i) out[i] = m[i / 3][i % 3];
}

void rasterSquareOf(const float m[9], float out[3][3])
{
    for (int i = 0; i < 9; ++i) out[i / 3][i % 3] = m[i];
}

} // namespace

// The four int32 fields lie in the order top, left, right, bottom. `putStoredBoxAt` must keep the
// same order, or stored boxes would come back with their edges exchanged.
BBOX storedBoxAt(const unsigned char *body, int32_t offset)
{
    return BBOX(getInt32(body, size_t(offset)), getInt32(body, size_t(offset + 4)), getInt32(body, size_t(offset + 8)),
                getInt32(body, size_t(offset + 12)));
}

void putStoredBoxAt(unsigned char *body, int32_t offset, const BBOX &box)
{
    putInt32(body, size_t(offset), box.top);
    putInt32(body, size_t(offset + 4), box.left);
    putInt32(body, size_t(offset + 8), box.right);
    putInt32(body, size_t(offset + 12), box.bottom);
}

// ---------------------------------------------------------------------------
// The transforms as matrices

void rasterScaleMatrix(float sx, float sy, const FLOAT_POINT &a, float out[9])
{
    // The translation keeps the anchor fixed: x' = sx * x + a.x * (1 - sx). With sx = 2 and a.x =
    // 10, out[2] is -10, so x = 10 stays at 10 and x = 15 goes to 20.
    matrixSetIdentity(out);
    out[0] = sx;
    out[2] = a.x - a.x * sx;
    out[4] = sy;
    out[5] = a.y - a.y * sy;
}

// Shears along one axis per call: a horizontal factor above 0.01 in size wins and ky is then
// ignored. The anchor's row stays put: kx = 0.5 and a.y = 20 give out[2] = -10, so a point at y =
// 20 does not move and one at y = 30 shifts right by 5.
void rasterShearMatrix(float kx, float ky, const LONG_POINT &a, float out[9])
{
    matrixSetIdentity(out);
    if (std::fabs(kx) > 0.01f) {
        out[1] = kx;
        out[2] = -kx * float(a.y);
    } else {
        out[3] = ky;
        out[5] = -ky * float(a.x);
    }
}

// The angle is negated because y grows downwards, so a positive angle turns counter-clockwise on
// the screen. The translation holds the anchor: for a quarter turn about (10, 20), c is about 0
// and s is -1, which gives out[2] = -10 and out[5] = 30, and (10, 20) maps to itself.
void rasterRotateMatrix(float angle, const FLOAT_POINT &a, float out[9])
{
    const float c = float(std::cos(-double(angle))), s = float(std::sin(-double(angle)));
    matrixSetIdentity(out);
    out[0] = c;
    out[1] = -s;
    out[2] = (1.0f - c) * a.x + s * a.y;
    out[3] = s;
    out[4] = c;
    out[5] = (1.0f - c) * a.y - s * a.x;
}

// Reflects in the line through the anchor at the given angle, which takes the doubled angle in the
// matrix. For angle 0, c is 1 and s is 0, so x is kept and y' = 2 * a.y - y: with a.y = 50, row 40
// goes to row 60.
void rasterFlipMatrix(float angle, const FLOAT_POINT &a, float out[9])
{
    // cos 2b and sin 2b repeat every pi in b, so no reduction of the angle
    // is needed (and a reduction that treats angles beyond pi differently
    // would reflect angle and angle - 2 pi in different lines).
    const double b = -double(angle);
    const float c = float(std::cos(2.0 * b)), s = float(std::sin(2.0 * b));
    matrixSetIdentity(out);
    out[0] = c;
    out[1] = s;
    out[2] = a.x - (s * a.y + c * a.x);
    out[3] = s;
    out[4] = -c;
    out[5] = a.y - s * a.x + c * a.y;
}

// Each mapped edge is rounded to a pixel on its own, and an edge thrown far out by a strong
// perspective clamps to the int32 limits instead of overflowing.
BBOX mappedRasterBox(const BBOX &box, const float m[9])
{
    const FLOAT_BBOX e = matrixMapBoxCorners(box, m);
    return BBOX(rasterRoundedPixel(e.top), rasterRoundedPixel(e.left), rasterRoundedPixel(e.right),
                rasterRoundedPixel(e.bottom));
}

// Gives the offset that centres `valid` in `op_box`. Edges are inclusive, hence the + 1, and the
// sizes are 64-bit so that extreme boxes do not overflow the subtraction. An op box of columns 0
// to 99 and a valid box 40 wide give x = (100 - 40) / 2 = 30; a valid box 120 wide gives -10,
// overhanging equally on both sides.
LONG_POINT centredRasterOffset(const BBOX &op_box, const BBOX &valid)
{
    const int64_t w = int64_t(op_box.right) - op_box.left + 1, h = int64_t(op_box.bottom) - op_box.top + 1;
    const int64_t vw = int64_t(valid.right) - valid.left + 1, vh = int64_t(valid.bottom) - valid.top + 1;
    return LONG_POINT(int32_t(op_box.left + (w - vw) / 2), int32_t(op_box.top + (h - vh) / 2));
}

// ---------------------------------------------------------------------------
// Construction

RASTER_OP::RASTER_OP(const ImplConstr &args) : GRAPHIST_GI_OP(TRUE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // No file means a new operation: its slots are emptied and its own part of the body is zeroed,
    // while the bytes of the base level stay as the base constructor left them.
    if (file == nullptr) {
        for (int32_t slot = RO_COLOR_SLOT; slot <= RASTER_OP_REF_SLOTS && slot <= refCount; ++slot)
            setRef(slot, nullptr);
        std::fill(body + GRAPHIST_GI_OP_BODY_END, body + RASTER_OP_BODY_END, 0);
        putStoredBoxAt(body, RO_RASTER_BOX, BBOX());
    } else {
        // Older records are brought to this level's size first, so that the checks below and the
        // accessors can use fixed offsets.
        upgradeLevel(RASTER_OP_LEVEL_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_SLOTS);
        if (errorPending()) return;
        // The order of the tests matters: the size test comes first because the later ones read
        // fields and slots that a short record would not have. Being an else-if chain, it reports
        // the first problem found.
        const char *problem = nullptr;
        if (storedBodyLength + 4 < RASTER_OP_BODY_END || refCount < RASTER_OP_REF_SLOTS)
            problem = "A raster operation is too small for its kind";
        else if (body[RO_REFRESH_PENDING] > 1)
            problem = "A raster operation's refresh mark is neither on nor off";
        else if (!std::isfinite(getFloat(body, RO_BRUSH_WIDTH)) || !std::isfinite(getFloat(body, RO_BRUSH_HEIGHT)))
            problem = "A raster operation's brush size is not a number";
        else if (!slotHoldsKind<COLOR>(this, RO_COLOR_SLOT) || !slotHoldsKind<GEOM_COMP>(this, RO_PLACED_SHAPE_SLOT) ||
                 !slotHoldsKind<PIX_STORE>(this, RO_RASTER_SLOT))
            problem = "A raster operation refers to a part of the wrong kind";
        if (problem != nullptr) {
            reportError(ERR_DAMAGED_OBJECT, problem, W_RASTER_LOAD);
            markBroken();
            return;
        }
    }
    // A stored mark means nothing once loaded: the working copy is rebuilt
    // from the raster and the whole matrix on first use anyway.  Clearing
    // it is no edit: the operation must not differ from its entity for it,
    // or the next flush would write it into whatever history step is
    // current (after an Undo, the one a Redo would bring back).
    body[RO_REFRESH_PENDING] = 0;
    if (file != nullptr)
        savedBody[RO_REFRESH_PENDING] = 0;
    sourceRaster = new (std::nothrow) SOURCE_RASTER();
    if (sourceRaster == nullptr) {
        reportOutOfMemory(W_RASTER_CONSTRUCT);
        return;
    }
    sourceRaster->tileKind = SOURCE_TILE_CURRENT;
}

// The source raster and the working parts are freed before the test on the slots, so they go even
// when the record was too short to have them. When the object is merely being unloaded, the parts
// in the slots are not deleted here; the references are just cleared.
RASTER_OP::~RASTER_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    delete sourceRaster;
    sourceRaster = nullptr;
    dropWorking();
    if (refs == nullptr || refCount < RASTER_OP_REF_SLOTS) return;
    if (!isUnloading())
        for (int32_t slot = RO_COLOR_SLOT; slot <= RASTER_OP_REF_SLOTS; ++slot) putOwned(slot, nullptr);
    for (int32_t slot = RO_COLOR_SLOT; slot <= RASTER_OP_REF_SLOTS; ++slot) setRef(slot, nullptr);
}

// Replaces the object in an owning slot and deletes the one it held. Putting back the object that
// is already there is harmless, because it is compared before the delete.
void RASTER_OP::putOwned(int32_t slot, PERS_OBJECT *object)
{
    if (refs == nullptr || refCount < slot) return;
    PERS_OBJECT *old = viewRef(slot);
    if (isPersObjectRef(old) && old != object) delete old;
    setRef(slot, object);
}

// The frame and the working copy are dropped together, since `_prepareWorking` takes the presence
// of both as the sign that they are up to date. The pointers are cleared, so repeated calls do no
// harm.
void RASTER_OP::dropWorking()
{
    workingMasked = FALSE;
    delete frame;
    frame = nullptr;
    delete workingCopy;
    workingCopy = nullptr;
}

// ---------------------------------------------------------------------------
// Record

void RASTER_OP::viewRasterBBox(BBOX &box) const { box = storedBoxAt(body, RO_RASTER_BOX); }

// The box is given as it lies in the picture now. Under no matrix or the identity it is also the
// untransformed box; otherwise the flag goes down, and `ensureUntransformedBox` takes the box back
// through the matrix when it is next needed.
void RASTER_OP::setRasterBBox(const BBOX &box)
{
    putStoredBoxAt(body, RO_RASTER_BOX, box);
    GEOM_COMP *placed = viewPlacedShape();
    float *m = nullptr;
    if (placed != nullptr) placed->viewTransform(&m);
    untransformedBox = box;
    haveUntransformedBox = m == nullptr || matrixIsIdentity(m);
}

void RASTER_OP::moveRasterBBoxBy(const LONG_POINT &d)
{
    BBOX box = storedBoxAt(body, RO_RASTER_BOX);
    box.left += d.x;
    box.right += d.x;
    box.top += d.y;
    box.bottom += d.y;
    putStoredBoxAt(body, RO_RASTER_BOX, box);
}

void RASTER_OP::viewRasterPoint(LONG_POINT &point) const { point = rasterPointAt(body, RO_RASTER_POINT); }
void RASTER_OP::setRasterPoint(const LONG_POINT &point) { putRasterPointAt(body, RO_RASTER_POINT, point); }
void RASTER_OP::viewSecondPoint(LONG_POINT &point) const { point = rasterPointAt(body, RO_SECOND_POINT); }
void RASTER_OP::setSecondPoint(const LONG_POINT &point) { putRasterPointAt(body, RO_SECOND_POINT, point); }

void RASTER_OP::viewBrushSize(float *width, float *height) const
{
    *width = getFloat(body, RO_BRUSH_WIDTH);
    *height = getFloat(body, RO_BRUSH_HEIGHT);
}

void RASTER_OP::setBrushSize(float width, float height)
{
    putFloat(body, RO_BRUSH_WIDTH, width);
    putFloat(body, RO_BRUSH_HEIGHT, height);
}

void RASTER_OP::markRasterDirty() { body[RO_REFRESH_PENDING] = 1; }

// ---------------------------------------------------------------------------
// Parts

COLOR *RASTER_OP::viewColor() const { return slotObject<COLOR>(RO_COLOR_SLOT); }

// Stores a duplicate, so the caller keeps its colour, unlike `setPlacedShape` and `setRaster`,
// which take over the object itself. A null colour is ignored and a failed duplicate leaves the
// old colour in place.
void RASTER_OP::setColor(COLOR *color)
{
    CALL_GUARD guard;
    if (color == nullptr) return;
    COLOR *copy = nullptr;
    color->duplicate(&copy);
    if (errorPending()) return;
    putOwned(RO_COLOR_SLOT, copy);
}

GEOM_COMP *RASTER_OP::viewPlacedShape() const { return slotObject<GEOM_COMP>(RO_PLACED_SHAPE_SLOT); }

// The op takes ownership of the shape. The working parts were derived from the previous shape's
// matrix, so they must go with it.
void RASTER_OP::setPlacedShape(GEOM_COMP *shape)
{
    putOwned(RO_PLACED_SHAPE_SLOT, shape);
    dropWorking();
}

PIX_STORE *RASTER_OP::viewRaster() const { return slotObject<PIX_STORE>(RO_RASTER_SLOT); }

// The op takes ownership of the raster, and the working copy made from the old one is discarded.
void RASTER_OP::setRaster(PIX_STORE *raster)
{
    putOwned(RO_RASTER_SLOT, raster);
    dropWorking();
}

// ---------------------------------------------------------------------------
// Transforms

Boolean RASTER_OP::isDeferring() const
{
    // While the op or its owner is being replayed, or the current picture is suspended, transforms
    // record their matrix and leave the pixel work for later.
    if (isReplayed() || isOwnerReplayed()) return TRUE;
    BRED_OP_HOST *h = BRED_OP_HOST::current();
    PICTURE *picture = h != nullptr ? h->viewCurrentPicture() : nullptr;
    return picture != nullptr && picture->isSuspended() ? TRUE : FALSE;
}

// Moves by whole pixels, so a move needs no resampling. Both distances at or below 0.01 count as
// no move; the finite test then catches the case of one usable distance and one NaN or infinity. A
// distance of 0.3 passes the threshold but rounds to 0.
void RASTER_OP::moveBy(float dx, float dy)
{
    CALL_GUARD guard;
    if (!(std::fabs(dx) > 0.01f) && !(std::fabs(dy) > 0.01f)) return;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const int32_t x = rasterRoundedPixel(dx), y = rasterRoundedPixel(dy);
    float t[9];
    matrixSetIdentity(t);
    t[2] = float(x);
    t[5] = float(y);
    GEOM_COMP *placed = viewPlacedShape();
    // This has to come before `multiplyTransform`: the stored box still belongs to the old matrix
    // here, and taking it back through the new one would place the untransformed box wrongly.
    ensureUntransformedBox(placed);
    if (isDeferring() && !transforming) {
        if (placed != nullptr) placed->multiplyTransform(t);
        markRasterDirty();
        return;
    }
    // A frame that is the construction shape itself is left out, because the base class moves that
    // shape further down and it would otherwise move twice.
    if (frame != nullptr && frame != shapePart()) frame->moveBy(x, y);
    if (errorPending()) return;
    // With `transforming` set, as during interpolation, just the frame moves: the matrix, the
    // stored box and the refresh mark keep their values.
    if (!transforming) {
        float *m = nullptr;
        if (placed != nullptr) {
            placed->multiplyTransform(t);
            placed->viewTransform(&m);
        }
        if (m != nullptr)
            followRasterBox(m);
        else
            moveRasterBBoxBy(LONG_POINT(x, y));
        markRasterDirty();
        // The construction shape and a mask attenuator move with the op.
        GRAPHIST_GI_OP::moveBy(x, y);
    }
    if (frame != nullptr) frame->resetTransform();
}

void RASTER_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    float t[9];
    rasterScaleMatrix(x_factor, y_factor, anchor, t);
    applyMatrix(t);
}

void RASTER_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    scale(x_factor, y_factor, FLOAT_POINT(float(anchor.x), float(anchor.y)));
}

void RASTER_OP::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    float t[9];
    rasterShearMatrix(x_factor, y_factor, anchor, t);
    applyMatrix(t);
}

void RASTER_OP::rotate(float angle, const FLOAT_POINT &anchor)
{
    float t[9];
    rasterRotateMatrix(angle, anchor, t);
    applyMatrix(t);
}

void RASTER_OP::rotate(float angle, const LONG_POINT &anchor)
{
    rotate(angle, FLOAT_POINT(float(anchor.x), float(anchor.y)));
}

void RASTER_OP::flip(float angle, const LONG_POINT &anchor)
{
    float t[9];
    rasterFlipMatrix(angle, FLOAT_POINT(float(anchor.x), float(anchor.y)), t);
    applyMatrix(t);
}

// Four-corner mapping does not exist at this level: the call reports an invalid invocation and
// changes nothing.
void RASTER_OP::bilinear(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &)
{
    reportInvalidInvocation(W_RASTER_BILINEAR);
}

void RASTER_OP::applyMatrix(const float m[9])
{
    float square[3][3];
    rasterSquareOf(m, square);
    perspective(square);
}

// Fixes the rectangle that later matrices are applied to. It must run while the stored box and the
// placed shape's matrix still agree, that is, before a new step is multiplied in; once the flag is
// up it does nothing.
void RASTER_OP::ensureUntransformedBox(GEOM_COMP *placed)
{
    if (haveUntransformedBox) return;
    float *m = nullptr;
    if (placed != nullptr) placed->viewTransform(&m);
    if (m == nullptr || matrixIsIdentity(m)) {
        untransformedBox = storedBoxAt(body, RO_RASTER_BOX);
    } else {
        // A loaded op whose shape was already transformed: its rectangle is
        // the stored box taken back through the matrix, once.
        float inverse[9];
        // Cofactors serve as the inverse without dividing by the determinant, since a common
        // factor does not matter to a projective mapping. For a scale of 2 they are 2, 2 and 4 on
        // the diagonal, so x = 20 becomes 40 / 4 = 10.
        cofactors3x3(m, inverse);
        untransformedBox = mappedRasterBox(storedBoxAt(body, RO_RASTER_BOX), inverse);
    }
    haveUntransformedBox = true;
}

// Maps from the untransformed box by the whole matrix and not from the last stored box, so that
// enclosing boxes do not pile up. A square of 100 turned twice by 45 degrees would grow to about
// 141 and then 200 if followed step by step; mapped by the whole quarter turn it stays 100.
void RASTER_OP::followRasterBox(const float placed[9])
{
    putStoredBoxAt(body, RO_RASTER_BOX, mappedRasterBox(untransformedBox, placed));
}

// The common end of the matrix transforms. With `transforming` set, the given matrix is not
// multiplied in, so the pixels are redone with the matrix the shape already has and the box is
// left alone.
void RASTER_OP::perspective(const float matrix[3][3])
{
    CALL_GUARD guard;
    float p[9];
    rasterMatrixOf(matrix, p);
    GEOM_COMP *placed = viewPlacedShape();
    ensureUntransformedBox(placed);
    // The matrix alone carries the change here; the mark records that the pixels still have to
    // catch up.
    if (isDeferring()) {
        if (!transforming && placed != nullptr) placed->multiplyTransform(p);
        markRasterDirty();
        return;
    }
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr) h->beginProgressStep();
    if (!transforming && placed != nullptr) placed->multiplyTransform(p);
    float *a = nullptr;
    if (placed != nullptr) placed->viewTransform(&a);
    if (a != nullptr && !matrixIsIdentity(a) && viewRaster() != nullptr) {
        // The working copy is rebuilt from the raster before the whole matrix is applied. After a
        // scale by 2 and then by 3 the matrix holds 6; applied to a copy already enlarged by 2 it
        // would give 12, and each step would blur the pixels again.
        _refreshFrame();
        if (!errorPending()) _buildWorkingCopy();
        if (!errorPending()) _resample(a);
    }
    if (!errorPending() && !transforming && a != nullptr) {
        markRasterDirty();
        followRasterBox(a);
    }
    if (h != nullptr) h->endProgressStep();
}

// ---------------------------------------------------------------------------
// Working copy

void RASTER_OP::_refreshFrame()
{
    // The frame is a duplicate owned by the op, so moving or resetting it leaves the placed
    // shape's matrix untouched. The construction shape stands in when there is no placed shape;
    // with neither, the frame stays null.
    CALL_GUARD guard;
    delete frame;
    frame = nullptr;
    GEOM_COMP *placed = viewPlacedShape();
    if (placed == nullptr) placed = shapePart();
    if (placed == nullptr) return;
    placed->duplicate(&frame);
}

// Builds the working parts on first use and returns at once when both exist, so code that changes
// the shape or the raster must call `dropWorking` to have them rebuilt.
void RASTER_OP::_prepareWorking()
{
    CALL_GUARD guard;
    if (frame != nullptr && workingCopy != nullptr) return;
    GEOM_COMP *placed = viewPlacedShape();
    if (placed == nullptr) placed = shapePart();
    float a[9];
    matrixSetIdentity(a);
    if (placed != nullptr) {
        float *m = nullptr;
        placed->viewTransform(&m);
        if (m != nullptr) matrixCopy(a, m);
    }
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr) {
        h->beginProgressStep();
        h->reportProgress(0.1f);
    }
    // The order is fixed: the frame is renewed first, the copy is built from the raster next, and
    // resampling, which uses both, comes last. An error stops the remaining steps, while the
    // progress step is still closed.
    _refreshFrame();
    if (!errorPending()) _buildWorkingCopy();
    if (!errorPending() && !matrixIsIdentity(a)) _resample(a);
    if (h != nullptr) {
        h->reportProgress(0.9f);
        h->endProgressStep();
    }
}

// Replaces the working copy by its image under `m`. It expects a copy freshly built from the
// raster, because `m` is the whole matrix and not the latest step; without a working copy it does
// nothing.
void RASTER_OP::_resample(const float m[9])
{
    CALL_GUARD guard;
    if (workingCopy == nullptr) return;
    if (matrixIsTranslation(m)) {
        // Whole-pixel moves never resample: the frame moves, the pixels stay.
        if (frame != nullptr) frame->resetTransform();
        return;
    }
    BBOX raster_box;
    workingCopy->viewBBox(raster_box);
    // The raster's pixel (0, 0) stands for the top-left of the untransformed
    // rectangle; the frame maps it through m onto the destination.
    BBOX from = haveUntransformedBox ? untransformedBox : storedBoxAt(body, RO_RASTER_BOX);
    // The corner has to come from the untransformed box, as the stored one already lies where `m`
    // leads and would be transformed twice.
    const LONG_POINT p0(from.left, from.top);
    const BBOX to = mappedRasterBox(from, m);
    FLOAT_BBOX area;
    area.top = float(to.top);
    area.left = float(to.left);
    area.right = float(to.right);
    area.bottom = float(to.bottom);
    // Held by this function until `_takeWorkingCopy` receives it; a failure before that deletes it
    // and leaves the present working copy in place.
    auto *destination = new (std::nothrow) SIMPLE_RASTER(nullptr);
    if (destination == nullptr) {
        reportOutOfMemory(W_RASTER_RESAMPLE);
        return;
    }
    float square[3][3];
    rasterSquareOf(m, square);
    LONG_POINT mapped;
    workingCopy->perspective(square, destination, p0, &mapped, area, TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete destination;
        return;
    }
    if (frame != nullptr) frame->resetTransform();
    // Only the pixels inside the mapped rectangle are the raster's; the
    // store's origin O stands for the mapped corner of the rectangle.
    FLOAT_POINT corner;
    matrixMapLongPoint(corner, m, p0);
    _clipValidBox(destination, to, LONG_POINT(int32_t(corner.x), int32_t(corner.y)), mapped);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete destination;
        return;
    }
    _takeWorkingCopy(destination);
}

// ---------------------------------------------------------------------------
// Comparison, copy, key frames

Boolean RASTER_OP::isEquivalent(BRED_OP *other_op)
{
    // This level adds the colour to the base class's test: both colours must be missing, or both
    // present and equivalent.
    auto *other = dynamic_cast<RASTER_OP *>(other_op);
    if (other == nullptr) return FALSE;
    COLOR *mine = viewColor();
    COLOR *theirs = other->viewColor();
    if (mine != nullptr && !mine->isEquivalent(theirs)) return FALSE;
    if (mine == nullptr && theirs != nullptr) return FALSE;
    return GRAPHIST_GI_OP::isEquivalent(other_op);
}

void RASTER_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<RASTER_OP *>(other);
    if (target == nullptr) {
        reportInvalidInvocation("RASTER_OP::_copyTo( BRED_OP * )");
        return;
    }
    GRAPHIST_GI_OP::_copyTo(other);
    if (errorPending()) return;
    // Copies this level's plain fields as bytes, from the box to the end of the body. The parts in
    // the slots are not among them and are duplicated one by one below.
    std::copy(body + RO_RASTER_BOX, body + RASTER_OP_BODY_END, target->body + RO_RASTER_BOX);
    // The untransformed box is not part of the body, so it is carried over separately; without it
    // the target would have to work it out again from its rounded stored box.
    target->untransformedBox = untransformedBox;
    target->haveUntransformedBox = haveUntransformedBox;
    // Shape, texture and raster are first duplicated into locals and put into the target at the
    // end, so a failure halfway leaves its old ones there. The colour is the exception and goes in
    // at once.
    GEOM_COMP *shape_copy = nullptr;
    PERS_OBJECT *texture_copy = nullptr;
    if (GEOM_COMP *placed = viewPlacedShape()) placed->duplicate(&shape_copy);
    if (!errorPending()) {
        if (COLOR *color = viewColor()) {
            if (COLOR *held = target->viewColor())
                color->copyTo(held);
            else {
                COLOR *copy = nullptr;
                color->duplicate(&copy);
                if (!errorPending()) target->putOwned(RO_COLOR_SLOT, copy);
            }
        }
    }
    if (!errorPending()) {
        if (auto *source = slotObject<SOURCE>(RO_TEXTURE_SLOT)) {
            SOURCE *copy = nullptr;
            source->duplicate(&copy);
            texture_copy = copy;
        }
    }
    PIX_STORE *raster_copy = nullptr;
    if (!errorPending()) {
        if (PIX_STORE *raster = viewRaster()) {
            // The raster itself changes hands, which spares a copy of its pixels. The slot is
            // cleared with `setRef` because `putOwned` would delete the raster being given.
            if (giveRasterAway) {
                raster_copy = raster;
                setRef(RO_RASTER_SLOT, nullptr);
            } else {
                // Into the target's raster manager, so that the copy's
                // raster is stored with the picture that records it.
                OP_RASTER_MGR *target_mgr = nullptr;
                target->PERS_OBJECT::viewOpRasterMgr(&target_mgr);
                if (target_mgr != nullptr)
                    raster->duplicate(target_mgr, &raster_copy);
                else
                    raster->duplicate(&raster_copy);
            }
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete shape_copy;
        delete texture_copy;
        // A raster that was given away is not a duplicate made here, so the cleanup must not
        // delete it.
        if (!giveRasterAway) delete raster_copy;
        return;
    }
    target->putOwned(RO_PLACED_SHAPE_SLOT, shape_copy);
    target->putOwned(RO_TEXTURE_SLOT, texture_copy);
    target->putOwned(RO_RASTER_SLOT, raster_copy);
    target->dropWorking();
    // This op's working copy was made from the raster it no longer holds.
    if (giveRasterAway) dropWorking();
}

// Finds the version of this op that another file holds, by the object id they share. Its own file
// gives the op itself; an op with a negative id, or an id that stands for another kind of object
// there, gives null.
RASTER_OP *RASTER_OP::copyIn(PERS_OBJECT_FILE *in) const
{
    if (in == nullptr || objectId < 0) return nullptr;
    if (in == file) return const_cast<RASTER_OP *>(this);
    PERS_OBJECT *object = nullptr;
    in->viewObject(objectId, &object);
    if (errorPending()) return nullptr;
    return dynamic_cast<RASTER_OP *>(object);
}

// An op with a construction shape answers FALSE at once, which sends `interpolate` to the branch
// that follows the shape's centre. A missing copy, shape or matrix also counts as unchanged.
Boolean RASTER_OP::_matrixChanged(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second)
{
    if (shapePart() != nullptr) return FALSE;
    RASTER_OP *a = copyIn(first);
    RASTER_OP *b = copyIn(second);
    if (a == nullptr || b == nullptr) return FALSE;
    GEOM_COMP *sa = a->viewPlacedShape();
    GEOM_COMP *sb = b->viewPlacedShape();
    if (sa == nullptr || sb == nullptr) return FALSE;
    float *ma = nullptr, *mb = nullptr;
    sa->viewTransform(&ma);
    sb->viewTransform(&mb);
    return ma != nullptr && mb != nullptr && !matrixIsEqual(ma, mb) ? TRUE : FALSE;
}

void RASTER_OP::_takeMatrixFrom(PERS_OBJECT_FILE *picture)
{
    RASTER_OP *from = copyIn(picture);
    if (from == nullptr || from == this) return;
    GEOM_COMP *source = from->viewPlacedShape();
    GEOM_COMP *placed = viewPlacedShape();
    if (source == nullptr || placed == nullptr) return;
    float *ms = nullptr, *mp = nullptr;
    source->viewTransform(&ms);
    placed->viewTransform(&mp);
    // `viewTransform` gives a pointer to the shape's own matrix, so this overwrites the placed
    // shape's matrix in place.
    if (ms != nullptr && mp != nullptr) matrixCopy(mp, ms);
}

// Sets the op to the state a fraction `t` of the way between two key frames. Both frames must hold
// the op; otherwise, or after an error, the answer is FALSE. TRUE means that this level or the
// base class found a change.
Boolean RASTER_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    if (first == nullptr || second == nullptr || objectId < 0) return FALSE;
    if (!first->isObjectPresent(objectId) || !second->isObjectPresent(objectId)) return FALSE;
    // The op changed between the key frames when the two frames hold
    // different versions of it.
    RASTER_OP *a = copyIn(first);
    RASTER_OP *b = copyIn(second);
    if (errorPending()) return FALSE;
    Boolean changed = FALSE;
    if (a != nullptr && b != nullptr && a != b) {
        changed = TRUE;
        if (_matrixChanged(first, second)) {
            float s[9];
            matrixSetIdentity(s);
            // The lens's outline carries the step it was transformed by when
            // it changed between the frames.
            auto *lens = dynamic_cast<GRAPHIC *>(viewRef1());
            GEOM_COMP *outline = nullptr;
            if (lens != nullptr) lens->viewShape(&outline);
            if (errorPending()) return FALSE;
            if (outline != nullptr && outline->viewObjectId() >= 0) {
                const int32_t id = outline->viewObjectId();
                if (!first->isObjectPresent(id) || !second->isObjectPresent(id)) return FALSE;
                PERS_OBJECT *oa = nullptr, *ob = nullptr;
                first->viewObject(id, &oa);
                if (!errorPending()) second->viewObject(id, &ob);
                if (errorPending()) return FALSE;
                float *m = nullptr;
                if (oa != ob) outline->viewTransform(&m);
                if (m != nullptr) matrixCopy(s, m);
            }
            // Starts from the first frame's matrix, so that a step worked out for t = 0.5 is not
            // added to one left by an earlier call.
            _takeMatrixFrom(first);
            if (!errorPending()) adjustMatrix(first, second, t, s);
            if (!errorPending() && !matrixIsIdentity(s)) {
                // For a pure translation the frame is renewed and then shifted with `transforming`
                // set, so neither the matrix nor the pixels change. The old flag value is put back
                // afterwards, which keeps a surrounding transform intact.
                if (matrixIsTranslation(s)) {
                    _refreshFrame();
                    const Boolean was = transforming;
                    transforming = TRUE;
                    if (!errorPending()) moveBy(s[2], s[5]);
                    transforming = was;
                } else {
                    _interpolate(first, second, t, s);
                }
            }
        } else if (GEOM_COMP *construction = shapePart()) {
            // The construction shape moves the op by the fraction of the way
            // its centre went between the frames.
            auto *other = dynamic_cast<GEOM_COMP *>(b->shapePart());
            auto *mine = dynamic_cast<GEOM_COMP *>(a->shapePart());
            if (other != nullptr && mine != nullptr) {
                FLOAT_POINT p1, p2;
                mine->viewCentroid(p1);
                other->viewCentroid(p2);
                const Boolean was = transforming;
                transforming = TRUE;
                // Centres at x = 100 and x = 180 with t = 0.25 give a move of 20; `moveBy` rounds
                // the distance to whole pixels.
                if (!errorPending()) moveBy((p2.x - p1.x) * t, (p2.y - p1.y) * t);
                transforming = was;
            }
            (void)construction;
        }
    }
    if (errorPending()) return FALSE;
    // The base class runs even when a change was already found, because it has work of its own to
    // do; its result is combined with `changed` just below.
    const Boolean base = GRAPHIST_GI_OP::interpolate(first, second, t);
    if (errorPending()) return FALSE;
    return changed || base ? TRUE : FALSE;
}

// Applies a step `s` that the caller has already worked out, which is why the files and the time
// go unused. The step is multiplied into the placed shape, whose matrix was set to the first
// frame's beforehand, and pixels, box and mark then follow the result.
void RASTER_OP::_interpolate(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float, const float s[9])
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr) h->beginProgressStep();
    GEOM_COMP *placed = viewPlacedShape();
    if (placed != nullptr) placed->multiplyTransform(s);
    float *a = nullptr;
    if (placed != nullptr && !errorPending()) placed->viewTransform(&a);
    ensureUntransformedBox(placed);
    // Unlike in `perspective`, the copy is rebuilt even when the resulting matrix is the identity,
    // so pixels left from another time do not stay; just the resampling is skipped.
    if (!errorPending() && a != nullptr && viewRaster() != nullptr) {
        _refreshFrame();
        if (!errorPending()) _buildWorkingCopy();
        if (!errorPending() && !matrixIsIdentity(a)) _resample(a);
    }
    if (!errorPending() && a != nullptr) {
        followRasterBox(a);
        markRasterDirty();
    }
    if (h != nullptr) {
        h->reportProgress(0.9f);
        h->endProgressStep();
    }
}

// ---------------------------------------------------------------------------
// Subclass hooks

void RASTER_OP::getOffset(const LONG_POINT &, LONG_POINT &) { reportInvalidInvocation(W_RASTER_GET_OFFSET); }
// Like its neighbours, this reports an invalid invocation and leaves the output argument unset, so
// a caller must check for an error before using the result.
void RASTER_OP::getLimitBBox(const LONG_POINT &, BBOX &) { reportInvalidInvocation(W_RASTER_LIMIT_BOX); }
void RASTER_OP::getSrcPixStore(PIX_STORE **) { reportInvalidInvocation(W_RASTER_SRC_STORE); }
