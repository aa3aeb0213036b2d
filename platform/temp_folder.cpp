#include "platform/temp_folder.h"

#include <cstdlib>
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

void removeFolderIfEmpty(const char *folder)
{
    if (folder != nullptr && folder[0] != '\0')
        (void)rmdir(folder);
}
