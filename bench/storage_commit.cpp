// Committing many entities of 4 KiB in one durable transaction: the entity
// store (with its rollback journal and flushes) against writing the same
// bytes with write and one fsync, and against SQLite inserting the same
// blobs in one transaction (rollback journal, synchronous=FULL) through its
// C API in this process.  Each round runs every side once, in an order that
// turns from round to round; only the transaction is timed (creating the
// empty store, file or table is not).  The result is the median over the
// rounds of each round's ratio, ours over theirs (above 1: we are slower).
//
// Usage: storage_commit [entities] [rounds] [folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file_journal.h"
#include "platform/binary_stream.h"
#include "platform/temp_folder.h"

#include "bench_user_folders.h"

#ifdef LW_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace {

constexpr int32_t BLOB = 4096;

using CLOCK = std::chrono::steady_clock;

// The part of our last transaction spent in the commit itself (journal,
// page writes, flushes), apart from building the entities in memory.
double lastCommitSeconds = 0;

double secondsSince(CLOCK::time_point start)
{
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

std::vector<std::string> blobs(int32_t count)
{
    std::vector<std::string> out(size_t(count), std::string(BLOB, '\0'));
    uint32_t random = 12345;
    for (std::string &blob : out)
        for (char &c : blob) {
            random = random * 1103515245u + 12345u;
            c = char(random >> 16);
        }
    return out;
}

void removeStore(const std::string &path)
{
    ::unlink(path.c_str());
    ::unlink(V787_JOURNAL::pathFor(path).c_str());
}

double ours(const std::string &folder, const std::vector<std::string> &data)
{
    const std::string name = folder + "storage_commit.sm";
    removeStore(name);
    TY_PATH path(name.c_str());
    SM_FILE store(&path);
    store.create(20);
    store.commit();
    if (errorPending()) {
        std::fprintf(stderr, "store: %s\n", errorMessage[errorLevel]);
        std::exit(1);
    }
    const CLOCK::time_point start = CLOCK::now();
    for (const std::string &blob : data) {
        int32_t entity = -1;
        store.createEntity(1, BLOB, 0, -1, 0, &entity);
        store.writeEntity(entity, blob.data());
    }
    const CLOCK::time_point commitStart = CLOCK::now();
    store.commit();
    const double seconds = secondsSince(start);
    lastCommitSeconds = secondsSince(commitStart);
    if (errorPending()) {
        std::fprintf(stderr, "store: %s\n", errorMessage[errorLevel]);
        std::exit(1);
    }
    store.close(FALSE);
    removeStore(name);
    return seconds;
}

double writeAndSync(const std::string &folder, const std::vector<std::string> &data)
{
    const std::string name = folder + "storage_commit.raw";
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        std::exit(1);
    const CLOCK::time_point start = CLOCK::now();
    for (const std::string &blob : data)
        if (::write(fd, blob.data(), blob.size()) != ssize_t(blob.size()))
            std::exit(1);
    if (::fsync(fd) != 0)
        std::exit(1);
    const double seconds = secondsSince(start);
    ::close(fd);
    ::unlink(name.c_str());
    return seconds;
}

#ifdef LW_HAVE_SQLITE
void must(int result, sqlite3 *db)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

double sqlite(const std::string &folder, const std::vector<std::string> &data)
{
    const std::string name = folder + "storage_commit.db";
    ::unlink(name.c_str());
    sqlite3 *db = nullptr;
    must(sqlite3_open(name.c_str(), &db), db);
    must(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                          "CREATE TABLE blobs(id INTEGER PRIMARY KEY, data BLOB)",
                      nullptr, nullptr, nullptr),
         db);
    sqlite3_stmt *insert = nullptr;
    must(sqlite3_prepare_v2(db, "INSERT INTO blobs(data) VALUES(?)", -1, &insert, nullptr), db);
    const CLOCK::time_point start = CLOCK::now();
    must(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const std::string &blob : data) {
        must(sqlite3_bind_blob(insert, 1, blob.data(), int(blob.size()), SQLITE_STATIC), db);
        must(sqlite3_step(insert), db);
        must(sqlite3_reset(insert), db);
    }
    must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = secondsSince(start);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    ::unlink(name.c_str());
    return seconds;
}
#endif

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    const int32_t count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int32_t rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    std::string folder = argc > 3 ? argv[3] : systemTempFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (std::getenv("STORAGE_COMMIT_NO_SYNC") != nullptr)
        setDurableSyncs(false);  // to see what the flushes cost; SQLite still syncs
    resetErrorState();
    const std::string scratch = folder + "storage_commit_scratch_" + std::to_string(currentProcessId()) + "/";
    SESSION::setScratchFolder(scratch.c_str());
    useBenchUserFolders();  // the session's settings stay out of the home folder
    struct GONE_AT_END {    // declared before the session, so removed after it
        std::string path;
        ~GONE_AT_END()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } scratchGone{scratch};
    SESSION session;
    const std::vector<std::string> data = blobs(count);

    struct SIDE {
        const char *name;
        double (*run)(const std::string &, const std::vector<std::string> &);
        std::vector<double> seconds;
    };
    std::vector<SIDE> sides = {{"lensworks entity store", ours, {}}, {"write + fsync", writeAndSync, {}}};
#ifdef LW_HAVE_SQLITE
    sides.push_back({"SQLite", sqlite, {}});
#endif
    for (SIDE &side : sides)
        side.run(folder, data);  // warm-up, not counted
    std::vector<double> commits;
    for (int32_t round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sides.size(); ++i) {
            SIDE &side = sides[(i + size_t(round)) % sides.size()];
            side.seconds.push_back(side.run(folder, data));
            if (&side == &sides[0])
                commits.push_back(lastCommitSeconds);
        }

    std::printf("%d entities of %d bytes, %d rounds\n", count, BLOB, rounds);
    std::printf("| side | median ms | ours / side (median of round ratios) |\n|---|---:|---:|\n");
    for (const SIDE &side : sides) {
        std::vector<double> ratios;
        for (int32_t r = 0; r < rounds; ++r)
            ratios.push_back(sides[0].seconds[size_t(r)] / side.seconds[size_t(r)]);
        std::printf("| %s | %.1f | %.2f |\n", side.name, median(side.seconds) * 1000, median(ratios));
    }
    std::printf("of which our commit (journal, writes, flushes): median %.1f ms\n", median(commits) * 1000);
    return 0;
}
