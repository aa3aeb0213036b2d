// A canvas layer passes the title of the document it shows to its
// canvas's window.
#include <gtest/gtest.h>

#include "editor/display/canvas.h"
#include "editor/tests/display_test_picture.h"
#include "foundation/tests/library_test.h"
#include "platform/display_surface.h"

namespace {

// Sets, then clears, a title on the picture's single canvas layer and reads it back from the
// surface under the canvas.
class CanvasTitle : public LibraryTest {};

TEST_F(CanvasTitle, TheWindowShowingARenderLayerTakesItsDocumentsTitle)
{
    TestPicture picture(40, 30);
    // No canvas is built on `other`, so its title must stay empty.
    OFFSCREEN_SURFACE surface(40, 30), other(20, 20);
    GRID_LAYER grid(16.0f, 16.0f);
    // Declared last, so it is destroyed before the objects whose addresses it takes.
    V787_CANVAS canvas(&surface, &picture, &grid, TRUE);
    ASSERT_FALSE(errorPending());
    // Fatal on failure, because element 0 is used next.
    ASSERT_EQ(picture.viewCanvasLayerList().size(), 1u);
    picture.viewCanvasLayerList()[0]->setDocumentTitle("Harbour at dusk");
    EXPECT_EQ(surface.documentTitle(), "Harbour at dusk");
    EXPECT_EQ(other.documentTitle(), "");
    // Null must erase the earlier title, not keep it.
    picture.viewCanvasLayerList()[0]->setDocumentTitle(nullptr);
    EXPECT_EQ(surface.documentTitle(), "");
}

} // namespace
