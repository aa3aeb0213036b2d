// The session's picture ops, with no others installed, answer from the
// picture: whether its redraw is suspended, its resume, and the clearing
// and erasing of its selection (nothing for a picture that is not open).
#include <gtest/gtest.h>

#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "pixels/color.h"

namespace {

class SessionPictureOps : public SessionFoldersTest {};

TEST_F(SessionPictureOps, TheOpsAnswerFromThePicture)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
    TY_PATH path(dir.path("ops.pic").c_str());
    PICTURE picture(&path);
    ops->clearSelection(&picture);
    ops->eraseSelectionOutlines(&picture);
    EXPECT_FALSE(errorPending()) << "a picture that is not open has nothing to clear";

    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    picture.create(20, 16, OTYPE_RGBA, 72.0f, &white);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(ops->isUpdateSuspended(&picture));
    picture.suspendUpdate();
    EXPECT_TRUE(ops->isUpdateSuspended(&picture));
    // The suspension was made directly on the picture and has to be ended through the ops, which
    // shows that both work on the same state.
    ops->resumeUpdate(&picture, "Suspend/Update");
    EXPECT_FALSE(ops->isUpdateSuspended(&picture));

    PICTURE_ROOT *root = nullptr;
    picture.viewPictureRoot(&root);
    SELECTION *selection = nullptr;
    // This is the selection kept under the picture's own root, not the one the session holds;
    // clearSelection has to find it from the picture alone.
    root->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    // The rectangle from 2,2 to 9,9 lies within the 20 by 16 picture. The test keeps no pointer to
    // the region or the rectangle and does not delete them.
    selection->setRegion(new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(9, 9), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         FALSE);
    // Puts the selection's outline on the region layer, which makes the count 1; without this step
    // the count of 0 after clearing would prove nothing.
    picture._showSelection(FALSE);
    EXPECT_EQ(picture.viewRegionLayer()->viewRegionCount(), 1);
    ops->clearSelection(&picture);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Clearing must undo both parts: the selection's mode and the outline shown for it.
    EXPECT_EQ(selection->viewMode(), SELECTION_NONE);
    EXPECT_EQ(picture.viewRegionLayer()->viewRegionCount(), 0);
    picture.forceClose();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
