// One writer per file: an advisory write lock on a disk file, held through
// a descriptor of its own for as long as the holder writes.  The locks are
// the system's open-file-description locks, so they conflict between
// processes and also between two holders in one process, and the system
// lets go of them when the holder dies.  Readers take no lock; they only
// ask whether a writer holds one.
#pragma once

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
