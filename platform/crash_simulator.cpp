/*
 * Records, for each file touched, the bytes sure to be on disk and the changes made since, and
 * after a simulated power cut rewrites the real files to match a random outcome. Each note comes
 * before the real operation and first asks event, which counts it or, from the cut on, refuses it.
 * File flushes fold pending changes into the durable bytes, while folder flushes settle names and
 * renames. restoreAfterPowerLoss undoes some renames, decides which files exist and mixes in
 * pending changes, with the seed driving every draw.
 */
#include "platform/crash_simulator.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t SECTOR = 512;

CRASH_SIMULATOR *current = nullptr;

uint32_t nextRandom(uint32_t *state)
{
    // xorshift32: the seed alone decides what survives a cut.
    uint32_t x = *state ? *state : 0x9E3779B9u;
    // These steps would keep a state of 0 at 0 for ever, hence the replacement above.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

// A missing file is a success with *exists false; other errors in opening or reading return false.
bool readWhole(const std::string &path, std::string *bytes, bool *exists)
{
    bytes->clear();
    *exists = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    *exists = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes->append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

void writeWhole(const std::string &path, const std::string &bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < bytes.size()) {
        // One call may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
}

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string asFolder(const std::string &folder)
{
    if (folder.empty())
        return "./";
    return folder.back() == '/' ? folder : folder + "/";
}

// For a truncation the offset is the new length. Growing fills with zeros, as a file does when
// written past its end.
void apply(std::string *bytes, bool truncation, int64_t offset, const std::string &data)
{
    if (truncation) {
        bytes->resize(size_t(offset));
        return;
    }
    size_t end = size_t(offset) + data.size();
    if (bytes->size() < end)
        bytes->resize(end);
    std::copy(data.begin(), data.end(), bytes->begin() + offset);
}

} // namespace

CRASH_SIMULATOR::~CRASH_SIMULATOR() { uninstall(); }

CRASH_SIMULATOR *CRASH_SIMULATOR::installed() { return current; }

void CRASH_SIMULATOR::install()
{
    files.clear();
    renames.clear();
    events = 0;
    // Installing forgets an earlier cut, so a cut has to be set after this call.
    cutAt = -1;
    powerLost = false;
    current = this;
}

void CRASH_SIMULATOR::uninstall()
{
    // Destroying a simulator that is not the installed one leaves the installed one in place.
    if (current == this)
        current = nullptr;
}

bool CRASH_SIMULATOR::event()
{
    if (powerLost)
        return false;
    // With cutAt 3, three events pass and the fourth loses the power; with 0 the very first does.
    // A negative value never cuts.
    if (cutAt >= 0 && events >= cutAt) {
        powerLost = true;
        return false;
    }
    ++events;
    return true;
}

CRASH_SIMULATOR::FILE_STATE &CRASH_SIMULATOR::stateOf(const std::string &path)
{
    auto found = files.find(path);
    if (found != files.end())
        return found->second;
    FILE_STATE &state = files[path];
    // The content at first sight counts as durable, so this must run before the real change
    // reaches the file.
    readWhole(path, &state.durable, &state.durableExists);
    return state;
}

bool CRASH_SIMULATOR::noteCreate(const std::string &path)
{
    if (!event())
        return false;
    FILE_STATE &state = stateOf(path);
    // A name that is new stays uncertain until its folder is flushed. The check works only because
    // the file has not been created yet.
    if (::access(path.c_str(), F_OK) != 0)
        state.entryDurable = false;
    // Creating empties an existing file, so it is recorded as a truncation to 0.
    state.pending.push_back(CHANGE{true, 0, std::string()});
    return true;
}

bool CRASH_SIMULATOR::noteWrite(const std::string &path, int64_t offset, const void *data, size_t length)
{
    if (!event())
        return false;
    FILE_STATE &state = stateOf(path);
    state.pending.push_back(CHANGE{false, offset, std::string(static_cast<const char *>(data), length)});
    return true;
}

bool CRASH_SIMULATOR::noteTruncate(const std::string &path, int64_t length)
{
    if (!event())
        return false;
    stateOf(path).pending.push_back(CHANGE{true, length, std::string()});
    return true;
}

bool CRASH_SIMULATOR::noteFileFlush(const std::string &path)
{
    if (!event())
        return false;
    FILE_STATE &state = stateOf(path);
    // The flush itself follows this note; what the program wrote so far is
    // exactly what it makes durable.
    std::string bytes = state.durable;
    for (const CHANGE &change : state.pending)
        apply(&bytes, change.truncation, change.offset, change.bytes);
    state.durable = bytes;
    state.pending.clear();
    // Flushing a file does not secure a new name: its bytes are durable, yet the file may still
    // vanish until the folder is flushed.
    if (state.entryDurable)
        state.durableExists = true;
    return true;
}

bool CRASH_SIMULATOR::noteDelete(const std::string &path)
{
    if (!event())
        return false;
    // The bytes stay on record, since a cut before the folder flush may bring the file back.
    FILE_STATE &state = stateOf(path);
    state.entryDurable = false;
    return true;
}

bool CRASH_SIMULATOR::noteFolderFlush(const std::string &folder)
{
    if (!event())
        return false;
    const std::string wanted = asFolder(folder);
    for (RENAME &rename : renames)
        if (folderOf(rename.to) == wanted && folderOf(rename.from) == wanted)
            rename.durable = true;
    for (auto &[path, state] : files) {
        if (folderOf(path) != wanted)
            continue;
        state.entryDurable = true;
        // Creations and deletions noted earlier have really happened by now, so the file system
        // tells which names the flush makes durable.
        state.durableExists = ::access(path.c_str(), F_OK) == 0;
        if (!state.durableExists) {
            state.durable.clear();
            state.pending.clear();
        }
    }
    return true;
}

bool CRASH_SIMULATOR::noteRename(const std::string &from, const std::string &to)
{
    if (!event())
        return false;
    FILE_STATE moved = stateOf(from);
    RENAME rename;
    rename.from = from;
    rename.to = to;
    rename.replaced = stateOf(to);
    // Asked now, because after the real rename the target exists in either case.
    rename.replaced.existsNow = ::access(to.c_str(), F_OK) == 0 ? 1 : 0;
    rename.fromEntryDurable = moved.entryDurable;
    renames.push_back(rename);
    moved.entryDurable = false;
    moved.existsNow = -1;
    // The record follows the file to its new name, pending changes included, so later writes there
    // add to the same history.
    files[to] = moved;
    FILE_STATE &left = files[from];
    left = FILE_STATE();
    left.durableExists = moved.durableExists;
    left.entryDurable = false;
    return true;
}

// The durable bytes with a random subset of the later changes, torn into
// sectors, applied in random order.
std::string CRASH_SIMULATOR::restoredBytes(const FILE_STATE &state, uint32_t *random) const
{
    struct PIECE {
        bool truncation;
        int64_t offset;
        std::string bytes;
    };
    std::vector<PIECE> pieces;
    for (const CHANGE &change : state.pending) {
        if (change.truncation) {
            pieces.push_back(PIECE{true, change.offset, std::string()});
            continue;
        }
        int64_t at = change.offset;
        const int64_t end = change.offset + int64_t(change.bytes.size());
        while (at < end) {
            // Cuts at sector borders: 1000 bytes at offset 100 become the pieces 100 to 512, 512
            // to 1024 and 1024 to 1100, each kept or lost by itself.
            const int64_t sectorEnd = std::min(end, (at / SECTOR + 1) * SECTOR);
            pieces.push_back(PIECE{false, at, change.bytes.substr(size_t(at - change.offset), size_t(sectorEnd - at))});
            at = sectorEnd;
        }
    }
    std::vector<PIECE> kept;
    for (PIECE &piece : pieces)
        if (nextRandom(random) & 1)
            kept.push_back(std::move(piece));
    // A shuffle, since nothing orders writes between two flushes: older bytes may land over newer
    // ones, and a truncation may come after a write that followed it.
    for (size_t i = kept.size(); i > 1; --i)
        std::swap(kept[i - 1], kept[nextRandom(random) % i]);
    std::string bytes = state.durable;
    for (const PIECE &piece : kept)
        apply(&bytes, piece.truncation, piece.offset, piece.bytes);
    return bytes;
}

void CRASH_SIMULATOR::restoreAfterPowerLoss(uint32_t seed)
{
    uninstall();
    uint32_t random = seed * 2654435761u + 1u;
    // A rename the folder never made durable may be lost: the file is back
    // under its old name with everything written to it since, and the
    // name it took holds what it held before.
    for (size_t i = renames.size(); i-- > 0;) {
        // Taken newest first, so that a file renamed from a to b and then to c can go back one
        // step at a time.
        RENAME &rename = renames[i];
        if (rename.durable)
            continue;
        // This rename survives. Marking both entries durable keeps the loop below from drawing for
        // them again.
        if (nextRandom(&random) & 1) {
            files[rename.to].existsNow = 1;
            files[rename.to].entryDurable = true;
            files[rename.from].existsNow = 0;
            files[rename.from].entryDurable = true;
            continue;
        }
        // Taken from the new name's record, which holds the writes made since the rename.
        FILE_STATE back = files[rename.to];
        back.existsNow = 1;
        back.entryDurable = rename.fromEntryDurable;
        files[rename.from] = back;
        files[rename.to] = rename.replaced;
    }
    renames.clear();
    for (const auto &[path, state] : files) {
        // The real files still stand as the program left them while the records may have moved
        // back, so a value set by a rename outranks the file system.
        const bool existsNow = state.existsNow >= 0 ? state.existsNow == 1 : ::access(path.c_str(), F_OK) == 0;
        bool exists = existsNow;
        // A name not made durable falls by one random bit to its present state or to its last
        // durable one.
        if (!state.entryDurable)
            exists = (nextRandom(&random) & 1) ? existsNow : state.durableExists;
        if (!exists) {
            ::unlink(path.c_str());
            continue;
        }
        writeWhole(path, restoredBytes(state, &random));
    }
    files.clear();
    powerLost = false;
    cutAt = -1;
}
