// The foundation's allocator and list against the standard library.
#include <benchmark/benchmark.h>

#include <iterator>
#include <list>
#include <vector>

#include "foundation/linked_list.h"
#include "foundation/object_cache.h"
#include "foundation/worker_pool.h"

namespace {

// Times the object cache against new and delete, then the linked list against std::list for
// appending, walking by ordinal and walking forward, and last a parallel loop of one job. Both
// sides of a pair do the same work on the same number of items and report items per second, so
// their rates compare directly. The walks fill their list before the timed loop, while the append
// runs build and destroy theirs inside it.
constexpr int BATCH = 4096;

// A batch of link-sized objects allocated, then released in the same order.
void BM_ObjectCacheAllocateFree(benchmark::State &state)
{
    OBJECT_CACHE cache(LINK_OBJECT_SIZE, LINK_PAGE_SIZE);
    std::vector<void *> objects(BATCH);
    for (auto _ : state) {
        // Taken by reference so that each pointer lands in the vector, where the release loop
        // finds it.
        for (void *&object : objects)
            object = cache.allocate();
        benchmark::DoNotOptimize(objects.data());
        for (void *object : objects)
            cache.deAllocate(object);
    }
    // One item is an allocation together with its release, so an iteration counts 4096 items, not
    // 8192.
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_ObjectCacheAllocateFree);

void BM_NewDeleteAllocateFree(benchmark::State &state)
{
    std::vector<char *> objects(BATCH);
    for (auto _ : state) {
        for (char *&object : objects)
            object = new char[LINK_OBJECT_SIZE];
        // Compilers may remove a new whose matching delete they can see; letting the array escape
        // here guards against that.
        benchmark::DoNotOptimize(objects.data());
        for (char *object : objects)
            delete[] object;
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_NewDeleteAllocateFree);

void BM_LinkedListAppend(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        // Made anew in each iteration, so the time covers construction and teardown as well as the
        // n appends.
        LINKED_LIST list;
        // The members are the integers 0 to n - 1 cast to pointers: they need no storage of their
        // own and must not be dereferenced.
        for (int i = 0; i < n; ++i)
            list.addAtEnd(reinterpret_cast<LL_Member>(intptr_t(i)));
        benchmark::DoNotOptimize(list.viewCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LinkedListAppend)->Arg(1000);

void BM_StdListAppend(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::list<void *> list;
        for (int i = 0; i < n; ++i)
            list.push_back(reinterpret_cast<void *>(intptr_t(i)));
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdListAppend)->Arg(1000);

// Every member by its ordinal: each viewAt steps from the head.
void BM_LinkedListOrdinalWalk(benchmark::State &state)
{
    const int n = int(state.range(0));
    LINKED_LIST list;
    for (int i = 0; i < n; ++i)
        list.addAtEnd(reinterpret_cast<LL_Member>(intptr_t(i)));
    for (auto _ : state) {
        intptr_t sum = 0;
        for (Ordinal i = 0; i < Ordinal(n); ++i) {
            LL_Member member;
            list.viewAt(i, &member);
            sum += reinterpret_cast<intptr_t>(member);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LinkedListOrdinalWalk)->Arg(1000);

void BM_StdListOrdinalWalk(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::list<void *> list;
    for (int i = 0; i < n; ++i)
        list.push_back(reinterpret_cast<void *>(intptr_t(i)));
    for (auto _ : state) {
        intptr_t sum = 0;
        // std::next steps i links from begin, so n = 1000 costs 0 + 1 + ... + 999 = 499500 steps
        // per iteration, though only 1000 items are counted.
        for (int i = 0; i < n; ++i)
            sum += reinterpret_cast<intptr_t>(*std::next(list.begin(), i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdListOrdinalWalk)->Arg(1000);

// The usual way through a list: first, then next.
void BM_LinkedListForwardWalk(benchmark::State &state)
{
    const int n = int(state.range(0));
    LINKED_LIST list;
    for (int i = 0; i < n; ++i)
        list.addAtEnd(reinterpret_cast<LL_Member>(intptr_t(i)));
    for (auto _ : state) {
        intptr_t sum = 0;
        LL_Member member;
        Boolean found;
        // The walk ends on found, not on a null member, because the first member is itself the
        // integer 0 cast to a pointer.
        for (list.viewFirst(&member, &found); found; list.viewNext(&member, &found))
            sum += reinterpret_cast<intptr_t>(member);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LinkedListForwardWalk)->Arg(1000);

void BM_StdListForwardWalk(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::list<void *> list;
    for (int i = 0; i < n; ++i)
        list.push_back(reinterpret_cast<void *>(intptr_t(i)));
    for (auto _ : state) {
        intptr_t sum = 0;
        for (void *member : list)
            sum += reinterpret_cast<intptr_t>(member);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdListForwardWalk)->Arg(1000);

// A parallel loop of one job, as a pixel buffer of a single pixel makes:
// with no count fixed the pool asks how many CPUs it may use, which must
// not cost a system call every time.
void BM_ParallelForOneJob(benchmark::State &state)
{
    setWorkerCount(0);
    int64_t sum = 0;
    for (auto _ : state) {
        // The + 1 makes a job with index 0 still change sum. Adding to the captured sum without a
        // lock relies on the count being 1.
        parallelFor(1, [&sum](int32_t index) { sum += index + 1; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParallelForOneJob);

} // namespace
