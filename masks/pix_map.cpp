// PIX_MAP: the record and its checks, the box bookkeeping, the storage
// operations and the building of a map from interpreted shapes.
#include "masks/pix_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "geometry/brushes/stroke_interp.h"
#include "geometry/geom_interp.h"
#include "geometry/shape_services.h"
#include "kernels/otype.h"
#include "masks/pix_map_rows.h"
#include "pixels/bit_row.h"
#include "pixels/bit_row_array.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

PERS_TYPE_REGISTRAR pixMapRegistrar(PIX_MAP_TYPE, buildPersObject<PIX_MAP>);

const char W_LOAD[] = "PIX_MAP::PIX_MAP( PERS_OBJECT_FILE *, long )";
const char W_CONDENSE[] = "PIX_MAP::_condense( )";
const char W_EXPAND_TO[] = "PIX_MAP::_expandToInclude( BBOX exp_bbox )";
const char W_ADD[] = "PIX_MAP::_add( GEOM_INTERP *, GEOM_COMP *, BBOX& )";
const char W_REMOVE[] = "PIX_MAP::_remove( GEOM_INTERP *, GEOM_COMP *, BBOX& )";
const char W_DUPLICATE[] = "PIX_MAP::duplicate( OP_RASTER_MGR *op_raster_mgr_ptr, GEOM_COMP **geom_comp_ptr_ptr )";
const char MSG_DAMAGED[] = "The stored bit-mask map is damaged";

// Pixels the scratch list of one add or remove holds.
constexpr uint32_t INTERPRET_BUCKET_PIXELS = 16384;

} // namespace

// ---------------------------------------------------------------------------
// Construction

void PIX_MAP::setUp(OP_RASTER_MGR *mgr)
{
    typeCode = SHAPE_CODE_PIX_MAP;
    opRasterMgr = mgr;
}

PIX_MAP::PIX_MAP(OP_RASTER_MGR *op_raster_mgr) : GEOM_COMP(newArgs())
{
    CALL_GUARD guard;
    setUp(op_raster_mgr);
    if (errorPending()) return;
    // Clearing starts at the row box because the 64 bytes before it belong to the shape's own
    // record.
    std::memset(body + pix_map_body::ROW_BBOX, 0, PIX_MAP_BODY_BYTES - pix_map_body::ROW_BBOX);
    // Box edges are inclusive, so four zeros would name the pixel (0, 0); both boxes are therefore
    // written from a default BBOX after the clearing.
    writeBox(pix_map_body::ROW_BBOX, BBOX());
    writeBox(pix_map_body::BBOX_AT, BBOX());
    setBBoxCurrent(TRUE);
    setRef(2, nullptr);
}

PIX_MAP::PIX_MAP(const ImplConstr &args) : GEOM_COMP(args)
{
    CALL_GUARD guard;
    setUp(nullptr);
    if (errorPending()) return;
    // This must precede every access to the map's own fields: a shorter body or a missing
    // reference slot would put the reads and writes below out of bounds.
    if (viewBodyBytes() < PIX_MAP_BODY_BYTES || refCount < PIX_MAP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED, W_LOAD);
        return;
    }
    // Without a file, or without an object id in it, there is no stored state to keep, so the
    // record starts out empty like that of a new map.
    if (file == nullptr || objectId < 0) {
        std::memset(body + pix_map_body::ROW_BBOX, 0, PIX_MAP_BODY_BYTES - pix_map_body::ROW_BBOX);
        writeBox(pix_map_body::ROW_BBOX, BBOX());
        writeBox(pix_map_body::BBOX_AT, BBOX());
        setBBoxCurrent(TRUE);
        setRef(2, nullptr);
    }
    if (file != nullptr) {
        OP_RASTER_MGR *mgr = nullptr;
        PERS_OBJECT::viewOpRasterMgr(&mgr);
        opRasterMgr = mgr;
        upgradeLevel(PIX_MAP_TYPE, PIX_MAP_BODY_BYTES, PIX_MAP_REF_SLOTS);
        checkStored();
    }
}

// A loaded map must describe its rows truthfully: an array of the rows'
// kind and size, a row box that the words and rows span exactly, and a
// current box inside the rows.  Anything else would send the bit
// operations outside the rows.
void PIX_MAP::checkStored()
{
    if (errorPending()) return;
    PERS_OBJECT *object = viewRef(2);
    // viewBitRows answers null for an object of another kind, just as for no rows at all, so a
    // wrong kind has to be told apart here first.
    if (isPersObjectRef(object) && dynamic_cast<BIT_ROW_ARRAY *>(object) == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A bit-mask map refers to rows of another kind", W_LOAD);
        return;
    }
    BIT_ROW_ARRAY *rows = viewBitRows();
    if (rows == nullptr) return;  // no rows: _updateBBox resets every box
    const int32_t count = viewRowCount(), words = viewWordsPerRow();
    const BBOX row_box = viewRowBBox();
    if (count <= 0 || words <= 0 || rows->viewRows() != count || rows->viewWordsPerRow() != words) {
        reportError(ERR_DAMAGED_OBJECT, "A bit-mask map's row counts do not match its rows", W_LOAD);
        return;
    }
    // The sums are taken in 64 bits so that a damaged box cannot wrap round to a matching value.
    // With left = 10 and two words, right must be 10 + 64 - 1 = 73.
    if (int64_t(row_box.right) != int64_t(row_box.left) + 32 * int64_t(words) - 1 ||
        int64_t(row_box.bottom) != int64_t(row_box.top) + int64_t(count) - 1) {
        reportError(ERR_DAMAGED_OBJECT, "A bit-mask map's row box does not match its rows", W_LOAD);
        return;
    }
    const BBOX box = viewRawBBox();
    // A box that is not current is not tested, since _updateBBox replaces it from the rows before
    // it is used.
    if (isBBoxCurrent() && !box.isEmpty() &&
        (box.left < row_box.left || box.right > row_box.right || box.top < row_box.top || box.bottom > row_box.bottom))
        reportError(ERR_DAMAGED_OBJECT, "A bit-mask map's box lies outside its rows", W_LOAD);
}

PIX_MAP::~PIX_MAP()
{
    CALL_GUARD guard;
    delete edgeRows;
    edgeRows = nullptr;
    delete interiorLoad.scratch;
    delete pathLoad.scratch;
    delete bandLoad.scratch;
    // The row array is left alone while the object is unloading. With too few slots, as after a
    // load refused for its size, there is no slot 2 for _freeRows to clear.
    if (isUnloading() || refCount < PIX_MAP_REF_SLOTS) return;
    _freeRows();
}

// ---------------------------------------------------------------------------
// Record

BBOX PIX_MAP::readBox(size_t at) const
{
    return BBOX(getInt32(body, at), getInt32(body, at + 4), getInt32(body, at + 8), getInt32(body, at + 12));
}

void PIX_MAP::writeBox(size_t at, const BBOX &box)
{
    putInt32(body, at, box.top);
    putInt32(body, at + 4, box.left);
    putInt32(body, at + 8, box.right);
    putInt32(body, at + 12, box.bottom);
}

int32_t PIX_MAP::viewRowCount() const { return getInt32(body, pix_map_body::ROW_COUNT); }
int32_t PIX_MAP::viewWordsPerRow() const { return getInt32(body, pix_map_body::WORDS_PER_ROW); }
Boolean PIX_MAP::isBBoxCurrent() const { return body[pix_map_body::IS_BBOX_CURRENT] != 0 ? TRUE : FALSE; }
void PIX_MAP::setRowCount(int32_t n) { putInt32(body, pix_map_body::ROW_COUNT, n); }
void PIX_MAP::setWordsPerRow(int32_t n) { putInt32(body, pix_map_body::WORDS_PER_ROW, n); }
void PIX_MAP::setBBoxCurrent(Boolean current) { body[pix_map_body::IS_BBOX_CURRENT] = current ? 1 : 0; }
void PIX_MAP::setBitRows(BIT_ROW_ARRAY *rows) { setRef(2, rows); }

// Null covers three cases: too few reference slots, no object in slot 2, and an object that is not
// a BIT_ROW_ARRAY. Callers need only the one test.
BIT_ROW_ARRAY *PIX_MAP::viewBitRows() const
{
    PERS_OBJECT *object = refCount >= PIX_MAP_REF_SLOTS ? viewRef(2) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<BIT_ROW_ARRAY *>(object) : nullptr;
}

Boolean PIX_MAP::isSet(int32_t x, int32_t y)
{
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX rb = viewRowBBox();
    // The test against the row box comes before the row is fetched, because y - rb.top and x -
    // rb.left are valid indices only inside it.
    if (rows == nullptr || x < rb.left || x > rb.right || y < rb.top || y > rb.bottom) return FALSE;
    return (*rows->viewRow(y - rb.top))->testBit(x - rb.left) != 0 ? TRUE : FALSE;
}

void PIX_MAP::installRows(BIT_ROW_ARRAY *rows, const BBOX &row_box, int32_t words, int32_t count)
{
    // _freeRows deletes the old array, so callers must have finished copying from it. It also
    // zeroes the counts and marks the box stale, which is why the counts are written afterwards
    // and why callers that still know the box set its flag again.
    _freeRows();
    setBitRows(rows);
    writeBox(pix_map_body::ROW_BBOX, row_box);
    setWordsPerRow(words);
    setRowCount(count);
}

void PIX_MAP::refreshBand()
{
    if (rbandLayer != nullptr) rbandLayer->updateShape(this, TRUE);
}

// ---------------------------------------------------------------------------
// Boxes and centre

void PIX_MAP::_updateBBox()
{
    BIT_ROW_ARRAY *rows = viewBitRows();
    // This comes before the test of the flag, so a map without rows is reset even when its box
    // claims to be current.
    if (rows == nullptr) {
        writeBox(pix_map_body::BBOX_AT, BBOX());
        writeBox(pix_map_body::ROW_BBOX, BBOX());
        setRowCount(0);
        setWordsPerRow(0);
        setBBoxCurrent(TRUE);
        return;
    }
    if (isBBoxCurrent()) return;
    const BBOX rb = viewRowBBox();
    const int32_t count = viewRowCount(), words = viewWordsPerRow();
    BBOX box;
    int32_t min_first = INT32_MAX, max_last = -1;
    for (int32_t r = 0; r < count; ++r) {
        int32_t first = -1, last = -1;
        (*rows->viewRow(r))->viewExtent(words, &first, &last);
        // Leaving here keeps the flag false, so the next call scans the rows again instead of
        // trusting a half-built box.
        if (errorPending()) return;
        if (first < 0) continue;
        // max_last stays negative until the first row with a set bit, so top is fixed once while
        // bottom follows each later row that has one.
        if (max_last < 0) box.top = rb.top + r;
        box.bottom = rb.top + r;
        min_first = std::min(min_first, first);
        max_last = std::max(max_last, last);
    }
    // No bit is set in any row: the box becomes empty, but the rows stay allocated.
    if (max_last < 0) {
        box.makeEmpty();
    } else {
        // Bit numbers become columns: with a row box starting at 64 and bit 3 as the lowest set
        // bit, left is 67.
        box.left = rb.left + min_first;
        box.right = rb.left + max_last;
    }
    writeBox(pix_map_body::BBOX_AT, box);
    setBBoxCurrent(TRUE);
}

void PIX_MAP::_freeRows()
{
    BIT_ROW_ARRAY *rows = viewBitRows();
    // The slot is emptied before the delete so that the map never refers to a dead array. The row
    // box keeps its old value; installRows overwrites it, or _updateBBox resets it.
    setBitRows(nullptr);
    delete rows;
    setWordsPerRow(0);
    setRowCount(0);
    setBBoxCurrent(FALSE);
}

void PIX_MAP::viewBBox(BBOX &box)
{
    CALL_GUARD guard;
    _updateBBox();
    const BBOX b = viewRawBBox();
    // The stored box is inclusive while callers get right and bottom one beyond: columns 3 to 5
    // are stored as right = 5 and returned as 6.
    box = BBOX(b.top, b.left, b.right + 1, b.bottom + 1);
}

void PIX_MAP::viewBBox(FLOAT_BBOX &box)
{
    CALL_GUARD guard;
    _updateBBox();
    const BBOX b = viewRawBBox();
    // Right and bottom lie just below two more than the last column and
    // row, so that truncating the box gives the integer box (one beyond).
    // Adding a constant just below 2 loses its fraction in single precision
    // from 8 on; the float just below the next integer does not.
    const auto justBelowNext = [](int32_t last) {
        const float beyond = float(int64_t(last) + 1);
        const float below = std::nextafter(float(int64_t(last) + 2), -INFINITY);
        // For last = 5 the result is just below 7, which truncates to 6. Past 2^24 floats lie 2
        // apart and the step down can go too far: for last = 16777218, last + 1 rounds to 16777220
        // but the step gives 16777218, so the larger value is returned.
        return below >= beyond ? below : beyond;
    };
    box.top = float(b.top);
    box.left = float(b.left);
    box.right = justBelowNext(b.right);
    box.bottom = justBelowNext(b.bottom);
}

// Takes a box with right and bottom one beyond, the form viewBBox gives, and stores it inclusive.
// Neither the rows nor the current flag change, so a box that is stale stays stale and will be
// recomputed.
void PIX_MAP::setBBox(const BBOX &box)
{
    writeBox(pix_map_body::BBOX_AT, BBOX(box.top, box.left, box.right - 1, box.bottom - 1));
}

void PIX_MAP::viewCentroid(LONG_POINT &centre)
{
    CALL_GUARD guard;
    _updateBBox();
    const BBOX b = viewRawBBox();
    // The sum is formed in 64 bits because two large coordinates could overflow 32. Columns 3 to 6
    // give 9 / 2 = 4.
    centre.x = int32_t((int64_t(b.left) + b.right) / 2);
    centre.y = int32_t((int64_t(b.top) + b.bottom) / 2);
}

// ---------------------------------------------------------------------------
// Storage

void PIX_MAP::_condense()
{
    CALL_GUARD guard;
    // A current box may still be larger than the set bits, since _add merely joins the operation's
    // box to it. Dropping the flag forces a scan, so the new rows fit the bits themselves.
    setBBoxCurrent(FALSE);
    _updateBBox();
    if (errorPending()) return;
    const BBOX box = viewRawBBox();
    if (box.isEmpty()) return;
    const ROW_LAYOUT layout = ROW_LAYOUT::around(box);
    BIT_ROW_ARRAY *made = newRowArray(layout.words, layout.rows, opRasterMgr, W_CONDENSE);
    if (made == nullptr) return;
    BIT_ROW_ARRAY *old = viewBitRows();
    const BBOX rb = viewRowBBox();
    const int32_t old_words = viewWordsPerRow();
    // Bit number of the box's left column in the old rows; it is never negative because the
    // scanned box lies inside them.
    const int32_t offset = box.left - rb.left;
    const int32_t width = box.right - box.left + 1;
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        BIT_ROW *src = *old->viewRow(y - rb.top);
        BIT_ROW *dst = *made->viewRow(y - box.top);
        if (offset % 32 == 1) {
            // The box already starts on bit 1: whole words.
            const int32_t first = offset / 32;
            // With offset 33 the copy starts at old word 1. The new layout may need one more word
            // than the old row has left, to hold the clear column on the right, so the count is
            // limited to what can be read. Whole words bring no stray pixels, as nothing is set
            // outside the box.
            dst->copyWords(src, first, 0, std::min(layout.words, old_words - first));
        } else {
            dst->orBits(src, offset, 1, width);
        }
    }
    // The old rows are still installed at this point, so a failure only discards the new array and
    // the map keeps its pixels.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    installRows(made, layout.rowBox(), layout.words, layout.rows);
    // installRows marked the box stale, but the pixels have not moved, so the scanned box is still
    // exact and a second scan is spared.
    writeBox(pix_map_body::BBOX_AT, box);
    setBBoxCurrent(TRUE);
}

// Enlarges the rows, never shrinks them, until they cover the box with a spare column on each
// side. No pixel changes, so the box of the set bits and its flag are carried over as they were.
void PIX_MAP::_expandToInclude(BBOX box)
{
    CALL_GUARD guard;
    BIT_ROW_ARRAY *old = viewBitRows();
    const BBOX rb = viewRowBBox();
    if (old == nullptr || rb.isEmpty()) {
        const ROW_LAYOUT layout = ROW_LAYOUT::around(box);
        BIT_ROW_ARRAY *made = newRowArray(layout.words, layout.rows, nullptr, W_EXPAND_TO);
        if (made == nullptr) return;
        const BBOX keep = viewRawBBox();
        const Boolean current = isBBoxCurrent();
        installRows(made, layout.rowBox(), layout.words, layout.rows);
        writeBox(pix_map_body::BBOX_AT, keep);
        setBBoxCurrent(current);
        return;
    }
    // Growth goes by whole words and keeps a clear column beside the box. With rows starting at
    // 64, a box starting at 64 or 33 adds one word, but one starting at 32 adds two, since column
    // 32 would otherwise fall on the first bit.
    const int64_t grow_left = box.left - 1 < rb.left ? (int64_t(rb.left) - box.left + 32) / 32 : 0;
    const int64_t grow_right = box.right + 1 > rb.right ? (int64_t(box.right) - rb.right + 32) / 32 : 0;
    // Rows are added one by one and without a spare row above or below, unlike the columns.
    const int64_t grow_top = rb.top > box.top ? int64_t(rb.top) - box.top : 0;
    const int64_t grow_bottom = box.bottom > rb.bottom ? int64_t(box.bottom) - rb.bottom : 0;
    if (grow_left == 0 && grow_right == 0 && grow_top == 0 && grow_bottom == 0) return;
    const int32_t old_words = viewWordsPerRow(), old_count = viewRowCount();
    const int64_t words = old_words + grow_left + grow_right;
    const int64_t count = old_count + grow_top + grow_bottom;
    // The counts are stored as 32-bit values, so a size that does not fit is reported as lack of
    // memory before anything is allocated.
    if (words > INT32_MAX || count > INT32_MAX) {
        reportOutOfMemory(W_EXPAND_TO);
        return;
    }
    BIT_ROW_ARRAY *made = newRowArray(int32_t(words), int32_t(count), nullptr, W_EXPAND_TO);
    if (made == nullptr) return;
    // Because the left side grew by a multiple of 32 columns, every old word keeps its bit
    // alignment and just moves grow_left words along.
    for (int32_t r = 0; r < old_count; ++r) {
        BIT_ROW *src = *old->viewRow(r);
        (*made->viewRow(int32_t(grow_top) + r))->copyWords(src, 0, int32_t(grow_left), old_words);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    const BBOX keep = viewRawBBox();
    // The flag has to be read before installRows, which clears it.
    const Boolean current = isBBoxCurrent();
    const BBOX new_rb(int32_t(rb.top - grow_top), int32_t(rb.left - 32 * grow_left),
                      int32_t(rb.right + 32 * grow_right), int32_t(rb.bottom + grow_bottom));
    installRows(made, new_rb, int32_t(words), int32_t(count));
    writeBox(pix_map_body::BBOX_AT, keep);
    setBBoxCurrent(current);
}

// ---------------------------------------------------------------------------
// Building from another shape

void PIX_MAP::add(GEOM_INTERP *interp, GEOM_COMP *shape)
{
    BBOX affected;
    _add(interp, shape, affected);
}

void PIX_MAP::add(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected) { _add(interp, shape, affected); }

void PIX_MAP::remove(GEOM_INTERP *interp, GEOM_COMP *shape)
{
    BBOX affected;
    _remove(interp, shape, affected);
}

void PIX_MAP::remove(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected) { _remove(interp, shape, affected); }

void PIX_MAP::subtract(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected) { _remove(interp, shape, affected); }

namespace {

// The box an interpreter will touch for a shape: the shape's own box, whose
// right and bottom may lie one beyond; an estimate that is never too small.
// A brush reaches beyond the shape by its tip (or line width), so its own
// operation box is taken (the shape is set in it already).
BBOX operationBox(GEOM_INTERP *interp, GEOM_COMP *shape)
{
    BBOX box;
    if (dynamic_cast<STROKE_INTERP *>(interp) != nullptr)
        interp->viewOpBBox(box);
    else
        shape->viewBBox(box);
    return box;
}

} // namespace

void PIX_MAP::_add(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected)
{
    CALL_GUARD guard;
    // The shape must be set before operationBox, because a stroke interpreter works out its box
    // from the shape it holds.
    interp->setShape(shape);
    if (errorPending()) return;
    const BBOX box = operationBox(interp, shape);
    if (errorPending()) return;
    affected = box;
    if (box.isEmpty()) return;
    // The rows must cover the whole box before interpreting, since writes outside them are cut
    // off. This may replace the row array, so a pointer to it taken earlier would be dead.
    _expandToInclude(box);
    if (errorPending()) return;
    if (isBBoxCurrent()) {
        const BBOX b = viewRawBBox();
        // The union may be larger than the pixels really set, as the operation's box is an
        // estimate; it avoids a scan after each add. A stale box is left alone, since the scan
        // will find the new pixels.
        writeBox(pix_map_body::BBOX_AT, b.isEmpty() ? box : unionOf(b, box));
    }
    refreshBand();
    interpretInto(interp, shape, box, true, W_ADD, "Bad pix vec type");
    if (errorPending()) {
        // Some vectors may already be written when the error comes, so the box is marked for a new
        // scan.
        setBBoxCurrent(FALSE);
        return;
    }
    refreshBand();
}

void PIX_MAP::_remove(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected)
{
    CALL_GUARD guard;
    interp->setShape(shape);
    if (errorPending()) return;
    const BBOX op = operationBox(interp, shape);
    if (errorPending()) return;
    // Only pixels that can be set need clearing: the operation is cut to the box of the set bits,
    // or to the whole row box while that one is stale.
    const BBOX box = sharedBox(op, isBBoxCurrent() ? viewRawBBox() : viewRowBBox());
    affected = box;
    if (box.isEmpty() || viewBitRows() == nullptr) return;
    // Clearing pixels can shrink the box in ways only a scan can find. Dropping the flag before
    // the work also covers an operation that fails halfway.
    setBBoxCurrent(FALSE);
    refreshBand();
    interpretInto(interp, shape, box, false, W_REMOVE, "Bad pix_vec type");
    if (errorPending()) return;
    refreshBand();
}

// Runs the interpreter over the box and sets or clears each pixel vector's
// pixels.  A vector outside the rows (an interpreter that strays past its
// own box) is cut to the rows rather than written past them.
void PIX_MAP::interpretInto(GEOM_INTERP *interp, GEOM_COMP *shape, const BBOX &box, bool set, const char *where,
                            const char *bad_kind)
{
    (void)shape;
    // One list is reused for all rounds: it is emptied, filled by the interpreter and drained into
    // the rows until the interpreter says it is complete. This bounds the memory however large the
    // shape is.
    std::unique_ptr<PIX_VEC_LIST> list(checkedNew<PIX_VEC_LIST>(where, INTERPRET_BUCKET_PIXELS, Otype(OTYPE_MASK)));
    if (list == nullptr) return;
    list->setXStep(1);
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX rb = viewRowBBox();
    // For this interpreter kind a row vector carries a byte per pixel, and a zero byte leaves its
    // pixel untouched; for other kinds the whole run is written.
    const bool coverage_rows = interp->viewKind() == 801;
    interp->initForInterpreting(1);
    if (!errorPending()) interp->setROI(box);
    // A failed start counts as complete, so the loop is skipped and control goes straight to the
    // closing call.
    Boolean complete = errorPending() ? TRUE : FALSE;
    while (!complete && !errorPending()) {
        list->empty();
        interp->interpretGeom(list.get(), &complete, FALSE);
        if (errorPending()) break;
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
            // Picture coordinates become row and bit numbers relative to the row box; they may lie
            // outside the rows, and writeRun is given the box to cut them.
            const int32_t row = vec->viewY() - rb.top, bit = vec->viewX() - rb.left, n = vec->viewCount();
            switch (vec->viewKind()) {
            case PIX_VEC::SINGLE_PIXEL:
            case PIX_VEC::OWNED_PIXEL:
                writeRun(rows, rb, row, bit, 1, set);
                break;
            case PIX_VEC::ROW:
            case PIX_VEC::OWNED_ROW:
                if (coverage_rows) {
                    const unsigned char *bytes = vec->viewData();
                    for (int32_t i = 0; i < n; ++i)
                        if (bytes[i] != 0) writeRun(rows, rb, row, bit + i, 1, set);
                } else {
                    writeRun(rows, rb, row, bit, n, set);
                }
                break;
            case PIX_VEC::COLUMN:
            case PIX_VEC::OWNED_COLUMN:
                // The pixels of a column vector lie in different rows, so each is written as a run
                // of one.
                for (int32_t i = 0; i < n; ++i) writeRun(rows, rb, row + i, bit, 1, set);
                break;
            default:
                // The pending error ends both loops; pixels written before it stay as they are.
                reportError(ERR_PIX_MAP_BAD_VEC, bad_kind, where);
                break;
            }
        }
    }
    // The interpreter is closed on the error path too, at a nested level because an error may
    // already be pending.
    NESTED_LEVEL cleanup;
    interp->endInterpreting();
}

// ---------------------------------------------------------------------------
// Copies

void PIX_MAP::duplicate(GEOM_COMP **copy_ptr)
{
    Boolean is_new = FALSE;
    duplicate(copy_ptr, opRasterMgr, &is_new);
}

void PIX_MAP::duplicate(GEOM_COMP **copy, OP_RASTER_MGR *op_raster_mgr, Boolean *is_new_copy)
{
    CALL_GUARD guard;
    PERS_OBJECT *earlier = nullptr;
    if (PERS_OBJECT::entityTableExists() &&
        PERS_OBJECT::viewEarlierCopy(viewObjectId(), op_raster_mgr, &earlier, W_DUPLICATE)) {
        // The copy made earlier in the pass stays the copy and takes this
        // mask's present place and rows (an animation's key frames hold the
        // same mask moved or redrawn); the rows it held stay with the
        // versions that show them.
        PIX_MAP *map = dynamic_cast<PIX_MAP *>(earlier);
        // An earlier copy that is not a PIX_MAP is passed over, and a new map is made below.
        if (map != nullptr) {
            // This has to be set before _copyStateTo, which duplicates the rows for the target's
            // raster manager.
            map->opRasterMgr = op_raster_mgr;
            if (map != this) _copyStateTo(map);
            if (errorPending()) return;
            if (is_new_copy != nullptr) *is_new_copy = FALSE;
            *copy = map;
            return;
        }
    }
    if (errorPending()) return;
    PIX_MAP *made = checkedNew<PIX_MAP>(W_DUPLICATE, op_raster_mgr);
    if (made == nullptr) return;
    // Entering the new map under this object's id lets a later duplicate in the same pass find it
    // through viewEarlierCopy. A map without an id cannot be looked up and is not entered.
    if (PERS_OBJECT::entityTableExists() && viewObjectId() >= 0)
        PERS_OBJECT::addToEntityTable(viewObjectId(), made);
    _copyStateTo(made);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    // The outputs are written only on success, so after an error the caller's pointer is
    // unchanged.
    if (is_new_copy != nullptr) *is_new_copy = TRUE;
    *copy = made;
}

void PIX_MAP::_copyStateTo(GEOM_COMP *target)
{
    CALL_GUARD guard;
    // A target of another type, or this map itself, skips the row copying and gets only what
    // copyTo transfers.
    PIX_MAP *map = target->viewPersType() == PIX_MAP_TYPE ? dynamic_cast<PIX_MAP *>(target) : nullptr;
    if (map != nullptr && map != this) {
        // The target's slot is emptied without deleting the array, unlike in installRows, because
        // other holders may still use those rows. The slot stays empty until the duplicate is
        // complete, so a failure never leaves both maps sharing one array.
        map->setBitRows(nullptr);
        map->writeBox(pix_map_body::ROW_BBOX, viewRowBBox());
        map->setRowCount(viewRowCount());
        map->setWordsPerRow(viewWordsPerRow());
        map->writeBox(pix_map_body::BBOX_AT, viewRawBBox());
        // The box and its flag are copied as they stand; a stale box stays stale and the target
        // scans its own rows when it needs one.
        map->setBBoxCurrent(isBBoxCurrent());
        BIT_ROW_ARRAY *rows = viewBitRows();
        if (rows != nullptr) {
            BIT_ROW_ARRAY *copy = nullptr;
            rows->duplicate(map->opRasterMgr, &copy);
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                delete copy;
                return;
            }
            map->setBitRows(copy);
        }
    }
    copyTo(target);
}
