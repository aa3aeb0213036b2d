#include "foundation/pers_object.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "foundation/address_set.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page_pool.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_object_table.h"
#include "foundation/op_raster_mgr.h"

namespace {

const char WHERE_PERS_OBJECT_CONSTRUCTOR[] = "PERS_OBJECT::PERS_OBJECT()";
const char MSG_NO_RECORD[] = "No record of the object exists";
const char MSG_DAMAGED[] = "The stored object is damaged";

// Objects load the objects they refer to depth first; a damaged or hostile
// file could chain references deep enough to exhaust the stack.
constexpr int32_t MAX_LOAD_DEPTH = 1000;
int32_t loadDepth = 0;

unsigned char notLoadedMarker;

// One entry of the entity table.  The copy is an object pointer while the
// mark is 1 and an entity number of the destination file once it is 0; the
// two are kept in separate fields.
struct ENTITY_TABLE_ENTRY {
    Boolean mark;
    int32_t sourceKey;
    PERS_OBJECT *copyObject;
    int32_t copyId;
};

// Every object from the start of its construction to the end of its
// destruction.  Never destroyed: objects held by statics may go after it
// at exit.  Objects are made and freed on worker threads too.
struct LIVE_OBJECTS {
    std::mutex lock;
    ADDRESS_SET set;
};

LIVE_OBJECTS &liveObjects()
{
    static LIVE_OBJECTS *live = new LIVE_OBJECTS();
    return *live;
}

std::vector<ENTITY_TABLE_ENTRY> *entityTable = nullptr;
int32_t entityCount = 0;
PERS_OBJECT_FILE *entityTableDestination = nullptr;

} // namespace

PERS_OBJECT *persRefNotLoaded()
{
    return reinterpret_cast<PERS_OBJECT *>(&notLoadedMarker);
}

// ---------------------------------------------------------------------------
// Construction and destruction

PERS_OBJECT::PERS_OBJECT(const ImplConstr &args)
{
    CALL_GUARD guard;
    {
        LIVE_OBJECTS &live = liveObjects();
        std::lock_guard<std::mutex> hold(live.lock);
        live.set.insert(this);
    }
    objectId = -1;
    type = -1;
    if (errorPending()) {
        constructionFailed();
        return;
    }
    reservedSize = args.reservedSize;
    type = args.type;
    tag = args.tag;
    if (args.bodyBytes < 4 || args.bodyBytes > MAX_PERS_BODY_BYTES || args.refBytes < 4 ||
        args.refBytes % 4 != 0 || args.refBytes / 4 - 1 > MAX_PERS_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED, WHERE_PERS_OBJECT_CONSTRUCTOR);
        constructionFailed();
        return;
    }
    storedBodyLength = args.bodyBytes - 4;
    refCount = args.refBytes / 4 - 1;

    // The stored shape is checked before anything is allocated, so that a
    // damaged entity header cannot make the object ask for a huge buffer.
    if (args.file != nullptr && args.objectId >= 0) {
        int32_t address, size, extra, reserved;
        int16_t stored_tag;
        args.file->viewEntityShape(args.objectId, &address, &size, &extra, &reserved, &stored_tag);
        if (errorPending() || !checkStoredShape(size, extra)) {
            constructionFailed();
            return;
        }
    }

    if (!allocateBlocks()) {
        if (!errorPending())
            reportOutOfMemory(WHERE_PERS_OBJECT_CONSTRUCTOR);
        constructionFailed();
        return;
    }
    file = args.file;
    objectId = args.objectId;
    if (file != nullptr) {
        // On the list before anything is read, so that references back to
        // this object found while loading resolve to it.
        file->appendLoaded(this);
        if (errorPending()) {
            constructionFailed();
            return;
        }
    }
    if (objectId >= 0) {
        readStored();
        if (errorPending()) {
            constructionFailed();
            return;
        }
    }
}

PERS_OBJECT::~PERS_OBJECT()
{
    CALL_GUARD guard;
    {
        LIVE_OBJECTS &live = liveObjects();
        std::lock_guard<std::mutex> hold(live.lock);
        live.set.erase(this);
    }
    PERS_OBJECT_FILE::noteObjectGone(this);
    freeBlocks();
    if (file != nullptr) {
        // Deleting an object of a file deletes its entity too.  A deletion
        // while an error is pending is clean-up and must not disturb it.
        PERS_OBJECT_FILE *owner = file;
        file = nullptr;
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            owner->removeLoaded(this);
            owner->deleteObjectEntity(objectId);
        } else {
            owner->removeLoaded(this);
            owner->deleteObjectEntity(objectId);
        }
    }
}

bool PERS_OBJECT::isLive(const PERS_OBJECT *object)
{
    if (!isPersObjectRef(object))
        return false;
    LIVE_OBJECTS &live = liveObjects();
    std::lock_guard<std::mutex> hold(live.lock);
    return live.set.contains(object);
}

// The body, its saved copy, the reference slots and the saved ids share
// one block: shapes made by the thousand (a page of glyphs) pay for one
// allocation each instead of four.
namespace {

constexpr size_t BLOCK_ALIGN = 16;

size_t alignedBlock(size_t n) { return (n + BLOCK_ALIGN - 1) & ~(BLOCK_ALIGN - 1); }

} // namespace

bool PERS_OBJECT::allocateBlocks()
{
    const size_t body_size = alignedBlock(size_t(storedBodyLength) + 4 + 3);
    const size_t refs_size = alignedBlock((size_t(refCount) + 1) * sizeof(PERS_OBJECT *));
    const size_t ids_size = alignedBlock((size_t(refCount) + 1) * sizeof(int32_t));
    const size_t total = refs_size + ids_size + 2 * body_size;
    if (total > size_t(INT32_MAX))
        return false;
    void *block = nullptr;
    PAGE_POOL *pool = PAGE_POOL::viewSessionPool();
    blocksFromPool = pool != nullptr;
    if (pool != nullptr) {
        pool->allocate(&block, int32_t(total), 0, FALSE);
        if (errorPending())
            block = nullptr;
    } else {
        block = new (std::nothrow) unsigned char[total];
    }
    if (block == nullptr)
        return false;
    std::memset(block, 0, total);
    unsigned char *at = static_cast<unsigned char *>(block);
    blockBytes = int32_t(total);
    refs = reinterpret_cast<PERS_OBJECT **>(at);
    savedRefIds = reinterpret_cast<int32_t *>(at + refs_size);
    body = at + refs_size + ids_size;
    savedBody = body + body_size;
    return true;
}

// The block goes back where it came from.  The pool gives out blocks of the
// global array allocator, so a block outliving its session's pool is freed
// directly (only the byte count of a pool that is gone is lost).
void PERS_OBJECT::freeBlocks()
{
    void *block = refs;
    PAGE_POOL *pool = blocksFromPool ? PAGE_POOL::viewSessionPool() : nullptr;
    if (block != nullptr) {
        if (pool != nullptr)
            pool->deallocate(block, blockBytes, 0);
        else
            delete[] static_cast<unsigned char *>(block);
    }
    blockBytes = 0;
    body = nullptr;
    refs = nullptr;
    savedRefIds = nullptr;
    savedBody = nullptr;
}

// The failure path of the constructor: buffers back, off the file's list,
// the whole object cleared, id and type -2.  The caller keeps seeing the
// pending error.
void PERS_OBJECT::constructionFailed()
{
    NESTED_LEVEL cleanup;
    freeBlocks();
    if (file != nullptr)
        file->removeLoaded(this);
    file = nullptr;
    storedBodyLength = 0;
    refCount = 0;
    unloading = FALSE;
    ownOpRasterMgr = nullptr;
    insertedBodyBytes = 0;
    insertedRefCount = 0;
    upgraded = FALSE;
    reservedSize = 0;
    tag = 0;
    entityDataSize = -1;
    entityExtraWords = -1;
    objectId = -2;
    type = -2;
}

// A stored body longer than the class's, or more stored slots than it has,
// cannot be read into the object: that is a file from a newer program
// without a layout table, or damage.  A stored shape far shorter than the
// class's cannot come from an older layout either.
bool PERS_OBJECT::checkStoredShape(int32_t stored_size, int32_t stored_refs)
{
    if (stored_size < 0 || stored_refs < 0 || stored_size > storedBodyLength ||
        stored_refs > refCount || storedBodyLength - stored_size > MAX_PERS_INSERTED_BYTES ||
        refCount - stored_refs > 255) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED, "PERS_OBJECT::readStored( )");
        return false;
    }
    return true;
}

// The data size and extra words of the object's entity, checked against the
// class's shape; false on error.
bool PERS_OBJECT::viewStoredShape(int32_t *size, int32_t *extra)
{
    CALL_GUARD guard;
    int32_t address, reserved;
    int16_t stored_tag;
    file->viewEntityShape(objectId, &address, size, extra, &reserved, &stored_tag);
    if (errorPending())
        return false;
    return checkStoredShape(*size, *extra);
}

// ---------------------------------------------------------------------------
// Loading

void PERS_OBJECT::readStored()
{
    CALL_GUARD guard;
    if (file == nullptr || objectId < 0) {
        reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, "PERS_OBJECT::readStored( )");
        return;
    }
    int32_t size, extra;
    if (!viewStoredShape(&size, &extra))
        return;
    entityDataSize = size;
    entityExtraWords = extra;
    if (storedBodyLength > 0 && size > 0) {
        file->readEntity(objectId, body + 4, storedBodyLength + 3);
        if (errorPending())
            return;
    }
    if (refCount > 0) {
        if (loadDepth >= MAX_LOAD_DEPTH) {
            reportError(ERR_DAMAGED_OBJECT, "Object references are nested too deeply",
                        "PERS_OBJECT::readStored( )");
            return;
        }
        ++loadDepth;
        loadReferences();
        --loadDepth;
        if (errorPending())
            return;
    }
    std::memcpy(savedBody, body, size_t(storedBodyLength) + 4);
}

void PERS_OBJECT::loadReferences()
{
    CALL_GUARD guard;
    int32_t stored = entityExtraWords < refCount ? entityExtraWords : refCount;
    if (type == 1) {
        // A list link loads its member now and its next link only when a
        // walk reaches it.
        if (stored >= 2) {
            loadRefSlot(2);
            if (errorPending())
                return;
        }
        if (stored >= 1) {
            int32_t next_id = 0;
            file->readReference(objectId, 1, &next_id);
            if (errorPending())
                return;
            if (next_id > 0) {
                // The stored number stays in the saved id: the slot counts
                // as unchanged until the link is loaded or replaced.
                refs[1] = persRefNotLoaded();
                savedRefIds[0] = next_id;
            }
        }
        return;
    }
    // A page's last slot holds its page body, loaded only on request.
    int32_t last = type == 195 ? stored - 1 : stored;
    for (int32_t k = 1; k <= last; ++k) {
        loadRefSlot(k);
        if (errorPending())
            return;
    }
}

void PERS_OBJECT::loadRefSlot(int32_t slot)
{
    CALL_GUARD guard;
    if (file == nullptr || objectId < 0) {
        reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, "PERS_OBJECT::loadRefSlot( )");
        return;
    }
    if (slot < 1 || slot > refCount) {
        reportInvalidInvocation("PERS_OBJECT::loadRefSlot( )");
        return;
    }
    int32_t id = 0;
    file->readReference(objectId, slot, &id);
    if (errorPending())
        return;
    if (id <= 0) {
        // A stored 0 is no reference; a negative number is not followed.
        refs[slot] = nullptr;
        savedRefIds[slot - 1] = 0;
        return;
    }
    PERS_OBJECT *object = nullptr;
    ++loadDepth;
    if (loadDepth > MAX_LOAD_DEPTH)
        reportError(ERR_DAMAGED_OBJECT, "Object references are nested too deeply",
                    "PERS_OBJECT::loadRefSlot( )");
    else
        file->viewObject(id, &object);
    --loadDepth;
    if (errorPending())
        return;
    refs[slot] = object;
    savedRefIds[slot - 1] = id;
}

void PERS_OBJECT::attachTo(PERS_OBJECT_FILE *target, int32_t class_number)
{
    CALL_GUARD guard;
    int32_t entity = -1;
    target->createEntity(class_number, storedBodyLength, refCount, reservedSize, tag, &entity);
    if (errorPending())
        return;
    objectId = entity;
    file = target;
    entityDataSize = storedBodyLength;
    entityExtraWords = refCount;
    int32_t address, size, extra, reserved;
    int16_t stored_tag;
    file->viewEntityShape(objectId, &address, &size, &extra, &reserved, &stored_tag);
    if (errorPending())
        return;
    noteLocation(address);
}

// ---------------------------------------------------------------------------
// Change detection

int32_t PERS_OBJECT::viewRefId(int32_t slot)
{
    PERS_OBJECT *object = refs[slot];
    if (object == nullptr)
        return 0;
    if (object == persRefNotLoaded())
        return savedRefIds[slot - 1];
    if (object->sharedObject)
        return file != nullptr ? file->viewSharedEntity(object) : -1;
    // A transient object is never stored: the reference is written as none.
    if (object->type < 1)
        return 0;
    return object->objectId;
}

void PERS_OBJECT::viewRefChange(int32_t k, PERS_OBJECT **object_ptr, Boolean *is_changed_ptr)
{
    int32_t slot = k + 1;
    *object_ptr = refs[slot];
    *is_changed_ptr = viewRefId(slot) != savedRefIds[k] ? TRUE : FALSE;
}

void PERS_OBJECT::isModified(Boolean *is_modified_ptr)
{
    *is_modified_ptr = std::memcmp(body + 4, savedBody + 4, size_t(storedBodyLength)) != 0 ? TRUE : FALSE;
    if (!*is_modified_ptr) {
        int32_t n = viewRefCount();
        for (int32_t k = 0; k < n; ++k) {
            PERS_OBJECT *object;
            Boolean changed;
            viewRefChange(k, &object, &changed);
            if (changed) {
                *is_modified_ptr = TRUE;
                break;
            }
        }
    }
    noteChangeState(*is_modified_ptr);
}

void PERS_OBJECT::noteStored()
{
    std::memcpy(savedBody, body, size_t(storedBodyLength) + 4);
    int32_t n = viewRefCount();
    for (int32_t slot = 1; slot <= n; ++slot)
        savedRefIds[slot - 1] = viewRefId(slot);
    noteChangeState(FALSE);
}

// ---------------------------------------------------------------------------
// Page bodies and re-reading

void PERS_OBJECT::viewPageBody()
{
    CALL_GUARD guard;
    if (file == nullptr || objectId < 0 || refCount < 1) {
        reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, "PERS_OBJECT::viewPageBody( )");
        return;
    }
    loadRefSlot(refCount);
}

void PERS_OBJECT::storePageBody(PERS_OBJECT_FILE *target, PERS_OBJECT *page_body)
{
    CALL_GUARD guard;
    if (refCount < 1) {
        reportInvalidInvocation("PERS_OBJECT::storePageBody( )");
        return;
    }
    PERS_OBJECT_FILE *through = file != nullptr ? file : target;
    if (through == nullptr) {
        reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, "PERS_OBJECT::storePageBody( )");
        return;
    }
    through->storeObject(page_body);
    if (errorPending())
        return;
    through->storeObject(this);
    if (errorPending())
        return;
    refs[refCount] = page_body;
    savedRefIds[refCount - 1] = page_body->objectId;
}

void PERS_OBJECT::freePageBody()
{
    CALL_GUARD guard;
    if (file == nullptr || refCount < 1) {
        reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, "PERS_OBJECT::freePageBody( )");
        return;
    }
    PERS_OBJECT *page_body = refs[refCount];
    if (isPersObjectRef(page_body)) {
        file->unloadObject(page_body);
        if (errorPending())
            return;
    }
    refs[refCount] = nullptr;
    savedRefIds[refCount - 1] = 0;
}

void PERS_OBJECT::reReadBody()
{
    CALL_GUARD guard;
    if (file == nullptr || objectId < 0) {
        reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, "PERS_OBJECT::reReadBody( )");
        return;
    }
    if (storedBodyLength <= 0)
        return;
    int32_t size, extra;
    if (!viewStoredShape(&size, &extra))
        return;
    file->readEntity(objectId, body + 4, storedBodyLength + 3);
}

// ---------------------------------------------------------------------------
// Identity, raster manager, trees

void PERS_OBJECT::viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr)
{
    CALL_GUARD guard;
    if (file != nullptr)
        file->viewOpRasterMgr(mgr_ptr);
    else
        *mgr_ptr = ownOpRasterMgr;
}

void PERS_OBJECT::takeIdentity(PERS_OBJECT *other)
{
    if (other == nullptr)
        return;
    file = other->file;
    objectId = other->objectId;
    entityDataSize = other->entityDataSize;
    entityExtraWords = other->entityExtraWords;
}

void PERS_OBJECT::dropIdentity()
{
    file = nullptr;
    objectId = 0;
    entityDataSize = -1;
    entityExtraWords = -1;
}

void PERS_OBJECT::detachForUnload()
{
    file = nullptr;
    unloading = TRUE;
    if (refs != nullptr)
        std::memset(refs, 0, (size_t(refCount) + 1) * sizeof(PERS_OBJECT *));
}

void PERS_OBJECT::storeTree(PERS_OBJECT_FILE *target)
{
    CALL_GUARD guard;
    std::unordered_set<PERS_OBJECT *> visited;
    std::vector<PERS_OBJECT *> pending{this};
    while (!pending.empty()) {
        PERS_OBJECT *object = pending.back();
        pending.pop_back();
        if (!visited.insert(object).second)
            continue;
        // A shared object is written as the file's copy where it is
        // referred to, and what it refers to is not the file's.
        if (object->sharedObject && object != this)
            continue;
        PERS_OBJECT_FILE *through = object->file != nullptr ? object->file : target;
        if (through == nullptr) {
            reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, "PERS_OBJECT::storeTree( )");
            return;
        }
        through->storeObject(object);
        if (errorPending())
            return;
        // Pushed last slot first, so that the slots are handled in order.
        for (int32_t slot = object->refCount; slot >= 1; --slot) {
            PERS_OBJECT *child = object->refs[slot];
            if (isPersObjectRef(child) && child->viewType() >= 1 && visited.count(child) == 0)
                pending.push_back(child);
        }
    }
}

// ---------------------------------------------------------------------------
// The upgrade of old objects

void PERS_OBJECT::upgradeLevel(int32_t level_type, int32_t level_body_bytes, int32_t level_ref_slots)
{
    if (file == nullptr || objectId < 0)
        return;
    PERS_OBJECT_TABLE *table = file->viewLayoutTable();
    if (table == nullptr)
        return;
    // An entity that already has the class's current shape was written in
    // the current layout (an upgraded object written back): the stored
    // sizes of the table do not describe it.
    if (entityDataSize == storedBodyLength && entityExtraWords == refCount)
        return;
    int32_t body_bytes = storedBodyLength + 4;
    if (level_body_bytes > body_bytes || level_ref_slots > refCount)
        return;

    int32_t pos = table->viewBodySize(level_type - 1) + insertedBodyBytes;
    if (pos < 4)
        pos = 4;
    if (pos < level_body_bytes) {
        std::memmove(body + level_body_bytes, body + pos, size_t(body_bytes - level_body_bytes));
        std::memset(body + pos, 0, size_t(level_body_bytes - pos));
        int32_t inserted = insertedBodyBytes + (level_body_bytes - pos);
        insertedBodyBytes = uint16_t(inserted > 0xFFFF ? 0xFFFF : inserted);
        upgraded = TRUE;
    }
    if (level_ref_slots > 0) {
        int32_t g = table->viewRefCount(level_type - 1) + insertedRefCount;
        if (g < level_ref_slots) {
            std::memmove(refs + level_ref_slots + 1, refs + g + 1,
                         size_t(refCount - level_ref_slots) * sizeof(PERS_OBJECT *));
            std::memmove(savedRefIds + level_ref_slots, savedRefIds + g,
                         size_t(refCount - level_ref_slots) * sizeof(int32_t));
            for (int32_t slot = g + 1; slot <= level_ref_slots; ++slot) {
                refs[slot] = nullptr;
                savedRefIds[slot - 1] = 0;
            }
            int32_t inserted = insertedRefCount + (level_ref_slots - g);
            insertedRefCount = uint8_t(inserted > 0xFF ? 0xFF : inserted);
            upgraded = TRUE;
        }
    }
}

// ---------------------------------------------------------------------------
// The entity table

void PERS_OBJECT::beginEntityTable(int32_t entries, PERS_OBJECT_FILE *destination)
{
    CALL_GUARD guard;
    endEntityTable();
    entityTable = new (std::nothrow) std::vector<ENTITY_TABLE_ENTRY>();
    if (entityTable == nullptr) {
        reportOutOfMemory("PERS_OBJECT::beginEntityTable( )");
        return;
    }
    try {
        entityTable->assign(size_t(entries > 0 ? entries : 0), ENTITY_TABLE_ENTRY{1, -1, nullptr, -1});
    } catch (const std::bad_alloc &) {
        delete entityTable;
        entityTable = nullptr;
        reportOutOfMemory("PERS_OBJECT::beginEntityTable( )");
        return;
    }
    entityCount = 0;
    entityTableDestination = destination;
}

void PERS_OBJECT::endEntityTable()
{
    delete entityTable;
    entityTable = nullptr;
    entityCount = 0;
    entityTableDestination = nullptr;
}

Boolean PERS_OBJECT::entityTableExists() { return entityTable != nullptr ? TRUE : FALSE; }

int32_t PERS_OBJECT::entityTableCount() { return entityCount; }

// The table grows when an import meets more objects than were foreseen.
void PERS_OBJECT::addToEntityTable(int32_t source_key, PERS_OBJECT *copy)
{
    CALL_GUARD guard;
    if (entityTable == nullptr) {
        reportInvalidInvocation("PERS_OBJECT::addToEntityTable( )");
        return;
    }
    try {
        if (size_t(entityCount) >= entityTable->size())
            entityTable->resize(entityTable->size() * 2 + 16, ENTITY_TABLE_ENTRY{1, -1, nullptr, -1});
    } catch (const std::bad_alloc &) {
        reportOutOfMemory("PERS_OBJECT::addToEntityTable( )");
        return;
    }
    ENTITY_TABLE_ENTRY &entry = (*entityTable)[size_t(entityCount)];
    entry.sourceKey = source_key;
    entry.copyObject = copy;
    entry.copyId = -1;
    ++entityCount;
}

Boolean PERS_OBJECT::addNewCopyToEntityTable(int32_t source_key, PERS_OBJECT *copy)
{
    CALL_GUARD guard;
    if (!entityTableExists())
        return TRUE;
    addToEntityTable(source_key, copy);
    if (!errorPending())
        return TRUE;
    NESTED_LEVEL cleanup;
    delete copy;
    return FALSE;
}

Boolean PERS_OBJECT::viewEntityCopy(int32_t source_key, PERS_OBJECT **copy_ptr, int32_t *entity_id_ptr)
{
    if (entityTable == nullptr || source_key == -1)
        return FALSE;
    for (int32_t i = 0; i < entityCount; ++i) {
        const ENTITY_TABLE_ENTRY &entry = (*entityTable)[size_t(i)];
        if (entry.sourceKey != source_key)
            continue;
        if (entry.mark == 1) {
            *copy_ptr = entry.copyObject;
            *entity_id_ptr = -1;
        } else {
            *copy_ptr = nullptr;
            *entity_id_ptr = entry.copyId;
        }
        return TRUE;
    }
    return FALSE;
}

void PERS_OBJECT::updateEntityTable()
{
    CALL_GUARD guard;
    if (entityTable == nullptr)
        return;
    for (int32_t i = 0; i < entityCount; ++i) {
        ENTITY_TABLE_ENTRY &entry = (*entityTable)[size_t(i)];
        if (entry.sourceKey == -1 || entry.mark == 0)
            continue;
        int32_t id = entry.copyObject != nullptr ? entry.copyObject->viewObjectId() : -1;
        if (id < 0) {
            // The entry keeps its object, so that a later pass can still
            // resolve it.
            reportError(ERR_SILENT_ABORT, "dst_entity_id", "PERS_OBJECT::updateEntityTable( )");
            return;
        }
        entry.mark = 0;
        entry.copyObject = nullptr;
        entry.copyId = id;
    }
}

Boolean PERS_OBJECT::viewEarlierCopy(int32_t source_key, OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr, const char *where)
{
    CALL_GUARD guard;
    PERS_OBJECT *copy = nullptr;
    int32_t copy_id = -1;
    if (!viewEntityCopy(source_key, &copy, &copy_id))
        return FALSE;
    if (copy == nullptr) {
        PERS_OBJECT_FILE *destination = mgr != nullptr ? mgr->viewFile() : nullptr;
        if (destination == nullptr)
            destination = entityTableDestination;
        if (destination == nullptr) {
            reportError(ERR_NO_OBJECT_RECORD, MSG_NO_RECORD, where);
            return FALSE;
        }
        destination->viewObject(copy_id, &copy);
        if (errorPending())
            return FALSE;
    }
    *copy_ptr = copy;
    return TRUE;
}
