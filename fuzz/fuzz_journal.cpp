// The rollback journal reader over arbitrary bytes: the input is the
// journal found beside a small disk file.  A journal that is not complete
// and sound must be thrown away without touching the disk file; one that is
// must leave the disk file at the length it records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/v787_file_journal.h"

namespace {

const std::string &diskFile()
{
    static const std::string path = [] {
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_journalXXXXXX"
                                                              : "/tmp/fuzz_journalXXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd >= 0)
            ::close(fd);
        std::atexit([] {
            std::remove(diskFile().c_str());
            std::remove(V787_JOURNAL::pathFor(diskFile()).c_str());
        });
        return pattern;
    }();
    return path;
}

std::vector<unsigned char> readAll(const std::string &path)
{
    std::vector<unsigned char> bytes;
    if (FILE *in = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(in)) != EOF)
            bytes.push_back((unsigned char)c);
        std::fclose(in);
    }
    return bytes;
}

void writeAll(const std::string &path, const unsigned char *data, size_t size)
{
    if (FILE *out = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<unsigned char> disk(4096);
    for (size_t i = 0; i < disk.size(); ++i)
        disk[i] = (unsigned char)(i * 13);
    writeAll(diskFile(), disk.data(), disk.size());
    writeAll(V787_JOURNAL::pathFor(diskFile()), data, size);
    std::string why;
    const V787_JOURNAL::OUTCOME outcome = V787_JOURNAL::recover(diskFile(), false, &why);
    const std::vector<unsigned char> after = readAll(diskFile());
    if (outcome == V787_JOURNAL::DISCARDED && after != disk)
        std::abort();
    if (outcome == V787_JOURNAL::ROLLED_BACK && (size < 16 || int64_t(after.size()) != getInt32(data, 12)))
        std::abort();
    if (outcome == V787_JOURNAL::NO_JOURNAL)
        std::abort();
    return 0;
}
