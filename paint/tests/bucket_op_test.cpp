// The bucket fill: defaults, its record and the seed marker's, clicks that
// grow over a colour and paint it (inside the selection, or outside it in
// the region layer's mask-out mode), an empty grow painting nothing, who
// owns the fill colour, copies, moves, key frames and replays that grow
// again.
#include <gtest/gtest.h>

#include <memory>

#include "effects/tests/op_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/analytic_shape.h"
#include "geometry/constrained_str.h"
#include "geometry/shape_events.h"
#include "masks/pix_map.h"
#include "paint/bucket_op.h"
#include "paint/color_spread_op.h"
#include "paint/tests/spread_fill_fixtures.h"
#include "picture/op_bases/attenuator.h"
#include "picture/render_layers/region_layer.h"
#include "tools/color_dist_filt.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace bucket_offsets {

namespace {

const std::vector<int> GREY = {255, 102, 102, 102};
// Blue at the Brushes panel's opacity 0.5 over grey 102.
const std::vector<int> HALF_BLUE = {255, 52, 52, 178};

class BucketFill : public SpreadFillTest {
protected:
    void click(BUCKET_OP &op, float x, float y)
    {
        DOWN_EVENT down(FLOAT_POINT(x, y));
        UP_EVENT up(FLOAT_POINT(x, y));
        Boolean done = FALSE;
        op.handleEvent(down, nullptr, &done);
        EXPECT_FALSE(done);
        op.handleEvent(up, &done);
        EXPECT_TRUE(done);
    }
    void paintBox(const BBOX &box, float r, float g, float b)
    {
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color.setRGB(r, g, b);
        store->fillWithColor(box, &color, 1.0f);
    }
    static BUCKET_OP *recordedCopy(BUCKET_OP &op)
    {
        BRED_OP *made = nullptr;
        op.duplicate(nullptr, &made, nullptr);
        return dynamic_cast<BUCKET_OP *>(made);
    }
};

}  // namespace

TEST(BucketFillSettings, ANewOperation)
{
    resetErrorState();
    BUCKET_OP op(BUCKET_OP::newArgs());
    ASSERT_FALSE(errorPending());
    int32_t model = 0;
    float t[4] = {0, 0, 0, 0};
    op.viewCriteria(&model, &t[0], &t[1], &t[2], &t[3]);
    EXPECT_EQ(model, 901);
    for (float v : t) EXPECT_EQ(v, 0.09f);
    EXPECT_FALSE(op.viewGrowValid());
    EXPECT_EQ(op.viewKind(), 55);
    EXPECT_EQ(op.viewAltOp()->viewKind(), 67);
    EXPECT_EQ(op.viewSeedMarker(), nullptr);
    // A model outside 901 to 903 is kept and refused by the criterion.
    op.setColorModel(905);
    EXPECT_EQ(errorCode[errorLevel], ERR_COLOR_DIST_MODEL);
    resetErrorState();
    op.viewCriteria(&model, &t[0], &t[1], &t[2], &t[3]);
    EXPECT_EQ(model, 905);
    op.setGrowInvalid(FALSE);
    EXPECT_TRUE(op.viewGrowValid());
    COLOR_SPREAD_OP gradient(COLOR_SPREAD_OP::newArgs());
    BUCKET_OP other(BUCKET_OP::newArgs());
    EXPECT_FALSE(other.isEquivalent(&gradient));
    EXPECT_TRUE(other.isEquivalent(&other));
}

// A click outside the store grows from its centre pixel; on a uniform
// picture the whole picture is painted with the foreground colour.
TEST_F(BucketFill, AClickOutsideGrowsFromTheCentre)
{
    BUCKET_OP op(BUCKET_OP::newArgs());
    click(op, 500.5f, -20.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op.viewSeedPoint(), LONG_POINT(31, 23));
    EXPECT_TRUE(op.viewGrowValid());
    EXPECT_EQ(op.viewFillColor(), &paintHost.foreground);
    EXPECT_EQ(pixelAt(0, 0), HALF_BLUE);
    EXPECT_EQ(pixelAt(63, 47), HALF_BLUE);
    EXPECT_EQ(session->openLevels, 0);
    // A one-point marker through the click, with the references of every
    // constrained shape.
    auto *marker = dynamic_cast<CONSTRAINED_STR *>(op.viewSeedMarker());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->viewKnotCount(), 1);
    EXPECT_EQ(marker->viewKnot(0), FLOAT_POINT(31, 23));
    EXPECT_EQ(marker->PERS_OBJECT::viewType(), CONSTRAINED_STR_TYPE);
    EXPECT_EQ(marker->viewRefCount(), 3);
}

// Only the contiguous area of the clicked colour is painted; an isolated
// pixel grows nothing, and the fill that follows paints nothing.
TEST_F(BucketFill, TheGrowStopsAtOtherColoursAndAnEmptyGrowPaintsNothing)
{
    paintBox(BBOX(10, 10, 19, 19), 1, 0, 0);
    paintBox(BBOX(30, 40, 40, 30), 0, 0, 0);
    BUCKET_OP op(BUCKET_OP::newArgs());
    click(op, 12, 15);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(op.viewGrowValid());
    PIX_MAP *mask = op.viewMask();
    ASSERT_NE(mask, nullptr);
    BBOX box;
    mask->viewBBox(box);
    EXPECT_EQ(box, BBOX(10, 10, 20, 20));  // right and bottom one beyond
    EXPECT_NE(pixelAt(10, 10), GREY);
    EXPECT_EQ(pixelAt(9, 10), GREY);
    EXPECT_EQ(pixelAt(20, 19), GREY);

    const int32_t before = changedPixels();
    click(op, 40, 30);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(op.viewGrowValid());
    EXPECT_EQ(pixelAt(40, 30), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(changedPixels(), before);
}

// With a lens selected the grow stays inside its region; in the region
// layer's mask-out mode it stays outside it.
TEST_F(BucketFill, TheGrowStaysOnTheSelectedSideOfTheLens)
{
    LENS *lens = addLens(BBOX(0, 0, 31, 47));
    selectLens(lens);
    {
        BUCKET_OP op(BUCKET_OP::newArgs());
        click(op, 5, 5);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PIX_MAP *mask = op.viewMask();
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->isSet(30, 20));
        EXPECT_FALSE(mask->isSet(33, 20));
        // The selection stays.
        EXPECT_EQ(selection->viewMode(), 2);
    }
    picture->viewRegionLayer()->setMaskOut();
    BUCKET_OP op(BUCKET_OP::newArgs());
    click(op, 50, 5);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_MAP *mask = op.viewMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->isSet(30, 20));
    EXPECT_TRUE(mask->isSet(40, 20));
    EXPECT_TRUE(mask->isSet(63, 47));
    picture->viewRegionLayer()->setMaskIn();
}

// The click borrows the session's foreground colour: a colour set later
// is copied into an own colour and the borrowed one is left alone.
TEST_F(BucketFill, SetColourNeverDeletesTheBorrowedForeground)
{
    paint_test::deletedColors = 0;
    BUCKET_OP op(BUCKET_OP::newArgs());
    click(op, 5, 5);
    ASSERT_EQ(op.viewFillColor(), &paintHost.foreground);
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1, 0, 0);
    op.setColor(&red);
    EXPECT_NE(op.viewFillColor(), &paintHost.foreground);
    EXPECT_TRUE(op.viewFillColor()->isEquivalent(&red));
    EXPECT_EQ(paint_test::deletedColors, 0);
    float r = 0, g = 0, b = 0;
    paintHost.foreground.viewRGB(&r, &g, &b);
    EXPECT_EQ(b, 1.0f);
}

TEST_F(BucketFill, TheRecordReadsBackAndADamagedOneIsRefused)
{
    enum class DAMAGE { NONE, TOLERANCE_NAN, FLAG_TWO, COLOUR_AS_MARKER };
    const struct {
        const char *name;
        DAMAGE damage;
    } cases[] = {{"as written", DAMAGE::NONE},
                 {"tolerance not a number", DAMAGE::TOLERANCE_NAN},
                 {"grow flag 2", DAMAGE::FLAG_TWO},
                 {"a colour for the seed marker", DAMAGE::COLOUR_AS_MARKER}};
    BUCKET_OP live(BUCKET_OP::newArgs());
    live.setColorModel(903);
    live.setTolerances(0.1f, 0.2f, 0.3f, 0.4f);
    click(live, 5, 6);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        BUCKET_OP *copy = recordedCopy(live);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isRecorded());
        EXPECT_NE(copy->viewFillColor(), live.viewFillColor());
        const int32_t id = storedAndUnloaded(file, copy);
        MEM_PERS_FILE::ENTITY &e = file.entities[id];
        ASSERT_EQ(e.size, BUCKET_OP_BODY_BYTES - 4);
        ASSERT_EQ(e.refs.size(), size_t(BUCKET_OP_REF_SLOTS));
        const unsigned char *stored = e.data.data() - 4;
        EXPECT_EQ(getInt32(stored, MODEL), 903);
        EXPECT_EQ(getFloat(stored, TOLERANCES), 0.1f);
        EXPECT_EQ(getFloat(stored, TOLERANCES + 12), 0.4f);
        EXPECT_EQ(stored[GROW_VALID], 1);
        // The mask in slot 2, the seed marker in slot 6: type 13, three
        // reference slots.
        EXPECT_EQ(file.entities[e.refs[1]].classNumber, PIX_MAP_TYPE);
        const MEM_PERS_FILE::ENTITY &marker = file.entities[e.refs[5]];
        EXPECT_EQ(marker.classNumber, CONSTRAINED_STR_TYPE);
        EXPECT_EQ(marker.refs.size(), 3u);
        switch (c.damage) {
        case DAMAGE::NONE: break;
        case DAMAGE::TOLERANCE_NAN: putU32(e.data.data(), size_t(TOLERANCES + 4 - 4), 0x7FC00000u); break;
        case DAMAGE::FLAG_TWO: e.data[size_t(GROW_VALID - 4)] = 2; break;
        case DAMAGE::COLOUR_AS_MARKER: e.refs[5] = e.refs[4]; break;
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.damage != DAMAGE::NONE) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<BUCKET_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEquivalent(&live));
        EXPECT_TRUE(back->viewGrowValid());
        ASSERT_NE(back->viewMask(), nullptr);
        ASSERT_NE(back->viewSeedMarker(), nullptr);
        int32_t model = 0;
        float t[4];
        back->viewCriterion()->viewCriteria(&model, &t[0], &t[1], &t[2]);
        EXPECT_EQ(model, 903);
        EXPECT_EQ(t[2], 0.3f);
    }
    resetErrorState();
}

// A move by (2.7, -1.2) of seed (10, 10): (12, 8), each sum truncated; the
// marker and the mask move by whole pixels (2, -1).  Without a marker
// nothing moves.
TEST_F(BucketFill, MovesTakeTheSeedMarkerAndMaskAlong)
{
    BUCKET_OP live(BUCKET_OP::newArgs());
    click(live, 10, 10);
    std::unique_ptr<BUCKET_OP> copy(recordedCopy(live));
    ASSERT_NE(copy, nullptr);
    BBOX before, after;
    copy->viewMask()->viewBBox(before);
    copy->moveBy(2.7f, -1.2f);
    EXPECT_EQ(copy->viewSeedPoint(), LONG_POINT(12, 8));
    EXPECT_EQ(static_cast<ANALYTIC_SHAPE *>(copy->viewSeedMarker())->viewKnot(0), FLOAT_POINT(12, 9));
    copy->viewMask()->viewBBox(after);
    EXPECT_EQ(after, BBOX(before.top - 1, before.left + 2, before.right + 2, before.bottom - 1));

    BUCKET_OP bare(BUCKET_OP::newArgs());
    bare.setSeedPoint(LONG_POINT(10, 10));
    bare.moveBy(2.7f, -1.2f);
    bare.rotate(1.0f, LONG_POINT(0, 0));
    EXPECT_EQ(bare.viewSeedPoint(), LONG_POINT(10, 10));
}

// Equal models: the tolerances move a fraction of the way and the next
// replay grows again; different models leave both alone.
TEST_F(BucketFill, KeyFramesInterpolateTolerancesOfOneModel)
{
    const struct {
        int32_t secondModel;
        float expected;
        Boolean regrow;
    } cases[] = {{901, 0.2f, TRUE}, {903, 0.1f, FALSE}};
    for (const auto &c : cases) {
        TEMP_DIR frames;
        auto *from = new BUCKET_OP(BUCKET_OP::newArgs());
        auto *to = new BUCKET_OP(BUCKET_OP::newArgs());
        from->setTolerances(0.1f, 0.1f, 0.1f, 0.1f);
        from->setGrowInvalid(FALSE);
        to->setColorModel(c.secondModel);
        to->setTolerances(0.5f, 0.5f, 0.5f, 0.5f);
        inKeyFrameFiles(frames, from, to, [&](NUMBERED_PERS_FILE &a, NUMBERED_PERS_FILE &b) {
            from->interpolate(&a, &b, 0.25f);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            int32_t model = 0;
            float t[4];
            from->viewCriteria(&model, &t[0], &t[1], &t[2], &t[3]);
            for (float v : t) EXPECT_FLOAT_EQ(v, c.expected);
            EXPECT_EQ(from->viewGrowValid(), c.regrow ? FALSE : TRUE);
        });
    }
}

// A recorded copy whose grow is no longer valid grows again from its seed
// marker when replayed, over the picture as it now is.
TEST_F(BucketFill, AReplayGrowsAgainFromTheMarker)
{
    paintBox(BBOX(0, 0, 63, 23), 1, 0, 0);  // the top half red
    BUCKET_OP live(BUCKET_OP::newArgs());
    click(live, 5, 40);
    std::unique_ptr<BUCKET_OP> copy(recordedCopy(live));
    ASSERT_NE(copy, nullptr);
    BBOX box;
    copy->viewMask()->viewBBox(box);
    EXPECT_EQ(box, BBOX(24, 0, 64, 48));
    paintBox(BBOX(0, 0, 63, 47), 0.4f, 0.4f, 0.4f);  // all grey again
    copy->setGrowInvalid(TRUE);
    copy->replayOn(picture);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(copy->viewGrowValid());
    copy->viewMask()->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 64, 48));
    EXPECT_EQ(pixelAt(5, 5), HALF_BLUE);
}

// A fill that fails keeps the seed marker, so that a replay can still grow.
TEST_F(BucketFill, AFailedFillKeepsTheSeedMarker)
{
    BUCKET_OP op(BUCKET_OP::newArgs());
    op.setAttenuator(new ATTENUATOR(newPersArgs(0, 4, 4), 2));
    click(op, 5, 5);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_NE(op.viewSeedMarker(), nullptr);
    EXPECT_EQ(session->openLevels, 0);
}

// With nothing selected a click clears the selection display: the regions
// of the region layer go.  With a lens selected they stay.
TEST_F(BucketFill, AClickWithNothingSelectedClearsTheRegionLayer)
{
    REGION_LAYER *layer = picture->viewRegionLayer();
    ASSERT_NE(layer, nullptr);
    REGION region(new RECTANGLE(LONG_POINT(1, 1), LONG_POINT(9, 9), RECTANGLE::newArgs()), REGION::newArgs());
    layer->addRegion(&region, FALSE);
    ASSERT_EQ(layer->viewRegionCount(), 1);
    LENS *lens = addLens(BBOX(0, 0, 20, 20));
    selectLens(lens);
    BUCKET_OP op(BUCKET_OP::newArgs());
    click(op, 5, 5);
    EXPECT_EQ(layer->viewRegionCount(), 1);
    selection->removeAll(FALSE);
    click(op, 5, 5);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(layer->viewRegionCount(), 0);
}

}  // namespace bucket_offsets
