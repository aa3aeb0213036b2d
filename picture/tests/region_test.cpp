// A region's softness, its affected box, the rule by which two alphas
// unite, and the region between two stored states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/controlled_str.h"
#include "geometry/ellipse.h"
#include "geometry/rectangle.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_damage.h"
#include "picture/tests/picture_object_doubles.h"

namespace {

// An outline whose box the test moves at will.
class BOX_SHAPE : public PIC_TEST_SHAPE {
public:
    // PIC_TEST_SHAPE's storeBBox does the work, and nothing here tells a region that holds the
    // shape. A test that moves the box must make the region look at its outline again before it
    // reads the softness.
    explicit BOX_SHAPE(const FLOAT_BBOX &box) : PIC_TEST_SHAPE(box) {}
    void setBox(const FLOAT_BBOX &box) { storeBBox(box); }
};

// The error slots are global, so they are cleared on both sides of a test: an error left by an
// earlier test would fail the checks here, and one raised on purpose here would fail a later test.
class Region : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

} // namespace

TEST_F(Region, NewRegionHasNoSoftnessAndTheOutlineAsAffectedBox)
{
    // The outline is handed over to the region, and the test never deletes it.
    REGION region(new BOX_SHAPE(FLOAT_BBOX(10, 20, 30, 40)), REGION::newArgs());
    EXPECT_EQ(region.viewStoredSoftness(), 0);
    EXPECT_EQ(region.viewSoftness(), 0);
    EXPECT_EQ(getInt16(region.viewBody(), 8), 1);
    EXPECT_EQ(region.viewAffectedBBox(), FLOAT_BBOX(10, 20, 30, 40));
    // The affected box has float coordinates, but the previous one is kept as an integer BBOX.
    // Before any change it is simply the outline's box.
    EXPECT_EQ(region.viewPreviousAffectedBBox(), BBOX(10, 20, 30, 40));
}

// Half the working softness (integer division) on each side, from 2 on.
TEST_F(Region, AffectedBoxGrowsByHalfTheSoftness)
{
    // Boxes are given as top, left, right, bottom. With softness 5 the growth is 5 / 2 = 2, so
    // (10, 20, 30, 40) becomes (8, 18, 32, 42). A softness of 1 grows nothing, and a negative one
    // counts as 0.
    const struct {
        int32_t softness;
        int32_t working;
        float grow;
    } cases[] = {{-3, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 2, 1}, {3, 3, 1}, {5, 5, 2}, {255, 255, 127}};
    for (const auto &c : cases) {
        REGION region(new BOX_SHAPE(FLOAT_BBOX(10, 20, 30, 40)), REGION::newArgs());
        region.setSoftness(c.softness);
        EXPECT_EQ(region.viewSoftness(), c.working) << c.softness;
        // setSoftness sets the working value alone. The stored softness, which is what later
        // rescaling starts from, must stay 0.
        EXPECT_EQ(region.viewStoredSoftness(), 0) << c.softness;
        EXPECT_EQ(region.viewAffectedBBox(), FLOAT_BBOX(10 - c.grow, 20 - c.grow, 30 + c.grow, 40 + c.grow))
            << c.softness;
        BBOX out;
        // This overload grows a box the caller supplies instead of the outline's, by the same
        // amount. With softness 3, (0, 0, 9, 9) becomes (-1, -1, 10, 10).
        region.viewAffectedBBox(BBOX(0, 0, 9, 9), out);
        const int32_t g = int32_t(c.grow);
        EXPECT_EQ(out, BBOX(-g, -g, 9 + g, 9 + g)) << c.softness;
    }
    // The box before the last change is kept for redrawing.
    REGION region(new BOX_SHAPE(FLOAT_BBOX(10, 20, 30, 40)), REGION::newArgs());
    // Softness 4 grows the box by 2 to (8, 18, 32, 42). Setting 8 then grows it by 4, and the box
    // from softness 4 must survive as the previous one, not the bare outline.
    region.setSoftness(4);
    region.setSoftness(8);
    EXPECT_EQ(region.viewPreviousAffectedBBox(), BBOX(8, 18, 32, 42));
    // A box at the end of the integer range saturates instead of wrapping.
    BBOX out;
    // The softness is still 8 here, so each side would move by 4 past the end of the integer
    // range.
    region.viewAffectedBBox(BBOX(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), out);
    EXPECT_EQ(out, BBOX(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
}

TEST_F(Region, StoredSoftnessFollowsTheOutlinesSize)
{
    // Boxes include their last row and column, so (0, 0, 99, 99) is 100 by 100. For (0, 0, 199,
    // 299) the ratios are 200 / 100 = 2 and 300 / 100 = 3; the lesser gives 10 * 2 = 20. For (0,
    // 0, 32, 32) it is 10 * 0.33 = 3.3, cut to 3, and 200 * 2 = 400 is held at 255.
    const struct {
        int32_t stored;
        int32_t kept;
        FLOAT_BBOX later;
        int32_t working;
    } cases[] = {
        {0, 0, FLOAT_BBOX(0, 0, 199, 299), 0},
        {-3, 0, FLOAT_BBOX(0, 0, 199, 299), 0},
        {10, 10, FLOAT_BBOX(0, 0, 99, 99), 10},
        {10, 10, FLOAT_BBOX(0, 0, 199, 299), 20},   // the lesser ratio
        {10, 10, FLOAT_BBOX(0, 0, 49, 99), 5},
        {10, 10, FLOAT_BBOX(0, 0, 32, 32), 3},       // truncated
        {200, 200, FLOAT_BBOX(0, 0, 199, 299), 255}, // at most 255
        {10, 10, FLOAT_BBOX(0, 0, -1, -1), 0},       // an outline without area
    };
    for (const auto &c : cases) {
        // A plain pointer is kept beside the region so that the box can be changed after the
        // region has taken the outline. It is used only while the region lives.
        BOX_SHAPE *outline = new BOX_SHAPE(FLOAT_BBOX(0, 0, 99, 99));
        REGION region(outline, REGION::newArgs());
        region.setStoredSoftness(c.stored);
        EXPECT_EQ(region.viewStoredSoftness(), c.kept) << c.stored;
        EXPECT_EQ(region.viewSoftness(), c.kept) << c.stored;
        // Storing a softness also records the outline's box of that moment as the reference that
        // later sizes are measured against. This holds even when the stored value is 0 or was
        // raised to 0.
        BBOX reference;
        region.viewReferenceBBox(reference);
        EXPECT_EQ(reference, BBOX(0, 0, 99, 99));
        outline->setBox(c.later);
        // Scaling by 1 changes no size itself, but it makes the region work out its softness from
        // the box that setBox has just put in place.
        region.scale(1, 1, FLOAT_POINT(0, 0));
        EXPECT_EQ(region.viewSoftness(), c.working) << c.stored << " to " << c.later.right;
    }
}

// A region read back gets its working softness from the stored one; an
// older record without a reference box takes the outline's; a negative
// softness is damage.
TEST_F(Region, LoadedRegionsRescaleTheirSoftness)
{
    MEM_PERS_FILE file;
    REGION *region = new REGION(new BOX_SHAPE(FLOAT_BBOX(0, 0, 99, 99)), REGION::newArgs());
    region->setStoredSoftness(10);
    region->storeTree(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const int32_t id = region->viewObjectId();
    // The region's first reference is its outline. The id is kept so that every altered record
    // below can share the one stored outline.
    const int32_t outline_id = file.entities.at(id).refs[0];
    std::vector<unsigned char> stored = file.entities.at(id).data;
    // The record holds the stored softness at byte 0 and the reference box from byte 20 on, as
    // four 32-bit integers: top at 20, left at 24, right at 28, bottom at 32. The loop below
    // overwrites these same places.
    EXPECT_EQ(getInt32(stored.data(), 0), 10);
    EXPECT_EQ(getInt32(stored.data(), 20), 0);
    EXPECT_EQ(getInt32(stored.data(), 32), 99);
    // The loaded objects are dropped so that the regions below are built from their records. The
    // id and the bytes had to be copied out before this.
    file.unloadObjects();

    // The outline stays 100 by 100 and only the record varies. A reference box of (0, 0, 49, 49)
    // is 50 by 50, so the outline has doubled since and 10 becomes 20. The empty reference box is
    // replaced by the outline's own, giving a ratio of 1.
    const struct {
        const char *what;
        int32_t softness;
        BBOX reference;
        int32_t working;
        bool damaged;
    } cases[] = {
        {"as stored", 10, BBOX(0, 0, 99, 99), 10, false},
        {"half the size then", 10, BBOX(0, 0, 49, 49), 20, false},
        {"no reference box", 10, BBOX(0, 0, -1, -1), 10, false},
        {"negative softness", -4, BBOX(0, 0, 99, 99), 0, true},
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> data = stored;
        putInt32(data.data(), 0, c.softness);
        // The four coordinates are read as an array starting at top, which relies on BBOX keeping
        // top, left, right and bottom next to each other in the order of the record.
        for (int i = 0; i < 4; ++i)
            putInt32(data.data(), 20 + 4 * size_t(i), (&c.reference.top)[i]);
        const int32_t copy_id = file.putEntity(REGION_TYPE, data, {outline_id, 0, 0, 0, 0});
        PERS_OBJECT *object = nullptr;
        file.viewObject(copy_id, &object);
        // The error must be cleared before going on, or it would still be pending for whatever is
        // checked next. There is no usable region in this case, so the remaining checks are
        // skipped.
        if (c.damaged) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.what;
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << c.what << ": " << errorMessage[errorLevel];
        REGION *loaded = dynamic_cast<REGION *>(object);
        ASSERT_NE(loaded, nullptr) << c.what;
        EXPECT_EQ(loaded->viewSoftness(), c.working) << c.what;
        BBOX reference;
        loaded->viewReferenceBBox(reference);
        // For the record without a reference box this shows that the outline's box was really
        // filled in, and not just that the softness came out right.
        EXPECT_FALSE(reference.isEmpty()) << c.what;
        // A loaded region has its affected box ready without any further call. A working softness
        // of 20 gives (-10, -10, 109, 109) around the outline's (0, 0, 99, 99).
        EXPECT_EQ(loaded->viewAffectedBBox(), FLOAT_BBOX(-float(c.working / 2), -float(c.working / 2),
                                                         99 + float(c.working / 2), 99 + float(c.working / 2)))
            << c.what;
        file.unloadObjects();
    }
    file.unloadObjects();
}

TEST(RegionAlpha, TwoAlphasUnite)
{
    // The expected values follow s + t - s * t / 255 with the fraction dropped: 128 and 128 give
    // 256 - 64.25 = 191.75, so 191. An alpha of 0 leaves the other as it is, and 255 with any
    // other gives 255.
    const struct {
        uint8_t source, target, united;
    } cases[] = {{128, 128, 191}, {0, 77, 77}, {77, 0, 77}, {255, 10, 255}, {10, 255, 255}, {0, 0, 0}, {255, 255, 255}, {1, 254, 254}};
    for (const auto &c : cases)
        EXPECT_EQ(REGION::uniteAlphas(c.source, c.target), c.united) << int(c.source) << " over " << int(c.target);
}

// Areas apart are recomputed apart; touching or overlapping ones, or one
// alone, as their union.
TEST(RegionDamage, SplitsIntoAtMostTwoBoxes)
{
    // A box whose right lies before its left is empty; with inclusive edges this one is 0 wide and
    // 0 high.
    const BBOX none(0, 0, -1, -1);
    // When the areas are apart, the removed one comes first wherever it lies: in the case of one
    // above the other it is the lower one, rows 50 to 60. Boxes that both contain column 10 count
    // as touching and become one.
    const struct {
        const char *what;
        BBOX removed, added, first, second;
    } cases[] = {
        {"nothing", none, none, none, none},
        {"removed only", BBOX(1, 2, 3, 4), none, BBOX(1, 2, 3, 4), none},
        {"added only", none, BBOX(1, 2, 3, 4), BBOX(1, 2, 3, 4), none},
        {"apart side by side", BBOX(0, 0, 10, 10), BBOX(0, 20, 30, 10), BBOX(0, 0, 10, 10), BBOX(0, 20, 30, 10)},
        {"apart one above the other", BBOX(50, 0, 10, 60), BBOX(0, 0, 10, 10), BBOX(50, 0, 10, 60), BBOX(0, 0, 10, 10)},
        {"sharing an edge", BBOX(0, 0, 10, 10), BBOX(0, 10, 20, 10), BBOX(0, 0, 20, 10), none},
        {"overlapping", BBOX(0, 0, 10, 10), BBOX(5, 5, 15, 15), BBOX(0, 0, 15, 15), none},
        {"one inside the other", BBOX(0, 0, 100, 100), BBOX(5, 5, 15, 15), BBOX(0, 0, 100, 100), none},
    };
    for (const auto &c : cases) {
        REGION_DAMAGE damage;
        damage.growRemoved(c.removed);
        damage.growAdded(c.added);
        BBOX first, second;
        damage.split(first, second);
        // Emptiness is compared before the coordinates, because an empty box may come back with
        // other numbers than the ones in the table.
        EXPECT_EQ(first.isEmpty(), c.first.isEmpty()) << c.what;
        if (!c.first.isEmpty()) {
            EXPECT_EQ(first, c.first) << c.what;
        }
        EXPECT_TRUE(second.isEmpty() == c.second.isEmpty()) << c.what;
        if (!c.second.isEmpty()) {
            EXPECT_EQ(second, c.second) << c.what;
        }
    }
    // Areas grow by union; an empty box adds nothing.
    REGION_DAMAGE damage;
    // The union is the smallest box around both areas, so it also takes in the gap between (0, 0,
    // 1, 1) and (5, 5, 6, 6).
    damage.growAdded(BBOX(0, 0, 1, 1));
    damage.growAdded(none);
    damage.growAdded(BBOX(5, 5, 6, 6));
    EXPECT_EQ(damage.added, BBOX(0, 0, 6, 6));
}

// Region lists keep regions and refuse anything else a file puts in them.
TEST(RegionList, HoldsRegionsOnly)
{
    // This test does not use the Region fixture, so it has to clear the error state itself, here
    // and at the end.
    resetErrorState();
    MEM_PERS_FILE file;
    REGION_LIST *list = new REGION_LIST(REGION_LIST::newArgs());
    REGION *region = new REGION(new BOX_SHAPE(FLOAT_BBOX(0, 0, 5, 5)), REGION::newArgs());
    list->addAtEnd(region);
    list->storeTree(&file);
    const int32_t id = list->viewObjectId();
    // The link refers to the region list stored above, which is a valid object but not a region.
    // The second list is then built around that link, so its type is right and only its member is
    // wrong.
    const int32_t link = file.putEntity(PERS_LIST_LINK_TYPE, {}, {0, id});
    const int32_t odd = file.putEntity(REGION_LIST_TYPE, {1, 0, 0, 0}, {link, link});
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NE(dynamic_cast<REGION_LIST *>(object), nullptr);
    REGION *member = nullptr;
    Boolean found = FALSE;
    static_cast<REGION_LIST *>(object)->viewFirst(&member, &found);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(member, nullptr);
    FLOAT_BBOX box;
    member->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(0, 0, 5, 5));
    // The member pointer still holds the region found in the good list. The null check below
    // therefore shows that viewFirst cleared it when it refused the wrong member.
    file.viewObject(odd, &object);
    static_cast<REGION_LIST *>(object)->viewFirst(&member, &found);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    EXPECT_EQ(member, nullptr);
    resetErrorState();
    file.unloadObjects();
}

// Between two stored states the stored softness moves by the rounded share
// of the difference; equal states change nothing; a missing state is an
// error.
TEST_F(Region, InterpolatesItsSoftnessBetweenStoredStates)
{
    // The region looks itself up in both state files by its own id, so the same region must have
    // the same id in all three files. Storing the same objects in the same order into fresh files
    // gives that, and the assertions below make sure of it.
    MEM_PERS_FILE current, first, second;
    auto storeIn = [](MEM_PERS_FILE &file, int32_t softness) {
        REGION *region = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 99, 99)), REGION::newArgs());
        region->setStoredSoftness(softness);
        region->storeTree(&file);
        return region->viewObjectId();
    };
    const int32_t id = storeIn(current, 0);
    ASSERT_EQ(storeIn(first, 10), id);
    ASSERT_EQ(storeIn(second, 20), id);
    PERS_OBJECT *object = nullptr;
    current.viewObject(id, &object);
    REGION *region = dynamic_cast<REGION *>(object);
    ASSERT_NE(region, nullptr);
    // At 0.25 the share is 2.5 and 10 + 2.5 = 12.5 rounds up to 13. The region starts with a
    // stored softness of 0 and is reused from case to case, so the results must come from the two
    // files and not from its present value.
    const struct {
        float fraction;
        int32_t softness;
    } cases[] = {{0.0f, 10}, {0.25f, 13}, {0.5f, 15}, {1.0f, 20}};
    for (const auto &c : cases) {
        EXPECT_TRUE(region->interpolate(&first, &second, c.fraction)) << c.fraction;
        EXPECT_EQ(region->viewStoredSoftness(), c.softness) << c.fraction;
        EXPECT_EQ(region->viewSoftness(), c.softness) << c.fraction;
    }
    // The same file serves as both states, so there is no difference to apply and the return value
    // is FALSE.
    EXPECT_FALSE(region->interpolate(&first, &first, 0.5f));
    MEM_PERS_FILE empty;
    // The second file holds no object with the region's id. Only the pending error is checked
    // here, not the return value.
    region->interpolate(&first, &empty, 0.5f);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    current.unloadObjects();
    first.unloadObjects();
    second.unloadObjects();
}

namespace {

// The vector outlines a lens is drawn with, each centred on (50, 40) with a
// box 40 wide and 20 high.
GEOM_COMP *makeOutline(int kind)
{
    switch (kind) {
    case 0: {
        // The caller gets a new outline and passes it on to a region. Corners (30, 30) and (70,
        // 50) give the centre (50, 40).
        auto *rectangle = new RECTANGLE(RECTANGLE::newArgs());
        rectangle->setCorners(FLOAT_POINT(30, 30), FLOAT_POINT(70, 50));
        return rectangle;
    }
    case 1: {
        auto *ellipse = new ELLIPSE();
        // The size is the full width and height, not the half axes.
        ellipse->setCenterAndSize(LONG_POINT(50, 40), 40, 20);
        return ellipse;
    }
    default: {
        const FLOAT_POINT diamond[] = {FLOAT_POINT(50, 30), FLOAT_POINT(70, 40), FLOAT_POINT(50, 50),
                                       FLOAT_POINT(30, 40)};
        return new CONTROLLED_STR(TRUE, diamond, 4, CONTROLLED_STR::newArgs());
    }
    }
}

// The half-width and half-height of an outline's box once it has turned
// by the angle: a rectangle's corners, a diamond's points on its axes, an
// ellipse's extremes.
FLOAT_POINT turnedHalfSize(int kind, double angle)
{
    // The box is symmetric about the centre, so only the magnitudes of cosine and sine matter.
    const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
    const double w = 20, h = 10;
    switch (kind) {
    case 0:
        // The farthest corner is (w, h) turned, hence the sums. After a quarter turn the half
        // sizes have changed places: 10 wide and 20 high.
        return FLOAT_POINT(float(w * c + h * s), float(w * s + h * c));
    case 1:
        return FLOAT_POINT(float(std::sqrt(w * w * c * c + h * h * s * s)),
                           float(std::sqrt(w * w * s * s + h * h * c * c)));
    default:
        // The points lie at (w, 0) and (0, h), so the larger of their two projections sets each
        // side. At 45 degrees that is 20 * 0.707 = 14.1 for both.
        return FLOAT_POINT(float(std::max(w * c, h * s)), float(std::max(w * s, h * c)));
    }
}

// A session and a folder of the test's own for the files that hold a
// region's states.
using RegionStates = ContainerTest;

} // namespace

// A lens's outline between two key frames: the region takes its outline to
// the in-between shape of the outline's two stored states, moved, scaled
// or turned by the share of the change, whatever state the outline was in
// before; the affected box follows.
TEST_F(RegionStates, OutlineGoesToItsInBetweenShape)
{
    constexpr double QUARTER_TURN = 1.57079632679489661923;
    const char *const kinds[] = {"rectangle", "ellipse", "polygon"};
    struct CHANGE {
        const char *name;
        std::function<void(GEOM_COMP *)> apply;
        // The box's centre and half size at the fraction t.
        std::function<FLOAT_POINT(float)> centre;
        std::function<FLOAT_POINT(int, float)> halfSize;
    };
    // Each change pairs an edit of the second state with a model of the box at the fraction t. For
    // the move by (40, 20), a t of 0.25 puts the centre at (60, 45) and leaves the size alone.
    const CHANGE changes[] = {
        {"moved", [](GEOM_COMP *shape) { shape->moveBy(FLOAT_POINT(40, 20)); },
         [](float t) { return FLOAT_POINT(50 + 40 * t, 40 + 20 * t); },
         [](int kind, float) { return turnedHalfSize(kind, 0); }},
        {"scaled", [](GEOM_COMP *shape) { shape->scale(2, 3, FLOAT_POINT(50, 40)); },
         [](float) { return FLOAT_POINT(50, 40); },
         [](int kind, float t) {
             // The scale is about the outline's own centre, so only the size changes. The factors
             // run from 1 to 2 across and from 1 to 3 down: at 0.5 a half size of (20, 10) becomes
             // (30, 20).
             const FLOAT_POINT h = turnedHalfSize(kind, 0);
             return FLOAT_POINT(h.x * (1 + t), h.y * (1 + 2 * t));
         }},
        {"turned", [](GEOM_COMP *shape) { shape->rotate(float(QUARTER_TURN), FLOAT_POINT(50, 40)); },
         [](float) { return FLOAT_POINT(50, 40); },
         [](int kind, float t) { return turnedHalfSize(kind, QUARTER_TURN * t); }},
    };
    for (int kind = 0; kind < 3; ++kind)
        for (const CHANGE &change : changes) {
            SCOPED_TRACE(std::string(kinds[kind]) + " " + change.name);
            // The stem gives each pair of outline and change its own three files, so no pair meets
            // states left by another.
            const std::string stem = std::string(kinds[kind]) + "-" + change.name + "-";
            TY_PATH paths[] = {pathOf((stem + "current").c_str()), pathOf((stem + "first").c_str()),
                               pathOf((stem + "second").c_str())};
            NUMBERED_PERS_FILE current(&paths[0]), first(&paths[1]), second(&paths[2]);
            for (NUMBERED_PERS_FILE *file : {&current, &first, &second})
                file->create(0);
            auto storeIn = [&](NUMBERED_PERS_FILE &file, const std::function<void(GEOM_COMP *)> &edit) {
                GEOM_COMP *outline = makeOutline(kind);
                // As in a file with a saved version: the outline records
                // how it is transformed.
                PERS_OBJECT::beginEntityTable(4);
                edit(outline);
                PERS_OBJECT::endEntityTable();
                REGION *region = new REGION(outline, REGION::newArgs());
                region->storeTree(&file);
                return region->viewObjectId();
            };
            // The region as it is before the frame is made lies elsewhere.
            const int32_t id = storeIn(current, [](GEOM_COMP *shape) { shape->moveBy(FLOAT_POINT(200, 100)); });
            ASSERT_EQ(storeIn(first, [](GEOM_COMP *) {}), id);
            ASSERT_EQ(storeIn(second, change.apply), id);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
            PERS_OBJECT *object = nullptr;
            current.viewObject(id, &object);
            REGION *region = dynamic_cast<REGION *>(object);
            ASSERT_NE(region, nullptr);
            // The region is not reloaded between fractions, so each step starts from the shape the
            // last one left, and the result must still depend on t alone.
            for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
                SCOPED_TRACE(t);
                EXPECT_TRUE(region->interpolate(&first, &second, t));
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
                // A turn must stay a turn on the way. Halfway through, the diamond's half width is
                // 14.1; moving its points along straight lines would take (20, 0) to (10, 10) and
                // give only 10.
                const FLOAT_POINT c = change.centre(t), h = change.halfSize(kind, t);
                FLOAT_BBOX box;
                region->viewShape()->viewBBox(box);
                EXPECT_NEAR(box.left, c.x - h.x, 0.5f);
                EXPECT_NEAR(box.right, c.x + h.x, 0.5f);
                EXPECT_NEAR(box.top, c.y - h.y, 0.5f);
                EXPECT_NEAR(box.bottom, c.y + h.y, 0.5f);
                // These regions have no softness, so the affected box has to equal the outline's
                // box exactly, without a tolerance.
                EXPECT_EQ(region->viewAffectedBBox(), box);
            }
        }
}
