/*
 * Manages a page of raster bytes whose number and size sit in the persistent body, while the bytes
 * themselves live elsewhere. They belong either to a separate data array object held in a
 * reference slot or to a buffer from the session's page pool; `data` points straight at them in
 * both cases. A null result from dataArray() is what sends freeData and the destructor down the
 * pool route. Failures stay pending in the error state and the methods return early, so callers
 * must test for an error afterwards.
 */
#include "foundation/page.h"

#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/cache_manager.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/page_pool.h"
#include "foundation/persd_array.h"
#include "foundation/pers_types.h"

namespace {

// A raster file's stored pages are rebuilt by the object factory.
PERS_TYPE_REGISTRAR registrar(PAGE_TYPE, buildPersObject<PAGE>);
// Byte positions inside the body: the page number fills bytes 4 to 7 and the page size bytes 8 to
// 11.
constexpr size_t PAGE_NO_OFFSET = 4;
constexpr size_t PAGE_SIZE_OFFSET = 8;
constexpr int32_t PAGE_DATA_SLOT = 1;
constexpr int32_t ERR_NO_VIRTUAL_MEMORY = 3100;
const char MSG_NO_VIRTUAL_MEMORY[] = "System is out of virtual Memory";
const char WHERE_RASTER_PAGE[] = "PAGE::PAGE( RASTER_FILE *, PERS_OBJECT_FILE *, int pg_size, ImplConstr )";
const char WHERE_POOL_PAGE[] = "PAGE::PAGE( int pg_size, ImplConstr )";

}

// Runs before the first error test in each constructor, because a constructor that returns early
// still leaves an object whose destructor reads these fields.
void PAGE::initFields()
{
    readStamp = holdCount = ageStamp = 0;
    scratchOffset = -1;
    enteredStep = 0;
    data = nullptr;
    changedInStep = notLoaded = modified = dirty = inLoadedList = ownsDataArray = parked = FALSE;
    ownerFile = nullptr;
}

PERS_OBJECT *PAGE::dataArray() const
{
    // Slots count from 1, so a refCount of 0 means the data slot does not exist and must not be
    // read.
    if (body == nullptr || refCount < PAGE_DATA_SLOT)
        return nullptr;
    PERS_OBJECT *array = viewRef(PAGE_DATA_SLOT);
    return isPersObjectRef(array) ? array : nullptr;
}

// The pixels start 4 bytes into the array's body. The pointer is only good while that body stays
// where it is.
unsigned char *PAGE::arrayBytes() const
{
    PERS_OBJECT *array = dataArray();
    return array != nullptr ? array->viewBody() + 4 : nullptr;
}

void PAGE::upgradeLayout()
{
    upgradeLevel(PAGE_TYPE, PAGE_BODY_BYTES, 1);
}

PAGE::PAGE(RASTER_FILE *, PERS_OBJECT_FILE *dataFile, int32_t size, const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    initFields();
    if (errorPending())
        return;
    // -1 marks a page without a number, the same answer viewPageNo gives when there is no body.
    setPageNo(-1);
    putInt32(body, PAGE_SIZE_OFFSET, size);
    PAGE_DATA_ARRAY *array =
        checkedNew<PAGE_DATA_ARRAY>(WHERE_RASTER_PAGE, 1, size, newPersArgs(PAGE_DATA_ARRAY_TYPE, 8, 4));
    if (array == nullptr)
        return;
    setRef(PAGE_DATA_SLOT, array);
    ownerFile = dataFile;
    data = arrayBytes();
    if (data == nullptr) {
        reportError(ERR_NO_VIRTUAL_MEMORY, MSG_NO_VIRTUAL_MEMORY, WHERE_RASTER_PAGE);
        return;
    }
    upgradeLayout();
}

// Used for stored pages: number and size are left as the body has them. If the array's bytes are
// not at hand, notLoaded stays set and loadData can fetch them later.
PAGE::PAGE(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    initFields();
    notLoaded = TRUE;
    if (errorPending())
        return;
    data = arrayBytes();
    if (data != nullptr)
        notLoaded = FALSE;
    upgradeLayout();
}

PAGE::PAGE(int32_t size, const ImplConstr &args, Boolean cleared) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    initFields();
    notLoaded = TRUE;
    if (errorPending())
        return;
    setPageNo(-1);
    putInt32(body, PAGE_SIZE_OFFSET, size);
    PAGE_POOL *pool = PAGE_POOL::viewSessionPool();
    // The pool has to set `data` on this page; with no session pool it stays null and the error
    // below is reported.
    if (pool != nullptr)
        pool->allocate(this, cleared);
    if (errorPending())
        return;
    if (data == nullptr) {
        reportError(ERR_NO_VIRTUAL_MEMORY, MSG_NO_VIRTUAL_MEMORY, WHERE_POOL_PAGE);
        return;
    }
    if (file != nullptr)
        upgradeLayout();
}

PAGE::~PAGE()
{
    CALL_GUARD guard;
    if (inLoadedList) {
        // Cleared first, since freeData keeps the data array of a page that is still flagged as
        // listed.
        inLoadedList = FALSE;
        freeData();
    }
    // Looked up only after freeData, which may have deleted the array and emptied the slot.
    PERS_OBJECT *array = dataArray();
    if (file != nullptr || (array != nullptr && ownsDataArray)) {
        if (array != nullptr)
            delete array;
        if (body != nullptr)
            setRef(PAGE_DATA_SLOT, nullptr);
        data = nullptr;
    } else if (array == nullptr && !unloading && data != nullptr) {
        PAGE_POOL *pool = PAGE_POOL::viewSessionPool();
        if (pool != nullptr) {
            pool->releaseBuffer(this);
        } else {
            PAGE_POOL::freeBuffer(data);
            data = nullptr;
        }
    }
}

// Leaves the data slot out of the count: a refCount of 3 is answered as 2.
int32_t PAGE::viewRefCount() { return refCount > 0 ? refCount - 1 : 0; }

int32_t PAGE::viewPageNo() const { return body != nullptr ? getInt32(body, PAGE_NO_OFFSET) : -1; }

void PAGE::setPageNo(int32_t n)
{
    if (body != nullptr)
        putInt32(body, PAGE_NO_OFFSET, n);
}

int32_t PAGE::viewPageSize() const { return body != nullptr ? getInt32(body, PAGE_SIZE_OFFSET) : 0; }

// Copies only the smaller of the two page sizes: 4096 bytes here and 1024 in the source copies
// 1024 and leaves the rest untouched.
void PAGE::copyData(PAGE *source)
{
    CALL_GUARD guard;
    if (source == nullptr || source == this || data == nullptr || source->data == nullptr)
        return;
    int32_t size = viewPageSize();
    if (source->viewPageSize() < size)
        size = source->viewPageSize();
    if (size > 0)
        std::memcpy(data, source->data, size_t(size));
    notLoaded = FALSE;
}

void PAGE::loadData()
{
    CALL_GUARD guard;
    if (data != nullptr)
        return;
    viewPageBody();
    if (errorPending())
        return;
    // The pointer is taken only after the body is fetched without error; if there is still no
    // array, notLoaded keeps its value.
    data = arrayBytes();
    if (data != nullptr)
        notLoaded = FALSE;
}

void PAGE::reReadData()
{
    CALL_GUARD guard;
    PERS_OBJECT *array = dataArray();
    if (array == nullptr) {
        reportError(ERR_NO_OBJECT_RECORD, "No record of the object exists", "PAGE::reReadData( )");
        return;
    }
    array->reReadBody();
    if (errorPending())
        return;
    notLoaded = FALSE;
}

void PAGE::attachData()
{
    CALL_GUARD guard;
    storePageBody(ownerFile, dataArray());
    if (errorPending())
        return;
    notLoaded = FALSE;
}

// A pool page gives its buffer back; a raster-file page frees its data
// array, unless the session's list of loaded pages still counts it.
void PAGE::freeData()
{
    CALL_GUARD guard;
    if (data == nullptr)
        return;
    PERS_OBJECT *array = dataArray();
    if (array == nullptr) {
        PAGE_POOL *pool = PAGE_POOL::viewSessionPool();
        if (pool != nullptr) {
            pool->releaseBuffer(this);
        } else {
            PAGE_POOL::freeBuffer(data);
        }
        data = nullptr;
        return;
    }
    // A listed page only drops its pointer; the array stays in its slot, so loadData can find the
    // bytes again.
    if (!inLoadedList) {
        if (ownsDataArray) {
            delete array;
            setRef(PAGE_DATA_SLOT, nullptr);
        } else {
            freePageBody();
            // On failure `data` is kept, so the page still counts as holding its bytes.
            if (errorPending())
                return;
        }
    }
    data = nullptr;
}

void PAGE::adoptIdentity(PAGE *other)
{
    CALL_GUARD guard;
    if (other == nullptr)
        return;
    takeIdentity(other);
    PERS_OBJECT *mine = dataArray();
    PERS_OBJECT *theirs = other->dataArray();
    if (mine != nullptr && theirs != nullptr)
        mine->takeIdentity(theirs);
    // From here on freeData deletes the array directly instead of going through freePageBody, and
    // the destructor deletes it even when the page has no file.
    ownsDataArray = TRUE;
}

void PAGE::detachIdentity()
{
    CALL_GUARD guard;
    dropIdentity();
    PERS_OBJECT *array = dataArray();
    if (array != nullptr)
        array->dropIdentity();
    ownsDataArray = TRUE;
}

// Copies pixels of B bytes, taking every step-th pixel of every step-th source row, so a step of 2
// halves the picture both ways. Both pages are bounded by their stored sizes, and copying ends
// quietly at the first row that no longer fits.
void PAGE::copyPixels(PAGE *source, int32_t B, int32_t sourceRowLength, int32_t sourceX, int32_t sourceY,
                      int32_t targetRowLength, int32_t targetX, int32_t targetY, int32_t step)
{
    CALL_GUARD guard;
    if (source == nullptr || data == nullptr || source->data == nullptr || B <= 0 || step <= 0 ||
        sourceRowLength <= 0 || targetRowLength <= 0 || sourceX < 0 || sourceY < 0 || targetX < 0 ||
        targetY < 0 || targetX >= targetRowLength)
        return;
    const int64_t sourceEnd = source->viewPageSize();
    const int64_t targetEnd = viewPageSize();
    // Widened to 64 bits before multiplying: 4 bytes * (30000 * 20000) is 2,400,000,000, past the
    // 32-bit range. With B 3, row length 100, sourceX 2 and sourceY 1 the start is 3 * 102 = 306.
    int64_t sourceRow = int64_t(B) * (int64_t(sourceRowLength) * sourceY + sourceX);
    int64_t target = int64_t(B) * (int64_t(targetRowLength) * targetY + targetX);
    const int64_t targetRowStep = int64_t(B) * targetRowLength;
    while (target + B <= targetEnd && sourceRow + B <= sourceEnd) {
        // The target row sets the width: row length 50 and targetX 10 leave 40 pixels, or 120
        // bytes when B is 3.
        const int64_t rowEnd = target + int64_t(B) * (targetRowLength - targetX);
        int64_t s = sourceRow;
        for (int64_t t = target; t < rowEnd && t + B <= targetEnd && s + B <= sourceEnd;
             t += B, s += int64_t(B) * step)
            std::memcpy(data + t, source->data + s, size_t(B));
        // Skips whole source rows: B 3, row length 100 and step 2 advance 600 bytes, while the
        // target moves down one row.
        sourceRow += int64_t(B) * sourceRowLength * step;
        target += targetRowStep;
    }
}
