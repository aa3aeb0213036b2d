#include "foundation/pers_object_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "foundation/sm_file.h"


// ---------------------------------------------------------------------------
// Class numbers

void PERS_OBJECT_FILE::setIdPool(int32_t count, const int32_t *pool)
{
    idPoolCount = count;
    idPool = pool;
}

int32_t PERS_OBJECT_FILE::viewClassNumber(int32_t type) const
{
    if (idPool == nullptr || type < 1 || type > idPoolCount)
        return -1;
    return idPool[type - 1];
}

int32_t PERS_OBJECT_FILE::viewTypeOfClass(int32_t class_number) const
{
    for (int32_t i = 0; idPool != nullptr && i < idPoolCount; ++i)
        if (idPool[i] == class_number)
            return i + 1;
    return -1;
}

// ---------------------------------------------------------------------------
// The loaded-object list

void PERS_OBJECT_FILE::findObject(int32_t object_id, PERS_OBJECT **object_ptr, Boolean *is_found_ptr)
{
    for (LOADED_LIST::iterator it = loaded.begin(); it != loaded.end(); ++it) {
        if ((*it)->viewObjectId() == object_id) {
            current = it;
            *object_ptr = *it;
            *is_found_ptr = TRUE;
            return;
        }
    }
    current = loaded.end();
    *is_found_ptr = FALSE;
}

void PERS_OBJECT_FILE::appendLoaded(PERS_OBJECT *object)
{
    loaded.push_back(object);
    current = std::prev(loaded.end());
}

void PERS_OBJECT_FILE::removeLoaded(PERS_OBJECT *object)
{
    LOADED_LIST::iterator it = std::find(loaded.begin(), loaded.end(), object);
    if (it == loaded.end())
        return;
    if (current == it)
        current = loaded.end();
    loaded.erase(it);
}

void PERS_OBJECT_FILE::dropLoadedAfter(size_t count)
{
    std::vector<PERS_OBJECT *> made;
    LOADED_LIST::iterator it = loaded.begin();
    std::advance(it, std::min(count, loaded.size()));
    made.assign(it, loaded.end());
    for (PERS_OBJECT *object : made)
        object->detachForUnload();
    for (PERS_OBJECT *object : made) {
        removeLoaded(object);
        delete object;
    }
}

Boolean PERS_OBJECT_FILE::isLoaded(const PERS_OBJECT *object) const
{
    return std::find(loaded.begin(), loaded.end(), object) != loaded.end() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Objects

void PERS_OBJECT_FILE::viewObject(int32_t object_id, PERS_OBJECT **object_ptr)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    findObject(object_id, object_ptr, &found);
    if (found)
        return;
    *object_ptr = nullptr;
    int32_t class_number = -1;
    viewEntityType(object_id, &class_number);
    if (errorPending())
        return;
    int32_t address, size, extra, reserved;
    int16_t tag;
    viewEntityShape(object_id, &address, &size, &extra, &reserved, &tag);
    if (errorPending())
        return;
    constructPersObject(viewTypeOfClass(class_number), object_ptr, object_id, reserved, tag);
}

void PERS_OBJECT_FILE::addObject(PERS_OBJECT *object)
{
    CALL_GUARD guard;
    if (object->isShared())
        return;
    // An object bound here already (a root set before it was added) keeps
    // its entity: a second one would leave the first, which others may
    // name, never written.
    if (object->viewFile() != this) {
        object->attachTo(this, viewClassNumber(object->viewType()));
        if (errorPending())
            return;
    }
    if (!isLoaded(object))
        appendLoaded(object);
}

void PERS_OBJECT_FILE::storeObject(PERS_OBJECT *object)
{
    CALL_GUARD guard;
    if (object->isShared()) {
        storeSharedObject(object);
        return;
    }
    if (object->viewFile() == nullptr) {
        addObject(object);
        if (errorPending())
            return;
    }
    PERS_OBJECT *found_object = nullptr;
    Boolean found = FALSE;
    findObject(object->viewObjectId(), &found_object, &found);
    writeObject(object);
}

void PERS_OBJECT_FILE::unloadObject(PERS_OBJECT *object)
{
    CALL_GUARD guard;
    storeObject(object);
    if (errorPending())
        return;
    removeLoaded(object);
    object->detachForUnload();
    delete object;
}

void PERS_OBJECT_FILE::writeObject(PERS_OBJECT *object)
{
    CALL_GUARD guard;
    _writeObject(object, TRUE);
}

// An entity whose shape is not the object's current layout (an object of
// an older layout, upgraded in memory) is first given the current shape,
// and then written whole: its references may have moved to other slots.
void PERS_OBJECT_FILE::_writeObject(PERS_OBJECT *object, Boolean add_new)
{
    CALL_GUARD guard;
    bool reshape = object->entityDataSize != object->storedBodyLength ||
                   object->entityExtraWords != object->refCount;
    Boolean modified = FALSE;
    object->isModified(&modified);
    if (!modified && !(reshape && (object->upgraded || object->insertedBodyBytes > 0 ||
                                   object->insertedRefCount > 0)))
        return;
    if (reshape) {
        reshapeEntity(object->objectId, object->storedBodyLength, object->refCount);
        if (errorPending())
            return;
        object->entityDataSize = object->storedBodyLength;
        object->entityExtraWords = object->refCount;
    }
    for (int32_t k = 0; k < object->refCount; ++k) {
        PERS_OBJECT *target = nullptr;
        Boolean changed = FALSE;
        object->viewRefChange(k, &target, &changed);
        if (!changed && !reshape)
            continue;
        int32_t value = 0;
        if (target == persRefNotLoaded()) {
            // An unloaded reference keeps the entity number it was read
            // with (only a reshape writes it again, at its new place).
            value = object->savedRefIds[k];
        } else if (target != nullptr && target->viewType() < 1) {
            // A transient object (a scratch store held while in use) has
            // no class a reader could build: it is never stored, and a
            // reference to it reads back as none.
            value = 0;
        } else if (target != nullptr && target->isShared()) {
            value = storeSharedObject(target);
            if (errorPending())
                return;
        } else if (target != nullptr) {
            if (target->viewFile() == nullptr) {
                target->attachTo(this, viewClassNumber(target->viewType()));
                if (errorPending())
                    return;
                if (add_new) {
                    if (current == loaded.end())
                        loaded.push_back(target);
                    else
                        loaded.insert(std::next(current), target);
                }
            }
            value = target->viewObjectId();
        }
        writeReference(object->objectId, k + 1, value);
        if (errorPending())
            return;
    }
    if (object->storedBodyLength > 0) {
        writeEntity(object->objectId, object->body + 4);
        if (errorPending())
            return;
    }
    object->noteStored();
}

// A rollback or an undo can take the entity away again; a file's copy is
// looked for where it was made and made anew when it is gone.
int32_t PERS_OBJECT_FILE::storeSharedObject(PERS_OBJECT *object)
{
    CALL_GUARD guard;
    const int32_t class_number = viewClassNumber(object->viewType());
    int32_t entity = viewSharedEntity(object);
    if (entity >= 0) {
        NESTED_LEVEL probe;
        int32_t stored_class = -1;
        viewEntityType(entity, &stored_class);
        if (errorPending() || stored_class != class_number)
            entity = -1;
    }
    if (entity < 0) {
        createEntity(class_number, object->storedBodyLength, object->refCount, object->reservedSize, object->tag,
                     &entity);
        if (errorPending())
            return -1;
        sharedEntities[object] = entity;
    }
    // The copy holds the object's own fields; what it refers to is the
    // process's too, and is not taken into the file.
    if (object->storedBodyLength > 0)
        writeEntity(entity, object->body + 4);
    for (int32_t k = 1; k <= object->refCount && !errorPending(); ++k)
        writeReference(entity, k, 0);
    return errorPending() ? -1 : entity;
}

int32_t PERS_OBJECT_FILE::viewSharedEntity(const PERS_OBJECT *object) const
{
    auto it = sharedEntities.find(object);
    return it != sharedEntities.end() ? it->second : -1;
}

void PERS_OBJECT_FILE::flush()
{
    CALL_GUARD guard;
    LOADED_LIST::iterator saved = current;
    for (LOADED_LIST::iterator it = loaded.begin(); it != loaded.end(); ++it) {
        current = it;
        _writeObject(*it, TRUE);
        if (errorPending())
            return;
    }
    current = saved;
}

Boolean PERS_OBJECT_FILE::UNWRITTEN_OBJECTS::holdsUnwrittenChanges()
{
    for (PERS_OBJECT *object : file.loaded) {
        Boolean modified = FALSE;
        object->isModified(&modified);
        if (modified)
            return TRUE;
    }
    return FALSE;
}

void PERS_OBJECT_FILE::unloadObjects()
{
    CALL_GUARD guard;
    UNSTORED_WATCH unstored(*this);
    while (!loaded.empty()) {
        PERS_OBJECT *object = loaded.front();
        loaded.pop_front();
        object->detachForUnload();
        delete object;
    }
    current = loaded.end();
    unstored.freeRest();
}

// ---------------------------------------------------------------------------
// Objects never written

thread_local PERS_OBJECT_FILE::UNSTORED_WATCH *PERS_OBJECT_FILE::UNSTORED_WATCH::innermost = nullptr;

// Objects that loaded objects refer to but that were never written (a
// list link made since the last write, the object it holds, what that
// refers to in turn) join the file at the next write, which then owns
// them.  Unloading before that write must free them as it frees the loaded
// objects, or nothing ever will: the loaded objects' references are
// cleared and the file does not know them.  Some owners free such an
// object themselves when they go (an upgrade's new list, say): every
// object leaves the watch as it is destroyed, and the unload frees only
// what is left, each once.
PERS_OBJECT_FILE::UNSTORED_WATCH::UNSTORED_WATCH(const PERS_OBJECT_FILE &file)
{
    std::unordered_set<const PERS_OBJECT *> seen(file.loaded.begin(), file.loaded.end());
    auto visit = [&](const PERS_OBJECT *object) {
        if (object->refs == nullptr)
            return;
        for (int32_t k = 1; k <= object->refCount; ++k) {
            // A slot may still name an object deleted since (its owner let
            // it go, or its load failed): only live objects are looked at.
            PERS_OBJECT *target = object->refs[k];
            if (PERS_OBJECT::isLive(target) && target->file == nullptr && !target->unloading && !target->sharedObject &&
                seen.insert(target).second)
                order.push_back(target);
        }
    };
    for (const PERS_OBJECT *object : file.loaded)
        visit(object);
    for (size_t i = 0; i < order.size(); ++i)
        visit(order[i]);
    pending.insert(order.begin(), order.end());
    outer = innermost;
    innermost = this;
}

PERS_OBJECT_FILE::UNSTORED_WATCH::~UNSTORED_WATCH()
{
    innermost = outer;
}

void PERS_OBJECT_FILE::UNSTORED_WATCH::noteGone(PERS_OBJECT *object)
{
    for (UNSTORED_WATCH *watch = innermost; watch != nullptr; watch = watch->outer)
        watch->pending.erase(object);
}

// Freed the way unloading frees a loaded object, references cleared first,
// so that no destructor deletes what the watch frees too.
void PERS_OBJECT_FILE::UNSTORED_WATCH::freeRest()
{
    for (PERS_OBJECT *object : order) {
        if (pending.erase(object) == 0)
            continue;  // gone with its owner
        object->detachForUnload();
        delete object;
    }
    order.clear();
}

void PERS_OBJECT_FILE::noteObjectGone(PERS_OBJECT *object)
{
    UNSTORED_WATCH::noteGone(object);
}

// ---------------------------------------------------------------------------
// Entity forwarders

bool PERS_OBJECT_FILE::requireStore(const char *where)
{
    if (store != nullptr)
        return true;
    reportInvalidInvocation(where);
    return false;
}

bool PERS_OBJECT_FILE::requireWritableStore(const char *where)
{
    if (!requireStore(where))
        return false;
    takeForWriting();
    return !errorPending();
}

// A file saved in turn with other programs is read without the write lock;
// the first write to it takes the lock, and the save or rollback that ends
// the change gives it back.  Another program's save since this one opened
// the file refuses the take (3500): this program's view of it is stale.
void PERS_OBJECT_FILE::takeForWriting()
{
    CALL_GUARD guard;
    if (!savedInTurn || takenForSave || editAcquisitions > 0 || acquisitions == 0)
        return;
    acquire(FALSE);
    if (!errorPending())
        takenForSave = TRUE;
}

void PERS_OBJECT_FILE::giveBackWriting()
{
    CALL_GUARD guard;
    if (!takenForSave || acquisitions < 2 || editAcquisitions != 1)
        return;
    takenForSave = FALSE;
    release(FALSE);
}

void PERS_OBJECT_FILE::setSavedInTurn(Boolean saved_in_turn)
{
    CALL_GUARD guard;
    savedInTurn = saved_in_turn;
    if (!saved_in_turn) {
        takenForSave = FALSE;
        return;
    }
    // A file held for writing alone (just made) goes on being read after
    // its next save gives the write lock back.
    if (editAcquisitions == 1 && acquisitions == 1) {
        acquire(TRUE);
        if (!errorPending())
            takenForSave = TRUE;
    }
}

void PERS_OBJECT_FILE::createEntity(int32_t class_number, int32_t size, int32_t extra_words,
                                    int32_t reserved_size, int16_t tag, int32_t *entity_ptr)
{
    CALL_GUARD guard;
    *entity_ptr = -1;
    if (!requireWritableStore("PERS_OBJECT_FILE::createEntity( )"))
        return;
    store->createEntity(class_number, size, extra_words, reserved_size, tag, entity_ptr);
}

// The store copies the entity's whole data: a size the buffer cannot take
// is refused before anything is read.
void PERS_OBJECT_FILE::readEntity(int32_t entity, unsigned char *buffer, int32_t capacity)
{
    CALL_GUARD guard;
    if (!requireStore("PERS_OBJECT_FILE::readEntity( )"))
        return;
    uint32_t address = 0;
    int32_t size = 0, extra = 0, reserved = 0, tag = 0;
    store->viewEntityShape(entity, storeVersion(), &address, &size, &extra, &reserved, &tag);
    if (errorPending())
        return;
    if (size < 0 || (int64_t(size) + 3) / 4 * 4 > capacity) {
        reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", "PERS_OBJECT_FILE::readEntity( )");
        return;
    }
    store->readEntity(entity, storeVersion(), reinterpret_cast<char *>(buffer));
}

void PERS_OBJECT_FILE::readReference(int32_t entity, int32_t index, int32_t *value_ptr)
{
    CALL_GUARD guard;
    *value_ptr = 0;
    if (!requireStore("PERS_OBJECT_FILE::readReference( )"))
        return;
    store->readReference(entity, storeVersion(), index, value_ptr);
}

void PERS_OBJECT_FILE::writeEntity(int32_t entity, const unsigned char *buffer)
{
    CALL_GUARD guard;
    if (!requireWritableStore("PERS_OBJECT_FILE::writeEntity( )"))
        return;
    store->writeEntity(entity, reinterpret_cast<const char *>(buffer));
}

void PERS_OBJECT_FILE::writeReference(int32_t entity, int32_t index, int32_t value)
{
    CALL_GUARD guard;
    if (!requireWritableStore("PERS_OBJECT_FILE::writeReference( )"))
        return;
    store->writeReference(entity, index, value);
}

void PERS_OBJECT_FILE::viewEntityShape(int32_t entity, int32_t *address_ptr, int32_t *size_ptr,
                                       int32_t *extra_words_ptr, int32_t *reserved_size_ptr, int16_t *tag_ptr)
{
    CALL_GUARD guard;
    *address_ptr = 0;
    *size_ptr = 0;
    *extra_words_ptr = 0;
    *reserved_size_ptr = -1;
    *tag_ptr = -1;
    if (!requireStore("PERS_OBJECT_FILE::viewEntityShape( )"))
        return;
    uint32_t address = 0;
    int32_t tag = -1;
    store->viewEntityShape(entity, storeVersion(), &address, size_ptr, extra_words_ptr, reserved_size_ptr, &tag);
    *address_ptr = int32_t(address);
    *tag_ptr = int16_t(tag);
}

void PERS_OBJECT_FILE::viewEntityType(int32_t entity, int32_t *class_number_ptr)
{
    CALL_GUARD guard;
    *class_number_ptr = -1;
    if (!requireStore("PERS_OBJECT_FILE::viewEntityType( )"))
        return;
    store->viewEntityType(entity, class_number_ptr);
}

void PERS_OBJECT_FILE::reshapeEntity(int32_t entity, int32_t size, int32_t extra_words)
{
    CALL_GUARD guard;
    if (!requireWritableStore("PERS_OBJECT_FILE::reshapeEntity( )"))
        return;
    store->resizeEntity(entity, size, extra_words);
}

void PERS_OBJECT_FILE::deleteObjectEntity(int32_t entity)
{
    CALL_GUARD guard;
    if (!requireWritableStore("PERS_OBJECT_FILE::deleteObjectEntity( )"))
        return;
    store->deleteEntity(entity);
}

void PERS_OBJECT_FILE::viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr)
{
    *mgr_ptr = nullptr;
}
