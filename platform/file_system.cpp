/*
 * Carries out path operations through POSIX system calls and answers failure for a null path
 * instead of passing it on. Deleting, renaming, copying and folder flushing first tell the crash
 * simulator, when one is installed, and stop if it refuses, so it hears of a change before the
 * disk does. moveFile falls back on copyFileExclusive between file systems, and that cleans up
 * after itself through deleteFile. The one state kept here is the list of scratch folders, shared
 * by the whole process under a mutex.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/binary_stream.h"
#include "platform/crash_simulator.h"

namespace {

PATH_KIND kindOf(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return PATH_FOLDER;
    if (S_ISREG(st.st_mode))
        return PATH_PLAIN_FILE;
    return PATH_OTHER;
}

// write may take only part of the data, so the loop moves on by what was taken until nothing is
// left. A result of 0 counts as failure, since trying again could loop forever.
bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Copies what is left of `in` to `out`, the file at outPath; a crash
// simulator sees each block before it is written.
bool copyBytes(int in, int out, const char *outPath)
{
    char buffer[65536];
    // Where the next block lands in the target, told to the simulator. With full reads, 100000
    // bytes go as 65536 at offset 0 and 34464 at offset 65536; the next read gives 0 and ends the
    // copy.
    int64_t offset = 0;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
            if (!simulator->noteWrite(outPath, offset, buffer, size_t(n)))
                return false;
        if (!writeAll(out, buffer, size_t(n)))
            return false;
        offset += n;
    }
}

} // namespace

PATH_KIND pathKind(const char *path)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return PATH_NONE;
    return kindOf(st);
}

bool pathSize(const char *path, uint64_t *size)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return false;
    *size = uint64_t(st.st_size);
    return true;
}

bool listFolder(const char *folder, std::vector<FOLDER_ENTRY> *entries)
{
    entries->clear();
    if (!folder)
        return false;
    DIR *dir = ::opendir(folder);
    if (!dir)
        return false;
    // This descriptor belongs to dir and is closed by closedir, so it must not be closed on its
    // own.
    int dirFd = ::dirfd(dir);
    while (struct dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // The kind stays PATH_OTHER for a link and also for an entry that cannot be examined, for
        // example one deleted since readdir returned it; such an entry is still listed.
        PATH_KIND kind = PATH_OTHER;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode))
            kind = kindOf(st);
        entries->push_back({name, kind});
    }
    ::closedir(dir);
    return true;
}

bool deleteFile(const char *path)
{
    if (!path)
        return false;
    // Asked before the unlink: a refusal leaves the file in place.
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
        if (!simulator->noteDelete(path))
            return false;
    return ::unlink(path) == 0;
}

bool syncFolderOf(const char *path)
{
    if (!path)
        return false;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    // Keeps the slash: "a/b.txt" gives "a/", "/x" gives "/", and a bare "b.txt" gives "./", the
    // current folder.
    folder = slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
        if (!simulator->noteFolderFlush(folder))
            return false;
    // Comes before the test for durable syncs, so the flush is noted even when none is made.
    noteFlush();
    if (!viewDurableSyncs())
        return true;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

namespace {

// Guards the list below; whoever calls scratchFolders holds it for as long as the reference is
// used.
std::mutex scratchFoldersLock;
std::vector<std::string> &scratchFolders()
{
    // Made on first use, so a folder can be added even while other static objects are still being
    // constructed.
    static std::vector<std::string> folders;
    return folders;
}

// The closing '/' makes the prefix test of isInScratchFolder stop at a folder boundary: "/tmp/run"
// becomes "/tmp/run/", which does not match "/tmp/run2/x". Null becomes the empty text.
std::string asFolderText(const char *folder)
{
    std::string text = folder != nullptr ? folder : "";
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

} // namespace

void addScratchFolder(const char *folder)
{
    const std::string text = asFolderText(folder);
    // An empty text is a prefix of every path and would turn all files into scratch files.
    if (text.empty())
        return;
    std::lock_guard<std::mutex> hold(scratchFoldersLock);
    scratchFolders().push_back(text);
}

void removeScratchFolder(const char *folder)
{
    const std::string text = asFolderText(folder);
    std::lock_guard<std::mutex> hold(scratchFoldersLock);
    std::vector<std::string> &folders = scratchFolders();
    for (auto it = folders.begin(); it != folders.end(); ++it)
        if (*it == text) {
            // Erases one entry only, which keeps additions and removals in balance; the iterator
            // is invalid afterwards, hence the return.
            folders.erase(it);
            return;
        }
}

bool isInScratchFolder(const char *path)
{
    if (path == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(scratchFoldersLock);
    for (const std::string &folder : scratchFolders())
        if (std::strncmp(path, folder.c_str(), folder.size()) == 0)
            return true;
    return false;
}

bool copyFileExclusive(const char *from, const char *to)
{
    if (!from || !to)
        return false;
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    // open with O_RDONLY succeeds on a folder, so folders are turned away here, before a target is
    // created.
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return false;
    }
    // The simulator is told of a creation only when the target is absent; otherwise the exclusive
    // open below fails and nothing is created.
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
        if (::access(to, F_OK) != 0 && !simulator->noteCreate(to)) {
            ::close(in);
            return false;
        }
    // O_EXCL makes the test for an existing target and the creation one step. The source's
    // permission bits are passed on, less the process's umask.
    int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyBytes(in, out, to);
    // close can report a late write error, so its result counts; it stands first in the expression
    // so that it runs even after a failed copy.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    // Reached only after this call created the target itself, so a file that was there before is
    // never deleted.
    if (!ok)
        deleteFile(to);
    return ok;
}

bool replaceFile(const char *from, const char *to)
{
    if (!from || !to)
        return false;
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed())
        if (!simulator->noteRename(from, to))
            return false;
    return ::rename(from, to) == 0;
}

bool moveFile(const char *from, const char *to)
{
    if (!from || !to)
        return false;
    if (CRASH_SIMULATOR *simulator = CRASH_SIMULATOR::installed()) {
        // The simulator hears of the moves that are made, as a rename in
        // the folder.
        if (::access(to, F_OK) == 0 || ::access(from, F_OK) != 0)
            return false;
        if (!simulator->noteRename(from, to))
            return false;
    }
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename.
        struct stat st;
        // lstat rather than stat, so that a symbolic link pointing nowhere still counts as an
        // existing target.
        if (::lstat(to, &st) == 0)
            return false;
        if (::rename(from, to) == 0)
            return true;
    }
    // errno comes from whichever rename failed last, so a plain rename refused across file systems
    // also goes on to the copy. Other errors, such as an existing target, end here.
    if (errno != EXDEV)
        return false;
    if (!copyFileExclusive(from, to))
        return false;
    // If the source cannot be deleted, the copy is taken back, so that the file does not end up
    // under both names.
    if (::unlink(from) != 0) {
        ::unlink(to);
        return false;
    }
    return true;
}

bool createFolder(const char *path) { return path && ::mkdir(path, 0777) == 0; }

bool createFileExclusive(const char *path)
{
    if (!path)
        return false;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool canonicalPath(const char *path, std::string *out)
{
    if (!path)
        return false;
    // Given a null buffer, realpath allocates the result with malloc, so it is released with free
    // after being copied.
    char *resolved = ::realpath(path, nullptr);
    if (!resolved)
        return false;
    *out = resolved;
    std::free(resolved);
    return true;
}
