/*
 * Checks how a GRAPH_LINE maps an input level between 0 and 1 to an output level through its
 * knots, and how it draws, duplicates, stores and reloads. The plain tests build a line, switch
 * its flags or move a knot, and read the result back through calOutput or the view methods. The
 * stored tests work through a MEM_PERS_FILE: entities are put or stored there, unloaded, and read
 * again by object id. Errors are reported in shared slots, so the fixtures clear them around each
 * test and the tests ask errorPending after calls that may fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/float_point_array.h"
#include "geometry/graph_line.h"
#include "geometry/point_array.h"
#include "geometry/polycur.h"
#include "geometry/polystr.h"

namespace {

class GraphLine : public ::testing::Test {
protected:
    // An error left in the slots would make the first errorPending check fail for a reason outside
    // the test.
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        // The table is ended before the slots are cleared, so that an error raised here does not
        // reach the next test.
        PERS_OBJECT::endEntityTable();
        resetErrorState();
    }
};

const float kRed[3] = {1, 0, 0};

// The box is given as top, left, right, bottom: BBOX(10, 20, 60, 50) puts the first knot at x 20,
// y 10. n is the number of knots and param the drawing parameter, which the drawing test reads
// back. The caller owns the line.
std::unique_ptr<GRAPH_LINE> newLine(const BBOX &box, int32_t n = 7, const float *rgb = kRed, int32_t param = 1)
{
    return std::unique_ptr<GRAPH_LINE>(new GRAPH_LINE(box, rgb, n, param, GRAPH_LINE::newArgs()));
}

// A new line runs down the diagonal from the box's top-left corner: the
// output is the depth below the top, so that line changes nothing.
TEST_F(GraphLine, NewLineRunsDownTheDiagonal)
{
    std::unique_ptr<GRAPH_LINE> line = newLine(BBOX(0, 0, 255, 255));
    ASSERT_FALSE(errorPending());
    // Seven knots leave six steps of 255 / 6 = 42.5. Halves are exact in a float, so the knots can
    // be compared without a tolerance.
    const float xs[7] = {0, 42.5f, 85, 127.5f, 170, 212.5f, 255};
    ASSERT_EQ(line->viewKnots()->viewMemberCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(line->viewKnots()->viewPoint(i).x, xs[i]) << i;
        EXPECT_EQ(line->viewKnots()->viewPoint(i).y, xs[i]) << i;
    }
    EXPECT_TRUE(line->isActive());
    EXPECT_FALSE(line->isSmooth());
    EXPECT_TRUE(line->isIdentityDiagonal());
    // One knot has no step: it sits at the top-left corner.
    std::unique_ptr<GRAPH_LINE> single = newLine(BBOX(10, 20, 60, 50), 1);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(single->viewKnots()->viewPoint(0).x, 20.0f);
    EXPECT_EQ(single->viewKnots()->viewPoint(0).y, 10.0f);
}

TEST_F(GraphLine, PackedColours)
{
    // Red sits in the lowest byte, green in the next and blue in the third, so pure blue is 255 *
    // 65536 = 16711680. The last case covers rounding and range: 0.5 * 255 = 127.5 is cut to 127,
    // 2.0 is held at 255 and -1.0 at 0.
    const struct {
        float rgb[3];
        uint32_t packed;
    } cases[] = {{{1, 0, 0}, 255}, {{0, 0, 1}, 16711680}, {{0, 1, 0}, 65280}, {{0.5f, 2.0f, -1.0f}, 127 + 256 * 255}};
    for (const auto &c : cases) EXPECT_EQ(newLine(BBOX(0, 0, 9, 9), 2, c.rgb)->viewColour(), c.packed);
}

TEST_F(GraphLine, OutputTable)
{
    std::unique_ptr<GRAPH_LINE> line = newLine(BBOX(0, 0, 255, 255));
    const struct {
        Boolean smooth;
        float input;
        float output;
        Boolean found;
    } cases[] = {
        {FALSE, 0.0f, 0.0f, TRUE},
        {FALSE, 1.0f, 1.0f, TRUE},
        {FALSE, 0.5f, 0.5f, TRUE},
        {FALSE, 0.25f, 0.25f, TRUE},
        {TRUE, 0.0f, 0.0f, TRUE},
        {TRUE, 0.5f, 0.5f, TRUE},
        {TRUE, 1.0f, 1.0f, TRUE},
    };
    for (const auto &c : cases) {
        line->setSmooth(c.smooth);
        // The start value lies outside 0 to 1, so a call that leaves the output unwritten fails
        // the comparison.
        float out = -7;
        Boolean found = FALSE;
        line->calOutput(c.input, &out, &found);
        ASSERT_FALSE(errorPending());
        // The tolerance is a little over one level, since 1 / 255 is about 0.0039.
        EXPECT_NEAR(out, c.output, 0.005f) << c.input << (c.smooth ? " smooth" : " straight");
        EXPECT_EQ(found, c.found) << c.input;
    }
    // Every level of a new line comes back as itself, in the default
    // graph box too (129 columns for 256 levels).
    for (const BBOX &box : {BBOX(0, 0, 255, 255), BBOX(0, 0, 128, 128), BBOX(7, 3, 99, 103)}) {
        std::unique_ptr<GRAPH_LINE> fresh = newLine(box);
        for (Boolean smooth : {FALSE, TRUE}) {
            fresh->setSmooth(smooth);
            for (int32_t v = 0; v < 256; ++v) {
                float out = float(v) / 255.0f;
                Boolean found = FALSE;
                fresh->calOutput(out, &out, &found);
                // The conversion cuts off the fraction, so this is stricter than a tolerance: a
                // result slightly too low for level v would come out as v - 1. Graph columns alone
                // could not give that in a box with fewer columns than levels.
                ASSERT_EQ(int32_t(255.0f * out), v) << box.right << (smooth ? " smooth" : " straight");
            }
        }
    }
    // A knot moved off the diagonal is read through the columns again.
    line->setSmooth(FALSE);
    line->viewKnots()->setPoint(3, FLOAT_POINT(127.5f, 200.0f));
    EXPECT_FALSE(line->isIdentityDiagonal());
    float moved = -7;
    Boolean moved_found = FALSE;
    line->calOutput(0.5f, &moved, &moved_found);
    // The moved knot stands at column 127.5 with depth 200, and 200 / 255 is about 0.78. The
    // untouched diagonal would give 0.5 here.
    EXPECT_GT(moved, 0.75f);
    line->setActive(FALSE);
    float out = -7;
    Boolean found = FALSE;
    line->calOutput(0.3f, &out, &found);
    // An inactive line hands the input back exactly, although its knot 3 is still off the
    // diagonal, and reports it as found.
    EXPECT_EQ(out, 0.3f);
    EXPECT_TRUE(found);
}

TEST_F(GraphLine, ColumnsBeyondTheKnotsTakeTheLastLevel)
{
    // Wider than high: the knots cover the top-left square only.
    std::unique_ptr<GRAPH_LINE> line = newLine(BBOX(0, 0, 200, 100));
    // The box is 200 wide and 100 high. The last knot stops at x 100, so the line does not span
    // the width and cannot count as the identity.
    EXPECT_EQ(line->viewKnots()->viewPoint(6).x, 100.0f);
    EXPECT_FALSE(line->isIdentityDiagonal());
    for (Boolean smooth : {FALSE, TRUE}) {
        line->setSmooth(smooth);
        float out = -7;
        Boolean found = FALSE;
        // Input 0.9 falls near column 180 of 200, well to the right of the last knot at 100. The
        // output is that knot's level, the full 1.0, whether the line is straight or smooth.
        line->calOutput(0.9f, &out, &found);
        EXPECT_NEAR(out, 1.0f, 1e-6f) << int(smooth);
    }
    // A box without height and a line without knots still define the output.
    std::unique_ptr<GRAPH_LINE> flat = newLine(BBOX(5, 0, 100, 5));
    float out = -7;
    // Starting from TRUE shows that the call itself writes FALSE when the box has no height; the
    // input still comes back as the output.
    Boolean found = TRUE;
    flat->calOutput(0.4f, &out, &found);
    EXPECT_EQ(out, 0.4f);
    EXPECT_FALSE(found);
    std::unique_ptr<GRAPH_LINE> empty = newLine(BBOX(0, 0, 100, 100), 0);
    empty->calOutput(0.6f, &out, &found);
    EXPECT_EQ(out, 0.6f);
}

TEST_F(GraphLine, DrawingGoesThroughTheSelectedShape)
{
    std::unique_ptr<GRAPH_LINE> line = newLine(BBOX(0, 0, 60, 60), 4, kRed, 9);
    POINT_ARRAY points(256, POINT_ARRAY::newArgs());
    int32_t param = 0;
    Boolean joined = FALSE, complete = FALSE;
    // Each drawing pass is init, load, end. The load reports the line's own parameter, 9, and
    // complete when the points fitted in one call.
    line->initForRubberBand();
    line->loadRubberBand(&points, &param, &joined, &complete);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(param, 9);
    EXPECT_TRUE(complete);
    EXPECT_EQ(points.viewUsedCount(), 4);
    // Slot 2 of a shape refers to the knots. Only the shape in use holds that reference and the
    // other has null, so switching between straight and smooth has to move it.
    EXPECT_EQ(line->viewPolygonShape()->viewRef(2), line->viewKnots());
    EXPECT_EQ(line->viewCurveShape()->viewRef(2), nullptr);
    line->endRubberBand();

    line->setSmooth(TRUE);
    line->initForRubberBand();
    line->loadRubberBand(&points, &param, &joined, &complete);
    ASSERT_FALSE(errorPending());
    // The curve is delivered as a run of points between the knots, hence more than the 4 corners
    // of the polygon.
    EXPECT_GT(points.viewUsedCount(), 4);
    EXPECT_EQ(line->viewCurveShape()->viewRef(2), line->viewKnots());
    EXPECT_EQ(line->viewPolygonShape()->viewRef(2), nullptr);
    line->endRubberBand();

    line->setActive(FALSE);
    line->initForRubberBand();
    line->loadRubberBand(&points, &param, &joined, &complete);
    // The array still counted the curve's points from the previous load, so 0 shows that the load
    // sets the count afresh even when there is nothing to draw.
    EXPECT_EQ(points.viewUsedCount(), 0);
    EXPECT_TRUE(complete);

    line->setKnotsShown(TRUE);
    // Knots have their own init, load and end. They are delivered although the line is inactive,
    // as the 4 points show.
    line->initForKnots();
    line->loadKnotPoints(&points, &complete);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(points.viewUsedCount(), 4);
    line->endKnots();
}

TEST_F(GraphLine, DuplicatesCarryTheStoredPartOnly)
{
    const float blue[3] = {0, 0, 1};
    std::unique_ptr<GRAPH_LINE> line = newLine(BBOX(0, 0, 255, 255), 7, blue, 5);
    line->setSmooth(TRUE);
    line->viewKnots()->setPoint(3, FLOAT_POINT(120, 40));
    GRAPH_LINE *copy = nullptr;
    line->duplicate(&copy);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(copy, nullptr);
    std::unique_ptr<GRAPH_LINE> owned(copy);
    // The drawing parameter is not carried over: the source has 5 and the copy starts again at 1.
    // The flags, colour, box and knots do carry over.
    EXPECT_EQ(copy->viewDrawingParameter(), 1);
    EXPECT_TRUE(copy->isSmooth());
    EXPECT_TRUE(copy->isActive());
    EXPECT_EQ(copy->viewColour(), 16711680u);
    EXPECT_EQ(copy->viewGraphBox(), BBOX(0, 0, 255, 255));
    // The copy needs its own knot array; with a shared one, moving a knot of one line would move
    // it in the other.
    ASSERT_NE(copy->viewKnots(), line->viewKnots());
    EXPECT_EQ(copy->viewKnots()->viewPoint(3).y, 40.0f);

    GRAPH_LINE_LIST *list = new GRAPH_LINE_LIST(GRAPH_LINE_LIST::newArgs());
    // After release no unique_ptr frees the two lines, so they are left to the deleteAll call on
    // this list at the end.
    list->addAtEnd(line.release());
    list->addAtEnd(owned.release());
    GRAPH_LINE_LIST *list_copy = nullptr;
    Boolean is_new = FALSE;
    list->duplicate(&list_copy, &is_new);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(is_new);
    GRAPH_LINE *first = nullptr;
    Boolean found = FALSE;
    list_copy->viewFirst(&first, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(first->viewKnots()->viewPoint(3).x, 120.0f);
    // The list holds two lines, so the second step finds one and the third reports the end.
    list_copy->viewNext(&first, &found);
    EXPECT_TRUE(found);
    list_copy->viewNext(&first, &found);
    EXPECT_FALSE(found);
    list_copy->deleteAll();
    delete list_copy;
    list->deleteAll();
    delete list;
}

class StoredGraphLine : public GraphLine {
protected:
    MEM_PERS_FILE file;
    void TearDown() override
    {
        // The loaded objects go first, while the entity table that the base TearDown ends still
        // exists.
        file.unloadObjects();
        GraphLine::TearDown();
    }
};

// A line stored as new lines used to be made (rising from the box's
// lower-left corner in the default 0..128 box of the colour correction)
// is read with the knots it holds and keeps its output: level 0 gives 1,
// the top gives 0, falling in between, the middle knot exactly 1/2.
TEST_F(StoredGraphLine, AStoredRisingLineKeepsItsOutput)
{
    const std::string knots_hex =
        "0700000007000000"
        "000000000000000000000043"
        "00000000abaaaa410000d642"
        "00000000abaa2a420000ac42"
        "000000000000804200008042"
        "00000000abaaaa4200002c42"
        "000000005555d5420000b041"
        "000000000000004300000000"
        "000000000000000000000000";
    const std::string line_hex = "0100000000000000000000008000000080000000ff000000";
    // Turns each pair of hex digits into one byte; a single digit left over at the end would be
    // ignored.
    auto bytesOf = [](const std::string &hex) {
        std::vector<unsigned char> out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    };
    // The knots are put first because the line's entity refers to them by the id returned here.
    const int32_t knots = file.putEntity(FLOAT_POINT_ARRAY_TYPE, bytesOf(knots_hex), {}, 7);
    const int32_t id = file.putEntity(GRAPH_LINE_TYPE, bytesOf(line_hex), {knots});
    PERS_OBJECT *read = nullptr;
    file.viewObject(id, &read);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    GRAPH_LINE *line = dynamic_cast<GRAPH_LINE *>(read);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isIdentityDiagonal());
    // Above the whole output range, so the first comparison passes whatever level 0 gives.
    float previous = 2.0f;
    for (int32_t v = 0; v < 256; ++v) {
        float out = float(v) / 255.0f;
        Boolean found = FALSE;
        line->calOutput(out, &out, &found);
        ASSERT_LE(out, previous) << v;
        previous = out;
        if (v == 0) {
            EXPECT_EQ(out, 1.0f);
        }
        if (v == 255) {
            EXPECT_EQ(out, 0.0f);
        }
    }
    float middle = -1;
    Boolean found = FALSE;
    line->calOutput(0.5f, &middle, &found);
    EXPECT_TRUE(found);
    EXPECT_FLOAT_EQ(middle, 0.5f);
}

TEST_F(StoredGraphLine, StoreReloadAndRefuseDamage)
{
    GRAPH_LINE_LIST *list = new GRAPH_LINE_LIST(GRAPH_LINE_LIST::newArgs());
    const float green[3] = {0, 1, 0};
    GRAPH_LINE *line = new GRAPH_LINE(BBOX(0, 0, 255, 255), green, 7, 3, GRAPH_LINE::newArgs());
    line->setSmooth(TRUE);
    list->addAtEnd(line);
    list->storeTree(&file);
    ASSERT_FALSE(errorPending());
    const int32_t id = line->viewObjectId();
    // Id and body are copied before the unload, because line is not used after it. The 24 bytes
    // taken here match the length of the damaged bodies built below.
    const std::vector<unsigned char> body(line->viewBody() + 4, line->viewBody() + 28);
    file.unloadObjects();

    PERS_OBJECT *read = nullptr;
    file.viewObject(id, &read);
    ASSERT_FALSE(errorPending());
    GRAPH_LINE *again = dynamic_cast<GRAPH_LINE *>(read);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(again->viewBody() + 4, again->viewBody() + 28), body);
    // The line was made with parameter 3; reading it back gives 1, as duplicating does.
    EXPECT_EQ(again->viewDrawingParameter(), 1);
    EXPECT_TRUE(again->isSmooth());
    ASSERT_NE(again->viewKnots(), nullptr);
    EXPECT_EQ(again->viewKnots()->viewPoint(6).y, 255.0f);
    float out = -1;
    Boolean found = FALSE;
    again->calOutput(0.5f, &out, &found);
    EXPECT_NEAR(out, 0.5f, 0.005f);
    file.unloadObjects();

    const struct {
        const char *name;
        std::vector<unsigned char> data;
        bool knotsOfAnotherKind;
        const char *message;
    } cases[] = {
        {"active flag 2", {2, 0}, false, "neither set"},
        {"smooth flag 9", {1, 9}, false, "neither set"},
        {"knots of another kind", {1, 0}, true, "another kind"},
    };
    for (const auto &c : cases) {
        // Everything but the two flag bytes is zero, so a case differs from a plain body only in
        // what it names.
        std::vector<unsigned char> data(24, 0);
        data[0] = c.data[0];
        data[1] = c.data[1];
        int32_t ref = 0;
        if (c.knotsOfAnotherKind) {
            // The reference must lead to an object that exists but is not a knot array, so that
            // the kind check is what refuses it.
            GRAPH_LINE_LIST *other = new GRAPH_LINE_LIST(GRAPH_LINE_LIST::newArgs());
            file.storeObject(other);
            ref = other->viewObjectId();
        }
        const int32_t bad = file.putEntity(GRAPH_LINE_TYPE, data, {ref});
        PERS_OBJECT *object = nullptr;
        file.viewObject(bad, &object);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.message), std::string::npos)
            << c.name << ": " << errorMessage[errorLevel];
        // The expected error is cleared before unloading, and the slots are cleared again
        // afterwards so that the next case reads only its own error.
        resetErrorState();
        file.unloadObjects();
        resetErrorState();
    }
}

} // namespace
