// The low-resolution clone and reveal strokes on real pictures: the clone's
// offset and limit box, its drags and the cross-hair, its moves and where a
// stroke on an offline copy may take its source; the reveal's refusals,
// limit and layered strokes; both stored records with their damaged forms;
// copies; and the rebuild at full resolution, from the pixels beneath, from
// an own source, and from a reveal source picture found again by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/cross_hair.h"
#include "geometry/geom_interp.h"
#include "editor/op_prototypes.h"
#include "geometry/rectangle.h"
#include "paint/clone_op.h"
#include "paint/fill_interp.h"
#include "paint/reveal_op.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "picture/libraries/picture_cache.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/simple_raster.h"
#include "transforms/low_res_clone_op.h"
#include "transforms/low_res_reveal_op.h"
#include "transforms/move_op.h"
#include "transforms/tests/transform_ops_fixture.h"

namespace {

// Every pixel differs from its neighbours in both directions; `seed` tells
// two pictures apart.
uint32_t lrcrPixel(int32_t x, int32_t y, uint32_t seed = 0)
{
    // Opacity is fixed at 255, the red byte carries the column, the green byte the row, and the
    // blue byte mixes both with the seed. With seed 0, pixel (20, 20) is 0xFF1414C8: 20 is 0x14
    // and 20 * 7 + 20 * 3 = 200 is 0xC8. A failed comparison therefore shows which source pixel
    // was really read. The masks let columns and rows repeat after 256, more than the pictures in
    // these tests need.
    return 0xFF000000u | (uint32_t((x + seed) & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) |
           uint32_t((x * 7 + y * 3 + seed * 11) & 0xFF);
}

// Writes the whole pattern in one call, so that a test can work out the pixel at a point with
// lrcrPixel instead of keeping a copy. The store must already have at least this size.
void lrcrFill(PIX_STORE *store, uint32_t w, uint32_t h, uint32_t seed = 0)
{
    // Widened to size_t before multiplying, so the byte count is not computed in 32 bits.
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = lrcrPixel(int32_t(x), int32_t(y), seed);
            // The highest byte goes first, so the bytes in memory run opacity, red, green, blue.
            // lrcrPixelAt puts them together in the same order, and the two must change together.
            for (int k = 0; k < 4; ++k) pixels[(size_t(y) * w + x) * 4 + size_t(k)] = uint8_t(v >> (24 - 8 * k));
        }
    store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), -2);
}

// Reads one pixel through a box of one column and one row and packs it the way lrcrPixel does, so
// that the two values can be compared directly.
uint32_t lrcrPixelAt(PIX_STORE *store, int32_t x, int32_t y)
{
    // Zeroed first, so a read that delivers nothing compares as 0. The pattern's opacity of 255
    // makes that different from any pattern pixel.
    uint8_t p[4] = {};
    // BBOX takes top, left, right, bottom, hence y, x, x, y. The expected boxes throughout these
    // tests are written in the same order.
    store->fillPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), reinterpret_cast<char *>(p), TRUE);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The caller gets a store made with new and must delete it or hand it to an op, as setOwnSource
// does below.
PIX_STORE *lrcrPatternStore(uint32_t w, uint32_t h, uint32_t seed)
{
    auto *store = new SIMPLE_RASTER(nullptr);
    store->createDefault(w, h, OTYPE_RGBA, 32, 32);
    lrcrFill(store, w, h, seed);
    return store;
}

// A stroke op whose shape is a rectangle the events drag open, as the
// tools hand their shapes to an op.
template <class OP>
class LRCR_STROKE : public OP {
public:
    // Prepares what a tool would have set before the first event. The members are reached through
    // this-> because the base is a template parameter, and plain names would not be looked up in
    // it.
    LRCR_STROKE()
    {
        // At full opacity an opaque stroke leaves the source's exact pixels, so the tests can
        // compare with lrcrPixel for equality.
        this->setOpacity(1.0f);
        this->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        RECTANGLE outline(LONG_POINT(0, 0), LONG_POINT(1, 1), RECTANGLE::newArgs());
        GEOM_COMP *dragged = nullptr;
        // The outline is a local that ends with the constructor, so the op is given a copy made
        // from it rather than the outline itself.
        outline.getConstrainedCopy(&dragged, FALSE);
        this->putShape(dragged, true);
    }
};
using LRCR_CLONE = LRCR_STROKE<LOW_RES_CLONE_OP>;
using LRCR_REVEAL = LRCR_STROKE<LOW_RES_REVEAL_OP>;

// A 100 x 80 picture filled with the pattern, an editor on it, and a
// second picture in the same folder when a test asks for one.
class LowResCloneReveal : public TransformPictureTest {
protected:
    LowResCloneReveal() : TransformPictureTest(100, 80, "lrcr-target.tsy") {}
    // Fills the picture, makes the test host current and leaves no error pending. A test body can
    // therefore take a pending error as its own.
    void SetUp() override
    {
        TransformPictureTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so the failure has to be
        // asked for here before the picture is used.
        if (HasFatalFailure()) return;
        PIX_STORE *store = nullptr;
        picture->viewCurrPixStore(&store);
        ASSERT_NE(store, nullptr);
        // The current store and the source store both get the pattern. A clone then reads the same
        // known pixels from whichever of the two it uses.
        lrcrFill(store, 100, 80);
        picture->viewSrcPixStore(&store);
        lrcrFill(store, 100, 80);
        picture->resetReplayBBox();
        // The host installed before is kept, because TearDown has to put it back for tests that
        // run later in the same process.
        savedHost = BRED_OP_HOST::current();
        host.picture = picture.get();
        BRED_OP_HOST::install(&host);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Takes the session's references away before the things they point to: first the cross-hair
    // out of the pictures' layers, then the clone and reveal records, then the host, and last the
    // extra pictures. With the pictures destroyed first, the session would be left holding
    // pointers to them.
    void TearDown() override
    {
        // Errors a test left pending are dropped, so that the calls below start without one.
        resetErrorState();
        if (CROSS_HAIR *mark = session->viewCrossHair()) {
            // A test may have shown the mark on the main picture or on an extra one, so both kinds
            // of layer are asked to forget it.
            picture->viewRbandLayer()->forgetShape(mark);
            for (auto &p : others) p->viewRbandLayer()->forgetShape(mark);
        }
        session->setCloneDefined(FALSE);
        // The source picture and editor are raw pointers in the session. They are cleared while
        // the objects still exist.
        session->setCloneSource(LONG_POINT(), nullptr, nullptr);
        session->setRevealDefined(FALSE);
        session->setRevealSourceTarget(REVEAL_RECORD());
        BRED_OP_HOST::install(savedHost);
        for (auto &p : others) p->forceClose();
        others.clear();
        resetErrorState();
        TransformPictureTest::TearDown();
    }
    // Makes a picture filled with the pattern of seed 5, so its pixels differ from the main
    // picture's seed 0 at the same point. The fixture owns the picture and the returned pointer is
    // good until TearDown. A failure stays pending as an error, which is why callers follow with
    // LRCR_NO_ERROR.
    PICTURE *otherPicture(const char *name, uint32_t w, uint32_t h)
    {
        TY_PATH path(dir.path(name).c_str());
        auto made = std::make_unique<PICTURE>(&path);
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(0.4f, 0.4f, 0.4f);
        made->create(w, h, OTYPE_RGBA, 72.0f, &grey);
        PIX_STORE *store = nullptr;
        made->viewSrcPixStore(&store);
        if (store != nullptr) lrcrFill(store, w, h, 5);
        others.push_back(std::move(made));
        return others.back().get();
    }
    // Does the work of the source-defining tool without its events. The editor recorded here is
    // the fixture's own, which matters to the notice tests: the clone ends when that editor
    // closes. The cross-hair is centred on the source point because the drag tests measure its
    // travel from there.
    void defineClone(const LONG_POINT &point, PICTURE *source)
    {
        session->setCloneDefined(TRUE);
        session->setCloneSource(point, source, editor.get());
        session->viewCrossHair()->centreAt(point);
    }
    // A picture of the pattern written to its file and closed, then opened
    // through the session's picture cache (the cache's picture, or null).
    PICTURE *cachedPatternPicture(TY_PATH *path, uint32_t w, uint32_t h, uint32_t seed)
    {
        {
            // The inner scope destroys the writing picture and its pixels before the cache opens
            // the same path, so what comes back was read from the file.
            std::unique_ptr<PIX_STORE> pixels(lrcrPatternStore(w, h, seed));
            PICTURE written(path);
            written.create(pixels.get(), OTYPE_RGBA);
            // A step runs only while no error is pending. The first error thus remains for the
            // caller's check, and the function returns null when something went wrong before the
            // cache was asked.
            if (!errorPending())
                written.commit();
            if (!errorPending())
                written.forceClose();
        }
        PICTURE_CACHE *cache = nullptr;
        session->viewPictureCache(&cache);
        PICTURE *opened = nullptr;
        Boolean is_new = FALSE;
        if (cache != nullptr && !errorPending())
            cache->getByPath(path, &opened, &is_new);
        return opened;
    }
    // The source point is fixed at (1, 1) on purpose. An op that used the difference of the two
    // points would get (29, 49) from a target point of (30, 50), while the tests expect (30, 50),
    // the target point as it stands.
    void defineReveal(const LONG_POINT &offset, PICTURE *source, PICTURE *target)
    {
        REVEAL_RECORD record;
        record.sourcePoint = LONG_POINT(1, 1);
        record.targetPoint = offset;
        record.sourcePicture = source;
        record.targetPicture = target;
        session->setRevealDefined(TRUE);
        session->setRevealSourceTarget(record);
    }
    // Sends the first event of a stroke through the fixture's editor and returns the op's done
    // flag. A refused reveal press returns TRUE here. Errors are left pending for the caller to
    // inspect.
    Boolean pressAt(BRED_OP &op, int32_t x, int32_t y)
    {
        Boolean done = FALSE;
        DOWN_EVENT down{FLOAT_POINT(float(x), float(y))};
        op.handleEvent(down, editor.get(), &done);
        return done;
    }
    // The cross-hair shows its position through its box, so the centre is worked out from the
    // edges with integer division.
    LONG_POINT markCentre()
    {
        BBOX box;
        session->viewCrossHair()->viewBBox(box);
        return LONG_POINT((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    // The store the strokes are seen in. It is asked for afresh at each use instead of being kept
    // over a stroke.
    PIX_STORE *rendered()
    {
        PIX_STORE *store = nullptr;
        picture->viewRenderPixStore(&store);
        return store;
    }

    paint_test::PICTURE_OP_TEST_HOST host;
    BRED_OP_HOST *savedHost = nullptr;
    std::vector<std::unique_ptr<PICTURE>> others;
};

// A macro and not a function, because ASSERT returns from the function it stands in: here that
// ends the test body itself. The message and the place of the pending error go into the failure
// text.
#define LRCR_NO_ERROR() ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel]

// The press fixes offset = start - source, and the limit is the picture's box moved by that offset
// and cut to the picture. In the first row (50, 30) - (10, 10) = (40, 20), so columns 40 to 139
// and rows 20 to 99 are cut to 40 to 99 and 20 to 79. In the second, -55 ends the columns at 99 -
// 55 = 44.
TEST_F(LowResCloneReveal, ACloneStrokeTakesItsOffsetAndLimitFromItsFirstPoint)
{
    const struct {
        const char *name;
        LONG_POINT source, start, offset;
        BBOX limit;
    } cases[] = {
        {"source above and left", {10, 10}, {50, 30}, {40, 20}, BBOX(20, 40, 99, 79)},
        {"source above and right", {60, 20}, {5, 70}, {-55, 50}, BBOX(50, 0, 44, 79)},
        {"source on the first point", {30, 30}, {30, 30}, {0, 0}, BBOX(0, 0, 99, 79)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        defineClone(c.source, picture.get());
        LRCR_CLONE op;
        pressAt(op, c.start.x, c.start.y);
        LRCR_NO_ERROR();
        EXPECT_EQ(op.viewSourceOffset(), c.offset);
        BBOX limit;
        op.viewLimitBBox(limit);
        EXPECT_EQ(limit, c.limit);
        // The stroke's first point is kept as its second point, which is the one a later move
        // shifts.
        LONG_POINT first;
        op.viewSecondPoint(first);
        EXPECT_EQ(first, c.start);
        // Asked of the class and not of the op: the last pointer is shared by the clone ops, so it
        // tells of the latest event whichever op received it.
        EXPECT_EQ(LOW_RES_CLONE_OP::viewLastPointer(), c.start);
        Boolean done = FALSE;
        UP_EVENT up(FLOAT_POINT(float(c.start.x), float(c.start.y)));
        // The stroke is ended before the next row presses with a new op, since the session and the
        // last pointer are shared between rows.
        op.handleEvent(up, &done);
        LRCR_NO_ERROR();
    }
}

// The press gives an offset of (40, 20) and a limit of columns 40 to 99 and rows 20 to 79. The
// point (35, 25) is outside by its column alone, so the test also shows that one coordinate out of
// range is enough.
TEST_F(LowResCloneReveal, ADragOutsideTheLimitDrawsNothingAndLeavesTheCrossHair)
{
    defineClone(LONG_POINT(10, 10), picture.get());
    LRCR_CLONE op;
    pressAt(op, 50, 30);
    LRCR_NO_ERROR();
    // Taken after the press and before the drags, so the comparison at the end covers what the
    // drags and the stroke's end draw.
    const uint32_t outside_before = lrcrPixelAt(rendered(), 35, 25);
    Boolean done = FALSE;
    // The fractions are cut off, not rounded. (70.6, 50.9) becomes (70, 50), and less the offset
    // (40, 20) the cross-hair is at (30, 30). Rounding would give (31, 31).
    DRAG_EVENT inside(FLOAT_POINT(70.6f, 50.9f));
    op.handleEvent(inside, &done);
    LRCR_NO_ERROR();
    EXPECT_EQ(markCentre(), LONG_POINT(30, 30));
    // Left of the limit box: neither the shape nor the cross-hair moves.
    DRAG_EVENT outside(FLOAT_POINT(35.0f, 25.0f));
    op.handleEvent(outside, &done);
    LRCR_NO_ERROR();
    EXPECT_EQ(markCentre(), LONG_POINT(30, 30));
    // The pointer is recorded although the drag was turned down, so the last pointer may lie
    // outside the limit box.
    EXPECT_EQ(LOW_RES_CLONE_OP::viewLastPointer(), LONG_POINT(35, 25));
    BBOX shape_box;
    op.GEOM_OP::viewShape()->viewBBox(shape_box);
    // The shape still spans the press and the last accepted drag, columns 50 to 70. Had the
    // outside point been taken, an edge would be at 35.
    EXPECT_EQ(shape_box.left, 50);
    EXPECT_EQ(shape_box.right, 70);
    // Motion outside the box leaves the cross-hair too; inside it follows.
    MOTION_EVENT away(FLOAT_POINT(20.0f, 5.0f));
    op.handleEvent(away, &done);
    EXPECT_EQ(markCentre(), LONG_POINT(30, 30));
    UP_EVENT up(FLOAT_POINT(70.0f, 50.0f));
    op.handleEvent(up, &done);
    LRCR_NO_ERROR();
    // The stroke's end puts the cross-hair back on the source point.
    EXPECT_EQ(markCentre(), LONG_POINT(10, 10));
    EXPECT_EQ(lrcrPixelAt(rendered(), 35, 25), outside_before);
    // A pixel within the stroke shows the picture 40 columns to the left and 20 rows up: (60, 40)
    // takes (20, 20), which the stroke itself does not cover.
    EXPECT_EQ(lrcrPixelAt(rendered(), 60, 40), lrcrPixel(20, 20));
}

// The displacement is cut towards zero on both axes before use, so 2.9 counts as 2 and -3.9 as -3.
// The first point goes from (50, 30) to (52, 27). Rounding down would have given row 26, and
// rounding to the nearest (53, 26).
TEST_F(LowResCloneReveal, MovingACloneMovesItsFirstPointAndComputesTheLimitAgain)
{
    defineClone(LONG_POINT(10, 10), picture.get());
    LRCR_CLONE op;
    pressAt(op, 50, 30);
    Boolean done = FALSE;
    UP_EVENT up(FLOAT_POINT(50.0f, 30.0f));
    op.handleEvent(up, &done);
    LRCR_NO_ERROR();
    op.moveBy(2.9f, -3.9f);
    LRCR_NO_ERROR();
    LONG_POINT first;
    op.viewSecondPoint(first);
    EXPECT_EQ(first, LONG_POINT(52, 27));
    BBOX limit;
    op.viewLimitBBox(limit);
    // The source point stays at (10, 10), so the distance from it to the moved first point is now
    // (42, 17), and that is where the limit's left and top edges lie.
    EXPECT_EQ(limit, BBOX(17, 42, 99, 79));
    ASSERT_EQ(op.viewTransformCount(), 1);
    auto *move = dynamic_cast<MOVE_OP *>(op.viewTransformAt(0));
    ASSERT_NE(move, nullptr);
    // The recorded transform holds the whole-number displacement and not the arguments of the
    // call, so replaying it moves the stroke by the same amount as the first time.
    EXPECT_EQ(move->viewDisplacement(), FLOAT_POINT(2.0f, -3.0f));
}

// Asks for the source store between _acqData and _releaseData, with no press, so the answer
// depends on the session's clone and on the picture alone. The rows must stay in this order: the
// third marks the picture as an offline copy and nothing takes the mark away.
TEST_F(LowResCloneReveal, AStrokeOnAnOfflineCopyTakesItsSourceFromThatCopy)
{
    PICTURE *other = otherPicture("lrcr-other.tsy", 40, 30);
    LRCR_NO_ERROR();
    const struct {
        const char *name;
        bool offline;
        PICTURE *source;
        int32_t code;
    } cases[] = {
        {"full picture, source elsewhere", false, other, 0},
        {"no source at all", false, nullptr, ERR_CLONE_SOURCE_ELSEWHERE},
        // Marked once, the picture stays an offline copy.
        {"offline copy, source elsewhere", true, other, ERR_CLONE_SOURCE_ELSEWHERE},
        {"offline copy, source in it", true, picture.get(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.offline) other->markOfflineCopy(2, picture.get());
        LRCR_NO_ERROR();
        // Checks the state the row depends on, since a mark set too early or too late would make
        // the expected code meaningless.
        ASSERT_EQ(picture->isOfflineCopy(), c.offline ? TRUE : FALSE);
        session->setCloneDefined(c.source != nullptr ? TRUE : FALSE);
        session->setCloneSource(LONG_POINT(3, 3), c.source, editor.get());
        LOW_RES_CLONE_OP op;
        op._acqData();
        LRCR_NO_ERROR();
        PIX_STORE *store = nullptr;
        op.getSrcPixStore(&store);
        // The code is read only while an error is pending, so that success compares as 0.
        EXPECT_EQ(errorPending() ? errorCode[errorLevel] : 0, c.code);
        if (c.code != 0) {
            EXPECT_STREQ(errorMessage[errorLevel], "Please define the source point in the same picture...");
            // A refusal must also leave the caller's pointer null. A caller that looks at the
            // store alone then sees that there is no source.
            EXPECT_EQ(store, nullptr);
        } else {
            EXPECT_NE(store, nullptr);
        }
        // The expected error is dropped before _releaseData, so the release and the next row start
        // without it.
        resetErrorState();
        op._releaseData();
    }
}

// The reveal needs the pressed picture to be the session's target. Both rows give the same code
// and message, whether no reveal is defined or its target is another picture.
TEST_F(LowResCloneReveal, ARevealPressOutsideTheTargetIsRefusedBeforeTheStroke)
{
    PICTURE *source = otherPicture("lrcr-source.tsy", 60, 40);
    LRCR_NO_ERROR();
    const struct {
        const char *name;
        bool defined;
        bool targetIsThis;
    } cases[] = {
        {"no reveal defined", false, false},
        {"the target is another picture", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The record of the row before is cleared together with the flag, so a row without a
        // reveal does not find an old target.
        session->setRevealDefined(FALSE);
        session->setRevealSourceTarget(REVEAL_RECORD());
        if (c.defined) defineReveal(LONG_POINT(5, 5), source, c.targetIsThis ? picture.get() : source);
        LRCR_REVEAL op;
        // The press reports itself done although nothing was begun, so no stroke is left waiting
        // for its drags or its end.
        EXPECT_TRUE(pressAt(op, 20, 20));
        EXPECT_EQ(errorCode[errorLevel], ERR_REVEAL_TARGET_ELSEWHERE);
        EXPECT_STREQ(errorMessage[errorLevel], "Please select the reveal picture first");
        resetErrorState();
        // The refusal comes before any state of a stroke exists: the op shows no shape, although
        // its constructor was given one to drag, and its limit box is empty.
        EXPECT_EQ(op.GEOM_OP::viewShape(), nullptr);
        BBOX limit;
        op.viewLimitBBox(limit);
        EXPECT_TRUE(limit.isEmpty());
    }
}

// The limit is the reveal store's box moved by the offset and cut to the target. A 60 x 40 source
// at (30, 50) covers columns 30 to 89 and rows 50 to 89, cut to row 79. At (-20, -30) columns 0 to
// 39 and rows 0 to 9 remain. Halved to 30 x 20, it covers columns 30 to 59 and rows 50 to 69.
TEST_F(LowResCloneReveal, TheRevealLimitIsTheTargetCutToTheShiftedRevealStore)
{
    PICTURE *source = otherPicture("lrcr-reveal.tsy", 60, 40);
    LRCR_NO_ERROR();
    const struct {
        const char *name;
        int32_t reduction; // 0: none
        LONG_POINT offset;
        BBOX want;
    } cases[] = {
        {"the source store", 0, {30, 50}, BBOX(50, 30, 89, 79)},
        {"shifted up and left", 0, {-20, -30}, BBOX(0, 0, 39, 9)},
        // Once made, the reduced store is the reveal store.
        {"the reduced store", 2, {30, 50}, BBOX(50, 30, 59, 69)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *reduced = nullptr;
        // The reduced copy stays with the source picture, so the row that makes it has to come
        // last. Earlier, it would change the limits of the rows after it.
        if (c.reduction != 0) source->makeReducedCopy(c.reduction, &reduced);
        LRCR_NO_ERROR();
        defineReveal(c.offset, source, picture.get());
        LRCR_REVEAL op;
        // In the second row this point lies outside the limit of columns 0 to 39 and rows 0 to 9.
        // The press is still accepted without an error, because the limit bounds the drawing and
        // not the start of a stroke.
        pressAt(op, 55, 60);
        LRCR_NO_ERROR();
        BBOX limit;
        op.viewLimitBBox(limit);
        EXPECT_EQ(limit, c.want);
        EXPECT_EQ(op.viewSourceOffset(), c.offset);
        // The stroke reads the reveal store at the offset.
        PIX_STORE *store = nullptr;
        // Asked while the stroke is open, between the press and its end, since this is the store
        // the drawing reads.
        op.getSrcPixStore(&store);
        PIX_STORE *expected = nullptr;
        source->viewReducedSrcStore(&expected);
        EXPECT_EQ(store, expected);
        Boolean done = FALSE;
        UP_EVENT up(FLOAT_POINT(55.0f, 60.0f));
        op.handleEvent(up, &done);
        LRCR_NO_ERROR();
    }
}

// Both rows set level 3, so the plain one shows that the level is held back by the flag: the
// stroke then reports level 0 whatever was set.
TEST_F(LowResCloneReveal, TheLayeredFlagDecidesHowAStrokeGoes)
{
    PICTURE *source = otherPicture("lrcr-layered.tsy", 60, 40);
    defineReveal(LONG_POINT(0, 0), source, picture.get());
    LRCR_NO_ERROR();
    const struct {
        const char *name;
        bool layered;
        int16_t level;
        int16_t wantLevel;
    } cases[] = {
        {"layered at level 3", true, 3, 3},
        {"plain: no level passes", false, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LRCR_REVEAL op;
        if (c.layered)
            op.enableLayeredReveal();
        else
            op.disableLayeredReveal();
        op.setRevealLevel(c.level);
        pressAt(op, 10, 10);
        LRCR_NO_ERROR();
        // Read before the stroke ends, as these two describe the stroke in progress and not the
        // settings of the op.
        EXPECT_EQ(op.isLayeredStroke(), c.layered ? TRUE : FALSE);
        EXPECT_EQ(op.viewStrokeLevel(), c.wantLevel);
        Boolean done = FALSE;
        UP_EVENT up(FLOAT_POINT(10.0f, 10.0f));
        op.handleEvent(up, &done);
        LRCR_NO_ERROR();
    }
}

// On the copy both strokes show the reveal source over what lies beneath
// it; a layered stroke also keeps what it showed, the source over the
// pixels beneath, as the stroke rebuilt at full resolution does, while a
// plain stroke keeps the source's own colours.  A half see-through source
// tells the two apart.
TEST_F(LowResCloneReveal, ALayeredStrokeOnTheCopyKeepsTheSourceOverWhatLayBeneath)
{
    PICTURE *source = otherPicture("lrcr-see-through.tsy", 60, 40);
    LRCR_NO_ERROR();
    PIX_STORE *pixels = nullptr;
    source->viewSrcPixStore(&pixels);
    ASSERT_NE(pixels, nullptr);
    // Opacity 128, colours within it (as the stores keep them).
    const uint8_t see_through[4] = {128, 100, 20, 60};
    std::vector<uint8_t> flat(size_t(60) * 40 * 4);
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = see_through[i % 4];
    // Overwrites the seed 5 pattern of the source with one flat colour, so that the expected value
    // at a point depends only on the pattern beneath.
    pixels->setPixelBuffer(reinterpret_cast<char *>(flat.data()), BBOX(0, 0, 59, 39), -2);
    LRCR_NO_ERROR();
    // The source over the pattern beneath, channel by channel.
    const auto over = [&](const LONG_POINT &p) {
        const uint32_t beneath = lrcrPixel(p.x, p.y);
        std::vector<int> out;
        for (int k = 0; k < 4; ++k)
            out.push_back(see_through[k] + (int((beneath >> (24 - 8 * k)) & 0xFF) * (255 - see_through[0]) + 127) / 255);
        return out;
    };
    const auto channels = [](uint32_t pixel) {
        std::vector<int> out;
        for (int k = 0; k < 4; ++k) out.push_back(int((pixel >> (24 - 8 * k)) & 0xFF));
        return out;
    };
    // A difference of one step in a channel is allowed, as the drawing may round its blending
    // differently from the sum above.
    const auto near = [](const std::vector<int> &a, const std::vector<int> &b) {
        for (size_t k = 0; k < a.size(); ++k)
            if (std::abs(a[k] - b[k]) > 1) return false;
        return true;
    };
    for (const bool layered : {true, false}) {
        SCOPED_TRACE(layered ? "layered" : "plain");
        // The stroke of the first pass is still in the render store, so the pattern is written
        // again. Otherwise the second stroke would be blended over the first one's result.
        lrcrFill(rendered(), 100, 80);
        defineReveal(LONG_POINT(0, 0), source, picture.get());
        LRCR_REVEAL op;
        // In the plain pass the flag is left alone, which also makes the test depend on a new op
        // being plain.
        if (layered)
            op.enableLayeredReveal();
        pressAt(op, 10, 10);
        LRCR_NO_ERROR();
        Boolean done = FALSE;
        DRAG_EVENT drag_to(FLOAT_POINT(30.0f, 20.0f));
        op.handleEvent(drag_to, &done);
        UP_EVENT up(FLOAT_POINT(30.0f, 20.0f));
        op.handleEvent(up, &done);
        LRCR_NO_ERROR();
        ASSERT_NE(op.viewRaster(), nullptr);
        BBOX kept;
        op.viewRasterBBox(kept);
        for (const LONG_POINT &p : {LONG_POINT(15, 12), LONG_POINT(25, 18)}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_TRUE(near(channels(lrcrPixelAt(rendered(), p.x, p.y)), over(p)));
            // The raster counts its pixels from its own corner, so the picture point is made
            // relative to the box the raster stands for.
            const std::vector<int> raster = channels(lrcrPixelAt(op.viewRaster(), p.x - kept.left, p.y - kept.top));
            if (layered) {
                EXPECT_TRUE(near(raster, over(p))) << raster[0] << " " << raster[1] << " " << raster[2] << " " << raster[3];
            } else {
                // The source's own colours, nothing of the pattern beneath.
                EXPECT_EQ(std::vector<int>(raster.begin() + 1, raster.end()),
                          std::vector<int>(see_through + 1, see_through + 4));
            }
        }
        // Outside the stroke the pattern stays.
        EXPECT_EQ(lrcrPixelAt(rendered(), 40, 30), lrcrPixel(40, 30));
    }
}

// Stores one op of each class with all it refers to, unloads the objects and loads them again. The
// stored sizes and slot counts are checked as well as the values, because a change of layout that
// writes and reads in step would pass a test of the values alone.
TEST(LowResCloneRevealRecords, BothRecordsReadBackByteForByte)
{
    resetErrorState();
    MEM_PERS_FILE file;
    auto *clone = new LOW_RES_CLONE_OP();
    clone->setSourceOffset(LONG_POINT(-3, 5));
    // The move adds one transform to be stored with the op but leaves the source offset alone,
    // which is why (-3, 5) is expected after loading.
    clone->moveBy(2.0f, 1.0f);
    auto *reveal = new LOW_RES_REVEAL_OP();
    // Only one of the two flags is set, so the bytes checked below would show an exchange of the
    // two places.
    reveal->enableRevealOption();
    auto *name = new PERSD_ARRAY(1, REVEAL_SOURCE_IDENTITY_BYTES, PERSD_ARRAY::newArgs());
    TY_PATH path("/pictures/lrcr-source.tsy");
    revealSourceIdentity(&path, name->viewData());
    reveal->setSourceIdentity(name);
    clone->storeTree(&file);
    reveal->storeTree(&file);
    LRCR_NO_ERROR();
    // The ids are read before unloading, because from there on the objects are reached through the
    // file and the pointers above are not used again.
    const int32_t clone_id = clone->viewObjectId(), reveal_id = reveal->viewObjectId();
    file.unloadObjects();
    EXPECT_EQ(file.entities[clone_id].classNumber, LOW_RES_CLONE_OP_TYPE);
    // A stored record leaves out the first four bytes of the body. Sizes are therefore four less
    // than the body, and an offset counted from the start of the body is four too high for the
    // stored data.
    EXPECT_EQ(file.entities[clone_id].size, LOW_RES_CLONE_OP_BODY_BYTES - 4);
    EXPECT_EQ(file.entities[clone_id].refs.size(), size_t(LOW_RES_RASTER_OP_REF_SLOTS));
    EXPECT_EQ(file.entities[reveal_id].classNumber, LOW_RES_REVEAL_OP_TYPE);
    EXPECT_EQ(file.entities[reveal_id].size, LOW_RES_REVEAL_OP_BODY_BYTES - 4);
    EXPECT_EQ(file.entities[reveal_id].refs.size(), size_t(LOW_RES_REVEAL_OP_REF_SLOTS));
    const unsigned char *stored = file.entities[reveal_id].data.data() - 4;
    EXPECT_EQ(stored[low_res_reveal_offsets::LRV_LAYERED], 0);
    EXPECT_EQ(stored[low_res_reveal_offsets::LRV_OPTION], 1);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(clone_id, &loaded);
    LRCR_NO_ERROR();
    auto *clone_back = dynamic_cast<LOW_RES_CLONE_OP *>(loaded);
    ASSERT_NE(clone_back, nullptr);
    EXPECT_EQ(clone_back->viewKind(), LOW_RES_CLONE_OP_KIND);
    EXPECT_EQ(clone_back->viewSourceOffset(), LONG_POINT(-3, 5));
    EXPECT_EQ(clone_back->viewTransformCount(), 1);
    file.viewObject(reveal_id, &loaded);
    LRCR_NO_ERROR();
    auto *reveal_back = dynamic_cast<LOW_RES_REVEAL_OP *>(loaded);
    ASSERT_NE(reveal_back, nullptr);
    EXPECT_EQ(reveal_back->viewKind(), LOW_RES_REVEAL_OP_KIND);
    EXPECT_FALSE(reveal_back->isLayeredReveal());
    EXPECT_TRUE(reveal_back->isRevealOption());
    ASSERT_NE(reveal_back->viewSourceIdentity(), nullptr);
    unsigned char want[REVEAL_SOURCE_IDENTITY_BYTES];
    revealSourceIdentity(&path, want);
    EXPECT_EQ(std::memcmp(reveal_back->viewSourceIdentity()->viewData(), want, sizeof want), 0);
}

// A record that ends earlier than the class does now must still load, at the full size of today's
// body, with what it holds kept and the rest read as zero. The opacity lies in the part both rows
// keep, while the source offset is lost only in the row that ends at RASTER_OP_BODY_END.
TEST(LowResCloneRevealRecords, AnOlderRecordIsWidenedWithZeros)
{
    const struct {
        const char *name;
        int32_t type;
        int32_t storedBody; // where the stored record ends
    } cases[] = {
        {"a reveal written before its options", LOW_RES_REVEAL_OP_TYPE, LOW_RES_RASTER_OP_BODY_END},
        {"a clone written before the low-resolution level", LOW_RES_CLONE_OP_TYPE, RASTER_OP_BODY_END},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        if (c.type == LOW_RES_CLONE_OP_TYPE)
            useLayoutBodies(file, {{LOW_RES_RASTER_OP_LEVEL_TYPE, c.storedBody}, {c.type, c.storedBody}});
        else
            useLayoutBodies(file, {{c.type, c.storedBody}});
        LOW_RES_RASTER_OP *op = nullptr;
        if (c.type == LOW_RES_CLONE_OP_TYPE) {
            op = new LOW_RES_CLONE_OP();
        } else {
            auto *reveal = new LOW_RES_REVEAL_OP();
            // Set before storing so that the check means something: the flag is in the part cut
            // off below, and must read FALSE because of the widening.
            reveal->enableLayeredReveal();
            op = reveal;
        }
        op->setOpacity(0.5f);
        op->setSourceOffset(LONG_POINT(6, 7));
        file.storeObject(op);
        LRCR_NO_ERROR();
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        MEM_PERS_FILE::ENTITY &e = file.entities[id];
        // Cuts the record to the length the older layout had, less the four bytes that are not
        // stored. The size field has to agree with the data.
        e.data.resize(size_t(c.storedBody - 4));
        e.size = c.storedBody - 4;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        LRCR_NO_ERROR();
        auto *back = dynamic_cast<LOW_RES_RASTER_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewBodyBytes(), c.type == LOW_RES_CLONE_OP_TYPE ? LOW_RES_CLONE_OP_BODY_BYTES
                                                                         : LOW_RES_REVEAL_OP_BODY_BYTES);
        float opacity = 0;
        back->viewOpacity(&opacity);
        EXPECT_EQ(opacity, 0.5f);
        // What the older record did not hold reads as zero.
        const bool widened_offset = c.storedBody < LOW_RES_RASTER_OP_BODY_END;
        EXPECT_EQ(back->viewSourceOffset(), widened_offset ? LONG_POINT(0, 0) : LONG_POINT(6, 7));
        if (auto *reveal = dynamic_cast<LOW_RES_REVEAL_OP *>(back)) {
            EXPECT_FALSE(reveal->isLayeredReveal());
        }
    }
}

// The ids of the stray objects stored beside a damaged record.
struct LRCR_STRAYS {
    int32_t shape, array, wideArray;
};

// Each row spoils one field or one reference of a freshly stored op, and loading must then fail
// with ERR_DAMAGED_OBJECT. Offsets are lowered by 4 because the first four body bytes are not
// stored, and slots by 1 because slot numbers start at one while refs is indexed from zero.
TEST(LowResCloneRevealRecords, ADamagedRecordIsRefused)
{
    const struct {
        const char *name;
        int32_t type;
        std::function<void(MEM_PERS_FILE::ENTITY &, const LRCR_STRAYS &)> damage;
    } cases[] = {
        {"a reveal whose layered flag is 2", LOW_RES_REVEAL_OP_TYPE,
         [](MEM_PERS_FILE::ENTITY &e, const LRCR_STRAYS &) {
             e.data[size_t(low_res_reveal_offsets::LRV_LAYERED - 4)] = 2;
         }},
        {"a reveal whose option is 255", LOW_RES_REVEAL_OP_TYPE,
         [](MEM_PERS_FILE::ENTITY &e, const LRCR_STRAYS &) {
             e.data[size_t(low_res_reveal_offsets::LRV_OPTION - 4)] = 255;
         }},
        {"a reveal naming its source with a shape", LOW_RES_REVEAL_OP_TYPE,
         [](MEM_PERS_FILE::ENTITY &e, const LRCR_STRAYS &ids) {
             e.refs[size_t(LOW_RES_REVEAL_SOURCE_SLOT - 1)] = ids.shape;
         }},
        {"a reveal naming its source with 5 four-byte elements", LOW_RES_REVEAL_OP_TYPE,
         [](MEM_PERS_FILE::ENTITY &e, const LRCR_STRAYS &ids) {
             e.refs[size_t(LOW_RES_REVEAL_SOURCE_SLOT - 1)] = ids.wideArray;
         }},
        {"a clone whose shape slot holds an array", LOW_RES_CLONE_OP_TYPE,
         [](MEM_PERS_FILE::ENTITY &e, const LRCR_STRAYS &ids) {
             e.refs[size_t(low_res_slots::LR_SHAPE_SLOT - 1)] = ids.array;
         }},
        {"a clone whose graphics mark is 3", LOW_RES_CLONE_OP_TYPE,
         [](MEM_PERS_FILE::ENTITY &e, const LRCR_STRAYS &) {
             e.data[size_t(low_res_offsets::LR_GRAPHICS_OWNED - 4)] = 3;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        LOW_RES_RASTER_OP *op = nullptr;
        if (c.type == LOW_RES_CLONE_OP_TYPE)
            op = new LOW_RES_CLONE_OP();
        else
            op = new LOW_RES_REVEAL_OP();
        file.storeObject(op);
        // The strays are real objects in the same file, so a reference turned to one of them leads
        // to something that exists. The refusal then comes from its being of the wrong kind or
        // element size, not from a missing object.
        auto *shape = new RECTANGLE(LONG_POINT(1, 1), LONG_POINT(4, 4), RECTANGLE::newArgs());
        file.storeObject(shape);
        auto *array = new PERSD_ARRAY(1, REVEAL_SOURCE_IDENTITY_BYTES, PERSD_ARRAY::newArgs());
        file.storeObject(array);
        auto *wide = new PERSD_ARRAY(4, 5, PERSD_ARRAY::newArgs());
        file.storeObject(wide);
        LRCR_NO_ERROR();
        const LRCR_STRAYS ids{shape->viewObjectId(), array->viewObjectId(), wide->viewObjectId()};
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        // Done after unloading, so that the load below has to read the changed record instead of
        // returning an object still in memory.
        c.damage(file.entities[id], ids);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        resetErrorState();
    }
}

// Follows the source's name through two generations. The first op is not recorded, so its copy
// names the source of the session's reveal. That copy is recorded and passes its own name on, even
// after the session's reveal has turned to another picture.
TEST_F(LowResCloneReveal, ARevealCopyCarriesItsOptionsAndNamesItsSource)
{
    PICTURE *source = otherPicture("lrcr-named.tsy", 60, 40);
    PICTURE *elsewhere = otherPicture("lrcr-elsewhere.tsy", 20, 20);
    LRCR_NO_ERROR();
    defineReveal(LONG_POINT(4, 4), source, picture.get());
    LOW_RES_REVEAL_OP op;
    op.enableLayeredReveal();
    op.enableRevealOption();
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made);
    LRCR_NO_ERROR();
    std::unique_ptr<BRED_OP> owned(made);
    auto *copy = dynamic_cast<LOW_RES_REVEAL_OP *>(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isRecorded());
    EXPECT_TRUE(copy->isLayeredReveal());
    EXPECT_TRUE(copy->isRevealOption());
    ASSERT_NE(copy->viewSourceIdentity(), nullptr);
    unsigned char want[REVEAL_SOURCE_IDENTITY_BYTES];
    revealSourceIdentity(source->viewFilePath(), want);
    EXPECT_EQ(std::memcmp(copy->viewSourceIdentity()->viewData(), want, sizeof want), 0);
    // A recorded op passes on the source it named, whatever the session's
    // reveal is now; the copy's array is its own.
    defineReveal(LONG_POINT(4, 4), elsewhere, picture.get());
    BRED_OP *second = nullptr;
    copy->duplicate(nullptr, &second);
    LRCR_NO_ERROR();
    std::unique_ptr<BRED_OP> owned_second(second);
    auto *copy2 = dynamic_cast<LOW_RES_REVEAL_OP *>(second);
    ASSERT_NE(copy2, nullptr);
    ASSERT_NE(copy2->viewSourceIdentity(), nullptr);
    // The arrays must be two objects with equal bytes. With a shared one, the two ops would depend
    // on each other's lifetime.
    EXPECT_NE(copy2->viewSourceIdentity(), copy->viewSourceIdentity());
    EXPECT_EQ(std::memcmp(copy2->viewSourceIdentity()->viewData(), want, sizeof want), 0);
    // Cleared options travel too.
    copy->disableLayeredReveal();
    copy->disableRevealOption();
    BRED_OP *third = nullptr;
    copy->duplicate(nullptr, &third);
    LRCR_NO_ERROR();
    std::unique_ptr<BRED_OP> owned_third(third);
    EXPECT_FALSE(dynamic_cast<LOW_RES_REVEAL_OP *>(third)->isLayeredReveal());
    EXPECT_FALSE(dynamic_cast<LOW_RES_REVEAL_OP *>(third)->isRevealOption());
}

// The rows differ in the last name, in the folder or just in a closing slash. The second and third
// pairs have equal lengths, so the length alone cannot tell them apart and the characters must
// count.
TEST(LowResRevealIdentity, NamesAFileByItsWholePath)
{
    const struct {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"/p/source.tsy", "/p/source.tsy", true},
        {"/p/source.tsy", "/p/sourcf.tsy", false},
        {"/p/source.tsy", "/q/source.tsy", false},
        {"/p/a", "/p/a/", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.b);
        TY_PATH a(c.a), b(c.b);
        unsigned char ia[REVEAL_SOURCE_IDENTITY_BYTES], ib[REVEAL_SOURCE_IDENTITY_BYTES];
        revealSourceIdentity(&a, ia);
        revealSourceIdentity(&b, ib);
        EXPECT_EQ(std::memcmp(ia, ib, sizeof ia) == 0, c.same);
        // The identity begins with the length of the path including its closing zero byte:
        // "/p/source.tsy" has 13 characters and gives 14.
        EXPECT_EQ(getInt32(ia, 0), int32_t(std::strlen(c.a)) + 1);
    }
    // No path names nothing: all zero.
    unsigned char none[REVEAL_SOURCE_IDENTITY_BYTES];
    // Filled with another value first, so the zeros found afterwards must have been written by the
    // call.
    std::memset(none, 0xAB, sizeof none);
    revealSourceIdentity(nullptr, none);
    for (unsigned char byte : none) EXPECT_EQ(byte, 0);
}

// Takes the path a recorded stroke goes when its picture is scaled: duplicate makes the recorded
// copy, scaleAt scales that copy and hands back a CLONE_OP that carries the pixels. The copy stays
// alive beside its replacement, and its scaled offset and box are what the raster is checked
// against.
TEST_F(LowResCloneReveal, AScaledUpCloneBecomesACloneOfTheFullResolutionPixels)
{
    const struct {
        const char *name;
        bool ownSource;
    } cases[] = {
        {"from the pixels beneath", false},
        {"from its own source", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LOW_RES_CLONE_OP low;
        low.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        low.setOwnShape(new RECTANGLE(LONG_POINT(10, 8), LONG_POINT(19, 15), RECTANGLE::newArgs()));
        low.setSourceOffset(LONG_POINT(5, 3));
        // The op takes over the store, so the test does not delete it. Seed 9 sets its pixels
        // apart from the picture's.
        if (c.ownSource) low.setOwnSource(lrcrPatternStore(24, 18, 9));
        BRED_OP *made = nullptr;
        low.duplicate(nullptr, &made);
        LRCR_NO_ERROR();
        std::unique_ptr<LOW_RES_CLONE_OP> copy(dynamic_cast<LOW_RES_CLONE_OP *>(made));
        ASSERT_NE(copy, nullptr);
        BRED_OP *replacement = nullptr;
        copy->scaleAt(picture.get(), nullptr, BBOX(0, 0, 99, 79), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
        LRCR_NO_ERROR();
        std::unique_ptr<BRED_OP> full_owned(replacement);
        auto *full = dynamic_cast<CLONE_OP *>(replacement);
        ASSERT_NE(full, nullptr);
        EXPECT_TRUE(full->isRecorded());
        ASSERT_NE(full->viewRaster(), nullptr);
        BBOX raster_box;
        full->viewRaster()->viewBBox(raster_box);
        BBOX op_box;
        copy->viewInterp()->viewOpBBox(op_box);
        ASSERT_FALSE(op_box.isEmpty());
        // The raster stands for the op's box, from its corner, so that a
        // transform replayed on the clone maps it from there.
        BBOX placed;
        full->viewRasterBBox(placed);
        // The corner comes from the op's box and the extent from the raster. The two sizes may
        // differ, as with the own source, whose raster keeps its 24 x 18 pixels.
        EXPECT_EQ(placed, BBOX(op_box.top, op_box.left, op_box.left + raster_box.right - raster_box.left,
                               op_box.top + raster_box.bottom - raster_box.top));
        if (c.ownSource) {
            // The own source is taken whole.
            EXPECT_EQ(raster_box, BBOX(0, 0, 23, 17));
            EXPECT_EQ(lrcrPixelAt(full->viewRaster(), 3, 2), lrcrPixel(3, 2, 9));
            // The remaining checks concern pixels taken from the picture, which an own source
            // replaces.
            continue;
        }
        // The offset grows with the scale, from (5, 3) to (10, 6).
        EXPECT_EQ(copy->viewSourceOffset(), LONG_POINT(10, 6));
        EXPECT_EQ(raster_box.right - raster_box.left, op_box.right - op_box.left);
        EXPECT_EQ(raster_box.bottom - raster_box.top, op_box.bottom - op_box.top);
        // Each pixel comes from the full-resolution picture at minus the
        // scaled offset.
        EXPECT_EQ(lrcrPixelAt(full->viewRaster(), 0, 0), lrcrPixel(op_box.left - 10, op_box.top - 6));
        // Raster pixel (4, 3) is picture pixel (left + 4 - 10, top + 3 - 6), that is (left - 6,
        // top - 3).
        EXPECT_EQ(lrcrPixelAt(full->viewRaster(), 4, 3), lrcrPixel(op_box.left - 6, op_box.top - 3));
    }
}

// The recorded op knows its source by name and not by pointer, so it must find the picture again
// when the cache holds it as a new object, and find nothing while the cache does not hold it. The
// rebuild then needs neither the session's reveal nor the first object.
TEST_F(LowResCloneReveal, AScaledUpRevealFindsItsSourceAgainAfterItWasClosed)
{
    // The source picture, written and closed, then opened through the
    // session's picture cache.
    TY_PATH path(dir.path("lrcr-full-source.tsy").c_str());
    PICTURE *first = cachedPatternPicture(&path, 90, 70, 3);
    LRCR_NO_ERROR();
    ASSERT_NE(first, nullptr);
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    ASSERT_NE(cache, nullptr);
    Boolean is_new = FALSE;
    defineReveal(LONG_POINT(-7, -4), first, picture.get());

    LOW_RES_REVEAL_OP low;
    low.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    low.setOwnShape(new RECTANGLE(LONG_POINT(20, 10), LONG_POINT(29, 19), RECTANGLE::newArgs()));
    low.setSourceOffset(LONG_POINT(-7, -4));
    BRED_OP *made = nullptr;
    low.duplicate(nullptr, &made);
    LRCR_NO_ERROR();
    std::unique_ptr<LOW_RES_REVEAL_OP> copy(dynamic_cast<LOW_RES_REVEAL_OP *>(made));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->findRevealSource(), first);

    // The picture leaves the cache and comes back as another object.
    PICTURE *taken = nullptr;
    Boolean found = FALSE;
    // Removing hands the picture over to the caller, who deletes it. The reveal is then set
    // undefined, because the session's record still points to the deleted picture.
    cache->remove(&path, &taken, &found);
    ASSERT_TRUE(found);
    delete taken;
    session->setRevealDefined(FALSE);
    EXPECT_EQ(copy->findRevealSource(), nullptr);
    PICTURE *again = nullptr;
    cache->getByPath(&path, &again, &is_new);
    LRCR_NO_ERROR();
    EXPECT_EQ(copy->findRevealSource(), again);

    BRED_OP *replacement = nullptr;
    // The session has no defined reveal at this point, so the source used here was found through
    // the name in the op.
    copy->scaleAt(picture.get(), nullptr, BBOX(0, 0, 99, 79), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
    LRCR_NO_ERROR();
    std::unique_ptr<BRED_OP> full_owned(replacement);
    auto *full = dynamic_cast<REVEAL_OP *>(replacement);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->viewRaster(), nullptr);
    // Scaled by two from (-7, -4). A negative offset means the source is read further right and
    // down, hence the +14 and +8 in the pixel checks.
    EXPECT_EQ(copy->viewSourceOffset(), LONG_POINT(-14, -8));
    BBOX op_box;
    copy->viewInterp()->viewOpBBox(op_box);
    BBOX placed;
    full->viewRasterBBox(placed);
    EXPECT_EQ(placed.left, op_box.left);
    EXPECT_EQ(placed.top, op_box.top);
    // The pixels are the source picture's, not the target's beneath.
    EXPECT_EQ(lrcrPixelAt(full->viewRaster(), 0, 0), lrcrPixel(op_box.left + 14, op_box.top + 8, 3));
    // Raster pixel (5, 2) is source pixel (left + 5 + 14, top + 2 + 8). Seed 3 proves that it is
    // the source picture's pixel.
    EXPECT_EQ(lrcrPixelAt(full->viewRaster(), 5, 2), lrcrPixel(op_box.left + 19, op_box.top + 10, 3));
    // The source was closed again: it can be taken out and opened afresh.
    again->open(FALSE, FALSE);
    LRCR_NO_ERROR();
    again->close(FALSE);
    LRCR_NO_ERROR();

    // Without the source in the cache nothing is rebuilt.
    cache->remove(&path, &taken, &found);
    delete taken;
    BRED_OP *none = nullptr;
    PIX_STORE *beneath = lrcrPatternStore(4, 4, 0);
    // Even with pixels beneath at hand, the op must fail without its source instead of building a
    // stroke from them. The store remains the caller's and is deleted here.
    copy->_remap(picture.get(), beneath, &none);
    delete beneath;
    EXPECT_EQ(errorCode[errorLevel], ERR_REVEAL_TARGET_ELSEWHERE);
    EXPECT_EQ(none, nullptr);
    resetErrorState();
}

// A layered reveal scaled up shows the reveal source over the graphics
// beneath it, as the stroke did on the copy: where the shifted source does
// not reach (the right half of the op box here) the pixels beneath stay.
// A plain reveal keeps only the source's pixels.
TEST_F(LowResCloneReveal, AScaledUpLayeredRevealKeepsWhatLayBeneath)
{
    TY_PATH path(dir.path("lrcr-layered-source.tsy").c_str());
    PICTURE *source = cachedPatternPicture(&path, 40, 30, 3);
    LRCR_NO_ERROR();
    ASSERT_NE(source, nullptr);
    // Moved 15 columns to the left, the 40 columns wide source covers target columns up to 39 - 15
    // = 24, which is the middle of a shape over columns 20 to 29.
    defineReveal(LONG_POINT(-15, 0), source, picture.get());
    // Filled with seed 0 while the source has seed 3, so a raster pixel shows which of the two it
    // was taken from. Both passes use the same store.
    std::unique_ptr<PIX_STORE> beneath(lrcrPatternStore(100, 80, 0));
    for (bool layered : {true, false}) {
        SCOPED_TRACE(layered ? "layered" : "plain");
        LOW_RES_REVEAL_OP low;
        if (layered)
            low.enableLayeredReveal();
        low.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        low.setOwnShape(new RECTANGLE(LONG_POINT(20, 10), LONG_POINT(29, 19), RECTANGLE::newArgs()));
        low.setSourceOffset(LONG_POINT(-15, 0));
        BRED_OP *made = nullptr;
        low.duplicate(nullptr, &made);
        LRCR_NO_ERROR();
        std::unique_ptr<LOW_RES_REVEAL_OP> copy(dynamic_cast<LOW_RES_REVEAL_OP *>(made));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->isLayeredReveal(), layered ? TRUE : FALSE);
        BRED_OP *result = nullptr;
        copy->_remap(picture.get(), beneath.get(), &result);
        LRCR_NO_ERROR();
        std::unique_ptr<BRED_OP> owned(result);
        auto *full = dynamic_cast<REVEAL_OP *>(result);
        ASSERT_NE(full, nullptr);
        ASSERT_NE(full->viewRaster(), nullptr);
        BBOX op_box;
        copy->viewInterp()->viewOpBBox(op_box);
        // Columns 0 to 4 of the op box take source columns 35 to 39.
        for (int32_t x : {0, 4})
            EXPECT_EQ(lrcrPixelAt(full->viewRaster(), x, 3), lrcrPixel(op_box.left + 15 + x, op_box.top + 3, 3)) << x;
        for (int32_t x : {5, 9}) {
            // What the target has at this place. For a plain reveal any other value passes, since
            // the test states only that the pixels beneath were not taken.
            const uint32_t under = lrcrPixel(op_box.left + x, op_box.top + 3, 0);
            if (layered)
                EXPECT_EQ(lrcrPixelAt(full->viewRaster(), x, 3), under) << x;
            else
                EXPECT_NE(lrcrPixelAt(full->viewRaster(), x, 3), under) << x;
        }
    }
}

// The brush has no handling of its own to show here: the notices are sent to it, and the results
// are read from the session and the picture's layer. Both classes go through the same steps, so
// the two cannot drift apart unnoticed.
TEST_F(LowResCloneReveal, BothCloneBrushesPassTheirNoticesToTheDefiningOp)
{
    const struct {
        const char *name;
        std::function<BRED_OP *()> make;
    } cases[] = {
        {"the full-resolution clone", [] { return static_cast<BRED_OP *>(new CLONE_OP()); }},
        {"the low-resolution clone", [] { return static_cast<BRED_OP *>(new LOW_RES_CLONE_OP()); }},
    };
    RBAND_REND_LAYER *layer = picture->viewRbandLayer();
    CROSS_HAIR *mark = session->viewCrossHair();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(mark, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BRED_OP> op(c.make());
        // Defined again for each row, since the last notice of the row before ended the clone.
        defineClone(LONG_POINT(12, 9), picture.get());
        // Becoming the current tool shows the source's cross-hair; leaving
        // it takes it down; the source editor closing ends the source.
        op->refreshPictureAlpha();
        LRCR_NO_ERROR();
        EXPECT_TRUE(layer->isInOrdinal(mark, SOURCE_MARK_ORDINAL));
        op->noteToolLeft();
        LRCR_NO_ERROR();
        EXPECT_FALSE(layer->isInOrdinal(mark, SOURCE_MARK_ORDINAL));
        op->refreshPictureAlpha();
        auto *user = dynamic_cast<TOOL_EDITOR_USER *>(op.get());
        ASSERT_NE(user, nullptr);
        // A second editor on the same picture. Its closing must change nothing, which shows that
        // the source is matched by the editor and not by the picture.
        BRED other_editor(picture.get());
        user->forgetBred(&other_editor);
        EXPECT_TRUE(session->isCloneDefined());
        EXPECT_TRUE(layer->isInOrdinal(mark, SOURCE_MARK_ORDINAL));
        user->forgetBred(editor.get());
        LRCR_NO_ERROR();
        EXPECT_FALSE(session->isCloneDefined());
        EXPECT_FALSE(layer->isInOrdinal(mark, SOURCE_MARK_ORDINAL));
    }
}

// The fixture's editor is on the target picture, so its closing is the closing of the target. The
// overlay is emptied then, while the session's record is kept.
TEST_F(LowResCloneReveal, BothRevealBrushesTakeTheSourceOffAClosingTargetsOverlay)
{
    const struct {
        const char *name;
        std::function<BRED_OP *()> make;
    } cases[] = {
        {"the full-resolution reveal", [] { return static_cast<BRED_OP *>(new REVEAL_OP()); }},
        {"the low-resolution reveal", [] { return static_cast<BRED_OP *>(new LOW_RES_REVEAL_OP()); }},
    };
    PICTURE *source = otherPicture("lrcr-overlay.tsy", 30, 20);
    LRCR_NO_ERROR();
    REVEAL_OVERLAY_LAYER *overlay = picture->viewRevealLayer();
    ASSERT_NE(overlay, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BRED_OP> op(c.make());
        defineReveal(LONG_POINT(3, 3), source, picture.get());
        // Put up by hand, as defineReveal fills only the session's record and shows nothing on the
        // picture.
        overlay->setOverlayPicture(source, LONG_POINT(3, 3));
        LRCR_NO_ERROR();
        ASSERT_NE(overlay->viewOverlayPicture(), nullptr);
        // Leaving the tool changes nothing of the reveal.
        op->noteToolLeft();
        EXPECT_NE(overlay->viewOverlayPicture(), nullptr);
        auto *user = dynamic_cast<TOOL_EDITOR_USER *>(op.get());
        ASSERT_NE(user, nullptr);
        user->forgetBred(editor.get());
        LRCR_NO_ERROR();
        EXPECT_EQ(overlay->viewOverlayPicture(), nullptr);
        // The record keeps its target.
        EXPECT_EQ(session->viewRevealSourceTarget().targetPicture, picture.get());
    }
}

// First makes a complete stroke so that the op has a limit box, then gives the picture a replay
// box that differs from it on all four sides. A box left behind by performing would then be
// noticed.
TEST_F(LowResCloneReveal, PerformingAStrokeLeavesThePicturesReplayBoxAsItWas)
{
    defineClone(LONG_POINT(10, 10), picture.get());
    LRCR_CLONE op;
    pressAt(op, 50, 30);
    Boolean done = FALSE;
    DRAG_EVENT drag(FLOAT_POINT(60.0f, 40.0f));
    op.handleEvent(drag, &done);
    UP_EVENT up(FLOAT_POINT(60.0f, 40.0f));
    op.handleEvent(up, &done);
    LRCR_NO_ERROR();
    BBOX limit;
    op.viewLimitBBox(limit);
    ASSERT_EQ(limit, BBOX(20, 40, 99, 79));
    // The op performs within its limit box and gives the picture's own box
    // back afterwards, also when performing fails: a new op captures the
    // pixels under the selected region, and none is selected.
    picture->setReplayBBox(BBOX(1, 2, 30, 40));
    op._perform();
    // The failure is part of the test: it proves that the path which has to restore the box after
    // an error was the one taken.
    EXPECT_TRUE(errorPending());
    resetErrorState();
    BBOX replay;
    picture->viewReplayBBox(&replay);
    EXPECT_EQ(replay, BBOX(1, 2, 30, 40));
}

// The notices reach the right tool only if each brush has a defining op of the matching kind. Two
// ops of one class must get the same object, while the full and the low-resolution class get one
// each.
TEST(LowResCloneRevealOwners, EachClassSharesOneDefiningOpThatHearsItsNotices)
{
    LOW_RES_CLONE_OP a, b;
    LOW_RES_REVEAL_OP r;
    CLONE_OP clone;
    REVEAL_OP reveal;
    ASSERT_NE(a.viewAltOp(), nullptr);
    EXPECT_EQ(a.viewAltOp(), b.viewAltOp());
    EXPECT_EQ(a.viewAltOp()->viewKind(), DEFINE_CLONE_SRC_OP_KIND);
    EXPECT_EQ(r.viewAltOp()->viewKind(), DEFINE_REVEAL_SRC_TGT_OP_KIND);
    EXPECT_EQ(clone.viewAltOp()->viewKind(), DEFINE_CLONE_SRC_OP_KIND);
    EXPECT_EQ(reveal.viewAltOp()->viewKind(), DEFINE_REVEAL_SRC_TGT_OP_KIND);
    // One per class: the full and the low-resolution clone do not share.
    EXPECT_NE(a.viewAltOp(), clone.viewAltOp());
    EXPECT_NE(r.viewAltOp(), reveal.viewAltOp());
    // The tool switcher reaches the editor-closing notice through the
    // interface it knows.
    EXPECT_NE(dynamic_cast<TOOL_EDITOR_USER *>(static_cast<BRED_OP *>(&a)), nullptr);
    EXPECT_NE(dynamic_cast<TOOL_EDITOR_USER *>(static_cast<BRED_OP *>(&r)), nullptr);
}

// The row is installed before constructAll, which makes the ops from the rows. The kind of the op
// and the kind written in the row are compared because they are stated in two places and must
// agree.
TEST(LowResRevealRow, TheRowMakesALowResolutionReveal)
{
    resetErrorState();
    installLowResRevealRow();
    OP_PROTOTYPES::constructAll();
    LRCR_NO_ERROR();
    BRED_OP *row = OP_PROTOTYPES::viewOp(LOW_RES_REVEAL_PROTO_ROW);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(dynamic_cast<LOW_RES_REVEAL_OP *>(row), nullptr);
    EXPECT_EQ(row->viewKind(), OP_PROTOTYPES::viewRow(LOW_RES_REVEAL_PROTO_ROW)->kind);
    EXPECT_EQ(OP_PROTOTYPES::viewRow(LOW_RES_REVEAL_PROTO_ROW)->type, LOW_RES_REVEAL_OP_TYPE);
    // The prototype belongs to the table, so the test does not delete it, and the pointer must not
    // be used after this call.
    OP_PROTOTYPES::destroyAll();
}

} // namespace
