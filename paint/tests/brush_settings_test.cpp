// The brush settings record: its setters' ranges, the brush box kept in
// step with the shape, row, column and path type, the brush parameters
// read from the box's table and the tool defaults.
#include <gtest/gtest.h>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "paint/brush_box.h"
#include "paint/brush_settings.h"
#include "picture/op_bases/bred_op.h"

namespace {

class BrushSettings : public SessionFoldersTest {};

// Reads the row from the box itself, so that a record out of step with it is noticed.
uint8_t boxRow(const CBrushBox &box)
{
    uint8_t row = 0;
    box.viewCurrentRow(&row);
    return row;
}

// The box's category and the record's shape use the same numbers, so they can be compared
// directly.
uint8_t boxCategory(const CBrushBox &box)
{
    uint8_t category = 0;
    box.viewCurrentCategory(&category);
    return category;
}

TEST_F(BrushSettings, SettersTakeTheirRangeAndRefuseTheRest)
{
    CBrushBox box;
    CBrushSettings &s = box.viewSettings();
    EXPECT_EQ(s.GetOpacity(), 100);
    EXPECT_EQ(s.GetSpacing(), 25);
    EXPECT_EQ(s.GetChannels(), 1);
    EXPECT_EQ(s.GetColumn(), 4);
    EXPECT_EQ(s.GetRow(), 2);
    // Setter and getter are member pointers, so one loop serves all fields. The cases run in order
    // on one record, and a refused value must leave what the earlier cases set: spacing takes 0,
    // then refuses 101 and -1 and stays 0. Opacity, by contrast, refuses 0.
    const struct {
        int (CBrushSettings::*set)(int);
        int (CBrushSettings::*get)() const;
        int value, taken, after;
    } cases[] = {
        {&CBrushSettings::SetOpacity, &CBrushSettings::GetOpacity, 0, 0, 100},
        {&CBrushSettings::SetOpacity, &CBrushSettings::GetOpacity, 101, 0, 100},
        {&CBrushSettings::SetOpacity, &CBrushSettings::GetOpacity, 1, 1, 1},
        {&CBrushSettings::SetSpacing, &CBrushSettings::GetSpacing, 0, 1, 0},
        {&CBrushSettings::SetSpacing, &CBrushSettings::GetSpacing, 101, 0, 0},
        {&CBrushSettings::SetSpacing, &CBrushSettings::GetSpacing, -1, 0, 0},
        {&CBrushSettings::SetShape, &CBrushSettings::GetShape, 3, 0, 0},
        {&CBrushSettings::SetShape, &CBrushSettings::GetShape, -1, 0, 0},
        {&CBrushSettings::SetRow, &CBrushSettings::GetRow, 5, 0, 2},
        {&CBrushSettings::SetRow, &CBrushSettings::GetRow, 4, 1, 4},
        {&CBrushSettings::SetCustomRow, &CBrushSettings::GetCustomRow, 5, 0, 0},
        {&CBrushSettings::SetColumn, &CBrushSettings::GetColumn, 12, 0, 4},
        {&CBrushSettings::SetColumn, &CBrushSettings::GetColumn, 11, 1, 11},
        {&CBrushSettings::SetFade, &CBrushSettings::GetFade, -7, 1, -7},
        {&CBrushSettings::SetChannels, &CBrushSettings::GetChannels, 11, 1, 11},
    };
    for (const auto &c : cases) {
        EXPECT_EQ((s.*c.set)(c.value), c.taken) << c.value;
        EXPECT_EQ((s.*c.get)(), c.after) << c.value;
    }
    // These refusals are told by the return value alone; no error is raised.
    EXPECT_FALSE(errorPending());
}

TEST_F(BrushSettings, PathTypeTheBoxRefusesIsNotKept)
{
    CBrushBox box;
    CBrushSettings &s = box.viewSettings();
    EXPECT_EQ(s.SetPathType(3), 1);
    int32_t gc = -1;
    box.viewCurrentGC(&gc);
    EXPECT_EQ(gc, 3);
    EXPECT_EQ(s.SetPathType(4), 0);
    // Here the box raises an error as well, unlike the plain range checks of the other setters.
    EXPECT_EQ(errorCode[errorLevel], ERR_BRUSH_BOX_GC);
    resetErrorState();
    EXPECT_EQ(s.GetPathType(), 3) << "a refused type must not be stored";
    box.viewCurrentGC(&gc);
    EXPECT_EQ(gc, 3);
}

TEST_F(BrushSettings, TheBoxHoldsTheRowInForce)
{
    SESSION session;
    CBrushBox box;
    box.initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    CBrushSettings &s = box.viewSettings();
    ASSERT_EQ(s.SetRow(3), 1);
    // The shape is still round, so this row is stored without moving the box, which stays on row
    // 3.
    ASSERT_EQ(s.SetCustomRow(1), 1);
    EXPECT_EQ(boxRow(box), 3);
    // Round -> Custom: the custom row; Custom -> Round: the row; Round <->
    // Elliptical: the row stays.
    const struct {
        // Each step starts from the shape the last one left. With row 3 and custom row 1 stored,
        // shape 2 puts the box on row 1, and going back to 0 or 1 restores 3.
        int shape;
        uint8_t row;
    } steps[] = {{2, 1}, {0, 3}, {1, 3}, {0, 3}, {2, 1}, {1, 3}};
    for (const auto &step : steps) {
        ASSERT_EQ(s.SetShape(step.shape), 1);
        EXPECT_EQ(boxCategory(box), step.shape);
        EXPECT_EQ(boxRow(box), step.row) << "shape " << step.shape;
        // GetRow gives the row in force, so under shape 2 it answers with the custom row.
        EXPECT_EQ(s.GetRow(), step.row);
    }
    // A row that is not in force is only stored.
    s.SetCustomRow(4);
    EXPECT_EQ(boxRow(box), 3);
    s.SetColumn(9);
    uint8_t column = 0, category = 0, row = 0;
    box.viewCurrentBrushIndex(&column, &category, &row);
    EXPECT_EQ(column, 9);
    // The box's own writes come back through the record.
    box.setCurrentBrush(2, 2, 0);
    EXPECT_EQ(s.GetShape(), 2);
    EXPECT_EQ(s.GetCustomRow(), 0);
    EXPECT_EQ(s.GetColumn(), 2);
    // The box keeps opacity as a fraction and the record as a percentage: 0.4 reads back as 40.
    box.setCurrentOpacity(0.4f);
    box.setCurrentLevel(0);
    EXPECT_EQ(s.GetOpacity(), 40);
    EXPECT_EQ(s.GetSpacing(), 0);
    box.forgetBrushes();
}

TEST_F(BrushSettings, BrushParametersComeFromTheTable)
{
    SESSION session;
    CBrushBox box;
    box.initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    CBrushSettings &s = box.viewSettings();
    // Starts from -1, a value none of the expected results has, so a field left unfilled shows.
    CBrushSettings::BRUSH_PARAMETERS p = {-1, -1, -1, -1};
    // The order is shape, row, column. Column 7 has base size 23 but the shape measures 24;
    // softness 0.5 becomes 50 and roundness 0.333 becomes 33.
    ASSERT_EQ(s.ViewBrushParameters(1, 2, 7, &p), 1);
    EXPECT_EQ(p.size, 24) << "the shape's size, not the base size";
    EXPECT_EQ(p.softness, 50);
    EXPECT_EQ(p.roundness, 33);
    EXPECT_EQ(p.angle, -45);
    // One index at a time is out of range: column 12, shape 3, row 5, then shape -1.
    const int outside[][3] = {{0, 0, 12}, {3, 0, 0}, {0, 5, 0}, {-1, 0, 0}};
    for (const auto &o : outside)
        EXPECT_EQ(s.ViewBrushParameters(o[0], o[1], o[2], &p), 0);
    box.forgetBrushes();
}

// An operation whose default column 7, row 3, opacity 0.555 and spacing 40 all differ from a new
// record's 4, 2, 100 and 25, so it is plain which of them were taken. The test chooses the shape
// and whether it counts as a brush.
class DEFAULTS_OP : public BRED_OP {
public:
    DEFAULTS_OP(Boolean brush, int16_t shape) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), brush(brush), shape(shape) {}
    Boolean usesInterpreter() override { return brush; }
    void viewDefaultBrush(int16_t *column, int16_t *category, int16_t *row) override
    {
        *column = 7;
        *category = shape;
        *row = 3;
    }
    void viewDefaultOpacity(float *opacity) override { *opacity = 0.555f; }
    void viewDefaultSpacing(int32_t *spacing) override { *spacing = 40; }
    Boolean brush;
    int16_t shape;
};

TEST_F(BrushSettings, ToolDefaultsByKind)
{
    const struct {
        Boolean brush;
        int32_t kind;
        int16_t shape;
        int column, row, opacity, spacing;
    } cases[] = {
        {TRUE, 39, 0, 7, 3, 55, 40},     // opacity 55.5 truncated
        {FALSE, 39, 0, 4, 2, 100, 25},   // no brush: nothing
        {FALSE, 57, 1, 7, 3, 100, 40},   // the area tool keeps its opacity
        {TRUE, 54, 0, 4, 2, 100, 25},    // the opacity-only tool takes nothing
        {TRUE, 39, 2, 7, 3, 55, 40},     // a custom default sets the custom row
    };
    for (const auto &c : cases) {
        // A new box for each case, so that no defaults carry over from the one before.
        CBrushBox box;
        CBrushSettings &s = box.viewSettings();
        // Set away from 0 first, to show whether applying the defaults resets it.
        s.SetPathType(2);
        DEFAULTS_OP op(c.brush, c.shape);
        s.ApplyDefaultsOf(&op, c.kind);
        EXPECT_EQ(s.GetColumn(), c.column) << c.kind;
        // For the last case this is the custom row, since shape 2 is then in force.
        EXPECT_EQ(s.GetRow(), c.row) << c.kind;
        EXPECT_EQ(s.GetOpacity(), c.opacity) << c.kind;
        EXPECT_EQ(s.GetSpacing(), c.spacing) << c.kind;
        // The path type goes back to 0 exactly when the brush defaults were taken; otherwise the 2
        // set above stays.
        EXPECT_EQ(s.GetPathType(), c.column == 7 ? 0 : 2) << c.kind;
    }
}

} // namespace
