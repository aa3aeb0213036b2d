// The operation prototypes and the tool switcher: each row is made as its
// table says, a row that cannot be made is reported, and tool codes pick
// their prototypes, name their panes and hand the brush settings over.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/op_prototypes.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "foundation/pers_types.h"
#include "foundation/tests/library_test.h"
#include "picture/op_bases/bred_op.h"

namespace {

// Stands in for a tool operation whose class the program does not hold:
// the row's kind, an interpreter when asked, a construction to finish.
class STAND_IN_OP : public BRED_OP {
public:
    explicit STAND_IN_OP(int32_t kind) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), kind(kind) {}
    int32_t viewKind() override { return kind; }
    Boolean usesInterpreter() override { return interp; }
    Boolean isConstructing() override { return constructing; }
    void finishConstruction() override
    {
        constructing = FALSE;
        log.push_back("finish");
    }
    void noteConstructionFinished() override { log.push_back("finished"); }
    void viewUserBrush(int16_t *w, int16_t *h, int16_t *a) override { *w = brush[0], *h = brush[1], *a = brush[2]; }
    void setUserBrush(int16_t w, int16_t h, int16_t a) override { brush[0] = w, brush[1] = h, brush[2] = a; }
    void viewUserOpacity(float *o) override { *o = opacity; }
    void setUserOpacity(float o) override { opacity = o; }
    void viewUserSpacing(int32_t *s) override { *s = spacing; }
    void setUserSpacing(int32_t s) override { spacing = s; }
    void refreshPictureAlpha() override {}
    void noteToolLeft() override { ++timesLeft; }

    int32_t kind;
    Boolean interp = FALSE;
    Boolean constructing = FALSE;
    int16_t brush[3] = {1, 2, 3};
    float opacity = 0.5f;
    int32_t spacing = 7;
    int32_t timesLeft = 0;
    static inline std::vector<std::string> log;
};

// The rows a test of the switcher needs, with stand-ins for the classes
// still to come.
constexpr int32_t STAND_IN_ROWS[] = {PROTO_BLUR,      PROTO_BRIGHTEN,     PROTO_DARKEN,       PROTO_SHARPEN,
                                 PROTO_SELECT,    PROTO_PAINT_TOOL,   PROTO_CLONE,        PROTO_BUCKET,
                                 PROTO_BEZIER_SELECT, PROTO_AREA,     PROTO_GRABBER,      PROTO_WATER_STROKE,
                                 PROTO_KNOT,      PROTO_REVEAL,       PROTO_CONVERT_TO_BW, PROTO_DEFINE_TEXT,
                                 PROTO_MODIFY_TEXT, PROTO_NEON_BRUSH, PROTO_COLOR_SPREAD, PROTO_WATER,
                                 PROTO_SMUDGE,    PROTO_SMUDGE_STROKE, PROTO_STROKE_EFFECT, PROTO_TWIRL,
                                 PROTO_PRESET_SHAPE, PROTO_MOVE,      PROTO_SCALE};

template <int32_t ROW>
PERS_OBJECT *makeStandIn()
{
    return new STAND_IN_OP(OP_PROTOTYPES::viewRow(ROW)->kind);
}

template <size_t... I>
void installStandIns(std::index_sequence<I...>)
{
    ((OP_PROTOTYPES::view(STAND_IN_ROWS[I]) == nullptr
          ? OP_PROTOTYPES::setMaker(STAND_IN_ROWS[I], makeStandIn<STAND_IN_ROWS[I]>)
          : void()),
     ...);
}

void buildPrototypes()
{
    OP_PROTOTYPES::installEditorRows();
    installStandIns(std::make_index_sequence<sizeof STAND_IN_ROWS / sizeof STAND_IN_ROWS[0]>());
    OP_PROTOTYPES::constructAll();
}

STAND_IN_OP *standIn(int32_t row) { return dynamic_cast<STAND_IN_OP *>(OP_PROTOTYPES::viewOp(row)); }

class RECORDING_PALETTE : public TOOL_PALETTE_HOST {
public:
    void selectOptionPane(const unsigned char *name, BRED_OP *op) override
    {
        panes.emplace_back(reinterpret_cast<const char *>(name + 1), name[0]);
        paneOps.push_back(op);
    }
    void setBrushPaletteState(int32_t state) override { states.push_back(state); }
    void viewCurrentBrushIndex(int16_t index[3]) override { index[0] = 9, index[1] = 8, index[2] = 7; }
    float viewCurrentOpacity() override { return 0.25f; }
    int32_t viewCurrentLevel() override { return 3; }
    void setCurrentBrush(const int16_t index[3]) override { handed.push_back("brush"); }
    void setCurrentOpacity(float) override { handed.push_back("opacity"); }
    void setCurrentLevel(int32_t) override { handed.push_back("level"); }

    std::vector<std::string> panes;
    std::vector<BRED_OP *> paneOps;
    std::vector<int32_t> states;
    std::vector<std::string> handed;
};

class ToolSwitcherTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        buildPrototypes();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel];
        TOOL_PALETTE_HOST::install(&palette);
        STAND_IN_OP::log.clear();
    }
    void TearDown() override
    {
        TOOL_PALETTE_HOST::install(nullptr);
        LibraryTest::TearDown();
    }
    RECORDING_PALETTE palette;
};

// Every row the editor's layers hold is made with its table's type, sizes
// and kind.
TEST_F(ToolSwitcherTest, PrototypeRowsAreMadeAsTheirTableSays)
{
    const int32_t rows[] = {PROTO_ZOOM_OUT, PROTO_ZOOM_IN, PROTO_RECTANGLE, PROTO_CIRCLE, PROTO_ELLIPSE,
                            PROTO_SQUARE,   PROTO_REGULAR_POLYGON, PROTO_CONTROLLED_CUR, PROTO_CONTROLLED_STR};
    for (int32_t number : rows) {
        const PROTOTYPE_ROW *row = OP_PROTOTYPES::viewRow(number);
        SCOPED_TRACE(row->className);
        PERS_OBJECT *object = OP_PROTOTYPES::view(number);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->viewType(), row->type);
        EXPECT_EQ(object->viewBodyBytes(), row->bodyBytes);
        EXPECT_EQ(4 * (object->viewAllRefCount() + 1), row->refBytes);
        BRED_OP *op = OP_PROTOTYPES::viewOp(number);
        if (row->kind < 0)
            EXPECT_EQ(op, nullptr);
        else
            EXPECT_EQ(op != nullptr ? op->viewKind() : -1, row->kind);
    }
    EXPECT_EQ(OP_PROTOTYPES::viewRow(0), nullptr);
    EXPECT_EQ(OP_PROTOTYPES::viewRow(PROTOTYPE_ROW_COUNT + 1), nullptr);
    EXPECT_EQ(OP_PROTOTYPES::viewRow(91)->type, 15);  // stored as a scale operation
}

// The tools reach their prototypes through the switcher by row; rows no
// tool reaches give nothing.
TEST_F(ToolSwitcherTest, ToolsReachTheirPrototypesByRow)
{
    EXPECT_EQ(TOOL_SWITCHER::viewMoveOp(), OP_PROTOTYPES::viewOp(PROTO_MOVE));
    EXPECT_EQ(TOOL_SWITCHER::viewKnotOp(), OP_PROTOTYPES::viewOp(PROTO_KNOT));
    EXPECT_NE(TOOL_SWITCHER::viewMoveOp(), nullptr);
    const struct {
        int32_t row;
        bool reachable;
    } rows[] = {{PROTO_SCALE, true}, {PROTO_ZOOM_IN, true}, {PROTO_SELECT, true},
                {PROTO_AVERAGE, false}, {PROTO_TWIRL, false}, {0, false}, {PROTOTYPE_ROW_COUNT + 1, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        BRED_OP *op = TOOL_SWITCHER::viewToolPrototype(r.row);
        EXPECT_EQ(op, r.reachable ? OP_PROTOTYPES::viewOp(r.row) : nullptr);
        if (r.reachable) {
            EXPECT_NE(op, nullptr);
        }
    }
}

// A row whose object cannot be made is reported with its class, and the
// rows after it wait for the next construction.
TEST_F(ToolSwitcherTest, FailedPrototypeIsReported)
{
    OP_PROTOTYPES::setMaker(25, [] { return static_cast<PERS_OBJECT *>(nullptr); });
    OP_PROTOTYPES::setMaker(47, [] {
        reportError(-12, "no room", "TONE_CAST_OP::TONE_CAST_OP( )");
        return static_cast<PERS_OBJECT *>(new STAND_IN_OP(86));
    });
    OP_PROTOTYPES::constructAll();
    EXPECT_EQ(errorCode[errorLevel], 1);
    EXPECT_NE(std::string(errorWhere[errorLevel]).find("HISTOGRAM_OP"), std::string::npos) << errorWhere[errorLevel];
    resetErrorState();
    OP_PROTOTYPES::setMaker(25, nullptr);
    OP_PROTOTYPES::constructAll();
    EXPECT_EQ(errorCode[errorLevel], -12);
    EXPECT_STREQ(errorMessage[errorLevel], "no room");
    EXPECT_NE(std::string(errorWhere[errorLevel]).find("TONE_CAST_OP"), std::string::npos);
    EXPECT_EQ(OP_PROTOTYPES::view(47), nullptr);
    resetErrorState();
    OP_PROTOTYPES::setMaker(47, nullptr);
    OP_PROTOTYPES::constructAll();
    EXPECT_FALSE(errorPending());
}

// Tool codes: the pane named, the prototype made current and the stored
// tool code; unknown codes name "OptionPane_None" and change nothing else.
TEST_F(ToolSwitcherTest, ToolTable)
{
    TOOL_SWITCHER switcher;
    struct CASE {
        int32_t code;
        const char *pane;
        int32_t row;  // 0: the current operation stays
        int32_t storedCode;
    } const cases[] = {
        {171, "OptionPane_Select", PROTO_SELECT, 171},
        {160, "OptionPane_Paint", PROTO_PAINT_TOOL, 160},
        {136, "OptionPane_BucketFill", PROTO_BUCKET, 136},
        {142, "OptionPane_DodgeB", PROTO_BRIGHTEN, 142},
        {172, "OptionPane_Blur", PROTO_SHARPEN, 172},
        {156, "OptionPane_Magnify", PROTO_ZOOM_IN, 156},
        {178, "OptionPane_Text", PROTO_DEFINE_TEXT, 178},
        {159, "OptionPane_Grabber", PROTO_GRABBER, 159},
        {1159, "OptionPane_Grabber", PROTO_GRABBER, 159},  // again, with its extra action
        {132, "OptionPane_None", 0, 159},
        {1133, "OptionPane_None", 0, 159},
        {175, "OptionPane_None", 0, 159},
        {99, "OptionPane_None", 0, 159},
        {179, "OptionPane_Threshold", PROTO_CONVERT_TO_BW, 179},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.code);
        BRED_OP *before = switcher.viewCurrentOp();
        palette.panes.clear();
        switcher.setTool(k.code);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel];
        ASSERT_EQ(palette.panes.size(), 1u);
        EXPECT_EQ(palette.panes[0], k.pane);
        EXPECT_EQ(switcher.viewCurrentOp(), k.row != 0 ? OP_PROTOTYPES::viewOp(k.row) : before);
        EXPECT_EQ(switcher.viewToolCode(), k.storedCode);
    }
    // The current tool again by its code does nothing at all.
    palette.panes.clear();
    switcher.setTool(179);
    EXPECT_TRUE(palette.panes.empty());

    // The variant words choose among a tool's prototypes.
    switcher.setDodgeVariant(1);
    EXPECT_EQ(switcher.viewCurrentOp(), OP_PROTOTYPES::viewOp(PROTO_DARKEN));
    switcher.setMagnifyVariant(1);
    EXPECT_EQ(switcher.viewCurrentOp(), OP_PROTOTYPES::viewOp(PROTO_ZOOM_OUT));
    switcher.setTextVariant(1);
    switcher.setTool(178);
    EXPECT_EQ(switcher.viewCurrentOp(), OP_PROTOTYPES::viewOp(PROTO_MODIFY_TEXT));
}

// The grabber or a zoom tool in the middle of a Bezier construction keeps
// it going and keeps the Bezier tool as the previous operation; another
// tool finishes it.
TEST_F(ToolSwitcherTest, ViewToolsPauseTheBezierConstruction)
{
    TOOL_SWITCHER switcher;
    STAND_IN_OP *bezier = standIn(PROTO_BEZIER_SELECT);
    ASSERT_NE(bezier, nullptr);
    switcher.setTool(181);
    bezier->constructing = TRUE;
    switcher.setTool(159);
    EXPECT_EQ(switcher.viewPreviousOp(), bezier);
    switcher.setTool(156);
    EXPECT_EQ(switcher.viewPreviousOp(), bezier);
    switcher.setTool(181);
    EXPECT_EQ(switcher.viewCurrentOp(), bezier);
    EXPECT_TRUE(bezier->constructing);
    EXPECT_TRUE(STAND_IN_OP::log.empty());
    switcher.setTool(160);
    EXPECT_FALSE(bezier->constructing);
    EXPECT_EQ(STAND_IN_OP::log, (std::vector<std::string>{"finish", "finished"}));
    EXPECT_EQ(switcher.viewPreviousOp(), bezier);
}

// The Brushes palette's state by the operation's kind and which settings
// it is handed; the settings go back into the operation it leaves.
TEST_F(ToolSwitcherTest, BrushPaletteStateByKind)
{
    struct CASE {
        int32_t kind;
        Boolean interp;
        int32_t state;
        Boolean brush, opacity, level;
    } const cases[] = {
        {2, TRUE, 2, TRUE, FALSE, TRUE},   {53, FALSE, 2, TRUE, FALSE, TRUE}, {13, TRUE, 3, FALSE, TRUE, FALSE},
        {88, TRUE, 3, FALSE, TRUE, FALSE}, {54, TRUE, 4, FALSE, TRUE, TRUE},  {57, FALSE, 2, TRUE, FALSE, TRUE},
        {39, TRUE, 0, TRUE, TRUE, TRUE},   {73, FALSE, 1, FALSE, FALSE, FALSE},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.kind);
        Boolean settings[3] = {};
        EXPECT_EQ(TOOL_SWITCHER::brushPaletteState(k.kind, k.interp, settings), k.state);
        EXPECT_EQ(settings[0], k.brush);
        EXPECT_EQ(settings[1], k.opacity);
        EXPECT_EQ(settings[2], k.level);
    }

    TOOL_SWITCHER switcher;
    STAND_IN_OP *paint = standIn(PROTO_PAINT_TOOL);
    STAND_IN_OP *spread = standIn(PROTO_COLOR_SPREAD);
    paint->interp = TRUE;
    spread->interp = TRUE;
    switcher.setTool(160);
    EXPECT_EQ(palette.states.back(), 0);
    EXPECT_EQ(palette.handed, (std::vector<std::string>{"brush", "opacity", "level"}));
    palette.handed.clear();
    switcher.setTool(140);
    EXPECT_EQ(palette.states.back(), 3);
    EXPECT_EQ(palette.handed, (std::vector<std::string>{"opacity"}));
    // The paint tool took the palette's settings as it was left.
    EXPECT_EQ(paint->brush[0], 9);
    EXPECT_EQ(paint->opacity, 0.25f);
    EXPECT_EQ(paint->spacing, 3);
    paint->interp = FALSE;
    spread->interp = FALSE;
}

// The operation that stops being the current tool hears of it once; the
// one that becomes current does not.
TEST_F(ToolSwitcherTest, TheOperationLeftIsTold)
{
    TOOL_SWITCHER switcher;
    STAND_IN_OP *paint = standIn(PROTO_PAINT_TOOL), *spread = standIn(PROTO_COLOR_SPREAD);
    paint->timesLeft = spread->timesLeft = 0;
    switcher.setTool(160);
    EXPECT_EQ(paint->timesLeft, 0);
    switcher.setTool(140);
    switcher.setTool(140);
    EXPECT_EQ(paint->timesLeft, 1);
    EXPECT_EQ(spread->timesLeft, 0);
    switcher.setTool(160);
    EXPECT_EQ(paint->timesLeft, 1);
    EXPECT_EQ(spread->timesLeft, 1);
}

// A temporary operation puts the current one aside once; restoring brings
// it back.
TEST_F(ToolSwitcherTest, TemporaryOperation)
{
    TOOL_SWITCHER switcher;
    STAND_IN_OP a(1), b(2), c(3);
    switcher.setCurrentOp(&a);
    switcher.setTemporaryOp(&a);
    EXPECT_EQ(switcher.viewSavedOp(), nullptr);
    switcher.setTemporaryOp(&b);
    switcher.setTemporaryOp(&c);  // without a restore in between
    EXPECT_EQ(switcher.viewSavedOp(), &b);
    switcher.restoreOp();
    EXPECT_EQ(switcher.viewCurrentOp(), &b);
    EXPECT_EQ(switcher.viewSavedOp(), nullptr);
    palette.panes.clear();
    STAND_IN_OP paint(39);
    switcher.setCurrentOp(&paint);
    switcher.setCurrentOp(&a);
    EXPECT_EQ(palette.panes, (std::vector<std::string>{"OptionPane_Paint", "OptionPane_Select"}));
}

// A temporary operation made current while none was goes again on
// restore: its owner deletes it then.
TEST_F(ToolSwitcherTest, ATemporaryOperationOverNoneGoesOnRestore)
{
    TOOL_SWITCHER switcher;
    STAND_IN_OP temporary(101), a(1);
    switcher.setCurrentOp(nullptr);
    switcher.restoreOp();
    EXPECT_EQ(switcher.viewCurrentOp(), nullptr);
    switcher.setTemporaryOp(&temporary);
    EXPECT_EQ(switcher.viewCurrentOp(), &temporary);
    switcher.restoreOp();
    EXPECT_EQ(switcher.viewCurrentOp(), nullptr);
    switcher.setCurrentOp(&a);
    switcher.restoreOp();
    EXPECT_EQ(switcher.viewCurrentOp(), &a) << "nothing temporary: nothing changes";
}

// Records what the further actions ask of the layers above.
class RECORDING_ACTIONS : public TOOL_ACTION_HOST {
public:
    BRED_OP *viewStrokeEffect(BRED_OP *) override { return effect; }
    void setStrokeEffect(BRED_OP *stroke_op, BRED_OP *effect_op, Boolean take) override
    {
        log.push_back("effect " + rowOf(stroke_op) + " <- " + rowOf(effect_op) + (take ? " taking settings" : ""));
    }
    void setTwirl(BRED_OP *twirl_op, float x, float y, float degrees) override
    {
        log.push_back("twirl " + rowOf(twirl_op) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(degrees));
    }
    void setPresetShape(BRED_OP *preset_op, PERS_OBJECT *shape) override
    {
        std::string name = "none";
        for (int32_t row = 1; row <= PROTOTYPE_ROW_COUNT; ++row)
            if (shape != nullptr && OP_PROTOTYPES::view(row) == shape)
                name = OP_PROTOTYPES::viewRow(row)->className;
        log.push_back("shape " + rowOf(preset_op) + " " + name);
    }
    void setOutlineMode(BRED_OP *, int32_t) override { log.push_back("outline"); }
    void fitZoomToWindow(BRED *) override { log.push_back("fit"); }
    void toggleLensSelection(BRED *) override { log.push_back("toggle"); }

    static std::string rowOf(BRED_OP *op)
    {
        for (int32_t row = 1; row <= PROTOTYPE_ROW_COUNT; ++row)
            if (op != nullptr && OP_PROTOTYPES::viewOp(row) == op)
                return std::to_string(row);
        return "?";
    }
    BRED_OP *effect = nullptr;
    std::vector<std::string> log;
};

// The further actions: the water and smudge strokes take their effect
// prototype with its own settings, the effect stroke a twirl (only while
// it has no effect) taking the stroke's settings, the preset-shape tools
// their shape by variant; the view actions wait for an editor.
TEST_F(ToolSwitcherTest, FurtherActionsOfTheTools)
{
    TOOL_SWITCHER switcher;
    RECORDING_ACTIONS actions;
    TOOL_ACTION_HOST::install(&actions);
    STAND_IN_OP existing(1);
    struct CASE {
        const char *name;
        int32_t code;
        int32_t ellipse;  // the ellipse variant, or -1 to leave it
        int32_t sides;    // the Rect tool's sides
        bool hasEffect;
        std::vector<std::string> log;
    } const cases[] = {
        {"water", 131, -1, 4, false, {"effect 89 <- 63"}},
        {"water again, with its extra action", 1131, -1, 4, false, {"effect 89 <- 63"}},
        {"smudge", 174, -1, 4, false, {"effect 90 <- 62"}},
        {"effect stroke without effect", 144, -1, 4, false,
         {"twirl 49 0.500000 0.500000 90.000000", "effect 88 <- 49 taking settings"}},
        {"effect stroke with an effect", 1144, -1, 4, true, {}},
        {"ellipse variant 1", 145, 1, 4, false, {"shape 94 CIRCLE"}},
        {"ellipse variant 0", 1145, 0, 4, false, {"shape 94 ELLIPSE"}},
        {"ellipse variant 2", 1145, 2, 4, false, {}},
        {"four sides", 166, -1, 4, false, {"shape 94 RECTANGLE"}},
        {"six sides", 1166, -1, 6, false, {"shape 94 REGULAR_POLYGON"}},
        {"grabber without an editor", 1159, -1, 4, false, {}},
        {"scale without a picture", 170, -1, 4, false, {}},
        {"select without a picture", 171, -1, 4, false, {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        actions.log.clear();
        actions.effect = c.hasEffect ? &existing : nullptr;
        if (c.ellipse >= 0)
            switcher.setEllipseVariant(c.ellipse);
        switcher.setPolygon(c.sides, FALSE, 0.5f);
        switcher.setTool(c.code);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << " " << errorMessage[errorLevel];
        EXPECT_EQ(actions.log, c.log);
    }
    TOOL_ACTION_HOST::install(nullptr);
}

} // namespace
