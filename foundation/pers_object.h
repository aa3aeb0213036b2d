// The root of every stored class: a fixed-size record (the body) plus a row
// of references to other persistent objects.
//
// In a persistent object file an object is one entity of the entity store:
// its object id is the entity number, its references are the run's extra
// words (entity numbers, 0 for none) and its body follows them.  In memory
// the reference slots hold object pointers; the entity numbers live apart,
// in the saved reference ids, which remember what was last read or written
// so that only objects that really changed are written again.
//
// Subclasses address their fields by byte offset in the body buffer, the
// leading reserved word (never stored) included: the first stored byte is at
// offset 4.  Use the byte-field helpers for every access.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class PERS_OBJECT_FILE;
class OP_RASTER_MGR;
class PERS_OBJECT;

// The persistent arguments of a loading constructor: file, object id, type,
// body bytes B, reference bytes F, reserved size and tag.  New objects are
// made with no file and id -1.
struct ImplConstr {
    PERS_OBJECT_FILE *file = nullptr;
    int32_t objectId = -1;
    int32_t type = -1;
    int32_t bodyBytes = 4;
    int32_t refBytes = 4;
    int32_t reservedSize = -1;
    int16_t tag = -1;
};

// The persistent arguments of a new object (no file, id -1).
inline ImplConstr newPersArgs(int32_t type, int32_t body_bytes, int32_t ref_bytes,
                              int32_t reserved_size = -1, int16_t tag = -1)
{
    return ImplConstr{nullptr, -1, type, body_bytes, ref_bytes, reserved_size, tag};
}

// Codes of this module besides the library-wide ones.
constexpr int32_t ERR_NO_OBJECT_RECORD = -4303;   // "No record of the object exists"
constexpr int32_t ERR_DAMAGED_OBJECT = -4304;     // a stored object that cannot be what it claims
constexpr int32_t ERR_NEWER_FILE_FORMAT = -4305;  // a file written by a newer program

// The largest body and the most reference slots an object may have; stored
// shapes beyond them are damage, not data.
constexpr int32_t MAX_PERS_BODY_BYTES = 64 * 1024 * 1024;
constexpr int32_t MAX_PERS_REF_SLOTS = 1024 * 1024;
// An upgrade inserts fewer bytes than this into an old object's body.
constexpr int32_t MAX_PERS_INSERTED_BYTES = 65535;

// Marker of a stored reference that has not been loaded yet (a list link's
// next link).  Never dereferenced.
PERS_OBJECT *persRefNotLoaded();

// Whether a slot value names a real object (neither null nor the marker).
inline bool isPersObjectRef(const PERS_OBJECT *p) { return p != nullptr && p != persRefNotLoaded(); }

class PERS_OBJECT {
public:
    explicit PERS_OBJECT(const ImplConstr &args);
    virtual ~PERS_OBJECT();
    PERS_OBJECT(const PERS_OBJECT &) = delete;
    PERS_OBJECT &operator=(const PERS_OBJECT &) = delete;

    // Loads the referenced objects from the file (depth first); list links
    // leave their next link unloaded and pages their page body.
    virtual void loadReferences();
    // The number of slots the change test and noteStored look at.
    virtual int32_t viewRefCount() { return refCount; }
    // Called once the object's entity exists, with the data address of its
    // run (page number in the low 16 bits, word number in the high 16).
    virtual void noteLocation(int32_t data_address) {}
    // Called for every loaded object when its file commits.
    virtual void noteSaved(PERS_OBJECT_FILE *file) {}
    // Told the outcome of every change test (TRUE: the object differs from
    // what was last read or written; FALSE after a write).  Classes that
    // keep a dirty flag of their own follow it here.
    virtual void noteChangeState(Boolean is_changed) {}

    // Makes the object's entity in the file and takes its number as id.
    void attachTo(PERS_OBJECT_FILE *file, int32_t class_number);
    // Reads the object from its entity (body, then references).
    void readStored();

    // Slot k + 1: its value and whether it changed since the last read or
    // write.
    void viewRefChange(int32_t k, PERS_OBJECT **object_ptr, Boolean *is_changed_ptr);
    // The entity number a slot stands for now: the object's id, 0 for
    // none, the stored number for a reference not loaded yet.
    int32_t viewRefId(int32_t slot);
    void isModified(Boolean *is_modified_ptr);
    void noteStored();

    void viewPageBody();
    void storePageBody(PERS_OBJECT_FILE *file, PERS_OBJECT *page_body);
    void freePageBody();
    void reReadBody();

    void viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr);
    void setOwnOpRasterMgr(OP_RASTER_MGR *mgr) { ownOpRasterMgr = mgr; }

    void takeIdentity(PERS_OBJECT *other);
    void dropIdentity();

    // Stores this object and, depth first, every object it reaches through
    // loaded references; each object is stored once, so shared objects and
    // cycles are fine.
    void storeTree(PERS_OBJECT_FILE *file);

    // Access.
    int32_t viewObjectId() const { return objectId; }
    int32_t viewType() const { return type; }
    PERS_OBJECT_FILE *viewFile() const { return file; }
    int32_t viewBodyBytes() const { return storedBodyLength + 4; }
    int32_t viewStoredBodyLength() const { return storedBodyLength; }
    int32_t viewAllRefCount() const { return refCount; }
    int32_t viewReservedSize() const { return reservedSize; }
    int16_t viewTag() const { return tag; }
    unsigned char *viewBody() { return body; }
    const unsigned char *viewSavedBody() const { return savedBody; }
    int32_t viewSavedRefId(int32_t slot) const { return savedRefIds[slot - 1]; }
    // Reference slot k, 1 to the reference count.
    PERS_OBJECT *viewRef(int32_t slot) const { return refs[slot]; }
    void setRef(int32_t slot, PERS_OBJECT *object) { refs[slot] = object; }
    Boolean isUpgraded() const { return upgraded; }
    int32_t viewInsertedBodyBytes() const { return insertedBodyBytes; }
    int32_t viewInsertedRefCount() const { return insertedRefCount; }
    Boolean isUnloading() const { return unloading; }
    // A shared object (one for the whole process, referred to from objects
    // of any file) is never owned by a file: each file it is stored in
    // keeps a copy of it as an entity of its own, and unloading or closing
    // the file leaves the object itself alone.
    void markShared() { sharedObject = TRUE; }
    Boolean isShared() const { return sharedObject; }

    // Whether an object of this class exists at the address: a reference
    // slot may still hold an object that was deleted since it was set.
    static bool isLive(const PERS_OBJECT *object);

    // The file's side of unloading: the object leaves the file without its
    // entity being touched.
    void detachForUnload();
    // Loading of a slot's object left unloaded (a list link's next link):
    // reads the stored entity number of the slot and loads that object.
    void loadRefSlot(int32_t slot);

    // The process-wide entity table of a duplication pass (an import of
    // another file's objects).  It exists between begin and end; while it
    // does not, duplicate operations copy unconditionally.  The destination
    // is the file the copies are stored in, from which a copy known by its
    // entity number is loaded when the duplicate has no manager that names
    // the file (a shape's duplicate has none).
    static void beginEntityTable(int32_t entries, PERS_OBJECT_FILE *destination = nullptr);
    static void endEntityTable();
    static Boolean entityTableExists();
    static int32_t entityTableCount();
    static void addToEntityTable(int32_t source_key, PERS_OBJECT *copy);
    // A copy just made goes into the table while one exists; FALSE, with
    // the copy deleted, when that fails.
    static Boolean addNewCopyToEntityTable(int32_t source_key, PERS_OBJECT *copy);
    // Looks the key up.  Found: TRUE, and either the copy object (entity id
    // -1) or, after updateEntityTable, the copy's entity number in the
    // destination file (object null).  Not found, or key -1: FALSE and the
    // outs untouched.
    static Boolean viewEntityCopy(int32_t source_key, PERS_OBJECT **copy_ptr, int32_t *entity_id_ptr);
    static void updateEntityTable();
    // The copy made of an object earlier in this duplication pass: the copy
    // itself, or, once it has been stored, the object loaded from the file
    // of the destination manager.  FALSE when the pass has no entry for
    // the key, or after an error (reported under `where`).
    static Boolean viewEarlierCopy(int32_t source_key, OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr, const char *where);

protected:
    // The layout check of one class level (the upgrade of old objects):
    // level type, body bytes and reference slots of the class up to and
    // including this level.  Runs only for an object of a file with a
    // layout table, whose entity does not already have the current shape.
    void upgradeLevel(int32_t level_type, int32_t level_body_bytes, int32_t level_ref_slots);

    PERS_OBJECT_FILE *file = nullptr;
    int32_t storedBodyLength = 0;
    int32_t refCount = 0;
    unsigned char *body = nullptr;      // B + 3 bytes
    PERS_OBJECT **refs = nullptr;       // refCount + 1 slots, slot 0 reserved
    unsigned char *savedBody = nullptr; // B + 3 bytes
    int32_t *savedRefIds = nullptr;     // entry k - 1 for slot k
    Boolean unloading = FALSE;
    OP_RASTER_MGR *ownOpRasterMgr = nullptr;
    uint16_t insertedBodyBytes = 0;
    uint8_t insertedRefCount = 0;
    Boolean upgraded = FALSE;
    Boolean sharedObject = FALSE;
    int32_t reservedSize = -1;
    int16_t tag = -1;
    int32_t objectId = -1;
    int32_t type = -1;

private:
    friend class PERS_OBJECT_FILE;

    bool allocateBlocks();
    void freeBlocks();
    void constructionFailed();
    bool checkStoredShape(int32_t stored_size, int32_t stored_refs);
    bool viewStoredShape(int32_t *size, int32_t *extra);

    // The shape of the object's entity as last read or written: data size
    // and extra words; -1 while the object has no entity.
    int32_t entityDataSize = -1;
    int32_t entityExtraWords = -1;
    Boolean blocksFromPool = FALSE;
    // Bytes of the one block holding refs, saved ids, body and saved body.
    int32_t blockBytes = 0;
};
