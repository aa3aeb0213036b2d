// Low-resolution ops inside the graphics beneath another one: the inner
// one is rebuilt at full resolution first, so that the outer one is rebuilt
// from what the inner one paints at full resolution; and copies of an op
// that shows the picture's own graphic list never free that list.
#include "transforms/low_res_raster_op.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/listed_members.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/pattern_op.h"
#include "picture/objects/picture_lists.h"
#include "pixels/simple_raster.h"
#include "transforms/low_res_pattern_op.h"
#include "transforms/tests/transform_ops_fixture.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace low_res_offsets {
namespace {

constexpr int32_t LRN_W = 64;
constexpr int32_t LRN_H = 48;

// A 12 x 6 pattern of distinct pixels, so that any shift or scale shows.
SIMPLE_RASTER *lrnPattern()
{
    auto *store = new SIMPLE_RASTER(nullptr);
    store->createWithBackground(12, 6, OTYPE_RGBA, 72.0f, nullptr, 16, 16, 1, 0);
    std::vector<uint8_t> pixels(12 * 6 * 4);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            uint8_t *p = &pixels[size_t(y * 12 + x) * 4];
            p[0] = 255;
            p[1] = uint8_t(20 * x);
            p[2] = uint8_t(40 * y);
            p[3] = uint8_t(3 * x + 50 * y);
        }
    store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, 11, 5), -2);
    return store;
}

std::vector<uint8_t> lrnPixelsOf(PIX_STORE *store, const BBOX &box)
{
    std::vector<uint8_t> out(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4);
    store->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(out.data()), TRUE);
    return out;
}

RECTANGLE *lrnRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs());
}

// The ordinary op an outer rebuild hands back.
class LRN_FULL_OP : public RASTER_OP {
public:
    LRN_FULL_OP() : RASTER_OP(newPersArgs(5, RASTER_OP_BODY_END, RASTER_OP_REF_BYTES)) {}
};

// An outer low-resolution op that keeps the pixels of the full-resolution
// store it is rebuilt from.
class LRN_OUTER_OP : public LOW_RES_RASTER_OP {
public:
    LRN_OUTER_OP() : LOW_RES_RASTER_OP(newPersArgs(155, LOW_RES_RASTER_OP_BODY_END, LOW_RES_RASTER_OP_REF_BYTES)) {}
    void _remap(PICTURE *, PIX_STORE *store, BRED_OP **result_ptr) override
    {
        ++remaps;
        beneath = lrnPixelsOf(store, BBOX(0, 0, LRN_W - 1, LRN_H - 1));
        *result_ptr = new LRN_FULL_OP();
    }
    // The op takes the list as graphics of its own.
    void ownGraphics(GRAPHIC_LIST *list)
    {
        setRef(low_res_slots::LR_GRAPHICS_SLOT, list);
        body[LR_GRAPHICS_OWNED] = 1;
    }
    int32_t remaps = 0;
    std::vector<uint8_t> beneath;
};

class LowResNested : public TransformPictureTest {
protected:
    LowResNested() : TransformPictureTest(LRN_W, LRN_H, "lrnested.tsy") {}
    void SetUp() override
    {
        TransformPictureTest::SetUp();
        pattern.reset(lrnPattern());
        mgr = picture->viewOwnRasterMgr();
    }
    void TearDown() override
    {
        // The pattern's pages belong to the session's cache: it goes first.
        pattern.reset();
        TransformPictureTest::TearDown();
    }
    // A lens on the rectangle recording a copy of the op.
    LENS *lensRecording(const BBOX &box, BRED_OP *op)
    {
        REGION *region = new REGION(lrnRectangle(box.left, box.top, box.right, box.bottom), REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        BRED_OP *copy = nullptr;
        if (lens != nullptr) lens->recordOp(op, mgr, &copy);
        return lens;
    }
    // What the picture shows at full resolution with only this graphic.
    std::vector<uint8_t> renderedWith(GRAPHIC *graphic)
    {
        auto *list = new GRAPHIC_LIST(GRAPHIC_LIST::newArgs());
        list->addAtEnd(graphic);
        PIX_STORE *store = nullptr;
        picture->replayOnCurrent(list, BBOX(0, 0, LRN_W - 1, LRN_H - 1), &store);
        std::vector<uint8_t> pixels;
        if (!errorPending() && store != nullptr) pixels = lrnPixelsOf(store, BBOX(0, 0, LRN_W - 1, LRN_H - 1));
        delete list;
        return pixels;
    }

    std::unique_ptr<SIMPLE_RASTER> pattern;
    OP_RASTER_MGR *mgr = nullptr;
    FILL_INTERP fill{FILL_INTERP::newArgs()};
};

} // namespace

// The outer op either shows the picture's own graphics (the inner op is
// rebuilt where it stands, in the picture's lens) or owns copies of them
// (the copies are scaled up with it, the inner op among them).  Either
// way the outer op is rebuilt from the pixels that a plain full-resolution
// pattern fill in the inner op's place paints.
TEST_F(LowResNested, TheInnerOpIsRebuiltFirstAndPaintsWhatTheOuterOpIsRebuiltFrom)
{
    const struct {
        const char *name;
        bool owned;
        int32_t factor;
    } cases[] = {{"the picture's own graphics", false, 1}, {"copies scaled up", true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        const BBOX low(6, 5, 21, 13);
        const BBOX full(low.top * c.factor, low.left * c.factor, low.right * c.factor, low.bottom * c.factor);
        // The inner op, recorded in a lens of the picture.
        LOW_RES_PATTERN_OP inner(LOW_RES_PATTERN_OP::newArgs());
        inner.setOwnShape(lrnRectangle(low.left, low.top, low.right, low.bottom));
        inner.setParts(nullptr, &fill);
        inner.setOpacity(1.0f);
        PIX_STORE *inner_pattern = nullptr;
        pattern->duplicate(mgr, &inner_pattern);
        inner.setPatternStore(inner_pattern);
        LENS *lens = lensRecording(low, &inner);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];

        auto outer = std::make_unique<LRN_OUTER_OP>();
        GRAPHIC *holder = lens;
        if (c.owned) {
            GRAPHIC *copy = nullptr;
            lens->duplicate(mgr, &copy);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            auto *list = new GRAPHIC_LIST(GRAPHIC_LIST::newArgs());
            list->addAtEnd(copy);
            outer->ownGraphics(list);
            holder = copy;
        } else {
            outer->takeGraphicsOf(picture.get());
        }
        ASSERT_TRUE(listedMembers<BRED_OP>(holder->viewOpList()).front()->isLowResOp());
        BRED_OP *replacement = nullptr;
        outer->scaleAt(picture.get(), mgr, BBOX(0, 0, LRN_W - 1, LRN_H - 1), float(c.factor), float(c.factor),
                       LONG_POINT(0, 0), &replacement);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        std::unique_ptr<BRED_OP> owned_replacement(replacement);
        EXPECT_NE(dynamic_cast<LRN_FULL_OP *>(replacement), nullptr);
        EXPECT_EQ(outer->remaps, 1);
        // A plain full-resolution fill with the same pattern over the same
        // area, in a lens of its own.
        PATTERN_OP plain(PATTERN_OP::newArgs());
        plain.setUseCurrentPattern(FALSE);
        plain.ChangePattern(pattern.get());
        GEOM_COMP *plain_shape = lrnRectangle(full.left, full.top, full.right, full.bottom);
        plain.setParts(plain_shape, &fill);
        delete plain_shape;
        plain.setOpacity(1.0f);
        LENS *plain_lens = lensRecording(full, &plain);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<uint8_t> expected = renderedWith(plain_lens);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        ASSERT_FALSE(expected.empty());
        // The fill shows at all: the pixels beneath are not the white picture.
        EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0xFF));
        EXPECT_TRUE(outer->beneath == expected);
        // The inner op's place holds its full-resolution form.
        std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(holder->viewOpList());
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_FALSE(ops[0]->isLowResOp());
        EXPECT_NE(dynamic_cast<PATTERN_OP *>(ops[0]), nullptr);
        outer.reset();
        picture->clearSelection(FALSE);
    }
}

// An op showing the picture's own graphic list, copied: on an offline
// copy with one raster manager the copy shares the graphics in a list of
// its own; otherwise it owns copies of them.  Deleting the copies, the
// copy of a copy and the op itself never frees the picture's list or its
// graphics.
TEST_F(LowResNested, CopiesOfAnOpShowingThePicturesGraphicsNeverFreeThem)
{
    const struct {
        const char *name;
        bool offline;
        bool shared;
    } cases[] = {{"full-resolution picture", false, false}, {"offline copy", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        if (c.offline) picture->markOfflineCopy(2, picture.get());
        ASSERT_EQ(picture->isOfflineCopy() != FALSE, c.offline);
        LENS *lens = selectedLens(4, 4, 20, 20);
        GRAPHIC_LIST *own = nullptr;
        picture->_viewGraphicList(&own);
        ASSERT_NE(own, nullptr);
        const int32_t count = own->viewCount();
        auto *op = new LOW_RES_PATTERN_OP(LOW_RES_PATTERN_OP::newArgs());
        op->setRecorded(TRUE);
        op->takeGraphicsOf(picture.get());
        ASSERT_EQ(op->viewGraphics(), own);

        BRED_OP *first_op = nullptr;
        op->duplicate(nullptr, &first_op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        auto *first = dynamic_cast<LOW_RES_PATTERN_OP *>(first_op);
        ASSERT_NE(first, nullptr);
        // A list of its own in every case.
        ASSERT_NE(first->viewGraphics(), nullptr);
        EXPECT_NE(first->viewGraphics(), own);
        ASSERT_EQ(first->viewGraphics()->viewCount(), count);
        EXPECT_EQ(first->areGraphicsOwned() == FALSE, c.shared);
        const std::vector<GRAPHIC *> held = listedMembers<GRAPHIC>(first->viewGraphics());
        const bool holds_lens = std::find(held.begin(), held.end(), static_cast<GRAPHIC *>(lens)) != held.end();
        EXPECT_EQ(holds_lens, c.shared);

        BRED_OP *second_op = nullptr;
        first->duplicate(nullptr, &second_op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        auto *second = dynamic_cast<LOW_RES_PATTERN_OP *>(second_op);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(second->viewGraphics()->viewCount(), count);

        delete first_op;
        delete op;
        // The picture's list and lens are whole; the second copy's graphics
        // still answer.
        GRAPHIC_LIST *after = nullptr;
        picture->_viewGraphicList(&after);
        EXPECT_EQ(after, own);
        EXPECT_EQ(own->viewCount(), count);
        EXPECT_NE(lens->viewRegion(), nullptr);
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(second->viewGraphics())) EXPECT_NE(graphic->viewRegion(), nullptr);
        delete second_op;
        EXPECT_EQ(own->viewCount(), count);
        EXPECT_NE(lens->viewRegion(), nullptr);
    }
}

}  // namespace low_res_offsets
