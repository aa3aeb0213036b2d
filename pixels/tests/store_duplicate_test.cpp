// Copies of the scratch and native stores: into a new scratch store of the
// session, or, for a raster manager, into an in-memory raster; and the paths
// the stores answer for their files.
#include <functional>
#include <string>

#include "foundation/os_file.h"
#include "pixels/scratch_manager.h"
#include "foundation/ty_path.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/raster_file.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

// Marks a planned failure, so that the tests can tell it from an error the copy raised by itself.
constexpr int32_t INJECTED = -77;

// A store of a real kind whose page views fail from the n-th on, and which
// counts the page holds it handed out and got back.
template <class KIND> class FAILING : public KIND {
public:
    using KIND::KIND;
    // Lets failViewAfter calls through and fails all later ones: with a limit of 2, the first two
    // calls reach KIND and the third reports INJECTED. A negative limit switches this off. A hold
    // is counted only when KIND left no error, since a failed view gives the caller nothing to
    // free.
    void viewPage(int32_t n, PAGE **page) override
    {
        if (failViewAfter >= 0 && viewsDone >= failViewAfter) {
            *page = nullptr;
            reportError(INJECTED, "injected", "FAILING::viewPage( )");
            return;
        }
        ++viewsDone;
        KIND::viewPage(n, page);
        if (!errorPending()) ++held;
    }
    // Edits are not made to fail, but their holds are counted because they come back through the
    // same freePage.
    void editPage(int32_t n, PAGE **page) override
    {
        KIND::editPage(n, page);
        if (!errorPending()) ++held;
    }
    void freePage(PAGE *page) override
    {
        --held;
        KIND::freePage(page);
    }
    int32_t failViewAfter = -1;
    // Must be set back to 0 whenever failViewAfter changes, because the limit is compared with
    // this running count.
    int32_t viewsDone = 0;
    // Above zero after a copy means that the copy kept a page.
    int32_t held = 0;
};

// Builds patterned or painted sources and compares whole stores with a function that gives the
// wanted pixel. A failing ASSERT leaves only the helper it stands in, so the tests wrap the
// checking helpers in ASSERT_NO_FATAL_FAILURE.
class StoreDuplicate : public PixStoreTest {
protected:
    SCRATCH_MANAGER *manager() { return session->viewScratchManager(); }
    // With 8 x 8 tiles this gives 3 x 2 = 6 tiles, the right and lower ones partly covered (21 = 8
    // + 8 + 5, 13 = 8 + 5). FailuresLeaveNothingBehind relies on the six.
    static constexpr int32_t W = 21, H = 13;

    // Pattern pixel (x, y) of a 5 x 3 pattern: it meets the 8 x 8 tiles at
    // a different place in every tile.
    static std::vector<uint8_t> patternAt(int32_t x, int32_t y)
    {
        // Pixel (7, 4) gives {255, 102, 201, 9}, as 7 % 5 = 2 and 4 % 3 = 1. The tiles at x = 8
        // and x = 16 begin at pattern columns 3 and 1, so a pattern restarted in each tile would
        // be noticed.
        return {255, uint8_t(100 + x % 5), uint8_t(200 + y % 3), 9};
    }
    static char *newPattern()
    {
        char *pixels = new char[5 * 3 * 4];
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) std::memcpy(pixels + (y * 5 + x) * 4, patternAt(x, y).data(), 4);
        return pixels;
    }
    // The patterned source: only its first tile is painted, the rest shows
    // the pattern.
    static std::vector<uint8_t> sourceAt(int32_t x, int32_t y)
    {
        return x < 8 && y < 8 ? rgbaAt(x, y) : patternAt(x, y);
    }
    void makePatterned(SIMPLE_RASTER *store)
    {
        // The pattern has to be in place before the store makes pages, since the tiles left
        // unpainted must show it.
        store->setPattern(newPattern(), 5, 3, OTYPE_RGBA);
        store->createWithBackground(W, H, OTYPE_RGBA, 72.0f, nullptr, 8, 8, 1, 0);
        TILE *tile = nullptr;
        store->editTile(0, 0, &tile);
        ASSERT_NE(tile, nullptr);
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        // Rows are stepped by the layout's row_bytes and not by an assumed 8 * 4 bytes.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) std::memcpy(layout.data + y * layout.row_bytes + x * 4, rgbaAt(x, y).data(), 4);
        store->releaseTile(tile);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
    SIMPLE_RASTER *patterned()
    {
        auto *store = new SIMPLE_RASTER(nullptr);
        // Handed to the fixture before painting, so that a failed check in makePatterned does not
        // lose the store.
        adopt(store);
        makePatterned(store);
        return store;
    }
    template <class NATIVE> NATIVE *painted(NATIVE *store)
    {
        // The resolution has a fraction, so a copy that cut it to a whole number would fail the
        // comparison with its source.
        store->createWithBackground(W, H, OTYPE_RGBA, 72.5f, nullptr, 8, 8, 1, 0);
        paint(store, rgbaAt);
        store->commit();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return no value and this function
        // must return the store.
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return store;
    }
    TY_RASTER_FILE *nativeFile(const char *name = "source.ras")
    {
        TY_PATH path(temp.path(name).c_str());
        auto *store = new TY_RASTER_FILE(&path);
        adopt(store);
        return painted(store);
    }

    static void expectPixels(PIX_STORE *copy, const std::function<std::vector<uint8_t>(int32_t, int32_t)> &want)
    {
        uint32_t w = 0, h = 0, tw = 0, th = 0;
        copy->viewSize(&w, &h);
        copy->viewTileSize(&tw, &th);
        ASSERT_EQ(w, uint32_t(W));
        ASSERT_EQ(h, uint32_t(H));
        EXPECT_EQ(tw, 8u);
        EXPECT_EQ(th, 8u);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) ASSERT_EQ(pixelAt(copy, x, y), want(x, y)) << x << "," << y;
    }
    // Whether a store shows the pattern on pages it makes from now on.
    static void expectPatternOnNewPages(PIX_STORE *store)
    {
        // Creating the store again replaces its contents, so a copy's own pixels must be compared
        // before this. No pattern is set here: it has to have come with the copy.
        store->createWithBackground(W, H, OTYPE_RGBA, 72.0f, nullptr, 8, 8, 1, 0);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NO_FATAL_FAILURE(expectPixels(store, patternAt));
    }
};

// Without a raster manager every road gives a listed simple store that has
// the source's pixels and keeps making pattern pages.
TEST_F(StoreDuplicate, SimpleCopiesKeepThePattern)
{
    SIMPLE_RASTER *source = patterned();
    const struct {
        const char *name;
        std::function<void(SIMPLE_RASTER *, PIX_STORE **)> run;
    } cases[] = {
        {"plain", [](SIMPLE_RASTER *s, PIX_STORE **out) { s->duplicate(out); }},
        {"without a manager", [](SIMPLE_RASTER *s, PIX_STORE **out) { s->duplicate(static_cast<OP_RASTER_MGR *>(nullptr), out); }},
        {"with pattern", [](SIMPLE_RASTER *s, PIX_STORE **out) { s->duplicateWithPattern(out); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *copy = nullptr;
        c.run(source, &copy);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(dynamic_cast<SIMPLE_RASTER *>(copy), nullptr);
        EXPECT_NE(copy, source);
        EXPECT_TRUE(manager()->isListed(copy));
        EXPECT_TRUE(copy->isAcquired());
        ASSERT_NO_FATAL_FAILURE(expectPixels(copy, sourceAt));
        ASSERT_NO_FATAL_FAILURE(expectPatternOnNewPages(copy));
        // Must also take the copy off the manager's list; the count below would otherwise stay
        // above zero.
        session->releaseTmpStore(&copy);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(manager()->viewSimpleStoreCount(), 0u);
    }
    // By now three copies have been recreated and released, and none of that may show in the
    // source.
    ASSERT_NO_FATAL_FAILURE(expectPixels(source, sourceAt));
}

// With a raster manager the copy is an in-memory raster: the pixels as they
// were, nothing listed with the scratch manager, no pattern to carry.
TEST_F(StoreDuplicate, CopiesForAManagerAreRasters)
{
    OP_RASTER_MGR rasterMgr(static_cast<PERS_OBJECT_FILE *>(nullptr));
    // The last case passes no manager and still expects a RASTER: a native file copies to a raster
    // either way, while a SIMPLE_RASTER without a manager gives a listed simple store.
    const struct {
        const char *name;
        std::function<PIX_STORE *()> make;
        std::function<std::vector<uint8_t>(int32_t, int32_t)> want;
        OP_RASTER_MGR *mgr;
    } cases[] = {
        {"simple", [this] { return static_cast<PIX_STORE *>(patterned()); }, sourceAt, &rasterMgr},
        {"native file", [this] { return static_cast<PIX_STORE *>(nativeFile("a.ras")); }, rgbaAt, &rasterMgr},
        {"native file without a manager", [this] { return static_cast<PIX_STORE *>(nativeFile("b.ras")); }, rgbaAt,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *source = c.make();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        PIX_STORE *copy = nullptr;
        source->duplicate(c.mgr, &copy);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(dynamic_cast<RASTER *>(copy), nullptr);
        // The scratch manager does not list this copy, so the fixture has to take it over.
        adopt(copy);
        // The simple source was made with new and not through the manager, so the counts are zero
        // for that case too.
        EXPECT_EQ(manager()->viewSimpleStoreCount(), 0u);
        EXPECT_EQ(manager()->viewTmpStoreCount(), 0u);
        float sourceResolution = 0.0f, copyResolution = 0.0f;
        source->viewResolution(&sourceResolution);
        copy->viewResolution(&copyResolution);
        EXPECT_EQ(copyResolution, sourceResolution);
        ASSERT_NO_FATAL_FAILURE(expectPixels(copy, c.want));
        // The copy is the copy's own: painting it leaves the source alone.
        paint(copy, [](int32_t, int32_t) { return std::vector<uint8_t>{255, 1, 2, 3}; });
        ASSERT_NO_FATAL_FAILURE(expectPixels(source, c.want));
    }
}

// A failure at any page of the copy leaves no store listed or made, the
// result as it was (none, for a scratch copy) and every source page given
// back; the sanitizer build sees anything leaked.
TEST_F(StoreDuplicate, FailuresLeaveNothingBehind)
{
    OP_RASTER_MGR rasterMgr(static_cast<PERS_OBJECT_FILE *>(nullptr));
    auto *simple = new FAILING<SIMPLE_RASTER>(nullptr);
    adopt(simple);
    ASSERT_NO_FATAL_FAILURE(makePatterned(simple));
    TY_PATH path(temp.path("failing.ras").c_str());
    auto *native = new FAILING<TY_RASTER_FILE>(&path);
    adopt(native);
    painted(native);
    // Its address stands for a result nobody wrote, which tells an out pointer left alone from one
    // set to null.
    MEMORY_TEST_STORE marker;
    PIX_STORE *const untouched = &marker;
    const struct {
        const char *name;
        PIX_STORE *source;
        std::function<void(PIX_STORE **)> run;
        PIX_STORE *outAfterFailure;
    } cases[] = {
        {"simple, scratch copy", simple, [&](PIX_STORE **out) { simple->duplicate(out); }, nullptr},
        {"simple, raster copy", simple, [&](PIX_STORE **out) { simple->duplicate(&rasterMgr, out); }, untouched},
        {"native file, raster copy", native, [&](PIX_STORE **out) { native->duplicate(&rasterMgr, out); },
         untouched},
    };
    for (const auto &c : cases) {
        int32_t failures = 0;
        // Fails the first view, then the second, and so on until a copy succeeds. With six tiles,
        // failAt 0 to 5 fail and failAt 6 goes through, leaving failures at 6.
        for (int32_t failAt = 0;; ++failAt) {
            SCOPED_TRACE(std::string(c.name) + " failing at page view " + std::to_string(failAt));
            auto setFail = [&](int32_t n) {
                if (c.source == simple) {
                    simple->failViewAfter = n;
                    simple->viewsDone = 0;
                } else {
                    native->failViewAfter = n;
                    native->viewsDone = 0;
                }
            };
            setFail(failAt);
            PIX_STORE *out = untouched;
            c.run(&out);
            // Switched off before the checks and the clean-up, so that nothing after the copy
            // meets an injected failure.
            setFail(-1);
            EXPECT_EQ(simple->held, 0);
            EXPECT_EQ(native->held, 0);
            if (!errorPending()) {
                ASSERT_NE(out, nullptr);
                // A scratch copy is still listed here and must leave the list before it is
                // deleted. The raster copies take the same road although they were not listed.
                manager()->removeSimpleStore(out);
                delete out;
                break;
            }
            ++failures;
            // The injected error must still be the one standing: cleaning up after it may neither
            // replace it nor raise the level.
            EXPECT_EQ(errorLevel, 0);
            EXPECT_EQ(errorCode[errorLevel], INJECTED);
            // The next round tells success from failure by errorPending, so the error must be gone
            // by then.
            resetErrorState();
            EXPECT_EQ(out, c.outAfterFailure);
            EXPECT_EQ(manager()->viewSimpleStoreCount(), 0u);
            EXPECT_EQ(manager()->viewTmpStoreCount(), 0u);
            // Ends the test if the copy never succeeds, where the loop would otherwise run on.
            ASSERT_LT(failAt, 50);
        }
        // One failure for every tile the copy reads.
        EXPECT_EQ(failures, 6) << c.name;
    }
}

TEST_F(StoreDuplicate, StoresAnswerThePathsOfTheirFiles)
{
    TY_PATH simplePath(temp.path("pages.tmp").c_str());
    SIMPLE_RASTER spilled(&simplePath);
    SIMPLE_RASTER inMemory(nullptr);
    PIX_STORE *scratch = nullptr;
    manager()->viewSimpleStore(&scratch);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_RASTER_FILE *native = nativeFile("own.ras");
    // A second store over the same container, so it must answer the same path and the same OS
    // file. As a local it goes before the fixture lets go of native.
    TY_RASTER_FILE sharing(native->viewContainer());
    RASTER_FILE inObjectFile(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    // The name of the session's file is not known here, so only its folder is compared.
    const std::string scratchFolder = temp.path();
    const struct {
        const char *name;
        PIX_STORE *store;
        std::string want;
        bool wantPrefix;
    } cases[] = {
        {"simple with a scratch file", &spilled, temp.path("pages.tmp"), false},
        {"simple in memory", &inMemory, "", false},
        {"session's simple", scratch, scratchFolder, true},
        {"native file", native, temp.path("own.ras"), false},
        {"native sub-file of another's disk file", &sharing, temp.path("own.ras"), false},
        {"raster file", &inObjectFile, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = c.store->viewPathName().viewString();
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel];
        if (c.wantPrefix) {
            // rfind from position 0 can match only at the start, which makes this a prefix test;
            // the size check then demands a name after the folder.
            EXPECT_EQ(got.rfind(c.want, 0), 0u) << got;
            EXPECT_GT(got.size(), c.want.size());
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
    EXPECT_EQ(native->viewOsFile(), sharing.viewOsFile());
    EXPECT_NE(native->viewOsFile(), nullptr);
    session->releaseTmpStore(&scratch);
}

} // namespace
