// The fill interpreter: its boxes, copies and the runs it hands over.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/border_interp.h"
#include "geometry/rectangle.h"
#include "masks/tests/pix_map_fixtures.h"
#include "paint/fill_interp.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// Checks the fill interpreter through its public calls only, with no painting behind them. Cases
// make their own interpreter with newInterp and, where needed, lend it a rectangle from the stack
// through setShape. Runs are drawn by binding the shape, calling initForInterpreting, setting the
// region, then repeating interpretGeom until it reports completion, and closing with
// endInterpreting. The later cases cover duplication, settings passed by copyTo, and construction
// from the type number.
class FillInterp : public MaskTest {
protected:
    std::unique_ptr<FILL_INTERP> newInterp() { return std::make_unique<FILL_INTERP>(FILL_INTERP::newArgs()); }
};

TEST_F(FillInterp, BoxesComeFromTheShapeAndThePoint)
{
    auto interp = newInterp();
    EXPECT_EQ(interp->viewKind(), FILL_INTERP_KIND);
    BBOX box;
    interp->viewOpBBox(box);
    EXPECT_TRUE(box.isEmpty()) << "no shape, nothing to fill";

    RECTANGLE rect({2, 3}, {9, 7}, RECTANGLE::newArgs());
    interp->setShape(&rect);
    BBOX shape_box;
    // Compared with the shape's own box, not with literals, so the case holds however a rectangle
    // rounds its outline to pixels.
    rect.viewBBox(shape_box);
    interp->viewOpBBox(box);
    EXPECT_EQ(box.top, shape_box.top);
    EXPECT_EQ(box.left, shape_box.left);
    EXPECT_EQ(box.right, shape_box.right);
    EXPECT_EQ(box.bottom, shape_box.bottom);
    // A fill has no footprint: scaling the interpreter leaves its box.
    interp->resizeBy(3.0f, 0.5f);
    ASSERT_FALSE(errorPending());
    BBOX after;
    interp->viewOpBBox(after);
    EXPECT_EQ(after.right, box.right);
    EXPECT_EQ(after.bottom, box.bottom);

    // The rectangle is still bound, and the last two points lie outside it, one at a negative
    // column: the box must come from the point alone, unclipped.
    const struct { int32_t x, y; } points[] = {{5, 7}, {0, 0}, {-3, 12}};
    for (const auto &p : points) {
        LONG_POINT point;
        point.x = p.x;
        point.y = p.y;
        BBOX one;
        interp->viewAffectedBBox(point, one);
        EXPECT_EQ(one.top, p.y);
        EXPECT_EQ(one.bottom, p.y);
        EXPECT_EQ(one.left, p.x);
        EXPECT_EQ(one.right, p.x);
    }
    // rect is declared after interp and so is destroyed first; unbinding keeps the interpreter
    // from holding a dead shape.
    interp->setShape(nullptr);
}

TEST_F(FillInterp, RunsCoverTheInteriorAndAnOpenShapeGivesNone)
{
    auto interp = newInterp();
    RECTANGLE rect({2, 3}, {9, 7}, RECTANGLE::newArgs());
    interp->setShape(&rect);
    PIX_VEC_LIST list(4096, 2);
    ASSERT_FALSE(errorPending());
    interp->initForInterpreting(1);
    // Wide enough to hold the whole rectangle, so the region cuts nothing from the count.
    BBOX roi(0, 0, 31, 31);
    interp->setROI(roi);
    int64_t pixels = 0;
    Boolean complete = FALSE;
    // Each pass adds up the runs in the list, so a run left from an earlier pass would count
    // twice. The error check ends the loop if a failure keeps complete from being set.
    while (!complete && !errorPending()) {
        interp->interpretGeom(&list, &complete, FALSE);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found))
            pixels += vec->viewCount();
    }
    interp->endInterpreting();
    ASSERT_FALSE(errorPending());
    // Corners (2, 3) and (9, 7) enclose the centres of columns 2 to 8 and rows 3 to 6, which makes
    // 28 pixels.
    EXPECT_EQ(pixels, 7 * 4) << "pixel centres inside the outline";

    interp->setShape(nullptr);
    // Reset so that the TRUE expected below can only come from the call without a shape.
    complete = FALSE;
    interp->interpretGeom(&list, &complete, FALSE);
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
}

TEST_F(FillInterp, DuplicatesAreSharedWithinAGroupAndSettingsComeOnlyFromFills)
{
    auto interp = newInterp();
    interp->setCarriedFlag(TRUE);

    // Outside a group every duplicate is new.
    GEOM_INTERP *a = nullptr, *b = nullptr;
    Boolean is_new = FALSE;
    interp->duplicate(&a, nullptr, &is_new);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(is_new);
    interp->duplicate(&b, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->viewType(), FILL_INTERP_TYPE);
    EXPECT_TRUE(a->viewCarriedFlag());
    delete a;
    delete b;

    // Within a group duplication the second asks get the first copy.
    MEM_PERS_FILE file;
    auto *stored = new FILL_INTERP(FILL_INTERP::newArgs());
    file.addObject(stored);
    // The table is opened and closed by static calls, so it must be closed before an assertion can
    // leave the case.
    PERS_OBJECT::beginEntityTable(4);
    GEOM_INTERP *first = nullptr, *second = nullptr;
    stored->duplicate(&first, nullptr, &is_new);
    EXPECT_TRUE(is_new);
    stored->duplicate(&second, nullptr, &is_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(first, second);
    EXPECT_FALSE(is_new);
    // Both pointers name one object, so it is deleted once.
    delete first;

    // A brush's or border's settings never reach a fill; a fill's do.
    auto target = newInterp();
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    border.setCarriedFlag(TRUE);
    border.copyTo(target.get());
    EXPECT_FALSE(target->viewCarriedFlag());
    // The fill comes second because the flag, once TRUE, could no longer show that the border left
    // it alone.
    interp->copyTo(target.get());
    EXPECT_TRUE(target->viewCarriedFlag());
}

TEST_F(FillInterp, TheFactoryBuildsItByItsType)
{
    PERS_BUILDER builder = viewPersBuilder(FILL_INTERP_TYPE);
    ASSERT_NE(builder, nullptr);
    std::unique_ptr<PERS_OBJECT> made(builder(FILL_INTERP::newArgs()));
    ASSERT_FALSE(errorPending());
    auto *interp = dynamic_cast<FILL_INTERP *>(made.get());
    ASSERT_NE(interp, nullptr);
    EXPECT_EQ(interp->viewKind(), FILL_INTERP_KIND);
}

} // namespace
