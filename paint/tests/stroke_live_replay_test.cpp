// Brush strokes drawn through the editor's own events (a press, drags, a
// release) with the paint tool: what the picture shows while the stroke is
// drawn must be what it shows after the stroke is undone, redone and the
// whole picture replayed, pixel for pixel.  Long strokes (beyond one batch
// of the walk's points), soft brushes at several spacings and opacities,
// and the dab count the spacing gives along a line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/freehand_str.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "paint/paint_op.h"
#include "paint/session_gi_op_host.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "paint/tests/paint_test_host.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "tools/redo_op.h"

namespace {

struct STROKE_CASE {
    const char *name;
    float brushSize;
    float softness;
    int32_t frequency; // 100 - spacing %
    float opacity;
    int32_t drags;
    float step;
    int32_t fade = 0;    // the Brushes panel's fade percent
    int32_t scatter = 0; // the paint tool's random spots percent
};

class LiveReplayStroke : public SessionFoldersTest {
protected:
    void open(int32_t width, int32_t height, int argc = 0, char **argv = nullptr)
    {
        registerPictureTestTypes();
        SESSION::setScratchFolder(dir.path("").c_str());
        session = std::make_unique<SESSION>(argc, argv);
        ASSERT_FALSE(errorPending());
        // Each picture a file of its own: a test may open several in turn.
        const std::string name = "stroke" + std::to_string(++opened) + ".tsy";
        TY_PATH path(dir.path(name).c_str());
        picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        picture->create(width, height, OTYPE_RGBA, 72.0f, &white);
        picture->flush();
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        session->setCurrentPicture(picture.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        whole = BBOX(0, 0, width - 1, height - 1);
        giHost.picture = picture.get();
        GRAPHIST_GI_OP_HOST::install(&giHost);
        switcher = session->viewToolSwitcher();
        ASSERT_NE(switcher, nullptr);
        before = switcher->viewCurrentOp();
    }
    void TearDown() override
    {
        close();
        SessionFoldersTest::TearDown();
    }
    void close()
    {
        resetErrorState();
        if (switcher != nullptr)
            switcher->setCurrentOp(before);
        op.reset();
        GRAPHIST_GI_OP_HOST::install(nullptr);
        stroke.reset();
        brush.reset();
        if (session != nullptr) {
            session->setCurrentBred(nullptr);
            session->setCurrentPicture(nullptr);
        }
        editor.reset();
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
        session.reset();
        switcher = nullptr;
        resetErrorState();
    }
    // The paint tool with a round brush of the size and softness.
    void takePaintTool(float size, float softness, int32_t frequency, float opacity, int32_t fade = 0,
                       int32_t scatter = 0)
    {
        brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
        brush->setNominalSize(size, size);
        brush->setSoftness(softness);
        giHost.fade = fade;
        stroke = std::make_unique<FREEHAND_STR>(FALSE);
        giHost.gc = stroke.get();
        giHost.brush = brush.get();
        giHost.frequency = frequency;
        paintHost.brushOpacity = opacity;
        paintHost.foreground.setRGB(0.1f, 0.3f, 0.8f);
        op = std::make_unique<PAINT_OP>(PAINT_OP::newArgs());
        op->setRandomSpots(scatter);
        switcher->setCurrentOp(op.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void drawStroke(const std::vector<FLOAT_POINT> &path)
    {
        DOWN_EVENT down(path[0], 0, 0);
        editor->handleEvent(down);
        for (size_t i = 1; i < path.size(); ++i) {
            DRAG_EVENT drag(path[i], 0, 0);
            editor->handleEvent(drag);
        }
        UP_EVENT up(path.back(), 0, 0);
        editor->handleEvent(up);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    }
    std::vector<uint8_t> shown()
    {
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        std::vector<uint8_t> out;
        if (store == nullptr)
            return out;
        char *pixels = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, whole, &pixels, TRUE, FALSE);
        if (pixels != nullptr) {
            const size_t n = size_t(whole.right + 1) * size_t(whole.bottom + 1) * 4;
            out.assign(reinterpret_cast<uint8_t *>(pixels), reinterpret_cast<uint8_t *>(pixels) + n);
        }
        PIX_STORE::deletePixelBuffer(pixels);
        return out;
    }
    // How much paint lies in the columns [x0, x1]: the sum of what the
    // pixels lost from white.
    int64_t paintIn(const std::vector<uint8_t> &pixels, int32_t x0, int32_t x1) const
    {
        int64_t sum = 0;
        const size_t width = size_t(whole.right + 1);
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const int32_t x = int32_t((i / 4) % width);
            if (x >= x0 && x <= x1)
                sum += 3 * 255 - pixels[i + 1] - pixels[i + 2] - pixels[i + 3];
        }
        return sum;
    }
    static int64_t painted(const std::vector<uint8_t> &pixels)
    {
        int64_t n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (pixels[i + 1] != 255 || pixels[i + 2] != 255 || pixels[i + 3] != 255)
                ++n;
        return n;
    }
    // Pixels that differ between two reads, and the largest difference.
    static int64_t differing(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int *largest)
    {
        int64_t n = 0;
        *largest = 0;
        if (a.size() != b.size())
            return -1;
        for (size_t i = 0; i < a.size(); i += 4) {
            bool differs = false;
            for (size_t c = 0; c < 4; ++c) {
                const int d = std::abs(int(a[i + c]) - int(b[i + c]));
                if (d != 0) {
                    differs = true;
                    *largest = std::max(*largest, d);
                }
            }
            n += differs ? 1 : 0;
        }
        return n;
    }
    // The stroke undone and redone, then the whole picture replayed from
    // its recorded operations: the pixels must be those shown live.
    void expectReplayedAsShown(const std::vector<uint8_t> &live, const char *name)
    {
        UNDO_OP undo;
        session->performOp(&undo);
        REDO_OP redo;
        session->performOp(&redo);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        int largest = 0;
        EXPECT_EQ(differing(live, shown(), &largest), 0) << name << " after a whole replay, by up to " << largest;
    }

    // The Undo command as the application gives it: undo while the
    // picture's store can, else redo.
    void undoCommand()
    {
        SM_FILE *store = picture->viewStore();
        ASSERT_NE(store, nullptr);
        if (store->canUndo()) {
            UNDO_OP undo;
            session->performOp(&undo);
        } else if (store->canRedo()) {
            REDO_OP redo;
            session->performOp(&redo);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    }
    void redo()
    {
        REDO_OP op;
        session->performOp(&op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    }

    paint_test::REPLAY_COMMIT_HOST giHost;
    paint_test::TEST_PAINT_HOST paintHost;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
    TOOL_SWITCHER *switcher = nullptr;
    BRED_OP *before = nullptr;
    std::unique_ptr<ELLIPSE_BRUSH> brush;
    std::unique_ptr<FREEHAND_STR> stroke;
    std::unique_ptr<PAINT_OP> op;
    BBOX whole;
    int opened = 0;
};

// A stroke of many drags: soft and hard, wide and close spacing, half and
// full opacity, one drag and many.
TEST_F(LiveReplayStroke, AStrokeReplaysAsItWasShownWhileDrawn)
{
    const STROKE_CASE cases[] = {
        {"soft 64, spacing 25 %, half opacity, 40 drags", 64.0f, 0.5f, 75, 0.5f, 40, 20.0f},
        {"soft 64, spacing 25 %, half opacity, one drag", 64.0f, 0.5f, 75, 0.5f, 1, 20.0f},
        {"hard 9, spacing 70 %, full opacity, 60 drags", 9.0f, 0.0f, 30, 1.0f, 60, 3.0f},
        {"soft 21, spacing 5 %, 30 % opacity, 80 close drags", 21.0f, 0.7f, 95, 0.3f, 80, 1.5f},
        // Across many tiles: the fade runs on along the whole stroke, and a
        // scattered dab lies in the same place in every tile it reaches.
        {"soft 40, fading 30 %, 120 drags", 40.0f, 0.5f, 75, 1.0f, 120, 6.0f, 30},
        {"hard 30, fading 35 %, spacing 60 %, 100 drags", 30.0f, 0.0f, 40, 0.8f, 100, 7.0f, 35},
        {"soft 140 (beyond one tile), scatter 40 %, 90 drags", 140.0f, 0.4f, 50, 0.7f, 90, 8.0f, 0, 40},
        {"hard 24, fading 30 %, scatter 60 %, 110 drags", 24.0f, 0.0f, 60, 0.9f, 110, 7.0f, 30, 60},
    };
    for (const STROKE_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        open(1000, 400);
        takePaintTool(c.brushSize, c.softness, c.frequency, c.opacity, c.fade, c.scatter);
        std::vector<FLOAT_POINT> path;
        for (int32_t i = 0; i <= c.drags; ++i)
            path.emplace_back(100.0f + float(i) * c.step, 200.0f + 30.0f * std::sin(float(i) * 0.2f));
        drawStroke(path);
        const std::vector<uint8_t> live = shown();
        ASSERT_GT(painted(live), 0);
        if (c.fade > 0) {
            // The stroke's last stretch holds far less paint than its first.
            const int32_t end = 100 + int32_t(float(c.drags) * c.step), quarter = (end - 100) / 4;
            EXPECT_LT(paintIn(live, end - quarter, end) * 2, paintIn(live, 100, 100 + quarter));
        }
        expectReplayedAsShown(live, c.name);
        close();
    }
}

// 5,000 drags: more points than one batch of the walk holds.
TEST_F(LiveReplayStroke, AStrokeOfFiveThousandPointsReplaysWhole)
{
    open(1200, 900);
    takePaintTool(15.0f, 0.0f, 75, 1.0f);
    std::vector<FLOAT_POINT> path;
    for (int32_t i = 0; i < 5000; ++i) {
        const int32_t row = i / 500, col = i % 500;
        path.emplace_back(100.0f + float(row % 2 == 0 ? col : 499 - col) * 2.0f, 50.0f + float(row) * 80.0f +
                                                                                       float(col % 7));
    }
    drawStroke(path);
    const std::vector<uint8_t> live = shown();
    ASSERT_GT(painted(live), 100000);
    expectReplayedAsShown(live, "5,000 points");
}

// Each stroke drawn with the pointer is a step of its own.  With one undo
// level (the default) the Undo command takes the last stroke off and, given
// again, puts it back; with more levels it goes back stroke by stroke to the
// picture as opened, and redo brings the strokes back in turn.
TEST_F(LiveReplayStroke, UndoTakesEachStrokeOffInTurn)
{
    enum STATE { BLANK, FIRST, BOTH };
    enum COMMAND { UNDO_COMMAND, REDO };
    struct STEP {
        COMMAND command;
        STATE expected;
    };
    struct UNDO_CASE {
        const char *name;
        int32_t levels;
        std::vector<STEP> steps;
    };
    const UNDO_CASE cases[] = {
        {"one undo level", 1, {{UNDO_COMMAND, FIRST}, {UNDO_COMMAND, BOTH}, {UNDO_COMMAND, FIRST}, {REDO, BOTH}}},
        {"three undo levels", 3, {{UNDO_COMMAND, FIRST}, {UNDO_COMMAND, BLANK}, {REDO, FIRST}, {REDO, BOTH}}},
    };
    const int32_t kept = SESSION::undoLevelCount;
    for (const UNDO_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        std::string count = std::to_string(c.levels);
        char program[] = "lensworks", option[] = "-u";
        char *argv[] = {program, option, count.data()};
        open(600, 300, 3, argv);
        std::vector<uint8_t> states[3];
        states[BLANK] = shown();
        takePaintTool(31.0f, 0.3f, 75, 0.8f);
        std::vector<FLOAT_POINT> across, down;
        for (int32_t i = 0; i <= 30; ++i) {
            across.emplace_back(60.0f + float(i) * 15.0f, 80.0f);
            down.emplace_back(300.0f, 30.0f + float(i) * 8.0f);
        }
        drawStroke(across);
        states[FIRST] = shown();
        drawStroke(down);
        states[BOTH] = shown();
        ASSERT_GT(painted(states[FIRST]), 0);
        ASSERT_GT(painted(states[BOTH]), painted(states[FIRST]));
        int n = 0;
        for (const STEP &step : c.steps) {
            SCOPED_TRACE(testing::Message() << "step " << ++n);
            if (step.command == UNDO_COMMAND)
                undoCommand();
            else
                redo();
            int largest = 0;
            EXPECT_EQ(differing(states[step.expected], shown(), &largest), 0) << "by up to " << largest;
        }
        close();
    }
    SESSION::undoLevelCount = kept;
}

// Straight segments and curves placed click by click with the paint tool,
// ended by a double click: a fading brush fades along the whole stroke as
// it is drawn and as it is replayed, and lays about as many pixels as the
// same stroke without the fade (the curve once kept counting its points
// from walk to walk, so that it faded out almost at once).
TEST_F(LiveReplayStroke, PlacedSegmentsAndCurvesFadeAlikeLiveAndOnReplay)
{
    enum KIND { SEGMENTS, CURVE };
    const struct {
        const char *name;
        KIND kind;
    } cases[] = {{"straight segments", SEGMENTS}, {"curve", CURVE}};
    const FLOAT_POINT clicks[] = {{100, 100}, {300, 150}, {500, 120}, {700, 300}, {850, 200}};
    for (const auto &c : cases) {
        int64_t plain = 0;
        for (const int32_t fade : {0, 30}) {
            SCOPED_TRACE(testing::Message() << c.name << ", fade " << fade);
            open(1000, 400);
            takePaintTool(30.0f, 0.3f, 60, 0.9f, fade);
            std::unique_ptr<GEOM_COMP> shape;
            if (c.kind == CURVE)
                shape = std::make_unique<CONTROLLED_CUR>(FALSE);
            else
                shape = std::make_unique<CONTROLLED_STR>(FALSE);
            giHost.gc = shape.get();
            op = std::make_unique<PAINT_OP>(PAINT_OP::newArgs());
            switcher->setCurrentOp(op.get());
            for (const FLOAT_POINT &p : clicks) {
                DOWN_EVENT down(p, 0, 0);
                editor->handleEvent(down);
                UP_EVENT up(p, 0, 0);
                editor->handleEvent(up);
            }
            MULTI_CLICK_EVENT twice(clicks[4], 0, 0);
            editor->handleEvent(twice);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
            const std::vector<uint8_t> live = shown();
            if (fade == 0)
                plain = painted(live);
            else
                EXPECT_GT(painted(live) * 2, plain);
            expectReplayedAsShown(live, c.name);
            op.reset();
            close();
        }
    }
}

}  // namespace
