// Showing and hiding the main window end a busy cursor a long operation
// left, and showing it stores the current picture's state as a version.
#include "app/afx/afx_image.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "editor/session_picture_ops.h"

#include <utility>
#include <vector>

namespace {

// Records the versions stored; everything else as the installed ops do.
class STORING_PICTURE_OPS : public SESSION_PICTURE_OPS {
public:
    void storeVersion(PICTURE *picture, int32_t version) override { stored.emplace_back(picture, version); }
    std::vector<std::pair<PICTURE *, int32_t>> stored;
};

using ShowMainWindow = ShellFixture;

TEST_F(ShowMainWindow, ShowingEndsTheBusyCursorAndStoresTheCurrentPicturesVersion)
{
    newPictureThroughTheDialog(*app);
    PICTURE *picture = nullptr;
    SESSION::current()->viewCurrentPicture(&picture);
    ASSERT_NE(picture, nullptr);
    SESSION_PICTURE_OPS *installed = SESSION_PICTURE_OPS::current();
    STORING_PICTURE_OPS ops;
    SESSION_PICTURE_OPS::install(&ops);
    HCURSOR busy = AfxLoadStandardCursor(IDC_WAIT);
    for (BOOL show : {FALSE, TRUE}) {
        SetCursor(busy);
        app->ShowMainWindow(show);
        EXPECT_EQ(GetCursor(), AfxLoadStandardCursor(IDC_ARROW)) << "show " << show;
    }
    SESSION_PICTURE_OPS::install(installed);
    EXPECT_EQ(ops.stored, (std::vector<std::pair<PICTURE *, int32_t>>{{picture, 1}}));
}

} // namespace
