// Graphics, lenses, groups and the picture's typed lists: construction,
// the operation list and its boxes, duplication in and out of a pass, and
// the stored form with its upgrades.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/objects/graphic_cache.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/simple_raster.h"
#include "picture/tests/picture_error_assert.h"


namespace {

// Fixture for tests that build graphics by hand. Lenses made through lensOn() are kept in a list
// and deleted after the test, while groups and ops made with new stay with the test that made
// them. The error state is global, so it is reset on both sides of a test: many tests raise an
// error on purpose, and one left pending would fail the next test's error checks.
class Graphic : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        registerPictureTestTypes();
    }
    void TearDown() override
    {
        // The region has to be fetched while the lens still exists. Deleting a lens leaves its
        // region alone, so the region is deleted separately, after the lens that refers to it.
        // This also means that two lenses in the list must not share a region, or it would be
        // deleted twice.
        for (LENS *lens : lenses) {
            REGION *region = lens->viewRegion();
            delete lens;
            delete region;
        }
        resetErrorState();
    }

    // A lens on a region whose outline has the box; the fixture deletes it
    // with its region.
    LENS *lensOn(const FLOAT_BBOX &box)
    {
        REGION *region = new REGION(new PIC_TEST_SHAPE(box), REGION::newArgs());
        LENS *lens = new LENS(region, LENS::newArgs());
        // The lens is listed at once, so it is freed even when a failed ASSERT ends the test
        // early. A test that hands its lenses to another owner has to take them out of the list
        // again.
        lenses.push_back(lens);
        return lens;
    }
    // Records an op with the given rendered box and returns the graphic's own copy. The local op
    // is only a pattern and dies on return, so tests must work with the returned pointer. It is
    // null if recording made no copy, which is why several callers check it first.
    BRED_OP *record(GRAPHIC *graphic, const BBOX &box, int16_t extra = 0, int32_t brush = 0)
    {
        TEST_OP op(TEST_OP::newArgs());
        op.setRenderedBox(box, extra, brush);
        BRED_OP *copy = nullptr;
        graphic->recordOp(&op, nullptr, &copy);
        return copy;
    }
    // The order is vertical, horizontal, horizontal, vertical: a move by x changes the two middle
    // values and a move by y the outer two.
    static BBOX box(int32_t t, int32_t l, int32_t r, int32_t b) { return BBOX(t, l, r, b); }

    std::vector<LENS *> lenses;
};

// Asks for the operation box without a raster manager. Asking also brings the stored boxes up to
// date, so several tests call this for that effect alone, before checking that a change makes the
// boxes invalid.
BBOX opBox(GRAPHIC *graphic)
{
    BBOX b;
    graphic->viewOpBBox(nullptr, b);
    return b;
}

BBOX damageBox(GRAPHIC *graphic)
{
    BBOX b;
    graphic->viewDamageBBox(nullptr, b);
    return b;
}

// Collects the ops in list order. A member that is not an op would show up as a null entry rather
// than be dropped, so comparisons of size or content still notice it.
std::vector<BRED_OP *> opsOf(GRAPHIC *graphic)
{
    std::vector<BRED_OP *> ops;
    PERS_LINKED_LIST *list = graphic->viewOpList();
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    // The list keeps the current position itself, so this walk moves it. Code that relies on the
    // position, such as remove(), must set it again after calling opsOf().
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
        ops.push_back(dynamic_cast<BRED_OP *>(member));
    return ops;
}

} // namespace

// --- Interactive objects

TEST_F(Graphic, NewObjectsAreEmptyAndAnswerTheirKind)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    GROUP group(GROUP::newArgs());
    TEST_OP op(TEST_OP::newArgs());
    ASSERT_NO_PICTURE_ERROR();
    struct CASE {
        INT_OBJECT *object;
        bool lens, graphic, op, group;
    };
    // Lenses and groups both count as graphics, but an op does not, although all three are
    // interactive objects.
    const CASE cases[] = {{lens, true, true, false, false}, {&group, false, true, false, true},
                          {&op, false, false, true, false}};
    for (const CASE &c : cases) {
        char name[40];
        c.object->viewObjectName(name);
        EXPECT_STREQ(name, "");
        EXPECT_EQ(c.object->viewStateWord(), 0u);
        EXPECT_EQ(c.object->viewRef1(), nullptr);
        EXPECT_EQ(c.object->viewSelectionMark(), 0);
        EXPECT_TRUE(c.object->isValid());
        EXPECT_FALSE(c.object->isReplayed());
        EXPECT_FALSE(c.object->isOwnerReplayed());
        EXPECT_EQ(bool(c.object->isLens()), c.lens);
        EXPECT_EQ(bool(c.object->isGraphic()), c.graphic);
        EXPECT_EQ(bool(c.object->isOp()), c.op);
        EXPECT_EQ(bool(c.object->isGroup()), c.group);
        EXPECT_FALSE(c.object->isOpLayer() || c.object->isRtop());
    }
    // The sizes and reference counts are written out as literals, so a change to what either class
    // reports for its stored form fails here and has to be a deliberate one.
    EXPECT_EQ(lens->viewBodyBytes(), 96);
    EXPECT_EQ(lens->viewAllRefCount(), 5);
    EXPECT_EQ(group.viewBodyBytes(), 92);
    EXPECT_EQ(group.viewAllRefCount(), 6);
    ASSERT_NE(lens->viewOpList(), nullptr);
    EXPECT_EQ(lens->viewOpList()->viewType(), BRED_OP_LIST_TYPE);
    // An empty box is written (0, 0, -1, -1): its far edges lie before its near ones. Later tests
    // compare against this exact value.
    EXPECT_EQ(opBox(lens), box(0, 0, -1, -1));
}

TEST_F(Graphic, NamesKeepToTheirField)
{
    TEST_OP op(TEST_OP::newArgs());
    // 31 characters still fit. The next name has 32 and raises an error, and afterwards the stored
    // name must still be 31 long with its end mark in place.
    op.setObjectName("0123456789012345678901234567890");
    ASSERT_NO_PICTURE_ERROR();
    op.setObjectName("01234567890123456789012345678901");
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    char name[40];
    op.viewObjectName(name);
    EXPECT_EQ(std::strlen(name), 31u);
}

// An op of a graphic held by a skipped owner counts as skipped; once the
// owner is gone, the op finds no owner instead of reading a dead one.
TEST_F(Graphic, SkippedOwnersAndDestroyedOwners)
{
    // The group serves only as an owner here. It is on the heap because it has to die in the
    // middle of the test, before the lens that refers to it.
    GROUP *layer = new GROUP(GROUP::newArgs());
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    lens->setRef1(layer);
    BRED_OP *op = record(lens, box(1, 1, 2, 2));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->viewRef1(), lens);
    // Only the outermost owner is marked. The op finds the mark two steps up, through the lens to
    // the group, while its own mark stays clear; that is why isReplayed() and isOwnerReplayed()
    // give different answers.
    layer->setSkipMark(TRUE);
    EXPECT_FALSE(op->isReplayed());
    EXPECT_TRUE(op->isOwnerReplayed());
    EXPECT_TRUE(lens->isOwnerReplayed());
    delete layer;
    EXPECT_EQ(lens->viewRef1(), nullptr);
    EXPECT_FALSE(op->isOwnerReplayed());
    // The casts yield a null INT_OBJECT pointer, for which isLive() has to answer false without
    // reading through it.
    EXPECT_FALSE(INT_OBJECT::isLive(static_cast<INT_OBJECT *>(static_cast<PERS_OBJECT *>(nullptr))));
}

// An owner cycle in a damaged file ends the walk instead of hanging it.
TEST_F(Graphic, OwnerCycleEndsTheWalk)
{
    // Neither group is marked, so a walk that ends must answer false. If the cycle were not
    // noticed, this test would hang instead of failing.
    GROUP a(GROUP::newArgs()), b(GROUP::newArgs());
    a.setRef1(&b);
    b.setRef1(&a);
    EXPECT_FALSE(a.isOwnerReplayed());
}

TEST_F(Graphic, ObjectWhoseConstructionFailedIsNotValid)
{
    // A graphic record too small for the graphic's part.
    LENS broken(newPersArgs(LENS_TYPE, 40, 24));
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    // The error is cleared before the object is asked, so the answers below have to come from the
    // object and not from a pending error.
    resetErrorState();
    EXPECT_FALSE(broken.isValid());
    EXPECT_EQ(broken.viewRef1(), nullptr);
    EXPECT_FALSE(broken.isReplayed());
}

// --- Operations and boxes

TEST_F(Graphic, RecordedOpsBelongToTheGraphicAndSetItsFlags)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    TEST_OP marked(TEST_OP::newArgs());
    marked.setNeedsMarkedStore(TRUE);
    BRED_OP *first = nullptr;
    lens->recordOp(&marked, nullptr, &first);
    BRED_OP *second = record(lens, box(0, 0, 5, 5));
    ASSERT_NO_PICTURE_ERROR();
    // The graphic holds a duplicate, so the caller keeps its op and may let it go out of scope.
    EXPECT_NE(first, &marked);
    EXPECT_EQ(first->viewRef1(), lens);
    EXPECT_EQ(lens->viewOpCount(), 2);
    EXPECT_FALSE(lens->hasNoOps());
    EXPECT_TRUE(lens->isMarkedStore());
    EXPECT_TRUE(lens->isCacheable());

    // Before and after an anchor, and at the end without one.
    TEST_OP op(TEST_OP::newArgs());
    BRED_OP *before = nullptr, *after = nullptr, *last = nullptr;
    // FALSE places the op before the anchor and TRUE after it. Starting from first, second, the
    // list becomes first, before, second; then first, after, before, second; and without an anchor
    // the last op goes to the end.
    lens->insertOp(&op, nullptr, second, FALSE, &before);
    lens->insertOp(&op, nullptr, first, TRUE, &after);
    lens->insertOp(&op, nullptr, nullptr, FALSE, &last);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(opsOf(lens), (std::vector<BRED_OP *>{first, after, before, second, last}));

    // An anchor of another graphic is refused.
    TEST_OP stranger(TEST_OP::newArgs());
    // Any non-null value will do here. It is never read through and only shows that a refused
    // insert sets the result to null instead of leaving it untouched.
    BRED_OP *none = reinterpret_cast<BRED_OP *>(&op);
    lens->insertOp(&op, nullptr, &stranger, TRUE, &none);
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(none, nullptr);
    resetErrorState();

    // Removing the only op that needs a marked store clears the flag.
    opBox(lens);
    // The boxes must be valid before the removal, or the later check that they are invalid would
    // prove nothing.
    EXPECT_TRUE(lens->areBoxesValid());
    lens->removeOp(first);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(lens->isMarkedStore());
    EXPECT_FALSE(lens->areBoxesValid());
    // Two recorded ops and three inserted ones, less the one removed; the refused insert added
    // nothing.
    EXPECT_EQ(lens->viewOpCount(), 4);
}

// The rendered box of each op, as the boxes of its graphic count it.
TEST_F(Graphic, RenderedBoxesOfOps)
{
    struct CASE {
        const char *what;
        BBOX rendered;
        // Widens the damage box but not the operation box. With a margin of 3, the box (0, 0, 4,
        // 4) gives a damage box from 0 - 3 = -3 to 4 + 3 = 7.
        int16_t extra;
        // Becomes the margin around the region box when the op has no box of its own: with 5, (10,
        // 20, 30, 40) grows to (5, 15, 35, 45).
        int32_t brush;
        bool skipped;
        BBOX op_box;
        BBOX damage_box;
    };
    // The region box is (10, 20, 30, 40).
    const CASE cases[] = {
        {"own box", box(0, 0, 4, 4), 0, 0, false, box(0, 0, 4, 4), box(0, 0, 4, 4)},
        {"own box with extra margin", box(0, 0, 4, 4), 3, 0, false, box(0, 0, 4, 4), box(-3, -3, 7, 7)},
        {"empty box, brush margin 5", box(0, 0, -1, -1), 0, 5, false, box(5, 15, 35, 45), box(5, 15, 35, 45)},
        {"empty box, no margin", box(0, 0, -1, -1), 0, 0, false, box(10, 20, 30, 40), box(10, 20, 30, 40)},
        {"skipped", box(0, 0, 4, 4), 0, 0, true, box(0, 0, -1, -1), box(0, 0, -1, -1)},
    };
    for (const CASE &c : cases) {
        // The fractions are chosen to show that the float outline is cut down to whole numbers and
        // not rounded: 10.9 becomes 10 and 40.7 becomes 40.
        LENS *lens = lensOn(FLOAT_BBOX(10.9f, 20.5f, 30.2f, 40.7f));
        BRED_OP *op = record(lens, c.rendered, c.extra, c.brush);
        ASSERT_NE(op, nullptr);
        op->setSkipMark(c.skipped);
        EXPECT_EQ(opBox(lens), c.op_box) << c.what;
        EXPECT_EQ(damageBox(lens), c.damage_box) << c.what;
        // With a single op in the list, the box of that op and the operation box of the graphic
        // have to agree, also for a skipped op, where both are empty.
        BBOX single;
        lens->viewOpRenderedBBox(nullptr, op, single);
        EXPECT_EQ(single, c.op_box) << c.what;
    }
}

TEST_F(Graphic, BoxesUniteOpsAndAWholePictureOpEndsTheWalk)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    record(lens, box(0, 0, 4, 4), 2);
    record(lens, box(10, 10, 20, 20));
    // The union of (0, 0, 4, 4) and (10, 10, 20, 20) spans the gap between them. The first op's
    // margin of 2 shows only in the damage box, whose near edges move to -2.
    EXPECT_EQ(opBox(lens), box(0, 0, 20, 20));
    EXPECT_EQ(damageBox(lens), box(-2, -2, 20, 20));
    BBOX total;
    // Starts with the opposite of the expected answer, so the check fails if the call leaves the
    // flag unwritten. Other tests here set up their flags in the same way.
    Boolean whole = TRUE;
    lens->viewTotalBBox(total, &whole);
    EXPECT_EQ(total, box(0, 0, 20, 20));
    EXPECT_FALSE(whole);

    TEST_OP everything(TEST_OP::newArgs());
    everything.setWholePicture(TRUE);
    BRED_OP *copy = nullptr;
    lens->recordOp(&everything, nullptr, &copy);
    // The calls above had made the boxes valid, so recording another op has to invalidate them, or
    // the old union would be returned.
    EXPECT_FALSE(lens->areBoxesValid());
    // Without a picture the whole picture has no box.
    EXPECT_EQ(opBox(lens), box(0, 0, -1, -1));
    lens->viewTotalBBox(total, &whole);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(lens->needsWholePicture());

    // A skipped graphic has empty boxes.
    LENS *skipped = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    record(skipped, box(0, 0, 4, 4));
    skipped->setSkipMark(TRUE);
    EXPECT_EQ(opBox(skipped), box(0, 0, -1, -1));
}

// A graphic without a region counts an op without a box of its own as
// covering the whole picture.
TEST_F(Graphic, OpWithoutBoxOnAGraphicWithoutRegionCoversEverything)
{
    GROUP group(GROUP::newArgs());
    // On a lens, an empty rendered box falls back to the box of the region. A group has no region
    // to fall back on, so the answer has to be the whole picture.
    record(&group, box(0, 0, -1, -1));
    BBOX total;
    Boolean whole = FALSE;
    group.viewTotalBBox(total, &whole);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(group.needsWholePicture());
}

TEST_F(Graphic, PlainGraphicHasNoShapeAndNoCopy)
{
    GROUP group(GROUP::newArgs());
    GEOM_COMP *shape = nullptr;
    // The qualified name bypasses virtual dispatch and runs the base class version, which has no
    // shape to give and reports an error. The recorded location is compared as exact text, so
    // renaming the method or changing its signature string fails here.
    group.GRAPHIC::viewShape(&shape);
    EXPECT_STREQ(errorWhere[errorLevel], "GRAPHIC::viewShape( GEOM_COMP ** )");
    resetErrorState();
    // Starts as a valid pointer to show that the failing call sets it to null.
    GRAPHIC *copy = &group;
    group.GRAPHIC::duplicate(nullptr, &copy);
    EXPECT_STREQ(errorWhere[errorLevel], "GRAPHIC::duplicate( OP_RASTER_MGR *, GRAPHIC ** )");
    EXPECT_EQ(copy, nullptr);
}

TEST_F(Graphic, LensMovesItsOutlineAndItsOps)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    record(lens, box(0, 0, 4, 4));
    // The outline moves by the exact offset and is cut to whole numbers afterwards: 10 + 5.7 gives
    // 15 and 10 - 2.2 gives 7. The op moves by whole steps of 5 and -2, so its box (0, 0, 4, 4)
    // becomes (-2, 5, 9, 2).
    lens->moveBy(FLOAT_POINT(5.7f, -2.2f));
    ASSERT_NO_PICTURE_ERROR();
    BBOX outline;
    lens->viewShapeBBox(outline);
    EXPECT_EQ(outline, box(-2, 5, 15, 7));
    EXPECT_EQ(opBox(lens), box(-2, 5, 9, 2));
    // Only the lens's own region makes its boxes invalid; a null region leaves them as they are.
    lens->invalidateCacheFor(nullptr);
    EXPECT_TRUE(lens->areBoxesValid());
    lens->invalidateCacheFor(lens->viewRegion());
    EXPECT_FALSE(lens->areBoxesValid());
}

// --- Duplication

TEST_F(Graphic, LensCopyOutsideAPassIsWhole)
{
    LENS *lens = lensOn(FLOAT_BBOX(1, 2, 3, 4));
    record(lens, box(0, 0, 4, 4));
    record(lens, box(5, 5, 6, 6));
    lens->setObjectName("sky");
    lens->setStateWord(0x100);
    lens->setLensFlag(7);
    // Makes the source's boxes valid, so the test can see that the copy takes them over together
    // with their valid state.
    opBox(lens);
    GRAPHIC *copy = nullptr;
    Boolean is_new = FALSE;
    lens->duplicate(nullptr, &copy, &is_new);
    ASSERT_NO_PICTURE_ERROR();
    LENS *lens_copy = dynamic_cast<LENS *>(copy);
    ASSERT_NE(lens_copy, nullptr);
    // From here the fixture deletes the copy and its region. That works only because the copy has
    // a region of its own, which is checked next.
    lenses.push_back(lens_copy);
    EXPECT_TRUE(is_new);
    EXPECT_NE(lens_copy->viewRegion(), lens->viewRegion());
    FLOAT_BBOX outline;
    lens_copy->viewShapeFloatBBox(outline);
    EXPECT_EQ(outline, FLOAT_BBOX(1, 2, 3, 4));
    EXPECT_EQ(lens_copy->viewLensFlag(), 7);
    char name[40];
    lens_copy->viewObjectName(name);
    EXPECT_STREQ(name, "sky");
    EXPECT_EQ(lens_copy->viewStateWord(), 0x100u);
    EXPECT_TRUE(lens_copy->areBoxesValid());
    EXPECT_EQ(opBox(lens_copy), opBox(lens));
    std::vector<BRED_OP *> ops = opsOf(lens_copy);
    ASSERT_EQ(ops.size(), 2u);
    for (BRED_OP *op : ops)
        EXPECT_EQ(op->viewRef1(), lens_copy);
}

// Within one pass a lens and a group are copied once: later requests get
// the same copy without a new one being made and dropped.  A group's
// member not yet copied is copied when the group is.
TEST_F(Graphic, SharedObjectsAreCopiedOnceInAPass)
{
    MEM_PERS_FILE file;
    LENS *first = lensOn(FLOAT_BBOX(0, 0, 5, 5));
    LENS *second = lensOn(FLOAT_BBOX(10, 10, 20, 20));
    record(first, box(0, 0, 1, 1));
    GROUP *group = new GROUP(GROUP::newArgs());
    for (LENS *lens : {first, second}) {
        // Membership is linked from both sides: the lens names its group, and the group lists the
        // lens. A copy has to restore both links.
        lens->setGroup(group);
        group->viewMemberList()->addAtEnd(lens);
    }
    GROUP_LIST *groups = new GROUP_LIST(GROUP_LIST::newArgs());
    groups->addAtEnd(group);
    groups->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    // Storing has given the objects their ids. The check makes sure of this before the pass
    // starts.
    ASSERT_GT(first->viewObjectId(), 0);

    PERS_OBJECT::beginEntityTable(8);
    GRAPHIC *copy = nullptr, *again = nullptr;
    Boolean is_new = FALSE;
    // The first lens is copied before its group and the second only after it. The group's copy
    // therefore has to pick up one existing copy and make the other itself.
    first->duplicate(nullptr, &copy, &is_new);
    EXPECT_TRUE(is_new);
    first->duplicate(nullptr, &again, &is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(copy, again);

    GROUP *group_copy = nullptr;
    group->duplicate(nullptr, &group_copy, &is_new);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(is_new);
    GROUP *group_again = nullptr;
    group->duplicate(nullptr, &group_again, &is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(group_again, group_copy);
    ASSERT_EQ(group_copy->viewMemberList()->viewCount(), 2);
    GRAPHIC *member = nullptr;
    group_copy->viewMemberList()->viewAt(0, &member);
    EXPECT_EQ(member, copy);
    GRAPHIC *late = nullptr;
    second->duplicate(nullptr, &late, &is_new);
    EXPECT_FALSE(is_new);
    group_copy->viewMemberList()->viewAt(1, &member);
    EXPECT_EQ(member, late);
    // The first lens was copied before the group's copy existed, so copying the group also has to
    // set the link back from that member.
    for (GRAPHIC *m : {copy, late})
        EXPECT_EQ(m->viewGroup(), group_copy);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_PICTURE_ERROR();

    // Deleting a group leaves its members alone, so the copied lenses and their regions are
    // deleted one by one afterwards.
    delete group_copy;
    for (GRAPHIC *made : {copy, late}) {
        REGION *region = made->viewRegion();
        delete made;
        delete region;
    }
    // The stored objects go with their file.
    lenses.clear();
    // The fixture's list had to be emptied first, or the stored lenses would be deleted again at
    // the end of the test.
    file.unloadObjects();
}

// An op that a graphic lists twice is copied once in a pass: the copy's
// list holds it once, so that deleting the copy deletes it once.
TEST_F(Graphic, AnOpListedTwiceIsRecordedOnceInAPass)
{
    MEM_PERS_FILE file;
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 5, 5));
    BRED_OP *op = record(lens, box(0, 0, 1, 1));
    ASSERT_NE(op, nullptr);
    // Adds a second link to the same op, bypassing recordOp(), which would have made a new copy.
    lens->viewOpList()->addAtEnd(op);
    lens->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_GT(op->viewObjectId(), 0);

    PERS_OBJECT::beginEntityTable(8);
    GRAPHIC *copy = nullptr;
    Boolean is_new = FALSE;
    lens->duplicate(nullptr, &copy, &is_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_NE(copy, nullptr);
    lenses.push_back(dynamic_cast<LENS *>(copy));
    const std::vector<BRED_OP *> ops = opsOf(copy);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_NE(ops[0], op);
    EXPECT_EQ(ops[0]->viewRef1(), copy);

    // A second request of the pass hands the same copy back unrecorded.
    PERS_OBJECT::beginEntityTable(8);
    // This is a new pass, so the lens is copied afresh. Its op is copied along with it, and
    // recording that op again must return the copy already in the list.
    GRAPHIC *other = nullptr;
    lens->duplicate(nullptr, &other, &is_new);
    BRED_OP *again = nullptr;
    other->recordOp(op, nullptr, &again);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(opsOf(other).size(), 1u);
    EXPECT_EQ(again, opsOf(other)[0]);
    PERS_OBJECT::endEntityTable();
    lenses.push_back(dynamic_cast<LENS *>(other));

    // The source's second link goes before the lens does.
    PERS_LINKED_LIST *list = lens->viewOpList();
    PERS_OBJECT *last = nullptr;
    Boolean found = FALSE;
    list->viewLast(&last, &found);
    ASSERT_TRUE(found);
    // Removes the link at the position that viewLast() has just set. The first link to the op
    // stays in the list.
    list->remove();
    ASSERT_NO_PICTURE_ERROR();
    // The stored objects go with their file.
    lenses.erase(lenses.begin());
    // The source lens was created first and so stood at the front of the fixture's list. Only that
    // entry was taken out; the two copies do not belong to the file and are still deleted by the
    // fixture.
    file.unloadObjects();
}

TEST_F(Graphic, GroupCopyOutsideAPassCopiesEveryMember)
{
    GROUP group(GROUP::newArgs());
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 5, 5));
    GROUP *nested = new GROUP(GROUP::newArgs());
    // The vector type is spelled out because a braced list of a LENS pointer and a GROUP pointer
    // has no common type that the loop could deduce.
    for (GRAPHIC *member : std::vector<GRAPHIC *>{lens, nested}) {
        member->setGroup(&group);
        group.viewMemberList()->addAtEnd(member);
    }
    GROUP *copy = nullptr;
    Boolean is_new = FALSE;
    group.duplicate(nullptr, &copy, &is_new);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(is_new);
    ASSERT_EQ(copy->viewMemberList()->viewCount(), 2);
    for (Ordinal i = 0; i < 2; ++i) {
        GRAPHIC *member = nullptr;
        copy->viewMemberList()->viewAt(i, &member);
        EXPECT_NE(member, lens);
        EXPECT_NE(member, nested);
        EXPECT_EQ(member->viewGroup(), copy);
        // A copied lens goes to the fixture because its region needs deleting too. The copy of the
        // nested group has none and can be deleted directly.
        if (LENS *lens_copy = dynamic_cast<LENS *>(member))
            lenses.push_back(lens_copy);
        else
            delete member;
    }
    delete copy;
    delete nested;
}

// --- Groups

TEST_F(Graphic, GroupBoxesAndMembers)
{
    GROUP group(GROUP::newArgs());
    FLOAT_BBOX members_box;
    group.viewMembersBBox(members_box);
    EXPECT_TRUE(members_box.isEmpty());
    EXPECT_EQ(opBox(&group), box(0, 0, -1, -1));
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 5, 5));
    Boolean is_member = TRUE;
    group.hasMember(lens, &is_member);
    EXPECT_FALSE(is_member);

    // A nested group of a lens counts for the members' box but not for the
    // operation box, which only lens members give.
    GROUP *nested = new GROUP(GROUP::newArgs());
    LENS *inner = lensOn(FLOAT_BBOX(-5, -6, 1, 2));
    record(inner, box(-5, -6, 1, 2));
    nested->viewMemberList()->addAtEnd(inner);
    group.viewMemberList()->addAtEnd(nested);
    group.viewMembersBBox(members_box);
    EXPECT_EQ(members_box, FLOAT_BBOX(-5, -6, 1, 2));
    EXPECT_EQ(opBox(&group), box(0, 0, -1, -1));

    record(lens, box(1, 1, 9, 9));
    group.viewMemberList()->addAtEnd(lens);
    group.viewMembersBBox(members_box);
    // The outer edges of (-5, -6, 1, 2) and (0, 0, 5, 5) together. The operation box comes from
    // the direct lens alone, since the other lens is reached only through the nested group.
    EXPECT_EQ(members_box, FLOAT_BBOX(-5, -6, 5, 5));
    EXPECT_EQ(opBox(&group), box(1, 1, 9, 9));
    group.hasMember(lens, &is_member);
    EXPECT_TRUE(is_member);
    // The mark goes one level deep: the nested group gets it, but the lens inside that group does
    // not.
    group.setMembersSelectionMark(1);
    EXPECT_EQ(lens->viewSelectionMark(), 1);
    EXPECT_EQ(nested->viewSelectionMark(), 1);
    EXPECT_EQ(inner->viewSelectionMark(), 0);
    EXPECT_FALSE(group.hasFrozenMember());
    lens->setFrozen(TRUE);
    EXPECT_TRUE(group.hasFrozenMember());

    // Members outlive their group.
    delete nested;
    EXPECT_TRUE(inner->isValid());
    group.viewMemberList()->removeMember(nested);
}

TEST_F(Graphic, PartneredGroupsPointToEachOther)
{
    GROUP *first = new GROUP(GROUP::newArgs());
    // This constructor links both groups, so the existing one is changed as well.
    GROUP second(first, GROUP::newArgs());
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(second.viewPartner(), first);
    EXPECT_EQ(first->viewPartner(), &second);
    ASSERT_NE(second.viewMemberList(), nullptr);
    // A dying group has to clear its partner's pointer, or the survivor would be left pointing to
    // freed memory.
    delete first;
    EXPECT_EQ(second.viewPartner(), nullptr);
}

// A group that a damaged file makes its own member is refused, not walked
// for ever.
TEST_F(Graphic, GroupHoldingItselfIsRefused)
{
    GROUP group(GROUP::newArgs());
    group.viewMemberList()->addAtEnd(&group);
    FLOAT_BBOX members_box;
    group.viewMembersBBox(members_box);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
    // Takes the group out of its own list before it is destroyed at the end of the test.
    group.viewMemberList()->removeAll();
}

// --- Pixel caches

TEST_F(Graphic, CacheListFindsSwapsAndDeletes)
{
    GRAPHIC_CACHE_LIST list;
    GRAPHIC_CACHE *found = nullptr;
    Boolean is_found = TRUE;
    list.findById(3, &found, &is_found);
    EXPECT_FALSE(is_found);

    GRAPHIC_CACHE *valid = new GRAPHIC_CACHE(3);
    GRAPHIC_CACHE *invalid = new GRAPHIC_CACHE(4);
    for (GRAPHIC_CACHE *cache : {valid, invalid}) {
        // Two stores are needed, one current and one previous, or a swap would have nothing to
        // exchange.
        cache->takeStore(new SIMPLE_RASTER(nullptr));
        cache->takeStore(new SIMPLE_RASTER(nullptr));
        list.addAtEnd(cache);
    }
    valid->setStoresValid(TRUE);
    PIX_STORE *valid_current = valid->viewStore();
    PIX_STORE *invalid_current = invalid->viewStore();
    // Only caches whose stores are marked valid are swapped. The valid one's current store becomes
    // its previous one, and the other cache keeps its order.
    list.swapAll();
    EXPECT_EQ(valid->viewPrevStore(), valid_current);
    EXPECT_EQ(invalid->viewStore(), invalid_current);

    list.findById(9, &found, &is_found);
    EXPECT_FALSE(is_found);
    list.findById(4, &found, &is_found);
    EXPECT_TRUE(is_found);
    EXPECT_EQ(found, invalid);
    // Works on the position left by the successful search just above, so no other search may come
    // between. Removing only unlinks the cache, which is then deleted by hand.
    list.remove();
    delete invalid;
    EXPECT_EQ(list.viewCount(), 1);

    // The second swap brings the valid cache's original store back as the current one, and the
    // store that becomes the previous one is dropped.
    list.swapAndDiscardAll();
    EXPECT_EQ(valid->viewStore(), valid_current);
    EXPECT_EQ(valid->viewPrevStore(), nullptr);
    list.deleteAll();
    EXPECT_EQ(list.viewCount(), 0);
}

// --- Geometry

namespace {

// Records the turns, flips and moves that reach an op.
class TURNING_OP : public TEST_OP {
public:
    TURNING_OP() : TEST_OP(TEST_OP::newArgs()) {}
    // These overrides only note the call and do not pass it on. Overriding one overload hides the
    // others of the same name, which is why the using lines below bring the base versions back.
    void rotate(float angle, const LONG_POINT &) override { turns.push_back(angle); }
    void flip(float angle, const LONG_POINT &) override { flips.push_back(angle); }
    void scale(float, float, const LONG_POINT &) override { ++scales; }
    void shear(float, float, const LONG_POINT &) override { ++shears; }
    void moveBy(int32_t x, int32_t y) override { moves.emplace_back(x, y); }
    using BRED_OP::rotate;
    using BRED_OP::flip;
    using BRED_OP::scale;
    using BRED_OP::shear;
    // Recording stores a duplicate, so this must return a TURNING_OP for the tests' static_cast to
    // hold. The duplicate starts with empty notes and not with those of its source.
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new TURNING_OP();
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
    std::vector<float> turns;
    std::vector<float> flips;
    std::vector<std::pair<int32_t, int32_t>> moves;
    int32_t scales = 0;
    int32_t shears = 0;
};

} // namespace

// The degrees are taken modulo 360; the region turns by minus the angle its
// ops turn by, and both flip and move as asked.
TEST_F(Graphic, TransformTurnsRegionAndOpsOppositeWays)
{
    struct CASE {
        int32_t degrees;
        float region_turn;
    };
    // 360 comes down to no turn at all, and 450 to 90. A negative angle keeps its sign: -90 turns
    // the region by a positive quarter turn.
    const CASE cases[] = {{0, 0.0f}, {360, 0.0f}, {90, -1.5707964f}, {450, -1.5707964f}, {-90, 1.5707964f}};
    for (const CASE &c : cases) {
        LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
        TURNING_OP op;
        BRED_OP *recorded = nullptr;
        lens->recordOp(&op, nullptr, &recorded);
        opBox(lens);
        GRAPHIC_TRANSFORM record;
        record.degrees = c.degrees;
        record.xOffset = 3;
        record.yOffset = -4;
        record.flipVertical = 1;
        lens->transform(nullptr, record, FLOAT_POINT(5, 5));
        ASSERT_NO_PICTURE_ERROR();
        // The cast holds because lensOn() always builds the region on a PIC_TEST_SHAPE.
        PIC_TEST_SHAPE *outline = static_cast<PIC_TEST_SHAPE *>(lens->viewRegion()->viewShape());
        TURNING_OP *turned = static_cast<TURNING_OP *>(recorded);
        if (c.region_turn == 0.0f) {
            EXPECT_TRUE(outline->turns.empty()) << c.degrees;
            EXPECT_TRUE(turned->turns.empty()) << c.degrees;
        } else {
            ASSERT_EQ(outline->turns.size(), 1u);
            ASSERT_EQ(turned->turns.size(), 1u);
            EXPECT_FLOAT_EQ(outline->turns[0], c.region_turn) << c.degrees;
            EXPECT_FLOAT_EQ(turned->turns[0], -c.region_turn) << c.degrees;
        }
        EXPECT_EQ(outline->flips, std::vector<float>{-1.5707964f});
        EXPECT_EQ(turned->flips, std::vector<float>{1.5707964f});
        EXPECT_EQ(outline->scales, 1);
        EXPECT_EQ(turned->scales, 2);
        // A zero move after the scale, then the offset.
        EXPECT_EQ(turned->moves, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3, -4}}));
        EXPECT_FALSE(lens->areBoxesValid());
        // The outline is a square centred on the point (5, 5) given to the transform, so quarter
        // turns and flips about it leave the box as it was. What remains is the offset: 3 added to
        // the horizontal values and 4 taken from the vertical ones.
        BBOX moved;
        lens->viewShapeBBox(moved);
        EXPECT_EQ(moved, box(-4, 3, 13, 6));
    }
}

// A lens without a lens mask turns, flips and shears through its ops
// alone, and its ops take minus the lens's angle.
TEST_F(Graphic, LensGeometryReachesItsOpsWithTheOppositeAngle)
{
    LENS *lens = lensOn(FLOAT_BBOX(0, 0, 10, 10));
    TURNING_OP op;
    BRED_OP *recorded = nullptr;
    lens->recordOp(&op, nullptr, &recorded);
    TURNING_OP *turned = static_cast<TURNING_OP *>(recorded);
    // Angles of different size for the turn and the flip keep the two apart in the op's notes.
    lens->rotate(0.5f, FLOAT_POINT(1, 1));
    lens->flip(0.25f, FLOAT_POINT(1, 1));
    lens->shear(2, 1, FLOAT_POINT(1, 1));
    lens->scale(2, 2, FLOAT_POINT(1, 1));
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(turned->turns, std::vector<float>{-0.5f});
    EXPECT_EQ(turned->flips, std::vector<float>{-0.25f});
    EXPECT_EQ(turned->shears, 1);
    EXPECT_EQ(turned->scales, 1);
    PIC_TEST_SHAPE *outline = static_cast<PIC_TEST_SHAPE *>(lens->viewRegion()->viewShape());
    EXPECT_TRUE(outline->turns.empty());
    EXPECT_FALSE(lens->areBoxesValid());
}
