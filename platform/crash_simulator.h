// A power cut for tests.  While a simulator is installed, the file layer
// (BINARY_STREAM, file deletion, folder flushes) tells it every change it
// makes to a file before making it: writes, truncations, creations,
// deletions, file flushes and folder flushes.  Each of these is one event.
// At a chosen event the power goes: that change and every later one fails
// without touching the disk (reads still work; they see what the program
// had written, as a page cache would).
//
// restoreAfterPowerLoss then rewrites the touched files as a disk might
// hold them afterwards: a file keeps what its last flush made durable, plus
// a random subset, applied in random order, of the changes made since,
// each write torn into its 512-byte sectors.  A file created or deleted
// since its folder was last flushed may or may not exist.
//
// A file renamed over another since its folder was last flushed is found
// under its old name (the other file as it was) or its new one.
//
// Files are small in tests, so the simulator keeps whole file images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRASH_SIMULATOR {
public:
    CRASH_SIMULATOR() = default;
    ~CRASH_SIMULATOR();
    CRASH_SIMULATOR(const CRASH_SIMULATOR &) = delete;
    CRASH_SIMULATOR &operator=(const CRASH_SIMULATOR &) = delete;

    // Starts recording; every file is taken as durable as it is when first
    // touched.  One simulator at a time.
    void install();
    // Stops recording without rewriting anything.
    void uninstall();
    // The power goes at the event with this number (counted from 0 since
    // install); negative: never.
    void cutPowerAtEvent(int64_t event) { cutAt = event; }
    bool powerIsOn() const { return !powerLost; }
    int64_t viewEventCount() const { return events; }
    // Rewrites every touched file as the disk may hold it after the cut
    // (or now, when the power never went) and uninstalls the simulator.
    void restoreAfterPowerLoss(uint32_t seed);

    // Called by the file layer before it changes a file; false when the
    // power is off and the change must not be made.
    bool noteCreate(const std::string &path);
    bool noteWrite(const std::string &path, int64_t offset, const void *data, size_t length);
    bool noteTruncate(const std::string &path, int64_t length);
    bool noteFileFlush(const std::string &path);
    bool noteDelete(const std::string &path);
    bool noteFolderFlush(const std::string &folder);
    bool noteRename(const std::string &from, const std::string &to);

    static CRASH_SIMULATOR *installed();

private:
    struct CHANGE {
        bool truncation = false;
        int64_t offset = 0;      // of a write; the new length of a truncation
        std::string bytes;
    };
    struct FILE_STATE {
        bool durableExists = false;
        bool entryDurable = true;     // existence as durable as the folder
        std::string durable;          // bytes at the last flush
        std::vector<CHANGE> pending;  // changes since
        // Whether the file exists now, where the disk cannot tell (a file
        // put back under the name it had before a rename that was lost).
        int existsNow = -1;
    };
    // A rename not yet made durable by a folder flush.
    struct RENAME {
        std::string from;
        std::string to;
        FILE_STATE replaced;  // what `to` was before
        bool fromEntryDurable = true;
        bool durable = false;
    };

    // Counts an event; false once the power is off.
    bool event();
    FILE_STATE &stateOf(const std::string &path);
    std::string restoredBytes(const FILE_STATE &state, uint32_t *random) const;

    std::map<std::string, FILE_STATE> files;
    std::vector<RENAME> renames;
    int64_t events = 0;
    int64_t cutAt = -1;
    bool powerLost = false;
};
