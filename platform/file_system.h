// Files and folders by path: what exists, folder listings, deletion, copies,
// moves and folder creation.  Paths are POSIX texts: '/' separators, no
// drive letters.  Every call answers success or failure and reports nothing;
// the library decides what a failure means.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a path names.  A plain file is a regular file; anything else that is
// not a folder (a device, a socket, a symbolic link in a listing) is other.
enum PATH_KIND { PATH_NONE, PATH_FOLDER, PATH_PLAIN_FILE, PATH_OTHER };

// What the path names, following symbolic links; PATH_NONE when nothing
// exists there or it cannot be examined.
PATH_KIND pathKind(const char *path);

// The size in bytes of what the path names; false when nothing is there.
bool pathSize(const char *path, uint64_t *size);

struct FOLDER_ENTRY {
    std::string name;
    // Symbolic links are not followed: a link is PATH_OTHER, so that no walk
    // of a folder tree leaves the tree or loops.
    PATH_KIND kind;
};

// The entries of a folder, without "." and "..", in no particular order.
bool listFolder(const char *folder, std::vector<FOLDER_ENTRY> *entries);

// Deletes a file (not a folder).
bool deleteFile(const char *path);

// Makes the entries of the folder holding the path durable: a file created
// or deleted there stays so after a power cut.  Nothing is synced while
// durable syncs are off (see binary_stream.h).
bool syncFolderOf(const char *path);

// Scratch folders: folders whose files never outlive the process that
// made them (a session's own scratch folder, a run's work folder), and that
// the next run clears after a crash.  The file layer writes files there
// without flushes or journal barriers (foundation/os_file.h asks
// isInScratchFolder); everything else keeps its durability.  A folder is
// named with its trailing '/'; adding one twice needs removing twice.
void addScratchFolder(const char *folder);
void removeScratchFolder(const char *folder);
// Whether the path lies inside a scratch folder (by its text: the library
// names the files it makes by the folder it was given).
bool isInScratchFolder(const char *path);

// Copies a file's bytes to a new file; fails, touching nothing, when the
// target exists.  A failed copy leaves no target behind.
bool copyFileExclusive(const char *from, const char *to);

// Moves a file; fails when the target exists.  Across file systems the file
// is copied and then the source deleted.
bool moveFile(const char *from, const char *to);

// Gives a file the name of another in the same folder in one step of the
// file system, replacing what was there: after a crash the name holds the
// old file or the new one, never a mix.  The move is durable only once the
// folder is flushed (syncFolderOf).
bool replaceFile(const char *from, const char *to);

// Creates one folder (not its parents); false when it exists or cannot be
// made.
bool createFolder(const char *path);

// Creates an empty file only if nothing exists at the path, in one step of
// the file system, so that two processes never both get the same name.
bool createFileExclusive(const char *path);

// The absolute path without symbolic links, "." or ".." of an existing path.
bool canonicalPath(const char *path, std::string *out);
