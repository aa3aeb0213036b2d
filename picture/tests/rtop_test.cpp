// Raster operation records: stored as plain graphics, shaped by their
// first operation, moved and copied with their operations.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/tests/layout_table.h"
#include "picture/objects/rtop.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_error_assert.h"


namespace {

// Error state is global here, so it is cleared on both sides of a test and nothing left pending
// leaks into the next one. The reset comes before the type registration, so an error raised while
// registering would still be there for the first ASSERT_NO_PICTURE_ERROR.
class Rtop : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        registerPictureTestTypes();
    }
    void TearDown() override { resetErrorState(); }
};

} // namespace

TEST_F(Rtop, ShapeAndBoxComeFromTheFirstOperation)
{
    RTOP rtop(RTOP::newArgs());
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(rtop.isRtop());
    EXPECT_FALSE(rtop.isLens());
    // The pointer starts as a value that is not null and is never followed. The null check below
    // passes only if viewShape writes its answer even with no operation recorded.
    GEOM_COMP *shape = reinterpret_cast<GEOM_COMP *>(&rtop);
    rtop.viewShape(&shape);
    EXPECT_EQ(shape, nullptr);
    BBOX box;
    rtop.viewShapeBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, -1, -1));

    SHAPED_OP first(FLOAT_BBOX(1.75f, -2.5f, 10.5f, 20.25f));
    // The second box is the larger one, so a union of both would reach 99 and fail the comparisons
    // below.
    SHAPED_OP second(FLOAT_BBOX(0, 0, 99, 99));
    BRED_OP *copy = nullptr;
    rtop.recordOp(&first, nullptr, &copy);
    rtop.recordOp(&second, nullptr, &copy);
    ASSERT_NO_PICTURE_ERROR();
    FLOAT_BBOX exact;
    rtop.viewShapeFloatBBox(exact);
    EXPECT_EQ(exact, FLOAT_BBOX(1.75f, -2.5f, 10.5f, 20.25f));
    rtop.viewShapeBBox(box);
    // Fractions are cut toward zero, not floored: 1.75 gives 1 and -2.5 gives -2, where flooring
    // would give -3.
    EXPECT_EQ(box, BBOX(1, -2, 10, 20));
    BRED_OP *op = nullptr;
    rtop.viewFirstOp(&op);
    EXPECT_NE(op, nullptr);
    EXPECT_NE(op, &first);
}

TEST_F(Rtop, MovingMovesEveryOperationAndCopyingCopiesThem)
{
    RTOP rtop(RTOP::newArgs());
    TEST_OP op(TEST_OP::newArgs());
    op.setRenderedBox(BBOX(0, 0, 9, 9), 0, 0);
    BRED_OP *copy = nullptr;
    rtop.recordOp(&op, nullptr, &copy);
    // One operation recorded twice must become two separate members. If the list held the same
    // object twice, moving by (3, 4) would shift it twice and give BBOX(8, 6, 15, 17) instead of
    // BBOX(4, 3, 12, 13).
    rtop.recordOp(&op, nullptr, &copy);
    rtop.moveBy(FLOAT_POINT(3, 4));
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(rtop.isCacheValid());
    std::vector<BBOX> boxes;
    BBOX box;
    int16_t margin = 0;
    int32_t brush = 0, spare = 0;
    PERS_LINKED_LIST *list = rtop.viewOpList();
    for (int32_t i = 0; i < 2; ++i) {
        PERS_OBJECT *member = nullptr;
        list->viewAt(i, &member);
        static_cast<BRED_OP *>(member)->viewRenderedBBox(box, &margin, &brush, &spare);
        EXPECT_EQ(box, BBOX(4, 3, 12, 13)) << i;
    }

    GRAPHIC *duplicate = nullptr;
    Boolean is_new = FALSE;
    rtop.duplicate(nullptr, &duplicate, &is_new);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_NE(duplicate, nullptr);
    EXPECT_TRUE(is_new);
    EXPECT_TRUE(duplicate->isRtop());
    EXPECT_EQ(duplicate->viewOpCount(), 2);
    // is_new came back TRUE, so the duplicate belongs to the caller.
    delete duplicate;
}

// Stored as a graphic of its own type; a shorter, older record gains zero
// bytes and empty slots; a longer one is refused.
TEST_F(Rtop, StoredRecordsRoundTripAndUpgrade)
{
    MEM_PERS_FILE file;
    RTOP *rtop = new RTOP(RTOP::newArgs());
    rtop->setObjectName("fill");
    TEST_OP op(TEST_OP::newArgs());
    BRED_OP *copy = nullptr;
    rtop->recordOp(&op, nullptr, &copy);
    rtop->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t id = rtop->viewObjectId();
    // Taken by value, because writeObject below stores the entity again and the two must be
    // compared.
    const MEM_PERS_FILE::ENTITY stored = file.entities.at(id);
    EXPECT_EQ(stored.classNumber, RTOP_TYPE);
    EXPECT_EQ(stored.data.size(), size_t(RTOP_BODY - 4));
    EXPECT_EQ(stored.refs.size(), size_t(RTOP_REF_SLOTS));
    // Unloading makes viewObject build the record from its stored bytes. The rtop pointer must not
    // be used after this.
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    RTOP *again = dynamic_cast<RTOP *>(object);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewOpCount(), 1);
    char name[40];
    again->viewObjectName(name);
    EXPECT_STREQ(name, "fill");
    file.writeObject(again);
    EXPECT_EQ(file.entities.at(id).data, stored.data);
    file.unloadObjects();

    giveOlderLayout(file, RTOP_TYPE, RTOP_BODY, 3);
    std::vector<unsigned char> data = stored.data;
    // Three references are given for the three slots of the older layout; loading must widen them
    // to RTOP_REF_SLOTS.
    const int32_t short_id = file.putEntity(RTOP_TYPE, data, {0, 0, 0});
    file.viewObject(short_id, &object);
    ASSERT_NO_PICTURE_ERROR();
    RTOP *upgraded = dynamic_cast<RTOP *>(object);
    ASSERT_NE(upgraded, nullptr);
    EXPECT_TRUE(upgraded->isUpgraded());
    EXPECT_EQ(upgraded->viewAllRefCount(), RTOP_REF_SLOTS);

    // The resize pads with zero bytes, so the length is what makes this record unacceptable.
    data.resize(200);
    file.viewObject(file.putEntity(RTOP_TYPE, data, {0, 0, 0, 0, 0}), &object);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
    file.unloadObjects();
}
