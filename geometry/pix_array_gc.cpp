/*
 * Collects the coverage of one plop of a stroke in a byte array and plays it back as the interior
 * of a shape. initForStroke sizes the array, addForOnePlop refills it from the interpreter's runs
 * and moves the array box to the plop, and loadInterior or loadPlopInto read it before the next
 * plop or endStroke wipes it. These steps share the array in slot 2 and the two boxes in the body,
 * and the array's size must keep matching its box. Reading is resumable: initForLoadInterior
 * prepares a pass and loadInterior continues it until it reports completion.
 */
#include "geometry/pix_array_gc.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/persd_array.h"
#include "geometry/geom_interp.h"
#include "geometry/shape_duplicate.h"
#include "kernels/float_guard.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

constexpr size_t ARRAY_BOX = 64;
constexpr size_t PLOP_BOX = 80;
// Pixels in one array: a box beyond this is refused as damaged.
constexpr int64_t MAX_ARRAY_BYTES = INT32_MAX;

const char W_PIX_ARRAY_GC_CONSTRUCT[] = "PIX_ARRAY_GC::PIX_ARRAY_GC( ImplConstr )";
const char W_EXPAND[] = "PIX_ARRAY_GC::_expandToInclude( const BBOX& exp_bbox )";
const char W_PIX_ARRAY_GC_ADD[] = "PIX_ARRAY_GC::addForOnePlop( Boolean *is_complete_ptr )";
const char W_PIX_ARRAY_GC_LOAD[] = "PIX_ARRAY_GC::loadInterior( PIX_VEC_LIST *, Boolean *)";
const char W_PIX_ARRAY_GC_DUPLICATE[] = "PIX_ARRAY_GC::duplicate( GEOM_COMP **geom_comp_ptr_ptr )";
const char W_STROKE[] = "PIX_ARRAY_GC::initForStroke( GEOM_INTERP *, GEOM_COMP *, long )";
const char W_PIX_ARRAY_GC_COPY[] = "PIX_ARRAY_GC::copyTo( GEOM_COMP * )";

PERS_TYPE_REGISTRAR pixArrayRegistrar(PIX_ARRAY_GC_TYPE, buildPersObject<PIX_ARRAY_GC>);

BBOX getBox(const unsigned char *body, size_t at)
{
    return BBOX(getInt32(body, at), getInt32(body, at + 4), getInt32(body, at + 8), getInt32(body, at + 12));
}

void putBox(unsigned char *body, size_t at, const BBOX &box)
{
    putInt32(body, at, box.top);
    putInt32(body, at + 4, box.left);
    putInt32(body, at + 8, box.right);
    putInt32(body, at + 12, box.bottom);
}

int64_t widthOf(const BBOX &b) { return b.isEmpty() ? 0 : int64_t(b.right) - b.left + 1; }
int64_t heightOf(const BBOX &b) { return b.isEmpty() ? 0 : int64_t(b.bottom) - b.top + 1; }
// Pixels of a box; a box of more than MAX_ARRAY_BYTES pixels counts as one
// more (sides of up to 2^32 each would overflow the product).
int64_t areaOf(const BBOX &b)
{
    const int64_t w = widthOf(b), h = heightOf(b);
    if (w == 0 || h == 0) return 0;
    // Dividing first avoids the overflow: for 65536 by 65536, 2147483647 / 65536 is 32767, so w is
    // larger and the result is 2147483648, which callers recognise as above the limit.
    return w > MAX_ARRAY_BYTES / h ? MAX_ARRAY_BYTES + 1 : w * h;
}

// Multiplies by a single-precision reciprocal instead of dividing integers; 40 with k 2 gives 20.
// loadInterior must scale the interior and the array box alike, since it subtracts one from the
// other.
int32_t scaleSide(int32_t side, int32_t k) { return truncToInt32(double(float(side) * float(1.0 / double(k)))); }

BBOX scaleBox(const BBOX &b, int32_t k)
{
    return BBOX(scaleSide(b.top, k), scaleSide(b.left, k), scaleSide(b.right, k), scaleSide(b.bottom, k));
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

PIX_ARRAY_GC::PIX_ARRAY_GC(const ImplConstr &args) : GEOM_COMP(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    if (viewBodyBytes() < PIX_ARRAY_GC_BODY_BYTES || refCount < 2) {
        reportError(ERR_DAMAGED_OBJECT, "The stored pixel array shape is damaged", W_PIX_ARRAY_GC_CONSTRUCT);
        return;
    }
    if (file == nullptr) {
        setArrayBBox(BBOX(0, 0, -1, -1));
        setPlopBBox(BBOX(0, 0, -1, -1));
        setRef(2, nullptr);
        return;
    }
    upgradeLevel(PIX_ARRAY_GC_TYPE, PIX_ARRAY_GC_BODY_BYTES, 2);
    checkStored();
}

// The array must hold exactly one byte per pixel of the array box.
void PIX_ARRAY_GC::checkStored()
{
    if (errorPending()) return;
    PERS_OBJECT *object = viewRef(2);
    const BBOX box = viewArrayBBox();
    const int64_t area = areaOf(box);
    if (area > MAX_ARRAY_BYTES) {
        reportError(ERR_DAMAGED_OBJECT, "A pixel array shape's box is too large", W_PIX_ARRAY_GC_CONSTRUCT);
        return;
    }
    // A null slot is accepted for an empty box alone. A non-null slot that does not hold an object
    // reference passes without the size comparison.
    if (!isPersObjectRef(object)) {
        if (object == nullptr && area != 0)
            reportError(ERR_DAMAGED_OBJECT, "A pixel array shape has a box but no array", W_PIX_ARRAY_GC_CONSTRUCT);
        return;
    }
    PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(object);
    if (array == nullptr || array->viewElementSize() != 1 || int64_t(array->viewElementCount()) != area)
        reportError(ERR_DAMAGED_OBJECT, "A pixel array shape's array does not match its box", W_PIX_ARRAY_GC_CONSTRUCT);
}

PIX_ARRAY_GC::~PIX_ARRAY_GC()
{
    delete ownRunList;
    if (isUnloading() || refCount < 2) return;
    PERSD_ARRAY *array = viewArray();
    // The slot is cleared before the delete so that it does not refer to a freed object.
    setRef(2, nullptr);
    delete array;
}

BBOX PIX_ARRAY_GC::viewArrayBBox() const { return getBox(body, ARRAY_BOX); }
BBOX PIX_ARRAY_GC::viewPlopBBox() const { return getBox(body, PLOP_BOX); }
void PIX_ARRAY_GC::setArrayBBox(const BBOX &box) { putBox(body, ARRAY_BOX, box); }
void PIX_ARRAY_GC::setPlopBBox(const BBOX &box) { putBox(body, PLOP_BOX, box); }

PERSD_ARRAY *PIX_ARRAY_GC::viewArray() const
{
    PERS_OBJECT *object = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<PERSD_ARRAY *>(object) : nullptr;
}

void PIX_ARRAY_GC::setArray(PERSD_ARRAY *array) { setRef(2, array); }

// ---------------------------------------------------------------------------
// The array

void PIX_ARRAY_GC::_expandToInclude(const BBOX &exp)
{
    CALL_GUARD guard;
    const BBOX box = viewArrayBBox();
    // A box already covered keeps its array and contents. Asking for the empty box (0, 0, -1, -1)
    // while the array box is that same box also returns here, with no array allocated.
    if (exp.left >= box.left && exp.right <= box.right && exp.top >= box.top && exp.bottom <= box.bottom) return;
    PERSD_ARRAY *old = viewArray();
    // Growing discards the old coverage without copying it, which suits the stroke because
    // addForOnePlop zeroes the array before adding. The failure paths below empty the box again,
    // since slot 2 then holds nothing.
    setArray(nullptr);
    delete old;
    const BBOX grown = unionOf(box, exp);
    setArrayBBox(grown);
    const int64_t area = areaOf(grown);
    if (area > MAX_ARRAY_BYTES) {
        setArrayBBox(BBOX(0, 0, -1, -1));
        reportOutOfMemory(W_EXPAND);
        return;
    }
    PERSD_ARRAY *array = new (std::nothrow) PERSD_ARRAY(1, int32_t(area), PERSD_ARRAY::newArgs());
    if (array == nullptr || errorPending()) {
        NESTED_LEVEL cleanup;
        delete array;
        setArrayBBox(BBOX(0, 0, -1, -1));
        if (!errorPending()) reportOutOfMemory(W_EXPAND);
        return;
    }
    setArray(array);
}

void PIX_ARRAY_GC::_clearArray()
{
    PERSD_ARRAY *array = viewArray();
    setArray(nullptr);
    delete array;
    setArrayBBox(BBOX(0, 0, -1, -1));
    setPlopBBox(BBOX(0, 0, -1, -1));
}

void PIX_ARRAY_GC::_fillArray(unsigned char fill)
{
    PERSD_ARRAY *array = viewArray();
    if (array != nullptr && array->viewElementCount() > 0)
        std::memset(array->viewData(), fill, size_t(array->viewElementCount()));
}

// ---------------------------------------------------------------------------
// The stroke

void PIX_ARRAY_GC::initForStroke(GEOM_INTERP *interpreter, GEOM_COMP *shape, int32_t factor, PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    interp = interpreter;
    strokeShape = shape;
    reduceFactor = factor < 1 ? 1 : factor;
    inStroke = TRUE;
    runList = list;
    if (runList == nullptr) {
        if (ownRunList == nullptr) ownRunList = new (std::nothrow) PIX_VEC_LIST(4096, OTYPE_MASK);
        if (ownRunList == nullptr) {
            reportOutOfMemory(W_STROKE);
            return;
        }
        runList = ownRunList;
    }
    runList->empty();
    runList->setPixelType(OTYPE_MASK);
    runList->setXStep(reduceFactor);
    if (errorPending()) return;

    interp->setShape(shape);
    if (!errorPending()) interp->initForInterpreting(reduceFactor);
    BBOX op;
    if (!errorPending()) interp->viewOpBBox(op);
    if (!errorPending()) interp->setROI(op);
    if (errorPending()) return;
    // What counts here is the size, as addForOnePlop moves the box later. One plop at a time needs
    // room for the tip; otherwise the whole operation box is shifted to the origin, so left 100,
    // right 149, top 20, bottom 39 becomes (0, 0, 49, 19).
    PLOP_TIP *tip = dynamic_cast<PLOP_TIP *>(interp);
    BBOX start;
    if (tip != nullptr && tip->isOnePlopAtATime()) {
        int32_t w = 0, h = 0;
        tip->viewTipSize(w, h);
        start = BBOX(0, 0, w - 1, h - 1);
    } else {
        start = op.isEmpty() ? BBOX(0, 0, -1, -1) : BBOX(0, 0, op.right - op.left, op.bottom - op.top);
    }
    _expandToInclude(start);
}

// Positions are taken from the array box corner and divided by reduceFactor. With top 50, left
// 100, a factor of 2 and a stride of 10, a run at x 108, y 56 starts at row 3, column 4, which is
// byte 34.
bool PIX_ARRAY_GC::addRun(PIX_VEC *run, int32_t stride)
{
    int32_t count;
    switch (run->viewKind()) {
    case PIX_VEC::ROW:
    case PIX_VEC::OWNED_ROW: count = run->viewCount(); break;
    case PIX_VEC::SINGLE_PIXEL:
    case PIX_VEC::OWNED_PIXEL: count = 1; break;
    default: return false;
    }
    PERSD_ARRAY *array = viewArray();
    if (array == nullptr || stride <= 0) return true;
    const BBOX box = viewArrayBBox();
    const int64_t size = array->viewElementCount();
    const int64_t row = (int64_t(run->viewY()) - box.top) / reduceFactor;
    const int64_t col = (int64_t(run->viewX()) - box.left) / reduceFactor;
    unsigned char *bytes = array->viewData();
    const unsigned char *values = run->viewData();
    const int64_t step = run->viewPixelStep();
    // Only the part of the run that lands inside the array is added.
    for (int32_t i = 0; i < count; ++i) {
        const int64_t c = col + i;
        const int64_t at = row * stride + c;
        // Testing c against stride keeps a long run from wrapping into the next row, and testing
        // at against size stops rows below the end of the array.
        if (row < 0 || c < 0 || c >= stride || at >= size) continue;
        // Overlapping runs build up and clamp: 200 + 100 is stored as 255 instead of wrapping to
        // 44.
        const int32_t sum = int32_t(bytes[at]) + int32_t(values[i * step]);
        bytes[at] = static_cast<unsigned char>(sum > 255 ? 255 : sum);
    }
    return true;
}

// Runs the interpreter until it yields runs or says the stroke is complete, and leaves their
// coverage in the array. Outside a stroke it reports complete at once.
void PIX_ARRAY_GC::addForOnePlop(Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    if (!inStroke || interp == nullptr || runList == nullptr) return;
    _fillArray(0);
    // Computed once, before the loop, because moving the array box below keeps its width.
    const int32_t stride = int32_t(widthOf(viewArrayBBox()) / reduceFactor);
    BBOX plop(0, 0, -1, -1);
    setPlopBBox(plop);
    for (;;) {
        interp->interpretGeom(runList, is_complete_ptr, FALSE);
        if (errorPending()) return;
        if (runList->viewCount() > 0) {
            plop = unionOf(plop, runList->viewBBox());
            setPlopBBox(plop);
            // The array follows the plops: its corner moves to the plop's.
            const BBOX box = viewArrayBBox();
            // The box moves without being resized, since it must still describe the allocated
            // array: a 32 by 16 array with a plop at top 40, left 100 gets right 131 and bottom
            // 55. addRun measures from this corner, so the move comes first.
            setArrayBBox(BBOX(plop.top, plop.left, int32_t(int64_t(plop.left) + widthOf(box) - 1),
                              int32_t(int64_t(plop.top) + heightOf(box) - 1)));
        }
        PIX_VEC *run = nullptr;
        Boolean found = FALSE;
        for (runList->viewFirstVec(&run, &found); found; runList->viewNextVec(&run, &found)) {
            if (!addRun(run, stride)) {
                reportError(ERR_PIX_ARRAY_VEC_KIND, "Bad pix vec type", W_PIX_ARRAY_GC_ADD);
                NESTED_LEVEL cleanup;
                endStroke();
                return;
            }
        }
        // A stroke that ends without a run ends the loop too.
        if (runList->viewCount() > 0 || *is_complete_ptr) return;
    }
}

// The array and both boxes are cleared even without an interpreter. The coverage is lost, so the
// effect must have read the shape by then.
void PIX_ARRAY_GC::endStroke()
{
    CALL_GUARD guard;
    inStroke = FALSE;
    if (interp != nullptr) {
        interp->endInterpreting();
        PLOP_TIP *tip = dynamic_cast<PLOP_TIP *>(interp);
        if (tip != nullptr) tip->clearOnePlopAtATime();
    }
    interp = nullptr;
    strokeShape = nullptr;
    _clearArray();
}

// ---------------------------------------------------------------------------
// The interior: the array read out as runs

void PIX_ARRAY_GC::initForLoadInterior(int32_t reduce_fact)
{
    GEOM_COMP::initForLoadInterior(reduce_fact);
    pass = Pass::PREPARED;
}

void PIX_ARRAY_GC::setInteriorBBox(const BBOX &box)
{
    GEOM_COMP::setInteriorBBox(box);
    // A window set while IDLE does not start a pass; initForLoadInterior must come first. From the
    // other states, a half-read or finished pass included, reading starts over in the new window.
    if (pass != Pass::IDLE)
        pass = Pass::PREPARED;
}

void PIX_ARRAY_GC::endLoadInterior()
{
    GEOM_COMP::endLoadInterior();
    pass = Pass::IDLE;
}

// Writes the part of the plop inside the window as pixel rows. Each call empties the list first,
// so the caller must use its rows before calling again. Once complete is reported, another call
// without a new window or preparation is an error.
void PIX_ARRAY_GC::loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    int32_t k = list->viewXStep();
    if (k < 1) k = 1;
    list->empty();
    *is_complete_ptr = TRUE;
    const BBOX arrayBox = viewArrayBBox();
    // The list's step must equal the stroke's reduceFactor, because addRun spaced the rows by the
    // box width over that factor.
    const int32_t stride = int32_t(widthOf(arrayBox) / k);
    if (pass == Pass::PREPARED) {
        pass = Pass::RUNNING;
        const BBOX interior = overlapOf(viewPlopBBox(), windows[INTERIOR_WINDOW]);
        if (interior.isEmpty()) {
            pass = Pass::FINISHED;
            return;
        }
        // Source rows and columns count from the scaled array corner, while currentY stays in
        // scaled picture coordinates. With k 2, an array corner at top 40, left 100 and an
        // interior at top 44, left 104, nextRow is 22 - 20 = 2, sourceColumn is 52 - 50 = 2 and
        // the first row goes out at y 44.
        const BBOX si = scaleBox(interior, k), sa = scaleBox(arrayBox, k);
        nextRow = si.top - sa.top;
        lastRow = si.bottom - sa.top;
        currentY = si.top;
        runWidth = int32_t(widthOf(si));
        runLeft = interior.left;
        sourceColumn = si.left - sa.left;
        rowDone = 0;
    } else if (pass != Pass::RUNNING) {
        reportError(ERR_PIX_ARRAY_INIT, "loadInterior(...) has not been initialized", W_PIX_ARRAY_GC_LOAD);
        return;
    }
    PERSD_ARRAY *array = viewArray();
    const int64_t size = array != nullptr ? array->viewElementCount() : 0;
    const int32_t bpp = list->viewBytesPerPixel();
    while (nextRow <= lastRow) {
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        // The list may grant fewer pixels than asked. If 60 of 100 are granted, rowDone becomes 60
        // and the next request is for 40 pixels starting at runLeft + 60 * k.
        const int32_t want = runWidth - rowDone;
        list->addPixRow(runLeft + rowDone * k, int32_t(int64_t(currentY) * k), want, &row, full);
        if (errorPending()) return;
        if (row != nullptr) {
            const int32_t granted = row->viewCount();
            unsigned char *data = row->viewData();
            std::memset(data, 0, size_t(granted) * size_t(bpp));
            // Bytes outside the array read as no coverage.
            for (int32_t i = 0; i < granted; ++i) {
                const int64_t c = int64_t(sourceColumn) + rowDone + i;
                const int64_t at = int64_t(nextRow) * stride + c;
                if (array != nullptr && nextRow >= 0 && c >= 0 && c < stride && at < size)
                    data[size_t(i) * size_t(bpp)] = array->viewData()[at];
            }
            rowDone += granted;
        }
        if (rowDone >= runWidth) {
            rowDone = 0;
            ++nextRow;
            ++currentY;
        }
        // A list that fills exactly at the end of the last row falls through to FINISHED.
        // Otherwise the position stays in the members and the next call resumes there.
        if (full && nextRow <= lastRow) {
            *is_complete_ptr = FALSE;
            return;
        }
    }
    pass = Pass::FINISHED;
}

// The buffer needs width times height bytes for the box and gets zeros where the plop does not
// reach; an empty or too large box leaves it untouched. Rows are read at the full array box width,
// which fits a reduce factor of 1.
void PIX_ARRAY_GC::loadPlopInto(Otype, char *buffer, const BBOX &box)
{
    const int64_t bw = widthOf(box), bh = heightOf(box);
    if (bw == 0 || bh == 0 || areaOf(box) > MAX_ARRAY_BYTES) return;
    std::memset(buffer, 0, size_t(bw * bh));
    PERSD_ARRAY *array = viewArray();
    if (array == nullptr) return;
    const BBOX arrayBox = viewArrayBBox();
    const BBOX i = overlapOf(overlapOf(viewPlopBBox(), box), arrayBox);
    if (i.isEmpty()) return;
    const int64_t aw = widthOf(arrayBox);
    const int64_t iw = widthOf(i);
    for (int64_t y = i.top; y <= i.bottom; ++y) {
        // With an array corner at top 40, left 100 and a width of 32, the pixel at x 110, y 42 is
        // byte 32 * 2 + 10 = 74. Later rows lie further on, so the first to pass the end stops the
        // copy.
        const int64_t from = aw * (y - arrayBox.top) + (i.left - arrayBox.left);
        if (from + iw > array->viewElementCount()) break;
        std::memcpy(buffer + bw * (y - box.top) + (i.left - box.left), array->viewData() + from, size_t(iw));
    }
}

// ---------------------------------------------------------------------------
// Queries and copies

void PIX_ARRAY_GC::viewCentroid(LONG_POINT &centroid)
{
    const BBOX b = viewPlopBBox();
    // Added in 64 bits so that large edges cannot overflow. An empty box from 0 to -1 gives 0, as
    // -1 / 2 rounds towards zero.
    centroid.x = int32_t((int64_t(b.left) + b.right) / 2);
    centroid.y = int32_t((int64_t(b.top) + b.bottom) / 2);
}

void PIX_ARRAY_GC::viewBBox(BBOX &box) { box = viewPlopBBox(); }

void PIX_ARRAY_GC::copyTo(GEOM_COMP *dest)
{
    CALL_GUARD guard;
    PIX_ARRAY_GC *other = dest->viewPersType() == PIX_ARRAY_GC_TYPE ? dynamic_cast<PIX_ARRAY_GC *>(dest) : nullptr;
    if (other != nullptr) {
        PERSD_ARRAY *mine = viewArray();
        PERSD_ARRAY *theirs = other->viewArray();
        const int32_t size = mine != nullptr ? mine->viewElementCount() : 0;
        const int32_t theirSize = theirs != nullptr ? theirs->viewElementCount() : 0;
        // An array of equal size is reused, whatever its old box, as both boxes are copied
        // afterwards. Otherwise the destination loses its array and array box first, so a failed
        // allocation leaves neither behind.
        if (size != theirSize || (theirs == nullptr && size > 0)) {
            other->setArray(nullptr);
            delete theirs;
            theirs = nullptr;
            other->setArrayBBox(BBOX(0, 0, -1, -1));
            if (size > 0) {
                theirs = new (std::nothrow) PERSD_ARRAY(1, size, PERSD_ARRAY::newArgs());
                if (theirs == nullptr || errorPending()) {
                    NESTED_LEVEL cleanup;
                    delete theirs;
                    if (!errorPending()) reportOutOfMemory(W_PIX_ARRAY_GC_COPY);
                    return;
                }
                other->setArray(theirs);
            }
        }
        other->setArrayBBox(viewArrayBBox());
        other->setPlopBBox(viewPlopBBox());
        if (size > 0) std::memcpy(theirs->viewData(), mine->viewData(), size_t(size));
    }
    GEOM_COMP::copyTo(dest);
}

void PIX_ARRAY_GC::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<PIX_ARRAY_GC>(this, copy_ptr, W_PIX_ARRAY_GC_DUPLICATE,
                                 [] { return new (std::nothrow) PIX_ARRAY_GC(PIX_ARRAY_GC::newArgs()); });
}
