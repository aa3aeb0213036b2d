// The checkpointed entity store: naming the working version, moving to a
// checkpoint and back, listing, deleting and pruning checkpoints, and the
// checkpoint value kept per checkpoint.
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/sm_file_format.h"
#include "foundation/string_list.h"
#include "foundation/v787_file.h"

using namespace smfmt;

namespace {
// Keeps checkpoints as records in the version chain of entity 0, newest first, each record's run
// holding a stamp, a value and a name. Saving puts a name on the working version's record and
// opens the next number as the working version; shifting changes just currentVersion and
// currentName. Deleting a version passes the headers that the next newer version still reads on to
// it and frees the rest. The bulk deletions walk a copy of the names, because each deletion edits
// the cached ckptList, and finish with commitWithHeader, while _deleteCkpt itself does not call
// it.
const char W_SAVE[] = "SM_FILE::saveCheckpoint( char *, char *, Boolean * )";
const char W_SHIFT[] = "SM_FILE::_shiftToCkpt( char * )";
const char W_LIST[] = "SM_FILE::_generateCkptList( )";
const char W_DELETE[] = "SM_FILE::_deleteCkpt( )";
const char W_VIEW_VERSION[] = "SM_FILE::viewCkptVersion( )";
const char W_VIEW_VALUE[] = "SM_FILE::viewCkptValue( )";
const char W_SET_VALUE[] = "SM_FILE::setCkptValue( )";
} // namespace

// A checkpoint name must fit its 36-byte field with its terminator; the
// working version's own name cannot be given to a checkpoint.
Boolean SM_FILE::validName(const char *name, const char *where) const
{
    if (name != nullptr && name[0] != '\0' && std::strlen(name) < size_t(NAME_SIZE) &&
        std::strcmp(name, OPEN_VERSION) != 0)
        return TRUE;
    reportError(sm::ERR_INVALID_NAME, "Invalid version name", where);
    return FALSE;
}

// Walks the checkpoint records from the newest for the first whose name is
// the given one, byte for byte.
void SM_FILE::findRecordByName(const char *name, HDR *h, Boolean *found)
{
    // Entity 0's chain holds the records, so newestHdr(0) is the start. If two records share a
    // name, the newer one is found. When nothing matches, h is left holding the last record read,
    // so callers must test found before using it.
    CALL_GUARD guard;
    *found = FALSE;
    Boolean any = FALSE;
    newestHdr(0, h, &any);
    if (errorPending() || !any)
        return;
    for (;;) {
        if ((h->flags & FLAG_DELETED) == 0) {
            char stored[NAME_SIZE + 1];
            readRecordName(*h, stored);
            if (errorPending())
                return;
            if (std::strcmp(stored, name) == 0) {
                *found = TRUE;
                return;
            }
        }
        if (h->older == 0)
            return;
        HDR older;
        readHdr(h->older, &older);
        if (errorPending())
            return;
        // Versions must fall strictly from record to record; without this check a damaged link
        // could send the walk round in a circle.
        if (older.version >= h->version) {
            damaged("the chain of checkpoint records is broken", W_LIST);
            return;
        }
        *h = older;
    }
}

// The header copy goes into the container's current level before the
// container's commit, so that it reaches the disk under the commit's
// writing mark together with the pages it describes.
void SM_FILE::commitWithHeader()
{
    CALL_GUARD guard;
    pushHeader();
    if (!errorPending())
        container->commit();
    // The commit gives the container a new stamp, which later records take. saveCheckpoint fills
    // in its record before calling here, so that record carries the stamp held before its own
    // commit.
    if (!errorPending())
        commitStamp = container->viewCommitStamp();
}

// Names the working version and makes the next number the working one. done stays FALSE both on an
// error and when there was nothing to save, so a caller has to look at the pending error to tell
// the two apart.
void SM_FILE::saveCheckpoint(const char *name, char *savedName, Boolean *done)
{
    CALL_GUARD guard;
    *done = FALSE;
    if (!requireOpen(W_SAVE))
        return;
    // Nothing has changed since the mark was set, so no version is made; the caller gets the name
    // held in the header instead of the one it asked for.
    if (header[H_UNCHANGED] != 0) {
        if (savedName != nullptr)
            getName(header, H_NAME, NAME_SIZE, savedName);
        return;
    }
    if (!validName(name, W_SAVE))
        return;
    int32_t working = viewWorkingVersion();
    // The save needs working + 1 as a version number, so the highest working version that can
    // still be saved is MAX_PAGE - 1.
    if (working >= MAX_PAGE) {
        reportError(sm::ERR_NO_VERSION_LEFT, "The sm file has no version number left", W_SAVE);
        return;
    }
    WRITE_VIEW view(container);
    // The header, version and name are changed before the steps that can fail, so copies are kept
    // for the error branch to put back.
    unsigned char kept[HEADER_SIZE];
    std::memcpy(kept, header, HEADER_SIZE);
    int32_t keptVersion = currentVersion;
    char keptName[sizeof currentName];
    std::memcpy(keptName, currentName, sizeof currentName);
    Boolean listed = FALSE;

    // The header's name and working number must be set before ensureRecord runs: makeRecord gives
    // the header's name to a version at or above the working number and an empty name to an older
    // one.
    setHeaderName(OPEN_VERSION);
    hPut16(H_WORKING, working + 1);
    currentVersion = working + 1;
    std::snprintf(currentName, sizeof currentName, "%s", OPEN_VERSION);
    header[H_UNCHANGED] = 1;
    // The cached list is newest first, so the new name goes to the front. With no cached list
    // there is nothing to update, as viewCkptList builds one on demand; listed tells the error
    // branch whether a name has to come out again.
    if (ckptList != nullptr) {
        ckptList->addStringFirst(name);
        listed = errorPending() ? FALSE : TRUE;
    }
    // The record of the version being named.
    HDR record;
    Boolean found = FALSE;
    // The version being named may have no record yet. One made here starts with an empty name,
    // since the working number has already moved on, and receives its real name below.
    if (!errorPending())
        ensureRecord(working);
    if (!errorPending())
        recordHdr(working, &record, &found);
    if (!errorPending() && !found)
        damaged("a version has no checkpoint record", W_SAVE);
    if (!errorPending()) {
        unsigned char part[RECORD_SIZE];
        std::memset(part, 0, sizeof part);
        // The low 16 bits of the stamp are kept: 70000 is stored as 4464.
        putInt16(part, R_STAMP, int16_t(commitStamp & 0xFFFF));
        putInt16(part, R_VALUE, -1);
        putName(part, R_NAME, NAME_SIZE, name);
        // The write begins after the reference words. With extra = 1 it starts at byte 4, which
        // leaves the root reference in bytes 0 to 3 as it was.
        transferRun(record, 4 * int64_t(record.extra), RECORD_SIZE, (char *)part, TRUE);
    }
    // The new working version's record is copied from the newest one, the record just named, so it
    // starts with the same root reference.
    if (!errorPending())
        ensureRecord(working + 1);
    if (!errorPending())
        commitWithHeader();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        std::memcpy(header, kept, HEADER_SIZE);
        forgetIndexes();
        currentVersion = keptVersion;
        std::memcpy(currentName, keptName, sizeof currentName);
        if (listed)
            ckptList->removeString(name);
        return;
    }
    if (savedName != nullptr)
        std::snprintf(savedName, NAME_SIZE + 1, "%s", name);
    *done = TRUE;
}

// Chooses which version later reads and edits use. currentVersion and currentName change together
// and only after the lookup has succeeded, so a failed shift leaves the earlier view in place.
void SM_FILE::_shiftToCkpt(const char *name)
{
    CALL_GUARD guard;
    if (!requireOpen(W_SHIFT))
        return;
    if (name == nullptr || std::strlen(name) >= size_t(NAME_SIZE)) {
        reportError(sm::ERR_INVALID_NAME, "Invalid version name", W_SHIFT);
        return;
    }
    // The working version is taken from the header without a search, so shifting to it works even
    // when it has no record yet.
    if (std::strcmp(name, OPEN_VERSION) == 0) {
        currentVersion = viewWorkingVersion();
    } else {
        HDR record;
        Boolean found = FALSE;
        findRecordByName(name, &record, &found);
        if (errorPending())
            return;
        if (!found) {
            char text[ERROR_MESSAGE_SIZE];
            std::snprintf(text, sizeof text, "The version name %s does not exist", name);
            reportError(sm::ERR_NAME_NOT_FOUND, text, W_SHIFT);
            return;
        }
        currentVersion = record.version;
    }
    std::snprintf(currentName, sizeof currentName, "%s", name);
}

// A level move or a deletion can take away the checkpoint being viewed;
// the working version is then current again, so that no read or edit goes
// to a version without a record.
void SM_FILE::settleCurrentVersion()
{
    CALL_GUARD guard;
    int32_t working = viewWorkingVersion();
    if (header == nullptr || currentVersion == working)
        return;
    HDR record;
    Boolean found = FALSE;
    // The record must be of exactly this version; an older one that would answer for it does not
    // count. A current version above the working one is not looked up and falls back as well.
    if (currentVersion < working)
        recordHdr(currentVersion, &record, &found);
    if (errorPending() || found)
        return;
    currentVersion = working;
    std::snprintf(currentName, sizeof currentName, "%s", OPEN_VERSION);
}

void SM_FILE::shiftToCkpt(const char *name)
{
    CALL_GUARD guard;
    _shiftToCkpt(name);
}

void SM_FILE::shiftToOpenVersion()
{
    CALL_GUARD guard;
    _shiftToCkpt(OPEN_VERSION);
}

// Rebuilds the cached list from the record chain, newest first. The old list is deleted, so a
// pointer obtained earlier from viewCkptList must not be used after this call.
void SM_FILE::_generateCkptList()
{
    CALL_GUARD guard;
    if (!requireOpen(W_LIST))
        return;
    delete ckptList;
    ckptList = new (std::nothrow) STRING_LIST;
    if (ckptList == nullptr) {
        reportOutOfMemory(W_LIST);
        return;
    }
    HDR h;
    Boolean any = FALSE;
    newestHdr(0, &h, &any);
    while (!errorPending() && any) {
        if ((h.flags & FLAG_DELETED) == 0) {
            char name[NAME_SIZE + 1];
            readRecordName(h, name);
            // Records with an empty name, such as makeRecord gives to an older version, cannot be
            // listed as checkpoints.
            if (!errorPending() && name[0] != '\0')
                ckptList->addString(name);
        }
        if (errorPending() || h.older == 0)
            break;
        HDR older;
        readHdr(h.older, &older);
        if (!errorPending() && older.version >= h.version)
            damaged("the chain of checkpoint records is broken", W_LIST);
        h = older;
    }
    // The working version's record carries the open name and, being the newest, can only come
    // first. It is not a checkpoint, so its entry is taken out and its text freed here.
    if (!errorPending()) {
        LL_Member first = nullptr;
        Boolean found = FALSE;
        ckptList->viewFirst(&first, &found);
        if (found && std::strcmp(STRING_LIST::textOf(first), OPEN_VERSION) == 0) {
            ckptList->remove();
            delete[] (char *)first;
        }
    }
    // A partly built list is not kept: ckptList goes back to null, and the next viewCkptList tries
    // again.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete ckptList;
        ckptList = nullptr;
    }
}

// The list stays owned by the SM_FILE and is null when building it failed.
STRING_LIST *SM_FILE::viewCkptList()
{
    CALL_GUARD guard;
    if (ckptList == nullptr)
        _generateCkptList();
    return ckptList;
}

// Deletes a version: every header of its ring either becomes the next newer
// version's (when that version read it) or leaves its entity's chain with
// its run and slot.
void SM_FILE::deleteVersion(int32_t version)
{
    CALL_GUARD guard;
    // w is the next newer version with a record, the one that may be reading this version's
    // headers; 0 means this version is the newest.
    int32_t w = 0;
    nextNewerRecord(version, &w);
    if (errorPending())
        return;
    HDR record;
    Boolean found = FALSE;
    recordHdr(version, &record, &found);
    if (errorPending() || !found)
        return;
    if (w == 0 && record.older == 0) {
        reportError(sm::ERR_INVALID_NAME, "The only version of a file cannot be deleted", W_DELETE);
        return;
    }
    // The addresses are gathered first because the loop frees slots and links headers into another
    // ring, which would break a walk along this one.
    uint32_t *members = nullptr;
    int32_t count = 0;
    collectRing(version, &members, &count);
    if (errorPending())
        return;
    for (int32_t i = 0; i < count && !errorPending(); ++i) {
        HDR h;
        readHdr(members[i], &h);
        int32_t entity = -1;
        if (!errorPending())
            entityOfHdr(h, &entity);
        if (errorPending())
            break;
        // Decides whether w has its own header for this entity. A header marked newest has no
        // newer one, and its newer field holds the entity number, so it must not be read as an
        // address.
        Boolean ownW = FALSE;
        if (w != 0 && (h.flags & FLAG_NEWEST) == 0) {
            HDR newer;
            readHdr(h.newer, &newer);
            if (errorPending())
                break;
            ownW = newer.version == w ? TRUE : FALSE;
        }
        // With no header of its own, w reads this one, so it is renumbered and keeps its place in
        // the chain. Deleting version 4 with w = 6: if the entity's next newer header is of
        // version 8, or there is none, this header becomes version 6; if it is of version 6, this
        // header is freed.
        if (w != 0 && !ownW) {
            h.version = w;
            linkIntoRing(w, &h);
            continue;
        }
        unlinkFromChain(entity, h);
        if (!errorPending())
            freeRun(h);
        if (!errorPending())
            freeSlot(h.at);
        // Taking this header out may leave a deletion marker with nothing older behind it to hide.
        if (!errorPending())
            dropBareMarkers(entity);
    }
    delete[] members;
}

void SM_FILE::_deleteCkpt(const char *name)
{
    CALL_GUARD guard;
    if (!requireOpen(W_DELETE))
        return;
    WRITE_VIEW view(container);
    HDR record;
    Boolean found = FALSE;
    findRecordByName(name != nullptr ? name : "", &record, &found);
    if (errorPending())
        return;
    // A working version without a record is no error here, which lets convertToOpenVersion drop
    // the working version whether or not it has one.
    if (!found) {
        if (name != nullptr && std::strcmp(name, OPEN_VERSION) == 0)
            return;
        char text[ERROR_MESSAGE_SIZE];
        std::snprintf(text, sizeof text, "The version name %s does not exist", name ? name : "");
        reportError(sm::ERR_DELETE_NOT_FOUND, text, W_DELETE);
        return;
    }
    deleteVersion(record.version);
    if (!errorPending() && ckptList != nullptr)
        ckptList->removeString(name);
    // The deleted version may be the one being viewed.
    if (!errorPending())
        settleCurrentVersion();
}

// The names of the list, in list order, as owned copies.
namespace {
// Owns its rows and frees them when it goes out of scope; it must not be copied, or both copies
// would free the same array.
struct NAMES {
    char (*names)[NAME_SIZE + 1] = nullptr;
    int32_t count = 0;
    ~NAMES() { delete[] names; }
};

void copyNames(STRING_LIST *list, NAMES *out)
{
    CALL_GUARD guard;
    int32_t n = int32_t(list->viewCount());
    // The extra row keeps the allocation non-empty for an empty list; count, not the number of
    // rows, says how many names are valid.
    out->names = new (std::nothrow) char[size_t(n) + 1][NAME_SIZE + 1];
    if (out->names == nullptr) {
        reportOutOfMemory(W_LIST);
        return;
    }
    LL_Member member = nullptr;
    Boolean more = FALSE;
    list->viewFirst(&member, &more);
    while (more && out->count < n) {
        std::snprintf(out->names[out->count++], NAME_SIZE + 1, "%s", STRING_LIST::textOf(member));
        list->viewNext(&member, &more);
    }
}

// The file's checkpoint list with its names copied to `out`, for a walk
// that changes the list; null on error or when the file has no list.
STRING_LIST *ckptListWithNames(SM_FILE *file, NAMES *out)
{
    CALL_GUARD guard;
    STRING_LIST *list = file->viewCkptList();
    if (errorPending() || list == nullptr)
        return nullptr;
    copyNames(list, out);
    return errorPending() ? nullptr : list;
}
} // namespace

// Deletes the checkpoints newer than the one being viewed, or all of them when the working version
// is current. With the list C, B, A and B current, just C goes.
void SM_FILE::pruneCheckpoints()
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::pruneCheckpoints( )"))
        return;
    NAMES names;
    STRING_LIST *list = ckptListWithNames(this, &names);
    if (list == nullptr)
        return;
    Boolean atWorking = currentVersion == viewWorkingVersion() ? TRUE : FALSE;
    for (int32_t i = 0; i < names.count && !errorPending(); ++i) {
        if (!atWorking && std::strcmp(names.names[i], currentName) == 0)
            break;
        _deleteCkpt(names.names[i]);
        if (!errorPending())
            list->removeString(names.names[i]);
    }
    if (errorPending())
        return;
    header[H_UNCHANGED] = 1;
    commitWithHeader();
}

// Discards the working version and every other checkpoint, then opens a new working version on top
// of the viewed one. With A = 1, B = 2, C = 3, working version 4 and B current, versions 4, 3 and
// 1 are deleted, B stays as 2 and the working version becomes 3. Nothing happens when the working
// version is already current.
void SM_FILE::convertToOpenVersion()
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::convertToOpenVersion( )"))
        return;
    int32_t version = currentVersion;
    if (version == viewWorkingVersion())
        return;
    // The name is copied because currentName is overwritten below.
    char keep[sizeof currentName];
    std::memcpy(keep, currentName, sizeof keep);
    // The working version goes first, so that its edits are dropped rather than passed on to
    // another version.
    _deleteCkpt(OPEN_VERSION);
    if (errorPending())
        return;
    _generateCkptList();
    if (errorPending())
        return;
    NAMES names;
    copyNames(ckptList, &names);
    for (int32_t i = 0; i < names.count && !errorPending(); ++i)
        if (std::strcmp(names.names[i], keep) != 0)
            _deleteCkpt(names.names[i]);
    delete ckptList;
    ckptList = nullptr;
    if (errorPending())
        return;
    WRITE_VIEW view(container);
    // As in saveCheckpoint, the working number and header name must be in place before
    // ensureRecord, or the new record would get the wrong name.
    hPut16(H_WORKING, version + 1);
    setHeaderName(OPEN_VERSION);
    header[H_UNCHANGED] = 1;
    currentVersion = version + 1;
    std::snprintf(currentName, sizeof currentName, "%s", OPEN_VERSION);
    ensureRecord(version + 1);
    if (!errorPending())
        commitWithHeader();
}

// Deletes from first, included, towards newer checkpoints up to last, which is kept. With the list
// D, C, B, A, first = B and last = D, the walk deletes B and then C. If last is not met on the
// way, it goes on to the newest checkpoint. An unknown first deletes nothing and reports no error.
// Both names must be non-null.
void SM_FILE::deleteCheckpointsBetween(const char *first, const char *last)
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::deleteCheckpointsBetween( char *, char * )"))
        return;
    NAMES names;
    STRING_LIST *list = ckptListWithNames(this, &names);
    if (list == nullptr)
        return;
    int32_t start = -1;
    for (int32_t i = 0; i < names.count; ++i)
        if (std::strcmp(names.names[i], first) == 0) {
            start = i;
            break;
        }
    if (start < 0)
        return;
    // Notes whether last is the newest checkpoint; if so, the unchanged mark is cleared below and
    // the next saveCheckpoint does not stop at its early return.
    Boolean firstIsLast = names.count > 0 && std::strcmp(names.names[0], last) == 0 ? TRUE : FALSE;
    int32_t deleted = 0;
    for (int32_t i = start; i >= 0 && !errorPending(); --i) {
        if (std::strcmp(names.names[i], last) == 0)
            break;
        // The viewed checkpoint is passed over and the walk goes on, whereas pruneCheckpoints
        // stops at it.
        if (std::strcmp(names.names[i], currentName) == 0 && currentVersion != viewWorkingVersion())
            continue;
        _deleteCkpt(names.names[i]);
        ++deleted;
    }
    if (errorPending() || deleted == 0)
        return;
    // The cached list is dropped and rebuilt on demand, so a pointer a caller got earlier from
    // viewCkptList is no longer valid.
    delete ckptList;
    ckptList = nullptr;
    if (firstIsLast)
        header[H_UNCHANGED] = 0;
    commitWithHeader();
}

// The record of the named checkpoint; a name no checkpoint carries is an
// invalid name to the caller.  FALSE when not found or on error.
Boolean SM_FILE::findNamedRecord(const char *name, HDR *record, const char *where)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    findRecordByName(name != nullptr ? name : "", record, &found);
    if (errorPending())
        return FALSE;
    if (!found) {
        reportError(sm::ERR_INVALID_NAME, "Invalid version name", where);
        return FALSE;
    }
    return TRUE;
}

// Gives 0 when the lookup fails. The search covers the working version's record too, so its name
// is accepted once it has one.
void SM_FILE::viewCkptVersion(const char *name, int32_t *version)
{
    CALL_GUARD guard;
    *version = 0;
    if (!requireOpen(W_VIEW_VERSION))
        return;
    HDR record;
    if (!findNamedRecord(name, &record, W_VIEW_VERSION))
        return;
    *version = record.version;
}

void SM_FILE::viewCkptValue(const char *name, int32_t *value)
{
    CALL_GUARD guard;
    *value = 0;
    if (!requireOpen(W_VIEW_VALUE))
        return;
    HDR record;
    if (!findNamedRecord(name, &record, W_VIEW_VALUE))
        return;
    unsigned char bytes[2];
    // The value lies R_VALUE bytes into the record, after the reference words: with extra = 1, at
    // byte 4 + R_VALUE. saveCheckpoint stores -1 there until setCkptValue replaces it.
    transferRun(record, 4 * int64_t(record.extra) + int64_t(R_VALUE), 2, (char *)bytes, FALSE);
    if (!errorPending())
        *value = getInt16(bytes, 0);
}

// Overwrites the two value bytes in the checkpoint's own record, whichever version is current, and
// makes no new version. It does not call commitWithHeader.
void SM_FILE::setCkptValue(const char *name, int32_t value)
{
    CALL_GUARD guard;
    if (!requireOpen(W_SET_VALUE))
        return;
    WRITE_VIEW view(container);
    HDR record;
    if (!findNamedRecord(name, &record, W_SET_VALUE))
        return;
    unsigned char bytes[2];
    // The field is 16 bits wide, so values should lie within -32768 to 32767; 70000 would be
    // stored as 4464.
    putInt16(bytes, 0, int16_t(value));
    transferRun(record, 4 * int64_t(record.extra) + int64_t(R_VALUE), 2, (char *)bytes, TRUE);
}
