// The checkpointed entity store: entity header chains and version rings,
// checkpoint records, and making, reading, writing and deleting entities
// with copy-on-write per version.
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/sm_file_format.h"
#include "foundation/v787_file.h"

using namespace smfmt;

namespace {
const char W_CHAIN[] = "SM_FILE::readEntityChain( )";
const char W_CREATE_ENTITY[] = "SM_FILE::createEntity( short, long, long, long, short, long * )";
const char W_WRITE_ENTITY[] = "SM_FILE::writeEntity( long, char * )";
const char W_READ_ENTITY[] = "SM_FILE::readEntity( long, short, char * )";
const char W_REFERENCE[] = "SM_FILE::readReference( long, short, long, long * )";
const char W_SM_FILE_ENTITIES_DELETE[] = "SM_FILE::deleteEntity( long )";
const char W_SHAPE[] = "SM_FILE::viewEntityShape( )";

// Slots a ring can hold at most: every header slot of every page.
int64_t slotCapacity(int32_t pages)
{
    return int64_t(pages) * SLOTS_PER_PAGE + 1;
}
} // namespace

// ---------------------------------------------------------------------------
// Chains

// The entity's newest header.  A free number has none, and neither has a
// number whose entry is still empty while the entity is being made.  The
// entry of a free number holds the next free number, which may read as the
// address of any slot or of a data page, so it is never followed; the entry
// of a live number must lead to a header that names the entity.
void SM_FILE::newestHdr(int32_t entity, HDR *h, Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    uint32_t addr = 0;
    int32_t type = 0;
    readEntry(entity, &addr, &type);
    if (errorPending() || addr == 0)
        return;
    Boolean isFree = FALSE;
    isFreeNumber(entity, &isFree);
    if (errorPending() || isFree)
        return;
    readHdr(addr, h);
    if (errorPending())
        return;
    if ((h->flags & FLAG_NEWEST) == 0 || int32_t(h->newer) != entity) {
        damaged("an entity entry does not lead to the entity's header", W_CHAIN);
        return;
    }
    *found = TRUE;
}

// The first header of the chain whose version is at most the one asked.
// Versions fall strictly along the chain, so the walk ends.
void SM_FILE::answeringHdr(int32_t entity, int32_t version, HDR *h, Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    Boolean any = FALSE;
    newestHdr(entity, h, &any);
    if (errorPending() || !any)
        return;
    while (h->version > version) {
        if (h->older == 0)
            return;
        HDR older;
        readHdr(h->older, &older);
        if (errorPending())
            return;
        if (older.version >= h->version || older.newer != h->at || (older.flags & FLAG_NEWEST) != 0) {
            damaged("an entity's chain of versions is broken", W_CHAIN);
            return;
        }
        *h = older;
    }
    *found = TRUE;
}

void SM_FILE::ownHdr(int32_t entity, int32_t version, HDR *h, Boolean *found)
{
    CALL_GUARD guard;
    answeringHdr(entity, version, h, found);
    if (!errorPending() && *found && h->version != version)
        *found = FALSE;
}

// The header answering for the entity at the version (the current one when
// negative), reported missing under `where` when there is none or it marks
// the entity deleted.
Boolean SM_FILE::liveHdr(int32_t entity, int32_t version, const char *where, HDR *h)
{
    CALL_GUARD guard;
    if (version < 0)
        version = currentVersion;
    Boolean found = FALSE;
    answeringHdr(entity, version, h, &found);
    if (errorPending())
        return FALSE;
    if (!found || (h->flags & FLAG_DELETED) != 0) {
        noEntity(entity, where);
        return FALSE;
    }
    return TRUE;
}

void SM_FILE::entityOfHdr(const HDR &h, int32_t *entity)
{
    CALL_GUARD guard;
    *entity = -1;
    HDR at = h;
    while ((at.flags & FLAG_NEWEST) == 0) {
        HDR newer;
        readHdr(at.newer, &newer);
        if (errorPending())
            return;
        if (newer.version <= at.version || newer.older != at.at) {
            damaged("an entity's chain of versions is broken", W_CHAIN);
            return;
        }
        at = newer;
    }
    *entity = int32_t(at.newer);
}

// Puts a header (its slot taken, its fields set) into the entity's chain
// at its version's place; the header is written.
void SM_FILE::linkIntoChain(int32_t entity, HDR *h)
{
    CALL_GUARD guard;
    HDR current;
    Boolean found = FALSE;
    newestHdr(entity, &current, &found);
    if (errorPending())
        return;
    if (!found || current.version < h->version) {
        h->older = found ? current.at : 0;
        h->newer = uint32_t(entity);
        h->flags |= FLAG_NEWEST;
        writeHdr(*h);
        if (errorPending())
            return;
        if (found) {
            current.flags &= ~FLAG_NEWEST;
            current.newer = h->at;
            writeHdr(current);
            if (errorPending())
                return;
        }
        writeEntryHeader(entity, h->at);
        return;
    }
    h->flags &= ~FLAG_NEWEST;
    HDR prev = current;
    for (;;) {
        if (prev.version == h->version) {
            damaged("an entity has two headers of one version", W_CHAIN);
            return;
        }
        if (prev.older == 0) {
            h->older = 0;
            h->newer = prev.at;
            writeHdr(*h);
            if (errorPending())
                return;
            prev.older = h->at;
            writeHdr(prev);
            return;
        }
        HDR next;
        readHdr(prev.older, &next);
        if (errorPending())
            return;
        if (next.version >= prev.version || next.version == h->version) {
            damaged("an entity's chain of versions is broken", W_CHAIN);
            return;
        }
        if (next.version < h->version) {
            h->older = next.at;
            h->newer = prev.at;
            writeHdr(*h);
            if (errorPending())
                return;
            prev.older = h->at;
            writeHdr(prev);
            if (errorPending())
                return;
            next.newer = h->at;
            writeHdr(next);
            return;
        }
        prev = next;
    }
}

// Takes a header out of its entity's chain.  When it was the only header,
// the entity number goes to the free-entity list.
void SM_FILE::unlinkFromChain(int32_t entity, const HDR &h)
{
    CALL_GUARD guard;
    if ((h.flags & FLAG_NEWEST) != 0) {
        if (h.older == 0) {
            freeEntityNumber(entity);
            return;
        }
        HDR older;
        readHdr(h.older, &older);
        if (errorPending())
            return;
        older.newer = uint32_t(entity);
        older.flags |= FLAG_NEWEST;
        writeHdr(older);
        if (!errorPending())
            writeEntryHeader(entity, older.at);
        return;
    }
    HDR newer;
    readHdr(h.newer, &newer);
    if (errorPending())
        return;
    newer.older = h.older;
    writeHdr(newer);
    if (errorPending() || h.older == 0)
        return;
    HDR older;
    readHdr(h.older, &older);
    if (errorPending())
        return;
    older.newer = newer.at;
    writeHdr(older);
}

// ---------------------------------------------------------------------------
// Rings

Boolean SM_FILE::ringRecord(int32_t version, HDR *record)
{
    Boolean found = FALSE;
    recordHdr(version, record, &found);
    if (errorPending())
        return FALSE;
    if (!found)
        damaged("a version has no checkpoint record", W_CHAIN);
    return found;
}

void SM_FILE::linkIntoRing(int32_t version, HDR *h)
{
    CALL_GUARD guard;
    HDR record;
    if (ringRecord(version, &record))
        linkIntoRingAt(&record, h);
}

void SM_FILE::linkIntoRingAt(HDR *record, HDR *h)
{
    CALL_GUARD guard;
    if (record->at == h->at) {
        h->ring = h->at;
        writeHdr(*h);
        return;
    }
    h->ring = record->ring;
    writeHdr(*h);
    if (errorPending())
        return;
    record->ring = h->at;
    writeHdr(*record);
}

void SM_FILE::unlinkFromRing(int32_t version, const HDR &h)
{
    CALL_GUARD guard;
    HDR record;
    if (!ringRecord(version, &record))
        return;
    HDR at = record;
    int64_t limit = slotCapacity(pageCount());
    for (int64_t steps = 0; steps < limit; ++steps) {
        if (at.ring == h.at) {
            at.ring = h.ring;
            writeHdr(at);
            return;
        }
        if (at.ring == record.at)
            break;
        HDR next;
        readHdr(at.ring, &next);
        if (errorPending())
            return;
        at = next;
    }
    damaged("a version's ring of headers is broken", W_CHAIN);
}

// The addresses of a version's ring, its record header first.
void SM_FILE::collectRing(int32_t version, uint32_t **members, int32_t *count)
{
    CALL_GUARD guard;
    *members = nullptr;
    *count = 0;
    HDR record;
    Boolean found = FALSE;
    recordHdr(version, &record, &found);
    if (errorPending() || !found)
        return;
    int64_t limit = slotCapacity(pageCount());
    int32_t capacity = 64;
    uint32_t *list = new (std::nothrow) uint32_t[size_t(capacity)];
    if (list == nullptr) {
        reportOutOfMemory(W_CHAIN);
        return;
    }
    int32_t n = 0;
    uint32_t addr = record.at;
    do {
        if (n >= limit) {
            delete[] list;
            damaged("a version's ring of headers is broken", W_CHAIN);
            return;
        }
        if (n == capacity) {
            uint32_t *grown = new (std::nothrow) uint32_t[size_t(capacity) * 2];
            if (grown == nullptr) {
                delete[] list;
                reportOutOfMemory(W_CHAIN);
                return;
            }
            std::memcpy(grown, list, sizeof(uint32_t) * size_t(capacity));
            delete[] list;
            list = grown;
            capacity *= 2;
        }
        list[n++] = addr;
        HDR h;
        readHdr(addr, &h);
        if (errorPending()) {
            delete[] list;
            return;
        }
        if (h.version != version) {
            delete[] list;
            damaged("a version's ring of headers is broken", W_CHAIN);
            return;
        }
        addr = h.ring;
    } while (addr != record.at);
    *members = list;
    *count = n;
}

// ---------------------------------------------------------------------------
// Checkpoint records

void SM_FILE::recordHdr(int32_t version, HDR *h, Boolean *found)
{
    CALL_GUARD guard;
    ownHdr(0, version, h, found);
}

// The next newer version than the given one that has a record; 0 for none.
void SM_FILE::nextNewerRecord(int32_t version, int32_t *newer)
{
    CALL_GUARD guard;
    *newer = 0;
    HDR h;
    Boolean found = FALSE;
    newestHdr(0, &h, &found);
    if (errorPending() || !found)
        return;
    while (h.version > version) {
        *newer = h.version;
        if (h.older == 0)
            return;
        HDR older;
        readHdr(h.older, &older);
        if (errorPending())
            return;
        if (older.version >= h.version) {
            damaged("the chain of checkpoint records is broken", W_CHAIN);
            return;
        }
        h = older;
    }
}

void SM_FILE::readRecordName(const HDR &h, char *name)
{
    CALL_GUARD guard;
    unsigned char bytes[NAME_SIZE];
    std::memset(bytes, 0, sizeof bytes);
    transferRun(h, 4 * int64_t(h.extra) + int64_t(R_NAME), NAME_SIZE, (char *)bytes, FALSE);
    getName(bytes, 0, NAME_SIZE, name);
}

// A copy of the newest record (its root reference included) for the
// version, with its stamp, value -1 and the working name for the working
// version (an empty name for an older one); it starts the version's ring.
void SM_FILE::makeRecord(int32_t version, HDR *made)
{
    CALL_GUARD guard;
    HDR newest;
    Boolean found = FALSE;
    newestHdr(0, &newest, &found);
    if (errorPending())
        return;
    if (!found) {
        damaged("it has no checkpoint record", W_CHAIN);
        return;
    }
    const int32_t bytes = 4 + RECORD_SIZE;
    unsigned char run[bytes];
    std::memset(run, 0, sizeof run);
    if (newest.size == RECORD_SIZE && newest.extra == 1 && (newest.flags & FLAG_DELETED) == 0)
        transferRun(newest, 0, bytes, (char *)run, FALSE);
    if (errorPending())
        return;
    putInt16(run, 4 + R_STAMP, int16_t(commitStamp & 0xFFFF));
    putInt16(run, 4 + R_VALUE, -1);
    std::memset(run + 4 + R_NAME, 0, NAME_SIZE);
    if (version >= viewWorkingVersion()) {
        char name[NAME_SIZE + 1];
        getName(header, H_NAME, NAME_SIZE, name);
        putName(run, 4 + R_NAME, NAME_SIZE, name);
    }
    HDR record;
    record.version = version;
    record.size = RECORD_SIZE;
    record.extra = 1;
    record.reserved = -1;
    record.tag = -1;
    allocateRun(&record);
    if (!errorPending())
        transferRun(record, 0, bytes, (char *)run, TRUE);
    if (!errorPending())
        allocSlot(&record.at);
    if (errorPending())
        return;
    record.ring = record.at;
    linkIntoChain(0, &record);
    if (made != nullptr && !errorPending())
        *made = record;
}

void SM_FILE::ensureRecord(int32_t version)
{
    CALL_GUARD guard;
    HDR h;
    recordOf(version, &h);
}

Boolean SM_FILE::recordOf(int32_t version, HDR *record)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    recordHdr(version, record, &found);
    if (!errorPending() && !found)
        makeRecord(version, record);
    return errorPending() ? FALSE : TRUE;
}

// ---------------------------------------------------------------------------
// Entities

void SM_FILE::createEntity(int32_t type, int32_t size, int32_t extra, int32_t reserved, int32_t tag,
                           int32_t *entity)
{
    CALL_GUARD guard;
    *entity = -1;
    if (!requireOpen(W_CREATE_ENTITY))
        return;
    if (size < 0 || extra < 0 || reserved < -1 ||
        runWords(size, extra, reserved) > int64_t(MAX_PAGE) * PAGE_WORDS) {
        reportError(sm::ERR_BAD_SHAPE, "Invalid entity size", W_CREATE_ENTITY);
        return;
    }
    WRITE_VIEW view(container);
    int32_t number = -1;
    createEntityHdr(type, &number);
    if (errorPending())
        return;
    HDR h;
    h.version = currentVersion;
    h.size = size;
    h.extra = extra;
    h.reserved = reserved;
    h.tag = tag;
    h.flags = currentVersion != viewWorkingVersion() ? FLAG_OFF_WORKING : 0;
    allocateRun(&h);
    if (errorPending())
        return;
    // A run taken from the free lists still holds old bytes.
    transferRun(h, 0, 4 * runWords(size, extra, reserved), nullptr, TRUE);
    if (errorPending())
        return;
    allocSlot(&h.at);
    if (errorPending())
        return;
    if (number == 0) {
        // The checkpoint entity's first header is its version's record and
        // starts the version's ring.
        h.ring = h.at;
        linkIntoChain(0, &h);
    } else {
        // The number's entry was just cleared, so the header is the first
        // and newest of its chain: it is written once, with its place in
        // the version's ring, and the entry then leads to it.
        h.older = 0;
        h.newer = uint32_t(number);
        h.flags |= FLAG_NEWEST;
        HDR record;
        if (recordOf(currentVersion, &record))
            linkIntoRingAt(&record, &h);
        if (!errorPending())
            writeEntryHeader(number, h.at);
        if (!errorPending() && currentVersion != viewWorkingVersion())
            hideFromNewerVersions(number, h);
    }
    if (!errorPending())
        *entity = number;
}

// An entity made while a checkpoint is current belongs to that checkpoint
// alone: the next newer version gets a deletion marker, so that it and the
// versions after it do not show an entity they never had.
void SM_FILE::hideFromNewerVersions(int32_t entity, const HDR &made)
{
    CALL_GUARD guard;
    int32_t w = 0;
    nextNewerRecord(made.version, &w);
    if (!errorPending() && w != 0)
        addDeletionMarker(entity, made, w);
}

// Deletion markers that no older header stands behind hide nothing: they
// go from the oldest end of the chain, and with the entity's last header
// its number is free again.
void SM_FILE::dropBareMarkers(int32_t entity)
{
    CALL_GUARD guard;
    HDR h;
    Boolean found = FALSE;
    newestHdr(entity, &h, &found);
    if (errorPending() || !found)
        return;
    while (h.older != 0) {
        HDR older;
        readHdr(h.older, &older);
        if (errorPending())
            return;
        if (older.version >= h.version || older.newer != h.at || (older.flags & FLAG_NEWEST) != 0) {
            damaged("an entity's chain of versions is broken", W_CHAIN);
            return;
        }
        h = older;
    }
    while ((h.flags & FLAG_DELETED) != 0) {
        const Boolean last = (h.flags & FLAG_NEWEST) != 0 ? TRUE : FALSE;
        const uint32_t newer = h.newer;
        unlinkFromRing(h.version, h);
        if (!errorPending())
            unlinkFromChain(entity, h);
        if (!errorPending())
            freeSlot(h.at);
        if (errorPending() || last)
            return;
        readHdr(newer, &h);
        if (errorPending())
            return;
    }
}

Boolean SM_FILE::requireEntity(int32_t entity, const char *where) const
{
    if (!requireOpen(where))
        return FALSE;
    if (entity >= 0 && entity < hInt32(H_NEXT_ENTITY))
        return TRUE;
    noEntity(entity, where);
    return FALSE;
}

// Gives a new header of the version its slot and puts it into the entity's
// chain and the version's ring, making the version's record where needed.
void SM_FILE::placeHeader(int32_t entity, int32_t version, HDR *h)
{
    CALL_GUARD guard;
    allocSlot(&h->at);
    if (!errorPending())
        linkIntoChain(entity, h);
    HDR record;
    if (!errorPending() && recordOf(version, &record))
        linkIntoRingAt(&record, h);
}

// Gives a header of the version's shape a copy of another header's run and
// puts it into the chain and the version's ring.
void SM_FILE::addVersionCopy(int32_t entity, const HDR &from, int32_t version)
{
    CALL_GUARD guard;
    HDR copy;
    copy.version = version;
    copy.size = from.size;
    copy.extra = from.extra;
    copy.reserved = from.reserved;
    copy.tag = from.tag;
    allocateRun(&copy);
    if (!errorPending())
        copyRunTo(from, &copy);
    if (!errorPending())
        placeHeader(entity, version, &copy);
}

// The header whose run a write at the current version goes into, made by
// copy-on-write when the entity's answering header belongs to an older
// version.  A newer version that read the old data keeps a copy of it,
// whichever version made the header: one made while a checkpoint was
// current reaches newer versions once the marker that hid it goes with its
// version (a conversion), and a file may hold such headers that were never
// hidden.
void SM_FILE::writeTarget(int32_t entity, HDR *target)
{
    CALL_GUARD guard;
    int32_t version = currentVersion;
    HDR h;
    if (!liveHdr(entity, version, W_WRITE_ENTITY, &h))
        return;
    if (version != viewWorkingVersion()) {
        int32_t w = 0;
        nextNewerRecord(version, &w);
        if (errorPending())
            return;
        if (w != 0) {
            Boolean own = FALSE;
            if ((h.flags & FLAG_NEWEST) == 0) {
                HDR newer;
                readHdr(h.newer, &newer);
                if (errorPending())
                    return;
                own = newer.version == w ? TRUE : FALSE;
            }
            if (!own) {
                addVersionCopy(entity, h, w);
                if (errorPending())
                    return;
                readHdr(h.at, &h);
                if (errorPending())
                    return;
            }
        }
    }
    if (h.version == version) {
        *target = h;
        return;
    }
    addVersionCopy(entity, h, version);
    if (errorPending())
        return;
    Boolean found = FALSE;
    ownHdr(entity, version, target, &found);
    if (!errorPending() && !found)
        damaged("an entity's chain of versions is broken", W_WRITE_ENTITY);
}

void SM_FILE::writeEntity(int32_t entity, const char *buffer)
{
    CALL_GUARD guard;
    if (!requireEntity(entity, W_WRITE_ENTITY))
        return;
    WRITE_VIEW view(container);
    HDR h;
    writeTarget(entity, &h);
    if (errorPending())
        return;
    int64_t first = 4 * int64_t(h.extra);
    transferRun(h, first, h.size, (char *)buffer, TRUE);
    int32_t pad = (4 - h.size % 4) % 4;
    if (!errorPending() && pad > 0) {
        char zeros[4] = {};
        transferRun(h, first + h.size, pad, zeros, TRUE);
    }
}

void SM_FILE::readEntity(int32_t entity, int32_t version, char *buffer)
{
    CALL_GUARD guard;
    if (!requireEntity(entity, W_READ_ENTITY))
        return;
    if (version < 0)
        version = currentVersion;
    HDR h;
    Boolean found = FALSE;
    answeringHdr(entity, version, &h, &found);
    if (errorPending() || !found || (h.flags & FLAG_DELETED) != 0)
        return;
    transferRun(h, 4 * int64_t(h.extra), h.size, buffer, FALSE);
}

void SM_FILE::writeReference(int32_t entity, int32_t index, int32_t value)
{
    CALL_GUARD guard;
    const char *where = "SM_FILE::writeReference( long, long, long )";
    if (!requireEntity(entity, where))
        return;
    WRITE_VIEW view(container);
    HDR h;
    writeTarget(entity, &h);
    if (errorPending())
        return;
    if (index < 1 || index > h.extra) {
        reportError(sm::ERR_BAD_SHAPE, "Invalid reference index", where);
        return;
    }
    unsigned char bytes[4];
    putInt32(bytes, 0, value);
    transferRun(h, 4 * int64_t(index - 1), 4, (char *)bytes, TRUE);
}

void SM_FILE::readReference(int32_t entity, int32_t version, int32_t index, int32_t *value)
{
    CALL_GUARD guard;
    *value = 0;
    if (!requireEntity(entity, W_REFERENCE))
        return;
    HDR h;
    if (!liveHdr(entity, version, W_REFERENCE, &h))
        return;
    if (index < 1 || index > h.extra) {
        reportError(sm::ERR_BAD_SHAPE, "Invalid reference index", W_REFERENCE);
        return;
    }
    unsigned char bytes[4];
    transferRun(h, 4 * int64_t(index - 1), 4, (char *)bytes, FALSE);
    if (!errorPending())
        *value = getInt32(bytes, 0);
}

void SM_FILE::viewEntityType(int32_t entity, int32_t *type)
{
    CALL_GUARD guard;
    *type = 0;
    if (!requireEntity(entity, "SM_FILE::viewEntityType( long, short * )"))
        return;
    uint32_t addr = 0;
    readEntry(entity, &addr, type);
}

void SM_FILE::viewEntityShape(int32_t entity, int32_t version, uint32_t *address, int32_t *size,
                              int32_t *extra, int32_t *reserved, int32_t *tag)
{
    CALL_GUARD guard;
    *address = 0;
    *size = 0;
    *extra = 0;
    *reserved = -1;
    *tag = 0;
    if (!requireEntity(entity, W_SHAPE))
        return;
    if (version < 0)
        version = currentVersion;
    HDR h;
    Boolean found = FALSE;
    answeringHdr(entity, version, &h, &found);
    if (errorPending())
        return;
    if (!found) {
        noEntity(entity, W_SHAPE);
        return;
    }
    *address = h.data;
    *size = h.size;
    *extra = h.extra;
    *reserved = h.reserved;
    *tag = h.tag;
}

void SM_FILE::isEntityPresent(int32_t entity, int32_t version, Boolean *present, int32_t *foundVersion)
{
    CALL_GUARD guard;
    *present = FALSE;
    if (foundVersion != nullptr)
        *foundVersion = 0;
    if (!requireOpen("SM_FILE::isEntityPresent( long, short, Boolean *, short * )"))
        return;
    if (entity < 0 || entity >= hInt32(H_NEXT_ENTITY))
        return;
    if (version < 0)
        version = currentVersion;
    HDR h;
    Boolean found = FALSE;
    answeringHdr(entity, version, &h, &found);
    if (errorPending() || !found)
        return;
    if (foundVersion != nullptr)
        *foundVersion = h.version;
    *present = (h.flags & FLAG_DELETED) == 0 ? TRUE : FALSE;
}

Boolean SM_FILE::isNewEntity(int32_t entity)
{
    CALL_GUARD guard;
    if (entity == -1)
        return TRUE;
    if (header == nullptr || currentVersion != viewWorkingVersion())
        return FALSE;
    if (entity < 0 || entity >= hInt32(H_NEXT_ENTITY))
        return FALSE;
    HDR h;
    Boolean found = FALSE;
    newestHdr(entity, &h, &found);
    if (errorPending() || !found)
        return FALSE;
    return h.version == currentVersion && h.older == 0 ? TRUE : FALSE;
}

// A header of the version with no run that marks the entity deleted.
void SM_FILE::addDeletionMarker(int32_t entity, const HDR &like, int32_t version)
{
    CALL_GUARD guard;
    HDR marker;
    marker.version = version;
    marker.size = like.size;
    marker.extra = like.extra;
    marker.reserved = like.reserved;
    marker.tag = like.tag;
    marker.flags = FLAG_DELETED;
    placeHeader(entity, version, &marker);
}

// Drops a header of the current version together with its run: it stays as
// a deletion marker over older headers, or goes altogether.
void SM_FILE::dropOwnHeader(int32_t entity, HDR *h)
{
    CALL_GUARD guard;
    freeRun(*h);
    if (errorPending())
        return;
    if (h->older != 0) {
        h->data = 0;
        h->flags = (h->flags & ~FLAG_SPLIT) | FLAG_DELETED;
        writeHdr(*h);
        return;
    }
    unlinkFromRing(h->version, *h);
    if (!errorPending())
        unlinkFromChain(entity, *h);
    if (!errorPending())
        freeSlot(h->at);
    if (!errorPending())
        dropBareMarkers(entity);
}

void SM_FILE::deleteInWorking(int32_t entity)
{
    CALL_GUARD guard;
    int32_t working = viewWorkingVersion();
    HDR h;
    Boolean found = FALSE;
    newestHdr(entity, &h, &found);
    if (errorPending())
        return;
    if (!found || (h.flags & FLAG_DELETED) != 0) {
        noEntity(entity, W_SM_FILE_ENTITIES_DELETE);
        return;
    }
    if (h.version == working)
        dropOwnHeader(entity, &h);
    else
        addDeletionMarker(entity, h, working);
}

void SM_FILE::deleteInCheckpoint(int32_t entity)
{
    CALL_GUARD guard;
    int32_t version = currentVersion;
    int32_t w = 0;
    nextNewerRecord(version, &w);
    if (errorPending())
        return;
    HDR h;
    if (!liveHdr(entity, version, W_SM_FILE_ENTITIES_DELETE, &h))
        return;
    Boolean ownW = FALSE;
    if (w != 0 && (h.flags & FLAG_NEWEST) == 0) {
        HDR newer;
        readHdr(h.newer, &newer);
        if (errorPending())
            return;
        ownW = newer.version == w ? TRUE : FALSE;
    }
    if (h.version < version) {
        if (w != 0 && !ownW) {
            addVersionCopy(entity, h, w);
            if (errorPending())
                return;
        }
        addDeletionMarker(entity, h, version);
        return;
    }
    if (ownW || w == 0) {
        dropOwnHeader(entity, &h);
        return;
    }
    // The newer checkpoint read this header: it becomes that version's.
    unlinkFromRing(version, h);
    if (errorPending())
        return;
    h.version = w;
    linkIntoRing(w, &h);
    if (errorPending() || h.older == 0)
        return;
    HDR older;
    readHdr(h.older, &older);
    if (!errorPending())
        addDeletionMarker(entity, older, version);
}

void SM_FILE::deleteEntity(int32_t entity)
{
    CALL_GUARD guard;
    if (!requireEntity(entity, W_SM_FILE_ENTITIES_DELETE))
        return;
    if (entity == 0) {
        reportInvalidInvocation(W_SM_FILE_ENTITIES_DELETE);
        return;
    }
    WRITE_VIEW view(container);
    if (currentVersion == viewWorkingVersion())
        deleteInWorking(entity);
    else
        deleteInCheckpoint(entity);
}

void SM_FILE::readRootReference(int32_t *value)
{
    CALL_GUARD guard;
    readReference(0, -1, 1, value);
}

void SM_FILE::writeRootReference(int32_t value)
{
    CALL_GUARD guard;
    writeReference(0, 1, value);
}
