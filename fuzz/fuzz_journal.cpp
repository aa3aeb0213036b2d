// The rollback journal reader over arbitrary bytes: the input is the
// journal found beside a small disk file, a single commit's (kept between
// commits, or in the layout earlier versions wrote) or a group's (segment
// after segment, each closed by its own end record).  A journal that is not complete
// and sound must be thrown away without touching the disk file; one that is
// must leave the disk file at the length it records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/v787_file_journal.h"
#include "fuzz/fuzz_files.h"

namespace {

const std::string &diskFile()
{
    static const std::string path = processFilePath("fuzz_journal");
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::remove(path.c_str());
            std::remove(V787_JOURNAL::pathFor(path).c_str());
        });
        return true;
    }();
    (void)removedAtExit;
    return path;
}

// Gives the journal right checksums wherever its structure allows, so that
// the fuzzer gets past them to the records and the rollback.
void fixChecksums(std::vector<unsigned char> *journal)
{
    std::vector<unsigned char> &j = *journal;
    // A kept journal (version 3) has a longer header, its CRC last.
    const bool kept = j.size() >= 12 && getInt32(j.data(), 8) == 3;
    const size_t header = kept ? V787_JOURNAL::KEPT_HEADER_SIZE : V787_JOURNAL::HEADER_SIZE;
    const size_t head = V787_JOURNAL::RECORD_HEAD;
    if (j.size() < header)
        return;
    putU32(j.data(), header - 4, V787_JOURNAL::checksum(0, j.data(), header - 4));
    size_t at = header;
    uint32_t structure = V787_JOURNAL::checksum(0, j.data(), kept ? header - 4 : header);
    const size_t end = V787_JOURNAL::END_SIZE;
    for (;;) {
        while (at + head <= j.size() && std::memcmp(j.data() + at, "PAGE", 4) == 0) {
            const int64_t length = getInt32(j.data(), at + 8);
            if (length <= 0 || uint64_t(length) > j.size() - at - head)
                return;
            putU32(j.data(), at + 12, V787_JOURNAL::checksum(0, j.data() + at + head, size_t(length)));
            structure = V787_JOURNAL::checksum(structure, j.data() + at, head);
            at += head + size_t(length);
        }
        if (at + end > j.size() || std::memcmp(j.data() + at, "DONE", 4) != 0)
            return;
        putU32(j.data(), at + 12, structure);
        // A group journal's next segment goes on from this end record.
        structure = V787_JOURNAL::checksum(structure, j.data() + at, end);
        at += end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<unsigned char> disk(4096);
    for (size_t i = 0; i < disk.size(); ++i)
        disk[i] = (unsigned char)(i * 13);
    writeFileBytes(diskFile(), disk.data(), disk.size());
    // The first byte chooses whether the checksums are made right.
    if (size == 0)
        return 0;
    std::vector<unsigned char> journal(data + 1, data + size);
    if (data[0] & 1)
        fixChecksums(&journal);
    writeFileBytes(V787_JOURNAL::pathFor(diskFile()), journal.data(), journal.size());
    std::string why;
    const V787_JOURNAL::OUTCOME outcome = V787_JOURNAL::recover(diskFile(), false, &why);
    const std::vector<unsigned char> after = readFileBytes(diskFile());
    if ((outcome == V787_JOURNAL::DISCARDED || outcome == V787_JOURNAL::FAILED) && after != disk)
        std::abort();
    if (outcome == V787_JOURNAL::ROLLED_BACK &&
        (journal.size() < 16 || int64_t(after.size()) != getInt32(journal.data(), 12)))
        std::abort();
    if (outcome == V787_JOURNAL::NO_JOURNAL)
        std::abort();
    return 0;
}
