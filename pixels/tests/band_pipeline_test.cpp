// The band pipeline under the resampling passes, and the whole-result reads
// into the caller's memory built on it and on the tile-row conversions:
// what runs on which thread and in which order, what a failure leaves, and
// that every page taken is given back at every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "pixels/pix_store_resample.h"
#include "pixels/tests/page_failures.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

// Fixes the pool's thread count for one scope.
struct PIPELINE_WORKERS {
    explicit PIPELINE_WORKERS(int32_t n) { setWorkerCount(n); }
    ~PIPELINE_WORKERS() { setWorkerCount(0); }
};

// What one run of the pipeline did, step by step.  Reads, writes and
// discards are recorded by the calling thread; computes by any.
struct PIPELINE_LOG {
    std::thread::id caller = std::this_thread::get_id();
    int32_t window = 0;
    std::vector<int32_t> reads, writes, discards;
    std::vector<int32_t> readSlot, computed;  // per band
    std::vector<char> placeBusy;
    std::atomic<int32_t> computingNow{0}, mostComputing{0};
    std::atomic<bool> offThread{false}, placeShared{false}, slotMismatch{false}, orderBroken{false};
    std::mutex mutex;

    PIPELINE_LOG(int32_t count, int32_t group, int32_t places = 0)
        : window(2 * group), readSlot(size_t(count), -1), computed(size_t(count), 0),
          placeBusy(size_t(places > 0 ? std::min(places, group) : group), 0)
    {
    }
};

// Steps that record into the log; band `slowBand` computes slowly so that
// later bands finish first.  failRead / failWrite report an error at that
// band's read or write (-1: never).
BAND_STEPS recordingSteps(PIPELINE_LOG &log, int32_t slowBand, int32_t failRead, int32_t failWrite)
{
    BAND_STEPS steps;
    steps.read = [&log, failRead](int32_t band, int32_t slot) {
        if (std::this_thread::get_id() != log.caller) log.offThread = true;
        if (slot != band % log.window) log.slotMismatch = true;
        // A slot is read again only after its last band was written or
        // given back.
        for (size_t b = 0; b < log.readSlot.size(); ++b)
            if (log.readSlot[b] == slot) log.orderBroken = true;
        if (band == failRead) {
            reportError(-7, "band not read", "band pipeline test");
            return;
        }
        log.reads.push_back(band);
        log.readSlot[size_t(band)] = slot;
    };
    steps.compute = [&log, slowBand](int32_t band, int32_t slot, int32_t place) {
        const int32_t now = ++log.computingNow;
        int32_t most = log.mostComputing.load();
        while (now > most && !log.mostComputing.compare_exchange_weak(most, now)) {
        }
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            if (place < 0 || place >= int32_t(log.placeBusy.size()) || log.placeBusy[size_t(place)]) {
                log.placeShared = true;
            } else {
                log.placeBusy[size_t(place)] = 1;
            }
            if (log.readSlot[size_t(band)] != slot) log.slotMismatch = true;
        }
        if (band == slowBand) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            ++log.computed[size_t(band)];
            if (place >= 0 && place < int32_t(log.placeBusy.size())) log.placeBusy[size_t(place)] = 0;
        }
        --log.computingNow;
    };
    steps.write = [&log, failWrite](int32_t band, int32_t slot) {
        if (std::this_thread::get_id() != log.caller) log.offThread = true;
        if (log.readSlot[size_t(band)] != slot || log.computed[size_t(band)] != 1) log.orderBroken = true;
        log.readSlot[size_t(band)] = -1;
        log.writes.push_back(band);
        if (band == failWrite) reportError(-8, "band not written", "band pipeline test");
    };
    steps.discard = [&log](int32_t band, int32_t slot) {
        if (std::this_thread::get_id() != log.caller) log.offThread = true;
        if (log.readSlot[size_t(band)] != slot) log.slotMismatch = true;
        log.readSlot[size_t(band)] = -1;
        log.discards.push_back(band);
    };
    return steps;
}

std::vector<int32_t> upTo(int32_t n)
{
    std::vector<int32_t> all;
    for (int32_t i = 0; i < n; ++i) all.push_back(i);
    return all;
}

// Every band is read, computed once and written, reads and writes in band
// order on the calling thread; no more than a group (or the places the
// caller has buffers for) computes at once, every place is one of those,
// no two computing bands share a place, and a slot is reused only after
// its band was written; a slow first band holds back the writes, not the
// other bands' computing.  Also from inside a pool job, where the pool
// runs nothing beside the caller.
TEST(BandPipeline, EveryBandReadComputedOnceAndWrittenInOrder)
{
    const struct {
        int32_t count, group, slowBand, places;
    } cases[] = {{1, 1, -1, 0},  {7, 3, 0, 0},   {40, 8, 0, 0},  {40, 8, 17, 0},
                 {5, 8, 4, 0},   {33, 2, 1, 0},  {40, 16, 3, 2}, {40, 32, 0, 5}};
    for (int32_t threads : {1, 2, 4, 8})
        for (const auto &c : cases)
            for (bool nested : {false, true}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, " << c.count << " bands, group " << c.group
                                                << (nested ? ", inside a job" : ""));
                PIPELINE_WORKERS workers(threads);
                const int32_t group = std::min(c.group, c.count);
                PIPELINE_LOG log(c.count, group, c.places);
                const BAND_STEPS steps = recordingSteps(log, c.slowBand, -1, -1);
                if (nested) {
                    parallelFor(2, [&](int32_t job) {
                        if (job != 0) return;
                        log.caller = std::this_thread::get_id();
                        runBandPipeline(c.count, c.group, steps, c.places);
                    });
                } else {
                    runBandPipeline(c.count, c.group, steps, c.places);
                }
                ASSERT_FALSE(errorPending());
                EXPECT_EQ(log.reads, upTo(c.count));
                EXPECT_EQ(log.writes, upTo(c.count));
                EXPECT_TRUE(log.discards.empty());
                EXPECT_EQ(log.computed, std::vector<int32_t>(size_t(c.count), 1));
                EXPECT_LE(log.mostComputing.load(), std::min(threads, int32_t(log.placeBusy.size())));
                EXPECT_FALSE(log.offThread);
                EXPECT_FALSE(log.placeShared);
                EXPECT_FALSE(log.slotMismatch);
                EXPECT_FALSE(log.orderBroken);
            }
}

// A failed read or write stops the pipeline: no band is read or written
// after it, the error stays the one reported, and every band read and not
// written is given back once, after its computing ended.
TEST(BandPipeline, AFailedStepGivesBackEveryBandHeld)
{
    const struct {
        int32_t count, group, failRead, failWrite;
    } cases[] = {{20, 4, 0, -1}, {20, 4, 9, -1}, {20, 4, -1, 0}, {20, 4, -1, 13}, {9, 8, 8, -1}, {9, 8, -1, 8}};
    for (int32_t threads : {1, 2, 4, 8})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, read fails at " << c.failRead
                                            << ", write fails at " << c.failWrite);
            PIPELINE_WORKERS workers(threads);
            PIPELINE_LOG log(c.count, c.group);
            runBandPipeline(c.count, c.group, recordingSteps(log, 1, c.failRead, c.failWrite));
            ASSERT_TRUE(errorPending());
            EXPECT_EQ(errorCode[errorLevel], c.failRead >= 0 ? -7 : -8);
            resetErrorState();
            // Reads stop at the failed one; writes at the failed one.
            if (c.failRead >= 0) {
                EXPECT_EQ(log.reads, upTo(c.failRead));
                EXPECT_LE(int32_t(log.writes.size()), c.failRead);
            } else {
                EXPECT_EQ(log.writes, upTo(c.failWrite + 1));
            }
            // Each band read is written or given back, not both.
            std::vector<int32_t> ended = log.writes;
            ended.insert(ended.end(), log.discards.begin(), log.discards.end());
            std::sort(ended.begin(), ended.end());
            EXPECT_EQ(ended, log.reads);
            for (int32_t band = 0; band < c.count; ++band) {
                const bool wasRead = std::find(log.reads.begin(), log.reads.end(), band) != log.reads.end();
                EXPECT_LE(log.computed[size_t(band)], wasRead ? 1 : 0) << "band " << band;
            }
            EXPECT_EQ(log.computingNow.load(), 0);
            EXPECT_FALSE(log.offThread);
            EXPECT_FALSE(log.placeShared);
            EXPECT_FALSE(log.slotMismatch);
        }
}

uint8_t callerNoise(int32_t x, int32_t y, int32_t c) { return uint8_t((x * 37 + y * 101 + c * 59) ^ (x * y)); }

class CallerMemoryReads : public PixStoreTest {
protected:
    // A 45 x 37 RGBA store on 8 x 8 tiles, every pixel different.
    MEMORY_TEST_STORE *noisyStore()
    {
        MEMORY_TEST_STORE *store = memoryStore(45, 37, OTYPE_RGBA, 8, 8);
        paint(store, [](int32_t x, int32_t y) {
            return std::vector<uint8_t>{callerNoise(x, y, 0), callerNoise(x, y, 1), callerNoise(x, y, 2),
                                        callerNoise(x, y, 3)};
        });
        store->commit();
        return store;
    }
};

// A read of a whole result into the caller's memory that fails at any page
// operation gives back every page it took and closes what it opened, at
// every thread count; once it gets through, its bytes are the ones a read
// on one thread gives.  Odd sizes on small tiles leave partial tiles and
// partial bands at the right and bottom edges.
TEST_F(CallerMemoryReads, FailuresGiveBackEveryPageAtEveryThreadCount)
{
    MEMORY_TEST_STORE *src = noisyStore();
    struct READ {
        const char *name;
        float sx, sy;  // 0: the store's own pixels through fillPixelBuffer
    };
    const READ reads[] = {{"whole", 0.0f, 0.0f}, {"1.5 x 0.7", 1.5f, 0.7f}, {"0.5 x 1", 0.5f, 1.0f}};
    for (const READ &r : reads) {
        uint32_t w = 45, h = 37;
        if (r.sx > 0.0f) src->viewScaledSize(r.sx, r.sy, &w, &h);
        const size_t bytes = size_t(w) * h * 4;
        auto run = [&](std::vector<uint8_t> *into) {
            into->assign(bytes, 0xEE);
            if (r.sx > 0.0f) {
                src->scaleIntoBuffer(r.sx, r.sy, reinterpret_cast<char *>(into->data()));
                return;
            }
            src->open(TRUE);
            src->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 44, 36), reinterpret_cast<char *>(into->data()), TRUE);
            src->close(TRUE);
        };
        std::vector<uint8_t> expected;
        {
            PIPELINE_WORKERS one(1);
            run(&expected);
            ASSERT_FALSE(errorPending()) << r.name;
        }
        for (int32_t threads : {1, 2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << r.name << ", " << threads << " threads");
            PIPELINE_WORKERS workers(threads);
            std::vector<uint8_t> got;
            EXPECT_GT(failEachPageOperation(src, [&] { run(&got); }), 0);
            EXPECT_EQ(got, expected);
            EXPECT_EQ(src->opens, src->closes);
        }
    }
}

// A read into the caller's memory that fails at a fetch has converted
// every tile fetched before it, and only those: the tiles written into the
// buffer are the first ones in row order, as many at every thread count.
// The box's 6 x 5 tiles give whole rows to one thread and runs of a row to
// eight.
TEST_F(CallerMemoryReads, AFailedFetchLeavesTheTilesBeforeItConverted)
{
    MEMORY_TEST_STORE *src = noisyStore();
    const BBOX box(0, 0, 44, 36);
    auto read = [&](std::vector<uint8_t> *into) {
        into->assign(45 * 37 * 4, 0xEE);
        src->open(TRUE);
        src->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(into->data()), TRUE);
        src->close(TRUE);
    };
    std::vector<uint8_t> whole;
    read(&whole);
    ASSERT_FALSE(errorPending());
    // Per tile in row order: 0 untouched, 1 its pixels, 2 anything else.
    auto tileStates = [&](const std::vector<uint8_t> &got) {
        std::vector<int32_t> states;
        for (int32_t ty = 0; ty < 5; ++ty)
            for (int32_t tx = 0; tx < 6; ++tx) {
                bool untouched = true, same = true;
                for (int32_t y = ty * 8; y < std::min(ty * 8 + 8, 37); ++y)
                    for (int32_t x = tx * 8; x < std::min(tx * 8 + 8, 45); ++x)
                        for (int32_t c = 0; c < 4; ++c) {
                            const size_t at = (size_t(y) * 45 + size_t(x)) * 4 + size_t(c);
                            untouched = untouched && got[at] == 0xEE;
                            same = same && got[at] == whole[at];
                        }
                states.push_back(same ? 1 : untouched ? 0 : 2);
            }
        return states;
    };
    for (int32_t failAt = 1; failAt < 30; failAt += 3) {
        int32_t convertedOnOne = -1;
        for (int32_t threads : {1, 2, 8}) {
            SCOPED_TRACE(testing::Message() << "failing at page operation " << failAt << ", " << threads
                                            << " threads");
            PIPELINE_WORKERS workers(threads);
            std::vector<uint8_t> got;
            src->failPageOpAfter = failAt;
            read(&got);
            src->failPageOpAfter = -1;
            EXPECT_TRUE(errorPending());
            resetErrorState();
            EXPECT_EQ(src->heldPages(), 0);
            const std::vector<int32_t> states = tileStates(got);
            const int32_t converted = int32_t(std::count(states.begin(), states.end(), 1));
            EXPECT_GT(converted, 0);
            std::vector<int32_t> prefix(states.size(), 0);
            std::fill(prefix.begin(), prefix.begin() + converted, 1);
            EXPECT_EQ(states, prefix);
            if (convertedOnOne < 0) convertedOnOne = converted;
            EXPECT_EQ(converted, convertedOnOne);
        }
    }
}

}  // namespace
