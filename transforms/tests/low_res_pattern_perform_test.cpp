// The low-resolution pattern fill performed by the user on an offline copy:
// the pattern reduced by the offline factor and repeated over the area, the
// area from the selected region (grown by half its softness) or the whole
// picture, the refusals that change nothing, a text region, and what the
// recorded copy replays and rebuilds at full resolution.
#include "transforms/low_res_pattern_op.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/listed_members.h"
#include "geometry/border_interp.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "paint/fill_interp.h"
#include "paint/pattern_op.h"
#include "paint/session_gi_op_host.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "pixels/raster.h"
#include "pixels/scratch_manager.h"
#include "pixels/simple_raster.h"
#include "transforms/tests/transform_ops_fixture.h"

namespace {

using LRP_PIXEL = std::array<uint8_t, 4>;

constexpr int32_t LRP_FACTOR = 4;
constexpr int32_t LRP_PATTERN_W = 16;
constexpr int32_t LRP_PATTERN_H = 8;

// The pattern is 4 x 2 blocks of 4 x 4 pixels, each block one colour, so
// that reduced by 4 it is exactly one pixel a block, whichever pixel of a
// block the reduction samples.
LRP_PIXEL lrpBlock(int32_t bx, int32_t by)
{
    return LRP_PIXEL{255, uint8_t(10 + 40 * bx), uint8_t(20 + 100 * by), 7};
}

SIMPLE_RASTER *lrpBlockPattern()
{
    auto *store = new SIMPLE_RASTER(nullptr);
    store->createWithBackground(LRP_PATTERN_W, LRP_PATTERN_H, OTYPE_RGBA, 72.0f, nullptr, 16, 16, 1, 0);
    std::vector<uint8_t> pixels(size_t(LRP_PATTERN_W) * LRP_PATTERN_H * 4);
    for (int32_t y = 0; y < LRP_PATTERN_H; ++y)
        for (int32_t x = 0; x < LRP_PATTERN_W; ++x) {
            const LRP_PIXEL p = lrpBlock(x / LRP_FACTOR, y / LRP_FACTOR);
            std::copy(p.begin(), p.end(), pixels.begin() + std::ptrdiff_t((y * LRP_PATTERN_W + x) * 4));
        }
    store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, LRP_PATTERN_W - 1, LRP_PATTERN_H - 1),
                          -2);
    return store;
}

LRP_PIXEL lrpPixelAt(PIX_STORE *store, int32_t x, int32_t y)
{
    LRP_PIXEL p{};
    store->fillPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), reinterpret_cast<char *>(p.data()), TRUE);
    return p;
}

std::vector<uint8_t> lrpPixelsOf(PIX_STORE *store, const BBOX &box)
{
    std::vector<uint8_t> out(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4);
    store->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(out.data()), TRUE);
    return out;
}

BBOX lrpBoxOf(GEOM_COMP *shape)
{
    BBOX box;
    shape->viewBBox(box);
    return box;
}

// The op with the settings a test needs at hand.
class LRP_PROBE : public LOW_RES_PATTERN_OP {
public:
    LRP_PROBE() : LOW_RES_PATTERN_OP(LOW_RES_PATTERN_OP::newArgs()) {}
    void setMaskOut(bool on) { body[gi_op_offsets::REGION_LAYER_FLAG] = on ? 1 : 0; }
};

class LowResPatternPerform : public TransformPictureTest {
protected:
    LowResPatternPerform() : TransformPictureTest(64, 48, "lrpattern.tsy") {}
    void SetUp() override
    {
        TransformPictureTest::SetUp();
        painting = std::make_unique<SESSION_GI_OP_HOST>(session.get());
        savedHost = GRAPHIST_GI_OP_HOST::current();
        painting->install();
        savedOpHost = BRED_OP_HOST::current();
        opHost.picture = picture.get();
        BRED_OP_HOST::install(&opHost);
        pattern.reset(lrpBlockPattern());
        session->setCurrentPattern(pattern.get());
        picture->resetReplayBBox();
        picture->viewRenderPixStore(&rendered);
        ASSERT_NE(rendered, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        session->setCurrentPattern(nullptr);
        GRAPHIST_GI_OP_HOST::install(savedHost);
        BRED_OP_HOST::install(savedOpHost);
        painting.reset();
        // The pattern's pages belong to the session's cache: it goes first.
        pattern.reset();
        TransformPictureTest::TearDown();
    }
    void makeOffline(int32_t factor = LRP_FACTOR)
    {
        picture->markOfflineCopy(factor, picture.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // The op performed as the user performs it, without the recording.
    void performDirectly(LRP_PROBE &op, GEOM_INTERP *interp = nullptr)
    {
        op.setParts(nullptr, interp != nullptr ? interp : &fill);
        op._perform();
    }
    // The region mask opens the whole picture, so that a recorded copy's
    // replay shows its raster (the region layer is not what is under test).
    void openRegionMask()
    {
        PIX_STORE *mask = nullptr;
        picture->viewRegMaskPixStore(&mask, FALSE);
        ASSERT_NE(mask, nullptr);
        std::vector<char> full(size_t(64) * 48, char(0xFF));
        mask->setPixelBuffer(full.data(), BBOX(0, 0, 63, 47), -2);
    }
    Boolean isScratch(PIX_STORE *store) { return session->viewScratchManager()->isListed(store); }
    size_t scratchCount()
    {
        SCRATCH_MANAGER *manager = session->viewScratchManager();
        return manager->viewTmpStoreCount() + manager->viewSimpleStoreCount();
    }
    // Whether every pixel of the box shows the reduced pattern repeated from
    // the corner.
    ::testing::AssertionResult showsReducedRepeat(PIX_STORE *store, const BBOX &box, const LONG_POINT &corner)
    {
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x) {
                const LRP_PIXEL want = lrpBlock((x - corner.x) % 4, (y - corner.y) % 2);
                const LRP_PIXEL got = lrpPixelAt(store, x, y);
                if (got != want)
                    return ::testing::AssertionFailure()
                           << "at " << x << "," << y << ": " << int(got[1]) << "," << int(got[2]) << " wanted "
                           << int(want[1]) << "," << int(want[2]);
            }
        return ::testing::AssertionSuccess();
    }
    static ::testing::AssertionResult isTheFullPattern(PIX_STORE *store)
    {
        if (store == nullptr) return ::testing::AssertionFailure() << "no pattern";
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        if (w != uint32_t(LRP_PATTERN_W) || h != uint32_t(LRP_PATTERN_H))
            return ::testing::AssertionFailure() << "size " << w << " x " << h;
        std::unique_ptr<SIMPLE_RASTER> want(lrpBlockPattern());
        const BBOX all(0, 0, LRP_PATTERN_W - 1, LRP_PATTERN_H - 1);
        if (lrpPixelsOf(store, all) != lrpPixelsOf(want.get(), all))
            return ::testing::AssertionFailure() << "other pixels";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<SESSION_GI_OP_HOST> painting;
    GRAPHIST_GI_OP_HOST *savedHost = nullptr;
    paint_test::PICTURE_OP_TEST_HOST opHost;
    BRED_OP_HOST *savedOpHost = nullptr;
    std::unique_ptr<SIMPLE_RASTER> pattern;
    FILL_INTERP fill{FILL_INTERP::newArgs()};
    PIX_STORE *rendered = nullptr;
};

} // namespace

TEST_F(LowResPatternPerform, TheFillRepeatsThePatternReducedByTheOfflineFactor)
{
    makeOffline();
    LENS *lens = selectedLens(8, 8, 40, 32);
    ASSERT_NO_FATAL_FAILURE(openRegionMask());
    LRP_PROBE op;
    op.setOpacity(1.0f);
    session->performOp(&op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    // The area is the lens's outline, now a bit mask.
    GEOM_COMP *outline = lens->viewRegion()->viewShape();
    ASSERT_NE(dynamic_cast<PIX_MAP *>(outline), nullptr);
    ASSERT_NE(op.viewPlacedShape(), nullptr);
    const BBOX area = lrpBoxOf(op.viewPlacedShape());
    EXPECT_EQ(area, lrpBoxOf(outline));
    // The raster is the area's box filled with the quarter-size pattern.
    ASSERT_NE(op.viewRaster(), nullptr);
    uint32_t w = 0, h = 0;
    op.viewRaster()->viewSize(&w, &h);
    EXPECT_EQ(int64_t(w), int64_t(area.right) - area.left + 1);
    EXPECT_EQ(int64_t(h), int64_t(area.bottom) - area.top + 1);
    EXPECT_TRUE(showsReducedRepeat(op.viewRaster(), BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), LONG_POINT(0, 0)));
    // The picture shows it inside the lens (its edges aside), repeated from
    // the area's corner.
    EXPECT_TRUE(showsReducedRepeat(rendered, BBOX(10, 10, 38, 30), LONG_POINT(area.left, area.top)));
    // Outside the lens the picture is untouched.
    EXPECT_EQ(lrpPixelAt(rendered, 2, 2), (LRP_PIXEL{255, 255, 255, 255}));
    // The op keeps the pattern at full scale; the reduced copy is given back
    // and the raster is the op's alone.
    EXPECT_TRUE(isTheFullPattern(op.viewPatternStore()));
    EXPECT_NE(op.viewPatternStore(), pattern.get());
    EXPECT_FALSE(isScratch(op.viewRaster()));
    EXPECT_FALSE(isScratch(op.viewPatternStore()));
    // The lens records a copy that owns a raster of its own.
    std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(lens->viewOpList());
    ASSERT_EQ(ops.size(), 1u);
    auto *copy = dynamic_cast<LOW_RES_PATTERN_OP *>(ops[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isRecorded());
    ASSERT_NE(copy->viewRaster(), nullptr);
    EXPECT_NE(copy->viewRaster(), op.viewRaster());
    EXPECT_TRUE(isTheFullPattern(copy->viewPatternStore()));
}

TEST_F(LowResPatternPerform, TheAreaGrowsByHalfTheSoftness)
{
    makeOffline();
    const struct {
        int32_t softness;
        int32_t grow;
    } cases[] = {{0, 0}, {1, 0}, {7, 3}, {8, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.softness);
        picture->clearSelection(FALSE);
        LENS *lens = selectedLens(16, 12, 40, 30);
        lens->viewRegion()->setStoredSoftness(c.softness);
        LRP_PROBE op;
        op.setOpacity(1.0f);
        performDirectly(op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        auto *outline = dynamic_cast<PIX_MAP *>(lens->viewRegion()->viewShape());
        ASSERT_NE(outline, nullptr);
        const BBOX region_box = lrpBoxOf(outline);
        ASSERT_NE(op.viewPlacedShape(), nullptr);
        EXPECT_EQ(lrpBoxOf(op.viewPlacedShape()), BBOX(region_box.top - c.grow, region_box.left - c.grow,
                                                       region_box.right + c.grow, region_box.bottom + c.grow));
        // The raster covers the grown area.
        uint32_t w = 0, h = 0;
        op.viewRaster()->viewSize(&w, &h);
        EXPECT_EQ(int64_t(w), int64_t(region_box.right) - region_box.left + 1 + 2 * c.grow);
    }
}

TEST_F(LowResPatternPerform, AFreeRegionIsFilledAndKeepsTheBitMask)
{
    makeOffline();
    RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(12, 10), FLOAT_POINT(44, 36));
    auto region = std::make_unique<REGION>(outline, REGION::newArgs());
    region->setStoredSoftness(4);
    selection()->setRegion(region.get(), FALSE);
    LRP_PROBE op;
    op.setOpacity(1.0f);
    const size_t scratch = scratchCount();
    performDirectly(op);
    const bool failed = errorPending();
    const std::string message = failed ? errorMessage[errorLevel] : "";
    resetErrorState();
    selection()->removeRegion(region.get(), FALSE);
    ASSERT_FALSE(failed) << message;
    EXPECT_EQ(scratchCount(), scratch);
    auto *map = dynamic_cast<PIX_MAP *>(region->viewShape());
    ASSERT_NE(map, nullptr);
    const BBOX region_box = lrpBoxOf(map);
    const BBOX area = lrpBoxOf(op.viewPlacedShape());
    EXPECT_EQ(area, BBOX(region_box.top - 2, region_box.left - 2, region_box.right + 2, region_box.bottom + 2));
    EXPECT_TRUE(showsReducedRepeat(rendered, BBOX(14, 14, 40, 32), LONG_POINT(area.left, area.top)));
}

TEST_F(LowResPatternPerform, MaskOutFillsTheWholePicture)
{
    makeOffline();
    selectedLens(20, 20, 30, 30);
    LRP_PROBE op;
    op.setOpacity(1.0f);
    op.setMaskOut(true);
    const size_t scratch = scratchCount();
    performDirectly(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_EQ(scratchCount(), scratch);
    ASSERT_NE(op.viewPlacedShape(), nullptr);
    // The area covers the picture from its corner.
    const BBOX area = lrpBoxOf(op.viewPlacedShape());
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_GE(area.right, 63);
    EXPECT_GE(area.bottom, 47);
    // Far from the lens, in the corners, the pattern shows too.
    EXPECT_TRUE(showsReducedRepeat(rendered, BBOX(0, 0, 5, 3), LONG_POINT(0, 0)));
    EXPECT_TRUE(showsReducedRepeat(rendered, BBOX(44, 58, 63, 47), LONG_POINT(0, 0)));
}

TEST_F(LowResPatternPerform, ATextRegionIsToldAboutAndLosesItsText)
{
    makeOffline();
    LENS *lens = selectedLens(8, 8, 30, 30);
    REGION *region = lens->viewRegion();
    // Any object in the text slot is text to the region.
    region->setRef(5, new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)));
    ASSERT_TRUE(region->hasText());
    LRP_PROBE op;
    op.setOpacity(1.0f);
    performDirectly(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Text\nThe lens will be converted.\n", 0), 0u) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find("no longer be editable after this operation.\nOK\t"), std::string::npos);
    EXPECT_FALSE(region->hasText());
    EXPECT_NE(op.viewRaster(), nullptr);
}

// A recorded copy replays the raster it holds, whatever the session's
// pattern is now, and rebuilds itself at full resolution as a pattern fill
// with the full-scale pattern, its area and its settings.
TEST_F(LowResPatternPerform, TheRecordedCopyReplaysAndRebuildsAtFullResolution)
{
    makeOffline();
    selectedLens(8, 8, 40, 32);
    LRP_PROBE op;
    op.setOpacity(0.75f);
    performDirectly(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_TRUE(isTheFullPattern(op.viewPatternStore()));
    const BBOX area = lrpBoxOf(op.viewPlacedShape());
    BRED_OP *copy_op = nullptr;
    op.duplicate(picture->viewOwnRasterMgr(), &copy_op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::unique_ptr<BRED_OP> owned(copy_op);
    auto *copy = dynamic_cast<LOW_RES_PATTERN_OP *>(copy_op);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isRecorded());
    EXPECT_TRUE(isTheFullPattern(copy->viewPatternStore()));

    // Replayed with no pattern in the session: the copy paints its raster.
    ASSERT_NO_FATAL_FAILURE(openRegionMask());
    session->setCurrentPattern(nullptr);
    copy->setOpacity(1.0f);
    const std::vector<char> white(size_t(64) * 48 * 4, char(0xFF));
    rendered->setPixelBuffer(const_cast<char *>(white.data()), BBOX(0, 0, 63, 47), -2);
    copy->_perform();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_TRUE(showsReducedRepeat(rendered, BBOX(area.top + 2, area.left + 2, area.right - 2, area.bottom - 2),
                                   LONG_POINT(area.left, area.top)));
    copy->setOpacity(0.75f);

    // Scaled up by the offline factor it becomes a pattern fill.
    BRED_OP *replacement = nullptr;
    copy->scaleAt(picture.get(), picture->viewOwnRasterMgr(), BBOX(0, 0, 63, 47), 4.0f, 4.0f, LONG_POINT(0, 0),
                  &replacement);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    std::unique_ptr<BRED_OP> owned_full(replacement);
    auto *full = dynamic_cast<PATTERN_OP *>(replacement);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isRecorded());
    EXPECT_TRUE(isTheFullPattern(full->viewPattern()));
    EXPECT_EQ(full->viewMirrorMode(), 0);
    float opacity = 0.0f;
    full->viewOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 0.75f);
    GEOM_COMP *shape = nullptr;
    full->viewShape(&shape);
    ASSERT_NE(shape, nullptr);
    const BBOX scaled = lrpBoxOf(shape);
    EXPECT_EQ(scaled.left, area.left * 4);
    EXPECT_EQ(scaled.top, area.top * 4);
}

// Each refusal comes before anything changes: the op keeps its parts, the
// selection its outline, the picture its pixels, and no scratch store is
// left behind.
struct LRP_REFUSAL {
    const char *name;
    bool offline;
    bool border;
    std::function<void(SESSION *, PICTURE *)> setup;
    int32_t code;
};

class LowResPatternRefusal : public LowResPatternPerform, public ::testing::WithParamInterface<LRP_REFUSAL> {};

TEST_P(LowResPatternRefusal, ChangesNothing)
{
    const LRP_REFUSAL &c = GetParam();
    if (c.offline) {
        ASSERT_NO_FATAL_FAILURE(makeOffline());
    }
    LENS *lens = selectedLens(8, 8, 40, 32);
    GEOM_COMP *outline = lens->viewRegion()->viewShape();
    LRP_PROBE op;
    op.setOpacity(1.0f);
    auto *placed = new RECTANGLE(LONG_POINT(1, 1), LONG_POINT(5, 5), RECTANGLE::newArgs());
    op.setPlacedShape(placed);
    auto *raster = new SIMPLE_RASTER(nullptr);
    raster->createDefault(3, 3, OTYPE_RGBA, 0, 0);
    op.setRaster(raster);
    auto *kept = new SIMPLE_RASTER(nullptr);
    kept->createDefault(2, 2, OTYPE_RGBA, 0, 0);
    op.setPatternStore(kept);
    c.setup(session.get(), picture.get());
    SELECTION *sel = selection();
    const int32_t mode = sel->viewMode();
    const std::vector<uint8_t> before = lrpPixelsOf(rendered, BBOX(0, 0, 63, 47));
    const size_t scratch = scratchCount();
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    performDirectly(op, c.border ? static_cast<GEOM_INTERP *>(&border) : nullptr);
    EXPECT_EQ(errorPending() ? errorCode[errorLevel] : 0, c.code);
    resetErrorState();
    EXPECT_EQ(op.viewPlacedShape(), placed);
    EXPECT_EQ(op.viewRaster(), raster);
    EXPECT_EQ(op.viewPatternStore(), kept);
    EXPECT_EQ(sel->viewMode(), mode);
    EXPECT_EQ(lens->viewRegion()->viewShape(), outline);
    EXPECT_EQ(lrpPixelsOf(rendered, BBOX(0, 0, 63, 47)), before);
    EXPECT_EQ(scratchCount(), scratch);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LowResPatternRefusal,
    ::testing::Values(
        LRP_REFUSAL{"BorderInterpreter", true, true, [](SESSION *, PICTURE *) {}, ERR_LR_PATTERN_BORDER},
        LRP_REFUSAL{"NoPattern", true, false, [](SESSION *s, PICTURE *) { s->setCurrentPattern(nullptr); },
                    ERR_LR_PATTERN_NONE},
        LRP_REFUSAL{"NothingSelected", true, false, [](SESSION *, PICTURE *p) { p->clearSelection(FALSE); },
                    ERR_LR_PATTERN_SELECTION},
        // A picture that is no offline copy has no factor to reduce by.
        LRP_REFUSAL{"NotAnOfflineCopy", false, false, [](SESSION *, PICTURE *) {}, -3}),
    [](const ::testing::TestParamInfo<LRP_REFUSAL> &info) { return std::string(info.param.name); });
