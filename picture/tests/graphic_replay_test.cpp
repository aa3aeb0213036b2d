// Replay of a graphic's ops onto a picture, its pixel cache, and the two
// damage passes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/tests/page_test_support.h"
#include "picture/objects/graphic_cache.h"
#include "picture/objects/group.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/rtop.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "picture/tests/picture_error_assert.h"


namespace {

constexpr uint32_t REPLAY_WIDTH = 16;
constexpr uint32_t REPLAY_HEIGHT = 12;

class GraphicReplay : public PageSessionTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        PageSessionTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        store = whiteStore(REPLAY_WIDTH, REPLAY_HEIGHT);
        ASSERT_NO_PICTURE_ERROR();
        picture.top = store.get();
        picture.box = BBOX(0, 0, REPLAY_WIDTH - 1, REPLAY_HEIGHT - 1);
        picture.replayBox = picture.box;
        picture.roiBox = picture.box;
        picture.clipBox = picture.box;
        session->currentPicture = &picture;
    }
    void TearDown() override
    {
        for (GRAPHIC *graphic : graphics) {
            REGION *region = graphic->viewRegion();
            delete graphic;
            delete region;
        }
        store.reset();
        PageSessionTestOf<REPLAY_TEST_SESSION>::TearDown();
    }

    LENS *lensOn(const FLOAT_BBOX &box)
    {
        REGION *region = new REGION(new PIC_TEST_SHAPE(box), REGION::newArgs());
        LENS *lens = new LENS(region, LENS::newArgs());
        graphics.push_back(lens);
        return lens;
    }
    // Records a copy of the op; the copy shares the op's counters.
    BRED_OP *record(GRAPHIC *graphic, PAINT_TEST_OP &op)
    {
        BRED_OP *copy = nullptr;
        graphic->recordOp(&op, nullptr, &copy);
        return copy;
    }
    void paintWhite()
    {
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        store->fillWithColor(picture.box, &white, 1.0f);
    }
    // The expected red bytes: white with each box painted in order.
    static std::vector<uint8_t> painted(const std::vector<std::pair<BBOX, uint8_t>> &fills)
    {
        std::vector<uint8_t> image(REPLAY_WIDTH * REPLAY_HEIGHT, 255);
        for (const auto &[box, level] : fills)
            for (int32_t y = box.top; y <= box.bottom; ++y)
                for (int32_t x = box.left; x <= box.right; ++x)
                    if (x >= 0 && y >= 0 && x < int32_t(REPLAY_WIDTH) && y < int32_t(REPLAY_HEIGHT))
                        image[size_t(y) * REPLAY_WIDTH + size_t(x)] = level;
        return image;
    }

    std::unique_ptr<FAST_RASTER> store;
    TEST_REPLAY_PICTURE picture;
    std::vector<GRAPHIC *> graphics;
};

// Three overlapping ops replay in their order onto the top store; the
// lens's cache then holds the result, and a later replay pastes it without
// running the ops.
TEST_F(GraphicReplay, OpsReplayInOrderAndAValidCacheIsPastedInstead)
{
    LENS *lens = lensOn(FLOAT_BBOX(1, 1, 12, 9));
    PAINT_TEST_OP first(BBOX(1, 1, 8, 6), 40), second(BBOX(4, 5, 12, 9), 120), third(BBOX(3, 2, 6, 7), 200);
    record(lens, first);
    record(lens, second);
    record(lens, third);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_TRUE(lens->isCacheable());

    lens->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    const std::vector<uint8_t> expected =
        painted({{BBOX(1, 1, 8, 6), 40}, {BBOX(4, 5, 12, 9), 120}, {BBOX(3, 2, 6, 7), 200}});
    EXPECT_EQ(redBytes(store.get()), expected);
    EXPECT_EQ(*first.replays + *second.replays + *third.replays, 3);
    ASSERT_TRUE(lens->isCacheValid());
    BBOX cached;
    lens->viewCache()->viewBBox(cached);
    EXPECT_EQ(cached, BBOX(1, 1, 12, 9));
    EXPECT_EQ(session->openSteps, 0);
    // Progress counts each op; none is reported while the cache is filled.
    const std::vector<std::pair<int32_t, int32_t>> reports = {{0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(session->reports, reports);
    EXPECT_TRUE(session->reporting);

    paintWhite();
    lens->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(redBytes(store.get()), expected);
    EXPECT_EQ(*first.replays + *second.replays + *third.replays, 3) << "the cache stands for the ops";

    // Pasting keeps within the second box of the picture's last replay.
    paintWhite();
    picture.clipBox = BBOX(0, 0, 5, 11);
    lens->replayOn(&picture);
    std::vector<uint8_t> clipped = painted({});
    for (uint32_t y = 0; y < REPLAY_HEIGHT; ++y)
        for (uint32_t x = 0; x <= 5; ++x)
            clipped[y * REPLAY_WIDTH + x] = expected[y * REPLAY_WIDTH + x];
    EXPECT_EQ(redBytes(store.get()), clipped);
}

// A lens whose outline meets the picture in a point at most runs none of
// its ops, still reports progress for each and still fills its cache; a
// lens over a single pixel of the 16 x 12 picture runs them, at every
// corner and edge alike, and so does one a pixel wide but taller.  An
// outline runs to the corner past its last pixel.
TEST_F(GraphicReplay, LensMeetingThePictureInAPointAtMostRunsNoOpYetCaches)
{
    struct CASE {
        const char *name;
        FLOAT_BBOX outline;
        int32_t expectedRuns;
    };
    const CASE cases[] = {
        {"outside", FLOAT_BBOX(20, 20, 30, 30), 0},
        {"touching the top-left corner from outside", FLOAT_BBOX(-5, -5, 0, 0), 0},
        {"touching the bottom-right corner from outside", FLOAT_BBOX(12, 16, 20, 30), 0},
        {"a point inside", FLOAT_BBOX(5, 7, 7, 5), 0},
        {"the top-left pixel", FLOAT_BBOX(-5, -5, 1, 1), 1},
        {"the top-right pixel", FLOAT_BBOX(-5, 15, 20, 1), 1},
        {"the bottom-left pixel", FLOAT_BBOX(11, -5, 1, 20), 1},
        {"the bottom-right pixel", FLOAT_BBOX(11, 15, 20, 30), 1},
        {"one pixel of the top edge", FLOAT_BBOX(-5, 7, 8, 1), 1},
        {"one pixel of the left edge", FLOAT_BBOX(5, -5, 1, 6), 1},
        {"one pixel of the right edge", FLOAT_BBOX(5, 15, 20, 6), 1},
        {"one pixel of the bottom edge", FLOAT_BBOX(11, 7, 8, 20), 1},
        {"one pixel inside", FLOAT_BBOX(5, 7, 8, 6), 1},
        {"one column, five rows", FLOAT_BBOX(2, 15, 40, 6), 1},
        {"two by two", FLOAT_BBOX(10, 14, 20, 30), 1},
    };
    for (const CASE &k : cases) {
        LENS *lens = lensOn(k.outline);
        PAINT_TEST_OP op(BBOX(2, 2, 5, 5), 0);
        record(lens, op);
        session->reports.clear();
        lens->replayOn(&picture);
        ASSERT_NO_PICTURE_ERROR() << k.name;
        EXPECT_EQ(*op.replays, k.expectedRuns) << k.name;
        const std::vector<std::pair<int32_t, int32_t>> reports = {{0, 1}};
        EXPECT_EQ(session->reports, reports) << k.name;
        EXPECT_TRUE(lens->isCacheValid()) << k.name;
        EXPECT_EQ(session->openSteps, 0) << k.name;
    }
}

// Declining to go on without a missing plug-in stops with the silent code,
// and every level the replay opened is closed again; confirming skips the
// op for good.
TEST_F(GraphicReplay, MissingPlugInDeclinedStopsSilentlyConfirmedSkipsForGood)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    PAINT_TEST_OP before(BBOX(0, 0, 2, 2), 10), plugIn(BBOX(0, 0, 5, 5), 20), after(BBOX(3, 3, 4, 4), 30);
    plugIn.kind = PLUG_IN_OP_KIND;
    plugIn.plugInPresent = FALSE;
    plugIn.skipAnswer = FALSE;
    record(lens, before);
    BRED_OP *recorded = record(lens, plugIn);
    record(lens, after);
    ASSERT_NO_PICTURE_ERROR();
    PERS_LINKED_LIST *ops = lens->viewOpList();
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    ops->viewFirst(&member, &found);
    PERS_LIST_LINK *position = ops->viewCurrentLink();

    lens->replayOn(&picture);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_STREQ(errorMessage[errorLevel], "");
    EXPECT_STREQ(errorWhere[errorLevel], "GRAPHIC::replayOn( PICTURE *picture_ptr)");
    EXPECT_EQ(session->openSteps, 0);
    EXPECT_EQ(*before.replays, 1);
    EXPECT_EQ(*after.replays, 0);
    EXPECT_FALSE(recorded->isReplayed());
    EXPECT_FALSE(lens->isCacheValid());
    EXPECT_EQ(ops->viewCurrentLink(), position) << "the list position is restored";
    resetErrorState();

    static_cast<PAINT_TEST_OP *>(recorded)->skipAnswer = TRUE;
    lens->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(recorded->isReplayed());
    EXPECT_EQ(*plugIn.questions, 2);
    EXPECT_EQ(*plugIn.replays, 0);
    EXPECT_EQ(*after.replays, 1);

    lens->dropCache();
    lens->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(*plugIn.questions, 2) << "a skipped op is not asked about again";
    EXPECT_EQ(*after.replays, 2);
}

// A skipped graphic frees a valid cache and replays nothing; an empty or
// whole-picture cache box leaves no cache; a graphic that is not a lens is
// never cacheable.
TEST_F(GraphicReplay, CacheIsDroppedWhenItCannotStand)
{
    LENS *skipped = lensOn(FLOAT_BBOX(0, 0, 4, 4));
    PAINT_TEST_OP op(BBOX(0, 0, 4, 4), 9);
    record(skipped, op);
    skipped->replayOn(&picture);
    ASSERT_TRUE(skipped->isCacheValid());
    skipped->setSkipMark(TRUE);
    skipped->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(skipped->isCacheValid());
    EXPECT_EQ(skipped->viewCache()->viewStore(), nullptr);
    EXPECT_EQ(*op.replays, 1);

    LENS *whole = lensOn(FLOAT_BBOX(0, 0, 4, 4));
    PAINT_TEST_OP everywhere(BBOX(), 9);
    everywhere.whole = TRUE;
    record(whole, everywhere);
    whole->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(whole->viewCache(), nullptr);
    EXPECT_FALSE(whole->isCacheValid());

    LENS *outside = lensOn(FLOAT_BBOX(30, 30, 40, 40));
    PAINT_TEST_OP far(BBOX(30, 30, 40, 40), 9);
    record(outside, far);
    outside->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(outside->viewCache(), nullptr) << "no empty cache is kept";

    GRAPHIC *plain = new GRAPHIC(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 4, 4)), REGION::newArgs()),
                                 newPersArgs(30, 92, 24));
    graphics.push_back(plain);
    PAINT_TEST_OP painted(BBOX(0, 0, 4, 4), 9);
    record(plain, painted);
    plain->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(plain->isCacheable());
    EXPECT_EQ(plain->viewCache(), nullptr);
    EXPECT_EQ(*painted.replays, 1);
}

// The cache in the picture's commit, undo and redo: stashed in the list,
// taken back by object id with its filled flag as cache-valid; the stores
// swap and the previous one goes at commit.
TEST_F(GraphicReplay, CacheStashTakeSwapAndCommit)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 4, 4));
    PAINT_TEST_OP op(BBOX(0, 0, 4, 4), 9);
    record(lens, op);
    lens->replayOn(&picture);
    ASSERT_TRUE(lens->isCacheValid());
    lens->markCacheStale();
    lens->updateCache(&picture, TRUE, BBOX());
    ASSERT_NO_PICTURE_ERROR();
    GRAPHIC_CACHE *cache = lens->viewCache();
    ASSERT_NE(cache->viewPrevStore(), nullptr);
    PIX_STORE *current = cache->viewStore();
    PIX_STORE *previous = cache->viewPrevStore();
    cache->swapStores();
    EXPECT_EQ(cache->viewStore(), previous);
    cache->swapStores();
    lens->commitCache();
    EXPECT_EQ(cache->viewPrevStore(), nullptr);
    EXPECT_EQ(cache->viewStore(), current);
    cache->swapStores();
    EXPECT_EQ(cache->viewStore(), current) << "no swap after the commit";

    GRAPHIC_CACHE_LIST parked;
    lens->stashCache(&parked);
    EXPECT_EQ(lens->viewCache(), nullptr);
    EXPECT_EQ(parked.viewCount(), 1);
    lens->markCacheStale();
    cache->setFilled(TRUE);
    lens->takeCacheFrom(&parked);
    EXPECT_EQ(lens->viewCache(), cache);
    EXPECT_TRUE(lens->isCacheValid());
    EXPECT_EQ(parked.viewCount(), 0);
}

// The hard copy: without a valid cache the request is only cleared; with
// one the cache's pixels are kept in slot 4 and the cache box is the
// cache's picture area.  A graphic holding a hard copy turns it back into
// its cache when it is replayed.
TEST_F(GraphicReplay, HardCopyKeepsTheCacheAndReplayTakesItBack)
{
    LENS *lens = lensOn(FLOAT_BBOX(2, 3, 9, 7));
    lens->requestHardCopy();
    lens->makeHardCopy(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(lens->isHardCopyRequested());
    EXPECT_EQ(lens->viewRef(GRAPHIC_HARD_COPY_SLOT), nullptr);

    PAINT_TEST_OP op(BBOX(2, 3, 9, 7), 60);
    record(lens, op);
    lens->requestHardCopy();
    lens->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    PIX_STORE *hard_copy = dynamic_cast<PIX_STORE *>(lens->viewRef(GRAPHIC_HARD_COPY_SLOT));
    ASSERT_NE(hard_copy, nullptr);
    EXPECT_EQ(redBytes(hard_copy), std::vector<uint8_t>(7 * 6, 60));
    BBOX cache_box;
    lens->viewCacheBBox(cache_box);
    EXPECT_EQ(cache_box, BBOX(2, 3, 9, 7));

    lens->dropCache();
    paintWhite();
    lens->replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(lens->viewRef(GRAPHIC_HARD_COPY_SLOT), nullptr);
    EXPECT_TRUE(lens->isCacheValid());
    EXPECT_EQ(*op.replays, 1) << "the adopted cache stands for the op";
    EXPECT_EQ(redBytes(store.get()), painted({{BBOX(2, 3, 9, 7), 60}}));
}

struct DAMAGE_CASE {
    const char *name;
    BBOX opBox;
    int16_t margin;
    Boolean whole, areaDependent, readsArea;
    BBOX damage;
    BBOX forward;   // the damage after the forward pass
    BBOX backward;  // the damage after the backward pass
    Boolean affectedForward, affectedBackward;
};

// One op on a plain graphic (not cacheable), picture box (0, 0, 15, 11),
// replay box (0, 0, 9, 9).
TEST_F(GraphicReplay, DamagePassesOverOneOp)
{
    picture.replayBox = BBOX(0, 0, 9, 9);
    const BBOX picture_box(0, 0, 15, 11);
    const DAMAGE_CASE cases[] = {
        {"op elsewhere leaves the damage alone", BBOX(8, 8, 10, 10), 0, FALSE, FALSE, FALSE, BBOX(0, 0, 2, 2),
         BBOX(0, 0, 2, 2), BBOX(0, 0, 2, 2), FALSE, FALSE},
        {"op meeting the damage joins it", BBOX(2, 2, 6, 6), 0, FALSE, FALSE, FALSE, BBOX(0, 0, 3, 3),
         BBOX(0, 0, 6, 6), BBOX(0, 0, 6, 6), TRUE, TRUE},
        {"op inside the damage adds nothing", BBOX(1, 1, 2, 2), 0, FALSE, FALSE, FALSE, BBOX(0, 0, 5, 5),
         BBOX(0, 0, 5, 5), BBOX(0, 0, 5, 5), TRUE, TRUE},
        {"margin grows the shared part", BBOX(2, 2, 9, 9), 2, FALSE, FALSE, FALSE, BBOX(0, 0, 3, 3),
         BBOX(0, 0, 5, 5), BBOX(0, 0, 5, 5), TRUE, TRUE},
        {"area-dependent op with margin joins whole", BBOX(2, 2, 9, 9), 2, FALSE, TRUE, FALSE, BBOX(0, 0, 3, 3),
         BBOX(0, 0, 9, 9), BBOX(0, 0, 9, 9), TRUE, TRUE},
        {"empty damage touches nothing", BBOX(2, 2, 6, 6), 0, FALSE, TRUE, FALSE, BBOX(), BBOX(), BBOX(), FALSE, FALSE},
        {"whole op reading the replay area", BBOX(), 0, TRUE, FALSE, TRUE, BBOX(), BBOX(), BBOX(), TRUE, FALSE},
        {"whole area-dependent op takes the picture", BBOX(), 0, TRUE, TRUE, FALSE, BBOX(1, 1, 2, 2),
         picture_box, picture_box, TRUE, TRUE},
    };
    for (const DAMAGE_CASE &k : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            GRAPHIC *graphic = new GRAPHIC(newPersArgs(30, 92, 24));
            PAINT_TEST_OP op(k.opBox, 0);
            op.margin = k.margin;
            op.whole = k.whole;
            op.areaDependent = k.areaDependent;
            op.readsArea = k.readsArea;
            record(graphic, op);
            BBOX damage = k.damage;
            if (pass == 0)
                graphic->spreadDamageForward(damage, nullptr, nullptr);
            else
                graphic->spreadDamageBackward(damage);
            ASSERT_NO_PICTURE_ERROR() << k.name;
            const BBOX expected = pass == 0 ? k.forward : k.backward;
            EXPECT_EQ(damage.isEmpty(), expected.isEmpty()) << k.name << (pass == 0 ? " forward" : " backward");
            if (!expected.isEmpty()) {
                EXPECT_EQ(damage, expected) << k.name << (pass == 0 ? " forward" : " backward");
            }
            // The backward pass reads no replay area: an empty damage box
            // touches nothing there.
            EXPECT_EQ(graphic->isAffected(), pass == 0 ? k.affectedForward : k.affectedBackward) << k.name << (pass == 0 ? " forward" : " backward");
            delete graphic;
        }
    }
}

// The forward pass from an op on: earlier ops are not asked, and the cache
// stops being valid; the backward pass drops the cache of a lens whose ops
// are no longer cacheable.
TEST_F(GraphicReplay, DamagePassesFromAStartOpAndWithoutCacheableOps)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 9, 9));
    PAINT_TEST_OP early(BBOX(0, 0, 9, 9), 1), late(BBOX(6, 6, 8, 8), 2);
    BRED_OP *first = record(lens, early);
    record(lens, late);
    lens->replayOn(&picture);
    ASSERT_TRUE(lens->isCacheValid());
    BBOX damage(7, 7, 7, 7);
    lens->spreadDamageForward(damage, nullptr, first);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(damage, BBOX(6, 6, 8, 8)) << "a stale cache forces the whole op box in";
    EXPECT_FALSE(lens->isCacheValid());
    EXPECT_FALSE(lens->viewCache()->isFilled());

    LENS *other = lensOn(FLOAT_BBOX(0, 0, 9, 9));
    PAINT_TEST_OP raster(BBOX(0, 0, 3, 3), 1);
    raster.cacheable = FALSE;
    PAINT_TEST_OP kept(BBOX(0, 0, 3, 3), 1);
    BRED_OP *cacheable_copy = record(other, kept);
    record(other, raster);
    other->replayOn(&picture);
    ASSERT_NE(other->viewCache(), nullptr);
    other->removeOp(cacheable_copy);
    BBOX touching(2, 2, 2, 2);
    other->setAffected(FALSE);
    other->spreadDamageBackward(touching);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(other->isCacheable());
    EXPECT_EQ(other->viewCache(), nullptr);
    EXPECT_TRUE(other->isAffected());
}

// The boxes replay asks of a graphic.
TEST_F(GraphicReplay, LastOpCacheAndInsideBoxes)
{
    LENS *lens = lensOn(FLOAT_BBOX(2, 2, 5, 5));
    PAINT_TEST_OP op(BBOX(1, 1, 3, 3), 1), last(BBOX(4, 4, 6, 6), 1);
    last.margin = 2;
    record(lens, op);
    record(lens, last);
    BBOX box;
    lens->viewLastOpBBox(&picture, box);
    EXPECT_EQ(box, BBOX(2, 2, 8, 8));
    Boolean whole = TRUE;
    lens->viewCacheBBox(box, &whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(box, BBOX(1, 1, 6, 6)) << "the region's box and the ops' boxes without margins";

    picture.roiBox = BBOX(0, 0, 5, 5);
    EXPECT_FALSE(lens->isInsideCacheBox(&picture));
    picture.roiBox = BBOX(0, 0, 6, 6);
    EXPECT_TRUE(lens->isInsideCacheBox(&picture));
    lens->replayOn(&picture);
    picture.roiBox = BBOX();
    EXPECT_TRUE(lens->isInsideCacheBox(&picture)) << "the cache's box stands for the replay's";

    PAINT_TEST_OP everywhere(BBOX(), 1);
    everywhere.whole = TRUE;
    record(lens, everywhere);
    lens->viewLastOpBBox(&picture, box);
    EXPECT_EQ(box, BBOX(0, 0, REPLAY_WIDTH - 1, REPLAY_HEIGHT - 1));
    lens->viewCacheBBox(box, &whole);
    EXPECT_TRUE(whole);
}

// A group passes the damage through its members: forward from the start
// member on, backward from the last member down (the order shows in how
// far the damage spreads).  Its members' box takes lenses and RTOPs, its op
// box only lenses.
TEST_F(GraphicReplay, GroupSpreadsDamageThroughItsMembersInOrder)
{
    LENS *left = lensOn(FLOAT_BBOX(0, 0, 5, 5));
    LENS *right = lensOn(FLOAT_BBOX(4, 4, 9, 9));
    PAINT_TEST_OP left_op(BBOX(0, 0, 5, 5), 1), right_op(BBOX(4, 4, 9, 9), 1);
    record(left, left_op);
    record(right, right_op);
    GROUP group(GROUP::newArgs());
    group.viewMemberList()->addAtEnd(left);
    group.viewMemberList()->addAtEnd(right);

    BBOX damage(8, 8, 8, 8);
    group.spreadDamageBackward(damage);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(damage, BBOX(0, 0, 9, 9)) << "the last member first, then the one it reaches";

    left->setAffected(FALSE);
    right->setAffected(FALSE);
    BBOX forward(0, 0, 1, 1);
    group.spreadDamageForward(forward, right, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(left->isAffected()) << "members before the start are not asked";
    EXPECT_EQ(forward, BBOX(0, 0, 1, 1));
    group.spreadDamageForward(forward, nullptr, nullptr);
    EXPECT_TRUE(left->isAffected());
    EXPECT_EQ(forward, BBOX(0, 0, 9, 9));

    PIC_TEST_SHAPE outline(FLOAT_BBOX(20, 30, 40, 50));
    RTOP rtop(RTOP::newArgs());
    PAINT_TEST_OP shaped(BBOX(20, 30, 40, 50), 1);
    shaped.shape = &outline;
    record(&rtop, shaped);
    GROUP rtops(GROUP::newArgs());
    rtops.viewMemberList()->addAtEnd(&rtop);
    FLOAT_BBOX members;
    rtops.viewMembersBBox(members);
    EXPECT_EQ(members, FLOAT_BBOX(20, 30, 40, 50));
    BBOX op_box;
    rtops.viewOpBBox(&picture, op_box);
    EXPECT_TRUE(op_box.isEmpty());
    rtops.viewMemberList()->removeAll();
    group.viewMemberList()->removeAll();
}

// Widening a damage box when a lens outline changes: each op's rendered box
// joins, and when that or the op's adjustment for the shape changed the
// box the region's box joins too; the largest brush margin grows the
// result.  A lens-transform op
// covers the region while the picture is suspended.
TEST_F(GraphicReplay, ExpandDamageAndLensTransformBoxes)
{
    struct CASE {
        const char *name;
        BBOX start, opBox, adjustment;
        int32_t brush;
        BBOX expected;
    };
    // The region's box is (5, 6, 12, 10) (top, left, right, bottom).
    const CASE cases[] = {
        {"a box already holding the op stays", BBOX(0, 0, 20, 20), BBOX(3, 3, 4, 4), BBOX(), 0, BBOX(0, 0, 20, 20)},
        {"an op widening the box brings the region", BBOX(0, 0, 1, 1), BBOX(3, 3, 4, 4), BBOX(), 0,
         BBOX(0, 0, 12, 10)},
        {"brush margin grows the result", BBOX(0, 0, 1, 1), BBOX(3, 3, 4, 4), BBOX(), 2, BBOX(-2, -2, 14, 12)},
        {"an adjusted box joins with the region", BBOX(0, 0, 20, 20), BBOX(3, 3, 4, 4), BBOX(0, 0, 30, 1), 0,
         BBOX(0, 0, 30, 20)},
    };
    for (const CASE &k : cases) {
        LENS *lens = lensOn(FLOAT_BBOX(5, 6, 12, 10));
        PAINT_TEST_OP op(k.opBox, 1);
        op.brushMargin = k.brush;
        op.adjustment = k.adjustment;
        record(lens, op);
        BBOX box = k.start;
        lens->viewOpBBox(&picture, box);
        box = k.start;
        lens->expandDamageBBox(box);
        ASSERT_NO_PICTURE_ERROR() << k.name;
        EXPECT_EQ(box, k.expected) << k.name;
        EXPECT_FALSE(lens->areBoxesValid()) << k.name;
    }

    LENS *lens = lensOn(FLOAT_BBOX(5, 6, 12, 10));
    PAINT_TEST_OP transform(BBOX(0, 0, 1, 1), 1, LENS_TRANSFORM_OP_TYPE);
    BRED_OP *recorded = record(lens, transform);
    BBOX box;
    lens->viewOpRenderedBBox(&picture, recorded, box);
    EXPECT_EQ(box, BBOX(0, 0, 1, 1));
    picture.suspended = TRUE;
    lens->viewOpRenderedBBox(&picture, recorded, box);
    EXPECT_EQ(box, BBOX(0, 0, 12, 10));
}

} // namespace
