// How many bytes a user may still write on the file system that holds a
// path.  The query can be replaced, so that callers' decisions about a full
// disk are testable without filling one.
#pragma once

#include <cstdint>

// Answers the free bytes available to this user on the file system of the
// path (a file or a folder); false when the system cannot tell.
typedef bool (*FREE_SPACE_QUERY)(const char *path, uint64_t *free_bytes);

// The system's answer (statvfs).  A path naming nothing yet is asked about
// through its nearest existing folder.
bool systemFreeSpace(const char *path, uint64_t *free_bytes);

// The query in force: the system's unless another is installed.  Install
// null to go back to the system's.
void installFreeSpaceQuery(FREE_SPACE_QUERY query);
bool queryFreeSpace(const char *path, uint64_t *free_bytes);
