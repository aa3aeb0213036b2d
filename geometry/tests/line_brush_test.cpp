// The line brush: its width and margin, the segments it fills, resumed
// walks, and stored records.
#include "foundation/byte_fields.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/brushes/line_brush.h"
#include "geometry/tests/brush_fixtures.h"

namespace {

using LineBrush = BrushTest;

// A refused width leaves the old one in place, and both ends of the range, 0 and 1000, are
// accepted.
TEST_F(LineBrush, WidthIsKeptToItsRange)
{
    LINE_BRUSH brush(LINE_BRUSH::newArgs());
    EXPECT_EQ(brush.viewKind(), LINE_BRUSH_KIND);
    EXPECT_EQ(brush.viewLineWidth(), 1);
    const struct {
        int32_t width;
        int32_t code;
        int32_t kept;
    } cases[] = {{1001, ERR_LINE_WIDTH, 1}, {-1, ERR_LINE_WIDTH, 1}, {0, 0, 0}, {1000, 0, 1000}};
    // The order of the cases matters: the two refused widths run first, so they still find the new
    // brush's width of 1. Run after the 0 case, they would leave 0.
    for (const auto &c : cases) {
        resetErrorState();
        brush.setLineWidth(c.width);
        EXPECT_EQ(errorCode[errorLevel], c.code) << c.width;
        EXPECT_EQ(brush.viewLineWidth(), c.kept) << c.width;
    }
    resetErrorState();
    const struct {
        int32_t width, margin;
    } margins[] = {{10, 8}, {1, 1}, {0, 1}, {3, 3}};
    for (const auto &m : margins)
        EXPECT_EQ(lineMargin(m.width), m.margin) << m.width;
}

// A repeated point adds no segment; a segment that fills the bucket is
// taken up again and nothing is drawn twice.
TEST_F(LineBrush, ResumedWalksEqualOneLargePass)
{
    LINE_BRUSH brush(LINE_BRUSH::newArgs());
    brush.setLineWidth(6);
    auto line = stroke({{10, 10}, {60, 30}, {60, 30}, {20, 70}});
    auto plain = stroke({{10, 10}, {60, 30}, {20, 70}});
    const std::vector<RUN_PIXEL> whole = walkAll(&brush, line.get(), 1u << 20);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(whole.empty());
    // The repeated (60, 30) gives a segment without length, so both strokes must yield the same
    // runs in the same order.
    EXPECT_TRUE(walkAll(&brush, plain.get(), 1u << 20) == whole);
    for (uint32_t bucket : {7u, 64u}) {
        int32_t calls = 0;
        const std::vector<RUN_PIXEL> pieces = walkAll(&brush, line.get(), bucket, 2, &calls);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // More than two calls prove that the small bucket really split the walk; otherwise the
        // comparison below would say nothing about resuming.
        EXPECT_GT(calls, 2);
        EXPECT_TRUE(pieces == whole) << bucket;
    }
}

TEST_F(LineBrush, FinishedWalkMustBeStartedAgain)
{
    LINE_BRUSH brush(LINE_BRUSH::newArgs());
    PIX_VEC_LIST list(4096, 2);
    // One point draws nothing and ends the walk.
    auto dot = stroke({{5, 5}});
    brush.setShape(dot.get());
    brush.initForInterpreting(1);
    brush.setROI(BBOX(0, 0, 50, 50));
    Boolean complete = FALSE;
    brush.interpretGeom(&list, &complete, FALSE);
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
    // A completed walk is not restarted by calling again: the call reports ERR_LINE_WALK, and so
    // does one after endInterpreting.
    brush.interpretGeom(&list, &complete, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_LINE_WALK);
    resetErrorState();
    brush.endInterpreting();
    brush.interpretGeom(&list, &complete, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_LINE_WALK);
    resetErrorState();
    BBOX box;
    brush.setLineWidth(10);
    brush.viewAffectedBBox(LONG_POINT(20, 30), box);
    // The box is the point widened on each side by lineMargin(10) = 8: top 30 - 8 = 22, left 20 -
    // 8 = 12, right 28, bottom 38.
    EXPECT_EQ(box, BBOX(22, 12, 28, 38));
}

TEST_F(LineBrush, StoredWidthsOutsideTheRangeAreRefused)
{
    // Width 7 rewrites the stored value unchanged, which shows that the patching itself does no
    // harm and that the other two fail for their width alone.
    for (int32_t width : {7, 1001, -2}) {
        resetErrorState();
        MEM_PERS_FILE file;
        LINE_BRUSH *brush = new LINE_BRUSH(LINE_BRUSH::newArgs());
        brush->setLineWidth(7);
        file.storeObject(brush);
        const int32_t id = brush->viewObjectId();
        // Unloading makes viewObject build the brush again from the patched record; the id is read
        // before this, as the old pointer is not used afterwards.
        file.unloadObjects();
        putInt32(file.entities[id].data.data(), 0, width);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (width == 7) {
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(dynamic_cast<LINE_BRUSH *>(loaded)->viewLineWidth(), 7);
        } else {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << width;
        }
    }
}

} // namespace
