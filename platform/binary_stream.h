// A byte-exact file stream with one position, in the manner of a C++ file
// stream: once an open, read, write or close has failed the stream keeps its
// failed state for good, and every later read, write and close fails as
// well (a later open still opens the file).  Positioning a failed stream is
// skipped.
//
// Every write of every stream goes through one counter, by which a test can
// make writes fail after the n-th one (a full volume, a pulled disk).
//
// sync is the barrier of a durable commit: the bytes written so far reach
// the disk before it returns.  Every change and flush is told to an
// installed CRASH_SIMULATOR first, so that tests can cut the power at any
// of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum STREAM_MODE {
    STREAM_CREATE,  // read and write; created, or emptied when it exists
    STREAM_READ,    // read only; must exist
    STREAM_UPDATE,  // read and write; must exist; nothing emptied
};

class BINARY_STREAM {
public:
    BINARY_STREAM() = default;
    ~BINARY_STREAM();
    BINARY_STREAM(const BINARY_STREAM &) = delete;
    BINARY_STREAM &operator=(const BINARY_STREAM &) = delete;

    // Opens the file at the path, at position 0.  Fails on a stream that is
    // open already.
    bool open(const char *path, STREAM_MODE mode);
    // Closes the file.  Fails when no file is open or the stream has failed
    // (the file is closed all the same).
    bool close();
    // Closes the file, if one is open, without touching the state.
    void closeQuietly();

    // Takes over the open file of another stream (which is left closed);
    // this stream's own state is kept.  Fails when this stream is open.
    bool takeFileOf(BINARY_STREAM &other);

    bool isOpen() const { return fd >= 0; }
    // Whether the path names the open file now (it was not deleted or
    // replaced since it was opened).
    bool isFileAt(const char *path) const;
    bool isWritable() const { return fd >= 0 && mode != STREAM_READ; }
    bool good() const { return !failed; }

    // Moves the position; a negative position fails the stream.
    void seek(int64_t position);
    // Reads exactly length bytes at the position and moves past them; fewer
    // bytes (the end of the file) fail the stream.
    bool read(void *buffer, size_t length);
    // Writes length bytes at the position and moves past them.
    bool write(const void *data, size_t length);
    // The length of the open file, or -1 when the stream has failed or no
    // file is open.
    int64_t length();
    // Cuts the file to a length (or grows it with zeros).
    bool truncate(int64_t length);
    // Makes the bytes written so far durable (fdatasync), unless durable
    // syncs are switched off for the process.
    bool sync();

private:
    bool fail();

    std::string path;
    int fd = -1;
    STREAM_MODE mode = STREAM_READ;
    bool failed = false;
    int64_t position = 0;
};

// Test hook: the next `writes` writes of all streams succeed and every one
// after them fails, until the hook is cleared with a negative count.
void setWriteFailureAfter(int32_t writes);
// Writes made by all streams since the hook was last set.
int32_t viewWritesSinceHook();

// Durable syncs (file and folder flushes) are on by default.  Tests that do
// not test durability switch them off to stay fast; a crash simulator still
// sees every flush as the barrier it stands for.
void setDurableSyncs(bool on);
bool viewDurableSyncs();

// Test hook: the file and folder flushes asked for since the process
// started (made or not, as durable syncs say), so that a test can count
// the barriers of one piece of work.
int64_t viewFlushCount();
void noteFlush();
