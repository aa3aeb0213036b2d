// The page cache under the load of an editing session: copy-on-write edits
// of 10,000 pages, soft commits between steps, and undo and redo over them.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_key.h"
#include "foundation/ty_path.h"
#include "platform/temp_folder.h"

namespace {

constexpr int32_t PAGES = 10000;
constexpr int32_t PAGE_SIZE = 4096;

struct Fixture {
    Fixture()
    {
        resetErrorState();
        folder = systemTempFolder() + "lw-bench-page-cache-" + std::to_string(currentProcessId()) + "/";
        SESSION::setScratchFolder(folder.c_str());
        useBenchUserFolders();
        session = new SESSION();
        session->viewCacheManager(&manager);
        TY_PATH path((folder + "bench").c_str());
        PAGE_CACHE_KEY key(1, &path, 0);
        Boolean created = FALSE;
        manager->fetch(&key, PAGE_SIZE, 1, &cache, &created);
        cache->setSoftAcquired(TRUE);
    }
    ~Fixture()
    {
        manager->remove(cache);
        delete session;
        removeFolderIfEmpty(folder.c_str());
    }
    void editAll(unsigned char value)
    {
        for (int32_t n = 0; n < PAGES; ++n) {
            PAGE *page = nullptr;
            cache->editPage(n, &page);
            page->data[0] = value;
            page->notLoaded = FALSE;
            cache->freePage(page);
        }
    }
    void softCommit()
    {
        Boolean full = FALSE;
        cache->softCommit(&full);
        if (full) {
            cache->dropOldestLevel();
            cache->softCommit(&full);
        }
    }
    std::string folder;
    SESSION *session = nullptr;
    CACHE_MANAGER *manager = nullptr;
    PAGE_CACHE *cache = nullptr;
};

// First edits of a step: every page is made in the working level.
void BM_FirstEditOfEveryPage(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fixture *f = new Fixture;
        state.ResumeTiming();
        f->editAll(1);
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * PAGES);
}
BENCHMARK(BM_FirstEditOfEveryPage)->Unit(benchmark::kMillisecond);

// Copy on write: every page of the working level copied once in a new step,
// the step closed by a soft commit.
void BM_CopyOnWriteStep(benchmark::State &state)
{
    Fixture f;
    f.editAll(1);
    unsigned char value = 2;
    for (auto _ : state) {
        f.softCommit();
        f.editAll(value++);
    }
    state.SetItemsProcessed(state.iterations() * PAGES);
}
BENCHMARK(BM_CopyOnWriteStep)->Unit(benchmark::kMillisecond);

// Undo and redo of a step of 10,000 changed pages, with a view of every
// page in the undone state.
void BM_UndoViewRedo(benchmark::State &state)
{
    Fixture f;
    f.editAll(1);
    f.softCommit();
    f.editAll(2);
    for (auto _ : state) {
        Boolean ok = FALSE;
        f.cache->undo(&ok);
        for (int32_t n = 0; n < PAGES; n += 1) {
            PAGE *page = nullptr;
            f.cache->viewPage(n, &page);
            benchmark::DoNotOptimize(page->data[0]);
            f.cache->freePage(page);
        }
        f.cache->redo(&ok);
    }
    state.SetItemsProcessed(state.iterations() * PAGES);
}
BENCHMARK(BM_UndoViewRedo)->Unit(benchmark::kMillisecond);

// Soft commits alone: closing a step of 10,000 pages and opening the next.
void BM_SoftCommit(benchmark::State &state)
{
    Fixture f;
    f.editAll(1);
    for (auto _ : state)
        f.softCommit();
}
BENCHMARK(BM_SoftCommit)->Unit(benchmark::kMillisecond);

}  // namespace
