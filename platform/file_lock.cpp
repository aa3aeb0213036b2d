#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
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
    int opened = ::open(path, O_RDWR | O_CLOEXEC);
    if (opened < 0)
        return false;
    struct flock lock = wholeFile(F_WRLCK);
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
    struct flock lock = wholeFile(F_WRLCK);
    int result = ::fcntl(opened, F_OFD_GETLK, &lock);
    ::close(opened);
    return result == 0 && lock.l_type != F_UNLCK;
}
