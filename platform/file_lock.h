// Advisory locks on a disk file, each held through a descriptor of its
// own.  The locks are the system's open-file-description locks, so they
// conflict between processes and also between two holders in one process,
// and the system lets go of them when the holder dies.
//
// Three single-byte ranges, far from each other's meaning but close in
// number (the file's bytes are never locked as data):
//   byte 0  the one writer: held exclusively for as long as a writer writes;
//   byte 1  the pending gate: a writer that wants to start overwriting
//           holds it exclusively, so that no new reader enters meanwhile;
//           a reader holds it shared only while it enters;
//   byte 2  the commit window: the writer holds it exclusively from before
//           its first overwrite until its commit point; a reader holds it
//           shared while it reads bytes that a commit could overwrite.
// A reader therefore never sees a commit half made, and a stream of
// readers cannot keep a writer out for longer than one read each.
#pragma once

#include <cstdint>
#include <string>

class FILE_WRITE_LOCK {
public:
    FILE_WRITE_LOCK() = default;
    ~FILE_WRITE_LOCK();
    FILE_WRITE_LOCK(const FILE_WRITE_LOCK &) = delete;
    FILE_WRITE_LOCK &operator=(const FILE_WRITE_LOCK &) = delete;

    // Takes the lock on the existing file at the path;
    // false when another holder has it or the file cannot be opened for
    // writing.  Taking a lock this object holds already succeeds.
    bool acquire(const char *path);
    void release();
    bool isHeld() const { return fd >= 0; }

    // Whether a holder (in another process, or another lock object of this
    // one) has the file locked for writing; false when nothing is there.
    static bool isHeldByWriter(const char *path);

private:
    int fd = -1;
};

// The commit window of a disk file, entered by a writer (exclusively) or
// by a reader (shared).  Entering waits while the other side holds the
// window, at most the given number of milliseconds; false when the wait
// ran out or the file cannot be opened.  A reader of a file whose window
// this process holds as a writer is refused at once: the commit it would
// wait for is its own caller's.
class FILE_COMMIT_WINDOW {
public:
    FILE_COMMIT_WINDOW() = default;
    ~FILE_COMMIT_WINDOW();
    FILE_COMMIT_WINDOW(const FILE_COMMIT_WINDOW &) = delete;
    FILE_COMMIT_WINDOW &operator=(const FILE_COMMIT_WINDOW &) = delete;

    bool enterAsWriter(const char *path, int32_t waitMilliseconds);
    bool enterAsReader(const char *path, int32_t waitMilliseconds);
    // Leaves the window; the descriptor is kept for the next entry.
    void leave();
    bool isInside() const { return inside != NONE; }

    // How long a commit or a read waits for the other side by default.
    static constexpr int32_t DEFAULT_WAIT_MS = 20000;

private:
    enum SIDE { NONE, READER, WRITER };
    bool openFor(const char *path, bool writing);
    bool enter(const char *path, SIDE side, int32_t waitMilliseconds);

    int fd = -1;
    bool fdWritable = false;
    std::string fdPath;              // the descriptor is reopened for another path
    SIDE inside = NONE;
    uint64_t device = 0, inode = 0;  // of the file held as a writer
};
