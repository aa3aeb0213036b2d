// An editor shows its picture's region mask, reveal overlay and second
// overlay as canvas layers, hidden until switched on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/render_layers/region_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/shape_set_conversions.h"
#include "kernels/routine_matrices.h"
#include "pixels/color.h"
#include "platform/display_surface.h"
#include "shapesets/shape_set_cal.h"

namespace {

class BredLayersTest : public SessionFoldersTest {
protected:
    void make(PICTURE &picture, uint32_t w, uint32_t h, float r, float g, float b)
    {
        RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        colour.setRGB(r, g, b);
        picture.create(w, h, OTYPE_RGBA, 72.0f, &colour);
    }
};

constexpr int32_t W = 64, H = 48;
const uint8_t RED[4] = {255, 255, 0, 0};

// The first pixel of the window that breaks the rule: inside the box the
// picture's red is covered by something else, outside it shows plain red.
// Empty when none.
std::string coveredOnlyIn(OFFSCREEN_SURFACE &surface, const BBOX &box)
{
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t *p = surface.pixels() + (std::size_t(y) * W + x) * 4;
            const bool inside = y >= box.top && y <= box.bottom && x >= box.left && x <= box.right;
            if (inside == (std::memcmp(p, RED, 4) == 0))
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return "";
}

const BBOX NOWHERE(0, 0, -1, -1);
const BBOX EVERYWHERE(0, 0, W - 1, H - 1);

TEST_F(BredLayersTest, OverlaysShowOnlyWhileSwitchedOn)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    TY_PATH path(dir.path("shown.tsy").c_str()), other_path(dir.path("other.tsy").c_str());
    PICTURE picture(&path), other(&other_path);
    make(picture, W, H, 1, 0, 0);
    make(other, 16, 12, 0, 0, 1);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        OFFSCREEN_SURFACE surface(W, H);
        BRED editor(&picture, &surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(editor.viewCanvas()->viewZoomLevel(), 0);
        ASSERT_NE(editor.viewMaskLayer(), nullptr);
        ASSERT_NE(editor.viewRevealLayer(), nullptr);
        ASSERT_NE(editor.viewOverlayLayer(), nullptr);
        EXPECT_FALSE(editor.isMaskLayerShown() || editor.isRevealLayerShown() || editor.isOverlayLayerShown());
        EXPECT_EQ(coveredOnlyIn(surface, NOWHERE), "");

        // The reveal overlay and the second overlay each cover the other
        // picture's box while shown, and nothing once hidden.
        struct CASE {
            const char *name;
            OVERLAY_LAYER *overlay;
            void (BRED::*show)();
            void (BRED::*hide)();
            Boolean (BRED::*shown)() const;
            LONG_POINT at;
        } const cases[] = {
            {"reveal", picture.viewRevealLayer(), &BRED::showRevealLayer, &BRED::hideRevealLayer,
             &BRED::isRevealLayerShown, LONG_POINT(8, 6)},
            {"overlay", picture.viewOverlayLayer(), &BRED::showOverlayLayer, &BRED::hideOverlayLayer,
             &BRED::isOverlayLayerShown, LONG_POINT(30, 20)},
        };
        for (const CASE &c : cases) {
            SCOPED_TRACE(c.name);
            c.overlay->setOverlayPicture(&other, c.at);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(coveredOnlyIn(surface, NOWHERE), "") << "hidden overlays draw nothing";
            (editor.*c.show)();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_TRUE((editor.*c.shown)());
            EXPECT_EQ(coveredOnlyIn(surface, BBOX(c.at.y, c.at.x, c.at.x + 15, c.at.y + 11)), "");
            (editor.*c.hide)();
            EXPECT_FALSE((editor.*c.shown)());
            EXPECT_EQ(coveredOnlyIn(surface, NOWHERE), "");
            c.overlay->releaseOverlayPicture();
        }

        // The session's reveal switch shows the same layer.
        picture.viewRevealLayer()->setOverlayPicture(&other, LONG_POINT(0, 0));
        editor.showRevealOverlay(true);
        EXPECT_TRUE(editor.isRevealLayerShown());
        EXPECT_EQ(coveredOnlyIn(surface, BBOX(0, 0, 15, 11)), "");
        editor.showRevealOverlay(false);
        EXPECT_FALSE(editor.isRevealLayerShown());
        picture.viewRevealLayer()->releaseOverlayPicture();

        // The mask overlay tints the picture's regions.
        RECTANGLE square(LONG_POINT(20, 10), LONG_POINT(36, 26), RECTANGLE::newArgs());
        SHAPE_SET_CAL set(&square);
        makeIntoALens(set, &picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(coveredOnlyIn(surface, NOWHERE), "");
        editor.showMaskLayer();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(editor.isMaskLayerShown());
        // Every pixel well inside the square is tinted and every one
        // outside it plain; the anti-aliased edge may be either.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint8_t *p = surface.pixels() + (std::size_t(y) * W + x) * 4;
                const bool outside = x < 19 || x > 37 || y < 9 || y > 27;
                const bool inside = x > 20 && x < 35 && y > 10 && y < 25;
                if (outside) {
                    ASSERT_EQ(std::memcmp(p, RED, 4), 0) << x << "," << y;
                }
                if (inside) {
                    ASSERT_NE(std::memcmp(p, RED, 4), 0) << x << "," << y;
                }
            }
        editor.hideMaskLayer();
        EXPECT_EQ(coveredOnlyIn(surface, NOWHERE), "");
    }
    picture.commit();
    other.close(TRUE);
    picture.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// The window's pixels, and the first of them where two copies differ
// (empty when none).
std::vector<uint8_t> shownPixels(OFFSCREEN_SURFACE &surface)
{
    return std::vector<uint8_t>(surface.pixels(), surface.pixels() + std::size_t(W) * H * 4);
}

std::string firstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 4) != 0)
            return "pixel (" + std::to_string(i / 4 % W) + "," + std::to_string(i / 4 / W) + ")";
    return "";
}

// A region that changes under the shown mask overlay (moved, scaled, moved
// back as Undo does, alone or beside another lens, which redraws only the
// damage) leaves the window as switching the overlay off and on shows it:
// its old place plain and its new place tinted once.
TEST_F(BredLayersTest, TheMaskOverlayFollowsAChangedRegionAsAFreshShowingDraws)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    const auto move = [](REGION *region, float dx, float dy) { region->moveWithOutline(FLOAT_POINT(dx, dy)); };
    struct CASE {
        const char *name;
        int lenses;
        // Each step is one change told to the region layer.
        std::vector<std::function<void(REGION *)>> steps;
        // Picture points plain after the steps, and tinted.
        LONG_POINT plain, tinted;
    } const cases[] = {
        {"moved", 1, {[&](REGION *r) { move(r, 16, 8); }}, LONG_POINT(20, 14), LONG_POINT(40, 30)},
        {"moved beside another lens", 2, {[&](REGION *r) { move(r, 16, 8); }}, LONG_POINT(20, 14),
         LONG_POINT(40, 30)},
        {"scaled", 1,
         {[](REGION *r) { r->scaleWithOutline(0.5f, 0.5f, FLOAT_POINT(16.0f, 12.0f), nullptr); }},
         LONG_POINT(26, 22), LONG_POINT(18, 14)},
        {"moved and moved back", 1,
         {[&](REGION *r) { move(r, 16, 8); }, [&](REGION *r) { move(r, -16, -8); }},
         LONG_POINT(40, 30), LONG_POINT(20, 14)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path(dir.path(std::string(c.name) + ".tsy").c_str());
        PICTURE picture(&path);
        make(picture, W, H, 0, 0, 1);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        {
            OFFSCREEN_SURFACE surface(W, H);
            BRED editor(&picture, &surface);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const std::vector<uint8_t> bare = shownPixels(surface);
            RECTANGLE square(LONG_POINT(16, 12), LONG_POINT(28, 24), RECTANGLE::newArgs());
            RECTANGLE other(LONG_POINT(48, 30), LONG_POINT(60, 42), RECTANGLE::newArgs());
            for (RECTANGLE *shape : {&square, &other}) {
                if (shape == &other && c.lenses < 2)
                    break;
                SHAPE_SET_CAL set(shape);
                makeIntoALens(set, &picture);
            }
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            REGION *region = nullptr;
            Boolean found = FALSE;
            picture.viewRegionLayer()->viewRegionList()->viewFirst(&region, &found);
            ASSERT_NE(region, nullptr);
            editor.showMaskLayer();
            for (const auto &step : c.steps) {
                step(region);
                picture.viewRegionLayer()->noteRegionChanged(region, TRUE);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            }
            const std::vector<uint8_t> followed = shownPixels(surface);
            editor.hideMaskLayer();
            editor.showMaskLayer();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const std::vector<uint8_t> fresh = shownPixels(surface);
            EXPECT_EQ(firstDifference(followed, fresh), "");
            const std::size_t plain = (std::size_t(c.plain.y) * W + c.plain.x) * 4;
            const std::size_t tinted = (std::size_t(c.tinted.y) * W + c.tinted.x) * 4;
            EXPECT_EQ(std::memcmp(&fresh[plain], &bare[plain], 4), 0) << "the old place is plain";
            EXPECT_NE(std::memcmp(&fresh[tinted], &bare[tinted], 4), 0) << "the new place is tinted";
        }
        picture.commit();
        picture.close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

// An editor without a canvas has no layers: the queries answer FALSE and
// the switches do nothing, but the session's reveal switch is kept.
TEST_F(BredLayersTest, AnEditorWithoutACanvasHasNoLayers)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    TY_PATH path(dir.path("bare.tsy").c_str());
    PICTURE picture(&path);
    make(picture, 8, 8, 1, 1, 1);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        BRED editor(&picture);
        EXPECT_EQ(editor.viewMaskLayer(), nullptr);
        editor.showMaskLayer();
        editor.showOverlayLayer();
        editor.showRevealOverlay(true);
        EXPECT_FALSE(editor.isMaskLayerShown() || editor.isOverlayLayerShown() || editor.isRevealLayerShown());
        EXPECT_TRUE(editor.showsRevealOverlay());
        EXPECT_FALSE(errorPending());
    }
    picture.close(TRUE);
}

// The editor a picture finds through its canvas layers is the one whose
// canvas layer came first; a canvas of another window is no editor's.
TEST_F(BredLayersTest, ThePictureFindsTheEditorOfItsFirstCanvasLayer)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    TY_PATH path(dir.path("shown.tsy").c_str());
    PICTURE picture(&path);
    make(picture, W, H, 1, 0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(picture.viewFirstBred(), nullptr);
    {
        BRED bare(&picture);
        EXPECT_EQ(picture.viewFirstBred(), nullptr) << "an editor without a canvas shows nothing";
    }
    {
        OFFSCREEN_SURFACE first_surface(W, H), second_surface(W, H);
        auto *first = new BRED(&picture, &first_surface);
        BRED second(&picture, &second_surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(picture.viewFirstBred(), first);
        delete first;
        EXPECT_EQ(picture.viewFirstBred(), &second);
    }
    {
        OFFSCREEN_SURFACE window_surface(W, H), editor_surface(W, H);
        CANVAS_WINDOW window(&window_surface);
        window.setBaseRendLayer(&picture, TRUE, 8.0f, 8.0f);
        BRED editor(&picture, &editor_surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(picture.viewFirstBred(), nullptr);
    }
    EXPECT_EQ(picture.viewFirstBred(), nullptr);
    picture.close(TRUE);
}

TEST_F(BredLayersTest, TheSessionAnswersWhatItsCurrentEditorShows)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    BBOX box(1, 2, 3, 4);
    EXPECT_FALSE(session.viewEditorVisibleBox(&box)) << "no editor";
    EXPECT_FALSE(session.isEditorCanvasShowing());
    TY_PATH path(dir.path("view.tsy").c_str());
    PICTURE picture(&path);
    make(picture, W * 2, H * 2, 1, 0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        OFFSCREEN_SURFACE surface(W, H);
        BRED editor(&picture, &surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session.setCurrentBred(&editor);
        // The canvas fits the picture: zoomed out, the whole picture shows.
        ASSERT_TRUE(session.viewEditorVisibleBox(&box));
        const BBOX &shown = editor.viewCanvas()->viewVisiblePictureBox();
        EXPECT_EQ(box.top, shown.top);
        EXPECT_EQ(box.left, shown.left);
        EXPECT_EQ(box.right, shown.right);
        EXPECT_EQ(box.bottom, shown.bottom);
        EXPECT_FALSE(box.isEmpty());
        // Outside a scroll's redraw the canvas is not moving.
        EXPECT_FALSE(session.isEditorCanvasShowing());
        session.setCurrentBred(nullptr);
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
