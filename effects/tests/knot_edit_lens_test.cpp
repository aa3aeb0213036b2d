// A Negative lens whose outline the Edit Knot tool reshapes: after the
// release the picture shows what a lens drawn in the new shape from the
// start shows, with nothing of the old outline's effect left outside it,
// and Undo takes the reshaping back alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "effects/library_start_up.h"
#include "effects/negative_effect.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/controlled_str.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"
#include "tools/knot_op.h"

#define ASSERT_NO_KNOT_LENS_ERROR()                                                                                  \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

constexpr uint32_t KNOT_LENS_WIDTH = 60, KNOT_LENS_HEIGHT = 50;

// A session with the whole library's operations, and a white picture in an
// editor for each look.
class KnotEditLens : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        startUp.install();
        session = std::make_unique<SESSION>();
        ASSERT_NO_KNOT_LENS_ERROR();
        KNOT_OP::knotPressed = FALSE;
    }
    void TearDown() override
    {
        KNOT_OP::knotPressed = FALSE;
        resetErrorState();
        // A look that stopped half-way left its editor current.
        session->setCurrentBred(nullptr);
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }

    // The picture's pixels after a selected Negative lens is drawn on a
    // polygon through the knots and, when a drag is given, the knot at its
    // first point is dragged along the rest with the Edit Knot tool in the
    // picture's editor; with `undo`, Undo follows.
    void pixelsOf(const char *name, const std::vector<FLOAT_POINT> &knots, const std::vector<FLOAT_POINT> &drag,
                  bool undo, std::vector<unsigned char> &pixels)
    {
        TY_PATH path(dir.path(std::string(name) + ".tsy").c_str());
        PICTURE picture(&path);
        createPlainPicture(picture, KNOT_LENS_WIDTH, KNOT_LENS_HEIGHT, 1.0f, 1.0f, 1.0f);
        BRED editor(&picture);
        session->setCurrentBred(&editor);
        ASSERT_NO_KNOT_LENS_ERROR();
        auto *outline = new CONTROLLED_STR(TRUE, knots.data(), int32_t(knots.size()), CONTROLLED_STR::newArgs());
        outline->setAntiAlias(session->viewAntialias() ? TRUE : FALSE);
        // As the polygon tool leaves a new lens: its region in the region
        // layer, the lens selected.
        auto *region = new REGION(outline, REGION::newArgs());
        picture.viewRegionLayer()->addRegion(region, TRUE);
        LENS *lens = nullptr;
        picture.addLens(region, &lens);
        SELECTION *selection = nullptr;
        picture.viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
        selection->addLens(lens, TRUE);
        NEGATIVE_OP negative;
        session->performOp(&negative);
        ASSERT_NO_KNOT_LENS_ERROR();
        KNOT_OP knots_tool;
        if (!drag.empty()) {
            session->viewToolSwitcher()->setCurrentOp(&knots_tool);
            DOWN_EVENT down(drag.front(), 0);
            editor.handleEvent(down);
            for (size_t i = 1; i < drag.size(); ++i) {
                DRAG_EVENT step(drag[i]);
                editor.handleEvent(step);
            }
            UP_EVENT up(drag.back());
            editor.handleEvent(up);
            ASSERT_NO_KNOT_LENS_ERROR();
            EXPECT_TRUE(editor.isCompleted());
            session->viewToolSwitcher()->setCurrentOp(nullptr);
        }
        if (undo) {
            UNDO_OP take_back;
            session->performOp(&take_back);
            ASSERT_NO_KNOT_LENS_ERROR();
        }
        PIX_STORE *store = nullptr;
        picture.viewWorkPixStore(&store);
        ASSERT_NE(store, nullptr);
        char *buffer = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, KNOT_LENS_WIDTH - 1, KNOT_LENS_HEIGHT - 1), &buffer, TRUE,
                               FALSE);
        ASSERT_NE(buffer, nullptr);
        pixels.assign(buffer, buffer + size_t(KNOT_LENS_WIDTH) * KNOT_LENS_HEIGHT * 4);
        PIX_STORE::deletePixelBuffer(buffer);
        session->setCurrentBred(nullptr);
        picture.close(FALSE);
        resetErrorState();
    }
    // Where two pictures' pixels differ: how many bytes, and the first
    // pixel.
    static std::string differences(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
    {
        if (a.size() != b.size())
            return "sizes differ";
        size_t count = 0, first = a.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                ++count;
                first = std::min(first, i);
            }
        if (count == 0)
            return "";
        return std::to_string(count) + " bytes, the first at (" + std::to_string(first / 4 % KNOT_LENS_WIDTH) + ", " +
               std::to_string(first / 4 / KNOT_LENS_WIDTH) + ")";
    }

    LIBRARY_START_UP startUp;
    std::unique_ptr<SESSION> session;
};

} // namespace

const std::vector<FLOAT_POINT> KNOT_LENS_TRIANGLE = {FLOAT_POINT(10, 10), FLOAT_POINT(50, 10), FLOAT_POINT(30, 40)};

// A knot dragged inward, and one dragged onto its neighbour so that the
// outline folds to a line: the picture equals a fresh lens on the outline
// the drag left.
TEST_F(KnotEditLens, APictureAfterAKnotDragShowsOnlyTheNewOutline)
{
    const struct {
        const char *name;
        std::vector<FLOAT_POINT> drag;
        std::vector<FLOAT_POINT> after;
    } cases[] = {
        {"inward",
         {FLOAT_POINT(50, 10), FLOAT_POINT(45, 10), FLOAT_POINT(35, 10), FLOAT_POINT(20, 10)},
         {FLOAT_POINT(10, 10), FLOAT_POINT(20, 10), FLOAT_POINT(30, 40)}},
        {"onto_a_neighbour",
         {FLOAT_POINT(30, 40), FLOAT_POINT(25, 30), FLOAT_POINT(15, 20), FLOAT_POINT(10, 10)},
         {FLOAT_POINT(10, 10), FLOAT_POINT(50, 10), FLOAT_POINT(10, 10)}},
    };
    std::vector<unsigned char> untouched;
    ASSERT_NO_FATAL_FAILURE(pixelsOf("untouched", KNOT_LENS_TRIANGLE, {}, false, untouched));
    auto pixelAt = [](const std::vector<unsigned char> &pixels, uint32_t x, uint32_t y) {
        const size_t at = (size_t(y) * KNOT_LENS_WIDTH + x) * 4;
        return std::vector<unsigned char>(pixels.begin() + std::ptrdiff_t(at), pixels.begin() + std::ptrdiff_t(at + 4));
    };
    ASSERT_NE(pixelAt(untouched, 30, 20), pixelAt(untouched, 2, 2)) << "the lens shows";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> edited, fresh;
        ASSERT_NO_FATAL_FAILURE(pixelsOf((std::string(c.name) + "-edited").c_str(), KNOT_LENS_TRIANGLE, c.drag,
                                         false, edited));
        ASSERT_NO_FATAL_FAILURE(pixelsOf((std::string(c.name) + "-fresh").c_str(), c.after, {}, false, fresh));
        EXPECT_EQ(differences(edited, fresh), "");
    }
}

// A knot drag is a step of the picture's history of its own: Undo right
// after it takes the drag back and leaves the lens's effect, which the
// step before added.
TEST_F(KnotEditLens, UndoAfterAKnotDragTakesBackTheDragAlone)
{
    std::vector<unsigned char> untouched, undone;
    ASSERT_NO_FATAL_FAILURE(pixelsOf("untouched", KNOT_LENS_TRIANGLE, {}, false, untouched));
    ASSERT_NO_FATAL_FAILURE(pixelsOf("undone", KNOT_LENS_TRIANGLE,
                                     {FLOAT_POINT(50, 10), FLOAT_POINT(45, 20), FLOAT_POINT(40, 30)}, true, undone));
    EXPECT_EQ(differences(undone, untouched), "");
}
