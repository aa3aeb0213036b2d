// The rollback journal: writing one while a commit prepares, and rolling
// a disk file back from one that a commit left behind.
#include "foundation/v787_file_journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <new>
#include <random>
#include <system_error>

#include "foundation/byte_fields.h"
#include "foundation/v787_file.h"
#include "platform/crash_simulator.h"
#include "platform/file_system.h"

namespace {

const unsigned char V787_FILE_JOURNAL_MAGIC[8] = {'V', '7', '8', '7', 'J', 'R', 'N', 'L'};
const unsigned char PAGE_TAG[4] = {'P', 'A', 'G', 'E'};
const unsigned char DONE_TAG[4] = {'D', 'O', 'N', 'E'};
constexpr int32_t VERSION = 1;
constexpr int32_t GROUP_VERSION = 2;
constexpr int32_t KEPT_VERSION = 3;
// Journal bytes gathered before they are written out.
constexpr size_t WRITE_CHUNK = size_t(1) << 20;

// CRC-32C (Castagnoli), by the processor's instruction where it has one:
// a journal can hold as many bytes as a commit overwrites, and a table walk
// would cost more than writing them.
uint32_t crcBytewise(uint32_t crc, const unsigned char *bytes, size_t length)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    while (length-- > 0)
        crc = table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t crcByInstruction(uint32_t crc, const unsigned char *bytes,
                                                           size_t length)
{
    uint64_t c = crc;
    for (; length >= 8; length -= 8, bytes += 8) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        c = __builtin_ia32_crc32di(c, word);
    }
    uint32_t rest = uint32_t(c);
    for (; length > 0; --length)
        rest = __builtin_ia32_crc32qi(rest, *bytes++);
    return rest;
}
#endif

uint32_t crcOf(uint32_t crc, const unsigned char *bytes, size_t length)
{
    crc = ~crc;
#if defined(__x86_64__)
    static const bool hasInstruction = __builtin_cpu_supports("sse4.2");
    if (hasInstruction)
        return ~crcByInstruction(crc, bytes, length);
#endif
    return ~crcBytewise(crc, bytes, length);
}

struct RECORD {
    int64_t offset;
    int64_t length;
    size_t at;  // of the bytes in the journal
};

// Checks a whole journal; on success the records (of every complete
// segment, in the order written) and the original length.
bool parseJournal(const std::vector<unsigned char> &j, std::vector<RECORD> *records, int64_t *originalLength)
{
    const size_t size = j.size();
    if (size < size_t(V787_JOURNAL::HEADER_SIZE) + V787_JOURNAL::END_SIZE)
        return false;
    const int32_t version = getInt32(j.data(), 8);
    const int32_t headerSize = version == KEPT_VERSION ? V787_JOURNAL::KEPT_HEADER_SIZE : V787_JOURNAL::HEADER_SIZE;
    if (std::memcmp(j.data(), V787_FILE_JOURNAL_MAGIC, 8) != 0 ||
        (version != VERSION && version != GROUP_VERSION && version != KEPT_VERSION) ||
        size < size_t(headerSize) + V787_JOURNAL::END_SIZE ||
        getU32(j.data(), size_t(headerSize) - 4) != crcOf(0, j.data(), size_t(headerSize) - 4))
        return false;
    const uint64_t high = getU32(j.data(), 16);
    if (high > 0x7FFFFFFFu)
        return false;
    const int64_t original = int64_t((high << 32) | getU32(j.data(), 12));
    size_t at = size_t(headerSize);
    uint32_t structureCrc = crcOf(0, j.data(), size_t(headerSize) - (version == KEPT_VERSION ? 4 : 0));
    int32_t segments = 0;
    std::vector<RECORD> segment;
    for (;;) {
        // One segment: page records up to an end record.
        segment.clear();
        size_t next = at;
        int64_t total = 0;
        uint32_t crc = structureCrc;
        bool whole = false;
        for (;;) {
            if (next + V787_JOURNAL::RECORD_HEAD > size)
                break;
            const unsigned char *head = j.data() + next;
            if (std::memcmp(head, DONE_TAG, 4) == 0) {
                whole = next + V787_JOURNAL::END_SIZE <= size && getInt32(head, 4) == int32_t(segment.size()) &&
                        int64_t(getInt32(head, 8)) == total && getU32(head, 12) == crc;
                break;
            }
            if (std::memcmp(head, PAGE_TAG, 4) != 0)
                break;
            const int64_t offset = getInt32(head, 4);
            const int64_t length = getInt32(head, 8);
            if (offset < 0 || length <= 0 || offset + length > original ||
                uint64_t(length) > size - next - V787_JOURNAL::RECORD_HEAD)
                break;
            const size_t bytesAt = next + V787_JOURNAL::RECORD_HEAD;
            if (getU32(head, 12) != crcOf(0, j.data() + bytesAt, size_t(length)))
                break;
            crc = crcOf(crc, head, V787_JOURNAL::RECORD_HEAD);
            segment.push_back(RECORD{offset, length, bytesAt});
            total += length;
            next = bytesAt + size_t(length);
        }
        if (!whole)
            break;
        structureCrc = crcOf(crc, j.data() + next, V787_JOURNAL::END_SIZE);
        records->insert(records->end(), segment.begin(), segment.end());
        at = next + V787_JOURNAL::END_SIZE;
        ++segments;
        if (version != GROUP_VERSION || at == size)
            break;
    }
    // A single commit's journal is one segment that ends the file (a kept
    // one may be followed by what an earlier, longer one left); a group
    // journal may end in a segment that was never sealed.
    if (segments == 0 || (version == VERSION && at != size))
        return false;
    *originalLength = original;
    return true;
}

bool readJournal(const std::string &path, std::vector<unsigned char> *bytes)
{
    BINARY_STREAM in;
    if (!in.open(path.c_str(), STREAM_READ))
        return false;
    const int64_t length = in.length();
    if (length < 0 || length > INT32_MAX)
        return false;
    try {
        bytes->resize(size_t(length));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return length == 0 || in.read(bytes->data(), size_t(length));
}

bool deleteAndSyncFolder(const std::string &path, bool durable)
{
    if (!deleteFile(path.c_str()) && pathKind(path.c_str()) != PATH_NONE)
        return false;
    return !durable || syncFolderOf(path.c_str());
}

// Writes the saved bytes back and gives the disk file its old length.
bool restore(const std::string &diskPath, const std::vector<unsigned char> &j,
             const std::vector<RECORD> &records, int64_t originalLength, bool durable)
{
    BINARY_STREAM disk;
    if (!disk.open(diskPath.c_str(), STREAM_UPDATE))
        return false;
    // The latest segment first: where a range was saved twice, the copy
    // saved first holds the bytes of the last commit.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        disk.seek(record->offset);
        if (!disk.write(j.data() + record->at, size_t(record->length)))
            return false;
    }
    if (durable && !disk.sync())
        return false;
    if (disk.length() != originalLength) {
        if (!disk.truncate(originalLength) || (durable && !disk.sync()))
            return false;
    }
    return disk.close();
}

// What the disk file's own sub-file headers say about a journal beside it.
// A journal is only ever as good as its match with the file: a file put in
// its place since (another picture, an older or newer copy) must never be
// rewritten with its bytes.

// The sub-file header at an offset, when one lies there whole and names
// that offset as its own.
bool readSubFileHeader(BINARY_STREAM &disk, int64_t diskLength, int64_t offset, unsigned char *header)
{
    if (offset < 0 || offset + v787::SUBFILE_HEADER > diskLength)
        return false;
    disk.seek(offset);
    return disk.read(header, size_t(v787::SUBFILE_HEADER)) &&
           std::memcmp(header, v787::SUBFILE_MAGIC, 8) == 0 && int64_t(getInt32(header, v787::SF_OFFSET)) == offset;
}

// The extent of a sub-file from its header, 0 when it cannot be told.
int64_t subFileExtent(const unsigned char *header)
{
    const int64_t stored = getInt32(header, v787::SF_LENGTH);
    if (stored != 0)
        return stored;
    const int64_t size = getInt32(header, v787::SF_PAGE_SIZE);
    const int64_t count = getInt32(header, v787::SF_PAGE_COUNT);
    if (size <= 0 || count < 0)
        return 0;
    return size * count + v787::HEADER_BLOCK;
}

enum class DISK_STATE {
    NOT_PAGED,     // no sub-file chain at all: nothing to tell by
    AT_REST,       // every sub-file whole, no writing mark
    MID_COMMIT,    // a writing mark, or bytes after the chain that are no sub-file
};

// Walks the disk file's chain of sub-files.  A writing mark left on shows a
// commit under way; so do bytes behind the last sub-file that are no sound
// sub-file, which a creation of one leaves when it stops half way.
DISK_STATE diskStateOf(const std::string &diskPath)
{
    BINARY_STREAM disk;
    if (!disk.open(diskPath.c_str(), STREAM_READ))
        return DISK_STATE::NOT_PAGED;
    const int64_t length = disk.length();
    unsigned char header[v787::SUBFILE_HEADER];
    if (length < 0 || !readSubFileHeader(disk, length, 0, header))
        return DISK_STATE::NOT_PAGED;
    int64_t position = 0;
    // Every step moves forward by at least a header block.
    while (readSubFileHeader(disk, length, position, header)) {
        if (header[v787::SF_WRITING_MARK] != 0)
            return DISK_STATE::MID_COMMIT;
        const int64_t extent = subFileExtent(header);
        if (extent < v787::HEADER_BLOCK)
            return DISK_STATE::MID_COMMIT;
        if (getInt16(header, v787::SF_LAST) != 0)
            return DISK_STATE::AT_REST;
        position += extent;
        if (position >= length)
            return position == length ? DISK_STATE::AT_REST : DISK_STATE::MID_COMMIT;
    }
    return DISK_STATE::MID_COMMIT;
}

// A sub-file header among the saved bytes: the header block a commit saves
// first, which shows the sub-file as its last commit left it.
struct SAVED_HEADER {
    int64_t offset;
    const unsigned char *bytes;
    int32_t lowestStamp;
    int32_t highestStamp;
};

std::vector<SAVED_HEADER> savedHeadersOf(const std::vector<unsigned char> &j, const std::vector<RECORD> &records)
{
    std::vector<SAVED_HEADER> saved;
    for (const RECORD &record : records) {
        const unsigned char *bytes = j.data() + record.at;
        if (record.length < v787::SUBFILE_HEADER || std::memcmp(bytes, v787::SUBFILE_MAGIC, 8) != 0 ||
            int64_t(getInt32(bytes, v787::SF_OFFSET)) != record.offset)
            continue;
        const int32_t stamp = getInt32(bytes, v787::SF_COMMIT_STAMP);
        auto same = std::find_if(saved.begin(), saved.end(),
                                 [&](const SAVED_HEADER &h) { return h.offset == record.offset; });
        if (same == saved.end()) {
            saved.push_back(SAVED_HEADER{record.offset, bytes, stamp, stamp});
        } else {
            same->lowestStamp = std::min(same->lowestStamp, stamp);
            same->highestStamp = std::max(same->highestStamp, stamp);
        }
    }
    return saved;
}

// Whether a sub-file on the disk is, at rest, another than the one whose
// header the journal saved.  A header with its writing mark on is in the
// middle of a commit and a torn one tells nothing.  Another creation time,
// processor, id or page size is another file where the header names the
// disk file (`naming`); elsewhere a creation over the saved sub-file may
// have made it.  The same sub-file at another commit than the journal's
// commits started from or wrote is another copy of the file.
bool isAnotherSubFile(BINARY_STREAM &disk, int64_t diskLength, const SAVED_HEADER &saved, bool naming)
{
    unsigned char header[v787::SUBFILE_HEADER];
    if (!readSubFileHeader(disk, diskLength, saved.offset, header) || header[v787::SF_WRITING_MARK] != 0)
        return false;
    for (size_t field : {v787::SF_VERSION, v787::SF_CREATED, v787::SF_PROCESSOR, v787::SF_PAGE_SIZE})
        if (getInt32(header, field) != getInt32(saved.bytes, field))
            return naming;
    if (getInt16(header, v787::SF_FILE_ID) != getInt16(saved.bytes, v787::SF_FILE_ID))
        return naming;
    // Stamp 0 is a creation's, which may be under way over the saved one.
    const int64_t stamp = getInt32(header, v787::SF_COMMIT_STAMP);
    return stamp > int64_t(saved.highestStamp) + 1 || (stamp > 0 && stamp < saved.lowestStamp);
}

// Whether a complete journal was made for the disk file beside it.  Its
// saved headers must match the file's; the first sub-file's, which every
// commit saves, names the disk file (a journal of an earlier layout may
// lack it: then the first header it saved does).  A journal that saved
// none only cuts the file back, which is due only where the file shows a
// commit under way.
bool journalFitsDisk(const std::string &diskPath, const std::vector<unsigned char> &j,
                     const std::vector<RECORD> &records)
{
    const std::vector<SAVED_HEADER> saved = savedHeadersOf(j, records);
    if (saved.empty())
        return diskStateOf(diskPath) != DISK_STATE::AT_REST;
    BINARY_STREAM disk;
    if (!disk.open(diskPath.c_str(), STREAM_READ))
        return true;  // restore meets the same failure and says so
    const int64_t length = disk.length();
    int64_t naming = saved.front().offset;
    for (const SAVED_HEADER &header : saved)
        naming = std::min(naming, header.offset);
    for (const SAVED_HEADER &header : saved)
        if (isAnotherSubFile(disk, length, header, header.offset == naming))
            return false;
    return true;
}

// Moves a journal that is not the file's out of the way under a name of its
// own beside it, never over another file: it may be the only copy of some
// other file's last commit.
bool setAside(const std::string &journalPath, bool durable, std::string *asidePath)
{
    for (int32_t n = 1; n <= 100; ++n) {
        std::string name = journalPath + "-set-aside";
        if (n > 1)
            name += "-" + std::to_string(n);
        if (pathKind(name.c_str()) != PATH_NONE)
            continue;
        if (!moveFile(journalPath.c_str(), name.c_str()))
            return false;
        *asidePath = name;
        return !durable || syncFolderOf(journalPath.c_str());
    }
    return false;
}

} // namespace

uint32_t V787_JOURNAL::checksum(uint32_t crc, const unsigned char *bytes, size_t length)
{
    return crcOf(crc, bytes, length);
}

V787_JOURNAL::V787_JOURNAL(const std::string &path) : diskPath(path), journalPath(pathFor(path)) {}

V787_JOURNAL::~V787_JOURNAL()
{
    dropKept();
    abandon();
}

bool V787_JOURNAL::existsFor(const std::string &diskPath)
{
    const std::string path = pathFor(diskPath);
    if (pathKind(path.c_str()) == PATH_NONE)
        return false;
    // A retired journal starts with 8 zero bytes; anything else (shorter,
    // unreadable, torn) is dealt with by `recover`.
    BINARY_STREAM in;
    unsigned char magic[8];
    if (!in.open(path.c_str(), STREAM_READ) || !in.read(magic, sizeof magic))
        return true;
    for (unsigned char c : magic)
        if (c != 0)
            return true;
    return false;
}

bool V787_JOURNAL::begin(int64_t length, bool durableWrites) { return start(length, durableWrites, KEPT_VERSION); }

bool V787_JOURNAL::beginSingle(int64_t length, bool durableWrites)
{
    return start(length, durableWrites, VERSION);
}

bool V787_JOURNAL::beginGroup(int64_t length, bool durableWrites)
{
    return start(length, durableWrites, GROUP_VERSION);
}

// The kept journal file, open: the one of the last commit when the name
// still leads to it, else a new one, whose name is yet to be flushed.
bool V787_JOURNAL::openKept()
{
    if (kept && journal.isOpen() && journal.good() && journal.isFileAt(journalPath.c_str()))
        return true;
    journal.closeQuietly();
    kept = false;
    nameDurable = false;
    if (!journal.open(journalPath.c_str(), STREAM_CREATE))
        return false;
    kept = true;
    return true;
}

bool V787_JOURNAL::start(int64_t length, bool durableWrites, int32_t version)
{
    source.closeQuietly();
    buffer.clear();
    active = false;
    if (version != KEPT_VERSION) {
        journal.closeQuietly();
        kept = false;
    }
    retired = false;
    if (length < 0)
        return false;
    originalLength = length;
    durable = durableWrites;
    grouped = version == GROUP_VERSION;
    written = 0;
    records = 0;
    recordBytes = 0;
    segmentRecords = 0;
    segmentBytes = 0;
    runningCrc = 0;
    if (version == KEPT_VERSION) {
        if (!openKept())
            return false;
    } else {
        nameDurable = false;
        if (!journal.open(journalPath.c_str(), STREAM_CREATE))
            return false;
    }
    active = true;
    unsigned char header[KEPT_HEADER_SIZE] = {};
    std::memcpy(header, V787_FILE_JOURNAL_MAGIC, 8);
    putInt32(header, 8, version);
    // The disk file's length in two words, low first: a disk file may be
    // longer than one sub-file can be.
    putU32(header, 12, uint32_t(uint64_t(length) & 0xFFFFFFFFu));
    putU32(header, 16, uint32_t(uint64_t(length) >> 32));
    if (version != KEPT_VERSION) {
        putU32(header, 20, crcOf(0, header, 20));
        return append(header, HEADER_SIZE);
    }
    // Numbers start at random, so that no journal of another run that the
    // file may still hold (under a lost truncation) shares one.
    if (commitNumber == 0) {
        uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (uint64_t(device()) << 32) | device();
        } catch (const std::exception &) {
        }
        commitNumber = seed | 1;
    }
    ++commitNumber;
    putU32(header, 20, uint32_t(commitNumber & 0xFFFFFFFFu));
    putU32(header, 24, uint32_t(commitNumber >> 32));
    putU32(header, 28, crcOf(0, header, 28));
    // The structure's CRC starts from the header without its own CRC: a
    // header followed by its CRC-32C leaves the same CRC whatever it says,
    // and the end record must tell this commit's header from another's.
    buffer.insert(buffer.end(), header, header + KEPT_HEADER_SIZE);
    runningCrc = crcOf(0, header, 28);
    return true;
}

bool V787_JOURNAL::save(int64_t offset, int64_t length)
{
    if (!active || offset < 0 || length < 0)
        return false;
    const int64_t end = std::min(offset + length, originalLength);
    if (end <= offset)
        return true;
    const int64_t count = end - offset;
    if (recordBytes + count > INT32_MAX)
        return false;
    if (!source.isOpen() && !source.open(diskPath.c_str(), STREAM_READ))
        return false;
    const size_t at = buffer.size();
    try {
        buffer.resize(at + RECORD_HEAD + size_t(count));
    } catch (const std::bad_alloc &) {
        return false;
    }
    unsigned char *head = buffer.data() + at;
    source.seek(offset);
    if (!source.read(head + RECORD_HEAD, size_t(count)))
        return false;
    std::memcpy(head, PAGE_TAG, 4);
    putInt32(head, 4, int32_t(offset));
    putInt32(head, 8, int32_t(count));
    putU32(head, 12, crcOf(0, head + RECORD_HEAD, size_t(count)));
    runningCrc = crcOf(runningCrc, head, RECORD_HEAD);
    ++records;
    recordBytes += count;
    ++segmentRecords;
    segmentBytes += count;
    return buffer.size() < WRITE_CHUNK || writeOut();
}

bool V787_JOURNAL::append(const unsigned char *bytes, size_t length)
{
    buffer.insert(buffer.end(), bytes, bytes + length);
    runningCrc = crcOf(runningCrc, bytes, length);
    return true;
}

bool V787_JOURNAL::writeOut()
{
    if (buffer.empty())
        return true;
    journal.seek(written);
    if (!journal.write(buffer.data(), buffer.size()))
        return false;
    written += int64_t(buffer.size());
    buffer.clear();
    return true;
}

bool V787_JOURNAL::seal()
{
    if (!active)
        return false;
    unsigned char end[END_SIZE];
    std::memcpy(end, DONE_TAG, 4);
    putInt32(end, 4, segmentRecords);
    putInt32(end, 8, int32_t(segmentBytes));
    putU32(end, 12, runningCrc);
    buffer.insert(buffer.end(), end, end + END_SIZE);
    runningCrc = crcOf(runningCrc, end, END_SIZE);
    segmentRecords = 0;
    segmentBytes = 0;
    source.closeQuietly();
    if (!writeOut())
        return false;
    if (durable && !syncBytesAndName())
        return false;
    return grouped || kept || journal.close();
}

// The journal's bytes and, the first time, its name in its folder must
// both be on the disk before the commit overwrites anything.  Neither needs
// the other first, so the folder flushes beside the journal's own flush
// and the commit waits for the slower of the two, not for both in turn.
// Under a crash simulator, which takes events in order, they go in turn.
bool V787_JOURNAL::syncBytesAndName()
{
    if (nameDurable)
        return journal.sync();
    bool nameSynced = false;
    if (CRASH_SIMULATOR::installed() != nullptr) {
        if (!journal.sync())
            return false;
        nameSynced = syncFolderOf(journalPath.c_str());
    } else {
        std::future<bool> folder;
        try {
            folder = std::async(std::launch::async, [this] { return syncFolderOf(journalPath.c_str()); });
        } catch (const std::system_error &) {
            // No thread to spare: one after the other.
            if (!journal.sync())
                return false;
            nameSynced = syncFolderOf(journalPath.c_str());
            nameDurable = nameSynced;
            return nameSynced;
        }
        const bool bytesSynced = journal.sync();
        nameSynced = folder.get();
        if (!bytesSynced)
            return false;
    }
    nameDurable = nameSynced;
    return nameSynced;
}

bool V787_JOURNAL::remove()
{
    abandon();
    return deleteAndSyncFolder(journalPath, durable);
}

// The disk file is flushed with the commit in it: from here a crash must
// not roll it back, so the cleared header is flushed too before the commit
// counts as made.  The clearing is one write inside the first sector.
bool V787_JOURNAL::retire()
{
    source.closeQuietly();
    buffer.clear();
    if (!kept || !active)
        return false;
    active = false;
    const unsigned char cleared[KEPT_HEADER_SIZE] = {};
    journal.seek(0);
    if (!journal.write(cleared, sizeof cleared) || (durable && !journal.sync())) {
        journal.closeQuietly();
        kept = false;
        return false;
    }
    retired = true;
    // Without flushes (scratch files) keeping the file saves nothing: it
    // goes, as a journal of the earlier layout did.
    if (!durable)
        dropKept();
    return true;
}

void V787_JOURNAL::dropKept()
{
    if (active || !kept)
        return;
    if (retired && journal.isOpen() && journal.isFileAt(journalPath.c_str())) {
        // Another container of the same disk file may have used the file
        // since: only a journal still retired goes.
        unsigned char magic[8] = {1};
        journal.seek(0);
        bool clear = journal.read(magic, sizeof magic);
        for (unsigned char c : magic)
            clear = clear && c == 0;
        journal.closeQuietly();
        if (clear)
            deleteFile(journalPath.c_str());
    }
    abandon();
}

void V787_JOURNAL::follow(const std::string &newDiskPath)
{
    const std::string newJournalPath = pathFor(newDiskPath);
    bool moved = false;
    if (kept && retired && !active && journal.isOpen() && journal.isFileAt(journalPath.c_str())) {
        journal.closeQuietly();
        // The stream is opened again by the new name, under which the
        // crash simulator follows the file.
        moved = replaceFile(journalPath.c_str(), newJournalPath.c_str()) &&
                journal.open(newJournalPath.c_str(), STREAM_UPDATE);
    }
    if (!moved)
        abandon();
    diskPath = newDiskPath;
    journalPath = newJournalPath;
}

void V787_JOURNAL::abandon()
{
    journal.closeQuietly();
    source.closeQuietly();
    buffer.clear();
    active = false;
    kept = false;
    retired = false;
}

V787_JOURNAL::OUTCOME V787_JOURNAL::recover(const std::string &diskPath, bool durable, std::string *why)
{
    const std::string path = pathFor(diskPath);
    if (pathKind(path.c_str()) == PATH_NONE)
        return NO_JOURNAL;
    std::vector<unsigned char> bytes;
    if (!readJournal(path, &bytes)) {
        *why = "its journal cannot be read";
        return FAILED;
    }
    std::vector<RECORD> records;
    int64_t originalLength = 0;
    const bool diskIsFile = pathKind(diskPath.c_str()) == PATH_PLAIN_FILE;
    if (!parseJournal(bytes, &records, &originalLength) || !diskIsFile) {
        if (diskIsFile && diskStateOf(diskPath) == DISK_STATE::MID_COMMIT) {
            // The commit had begun to overwrite the file, and the journal
            // holds the only copy of what it overwrote: it stays for
            // whatever can still be saved from it.
            *why = "a commit to it did not finish and its journal is damaged; the journal is kept";
            return FAILED;
        }
        // The commit never got to overwrite the disk file.
        if (!deleteAndSyncFolder(path, durable)) {
            *why = "its incomplete journal cannot be deleted";
            return FAILED;
        }
        return DISCARDED;
    }
    uint64_t diskLength = 0;
    if (!pathSize(diskPath.c_str(), &diskLength) || diskLength < uint64_t(originalLength)) {
        // A commit only ever grows its file: this journal was made for
        // another file, and applying it could only do harm.
        *why = "its journal belongs to a longer file";
        return FAILED;
    }
    if (!journalFitsDisk(diskPath, bytes, records)) {
        if (!setAside(path, durable, why)) {
            *why = "its journal belongs to another file and cannot be set aside";
            return FAILED;
        }
        return SET_ASIDE;
    }
    if (!restore(diskPath, bytes, records, originalLength, durable)) {
        *why = "it cannot be rolled back from its journal";
        return FAILED;
    }
    if (!deleteAndSyncFolder(path, durable)) {
        *why = "its journal cannot be deleted after the rollback";
        return FAILED;
    }
    return ROLLED_BACK;
}
