/*
 * Turns non-blocking record locks on single bytes of a file into a writer lock and a commit window
 * shared by readers and a writer. Each lock object opens its own descriptor, and the kernel ties
 * the locks to that open file description, so two objects in one process conflict as two processes
 * do. Window entry opens or reuses the descriptor, checks a mutex-guarded process-wide set of
 * written files, then polls the gate and window bytes until a deadline. Leaving undoes both the
 * set entry and the byte locks.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte 0 only: readers lock the bytes after it.
struct flock writerByte(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    // Open-file-description lock commands require a zero pid and fail with EINVAL otherwise.
    lock.l_pid = 0;
    return lock;
}

} // namespace

FILE_WRITE_LOCK::~FILE_WRITE_LOCK() { release(); }

bool FILE_WRITE_LOCK::acquire(const char *path)
{
    if (fd >= 0)
        return true;
    if (!path)
        return false;
    // A write lock needs a writable descriptor. Without close-on-exec, a program started by exec
    // would inherit the descriptor and keep the lock alive.
    int opened = ::open(path, O_RDWR | O_CLOEXEC);
    if (opened < 0)
        return false;
    struct flock lock = writerByte(F_WRLCK);
    int result;
    do
        result = ::fcntl(opened, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(opened);
        return false;
    }
    fd = opened;
    return true;
}

void FILE_WRITE_LOCK::release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool FILE_WRITE_LOCK::isHeldByWriter(const char *path)
{
    if (!path)
        return false;
    int opened = ::open(path, O_RDONLY | O_CLOEXEC);
    if (opened < 0)
        return false;
    struct flock lock = writerByte(F_WRLCK);
    // The kernel places no lock here: it sets the type to F_UNLCK when a write lock would succeed,
    // or else describes the conflicting lock.
    int result = ::fcntl(opened, F_OFD_GETLK, &lock);
    ::close(opened);
    return result == 0 && lock.l_type != F_UNLCK;
}

// ---------------------------------------------------------------------------
// The commit window

namespace {

constexpr off_t PENDING_BYTE = 1;
constexpr off_t WINDOW_BYTE = 2;

bool setByte(int fd, off_t byte, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    int result;
    do
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// The files whose window this process holds as a writer, with the
// process: a child made by fork holds none of its parent's locks.
std::mutex heldMutex;
using HELD_WINDOW = std::tuple<pid_t, uint64_t, uint64_t>;
// Callers hold heldMutex while they use the set.
std::set<HELD_WINDOW> &heldWindows()
{
    static std::set<HELD_WINDOW> held;
    return held;
}

bool identify(int fd, uint64_t *device, uint64_t *inode)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    *device = uint64_t(status.st_dev);
    *inode = uint64_t(status.st_ino);
    return true;
}

} // namespace

FILE_COMMIT_WINDOW::~FILE_COMMIT_WINDOW()
{
    // Must come before the close: it needs the descriptor, and closing alone would leave the entry
    // in the process-wide set.
    leave();
    if (fd >= 0)
        ::close(fd);
}

bool FILE_COMMIT_WINDOW::openFor(const char *path, bool writing)
{
    // A writable descriptor also serves a reader, but a read-only one cannot take the writer's
    // exclusive locks.
    if (fd >= 0 && fdPath == path && (fdWritable || !writing))
        return true;
    if (fd >= 0)
        ::close(fd);
    fd = ::open(path, (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    fdWritable = writing;
    fdPath = fd >= 0 ? path : "";
    return fd >= 0;
}

bool FILE_COMMIT_WINDOW::enterAsWriter(const char *path, int32_t waitMilliseconds)
{
    return enter(path, WRITER, waitMilliseconds);
}

bool FILE_COMMIT_WINDOW::enterAsReader(const char *path, int32_t waitMilliseconds)
{
    return enter(path, READER, waitMilliseconds);
}

// Polls with growing pauses: the other side holds the window for one
// commit or one read, and the wait must end even when it never lets go.
bool FILE_COMMIT_WINDOW::enter(const char *path, SIDE side, int32_t waitMilliseconds)
{
    // Entries do not nest: one leave ends the stay however often the same side entered.
    if (inside != NONE)
        return inside == side;
    if (path == nullptr || !openFor(path, side == WRITER))
        return false;
    uint64_t dev = 0, ino = 0;
    if (!identify(fd, &dev, &ino))
        return false;
    if (side == READER) {
        std::lock_guard<std::mutex> hold(heldMutex);
        // Device and inode identify the file, so a hard link under another path matches too.
        if (heldWindows().count(HELD_WINDOW(::getpid(), dev, ino)) != 0)
            return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    useconds_t pause = 50;
    bool pending = false;
    for (;;) {
        if (side == WRITER) {
            // The gate first, kept while waiting, so that readers drain.
            pending = pending || setByte(fd, PENDING_BYTE, F_WRLCK);
            if (pending && setByte(fd, WINDOW_BYTE, F_WRLCK))
                break;
        } else if (setByte(fd, PENDING_BYTE, F_RDLCK)) {
            const bool entered = setByte(fd, WINDOW_BYTE, F_RDLCK);
            // Released whether or not the window was entered, since a shared gate lock left behind
            // would block the next writer.
            setByte(fd, PENDING_BYTE, F_UNLCK);
            if (entered)
                break;
        }
        // Tested after an attempt, so a wait of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            if (pending)
                setByte(fd, PENDING_BYTE, F_UNLCK);
            return false;
        }
        ::usleep(pause);
        // Pauses run 50, 100, 200 and so on up to 3200 microseconds, then stay there.
        pause = pause < 2000 ? pause * 2 : pause;
    }
    inside = side;
    if (side == WRITER) {
        device = dev;
        inode = ino;
        std::lock_guard<std::mutex> hold(heldMutex);
        heldWindows().insert(HELD_WINDOW(::getpid(), dev, ino));
    }
    return true;
}

void FILE_COMMIT_WINDOW::leave()
{
    if (inside == NONE)
        return;
    if (inside == WRITER) {
        std::lock_guard<std::mutex> hold(heldMutex);
        // Erased while the window byte is still locked; afterwards, another writer in this process
        // could have inserted the same key, and this would remove its entry.
        heldWindows().erase(HELD_WINDOW(::getpid(), device, inode));
        setByte(fd, PENDING_BYTE, F_UNLCK);
    }
    setByte(fd, WINDOW_BYTE, F_UNLCK);
    inside = NONE;
}
