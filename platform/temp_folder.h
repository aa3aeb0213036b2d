// Where the system keeps temporary files, and who this process is: what the
// session needs to place its default scratch folder.
#pragma once

#include <cstdint>
#include <string>

// The system's temporary folder ($TMPDIR, else /tmp), ending in '/'.
std::string systemTempFolder();

// The operating system's id of this process.
int32_t currentProcessId();

// Removes a folder when it is empty; a folder with anything in it stays.
void removeFolderIfEmpty(const char *folder);
