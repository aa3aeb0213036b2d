/*
 * Reads and writes a file through a descriptor at a position the stream keeps itself, so seeking
 * makes no system call. The first failed read, write, truncate or sync marks the stream failed;
 * later ones then fail at once and close answers false. Changes to the file are first announced to
 * a crash simulator, when one is installed, which can refuse them. Settings shared by the whole
 * process can make writes fail after a given count, turn off the real disk flush and count
 * flushes.
 */
#include "platform/binary_stream.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crash_simulator.h"

namespace {

bool durableSyncs = true;
std::atomic<int64_t> flushCount{0};

int32_t writesAllowed = -1;
int32_t writesSinceHook = 0;

// True when the hook lets this write through.
bool hookAllowsWrite()
{
    // Refused writes count too. With writesAllowed at 2, the first two pass and the third is
    // refused; a negative limit refuses none.
    ++writesSinceHook;
    return writesAllowed < 0 || writesSinceHook <= writesAllowed;
}

} // namespace

void setWriteFailureAfter(int32_t writes)
{
    // The count restarts with the limit, so the limit covers writes from this call on.
    writesAllowed = writes;
    writesSinceHook = 0;
}

int32_t viewWritesSinceHook() { return writesSinceHook; }

void setDurableSyncs(bool on) { durableSyncs = on; }

bool viewDurableSyncs() { return durableSyncs; }

int64_t viewFlushCount() { return flushCount.load(); }

void noteFlush() { ++flushCount; }

BINARY_STREAM::~BINARY_STREAM() { closeQuietly(); }

// Returns false so that callers can mark the failure and leave in one statement.
bool BINARY_STREAM::fail()
{
    failed = true;
    return false;
}

bool BINARY_STREAM::open(const char *path, STREAM_MODE openMode)
{
    if (fd >= 0 || !path)
        return fail();
    int flags = O_CLOEXEC;
    switch (openMode) {
    case STREAM_CREATE:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        // Asked before ::open, because O_TRUNC would already have emptied the file by the time of
        // a refusal.
        if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
            if (!simulator->noteCreate(path))
                return fail();
        break;
    case STREAM_READ: flags |= O_RDONLY; break;
    case STREAM_UPDATE: flags |= O_RDWR; break;
    }
    int opened = ::open(path, flags, 0666);
    if (opened < 0)
        return fail();
    struct stat st;
    // A directory can be opened for reading, so it has to be turned away here.
    if (::fstat(opened, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(opened);
        return fail();
    }
    fd = opened;
    this->path = path;
    mode = openMode;
    position = 0;
    return true;
}

bool BINARY_STREAM::close()
{
    if (fd < 0)
        return fail();
    int result = ::close(fd);
    // Forgotten even when ::close fails: the number may already belong to another file, and
    // closing it again could hit that one.
    fd = -1;
    if (result != 0)
        return fail();
    return !failed;
}

void BINARY_STREAM::closeQuietly()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool BINARY_STREAM::takeFileOf(BINARY_STREAM &other)
{
    if (fd >= 0 || other.fd < 0)
        return false;
    fd = other.fd;
    path = other.path;
    mode = other.mode;
    position = other.position;
    // Leaves one owner, so the other stream's destructor does not close the descriptor.
    other.fd = -1;
    return true;
}

// Compares device and inode rather than names, so a link to the held file matches too.
bool BINARY_STREAM::isFileAt(const char *other) const
{
    struct stat held, named;
    return fd >= 0 && other != nullptr && ::fstat(fd, &held) == 0 && ::stat(other, &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void BINARY_STREAM::seek(int64_t newPosition)
{
    if (failed)
        return;
    if (newPosition < 0) {
        fail();
        return;
    }
    position = newPosition;
}

bool BINARY_STREAM::read(void *buffer, size_t length)
{
    if (failed || fd < 0)
        return fail();
    char *out = static_cast<char *>(buffer);
    while (length > 0) {
        ssize_t n = ::pread(fd, out, length, off_t(position));
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file before length bytes is a failure as well; position then stands after
        // the bytes that did arrive.
        if (n <= 0)
            return fail();
        out += n;
        length -= size_t(n);
        position += n;
    }
    return true;
}

bool BINARY_STREAM::write(const void *data, size_t length)
{
    if (failed || fd < 0 || mode == STREAM_READ)
        return fail();
    // Counted once per call, however many pwrite calls the loop below needs.
    if (!hookAllowsWrite())
        return fail();
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
        if (!simulator->noteWrite(path, position, data, length))
            return fail();
    const char *in = static_cast<const char *>(data);
    // pwrite may take only part: if 6 of 10 bytes go, the next round writes 4 from position + 6.
    while (length > 0) {
        ssize_t n = ::pwrite(fd, in, length, off_t(position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail();
        in += n;
        length -= size_t(n);
        position += n;
    }
    return true;
}

// Answers -1 on failure without marking the stream failed.
int64_t BINARY_STREAM::length()
{
    if (failed || fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

// Leaves position where it was, even beyond the new end.
bool BINARY_STREAM::truncate(int64_t newLength)
{
    if (failed || fd < 0 || mode == STREAM_READ || newLength < 0)
        return fail();
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
        if (!simulator->noteTruncate(path, newLength))
            return fail();
    int result;
    do
        result = ::ftruncate(fd, off_t(newLength));
    while (result != 0 && errno == EINTR);
    return result == 0 || fail();
}

bool BINARY_STREAM::sync()
{
    if (failed || fd < 0)
        return fail();
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
        if (!simulator->noteFileFlush(path))
            return fail();
    // Counted before the setting is checked, so the count rises with durable syncs off too.
    noteFlush();
    if (!durableSyncs)
        return true;
    int result;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 || fail();
}
