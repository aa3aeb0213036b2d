// The rollback journal of a container's disk file: before a commit
// overwrites any byte that an earlier commit made, the old bytes go to a
// journal file beside the disk file ("<path>-journal"), which is flushed
// before the first of them is touched.  Removing the journal is the
// commit's commit point; a journal found later, that no live writer holds,
// means the commit did not finish, and writing its bytes back (and cutting
// the disk file to its old length) returns the file to its last commit.
//
// Journal layout, little-endian, self-checking:
//   header (24 bytes): "V787JRNL", version (1), the disk file's length
//     before the commit (64 bits, low word first), CRC-32C of the first
//     20 bytes;
//   page records: "PAGE", offset, length, CRC-32C of the bytes, the bytes;
//   end record: "DONE", record count, total record bytes, CRC-32C of the
//     header and of every record's first 16 bytes (each record's bytes are
//     covered by the record's own CRC).
// A journal without a valid end record at its very end is incomplete: the
// commit never started to overwrite the disk file, and the journal is
// thrown away.  Unless the disk file shows a commit under way (a writing
// mark on, or a sub-file half made behind the others): then the journal
// was whole once and is damaged now, and it stays, as the only copy of
// what the commit overwrote.
//
// A journal is applied only to the file it was made for.  Every commit
// saves its sub-file's header block first, and the first sub-file's header
// as well; where the disk file holds, at rest, another first sub-file
// (another creation time, processor, id or page size) or a saved sub-file
// at another commit of it (a stamp before the saved one, or past the one
// the commit writes), the file was put there since and the journal is
// moved aside, kept, and the file opens as it is.
//
// A commit of one sub-file (version 3) keeps its journal file from one
// commit to the next instead of making and deleting it, so that no name
// changes and no folder needs a flush per commit.  Its header is 32 bytes:
// "V787JRNL", version (3), the original length (two words), a commit
// number (two words) that no other commit's journal shares, and the CRC-32C
// of the first 28 bytes; page records and one end record follow, and
// whatever lies after the end record (left of a longer earlier journal) is
// not part of it.  The end record's CRC covers the header's first 28 bytes
// (not the header's own CRC, after which any header would leave the same
// CRC), so records of an earlier commit left in the file never pass for
// this one's.  Once the
// commit is on the disk the header is cleared and flushed: a journal whose
// first 8 bytes are zero is retired, never applied, and is not a journal
// in the sense of `existsFor`.  The file goes when its writer lets the disk
// file go; one a crash left behind is harmless.  Journals of versions 1
// and 2 are still read.
//
// A group journal (version 2) carries the commits of several sub-files of
// the disk file that stand or fall together: one segment per commit, each
// a run of page records closed by its own end record (its record count and
// bytes, and the CRC-32C of the header, of every record's first 16 bytes
// and of every earlier end record).  Each segment is flushed before its
// commit overwrites anything, so a rollback applies every complete segment
// (the latest first, so that the oldest bytes win) and ignores what follows
// the last one: a segment still being written had not touched the disk
// file.  Removing the journal is the commit point of the whole group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/binary_stream.h"

class V787_JOURNAL {
public:
    enum OUTCOME {
        NO_JOURNAL,   // nothing to do
        DISCARDED,    // an incomplete journal was deleted
        ROLLED_BACK,  // the disk file is back at its last commit
        FAILED,       // a journal is there and could not be dealt with
        SET_ASIDE,    // the journal was made for another file: moved aside
    };

    static constexpr int32_t HEADER_SIZE = 24;
    static constexpr int32_t KEPT_HEADER_SIZE = 32;
    static constexpr int32_t RECORD_HEAD = 16;
    static constexpr int32_t END_SIZE = 16;

    explicit V787_JOURNAL(const std::string &diskPath);
    ~V787_JOURNAL();
    V787_JOURNAL(const V787_JOURNAL &) = delete;
    V787_JOURNAL &operator=(const V787_JOURNAL &) = delete;

    static std::string pathFor(const std::string &diskPath) { return diskPath + "-journal"; }
    // The journal's CRC-32C, continued from crc (0 to start).
    static uint32_t checksum(uint32_t crc, const unsigned char *bytes, size_t length);
    // Whether a journal that may have to be applied lies beside the disk
    // file (a retired one does not count).
    static bool existsFor(const std::string &diskPath);

    // Starts the journal of one commit in the journal file kept from the
    // last one (made when there is none); originalLength is the disk
    // file's length now.  With durable false nothing is flushed.
    bool begin(int64_t originalLength, bool durable);
    // The same in the layout of version 1, in a file made for this commit
    // and deleted by `remove`: how journals were written before, and how
    // tests make one.
    bool beginSingle(int64_t originalLength, bool durable);
    // Starts a group journal: segments are sealed one by one and the
    // journal stays until `remove`.
    bool beginGroup(int64_t originalLength, bool durable);
    // Saves the present bytes of a range of the disk file, as far as they
    // lie inside its original length.
    bool save(int64_t offset, int64_t length);
    // Writes the end record and flushes the journal and its folder; only
    // then may the disk file be overwritten.  A group journal stays open
    // for the next segment.
    bool seal();
    // Deletes the journal and flushes its folder: the commit point of a
    // group or of a version 1 journal.
    bool remove();
    // Clears the header of a kept journal and flushes it: the commit point.
    // The file stays open for the next commit.
    bool retire();
    // Deletes the kept journal file when it is retired, without a flush of
    // its folder: should the deletion be lost, a retired journal comes back.
    void dropKept();
    // The disk file now has the given name in the same folder: a retired
    // kept journal takes the matching name (replacing what had it), for the
    // folder flush that makes the disk file's new name durable to cover it
    // as well; any other is let go.
    void follow(const std::string &newDiskPath);
    // Closes the journal without deleting it.
    void abandon();
    bool isActive() const { return active; }
    bool isGroup() const { return grouped; }
    int64_t viewOriginalLength() const { return originalLength; }

    // Deals with a journal left beside the disk file: rolls the disk file
    // back when it is complete and made for this file, deletes it when it
    // is incomplete and the file shows no commit under way.  A complete
    // journal whose saved sub-file headers do not match the file's (another
    // file, or another commit of it, at rest) is moved aside unapplied, and
    // `why` names where; a damaged one beside a file in the middle of a
    // commit is kept and the file refused.  The caller makes sure that no
    // live writer holds the file.  `why` tells what failed.
    static OUTCOME recover(const std::string &diskPath, bool durable, std::string *why);

private:
    bool syncBytesAndName();
    bool start(int64_t originalLength, bool durable, int32_t version);
    bool openKept();
    bool append(const unsigned char *bytes, size_t length);
    bool writeOut();

    std::string diskPath;
    std::string journalPath;
    BINARY_STREAM journal;
    BINARY_STREAM source;
    std::vector<unsigned char> buffer;
    int64_t originalLength = 0;
    int64_t written = 0;
    int32_t records = 0;
    int64_t recordBytes = 0;
    int32_t segmentRecords = 0;
    int64_t segmentBytes = 0;
    bool grouped = false;
    // Whether the journal's name is on the disk: a group's later segments
    // add bytes, not a name, and need no folder flush.
    bool nameDurable = false;
    uint32_t runningCrc = 0;
    bool durable = true;
    bool active = false;
    // The journal file stays open between commits (version 3).
    bool kept = false;
    // A kept journal whose header is cleared.
    bool retired = false;
    // Gives each kept journal a commit number of its own.
    uint64_t commitNumber = 0;
};
