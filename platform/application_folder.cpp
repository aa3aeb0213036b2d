/*
 * Finds the running executable's folder through Linux's /proc, or gives an empty string on
 * failure.
 */
#include "platform/application_folder.h"

#include <unistd.h>
#include <vector>

std::string applicationFolder()
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink truncates silently and adds no terminator, so a completely filled buffer may
        // hold a cut path.
        if (size_t(n) < buffer.size()) {
            std::string path(buffer.data(), size_t(n));
            size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return std::string();
            // Keeps the slash: /opt/a/b gives /opt/a/.
            return path.substr(0, slash + 1);
        }
        if (buffer.size() >= 65536)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}
