// The clipboard and stacking operations on a real picture: operations of
// one lens copied, cut, pasted and deleted through the session's
// OP_CLIPBOARD; the shared routines of the object clipboard (ordering by
// position, the insertion object, placing a duplicate); lenses moved up and
// down, grouped and ungrouped.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/clipboard_ops.h"
#include "editor/delete_ops.h"
#include "editor/op_clipboard.h"
#include "editor/session.h"
#include "editor/stacking_ops.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/byte_fields.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/libraries/library_roots.h"
#include "picture/objects/box_union.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/paste_mask.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "platform/clipboard.h"
#include "platform/clipboard_images.h"
#include "shapesets/shape_set_cal.h"
#include "platform/progress_host.h"
#include "platform/message_host.h"
#include "picture/libraries/image_clip.h"
#include "picture/op_masks/mask.h"
#include "resources/string_table.h"

namespace {

// A test operation whose copies keep its tag and rendered box.
class CLIP_TEST_OP : public TEST_OP {
public:
    explicit CLIP_TEST_OP(int32_t tag = 0) : TEST_OP(newArgs()) { putInt16(body, 70, int16_t(tag)); }
    int32_t tag() { return getInt16(body, 70); }
    BBOX box()
    {
        BBOX b;
        int16_t margin = 0;
        int32_t brush = 0, spare = 0;
        viewRenderedBBox(b, &margin, &brush, &spare);
        return b;
    }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        CLIP_TEST_OP *copy = new CLIP_TEST_OP;
        std::memcpy(copy->viewBody() + 40, body + 40, size_t(TEST_OP_BODY - 40));
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

std::vector<int32_t> tagsOf(PERS_LINKED_LIST *list)
{
    std::vector<int32_t> tags;
    for (BRED_OP *op : listedMembers<BRED_OP>(list))
        tags.push_back(static_cast<CLIP_TEST_OP *>(op)->tag());
    return tags;
}

class ClipboardOps : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        registerPictureTestTypes();
        installProgressHost(&host);
        installClipboard(&system);
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending());
        TY_PATH path(dir.path("clip.tsy").c_str());
        picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture->create(400, 300, OTYPE_RGBA, 72.0f, &white);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        ASSERT_FALSE(errorPending());
    }
    void TearDown() override
    {
        resetErrorState();
        editor.reset();
        session->setCurrentBred(nullptr);
        picture->flush();
        picture->forceClose();
        picture.reset();
        session.reset();
        installProgressHost(nullptr);
        installClipboard(nullptr);
        SessionFoldersTest::TearDown();
    }

    LENS *addLens(const BBOX &box)
    {
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs()),
            REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        return lens;
    }
    // Records operations tagged from `first` with boxes inside the lens.
    std::vector<BRED_OP *> record(GRAPHIC *lens, int32_t first, int count)
    {
        BBOX region_box;
        lens->viewRegionBBox(region_box);
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        std::vector<BRED_OP *> copies;
        for (int i = 0; i < count; ++i) {
            CLIP_TEST_OP op(first + i);
            op.setRenderedBox(BBOX(region_box.top + i, region_box.left + i, region_box.left + 5 + i,
                                   region_box.top + 5 + i),
                              0, 0);
            BRED_OP *copy = nullptr;
            lens->recordOp(&op, mgr, &copy);
            copies.push_back(copy);
        }
        return copies;
    }
    SELECTION *selection()
    {
        SELECTION *s = nullptr;
        picture->viewSelection(&s);
        return s;
    }
    GROUP *addGroup(const std::vector<LENS *> &members)
    {
        GROUP *group = new GROUP(GROUP::newArgs());
        for (LENS *lens : members) {
            lens->setGroup(group);
            group->viewMemberList()->addAtEnd(lens);
        }
        groupList()->addAtEnd(group);
        return group;
    }
    GROUP_LIST *groupList()
    {
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        GROUP_LIST *groups = nullptr;
        root->viewGroupList(&groups);
        return groups;
    }
    std::vector<GRAPHIC *> graphics()
    {
        GRAPHIC_LIST *list = nullptr;
        picture->_viewGraphicList(&list);
        return listedMembers<GRAPHIC>(list);
    }
    void perform(BRED_OP &op) { editor->perform(&op); }
    std::string pendingText() const
    {
        return errorPending() ? std::string(errorMessage[errorLevel]) + " at " + errorWhere[errorLevel] : "";
    }
    OP_CLIPBOARD *clipboard() const { return session->viewOpClipboard(); }
    // Lenses over the boxes, copied into the clip selection and left
    // unselected.
    std::vector<LENS *> copyLenses(const std::vector<BBOX> &boxes)
    {
        std::vector<LENS *> lenses;
        for (const BBOX &box : boxes) {
            lenses.push_back(addLens(box));
            selection()->addLens(lenses.back(), FALSE);
        }
        COPY_OP copy;
        perform(copy);
        EXPECT_FALSE(errorPending()) << pendingText();
        selection()->removeAll(FALSE);
        return lenses;
    }

    SELECTION *clipSelection()
    {
        SELECTION *s = nullptr;
        session->viewSelection(&s);
        return s;
    }

    RECORDING_PROGRESS_HOST host;
    MEMORY_CLIPBOARD system;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};

} // namespace

// Equal keys keep their order of arrival; the keys are the op's own.
TEST_F(ClipboardOps, InsertByPositionOrdersByKeyAndKeepsArrivalForEqualKeys)
{
    CLIPBOARD_OP op;
    TEST_OP_LIST list(TEST_OP_LIST::newArgs());
    const int32_t keys[] = {5, 2, 5, 1};
    std::vector<std::unique_ptr<CLIP_TEST_OP>> members;
    for (int i = 0; i < 4; ++i) {
        members.push_back(std::make_unique<CLIP_TEST_OP>(i));
        op.insertByPosition(members.back().get(), keys[i], &list);
        ASSERT_FALSE(errorPending()) << pendingText();
    }
    EXPECT_EQ(tagsOf(&list), (std::vector<int32_t>{3, 1, 0, 2}));
    list.removeAll();
}

TEST_F(ClipboardOps, TheInsertionObjectFollowsTheSelectionMode)
{
    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(50, 50, 80, 80));
    LENS *c = addLens(BBOX(90, 90, 120, 120));
    CLIPBOARD_OP op;
    EXPECT_EQ(op.findInsertionObject(selection()), nullptr);
    selection()->addLens(a, FALSE);
    EXPECT_EQ(op.findInsertionObject(selection()), a);
    selection()->removeAll(FALSE);
    GROUP *group = addGroup({b, c});
    selection()->addGroup(group, FALSE);
    ASSERT_EQ(selection()->viewMode(), 3);
    EXPECT_EQ(op.findInsertionObject(selection()), b);
    op.setPlacement(PLACE_AFTER);
    EXPECT_EQ(op.findInsertionObject(selection()), c);
    selection()->addLens(a, FALSE);
    ASSERT_EQ(selection()->viewMode(), 4);
    EXPECT_EQ(op.findInsertionObject(selection()), nullptr);
    selection()->removeAll(FALSE);
}

// Three placed with placement 2 stay one block before the insertion object
// in their own order; placing before nothing puts the duplicate on top.
TEST_F(ClipboardOps, PlacedDuplicatesStayOneBlockAndMoveByTheCentres)
{
    LENS *anchor = addLens(BBOX(10, 10, 40, 40));
    LENS *top = addLens(BBOX(50, 50, 80, 80));
    std::vector<LENS *> pasted;
    for (int i = 0; i < 3; ++i) {
        REGION *region = new REGION(new RECTANGLE(LONG_POINT(0, 0), LONG_POINT(9, 9), RECTANGLE::newArgs()),
                                    REGION::newArgs());
        pasted.push_back(new LENS(region, LENS::newArgs()));
    }
    // Placing works on the picture a paste has set.
    struct PLACER : CLIPBOARD_OP {
        void use(PICTURE *p) { picture = p; }
    };
    PLACER op;
    op.use(picture.get());
    op.setViewCentre(100, 60);
    op.setClipCentre(5, 5);
    BBOX first, second;
    GRAPHIC *insertion = anchor;
    int32_t where = PLACE_BEFORE;
    for (LENS *lens : pasted) {
        op.placeDuplicate(lens, insertion, where, first, second);
        ASSERT_FALSE(errorPending()) << pendingText();
        insertion = lens;
        where = PLACE_AFTER;
    }
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{pasted[0], pasted[1], pasted[2], anchor, top}));
    BBOX moved;
    pasted[0]->viewRegionBBox(moved);
    EXPECT_EQ(moved.left, 95);
    EXPECT_EQ(moved.top, 55);

    REGION *region =
        new REGION(new RECTANGLE(LONG_POINT(0, 0), LONG_POINT(9, 9), RECTANGLE::newArgs()), REGION::newArgs());
    LENS *loose = new LENS(region, LENS::newArgs());
    op.placeDuplicate(loose, nullptr, PLACE_BEFORE, first, second);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics().back(), loose);
}

// Copy sets the origin to the lens box's top-left and leaves the lens; the
// paste moves its copies by the offset between the lenses and leaves the
// clipboard's own operations where they were.
TEST_F(ClipboardOps, CopiedOperationsPasteShiftedAndTheClipboardStaysUnchanged)
{
    LENS *source = addLens(BBOX(10, 10, 60, 60));
    LENS *target = addLens(BBOX(30, 50, 90, 90));
    std::vector<BRED_OP *> ops = record(source, 1, 2);
    TEST_OP_LIST chosen(TEST_OP_LIST::newArgs());
    for (BRED_OP *op : ops)
        chosen.addAtEnd(op);

    COPY_LIST_OP copy;
    copy.setOpList(source, &chosen);
    perform(copy);
    ASSERT_FALSE(errorPending()) << pendingText();
    // The lens's area is on the system clipboard as the program's own, so
    // that Paste is offered.
    EXPECT_TRUE(system.isOwnedByThisProgram());
    std::vector<uint8_t> area;
    ASSERT_TRUE(system.viewData(system.registerFormat("CF_DIB_TESSALY"), &area));
    EXPECT_EQ(getInt32(area.data(), 4), 51);
    EXPECT_EQ(getInt32(area.data(), 8), 51);
    EXPECT_EQ(clipboard()->viewOrigin().x, 10);
    EXPECT_EQ(clipboard()->viewOrigin().y, 10);
    EXPECT_EQ(tagsOf(clipboard()->viewOpList()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(source->viewOpCount(), 2);
    // The words are cleared, so the op cannot run again unfilled.
    perform(copy);
    EXPECT_TRUE(errorPending());
    resetErrorState();

    PASTE_OP_OP paste;
    paste.setOperation(target, TRUE, nullptr);
    perform(paste);
    ASSERT_FALSE(errorPending()) << pendingText();
    const std::vector<BRED_OP *> pasted = listedMembers<BRED_OP>(target->viewOpList());
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(tagsOf(target->viewOpList()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(static_cast<CLIP_TEST_OP *>(pasted[0])->box(), BBOX(10 + 20, 10 + 40, 15 + 40, 15 + 20));
    for (BRED_OP *held : listedMembers<BRED_OP>(clipboard()->viewOpList()))
        EXPECT_EQ(static_cast<CLIP_TEST_OP *>(held)->box().left, 10 + static_cast<CLIP_TEST_OP *>(held)->tag() - 1);
    chosen.removeAll();
}

// A block pasted before a reference lands directly before it in clipboard
// order; after no reference, at the end; an empty clipboard pastes nothing.
TEST_F(ClipboardOps, PastedBlocksKeepTheirOrderNextToTheReference)
{
    LENS *source = addLens(BBOX(10, 10, 60, 60));
    LENS *target = addLens(BBOX(10, 10, 60, 60));
    std::vector<BRED_OP *> own = record(target, 100, 2);
    std::vector<BRED_OP *> ops = record(source, 1, 3);
    TEST_OP_LIST chosen(TEST_OP_LIST::newArgs());
    for (BRED_OP *op : ops)
        chosen.addAtEnd(op);
    COPY_LIST_OP copy;
    copy.setOpList(source, &chosen);
    perform(copy);
    ASSERT_FALSE(errorPending()) << pendingText();

    struct CASE {
        Boolean after;
        int reference;   // index into own, or -1
        std::vector<int32_t> expected;
    } cases[] = {
        {FALSE, 1, {100, 1, 2, 3, 101}},
        {TRUE, 0, {100, 1, 2, 3, 101}},
        {TRUE, -1, {100, 101, 1, 2, 3}},
        {FALSE, -1, {1, 2, 3, 100, 101}},
    };
    for (const CASE &c : cases) {
        PASTE_OP_OP paste;
        paste.setOperation(target, c.after, c.reference >= 0 ? own[size_t(c.reference)] : nullptr);
        perform(paste);
        ASSERT_FALSE(errorPending()) << pendingText();
        EXPECT_EQ(tagsOf(target->viewOpList()), c.expected) << int(c.after) << " " << c.reference;
        std::vector<BRED_OP *> extra;
        for (BRED_OP *op : listedMembers<BRED_OP>(target->viewOpList()))
            if (op != own[0] && op != own[1])
                extra.push_back(op);
        for (BRED_OP *op : extra)
            target->removeOp(op);
    }
    clipboard()->clear();
    PASTE_OP_OP empty;
    empty.setOperation(target, TRUE, nullptr);
    perform(empty);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(target->viewOpCount(), 2);
    chosen.removeAll();
}

TEST_F(ClipboardOps, CutAndDeleteTakeListedOperationsOut)
{
    LENS *lens = addLens(BBOX(25, 40, 90, 90));
    std::vector<BRED_OP *> ops = record(lens, 1, 4);
    clipboard()->setOrigin(LONG_POINT(7, 7));

    // An empty list leaves the clipboard empty and its origin.
    TEST_OP_LIST chosen(TEST_OP_LIST::newArgs());
    CUT_LIST_OP cut;
    cut.setOpList(lens, &chosen);
    perform(cut);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(clipboard()->viewOpList()->viewCount(), 0);
    EXPECT_EQ(clipboard()->viewOrigin().x, 7);

    chosen.addAtEnd(ops[1]);
    chosen.addAtEnd(ops[2]);
    cut.setOpList(lens, &chosen);
    perform(cut);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(tagsOf(clipboard()->viewOpList()), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(tagsOf(lens->viewOpList()), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(clipboard()->viewOrigin().x, 40);
    EXPECT_EQ(clipboard()->viewOrigin().y, 25);
    std::vector<uint8_t> area;
    ASSERT_TRUE(system.viewData(system.registerFormat("CF_DIB_TESSALY"), &area));
    EXPECT_EQ(getInt32(area.data(), 4), 51);
    EXPECT_EQ(getInt32(area.data(), 8), 66);
    chosen.removeAll();

    // Deleting consumes the list handed in.
    chosen.addAtEnd(ops[3]);
    DELETE_SUB_OBJECTS_OP erase;
    erase.setTarget(lens, &chosen);
    perform(erase);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(chosen.viewCount(), 0);
    EXPECT_EQ(tagsOf(lens->viewOpList()), (std::vector<int32_t>{1}));

    // An operation of another lens is refused before anything changes.
    LENS *other = addLens(BBOX(10, 10, 20, 20));
    std::vector<BRED_OP *> foreign = record(other, 50, 1);
    chosen.addAtEnd(ops[0]);
    chosen.addAtEnd(foreign[0]);
    erase.setTarget(lens, &chosen);
    perform(erase);
    EXPECT_EQ(errorCode[errorLevel], -2201);
    resetErrorState();
    EXPECT_EQ(lens->viewOpCount(), 1);
    EXPECT_EQ(other->viewOpCount(), 1);
    chosen.removeAll();
}

TEST_F(ClipboardOps, StackingNeedsALensAndMovesItUpOrDown)
{
    struct CASE {
        bool pop;
        int32_t code;
    } refusals[] = {{true, -31801}, {false, -31901}};
    for (const CASE &c : refusals) {
        POP_OP pop;
        PUSH_OP push;
        perform(c.pop ? static_cast<BRED_OP &>(pop) : static_cast<BRED_OP &>(push));
        EXPECT_EQ(errorCode[errorLevel], c.code);
        EXPECT_STREQ(errorMessage[errorLevel], "Please select a lens first");
        resetErrorState();
    }
    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(20, 20, 50, 50));
    LENS *c = addLens(BBOX(30, 30, 60, 60));
    record(a, 1, 1);
    selection()->addLens(a, FALSE);
    POP_OP pop;
    perform(pop);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{b, c, a}));
    // The topmost lens stays where it is.
    perform(pop);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{b, c, a}));
    PUSH_OP push;
    push.count = 1;
    perform(push);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{b, a, c}));
    push.count = 0;
    perform(push);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{a, b, c}));
    selection()->removeAll(FALSE);
}

// A lens and a group of two make one group of three, the lens first; the
// old group goes.  Ungrouping selects the three as lenses.
TEST_F(ClipboardOps, GroupingAndUngrouping)
{
    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(20, 20, 50, 50));
    LENS *c = addLens(BBOX(30, 30, 60, 60));
    GROUP *old = addGroup({b, c});
    selection()->addGroup(old, FALSE);
    selection()->addLens(a, FALSE);
    ASSERT_EQ(selection()->viewMode(), 4);

    // A single-channel member is refused before anything changes.
    putInt16(c->viewRegion()->viewBody(), 8, 2);
    GROUP_OP group;
    perform(group);
    EXPECT_EQ(errorCode[errorLevel], -44800);
    EXPECT_STREQ(errorMessage[errorLevel], "A single channel lens cannot be grouped ...");
    resetErrorState();
    EXPECT_EQ(groupList()->viewCount(), 1);
    EXPECT_EQ(old->viewMemberList()->viewCount(), 2);
    EXPECT_EQ(a->viewGroup(), nullptr);
    putInt16(c->viewRegion()->viewBody(), 8, 1);

    perform(group);
    ASSERT_FALSE(errorPending()) << pendingText();
    const std::vector<GROUP *> groups = listedMembers<GROUP>(groupList());
    ASSERT_EQ(groups.size(), 1u);
    GROUP *made = groups[0];
    EXPECT_NE(made, old);
    EXPECT_EQ(listedMembers<GRAPHIC>(made->viewMemberList()), (std::vector<GRAPHIC *>{a, b, c}));
    for (LENS *lens : {a, b, c})
        EXPECT_EQ(lens->viewGroup(), made);
    EXPECT_EQ(selection()->viewMode(), 3);

    UNGROUP_OP ungroup;
    perform(ungroup);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(groupList()->viewCount(), 0);
    EXPECT_EQ(selection()->viewMode(), 4);
    EXPECT_EQ(selection()->viewLensList().viewCount(), 3);
    for (LENS *lens : {a, b, c})
        EXPECT_EQ(lens->viewGroup(), nullptr);
    selection()->removeAll(FALSE);
}

// Deleting a region selection leaves the graphics; deleting a lens and a
// group takes the group's members too; deleting all empties the layer.
TEST_F(ClipboardOps, DeletingTheSelectionOrEverything)
{
    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(20, 20, 50, 50));
    LENS *c = addLens(BBOX(30, 30, 60, 60));
    LENS *d = addLens(BBOX(40, 40, 70, 70));
    record(a, 1, 1);
    record(c, 2, 1);
    RTOP *rtop = nullptr;
    picture->addRtop(&rtop);

    REGION *region =
        new REGION(new RECTANGLE(LONG_POINT(5, 5), LONG_POINT(25, 25), RECTANGLE::newArgs()), REGION::newArgs());
    selection()->setRegion(region, FALSE);
    DELETE_SELECTION_OP erase;
    perform(erase);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(selection()->viewMode(), 0);
    EXPECT_EQ(graphics().size(), 5u);

    GROUP *group = addGroup({b, c});
    selection()->addGroup(group, FALSE);
    selection()->addLens(a, FALSE);
    perform(erase);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{d, rtop}));
    EXPECT_EQ(groupList()->viewCount(), 0);
    EXPECT_EQ(selection()->viewMode(), 0);

    LENS *e = addLens(BBOX(50, 50, 80, 80));
    addGroup({d, e});
    selection()->addLens(e, FALSE);
    DELETE_ALL_OP all;
    perform(all);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_TRUE(graphics().empty());
    EXPECT_EQ(groupList()->viewCount(), 0);
    EXPECT_EQ(selection()->viewMode(), 0);
}

// Deleting everything from a picture frozen part way leaves it unfrozen,
// with no freeze point naming a deleted lens: the layer stores cleanly.
TEST_F(ClipboardOps, DeletingEverythingFromAFrozenPicture)
{
    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(20, 20, 50, 50));
    addLens(BBOX(30, 30, 60, 60));
    record(a, 1, 1);
    record(b, 2, 1);
    picture->freezeUpTo(b);
    ASSERT_FALSE(errorPending()) << pendingText();
    ASSERT_TRUE(picture->isBaseLayerFrozen());
    DELETE_ALL_OP all;
    perform(all);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_TRUE(graphics().empty());
    EXPECT_FALSE(picture->isBaseLayerFrozen());
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture.get(), &layer);
    GRAPHIC *marker = nullptr;
    layer->viewFreezeMarker(&marker);
    EXPECT_EQ(marker, nullptr);
    picture->storeSelections();
    EXPECT_FALSE(errorPending()) << pendingText();
}

// Two lenses and a group duplicate to two lens copies and a new group at
// the top, in the sources' picture order, selected instead of them.
TEST_F(ClipboardOps, DuplicatesLieOverTheirSourcesAndAreSelected)
{
    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(20, 20, 50, 50));
    LENS *c = addLens(BBOX(30, 30, 60, 60));
    LENS *d = addLens(BBOX(40, 40, 70, 70));
    LENS *other = addLens(BBOX(0, 0, 5, 5));
    record(b, 7, 2);
    GROUP *group = addGroup({c, d});
    selection()->addLens(b, FALSE);
    selection()->addGroup(group, FALSE);
    selection()->addLens(a, FALSE);

    DUPLICATE_OP duplicate;
    perform(duplicate);
    ASSERT_FALSE(errorPending()) << pendingText();
    const std::vector<GRAPHIC *> now = graphics();
    ASSERT_EQ(now.size(), 9u);
    EXPECT_EQ(std::vector<GRAPHIC *>(now.begin(), now.begin() + 5), (std::vector<GRAPHIC *>{a, b, c, d, other}));
    std::vector<BBOX> boxes;
    for (size_t i = 5; i < 9; ++i) {
        BBOX box;
        now[i]->viewRegionBBox(box);
        boxes.push_back(box);
    }
    std::vector<BBOX> sources;
    for (LENS *lens : {a, b, c, d}) {
        BBOX box;
        lens->viewRegionBBox(box);
        sources.push_back(box);
    }
    EXPECT_EQ(boxes, sources);
    EXPECT_EQ(tagsOf(now[6]->viewOpList()), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(listedMembers<LENS>(&selection()->viewLensList()),
              (std::vector<LENS *>{static_cast<LENS *>(now[5]), static_cast<LENS *>(now[6])}));
    const std::vector<GROUP *> groups = listedMembers<GROUP>(&selection()->viewGroupList());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_NE(groups[0], group);
    EXPECT_EQ(listedMembers<GRAPHIC>(groups[0]->viewMemberList()), (std::vector<GRAPHIC *>{now[7], now[8]}));
    EXPECT_EQ(groupList()->viewCount(), 2);
    selection()->removeAll(FALSE);

    REGION *region =
        new REGION(new RECTANGLE(LONG_POINT(5, 5), LONG_POINT(25, 25), RECTANGLE::newArgs()), REGION::newArgs());
    selection()->setRegion(region, FALSE);
    perform(duplicate);
    EXPECT_EQ(errorCode[errorLevel], -31100);
    EXPECT_STREQ(errorMessage[errorLevel], "Unexpected selected mode");
    resetErrorState();
    selection()->removeAll(FALSE);
    delete region;

    RTOP *rtop = nullptr;
    picture->addRtop(&rtop);
    selection()->addRtop(rtop, FALSE);
    perform(duplicate);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics().size(), 11u);
    EXPECT_EQ(listedMembers<RTOP>(&selection()->viewRtopList()),
              (std::vector<RTOP *>{static_cast<RTOP *>(graphics().back())}));
    selection()->removeAll(FALSE);
}

// An empty selection is refused before the clip selection is emptied; a
// region copy puts an empty image on the system clipboard; a lens copy puts
// the lens box's pixels there, bottom-up, blue first.
TEST_F(ClipboardOps, CopyKeepsTheLastClipOnARefusalAndFillsTheSystemClipboard)
{
    LENS *lens = addLens(BBOX(10, 20, 29, 34));
    record(lens, 3, 1);
    selection()->addLens(lens, FALSE);
    clipboard()->viewOpList()->addAtEnd(new CLIP_TEST_OP(9));
    COPY_OP copy;
    perform(copy);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(clipboard()->viewOpList()->viewCount(), 0);
    ASSERT_EQ(clipSelection()->viewLensList().viewCount(), 1);
    LENS *copied = listedMembers<LENS>(&clipSelection()->viewLensList())[0];
    EXPECT_NE(copied, lens);
    EXPECT_EQ(tagsOf(copied->viewOpList()), std::vector<int32_t>{3});
    EXPECT_TRUE(system.isOwnedByThisProgram());
    std::vector<uint8_t> dib, own;
    ASSERT_TRUE(system.viewData(CLIPBOARD_IMAGE, &dib));
    ASSERT_TRUE(system.viewData(system.registerFormat("CF_DIB_TESSALY"), &own));
    EXPECT_EQ(dib, own);
    EXPECT_EQ(getInt32(dib.data(), 4), 10);   // left 20 to right 29
    EXPECT_EQ(getInt32(dib.data(), 8), 25);   // top 10 to bottom 34
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(dib.size(), size_t(40 + 32 * 25));   // 30 bytes a row, padded
    EXPECT_EQ(dib[40], 255);
    EXPECT_EQ(dib[40 + 29], 255);
    EXPECT_EQ(dib[40 + 30], 0);   // padding

    selection()->removeAll(FALSE);
    perform(copy);
    EXPECT_EQ(errorCode[errorLevel], -45300);
    EXPECT_STREQ(errorMessage[errorLevel], "Invalid Selection Mode");
    resetErrorState();
    EXPECT_EQ(listedMembers<LENS>(&clipSelection()->viewLensList()), std::vector<LENS *>{copied});

    REGION *region =
        new REGION(new RECTANGLE(LONG_POINT(5, 5), LONG_POINT(25, 25), RECTANGLE::newArgs()), REGION::newArgs());
    selection()->setRegion(region, FALSE);
    perform(copy);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(clipSelection()->viewMode(), 1);
    EXPECT_NE(clipSelection()->viewRegion(), region);
    EXPECT_EQ(clipSelection()->viewLensList().viewCount(), 0);
    ASSERT_TRUE(system.viewData(CLIPBOARD_IMAGE, &dib));
    EXPECT_EQ(getInt32(dib.data(), 4), 0);
    EXPECT_EQ(dib.size(), 40u);
    EXPECT_EQ(graphics().size(), 1u);
    selection()->removeAll(FALSE);
    delete region;
}

// Copies of RTOPs selected out of order, and of a group, come in picture
// order; a cut takes the objects out and keeps their copies.
TEST_F(ClipboardOps, CopiesAndCutsKeepPictureOrder)
{
    std::vector<RTOP *> rtops(3);
    for (int i = 0; i < 3; ++i) {
        picture->addRtop(&rtops[size_t(i)]);
        record(rtops[size_t(i)], i + 1, 1);
    }
    for (int i : {2, 0, 1})
        selection()->addRtop(rtops[size_t(i)], FALSE);
    COPY_OP copy;
    perform(copy);
    ASSERT_FALSE(errorPending()) << pendingText();
    std::vector<int32_t> order;
    for (RTOP *rtop : listedMembers<RTOP>(&clipSelection()->viewRtopList()))
        order.push_back(tagsOf(rtop->viewOpList())[0]);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
    selection()->removeAll(FALSE);

    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(20, 20, 50, 50));
    LENS *c = addLens(BBOX(30, 30, 60, 60));
    record(a, 10, 1);
    record(b, 11, 1);
    record(c, 12, 1);
    GROUP *group = addGroup({c, a});
    selection()->addGroup(group, FALSE);
    perform(copy);
    ASSERT_FALSE(errorPending()) << pendingText();
    const std::vector<GROUP *> groups = listedMembers<GROUP>(&clipSelection()->viewGroupList());
    ASSERT_EQ(groups.size(), 1u);
    std::vector<int32_t> members;
    for (GRAPHIC *member : listedMembers<GRAPHIC>(groups[0]->viewMemberList()))
        members.push_back(tagsOf(member->viewOpList())[0]);
    EXPECT_EQ(members, (std::vector<int32_t>{12, 10}));
    selection()->removeAll(FALSE);

    selection()->addLens(b, FALSE);
    selection()->addGroup(group, FALSE);
    CUT_OP cut;
    perform(cut);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(graphics().size(), 3u);   // the three RTOPs
    EXPECT_EQ(groupList()->viewCount(), 0);
    EXPECT_EQ(selection()->viewMode(), 0);
    const std::vector<LENS *> cut_lenses = listedMembers<LENS>(&clipSelection()->viewLensList());
    ASSERT_EQ(cut_lenses.size(), 1u);
    EXPECT_EQ(tagsOf(cut_lenses[0]->viewOpList()), std::vector<int32_t>{11});
    const std::vector<GROUP *> cut_groups = listedMembers<GROUP>(&clipSelection()->viewGroupList());
    ASSERT_EQ(cut_groups.size(), 1u);
    members.clear();
    for (GRAPHIC *member : listedMembers<GRAPHIC>(cut_groups[0]->viewMemberList()))
        members.push_back(tagsOf(member->viewOpList())[0]);
    EXPECT_EQ(members, (std::vector<int32_t>{10, 12}));
}

// The clip selection pastes at the top, centred on the visible area; a
// drop puts the set's top-left at the point; pasting twice pastes twice.
// Another program's data on the system clipboard goes first, even after a
// copy in the engine.
TEST_F(ClipboardOps, PastingTheClipSelectionAndForeignData)
{
    LENS *a = addLens(BBOX(10, 10, 29, 29));
    LENS *b = addLens(BBOX(30, 40, 59, 69));
    selection()->addLens(a, FALSE);
    selection()->addLens(b, FALSE);
    COPY_OP copy;
    perform(copy);
    ASSERT_FALSE(errorPending()) << pendingText();
    selection()->removeAll(FALSE);
    EXPECT_FALSE(PASTE_OP::hasForeignClipboardData());

    PASTE_OP paste;
    perform(paste);
    ASSERT_FALSE(errorPending()) << pendingText();
    std::vector<GRAPHIC *> now = graphics();
    ASSERT_EQ(now.size(), 4u);
    BBOX first, second;
    now[2]->viewRegionBBox(first);
    now[3]->viewRegionBBox(second);
    BBOX whole = first;
    uniteBox(whole, second);
    BBOX picture_box;
    picture->viewBBox(&picture_box);
    // The set's box (10..69 by 10..59) is centred on the picture's centre.
    EXPECT_EQ((whole.left + whole.right) / 2, (picture_box.left + picture_box.right) / 2);
    EXPECT_EQ((whole.top + whole.bottom) / 2, (picture_box.top + picture_box.bottom) / 2);
    EXPECT_EQ(second.left - first.left, 30);
    EXPECT_EQ(listedMembers<LENS>(&selection()->viewLensList()),
              (std::vector<LENS *>{static_cast<LENS *>(now[2]), static_cast<LENS *>(now[3])}));
    EXPECT_EQ(clipSelection()->viewLensList().viewCount(), 2);

    PASTE_OP drop;
    drop.setSourceSelection(clipSelection());
    drop.setDropPoint(LONG_POINT(100, 60));
    perform(drop);
    ASSERT_FALSE(errorPending()) << pendingText();
    now = graphics();
    ASSERT_EQ(now.size(), 6u);
    now[4]->viewRegionBBox(first);
    EXPECT_EQ(first.left, 100);
    EXPECT_EQ(first.top, 60);

    system.putForeign({{CLIPBOARD_TEXT, {'h', 'i', 0}}});
    EXPECT_TRUE(PASTE_OP::hasForeignClipboardData());
    PASTE_OP foreign;
    perform(foreign);
    EXPECT_TRUE(errorPending());
    EXPECT_STREQ(errorMessage[errorLevel], "Pasting this kind of system clipboard content is not available");
    resetErrorState();
    EXPECT_EQ(graphics().size(), 6u);
    selection()->removeAll(FALSE);
}

// A picture's own selection dropped back into it (a copy dragged within
// the picture) pastes copies beside the originals: lenses and groups at
// the drop point, RTOPs too, and a region again in the middle of the view.
TEST_F(ClipboardOps, APicturesOwnSelectionPastesIntoItBesideTheOriginals)
{
    LENS *a = addLens(BBOX(10, 10, 40, 40));
    LENS *b = addLens(BBOX(50, 20, 50, 80));
    LENS *c = addLens(BBOX(60, 30, 60, 90));
    GROUP *group = addGroup({b, c});
    selection()->addLens(a, FALSE);
    selection()->addGroup(group, FALSE);
    PASTE_OP drop;
    drop.setSourceSelection(selection());
    drop.setDropPoint(LONG_POINT(200, 100));
    perform(drop);
    ASSERT_FALSE(errorPending()) << pendingText();
    std::vector<GRAPHIC *> now = graphics();
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(std::vector<GRAPHIC *>(now.begin(), now.begin() + 3), (std::vector<GRAPHIC *>{a, b, c}));
    // The set's top-left (10, 10) goes to the drop point: every copy lies
    // (190, 90) from its original, which stays where it was.
    for (size_t i = 0; i < 3; ++i) {
        BBOX original, copy;
        now[i]->viewRegionBBox(original);
        now[i + 3]->viewRegionBBox(copy);
        EXPECT_EQ(copy, BBOX(original.top + 90, original.left + 190, original.right + 190, original.bottom + 90)) << i;
    }
    BBOX first;
    now[0]->viewRegionBBox(first);
    EXPECT_EQ(first, BBOX(10, 10, 40, 40));
    EXPECT_EQ(listedMembers<LENS>(&selection()->viewLensList()), (std::vector<LENS *>{static_cast<LENS *>(now[3])}));
    const std::vector<GROUP *> groups = listedMembers<GROUP>(&selection()->viewGroupList());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_NE(groups[0], group);
    EXPECT_EQ(listedMembers<GRAPHIC>(groups[0]->viewMemberList()), (std::vector<GRAPHIC *>{now[4], now[5]}));
    selection()->removeAll(FALSE);

    RTOP *rtop = nullptr;
    picture->addRtop(&rtop);
    selection()->addRtop(rtop, FALSE);
    perform(drop);
    ASSERT_FALSE(errorPending()) << pendingText();
    now = graphics();
    ASSERT_EQ(now.size(), 8u);
    EXPECT_EQ(now[6], rtop);
    EXPECT_EQ(listedMembers<RTOP>(&selection()->viewRtopList()), (std::vector<RTOP *>{static_cast<RTOP *>(now[7])}));
    selection()->removeAll(FALSE);

    selection()->setRegion(
        new REGION(new RECTANGLE(LONG_POINT(5, 5), LONG_POINT(25, 25), RECTANGLE::newArgs()), REGION::newArgs()),
        FALSE);
    perform(drop);
    ASSERT_FALSE(errorPending()) << pendingText();
    ASSERT_EQ(selection()->viewMode(), 1);
    ASSERT_NE(selection()->viewRegion(), nullptr);
    FLOAT_BBOX box;
    selection()->viewRegion()->viewBBox(box);
    EXPECT_FLOAT_EQ(box.right - box.left, 20.0f);
    BBOX visible;
    picture->viewBBox(&visible);
    EXPECT_EQ(int32_t(box.left + box.right) / 2, (visible.left + visible.right) / 2);
    EXPECT_EQ(int32_t(box.top + box.bottom) / 2, (visible.top + visible.bottom) / 2);
    EXPECT_EQ(graphics().size(), 8u);
    REGION *pasted = selection()->viewRegion();
    selection()->removeAll(FALSE);
    delete pasted;
}

// A 100 x 50 lens inside the 400 x 300 picture becomes the picture minus
// that rectangle: two loops over the picture's box.  Anything but one lens
// is refused.
TEST_F(ClipboardOps, InvertingALensTakesTheRestOfThePicture)
{
    INVERT_LENS_OP invert;
    perform(invert);
    EXPECT_EQ(errorCode[errorLevel], -49800);
    EXPECT_STREQ(errorMessage[errorLevel], "Invalid selection mode... Cannot invert lens");
    resetErrorState();

    LENS *lens = addLens(BBOX(100, 150, 249, 149));
    record(lens, 1, 1);
    selection()->addLens(lens, FALSE);
    GEOM_COMP *before = lens->viewRegion()->viewShape();
    {
        SHAPE_SET_CAL set(before);
        const FLOAT_BBOX box = set.viewBBox();
        EXPECT_FLOAT_EQ(box.right - box.left, 99.0f);
        EXPECT_FLOAT_EQ(box.bottom - box.top, 49.0f);
    }
    perform(invert);
    ASSERT_FALSE(errorPending()) << pendingText();
    GEOM_COMP *after = lens->viewRegion()->viewShape();
    ASSERT_NE(after, nullptr);
    SHAPE_SET_CAL set(after);
    EXPECT_EQ(set.loopCount(), 2);
    const FLOAT_BBOX box = set.viewBBox();
    EXPECT_FLOAT_EQ(box.left, 0.0f);
    EXPECT_FLOAT_EQ(box.top, 0.0f);
    EXPECT_GE(box.right, 399.0f);
    EXPECT_GE(box.bottom, 299.0f);
    EXPECT_LE(box.right, 400.0f);
    EXPECT_LE(box.bottom, 300.0f);
    selection()->removeAll(FALSE);
}

// What was copied from an offline copy of factor 2 comes back at twice the
// size: a region, lenses, and RTOPs too (a paste into an offline copy
// shrinks them as well).  A picture naming no factor leaves all as it is.
TEST_F(ClipboardOps, CopiesFromAnOfflineCopyScaleUpByItsFactor)
{
    SELECTION clip(FALSE, SELECTION::newArgs());
    LENS *lens = new LENS(
        new REGION(new RECTANGLE(LONG_POINT(10, 20), LONG_POINT(29, 39), RECTANGLE::newArgs()), REGION::newArgs()),
        LENS::newArgs());
    clip.addLens(lens, FALSE);
    CLIPBOARD_OP op;
    op.scaleToFullResolution(&clip, picture.get());
    ASSERT_FALSE(errorPending()) << pendingText();
    BBOX box;
    lens->viewRegionBBox(box);
    EXPECT_EQ(box, BBOX(20, 10, 29, 39));

    picture->setOfflineLink("copy.tsy", 2);
    ASSERT_FALSE(errorPending()) << pendingText();
    op.scaleToFullResolution(&clip, picture.get());
    ASSERT_FALSE(errorPending()) << pendingText();
    lens->viewRegionBBox(box);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 40);
    EXPECT_NEAR(box.right, 58, 1);
    EXPECT_NEAR(box.bottom, 78, 1);
    picture->_destroySelectionContents(&clip);

    RTOP *rtop = nullptr;
    picture->addRtop(&rtop);
    record(rtop, 1, 1);
    GRAPHIC *copy = nullptr;
    rtop->duplicate(nullptr, &copy);
    clip.addRtop(static_cast<RTOP *>(copy), FALSE);
    op.scaleToFullResolution(&clip, picture.get());
    ASSERT_FALSE(errorPending()) << pendingText();
    auto *scaled = static_cast<CLIP_TEST_OP *>(listedMembers<BRED_OP>(copy->viewOpList())[0]);
    auto *source = static_cast<CLIP_TEST_OP *>(listedMembers<BRED_OP>(rtop->viewOpList())[0]);
    EXPECT_NE(scaled->box(), source->box());
    picture->_destroySelectionContents(&clip);
}

namespace {

// Stands in for the painting and text layers: keeps what paste hands over
// and gives back a tagged test operation as the image clip.
class KEEPING_PASTE_HOST : public FOREIGN_PASTE_HOST {
public:
    BRED_OP *makeImageClipOp(OP_RASTER_MGR *, char *pixels, const BBOX &box, GEOM_COMP *rectangle, COLOR *) override
    {
        clipBox = box;
        const size_t count = size_t(box.right + 1) * size_t(box.bottom + 1) * 4;
        clipPixels.assign(reinterpret_cast<uint8_t *>(pixels), reinterpret_cast<uint8_t *>(pixels) + count);
        FLOAT_POINT ul;
        static_cast<RECTANGLE *>(rectangle)->viewCorners(ul, rectangleEnd);
        if (failClip) {
            reportOutOfMemory("KEEPING_PASTE_HOST");
            return nullptr;
        }
        return new CLIP_TEST_OP(77);
    }
    BRED_OP *viewTextOp(const char *text, int32_t length, Boolean) override
    {
        texts.emplace_back(text, size_t(length));
        return nullptr;
    }
    BBOX clipBox;
    std::vector<uint8_t> clipPixels;
    FLOAT_POINT rectangleEnd;
    std::vector<std::string> texts;
    bool failClip = false;
};

// Paints one red rectangle, inclusive, and reports it drawn.
class BOX_METAFILE_PLAYER : public METAFILE_PLAYER {
public:
    bool play(const std::vector<uint8_t> &, int32_t width, int32_t, uint8_t *bitmap, CLIPBOARD_BOX *drawn) override
    {
        for (int32_t y = paint.top; y <= paint.bottom; ++y)
            for (int32_t x = paint.left; x <= paint.right; ++x) {
                uint8_t *p = bitmap + (size_t(y) * size_t(width) + size_t(x)) * 4;
                p[0] = 0;   // blue
                p[1] = 0;   // green
                p[2] = 200; // red
                p[3] = 0;   // alpha
            }
        *drawn = paint;
        return true;
    }
    CLIPBOARD_BOX paint{10, 10, 19, 14};
};

std::vector<uint8_t> littleDib(int32_t width, int32_t height, const std::vector<uint8_t> &rows)
{
    std::vector<uint8_t> dib(40 + rows.size(), 0);
    putInt32(dib.data(), 0, 40);
    putInt32(dib.data(), 4, width);
    putInt32(dib.data(), 8, height);
    dib[12] = 1;
    dib[14] = 24;
    std::copy(rows.begin(), rows.end(), dib.begin() + 40);
    return dib;
}

// 1 inch by half an inch on a device of 4 pixels a millimetre: 101 x 50;
// bounds (5, 5) to (100, 49).
std::vector<uint8_t> littleMetafile()
{
    std::vector<uint8_t> emf(108, 0);
    putInt32(emf.data(), 0, 1);
    putInt32(emf.data(), 4, 108);
    putInt32(emf.data(), 8, 5);
    putInt32(emf.data(), 12, 5);
    putInt32(emf.data(), 16, 100);
    putInt32(emf.data(), 20, 49);
    putInt32(emf.data(), 32, 2540);
    putInt32(emf.data(), 36, 1270);
    putInt32(emf.data(), 40, 0x464D4520);
    putInt32(emf.data(), 72, 1920);
    putInt32(emf.data(), 76, 1080);
    putInt32(emf.data(), 80, 480);
    putInt32(emf.data(), 84, 270);
    return emf;
}

} // namespace

// Another program's image on the clipboard becomes one image-clip lens,
// the only content of the clip selection, pasted centred; it wins over
// the engine's own clip selection even after a copy in the engine.
TEST_F(ClipboardOps, AnotherProgramsImagePastesAsAClipLens)
{
    KEEPING_PASTE_HOST host;
    installForeignPasteHost(&host);
    copyLenses({BBOX(10, 10, 29, 29)});

    // Three by two, bottom-up, rows padded to 12 bytes.
    system.putForeign({{CLIPBOARD_IMAGE, littleDib(3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, //
                                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0})}});
    PASTE_OP paste;
    perform(paste);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(host.clipBox, BBOX(0, 0, 2, 1));
    EXPECT_EQ(host.clipPixels, (std::vector<uint8_t>{255, 13, 12, 11, 255, 16, 15, 14, 255, 19, 18, 17, //
                                                     255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7}));
    EXPECT_EQ(host.rectangleEnd.x, 3 - 0.0625f);
    EXPECT_EQ(host.rectangleEnd.y, 2 - 0.0625f);
    const std::vector<GRAPHIC *> now = graphics();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(tagsOf(now[1]->viewOpList()), std::vector<int32_t>{77});
    BBOX pasted;
    now[1]->viewRegionBBox(pasted);
    // The 3 x 2 box centred on the 400 x 300 picture's centre (199, 149).
    EXPECT_EQ(pasted, BBOX(149, 198, 200, 150));
    const std::vector<LENS *> held = listedMembers<LENS>(&clipSelection()->viewLensList());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(tagsOf(held[0]->viewOpList()), std::vector<int32_t>{77});
    EXPECT_EQ(listedMembers<LENS>(&selection()->viewLensList()), std::vector<LENS *>{static_cast<LENS *>(now[1])});
    selection()->removeAll(FALSE);
    installForeignPasteHost(nullptr);
}

// A pasted image's rectangle ends a sixteenth short of its size; past a
// million pixels a float cannot hold that sixteenth and the end is the
// float just below the size, never the size itself.
TEST_F(ClipboardOps, PastedImageRectanglesEndJustInsideTheirSize)
{
    KEEPING_PASTE_HOST host;
    installForeignPasteHost(&host);
    struct Case {
        int32_t width;
        float end;
    };
    const Case cases[] = {
        {1048576, 1048575.9375f},
        // 1048577 - 1/16 rounds to 1048577 in float.
        {1048577, 1048576.875f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const size_t row = (size_t(c.width) * 3 + 3) / 4 * 4;
        system.putForeign({{CLIPBOARD_IMAGE, littleDib(c.width, 1, std::vector<uint8_t>(row, 7))}});
        PASTE_OP paste;
        perform(paste);
        ASSERT_FALSE(errorPending()) << pendingText();
        EXPECT_EQ(host.rectangleEnd.x, c.end);
        EXPECT_LT(host.rectangleEnd.x, float(c.width));
        EXPECT_EQ(host.rectangleEnd.y, 1 - 0.0625f);
        selection()->removeAll(FALSE);
    }
    installForeignPasteHost(nullptr);
}

// An image with no pixels is dropped quietly; one whose sizes overflow or
// overrun its bytes is refused; a clip that cannot be made leaves the
// picture alone.
TEST_F(ClipboardOps, ForeignImagesThatCannotBePastedChangeNothing)
{
    KEEPING_PASTE_HOST host;
    installForeignPasteHost(&host);
    copyLenses({BBOX(10, 10, 29, 29)});

    struct Case {
        const char *name;
        std::vector<uint8_t> dib;
        bool refused;
        bool failClip;
    };
    const Case cases[] = {
        {"no width", littleDib(0, 2, {}), false, false},
        {"sizes that wrap in 32 bits", littleDib(65536, 65537, {0, 0, 0, 0}), true, false},
        {"rows missing", littleDib(2, 2, {1, 2, 3, 4, 5, 6, 0, 0}), true, false},
        {"clip not made", littleDib(1, 1, {1, 2, 3, 0}), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.failClip = c.failClip;
        system.putForeign({{CLIPBOARD_IMAGE, c.dib}});
        PASTE_OP paste;
        perform(paste);
        EXPECT_EQ(errorPending(), c.refused) << pendingText();
        resetErrorState();
        EXPECT_EQ(graphics().size(), 1u);
    }
    // The clip selection was emptied for the clip that could not be made.
    EXPECT_EQ(clipSelection()->viewLensList().viewCount(), 0);
    installForeignPasteHost(nullptr);
}

// A metafile is played into a white bitmap and cropped to what it drew; a
// header that cannot be read ends the paste before anything is made.
TEST_F(ClipboardOps, ForeignMetafilesPasteCroppedOrNotAtAll)
{
    KEEPING_PASTE_HOST host;
    BOX_METAFILE_PLAYER player;
    installForeignPasteHost(&host);
    installMetafilePlayer(&player);

    std::vector<uint8_t> bad = littleMetafile();
    putInt32(bad.data(), 40, 0);
    system.putForeign({{CLIPBOARD_METAFILE, bad}});
    PASTE_OP refused;
    perform(refused);
    EXPECT_TRUE(errorPending());
    EXPECT_STREQ(errorMessage[errorLevel], "The metafile on the system clipboard is damaged");
    resetErrorState();
    EXPECT_TRUE(graphics().empty());
    EXPECT_TRUE(host.clipPixels.empty());

    system.putForeign({{CLIPBOARD_METAFILE, littleMetafile()}});
    PASTE_OP paste;
    perform(paste);
    ASSERT_FALSE(errorPending()) << pendingText();
    // Drawn 10..19 by 10..14: kept from (12, 12) to column 18 and row 13.
    EXPECT_EQ(host.clipBox, BBOX(0, 0, 6, 1));
    ASSERT_EQ(host.clipPixels.size(), 7u * 2u * 4u);
    for (size_t i = 0; i < host.clipPixels.size(); i += 4)
        EXPECT_EQ(std::vector<uint8_t>(host.clipPixels.begin() + ptrdiff_t(i), host.clipPixels.begin() + ptrdiff_t(i + 4)),
                  (std::vector<uint8_t>{0, 200, 0, 0}));
    EXPECT_EQ(graphics().size(), 1u);
    selection()->removeAll(FALSE);
    installMetafilePlayer(nullptr);
    installForeignPasteHost(nullptr);
}

// Text goes to the text layer whole up to its terminator, and text comes
// before a metafile held beside it.
TEST_F(ClipboardOps, ForeignTextGoesToTheTextLayer)
{
    KEEPING_PASTE_HOST host;
    installForeignPasteHost(&host);
    system.putForeign({{CLIPBOARD_TEXT, {'H', 'e', 'l', 'l', 'o', 0, 'x'}}, {CLIPBOARD_METAFILE, {1, 2}}});
    PASTE_OP paste;
    perform(paste);
    ASSERT_FALSE(errorPending()) << pendingText();
    // Without a terminator the text ends with the clipboard's bytes.
    system.putForeign({{CLIPBOARD_TEXT, {'a', 'b'}}});
    PASTE_OP unterminated;
    perform(unterminated);
    ASSERT_FALSE(errorPending()) << pendingText();
    EXPECT_EQ(host.texts, (std::vector<std::string>{"Hello", "ab"}));
    installForeignPasteHost(nullptr);
}

namespace {

// Duplicates only while allowed: the paste of a block fails part way.
class REFUSING_CLIP_OP : public CLIP_TEST_OP {
public:
    explicit REFUSING_CLIP_OP(int32_t tag) : CLIP_TEST_OP(tag) {}
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        if (tag() == 2) {
            *copy_ptr = nullptr;
            reportOutOfMemory("REFUSING_CLIP_OP::duplicate");
            return;
        }
        CLIP_TEST_OP::duplicate(mgr, copy_ptr, is_new_ptr);
    }
};

} // namespace

// A paste that fails on its second operation keeps the first copy and
// leaves every clipboard operation where it was.
TEST_F(ClipboardOps, AFailedOperationPasteMovesTheClipboardBack)
{
    LENS *target = addLens(BBOX(30, 50, 90, 90));
    clipboard()->clear();
    clipboard()->setOrigin(LONG_POINT(10, 10));
    for (int32_t tag = 1; tag <= 3; ++tag) {
        auto *op = new REFUSING_CLIP_OP(tag);
        op->setRenderedBox(BBOX(10, 10, 15, 15), 0, 0);
        clipboard()->viewOpList()->addAtEnd(op);
    }
    PASTE_OP_OP paste;
    paste.setOperation(target, TRUE, nullptr);
    perform(paste);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_EQ(tagsOf(target->viewOpList()), std::vector<int32_t>{1});
    for (BRED_OP *held : listedMembers<BRED_OP>(clipboard()->viewOpList()))
        EXPECT_EQ(static_cast<CLIP_TEST_OP *>(held)->box(), BBOX(10, 10, 15, 15));
    clipboard()->clear();
}

namespace {

// The paste mask a pasted lens carries: its choice byte and its box.
struct PASTED_MASK {
    bool present = false;
    int choice = -1;
    BBOX box;
};

PASTED_MASK pastedMaskOf(GRAPHIC *graphic)
{
    PASTED_MASK out;
    auto *lens_mask = dynamic_cast<LENS_MASK *>(graphic->viewRegion()->viewLensMask());
    PASTE_MASK *mask = lens_mask != nullptr ? lens_mask->viewPasteMask() : nullptr;
    if (mask == nullptr)
        return out;
    out.present = true;
    out.choice = mask->viewBody()[PASTE_MASK_CHOICE];
    GEOM_COMP *shape = nullptr;
    lens_mask->viewShape(&shape);
    FLOAT_BBOX box;
    if (shape != nullptr)
        shape->viewBBox(box);
    out.box = BBOX(int32_t(box.top), int32_t(box.left), int32_t(box.right), int32_t(box.bottom));
    return out;
}

} // namespace

// Paste-mask modes 0 and 1 mask every pasted object by the target's one
// selected lens or by its region selection, where that lies; the region
// selection is used up.  Anything else to mask by is refused before a
// thing is pasted.
TEST_F(ClipboardOps, PasteMasksComeFromTheTargetSelection)
{
    const std::vector<LENS *> copied = copyLenses({BBOX(10, 10, 29, 29), BBOX(30, 40, 59, 69)});

    // Mode 0 through one selected lens.
    LENS *frame = addLens(BBOX(100, 120, 219, 179));
    selection()->addLens(frame, FALSE);
    PASTE_OP through_lens;
    through_lens.setPasteMaskMode(0);
    perform(through_lens);
    ASSERT_FALSE(errorPending()) << pendingText();
    std::vector<GRAPHIC *> now = graphics();
    ASSERT_EQ(now.size(), 5u);
    for (size_t i : {3u, 4u}) {
        const PASTED_MASK mask = pastedMaskOf(now[i]);
        EXPECT_TRUE(mask.present);
        EXPECT_EQ(mask.choice, 1);
        EXPECT_EQ(mask.box, BBOX(100, 120, 219, 179));
    }
    EXPECT_FALSE(pastedMaskOf(frame).present);
    selection()->removeAll(FALSE);

    // Mode 1 through a region selection, which the paste uses up.
    selection()->setRegion(new REGION(new RECTANGLE(LONG_POINT(200, 20), LONG_POINT(260, 80), RECTANGLE::newArgs()),
                                      REGION::newArgs()),
                           FALSE);
    PASTE_OP through_region;
    through_region.setPasteMaskMode(1);
    perform(through_region);
    ASSERT_FALSE(errorPending()) << pendingText();
    now = graphics();
    ASSERT_EQ(now.size(), 7u);
    for (size_t i : {5u, 6u}) {
        const PASTED_MASK mask = pastedMaskOf(now[i]);
        EXPECT_TRUE(mask.present);
        EXPECT_EQ(mask.choice, 0);
        EXPECT_EQ(mask.box, BBOX(20, 200, 260, 80));
    }
    EXPECT_EQ(selection()->viewRegion(), nullptr);
    EXPECT_EQ(selection()->viewLensList().viewCount(), 2);
    selection()->removeAll(FALSE);

    // Nothing selected, or two lenses: nothing to mask by.
    for (int lenses : {0, 2}) {
        SCOPED_TRACE(lenses);
        if (lenses == 2) {
            selection()->addLens(copied[0], FALSE);
            selection()->addLens(copied[1], FALSE);
        }
        PASTE_OP refused;
        refused.setPasteMaskMode(0);
        perform(refused);
        EXPECT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], -21300);
        EXPECT_STREQ(errorMessage[errorLevel], "Cannot attach paste mask with the current selection");
        resetErrorState();
        EXPECT_EQ(graphics().size(), 7u);
        selection()->removeAll(FALSE);
    }
}

namespace {

// An attenuator of a chosen kind whose copies remember what they were
// copied from.
class KIND_ATTENUATOR : public ATTENUATOR {
public:
    explicit KIND_ATTENUATOR(int16_t kind, const KIND_ATTENUATOR *from = nullptr)
        : ATTENUATOR(newPersArgs(ATTENUATOR_LEVEL_TYPE, 4, 4), kind), origin(from)
    {
    }
    void duplicate(OP_RASTER_MGR *, ATTENUATOR **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new KIND_ATTENUATOR(attenuatorKind, this);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
    const KIND_ATTENUATOR *origin;
};

// A painting-like operation: it takes an attenuator and owns the one it
// holds; its copies hold copies.
class ATTENUATED_CLIP_OP : public CLIP_TEST_OP {
public:
    explicit ATTENUATED_CLIP_OP(int32_t tag, int16_t own_kind = -1, Boolean takes = TRUE)
        : CLIP_TEST_OP(tag), takes(takes)
    {
        if (own_kind >= 0)
            held = new KIND_ATTENUATOR(own_kind);
    }
    ~ATTENUATED_CLIP_OP() override { delete held; }
    Boolean usesAttenuator() override { return takes; }
    ATTENUATOR *attenuatorPtr() override { return held; }
    void setAttenuator(ATTENUATOR *attenuator) override
    {
        delete held;
        held = attenuator;
    }
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        auto *copy = new ATTENUATED_CLIP_OP(tag(), -1, takes);
        std::memcpy(copy->viewBody() + 40, body + 40, size_t(TEST_OP_BODY - 40));
        _copyTo(copy);
        if (held != nullptr)
            held->duplicate(mgr, &copy->held, nullptr);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    ATTENUATOR *held = nullptr;
    Boolean takes;
};

class TEST_PASTE_PALETTES : public PASTE_OP_PALETTES {
public:
    IMAGE_CLIP *viewSelectedMask() override { return mask; }
    void resetMaskButtons() override { ++resets; }
    Boolean isTextureOn() override { return textureOn; }
    void releaseTexture() override
    {
        ++releases;
        textureOn = FALSE;
    }
    ATTENUATOR *viewCurrentTexture() override { return texture; }

    IMAGE_CLIP *mask = nullptr;
    ATTENUATOR *texture = nullptr;
    Boolean textureOn = FALSE;
    int resets = 0;
    int releases = 0;
};

} // namespace

// The operation-mask palette and the texture page: each pasted copy gets a
// mask of its own built from the selected clip, or a copy of the texture
// when it takes one; operations that carry their own are asked about
// first (3020 once, 3022 for each until OK).
TEST_F(ClipboardOps, PastedOperationsTakeThePalettesMaskOrTexture)
{
    enum class GETS { NOTHING, MASK, TEXTURE, OWN };
    struct CASE {
        const char *what;
        Boolean maskSelected, textureOn;
        int16_t ownKind;                 // of the second clipboard op, -1 none
        std::vector<int32_t> answers;    // 0 OK, 1 Cancel
        std::vector<int32_t> asked;      // question ids, in order
        size_t pasted;
        GETS first;                      // what the first copy carries
        int resets, releases;
    };
    const CASE cases[] = {
        {"a mask, no op masked", TRUE, FALSE, -1, {}, {}, 3, GETS::MASK, 1, 0},
        {"a mask over a masked op, OK", TRUE, TRUE, ATTENUATOR_KIND_MASK, {0}, {3020}, 3, GETS::MASK, 1, 0},
        {"a mask over a masked op, Cancel", TRUE, FALSE, ATTENUATOR_KIND_MASK, {1}, {3020}, 0, GETS::NOTHING, 1, 0},
        {"a texture, none textured", FALSE, TRUE, -1, {}, {}, 3, GETS::TEXTURE, 0, 1},
        {"a texture over a textured op, OK", FALSE, TRUE, ATTENUATOR_KIND_TEXTURE, {0}, {3022}, 3, GETS::TEXTURE, 0,
         1},
        {"a texture over a textured op, Cancel", FALSE, TRUE, ATTENUATOR_KIND_TEXTURE, {1}, {3022}, 3, GETS::NOTHING,
         0, 1},
        {"the texture switched off", FALSE, FALSE, ATTENUATOR_KIND_TEXTURE, {}, {}, 3, GETS::NOTHING, 0, 0},
    };
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    IMAGE_CLIP clip(IMAGE_CLIP::newArgs());
    clip.create(FLOAT_BBOX(0.0f, 0.0f, 20.0f, 20.0f), OTYPE_MASK, mgr);
    ASSERT_FALSE(errorPending()) << pendingText();
    KIND_ATTENUATOR texture(ATTENUATOR_KIND_TEXTURE);
    SCRIPTED_MESSAGE_HOST messages;
    installMessageHost(&messages);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        LENS *target = addLens(BBOX(30, 50, 90, 90));
        clipboard()->clear();
        clipboard()->setOrigin(LONG_POINT(10, 10));
        // The third op takes no attenuator at all.
        const int16_t kinds[3] = {-1, c.ownKind, -1};
        for (int32_t tag = 1; tag <= 3; ++tag) {
            auto *op = new ATTENUATED_CLIP_OP(tag, kinds[tag - 1], tag != 3 ? TRUE : FALSE);
            op->setRenderedBox(BBOX(10, 10, 15, 15), 0, 0);
            clipboard()->viewOpList()->addAtEnd(op);
        }
        TEST_PASTE_PALETTES palettes;
        palettes.mask = c.maskSelected ? &clip : nullptr;
        palettes.texture = &texture;
        palettes.textureOn = c.textureOn;
        PASTE_OP_PALETTES *previous = PASTE_OP_PALETTES::install(&palettes);
        messages.shown.clear();
        messages.answers.assign(c.answers.begin(), c.answers.end());
        PASTE_OP_OP paste;
        paste.setOperation(target, TRUE, nullptr);
        perform(paste);
        PASTE_OP_PALETTES::install(previous);
        ASSERT_FALSE(errorPending()) << pendingText();

        std::vector<std::string> asked;
        for (const auto &shown : messages.shown)
            asked.push_back(shown.text);
        std::vector<std::string> expected;
        for (int32_t id : c.asked)
            expected.push_back(loadString(id));
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(palettes.resets, c.resets);
        EXPECT_EQ(palettes.releases, c.releases);
        const std::vector<BRED_OP *> pasted = listedMembers<BRED_OP>(target->viewOpList());
        ASSERT_EQ(pasted.size(), c.pasted);
        if (pasted.empty())
            continue;
        ATTENUATOR *first = static_cast<ATTENUATED_CLIP_OP *>(pasted[0])->held;
        switch (c.first) {
        case GETS::MASK:
            ASSERT_NE(dynamic_cast<MASK *>(first), nullptr);
            // Each copy its own mask; the op that takes none gets none.
            ASSERT_NE(dynamic_cast<MASK *>(static_cast<ATTENUATED_CLIP_OP *>(pasted[1])->held), nullptr);
            EXPECT_NE(static_cast<ATTENUATED_CLIP_OP *>(pasted[1])->held, first);
            EXPECT_EQ(static_cast<ATTENUATED_CLIP_OP *>(pasted[2])->held, nullptr);
            break;
        case GETS::TEXTURE:
            ASSERT_NE(dynamic_cast<KIND_ATTENUATOR *>(first), nullptr);
            EXPECT_EQ(static_cast<KIND_ATTENUATOR *>(first)->origin, &texture);
            // The op that takes none gets none.
            EXPECT_EQ(static_cast<ATTENUATED_CLIP_OP *>(pasted[2])->held, nullptr);
            break;
        case GETS::NOTHING:
            EXPECT_EQ(first, nullptr);
            break;
        case GETS::OWN:
            break;
        }
        // A textured or masked op that was not replaced keeps a copy of its
        // own.
        if (c.ownKind >= 0 && c.first == GETS::NOTHING) {
            auto *own = dynamic_cast<KIND_ATTENUATOR *>(static_cast<ATTENUATED_CLIP_OP *>(pasted[1])->held);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->viewAttenuatorKind(), c.ownKind);
        }
    }
    installMessageHost(nullptr);
    clipboard()->clear();
}
