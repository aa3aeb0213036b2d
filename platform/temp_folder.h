// Where the system keeps temporary files, and who this process is: what the
// session needs to place its default scratch folder.
#pragma once

#include <cstdint>
#include <string>

// The system's temporary folder ($TMPDIR, else /tmp), ending in '/'.
std::string systemTempFolder();

// The operating system's id of this process.
int32_t currentProcessId();

// Whether a process with this id is running (or exists, as a zombie).  An
// id that is not a process, or not a plausible one, is not alive.
bool processIsAlive(int32_t pid);

// Removes a folder when it is empty; a folder with anything in it stays.
void removeFolderIfEmpty(const char *folder);
