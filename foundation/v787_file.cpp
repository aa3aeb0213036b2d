// The paged container file: construction, creation, opening, closing, the
// sub-file chain and the commit's disk writes.
#include "foundation/v787_file.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "foundation/session_services.h"
#include "foundation/byte_fields.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_key.h"
#include "foundation/page_list_mgr.h"
#include "foundation/pages.h"
#include "foundation/raw_pixels.h"
#include "foundation/ty_path.h"
#include "foundation/bbox.h"
#include "foundation/v787_file_group.h"
#include "foundation/v787_file_journal.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

using namespace v787;

namespace {

constexpr const char (&MAGIC)[8] = v787::SUBFILE_MAGIC;

// Where texts of the container's operations.
const char W_CTOR[] = "V787_FILE::V787_FILE( TY_PATH *, int )";
const char W_CTOR_OTHER[] = "V787_FILE::V787_FILE( V787_FILE *, int )";
const char W_CREATE[] = "V787_FILE::create( int, int, int, int, char *)";
const char W_OPEN[] = "V787_FILE::open( )";
const char W_CLOSE[] = "V787_FILE::close( )";
const char W_REMOVE[] = "V787_FILE::remove( )";
const char W_DESTROY[] = "V787_FILE::destroy( )";
const char W_DTOR[] = "V787_FILE::~V787_FILE( )";
const char W_COMMIT[] = "V787_FILE::commit( )";
const char W_HEADER[] = "V787_FILE::createHeader( )";
const char W_APPL_ARR[] = "V787_FILE::_createApplHeaderArr( int )";
const char W_LOCATE[] = "V787_FILE::locateSubFile( )";
const char W_READ_BODY[] = "V787_FILE::readPageBody( PAGE * )";

int32_t processorId()
{
    // The OEM id word of the system information: 0 for the x86 family.
    return 0;
}

int32_t timeNow()
{
    return int32_t(std::time(nullptr));
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and lifetime

V787_FILE::V787_FILE(const TY_PATH *path, int32_t id)
{
    CALL_GUARD guard;
    _init();
    if (errorPending())
        return;
    disk = new (std::nothrow) DISK_SHARE;
    if (disk != nullptr)
        disk->file = new (std::nothrow) OS_FILE(path);
    if (disk == nullptr || disk->file == nullptr) {
        delete disk;
        disk = nullptr;
        reportOutOfMemory(W_CTOR);
        return;
    }
    disk->users = 1;
    fileId = int16_t(id);
}

V787_FILE::V787_FILE(V787_FILE *other, int32_t id)
{
    CALL_GUARD guard;
    _init();
    if (errorPending())
        return;
    if (other == nullptr || other->disk == nullptr) {
        reportInvalidInvocation(W_CTOR_OTHER);
        return;
    }
    disk = other->disk;
    ++disk->users;
    fileId = int16_t(id);
}

void V787_FILE::_init()
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    cacheManager = nullptr;
    if (session != nullptr)
        session->viewCacheManager(&cacheManager);
    pageSize = -1;
    pageCount = 0;
    diskPageCount = 0;
    commitStamp = 0;
    levelType = 1;
    cache = nullptr;
    headerRecord = nullptr;
    lockRecord = nullptr;
    applLength = -1;
    levelCount = 0;
    levelPageCounts = nullptr;
    levelApplHeaders = nullptr;
    openedForWriting = FALSE;
    softAcquired = FALSE;
    changedSinceCommit = FALSE;
    openCount = 0;
    lastFlag = 1;
    fileOffset = 0;
    storedLength = 0;
    fixedFile = FALSE;
    linkedFile = nullptr;
    rawOwner = nullptr;
}

V787_FILE::~V787_FILE()
{
    CALL_GUARD guard;
    if (openCount > 0) {
        char text[ERROR_MESSAGE_SIZE];
        char path[ERROR_MESSAGE_SIZE - 32];
        pathText(path, sizeof path);
        std::snprintf(text, sizeof text, "The file %s is open", path);
        printWarning(W_DTOR, text);
        if (linkedFile != nullptr)
            unlink();
        if (cache != nullptr)
            cache->rollback();
        dropCache(CACHE_DROP::RELEASE);
        if (disk != nullptr && disk->file->isOpen())
            disk->file->close();
        openCount = 0;
    }
    dropWriteLock();
    V787_COMMIT_GROUP::forgetEverywhere(this);
    delete journal;
    journal = nullptr;
    _freeApplHeaderArr();
    delete[] levelPageCounts;
    levelPageCounts = nullptr;
    freeHeaderRecords();
    if (disk != nullptr) {
        if (--disk->users <= 0) {
            delete disk->file;
            delete disk;
        }
        disk = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Small helpers

void V787_FILE::pathText(char *out, int32_t size) const
{
    const TY_PATH *p = viewPath();
    std::snprintf(out, size_t(size), "%s", p != nullptr ? p->viewString() : "");
}

const TY_PATH *V787_FILE::viewPath() const
{
    if (disk == nullptr || disk->file == nullptr)
        return nullptr;
    return disk->file->viewPath();
}

OS_FILE *V787_FILE::viewOsFile() const
{
    return disk != nullptr ? disk->file : nullptr;
}

// Reports code with a message "The file <path> <what>".
void V787_FILE::reportFileError(int32_t code, const char *what, const char *where) const
{
    const TY_PATH *path = viewPath();
    reportPathError(code, "The file ", path != nullptr ? path->viewString() : "", (std::string(" ") + what).c_str(),
                    where);
}

void V787_FILE::setFixed(Boolean fixed)
{
    fixedFile = fixed ? TRUE : FALSE;
    lastFlag = fixed ? 0 : 1;
}

int32_t V787_FILE::viewLength() const
{
    if (storedLength != 0)
        return storedLength;
    return pageSize * pageCount + HEADER_BLOCK;
}

int32_t V787_FILE::cacheIndex() const
{
    if (cache == nullptr)
        return 0;
    int32_t index = cache->viewLevelIndex();
    if (index < 0)
        return 0;
    if (index >= levelCount)
        return levelCount - 1;
    return index;
}

void V787_FILE::createHeader()
{
    CALL_GUARD guard;
    if (headerRecord == nullptr) {
        headerRecord = new (std::nothrow) unsigned char[v787::RECORD_SIZE]();
        if (headerRecord == nullptr) {
            reportOutOfMemory(W_HEADER);
            return;
        }
    }
    if (lockRecord == nullptr) {
        lockRecord = new (std::nothrow) unsigned char[LOCK_SIZE]();
        if (lockRecord == nullptr) {
            reportOutOfMemory(W_HEADER);
            return;
        }
    }
}

void V787_FILE::freeHeaderRecords()
{
    delete[] headerRecord;
    headerRecord = nullptr;
    delete[] lockRecord;
    lockRecord = nullptr;
}

void V787_FILE::_createApplHeaderArr(int32_t length)
{
    CALL_GUARD guard;
    int32_t count = cacheLevelCount();
    if (levelApplHeaders != nullptr && length == applLength && count == levelCount)
        return;
    _freeApplHeaderArr();
    delete[] levelPageCounts;
    levelPageCounts = nullptr;
    levelCount = 0;
    int32_t *counts = new (std::nothrow) int32_t[size_t(count)]();
    unsigned char **headers = new (std::nothrow) unsigned char *[size_t(count)]();
    if (counts == nullptr || headers == nullptr) {
        delete[] counts;
        delete[] headers;
        reportOutOfMemory(W_APPL_ARR);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        headers[i] = new (std::nothrow) unsigned char[size_t(length) + 1]();
        if (headers[i] == nullptr) {
            for (int32_t j = 0; j < i; ++j)
                delete[] headers[j];
            delete[] headers;
            delete[] counts;
            reportOutOfMemory(W_APPL_ARR);
            return;
        }
    }
    levelPageCounts = counts;
    levelApplHeaders = headers;
    levelCount = count;
    applLength = length;
}

void V787_FILE::_freeApplHeaderArr()
{
    if (levelApplHeaders != nullptr) {
        for (int32_t i = 0; i < levelCount; ++i)
            delete[] levelApplHeaders[i];
        delete[] levelApplHeaders;
        levelApplHeaders = nullptr;
    }
}

// Number of levels of the cache in use, or of a cache made now.
int32_t V787_FILE::cacheLevelCount() const
{
    if (cache != nullptr)
        return cache->viewLevelCount();
    CACHE_MANAGER *manager = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewCacheManager(&manager);
    int32_t levels = manager != nullptr ? manager->viewDefaultLevels() : 1;
    return levels + 4;
}

void V787_FILE::_setApplHeaderAll(int32_t length, const unsigned char *source)
{
    CALL_GUARD guard;
    if (levelApplHeaders != nullptr && source != nullptr) {
        // The source may itself be one of the level copies.
        unsigned char copy[MAX_APPL_HEADER + 1];
        std::memcpy(copy, source, size_t(length));
        for (int32_t i = 0; i < levelCount; ++i)
            std::memcpy(levelApplHeaders[i], copy, size_t(length));
    }
    if (cache != nullptr)
        cache->rollback();
}

void V787_FILE::copyApplHeaderToAll(int32_t from)
{
    for (int32_t i = 0; i < levelCount; ++i)
        if (i != from)
            std::memcpy(levelApplHeaders[i], levelApplHeaders[from], size_t(applLength));
}

void V787_FILE::obtainCache(int32_t levels)
{
    CALL_GUARD guard;
    // The session's manager of now: the one the container was made under
    // may have ended with its session.
    cacheManager = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewCacheManager(&cacheManager);
    if (cacheManager == nullptr) {
        reportError(-19800, "session is not initialized", W_OPEN);
        return;
    }
    Boolean created = FALSE;
    PAGE_CACHE *obtained = nullptr;
    cacheManager->fetch(this, pageSize, levels, &obtained, &created);
    if (errorPending())
        return;
    cache = obtained;
}

void V787_FILE::releaseCache() { dropCache(CACHE_DROP::RELEASE); }

void V787_FILE::dropCache(CACHE_DROP how)
{
    PAGE_CACHE *done = cache;
    cache = nullptr;
    if (done == nullptr)
        return;
    if (done->isOrphaned()) {
        CACHE_MANAGER::releaseHold(nullptr, done);
        return;
    }
    if (cacheManager == nullptr)
        return;
    switch (how) {
    case CACHE_DROP::RELEASE: cacheManager->release(done); break;
    case CACHE_DROP::RELEASE_AND_REMOVE_UNHELD: cacheManager->releaseAndRemoveUnheld(done); break;
    case CACHE_DROP::REMOVE: cacheManager->remove(done); break;
    }
}

void V787_FILE::resetOpenState()
{
    if (cache != nullptr) {
        cache->refreshCache();
        releaseCache();
    }
    pageSize = -1;
    openCount = 0;
    openedForWriting = FALSE;
    softAcquired = FALSE;
    changedSinceCommit = FALSE;
}

void V787_FILE::fillCacheKey(PAGE_CACHE_KEY *key) const
{
    CALL_GUARD guard;
    int32_t created = headerRecord != nullptr ? getInt32(headerRecord, SF_CREATED) : 0;
    key->set(created, viewPath(), fileId);
}

// ---------------------------------------------------------------------------
// Disk access

void V787_FILE::writeBytes(int64_t offset, int32_t length, const void *data)
{
    CALL_GUARD guard;
    if (offset < 0 || offset + length > INT32_MAX) {
        reportFileError(ERR_TOO_LARGE, "would grow past 2 GiB", W_COMMIT);
        return;
    }
    disk->file->write(int32_t(offset), length, (char *)data);
}

void V787_FILE::readBytes(int64_t offset, int32_t length, void *data)
{
    CALL_GUARD guard;
    if (offset < 0 || offset + length > INT32_MAX) {
        reportFileError(ERR_DAMAGED, "is damaged: an offset lies past 2 GiB", W_READ_BODY);
        return;
    }
    disk->file->read(int32_t(offset), length, (char *)data);
}

void V787_FILE::setWritingMark(unsigned char mark)
{
    CALL_GUARD guard;
    unsigned char bytes[6] = {mark, 0, 0, 0, 0, 0};
    writeBytes(int64_t(fileOffset) + int64_t(SF_WRITING_MARK), 6, bytes);
}

void V787_FILE::linkBytes(unsigned char *bytes) const
{
    putInt16(bytes, 0, fileId);
    putInt16(bytes, 2, lastFlag);
    putInt32(bytes, 4, fileOffset);
    putInt32(bytes, 8, storedLength);
}

void V787_FILE::writeLinkInfo()
{
    CALL_GUARD guard;
    unsigned char bytes[LINK_SIZE];
    linkBytes(bytes);
    writeBytes(int64_t(fileOffset) + int64_t(SF_FILE_ID), LINK_SIZE, bytes);
}

void V787_FILE::writePageRecord()
{
    CALL_GUARD guard;
    unsigned char bytes[8];
    putInt32(bytes, 0, pageCount);
    putInt32(bytes, 4, commitStamp);
    writeBytes(int64_t(fileOffset) + int64_t(SF_PAGE_COUNT), 8, bytes);
}

void V787_FILE::updateLinkInfo()
{
    CALL_GUARD guard;
    if (rawOwner != nullptr && pageSize > 0) {
        int64_t raw = rawByteCount();
        if (errorPending())
            return;
        storedLength = int32_t(raw + HEADER_BLOCK);
    }
    // In place, under a journal: a torn link would break the chain.
    unsigned char bytes[LINK_SIZE];
    linkBytes(bytes);
    writeHeaderBytes(SF_FILE_ID, LINK_SIZE, bytes);
}

// Whether the disk file is shorter than the given size.
Boolean V787_FILE::diskShorterThan(int64_t size)
{
    // A disk file over 2 GiB (sub-files of others before or after this
    // one) is long enough for any sub-file.
    int64_t length = disk->file->viewLength64();
    return length < size ? TRUE : FALSE;
}

void V787_FILE::extendDiskTo(int64_t size)
{
    CALL_GUARD guard;
    if (size > INT32_MAX) {
        reportFileError(ERR_TOO_LARGE, "would grow past 2 GiB", W_COMMIT);
        return;
    }
    if (diskShorterThan(size))
        disk->file->SetLength(int32_t(size));
}

// Walks the chain of sub-files from the start of the disk file to the
// header carrying this object's id.  Every header's own offset field must
// name the place it was read from and every length must cover at least the
// header block, so the walk only moves forward and ends at the file's end.
void V787_FILE::locateSubFile(int32_t *offset)
{
    CALL_GUARD guard;
    *offset = -1;
    int64_t fileLength = disk->file->viewLength64();
    if (fileLength < 0) {
        reportFileError(ERR_DAMAGED, "cannot be read", W_LOCATE);
        return;
    }
    int64_t position = 0;
    unsigned char header[SUBFILE_HEADER];
    for (;;) {
        if (position + SUBFILE_HEADER > fileLength)
            return;
        readBytes(position, SUBFILE_HEADER, header);
        if (errorPending())
            return;
        if (std::memcmp(header, MAGIC, sizeof MAGIC) != 0)
            return;
        int64_t start = getInt32(header, SF_OFFSET);
        int64_t length = getInt32(header, SF_LENGTH);
        if (length == 0)
            length = int64_t(getInt32(header, SF_PAGE_SIZE)) * getInt32(header, SF_PAGE_COUNT) + HEADER_BLOCK;
        if (start != position || length < HEADER_BLOCK) {
            reportFileError(ERR_DAMAGED, "is damaged: its chain of sub-files is broken", W_LOCATE);
            return;
        }
        if (getInt16(header, SF_FILE_ID) == fileId) {
            *offset = int32_t(start);
            return;
        }
        if (getInt16(header, SF_LAST) != 0)
            return;
        position = start + length;
        if (position > INT32_MAX) {
            reportFileError(ERR_DAMAGED, "is damaged: its chain of sub-files is broken", W_LOCATE);
            return;
        }
    }
}

// Takes the offset of this object's sub-file from the chain; a chain
// without it is an error naming the file and the id.
void V787_FILE::findOwnSubFile(const char *where)
{
    CALL_GUARD guard;
    int32_t offset = -1;
    locateSubFile(&offset);
    if (errorPending())
        return;
    if (offset < 0) {
        char what[64];
        std::snprintf(what, sizeof what, "holds no sub-file %d", int(fileId));
        reportFileError(ERR_NO_SUBFILE, what, where);
        return;
    }
    fileOffset = offset;
}

void V787_FILE::verifyFile(Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    Boolean openedHere = FALSE;
    if (!disk->file->isOpen()) {
        disk->file->openRead();
        if (errorPending())
            return;
        openedHere = TRUE;
    }
    int32_t offset = -1;
    locateSubFile(&offset);
    if (!errorPending())
        *found = offset >= 0 ? TRUE : FALSE;
    if (openedHere) {
        NESTED_LEVEL cleanup;
        disk->file->close();
    }
}

Boolean V787_FILE::isPagedFile(const TY_PATH *path)
{
    CALL_GUARD guard;
    if (!OS_FILE::exists(path))
        return FALSE;
    unsigned char header[SUBFILE_HEADER];
    OS_FILE file(path);
    if (errorPending())
        return FALSE;
    {
        NESTED_LEVEL quiet;
        file.readWithOrWithoutFeedBack(0, SUBFILE_HEADER, (char *)header, FALSE);
        if (errorPending()) {
            clearError();
            return FALSE;
        }
    }
    return std::memcmp(header, MAGIC, sizeof MAGIC) == 0 ? TRUE : FALSE;
}

void V787_FILE::readFileBytes(int32_t offset, int32_t count, char *buffer, const TY_PATH *path)
{
    CALL_GUARD guard;
    OS_FILE::readFileBlock(offset, count, buffer, path);
}

void V787_FILE::readPageRecord(char *buffer)
{
    CALL_GUARD guard;
    readBytes(int64_t(fileOffset) + int64_t(SF_PAGE_COUNT), 8, buffer);
}

// ---------------------------------------------------------------------------
// Creation

// Opens or creates the disk file for a new sub-file.  A sub-file that
// starts behind others of the chain opens the existing disk file for
// update, so that creating it never empties the sub-files in front of it.
void V787_FILE::beginCreation(Boolean *madeFresh)
{
    CALL_GUARD guard;
    *madeFresh = FALSE;
    OS_FILE *file = disk->file;
    // A file that exists is locked before anything of it is emptied or
    // overwritten; a new one as soon as it is there.
    const Boolean existed = OS_FILE::exists(viewPath());
    if (existed) {
        takeWriteLock(W_CREATE);
        if (errorPending())
            return;
    }
    if (fileOffset > 0 && file->viewOpenCount() == 0 && existed) {
        file->openWrite();
        if (!errorPending())
            recoverJournal(W_CREATE);
        if (errorPending()) {
            dropWriteLock();
            return;
        }
    } else {
        *madeFresh = file->viewOpenCount() == 0 ? TRUE : FALSE;
        file->create();
        if (errorPending()) {
            dropWriteLock();
            return;
        }
        // The journal of an earlier file of this name belongs to bytes that
        // are gone.
        if (*madeFresh && viewPath() != nullptr)
            deleteFile(V787_JOURNAL::pathFor(viewPath()->viewString()).c_str());
    }
    if (!existed) {
        takeWriteLock(W_CREATE);
        if (errorPending())
            return;
    }
    if (!*madeFresh && fileOffset > 0 && existed) {
        // A further sub-file of a disk file that holds others is made
        // under a rollback journal, as a commit is: a cut or a failure
        // leaves the disk file as it was (the bytes it overwrites and its
        // length), never a sub-file half made.
        openJournal(nullptr, FALSE);
        if (errorPending())
            return;
    }
    extendDiskTo(fileOffset);
    if (errorPending())
        return;
    if (headerRecord != nullptr)
        resetOpenState();
    createHeader();
}

// Closes the disk file after a failed creation and deletes it when this
// creation made it; the object returns to its state after construction.
void V787_FILE::abandonCreation(Boolean madeFresh)
{
    NESTED_LEVEL cleanup;
    OS_FILE *file = disk->file;
    dropWriteLock();
    if (file->isOpen())
        file->close();
    if (madeFresh && file->viewOpenCount() == 0)
        file->removeDiskFile();
    clearError();
    endCreationAside();
    dropCache(CACHE_DROP::REMOVE);
    _freeApplHeaderArr();
    delete[] levelPageCounts;
    levelPageCounts = nullptr;
    levelCount = 0;
    freeHeaderRecords();
    pageSize = -1;
    pageCount = 0;
    diskPageCount = 0;
    commitStamp = 0;
    openCount = 0;
    applLength = -1;
    openedForWriting = FALSE;
    softAcquired = FALSE;
    changedSinceCommit = FALSE;
    storedLength = 0;
}

// Steps shared by create and createFrom: the header block with the writing
// mark set, the page record and the link bytes.
void V787_FILE::writeCreationHeader(int32_t length, int32_t size, int32_t count)
{
    CALL_GUARD guard;
    unsigned char zeros[HEADER_BLOCK] = {};
    writeBytes(fileOffset, HEADER_BLOCK, zeros);
    if (errorPending())
        return;
    std::memcpy(headerRecord + SF_MAGIC, MAGIC, sizeof MAGIC);
    putInt32(headerRecord, SF_VERSION, v787::FORMAT_VERSION);
    putInt32(headerRecord, SF_CREATED, timeNow());
    putInt32(headerRecord, SF_PROCESSOR, processorId());
    putInt32(headerRecord, SF_PAGE_SIZE, size);
    putInt32(headerRecord, SF_APPL_LENGTH, length);
    setWritingMark(WRITING_MARK);
    if (errorPending())
        return;
    writeBytes(fileOffset, v787::RECORD_SIZE, headerRecord);
    if (errorPending())
        return;
    pageCount = count;
    commitStamp = 0;
    writePageRecord();
    if (errorPending())
        return;
    std::memset(lockRecord, 0, LOCK_SIZE);
    pageSize = size;
    storedLength = 0;
    if (rawOwner != nullptr) {
        int64_t raw = rawByteCount();
        if (errorPending())
            return;
        storedLength = int32_t(raw + HEADER_BLOCK);
    }
    // In place, under a journal: a torn link would break the chain.
    unsigned char bytes[LINK_SIZE];
    linkBytes(bytes);
    writeHeaderBytes(SF_FILE_ID, LINK_SIZE, bytes);
}

void V787_FILE::fillPages(int32_t patternLength, const char *pattern)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    int64_t dataStart = int64_t(fileOffset) + HEADER_BLOCK;
    if (pattern == nullptr || patternLength <= 0 || pageCount == 0) {
        extendDiskTo(dataStart + (viewLength() - HEADER_BLOCK));
        return;
    }
    unsigned char *buffer = new (std::nothrow) unsigned char[size_t(pageSize)];
    if (buffer == nullptr) {
        reportOutOfMemory(W_CREATE);
        return;
    }
    if (session != nullptr)
        session->beginProgressStep();
    if (rawOwner == nullptr) {
        for (int32_t i = 0; i < pageSize; ++i)
            buffer[i] = (unsigned char)pattern[i % patternLength];
        for (int32_t j = 0; j < pageCount && !errorPending(); ++j) {
            if (session != nullptr) {
                session->reportProgressCount(j, pageCount);
                session->updateBeachBall();
            }
            if (!errorPending())
                writeBytes(dataStart + int64_t(j) * pageSize, pageSize, buffer);
        }
    } else {
        // The raw form stores every pixel without its first byte, unless
        // its owner keeps the opacity.
        const int32_t lead = rawOwner->packsOpacity() ? 0 : 1;
        int32_t stored = patternLength - lead;
        int64_t dataBytes = viewLength() - HEADER_BLOCK;
        if (stored <= 0 || stored > pageSize) {
            extendDiskTo(dataStart + dataBytes);
        } else {
            int32_t block = stored * (pageSize / stored);
            for (int32_t i = 0; i < block; ++i)
                buffer[i] = (unsigned char)pattern[lead + i % stored];
            int64_t blocks = dataBytes / block;
            for (int64_t j = 0; j < blocks && !errorPending(); ++j) {
                if (session != nullptr) {
                    session->reportProgressCount(int32_t(j), int32_t(blocks));
                    session->updateBeachBall();
                }
                if (!errorPending())
                    writeBytes(dataStart + j * block, block, buffer);
            }
            int32_t rest = int32_t(dataBytes - blocks * block);
            if (rest > 0 && !errorPending())
                writeBytes(dataStart + blocks * block, rest, buffer);
        }
    }
    delete[] buffer;
    if (session != nullptr) {
        NESTED_LEVEL cleanup;
        session->endProgressStep();
    }
}

void V787_FILE::finishCreation(int32_t length, int32_t count)
{
    CALL_GUARD guard;
    // A new sub-file is on disk, with its name in its folder, before the
    // creation returns; under a journal, the journal's removal makes it so.
    if (isJournalOpen())
        closeJournal();
    else
        clearWritingMarkDurably();
    if (!errorPending() && disk->file->isDurable() && !syncFolderOf(viewPath()->viewString()))
        reportFileError(ERR_DAMAGED, "could not be flushed to the disk", W_CREATE);
    if (errorPending())
        return;
    obtainCache(-1);
    if (errorPending())
        return;
    _createApplHeaderArr(length);
    if (errorPending())
        return;
    unsigned char zeros[MAX_APPL_HEADER + 1] = {};
    _setApplHeaderAll(length, zeros);
    if (errorPending())
        return;
    openedForWriting = TRUE;
    openCount = 1;
    for (int32_t i = 0; i < 4 && i < levelCount; ++i)
        levelPageCounts[i] = count;
    diskPageCount = count;
}

// Checks create's arguments: the header, the pages and the sub-file must
// fit the format and 32-bit offsets.
Boolean V787_FILE::checkShape(int32_t length, int32_t size, int32_t count, const char *where)
{
    if (length < 0 || length > MAX_APPL_HEADER || size <= 0 || count < 0) {
        reportFileError(ERR_BAD_ARGUMENT, "cannot be made with these page sizes", where);
        return FALSE;
    }
    if (int64_t(fileOffset) + HEADER_BLOCK + int64_t(size) * count > INT32_MAX) {
        reportFileError(ERR_TOO_LARGE, "would grow past 2 GiB", where);
        return FALSE;
    }
    return TRUE;
}

void V787_FILE::create(int32_t length, int32_t size, int32_t count, int32_t patternLength,
                       char *pattern)
{
    CALL_GUARD guard;
    if (disk == nullptr) {
        reportInvalidInvocation(W_CREATE);
        return;
    }
    if (!checkShape(length, size, count, W_CREATE))
        return;
    if (applLength >= 0 && applLength != length && levelApplHeaders != nullptr) {
        // A new header length needs new level copies.
        _freeApplHeaderArr();
    }
    makeNew(length, size, count, [&] { fillPages(patternLength, pattern); });
}

void V787_FILE::makeNew(int32_t length, int32_t size, int32_t count, const std::function<void()> &fill)
{
    CALL_GUARD guard;
    startCreationAside();
    if (errorPending())
        return;
    Boolean madeFresh = FALSE;
    creationSpan = int64_t(size) * count;
    beginCreation(&madeFresh);
    creationSpan = 0;
    if (errorPending()) {
        if (disk->file->isOpen() || madeFresh)
            abandonCreation(madeFresh);
        return;
    }
    writeCreationHeader(length, size, count);
    if (!errorPending())
        fill();
    if (!errorPending())
        finishCreation(length, count);
    if (!errorPending() && !holdAside)
        publishCreation();
    if (errorPending()) {
        if (isJournalOpen())
            failJournal();
        abandonCreation(madeFresh);
    }
}

std::string V787_FILE::asidePathFor(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + ".creating";
}

// A fresh disk file of its own (not a further sub-file, not a file open
// here) is made aside.  A file at the final name that a writer holds is
// refused as it would be at once; one whose last commit left a journal is
// made in place as before, since the journal names the old bytes.
void V787_FILE::startCreationAside()
{
    CALL_GUARD guard;
    const TY_PATH *path = viewPath();
    if (fileOffset != 0 || disk->file->viewOpenCount() != 0 || path == nullptr || !asideTarget.empty())
        return;
    const std::string target = path->viewString();
    if (FILE_WRITE_LOCK::isHeldByWriter(target.c_str())) {
        reportFileError(ERR_IN_USE, "is open for writing elsewhere: only one writer at a time", W_CREATE);
        return;
    }
    if (V787_JOURNAL::existsFor(target))
        return;
    const std::string aside = asidePathFor(target);
    if (FILE_WRITE_LOCK::isHeldByWriter(aside.c_str())) {
        reportFileError(ERR_IN_USE, "is being made elsewhere", W_CREATE);
        return;
    }
    deleteFile(aside.c_str());
    deleteFile(V787_JOURNAL::pathFor(aside).c_str());
    TY_PATH asidePath(aside.c_str());
    disk->file->changePath(&asidePath, FALSE);
    if (errorPending())
        return;
    asideTarget = target;
    // The journal object names the disk file by the name it had.
    delete journal;
    journal = nullptr;
}

// The disk file is whole: flushed, it replaces whatever had the final name,
// and the name is flushed in its folder.
void V787_FILE::publishCreation()
{
    CALL_GUARD guard;
    if (asideTarget.empty())
        return;
    OS_FILE *file = disk->file;
    file->syncToDisk();
    if (errorPending())
        return;
    TY_PATH target(asideTarget.c_str());
    if (!file->replaceTo(&target)) {
        reportFileError(ERR_DAMAGED, "could not be given its name", W_CREATE);
        return;
    }
    asideTarget.clear();
    // The journal the creation kept follows the disk file to its name, in
    // the same folder flush: the next commit needs no flush of its own.
    if (journal != nullptr)
        journal->follow(target.viewString());
    if (file->isDurable() && !syncFolderOf(target.viewString()))
        reportFileError(ERR_DAMAGED, "could not be flushed to the disk", W_CREATE);
    reKey();
}

// After a creation made aside is given up: the name is the final one
// again (the file aside is gone with the creation).
void V787_FILE::endCreationAside()
{
    if (asideTarget.empty())
        return;
    NESTED_LEVEL cleanup;
    TY_PATH target(asideTarget.c_str());
    asideTarget.clear();
    const TY_PATH *aside = viewPath();
    if (aside != nullptr) {
        deleteFile(aside->viewString());
        deleteFile(V787_JOURNAL::pathFor(aside->viewString()).c_str());
    }
    delete journal;
    journal = nullptr;
    if (disk->file->viewOpenCount() == 0)
        disk->file->changePath(&target, FALSE);
    clearError();
}

// ---------------------------------------------------------------------------
// Opening

// Reads and checks the sub-file header at the located offset.  Everything
// in it is outside input: the magic, the version, the writing mark, the
// sizes and the sub-file's extent are checked before anything is used.
void V787_FILE::readAndCheckHeader()
{
    CALL_GUARD guard;
    unsigned char header[SUBFILE_HEADER];
    readBytes(fileOffset, SUBFILE_HEADER, header);
    if (errorPending())
        return;
    if (std::memcmp(header, MAGIC, sizeof MAGIC) != 0 || getInt32(header, SF_VERSION) != v787::FORMAT_VERSION) {
        reportFileError(ERR_DAMAGED, "is not a paged file of version 1", W_OPEN);
        return;
    }
    if (header[SF_WRITING_MARK] != 0) {
        // A writer in another process may be in the middle of a commit.
        const TY_PATH *path = viewPath();
        if (!disk->file->holdsWriteLock() && path != nullptr && FILE_WRITE_LOCK::isHeldByWriter(path->viewString()))
            reportFileError(ERR_IN_USE, "is being written elsewhere: a commit to it is under way", W_OPEN);
        else
            reportFileError(ERR_DAMAGED, "is damaged: a commit to it did not finish", W_OPEN);
        return;
    }
    int32_t size = getInt32(header, SF_PAGE_SIZE);
    int32_t length = getInt32(header, SF_APPL_LENGTH);
    int32_t count = getInt32(header, SF_PAGE_COUNT);
    int32_t stamp = getInt32(header, SF_COMMIT_STAMP);
    int32_t extent = getInt32(header, SF_LENGTH);
    int64_t dataBytes = int64_t(size) * int64_t(count);
    if (size <= 0 || length < 0 || length > MAX_APPL_HEADER || count < 0 || stamp < 0 ||
        (applLength >= 0 && levelApplHeaders != nullptr && length != applLength && openCount > 0)) {
        reportFileError(ERR_DAMAGED, "is damaged: its header holds invalid sizes", W_OPEN);
        return;
    }
    // A bound store's pages are the tiles of a picture whose sides fit 16
    // bits; tiles past its box pack into nothing, so only this bound keeps a
    // damaged count from asking for billions of page layouts.
    constexpr int32_t MAX_RAW_PAGES = 1 << 22;
    if (rawOwner != nullptr && count > MAX_RAW_PAGES) {
        reportFileError(ERR_DAMAGED, "is damaged: its header holds invalid sizes", W_OPEN);
        return;
    }
    int64_t total = extent != 0 ? int64_t(extent) : dataBytes + HEADER_BLOCK;
    if (extent != 0 && (extent < HEADER_BLOCK || (rawOwner == nullptr && extent < dataBytes + HEADER_BLOCK))) {
        reportFileError(ERR_DAMAGED, "is damaged: its header holds invalid sizes", W_OPEN);
        return;
    }
    if (int64_t(fileOffset) + total > INT32_MAX) {
        reportFileError(ERR_DAMAGED, "is damaged: its header holds invalid sizes", W_OPEN);
        return;
    }
    if (diskShorterThan(int64_t(fileOffset) + total)) {
        reportFileError(ERR_DAMAGED, "is damaged: it is shorter than its pages", W_OPEN);
        return;
    }
    std::memcpy(headerRecord, header, v787::RECORD_SIZE);
    std::memcpy(lockRecord, header + SF_LOCK, LOCK_SIZE);
    pageSize = size;
    pageCount = count;
    diskPageCount = count;
    commitStamp = stamp;
    lastFlag = getInt16(header, SF_LAST);
    storedLength = extent;
    pendingApplLength = length;
    if (rawOwner != nullptr) {
        // The bound store decides where the packed tiles lie: they must all
        // lie inside the sub-file.
        int64_t raw = rawByteCount();
        if (!errorPending() && raw + HEADER_BLOCK > total)
            reportFileError(ERR_DAMAGED, "is damaged: it is shorter than its pages", W_OPEN);
    }
}

// access: 2 browsing, 3 writing, 4 soft acquiring.
void V787_FILE::openExisting(int32_t access, int32_t levels)
{
    CALL_GUARD guard;
    OS_FILE *file = disk->file;
    Boolean openedHere = FALSE;
    if (access == 2)
        file->openRead();
    else
        file->openWrite();
    if (errorPending())
        return;
    openedHere = TRUE;
    if (access == 3)
        takeWriteLock(W_OPEN);
    // A reader waits in the commit window for a commit under way elsewhere
    // and reads the chain, the header and the application header of one
    // state.  A live writer's journal outside the window belongs to a
    // commit that failed and could not roll back.
    if (!errorPending())
        recoverJournal(W_OPEN, TRUE);
    Boolean windowed = FALSE;
    if (!errorPending())
        enterReadWindow(FALSE, W_OPEN, &windowed);
    if (!errorPending() && windowed && viewPath() != nullptr && V787_JOURNAL::existsFor(viewPath()->viewString()))
        reportFileError(ERR_IN_USE, "is being written elsewhere: a commit to it did not finish", W_OPEN);
    if (!errorPending())
        createHeader();
    if (!errorPending())
        findOwnSubFile(W_OPEN);
    if (!errorPending())
        readAndCheckHeader();
    if (!errorPending())
        obtainCache(levels);
    if (!errorPending() && access == 4)
        cache->setSoftAcquired(TRUE);
    unsigned char appl[MAX_APPL_HEADER + 1] = {};
    if (!errorPending() && pendingApplLength > 0)
        readBytes(int64_t(fileOffset) + SUBFILE_HEADER, pendingApplLength, appl);
    leaveReadWindow(windowed);
    if (!errorPending())
        _createApplHeaderArr(pendingApplLength);
    if (!errorPending())
        _setApplHeaderAll(pendingApplLength, appl);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        releaseCache();
        freeHeaderRecords();
        dropWriteLock();
        if (openedHere)
            file->close();
        pageSize = -1;
        return;
    }
    for (int32_t i = 0; i < 4 && i < levelCount; ++i)
        levelPageCounts[i] = pageCount;
    putInt32(lockRecord, 4, 0);
    putInt32(lockRecord, 8, 0);
    if (access == 2) {
        putInt32(lockRecord, 0, int32_t(getU32(lockRecord, 0) + 1u));
        ++openCount;
    } else {
        putInt32(lockRecord, 0, 1);
        openCount = 1;
        if (access == 3)
            openedForWriting = TRUE;
        else
            softAcquired = TRUE;
    }
}

void V787_FILE::openForBrowsing()
{
    CALL_GUARD guard;
    if (openCount > 0 && headerRecord != nullptr) {
        putInt32(lockRecord, 0, int32_t(getU32(lockRecord, 0) + 1u));
        ++openCount;
        return;
    }
    openExisting(2, -1);
}

void V787_FILE::acquire()
{
    CALL_GUARD guard;
    if (openCount > 0 && headerRecord != nullptr) {
        if (!openedForWriting) {
            takeWriteLock("V787_FILE::acquire( )");
            if (errorPending())
                return;
            disk->file->openWrite();
            if (errorPending()) {
                dropWriteLock();
                return;
            }
            // The reopen counted one more open of the disk file; the
            // container keeps one.
            disk->file->close();
            if (errorPending())
                return;
            requireUnchangedSinceOpen("V787_FILE::acquire( )");
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                dropWriteLock();
                return;
            }
        }
        putInt32(lockRecord, 0, 1);
        openCount = 1;
        openedForWriting = TRUE;
        return;
    }
    openExisting(3, -1);
}

// A file browsed and then taken for writing: another writer may have
// committed it meanwhile, and changes made on what was read before would
// then be written over that commit.  Under the write lock nobody commits
// any more; the page record and the application header on disk must still
// be those this file was opened at.
void V787_FILE::requireUnchangedSinceOpen(const char *where)
{
    CALL_GUARD guard;
    unsigned char record[8];
    unsigned char appl[MAX_APPL_HEADER + 1];
    readBytes(int64_t(fileOffset) + int64_t(SF_PAGE_COUNT), 8, record);
    if (!errorPending() && applLength > 0)
        readBytes(int64_t(fileOffset) + SUBFILE_HEADER, applLength, appl);
    if (errorPending())
        return;
    if (getInt32(record, 4) != commitStamp || getInt32(record, 0) != diskPageCount ||
        (applLength > 0 && std::memcmp(appl, levelApplHeaders[0], size_t(applLength)) != 0))
        reportFileError(ERR_IN_USE, "was committed elsewhere since it was opened here: it must be opened again",
                        where);
}

void V787_FILE::softAcquire(int32_t levels)
{
    CALL_GUARD guard;
    if (openCount > 0 && headerRecord != nullptr) {
        reportInvalidInvocation("V787_FILE::softAcquire( int )");
        return;
    }
    openExisting(4, levels);
}

void V787_FILE::release()
{
    CALL_GUARD guard;
    if (openedForWriting) {
        if (lockRecord != nullptr) {
            putInt32(lockRecord, 0, 1);
            putInt32(lockRecord, 4, 0);
            putInt32(lockRecord, 8, 0);
        }
        if (cache != nullptr)
            cache->rollback();
        if (levelApplHeaders != nullptr)
            _setApplHeaderAll(applLength, levelApplHeaders[0]);
        pageCount = levelPageCounts != nullptr ? levelPageCounts[0] : pageCount;
        changedSinceCommit = FALSE;
        openedForWriting = FALSE;
    }
    dropWriteLock();
    softAcquired = FALSE;
}

void V787_FILE::close()
{
    CALL_GUARD guard;
    if (linkedFile != nullptr) {
        unlink();
        if (errorPending())
            return;
    }
    if (changedSinceCommit) {
        if (cache != nullptr)
            cache->rollback();
        changedSinceCommit = FALSE;
    }
    if (openCount <= 0) {
        char path[ERROR_MESSAGE_SIZE];
        pathText(path, sizeof path);
        char text[ERROR_MESSAGE_SIZE + 32];
        std::snprintf(text, sizeof text, "The file %s is not open", path);
        printWarning(W_CLOSE, text);
        return;
    }
    openedForWriting = FALSE;
    dropWriteLock();
    if (lockRecord != nullptr) {
        putInt32(lockRecord, 0, int32_t(getU32(lockRecord, 0) - 1u));
        putInt32(lockRecord, 4, 0);
        putInt32(lockRecord, 8, 0);
    }
    if (openCount > 1) {
        --openCount;
    } else {
        disk->file->close();
        dropCache(CACHE_DROP::RELEASE_AND_REMOVE_UNHELD);
        openCount = 0;
        cache = nullptr;
        freeHeaderRecords();
        pageSize = -1;
    }
    softAcquired = FALSE;
}

// Deletes the disk file with all its sub-files, unless another container
// still holds it open.
void V787_FILE::removeDisk(const char *where, Boolean warnWhenOpen)
{
    CALL_GUARD guard;
    OS_FILE *file = disk->file;
    char path[ERROR_MESSAGE_SIZE];
    pathText(path, sizeof path);
    char text[ERROR_MESSAGE_SIZE + 32];
    if (warnWhenOpen && openCount > 0) {
        std::snprintf(text, sizeof text, "The file %s is open", path);
        printWarning(where, text);
    }
    if (!warnWhenOpen && openCount <= 0) {
        std::snprintf(text, sizeof text, "The file %s is not open", path);
        printWarning(where, text);
    }
    if (linkedFile != nullptr)
        unlink();
    // Our own opens end here; the disk file stays when others hold it.
    while (openCount > 0 && file->isOpen()) {
        file->close();
        --openCount;
        if (errorPending())
            break;
    }
    dropWriteLock();
    if (!errorPending() && file->viewOpenCount() == 0) {
        file->removeDiskFile();
        // A journal left of the removed file must never be applied to a
        // new file of the same name.
        if (const TY_PATH *path = viewPath())
            deleteFile(V787_JOURNAL::pathFor(path->viewString()).c_str());
    }
    endCreationAside();
    dropCache(CACHE_DROP::REMOVE);
    freeHeaderRecords();
    pageSize = -1;
    pageCount = 0;
    diskPageCount = 0;
    openCount = 0;
    openedForWriting = FALSE;
    softAcquired = FALSE;
    changedSinceCommit = FALSE;
}

void V787_FILE::remove()
{
    CALL_GUARD guard;
    removeDisk(W_REMOVE, TRUE);
}

void V787_FILE::destroy()
{
    CALL_GUARD guard;
    removeDisk(W_DESTROY, FALSE);
}

// ---------------------------------------------------------------------------
// Commit

void V787_FILE::commit()
{
    CALL_GUARD guard;
    if (cache == nullptr || levelApplHeaders == nullptr) {
        reportFileError(ERR_BAD_ARGUMENT, "is not open", W_COMMIT);
        return;
    }
    const Boolean writes = softAcquired ? FALSE : TRUE;
    if (writes && behindDisk) {
        reportFileError(ERR_DAMAGED,
                        "cannot be committed: a commit of it was rolled back with the other sub-files of its disk "
                        "file, and it must be opened again",
                        W_COMMIT);
        return;
    }
    if (writes) {
        // A journal of an earlier commit of ours that failed puts the disk
        // back first, so that this commit starts from the last one.
        recoverJournal(W_COMMIT);
        if (errorPending())
            return;
    }
    // A linked file on the same disk file writes its lazily committed pages
    // back during the take-over: one group makes that and this commit one.
    V787_COMMIT_GROUP group(linkedFile != nullptr ? viewPath() : nullptr);
    if (linkedFile != nullptr) {
        // Taking over the linked file's data overwrites every page, soft
        // acquired or not.
        openJournal(nullptr, TRUE);
        if (errorPending())
            return;
        takeOverLinkedData(FALSE);
        if (errorPending()) {
            if (isJournalOpen())
                failJournal();
            return;
        }
        if (!writes)
            closeJournal();
        if (errorPending())
            return;
    }
    int32_t current = cacheIndex();
    PAGES *list = nullptr;
    cache->collectModifiedPages(&list);
    if (errorPending()) {
        if (isJournalOpen())
            failJournal();
        return;
    }
    Boolean empty = list == nullptr || list->viewCount() == 0 ? TRUE : FALSE;
    if (!empty && writes) {
        writeCommittedPages(list, current);
        if (errorPending())
            return;
        cache->noteCommitted(commitStamp);
        if (errorPending())
            return;
    } else if (!empty) {
        cache->noteCommitted(0);
        if (errorPending())
            return;
    } else {
        if (writes) {
            writeApplHeaderOnly(current);
            if (errorPending())
                return;
        }
        // No page to write, but a step (an empty one) may be open: the
        // commit closes it like any other.
        cache->noteCommitted(0);
        if (errorPending())
            return;
    }
    group.commit();
    if (errorPending())
        return;
    copyApplHeaderToAll(current);
    changedSinceCommit = FALSE;
}

// The commit's disk writes, under the commit's journal (see
// v787_file_durability.cpp).  A page counts as written only once the whole
// commit is on disk: after a failure the disk is rolled back and every
// page is still to be written.
void V787_FILE::writeCommittedPages(PAGES *list, int32_t current)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (!isJournalOpen()) {
        openJournal(list, FALSE);
        if (errorPending())
            return;
    }
    extendDiskTo(int64_t(fileOffset) + viewLength());
    PAGE *page = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&page, &found);
    while (found && !errorPending()) {
        if (page->modified) {
            writePageToDisk(list, page);
            if (!errorPending() && session != nullptr)
                session->updateBeachBall();
        }
        if (!errorPending())
            list->viewNext(&page, &found);
    }
    int32_t stamp = commitStamp + 1;
    unsigned char record[8];
    putInt32(record, 0, pageCount);
    putInt32(record, 4, stamp);
    if (!errorPending())
        writeBytes(int64_t(fileOffset) + int64_t(SF_PAGE_COUNT), 8, record);
    if (!errorPending())
        writeBytes(int64_t(fileOffset) + SUBFILE_HEADER, applLength, levelApplHeaders[current]);
    if (errorPending()) {
        failJournal();
        return;
    }
    closeJournal();
    if (errorPending())
        return;
    list->viewFirst(&page, &found);
    while (found) {
        page->modified = FALSE;
        list->viewNext(&page, &found);
    }
    commitStamp = stamp;
    diskPageCount = pageCount;
    for (int32_t i = 0; i <= current && i < levelCount; ++i)
        levelPageCounts[i] = pageCount;
}

void V787_FILE::writePageToDisk(PAGES *list, PAGE *page)
{
    CALL_GUARD guard;
    if (page->data == nullptr && !page->notLoaded) {
        // Its bytes were moved out to the level's scratch file.
        PAGE_LIST_MGR *manager = list->viewManager();
        if (manager == nullptr) {
            reportFileError(ERR_BAD_ARGUMENT, "has a page without its bytes", W_COMMIT);
            return;
        }
        manager->readPage(page);
        if (errorPending())
            return;
    }
    if (page->data == nullptr)
        return;
    writePageBody(page);
}

// Writes the page's bytes where its number puts them, packed where this
// sub-file packs its pages.
void V787_FILE::writePageBody(PAGE *page)
{
    CALL_GUARD guard;
    int32_t n = page->viewPageNo();
    if (n < 0 || n >= pageCount) {
        char what[96];
        std::snprintf(what, sizeof what, "has no page %d to write", int(n));
        reportFileError(ERR_BAD_ARGUMENT, what, W_COMMIT);
        return;
    }
    if (rawOwner != nullptr) {
        writeRawPage(page);
        return;
    }
    writeBytes(int64_t(fileOffset) + HEADER_BLOCK + int64_t(n) * pageSize, pageSize, page->data);
}

// ---------------------------------------------------------------------------
// Page bodies

void V787_FILE::readPageBody(PAGE *page)
{
    CALL_GUARD guard;
    if (page == nullptr || page->data == nullptr || disk == nullptr) {
        reportInvalidInvocation(W_READ_BODY);
        return;
    }
    int32_t n = page->viewPageNo();
    if (n < 0) {
        reportInvalidInvocation(W_READ_BODY);
        return;
    }
    if (isLinkedFilePage(page)) {
        linkedFile->readPageBody(page);
        return;
    }
    if (n >= diskPageCount) {
        // A page beyond the committed ones has no bytes on disk yet.
        std::memset(page->data, 0, size_t(pageSize));
    } else {
        Boolean windowed = FALSE;
        if (!enterReadWindow(TRUE, W_READ_BODY, &windowed, page))
            return;
        if (rawOwner != nullptr)
            readRawPage(page);
        else if (n < diskPageCount)
            readBytes(int64_t(fileOffset) + HEADER_BLOCK + int64_t(n) * pageSize, pageSize, page->data);
        else
            std::memset(page->data, 0, size_t(pageSize));
        leaveReadWindow(windowed);
    }
    if (errorPending())
        return;
    page->notLoaded = FALSE;
    page->readStamp = commitStamp;
}

// A linked file reads through the unmodified level of the file it is
// linked to: a page of that level is the other file's, and its bytes lie
// there until this file takes the data over.
Boolean V787_FILE::isLinkedFilePage(PAGE *page) const
{
    if (linkedFile == nullptr || linkedFile == this || linkedFile->disk == nullptr || cache == nullptr)
        return FALSE;
    PAGE_LIST_MGR *unmodified = cache->viewLevelList(0);
    if (unmodified == nullptr)
        return FALSE;
    PAGE *there = nullptr;
    Boolean found = FALSE;
    unmodified->findPage(page->viewPageNo(), &there, &found);
    return found && there == page ? TRUE : FALSE;
}

// Total bytes of the raw data area: the end of the furthest packed tile.
int64_t V787_FILE::rawByteCount()
{
    CALL_GUARD guard;
    int64_t total = 0;
    for (int32_t n = 0; n < pageCount; ++n) {
        int64_t offset = 0, bytes = 0;
        BBOX box;
        rawLayout(n, &offset, &bytes, &box);
        if (errorPending())
            return 0;
        if (offset + bytes > total)
            total = offset + bytes;
    }
    return total;
}

// Asks the raw owner for page n's layout and checks that the packed and
// the expanded tile both fit: the owner's answers decide every offset.
void V787_FILE::rawLayout(int32_t n, int64_t *offset, int64_t *bytes, BBOX *box)
{
    CALL_GUARD guard;
    int32_t position = 0, width = 0, height = 0, colour = 0;
    rawOwner->viewPageLayout(n, &position, &width, &height, &colour, box);
    if (errorPending())
        return;
    int64_t tileWidth = int64_t(box->right) - box->left + 1;
    int64_t tileHeight = int64_t(box->bottom) - box->top + 1;
    const int64_t pixel = colour + (rawOwner->packsOpacity() ? 0 : 1);
    if (position < 0 || width < 0 || height < 0 || colour < 0 || pixel <= 0 || width > tileWidth ||
        height > tileHeight || tileWidth * tileHeight * pixel > pageSize) {
        reportFileError(ERR_BAD_ARGUMENT, "has a page layout that does not fit its pages",
                        "V787_FILE::rawLayout( )");
        return;
    }
    *offset = position;
    *bytes = int64_t(width) * height * colour;
}

void V787_FILE::readRawPage(PAGE *page)
{
    CALL_GUARD guard;
    int64_t offset = 0, bytes = 0;
    BBOX box;
    rawLayout(page->viewPageNo(), &offset, &bytes, &box);
    if (errorPending())
        return;
    int32_t width = 0, height = 0, colour = 0, position = 0;
    rawOwner->viewPageLayout(page->viewPageNo(), &position, &width, &height, &colour, &box);
    if (bytes > 0)
        readBytes(int64_t(fileOffset) + HEADER_BLOCK + offset, int32_t(bytes), page->data);
    if (errorPending())
        return;
    // Expand in place from the last pixel back, giving every pixel its
    // first byte back as 255 when it was not stored; the rest of each row
    // is left as it was.
    spreadRawPixels(reinterpret_cast<unsigned char *>(page->data), width, height, box.right - box.left + 1, colour,
                    rawOwner->packsOpacity() ? 0 : 1);
}

void V787_FILE::writeRawPage(PAGE *page)
{
    CALL_GUARD guard;
    int64_t offset = 0, bytes = 0;
    BBOX box;
    rawLayout(page->viewPageNo(), &offset, &bytes, &box);
    if (errorPending() || bytes == 0)
        return;
    int32_t width = 0, height = 0, colour = 0, position = 0;
    rawOwner->viewPageLayout(page->viewPageNo(), &position, &width, &height, &colour, &box);
    unsigned char *packed = new (std::nothrow) unsigned char[size_t(bytes)];
    if (packed == nullptr) {
        reportOutOfMemory(W_COMMIT);
        return;
    }
    const int32_t lead = rawOwner->packsOpacity() ? 0 : 1;
    int32_t pixel = colour + lead;
    int32_t tileWidth = box.right - box.left + 1;
    const unsigned char *data = (const unsigned char *)page->data;
    unsigned char *to = packed;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t col = 0; col < width; ++col) {
            std::memcpy(to, data + (int64_t(row) * tileWidth + col) * pixel + lead, size_t(colour));
            to += colour;
        }
    writeBytes(int64_t(fileOffset) + HEADER_BLOCK + offset, int32_t(bytes), packed);
    delete[] packed;
}
