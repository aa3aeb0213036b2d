/*
 * Keeps a tiled pixel store as a list of page objects hung on the store's reference 1, with the
 * geometry, resolution and flags packed into the object's body. A page is made on its first
 * request, or by __create for the whole store at once, and takes its pixels from a source store or
 * the bound picture's store where there is one. getPage serves the view and edit calls and adds a
 * hold, which freePage takes off; a page bound to a file gives up its pixels with its last hold
 * and is loaded again when next wanted. Copies showing the state before the current changes are
 * kept in memory in previousPages until a save or removePreviousPages drops them. Opening or
 * acquiring the store checks the stored record and hands its geometry to the base.
 */
#include "pixels/raster_file.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/loaded_page_list.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/page.h"
#include "foundation/pages.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/raster_record.h"
#include "pixels/scratch_manager.h"
#include "pixels/store_picture.h"

namespace {

PERS_TYPE_REGISTRAR rasterFileRegistrar(RASTER_FILE_TYPE, buildPersObject<RASTER_FILE>);

constexpr int32_t B_RECORD = 4;
constexpr int32_t B_RASTER_FILE_BYTES_PER_PIXEL = 60;
constexpr int32_t B_ON_DEMAND = 61;
constexpr int32_t B_RASTER_FILE_STORE_FLAG = 62;
// Body offset 32. The second copy of the resolution follows at 36, the valid box fills 40 to 55
// and the scale factor sits at 56, just below the single bytes that start at 60.
constexpr int32_t B_RASTER_FILE_RESOLUTION = B_RECORD + 28;
constexpr int32_t B_RASTER_FILE_SCALE = B_RECORD + 52;

const char W_GET_PAGE[] = "RASTER_FILE::getPage( int, long, PAGE** )";
const char W_PREVIOUS[] = "RASTER_FILE::getPreviousPage( long, PAGE** )";
const char W_CLOSE[] = "RASTER_FILE::close( Boolean )";
const char MSG_OUT_OF_SYNC[] = "Pages are being referenced...Will go out of sync";
// The object file's page level that shows the state before the current
// changes.
constexpr int32_t PREVIOUS_LEVEL_TYPE = 5;

void invalid(const char *where) { reportInvalidInvocation(where); }

// Called before a page is deleted, so that the session's list is not left naming it. Without a
// session, or for a page not marked as listed, there is nothing to do.
void forgetLoaded(PAGE *page)
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    LOADED_PAGE_LIST *list = nullptr;
    if (session != nullptr)
        session->viewLoadedPageList(&list);
    if (list != nullptr && page->inLoadedList)
        list->removePage(page);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

void RASTER_FILE::initTransient(PERS_OBJECT_FILE *data_file, PIX_STORE *src, const char *where)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(RASTER_FILE_TYPE, 84, 1);
    if (errorPending())
        return;
    dataFile = data_file;
    srcStore = src;
    // These copies are never stored with the object, so each constructor starts with a list of its
    // own. If the allocation fails the pointer stays null, which the destructor allows for.
    previousPages = new (std::nothrow) PAGES(PAGES::newArgs());
    if (previousPages == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // Only an object that is in no file yet starts with the flag set; one rebuilt from a file
    // keeps the flag its body carries.
    if (file == nullptr)
        body[B_RASTER_FILE_STORE_FLAG] = 1;
}

// Page data goes to the object's own file here; the two constructors below name a separate data
// file instead.
RASTER_FILE::RASTER_FILE(const ImplConstr &args) : PIX_STORE(args)
{
    initTransient(file, nullptr, "RASTER_FILE::RASTER_FILE( ImplConstr )");
}

// The unnamed Boolean is not read; it only selects this overload.
RASTER_FILE::RASTER_FILE(Boolean, PERS_OBJECT_FILE *data_file, const ImplConstr &args) : PIX_STORE(args)
{
    initTransient(data_file, nullptr, "RASTER_FILE::RASTER_FILE( Boolean, PERS_OBJECT_FILE *, ImplConstr )");
}

// The source store is borrowed: it is read when a page is made, and the destructor does not delete
// it.
RASTER_FILE::RASTER_FILE(PIX_STORE *src, PERS_OBJECT_FILE *data_file, const ImplConstr &args) : PIX_STORE(args)
{
    initTransient(data_file, src, "RASTER_FILE::RASTER_FILE( PIX_STORE *, PERS_OBJECT_FILE *, ImplConstr )");
}

RASTER_FILE::~RASTER_FILE()
{
    CALL_GUARD guard;
    // Unloaded with its file, the list and its pages are the file's and go
    // with it; otherwise they are this store's.
    if (!isUnloading()) {
        PAGES *list = viewPageList();
        if (list != nullptr) {
            deletePages(list);
            // The reference is cleared before the list is deleted, so that it never names a
            // deleted object.
            setRef(1, nullptr);
            delete list;
        }
    }
    // The previous pages are deleted even when the file is unloading, because they belong to this
    // store and not to the file.
    if (previousPages != nullptr) {
        deletePages(previousPages);
        delete previousPages;
        previousPages = nullptr;
    }
}

PAGES *RASTER_FILE::viewPageList() const
{
    // Gives null when there is no reference, when it does not name an object, or when that object
    // is not a page list. Callers therefore test the result before using it.
    PERS_OBJECT *list = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(list) ? dynamic_cast<PAGES *>(list) : nullptr;
}

// Deletes a page with its data: a page of a file takes its data array's
// entity with it; a page of no file owns its array.
void RASTER_FILE::dropPage(PAGE *page)
{
    CALL_GUARD guard;
    forgetLoaded(page);
    // The pixels may have been dropped by freePage. They are loaded again first, so that the data
    // array is there for the delete to take with the page.
    if (page->viewFile() != nullptr && page->data == nullptr && page->viewType() == PAGE_TYPE) {
        NESTED_LEVEL cleanup;
        page->loadData();
    }
    if (page->viewFile() == nullptr)
        page->ownsDataArray = TRUE;
    delete page;
}

// Empties the list but leaves the list object to the caller. Each entry is removed before its page
// is deleted, and the walk restarts at the first entry because the current one is gone. An error
// ends the walk with the remaining pages still listed.
void RASTER_FILE::deletePages(PAGES *list)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&page, &found);
    while (found && !errorPending()) {
        list->remove();
        if (page != nullptr)
            dropPage(page);
        list->viewFirst(&page, &found);
    }
}

// ---------------------------------------------------------------------------
// The record

void RASTER_FILE::setUpFromRecord()
{
    CALL_GUARD guard;
    RASTER_RECORD record;
    record.read(body, B_RECORD);
    // Pixel type 0 means that no store has been created in this object yet. That is no error, and
    // the base's geometry stays as it was.
    if (record.pixType == 0)
        return;
    // A stored record is outside input: it must describe a store whose
    // pages are its tiles.
    if (!record.isSound() || body[B_RASTER_FILE_BYTES_PER_PIXEL] != record.bytesPerPixel()) {
        reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", "RASTER_FILE::setUpFromRecord( )");
        return;
    }
    setGeometry(uint32_t(record.rowBytes), uint32_t(record.height), &record.effectiveBBox, record.pixType,
                uint32_t(record.tileRowBytes), uint32_t(record.tileHeight), record.scaleFactor);
}

int32_t RASTER_FILE::pageSize() const
{
    // Read from the body and not from the base's geometry, so it already works inside __create,
    // before setUpFromRecord has run.
    RASTER_RECORD record;
    record.read(body, B_RECORD);
    return record.pageSize();
}

// Missing pages come from the source store, else from the store of the
// picture the raster file is bound to.
PIX_STORE *RASTER_FILE::viewSource()
{
    if (srcStore != nullptr || picture == nullptr)
        return srcStore;
    PIX_STORE *store = nullptr;
    picture->viewCopySourceStore(&store);
    // A picture may name this very store as its copy source. Filling page n from itself would ask
    // getPage for a page that is not yet in the list, which would make it again, and so on without
    // end.
    return store != this ? store : nullptr;
}

void RASTER_FILE::viewResolution(float *resolution) { *resolution = getFloat(body, B_RASTER_FILE_RESOLUTION); }

void RASTER_FILE::setResolution(float newResolution)
{
    // Both copies in the record are kept equal, though viewResolution reads only the first.
    putFloat(body, B_RASTER_FILE_RESOLUTION, newResolution);
    putFloat(body, B_RASTER_FILE_RESOLUTION + 4, newResolution);
}

int32_t RASTER_FILE::scaleFactor() { return getInt32(body, B_RASTER_FILE_SCALE); }
Boolean RASTER_FILE::viewStoreFlag() { return body[B_RASTER_FILE_STORE_FLAG] != 0 ? TRUE : FALSE; }
void RASTER_FILE::setStoreFlag() { body[B_RASTER_FILE_STORE_FLAG] = 1; }
void RASTER_FILE::clearStoreFlag() { body[B_RASTER_FILE_STORE_FLAG] = 0; }

void RASTER_FILE::__updateEffectiveBBox(const BBOX &box)
{
    // Only the stored record changes here; the base receives the box when setUpFromRecord next
    // runs. The order is top, left, right, bottom, at body offsets 40, 44, 48 and 52.
    putInt32(body, B_RECORD + 36, box.top);
    putInt32(body, B_RECORD + 40, box.left);
    putInt32(body, B_RECORD + 44, box.right);
    putInt32(body, B_RECORD + 48, box.bottom);
}

// ---------------------------------------------------------------------------
// Pages

void RASTER_FILE::fillFromSource(PAGE *page, PIX_STORE *source)
{
    CALL_GUARD guard;
    PAGE *from = nullptr;
    // The source's page is only borrowed: it goes back as soon as its pixels are copied. If the
    // view fails there is no page to give back.
    source->viewPage(page->viewPageNo(), &from);
    if (errorPending())
        return;
    page->copyData(from);
    source->freePage(from);
}

// Makes page n and lists it, without a hold; getPage adds that for its caller. The caller must
// already know that n is not in the list.
void RASTER_FILE::makePage(int32_t n, PAGES *list, const char *where, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    // With no data file given, the store's own file is used. It is looked up this late because the
    // store may have been put in a file since it was constructed; if there is still none, the page
    // lives in memory only.
    if (dataFile == nullptr)
        dataFile = file;
    PAGE *page = new (std::nothrow) PAGE(this, dataFile, pageSize(), PAGE::newArgs());
    if (page == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (!errorPending()) {
        // The number must be set before the fill, because fillFromSource uses it to ask the source
        // for the matching page.
        page->setPageNo(n);
        PIX_STORE *source = viewSource();
        if (source != nullptr)
            fillFromSource(page, source);
    }
    if (!errorPending() && dataFile != nullptr)
        page->attachData();
    // Listed last, so a page that failed in an earlier step can be deleted without leaving an
    // entry behind.
    if (!errorPending())
        list->addInOrder(page);
    if (errorPending()) {
        // A page that could not be filled is not kept as if it held its
        // tile.
        NESTED_LEVEL cleanup;
        delete page;
        return;
    }
    *out = page;
}

// The first argument is the level the callers pass (2 view, 3 edit, 4 unmodified, 6 marked). It is
// not used: they all receive the same current page, and only getPreviousPage gives an older state.
void RASTER_FILE::getPage(int32_t, int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    PAGES *list = viewPageList();
    // Pages are numbered from 0 through all tiles, so a store 3 tiles across and 2 down accepts 0
    // to 5.
    if (list == nullptr || n < 0 || n >= int32_t(tilesAcross * tilesDown)) {
        reportInvalidInvocation(W_GET_PAGE);
        return;
    }
    PAGE *page = nullptr;
    Boolean found = FALSE;
    list->findPage(n, &page, &found);
    if (errorPending())
        return;
    if (!found) {
        makePage(n, list, W_GET_PAGE, &page);
        if (errorPending())
            return;
    }
    // A listed page may be without pixels, since freePage drops them with the last hold.
    if (page->data == nullptr) {
        page->loadData();
        if (errorPending())
            return;
    }
    // The hold is taken last, so a call that fails leaves nothing for the caller to free.
    ++page->holdCount;
    *out = page;
}

// Cached here means listed: a listed page without pixels is loaded, but a missing page is never
// made. When nothing is found *out is left as it was. After a failed load *found is already set
// but no hold was taken, so callers must test for an error before they look at it.
void RASTER_FILE::getPageIfCached(int32_t, int32_t n, PAGE **out, Boolean *found)
{
    CALL_GUARD guard;
    if (dataFile == nullptr)
        dataFile = file;
    *found = FALSE;
    PAGES *list = viewPageList();
    if (list == nullptr)
        return;
    PAGE *page = nullptr;
    list->findPage(n, &page, found);
    if (errorPending() || !*found)
        return;
    if (page->data == nullptr) {
        page->loadData();
        if (errorPending())
            return;
    }
    ++page->holdCount;
    *out = page;
}

// The previous page holds the page as stored before the current changes:
// read again from the data file at the level that shows that state.  A
// page with a source, or one the file has no stored state of from before
// the current changes (it was made during them, or there is no file), is
// a copy of the current page taken now, at its first view.
void RASTER_FILE::fillPrevious(PAGE *previous, PAGE *current)
{
    CALL_GUARD guard;
    // Reference 1 of a page is its data array, and the file that holds the array is the one asked
    // for the earlier state.
    PERS_OBJECT *array = current->viewRef(1);
    PERS_OBJECT_FILE *store = isPersObjectRef(array) ? array->viewFile() : nullptr;
    if (viewSource() != nullptr || store == nullptr || store->viewStore() == nullptr) {
        previous->copyData(current);
        return;
    }
    // The level belongs to the file and affects other reads from it too, so it is remembered here
    // and put back below on success and on failure alike.
    const int32_t former = store->viewLevelType();
    store->setLevelType(PREVIOUS_LEVEL_TYPE);
    if (errorPending())
        return;
    // Both the array and the page must exist at that level; a page made during the current changes
    // does not, and is copied instead.
    Boolean stored = store->isObjectPresent(array->viewObjectId()) && store->isObjectPresent(current->viewObjectId());
    if (!errorPending() && stored) {
        // The copy takes on the current page's identity just long enough for the two reads to
        // fetch that page's stored data and body.
        previous->adoptIdentity(current);
        previous->reReadData();
        if (!errorPending())
            previous->reReadBody();
        // The copy never stands for the stored page: deleting it must not
        // touch the page's entities.
        NESTED_LEVEL cleanup;
        previous->detachIdentity();
    }
    {
        NESTED_LEVEL cleanup;
        store->setLevelType(former);
    }
    if (errorPending())
        return;
    // Copied only after the file is back at its former level, so that the current state is what
    // gets copied.
    if (!stored)
        previous->copyData(current);
    previous->setPageNo(current->viewPageNo());
}

void RASTER_FILE::getPreviousPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    PAGE *current = nullptr;
    // The current page is held throughout, which keeps its pixels in memory while they may have to
    // be copied. Every path below gives the hold back.
    getPage(2, n, &current);
    if (errorPending())
        return;
    PAGE *previous = nullptr;
    Boolean found = FALSE;
    previousPages->findPage(n, &previous, &found);
    // A listed copy without pixels cannot be loaded again, as it belongs to no file. It is dropped
    // and built afresh.
    if (found && previous->data == nullptr) {
        previousPages->remove();
        dropPage(previous);
        found = FALSE;
    }
    if (!found) {
        // Made with no file, so that freePage leaves its pixels alone. Once listed the copy is not
        // refreshed: later edits of the current page do not show in it until the list is emptied.
        previous = new (std::nothrow) PAGE(this, nullptr, pageSize(), PAGE::newArgs());
        if (previous == nullptr) {
            reportOutOfMemory(W_PREVIOUS);
        } else if (!errorPending()) {
            previous->setPageNo(n);
            fillPrevious(previous, current);
            if (!errorPending())
                previousPages->addInOrder(previous);
        }
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            // The page has no file behind it, so it must own its array for the delete to free the
            // pixels.
            if (previous != nullptr)
                previous->ownsDataArray = TRUE;
            delete previous;
            freePage(current);
            return;
        }
    }
    freePage(current);
    if (errorPending())
        return;
    ++previous->holdCount;
    *out = previous;
}

// A raster file has no levels of its own: marking it marks the entity store
// of the file that holds it.
void RASTER_FILE::mark()
{
    // Does nothing, and reports nothing, when the raster file is in no file or its file has no
    // entity store.
    CALL_GUARD guard;
    PERS_OBJECT_FILE *owner = viewFile();
    if (owner != nullptr && owner->viewStore() != nullptr)
        owner->viewStore()->mark();
}

void RASTER_FILE::viewPage(int32_t n, PAGE **page) { getPage(2, n, page); }
void RASTER_FILE::editPage(int32_t n, PAGE **page) { getPage(3, n, page); }
void RASTER_FILE::viewUnmodPage(int32_t n, PAGE **page) { getPage(4, n, page); }
void RASTER_FILE::viewMarkedPage(int32_t n, PAGE **page) { getPage(6, n, page); }
void RASTER_FILE::viewPreviousPage(int32_t n, PAGE **page) { getPreviousPage(n, page); }

void RASTER_FILE::viewPageIfCached(int32_t n, PAGE **page, Boolean *cached)
{
    getPageIfCached(2, n, page, cached);
}

void RASTER_FILE::editPageIfCached(int32_t n, PAGE **page, Boolean *)
{
    CALL_GUARD guard;
    getPage(3, n, page);
    if (errorPending())
        return;
    invalid("RASTER_FILE::editPageIfCached( long, PAGE**, Boolean * )");
}

void RASTER_FILE::freePage(PAGE *page)
{
    CALL_GUARD guard;
    if (page == nullptr)
        return;
    if (page->holdCount == 0)
        printWarning("RASTER_FILE::freePage( PAGE *page_ptr )", "Inconsitency in reference count");
    --page->holdCount;
    // The page leaves memory with its last holder; it stays in the list.
    // Only a page bound to a file can be read back, and previous pages are
    // in-memory copies.
    if (page->holdCount == 0 && page->viewFile() != nullptr && page->viewType() == PAGE_TYPE) {
        Boolean previous = FALSE;
        PAGE *found_page = nullptr;
        previousPages->findPage(page->viewPageNo(), &found_page, &previous);
        // The lookup goes by page number, which a current page and its previous copy share. Only
        // the address tells whether the page being freed is the copy.
        if (!previous || found_page != page)
            page->freeData();
    }
}

// The page passed in only supplies the number and the pixels. They are copied into this store's
// own page, which is made if it is missing, and the hold taken for the copy is given back.
void RASTER_FILE::updatePage(PAGE *page)
{
    CALL_GUARD guard;
    PAGE *mine = nullptr;
    getPage(3, page->viewPageNo(), &mine);
    if (errorPending())
        return;
    mine->copyData(page);
    freePage(mine);
}

void RASTER_FILE::dropPreviousPages(const char *where)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    previousPages->viewFirst(&page, &found);
    while (found && !errorPending()) {
        // A page that is still held is deleted all the same after the warning, so holders must
        // give their previous pages back before a save or removePreviousPages.
        if (page->holdCount != 0)
            printWarning(where, MSG_OUT_OF_SYNC);
        previousPages->remove();
        dropPage(page);
        previousPages->viewFirst(&page, &found);
    }
}

void RASTER_FILE::removePreviousPages()
{
    CALL_GUARD guard;
    dropPreviousPages("RASTER_FILE::removePreviousPages( )");
}

void RASTER_FILE::noteSaved(PERS_OBJECT_FILE *saved_file)
{
    CALL_GUARD guard;
    // A store that had no data file until now uses the file it was just saved in for the pages it
    // makes later.
    if (dataFile == nullptr)
        dataFile = saved_file;
    PAGES *list = viewPageList();
    if (list != nullptr) {
        PAGE *page = nullptr;
        Boolean found = FALSE;
        list->viewFirst(&page, &found);
        while (found && !errorPending()) {
            // Current pages stay listed whether held or not; the walk only warns about holds.
            if (page->holdCount != 0)
                printWarning("RASTER_FILE::noteSaved( PERS_OBJECT_FILE *file_ptr )", MSG_OUT_OF_SYNC);
            list->viewNext(&page, &found);
        }
    }
    // The copies show the state before changes that are now saved, so they are out of date. The
    // next previous view builds new ones.
    if (!errorPending())
        dropPreviousPages("RASTER_FILE::noteSaved( PERS_OBJECT_FILE *file_ptr )");
}

// ---------------------------------------------------------------------------
// Creation

void RASTER_FILE::__create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                           uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                           char *pattern, int32_t scaleIn, Boolean pagesOnDemand)
{
    CALL_GUARD guard;
    static const char where[] = "RASTER_FILE::__create( u_int, u_int, Otype, u_int, u_int, u_int, BBOX, float, "
                                "char*, int, Boolean )";
    RASTER_RECORD record;
    record.rowBytes = int32_t(widthBytes);
    record.height = int32_t(height);
    // The tile counts come from the base's members and not from the arguments, so the base must
    // have set them before this call.
    record.tilesAcross = int32_t(tilesAcross);
    record.tilesDown = int32_t(tilesDown);
    record.tileRowBytes = int32_t(tileWidthBytes);
    record.tileHeight = int32_t(tileHeight);
    record.pixType = type;
    record.resolution = record.resolution2 = resolution;
    record.effectiveBBox = box;
    record.scaleFactor = scaleIn;
    // The record has to be in the body before the first page is made, because makePage takes the
    // page size from there.
    record.write(body, B_RECORD);
    body[B_RASTER_FILE_BYTES_PER_PIXEL] = static_cast<unsigned char>(bytesPerPixel);
    body[B_ON_DEMAND] = pagesOnDemand ? 1 : 0;

    // A store created again drops its old pages.
    PAGES *old = viewPageList();
    if (old != nullptr) {
        deletePages(old);
        if (errorPending())
            return;
        setRef(1, nullptr);
        delete old;
    }
    PAGES *list = checkedNew<PAGES>(where, PAGES::newArgs());
    if (list == nullptr)
        return;
    setRef(1, list);
    if (dataFile == nullptr)
        dataFile = file;

    // When pages are made on demand the list starts empty, and getPage makes each page at its
    // first request.
    if (!pagesOnDemand) {
        const int32_t size = record.pageSize();
        const int32_t count = record.pageCount();
        for (int32_t n = 0; n < count && !errorPending(); ++n) {
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->updateBeachBall();
            PAGE *page = nullptr;
            makePage(n, list, where, &page);
            if (errorPending())
                break;
            // The pattern is a background only. With a source the page already holds the source's
            // pixels, which the pattern would overwrite.
            if (pattern != nullptr && viewSource() == nullptr && bytesPerPixel > 0) {
                // Only whole pixels are written. With 4 bytes per pixel a 10-byte page gets the
                // pattern at 0 and 4; at 8 the next pixel would end at 12, past the page, so the
                // last 2 bytes are left.
                for (int32_t at = 0; at + int32_t(bytesPerPixel) <= size; at += int32_t(bytesPerPixel))
                    std::memcpy(page->data + at, pattern, bytesPerPixel);
                // makePage attached the data before the pattern was written, so it is attached
                // again with the final pixels.
                if (dataFile != nullptr)
                    page->attachData();
            }
            // One page in memory at a time: a page bound to a file leaves
            // memory at once.
            if (!errorPending() && page->viewFile() != nullptr)
                page->freeData();
        }
        if (errorPending())
            return;
    }
    // A new store is left open once, for editing, so its creator owes it one close( FALSE ).
    openCount = editCount = 1;
    setUpFromRecord();
}

// ---------------------------------------------------------------------------
// Opening

void RASTER_FILE::open(Boolean readOnly)
{
    CALL_GUARD guard;
    // Only the first opening reads the record. If it is damaged, neither count has moved and no
    // close is owed.
    if (openCount == 0) {
        setUpFromRecord();
        if (errorPending())
            return;
    }
    // openCount counts every opening and editCount only those for editing, so close must be given
    // the same readOnly value as the open it ends.
    ++openCount;
    if (!readOnly)
        ++editCount;
}

void RASTER_FILE::acquire()
{
    CALL_GUARD guard;
    // Acts as an opening for editing. The record is read only when both counts are 0; otherwise
    // the geometry already set is kept.
    if (openCount == 0 && editCount == 0) {
        setUpFromRecord();
        if (errorPending())
            return;
    }
    ++openCount;
    ++editCount;
}

void RASTER_FILE::softAcquire(int32_t)
{
    CALL_GUARD guard;
    // Unlike open and acquire, this reads the record again even when the store is already open.
    setUpFromRecord();
    if (errorPending())
        return;
    softAcquired = TRUE;
    ++openCount;
    ++editCount;
}

void RASTER_FILE::close(Boolean readOnly)
{
    if (openCount <= 0) {
        printWarning(W_CLOSE, "File is not open");
        return;
    }
    if (!readOnly) {
        if (editCount == 0)
            printWarning(W_CLOSE, "File is not open for editing");
        else
            --editCount;
    }
    --openCount;
    // The soft state ends with the last editor, even if readers remain. After open( TRUE ) and
    // softAcquire the counts are 2 and 1; close( FALSE ) leaves 1 and 0, and the flag is cleared
    // while the store is still open.
    if (openCount == 0 || editCount == 0)
        softAcquired = FALSE;
}

void RASTER_FILE::release()
{
    // Gives back the editing only. openCount is not lowered, so after acquire and release the
    // store still counts as open until a close( TRUE ).
    if (editCount > 0)
        --editCount;
    else
        printWarning("RASTER_FILE::release( )", "The raster file is not opened for editing");
}

void RASTER_FILE::rollback()
{
    // The store has no levels of its own to go back to, so this changes nothing and only warns
    // when it is not open.
    if (openCount == 0)
        printWarning("RASTER_FILE::rollback( )", "File is not open");
}

void RASTER_FILE::commit()
{
    uint32_t width = 0, height = 0;
    if (!bbox.isEmpty()) {
        // The box includes both its edges: left 0 and right 99 make 100 pixels, stored as 400 row
        // bytes at 4 bytes per pixel. An empty box stores 0 for both sizes.
        width = uint32_t(bbox.right - bbox.left + 1);
        height = uint32_t(bbox.bottom - bbox.top + 1);
    }
    putInt32(body, B_RECORD, int32_t(width * body[B_RASTER_FILE_BYTES_PER_PIXEL]));
    putInt32(body, B_RECORD + 4, int32_t(height));
}

void RASTER_FILE::freeStorage()
{
    CALL_GUARD guard;
    openCount = editCount = 0;
    PIX_STORE::freeStorage();
    softAcquired = FALSE;
    // The source and the picture are only forgotten, not deleted; they belong to others.
    srcStore = nullptr;
    picture = nullptr;
    PAGES *list = viewPageList();
    if (list != nullptr) {
        deletePages(list);
        if (errorPending())
            return;
        setRef(1, nullptr);
        delete list;
    }
}

// Resets the counts and the source as freeStorage does, but does not itself delete the page list.
void RASTER_FILE::clear()
{
    openCount = editCount = 0;
    PIX_STORE::clear();
    softAcquired = FALSE;
    srcStore = nullptr;
    picture = nullptr;
}

// A store has one origin for missing pages at a time, so setting a source store unbinds the
// picture, and setPicture does the reverse. Pages already made keep their pixels.
void RASTER_FILE::setSrcRasterFile(PIX_STORE *store)
{
    srcStore = store;
    picture = nullptr;
}

void RASTER_FILE::setPicture(STORE_PICTURE *picture_in)
{
    picture = picture_in;
    srcStore = nullptr;
}

// ---------------------------------------------------------------------------
// Copies

void RASTER_FILE::duplicate(OP_RASTER_MGR *, PIX_STORE *copy)
{
    CALL_GUARD guard;
    RASTER_RECORD record;
    record.read(body, B_RECORD);
    int32_t bpp = body[B_RASTER_FILE_BYTES_PER_PIXEL];
    // 0 means that no store was ever created here; the check also protects the divisions below.
    if (bpp <= 0) {
        reportError(ERR_PIX_STORE_NOT_SET, "store not set", "RASTER_FILE::duplicate( OP_RASTER_MGR *, PIX_STORE * )");
        return;
    }
    // Gives the copy the same shape but hands over no pixels. The record counts widths in bytes
    // and the call takes pixels, so 1200 row bytes at 4 bytes per pixel become 300.
    copy->createWithBackground(uint32_t(record.rowBytes / bpp), uint32_t(record.height), record.pixType,
                               record.resolution, nullptr, uint32_t(record.tileRowBytes / bpp),
                               uint32_t(record.tileHeight), 1, 0);
}

void RASTER_FILE::duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy)
{
    CALL_GUARD guard;
    static const char where[] = "RASTER_FILE::duplicate( OP_RASTER_MGR *, PIX_STORE ** )";
    // Without a manager the copy goes to a scratch store instead. *copy is set only when the copy
    // succeeded.
    if (mgr == nullptr) {
        duplicate(copy);
        return;
    }
    PIX_STORE *made = duplicateIntoRasterFile(mgr, where);
    if (errorPending())
        return;
    *copy = made;
}

void RASTER_FILE::duplicate(PIX_STORE **copy)
{
    readWhileOpen([&] { duplicateIntoScratch(copy, FALSE, "RASTER_FILE::duplicate( PIX_STORE ** )"); });
}

// Scratch work of a raster file goes to a native file of its own, listed
// among the session's temporary stores.
void RASTER_FILE::viewScratchStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    *store = nullptr;
    // *store stays null when no scratch manager can be had, so callers must test it.
    if (SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession("RASTER_FILE::viewScratchStore( PIX_STORE ** )"))
        manager->viewTmpStore(store, FALSE);
}

// ---------------------------------------------------------------------------
// Operations a raster file does not offer

void RASTER_FILE::transferModifiedPages(PAGES *) { invalid("RASTER_FILE::transferModifiedPages( PAGES * )"); }
// The calls from here to viewLatestModifiedPages only report an invalid call. They leave their
// output arguments unset, so a caller must test for the error before using them.
void RASTER_FILE::undo(PAGES **, Boolean *) { invalid("RASTER_FILE::undo( )"); }
void RASTER_FILE::redo(PAGES **, Boolean *) { invalid("RASTER_FILE::redo( )"); }
void RASTER_FILE::undoAll() { invalid("RASTER_FILE::undoAll( )"); }
void RASTER_FILE::redoAll() { invalid("RASTER_FILE::redoAll( )"); }
void RASTER_FILE::merge() { invalid("RASTER_FILE::merge( )"); }
void RASTER_FILE::refreshCache() { invalid("RASTER_FILE::refreshCache( )"); }
void RASTER_FILE::viewModifiedPages(PAGES **) { invalid("RASTER_FILE::viewModifiedPages( PAGES ** )"); }
void RASTER_FILE::viewAllPages(PAGES **) { invalid("RASTER_FILE::viewAllPages( PAGES ** )"); }
void RASTER_FILE::viewLatestModifiedPages(PAGES **) { invalid("RASTER_FILE::viewLatestModifiedPages( PAGES ** )"); }
TY_PATH RASTER_FILE::viewPathName() { return TY_PATH(""); }

void RASTER_FILE::changeTo(TY_PATH *) { invalid("RASTER_FILE::changeTo( vfsPath * )"); }

void RASTER_FILE::switchTo(TY_PATH *)
{
    CALL_GUARD guard;
    setUpFromRecord();
    if (errorPending())
        return;
    invalid("RASTER_FILE::switchTo( vfsPath * )");
}
