// The rubber bands of an editor: a zoom-in drag driven through the window's
// own input shows its rectangle on the editor's surface while the button is
// held and takes all of it off on release (the outline shown when the
// press added it included).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/display/input_codes.h"
#include "editor/display/zoom_ops.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/ty_path.h"
#include "geometry/shape_events.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "platform/display_surface.h"

namespace {

constexpr int32_t BANDS_W = 200, BANDS_H = 150;

class EditorBandsTest : public SessionFoldersTest {};

// Hands the window's waiting input to the operation as the view does: the
// position in display pixels (level 0 here: picture pixels).
void deliverInput(OFFSCREEN_SURFACE &surface, BRED &editor, ZOOM_IN_OP &op, Boolean &done)
{
    DISPLAY_INPUT input;
    while (surface.nextInput(input)) {
        const DISPLAY_POINT scroll = surface.scrollPosition();
        const FLOAT_POINT at = eventDisplayPosition(input.where.x, input.where.y, scroll.x, scroll.y,
                                                    editor.viewCanvas()->viewPictureDisplayBox());
        if (input.kind == DOWN_EVENT(at).viewKind()) {
            DOWN_EVENT event(at);
            op.handleEvent(event, &editor, &done);
        } else if (input.kind == DRAG_EVENT(at).viewKind()) {
            DRAG_EVENT event(at);
            op.handleEvent(event, &done);
        } else if (input.kind == UP_EVENT(at).viewKind()) {
            UP_EVENT event(at);
            op.handleEvent(event, &done);
        }
    }
}

DISPLAY_INPUT inputAt(int32_t kind, int32_t x, int32_t y)
{
    DISPLAY_INPUT input;
    input.kind = kind;
    input.where = {x, y};
    return input;
}

std::vector<uint8_t> pixelsOf(OFFSCREEN_SURFACE &surface)
{
    return {surface.pixels(), surface.pixels() + std::size_t(surface.rowBytes()) * surface.height()};
}

bool samePixel(OFFSCREEN_SURFACE &surface, const std::vector<uint8_t> &plain, int32_t x, int32_t y)
{
    const std::size_t at = (std::size_t(y) * BANDS_W + x) * 4;
    return std::memcmp(surface.pixels() + at, plain.data() + at, 4) == 0;
}

TEST_F(EditorBandsTest, AZoomInDragShowsItsRectangleUntilReleased)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    TY_PATH path(dir.path("bands.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, BANDS_W, BANDS_H, 0.2f, 0.6f, 0.4f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        OFFSCREEN_SURFACE surface(BANDS_W, BANDS_H);
        BRED editor(&picture, &surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(editor.viewCanvas()->viewZoomLevel(), 0);
        // The editor's canvas draws its picture's bands, and the session
        // answers that layer for it.
        ASSERT_NE(ZOOM_OP_HOST::current(), nullptr);
        EXPECT_EQ(ZOOM_OP_HOST::current()->viewRbandLayer(&editor), picture.viewRbandLayer());
        const std::vector<uint8_t> plain = pixelsOf(surface);

        // Corners of the drag; the level reached (a rectangle as large as
        // the window does not zoom, so the release leaves the window as
        // the band found it).
        struct Case {
            int32_t x0, y0, x1, y1;
            int32_t level;
        };
        const Case cases[] = {{2, 2, BANDS_W - 3, BANDS_H - 3, 0}, {40, 30, 89, 66, 3}};
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0));
            editor.zoomTo(0);
            ASSERT_EQ(pixelsOf(surface), plain);
            ZOOM_IN_OP zoom;
            Boolean done = FALSE;
            surface.postInput(inputAt(DOWN_EVENT(FLOAT_POINT()).viewKind(), c.x0, c.y0));
            deliverInput(surface, editor, zoom, done);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            surface.postInput(inputAt(DRAG_EVENT(FLOAT_POINT()).viewKind(), (c.x0 + c.x1) / 2, c.y1));
            surface.postInput(inputAt(DRAG_EVENT(FLOAT_POINT()).viewKind(), c.x1, c.y1));
            deliverInput(surface, editor, zoom, done);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            // The outline runs round the dragged rectangle, its inside and
            // the window outside it are untouched.
            const int32_t mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
            EXPECT_FALSE(samePixel(surface, plain, mx, c.y0));
            EXPECT_FALSE(samePixel(surface, plain, mx, c.y1));
            EXPECT_FALSE(samePixel(surface, plain, c.x0, my));
            EXPECT_FALSE(samePixel(surface, plain, c.x1, my));
            EXPECT_TRUE(samePixel(surface, plain, mx, my));
            EXPECT_TRUE(samePixel(surface, plain, c.x0 - 2, c.y0 - 2));
            EXPECT_TRUE(picture.viewRbandLayer()->isInOrdinal(zoom.viewBand(), 1));
            surface.postInput(inputAt(UP_EVENT(FLOAT_POINT()).viewKind(), c.x1, c.y1));
            deliverInput(surface, editor, zoom, done);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_TRUE(done);
            EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), c.level);
            EXPECT_FALSE(picture.viewRbandLayer()->isInOrdinal(zoom.viewBand(), 1));
            // Nothing of the band is left: every pixel shows the picture.
            for (std::size_t i = 0; i < plain.size(); i += 4)
                ASSERT_EQ(std::memcmp(surface.pixels() + i, plain.data(), 4), 0) << "pixel " << i / 4;
        }
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
