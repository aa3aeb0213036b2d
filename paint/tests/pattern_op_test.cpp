// The pattern fill: the tile each mirror mode paints with, where its
// pattern comes from and what survives a change of the session's pattern,
// copies, and the stored record with its damaged forms.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "paint/pattern_op.h"
#include "paint/tests/paint_test_host.h"
#include "picture/tests/picture_render_fixture.h"
#include "pixels/raster.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace paint_test {

namespace {

using render_test::PIXEL4;

class OPEN_PATTERN_OP : public PATTERN_OP {
public:
    OPEN_PATTERN_OP() : PATTERN_OP(PATTERN_OP::newArgs()) {}
    using PATTERN_OP::putInterp;
    using PATTERN_OP::putShape;
};

// An opaque pattern whose every pixel tells where it is.
PIXEL4 patternAt(int32_t x, int32_t y) { return {255, uint8_t(10 + x * 7), uint8_t(20 + y * 11), uint8_t(x * y)}; }

PIXEL4 storePixel(PIX_STORE *store, int32_t x, int32_t y)
{
    PIXEL4 p{};
    store->fillPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), reinterpret_cast<char *>(p.data()), TRUE);
    return p;
}

void storeSize(PIX_STORE *store, int32_t *w, int32_t *h)
{
    BBOX box;
    store->viewBBox(box);
    *w = box.right - box.left + 1;
    *h = box.bottom - box.top + 1;
}

class PATTERN_TEST_HOST : public TEST_PAINT_HOST {
public:
    PIX_STORE *viewCurrentPattern() override { return current; }
    PIX_STORE *current = nullptr;
};

class PatternOp : public render_test::RenderTest {
protected:
    void SetUp() override
    {
        render_test::RenderTest::SetUp();
        if (HasFatalFailure()) return;
        pattern = makePattern(10, 8, patternAt);
    }
    void TearDown() override
    {
        pattern.reset();
        render_test::RenderTest::TearDown();
    }
    template <class F>
    static std::unique_ptr<MEMORY_TEST_STORE> makePattern(int32_t w, int32_t h, F at)
    {
        auto store = std::make_unique<MEMORY_TEST_STORE>();
        store->createWithBackground(uint32_t(w), uint32_t(h), OTYPE_RGBA, 72.0f, nullptr, 32, 32, 1, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) setPixel(store.get(), x, y, at(x, y));
        store->commit();
        return store;
    }
    // Fills the whole picture with the op.
    void replayOver(OPEN_PATTERN_OP &op)
    {
        op.setSCPixelType(OTYPE_RGBA);
        const uint8_t replace[4] = {1, 0, 0, 0xFF};
        op.setReplaceBytes(replace);
        render_test::RECT_INTERP interp(BBOX(0, 0, render_test::SIDE - 1, render_test::SIDE - 1));
        PIC_TEST_SHAPE shape(FLOAT_BBOX(0, 0, render_test::SIDE - 1, render_test::SIDE - 1));
        op.putShape(&shape, false);
        op.putInterp(&interp, false);
        op.replayOn(picture);
        op.putInterp(nullptr, false);
        op.putShape(nullptr, false);
    }
    PATTERN_TEST_HOST host;
    std::unique_ptr<MEMORY_TEST_STORE> pattern;
};

// Each mode paints with its own tile, repeated from the picture's corner;
// every copy beyond the first mirrors the one before it.
TEST_F(PatternOp, EachMirrorModePaintsItsTile)
{
    const struct {
        int32_t mode, w, h;
    } cases[] = {{0, 10, 8}, {1, 10, 16}, {2, 20, 8}, {3, 20, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        OPEN_PATTERN_OP op;
        op.setMirrorMode(c.mode);
        op.ChangePattern(pattern.get());
        const render_test::IMAGE before = image(target);
        replayOver(op);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(op.viewOrientedPattern(), nullptr);
        int32_t w = 0, h = 0;
        storeSize(op.viewOrientedPattern(), &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        expectImage(before, [&](int32_t x, int32_t y, const PIXEL4 &was) {
            const int32_t tx = x % c.w, ty = y % c.h;
            return towards(was, patternAt(tx < 10 ? tx : 19 - tx, ty < 8 ? ty : 15 - ty), 1.0);
        });
    }
}

TEST_F(PatternOp, AnUnknownMirrorModeIsRefusedAndNoPatternPaintsNothing)
{
    OPEN_PATTERN_OP op;
    for (int32_t mode : {-1, 4, 1000}) {
        op.setMirrorMode(2);
        op.setMirrorMode(mode);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << mode;
        resetErrorState();
        EXPECT_EQ(op.viewMirrorMode(), 2);
    }
    // No pattern given and none current: the picture is left as it was.
    const render_test::IMAGE before = image(target);
    replayOver(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op.viewPattern(), nullptr);
    EXPECT_EQ(op.viewOrientedPattern(), nullptr);
    expectImage(before, [&](int32_t, int32_t, const PIXEL4 &was) { return same(was); });
}

// The op's pattern is a copy: the session's pattern can change or go
// without reaching it.  A stroke re-takes the session's pattern unless the
// op was told to keep its own.
TEST_F(PatternOp, ThePatternIsACopyTakenFromTheSessionOrGiven)
{
    host.current = pattern.get();
    OPEN_PATTERN_OP op;
    op.ChangePattern(nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(op.viewPattern(), nullptr);
    EXPECT_NE(static_cast<PIX_STORE *>(op.viewPattern()), pattern.get());
    setPixel(pattern.get(), 3, 2, {255, 1, 2, 3});
    pattern->commit();
    EXPECT_EQ(storePixel(op.viewPattern(), 3, 2), patternAt(3, 2));
    int32_t w = 0, h = 0;
    storeSize(op.viewPattern(), &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 8);

    auto other = makePattern(4, 3, [](int32_t, int32_t) { return PIXEL4{255, 9, 9, 9}; });
    const struct {
        bool useCurrent;
        int32_t wantW;
    } cases[] = {{true, 10}, {false, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.useCurrent);
        op.setUseCurrentPattern(c.useCurrent ? TRUE : FALSE);
        op.ChangePattern(other.get());
        op._acqData();
        op._releaseData();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(op.viewPattern(), nullptr);
        storeSize(op.viewPattern(), &w, &h);
        EXPECT_EQ(w, c.wantW);
    }
}

// A copy that fails leaves the op without a pattern and its other parts,
// the build-up effect among them, as they were.
TEST_F(PatternOp, AFailedChangeDropsOnlyThePattern)
{
    OPEN_PATTERN_OP op;
    op.setUseCurrentPattern(FALSE);
    op.setDarken(TRUE);
    op._acqData();
    ASSERT_EQ(op.viewBuildUpEffect(), &host.buildUp);
    op.ChangePattern(pattern.get());
    ASSERT_NE(op.viewPattern(), nullptr);
    pattern->failPageOpAfter = 0;
    op.ChangePattern(pattern.get());
    EXPECT_TRUE(errorPending());
    resetErrorState();
    pattern->failPageOpAfter = -1;
    EXPECT_EQ(op.viewPattern(), nullptr);
    EXPECT_EQ(op.viewBuildUpEffect(), &host.buildUp);
    op._releaseData();
}

TEST_F(PatternOp, CopiesCarryTheirOwnPatternAndOnlyIntoPatternOps)
{
    PATTERN_OP op(PATTERN_OP::newArgs());
    op.setMirrorMode(3);
    op.ChangePattern(pattern.get());
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    std::unique_ptr<BRED_OP> copy_owner(made);
    auto *copy = dynamic_cast<PATTERN_OP *>(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isRecorded());
    EXPECT_EQ(copy->viewMirrorMode(), 3);
    ASSERT_NE(copy->viewPattern(), nullptr);
    EXPECT_NE(copy->viewPattern(), op.viewPattern());
    EXPECT_EQ(storePixel(copy->viewPattern(), 9, 7), patternAt(9, 7));
    EXPECT_TRUE(op.isEquivalent(copy));
    EXPECT_FALSE(op.isEquivalent(nullptr));
    copy->setMirrorMode(1);
    EXPECT_FALSE(op.isEquivalent(copy));

    // From an op without a pattern the target loses its own.
    PATTERN_OP empty(PATTERN_OP::newArgs());
    empty._copyTo(copy);
    EXPECT_EQ(copy->viewPattern(), nullptr);
    EXPECT_EQ(copy->viewMirrorMode(), 0);
    // A paint op of another class is left alone.
    PAINT_OP plain(PAINT_OP::newArgs());
    plain.setOpacity(0.25f);
    op._copyTo(&plain);
    float opacity = 0.0f;
    plain.viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.25f);
    EXPECT_EQ(op.viewKind(), PATTERN_OP_KIND);
}

TEST_F(PatternOp, TheRecordReadsBackAndADamagedOneIsRefused)
{
    const struct {
        const char *name;
        int32_t bodyBytes;  // of the layout, 0 for the current one
        int32_t mode;       // written over body offset 204, -2 for none
        bool slotToOp;      // slot 7 names the op itself
        bool refused;
        int32_t wantMode;
    } cases[] = {{"as written", 0, -2, false, false, 2},
                 {"older layout ending at 204 reads as unchanged", 204, -2, false, false, 0},
                 {"mirror mode 4", 0, 4, false, true, 0},
                 {"mirror mode -1", 0, -1, false, true, 0},
                 {"pattern slot holds an op", 0, -2, true, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        if (c.bodyBytes != 0) useLayoutBodies(file, {{PATTERN_OP_TYPE, c.bodyBytes}});
        PATTERN_OP op(PATTERN_OP::newArgs());
        op.setMirrorMode(2);
        op.ChangePattern(pattern.get());
        BRED_OP *made = nullptr;
        op.duplicate(nullptr, &made, nullptr);
        auto *copy = dynamic_cast<PATTERN_OP *>(made);
        ASSERT_NE(copy, nullptr);
        file.storeObject(copy);
        file.storeObject(copy->viewPattern());
        const int32_t id = copy->viewObjectId();
        const int32_t raster_id = copy->viewPattern()->viewObjectId();
        file.unloadObjects();
        auto &stored = file.entities[id];
        ASSERT_EQ(stored.classNumber, PATTERN_OP_TYPE);
        ASSERT_EQ(stored.size, PATTERN_OP_BODY_BYTES - 4);
        ASSERT_EQ(stored.refs.size(), size_t(PATTERN_OP_REF_SLOTS));
        EXPECT_EQ(getInt32(stored.data.data(), PATTERN_MIRROR_OFFSET - 4), 2);
        EXPECT_EQ(stored.refs[6], raster_id);
        if (c.bodyBytes != 0) {
            stored.data.resize(size_t(c.bodyBytes - 4));
            stored.size = c.bodyBytes - 4;
        }
        if (c.mode != -2) putInt32(stored.data.data(), PATTERN_MIRROR_OFFSET - 4, c.mode);
        if (c.slotToOp) stored.refs[6] = id;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<PATTERN_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewMirrorMode(), c.wantMode);
        ASSERT_NE(back->viewPattern(), nullptr);
        EXPECT_TRUE(back->isRecorded());
    }
}

}  // namespace

}  // namespace paint_test
