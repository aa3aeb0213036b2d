#include "platform/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>
#include <string>

std::string systemTempFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

int32_t currentProcessId() { return int32_t(getpid()); }

bool processIsAlive(int32_t pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 checks existence only; a process of another user answers
    // EPERM, which still means it is there.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void removeFolderIfEmpty(const char *folder)
{
    if (folder != nullptr && folder[0] != '\0')
        (void)rmdir(folder);
}
