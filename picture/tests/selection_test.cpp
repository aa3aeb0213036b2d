// The selection: its mode as a state machine, the working lists against
// the stored ones, the picture order of the lists, the items' selected
// marks, its boxes and flags, and its stored record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/model_test_support.h"
#include "picture/objects/region.h"
#include "picture/objects/box_union.h"
#include "picture/objects/selection.h"
#include "picture/tests/layout_table.h"
#include "picture/tests/picture_object_doubles.h"
#include "geometry/point_array.h"
#include "picture/tests/picture_error_assert.h"


namespace {

// An outline whose rubber band is its two corners, in one piece.
class BAND_SHAPE : public PIC_TEST_SHAPE {
public:
    explicit BAND_SHAPE(const FLOAT_BBOX &box) : PIC_TEST_SHAPE(box) {}
    using GEOM_COMP::loadRubberBand;
    // Clears the caller's points before adding its own, so a caller that wants several shapes must
    // collect them between calls. Coordinates are scaled and then cut to whole numbers: at scale 2
    // the box 10..15 gives the points (20, 20) and (30, 30). Completing in one call lets the tests
    // count one call for each lens.
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override
    {
        FLOAT_BBOX box;
        viewBBox(box);
        const float s = viewRbandScale();
        Boolean ok = TRUE;
        points->empty();
        points->append(LONG_POINT(int32_t(box.left * s), int32_t(box.top * s)), ok);
        points->append(LONG_POINT(int32_t(box.right * s), int32_t(box.bottom * s)), ok);
        *is_interconnected_ptr = FALSE;
        *is_complete_ptr = TRUE;
    }
};

// The session's side: counts notifications and offers the current
// picture's lists.
class SELECTION_RECORDING_HOST : public SELECTION_HOST {
public:
    void noteSelectionChanged() override { ++notes; }
    // The picture order that insertLens, insertRtop and the item list follow comes from here. Both
    // pointers are null until SetUp sets them.
    void viewPictureLists(LENS_LIST **lenses_ptr, GRAPHIC_LIST **graphics_ptr) override
    {
        *lenses_ptr = pictureLenses;
        *graphics_ptr = pictureGraphics;
    }
    void eraseSelectionOutlines() override { ++erasures; }
    // A negative setting answers FALSE, which stands for another tool being active. The outline
    // test uses 0 for shape and mask passes in turn and 2 for masks alone.
    Boolean viewMoveToolOutline(int32_t *setting_ptr) override
    {
        *setting_ptr = moveOutline;
        return moveOutline >= 0 ? TRUE : FALSE;
    }
    int32_t viewCanvasZoomLevel() override { return zoom; }

    int32_t moveOutline = -1;   // -1: another tool
    // The outline test relies on level 0 as scale 1, level 1 as scale 2 and level -1 as scale 0.5.
    int32_t zoom = 0;
    // Tests set this back to 0 just before the step they measure, so that the steps leading up to
    // it do not count.
    int notes = 0;
    int erasures = 0;
    LENS_LIST *pictureLenses = nullptr;
    GRAPHIC_LIST *pictureGraphics = nullptr;
};

// A small picture: lenses L0..L5 on boxes 10 apart, groups G0 (members
// M0, M1) and G1 (M2, M3), RTOPs R0..R2, and two regions.  The picture's
// graphic list holds them in a scrambled order; its lens list holds the
// lenses in that same order.
class Selection : public ::testing::Test {
public:
    // The host is set through a static function, so it serves all the selections a test creates
    // and has to be in place before the first of them. The picture lists are handed to it at the
    // end, once they are filled.
    void SetUp() override
    {
        resetErrorState();
        registerPictureTestTypes();
        SELECTION::setHost(&host);
        // Lens i covers 10 * i to 10 * i + 5 in both directions, so lens 1 is on (10, 10, 15, 15)
        // and neighbours leave a gap of 5. The box tests depend on these numbers.
        for (int i = 0; i < 6; ++i)
            lens.push_back(lensOn(float(10 * i)));
        // Members start at 100, well clear of the lenses: 100, 110, 120 and 130.
        for (int i = 0; i < 4; ++i)
            member.push_back(lensOn(float(100 + 10 * i)));
        for (int g = 0; g < 2; ++g) {
            group.push_back(std::make_unique<GROUP>(GROUP::newArgs()));
            for (int m = 0; m < 2; ++m) {
                // Membership is linked both ways: the group lists the member, and the member
                // points back at its group. The random test finds the members of a group through
                // the back pointer, so the two links must agree.
                group[g]->viewMemberList()->addAtEnd(member[2 * g + m]);
                member[2 * g + m]->setGroup(group[g].get());
            }
        }
        for (int i = 0; i < 3; ++i) {
            rtop.push_back(std::make_unique<RTOP>(RTOP::newArgs()));
            // RTOP i spans 200 + 10 * i to 205 + 10 * i vertically and 0 to 5 horizontally, the
            // box order being top, left, right, bottom. The operation is a local that ends with
            // the loop pass; the RTOP keeps its own recorded copy.
            SHAPED_OP op(FLOAT_BBOX(200.0f + 10 * i, 0, 5, 205.0f + 10 * i));
            BRED_OP *copy = nullptr;
            rtop[i]->recordOp(&op, nullptr, &copy);
        }
        regionA = std::make_unique<REGION>(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 2, 3, 4)), REGION::newArgs());
        regionB = std::make_unique<REGION>(new PIC_TEST_SHAPE(FLOAT_BBOX(5, 6, 7, 8)), REGION::newArgs());
        // Picture order: R1 L3 M1 L0 R0 M0 L5 M3 L1 R2 M2 L2 L4.
        const std::vector<GRAPHIC *> order = {rtop[1].get(), lens[3], member[1], lens[0], rtop[0].get(),
                                              member[0], lens[5], member[3], lens[1], rtop[2].get(),
                                              member[2], lens[2], lens[4]};
        // The groups themselves are not entered, just their members. A group therefore has no
        // place of its own in the picture order, and the item list shows it through its members.
        // Members are lenses too, so they also land in the lens list.
        for (GRAPHIC *graphic : order) {
            pictureGraphics.addAtEnd(graphic);
            if (graphic->isLens())
                pictureLenses.addAtEnd(static_cast<LENS *>(graphic));
        }
        host.pictureLenses = &pictureLenses;
        host.pictureGraphics = &pictureGraphics;
        ASSERT_NO_PICTURE_ERROR();
    }
    // The order matters. The host is a member of the fixture, so the static pointer to it is
    // dropped first. The lists are emptied before the lenses are deleted, so that none of them is
    // left holding a dead pointer. Groups and RTOPs go later, with their unique_ptr members.
    void TearDown() override
    {
        SELECTION::setHost(nullptr);
        pictureGraphics.removeAll();
        pictureLenses.removeAll();
        for (auto &g : group)
            g->viewMemberList()->removeAll();
        for (LENS *l : owned) {
            // The region is asked for while the lens still exists. It is deleted separately, since
            // deleting the lens does not take the region with it.
            REGION *region = l->viewRegion();
            delete l;
            delete region;
        }
        resetErrorState();
    }

    // Every lens made here is noted in owned, and TearDown frees it from there. It is not entered
    // in the picture lists, which lets a test call this for a lens the picture does not hold.
    LENS *lensOn(float at)
    {
        REGION *region = new REGION(new BAND_SHAPE(FLOAT_BBOX(at, at, at + 5, at + 5)), REGION::newArgs());
        LENS *made = new LENS(region, LENS::newArgs());
        owned.push_back(made);
        return made;
    }

    // The picture's place of a graphic.
    int32_t placeOf(GRAPHIC *graphic)
    {
        Ordinal ordinal = 0;
        pictureGraphics.viewOrdinal(graphic, &ordinal);
        return int32_t(ordinal);
    }

    template <class LIST> static auto contents(LIST &list)
    {
        // Reads a whole list without disturbing its user: the current position is pushed before
        // the walk and popped after it. The qualified calls pick the base class versions, which
        // deliver PERS_OBJECT pointers; the typed lists have their own viewFirst with another
        // pointer type, as the stored record test uses on the lens list.
        std::vector<PERS_OBJECT *> out;
        list.pushPosition();
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        for (list.PERS_LINKED_LIST::viewFirst(&m, &found); found; list.PERS_LINKED_LIST::viewNext(&m, &found))
            out.push_back(m);
        list.popPosition();
        return out;
    }

    SELECTION_RECORDING_HOST host;
    std::vector<LENS *> owned;
    std::vector<LENS *> lens;
    std::vector<LENS *> member;
    // Groups and RTOPs are owned here, while the lenses are raw pointers owned through the owned
    // list. None of them may be handed to a MEM_PERS_FILE, which would delete them a second time.
    std::vector<std::unique_ptr<GROUP>> group;
    std::vector<std::unique_ptr<RTOP>> rtop;
    std::unique_ptr<REGION> regionA, regionB;
    LENS_LIST pictureLenses{LENS_LIST::newArgs()};
    GRAPHIC_LIST pictureGraphics{GRAPHIC_LIST::newArgs()};
};

// Runs a script of steps on the selection: "L0" adds lens 0, "l0" inserts
// it, "-L0" removes it; G/g/-G for groups, R/r/-R for RTOPs; "S" selects
// region A, "-S" removes region A, "-X" removes region B (not the selected
// one); "*" removes all; "F" removes the frozen items.
void runStep(Selection &t, SELECTION &s, const std::string &step)
{
    // A leading minus moves the letter and the digit one place along: "-L0" gives remove, 'L' and
    // 0, while "S" has no digit and leaves n at 0. The index is a single digit and is not checked
    // against the size of the lists.
    const bool remove = step[0] == '-';
    const char what = step[remove ? 1 : 0];
    const int n = step.size() > size_t(remove ? 2 : 1) ? step[remove ? 2 : 1] - '0' : 0;
    switch (what) {
    case 'L': remove ? s.removeLens(t.lens[n], TRUE) : s.addLens(t.lens[n], TRUE); break;
    case 'l': s.insertLens(t.lens[n], TRUE); break;
    case 'G': remove ? s.removeGroup(t.group[n].get(), TRUE) : s.addGroup(t.group[n].get(), TRUE); break;
    case 'g': s.insertGroup(t.group[n].get(), TRUE); break;
    case 'R': remove ? s.removeRtop(t.rtop[n].get(), TRUE) : s.addRtop(t.rtop[n].get(), TRUE); break;
    case 'r': s.insertRtop(t.rtop[n].get(), TRUE); break;
    case 'S': remove ? s.removeRegion(t.regionA.get(), TRUE) : s.setRegion(t.regionA.get(), TRUE); break;
    // The sign is not looked at here: "X" and "-X" both remove region B.
    case 'X': s.removeRegion(t.regionB.get(), TRUE); break;
    case '*': s.removeAll(TRUE); break;
    case 'F': s.removeFrozen(TRUE); break;
    // FAIL returns from this function alone. The calling test goes on with its next step, though
    // it is already marked as failed.
    default: FAIL() << "unknown step " << step;
    }
}

} // namespace

// Friend access to the fixture from the script runner.
struct SELECTION_SCRIPT_CASE {
    // Steps are separated by blanks; an empty string means the step under test meets a fresh
    // selection.
    const char *setup;   // steps before the one under test
    const char *step;    // the step under test
    int32_t mode;        // the mode after it
    int lenses, groups, rtops;
    int notes;           // notifications of the step under test
};

// Combining the fixture with the parameter interface gives each table row its own SetUp, so marks
// and lists from one row cannot reach the next.
class SelectionModes : public Selection, public ::testing::WithParamInterface<SELECTION_SCRIPT_CASE> {};

TEST_P(SelectionModes, StepGivesModeListsAndNotification)
{
    const SELECTION_SCRIPT_CASE &c = GetParam();
    SELECTION selection(TRUE, SELECTION::newArgs());
    ASSERT_NO_PICTURE_ERROR();
    std::istringstream setup(c.setup);
    // Extraction splits at white space and fails at once on an empty setup, so the loop body then
    // does not run.
    for (std::string step; setup >> step;)
        runStep(*this, selection, step);
    ASSERT_NO_PICTURE_ERROR();
    // The setup steps notify as well, so the counter is cleared between them and the step under
    // test.
    host.notes = 0;
    runStep(*this, selection, c.step);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(selection.viewMode(), c.mode);
    EXPECT_EQ(selection.viewLensList().viewCount(), c.lenses);
    EXPECT_EQ(selection.viewGroupList().viewCount(), c.groups);
    EXPECT_EQ(selection.viewRtopList().viewCount(), c.rtops);
    EXPECT_EQ(host.notes, c.notes);
}

// Rows worth knowing before changing the modes: adding an RTOP switches to SELECTION_RTOPS but
// leaves lenses and groups listed, so "L0" then "R0" ends with one lens and one RTOP. Adding a
// lens after that gives SELECTION_SEVERAL with the RTOP still listed. Selecting a region empties
// the three lists. "-X" in region mode keeps the region, since it names another one, yet still
// notifies once, unlike the removals made outside their modes.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionModes,
    ::testing::Values(
        // Adding.
        SELECTION_SCRIPT_CASE{"", "L0", SELECTION_LENS, 1, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"L0", "L1", SELECTION_SEVERAL, 2, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"", "G0", SELECTION_GROUP, 0, 1, 0, 1},
        SELECTION_SCRIPT_CASE{"G0", "L0", SELECTION_SEVERAL, 1, 1, 0, 1},
        SELECTION_SCRIPT_CASE{"S", "l2", SELECTION_LENS, 1, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"S", "g1", SELECTION_GROUP, 0, 1, 0, 1},
        SELECTION_SCRIPT_CASE{"R0", "L0", SELECTION_SEVERAL, 1, 0, 1, 1},
        SELECTION_SCRIPT_CASE{"R0", "G0", SELECTION_SEVERAL, 0, 1, 1, 1},
        SELECTION_SCRIPT_CASE{"L0", "R0", SELECTION_RTOPS, 1, 0, 1, 1},
        SELECTION_SCRIPT_CASE{"S", "r2", SELECTION_RTOPS, 0, 0, 1, 1},
        SELECTION_SCRIPT_CASE{"L0 G0 R0", "S", SELECTION_REGION, 0, 0, 0, 1},
        // Removing.
        SELECTION_SCRIPT_CASE{"L0 L1", "-L0", SELECTION_LENS, 1, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"L0", "-L0", SELECTION_NONE, 0, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"G0 L0", "-L0", SELECTION_GROUP, 0, 1, 0, 1},
        SELECTION_SCRIPT_CASE{"G0 G1", "-G0", SELECTION_GROUP, 0, 1, 0, 1},
        SELECTION_SCRIPT_CASE{"L0 L1 L2", "-L0", SELECTION_SEVERAL, 2, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"L0 G0", "-G0", SELECTION_LENS, 1, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"G0", "-G0", SELECTION_NONE, 0, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"R0 R1", "-R0", SELECTION_RTOPS, 0, 0, 1, 1},
        SELECTION_SCRIPT_CASE{"R0", "-R0", SELECTION_NONE, 0, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"S", "-S", SELECTION_NONE, 0, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"S", "-X", SELECTION_REGION, 0, 0, 0, 1},
        SELECTION_SCRIPT_CASE{"L0 G0 R0", "*", SELECTION_NONE, 0, 0, 0, 1},
        // Removals outside their modes change nothing and stay silent.
        SELECTION_SCRIPT_CASE{"G0", "-L0", SELECTION_GROUP, 0, 1, 0, 0},
        SELECTION_SCRIPT_CASE{"L0 R0", "-L0", SELECTION_RTOPS, 1, 0, 1, 0},
        SELECTION_SCRIPT_CASE{"L0", "-G0", SELECTION_LENS, 1, 0, 0, 0},
        SELECTION_SCRIPT_CASE{"G0 R0", "-G0", SELECTION_RTOPS, 0, 1, 1, 0},
        SELECTION_SCRIPT_CASE{"R0 L0", "-R0", SELECTION_SEVERAL, 1, 0, 1, 0},
        SELECTION_SCRIPT_CASE{"L0", "-S", SELECTION_LENS, 1, 0, 0, 0},
        // Nothing frozen: nothing removed, no notification.
        SELECTION_SCRIPT_CASE{"L0 L1", "F", SELECTION_SEVERAL, 2, 0, 0, 0}));

TEST_F(Selection, ASilentSelectionNeverNotifiesAndRemovingAllErasesOutlines)
{
    SELECTION silent(FALSE, SELECTION::newArgs());
    // The script passes through region, lens, group and RTOP modes with the notify argument TRUE
    // throughout, so the silence comes from the FALSE given to the constructor. Of these steps
    // just "*" erases outlines, hence the single erasure.
    for (const char *step : {"L0", "G0", "R0", "-R0", "S", "-S", "r1", "*"})
        runStep(*this, silent, step);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(host.notes, 0);
    EXPECT_EQ(host.erasures, 1);
    // A notifying selection told not to notify stays silent too.
    SELECTION loud(TRUE, SELECTION::newArgs());
    // A notification needs both the constructor's flag and the call's argument; here the argument
    // is what is missing.
    loud.addLens(lens[0], FALSE);
    loud.removeAll(FALSE);
    EXPECT_EQ(host.notes, 0);
}

TEST_F(Selection, InsertionFollowsThePictureOrder)
{
    SELECTION selection(TRUE, SELECTION::newArgs());
    // In the picture the lenses stand as 3, 0, 5, 1, 2, 4. Inserting 4, 0, 5, 3 must therefore
    // give 3, 0, 5, 4, whatever the order of the calls.
    for (int i : {4, 0, 5, 3})
        selection.insertLens(lens[i], TRUE);
    for (int i : {2, 0, 1})
        selection.insertRtop(rtop[i].get(), TRUE);
    selection.insertGroup(group[1].get(), TRUE);
    // Added lenses go to the end of the lens list, but into the item list
    // by picture order.
    selection.addLens(lens[1], TRUE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(contents(selection.viewLensList()),
              (std::vector<PERS_OBJECT *>{lens[3], lens[0], lens[5], lens[4], lens[1]}));
    EXPECT_EQ(contents(selection.viewRtopList()),
              (std::vector<PERS_OBJECT *>{rtop[1].get(), rtop[0].get(), rtop[2].get()}));
    std::vector<PERS_OBJECT *> items = contents(selection.viewItemList());
    // Five lenses, three RTOPs and the two members of group 1; the group itself is not an item.
    ASSERT_EQ(items.size(), 10u);
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_LT(placeOf(static_cast<GRAPHIC *>(items[i - 1])), placeOf(static_cast<GRAPHIC *>(items[i]))) << i;
    // Entering again adds nothing; a lens the picture does not hold goes
    // to the end, and so does anything entered without ordering.
    selection.addToItemList(lens[3], TRUE);
    LENS *stranger = lensOn(500);
    // With ordering asked for, lens 3 is found already listed and adds nothing, while the stranger
    // has no place in the picture and goes last. Without ordering the same lens 3 is appended
    // again, so 10 items become 12 and lens 3 is listed twice.
    selection.addToItemList(stranger, TRUE);
    selection.addToItemList(lens[3], FALSE);
    items = contents(selection.viewItemList());
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[10], stranger);
    EXPECT_EQ(items[11], lens[3]);
}

TEST_F(Selection, AnItemsMarkFollowsWhetherItIsListed)
{
    SELECTION selection(TRUE, SELECTION::newArgs());
    selection.addLens(lens[0], TRUE);
    selection.addGroup(group[0].get(), TRUE);
    EXPECT_EQ(lens[0]->viewSelectionMark(), 1);
    EXPECT_EQ(member[0]->viewSelectionMark(), 1);
    EXPECT_EQ(member[1]->viewSelectionMark(), 1);
    Boolean selected = FALSE;
    // The item list decides the answer, and it holds the members of a group. So member 1 is
    // selected, while its group is not, although viewGroupList does hold it.
    selection.isSelected(member[1], &selected);
    EXPECT_TRUE(selected);
    selection.isSelected(group[0].get(), &selected);
    EXPECT_FALSE(selected) << "a group is selected through its members";

    // A region replaces the lists and unmarks what they held.
    selection.setRegion(regionA.get(), TRUE);
    EXPECT_EQ(lens[0]->viewSelectionMark(), 0);
    EXPECT_EQ(member[0]->viewSelectionMark(), 0);
    EXPECT_EQ(selection.viewItemList().viewCount(), 0);

    // Frozen items that leave are unmarked; the others stay.
    selection.addLens(lens[1], TRUE);
    selection.addLens(lens[2], TRUE);
    selection.addGroup(group[1].get(), TRUE);
    lens[1]->setFrozen(TRUE);
    // One frozen member is enough to take the whole group out. Member 2 is not frozen, yet it
    // loses its mark along with member 3.
    member[3]->setFrozen(TRUE);
    host.notes = 0;
    selection.removeFrozen(TRUE);
    ASSERT_NO_PICTURE_ERROR();
    // The lens and the group leave in one call and cause one notification. What stays is lens 2
    // alone, so the mode falls from several back to a single lens.
    EXPECT_EQ(host.notes, 1);
    EXPECT_EQ(selection.viewMode(), SELECTION_LENS);
    EXPECT_EQ(lens[1]->viewSelectionMark(), 0);
    EXPECT_EQ(member[2]->viewSelectionMark(), 0);
    EXPECT_EQ(member[3]->viewSelectionMark(), 0);
    EXPECT_EQ(lens[2]->viewSelectionMark(), 1);
    EXPECT_EQ(contents(selection.viewItemList()), (std::vector<PERS_OBJECT *>{lens[2]}));
    // The flags belong to the items, not to the selection, and are cleared so that they do not
    // affect the steps below.
    lens[1]->setFrozen(FALSE);
    member[3]->setFrozen(FALSE);

    // Frozen RTOPs leave in mode 5; the last one leaving ends the mode.
    selection.insertRtop(rtop[0].get(), TRUE);
    rtop[0]->setFrozen(TRUE);
    selection.removeFrozen(TRUE);
    // Lens 2 was not removed, but the mode still becomes none: when the last RTOP leaves, lenses
    // that remain listed do not bring back a lens mode.
    EXPECT_EQ(selection.viewMode(), SELECTION_NONE);
    EXPECT_EQ(rtop[0]->viewSelectionMark(), 0);
    rtop[0]->setFrozen(FALSE);
}

TEST_F(Selection, BoxesFollowTheMode)
{
    SELECTION selection(TRUE, SELECTION::newArgs());
    EXPECT_TRUE(selection.viewBBox().isEmpty());
    selection.setRegion(regionA.get(), TRUE);
    EXPECT_EQ(selection.viewBBox(), FLOAT_BBOX(1, 2, 3, 4));
    selection.addLens(lens[1], TRUE);
    // Coming from a region, the lens replaces the box. A union with (1, 2, 3, 4) would start at 1
    // instead of 10.
    EXPECT_EQ(selection.viewBBox(), FLOAT_BBOX(10, 10, 15, 15));
    selection.addGroup(group[0].get(), TRUE);
    // From here on boxes are united: the lens at 10..15 with the members at 100..105 and 110..115
    // gives 10..115.
    EXPECT_EQ(selection.viewBBox(), FLOAT_BBOX(10, 10, 115, 115));
    // RTOPs replace the box with their first one and widen it after.
    selection.addRtop(rtop[0].get(), TRUE);
    EXPECT_EQ(selection.viewBBox(), FLOAT_BBOX(200, 0, 5, 205));
    selection.addRtop(rtop[1].get(), TRUE);
    // RTOP 1 lies 10 lower than RTOP 0, so just the bottom edge grows, from 205 to 215. Removing
    // it further down must shrink the box again, which calls for computing it anew from the RTOPs
    // that remain.
    EXPECT_EQ(selection.viewBBox(), FLOAT_BBOX(200, 0, 5, 215));
    BBOX pixels;
    selection.viewPixelBBox(pixels);
    EXPECT_EQ(pixels, BBOX(200, 0, 5, 215));
    selection.removeRtop(rtop[1].get(), TRUE);
    EXPECT_EQ(selection.viewBBox(), FLOAT_BBOX(200, 0, 5, 205));
    selection.removeAll(TRUE);
    selection.viewPixelBBox(pixels);
    EXPECT_TRUE(pixels.isEmpty());
    EXPECT_TRUE(selection.viewBBox().isEmpty());
}

TEST_F(Selection, LensBoxesOverlapOnlyForGroupSelections)
{
    struct {
        const char *steps;
        bool overlap;
    } cases[] = {
        {"L0 L1", false},    // mode 4, boxes apart
        {"G0", false},       // members 100..105 and 110..115 apart
        {"R0", false},
        {"S", false},
        {"L0", false},
    };
    // The selection is new for each case, but the lenses, groups and regions are the fixture's and
    // shared by all of them.
    for (const auto &c : cases) {
        SELECTION selection(TRUE, SELECTION::newArgs());
        std::istringstream steps(c.steps);
        for (std::string step; steps >> step;)
            runStep(*this, selection, step);
        EXPECT_EQ(bool(selection.lensBoxesOverlap()), c.overlap) << c.steps;
    }
    // A lens over a group member overlaps in both directions.
    LENS *over = lensOn(102);
    SELECTION selection(TRUE, SELECTION::newArgs());
    selection.addGroup(group[0].get(), TRUE);
    selection.addLens(over, TRUE);
    EXPECT_TRUE(selection.lensBoxesOverlap());
}

TEST_F(Selection, ContentFlagsDescribeTheListedItems)
{
    SELECTION selection(TRUE, SELECTION::newArgs());
    EXPECT_EQ(selection.viewContentFlags(), 0);
    selection.setRegion(regionA.get(), TRUE);
    const int32_t region_flags = selection.viewContentFlags();
    // The lists are empty in region mode, so the vector shape flag comes from the region's own
    // shape.
    EXPECT_EQ(region_flags & (SELECTION_HOLDS_LENS | SELECTION_HOLDS_RTOPS | SELECTION_HOLDS_GROUP), 0);
    EXPECT_NE(region_flags & SELECTION_HOLDS_VECTOR_SHAPE, 0);
    selection.addGroup(group[0].get(), TRUE);
    member[1]->setFrozen(TRUE);
    // The flags are kept in a local so that the member can be unfrozen before any check. One
    // frozen member sets the frozen flag for the selection.
    const int32_t group_flags = selection.viewContentFlags();
    member[1]->setFrozen(FALSE);
    EXPECT_EQ(group_flags & (SELECTION_HOLDS_GROUP | SELECTION_HOLDS_LENS | SELECTION_HOLDS_FROZEN),
              SELECTION_HOLDS_GROUP | SELECTION_HOLDS_LENS | SELECTION_HOLDS_FROZEN);
    selection.addRtop(rtop[0].get(), TRUE);
    EXPECT_NE(selection.viewContentFlags() & SELECTION_HOLDS_RTOPS, 0);
    // Group 0 is still in the group list, but in RTOP mode the flags describe the RTOPs and leave
    // the group out.
    EXPECT_EQ(selection.viewContentFlags() & SELECTION_HOLDS_GROUP, 0);
}

// The outlines for display come one shape a call; RTOPs end the pass with
// the selection box; the move tool may alternate shape and mask passes.
TEST_F(Selection, OutlinesComeOneShapeACall)
{
    // The selection remembers between calls how far a pass has come, and reports its end through
    // complete. Each block below has to finish its pass or clear the selection, or the next block
    // would start in the middle of one.
    std::unique_ptr<POINT_ARRAY> points(new POINT_ARRAY(16, POINT_ARRAY::newArgs()));
    Boolean inter = FALSE, complete = FALSE;
    uint32_t loops = 0;
    uint32_t *counts = nullptr;
    SELECTION selection(TRUE, SELECTION::newArgs());
    // Empty: complete at once, nothing.
    selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, nullptr, nullptr);
    EXPECT_TRUE(complete);
    EXPECT_EQ(points->viewUsedCount(), 0);

    // Two lenses at zoom 1 (scale 2): two calls.
    host.zoom = 1;
    selection.addLens(lens[1], FALSE);
    selection.addLens(lens[2], FALSE);
    std::vector<LONG_POINT> seen;
    int calls = 0;
    // The points are replaced on each call, so they are gathered in seen. The count goes up just
    // when a call did not complete: two lenses take two calls and leave calls at 1. The limit of
    // 10 ends the loop if completion never comes.
    do {
        selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, nullptr, nullptr);
        ASSERT_NO_PICTURE_ERROR();
        for (int32_t i = 0; i < points->viewUsedCount(); ++i)
            seen.push_back(points->viewPoint(i));
    } while (!complete && ++calls < 10);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(seen.size(), 4u);
    // Scale 2 turns lens 1 (10..15) into 20..30 and lens 2 (20..25) into 40..50, two corner points
    // for each lens.
    EXPECT_EQ(seen[0], LONG_POINT(20, 20));
    EXPECT_EQ(seen[3], LONG_POINT(50, 50));

    // Fitted into a target box (box 10..25 into 0..49: scale 49 / 15), the
    // offset is the corners' distance at that scale.
    LONG_POINT offset(-1, -1);
    const BBOX target(0, 0, 49, 49);
    selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, &target, &offset);
    // 10 * 49 / 15 is 32.67, cut to 32. The points stay at the scaled position, and adding the
    // offset of -32 brings the first corner to 0, the corner of the target.
    EXPECT_EQ(offset, LONG_POINT(-32, -32));
    EXPECT_EQ(points->viewPoint(0), LONG_POINT(32, 32));
    // The second lens is fetched to end the pass; the blocks that follow start from a fresh one.
    selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, &target, &offset);
    EXPECT_TRUE(complete);

    // RTOPs: the last call of a pass is the box as one closed loop.
    host.zoom = -1;
    selection.removeAll(FALSE);
    selection.addRtop(rtop[0].get(), FALSE);
    // The RTOP gives no outline call of its own, so the first call is also the last. At scale 0.5
    // the box with top 200, left 0, right 5 and bottom 205 becomes x 0..2 and y 100..102.
    selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, nullptr, nullptr);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(inter);
    ASSERT_EQ(loops, 1u);
    // Five points for four corners, because the last one repeats the first to close the loop.
    EXPECT_EQ(counts[0], 5u);
    ASSERT_EQ(points->viewUsedCount(), 5);
    EXPECT_EQ(points->viewPoint(0), LONG_POINT(0, 100));
    EXPECT_EQ(points->viewPoint(2), LONG_POINT(2, 102));
    EXPECT_EQ(points->viewPoint(4), points->viewPoint(0));

    // Alternating: the shape pass does not complete, the mask pass (no
    // lens masks here) does.
    host.zoom = 0;
    host.moveOutline = 0;
    selection.removeAll(FALSE);
    selection.addLens(lens[0], FALSE);
    selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, nullptr, nullptr);
    EXPECT_FALSE(complete);
    // The two corners of lens 0, from the shape pass.
    EXPECT_EQ(points->viewUsedCount(), 2);
    selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, nullptr, nullptr);
    EXPECT_TRUE(complete);
    EXPECT_EQ(points->viewUsedCount(), 0);
    // Mask outlines only: nothing to show.
    host.moveOutline = 2;
    selection.loadRubberBand(points.get(), &inter, &complete, loops, &counts, nullptr, nullptr);
    EXPECT_TRUE(complete);
    EXPECT_EQ(points->viewUsedCount(), 0);
    selection.removeAll(FALSE);
}

// Stored: 8 body bytes after the reserved word (mode as of storeLists,
// notify flag) and five slots; read back, the working lists are the stored
// ones and their items are marked.
TEST_F(Selection, StoredRecordRoundTripsByteForByte)
{
    // Everything stored belongs to the file from then on.
    MEM_PERS_FILE file;
    // Makes lenses apart from the fixture's. The file deletes what it stores, and TearDown would
    // delete a lens from lensOn a second time.
    auto newLens = [](float at) {
        return new LENS(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(at, at, at + 5, at + 5)), REGION::newArgs()),
                        LENS::newArgs());
    };
    GROUP *stored_group = new GROUP(GROUP::newArgs());
    for (float at : {120.0f, 130.0f}) {
        LENS *m = newLens(at);
        // Both links are set here as in SetUp: the back pointer to the group and the entry in its
        // member list.
        m->setGroup(stored_group);
        stored_group->viewMemberList()->addAtEnd(m);
    }
    RTOP *stored_rtop = new RTOP(RTOP::newArgs());
    SELECTION *selection = new SELECTION(TRUE, SELECTION::newArgs());
    selection->insertLens(newLens(20), TRUE);
    selection->insertGroup(stored_group, TRUE);
    selection->insertRtop(stored_rtop, TRUE);
    // This call comes last to settle the mode. The first lens gives the lens mode, the group makes
    // it several, the RTOP switches to RTOPs, and this lens brings it back to several, the 4 in
    // the expected bytes.
    selection->addLens(newLens(0), TRUE);
    // Copies the working state into the stored form. The removeAll below empties just the working
    // lists, so finding the items in the file proves that storeTree writes this copy and not the
    // current state.
    selection->storeLists();
    ASSERT_NO_PICTURE_ERROR();
    // What is stored is the working form at the time of storeLists.
    selection->removeAll(TRUE);
    selection->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t id = selection->viewObjectId();
    // A copy, since writeObject replaces the entity before the two are compared.
    const MEM_PERS_FILE::ENTITY stored = file.entities.at(id);
    EXPECT_EQ(stored.classNumber, SELECTION_TYPE);
    // Two 32-bit values with the low byte first: mode 4, SELECTION_SEVERAL, then the notify flag
    // 1.
    const std::vector<unsigned char> expected = {4, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(stored.data, expected);
    ASSERT_EQ(stored.refs.size(), size_t(SELECTION_SLOTS));
    // Slot 1 holds the region, and there is none in this mode. viewRef counts slots from 1 while
    // this vector counts from 0, so slot 5, the item list, is refs[4].
    EXPECT_EQ(stored.refs[0], 0);
    for (int32_t slot = 1; slot < SELECTION_SLOTS; ++slot)
        EXPECT_GT(stored.refs[size_t(slot)], 0) << slot;
    file.unloadObjects();

    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    SELECTION *again = dynamic_cast<SELECTION *>(object);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewMode(), SELECTION_SEVERAL);
    EXPECT_TRUE(again->viewNotifyFlag());
    EXPECT_EQ(again->viewLensList().viewCount(), 2);
    EXPECT_EQ(again->viewGroupList().viewCount(), 1);
    EXPECT_EQ(again->viewRtopList().viewCount(), 1);
    // Two lenses, two members of the group and one RTOP. The group is not counted as an item.
    EXPECT_EQ(again->viewItemList().viewCount(), 5);
    LENS *first = nullptr;
    Boolean found = FALSE;
    again->viewLensList().viewFirst(&first, &found);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->viewSelectionMark(), 1);
    // The lenses at 0..5 and 20..25 united with the members at 120..125 and 130..135. In this mode
    // the box comes from lenses and groups, so the RTOP without operations adds nothing.
    EXPECT_EQ(again->viewBBox(), FLOAT_BBOX(0, 0, 135, 135));
    // Writing the loaded object back must give the same bytes and the same references, which shows
    // that loading changed nothing that is stored.
    file.writeObject(again);
    EXPECT_EQ(file.entities.at(id).data, stored.data);
    EXPECT_EQ(file.entities.at(id).refs, stored.refs);
    file.unloadObjects();

    // A region selection keeps its region in slot 1.
    SELECTION *regional = new SELECTION(FALSE, SELECTION::newArgs());
    REGION *region = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 2, 3, 4)), REGION::newArgs());
    regional->setRegion(region, TRUE);
    regional->storeLists();
    regional->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t regional_id = regional->viewObjectId();
    file.unloadObjects();
    file.viewObject(regional_id, &object);
    ASSERT_NO_PICTURE_ERROR();
    again = dynamic_cast<SELECTION *>(object);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewMode(), SELECTION_REGION);
    EXPECT_FALSE(again->viewNotifyFlag());
    ASSERT_NE(again->viewRegion(), nullptr);
    EXPECT_EQ(again->viewBBox(), FLOAT_BBOX(1, 2, 3, 4));
    file.unloadObjects();
}

TEST_F(Selection, AnOlderRecordGainsAnItemListAndDamageIsRefused)
{
    MEM_PERS_FILE file;
    LENS_LIST *stored_lenses = new LENS_LIST(LENS_LIST::newArgs());
    // The kinds matter on loading: slot 2 takes a LENS_LIST, slot 3 a SELECTED_ITEM_LIST for the
    // RTOPs and slot 4 a GROUP_LIST.
    SELECTED_ITEM_LIST *stored_rtops = new SELECTED_ITEM_LIST(SELECTED_ITEM_LIST::newArgs());
    GROUP_LIST *stored_groups = new GROUP_LIST(GROUP_LIST::newArgs());
    stored_lenses->addAtEnd(
        new LENS(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 5, 5)), REGION::newArgs()), LENS::newArgs()));
    for (PERS_OBJECT *list : std::initializer_list<PERS_OBJECT *>{stored_lenses, stored_rtops, stored_groups})
        list->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    // The ids are read before the unload, after which the three list pointers are no longer valid.
    const int32_t ids[] = {stored_lenses->viewObjectId(), stored_rtops->viewObjectId(), stored_groups->viewObjectId()};
    file.unloadObjects();

    // Written before the notify flag and the item list: four slots, mode only.
    giveOlderLayout(file, SELECTION_TYPE, 8, 4);
    const int32_t older = file.putEntity(SELECTION_TYPE, {2, 0, 0, 0}, {0, ids[0], ids[1], ids[2]});
    PERS_OBJECT *object = nullptr;
    file.viewObject(older, &object);
    ASSERT_NO_PICTURE_ERROR();
    SELECTION *upgraded = dynamic_cast<SELECTION *>(object);
    ASSERT_NE(upgraded, nullptr);
    EXPECT_TRUE(upgraded->isUpgraded());
    EXPECT_EQ(upgraded->viewMode(), SELECTION_LENS);
    // The older body has no flag, and the field added on loading reads as zero.
    EXPECT_FALSE(upgraded->viewNotifyFlag());
    EXPECT_EQ(upgraded->viewLensList().viewCount(), 1);
    // The new item list is created empty and not filled from the lens list, although that one
    // holds a lens.
    EXPECT_EQ(upgraded->viewItemList().viewCount(), 0);
    ASSERT_NE(dynamic_cast<GRAPHIC_LIST *>(upgraded->viewRef(5)), nullptr);
    file.unloadObjects();

    // Damage: an unknown mode, a region mode without region, lists missing
    // or of another kind, a body too long.
    MEM_PERS_FILE damaged;
    std::vector<int32_t> lists;
    // The ids are collected in slot order: lenses, RTOPs, groups, items. A well formed record thus
    // refers to 0 or a region, followed by lists[0] to lists[3].
    for (int i = 0; i < 4; ++i) {
        PERS_OBJECT *list = i == 1 ? static_cast<PERS_OBJECT *>(new SELECTED_ITEM_LIST(SELECTED_ITEM_LIST::newArgs()))
                          : i == 0 ? static_cast<PERS_OBJECT *>(new LENS_LIST(LENS_LIST::newArgs()))
                          : i == 2 ? static_cast<PERS_OBJECT *>(new GROUP_LIST(GROUP_LIST::newArgs()))
                                   : static_cast<PERS_OBJECT *>(new GRAPHIC_LIST(GRAPHIC_LIST::newArgs()));
        list->storeTree(&damaged);
        lists.push_back(list->viewObjectId());
    }
    damaged.unloadObjects();
    // Each row departs from a well formed record in one respect. Modes run from 0 to 5, so 6 and
    // -1 (four 0xff bytes) fall just outside. Swapping lists[0] and lists[2] puts a group list
    // where the lens list belongs, and 40 body bytes are far more than the 8 a selection stores.
    const struct {
        const char *what;
        std::vector<unsigned char> data;
        std::vector<int32_t> refs;
    } cases[] = {
        {"mode 6", {6, 0, 0, 0, 1, 0, 0, 0}, {0, lists[0], lists[1], lists[2], lists[3]}},
        {"mode -1", {0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0}, {0, lists[0], lists[1], lists[2], lists[3]}},
        {"region mode, no region", {1, 0, 0, 0, 1, 0, 0, 0}, {0, lists[0], lists[1], lists[2], lists[3]}},
        {"missing lens list", {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, lists[1], lists[2], lists[3]}},
        {"lists swapped", {0, 0, 0, 0, 1, 0, 0, 0}, {0, lists[2], lists[1], lists[0], lists[3]}},
        {"a list as region", {0, 0, 0, 0, 1, 0, 0, 0}, {lists[3], lists[0], lists[1], lists[2], lists[3]}},
        {"body too long", std::vector<unsigned char>(40), {0, lists[0], lists[1], lists[2], lists[3]}},
    };
    for (const auto &c : cases) {
        // The error of the previous case would otherwise still be pending and make this one pass
        // without being tested. The object pointer is cleared too, since the unload at the end of
        // the loop ends the life of whatever it named.
        resetErrorState();
        object = nullptr;
        damaged.viewObject(damaged.putEntity(SELECTION_TYPE, c.data, c.refs), &object);
        EXPECT_TRUE(errorPending()) << c.what;
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.what;
        EXPECT_EQ(dynamic_cast<SELECTION *>(object), nullptr) << c.what;
        resetErrorState();
        damaged.unloadObjects();
    }
}

// Random operation sequences against a plain model of the lists, the mode,
// the box and the marks.  The seed is printed on failure.
namespace {

// The expected state, kept in plain vectors and updated next to each call on the selection. A
// group is entered in groups, while items holds its members. An RTOP from addRtop is in rtops
// without being in items.
struct SELECTION_MODEL {
    int32_t mode = SELECTION_NONE;
    std::vector<GRAPHIC *> lenses, groups, rtops;
    std::vector<GRAPHIC *> items;   // kept in picture order
    REGION *region = nullptr;
    FLOAT_BBOX box;
};

} // namespace

TEST_F(Selection, RandomSequencesMatchAPlainModel)
{
    // A fixed seed; LW_SELECTION_SEED replays another.  The seed is in every
    // failure.
    const uint32_t seed = uint32_t(modelEnvNumber("LW_SELECTION_SEED", 20261217));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest
    // size_t.
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    // A group's box is the union of its members' boxes; any other graphic gives the box of its own
    // shape.
    auto boxOf = [&](GRAPHIC *g) {
        FLOAT_BBOX b;
        if (g->isGroup())
            static_cast<GROUP *>(g)->viewMembersBBox(b);
        else
            g->viewShapeFloatBBox(b);
        return b;
    };
    auto has = [](const std::vector<GRAPHIC *> &v, GRAPHIC *g) { return std::find(v.begin(), v.end(), g) != v.end(); };
    auto erase = [](std::vector<GRAPHIC *> &v, GRAPHIC *g) { v.erase(std::remove(v.begin(), v.end(), g), v.end()); };
    // Uses the back pointers, so it follows the links set in SetUp rather than the selection under
    // test. The order of the result does not matter, because enterItem sorts.
    auto membersOf = [&](GRAPHIC *g) {
        std::vector<GRAPHIC *> out;
        for (int m = 0; m < 4; ++m)
            if (member[size_t(m)]->viewGroup() == g)
                out.push_back(member[size_t(m)]);
        return out;
    };

    // Selection and model start empty in each run, but the fixture's items are shared by all 40.
    // Marks and frozen flags therefore have to be cleared at the end of a run.
    for (int run = 0; run < 40; ++run) {
        SELECTION selection(TRUE, SELECTION::newArgs());
        SELECTION_MODEL model;
        auto enterItem = [&](GRAPHIC *g) {
            if (!has(model.items, g))
                model.items.push_back(g);
            std::sort(model.items.begin(), model.items.end(),
                      [&](GRAPHIC *a, GRAPHIC *b) { return placeOf(a) < placeOf(b); });
        };
        // Puts the graphic before the first entry with the same or a later place. Plain adding may
        // have left the list out of order, and it is not sorted here: with lenses 4 and 3 appended
        // in that order, inserting lens 0 stops at lens 4 and gives 0, 4, 3.
        auto enterOrdered = [&](std::vector<GRAPHIC *> &list, GRAPHIC *g) {
            auto at = std::find_if(list.begin(), list.end(), [&](GRAPHIC *o) { return placeOf(o) >= placeOf(g); });
            list.insert(at, g);
        };
        // Works from the mode and not from the lists. With no mode or a region, the new item sets
        // mode and box afresh; otherwise the mode is several and the box grows. After "L0 R0 -R0"
        // the mode is none with lens 0 still listed, so adding lens 1 gives the lens mode and the
        // box of lens 1, with two lenses in the list.
        auto widen = [&](int32_t mode_when_empty, GRAPHIC *g) {
            if (model.mode <= SELECTION_REGION) {
                model.region = nullptr;
                model.mode = mode_when_empty;
                model.box = boxOf(g);
            } else {
                model.mode = SELECTION_SEVERAL;
                uniteBox(model.box, boxOf(g));
            }
        };
        // Starts from an empty box and unites what the mode refers to. A single lens or group mode
        // uses the first entry, even if more are listed. In several mode listed RTOPs are left
        // out, so a removal can drop an RTOP's share that widen had kept in the box.
        auto recomputeBox = [&] {
            model.box = FLOAT_BBOX();
            if (model.mode == SELECTION_REGION)
                model.region->viewBBox(model.box);
            else if (model.mode == SELECTION_LENS && !model.lenses.empty())
                model.box = boxOf(model.lenses.front());
            else if (model.mode == SELECTION_GROUP && !model.groups.empty())
                model.box = boxOf(model.groups.front());
            else if (model.mode == SELECTION_SEVERAL) {
                for (GRAPHIC *g : model.lenses)
                    uniteBox(model.box, boxOf(g));
                for (GRAPHIC *g : model.groups)
                    uniteBox(model.box, boxOf(g));
            } else if (model.mode == SELECTION_RTOPS) {
                for (GRAPHIC *g : model.rtops)
                    uniteBox(model.box, boxOf(g));
            }
        };
        // Leaves the mode alone when two or more lenses and groups remain. It may bring the mode
        // down but does not raise it to several.
        auto modeFromCounts = [&] {
            const size_t l = model.lenses.size(), g = model.groups.size();
            if (l == 0 && g == 0)
                model.mode = SELECTION_NONE;
            else if (g == 1 && l == 0)
                model.mode = SELECTION_GROUP;
            else if (g == 0 && l == 1)
                model.mode = SELECTION_LENS;
        };
        // Clears the lists alone; mode, region and box are left to the caller to set.
        auto clearAll = [&] {
            model.lenses.clear();
            model.groups.clear();
            model.rtops.clear();
            model.items.clear();
        };
        // Holds the operation numbers so far, not the items picked, so the seed is still needed to
        // repeat a failure.
        std::string trail;
        for (int step = 0; step < 60; ++step) {
            const int op = int(pick(14));
            // A lens, a group and an RTOP are drawn in each step, whether or not the operation
            // uses them. Adding, dropping or reordering draws changes the sequence that a given
            // seed produces.
            GRAPHIC *l = lens[pick(lens.size())];
            GRAPHIC *g = group[pick(group.size())].get();
            GRAPHIC *r = rtop[pick(rtop.size())].get();
            trail += std::to_string(op) + " ";
            switch (op) {
            case 0:
            case 1:
                // A lens already listed is left out, and so are groups and RTOPs below: entering
                // something twice is not modelled.
                if (has(model.lenses, l))
                    break;
                if (op == 0) {
                    selection.addLens(static_cast<LENS *>(l), TRUE);
                    model.lenses.push_back(l);
                } else {
                    selection.insertLens(static_cast<LENS *>(l), TRUE);
                    enterOrdered(model.lenses, l);
                }
                widen(SELECTION_LENS, l);
                enterItem(l);
                break;
            case 2:
                if (has(model.groups, g))
                    break;
                selection.insertGroup(static_cast<GROUP *>(g), TRUE);
                // Inserting a group appends it, since the picture's graphic list holds no group to
                // order it by.
                model.groups.push_back(g);
                widen(SELECTION_GROUP, g);
                for (GRAPHIC *m : membersOf(g))
                    enterItem(m);
                break;
            case 3:
            case 4:
                if (has(model.rtops, r))
                    break;
                if (op == 3) {
                    // addRtop enters the RTOP list alone, whereas insertRtop also enters the item
                    // list. That is why enterItem is called in the other branch and not here.
                    selection.addRtop(static_cast<RTOP *>(r), TRUE);
                    model.rtops.push_back(r);
                } else {
                    selection.insertRtop(static_cast<RTOP *>(r), TRUE);
                    enterOrdered(model.rtops, r);
                    enterItem(r);
                }
                model.mode = SELECTION_RTOPS;
                // The size counts all listed RTOPs, including ones from before a change of mode.
                // After "R0 L0" adding RTOP 1 makes it 2, so the box, which already includes the
                // lens, is widened and not replaced.
                if (model.rtops.size() == 1)
                    model.box = boxOf(r);
                else
                    uniteBox(model.box, boxOf(r));
                break;
            case 5:
                selection.removeLens(static_cast<LENS *>(l), TRUE);
                // Outside these two modes a removal does nothing, even for a listed lens. Inside
                // them the box is computed anew even if the lens was not listed.
                if (model.mode == SELECTION_LENS || model.mode == SELECTION_SEVERAL) {
                    erase(model.lenses, l);
                    erase(model.items, l);
                    modeFromCounts();
                    recomputeBox();
                }
                break;
            case 6:
                selection.removeGroup(static_cast<GROUP *>(g), TRUE);
                if (model.mode == SELECTION_GROUP || model.mode == SELECTION_SEVERAL) {
                    erase(model.groups, g);
                    for (GRAPHIC *m : membersOf(g))
                        erase(model.items, m);
                    modeFromCounts();
                    recomputeBox();
                }
                break;
            case 7:
                selection.removeRtop(static_cast<RTOP *>(r), TRUE);
                if (model.mode == SELECTION_RTOPS) {
                    erase(model.rtops, r);
                    erase(model.items, r);
                    // Lenses and groups may still be listed at this point, and they stay listed
                    // and marked while the mode is none.
                    if (model.rtops.empty())
                        model.mode = SELECTION_NONE;
                    recomputeBox();
                }
                break;
            case 8:
                selection.setRegion(regionA.get(), TRUE);
                clearAll();
                model.region = regionA.get();
                model.mode = SELECTION_REGION;
                recomputeBox();
                break;
            case 9:
                selection.removeRegion(pick(2) ? regionA.get() : regionB.get(), TRUE);
                // The model takes from the selection whether the region went, because the draw of
                // region A or B is not kept. The table rows "-S" and "-X" pin down which of the
                // two removes it.
                if (model.mode == SELECTION_REGION && selection.viewRegion() == nullptr) {
                    model.region = nullptr;
                    model.mode = SELECTION_NONE;
                    model.box = FLOAT_BBOX();
                }
                break;
            case 10:
                selection.removeAll(TRUE);
                clearAll();
                model.region = nullptr;
                model.mode = SELECTION_NONE;
                model.box = FLOAT_BBOX();
                break;
            case 11: {
                // Half of the draws toggle a lens, a quarter an RTOP and a quarter a group member.
                // The flag changes nothing in the selection until operation 12 runs.
                GRAPHIC *frozen = pick(2) ? l : (pick(2) ? r : static_cast<GRAPHIC *>(member[pick(4)]));
                frozen->setFrozen(!frozen->isFrozen());
                break;
            }
            case 12: {
                selection.removeFrozen(TRUE);
                bool removed = false;
                if (model.mode >= SELECTION_LENS && model.mode <= SELECTION_SEVERAL) {
                    // The loop runs over a copy, because erase changes the list itself.
                    for (GRAPHIC *x : std::vector<GRAPHIC *>(model.lenses))
                        if (x->isFrozen()) {
                            erase(model.lenses, x);
                            erase(model.items, x);
                            removed = true;
                        }
                    for (GRAPHIC *x : std::vector<GRAPHIC *>(model.groups)) {
                        bool any = false;
                        for (GRAPHIC *m : membersOf(x))
                            any = any || m->isFrozen();
                        if (any) {
                            erase(model.groups, x);
                            for (GRAPHIC *m : membersOf(x))
                                erase(model.items, m);
                            removed = true;
                        }
                    }
                    // Each line may override the one before. One lens and one group pass through
                    // lens and group and end at several. This also runs when nothing was frozen,
                    // so a lens mode with two listed lenses becomes several here, while the box
                    // below is recomputed just after a removal.
                    model.mode = SELECTION_NONE;
                    if (model.lenses.size() == 1)
                        model.mode = SELECTION_LENS;
                    if (model.groups.size() == 1)
                        model.mode = SELECTION_GROUP;
                    if (model.lenses.size() + model.groups.size() > 1)
                        model.mode = SELECTION_SEVERAL;
                } else if (model.mode == SELECTION_RTOPS) {
                    for (GRAPHIC *x : std::vector<GRAPHIC *>(model.rtops))
                        if (x->isFrozen()) {
                            erase(model.rtops, x);
                            erase(model.items, x);
                            removed = true;
                        }
                    if (model.rtops.empty())
                        model.mode = SELECTION_NONE;
                }
                if (removed)
                    recomputeBox();
                break;
            }
            case 13: {
                // The stored lists are the working lists at storeLists.
                selection.storeLists();
                // Slot 5 is the stored item list. The mode is read at offset 4 of the body, after
                // the reserved word.
                PERS_LINKED_LIST *stored = static_cast<PERS_LINKED_LIST *>(selection.viewRef(5));
                ASSERT_EQ(contents(*stored), contents(selection.viewItemList())) << trail;
                EXPECT_EQ(getInt32(selection.viewBody(), 4), model.mode) << trail;
                break;
            }
            }
            ASSERT_NO_PICTURE_ERROR() << trail;
            ASSERT_EQ(selection.viewMode(), model.mode) << trail;
            // Turns the model's vectors into the element type that contents returns, so that the
            // two can be compared directly.
            auto asObjects = [](const std::vector<GRAPHIC *> &v) {
                return std::vector<PERS_OBJECT *>(v.begin(), v.end());
            };
            ASSERT_EQ(contents(selection.viewLensList()), asObjects(model.lenses)) << trail;
            ASSERT_EQ(contents(selection.viewGroupList()), asObjects(model.groups)) << trail;
            ASSERT_EQ(contents(selection.viewRtopList()), asObjects(model.rtops)) << trail;
            ASSERT_EQ(contents(selection.viewItemList()), asObjects(model.items)) << trail;
            ASSERT_EQ(selection.viewBBox(), model.box) << trail;
            // Marks: listed directly or through a listed group.
            for (GRAPHIC *x : std::vector<GRAPHIC *>{lens.begin(), lens.end()}) {
                // The fixture's lenses 0 to 5 belong to no group, so direct listing is what can
                // mark them. The mark follows the list and not the mode: a lens left listed in
                // RTOP mode keeps its 1.
                ASSERT_EQ(x->viewSelectionMark(), has(model.lenses, x) ? 1 : 0) << trail;
            }
            for (LENS *m : member)
                ASSERT_EQ(m->viewSelectionMark(), has(model.groups, m->viewGroup()) ? 1 : 0) << trail;
            for (auto &x : rtop)
                ASSERT_EQ(x->viewSelectionMark(), has(model.rtops, x.get()) ? 1 : 0) << trail;
        }
        // Removing all takes the marks off the shared items, and the loops below clear what
        // operation 11 froze. Without this the next run would begin with state that its empty
        // model does not know.
        selection.removeAll(FALSE);
        for (LENS *x : owned)
            x->setFrozen(FALSE);
        for (auto &x : rtop)
            x->setFrozen(FALSE);
    }
}
