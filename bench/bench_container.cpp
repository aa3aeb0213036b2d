// Committing 64 MiB of dirty pages of a paged container, against writing
// the same bytes with plain positioned writes.  Only the commit (or the
// writes) is timed; dirtying the pages is not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "platform/temp_folder.h"

namespace {

// Two benchmarks put the same number of bytes into a file by different routes, eight iterations
// each, so their byte rates can be compared. The container one refills its pages with the clock
// paused and times the commit alone. The plain one refills a single page buffer and writes it out
// once per page.
constexpr int32_t PAGE_BYTES = 16384;
// 67108864 / 16384 gives 4096 pages.
constexpr int32_t PAGES = 64 * 1024 * 1024 / PAGE_BYTES;

// The process id keeps runs going on at the same time from sharing a file.
std::string benchFile(const char *name)
{
    return systemTempFolder() + "bench_container_" + std::to_string(currentProcessId()) + "_" + name;
}

void BM_ContainerCommit(benchmark::State &state)
{
    // Clears errors left by earlier benchmarks, since the check after the loop would report them
    // as this one's.
    resetErrorState();
    SESSION::setScratchFolder((benchFile("scratch") + "/").c_str());
    useBenchUserFolders();
    SESSION session;
    std::string name = benchFile("commit.v");
    TY_PATH path(name.c_str());
    V787_FILE file(&path, 0);
    file.create(0, PAGE_BYTES, PAGES, 0, nullptr);
    unsigned char value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new fill value makes the bytes of each page differ from those of the previous
        // iteration.
        ++value;
        for (int32_t n = 0; n < PAGES; ++n) {
            PAGE *page = nullptr;
            file.editPage(n, &page);
            std::memset(page->data, value, PAGE_BYTES);
            file.freePage(page);
        }
        state.ResumeTiming();
        file.commit();
    }
    if (errorPending())
        state.SkipWithError(errorMessage[errorLevel]);
    // Counted in 64 bits, as 32 iterations would already reach 2^31 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * PAGES * PAGE_BYTES);
    file.close();
    file.remove();
    resetErrorState();
}
BENCHMARK(BM_ContainerCommit)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_PlainPositionedWrites(benchmark::State &state)
{
    std::string name = benchFile("plain.v");
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    std::vector<unsigned char> page(PAGE_BYTES);
    unsigned char value = 0;
    for (auto _ : state) {
        ++value;
        std::memset(page.data(), value, PAGE_BYTES);
        // Page 0 goes to offset 1024, page 1 to 17408; a short write counts as a failure too.
        for (int32_t n = 0; n < PAGES; ++n)
            if (::pwrite(fd, page.data(), PAGE_BYTES, 1024 + off_t(n) * PAGE_BYTES) != PAGE_BYTES)
                state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PAGES * PAGE_BYTES);
    ::close(fd);
    std::remove(name.c_str());
}
BENCHMARK(BM_PlainPositionedWrites)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
