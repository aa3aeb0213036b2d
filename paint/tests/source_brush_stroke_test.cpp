// Clone and reveal strokes drawn through the editor's own events with a
// round brush, as the tools draw them: where the stroke may paint (its limit
// box, nothing beyond it however wide the brush), which pixels a reveal
// uncovers (the picture's own, not what operations made of them) and the
// colour the reveal paints with; each while drawn and in what the stroke
// keeps for a replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/cross_hair.h"
#include "geometry/freehand_str.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "paint/clone_op.h"
#include "paint/paint_op.h"
#include "paint/reveal_op.h"
#include "paint/tests/brush_source_session.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "paint/tests/paint_test_host.h"
#include "picture/op_bases/rend_params.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "tools/redo_op.h"

namespace {

// Every pixel names its position (and its picture by its blue), so that a
// painted pixel shows where it was taken from.
uint32_t namedPixel(int32_t x, int32_t y, uint8_t blue)
{
    return 0xFF000000u | (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | blue;
}

void fillNamed(PIX_STORE *store, int32_t w, int32_t h, uint8_t blue)
{
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = namedPixel(x, y, blue);
            const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
            for (int k = 0; k < 4; ++k) pixels[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
        }
    store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, w - 1, h - 1), -2);
}

// A picture's working store read whole: (alpha, red, green, blue) a pixel.
struct SHOWN {
    int32_t width = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class SourceBrushStroke : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        registerPictureTestTypes();
        SESSION::setScratchFolder(dir.path("").c_str());
        session = std::make_unique<SESSION>(0, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GRAPHIST_GI_OP_HOST::install(&giHost);
        switcher = session->viewToolSwitcher();
        ASSERT_NE(switcher, nullptr);
        before = switcher->viewCurrentOp();
    }
    void TearDown() override
    {
        closeAll();
        GRAPHIST_GI_OP_HOST::install(nullptr);
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }
    // The tool put back, the sources forgotten and every picture closed:
    // the session as a case found it.
    void closeAll()
    {
        resetErrorState();
        if (session == nullptr || switcher == nullptr) return;
        switcher->setCurrentOp(before);
        paint_test::forgetBrushSources(session.get(), pictures);
        ops.clear();
        giHost.picture = nullptr;
        giHost.gc = nullptr;
        giHost.brush = nullptr;
        session->setCurrentBred(nullptr);
        session->setCurrentPicture(nullptr);
        editors.clear();
        for (auto &p : pictures) {
            p->flush();
            p->forceClose();
        }
        pictures.clear();
        stroke.reset();
        brush.reset();
        resetErrorState();
    }
    // A new picture whose own pixels, and its working store, name their
    // positions; with an editor showing it.
    PICTURE *namedPicture(int32_t w, int32_t h, uint8_t blue)
    {
        const std::string name = "picture" + std::to_string(++made) + ".tsy";
        TY_PATH path(dir.path(name).c_str());
        auto picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        picture->create(uint32_t(w), uint32_t(h), OTYPE_RGBA, 72.0f, &white);
        PIX_STORE *store = nullptr;
        picture->viewCurrPixStore(&store);
        if (store != nullptr) fillNamed(store, w, h, blue);
        picture->viewSrcPixStore(&store);
        if (store != nullptr) fillNamed(store, w, h, blue);
        picture->flush();
        editors.push_back(std::make_unique<BRED>(picture.get()));
        pictures.push_back(std::move(picture));
        return pictures.back().get();
    }
    BRED *editorOf(PICTURE *picture)
    {
        for (auto &e : editors)
            if (e->viewPicture() == picture) return e.get();
        return nullptr;
    }
    // The op becomes the current tool, painting through a hard round brush
    // in the picture.
    template <class OP>
    OP *takeTool(PICTURE *picture, float size)
    {
        session->setCurrentBred(editorOf(picture));
        session->setCurrentPicture(picture);
        giHost.picture = picture;
        brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
        brush->setNominalSize(size, size);
        brush->setSoftness(0.0f);
        stroke = std::make_unique<FREEHAND_STR>(FALSE);
        giHost.gc = stroke.get();
        giHost.brush = brush.get();
        giHost.frequency = 75;
        paintHost.brushOpacity = 1.0f;
        auto op = std::make_unique<OP>(OP::newArgs());
        OP *raw = op.get();
        ops.push_back(std::move(op));
        switcher->setCurrentOp(raw);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return raw;
    }
    void defineClone(const LONG_POINT &point, PICTURE *picture)
    {
        session->setCloneDefined(TRUE);
        session->setCloneSource(point, picture, editorOf(picture));
        session->viewCrossHair()->centreAt(point);
    }
    void defineReveal(const LONG_POINT &source_point, PICTURE *source, const LONG_POINT &target_point, PICTURE *target)
    {
        paint_test::defineRevealIn(session.get(), source_point, source, target_point, target);
    }
    // A press, the drags and a release along the points; `between` runs
    // after the first drag, while the stroke is still being drawn.
    void drawStroke(PICTURE *picture, const std::vector<FLOAT_POINT> &path, const std::function<void()> &between = {})
    {
        BRED *editor = editorOf(picture);
        DOWN_EVENT down(path[0], 0, 0);
        editor->handleEvent(down);
        for (size_t i = 1; i < path.size(); ++i) {
            DRAG_EVENT drag(path[i], 0, 0);
            editor->handleEvent(drag);
            if (i == 1 && between) between();
        }
        UP_EVENT up(path.back(), 0, 0);
        editor->handleEvent(up);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    }
    static std::vector<FLOAT_POINT> line(float x0, float y0, float x1, int32_t steps)
    {
        std::vector<FLOAT_POINT> path;
        for (int32_t i = 0; i <= steps; ++i) path.emplace_back(x0 + (x1 - x0) * float(i) / float(steps), y0);
        return path;
    }
    static SHOWN shown(PICTURE *picture)
    {
        SHOWN out;
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        BBOX whole;
        if (store != nullptr) store->viewBBox(whole);
        if (store == nullptr || whole.isEmpty()) return out;
        out.width = whole.right + 1;
        char *bytes = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, whole, &bytes, TRUE, FALSE);
        if (bytes == nullptr) return out;
        const auto *p = reinterpret_cast<const uint8_t *>(bytes);
        const size_t n = size_t(out.width) * size_t(whole.bottom + 1);
        out.pixels.resize(n);
        for (size_t i = 0; i < n; ++i)
            out.pixels[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
                            p[4 * i + 3];
        PIX_STORE::deletePixelBuffer(bytes);
        return out;
    }
    // What the op keeps of the stroke for target pixel (x, y): its raster of
    // the stroke's box, which is stored and which a replay paints from.
    static uint32_t keptPixel(RASTER_OP *op, int32_t x, int32_t y)
    {
        PIX_STORE *raster = op->viewRaster();
        BBOX box;
        op->viewRasterBBox(box);
        uint8_t p[4] = {};
        if (raster != nullptr)
            raster->fillPixelBuffer(OTYPE_RGBA, BBOX(y - box.top, x - box.left, x - box.left, y - box.top),
                                    reinterpret_cast<char *>(p), TRUE);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    // The last stroke undone and redone, then the whole picture replayed
    // from its recorded operations.
    void replayWhole(PICTURE *picture)
    {
        UNDO_OP undo;
        session->performOp(&undo);
        REDO_OP redo;
        session->performOp(&redo);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    }

    paint_test::REPLAY_COMMIT_HOST giHost;
    paint_test::TEST_PAINT_HOST paintHost;
    std::unique_ptr<SESSION> session;
    std::vector<std::unique_ptr<PICTURE>> pictures;
    std::vector<std::unique_ptr<BRED>> editors;
    std::vector<std::unique_ptr<BRED_OP>> ops;
    TOOL_SWITCHER *switcher = nullptr;
    BRED_OP *before = nullptr;
    std::unique_ptr<ELLIPSE_BRUSH> brush;
    std::unique_ptr<FREEHAND_STR> stroke;
    int made = 0;
};

constexpr uint8_t TARGET_BLUE = 40;
constexpr uint8_t SOURCE_BLUE = 190;

// A brush wider than the distance from the first point to the edge of the
// limit box: the stroke shows the source inside the box and leaves every
// pixel outside it as it was, while drawn and when replayed.
TEST_F(SourceBrushStroke, NothingOutsideTheLimitBoxIsPaintedLiveOrReplayed)
{
    const struct {
        const char *name;
        bool reveal;
        LONG_POINT sourcePoint, targetPoint; // the clone's first point is the target point
        float toX;
        BBOX limit;
        LONG_POINT inside; // a target pixel the first dab covers
    } cases[] = {
        {"a clone from near the picture's corner", false, {5, 5}, {100, 60}, 130.0f, BBOX(55, 95, 159, 119), {97, 57}},
        {"a reveal of a small picture", true, {0, 0}, {20, 20}, 50.0f, BBOX(20, 20, 59, 49), {22, 22}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PICTURE *target = namedPicture(160, 120, TARGET_BLUE);
        PICTURE *source = c.reveal ? namedPicture(40, 30, SOURCE_BLUE) : target;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const uint8_t source_blue = c.reveal ? SOURCE_BLUE : TARGET_BLUE;
        RASTER_OP *op = nullptr;
        if (c.reveal) {
            defineReveal(c.sourcePoint, source, c.targetPoint, target);
            op = takeTool<REVEAL_OP>(target, 18.0f);
        } else {
            defineClone(c.sourcePoint, source);
            op = takeTool<CLONE_OP>(target, 18.0f);
        }
        const LONG_POINT d(c.targetPoint.x - c.sourcePoint.x, c.targetPoint.y - c.sourcePoint.y);
        const LONG_POINT first = c.reveal ? LONG_POINT(c.inside.x + 4, c.inside.y + 4) : c.targetPoint;
        drawStroke(target, line(float(first.x), float(first.y), c.toX, 10), [&] {
            BBOX limit;
            op->viewLimitBBox(limit);
            EXPECT_EQ(limit, c.limit);
        });
        const SHOWN live = shown(target);
        ASSERT_EQ(live.width, 160);
        EXPECT_EQ(live.at(c.inside.x, c.inside.y), namedPixel(c.inside.x - d.x, c.inside.y - d.y, source_blue));
        const auto expectOutsideUntouched = [&](const SHOWN &pixels, const char *when) {
            int64_t changed = 0;
            for (int32_t y = 0; y < 120; ++y)
                for (int32_t x = 0; x < 160; ++x) {
                    const bool outside = x < c.limit.left || x > c.limit.right || y < c.limit.top || y > c.limit.bottom;
                    if (outside && pixels.at(x, y) != namedPixel(x, y, TARGET_BLUE)) ++changed;
                }
            EXPECT_EQ(changed, 0) << "pixels painted outside the limit box " << when;
        };
        expectOutsideUntouched(live, "while drawn");
        // What the op keeps for the pixels outside the box paints nothing.
        ASSERT_NE(op->viewRaster(), nullptr);
        BBOX kept;
        op->viewRasterBBox(kept);
        int64_t opaque = 0;
        for (int32_t y = std::max(kept.top, 0); y <= std::min(kept.bottom, 119); ++y)
            for (int32_t x = std::max(kept.left, 0); x <= std::min(kept.right, 159); ++x) {
                const bool outside = x < c.limit.left || x > c.limit.right || y < c.limit.top || y > c.limit.bottom;
                if (outside && (keptPixel(op, x, y) >> 24) != 0) ++opaque;
            }
        EXPECT_EQ(opaque, 0) << "kept pixels outside the limit box that a replay would paint";
        replayWhole(target);
        expectOutsideUntouched(shown(target), "when replayed");
        closeAll();
    }
}

// A picture with a line painted over it: a reveal of the picture itself
// uncovers its own pixels there, not the paint, whether it samples the
// line from elsewhere or lies over it; the stroke keeps those pixels.
TEST_F(SourceBrushStroke, ARevealUncoversThePicturesOwnPixelsNotWhatWasPaintedOverThem)
{
    const struct {
        const char *name;
        LONG_POINT d;    // the reveal's offset
        int32_t strokeY; // the reveal stroke's row
    } cases[] = {
        {"sampling the painted line from 50 rows below", {0, 50}, 100},
        {"over the painted line itself", {0, 0}, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PICTURE *picture = namedPicture(200, 150, TARGET_BLUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        paintHost.foreground.setRGB(0.0f, 0.0f, 0.0f);
        takeTool<PAINT_OP>(picture, 12.0f);
        drawStroke(picture, line(30.0f, 50.0f, 170.0f, 14));
        ASSERT_EQ(shown(picture).at(120, 50), 0xFF000000u);

        defineReveal(LONG_POINT(100, 50), picture, LONG_POINT(100 + c.d.x, 50 + c.d.y), picture);
        REVEAL_OP *op = takeTool<REVEAL_OP>(picture, 12.0f);
        drawStroke(picture, line(90.0f, float(c.strokeY), 160.0f, 7));
        const SHOWN live = shown(picture);
        ASSERT_EQ(live.width, 200);
        ASSERT_NE(op->viewRaster(), nullptr);
        for (const int32_t x : {100, 120, 150}) {
            SCOPED_TRACE(x);
            const uint32_t own = namedPixel(x - c.d.x, c.strokeY - c.d.y, TARGET_BLUE);
            EXPECT_EQ(live.at(x, c.strokeY), own) << "while drawn";
            EXPECT_EQ(keptPixel(op, x, c.strokeY), own) << "kept for a replay";
        }
        closeAll();
    }
}

// The reveal paints with the session's foreground colour, and the record
// its paint is drawn from holds that very colour for the whole stroke.
TEST_F(SourceBrushStroke, ARevealStrokeKeepsTheForegroundItPaintsWith)
{
    PICTURE *target = namedPicture(96, 64, TARGET_BLUE);
    PICTURE *source = namedPicture(96, 64, SOURCE_BLUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    RGB_COLOR green(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    green.setRGB(0.2f, 0.6f, 0.4f);
    session->setForegroundColor(&green);
    defineReveal(LONG_POINT(0, 0), source, LONG_POINT(0, 0), target);
    REVEAL_OP *op = takeTool<REVEAL_OP>(target, 18.0f);
    bool checked = false;
    drawStroke(target, line(20.0f, 30.0f, 70.0f, 10), [&] {
        const Rend_Params *record = op->viewRenderData();
        ASSERT_NE(record, nullptr);
        ASSERT_NE(op->viewColor(), nullptr);
        EXPECT_EQ(record->secondary, op->viewColor());
        float r = 0, g = 0, b = 0;
        op->viewColor()->viewRGB(&r, &g, &b);
        EXPECT_FLOAT_EQ(r, 0.2f);
        EXPECT_FLOAT_EQ(g, 0.6f);
        EXPECT_FLOAT_EQ(b, 0.4f);
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(shown(target).at(40, 30), namedPixel(40, 30, SOURCE_BLUE));
}

} // namespace
