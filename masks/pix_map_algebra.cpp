// PIX_MAP: set algebra between maps and the projective mapping.
//
// Union, difference and intersection of two maps are done a word at a time:
// each row of the other map is lined up on this map's columns in a scratch
// row and ORed, cleared or ANDed in.  A map minus itself is empty.
//
// The projective mapping maps the box of the set bits through the matrix,
// then samples every pixel of the new box back through the adjugate
// (nearest pixel).  A matrix whose denominator is zero or changes sign over
// the box would fold the plane through infinity: it is refused before
// anything changes.
#include <cmath>
#include <memory>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/sm_file.h"
#include "geometry/float_point.h"
#include "geometry/geom_interp.h"
#include "geometry/projective_matrix.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"
#include "masks/shape_filler.h"

namespace {

const char W_PLUS[] = "Status_Code PIX_MAP::plus(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)";
const char W_MINUS[] = "Status_Code PIX_MAP::minus(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)";
const char W_INTERSECT[] =
    "Status_Code PIX_MAP::intersect(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)";
const char W_ASSIGN[] = "GEOM_COMP&  PIX_MAP::operator = (const GEOM_COMP& other_shape)";
const char W_PERSPECTIVE[] = "PIX_MAP::perspective(const float[3][3])";

// The largest new box the mapping makes rows for.
constexpr int64_t MAX_MAPPED_PIXELS = int64_t(1) << 30;

bool finiteInt(double v) { return std::isfinite(v) && v > -2147483520.0 && v < 2147483520.0; }

SHAPE_FILLER *installedFiller = nullptr;

} // namespace

SHAPE_FILLER *viewShapeFiller() { return installedFiller; }

SHAPE_FILLER *installShapeFiller(SHAPE_FILLER *filler)
{
    SHAPE_FILLER *old = installedFiller;
    installedFiller = filler;
    return old;
}

// ---------------------------------------------------------------------------
// Set algebra

// The other shape as a bit-mask map: itself when it is one, otherwise a new
// map (put in `filled`) of the pixels the installed fill interpreter gives
// for it.  Null with the error reported when it cannot be had.
PIX_MAP *PIX_MAP::asMask(const GEOM_COMP &other_shape, std::unique_ptr<PIX_MAP> &filled, const char *where)
{
    PIX_MAP *other = dynamic_cast<PIX_MAP *>(const_cast<GEOM_COMP *>(&other_shape));
    if (other != nullptr) return other;
    SHAPE_FILLER *filler = viewShapeFiller();
    if (filler == nullptr) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    std::unique_ptr<GEOM_INTERP> interp(filler->newInteriorInterpreter());
    if (errorPending()) return nullptr;
    if (interp == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    filled.reset(checkedNew<PIX_MAP>(where, static_cast<OP_RASTER_MGR *>(nullptr)));
    if (filled == nullptr) return nullptr;
    filled->add(interp.get(), const_cast<GEOM_COMP *>(&other_shape));
    if (errorPending()) return nullptr;
    return filled.get();
}

void PIX_MAP::combineWith(PIX_MAP &other, COMBINE how, const char *where)
{
    CALL_GUARD guard;
    other._updateBBox();
    _updateBBox();
    if (errorPending()) return;
    const BBOX ob = other.viewRawBBox();
    if (how == COMBINE_OR) {
        if (ob.isEmpty()) return;
        _expandToInclude(ob);
        if (errorPending()) return;
        const BBOX b = viewRawBBox();
        writeBox(pix_map_body::BBOX_AT, b.isEmpty() ? ob : unionOf(b, ob));
    }
    BIT_ROW_ARRAY *rows = viewBitRows();
    if (rows == nullptr) return;
    const BBOX rb = viewRowBBox(), orb = other.viewRowBBox();
    const int32_t words = viewWordsPerRow();
    std::unique_ptr<BIT_ROW> line(checkedNew<BIT_ROW>(where, words, BIT_ROW::newArgs()));
    if (line == nullptr) return;
    BIT_ROW_ARRAY *other_rows = other.viewBitRows();
    const BBOX span = sharedBox(ob, rb);
    // Rows this map has but the other lacks: only an intersection changes them.
    const BBOX target = how == COMBINE_AND ? rb : span;
    for (int32_t y = target.top; y <= target.bottom && !errorPending(); ++y) {
        line->clearWords(0, words);
        if (!span.isEmpty() && y >= span.top && y <= span.bottom && other_rows != nullptr)
            line->orBits(*other_rows->viewRow(y - orb.top), span.left - orb.left, span.left - rb.left,
                         span.right - span.left + 1);
        BIT_ROW *row = *rows->viewRow(y - rb.top);
        if (how == COMBINE_OR)
            row->orWords(line.get(), 0, 0, words);
        else if (how == COMBINE_AND_NOT)
            row->andNotWords(line.get(), 0, 0, words);
        else
            row->andWords(line.get(), 0, 0, words);
    }
    if (how != COMBINE_OR) setBBoxCurrent(FALSE);
}

// A copy of this map, or null with the error reported.
PIX_MAP *PIX_MAP::fullCopy(const char *where)
{
    GEOM_COMP *copy = nullptr;
    duplicate(&copy, opRasterMgr, nullptr);
    if (errorPending()) return nullptr;
    if (copy == nullptr) reportOutOfMemory(where);
    return static_cast<PIX_MAP *>(copy);
}

void PIX_MAP::setOperation(const GEOM_COMP &other_shape, GEOM_COMP **result, COMBINE how, const char *where)
{
    CALL_GUARD guard;
    std::unique_ptr<PIX_MAP> filled;
    PIX_MAP *other = asMask(other_shape, filled, where);
    if (other == nullptr) return;
    std::unique_ptr<PIX_MAP> made(fullCopy(where));
    if (made == nullptr) return;
    if (other == this) {
        // With itself: the union and intersection are the map, the
        // difference is empty.
        if (how == COMBINE_AND_NOT) made->combineWith(*made, COMBINE_AND_NOT, where);
    } else {
        made->combineWith(*other, how, where);
    }
    if (errorPending()) return;
    *result = made.release();
}

void PIX_MAP::plus(const GEOM_COMP &other_shape, GEOM_COMP **result)
{
    setOperation(other_shape, result, COMBINE_OR, W_PLUS);
}

void PIX_MAP::minus(const GEOM_COMP &other_shape, GEOM_COMP **result)
{
    setOperation(other_shape, result, COMBINE_AND_NOT, W_MINUS);
}

void PIX_MAP::intersect(const GEOM_COMP &other_shape, GEOM_COMP **result)
{
    setOperation(other_shape, result, COMBINE_AND, W_INTERSECT);
}

void PIX_MAP::assign(const GEOM_COMP &other_shape)
{
    CALL_GUARD guard;
    if (&other_shape == this) return;
    std::unique_ptr<PIX_MAP> filled;
    PIX_MAP *other = asMask(other_shape, filled, W_ASSIGN);
    if (other == nullptr) return;
    BIT_ROW_ARRAY *rows = viewBitRows();
    if (rows != nullptr) {
        rows->clearAll();
        if (errorPending()) return;
    }
    writeBox(pix_map_body::BBOX_AT, BBOX());
    setBBoxCurrent(TRUE);
    combineWith(*other, COMBINE_OR, W_ASSIGN);
}

void PIX_MAP::plusAssign(const GEOM_COMP &other_shape) { compoundAssign(other_shape, COMBINE_OR, W_PLUS); }
void PIX_MAP::minusAssign(const GEOM_COMP &other_shape) { compoundAssign(other_shape, COMBINE_AND_NOT, W_MINUS); }
void PIX_MAP::intersectAssign(const GEOM_COMP &other_shape) { compoundAssign(other_shape, COMBINE_AND, W_INTERSECT); }

void PIX_MAP::compoundAssign(const GEOM_COMP &other_shape, COMBINE how, const char *where)
{
    CALL_GUARD guard;
    if (&other_shape == this) {
        // A map less itself is empty; with itself otherwise unchanged.
        if (how == COMBINE_AND_NOT) combineWith(*this, COMBINE_AND_NOT, where);
        return;
    }
    GEOM_COMP *made = nullptr;
    setOperation(other_shape, &made, how, where);
    std::unique_ptr<GEOM_COMP> result(made);
    if (errorPending() || result == nullptr) return;
    assign(*result);
}

// ---------------------------------------------------------------------------
// Projective mapping

void PIX_MAP::perspective(const float m[9], const FLOAT_POINT *corners, const FLOAT_BBOX *ref_box)
{
    CALL_GUARD guard;
    if (matrixIsIdentity(m)) return;
    _updateBBox();
    if (errorPending()) return;
    const BBOX b = viewRawBBox();
    // The mapping is checked before any bookkeeping, so that a refused
    // matrix changes nothing at all.
    BBOX mapped;
    const bool map_pixels = !viewKeepKnots() && !b.isEmpty() && viewBitRows() != nullptr;
    if (map_pixels) {
        const double xs[4] = {double(b.left), double(b.left), double(b.right), double(b.right)};
        const double ys[4] = {double(b.top), double(b.bottom), double(b.top), double(b.bottom)};
        double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
        int sign = 0;
        for (int k = 0; k < 4; ++k) {
            const double d = double(m[6]) * xs[k] + double(m[7]) * ys[k] + double(m[8]);
            const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
            if (s == 0 || (sign != 0 && s != sign)) {
                reportError(ERR_PIX_MAP_NOT_PERSPECTIVE, "Not A Perspective Transformation", W_PERSPECTIVE);
                return;
            }
            sign = s;
            const double x = (double(m[0]) * xs[k] + double(m[1]) * ys[k] + double(m[2])) / d;
            const double y = (double(m[3]) * xs[k] + double(m[4]) * ys[k] + double(m[5])) / d;
            if (!finiteInt(x) || !finiteInt(y)) {
                reportError(ERR_PIX_MAP_NOT_PERSPECTIVE, "Not A Perspective Transformation", W_PERSPECTIVE);
                return;
            }
            lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
        }
        mapped = BBOX(int32_t(lo_y), int32_t(lo_x), int32_t(hi_x), int32_t(hi_y));
        if ((int64_t(mapped.right) - mapped.left + 1) * (int64_t(mapped.bottom) - mapped.top + 1) > MAX_MAPPED_PIXELS) {
            reportOutOfMemory(W_PERSPECTIVE);
            return;
        }
    }
    if (!viewKeepTransform()) multiplyTransform(m);
    if (corners != nullptr && ref_box != nullptr) {
        recordPerspectiveObj(corners, *ref_box);
        if (errorPending()) return;
    }
    if (map_pixels) {
        refreshBand();
        mapRowsThrough(m, mapped);
    }
    refreshBand();
}

void PIX_MAP::mapRowsThrough(const float m[9], const BBOX &mapped)
{
    const BBOX b = viewRawBBox(), rb = viewRowBBox();
    BIT_ROW_ARRAY *old = viewBitRows();
    const int32_t w = mapped.right - mapped.left + 1, h = mapped.bottom - mapped.top + 1;
    const int32_t words = int32_t((int64_t(w) + 31) / 32);
    BIT_ROW_ARRAY *made = newRowArray(words, h, nullptr, W_PERSPECTIVE);
    if (made == nullptr) return;
    // The adjugate is the inverse up to a factor, which the division cancels.
    float adj[9];
    cofactors3x3(m, adj);
    for (int32_t i = 0; i < h && !errorPending(); ++i) {
        BIT_ROW *row = *made->viewRow(i);
        const double y = double(mapped.top) + i;
        for (int32_t j = 0; j < w; ++j) {
            const double x = double(mapped.left) + j;
            const double d = double(adj[6]) * x + double(adj[7]) * y + double(adj[8]);
            if (d == 0) continue;
            const double sx = (double(adj[0]) * x + double(adj[1]) * y + double(adj[2])) / d;
            const double sy = (double(adj[3]) * x + double(adj[4]) * y + double(adj[5])) / d;
            if (!finiteInt(sx) || !finiteInt(sy)) continue;
            const int32_t px = int32_t(sx), py = int32_t(sy);
            if (px < b.left || px > b.right || py < b.top || py > b.bottom) continue;
            if ((*old->viewRow(py - rb.top))->testBit(px - rb.left)) row->setBit(j);
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    installRows(made, BBOX(mapped.top, mapped.left, int32_t(int64_t(mapped.left) + 32 * int64_t(words) - 1), mapped.bottom),
                words, h);
    setBBoxCurrent(FALSE);
    _updateBBox();
}

void PIX_MAP::transform()
{
    CALL_GUARD guard;
    // The stored transform is already this shape's: mapping the pixels by
    // it must not combine it into itself a second time.
    float m[9];
    for (int k = 0; k < 9; ++k) m[k] = getFloat(body, geom_comp_body::TRANSFORM + 4 * size_t(k));
    const Boolean keep = viewKeepTransform();
    setKeepTransform(TRUE);
    perspective(m, nullptr, nullptr);
    setKeepTransform(keep);
}

void PIX_MAP::_calPerspectiveBBox(const float m[9], FLOAT_BBOX &box)
{
    CALL_GUARD guard;
    box = FLOAT_BBOX(0, 0, -1, -1);
    GEOM_COMP *copy = nullptr;
    duplicate(&copy, nullptr, nullptr);
    std::unique_ptr<PIX_MAP> map(static_cast<PIX_MAP *>(copy));
    if (errorPending() || map == nullptr) return;
    map->perspective(m, nullptr, nullptr);
    if (errorPending()) return;
    map->viewBBox(box);
}

// ---------------------------------------------------------------------------
// The in-between of two stored states

namespace {

// Whether the file holds the object, and the version at which its stored
// state was last written.
bool storedStamp(PERS_OBJECT_FILE *file, int32_t id, int32_t *stamp)
{
    SM_FILE *store = file->viewStore();
    if (store == nullptr) {
        file->isObjectPresent(id);  // reports the file that is not open
        return false;
    }
    Boolean present = FALSE;
    store->isEntityPresent(id, file->viewReadVersion(), &present, stamp);
    return present && !errorPending();
}

} // namespace

// Rebuilds this map as the state a fraction t of the way from its state in
// the first file to its state in the second: the first state's bits mapped
// by the transform that takes the first state's record to the second's, at
// t, and centred on the centres' in-between.  The work is done on a copy,
// so that a failure leaves the map as it was.
Boolean PIX_MAP::viewRecordedTransform(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    const int32_t id = objectId;
    if (id < 0 || viewBitRows() == nullptr || first == nullptr || second == nullptr || !std::isfinite(t)) return FALSE;
    // The first state must be the earlier: equal stamps are one state, and
    // a later first state would run the in-between backwards.
    int32_t first_stamp = 0, second_stamp = 0;
    if (!storedStamp(first, id, &first_stamp) || !storedStamp(second, id, &second_stamp) || errorPending() ||
        first_stamp >= second_stamp)
        return FALSE;
    PERS_OBJECT *object_a = nullptr, *object_b = nullptr;
    first->viewObject(id, &object_a);
    if (!errorPending()) second->viewObject(id, &object_b);
    PIX_MAP *a = dynamic_cast<PIX_MAP *>(object_a);
    PIX_MAP *b = dynamic_cast<PIX_MAP *>(object_b);
    if (errorPending() || a == nullptr || b == nullptr) return FALSE;
    LONG_POINT ca, cb;
    a->viewCentroid(ca);
    b->viewCentroid(cb);
    const double tx = double(ca.x) + std::trunc((double(cb.x) - ca.x) * t);
    const double ty = double(ca.y) + std::trunc((double(cb.y) - ca.y) * t);
    if (!finiteInt(tx) || !finiteInt(ty) || file == nullptr || !file->isObjectPresent(id)) return FALSE;

    std::unique_ptr<PIX_MAP> work(checkedNew<PIX_MAP>("PIX_MAP::interpolate( )", opRasterMgr));
    if (work == nullptr) return FALSE;
    a->_copyStateTo(work.get());
    float m[9];
    if (!errorPending()) _composeTransformChange(&t, a->viewTransformObjectList(), b->viewTransformObjectList(), m);
    if (!errorPending()) {
        work->setKeepTransform(FALSE);
        work->resetTransform();
        work->perspective(m, nullptr, nullptr);
    }
    LONG_POINT now;
    if (!errorPending()) work->viewCentroid(now);
    if (!errorPending()) work->moveBy(int32_t(tx) - now.x, int32_t(ty) - now.y);
    if (!errorPending()) work->_condense();
    if (errorPending()) return FALSE;
    _freeRows();
    work->_copyStateTo(this);
    return errorPending() ? FALSE : TRUE;
}
