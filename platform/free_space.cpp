#include "platform/free_space.h"

#include <string>
#include <sys/statvfs.h>

namespace {
FREE_SPACE_QUERY installedQuery = nullptr;
}

bool systemFreeSpace(const char *path, uint64_t *free_bytes)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::string at = path;
    struct statvfs info {};
    // A file about to be written does not exist yet: ask its folder.
    while (statvfs(at.c_str(), &info) != 0) {
        if (at == "/" || at == ".")
            return false;
        while (at.size() > 1 && at.back() == '/')
            at.pop_back();
        size_t slash = at.rfind('/');
        at = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : at.substr(0, slash);
    }
    // Both factors are 64-bit here: a large disk must not wrap around.
    *free_bytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize != 0 ? info.f_frsize : info.f_bsize);
    return true;
}

void installFreeSpaceQuery(FREE_SPACE_QUERY query) { installedQuery = query; }

bool queryFreeSpace(const char *path, uint64_t *free_bytes)
{
    return (installedQuery != nullptr ? installedQuery : systemFreeSpace)(path, free_bytes);
}
