// The library sheet of the running main frame: Window > Animation Library
// and Lens Library (and their keys) show the sheet with their page, each
// item disabled while its page shows; messages 1187 and 1188 bring the
// pages forward.
#include "app/afx/afx_menu.h"
#include "app/afx/qt/peer.h"
#include "app/controls/arts_sheet.h"
#include "app/libraries/import_snapshot_dlg.h"
#include "app/libraries/lens_library_page.h"
#include "app/res/resource_ids.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/tests/keyframes_fixture.h"
#include "app/shell/tests/shell_fixture.h"
#include "foundation/error_slots.h"

#include <QApplication>
#include <QTest>

#include <filesystem>

namespace {

class LibrarySheet : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    bool itemEnabled(UINT id)
    {
        frame()->UpdateMenuItems(0);
        return (frame()->GetMenu()->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    CShellLibrarySheet *sheet() { return frame()->LibrarySheet(); }
};

TEST_F(LibrarySheet, EachLibraryItemIsDisabledWhileItsPageShows)
{
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->Sheet(), nullptr) << "made when first asked for";
    EXPECT_TRUE(itemEnabled(ID_WINDOW_LENS_LIBRARY));
    EXPECT_TRUE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));

    QTest::keyClick(frame()->Peer()->widget, Qt::Key_0, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_NE(sheet()->Sheet(), nullptr);
    EXPECT_TRUE(sheet()->Sheet()->IsWindowVisible());
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->LensPage());
    EXPECT_FALSE(itemEnabled(ID_WINDOW_LENS_LIBRARY));
    EXPECT_TRUE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));

    frame()->SendMessage(WM_COMMAND, ID_WINDOW_ANIMATION_LIBRARY);
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->AnimationPage());
    EXPECT_TRUE(itemEnabled(ID_WINDOW_LENS_LIBRARY));
    EXPECT_FALSE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));

    sheet()->Sheet()->ShowWindow(SW_HIDE);
    EXPECT_TRUE(itemEnabled(ID_WINDOW_LENS_LIBRARY)) << "a hidden sheet shows no page";
    EXPECT_TRUE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));
}

TEST_F(LibrarySheet, TheFramesMessagesBringThePagesForward)
{
    frame()->SendMessage(WM_SHOW_LENS_LIBRARY);
    ASSERT_NE(sheet()->Sheet(), nullptr);
    EXPECT_TRUE(sheet()->Sheet()->IsWindowVisible());
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->LensPage());
    EXPECT_TRUE(sheet()->LensPage()->IsWindow());
    frame()->SendMessage(WM_SHOW_ANIMATION_LIBRARY);
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->AnimationPage());
    // Out of layout, Return and Escape stay the view's.
    EXPECT_FALSE(sheet()->TakeViewKey(0x0D));
    EXPECT_FALSE(sheet()->TakeViewKey(0x1B));
}

// An animation imported from the Animation Library page is edited as one:
// the frame goes into animation mode and the Keyframes window comes up
// with the imported keyframes, its menu item enabled and checked.  A
// second import leaves the window up rather than toggling it away.
class AnimationImport : public KeyframesFixture {
protected:
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        KeyframesFixture::TearDown();
    }
    static void process()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QApplication::processEvents();
        }
    }
    void clickPageButton(UINT id)
    {
        QWidget *button = frame()->LibrarySheet()->AnimationPage()->GetDlgItem(int(id))->Peer()->widget;
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        process();
    }
    UINT keyframesItemState()
    {
        frame()->UpdateMenuItems(0);
        return frame()->GetMenu()->GetMenuState(ID_WINDOW_KEYFRAMES, MF_BYCOMMAND);
    }
    // The entry: this picture's two keyframes saved as a library entry in
    // a folder of its own, which the session takes as its animation
    // library.
    void saveEntry(const char *stem)
    {
        frame()->ShowWindow(SW_SHOW);
        addKeyframes({1, 1});
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = std::string(pattern) + "/";
        AfxScriptAnswer("file", (folder + "walk.pal").c_str());
        frame()->SendMessage(WM_KEYFRAME_SAVE_LIBRARY_ENTRY);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        SESSION::current()->setFolder(SESSION::ANIMATION_LIB_DIR, folder);
    }
    std::string folder;
};

TEST_F(AnimationImport, AnImportedAnimationOpensTheKeyframesWindow)
{
    saveEntry("lw-anim-lib");
    ASSERT_FALSE(HasFatalFailure());

    // A fresh picture takes it in.
    newPictureThroughTheDialog(*app);
    SESSION::current()->viewCurrentBred(&editor);
    frame()->SetAnimationMode(FALSE);
    EXPECT_NE(keyframesItemState() & MF_GRAYED, 0u) << "outside animation mode";
    QTest::keyClick(frame()->Peer()->widget, Qt::Key_9, Qt::ControlModifier);
    process();
    ASSERT_NE(frame()->LibrarySheet()->AnimationPage(), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clickPageButton(IDC_ANIMATION_SELECT_ALL);
        clickPageButton(IDC_ANIMATION_IMPORT);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(frame()->IsAnimationMode());
        EXPECT_TRUE(frame()->KeyframesShown());
        EXPECT_EQ(keyframes()->KeyframeEditor(), editor);
        EXPECT_EQ(rowNames().size(), size_t(2 * (round + 1)));
        const UINT state = keyframesItemState();
        EXPECT_EQ(state & MF_GRAYED, 0u);
        EXPECT_NE(state & MF_CHECKED, 0u);
    }
}

// While a keyframe is reviewed the Animation Library page is shut, whether
// it was up before the review or is first made during it, and opens again
// when the review ends.  An import reached all the same (the view's Return
// calls it straight) is refused with a message and changes nothing: the
// picture stays on the reviewed keyframe with the keyframes it had.
class ReviewedAnimationImport : public AnimationImport {
protected:
    void importWhileReviewing(bool pageFirst)
    {
        saveEntry("lw-anim-review");
        ASSERT_FALSE(HasFatalFailure());
        auto showPage = [&] {
            frame()->SendMessage(WM_COMMAND, ID_WINDOW_ANIMATION_LIBRARY);
            process();
        };
        if (pageFirst)
            showPage();
        window()->SelectKeyframe(1);
        frame()->SendMessage(WM_KEYFRAME_EDIT);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_FALSE(picture->isOpenVersion());
        if (!pageFirst)
            showPage();
        CImportSnapshotDlg *page = frame()->LibrarySheet()->AnimationPage();
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->IsWindowEnabled()) << "shut while the keyframe is reviewed";

        std::vector<std::string> before;
        PICTURE::viewSnapshotRange(picture, nullptr, nullptr, &before);
        const std::string shown = editorFrame()->GetWindowText();
        ASSERT_EQ(shown, "Keyframe K1");
        page->OnSelectAll();
        int from = -1, to = -1;
        ASSERT_TRUE(page->GetStrip().GetSelectionRange(&from, &to));
        messages.shown.clear();
        page->OnImport();
        process();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find("working version"), std::string::npos) << messages.shown[0].text;
        std::vector<std::string> after;
        PICTURE::viewSnapshotRange(picture, nullptr, nullptr, &after);
        EXPECT_EQ(after, before) << "no keyframe added";
        EXPECT_FALSE(picture->isOpenVersion());
        EXPECT_EQ(editorFrame()->GetWindowText(), shown) << "the reviewed keyframe still shows";

        frame()->SendMessage(WM_KEYFRAME_TO_WORKING_VERSION);
        ASSERT_TRUE(picture->isOpenVersion());
        EXPECT_TRUE(page->IsWindowEnabled()) << "open again after the review";
    }
};

TEST_F(ReviewedAnimationImport, ThePageUpBeforeTheReviewIsShutAndTheImportRefused) { importWhileReviewing(true); }

TEST_F(ReviewedAnimationImport, ThePageMadeDuringTheReviewIsShutAndTheImportRefused) { importWhileReviewing(false); }

// While the animation page lays its entry out, Escape pressed in the sheet
// reaches the page through the picture view and ends the layout; Return in
// the shown sheet places nothing; with the sheet hidden the view's Return
// imports.
TEST_F(AnimationImport, TheSheetsKeysReachThePageThroughTheView)
{
    saveEntry("lw-anim-keys");
    ASSERT_FALSE(HasFatalFailure());
    newPictureThroughTheDialog(*app);
    SESSION::current()->viewCurrentBred(&editor);
    frame()->SendMessage(WM_COMMAND, ID_WINDOW_ANIMATION_LIBRARY);
    process();
    CImportSnapshotDlg *page = frame()->LibrarySheet()->AnimationPage();
    CArtsSheet *sheet = frame()->LibrarySheet()->Sheet();
    ASSERT_NE(page, nullptr);
    clickPageButton(IDC_ANIMATION_SELECT_ALL);
    clickPageButton(IDC_ANIMATION_SIZE);
    ASSERT_TRUE(page->IsInSizeMode());

    QWidget *window = sheet->Peer()->widget;
    window->activateWindow();
    process();
    auto keyInSheet = [&](Qt::Key key) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr && focus->window() == window ? focus : window, key);
        process();
    };
    keyInSheet(Qt::Key_Return);
    EXPECT_TRUE(page->IsInSizeMode()) << "Return in the shown sheet places nothing";
    EXPECT_FALSE(frame()->IsAnimationMode());
    keyInSheet(Qt::Key_Escape);
    EXPECT_FALSE(page->IsInSizeMode()) << "Escape left the layout";
    EXPECT_TRUE(sheet->IsWindowVisible());

    clickPageButton(IDC_ANIMATION_SIZE);
    ASSERT_TRUE(page->IsInSizeMode());
    sheet->ShowWindow(SW_HIDE);
    EXPECT_TRUE(frame()->LibrarySheet()->TakeViewKey(0x0D));
    process();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(page->IsInSizeMode());
    EXPECT_TRUE(frame()->IsAnimationMode()) << "the entry was imported";
    EXPECT_EQ(rowNames().size(), 2u);
}

} // namespace
