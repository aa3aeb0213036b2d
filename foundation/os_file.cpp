/*
 * Counts the opens of one stream per object, so that nested users share it and the last close
 * shuts it. create, openRead and openWrite go through accessDiskFile, which reopens the stream
 * when its mode must change; read and write open it themselves, uncounted. The writer's lock and
 * the commit and read windows have counts of their own but hang on the same path, so a change of
 * path has to carry the lock along. The static functions work on paths, some through a temporary
 * object. Failures are left pending, and callers test errorPending after each step that may fail.
 */
#include "foundation/os_file.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/session_services.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/random_generator.h"
#include "foundation/ty_path.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace {

const char WHERE_OS_FILE_CONSTRUCTOR[] = "OS_FILE::OS_FILE( const TY_PATH* path_ptr )";
const char WHERE_CREATE[] = "OS_FILE::create( )";
const char WHERE_ACCESS[] = "OS_FILE::accessDiskFile( )";
const char WHERE_CLOSE[] = "OS_FILE::close( )";
const char WHERE_RELEASE[] = "OS_FILE::release( )";
const char WHERE_REMOVE[] = "OS_FILE::removeDiskFile( )";
const char WHERE_READ[] = "OS_FILE::readWithOrWithoutFeedBack( int , int , char *, Boolean)";
const char WHERE_WRITE[] = "OS_FILE::write( int, int, char * )";
const char WHERE_SYNC[] = "OS_FILE::syncToDisk( )";
const char WHERE_SET_LENGTH[] = "OS_FILE::SetLength(long aLength )";
const char WHERE_FILE_OFFSET[] = "OS_FILE::fileOffsetWithOrWithoutFeedBack( int file_id, Boolean feedBack)";
const char WHERE_VIEW_SIZE[] = "OS_FILE::viewSize( )";
const char WHERE_CREATE_DIRECTORY[] = "OS_FILE::createDirectory( )";
const char WHERE_REMOVE_CONTENT[] = "OS_FILE::_removeDirContent(TY_PATH* dir_path_ptr)";
const char WHERE_REMOVE_DIRECTORY[] = "OS_FILE::removeDirectory(TY_PATH * )";
const char WHERE_COPY_DIRECTORY[] = "OS_FILE::copyDirectory(  TY_PATH *,  TY_PATH * )";
const char WHERE_CHANGE_PATH[] = "OS_FILE::changePath( TY_PATH *, Boolean )";
const char WHERE_UNIQUE[] = "OS_FILE::makeUniqueFileName( TY_PATH *, char *, size_t, const char * )";
const char WHERE_COPY_TWO[] = "OS_FILE::copyBlock( OS_FILE *src_file_ptr, OS_FILE *dest_file_ptr,"
                              "\t\t\t\t\t\t\t\tlong src_offset, long dest_offset, long block_size )";
const char WHERE_COPY_ONE[] = "OS_FILE::copyBlock( OS_FILE *file_ptr"
                              "\t\t\t\t\t\t\t\tlong src_offset, long dest_offset, long block_size )";

const char MSG_DELETE_ERROR[] = "Delete file error";
const char MSG_BLOCK_OUTSIDE[] = "The block to copy does not lie inside its file";
const char MSG_COPY_ERROR[] = "Copy file error";

// The sub-file header of a container file, as far as the chain walk reads it.
constexpr int32_t SUBFILE_HEADER_SIZE = 66;
// Added to the computed data size when a sub-file header gives no length.
constexpr int32_t SUBFILE_HEADER_BLOCK = 1024;
const char SUBFILE_MAGIC[] = "V787FILE";

// Tries of makeUniqueFileName before it gives up.
constexpr int32_t UNIQUE_NAME_TRIES = 4096;

// Without a current session nothing is shown; the callers that report an error still do so.
void tellUser(int32_t textId)
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->showMessage(textId, -1, 0);
}

// Leaves an error pending so that the callers stop, but shows the user nothing itself;
// tellAndAbort shows the text first.
void abortSilently(const char *where) { reportError(ERR_SILENT_ABORT, "", where); }

void tellAndAbort(int32_t textId, const char *where)
{
    tellUser(textId);
    abortSilently(where);
}

// A close fails too once a read or write of the stream has failed; that
// failure was told already (the volume full, the file unreadable), so the
// close's own message, which says the work before it went well, is spared.
void tellCloseFailure(bool failedBefore, const char *where)
{
    if (failedBefore)
        abortSilently(where);
    else
        tellAndAbort(MSG_FILE_NOT_CLOSED, where);
}

// The path of an entry of a folder, whether or not the folder path ends in
// a separator.
std::string entryPath(const std::string &folder, const std::string &name)
{
    // With '/' as separator, both "a" and "a/" joined with "b" give "a/b". An empty folder gives
    // the bare name.
    if (!folder.empty() && folder.back() != PATH_SEPARATOR)
        return folder + PATH_SEPARATOR + name;
    return folder + name;
}

std::string folderPath(const std::string &folder)
{
    if (!folder.empty() && folder.back() != PATH_SEPARATOR)
        return folder + PATH_SEPARATOR;
    return folder;
}

// Deletes the plain files of the whole tree but leaves the folders standing, and skips entries
// inside them that are neither file nor folder. OP_RASTER_MGR::removeFolder removes the emptied
// folders afterwards.
void removeTree(const std::string &path)
{
    CALL_GUARD guard;
    switch (pathKind(path.c_str())) {
    case PATH_NONE:
        return;
    case PATH_FOLDER: {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(path.c_str(), &entries);
        for (const FOLDER_ENTRY &entry : entries) {
            if (entry.kind == PATH_FOLDER)
                removeTree(folderPath(entryPath(path, entry.name)));
            else if (entry.kind == PATH_PLAIN_FILE && !deleteFile(entryPath(path, entry.name).c_str()))
                reportError(-1519, MSG_DELETE_ERROR, WHERE_REMOVE_DIRECTORY);
            // Also catches a failure of the nested call, so the walk ends at the first file that
            // cannot be deleted and the rest stay.
            if (errorPending())
                return;
        }
        return;
    }
    // The starting path itself may be something other than a folder; it is then deleted directly.
    default:
        if (!deleteFile(path.c_str()))
            reportError(-1519, MSG_DELETE_ERROR, WHERE_REMOVE_DIRECTORY);
        return;
    }
}

// Copies folders and plain files and passes over other kinds of entries. The first failure ends
// the copy, and what was copied up to then stays in place.
void copyTree(const std::string &source, const std::string &destination)
{
    CALL_GUARD guard;
    switch (pathKind(source.c_str())) {
    case PATH_NONE:
        return;
    case PATH_FOLDER: {
        // A destination folder that is already there is used as it is, so the copied entries join
        // its content.
        if (pathKind(destination.c_str()) == PATH_NONE)
            createFolder(destination.c_str());
        std::vector<FOLDER_ENTRY> entries;
        listFolder(source.c_str(), &entries);
        for (const FOLDER_ENTRY &entry : entries) {
            std::string from = entryPath(source, entry.name);
            std::string to = entryPath(destination, entry.name);
            if (entry.kind == PATH_FOLDER)
                copyTree(folderPath(from), folderPath(to));
            else if (entry.kind == PATH_PLAIN_FILE && !copyFileExclusive(from.c_str(), to.c_str()))
                reportError(-1519, MSG_COPY_ERROR, WHERE_COPY_DIRECTORY);
            if (errorPending())
                return;
        }
        return;
    }
    default:
        if (!copyFileExclusive(source.c_str(), destination.c_str()))
            reportError(-1519, MSG_COPY_ERROR, WHERE_COPY_DIRECTORY);
        return;
    }
}

// Whether the folder `inner` is `outer` or lies inside it; a copy of a
// folder into itself would never end.
bool folderWithin(const std::string &inner, const std::string &outer)
{
    std::string a, b;
    if (!canonicalPath(inner.c_str(), &a) || !canonicalPath(outer.c_str(), &b))
        return false;
    // The character after the common part must be a separator, or "/a/bc" would count as lying
    // inside "/a/b". An outer path that itself ends in a separator, such as the root, needs no
    // such test.
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 &&
                      (b.back() == PATH_SEPARATOR || a[b.size()] == PATH_SEPARATOR));
}

// The three progress helpers do nothing without a current session, so copies also run where there
// is none.
void beginProgress()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->beginProgressStep();
}

void reportProgressCount(int32_t done, int32_t total)
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->reportProgressCount(done, total);
}

void endProgress()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->endProgressStep();
}

} // namespace

// ---------------------------------------------------------------- state

OS_FILE::OS_FILE() { CALL_GUARD guard; }

// A null path gives the object a default TY_PATH. If the allocation fails, path stays null and an
// error is pending, which is why users of a temporary object test for it first.
OS_FILE::OS_FILE(const TY_PATH *path_ptr)
{
    CALL_GUARD guard;
    path = new (std::nothrow) TY_PATH(path_ptr ? *path_ptr : TY_PATH());
    if (!path)
        reportOutOfMemory(WHERE_OS_FILE_CONSTRUCTOR);
}

OS_FILE::~OS_FILE()
{
    CALL_GUARD guard;
    // This one close shuts the stream, and reports a failure, only if a single open is
    // outstanding. With more it merely lowers the counts, and closeQuietly below does the
    // shutting.
    if (stream.isOpen() && accessCount > 0)
        close();
    stream.closeQuietly();
    writable = FALSE;
    openCount = accessCount = 0;
    delete writeLock;
    writeLock = nullptr;
    writeLockCount = 0;
    delete window;
    window = nullptr;
    windowCount = readCount = 0;
    delete path;
    path = nullptr;
}

// Null when the path could not be allocated.
const char *OS_FILE::pathText() const { return path ? path->viewString() : nullptr; }

bool OS_FILE::openStream(STREAM_MODE mode) { return stream.open(pathText(), mode); }

// Closes the stream for a change of mode and leaves both open counts alone, so the closes that
// callers still owe keep their balance.
bool OS_FILE::closeForReopen(const char *where)
{
    // Taken before the close, because tellCloseFailure needs to know whether the stream had failed
    // earlier.
    const bool failedBefore = !stream.good();
    if (stream.close())
        return true;
    tellCloseFailure(failedBefore, where);
    return false;
}

// ---------------------------------------------------------------- opening

void OS_FILE::create()
{
    CALL_GUARD guard;
    // A file already open through this object is only counted once more; it is not created anew,
    // and writable keeps its value.
    if (openCount != 0) {
        ++openCount;
        ++accessCount;
        return;
    }
    // The stream can be open while openCount is 0, since read opens it without counting. Such a
    // file is refused here.
    if (stream.isOpen()) {
        reportError(-1501, "File is already open", WHERE_CREATE);
        return;
    }
    accessDiskFile(ACCESS_CREATE);
    if (errorPending())
        return;
    // accessDiskFile sets this flag for an update but not for a create, so it is set here, once
    // the file exists.
    writable = TRUE;
}

void OS_FILE::openRead()
{
    CALL_GUARD guard;
    // Any counted open will do, a writable one included, so a reader nested in a writer does not
    // take the write mode away.
    if (accessCount != 0) {
        ++openCount;
        ++accessCount;
        return;
    }
    accessDiskFile(ACCESS_READ);
}

void OS_FILE::openWrite()
{
    CALL_GUARD guard;
    // A file counted as open for reading only falls through to accessDiskFile, which reopens it
    // for update and adds to the counts. The outer reader then goes on with the writable stream.
    if (accessCount != 0 && writable) {
        ++openCount;
        ++accessCount;
        return;
    }
    accessDiskFile(ACCESS_UPDATE);
    if (errorPending())
        return;
    writable = TRUE;
}

// A stream that a read or write opened without counting is counted by the
// open that finds it, so that the matching close balances.
void OS_FILE::accessDiskFile(int32_t access_flag)
{
    CALL_GUARD guard;
    switch (access_flag) {
    case ACCESS_CREATE:
        if (stream.isOpen() || !openStream(STREAM_CREATE)) {
            tellAndAbort(MSG_FILE_NOT_CREATED, WHERE_ACCESS);
            return;
        }
        break;
    case ACCESS_READ:
        // openRead comes here only with no counted open, so from there a writable stream is one
        // that a write opened by itself.
        if (stream.isWritable()) {
            if (!closeForReopen(WHERE_ACCESS))
                return;
            writable = FALSE;
        }
        if (!stream.isOpen() && !openStream(STREAM_READ)) {
            tellAndAbort(MSG_FILE_ALREADY_OPEN, WHERE_ACCESS);
            return;
        }
        break;
    case ACCESS_UPDATE:
        // A read-only stream cannot be upgraded in place: it is closed here and opened again for
        // update just below.
        if (stream.isOpen() && !stream.isWritable()) {
            if (!closeForReopen(WHERE_ACCESS))
                return;
        }
        if (!stream.isOpen() && !openStream(STREAM_UPDATE)) {
            tellAndAbort(MSG_FILE_ALREADY_OPEN, WHERE_ACCESS);
            return;
        }
        writable = TRUE;
        break;
    default:
        reportError(-1502, "Invalid value for access_flag", WHERE_ACCESS);
        return;
    }
    // Reached only with an open stream, so a failed open owes no close.
    ++openCount;
    ++accessCount;
}

void OS_FILE::close()
{
    CALL_GUARD guard;
    // One close too many is a warning, not an error, and leaves the counts at 0.
    if (accessCount <= 0) {
        printWarning(WHERE_CLOSE, "File is not open");
        return;
    }
    // The counts drop before the stream is closed. After a failing close the open is therefore
    // already given back, and the caller must not close again.
    --openCount;
    --accessCount;
    if (accessCount != 0)
        return;
    const bool failedBefore = !stream.good();
    if (!stream.close()) {
        tellCloseFailure(failedBefore, WHERE_CLOSE);
        return;
    }
    writable = FALSE;
    openCount = 0;
    // The window's descriptor goes with the last open, unless a commit or a
    // read is still inside it: a closed file holds nothing of its disk file.
    if (windowCount == 0 && readCount == 0) {
        delete window;
        window = nullptr;
    }
}

// Gives up writing but keeps the file open: the stream is closed and reopened for reading while
// the counts stay, so each earlier open still needs its close. A file that is not writable is left
// alone.
void OS_FILE::release()
{
    CALL_GUARD guard;
    if (!writable)
        return;
    const bool failedBefore = !stream.good();
    if (!stream.close()) {
        tellCloseFailure(failedBefore, WHERE_RELEASE);
        return;
    }
    writable = FALSE;
    if (!openStream(STREAM_READ))
        tellAndAbort(MSG_FILE_ALREADY_OPEN, WHERE_RELEASE);
}

void OS_FILE::removeDiskFile()
{
    CALL_GUARD guard;
    // A counted open blocks the deletion with a warning. A stream that a read left open without
    // counting does not, and is closed first.
    if (openCount > 0) {
        printWarning(WHERE_REMOVE, "File is open");
        return;
    }
    stream.closeQuietly();
    writable = FALSE;
    if (exists(path))
        deleteFile(pathText());
}

// ---------------------------------------------------------------- reading and writing

void OS_FILE::readWithOrWithoutFeedBack(int32_t offset, int32_t length, char *buffer, Boolean feedback)
{
    CALL_GUARD guard;
    // Opens the file on demand without counting it, and the stream stays open afterwards. The next
    // counted open takes it over.
    if (!stream.isOpen() && !openStream(STREAM_READ)) {
        // feedback decides only whether the user is told; the error is left pending either way.
        if (feedback)
            tellUser(MSG_FILE_ALREADY_OPEN);
        abortSilently(WHERE_READ);
        return;
    }
    // A stream that has already failed is not moved; the outcome is left to the read that follows.
    if (stream.good())
        stream.seek(offset);
    // The length is tested before the cast, which would turn -1 into the largest size_t.
    if (length < 0 || !stream.read(buffer, size_t(length))) {
        if (feedback)
            tellUser(MSG_FILE_NOT_READ);
        abortSilently(WHERE_READ);
    }
}

void OS_FILE::read(int32_t offset, int32_t length, char *buffer)
{
    CALL_GUARD guard;
    readWithOrWithoutFeedBack(offset, length, buffer, TRUE);
}

void OS_FILE::write(int32_t offset, int32_t length, const char *data)
{
    CALL_GUARD guard;
    // Both the flag and the stream must say writable. A file open for reading, for example after
    // release, is switched to update here without a change of the counts.
    if (!writable || !stream.isWritable()) {
        // Closing a stream that is not open fails too: writing needs a file
        // that was opened or created.
        if (!closeForReopen(WHERE_WRITE))
            return;
        if (!openStream(STREAM_UPDATE)) {
            tellAndAbort(MSG_FILE_ALREADY_OPEN, WHERE_WRITE);
            return;
        }
        writable = TRUE;
    }
    if (stream.good())
        stream.seek(offset);
    if (length < 0 || !stream.write(data, size_t(length))) {
        tellAndAbort(MSG_VOLUME_FULL, WHERE_WRITE);
        return;
    }
    // Added as unsigned so that a long session wraps instead of overflowing a signed value:
    // 2147483647 plus 1 becomes -2147483648.
    bytesWritten = int32_t(uint32_t(bytesWritten) + uint32_t(length));
}

// Grows a shorter file by writing one zero byte at its last position: for a length of 100 that is
// offset 99. A longer file is not cut, and a closed file or a length of 0 or less changes nothing.
void OS_FILE::SetLength(int32_t aLength)
{
    CALL_GUARD guard;
    if (!stream.isOpen() || aLength <= 0)
        return;
    const char zero = 0;
    if (stream.good())
        stream.seek(aLength - 1);
    if (!stream.write(&zero, 1))
        tellAndAbort(MSG_VOLUME_FULL, WHERE_SET_LENGTH);
}

// Files in the scratch folder do not count as durable, whatever their flag says, which spares them
// the flush in syncToDisk.
Boolean OS_FILE::isDurable() const
{
    if (!durable)
        return FALSE;
    return path != nullptr && isInScratchFolder(path->viewString()) ? FALSE : TRUE;
}

void OS_FILE::syncToDisk()
{
    CALL_GUARD guard;
    if (!isDurable())
        return;
    // A durable file must still be open here, so the flush has to come before the last close.
    if (!stream.isOpen() || !stream.sync())
        reportError(-1523, "The file could not be flushed to the disk", WHERE_SYNC);
}

Boolean OS_FILE::takeWriteLock()
{
    CALL_GUARD guard;
    // Nested takers share one lock, and each TRUE needs its own dropWriteLock.
    if (writeLockCount > 0) {
        ++writeLockCount;
        return TRUE;
    }
    if (writeLock == nullptr)
        writeLock = new (std::nothrow) FILE_WRITE_LOCK;
    // Failure is told by the result alone, with no error reported here. The lock object is kept
    // for the next try.
    if (writeLock == nullptr || !writeLock->acquire(pathText()))
        return FALSE;
    writeLockCount = 1;
    return TRUE;
}

void OS_FILE::dropWriteLock()
{
    CALL_GUARD guard;
    if (writeLockCount <= 0)
        return;
    // Only the last drop releases the lock; the object stays so that takeWriteLock can use it
    // again.
    if (--writeLockCount == 0 && writeLock != nullptr)
        writeLock->release();
}

Boolean OS_FILE::beginCommitWindow()
{
    // Nested commits are only counted; the window is entered by the first and left by the last.
    if (windowCount > 0) {
        ++windowCount;
        return TRUE;
    }
    if (window == nullptr)
        window = new (std::nothrow) FILE_COMMIT_WINDOW;
    // FALSE means the window was not entered: nothing was counted, so no endCommitWindow may
    // follow.
    if (window == nullptr || !window->enterAsWriter(pathText(), FILE_COMMIT_WINDOW::DEFAULT_WAIT_MS))
        return FALSE;
    windowCount = 1;
    return TRUE;
}

void OS_FILE::endCommitWindow()
{
    if (windowCount <= 0)
        return;
    if (--windowCount == 0 && window != nullptr)
        window->leave();
}

Boolean OS_FILE::beginReadWindow()
{
    // A read inside this object's own commit is allowed at once and not counted. readCount stays
    // 0, so its endReadWindow returns without leaving the window the commit still holds.
    if (windowCount > 0 || readCount > 0) {
        if (windowCount == 0)
            ++readCount;
        return TRUE;
    }
    if (window == nullptr)
        window = new (std::nothrow) FILE_COMMIT_WINDOW;
    if (window == nullptr || !window->enterAsReader(pathText(), FILE_COMMIT_WINDOW::DEFAULT_WAIT_MS))
        return FALSE;
    readCount = 1;
    return TRUE;
}

void OS_FILE::endReadWindow()
{
    if (readCount <= 0)
        return;
    // The last reader leaves the window, but the object is kept until the file is closed or
    // destroyed.
    if (--readCount == 0 && window != nullptr)
        window->leave();
}

int32_t OS_FILE::viewLength()
{
    CALL_GUARD guard;
    int64_t length = viewLength64();
    // A length beyond 2147483647 cannot be returned in 32 bits and gives -1, the same as a
    // failure. Callers with larger files use viewLength64.
    if (length < 0 || length > INT32_MAX)
        return -1;
    return int32_t(length);
}

int64_t OS_FILE::viewLength64()
{
    CALL_GUARD guard;
    // A file that is not open has length 0 here, even if the file on disk holds data.
    if (!stream.isOpen())
        return 0;
    int64_t length = stream.length();
    return length < 0 ? -1 : length;
}

void OS_FILE::probeRead(int32_t length, char **out_buffer, char *buffer, Boolean *is_read)
{
    CALL_GUARD guard;
    *is_read = FALSE;
    // Remembers who opened the stream: one opened for the probe is closed again, one found open
    // stays open with its position moved.
    bool openedHere = false;
    if (!stream.isOpen()) {
        if (!openStream(STREAM_READ))
            return;
        openedHere = true;
    }
    if (stream.good())
        stream.seek(0);
    bool ok = length >= 0 && stream.read(buffer, size_t(length));
    if (openedHere)
        stream.closeQuietly();
    // A failed probe reports no error and leaves out_buffer as it was; is_read is the only sign.
    if (!ok)
        return;
    *out_buffer = buffer;
    *is_read = TRUE;
}

// ---------------------------------------------------------------- sub-file chain

int32_t OS_FILE::fileOffsetWithOrWithoutFeedBack(int32_t file_id, Boolean feedBack)
{
    CALL_GUARD guard;
    // Walks the headers from offset 0 until one carries file_id and returns the start that header
    // gives. A result of -1 without a pending error means that the id was not found.
    if (!isOpen()) {
        reportError(-1506, "File is not open", WHERE_FILE_OFFSET);
        return -1;
    }
    unsigned char header[SUBFILE_HEADER_SIZE];
    int64_t position = 0;
    for (;;) {
        readWithOrWithoutFeedBack(int32_t(position), SUBFILE_HEADER_SIZE, reinterpret_cast<char *>(header),
                                  feedBack);
        if (errorPending())
            return -1;
        // Data without the magic ends the search quietly, so a file that is no container gives -1
        // and no error.
        if (std::memcmp(header, SUBFILE_MAGIC, 8) != 0)
            return -1;
        const int64_t start = getInt32(header, 58);
        int64_t length = getInt32(header, 62);
        // A length of 0 is worked out from two other fields: 10 and 100 give 10 * 100 + 1024 =
        // 2024, and with start 0 the next header is read at 2024. The product is taken in 64 bits
        // so that it cannot overflow.
        if (length == 0)
            length = int64_t(getInt32(header, 20)) * int64_t(getInt32(header, 40)) + SUBFILE_HEADER_BLOCK;
        if (start < 0) {
            reportError(-1520, "Damaged sub-file chain", WHERE_FILE_OFFSET);
            return -1;
        }
        if (getInt16(header, 54) == file_id)
            return int32_t(start);
        // A nonzero value here marks the last header, so the id is not in the chain.
        if (getInt16(header, 56) != 0)
            return -1;
        // Every header must lie after the one before it and inside the
        // 32-bit range, or the chain is damaged (and might loop).
        const int64_t next = start + length;
        // The upper bound leaves room for a whole header, so the cast of position to 32 bits at
        // the next read loses nothing.
        if (next <= position || next > int64_t(INT32_MAX) - SUBFILE_HEADER_SIZE) {
            reportError(-1520, "Damaged sub-file chain", WHERE_FILE_OFFSET);
            return -1;
        }
        position = next;
    }
}

// ---------------------------------------------------------------- paths

Boolean OS_FILE::exists(const TY_PATH *path)
{
    CALL_GUARD guard;
    // Anything at the path counts, a folder as well as a file.
    return path && pathKind(path->viewString()) != PATH_NONE;
}

void OS_FILE::exists(const TY_PATH *path, Boolean *does_exist)
{
    CALL_GUARD guard;
    *does_exist = exists(path);
}

void OS_FILE::viewSize(const TY_PATH *path, int32_t *size)
{
    CALL_GUARD guard;
    *size = 0;
    uint64_t bytes = 0;
    // The size stays 0 on this and the next failure, so callers must test the pending error to
    // tell them from an empty file.
    if (!path || !pathSize(path->viewString(), &bytes)) {
        reportError(-1512, "File error", WHERE_VIEW_SIZE);
        return;
    }
    if (bytes > uint64_t(INT32_MAX)) {
        reportError(-1513, "File is too large", WHERE_VIEW_SIZE);
        return;
    }
    *size = int32_t(bytes);
}

// Callers go on to put files in the folder: anything else at the path, or
// a folder the system would not make, is a failure told to the user.  A
// folder made by someone else in the meantime is as good as one found.
void OS_FILE::createDirectory(const TY_PATH *path, Boolean *did_exist)
{
    CALL_GUARD guard;
    *did_exist = FALSE;
    // A null path is no error: did_exist stays FALSE and nothing is made.
    if (!path)
        return;
    const char *folder = path->viewString();
    if (pathKind(folder) == PATH_FOLDER) {
        *did_exist = TRUE;
        return;
    }
    if (createFolder(folder))
        return;
    if (pathKind(folder) == PATH_FOLDER) {
        *did_exist = TRUE;
        return;
    }
    tellAndAbort(MSG_FILE_NOT_CREATED, WHERE_CREATE_DIRECTORY);
}

void OS_FILE::removeDirContent(TY_PATH *dir_path)
{
    CALL_GUARD guard;
    _removeDirContent(dir_path);
}

// Deletes only the plain files directly in the folder and leaves subfolders with their content,
// unlike removeDirectory, which goes down the tree. A path to something other than a folder is
// itself deleted.
void OS_FILE::_removeDirContent(TY_PATH *dir_path_ptr)
{
    CALL_GUARD guard;
    if (!dir_path_ptr)
        return;
    const std::string folder = dir_path_ptr->viewString();
    switch (pathKind(folder.c_str())) {
    case PATH_NONE:
        return;
    case PATH_FOLDER: {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(folder.c_str(), &entries);
        for (const FOLDER_ENTRY &entry : entries) {
            if (entry.kind == PATH_PLAIN_FILE && !deleteFile(entryPath(folder, entry.name).c_str())) {
                reportError(-1519, MSG_DELETE_ERROR, WHERE_REMOVE_CONTENT);
                return;
            }
        }
        return;
    }
    default:
        if (!deleteFile(folder.c_str()))
            reportError(-1519, MSG_DELETE_ERROR, WHERE_REMOVE_CONTENT);
        return;
    }
}

void OS_FILE::removeDirectory(TY_PATH *path)
{
    CALL_GUARD guard;
    // Removes the files at every depth; the folders themselves are still there afterwards.
    if (path)
        removeTree(path->viewString());
}

void OS_FILE::copyDirectory(TY_PATH *source, TY_PATH *destination)
{
    CALL_GUARD guard;
    if (!source || !destination)
        return;
    const std::string from = source->viewString();
    const std::string to = destination->viewString();
    if (pathKind(from.c_str()) == PATH_FOLDER) {
        // Made before the test below, because folderWithin answers no for a path that
        // canonicalPath cannot resolve.
        if (pathKind(to.c_str()) == PATH_NONE)
            createFolder(to.c_str());
        // Copying "/a" to "/a/b", or to "/a" itself, is refused here, since the walk would keep
        // meeting its own output.
        if (folderWithin(to, from)) {
            reportError(-1519, MSG_COPY_ERROR, WHERE_COPY_DIRECTORY);
            return;
        }
    }
    copyTree(from, to);
}

Boolean OS_FILE::renameTo(const TY_PATH *new_path)
{
    CALL_GUARD guard;
    // The disk file is moved first, and the object takes the new name only if that worked. FALSE
    // comes without a reported error.
    if (!path || !new_path || !moveFile(path->viewString(), new_path->viewString()))
        return FALSE;
    takeMovedName(new_path, "OS_FILE::renameTo( TY_PATH * )");
    return TRUE;
}

// A move across file systems makes a new file: the writer's lock goes with
// the name.
void OS_FILE::takeMovedName(const TY_PATH *new_path, const char *where)
{
    path->setPathName(new_path);
    // The path is already the new one here, so the lock is taken again under the new name. If that
    // fails there is only a warning, as the move is already done.
    if (writeLockCount > 0 && writeLock != nullptr) {
        writeLock->release();
        if (!writeLock->acquire(pathText()))
            printWarning(where, "The moved file could not be locked for writing");
    }
}

Boolean OS_FILE::replaceTo(const TY_PATH *new_path)
{
    CALL_GUARD guard;
    // Same steps as renameTo, but the move is made by replaceFile.
    if (!path || !new_path || !replaceFile(path->viewString(), new_path->viewString()))
        return FALSE;
    takeMovedName(new_path, "OS_FILE::replaceTo( TY_PATH * )");
    return TRUE;
}

Boolean OS_FILE::renameFile(const TY_PATH *path, const char *new_name)
{
    CALL_GUARD guard;
    OS_FILE file(path);
    if (errorPending())
        return FALSE;
    // new_name is used as a path by itself; the folder of the old path is not put in front.
    TY_PATH newPath(new_name);
    return file.renameTo(&newPath);
}

void OS_FILE::changePath(const TY_PATH *new_path, Boolean delete_old)
{
    CALL_GUARD guard;
    // The same path returns before anything happens, so delete_old cannot delete the file that is
    // still in use.
    if (!new_path || (path && path->equals(new_path)))
        return;
    // The new path, lock and stream are all obtained before the old ones are given up. A failure
    // among them frees the new parts and leaves the object unchanged.
    TY_PATH *fresh = new (std::nothrow) TY_PATH(*new_path);
    if (!fresh) {
        reportOutOfMemory(WHERE_CHANGE_PATH);
        return;
    }
    // A writer keeps the one-writer lock on the file it writes now.
    FILE_WRITE_LOCK *freshLock = nullptr;
    if (writeLockCount > 0) {
        freshLock = new (std::nothrow) FILE_WRITE_LOCK;
        if (freshLock == nullptr || !freshLock->acquire(fresh->viewString())) {
            delete freshLock;
            delete fresh;
            reportError(-1524, "The file is open for writing elsewhere", WHERE_CHANGE_PATH);
            return;
        }
    }
    if (openCount > 0) {
        // Open the new file before giving up the old one, so that a path
        // that cannot be opened leaves the object as it was.
        BINARY_STREAM reopened;
        if (!reopened.open(fresh->viewString(), writable ? STREAM_UPDATE : STREAM_READ)) {
            delete freshLock;
            delete fresh;
            tellAndAbort(MSG_FILE_ALREADY_OPEN, WHERE_CHANGE_PATH);
            return;
        }
        const bool failedBefore = !stream.good();
        // If the old file fails to close there is nothing usable left open: the counts go to 0 and
        // the object keeps its old path, now closed.
        if (!stream.close()) {
            delete freshLock;
            delete fresh;
            writable = FALSE;
            openCount = accessCount = 0;
            tellCloseFailure(failedBefore, WHERE_CHANGE_PATH);
            return;
        }
        // The counts are not touched, so callers that opened the old file close the new one in its
        // place.
        stream.takeFileOf(reopened);
    } else {
        // A stream a read left open belongs to the old path.
        stream.closeQuietly();
        writable = FALSE;
    }
    // Only the lock object is exchanged. writeLockCount stays, so the drops still owed match the
    // new lock.
    if (freshLock != nullptr) {
        delete writeLock;
        writeLock = freshLock;
    }
    // The stream has left the old file by now, while path still names it; the deletion must come
    // before path is replaced.
    if (delete_old && exists(path))
        deleteFile(pathText());
    delete path;
    path = fresh;
}

void OS_FILE::makeUniqueFileName(const TY_PATH *folder, char *name, size_t name_size, const char *extension)
{
    CALL_GUARD guard;
    if (!folder || !name || name_size == 0) {
        reportInvalidInvocation(WHERE_UNIQUE);
        return;
    }
    // On entry name holds the wanted suffix, on success the whole file name. strnlen keeps the
    // read inside the buffer if it has no terminator.
    std::string suffix(name, strnlen(name, name_size));
    suffix += extension ? extension : "";
    constexpr size_t MAX_DIGITS = 5;  // of a value up to 32767
    // Room is needed for five digits, the suffix and the terminator: "_a.tmp" takes 5 + 6 + 1 = 12
    // bytes. A separator would lead out of the folder.
    if (suffix.size() > UNIQUE_SUFFIX_MAX || suffix.find(PATH_SEPARATOR) != std::string::npos ||
        MAX_DIGITS + suffix.size() + 1 > name_size) {
        reportError(-1522, "File name suffix is too long or not a plain name", WHERE_UNIQUE);
        return;
    }
    // A generator of this call's own, so that the shared runtime sequence
    // that replayed effects rely on is left alone.
    uint32_t state = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int32_t attempt = 0; attempt < UNIQUE_NAME_TRIES; ++attempt) {
        // At least one digit: a draw of 0 is "0", never the bare suffix.
        std::string candidate;
        int32_t value = runtimeRandStep(&state);
        // The digits come out lowest first, so 123 gives "321". That does no harm, as the number
        // only has to differ.
        do {
            candidate += char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        candidate += suffix;
        TY_PATH path(*folder);
        path.setFileName(candidate.c_str());
        // Creating the file is also the test: a name in use fails and the next draw is tried. On
        // success the empty file stays and reserves the name for the caller.
        if (createFileExclusive(path.viewString())) {
            std::memcpy(name, candidate.c_str(), candidate.size() + 1);
            return;
        }
    }
    // A folder in which no file can be created ends here too, after all the tries; name then still
    // holds the suffix.
    reportError(-1521, "No unique file name could be made", WHERE_UNIQUE);
}

// ---------------------------------------------------------------- block copies

void OS_FILE::copyChunks(OS_FILE *source, OS_FILE *destination, int32_t src_offset, int32_t dest_offset,
                         int32_t block_size, const char *where)
{
    CALL_GUARD guard;
    // A block that reaches past the source's end is the caller's mistake
    // (a size worked out for another layout, say): refused before anything
    // is written.
    const int64_t sourceLength = source->stream.length();
    if (sourceLength < 0) {
        tellAndAbort(MSG_FILE_NOT_READ, where);
        return;
    }
    // Added in 64 bits, since an offset and a size that each fit 32 bits can have a sum that does
    // not.
    if (int64_t(src_offset) + block_size > sourceLength) {
        reportError(ERR_BLOCK_OUTSIDE, MSG_BLOCK_OUTSIDE, where);
        return;
    }
    char *buffer = new (std::nothrow) char[COPY_CHUNK];
    if (!buffer) {
        reportOutOfMemory(where);
        return;
    }
    // Within one file a block moved towards the end over itself is copied
    // from its end, so that no chunk is read after it was overwritten.
    const bool backwards = source == destination && dest_offset > src_offset &&
                           int64_t(dest_offset) < int64_t(src_offset) + block_size;
    beginProgress();
    int32_t done = 0;
    while (done < block_size && !errorPending()) {
        reportProgressCount(done, block_size);
        // The progress report may itself leave an error pending; the copy then stops before it
        // touches the next chunk.
        if (errorPending())
            break;
        const int32_t n = std::min(block_size - done, COPY_CHUNK);
        // Backwards, a block of 10 in chunks of 4 is copied from offsets 6, 2 and 0, the last
        // chunk being 2 bytes long. Forwards the offsets are 0, 4 and 8.
        const int64_t from = int64_t(src_offset) + (backwards ? block_size - done - n : done);
        const int64_t to = int64_t(dest_offset) + (backwards ? block_size - done - n : done);
        // Both positions are set for every chunk, because source and destination may share one
        // stream.
        source->stream.seek(from);
        if (!source->stream.read(buffer, size_t(n))) {
            tellAndAbort(MSG_FILE_NOT_READ, where);
            break;
        }
        destination->stream.seek(to);
        if (!destination->stream.write(buffer, size_t(n))) {
            tellAndAbort(MSG_VOLUME_FULL, where);
            break;
        }
        done += n;
    }
    // The progress step must be ended on either path to match beginProgress; with an error pending
    // that is done inside a NESTED_LEVEL.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        endProgress();
    } else {
        endProgress();
    }
    delete[] buffer;
}

void OS_FILE::copyBlock(OS_FILE *src_file_ptr, OS_FILE *dest_file_ptr, int32_t src_offset, int32_t dest_offset,
                        int32_t block_size)
{
    CALL_GUARD guard;
    if (block_size <= 0)
        return;
    // The same object on both sides needs just one open for update, which the one-file form makes.
    if (src_file_ptr == dest_file_ptr) {
        copyBlock(src_file_ptr, src_offset, dest_offset, block_size);
        return;
    }
    if (src_offset < 0 || dest_offset < 0) {
        reportError(ERR_BLOCK_OUTSIDE, MSG_BLOCK_OUTSIDE, WHERE_COPY_TWO);
        return;
    }
    // From here on each way out closes exactly the files opened so far: a failed openWrite owes
    // only the source its close.
    src_file_ptr->openRead();
    if (errorPending())
        return;
    dest_file_ptr->openWrite();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        src_file_ptr->close();
        return;
    }
    copyChunks(src_file_ptr, dest_file_ptr, src_offset, dest_offset, block_size, WHERE_COPY_TWO);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        src_file_ptr->close();
        dest_file_ptr->close();
        return;
    }
    src_file_ptr->close();
    // A source that fails to close must not leave the destination open.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dest_file_ptr->close();
        return;
    }
    dest_file_ptr->close();
}

void OS_FILE::copyBlock(OS_FILE *file_ptr, int32_t src_offset, int32_t dest_offset, int32_t block_size)
{
    CALL_GUARD guard;
    if (block_size <= 0)
        return;
    if (src_offset < 0 || dest_offset < 0) {
        reportError(ERR_BLOCK_OUTSIDE, MSG_BLOCK_OUTSIDE, WHERE_COPY_ONE);
        return;
    }
    // A file already writable is used as it is and stays open; otherwise the open made here is
    // matched by the close at the end.
    const bool openedHere = !file_ptr->writable;
    if (openedHere) {
        file_ptr->openWrite();
        if (errorPending())
            return;
    }
    copyChunks(file_ptr, file_ptr, src_offset, dest_offset, block_size, WHERE_COPY_ONE);
    if (!openedHere)
        return;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        file_ptr->close();
        return;
    }
    file_ptr->close();
}

void OS_FILE::copyFileBlock(const TY_PATH *source, int32_t source_offset, const TY_PATH *destination,
                            int32_t destination_offset, int32_t length)
{
    CALL_GUARD guard;
    // Returns before the destination is created, so a length of 0 leaves the disk as it was.
    if (length == 0)
        return;
    OS_FILE from(source);
    if (errorPending())
        return;
    OS_FILE to(destination);
    if (errorPending())
        return;
    from.openRead();
    if (errorPending())
        return;
    to.create();
    if (errorPending()) {
        // Not ours to delete: the destination could not be created.
        NESTED_LEVEL cleanup;
        from.close();
        return;
    }
    // copyBlock opens both files a second time and closes them again, taking the counts from 1 to
    // 2 and back, so both are still open after it.
    copyBlock(&from, &to, source_offset, destination_offset, length);
    if (!errorPending())
        from.close();
    if (!errorPending())
        to.close();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // Either file may have been closed above already; the count tells which still needs it.
        if (from.viewAccessCount() > 0)
            from.close();
        if (to.viewAccessCount() > 0)
            to.close();
        // Removes the partly written destination. It comes after the close, because removeDiskFile
        // refuses a file that is open.
        to.removeDiskFile();
    }
}

void OS_FILE::readFileBlock(int32_t offset, int32_t length, char *buffer, const TY_PATH *path)
{
    CALL_GUARD guard;
    OS_FILE file(path);
    if (errorPending())
        return;
    file.openRead();
    if (errorPending())
        return;
    file.read(offset, length, buffer);
    // The file is closed after a failed read as well, and the read's error stays the reason for
    // the failure.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        file.close();
        return;
    }
    file.close();
}
