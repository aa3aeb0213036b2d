// What the simple writers (Targa, raw, Scitex CT, EPS) share when a write
// fails: the file they created is closed and removed, so that a file cut
// short is never left behind to be taken for a picture.  The pending error
// stays pending.
#pragma once

#include "foundation/error_slots.h"
#include "foundation/os_file.h"

inline void discardWrittenFile(OS_FILE *file)
{
    if (file == nullptr)
        return;
    NESTED_LEVEL cleanup;
    // Each close gives back one open; a stream that will not close is
    // removed all the same.
    for (int i = 0; i < 8 && file->isOpen(); ++i)
        file->close();
    file->removeDiskFile();
    clearError();
}
