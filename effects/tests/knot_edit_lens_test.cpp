// A Negative lens whose outline the Edit Knot tool reshapes: after the
// release the picture shows what a lens drawn in the new shape from the
// start shows, with nothing of the old outline's effect left outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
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
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }

    // The picture's pixels after a selected Negative lens is drawn on a
    // polygon through the knots and, when a drag is given, the knot at its
    // first point is dragged along the rest by the Edit Knot tool.
    void pixelsOf(const char *name, const std::vector<FLOAT_POINT> &knots, const std::vector<FLOAT_POINT> &drag,
                  std::vector<unsigned char> &pixels)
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
        if (!drag.empty()) {
            KNOT_OP op;
            Boolean done = FALSE;
            DOWN_EVENT down(drag.front(), 0);
            op.handleEvent(down, &editor, &done);
            ASSERT_FALSE(done);
            for (size_t i = 1; i < drag.size(); ++i) {
                DRAG_EVENT step(drag[i]);
                op.handleEvent(step, &done);
            }
            UP_EVENT up(drag.back());
            op.handleEvent(up, &done);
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

    LIBRARY_START_UP startUp;
    std::unique_ptr<SESSION> session;
};

} // namespace

// A knot dragged inward, and one dragged onto its neighbour so that the
// outline folds to a line: the picture equals a fresh lens on the outline
// the drag left.
TEST_F(KnotEditLens, APictureAfterAKnotDragShowsOnlyTheNewOutline)
{
    const std::vector<FLOAT_POINT> triangle = {FLOAT_POINT(10, 10), FLOAT_POINT(50, 10), FLOAT_POINT(30, 40)};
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
    ASSERT_NO_FATAL_FAILURE(pixelsOf("untouched", triangle, {}, untouched));
    auto pixelAt = [](const std::vector<unsigned char> &pixels, uint32_t x, uint32_t y) {
        const size_t at = (size_t(y) * KNOT_LENS_WIDTH + x) * 4;
        return std::vector<unsigned char>(pixels.begin() + std::ptrdiff_t(at), pixels.begin() + std::ptrdiff_t(at + 4));
    };
    ASSERT_NE(pixelAt(untouched, 30, 20), pixelAt(untouched, 2, 2)) << "the lens shows";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> edited, fresh;
        ASSERT_NO_FATAL_FAILURE(pixelsOf((std::string(c.name) + "-edited").c_str(), triangle, c.drag, edited));
        ASSERT_NO_FATAL_FAILURE(pixelsOf((std::string(c.name) + "-fresh").c_str(), c.after, {}, fresh));
        ASSERT_EQ(edited.size(), fresh.size());
        size_t differing = 0, first = edited.size();
        for (size_t i = 0; i < edited.size(); ++i)
            if (edited[i] != fresh[i]) {
                ++differing;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << "first at (" << first / 4 % KNOT_LENS_WIDTH << ", "
                                 << first / 4 / KNOT_LENS_WIDTH << ")";
    }
}
