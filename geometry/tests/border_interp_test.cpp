// The interpreter base's defaults and the border interpreter over a small
// region layer whose regions hand out fixed runs in slices.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/border_interp.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// Region i hands out slices[i] calls of one single-pixel run each, at
// (x = i, y = slice); a region listed in failing reports an error instead.
class TEST_REGIONS : public BORDER_REGIONS {
public:
    // slices is the number of loadBorder calls a region needs, and handed is the number it has had
    // in this pass.
    std::vector<int32_t> slices;
    std::vector<int32_t> handed;
    int32_t failing = -1;
    std::vector<int32_t> inits, ends;
    BBOX box{10, 20, 30, 40};

    void viewBBox(BBOX &b) override { b = box; }
    int32_t viewRegionCount() override { return int32_t(slices.size()); }
    void initForLoadBorder(int32_t i, int32_t inside, int32_t outside) override
    {
        // Packs the three arguments into one number: region 1 with widths 2 and 2 gives 122. This
        // stays readable only while the widths are single digits.
        inits.push_back(i * 100 + inside * 10 + outside);
        // Restarts the counts of all regions, not just region i, so regions must be initialized
        // before the first load of a pass.
        handed.assign(slices.size(), 0);
    }
    void setBorderROI(int32_t, const BBOX &) override {}
    void loadBorder(int32_t i, PIX_VEC_LIST *list, Boolean *complete) override
    {
        // Returns with complete and the count untouched, so the interpreter has to notice the
        // pending error itself.
        if (i == failing) {
            reportError(-1, "region failed", "TEST_REGIONS::loadBorder");
            return;
        }
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list->addPixRow(i, handed[size_t(i)], 1, &row, full);
        // Counted before the comparison: with two slices the first call leaves 1 and reports
        // FALSE, the second leaves 2 and reports TRUE.
        ++handed[size_t(i)];
        *complete = handed[size_t(i)] >= slices[size_t(i)] ? TRUE : FALSE;
    }
    void endLoadBorder(int32_t i) override { ends.push_back(i); }
};

// Overrides nothing, so it exposes the base defaults and also serves as an interpreter that is not
// a border one.
class OTHER_INTERP : public GEOM_INTERP {
public:
    OTHER_INTERP() : GEOM_INTERP(newPersArgs(31, 4, 4)) {}
};

class BorderInterp : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    // Returns the newest pending error code, or 0 if there is none, and clears the state so that
    // the next check starts fresh.
    static int32_t takeCode()
    {
        const int32_t code = errorPending() ? errorCode[errorLevel] : 0;
        resetErrorState();
        return code;
    }
    // The (x, y) of every run in the list.
    static std::vector<std::pair<int32_t, int32_t>> runs(PIX_VEC_LIST &list)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found))
            out.emplace_back(vec->viewX(), vec->viewY());
        return out;
    }
};

TEST_F(BorderInterp, NewInterpreterAndMissingLayer)
{
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    EXPECT_EQ(border.viewKind(), BORDER_INTERP_KIND);
    EXPECT_EQ(border.viewInsideWidth(), 2);
    EXPECT_EQ(border.viewOutsideWidth(), 2);
    PIX_VEC_LIST list(16, OTYPE_MASK);
    BBOX box;
    Boolean complete = FALSE;
    border.viewOpBBox(box);
    EXPECT_EQ(takeCode(), ERR_NO_REGION_LAYER);
    border.setROI(box);
    EXPECT_EQ(takeCode(), ERR_NO_REGION_LAYER);
    border.initForInterpreting(1);
    EXPECT_EQ(takeCode(), ERR_NO_REGION_LAYER);
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_EQ(takeCode(), ERR_NO_REGION_LAYER);
    // Ending without a layer is no error, unlike the calls above.
    border.endInterpreting();
    EXPECT_EQ(takeCode(), 0);
    // A border interpreter has no shape; resizing it does nothing.
    border.setShape(nullptr);
    EXPECT_EQ(takeCode(), ERR_INVALID_INVOCATION);
    border.resizeBy(2, 2);
    EXPECT_EQ(takeCode(), 0);

    BBOX affected;
    // Needs no layer. With both widths at 2, the point's x of 10 spreads to 8 and 12, and its y of
    // 20 to 18 and 22.
    border.viewAffectedBBox(LONG_POINT(10, 20), affected);
    EXPECT_EQ(affected.top, 18);
    EXPECT_EQ(affected.left, 8);
    EXPECT_EQ(affected.right, 12);
    EXPECT_EQ(affected.bottom, 22);
}

TEST_F(BorderInterp, BaseDefaults)
{
    OTHER_INTERP base;
    // Nonzero at first, to show that the failing call still clears the point.
    LONG_POINT p(5, 6);
    base.viewCurrentSrcPoint(p);
    EXPECT_EQ(takeCode(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    int32_t value = 7;
    base._viewValue9(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(base.viewNumPlops(), 0);
    EXPECT_TRUE(base.isEquivalent(nullptr));
    // The base refuses a resize that the border interpreter silently accepts.
    base.resizeBy(1, 1);
    EXPECT_EQ(takeCode(), ERR_INVALID_INVOCATION);
}

TEST_F(BorderInterp, EquivalenceAndCopies)
{
    BORDER_INTERP a(BORDER_INTERP::newArgs()), b(BORDER_INTERP::newArgs());
    // Differs from the starting widths of 2 and 2 in the outside width alone, which is enough to
    // break equivalence.
    b.setWidths(2, 3);
    EXPECT_FALSE(a.isEquivalent(&b));
    b.setWidths(2, 2);
    EXPECT_TRUE(a.isEquivalent(&b));
    OTHER_INTERP other;
    EXPECT_FALSE(a.isEquivalent(&other));
    a.setWidths(4, 5);
    a.setCarriedFlag(TRUE);
    a.copyTo(&other);  // not a border interpreter: nothing changes
    EXPECT_FALSE(other.viewCarriedFlag());
    GEOM_INTERP *copy = nullptr;
    Boolean is_new = FALSE;
    // When is_new comes back TRUE the caller owns the copy, hence the delete at the end.
    a.duplicate(&copy, nullptr, &is_new);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(is_new);
    EXPECT_TRUE(a.isEquivalent(copy));
    EXPECT_TRUE(copy->viewCarriedFlag());
    delete copy;
}

TEST_F(BorderInterp, RegionsShareTheListAndResume)
{
    // Declared before the interpreter that is given its address, so it is destroyed after it.
    TEST_REGIONS regions;
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    border.setRegionLayer(&regions);
    PIX_VEC_LIST list(16, OTYPE_MASK);
    Boolean complete = FALSE;

    // Two regions whose borders fit in one call: both in one list.
    regions.slices = {1, 1};
    border.initForInterpreting(1);
    // Both regions are initialized up front, before any border is loaded: 22 is region 0 and 122
    // is region 1, each with widths 2 and 2.
    EXPECT_EQ(regions.inits, (std::vector<int32_t>{22, 122}));
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_TRUE(complete);
    EXPECT_EQ(runs(list), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}}));
    border.endInterpreting();
    EXPECT_EQ(regions.ends, (std::vector<int32_t>{0, 1}));

    // A region of two slices stops the call and is continued.
    regions.slices = {2, 1};
    border.initForInterpreting(1);
    // Region 0 still has a slice left, so the call returns without going on to region 1.
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_FALSE(complete);
    EXPECT_EQ(runs(list), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    // The list is emptied first, so (0, 0) is gone; region 0 then finishes with (0, 1) and region
    // 1 follows in the same call.
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_TRUE(complete);
    EXPECT_EQ(runs(list), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 0}}));

    // A layer without regions: empty and complete at once.
    regions.slices.clear();
    // The list still holds two runs from the previous call, so the count of 0 shows that it is
    // emptied even when there is nothing to load.
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
}

TEST_F(BorderInterp, AnErrorEndsThePassAndTheNextStartsOver)
{
    TEST_REGIONS regions;
    regions.slices = {2, 1, 1};
    regions.failing = 1;
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    border.setRegionLayer(&regions);
    PIX_VEC_LIST list(16, OTYPE_MASK);
    Boolean complete = FALSE;
    border.initForInterpreting(1);
    border.interpretGeom(&list, &complete, FALSE);
    // The first call stopped after region 0's first slice. This one adds its second, (0, 1), then
    // fails in region 1; the list must still come back empty, and complete must be TRUE so that a
    // caller looping on it stops.
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_EQ(takeCode(), -1);
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
    // The next pass starts from the first region, not the failed one.
    regions.failing = -1;
    border.initForInterpreting(1);
    border.interpretGeom(&list, &complete, FALSE);
    // A pass resumed at the failed region would begin with x = 1.
    EXPECT_EQ(runs(list).front(), std::make_pair(0, 0));

    // Regions removed while a pass is part way are never visited.
    regions.slices = {1, 2, 1};
    border.initForInterpreting(1);
    // Loads region 0 and the first of region 1's two slices, so the pass is due to resume at
    // region 1.
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_FALSE(complete);
    // One region is left, so the resume index 1 is now past the end. The interpreter must check it
    // against the current count before loading, or the regions would be indexed out of range.
    regions.slices.resize(1);
    border.interpretGeom(&list, &complete, FALSE);
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
    EXPECT_FALSE(errorPending());
}

TEST_F(BorderInterp, OpBoxGrowsByTheOutsideWidth)
{
    TEST_REGIONS regions;
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    border.setRegionLayer(&regions);
    // Unequal widths show which one counts: each side moves out by 3, so top goes from 10 to 7 and
    // right from 30 to 33, while the inside width of 1 plays no part.
    border.setWidths(1, 3);
    BBOX box;
    border.viewOpBBox(box);
    EXPECT_EQ(box.top, 7);
    EXPECT_EQ(box.left, 17);
    EXPECT_EQ(box.right, 33);
    EXPECT_EQ(box.bottom, 43);
}

TEST_F(BorderInterp, StoredWidthsAndDamagedRecords)
{
    // Widths of 0 are valid, while a negative or huge width is expected to be refused when the
    // record is read back.
    const struct {
        int32_t inside, outside;
        bool refused;
    } cases[] = {{3, 7, false}, {0, 0, false}, {-1, 2, true}, {2, 1 << 30, true}};
    for (const auto &c : cases) {
        MEM_PERS_FILE file;
        BORDER_INTERP *border = new BORDER_INTERP(BORDER_INTERP::newArgs());
        border->setWidths(c.inside, c.outside);
        border->storeTree(&file);
        // Read before the unload, after which the test no longer touches this pointer.
        const int32_t id = border->viewObjectId();
        // Drops the live objects so that viewObject has to rebuild the interpreter from its
        // record.
        file.unloadObjects();
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(takeCode(), ERR_DAMAGED_OBJECT) << c.inside << ", " << c.outside;
        } else {
            ASSERT_FALSE(errorPending());
            BORDER_INTERP *back = dynamic_cast<BORDER_INTERP *>(loaded);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->viewInsideWidth(), c.inside);
            EXPECT_EQ(back->viewOutsideWidth(), c.outside);
        }
        file.unloadObjects();
        resetErrorState();
    }
}

// An interpreter written when the border interpreter stored only the base
// part comes back with both widths 0.
TEST_F(BorderInterp, OlderShorterRecordReadsWidthsAsZero)
{
    MEM_PERS_FILE file;
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    // Each type has a two-byte entry counted from offset 6 and a one-byte entry from 658, both
    // indexed by type - 1; type 3, for instance, would use offsets 10 and 660.
    for (int32_t type : {GEOM_INTERP_LEVEL_TYPE, BORDER_INTERP_TYPE}) {
        putU16(table->viewBody(), 6 + 2 * size_t(type - 1), 4);
        table->viewBody()[658 + type - 1] = 0;
    }
    file.storeObject(table);
    const int32_t table_id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);
    // The layout table has to be in place before the shorter record is read.
    ASSERT_NE(file.viewLayoutTable(), nullptr);
    const int32_t id = file.putEntity(BORDER_INTERP_TYPE, {}, {});
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BORDER_INTERP *border = dynamic_cast<BORDER_INTERP *>(loaded);
    ASSERT_NE(border, nullptr);
    EXPECT_TRUE(border->isUpgraded());
    // Widths missing from the record read as 0, not as the 2 that a new interpreter starts with.
    EXPECT_EQ(border->viewInsideWidth(), 0);
    EXPECT_EQ(border->viewOutsideWidth(), 0);
    file.unloadObjects();
}

} // namespace
