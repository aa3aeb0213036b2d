// Showing and hiding the main window end a busy cursor a long operation
// left, and showing it stores the current picture's state as a version.
#include "app/afx/afx_image.h"
#include "app/animation/effect_keyframe_dialog.h"
#include "app/docview/child_frame.h"
#include "app/shell/shell_keyframes.h"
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

// The program's own Keyframes window: shown for editing in animation mode in
// place of the picture window, hidden with the main window and remembered as
// shown ("Palettes" bit 128); outside animation mode it stays hidden.
TEST_F(ShowMainWindow, TheKeyframesWindowComesWithTheMainWindowInAnimationMode)
{
    newPictureThroughTheDialog(*app);
    auto *child = dynamic_cast<CChildFrame *>(frame()->MDIGetActive());
    ASSERT_NE(child, nullptr);
    ASSERT_NE(CShellKeyframes::current(), nullptr);
    CEffectKeyframeDialog *keyframes = CShellKeyframes::current()->KeyframesWindow();
    ASSERT_NE(keyframes, nullptr);
    ASSERT_TRUE(keyframes->IsWindow()) << "made with the main frame";
    const struct {
        BOOL animation;
        bool keyframesShown, childShown;
        int32_t palettesAfterHiding;
    } cases[] = {{FALSE, false, true, 0}, {TRUE, true, false, 128}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.animation ? "animation mode" : "editing mode");
        frame()->SetAnimationMode(c.animation);
        app->m_palettes = 0;
        app->ShowMainWindow(TRUE);
        EXPECT_EQ(bool(keyframes->IsWindowVisible()), c.keyframesShown);
        EXPECT_EQ(bool(child->IsWindowVisible()), c.childShown);
        app->ShowMainWindow(FALSE);
        EXPECT_FALSE(keyframes->IsWindowVisible());
        EXPECT_EQ(app->m_palettes & 128, c.palettesAfterHiding);
    }
    frame()->SetAnimationMode(FALSE);
}

} // namespace
