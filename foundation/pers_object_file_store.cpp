// The persistent object file over its entity store: the file's header,
// opening and closing, the root, transactions, undo levels and versions.
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_holder.h"
#include "foundation/pers_object.h"
#include "foundation/pers_object_file.h"
#include "foundation/sm_file.h"
#include "foundation/snapshot_root.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file_group.h"

namespace {

// The text is 14 characters long and MAGIC_LENGTH leaves out its terminating zero, so the
// comparisons cover just the letters. In the stored header it fills bytes 0 to 13, bytes 14 and 15
// stay zero, and the format version follows at byte 16.
const char PERS_OBJECT_FILE_STORE_MAGIC[] = "PERSOBJECTFILE";
constexpr size_t MAGIC_LENGTH = 14;
// _validate() accepts this value alone, neither a lower nor a higher one, so raising it makes
// acquire() refuse the files written before.
constexpr int32_t FORMAT_VERSION = 1;
// The store's user area starts here in the disk file of a store at offset 0.
constexpr int32_t USER_AREA_OFFSET = 142;
// A picture root keeps its overlay flag in bit 0 of this body word.
constexpr int32_t OVERLAY_WORD = 100;
// The paged in-memory raster, whose pages live only in its page cache.
constexpr int32_t RASTER_TYPE = 212;
const char WHERE_OTHER_FILE[] = "PERS_OBJECT_FILE::PERS_OBJECT_FILE()";

// The raster behind an object of the raster type, null for anything else.
PAGE_CACHE_HOLDER *asRaster(PERS_OBJECT *object)
{
    // The type number is compared first, so the dynamic cast runs for objects of the raster type
    // alone. The object must not be null, as it is asked for its type at once.
    return object->viewType() == RASTER_TYPE ? dynamic_cast<PAGE_CACHE_HOLDER *>(object) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

PERS_OBJECT_FILE::PERS_OBJECT_FILE()
{
    CALL_GUARD guard;
    // current is a position in loaded, and end() means that it stands at no object.
    current = loaded.end();
    makePageCacheList(WHERE_OTHER_FILE);
}

// Makes the list that holds the page caches of unloaded rasters. On failure it reports the error,
// returns false and leaves pageCaches null, which the methods that use the list test for.
bool PERS_OBJECT_FILE::makePageCacheList(const char *where)
{
    pageCaches = new (std::nothrow) PAGE_CACHE_LIST();
    if (pageCaches != nullptr)
        return true;
    reportOutOfMemory(where);
    return false;
}

// Makes a file with a store of its own, which the destructor deletes. If a later step of the
// construction fails, the store is deleted here and both store and ownsStore are reset, so the
// destructor finds nothing to delete a second time.
PERS_OBJECT_FILE::PERS_OBJECT_FILE(const TY_PATH *path)
{
    CALL_GUARD guard;
    current = loaded.end();
    store = new (std::nothrow) SM_FILE(path);
    if (store == nullptr) {
        reportOutOfMemory("PERS_OBJECT_FILE::PERS_OBJECT_FILE( vchar * )");
        return;
    }
    ownsStore = TRUE;
    // The store is given the address of a member of this object. That holds up at the end of life
    // too, because the destructor deletes an owned store in its body, before the members are
    // destroyed.
    store->setWriter(&unwritten);
    if (!errorPending())
        makePageCacheList("PERS_OBJECT_FILE::PERS_OBJECT_FILE( vchar * )");
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete store;
        store = nullptr;
        ownsStore = FALSE;
    }
}

// Makes a second file object over the store of another one. The store is borrowed, so a file that
// owns it must outlive this one, while the loaded objects and parked page caches are separate for
// each. With a null argument the result is a file object that takes over no store.
PERS_OBJECT_FILE::PERS_OBJECT_FILE(PERS_OBJECT_FILE *other)
{
    CALL_GUARD guard;
    current = loaded.end();
    if (!makePageCacheList(WHERE_OTHER_FILE))
        return;
    if (other == nullptr)
        return;
    store = other->store;
    ownsStore = FALSE;
    idPool = other->idPool;
    idPoolCount = other->idPoolCount;
}

// Tears down in the order of dependence: the loaded objects go while the page cache list and the
// store still exist, then the parked caches, then the store. A borrowed store is just forgotten.
PERS_OBJECT_FILE::~PERS_OBJECT_FILE()
{
    CALL_GUARD guard;
    unloadObjects();
    // The parked caches go back to the cache manager, which drops those
    // that nobody else holds.
    if (pageCaches != nullptr) {
        pageCaches->releaseAll();
        delete pageCaches;
        pageCaches = nullptr;
    }
    if (ownsStore)
        delete store;
    store = nullptr;
}

// ---------------------------------------------------------------------------
// The file

void PERS_OBJECT_FILE::create(int32_t user_length)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::create( )"))
        return;
    // The header is in the store's first commit, so that no cut leaves a
    // store that is not a file of objects.
    char header[PERS_FILE_HEADER_SIZE] = {};
    // The buffer starts zeroed, so the header bytes that neither the magic text nor the version
    // fills are stored as zeros.
    std::memcpy(header, PERS_OBJECT_FILE_STORE_MAGIC, MAGIC_LENGTH);
    putInt32(reinterpret_cast<unsigned char *>(header), 16, FORMAT_VERSION);
    // The user area holds the file's own header first and the caller's user_length bytes after it,
    // so its size is the sum of both. readUserData() and writeUserData() shift their offsets by
    // the same amount.
    store->create(user_length + PERS_FILE_HEADER_SIZE, PERS_FILE_HEADER_SIZE, header);
    if (errorPending())
        return;
    // A newly created file counts as acquired once for editing, so a single release(FALSE) brings
    // both counts back to zero.
    acquisitions = 1;
    editAcquisitions = 1;
}

// Creates a file complete with user data and root, or destroys it again. header must supply
// user_length bytes, and make_root must return an object made with new, whose ownership passes to
// this method. A null root is reported as out of memory under the caller's where text.
void PERS_OBJECT_FILE::createWithRoot(int32_t user_length, const char *header,
                                      const std::function<PERS_OBJECT *()> &make_root, const char *where)
{
    CALL_GUARD guard;
    create(user_length);
    if (errorPending())
        return;
    writeUserData(0, user_length, header);
    if (!errorPending()) {
        PERS_OBJECT *root = make_root();
        if (root == nullptr) {
            reportOutOfMemory(where);
        } else if (errorPending()) {
            // Until addObject() has succeeded the root belongs to nobody else, so each failure up
            // to that point must delete it here. After that it is no longer deleted here, even if
            // setRoot() or commit() fails.
            NESTED_LEVEL cleanup;
            delete root;
        } else {
            addObject(root);
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                delete root;
            } else {
                setRoot(root);
                if (!errorPending())
                    commit();
            }
        }
    }
    // Reached by each failure after create() succeeded. If create() itself fails, the method has
    // already returned and destroy() is not called.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        destroy();
    }
}

// Checks the header that create() wrote. The store must already be open, which is why acquire()
// calls this after opening it.
void PERS_OBJECT_FILE::_validate()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::_validate( )"))
        return;
    char header[PERS_FILE_HEADER_SIZE] = {};
    store->readUserHeader(0, PERS_FILE_HEADER_SIZE, header);
    if (errorPending())
        return;
    // The magic text is checked before the version, so that a store of some other kind is reported
    // as not being an object file and its bytes are not read as a version number.
    if (std::memcmp(header, PERS_OBJECT_FILE_STORE_MAGIC, MAGIC_LENGTH) != 0) {
        reportError(ERR_NOT_PERS_OBJECT_FILE, "The file  is not a pers object file", "PERS_OBJECT_FILE::_validate( )");
        return;
    }
    if (getInt32(reinterpret_cast<unsigned char *>(header), 16) != FORMAT_VERSION)
        reportError(ERR_PERS_FILE_VERSION, "The version of the file  is not a valid one",
                    "PERS_OBJECT_FILE::_validate( )");
}

// Opens the store, checks the header and then counts the acquisition. acquisitions counts both
// kinds and editAcquisitions just those for editing: acquire(TRUE) followed by acquire(FALSE) on
// an unacquired file gives 2 and 1.
void PERS_OBJECT_FILE::acquire(Boolean for_browsing_only)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::acquire( Boolean )"))
        return;
    store->open(for_browsing_only);
    if (errorPending())
        return;
    _validate();
    if (errorPending()) {
        // The open must be undone with the same flag it was made with. The counts have not been
        // raised yet, so a refused file leaves them as they were.
        NESTED_LEVEL cleanup;
        store->close(for_browsing_only);
        return;
    }
    ++acquisitions;
    if (!for_browsing_only)
        ++editAcquisitions;
}

// The last release frees every loaded object, without touching the file,
// before the store closes.
void PERS_OBJECT_FILE::release(Boolean for_browsing_only)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::release( Boolean )"))
        return;
    // The counts still include the acquisition being given up, hence the comparison with 1. With
    // counts 2 and 1 the objects stay loaded; with 1 and 1, or 1 and 0, they go.
    if (acquisitions <= 1 && editAcquisitions <= 1)
        unloadObjects();
    store->close(for_browsing_only);
    // Neither count falls below zero, even if release() is called more often than acquire().
    if (acquisitions > 0)
        --acquisitions;
    if (!for_browsing_only && editAcquisitions > 0)
        --editAcquisitions;
    // The mark that a save took the file ends with the last editing acquisition. commit() reads it
    // to learn whether its flush had anything to write.
    if (editAcquisitions == 0)
        takenForSave = FALSE;
}

// The loaded objects go before the store removes its file, and both counts drop to zero at once,
// however many acquisitions were outstanding.
void PERS_OBJECT_FILE::remove()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::remove( )"))
        return;
    unloadObjects();
    store->remove();
    acquisitions = 0;
    editAcquisitions = 0;
}

// Follows the same order as remove(): objects first, then the store, then the counts.
// createWithRoot() relies on it to clear away a file it could not finish.
void PERS_OBJECT_FILE::destroy()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::destroy( )"))
        return;
    unloadObjects();
    store->destroy();
    acquisitions = 0;
    editAcquisitions = 0;
}

Boolean PERS_OBJECT_FILE::isPersObjectFile(const TY_PATH *path)
{
    CALL_GUARD guard;
    if (!SM_FILE::isStoreFile(path))
        return FALSE;
    char header[PERS_FILE_HEADER_SIZE] = {};
    // The header is read straight from the disk file, without opening a store or touching a member
    // of this class. The fixed offset fits a store that begins at offset 0 of its file.
    SM_FILE::readFileBytes(USER_AREA_OFFSET, PERS_FILE_HEADER_SIZE, header, path);
    if (errorPending())
        return FALSE;
    // Just the magic text is compared. A file with another format version still gives TRUE here,
    // although acquire() refuses it.
    return std::memcmp(header, PERS_OBJECT_FILE_STORE_MAGIC, MAGIC_LENGTH) == 0 ? TRUE : FALSE;
}

void PERS_OBJECT_FILE::readFileBytes(int32_t offset, int32_t count, char *buffer, const TY_PATH *path)
{
    CALL_GUARD guard;
    SM_FILE::readFileBytes(offset, count, buffer, path);
}

void PERS_OBJECT_FILE::readUserData(int32_t offset, int32_t length, char *buffer)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::readUserData( )"))
        return;
    // Callers count offsets from the end of the file's own header: offset 10 reads from
    // PERS_FILE_HEADER_SIZE + 10 in the store's user area.
    store->readUserHeader(offset + PERS_FILE_HEADER_SIZE, length, buffer);
}

void PERS_OBJECT_FILE::writeUserData(int32_t offset, int32_t length, const char *buffer)
{
    CALL_GUARD guard;
    if (!requireWritableStore("PERS_OBJECT_FILE::writeUserData( )"))
        return;
    // The shift must match the one in readUserData(). Without it a write at offset 0 would replace
    // the magic text and _validate() would refuse the file.
    store->writeUserHeader(offset + PERS_FILE_HEADER_SIZE, length, buffer);
}

// ---------------------------------------------------------------------------
// The root

void PERS_OBJECT_FILE::viewRoot(PERS_OBJECT **object_ptr)
{
    CALL_GUARD guard;
    *object_ptr = nullptr;
    if (!requireStore("PERS_OBJECT_FILE::viewRoot( )"))
        return;
    int32_t id = 0;
    store->readRootReference(&id);
    if (errorPending())
        return;
    // Object ids of stored roots are positive. Zero, which is also the starting value, and
    // negative numbers mean that no root has been set, and that is an error here, not just a null
    // result.
    if (id <= 0) {
        reportError(ERR_NO_OBJECT_RECORD, "No record of the object exists", "PERS_OBJECT_FILE::viewRoot( )");
        return;
    }
    viewObject(id, object_ptr);
}

void PERS_OBJECT_FILE::setRoot(PERS_OBJECT *object)
{
    CALL_GUARD guard;
    if (!requireWritableStore("PERS_OBJECT_FILE::setRoot( )"))
        return;
    // The store records the root by its object id, so an object that belongs to no file yet is
    // attached to this one before its id is read.
    if (object->viewFile() == nullptr) {
        object->attachTo(this, viewClassNumber(object->viewType()));
        if (errorPending())
            return;
    }
    store->writeRootReference(object->viewObjectId());
}

// Gives the object that the root's reference 1 points to. A root without references is an error,
// but a reference that isPersObjectRef() rejects yields null with no error, so callers must test
// for both.
void PERS_OBJECT_FILE::viewRootRef1(PERS_OBJECT **object_ptr)
{
    CALL_GUARD guard;
    *object_ptr = nullptr;
    PERS_OBJECT *root = nullptr;
    viewRoot(&root);
    if (errorPending())
        return;
    if (root == nullptr || root->viewAllRefCount() < 1) {
        reportError(ERR_NO_OBJECT_RECORD, "No record of the object exists", "PERS_OBJECT_FILE::viewRootRef1( )");
        return;
    }
    PERS_OBJECT *first = root->viewRef(1);
    *object_ptr = isPersObjectRef(first) ? first : nullptr;
}

Boolean PERS_OBJECT_FILE::isObjectPresent(int32_t object_id)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::isObjectPresent( )"))
        return FALSE;
    // Stays FALSE unless the store sets it. The version that the store also delivers is not passed
    // on.
    Boolean present = FALSE;
    int32_t version = 0;
    store->isEntityPresent(object_id, storeVersion(), &present, &version);
    return present;
}

// ---------------------------------------------------------------------------
// Transactions

// The objects are committed, then what saving them changed (a raster
// places its pixel block, records its pages): two commits of the store and
// those of the rasters' own sub-files, made one by a commit group on the
// disk file, so that a failure or a cut anywhere leaves the last save or
// this one whole, never the objects without what their saving changed.
// Inside a caller's group (a picture's save) this one joins it.
void PERS_OBJECT_FILE::commit()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::commit( )"))
        return;
    if (savedInTurn && editAcquisitions == 0) {
        // Nothing written yet: only changed objects still in memory can
        // make a save, and writing them takes the file.
        flush();
        // If takenForSave is still clear after the flush, no changed object needed writing. The
        // method then ends without opening a commit group.
        if (errorPending() || !takenForSave)
            return;
    }
    {
        // The inner block ends the group's life before the write access is given back below. The
        // group is committed just when both store commits in commitObjects() went through.
        V787_COMMIT_GROUP group(store->viewPath());
        commitObjects();
        if (!errorPending())
            group.commit();
    }
    // A failed save keeps the write lock with the changes it did not save.
    if (!errorPending())
        giveBackWriting();
}

// Must run inside the commit group that commit() opens, since it commits the store twice. The
// flush comes first so that the first commit includes the objects changed in memory; noteSaved()
// follows it, and the second commit stores what those calls changed.
void PERS_OBJECT_FILE::commitObjects()
{
    CALL_GUARD guard;
    flush();
    if (errorPending())
        return;
    store->commit();
    if (errorPending())
        return;
    LOADED_LIST::iterator saved = current;
    for (LOADED_LIST::iterator it = loaded.begin(); it != loaded.end(); ++it) {
        // current follows the loop while each object is told of its save, and goes back to its
        // earlier position once all have been told.
        current = it;
        (*it)->noteSaved(this);
        if (errorPending())
            return;
    }
    current = saved;
    store->commit();
}

// Closes one undo step in three places: the store, the loaded rasters and the parked page caches.
// They must close their steps together, because undo() and redo() later move the caches and the
// store side by side.
void PERS_OBJECT_FILE::softCommit()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::softCommit( )"))
        return;
    store->softCommit();
    if (errorPending())
        return;
    LOADED_LIST::iterator saved = current;
    for (PERS_OBJECT *object : loaded) {
        PAGE_CACHE_HOLDER *raster = asRaster(object);
        if (raster == nullptr)
            continue;
        raster->softCommit();
        if (errorPending())
            return;
    }
    current = saved;
    // A parked cache holds the only copy of its raster's pixels: its step
    // closes with the file's, and it stays parked for the raster's next
    // load.
    if (pageCaches == nullptr)
        return;
    PAGE_CACHE *cache = nullptr;
    Boolean more = FALSE;
    for (pageCaches->viewFirst(&cache, &more); more; pageCaches->viewNext(&cache, &more)) {
        cache->softCommitDroppingOldest();
        if (errorPending())
            return;
    }
}

void PERS_OBJECT_FILE::rollback()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::rollback(  )"))
        return;
    // A missing editing acquisition brings just a warning, and the rollback goes on.
    if (editAcquisitions == 0)
        printWarning("PERS_OBJECT_FILE::rollback(  )", "The file is not acquired");
    store->rollback();
    if (errorPending())
        return;
    // The objects in memory may hold the changes given up, so they are dropped after the store has
    // rolled back. If the store fails, the method returns earlier and they stay loaded.
    unloadObjects();
    giveBackWriting();
}

void PERS_OBJECT_FILE::softRollback()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::softRollback( )"))
        return;
    unloadKeepingCaches();
    store->softRollback();
}

// Takes the store and the raster caches back one step. Unloading comes first because it parks the
// caches of loaded rasters, so that undoEach() reaches them as well; otherwise their pixels would
// stay a step ahead of the store. The store moves last, and not at all if a cache fails.
// *moved_ptr is left to the store.
void PERS_OBJECT_FILE::undo(Boolean *moved_ptr)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::undo( Boolean * )"))
        return;
    unloadKeepingCaches();
    if (errorPending())
        return;
    if (pageCaches != nullptr)
        pageCaches->undoEach();
    if (errorPending())
        return;
    store->undo(moved_ptr);
}

// The counterpart of undo(), and it needs the same order: park the caches by unloading, move them
// forward, then move the store.
void PERS_OBJECT_FILE::redo(Boolean *moved_ptr)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::redo( Boolean * )"))
        return;
    unloadKeepingCaches();
    if (errorPending())
        return;
    if (pageCaches != nullptr)
        pageCaches->redoEach();
    if (errorPending())
        return;
    store->redo(moved_ptr);
}

// Keeps the order of undo() but goes back over all steps, and does not tell the caller whether
// anything moved.
void PERS_OBJECT_FILE::undoAll()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::undoAll( )"))
        return;
    unloadKeepingCaches();
    if (errorPending())
        return;
    if (pageCaches != nullptr)
        pageCaches->undoAllEach();
    if (errorPending())
        return;
    store->undoAll();
}

void PERS_OBJECT_FILE::redoAll()
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::redoAll( )"))
        return;
    unloadKeepingCaches();
    if (errorPending())
        return;
    if (pageCaches != nullptr)
        pageCaches->redoAllEach();
    if (errorPending())
        return;
    store->redoAll();
}

void PERS_OBJECT_FILE::merge()
{
    CALL_GUARD guard;
    if (requireStore("PERS_OBJECT_FILE::merge( )"))
        store->merge();
}

void PERS_OBJECT_FILE::shiftToCkpt(const char *name)
{
    CALL_GUARD guard;
    if (requireStore("PERS_OBJECT_FILE::shiftToCkpt( )"))
        store->shiftToCkpt(name);
}

void PERS_OBJECT_FILE::shiftToOpenVersion()
{
    CALL_GUARD guard;
    if (requireStore("PERS_OBJECT_FILE::shiftToOpenVersion( )"))
        store->shiftToOpenVersion();
}

// Without a store neither saved_name nor *done_ptr is written here, so a caller must check for an
// error before using them.
void PERS_OBJECT_FILE::saveCheckpoint(const char *name, char *saved_name, Boolean *done_ptr)
{
    CALL_GUARD guard;
    if (requireStore("PERS_OBJECT_FILE::saveCheckpoint( )"))
        store->saveCheckpoint(name, saved_name, done_ptr);
}

void PERS_OBJECT_FILE::setReadVersion(const char *name)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::setReadVersion( )"))
        return;
    // The version is looked up into a local variable, so a failed lookup leaves readVersion
    // unchanged.
    int32_t version = -1;
    store->viewCkptVersion(name, &version);
    if (errorPending())
        return;
    readVersion = version;
}

// TRUE while the store stands at its working version. A file without a store, or with a closed
// one, gives FALSE without reporting an error, and the versions are asked for just when the store
// is open.
Boolean PERS_OBJECT_FILE::isOpenVersion() const
{
    return store != nullptr && store->isOpen() && store->viewCurrentVersion() == store->viewWorkingVersion()
               ? TRUE
               : FALSE;
}

void PERS_OBJECT_FILE::setLevelType(int32_t level_type)
{
    CALL_GUARD guard;
    if (requireStore("PERS_OBJECT_FILE::setLevelType( )"))
        store->setLevelType(level_type);
}

int32_t PERS_OBJECT_FILE::viewLevelType() const
{
    return store != nullptr ? store->viewLevelType() : 0;
}

// Deletes each loaded object but saves the page caches of the rasters in pageCaches. Changes are
// not written here; flushAndUnload() does that beforehand. The loop takes the front object anew on
// each pass, so it holds no list position while an object is being deleted.
void PERS_OBJECT_FILE::unloadKeepingCaches()
{
    CALL_GUARD guard;
    UNSTORED_WATCH unstored(*this);
    while (!loaded.empty()) {
        PERS_OBJECT *object = loaded.front();
        PAGE_CACHE_HOLDER *raster = asRaster(object);
        if (raster != nullptr && pageCaches != nullptr) {
            PAGE_CACHE *cache = nullptr;
            raster->detachPageCache(&cache);
            if (cache != nullptr) {
                // The cache is marked with its raster's object id while the raster still exists.
                // When raster 57 is unloaded its cache is parked under owner id 57, and
                // takePageCache(57) finds it again on the next load.
                cache->setOwnerId(object->viewObjectId());
                pageCaches->addAtEnd(cache);
            }
        }
        // The object leaves the list before it is detached and deleted, so the list does not hold
        // a pointer to a deleted object.
        loaded.pop_front();
        object->detachForUnload();
        delete object;
    }
    current = loaded.end();
    unstored.freeRest();
}

// The cache must already carry its raster's owner id, because this method does not set one and
// takePageCache() searches by it. With a null cache or no list, nothing happens.
void PERS_OBJECT_FILE::parkPageCache(PAGE_CACHE *cache)
{
    CALL_GUARD guard;
    if (cache == nullptr || pageCaches == nullptr)
        return;
    pageCaches->addAtEnd(cache);
}

void PERS_OBJECT_FILE::takePageCache(int32_t raster_id, PAGE_CACHE **cache_ptr, Boolean *found_ptr)
{
    CALL_GUARD guard;
    *cache_ptr = nullptr;
    *found_ptr = FALSE;
    if (pageCaches == nullptr)
        return;
    pageCaches->findByOwnerId(raster_id, cache_ptr, found_ptr);
    if (errorPending() || !*found_ptr)
        return;
    // A cache that is found leaves the list, so it passes to the caller and later undo steps no
    // longer reach it through pageCaches.
    pageCaches->removeMember(*cache_ptr);
}

Boolean PERS_OBJECT_FILE::takeParkedPageCache(int32_t object_id, PAGE_CACHE **cache_ptr)
{
    Boolean found = FALSE;
    takePageCache(object_id, cache_ptr, &found);
    return found;
}

int32_t PERS_OBJECT_FILE::viewParkedCacheCount() const
{
    return pageCaches != nullptr ? int32_t(pageCaches->viewCount()) : 0;
}

void PERS_OBJECT_FILE::flushAndUnload()
{
    CALL_GUARD guard;
    flush();
    // If the flush fails, the objects stay loaded, since they may hold the only copy of changes
    // not yet written.
    if (errorPending())
        return;
    unloadKeepingCaches();
}

void PERS_OBJECT_FILE::unloadIfIdle()
{
    CALL_GUARD guard;
    // While an acquisition is outstanding this does nothing, and the unloading is left to the last
    // release().
    if (acquisitions == 0 && editAcquisitions == 0)
        unloadObjects();
}

// ---------------------------------------------------------------------------
// Picture files

Boolean PERS_OBJECT_FILE::isOverlay()
{
    CALL_GUARD guard;
    PERS_OBJECT *root = nullptr;
    viewRoot(&root);
    // The flag word takes bytes 100 to 103, so a root body shorter than 104 bytes has none and
    // counts as no overlay. FALSE also covers a root that could not be read.
    if (errorPending() || root == nullptr || root->viewBodyBytes() < OVERLAY_WORD + 4)
        return FALSE;
    return (getU32(root->viewBody(), OVERLAY_WORD) & 1u) != 0 ? TRUE : FALSE;
}

// Sets the flag only while it is clear; pictures refuse the change
// themselves.
void PERS_OBJECT_FILE::setOverlay(Boolean is_overlay)
{
    CALL_GUARD guard;
    PERS_OBJECT *root = nullptr;
    viewRoot(&root);
    if (errorPending() || root == nullptr || root->viewBodyBytes() < OVERLAY_WORD + 4)
        return;
    uint32_t word = getU32(root->viewBody(), OVERLAY_WORD);
    if ((word & 1u) != 0)
        return;
    // The other 31 bits are kept: a word of 6 becomes 7 when the flag is set. With is_overlay
    // FALSE the word goes back unchanged, as bit 0 is known to be clear here.
    putU32(root->viewBody(), OVERLAY_WORD, word | (is_overlay ? 1u : 0u));
}

// ---------------------------------------------------------------------------
// Operations of the kinds of file that have them

void PERS_OBJECT_FILE::viewOpRasterDirName(vfsPath **)
{
    CALL_GUARD guard;
    // Here and in the four methods below, the output argument is left untouched, so callers must
    // look at the error and not at the pointer or buffer they passed in.
    reportInvalidInvocation("PERS_OBJECT_FILE::viewOpRasterDirName( vfsPath ** )");
}

void PERS_OBJECT_FILE::viewTmpStore(PIX_STORE **)
{
    CALL_GUARD guard;
    reportInvalidInvocation("PERS_OBJECT_FILE::viewTmpStore( PIX_STORE ** )");
}

void PERS_OBJECT_FILE::viewThumbNail(PIX_STORE **)
{
    CALL_GUARD guard;
    reportInvalidInvocation("PERS_OBJECT_FILE::viewThumbNail( PIX_STORE** )");
}

void PERS_OBJECT_FILE::viewClipDataDir(int32_t, char *)
{
    CALL_GUARD guard;
    reportInvalidInvocation("PERS_OBJECT_FILE::viewClipDataDir( long, char * )");
}

void PERS_OBJECT_FILE::viewMaskDataDir(int32_t, char *)
{
    CALL_GUARD guard;
    reportInvalidInvocation("PERS_OBJECT_FILE::viewMaskDataDir( long, char * )");
}

void PERS_OBJECT_FILE::viewSnapshotList(PERS_LINKED_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    PERS_OBJECT *root = nullptr;
    viewRoot(&root);
    if (errorPending())
        return;
    // The cast gives null for a root of another class. The list then stays null with no error,
    // which tells the caller that this file has no snapshot list.
    const SNAPSHOT_ROOT *picture_root = dynamic_cast<const SNAPSHOT_ROOT *>(root);
    if (picture_root != nullptr)
        picture_root->viewSnapshotList(list_ptr);
}
