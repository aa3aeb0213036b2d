/*
 * Copies pixels of a source picture into a lens through a 3 by 3 matrix that maps source points to
 * points of the current picture. Edits multiply this matrix on the left when the picture side
 * moves and on the right, by an inverse, when the source side moves; both go through one routine
 * that refuses a product without an inverse and then refreshes the stored margin and affected box.
 * Painting maps the lens outline back through the inverse to find the source pixels, carries them
 * forward through the matrix, and blends them over the picture by the region mask. The matrix,
 * source number, flag and derived boxes live in the record's bytes, while the placed source shape
 * and the rubber-band rectangle are working objects beside it.
 */
#include "transforms/lens_transform_effect_op.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "editor/session.h"
#include "editor/source_pictures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_types.h"
#include "geometry/analytic_shape.h"
#include "geometry/geom_comp.h"
#include "geometry/projective_matrix.h"
#include "kernels/otype.h"
#include "paint/duplicate_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "paint/pattern_op.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "editor/bred.h"

namespace {

using namespace lens_transform_offsets;

constexpr int32_t LENS_TRANSFORM_LEVEL_TYPE = 269;
// Shown by findLens when it has no lens to answer with, just before it aborts.
constexpr int32_t LENS_TRANSFORM_MESSAGE_SELECTION = 4058;
constexpr int32_t LENS_TRANSFORM_BORDER_KIND = 802;
// The import state in which scaleAndOffset carries the whole transform over to the source side as
// well.
constexpr int32_t LENS_TRANSFORM_LIST_IMPORT = 2;

// Places named in error reports. composeMatrix takes one as an argument, so a refused product is
// reported under the call that asked for it.
const char W_LT_LOAD[] = "LENS_TRANSFORM_EFFECT_OP::LENS_TRANSFORM_EFFECT_OP( )";
const char W_LT_MOVE[] = "LENS_TRANSFORM_EFFECT_OP::moveBy( long x_disp, long y_disp )";
const char W_LT_SCALE[] = "LENS_TRANSFORM_EFFECT_OP::scale( float, float, const FLOAT_POINT& )";
const char W_LT_SCALE_OFFSET[] = "LENS_TRANSFORM_EFFECT_OP::scaleAndOffset( float, float, const FLOAT_POINT& )";
const char W_LT_SHEAR[] =
    "LENS_TRANSFORM_EFFECT_OP::shear( float x_factor, float y_factor, const LONG_POINT& anchor_point )";
const char W_LT_ROTATE[] = "LENS_TRANSFORM_EFFECT_OP::rotate( float rotate_angle, const FLOAT_POINT& anchor_point )";
const char W_LT_FLIP[] = "LENS_TRANSFORM_EFFECT_OP::flip( float flip_angle, const LONG_POINT& anchor_point )";
const char W_LT_PERSPECTIVE[] = "LENS_TRANSFORM_EFFECT_OP::perspective( const float[3][3] )";
const char W_LT_SOURCE_TRANSFORM[] = "LENS_TRANSFORM_EFFECT_OP::sourceTransform( )";
const char W_LT_SOURCE_MOVED[] = "LENS_TRANSFORM_EFFECT_OP::sourceMovedBy( )";
const char W_LT_VIEW_SHAPE[] = "LENS_TRANSFORM_EFFECT_OP::viewShape( GEOM_COMP **shape_ptr_ptr )";
const char W_LT_PERFORM[] = "LENS_TRANSFORM_EFFECT_OP::_perform(  )";
const char W_LT_DUPLICATE[] = "LENS_TRANSFORM_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_LT_SOURCE_NUMBER[] = "LENS_TRANSFORM_EFFECT_OP::setSrcPicture( short )";

PERS_TYPE_REGISTRAR lensTransformRegistrar(LENS_TRANSFORM_EFFECT_OP_TYPE,
                                           buildPersObject<LENS_TRANSFORM_EFFECT_OP>);

// Expands along the first row, in double because the products of floats nearly cancel when a
// matrix is close to singular. A scale by 2 and 3 gives 6.
double ltDeterminant(const float m[9])
{
    return double(m[0]) * (double(m[4]) * m[8] - double(m[5]) * m[7]) -
           double(m[1]) * (double(m[3]) * m[8] - double(m[5]) * m[6]) +
           double(m[2]) * (double(m[3]) * m[7] - double(m[4]) * m[6]);
}

// A usable source matrix: finite, with an inverse.
bool ltInvertible(const float m[9])
{
    // A NaN or infinite element is refused before it can reach the determinant.
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i])) return false;
    const double det = ltDeterminant(m);
    // A uniform scale of 0.001 gives a determinant of 1e-6 and passes; one of 1e-7 gives 1e-14 and
    // counts as having no inverse.
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

// Matrices are stored row by row, so the x shift is element 2 and the y shift element 5.
void ltTranslation(float dx, float dy, float out[9])
{
    matrixSetIdentity(out);
    out[2] = dx;
    out[5] = dy;
}

// The box of the four corners of a box mapped through m, whole pixels
// outward.
BBOX ltOutwardMappedBox(const BBOX &box, const float m[9])
{
    const FLOAT_BBOX e = matrixMapBoxCorners(box, m);
    // The 1e-3 slack keeps float noise from adding a pixel row: a left edge of 9.9995 gives 10
    // rather than 9, and a right edge of 20.0004 gives 20 rather than 21. The BBOX arguments run
    // top, left, right, bottom.
    return BBOX(int32_t(std::floor(double(e.top) + 1e-3)), int32_t(std::floor(double(e.left) + 1e-3)),
                int32_t(std::ceil(double(e.right) - 1e-3)), int32_t(std::ceil(double(e.bottom) - 1e-3)));
}

} // namespace

// The margin is the furthest the source box sticks out of the lens box on one of its four sides.
// With a lens from 100 to 200 both ways and a source with left 80, top 110, right 180 and bottom
// 190, the sides give 20, -10, -20 and -10, so the margin is 20. For a source in another picture
// it is 0.
void lensSourceDelta(const BBOX &lens_box, const BBOX &source_box, Boolean same_picture, int16_t *margin,
                     BBOX *affected)
{
    int64_t reach = 0;
    if (same_picture) {
        // Assigned rather than compared with 0, so a source lying 5 pixels inside the lens on all
        // sides gives -5. The subtraction is in 64 bits because two extreme 32-bit edges could
        // overflow.
        reach = int64_t(lens_box.left) - source_box.left;
        reach = std::max(reach, int64_t(lens_box.top) - source_box.top);
        reach = std::max(reach, int64_t(source_box.right) - lens_box.right);
        reach = std::max(reach, int64_t(source_box.bottom) - lens_box.bottom);
    }
    // A reach beyond the 16-bit field is held at its end rather than
    // wrapping into a negative margin.
    *margin = int16_t(std::clamp<int64_t>(reach, INT16_MIN, INT16_MAX));
    // An empty box is left out of the union, since its placeholder corners would stretch the
    // result.
    if (lens_box.isEmpty())
        *affected = source_box;
    else if (source_box.isEmpty())
        *affected = lens_box;
    else
        *affected = BBOX(std::min(lens_box.top, source_box.top), std::min(lens_box.left, source_box.left),
                         std::max(lens_box.right, source_box.right), std::max(lens_box.bottom, source_box.bottom));
}

// ---------------------------------------------------------------------------
// Construction

LENS_TRANSFORM_EFFECT_OP::LENS_TRANSFORM_EFFECT_OP(const ImplConstr &args) : RASTER_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // A new operation has no file. Its own part of the record is zeroed, which means the current
    // picture as source and the flag off, but a zero matrix has no inverse, so identity is written
    // over it.
    if (file == nullptr) {
        std::fill(body + RASTER_OP_BODY_END, body + LENS_TRANSFORM_EFFECT_OP_BODY_BYTES, 0);
        resetSrcMatrix();
        return;
    }
    // A stored record is first brought to this class's level and size; the fields are read after
    // that.
    upgradeLevel(LENS_TRANSFORM_LEVEL_TYPE, LENS_TRANSFORM_EFFECT_OP_BODY_BYTES, RASTER_OP_REF_SLOTS);
    if (errorPending()) return;
    // The checks run in order and the first that fails gives the message. Source numbers run from
    // 0 to LENS_TRANSFORM_SOURCE_COUNT inclusive, the same range setSrcPicture accepts.
    const char *problem = nullptr;
    float m[9];
    viewSrcMatrix(m);
    const int16_t number = viewSrcNumber();
    if (storedBodyLength + 4 < LENS_TRANSFORM_EFFECT_OP_BODY_BYTES)
        problem = "A lens transform is too small for its kind";
    else if (body[LT_READ_CURRENT] > 1)
        problem = "A lens transform's read-current flag is neither on nor off";
    else if (number < 0 || number > LENS_TRANSFORM_SOURCE_COUNT)
        problem = "A lens transform names a source that does not exist";
    else if (!ltInvertible(m))
        problem = "A lens transform's source matrix has no inverse";
    if (problem != nullptr) {
        reportError(ERR_DAMAGED_OBJECT, problem, W_LT_LOAD);
        markBroken();
    }
}

// The rubber-band layer holds a pointer to the work rectangle, so the rectangle has to be taken
// off the layer before this object goes.
LENS_TRANSFORM_EFFECT_OP::~LENS_TRANSFORM_EFFECT_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    freeWorkRect();
}

// ---------------------------------------------------------------------------
// Record

void LENS_TRANSFORM_EFFECT_OP::viewSrcMatrix(float m[9]) const
{
    for (int i = 0; i < 9; ++i) m[i] = getFloat(body, size_t(LT_MATRIX + 4 * i));
}

// Writes the nine floats without checking for an inverse and without refreshing the margin or
// affected box. Edits should go through composeMatrix, which does both.
void LENS_TRANSFORM_EFFECT_OP::setSrcMatrix(const float m[9])
{
    for (int i = 0; i < 9; ++i) putFloat(body, size_t(LT_MATRIX + 4 * i), m[i]);
}

void LENS_TRANSFORM_EFFECT_OP::resetSrcMatrix()
{
    float m[9];
    matrixSetIdentity(m);
    setSrcMatrix(m);
}

// This margin and the affected box below are results stored by updataDelta; reading them computes
// nothing, so they are as old as its last successful run.
int16_t LENS_TRANSFORM_EFFECT_OP::viewSourceMargin() const { return getInt16(body, LT_MARGIN); }
void LENS_TRANSFORM_EFFECT_OP::viewAffectedBBox(BBOX &box) const { box = storedBoxAt(body, LT_AFFECTED_BOX); }
Boolean LENS_TRANSFORM_EFFECT_OP::viewReadCurrent() const { return body[LT_READ_CURRENT]; }
// Stored strictly as 0 or 1, because the constructor rejects a loaded record holding a greater
// value.
void LENS_TRANSFORM_EFFECT_OP::setReadCurrent(Boolean on) { body[LT_READ_CURRENT] = on ? 1 : 0; }
int16_t LENS_TRANSFORM_EFFECT_OP::viewSrcNumber() const { return getInt16(body, LT_SOURCE_NUMBER); }

void LENS_TRANSFORM_EFFECT_OP::setSrcPicture(int16_t number)
{
    if (number < 0 || number > LENS_TRANSFORM_SOURCE_COUNT) {
        reportInvalidInvocation(W_LT_SOURCE_NUMBER);
        return;
    }
    putInt16(body, LT_SOURCE_NUMBER, number);
    // Called for its effect: the slot is looked up now, so a file that has to be loaded is loaded
    // when the source is chosen. The answer is not needed here.
    sourcePicture();
}

// ---------------------------------------------------------------------------
// Matrix products

void LENS_TRANSFORM_EFFECT_OP::composeMatrix(const float *left, const float *right, const char *where)
{
    CALL_GUARD guard;
    float m[9], step[9], result[9];
    viewSrcMatrix(m);
    // The result is left * M * right. M takes source points to picture points, so left acts after
    // it, on the picture side, and right acts before it, on the source side. Either may be null,
    // which leaves that side alone.
    matrixCopy(result, m);
    if (right != nullptr) {
        matrixMultiply(result, right, step);
        matrixCopy(result, step);
    }
    if (left != nullptr) {
        matrixMultiply(left, result, step);
        matrixCopy(result, step);
    }
    // Tested before anything is stored, so a refused product leaves the record as it was.
    if (!ltInvertible(result)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "The lens transform would have no inverse", where);
        return;
    }
    setSrcMatrix(result);
    // The source box depends on the matrix, so the margin and affected box have to follow each
    // change of it.
    updataDelta();
}

// Moves the picture side. If the lens outline moves by the same amount, the source stays put: with
// dx 10 the outline lies 10 further right, and the inverse takes those 10 off again.
void LENS_TRANSFORM_EFFECT_OP::moveBy(float dx, float dy)
{
    float t[9];
    ltTranslation(dx, dy, t);
    composeMatrix(t, nullptr, W_LT_MOVE);
}

void LENS_TRANSFORM_EFFECT_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // factors. Mirroring goes through flip instead.
    if (!(x_factor > 0.0f)) {
        reportError(ERR_X_SCALE, "x_scale <= 0", W_LT_SCALE);
        return;
    }
    if (!(y_factor > 0.0f)) {
        reportError(ERR_Y_SCALE, "y_scale <= 0", W_LT_SCALE);
        return;
    }
    float t[9];
    rasterScaleMatrix(x_factor, y_factor, anchor, t);
    composeMatrix(t, nullptr, W_LT_SCALE);
}

// Computes x' = x + x_factor * (y - anchor.y) and y' = y + y_factor * (x - anchor.x) in one
// matrix, so the anchor stays fixed. With x_factor 0.5 and anchor.y 10, a point at y 30 moves 10
// to the right. Factors of 1 and 1 together give determinant 0, and composeMatrix refuses them.
void LENS_TRANSFORM_EFFECT_OP::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    float t[9];
    matrixSetIdentity(t);
    if (x_factor != 0.0f) {
        t[1] = x_factor;
        t[2] = -x_factor * float(anchor.y);
    }
    if (y_factor != 0.0f) {
        t[3] = y_factor;
        t[5] = -y_factor * float(anchor.x);
    }
    composeMatrix(t, nullptr, W_LT_SHEAR);
}

void LENS_TRANSFORM_EFFECT_OP::rotate(float angle, const FLOAT_POINT &anchor)
{
    // During an import this does nothing. scaleAndOffset builds the import's rotation into its own
    // matrix and does not come through here.
    if (viewImportState() != 0) return;
    float t[9];
    rasterRotateMatrix(angle, anchor, t);
    composeMatrix(t, nullptr, W_LT_ROTATE);
}

void LENS_TRANSFORM_EFFECT_OP::flip(float angle, const LONG_POINT &anchor)
{
    float t[9];
    rasterFlipMatrix(angle, FLOAT_POINT(float(anchor.x), float(anchor.y)), t);
    composeMatrix(t, nullptr, W_LT_FLIP);
}

void LENS_TRANSFORM_EFFECT_OP::perspective(const float matrix[3][3])
{
    float t[9];
    // Element i is row i / 3 and column i % 3, so element 5 is row 1, column 2.
    for (int i = 0; i < 9; ++i) t[i] = matrix[i / 3][i % 3];
    composeMatrix(t, nullptr, W_LT_PERSPECTIVE);
}

// Applies S to the source side. Since the source box is found through the inverse of M, M becomes
// M * inverse(S), and the box found afterwards is the old one moved by S.
void LENS_TRANSFORM_EFFECT_OP::sourceTransform(const float s[9])
{
    if (!matrixIsIdentity(s)) {
        float adj[9];
        // The cofactors serve as the inverse up to a common factor, which cancels out when a
        // projective matrix maps a point.
        cofactors3x3(s, adj);
        composeMatrix(nullptr, adj, W_LT_SOURCE_TRANSFORM);
        return;
    }
    // An identity S leaves the matrix alone, but the margin and affected box are still recomputed.
    updataDelta();
}

// Same rule as sourceTransform, with the inverse of a move written directly as the opposite move.
// From an identity matrix, dx 5 stores -5, so the lens pixel at x 100 then reads the source at
// 105. Moves of up to 0.01 pixel on both axes leave the matrix unchanged.
void LENS_TRANSFORM_EFFECT_OP::sourceMovedBy(float dx, float dy)
{
    if (std::fabs(dx) > 0.01f || std::fabs(dy) > 0.01f) {
        float t[9];
        ltTranslation(-dx, -dy, t);
        composeMatrix(nullptr, t, W_LT_SOURCE_MOVED);
        return;
    }
    updataDelta();
}

void LENS_TRANSFORM_EFFECT_OP::scaleAndOffset(const LENS_IMPORT_TRANSFORM &record, const FLOAT_POINT &anchor,
                                              const FLOAT_POINT &offset, const FLOAT_POINT &pre_move)
{
    CALL_GUARD guard;
    // NaN fails these tests too. When both scales are bad, the x scale is the one reported.
    if (!(record.xScale > 0.0f) || !(record.yScale > 0.0f)) {
        reportError(record.xScale > 0.0f ? ERR_Y_SCALE : ERR_X_SCALE,
                    record.xScale > 0.0f ? "y_scale <= 0" : "x_scale <= 0", W_LT_SCALE_OFFSET);
        return;
    }
    // T: about the anchor, scale, the flips (rows mirrored, then columns),
    // the rotation; then the move by the offset.
    auto then = [](float *m, const float *step) {
        // Puts the step to the left of m, so it takes effect after everything gathered so far. The
        // separate product array keeps the multiplication from overwriting its own input.
        float product[9];
        matrixMultiply(step, m, product);
        matrixCopy(m, product);
    };
    float t[9], step[9];
    rasterScaleMatrix(record.xScale, record.yScale, anchor, t);
    if (record.flipVertical) {
        rasterFlipMatrix(0.0f, anchor, step);
        then(t, step);
    }
    if (record.flipHorizontal) {
        // The angle is that of the mirror axis: 0 swaps top and bottom above, and minus a quarter
        // turn swaps left and right here.
        rasterFlipMatrix(-1.5707964f, anchor, step);
        then(t, step);
    }
    if (record.angle != 0.0f) {
        rasterRotateMatrix(record.angle, anchor, step);
        then(t, step);
    }
    // Added last, so the offset counts in final picture pixels and is neither scaled nor turned.
    ltTranslation(offset.x, offset.y, step);
    then(t, step);
    float adj[9];
    // Here the source goes through the same T as the lens, so M becomes T * M * inverse(T). With a
    // scale of 2, a source lying 5 pixels off the lens ends up 10 pixels off, whatever the offset.
    if (viewImportState() == LENS_TRANSFORM_LIST_IMPORT) {
        cofactors3x3(t, adj);
        composeMatrix(t, adj, W_LT_SCALE_OFFSET);
    } else {
        // Otherwise the source side takes just the scale and its own pre_move, so flips and
        // rotation remain in M and show in the placed pixels. Without them, an identity M, offset
        // 30 and pre_move 10 leave a shift of 20.
        float t1[9];
        rasterScaleMatrix(record.xScale, record.yScale, anchor, t1);
        ltTranslation(pre_move.x, pre_move.y, step);
        then(t1, step);
        cofactors3x3(t1, adj);
        composeMatrix(t, adj, W_LT_SCALE_OFFSET);
    }
    // A refused matrix must not leave the raster point and the source shape moved on their own.
    if (errorPending()) return;
    LONG_POINT p;
    viewRasterPoint(p);
    // The raster point follows the scale and the offset but not the flips or rotation, and is cut
    // toward zero. With x 110, anchor 10, scale 0.5 and offset 20 it becomes 50 + 20 + 10 = 80.
    setRasterPoint(LONG_POINT(int32_t((float(p.x) - anchor.x) * record.xScale + offset.x + anchor.x),
                              int32_t((float(p.y) - anchor.y) * record.yScale + offset.y + anchor.y)));
    // The source shape, when there is one, is scaled and moved only.
    if (GEOM_COMP *shape = viewPlacedShape()) {
        shape->scale(record.xScale, record.yScale, anchor);
        if (!errorPending()) shape->moveBy(offset);
    }
    if (!errorPending()) updataDelta();
}

// ---------------------------------------------------------------------------
// The lens and the source

PICTURE *LENS_TRANSFORM_EFFECT_OP::currentPicture()
{
    BRED_OP_HOST *h = BRED_OP_HOST::current();
    return h != nullptr ? h->viewCurrentPicture() : nullptr;
}

// Without a current picture the answer is 0, which callers take as no import going on.
int32_t LENS_TRANSFORM_EFFECT_OP::viewImportState()
{
    PICTURE *picture = currentPicture();
    return picture != nullptr ? picture->viewImportState() : 0;
}

PICTURE *LENS_TRANSFORM_EFFECT_OP::sourcePicture()
{
    const int16_t number = viewSrcNumber();
    // Numbers below 1 stand for the picture being edited itself; the slots of the session's source
    // pictures begin at 1.
    if (number < 1) return currentPicture();
    SESSION *session = SESSION::current();
    SRC_PICTURE_ARRAY *sources = session != nullptr ? session->viewSourcePictures() : nullptr;
    // The slot loads its file, or makes its default picture when it names
    // none; a file gone missing tells the user (4062) and answers null, the
    // next look-up giving the default picture.
    return sources != nullptr ? sources->acquireSrcPicture(number, TRUE) : nullptr;
}

// _perform asks this to decide between transforming pixels and painting the default pattern.
// Source 0 is the current picture and so does not count as a default.
Boolean LENS_TRANSFORM_EFFECT_OP::usesDefaultSource()
{
    const int16_t number = viewSrcNumber();
    if (number < 1) return FALSE;
    SESSION *session = SESSION::current();
    SRC_PICTURE_ARRAY *sources = session != nullptr ? session->viewSourcePictures() : nullptr;
    return sources != nullptr && sources->isSrcUnnamed(number) ? TRUE : FALSE;
}

LENS *LENS_TRANSFORM_EFFECT_OP::findLens(Boolean quiet_when_none)
{
    CALL_GUARD guard;
    // An object in reference 1 decides the lens; the selection is looked at just when there is
    // none.
    PERS_OBJECT *owner = refCount >= 1 ? viewRef(1) : nullptr;
    LENS *lens = nullptr;
    bool refused = false;
    if (isPersObjectRef(owner)) {
        lens = dynamic_cast<LENS *>(owner);
        // A bound object that is no lens is refused even for a quiet caller. Falling back to the
        // selection would transform the wrong object.
        refused = lens == nullptr;
    } else {
        PICTURE *picture = currentPicture();
        SELECTION *selection = nullptr;
        if (picture != nullptr) picture->viewSelection(&selection);
        if (errorPending()) return nullptr;
        if (selection != nullptr) {
            std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
            if (!lenses.empty()) lens = lenses.front();
        }
        // Quiet covers this case alone: nothing bound and no lens selected.
        if (lens == nullptr && quiet_when_none) return nullptr;
        refused = lens == nullptr;
    }
    if (refused) {
        // The user is told by the session's message, and the silent abort then stops the callers
        // through the pending error.
        if (SESSION *session = SESSION::current()) session->showMessage(LENS_TRANSFORM_MESSAGE_SELECTION, 0, 0);
        reportError(ERR_SILENT_ABORT, "", W_LT_VIEW_SHAPE);
        return nullptr;
    }
    return lens;
}

void LENS_TRANSFORM_EFFECT_OP::viewSourceBBox(BBOX &box)
{
    CALL_GUARD guard;
    // Emptied first, so each early return below answers an empty box, which callers read as
    // nothing to copy.
    box.makeEmpty();
    LENS *lens = findLens(FALSE);
    if (lens == nullptr) return;
    REGION *region = lens->viewRegion();
    PICTURE *source = sourcePicture();
    if (region == nullptr || source == nullptr) return;
    float m[9], adj[9];
    viewSrcMatrix(m);
    // M leads from source to picture, so its inverse takes the lens outline back to the part of
    // the source it shows.
    cofactors3x3(m, adj);
    GEOM_COMP *outline = region->viewShape();
    BBOX in_source;
    std::unique_ptr<GEOM_COMP> placed;
    if (outline != nullptr) {
        // The mapping works on a copy, because it would otherwise distort the region's own
        // outline.
        GEOM_COMP *copy = nullptr;
        outline->duplicate(&copy);
        placed.reset(copy);
    }
    if (errorPending()) return;
    if (placed != nullptr && placed->isAnalytic()) {
        // The copy's earlier transform is cleared so that the inverse matrix alone is applied. An
        // analytic shape then gives the box of the mapped outline itself, which can be tighter
        // than that of four mapped corners.
        placed->resetTransform();
        placed->perspective(adj);
        if (errorPending()) return;
        placed->viewBBox(in_source);
    } else {
        FLOAT_BBOX fb;
        region->viewBBox(fb);
        in_source = ltOutwardMappedBox(BBOX(int32_t(fb.top), int32_t(fb.left), int32_t(fb.right), int32_t(fb.bottom)),
                                     adj);
    }
    BBOX picture_box;
    source->viewBBox(&picture_box);
    // The part beyond the source picture has no pixels. A lens that looks entirely past its edge
    // ends with an empty box.
    box = overlapOf(in_source, picture_box);
}

void LENS_TRANSFORM_EFFECT_OP::updataDelta()
{
    CALL_GUARD guard;
    LENS *lens = findLens(TRUE);
    // With no lens, or with an empty source box further down, the stored margin and affected box
    // keep their last values.
    if (lens == nullptr || errorPending()) return;
    BBOX source;
    viewSourceBBox(source);
    if (errorPending() || source.isEmpty()) return;
    BBOX sb = source;
    // The source box includes its last pixel, so its edge lies one further on: a last column of
    // 199 gives an edge of 200 to compare with the region's box.
    sb.right += 1;
    sb.bottom += 1;
    FLOAT_BBOX fl;
    lens->viewRegionFloatBBox(fl);
    const BBOX l(int32_t(fl.top), int32_t(fl.left), int32_t(fl.right), int32_t(fl.bottom));
    int16_t margin = 0;
    BBOX affected;
    // The margin has a meaning just when source and lens share one picture, where painting the
    // lens may touch pixels it reads from.
    lensSourceDelta(l, sb, sourcePicture() == currentPicture() ? TRUE : FALSE, &margin, &affected);
    putInt16(body, LT_MARGIN, margin);
    putStoredBoxAt(body, LT_AFFECTED_BOX, affected);
}

namespace {

// The current picture's selection box, (0, 0, -1, -1) like an empty box
// when there is none.
FLOAT_BBOX ltSelectionBox(PICTURE *picture, int32_t *mode)
{
    FLOAT_BBOX box;
    box.top = 0.0f;
    box.left = 0.0f;
    box.right = -1.0f;
    box.bottom = -1.0f;
    *mode = 0;
    SELECTION *selection = nullptr;
    if (picture != nullptr) picture->viewSelection(&selection);
    if (selection == nullptr || errorPending()) return box;
    *mode = selection->viewMode();
    return selection->viewBBox();
}

// Answers 0 for a reversed span, so the empty box 0 to -1 has no width rather than a negative one;
// 10 to 60 gives 50.
float ltSpan(float low, float high) { return high < low ? 0.0f : high - low; }

// Hands the shape's whole recorded transform to the source side of the matrix. The record must
// hold just the step not yet composed, or earlier steps would count twice.
void ltComposeShapeMatrix(LENS_TRANSFORM_EFFECT_OP *op, GEOM_COMP *shape)
{
    float *m = nullptr;
    shape->viewTransform(&m);
    if (m != nullptr && !errorPending()) op->sourceTransform(m);
}

} // namespace

void fitSrcShapeScale(PICTURE *source, LENS_TRANSFORM_EFFECT_OP *op, GEOM_COMP *shape, Boolean keep)
{
    CALL_GUARD guard;
    if (source == nullptr || op == nullptr || shape == nullptr) return;
    float *m = nullptr;
    shape->viewTransform(&m);
    // With keep set, a shape that already carries a transform is left as it was placed.
    if (keep && m != nullptr && !matrixIsIdentity(m)) return;
    int32_t width = 0, height = 0;
    source->viewRefSize(&width, &height);
    int32_t mode = 0;
    const FLOAT_BBOX s = ltSelectionBox(op->currentPicture(), &mode);
    const float w = ltSpan(s.left, s.right), h = ltSpan(s.top, s.bottom);
    if (errorPending() || (w == float(width) && h == float(height))) return;
    // An empty selection box gives nothing to fit (rather than a division
    // by zero).
    if (!(w > 0.0f) || !(h > 0.0f) || width <= 0 || height <= 0) return;
    // The largest single factor at which the whole selection fits the source. A source of 800 by
    // 600 and a selection of 400 by 200 give min(2, 3) = 2.
    const float k = std::min(float(width) / w, float(height) / h);
    // Scaled about the origin, which also shifts the shape; fitSrcShapePosition puts it in place
    // afterwards.
    shape->scale(k, k, FLOAT_POINT(0.0f, 0.0f));
    if (!errorPending()) ltComposeShapeMatrix(op, shape);
}

void fitSrcShapePosition(PICTURE *source, LENS_TRANSFORM_EFFECT_OP *op, GEOM_COMP *shape)
{
    CALL_GUARD guard;
    if (source == nullptr || op == nullptr || shape == nullptr) return;
    // fitSrcShapeScale has already passed its scale into the matrix, so the record is cleared and
    // the move below is composed alone. This is why scaling has to come before positioning.
    shape->resetTransform();
    int32_t width = 0, height = 0;
    source->viewRefSize(&width, &height);
    FLOAT_BBOX b;
    shape->viewBBox(b);
    const float bw = ltSpan(b.left, b.right), bh = ltSpan(b.top, b.bottom);
    int32_t mode = 0;
    const FLOAT_BBOX s = ltSelectionBox(op->currentPicture(), &mode);
    if (errorPending()) return;
    // By default the shape's own box is centred in the source picture.
    float x = (float(width) - bw) * 0.5f, y = (float(height) - bh) * 0.5f;
    const float sw = ltSpan(s.left, s.right), sh = ltSpan(s.top, s.bottom);
    // When the selection is not in lens mode and a lens is found, the selection as a whole is
    // centred and the lens keeps its place within it.
    LENS *lens = mode != SELECTION_LENS ? op->findLens(TRUE) : nullptr;
    if (lens != nullptr && sw > 0.0f && sh > 0.0f) {
        FLOAT_BBOX l;
        lens->viewRegionFloatBBox(l);
        // The same factor as in fitSrcShapeScale. With a source of 800 by 600, a selection 400
        // wide and 200 high starting at x 200, and a lens starting at x 300 at the selection's
        // top, u is 2, x is 0 + 2 * 100 = 200 and y is 100.
        const float u = std::min(float(width) / sw, float(height) / sh);
        x = (float(width) - u * sw) * 0.5f + u * (l.left - s.left);
        y = (float(height) - u * sh) * 0.5f + u * (l.top - s.top);
    }
    if (errorPending()) return;
    // Cut to whole pixels, toward zero, so that this step sets the box's corner on a whole pixel
    // position.
    const float to_x = std::trunc(x), to_y = std::trunc(y);
    shape->moveBy(FLOAT_POINT(to_x - b.left, to_y - b.top));
    if (!errorPending()) ltComposeShapeMatrix(op, shape);
}

GEOM_COMP *LENS_TRANSFORM_EFFECT_OP::viewSrcShape(Boolean cached_only)
{
    CALL_GUARD guard;
    GEOM_COMP *shape = viewPlacedShape();
    // The shape is built once and then reused. Building it for a separate source also changes the
    // source matrix, so a call with cached_only off is not a plain read.
    if (cached_only || shape != nullptr) return shape;
    LENS *lens = findLens(FALSE);
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr) return nullptr;
    GEOM_COMP *copy = nullptr;
    outline->duplicate(&copy);
    if (errorPending()) return nullptr;
    copy->resetTransform();
    setPlacedShape(copy);
    // In the current picture the source shape starts exactly on the lens outline and the matrix
    // stays as it is.
    if (viewSrcNumber() < 1) return copy;
    // In a separate source picture the shape is fitted and centred, and
    // the source side of the matrix follows it.
    PICTURE *source = sourcePicture();
    if (source == nullptr) return copy;
    fitSrcShapeScale(source, this, copy, FALSE);
    if (!errorPending()) fitSrcShapePosition(source, this, copy);
    // A shape that was fitted halfway is dropped, so the next call starts again from the lens
    // outline.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        setPlacedShape(nullptr);
        return nullptr;
    }
    return copy;
}

void LENS_TRANSFORM_EFFECT_OP::_freeSrcShapeCache() { setPlacedShape(nullptr); }

Boolean LENS_TRANSFORM_EFFECT_OP::hasSourceShape() { return viewPlacedShape() != nullptr ? TRUE : FALSE; }

// The order matters: findLens reads reference 1, and the fitting in viewSrcShape composes onto the
// matrix, which must be identity by then. A shape that is already placed is returned without being
// fitted again.
void LENS_TRANSFORM_EFFECT_OP::bindSourceTo(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    setRef1(graphic);
    resetSrcMatrix();
    viewSrcShape(FALSE);
}

// ---------------------------------------------------------------------------
// Pixels

void LENS_TRANSFORM_EFFECT_OP::placeSourcePixels(PIX_STORE *source, PIX_STORE **placed, BBOX *placed_box,
                                                 Boolean *resampled, int32_t scale)
{
    CALL_GUARD guard;
    *placed = nullptr;
    // A null placed store tells the caller there is nothing to draw. When one is set, the caller
    // owns it.
    placed_box->makeEmpty();
    *resampled = FALSE;
    BBOX h;
    viewSourceBBox(h);
    if (errorPending() || h.isEmpty() || source == nullptr) return;
    BBOX store_box;
    source->viewBBox(store_box);
    // The store may cover less than the picture's box, so the area is cut to the pixels that can
    // be read.
    h = overlapOf(h, store_box);
    if (h.isEmpty()) return;
    Otype type = OTYPE_RGBA;
    source->viewPixelType(&type);
    const int32_t target_scale = scale > 1 ? scale : 1;
    std::unique_ptr<SIMPLE_RASTER> n(new (std::nothrow) SIMPLE_RASTER(nullptr));
    if (n == nullptr) {
        reportOutOfMemory(W_LT_PERFORM);
        return;
    }
    // Boxes include both end pixels: 10 to 19 is 10 pixels wide.
    const uint32_t w = uint32_t(h.right - h.left + 1), ht = uint32_t(h.bottom - h.top + 1);
    n->createWithBackground(w, ht, type, 72.0f, nullptr, 0, 0, target_scale, 0);
    if (errorPending()) return;
    // A reduced target reads the store reduced at its own scale, so that a
    // reduced view never copies the full-size pixels; the current store
    // asked for by the flag is read as it is.
    std::unique_ptr<PIX_STORE> reduced;
    PIX_STORE *read = source;
    if (target_scale > 1 && !viewReadCurrent()) {
        reduced.reset(newReducedReader(source, target_scale, W_LT_PERFORM));
        if (reduced == nullptr) return;
        read = reduced.get();
    }
    // H's top-left corner lands at N's origin.
    LONG_POINT at(h.left, h.top);
    n->copyFrom(read, h, at, -1.0f, -1, -1, viewReadCurrent() ? 1 : 0);
    // read may point into the reduced reader, so the reader is released after the copy and not
    // before.
    reduced.reset();
    if (errorPending()) return;
    if (GRAPHIST_GI_OP_HOST *progress = GRAPHIST_GI_OP_HOST::current()) progress->reportProgress(0.9f);
    float m[9];
    viewSrcMatrix(m);
    // Under an identity matrix the copied pixels already lie where they belong and skip
    // resampling, which would soften them.
    if (matrixIsIdentity(m)) {
        *placed_box = h;
        *placed = n.release();
        return;
    }
    if (matrixIsTranslation(m)) {
        // Whole pixels only: the pixels move as they are.
        const int32_t dx = int32_t(std::lround(m[2])), dy = int32_t(std::lround(m[5]));
        *placed_box = BBOX(h.top + dy, h.left + dx, h.right + dx, h.bottom + dy);
        *placed = n.release();
        return;
    }
    // The target box is widened to whole pixels, so partly covered edge pixels keep a place in the
    // result.
    BBOX to = ltOutwardMappedBox(h, m);
    FLOAT_BBOX area;
    area.top = float(to.top);
    area.left = float(to.left);
    area.right = float(to.right);
    area.bottom = float(to.bottom);
    std::unique_ptr<SIMPLE_RASTER> d(new (std::nothrow) SIMPLE_RASTER(nullptr));
    if (d == nullptr) {
        reportOutOfMemory(W_LT_PERFORM);
        return;
    }
    float square[3][3];
    for (int i = 0; i < 9; ++i) square[i / 3][i % 3] = m[i];
    LONG_POINT mapped;
    n->perspective(square, d.get(), LONG_POINT(h.left, h.top), &mapped, area, TRUE);
    if (errorPending()) return;
    *placed_box = to;
    *placed = d.release();
    *resampled = TRUE;
}

void LENS_TRANSFORM_EFFECT_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *picture = currentPicture();
    // Neither a suspended picture nor a replayed operation paints.
    if (picture == nullptr || picture->isSuspended() || isReplayed()) return;
    LENS *lens = findLens(FALSE);
    if (lens == nullptr) return;
    // The source outline comes off the rubber band before the painting starts.
    freeWorkRect();
    PICTURE *source = sourcePicture();
    if (errorPending()) return;
    if (usesDefaultSource()) {
        // A source slot naming no file has nothing to transform: its
        // default picture is painted into the lens as a pattern.
        paintDefaultPattern(source);
        return;
    }
    // Reached when the source could not be had without an error pending, such as a file gone
    // missing; the lens is left unpainted.
    if (source == nullptr) return;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr) {
        h->beginProgressStep();
        h->reportProgress(0.2f);
    }
    placeIntoLens(picture, source);
    // The step is closed on failure too, so that begin and end stay paired; full progress is
    // reported on success alone.
    if (h != nullptr) {
        if (!errorPending()) h->reportProgress(1.0f);
        h->endProgressStep();
    }
    NESTED_LEVEL cleanup;
    freeWorkRect();
}

void LENS_TRANSFORM_EFFECT_OP::paintDefaultPattern(PICTURE *source)
{
    CALL_GUARD guard;
    if (source == nullptr) return;
    PIX_STORE *pattern = nullptr;
    source->viewSrcPixStore(&pattern);
    std::unique_ptr<PATTERN_OP> fill(new (std::nothrow) PATTERN_OP(PATTERN_OP::newArgs()));
    std::unique_ptr<RGB_COLOR> black(
        new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)));
    if (fill == nullptr || black == nullptr) {
        reportOutOfMemory(W_LT_PERFORM);
        return;
    }
    // Both objects exist by now, but building them may still have left an error pending.
    if (errorPending()) return;
    // The pattern given here is the one painted, not the session's.
    fill->setUseCurrentPattern(FALSE);
    black->setRGB(0.0f, 0.0f, 0.0f);
    fill->setColor(black.get());
    if (!errorPending()) fill->setMirrorMode(0);
    if (!errorPending()) fill->ChangePattern(pattern);
    if (errorPending()) return;
    SESSION *session = SESSION::current();
    BRED *editor = nullptr;
    if (session != nullptr) session->viewCurrentBred(&editor);
    // The fill paints through the session's current editor; without one nothing is painted.
    if (editor != nullptr) fill->performOn(editor);
}

void LENS_TRANSFORM_EFFECT_OP::placeIntoLens(PICTURE *picture, PICTURE *source)
{
    CALL_GUARD guard;
    if (viewInterpreterType() == LENS_TRANSFORM_BORDER_KIND) {
        reportError(ERR_SILENT_ABORT, "Cloning a border is not implemented yet", W_LT_PERFORM);
        return;
    }
    // The source as rendered, or its current store when the flag asks.
    PIX_STORE *read_store = nullptr;
    if (!viewReadCurrent()) source->viewRenderPixStore(&read_store);
    if (errorPending()) return;
    // Reached with the flag on, and also when the source has no rendered store to offer.
    if (read_store == nullptr) source->viewCurrPixStore(&read_store);
    PIX_STORE *target = nullptr;
    picture->viewCurrPixStore(&target);
    if (read_store == nullptr || target == nullptr) return;
    PIX_STORE *placed_raw = nullptr;
    BBOX placed_box;
    Boolean resampled = FALSE;
    // The target's scale is passed on, so the placed pixels come back at the same reduction as the
    // store they will be blended into.
    placeSourcePixels(read_store, &placed_raw, &placed_box, &resampled, target->scaleFactor());
    std::unique_ptr<PIX_STORE> placed(placed_raw);
    if (errorPending() || placed == nullptr) return;
    BBOX target_box;
    target->viewBBox(target_box);
    const BBOX h = overlapOf(placed_box, target_box);
    if (h.isEmpty()) return;
    // The placed pixels are blended over the picture's by the region mask
    // and their own coverage; a mask value of 255 over opaque placed pixels
    // replaces the picture's pixel.
    Otype type = OTYPE_RGBA;
    target->viewPixelType(&type);
    Otype placed_type = OTYPE_RGBA;
    placed->viewPixelType(&placed_type);
    // The blend works byte by byte, so both stores must share one pixel layout; otherwise nothing
    // is drawn.
    if (placed_type != type) return;
    PIX_STORE *mask = nullptr;
    picture->viewRegMaskPixStore(&mask, TRUE);
    if (errorPending()) return;
    const size_t w = size_t(h.right - h.left + 1), rows = size_t(h.bottom - h.top + 1);
    // The type indexes a table, so one outside its range gives 0 bytes and ends the drawing here.
    const size_t bpp = type >= 0 && type < OTYPE_COUNT_WITH_HSB ? size_t(pixBytesPerPixel[type]) : 0;
    if (bpp == 0) return;
    // Coverage starts at full, so without a region mask the whole overlap is painted.
    std::vector<char> ours(w * rows * bpp), theirs(w * rows * bpp), cover(w * rows, char(0xFF));
    // The placed store counts from its own top-left corner, so the picture coordinates are shifted
    // by that corner.
    const BBOX in_placed(h.top - placed_box.top, h.left - placed_box.left, h.right - placed_box.left,
                         h.bottom - placed_box.top);
    placed->fillPixelBuffer(type, in_placed, ours.data(), TRUE);
    if (!errorPending()) target->fillPixelBuffer(type, h, theirs.data(), TRUE);
    if (!errorPending() && mask != nullptr) mask->fillPixelBuffer(OTYPE_MASK, h, cover.data(), TRUE);
    if (errorPending()) return;
    // In these layouts the first byte of a pixel is its alpha; other types are treated as opaque.
    const bool alpha_first = type == OTYPE_RGBA || type == OTYPE_CMYKA || type == OTYPE_GRAYA;
    for (size_t i = 0; i < w * rows; ++i) {
        const uint32_t c = uint8_t(cover[i]);
        const uint32_t a = alpha_first ? uint8_t(ours[i * bpp]) : 255u;
        // The product of mask and alpha, rounded back to 0..255. A mask of 128 over alpha 255
        // gives (32640 + 127) / 255 = 128.
        const uint32_t weight = (c * a + 127) / 255; // 0..255
        for (size_t k = 0; k < bpp; ++k) {
            const int32_t t = uint8_t(theirs[i * bpp + k]), o = uint8_t(ours[i * bpp + k]);
            // Moves the picture's byte toward the placed one by weight / 255. The rounding term
            // takes the sign of the difference, so both directions round alike: at weight 128, 100
            // toward 200 and 200 toward 100 both reach 150. The alpha byte is blended in the same
            // way.
            theirs[i * bpp + k] = char(t + ((o - t) * int32_t(weight) + (o >= t ? 127 : -127)) / 255);
        }
    }
    target->setPixelBuffer(theirs.data(), h, -2);
    // The change is announced once the pixels are really in the store, and for the overlap alone.
    if (!errorPending()) picture->noteChangedArea(h);
}

// ---------------------------------------------------------------------------
// The source rectangle on the rubber band

void LENS_TRANSFORM_EFFECT_OP::freeWorkRect()
{
    if (workRect == nullptr) return;
    // The rectangle comes off the layer of the picture it was added to, which need not be the
    // current one by now. This has to precede the delete, or the layer would keep a dangling
    // pointer.
    if (workRectPicture != nullptr)
        if (RBAND_REND_LAYER *band = workRectPicture->viewRbandLayer()) band->removeShape(workRect, 1);
    delete workRect;
    workRect = nullptr;
    workRectPicture = nullptr;
}

void LENS_TRANSFORM_EFFECT_OP::viewShape(GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    // The operation owns the rectangle it hands out, so the one from an earlier call is no longer
    // valid after this.
    freeWorkRect();
    BBOX b;
    viewSourceBBox(b);
    if (errorPending() || b.isEmpty()) return;
    // The box includes its last pixel, so the rectangle's far corner lies one further right and
    // down to enclose it.
    auto *rect = new (std::nothrow)
        RECTANGLE(LONG_POINT(b.left, b.top), LONG_POINT(b.right + 1, b.bottom + 1), RECTANGLE::newArgs());
    if (rect == nullptr) {
        reportOutOfMemory(W_LT_VIEW_SHAPE);
        return;
    }
    // Recorded before it joins the layer, so that freeWorkRect can find and delete it even if a
    // later step fails.
    workRect = rect;
    workRectPicture = currentPicture();
    if (workRectPicture != nullptr)
        if (RBAND_REND_LAYER *band = workRectPicture->viewRbandLayer()) {
            band->addShape(rect, 1, FALSE);
            if (!errorPending()) rect->setDashedBand(TRUE);
        }
    if (!errorPending()) *shape_ptr = rect;
}

// ---------------------------------------------------------------------------
// Rendered box

void LENS_TRANSFORM_EFFECT_OP::viewRenderedBBox(BBOX &box, int16_t *margin, int32_t *pad1, int32_t *pad2)
{
    CALL_GUARD guard;
    BBOX affected;
    viewAffectedBBox(affected);
    // Without a stored affected box the answer is an empty box with the stored margin. Otherwise
    // the box already includes the source area, and the margin is 0.
    if (affected.isEmpty()) {
        box.makeEmpty();
        *margin = viewSourceMargin();
    } else {
        BBOX picture_box = affected;
        // With no current picture, picture_box stays equal to the affected box and the overlap
        // below cuts nothing off.
        if (PICTURE *picture = currentPicture()) picture->viewBBox(&picture_box);
        box = overlapOf(affected, picture_box);
        *margin = 0;
    }
    *pad1 = 0;
    *pad2 = 0;
    GEOM_INTERP *interp = viewInterp();
    auto *brush = dynamic_cast<BRUSH *>(interp);
    if (brush != nullptr && (interp->viewType() == ELLIPSE_BRUSH_TYPE || interp->viewType() == AIR_BRUSH_TYPE)) {
        float w = 0.0f, h = 0.0f;
        brush->viewSize(&w, &h);
        // Half of the larger brush side plus one pixel: a 20 by 30 brush gives 15.5, cut to 15.
        const double half = (double(std::max(w, h)) + 1.0) * 0.5;
        // A size that is not finite gives no padding, and the upper limit keeps the conversion
        // within 32 bits.
        const int32_t pad = std::isfinite(half) ? int32_t(std::clamp(half, 0.0, 1.0e9)) : 0;
        *pad1 = pad;
        *pad2 = pad;
    }
}

// ---------------------------------------------------------------------------
// Key frames

LENS_TRANSFORM_EFFECT_OP *LENS_TRANSFORM_EFFECT_OP::ltCopyIn(PERS_OBJECT_FILE *in)
{
    if (in == nullptr || objectId < 0) return nullptr;
    // The operation's own file answers with the operation itself; callers compare with this to see
    // that there is nothing to take over.
    if (in == file) return this;
    if (!in->isObjectPresent(objectId)) return nullptr;
    PERS_OBJECT *object = nullptr;
    in->viewObject(objectId, &object);
    if (errorPending()) return nullptr;
    return dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(object);
}

Boolean LENS_TRANSFORM_EFFECT_OP::_matrixChanged(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *second)
{
    LENS_TRANSFORM_EFFECT_OP *other = ltCopyIn(second);
    // A frame that lacks this operation, or is its own file, counts as unchanged.
    if (other == nullptr || other == this) return FALSE;
    float mine[9], theirs[9];
    viewSrcMatrix(mine);
    other->viewSrcMatrix(theirs);
    // Compared element by element with a tolerance of 0.001. The negated test makes a NaN count as
    // a change.
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(double(mine[i]) - theirs[i]) <= 0.001)) return TRUE;
    return FALSE;
}

void LENS_TRANSFORM_EFFECT_OP::_takeMatrixFrom(PERS_OBJECT_FILE *picture)
{
    LENS_TRANSFORM_EFFECT_OP *from = ltCopyIn(picture);
    if (from == nullptr || from == this) return;
    float m[9];
    from->viewSrcMatrix(m);
    // Only the matrix is taken over; the stored margin and affected box stay as they are.
    setSrcMatrix(m);
}

void LENS_TRANSFORM_EFFECT_OP::adjustMatrix(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t,
                                            const float *)
{
    CALL_GUARD guard;
    LENS_TRANSFORM_EFFECT_OP *a = ltCopyIn(first);
    LENS_TRANSFORM_EFFECT_OP *b = ltCopyIn(second);
    if (errorPending() || a == nullptr || b == nullptr) return;
    LONG_POINT p1, p2;
    a->viewRasterPoint(p1);
    b->viewRasterPoint(p2);
    // The move of the raster point between the frames goes to the source side in proportion to t.
    // From x 10 to x 30 at t 0.5 the step is -10, and as in sourceMovedBy the area read then moves
    // 10 to the right.
    if (!(p1 == p2)) {
        float d[9];
        ltTranslation(float(p1.x - p2.x) * t, float(p1.y - p2.y) * t, d);
        composeMatrix(nullptr, d, "LENS_TRANSFORM_EFFECT_OP::adjustMatrix( )");
        if (errorPending()) return;
    }
    GEOM_COMP *shape = viewPlacedShape();
    const int32_t id = shape != nullptr ? shape->viewObjectId() : -1;
    // Both files are known to be non-null here, because ltCopyIn answers null for a null file and
    // that case has already returned.
    if (id < 0 || !first->isObjectPresent(id) || !second->isObjectPresent(id)) return;
    PERS_OBJECT *sa = nullptr, *sb = nullptr;
    first->viewObject(id, &sa);
    if (!errorPending()) second->viewObject(id, &sb);
    // Only a shape that changed between the frames has a step to take.
    if (errorPending() || sa == sb) return;
    // Leaves the part of the shape's change that belongs to t in the shape's transform, which is
    // then composed as an inverse, as sourceTransform does.
    if (!shape->viewRecordedTransform(first, second, t) || errorPending()) return;
    float *m = nullptr;
    shape->viewTransform(&m);
    if (m == nullptr || matrixIsIdentity(m)) return;
    float adj[9];
    cofactors3x3(m, adj);
    composeMatrix(nullptr, adj, "LENS_TRANSFORM_EFFECT_OP::adjustMatrix( )");
}

void LENS_TRANSFORM_EFFECT_OP::_interpolate(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float, const float s[9])
{
    float square[3][3];
    for (int i = 0; i < 9; ++i) square[i / 3][i % 3] = s[i];
    // The step acts on the picture side, so the placed pixels follow the transform while the
    // source side keeps its matrix.
    perspective(square);
}

// ---------------------------------------------------------------------------
// Copies

void LENS_TRANSFORM_EFFECT_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<LENS_TRANSFORM_EFFECT_OP>(this, mgr, copy_ptr, is_new_ptr, W_LT_DUPLICATE);
}

void LENS_TRANSFORM_EFFECT_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(other);
    if (target == nullptr) {
        reportInvalidInvocation("LENS_TRANSFORM_EFFECT_OP::_copyTo( BRED_OP * )");
        return;
    }
    // The target's placed shape was fitted for the matrix it is about to lose, so it is dropped
    // and built anew when next asked for.
    target->setPlacedShape(nullptr);
    // Copies the record from the matrix to its end as one block; the base class then copies its
    // own part.
    std::copy(body + LT_MATRIX, body + LENS_TRANSFORM_EFFECT_OP_BODY_BYTES, target->body + LT_MATRIX);
    RASTER_OP::_copyTo(other);
}
