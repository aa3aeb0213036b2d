// A file of persistent objects on one checkpointed entity store.
//
// Every persistent object of the file is one entity of the store; the file
// hands objects out by id (building them through the object factory when
// they are not in memory), gives new objects their entities, writes the
// objects that changed and owns every object it has loaded.
//
// The entity operations the objects use go through the virtual forwarders
// below, so that a file can serve its entities from a store of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/sm_file.h"
#include "foundation/types.h"

class PERS_LINKED_LIST;
class PERS_OBJECT;
class PERS_OBJECT_TABLE;
class OP_RASTER_MGR;
class PAGE_CACHE;
class PAGE_CACHE_LIST;
class PIX_STORE;
class SM_FILE;
class TY_PATH;
typedef TY_PATH vfsPath;

// Codes of the file's own checks.
constexpr int32_t ERR_NOT_PERS_OBJECT_FILE = -5201;
constexpr int32_t ERR_PERS_FILE_VERSION = -5202;
// Bytes of the file's header at the start of the store's user area.
constexpr int32_t PERS_FILE_HEADER_SIZE = 20;

class PERS_OBJECT_FILE {
public:
    // A file over the store at the path (owned); neither created nor open.
    explicit PERS_OBJECT_FILE(const TY_PATH *path);
    // A second view of another file's store (shared, not owned), with lists
    // of its own; the caller sets its read version at once.
    explicit PERS_OBJECT_FILE(PERS_OBJECT_FILE *other);
    virtual ~PERS_OBJECT_FILE();
    PERS_OBJECT_FILE(const PERS_OBJECT_FILE &) = delete;
    PERS_OBJECT_FILE &operator=(const PERS_OBJECT_FILE &) = delete;

    // --- Transactions, levels and checkpoints
    virtual void undo(Boolean *moved_ptr = nullptr);
    virtual void redo(Boolean *moved_ptr = nullptr);
    virtual void undoAll();
    virtual void redoAll();
    virtual void viewOpRasterDirName(vfsPath **path_ptr);
    virtual void viewTmpStore(PIX_STORE **store_ptr);
    virtual void commit();
    virtual Boolean isAcquired() const { return acquisitions > 0 ? TRUE : FALSE; }
    virtual Boolean isEditAcquired() const { return editAcquisitions > 0 ? TRUE : FALSE; }
    virtual void viewThumbNail(PIX_STORE **store_ptr);
    virtual void setOverlay(Boolean is_overlay);
    virtual void softCommit();
    virtual void rollback();
    virtual void viewClipDataDir(int32_t id, char *dir);
    virtual void viewMaskDataDir(int32_t id, char *dir);
    virtual void unloadIfIdle();
    void softRollback();
    void merge();
    void shiftToCkpt(const char *name);
    void shiftToOpenVersion();
    void saveCheckpoint(const char *name, char *saved_name, Boolean *done_ptr);
    void setReadVersion(const char *name);
    Boolean isOpenVersion() const;
    void setLevelType(int32_t type);
    int32_t viewLevelType() const;
    // As unloadObjects, but a raster (type 212) hands its page cache, with
    // its levels and unsaved pages, to the file's list of parked caches.
    void unloadKeepingCaches();
    void flushAndUnload();

    // --- Page caches of rasters that are out of memory
    // Keeps a cache whose owner id names its raster until the raster is
    // loaded again; the file holds it until then.
    void parkPageCache(PAGE_CACHE *cache);
    // Hands out and forgets the parked cache of a raster.
    void takePageCache(int32_t raster_id, PAGE_CACHE **cache_ptr, Boolean *found_ptr);
    // The same; true when a cache was parked under the id.
    Boolean takeParkedPageCache(int32_t object_id, PAGE_CACHE **cache_ptr);
    int32_t viewParkedCacheCount() const;
    Boolean isOverlay();
    // The snapshot list of a picture file's root (slot 17); null for a file
    // whose root is not a picture root.
    void viewSnapshotList(PERS_LINKED_LIST **list_ptr);

    // --- The file
    // Creates the store with a user area of user_length + 20 bytes and
    // writes the file's header; the file is left acquired for editing.
    void create(int32_t user_length);
    // create, then the subclass's header (user_length bytes at user offset
    // 0) and the root the maker makes (null: out of memory, reported under
    // `where`), then a commit; the file is left acquired for editing.  A
    // failure leaves no file behind and the first error pending.
    void createWithRoot(int32_t user_length, const char *header, const std::function<PERS_OBJECT *()> &make_root,
                        const char *where);
    void _validate();
    void acquire(Boolean for_browsing_only);
    void release(Boolean for_browsing_only);
    void remove();
    void destroy();
    static Boolean isPersObjectFile(const TY_PATH *path);
    static void readFileBytes(int32_t offset, int32_t count, char *buffer, const TY_PATH *path);
    // The subclass's header data, after the file's own 20 bytes.
    void readUserData(int32_t offset, int32_t length, char *buffer);
    void writeUserData(int32_t offset, int32_t length, const char *buffer);
    SM_FILE *viewStore() const { return store; }
    int32_t viewReadVersion() const { return readVersion; }
    int32_t viewAcquisitions() const { return acquisitions; }
    int32_t viewEditAcquisitions() const { return editAcquisitions; }
    // A file other programs use too (the user's libraries) is saved in
    // turn: held for reading only, taken for writing at the first write to
    // it and given back by the save or rollback that ends the change.  A
    // file held for writing alone is read from then on, and given back at
    // its next save.
    void setSavedInTurn(Boolean saved_in_turn);
    Boolean isSavedInTurn() const { return savedInTurn; }
    Boolean isTakenForSave() const { return takenForSave; }

    // --- The root
    void viewRoot(PERS_OBJECT **object_ptr);
    void setRoot(PERS_OBJECT *object);
    // The object in the root's reference slot 1 (a library's contents).
    void viewRootRef1(PERS_OBJECT **object_ptr);
    Boolean isObjectPresent(int32_t object_id);

    // --- Objects
    // The object of an id: the loaded one, or one built from its entity.
    void viewObject(int32_t object_id, PERS_OBJECT **object_ptr);
    // Gives a new object its entity and puts it on the loaded list.
    void addObject(PERS_OBJECT *object);
    // Writes the object (giving it an entity first when it has none); new
    // objects it refers to join the file right after it.
    void storeObject(PERS_OBJECT *object);
    // Writes the object, then takes it out of memory; its entity stays.
    void unloadObject(PERS_OBJECT *object);
    void writeObject(PERS_OBJECT *object);
    // Writes every loaded object that changed.
    void flush();
    // Takes every loaded object out of memory without touching the store.
    void unloadObjects();
    // Makes the object of a stored type (the object factory).
    void constructPersObject(int32_t type, PERS_OBJECT **object_ptr, int32_t object_id,
                             int32_t reserved_size, int16_t tag);

    // The class number stored for a type, and the type of a class number
    // (-1 when none).
    void setIdPool(int32_t count, const int32_t *pool);
    int32_t viewClassNumber(int32_t type) const;
    int32_t viewTypeOfClass(int32_t class_number) const;

    // The layout table, null when the file has none.
    PERS_OBJECT_TABLE *viewLayoutTable() const { return layoutTable; }
    void setLayoutTable(PERS_OBJECT_TABLE *table) { layoutTable = table; }

    // The loaded-object list.
    void findObject(int32_t object_id, PERS_OBJECT **object_ptr, Boolean *is_found_ptr);
    void appendLoaded(PERS_OBJECT *object);
    void removeLoaded(PERS_OBJECT *object);
    int32_t viewLoadedCount() const { return int32_t(loaded.size()); }
    // Takes the objects after the first `count` of the list out of memory
    // without touching the store (what a failed load made).
    void dropLoadedAfter(size_t count);
    Boolean isLoaded(const PERS_OBJECT *object) const;

    // Every object being destroyed tells the unloads under way, which
    // then leave it to its owner.
    static void noteObjectGone(PERS_OBJECT *object);

    // The entity that holds this file's copy of a shared object (written
    // afresh, and made when the file has none): what a reference to the
    // object stores.  -1 after an error.
    int32_t storeSharedObject(PERS_OBJECT *object);
    // The entity last written for the shared object, -1 when none.
    int32_t viewSharedEntity(const PERS_OBJECT *object) const;

    // --- Entity forwarders, at the read version where they read.
    virtual void createEntity(int32_t class_number, int32_t size, int32_t extra_words,
                              int32_t reserved_size, int16_t tag, int32_t *entity_ptr);
    // Reads the entity's data into a buffer of `capacity` bytes; data that
    // would not fit are refused, never copied past the end.
    virtual void readEntity(int32_t entity, unsigned char *buffer, int32_t capacity);
    virtual void readReference(int32_t entity, int32_t index, int32_t *value_ptr);
    virtual void writeEntity(int32_t entity, const unsigned char *buffer);
    virtual void writeReference(int32_t entity, int32_t index, int32_t value);
    virtual void viewEntityShape(int32_t entity, int32_t *address_ptr, int32_t *size_ptr,
                                 int32_t *extra_words_ptr, int32_t *reserved_size_ptr, int16_t *tag_ptr);
    virtual void viewEntityType(int32_t entity, int32_t *class_number_ptr);
    // Gives an entity of the current version the data size and extra words
    // of its object's current layout, keeping its data and references.
    virtual void reshapeEntity(int32_t entity, int32_t size, int32_t extra_words);
    virtual void deleteObjectEntity(int32_t entity);

    // The raster manager of the file's objects; none in the base class.
    virtual void viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr);

protected:
    // A file with no store: a subclass serves the entities.
    PERS_OBJECT_FILE();

    // Writes the object when it changed; new objects it refers to get
    // entities and, with add_new, join the loaded list after the current
    // member.
    void _writeObject(PERS_OBJECT *object, Boolean add_new);

    typedef std::list<PERS_OBJECT *> LOADED_LIST;
    LOADED_LIST loaded;
    // The list's position: the current member, or end() for none.
    LOADED_LIST::iterator current;

    const int32_t *idPool = nullptr;
    int32_t idPoolCount = 0;
    int32_t readVersion = -1;
    int32_t editAcquisitions = 0;
    int32_t acquisitions = 0;
    SM_FILE *store = nullptr;
    Boolean ownsStore = FALSE;
    PERS_OBJECT_TABLE *layoutTable = nullptr;
    PAGE_CACHE_LIST *pageCaches = nullptr;
    // The entities of the shared objects stored in this file.
    std::unordered_map<const PERS_OBJECT *, int32_t> sharedEntities;

private:
    // Answers the store whether loaded objects changed since they were
    // last written (new objects show as changed references of the loaded
    // ones that lead to them).
    class UNWRITTEN_OBJECTS : public SM_FILE_WRITER {
    public:
        explicit UNWRITTEN_OBJECTS(PERS_OBJECT_FILE &owner) : file(owner) {}
        Boolean holdsUnwrittenChanges() override;

    private:
        PERS_OBJECT_FILE &file;
    };
    UNWRITTEN_OBJECTS unwritten{*this};
    // The body of commit, inside its commit group.
    void commitObjects();
    bool requireWritableStore(const char *where);
    void takeForWriting();
    void giveBackWriting();
    Boolean savedInTurn = FALSE;
    Boolean takenForSave = FALSE;
    // The objects never written that the loaded ones reach when an unload
    // starts; at its end, those that nobody freed meanwhile are freed.
    class UNSTORED_WATCH {
    public:
        explicit UNSTORED_WATCH(const PERS_OBJECT_FILE &file);
        ~UNSTORED_WATCH();
        UNSTORED_WATCH(const UNSTORED_WATCH &) = delete;
        UNSTORED_WATCH &operator=(const UNSTORED_WATCH &) = delete;
        void freeRest();
        // An object destroyed while unloads are under way leaves every
        // watch of this thread.
        static void noteGone(PERS_OBJECT *object);

    private:
        std::vector<PERS_OBJECT *> order;
        std::unordered_set<PERS_OBJECT *> pending;
        // The watch this one is nested in (watches live on the stack of the
        // unloads, innermost first).
        UNSTORED_WATCH *outer = nullptr;
        // The innermost watch of the unloads under way on this thread.  A
        // plain pointer, so that an unload run by a static object's
        // destructor at exit never finds it already destroyed.
        static thread_local UNSTORED_WATCH *innermost;
    };
    bool makePageCacheList(const char *where);
    bool requireStore(const char *where);
    // The read version as the store takes it.
    int32_t storeVersion() const { return readVersion; }
};
