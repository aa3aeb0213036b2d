// The low-resolution raster ops: the stored level and its refusals, the
// transform record, the rebuild at full resolution (offset, shape, own
// source, the graphics beneath replayed) and duplicating.
#include "transforms/low_res_raster_op.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "editor/bred_list.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/pattern_op.h"
#include "picture/objects/picture_lists.h"
#include "pixels/raster.h"
#include "pixels/simple_raster.h"
#include "transforms/low_res_pattern_op.h"
#include "transforms/move_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"
#include "transforms/tests/transform_ops_fixture.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace low_res_offsets {
namespace {

// What a rebuilt op was told, in order.
struct LR_CALL {
    // A move is logged as 'm' with its displacement in a and b and zeros in x and y. A scale is
    // logged as 's' with its factors in a and b and its anchor in x and y.
    char what;
    float a, b;
    int32_t x, y;
};

// The ordinary op a test rebuild makes: it logs the transforms replayed
// on it.
class LR_FULL_OP : public RASTER_OP {
public:
    LR_FULL_OP() : RASTER_OP(newPersArgs(5, RASTER_OP_BODY_END, RASTER_OP_REF_BYTES)) {}
    void moveBy(float dx, float dy) override { calls.push_back({'m', dx, dy, 0, 0}); }
    void scale(float fx, float fy, const LONG_POINT &at) override { calls.push_back({'s', fx, fy, at.x, at.y}); }
    using RASTER_OP::moveBy;
    using RASTER_OP::scale;
    // Appended to by each logged call, so the index of an entry is its place in the replay.
    std::vector<LR_CALL> calls;
};

// A low-resolution op whose rebuilds a test watches.
class LR_TEST_OP : public LOW_RES_RASTER_OP {
public:
    LR_TEST_OP() : LOW_RES_RASTER_OP(newPersArgs(155, LOW_RES_RASTER_OP_BODY_END, LOW_RES_RASTER_OP_REF_BYTES)) {}
    // Chosen by scaleAt when the op has its own source. The new op goes to the caller, which has
    // to delete it.
    void _remap(PICTURE *, BRED_OP **result_ptr) override
    {
        ++ownRemaps;
        *result_ptr = new LR_FULL_OP();
    }
    // Chosen by scaleAt when the graphics beneath were rendered into a store. Only the pointer is
    // noted, for a comparison with null; nothing here reads through it or deletes it.
    void _remap(PICTURE *, PIX_STORE *store, BRED_OP **result_ptr) override
    {
        storeGiven = store;
        ++storeRemaps;
        *result_ptr = new LR_FULL_OP();
    }
    // The two counters show which overload of _remap a rebuild went through, and that it went
    // through it just once.
    int32_t ownRemaps = 0;
    int32_t storeRemaps = 0;
    PIX_STORE *storeGiven = nullptr;
};

// Makes a blank RGBA store on the heap. After setOwnSource or setPatternStore the tests leave it
// to the op; a store passed straight to _remap is still the test's to delete.
PIX_STORE *lrStoreOf(uint32_t width, uint32_t height)
{
    auto *store = new SIMPLE_RASTER(nullptr);
    store->createDefault(width, height, OTYPE_RGBA, 32, 32);
    return store;
}

// The new shape is handed to setOwnShape, after which no test deletes it.
RECTANGLE *lrRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs());
}

// Calls through the shape unchecked, so it must not be null.
FLOAT_BBOX lrBoxOf(GEOM_COMP *shape)
{
    FLOAT_BBOX box;
    shape->viewBBox(box);
    return box;
}

} // namespace

// Stores an op with its shape and transforms, checks the raw bytes of the record, then loads a new
// op from those bytes and compares what it answers.
TEST(LowResRecord, ANewOpReadsBackByteForByte)
{
    // The error slots are global: an error left by an earlier test would make the errorPending
    // checks below fail.
    resetErrorState();
    MEM_PERS_FILE file;
    auto *op = new LOW_RES_PATTERN_OP(LOW_RES_PATTERN_OP::newArgs());
    EXPECT_EQ(op->viewKind(), 38);
    EXPECT_TRUE(op->isLowResOp());
    EXPECT_EQ(op->viewTransformCount(), 0);
    LONG_POINT offset(5, -3);
    // The tag is stored too, as 16 bits at the start of the offset field, with x four bytes and y
    // eight bytes further on.
    offset.tag = 3;
    op->setSourceOffset(offset);
    op->setOwnShape(lrRectangle(2, 3, 20, 30));
    op->scale(2.0f, 2.0f, LONG_POINT(10, 20));
    op->moveBy(3.7f, -1.2f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    op->storeTree(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    // The id is read while the op is still loaded. After unloadObjects the op is not touched
    // again, and the id alone finds the entity.
    const int32_t id = op->viewObjectId();
    file.unloadObjects();
    EXPECT_EQ(file.entities[id].classNumber, LOW_RES_PATTERN_OP_TYPE);
    // The stored data leaves out the first four bytes of the body.
    EXPECT_EQ(file.entities[id].size, LOW_RES_PATTERN_OP_BODY_BYTES - 4);
    EXPECT_EQ(file.entities[id].refs.size(), size_t(LOW_RES_PATTERN_OP_REF_SLOTS));
    // Stepping back four bytes lets the body offsets be used as they are. Only offsets of 4 and
    // above point into the data.
    const unsigned char *stored = file.entities[id].data.data() - 4;
    EXPECT_EQ(getInt16(stored, LR_SOURCE_OFFSET), 3);
    EXPECT_EQ(getInt32(stored, LR_SOURCE_OFFSET + 4), 5);
    EXPECT_EQ(getInt32(stored, LR_SOURCE_OFFSET + 8), -3);
    // Both marks are off because the op was given neither graphics nor a source of its own.
    EXPECT_EQ(stored[LR_GRAPHICS_OWNED], 0);
    EXPECT_EQ(stored[LR_OWN_SOURCE], 0);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    auto *back = dynamic_cast<LOW_RES_PATTERN_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewSourceOffset().x, 5);
    EXPECT_EQ(back->viewSourceOffset().y, -3);
    EXPECT_EQ(back->viewTransformCount(), 2);
    ASSERT_NE(back->viewOwnShape(), nullptr);
    // The transforms are recorded, not applied to the own shape: scaling by 2 about x = 10 would
    // have taken the right edge from 20 to 30.
    EXPECT_EQ(lrBoxOf(back->viewOwnShape()).right, 20.0f);
}

TEST(LowResRecord, ADamagedRecordIsRefused)
{
    const struct {
        const char *name;
        // Each case changes one byte of a good record. The first two write a value other than 0 or
        // 1; the third writes a valid 1, which is wrong only because the record holds no store to
        // go with it.
        std::function<void(unsigned char *)> damage;
    } cases[] = {
        {"graphics-owned mark neither on nor off", [](unsigned char *b) { b[LR_GRAPHICS_OWNED] = 2; }},
        {"own-source mark neither on nor off", [](unsigned char *b) { b[LR_OWN_SOURCE] = 7; }},
        {"own source claimed without a store", [](unsigned char *b) { b[LR_OWN_SOURCE] = 1; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new LOW_RES_PATTERN_OP(LOW_RES_PATTERN_OP::newArgs());
        file.storeObject(op);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        // The bytes are changed after unloading, so that viewObject has to build the op from the
        // damaged record. The pointer is shifted by four for the same reason as in the test above.
        c.damage(file.entities[id].data.data() - 4);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    }
    // The last case leaves its expected error pending, which must not reach the next test.
    resetErrorState();
}

TEST(LowResTransforms, EachRecordingTransformIsKeptInOrder)
{
    resetErrorState();
    LR_TEST_OP op;
    op.scale(2.0f, 2.0f, LONG_POINT(10, 20));
    op.moveBy(3.7f, -1.2f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    ASSERT_EQ(op.viewTransformCount(), 2);
    auto *scale = dynamic_cast<SCALE_OP *>(op.viewTransformAt(0));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->viewXFactor(), 2.0f);
    EXPECT_EQ(scale->viewYFactor(), 2.0f);
    EXPECT_EQ(scale->viewCentre(), FLOAT_POINT(10.0f, 20.0f));
    auto *move = dynamic_cast<MOVE_OP *>(op.viewTransformAt(1));
    ASSERT_NE(move, nullptr);
    // The move is cut to whole pixels toward zero before it is recorded: 3.7 becomes 3, where
    // rounding would give 4, and -1.2 becomes -1, where rounding down would give -2.
    EXPECT_EQ(move->viewDisplacement(), FLOAT_POINT(3.0f, -1.0f));
    // One of the two shear factors must be zero; a shear in both directions is refused.
    op.shear(0.3f, 0.0f, LONG_POINT(1, 2));
    op.rotate(0.5f, LONG_POINT(1, 2));
    op.flip(1.0f, LONG_POINT(1, 2));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    // With the shear at 2 and the flip at 4, index 3 is left to the rotation, so each call added
    // exactly one entry.
    EXPECT_NE(dynamic_cast<SHEAR_OP *>(op.viewTransformAt(2)), nullptr);
    EXPECT_NE(dynamic_cast<FLIP_OP *>(op.viewTransformAt(4)), nullptr);
    EXPECT_EQ(op.viewTransformCount(), 5);
}

// Covers two outcomes that both leave the record alone: a refusal, which raises an error, and a
// transform that is accepted without an error but adds no entry.
TEST(LowResTransforms, RefusedOrUnrecordedTransformsLeaveTheRecord)
{
    const struct {
        const char *name;
        std::function<void(LR_TEST_OP &)> apply;
        // Zero means that no error is expected. The move by 0.9 and -0.9 is such a case: cut
        // toward zero it is a move by 0 and 0, so there is nothing to record.
        int32_t code;
    } cases[] = {
        {"shear in both directions", [](LR_TEST_OP &o) { o.shear(0.5f, 0.5f, LONG_POINT(0, 0)); }, SHEAR_INVALID_FACTORS},
        {"bilinear", [](LR_TEST_OP &o) { o.bilinear(LONG_POINT(), LONG_POINT(1, 0), LONG_POINT(0, 1), LONG_POINT(1, 1)); }, -3},
        {"scale by zero", [](LR_TEST_OP &o) { o.scale(0.0f, 1.0f, LONG_POINT(0, 0)); }, -3},
        {"move by NaN", [](LR_TEST_OP &o) { o.moveBy(NAN, 1.0f); }, -3},
        {"rotation by infinity", [](LR_TEST_OP &o) { o.rotate(INFINITY, LONG_POINT(0, 0)); }, -3},
        {"move under a pixel", [](LR_TEST_OP &o) { o.moveBy(0.9f, -0.9f); }, 0},
        {"scale about a float anchor", [](LR_TEST_OP &o) { o.scale(2.0f, 2.0f, FLOAT_POINT(1.5f, 1.5f)); }, 0},
        {"rotation about a float anchor", [](LR_TEST_OP &o) { o.rotate(0.5f, FLOAT_POINT(1.5f, 1.5f)); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        LR_TEST_OP op;
        // One good entry goes in first, so a count of 1 afterwards shows that the case neither
        // added an entry nor dropped the existing one.
        op.scale(2.0f, 2.0f, LONG_POINT(10, 20));
        c.apply(op);
        // The slot is read only while an error is pending; otherwise 0 stands for no error.
        EXPECT_EQ(errorPending() ? errorCode[errorLevel] : 0, c.code);
        resetErrorState();
        EXPECT_EQ(op.viewTransformCount(), 1);
    }
    resetErrorState();
}

TEST(LowResFullResolution, AnOpWithItsOwnSourceRebuildsWithoutTheGraphics)
{
    resetErrorState();
    LR_TEST_OP op;
    op.setOwnShape(lrRectangle(0, 0, 9, 9));
    op.setOwnSource(lrStoreOf(4, 4));
    op.setSourceOffset(LONG_POINT(5, -3));
    op.scale(2.0f, 2.0f, LONG_POINT(10, 20));
    op.moveBy(3.7f, -1.2f);
    BRED_OP *replacement = nullptr;
    // The picture and the manager can be null here because a rebuild from the op's own source does
    // not need the graphics beneath.
    op.scaleAt(nullptr, nullptr, BBOX(0, 0, 99, 99), 1.5f, 1.5f, LONG_POINT(0, 0), &replacement);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    // Taken over before the checks, so that a failing ASSERT, which leaves the test at once, still
    // frees the new op.
    std::unique_ptr<BRED_OP> owned(replacement);
    EXPECT_EQ(op.ownRemaps, 1);
    EXPECT_EQ(op.storeRemaps, 0);
    // The offset is scaled and cut toward zero: 5 * 1.5 = 7.5 gives 7, and -3 * 1.5 = -4.5 gives
    // -4.
    EXPECT_EQ(op.viewSourceOffset().x, 7);
    EXPECT_EQ(op.viewSourceOffset().y, -4);
    // The own source is full resolution already: the shape stays.
    EXPECT_EQ(lrBoxOf(op.viewOwnShape()).right, 9.0f);
    auto *full = dynamic_cast<LR_FULL_OP *>(replacement);
    ASSERT_NE(full, nullptr);
    // The record was scaled to full resolution, then replayed in order.
    ASSERT_EQ(full->calls.size(), 2u);
    EXPECT_EQ(full->calls[0].what, 's');
    // The recorded anchor is scaled about (0, 0) with the rest: 10 * 1.5 = 15 and 20 * 1.5 = 30.
    EXPECT_EQ(full->calls[0].x, 15);
    EXPECT_EQ(full->calls[0].y, 30);
    EXPECT_EQ(full->calls[1].what, 'm');
    // What is scaled is the recorded move of 3 and -1, not the 3.7 and -1.2 first asked for, which
    // would give 5.55 and -1.8. The product keeps its fraction and is not cut again.
    EXPECT_FLOAT_EQ(full->calls[1].a, 4.5f);
    EXPECT_FLOAT_EQ(full->calls[1].b, -1.5f);
}

// The first op has neither a source nor graphics to rebuild from. The second has a source, but a
// pattern op cannot be rebuilt from it. Both end in the same error.
TEST(LowResFullResolution, WithoutGraphicsOrABuilderNothingIsHandedBack)
{
    const struct {
        const char *name;
        std::function<LOW_RES_RASTER_OP *()> make;
    } cases[] = {
        {"released op with nothing beneath", [] { return new LR_TEST_OP(); }},
        {"pattern with its own source", [] {
             auto *p = new LOW_RES_PATTERN_OP(LOW_RES_PATTERN_OP::newArgs());
             p->setOwnSource(lrStoreOf(2, 2));
             return p;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        std::unique_ptr<LOW_RES_RASTER_OP> op(c.make());
        // Starts as null, so the check below shows that the failed call left no op for the caller
        // to free.
        BRED_OP *replacement = nullptr;
        op->scaleAt(nullptr, nullptr, BBOX(0, 0, 9, 9), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
        EXPECT_EQ(errorCode[errorLevel], -3);
        EXPECT_EQ(replacement, nullptr);
    }
    resetErrorState();
}

class LowResPicture : public TransformPictureTest {
protected:
    LowResPicture() : TransformPictureTest(64, 48, "lowres.tsy") {}
};

TEST_F(LowResPicture, TheGraphicsBeneathAreReplayedAtFullResolution)
{
    LR_TEST_OP op;
    op.setOwnShape(lrRectangle(2, 4, 11, 13));
    // The op borrows the picture's own list here and does not copy it.
    op.takeGraphicsOf(picture.get());
    ASSERT_NE(op.viewGraphics(), nullptr);
    BRED_OP *replacement = nullptr;
    // The box is inclusive: 0 to 63 and 0 to 47 cover the whole 64 by 48 picture.
    op.scaleAt(picture.get(), nullptr, BBOX(0, 0, 63, 47), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    std::unique_ptr<BRED_OP> owned(replacement);
    EXPECT_NE(dynamic_cast<LR_FULL_OP *>(replacement), nullptr);
    EXPECT_EQ(op.storeRemaps, 1);
    EXPECT_NE(op.storeGiven, nullptr);
    // Unlike an op with its own source, this one has its shape scaled as well: the corner (2, 4)
    // doubles to (4, 8).
    const FLOAT_BBOX box = lrBoxOf(op.viewOwnShape());
    EXPECT_EQ(box.left, 4.0f);
    EXPECT_EQ(box.top, 8.0f);
    // Releasing gives the picture's list back without deleting it.
    op._releaseData();
    EXPECT_EQ(op.viewGraphics(), nullptr);
    EXPECT_EQ(op.viewRememberedPicture(), nullptr);
}

TEST(LowResDuplicate, ACopyOwnsCopiesOfEverythingItRecords)
{
    resetErrorState();
    LOW_RES_PATTERN_OP op(LOW_RES_PATTERN_OP::newArgs());
    op.setOwnShape(lrRectangle(1, 1, 8, 8));
    op.setSourceOffset(LONG_POINT(-6, 9));
    op.scale(2.0f, 2.0f, LONG_POINT(10, 20));
    op.moveBy(3.0f, 4.0f);
    BRED_OP *copy_op = nullptr;
    op.duplicate(nullptr, &copy_op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    std::unique_ptr<BRED_OP> owned(copy_op);
    auto *copy = dynamic_cast<LOW_RES_PATTERN_OP *>(copy_op);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isRecorded());
    EXPECT_EQ(copy->viewSourceOffset().x, -6);
    EXPECT_EQ(copy->viewSourceOffset().y, 9);
    ASSERT_EQ(copy->viewTransformCount(), 2);
    // Different pointers show that the transform was copied and not shared, so each op can be
    // destroyed without touching the other's record.
    EXPECT_NE(copy->viewTransformAt(0), op.viewTransformAt(0));
    EXPECT_NE(dynamic_cast<MOVE_OP *>(copy->viewTransformAt(1)), nullptr);
    ASSERT_NE(copy->viewOwnShape(), nullptr);
    EXPECT_NE(copy->viewOwnShape(), op.viewOwnShape());
    EXPECT_EQ(copy->viewPatternStore(), nullptr);
    // The op took no graphics, yet the copy answers an empty list, not null, and is not marked as
    // owning it.
    ASSERT_NE(copy->viewGraphics(), nullptr);
    EXPECT_EQ(copy->viewGraphics()->viewCount(), 0);
    EXPECT_FALSE(copy->areGraphicsOwned());
    // A copy of the copy: still its own parts.
    BRED_OP *second = nullptr;
    copy->duplicate(nullptr, &second);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    std::unique_ptr<BRED_OP> owned_second(second);
    EXPECT_EQ(dynamic_cast<LOW_RES_PATTERN_OP *>(second)->viewTransformCount(), 2);
}

TEST_F(LowResPicture, APatternRebuildsAsAPatternFillWithItsPatternAndShape)
{
    LOW_RES_PATTERN_OP op(LOW_RES_PATTERN_OP::newArgs());
    op.setOwnShape(lrRectangle(4, 6, 40, 30));
    op.setPatternStore(lrStoreOf(20, 21));
    op.moveBy(2.0f, 3.0f);
    PIX_STORE *beneath = lrStoreOf(64, 48);
    BRED_OP *result = nullptr;
    // Calling _remap directly skips scaleAt, and with it the scaling of the shape and the replay
    // of the recorded move.
    op._remap(nullptr, beneath, &result);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    std::unique_ptr<BRED_OP> owned(result);
    // Deleted before the result is looked at, so the checks below also need the fill to stand
    // without this store.
    delete beneath;
    auto *pattern = dynamic_cast<PATTERN_OP *>(result);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->viewKind(), 38);
    EXPECT_TRUE(pattern->isRecorded());
    ASSERT_NE(pattern->viewPattern(), nullptr);
    BBOX box;
    pattern->viewPattern()->viewBBox(box);
    // The box is inclusive, hence the added 1. Width and height differ, so swapping them would
    // show.
    EXPECT_EQ(box.right - box.left + 1, 20);
    EXPECT_EQ(box.bottom - box.top + 1, 21);
    GEOM_COMP *shape = nullptr;
    pattern->viewShape(&shape);
    ASSERT_NE(shape, nullptr);
    // Still 4, not 6: the recorded move by 2 was not replayed on the shape.
    EXPECT_EQ(lrBoxOf(shape).left, 4.0f);
}

TEST_F(LowResPicture, ACopyOwnsCopiesOfTheGraphicsBeneath)
{
    LENS *lens = selectedLens(4, 4, 20, 20);
    LOW_RES_PATTERN_OP op(LOW_RES_PATTERN_OP::newArgs());
    op.takeGraphicsOf(picture.get());
    ASSERT_NE(op.viewGraphics(), nullptr);
    ASSERT_EQ(op.viewGraphics()->viewCount(), 1);
    BRED_OP *copy_op = nullptr;
    op.duplicate(nullptr, &copy_op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    // Held by a plain pointer because the test deletes the copy midway, to look at the picture's
    // list afterwards.
    auto *copy = dynamic_cast<LOW_RES_PATTERN_OP *>(copy_op);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->areGraphicsOwned());
    ASSERT_EQ(copy->viewGraphics()->viewCount(), 1);
    GRAPHIC *held = nullptr;
    Boolean found = FALSE;
    copy->viewGraphics()->viewFirst(&held, &found);
    EXPECT_NE(held, nullptr);
    // The graphic in the copy's list is a new object, not the lens in the picture.
    EXPECT_NE(held, lens);
    // The copy deletes its graphics with it; the op only borrowed the
    // picture's list, which stays whole.
    delete copy_op;
    op._releaseData();
    EXPECT_EQ(op.viewGraphics(), nullptr);
    GRAPHIC_LIST *list = nullptr;
    picture->_viewGraphicList(&list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 1);
}

TEST(LowResFullResolution, TheSourceOffsetScalesTowardZero)
{
    const struct {
        int32_t x, y;
        float factor;
        int32_t wantX, wantY;
    } cases[] = {
        {5, -3, 1.5f, 7, -4},
        {3, 0, 2.0f, 6, 0},
        // Beyond a float's whole numbers: every pixel still counts.
        {20000001, -20000001, 1.5f, 30000001, -30000001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        resetErrorState();
        LR_TEST_OP op;
        // An own source lets scaleAt run without a picture; its size plays no part in the offset.
        op.setOwnSource(lrStoreOf(2, 2));
        op.setSourceOffset(LONG_POINT(c.x, c.y));
        BRED_OP *replacement = nullptr;
        op.scaleAt(nullptr, nullptr, BBOX(0, 0, 9, 9), c.factor, c.factor, LONG_POINT(0, 0), &replacement);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        delete replacement;
        // For the large case the exact product is 30000001.5, cut to 30000001. A float cannot hold
        // 20000001, only 20000000, so scaling in float would lose the last pixel.
        EXPECT_EQ(op.viewSourceOffset().x, c.wantX);
        EXPECT_EQ(op.viewSourceOffset().y, c.wantY);
    }
}

}  // namespace low_res_offsets
