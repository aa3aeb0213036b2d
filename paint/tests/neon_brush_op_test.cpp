// The neon brush: what a new op paints with, the glow and tube passes of a
// replay and the picture they land on, reduced brushes in fast mode, who
// owns the borrowed brushes and colours, copies, comparison and the stored
// record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "effects/tests/op_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "paint/brush_box.h"
#include "paint/neon_brush_op.h"
#include "paint/paint_op.h"
#include "paint/tests/gi_op_test_host.h"
#include "paint/tests/paint_test_host.h"
#include "picture/op_bases/rend_params.h"
#include "picture/tests/picture_render_fixture.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace paint_test {

namespace {

using render_test::PIXEL4;

class OPEN_NEON_OP : public NEON_BRUSH_OP {
public:
    OPEN_NEON_OP() : NEON_BRUSH_OP(NEON_BRUSH_OP::newArgs()) {}
    using NEON_BRUSH_OP::putGlowBrush;
    using NEON_BRUSH_OP::putGlowColor;
    using NEON_BRUSH_OP::putShape;
    using NEON_BRUSH_OP::putTubeBrush;
    using NEON_BRUSH_OP::putTubeColor;
};

ELLIPSE_BRUSH *hardBrush(float size)
{
    auto *brush = new ELLIPSE_BRUSH(ELLIPSE_BRUSH::newArgs());
    brush->setNominalSize(size, size);
    brush->setSoftness(0.0f);
    return brush;
}

RGB_COLOR *rgbColor(float r, float g, float b)
{
    auto *color = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    color->setRGB(r, g, b);
    return color;
}

// A recorded neon stroke across the middle of the picture: a 20-pixel red
// glow and a 6-pixel blue tube, both its own.
std::unique_ptr<OPEN_NEON_OP> recordedStroke(FREEHAND_STR *stroke)
{
    auto op = std::make_unique<OPEN_NEON_OP>();
    op->setRecorded(TRUE);
    op->putGlowBrush(hardBrush(20.0f), true);
    op->putTubeBrush(hardBrush(6.0f), true);
    op->putGlowColor(rgbColor(1.0f, 0.0f, 0.0f), true);
    op->putTubeColor(rgbColor(0.0f, 0.0f, 1.0f), true);
    op->putShape(stroke, false);
    op->setOpacity(1.0f);
    op->setSCPixelType(OTYPE_RGBA);
    const uint8_t replace[4] = {1, 0, 0, 0xFF};
    op->setReplaceBytes(replace);
    return op;
}

class NeonBrushOp : public render_test::RenderTest {
protected:
    void SetUp() override
    {
        render_test::RenderTest::SetUp();
        GRAPHIST_GI_OP_HOST::install(&gi);
        gi.picture = nullptr;
        deletedColors = 0;
    }
    void TearDown() override
    {
        GRAPHIST_GI_OP_HOST::install(nullptr);
        render_test::RenderTest::TearDown();
    }
    TEST_PAINT_HOST paint;
    TEST_GI_OP_HOST gi;
    const FLOAT_POINT line[2] = {FLOAT_POINT(10.0f, 32.0f), FLOAT_POINT(54.0f, 32.0f)};
    FREEHAND_STR stroke{FALSE, line, 2, FREEHAND_STR::newArgs()};
};

// The glow lies around the line, the tube on it, both on the picture that
// is replayed even while the session shows none or another one.
TEST_F(NeonBrushOp, AReplayPaintsGlowThenTubeOnTheReplayedPicture)
{
    for (int32_t zoom : {0, 2}) {
        SCOPED_TRACE(zoom);
        gi.zoom = zoom;
        auto op = recordedStroke(&stroke);
        const render_test::IMAGE before = image(target);
        op->replayOn(picture);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        const PIXEL4 red = {255, 255, 0, 0}, blue = {255, 0, 0, 255};
        EXPECT_EQ(pixel(target, 32, 32), blue);
        EXPECT_EQ(pixel(target, 32, 30), blue);
        EXPECT_EQ(pixel(target, 32, 26), red);
        EXPECT_EQ(pixel(target, 32, 38), red);
        EXPECT_EQ(pixel(target, 32, 2), before[size_t(2 * render_test::SIDE + 32)]);
        EXPECT_EQ(gi.progressSteps, 0);
        // The stored brushes are never reduced for the zoom.
        EXPECT_LE(op->viewGlowBrush()->viewZoomFactor(), 1);
        EXPECT_LE(op->viewTubeBrush()->viewZoomFactor(), 1);
        op->putShape(nullptr, false);
    }
}

TEST_F(NeonBrushOp, WithoutBothBrushesNothingIsPainted)
{
    auto op = recordedStroke(&stroke);
    op->putTubeBrush(nullptr, false);
    const render_test::IMAGE before = image(target);
    op->replayOn(picture);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_STREQ(errorWhere[errorLevel], "NEON_BRUSH_OP::_perform(  )");
    resetErrorState();
    EXPECT_EQ(gi.invalidBrushShown, 1);
    expectImage(before, [&](int32_t, int32_t, const PIXEL4 &was) { return same(was); });
    op->putShape(nullptr, false);
}

// A stroke borrows the session's colours and, when it has none, the brush
// box's brushes: none of them is deleted or changed by the op, while a
// recorded copy keeps its own objects and takes the session's values.
TEST_F(NeonBrushOp, BorrowedPartsAreNeverDeletedAndOwnOnesNeverLost)
{
    std::unique_ptr<ELLIPSE_BRUSH> glow(hardBrush(20.0f)), tube(hardBrush(6.0f));
    {
        OPEN_NEON_OP op;
        op.putGlowBrush(glow.get(), false);
        op.putTubeBrush(tube.get(), false);
        gi.gc = &stroke;
        op.acquireData();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(op.viewGlowColor(), &paint.background);
        EXPECT_EQ(op.viewTubeColor(), &paint.foreground);
        float opacity = 0.0f;
        op.viewOpacity(&opacity);
        EXPECT_EQ(opacity, paint.brushOpacity);
        ASSERT_NE(op.viewRendParams(), nullptr);
        EXPECT_EQ(op.viewRendParams()->interpreter, glow.get());
        EXPECT_EQ(op.viewRendParams()->source, &paint.background);
        EXPECT_TRUE(op.viewRendParams()->consistent_opacity);

        BRED_OP *made = nullptr;
        op.duplicate(nullptr, &made, nullptr);
        std::unique_ptr<BRED_OP> copy_owner(made);
        auto *copy = dynamic_cast<NEON_BRUSH_OP *>(made);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(op.isEquivalent(copy));
        EXPECT_NE(copy->viewGlowBrush(), glow.get());
        EXPECT_NE(copy->viewTubeColor(), &paint.foreground);
        COLOR *own_tube = copy->viewTubeColor();
        BRUSH *own_glow = copy->viewGlowBrush();
        // Acquired again, the copy keeps its own colour and brush.
        paint.foreground.setRGB(0.0f, 1.0f, 0.0f);
        copy->_acqData();
        copy->_releaseData();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(copy->viewTubeColor(), own_tube);
        EXPECT_EQ(copy->viewGlowBrush(), own_glow);
        EXPECT_TRUE(copy->viewTubeColor()->isEquivalent(&paint.foreground));
        op.releaseData();
        gi.gc = nullptr;
    }
    EXPECT_EQ(deletedColors, 0);
    float soft = -1.0f;
    glow->viewSoftness(&soft);
    EXPECT_EQ(soft, 0.0f);
}

TEST_F(NeonBrushOp, OneDifferingSelectorByteIsNotEquivalent)
{
    auto op = recordedStroke(&stroke);
    BRED_OP *made = nullptr;
    op->duplicate(nullptr, &made, nullptr);
    std::unique_ptr<BRED_OP> copy_owner(made);
    auto *copy = dynamic_cast<NEON_BRUSH_OP *>(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(op->isEquivalent(copy));
    for (int32_t i = 0; i < NEON_SELECTOR_BYTES; ++i) {
        SCOPED_TRACE(i);
        uint8_t selectors[NEON_SELECTOR_BYTES];
        float opacity = 0.0f, edge = 0.0f;
        COLOR *glow = nullptr, *tube = nullptr;
        copy->viewPaneSettings(&opacity, &edge, selectors, &glow, &tube);
        const uint8_t was = selectors[i];
        selectors[i] = uint8_t(was + 1);
        // Setting through the pane on a recorded copy without a brush box
        // keeps its brushes and changes only the selector.
        if (i < 3)
            copy->setGlowBrush(selectors[0], selectors[1], selectors[2]);
        else
            copy->setTubeBrush(selectors[3], selectors[4], selectors[5]);
        EXPECT_FALSE(op->isEquivalent(copy));
        selectors[i] = was;
        if (i < 3)
            copy->setGlowBrush(selectors[0], selectors[1], selectors[2]);
        else
            copy->setTubeBrush(selectors[3], selectors[4], selectors[5]);
        EXPECT_TRUE(op->isEquivalent(copy));
    }
    PAINT_OP paint_op(PAINT_OP::newArgs());
    EXPECT_FALSE(op->isEquivalent(&paint_op));
    EXPECT_FALSE(op->isEquivalent(nullptr));
    // A copy into another class of op writes nothing there.
    op->_copyTo(&paint_op);
    EXPECT_EQ(paint_op.viewPaintColor(), nullptr);
    op->putShape(nullptr, false);
}

TEST_F(NeonBrushOp, ScalingResizesBothBrushes)
{
    auto op = recordedStroke(&stroke);
    op->scale(2.0f, 2.0f, FLOAT_POINT(0.0f, 0.0f));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    float w = 0, h = 0;
    op->viewGlowBrush()->viewSize(&w, &h);
    EXPECT_FLOAT_EQ(w, 40.0f);
    op->viewTubeBrush()->viewSize(&w, &h);
    EXPECT_FLOAT_EQ(w, 12.0f);
    op->putShape(nullptr, false);
}

// In fast mode at a zoom of 2 or more the glow block paints through a
// reduced copy, which goes with the block; without both brushes a stroke
// does not start and lets go of what it took.
TEST_F(NeonBrushOp, AStrokeNeedsBothBrushesAndReducesThemInFastMode)
{
    const struct {
        const char *name;
        bool tube;
        int32_t zoom;
        bool copied;
    } cases[] = {{"plain", true, 0, false}, {"fast at 1", true, 1, false}, {"fast at 2", true, 2, true},
                 {"no tube brush", false, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        gi.invalidBrushShown = 0;
        gi.zoom = c.zoom;
        gi.picture = picture;
        gi.gc = &stroke;
        std::unique_ptr<ELLIPSE_BRUSH> glow(hardBrush(20.0f)), tube(hardBrush(6.0f));
        OPEN_NEON_OP op;
        op.putGlowBrush(glow.get(), false);
        if (c.tube) op.putTubeBrush(tube.get(), false);
        op.acquireData();
        if (!c.tube) {
            EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
            EXPECT_STREQ(errorWhere[errorLevel], "NEON_BRUSH_OP::_acqData( )");
            EXPECT_EQ(gi.invalidBrushShown, 1);
            resetErrorState();
            EXPECT_EQ(op.viewRendParams(), nullptr);
            GEOM_COMP *shape = &stroke;
            op.viewShape(&shape);
            EXPECT_EQ(shape, nullptr);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(op.viewRendParams(), nullptr);
        GEOM_INTERP *block_brush = op.viewRendParams()->interpreter;
        EXPECT_EQ(block_brush != glow.get(), c.copied);
        if (c.copied) {
            EXPECT_EQ(static_cast<BRUSH *>(block_brush)->viewZoomFactor(), c.zoom);
        }
        EXPECT_LE(glow->viewZoomFactor(), 1);
        op.releaseData();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(op.viewRendParams(), nullptr);
        EXPECT_EQ(gi.progressSteps, 0);
    }
    gi.gc = nullptr;
    gi.picture = nullptr;
}

// The box a stroke changes is what either brush covers along it; without
// a shape or a glow brush it is empty.
TEST_F(NeonBrushOp, TheRenderedBoxIsWhatEitherBrushCovers)
{
    auto op = recordedStroke(&stroke);
    BBOX box, glow_box, tube_box;
    int16_t code = 7;
    int32_t m1 = 7, m2 = 7;
    op->viewRenderedBBox(box, &code, &m1, &m2);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    op->viewGlowBrush()->setGeomComp(&stroke);
    op->viewGlowBrush()->viewOpBBox(glow_box);
    op->viewTubeBrush()->viewOpBBox(tube_box);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m1, 0);
    EXPECT_EQ(m2, 0);
    EXPECT_FALSE(glow_box.isEmpty());
    EXPECT_EQ(box, BBOX(std::min(glow_box.top, tube_box.top), std::min(glow_box.left, tube_box.left),
                        std::max(glow_box.right, tube_box.right), std::max(glow_box.bottom, tube_box.bottom)));
    EXPECT_LE(box.top, 32 - 8);
    EXPECT_GE(box.bottom, 32 + 8);
    op->putShape(nullptr, false);
    op->viewRenderedBBox(box, &code, &m1, &m2);
    EXPECT_TRUE(box.isEmpty());
}

TEST_F(NeonBrushOp, TheRecordReadsBackAndADamagedOneIsRefused)
{
    const struct {
        const char *name;
        int32_t slot;      // 1-based reference slot damaged, 0 for none
        bool toNull;       // emptied, else pointed at the op itself
        int32_t code;      // 0 when it reads back
    } cases[] = {{"as written", 0, false, 0},
                 {"glow brush slot holds an op", 5, false, ERR_DAMAGED_OBJECT},
                 {"tube colour slot holds an op", 8, false, ERR_DAMAGED_OBJECT},
                 {"no tube brush", 6, true, ERR_SILENT_ABORT}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        gi.invalidBrushShown = 0;
        MEM_PERS_FILE file;
        auto op = recordedStroke(&stroke);
        op->setGlowBrush(3, 1, 2);
        op->putShape(nullptr, false);
        file.storeObject(op.get());
        for (PERS_OBJECT *part : std::initializer_list<PERS_OBJECT *>{op->viewGlowBrush(), op->viewTubeBrush(),
                                                                       op->viewGlowColor(), op->viewTubeColor()})
            file.storeObject(part);
        const int32_t id = op->viewObjectId();
        op.release();
        file.unloadObjects();
        auto &stored = file.entities[id];
        ASSERT_EQ(stored.size, NEON_BRUSH_OP_BODY_BYTES - 4);
        ASSERT_EQ(stored.refs.size(), size_t(NEON_BRUSH_OP_REF_SLOTS));
        const unsigned char *sel = stored.data.data() + NEON_SELECTOR_OFFSET - 4;
        EXPECT_EQ((std::vector<int>(sel, sel + 6)), (std::vector<int>{3, 1, 2, 5, 0, 2}));
        if (c.slot != 0) stored.refs[size_t(c.slot - 1)] = c.toNull ? 0 : id;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.code != 0) {
            EXPECT_EQ(errorCode[errorLevel], c.code);
            EXPECT_EQ(gi.invalidBrushShown, c.code == ERR_SILENT_ABORT ? 1 : 0);
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<NEON_BRUSH_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->viewGlowBrush(), nullptr);
        ASSERT_NE(back->viewTubeColor(), nullptr);
        float r = -1, g = -1, b = -1;
        back->viewTubeColor()->viewRGB(&r, &g, &b);
        EXPECT_EQ(b, 1.0f);
        EXPECT_TRUE(back->isRecorded());
    }
}

// A new op takes its brushes from the brush box: a 54-pixel, fully soft
// glow and a 13-pixel, half-soft tube.
class NeonBrushBox : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        session = std::make_unique<SESSION>();
        // The process-wide box goes back to its spacing afterwards.
        CBrushBox::instance().viewCurrentLevel(&spacing);
        CBrushBox::instance().initialize(0, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GRAPHIST_GI_OP_HOST::install(&gi);
        gi.picture = nullptr;
    }
    void TearDown() override
    {
        GRAPHIST_GI_OP_HOST::install(nullptr);
        CBrushBox::instance().forgetBrushes();
        CBrushBox::instance().setCurrentLevel(spacing);
        session.reset();
        SessionFoldersTest::TearDown();
    }
    std::unique_ptr<SESSION> session;
    int32_t spacing = 0;
    TEST_PAINT_HOST paint;
    TEST_GI_OP_HOST gi;
};

TEST_F(NeonBrushBox, ANewOpGlowsWideAndSoftInTheBackgroundColour)
{
    OPEN_NEON_OP op;
    float opacity = 0.0f;
    op.viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.25f);
    op.viewUserOpacity(&opacity);
    EXPECT_EQ(opacity, 0.25f);
    const FLOAT_POINT line[2] = {FLOAT_POINT(10.0f, 32.0f), FLOAT_POINT(54.0f, 32.0f)};
    FREEHAND_STR stroke(FALSE, line, 2, FREEHAND_STR::newArgs());
    gi.gc = &stroke;
    op.acquireData();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    const struct {
        BRUSH *brush;
        float size, softness;
    } cases[] = {{op.viewGlowBrush(), 54.0f, 1.0f}, {op.viewTubeBrush(), 13.0f, 0.5f}};
    for (const auto &c : cases) {
        ASSERT_NE(c.brush, nullptr);
        EXPECT_EQ(c.brush->viewBaseSize(), c.size);
        float soft = -1.0f;
        c.brush->viewSoftness(&soft);
        EXPECT_EQ(soft, c.softness);
    }
    EXPECT_EQ(op.viewGlowColor(), &paint.background);
    EXPECT_EQ(op.viewTubeColor(), &paint.foreground);
    BRUSH *entry = nullptr;
    CBrushBox::instance().viewBrushAt(11, 0, 4, &entry);
    EXPECT_EQ(op.viewGlowBrush(), entry);
    // Choosing the same position again keeps the brush; another one takes
    // the box's entry, borrowed by a prototype.
    op.setGlowBrush(11, 0, 4);
    EXPECT_EQ(op.viewGlowBrush(), entry);
    op.setTubeBrush(4, 0, 2);
    CBrushBox::instance().viewBrushAt(4, 0, 2, &entry);
    EXPECT_EQ(op.viewTubeBrush(), entry);
    op.releaseData();
    gi.gc = nullptr;
}

}  // namespace

namespace {

// The pane's colour goes into the op's own colour object as a value: the
// object given stays the caller's, and the other colour is left alone.
TEST_F(NeonBrushOp, APaneColourIsTakenByValueIntoOneColour)
{
    const struct {
        const char *name;
        Boolean tube;
        bool given;
        float glow[3], tube_rgb[3];
    } cases[] = {
        {"the tube takes it", TRUE, true, {1, 0, 0}, {0, 0.5f, 0.25f}},
        {"the glow takes it", FALSE, true, {0, 0.5f, 0.25f}, {0, 0, 1}},
        {"no colour changes nothing", TRUE, false, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto op = recordedStroke(&stroke);
        COLOR *glow = op->viewGlowColor(), *tube = op->viewTubeColor();
        std::unique_ptr<RGB_COLOR> pane(rgbColor(0.0f, 0.5f, 0.25f));
        op->setPaneColor(c.given ? pane.get() : nullptr, c.tube);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op->viewGlowColor(), glow);
        EXPECT_EQ(op->viewTubeColor(), tube);
        float r = -1, g = -1, b = -1;
        glow->viewRGB(&r, &g, &b);
        EXPECT_EQ((std::vector<float>{r, g, b}), (std::vector<float>(c.glow, c.glow + 3)));
        tube->viewRGB(&r, &g, &b);
        EXPECT_EQ((std::vector<float>{r, g, b}), (std::vector<float>(c.tube_rgb, c.tube_rgb + 3)));
        op->putShape(nullptr, false);
    }
    // An op with no colours of its own takes nothing.
    OPEN_NEON_OP bare;
    std::unique_ptr<RGB_COLOR> pane(rgbColor(0.0f, 0.5f, 0.25f));
    bare.setPaneColor(pane.get(), TRUE);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(bare.viewTubeColor(), nullptr);
}

// Between two key frames the glow and tube colours move a fraction of the
// way; a colour that agrees in both frames stays as it is.
TEST_F(NeonBrushOp, KeyFramesInterpolateTheColours)
{
    const struct {
        const char *name;
        float toGlow[3];
        float wantGlow[3];
    } cases[] = {
        {"the glow colour changes", {0, 0, 1}, {0.75f, 0, 0.25f}},
        {"the frames agree", {1, 0, 0}, {1, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEMP_DIR frames;
        OPEN_NEON_OP *from = recordedStroke(nullptr).release();
        OPEN_NEON_OP *to = recordedStroke(nullptr).release();
        to->viewGlowColor()->setRGB(c.toGlow[0], c.toGlow[1], c.toGlow[2]);
        inKeyFrameFiles(frames, from, to, [&](NUMBERED_PERS_FILE &a, NUMBERED_PERS_FILE &b) {
            const Boolean changed = from->interpolate(&a, &b, 0.25f);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            if (c.wantGlow[2] != 0.0f) {
                EXPECT_TRUE(changed);
            }
            float r = -1, g = -1, bl = -1;
            from->viewGlowColor()->viewRGB(&r, &g, &bl);
            EXPECT_NEAR(r, c.wantGlow[0], 1e-4);
            EXPECT_NEAR(g, c.wantGlow[1], 1e-4);
            EXPECT_NEAR(bl, c.wantGlow[2], 1e-4);
            from->viewTubeColor()->viewRGB(&r, &g, &bl);
            EXPECT_EQ((std::vector<float>{r, g, bl}), (std::vector<float>{0, 0, 1}));
        });
    }
}

} // namespace

}  // namespace paint_test
