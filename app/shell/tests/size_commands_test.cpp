// The size and lens dialogs reached through the program's commands: each
// command opens its dialog over the current picture, and the dialogs'
// OK changes the session's current picture.
#include "app/docview/progress_front.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/size/canvas_size_dialog.h"
#include "app/panels/size/file_new_dlg.h"
#include "app/panels/size/resize_image_dialog.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "geometry/rectangle.h"
#include "masks/pix_map.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

#include <string>
#include <vector>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {

namespace {

class SizeCommands : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A picture of a known size, whatever New Image remembers.
        whenShown<CFileNewDlg>([](CFileNewDlg &d) {
            if (d.IsDlgButtonChecked(int(IDC_SIZE_CONSTRAIN)))
                click(&d, IDC_SIZE_CONSTRAIN);
            choose(&d, IDC_SIZE_UNITS, 0);
            retype(&d, IDC_SIZE_WIDTH, "200");
            retype(&d, IDC_SIZE_HEIGHT, "160");
            click(&d, IDOK);
        });
        app->OnFileNew();
        AfxScriptReset();
        ASSERT_EQ(currentSize(), (CSize{200, 160}));
        // A lens with a selection-mask outline, selected: every lens
        // transform, Expand/Contract too, has something to act on.
        PICTURE *picture = nullptr;
        SESSION::current()->viewCurrentPicture(&picture);
        LENS *lens = nullptr;
        picture->addLens(new REGION(new PIX_MAP(PIX_MAP::newArgs()), REGION::newArgs()), &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void command(UINT id) { frame()->SendMessage(WM_COMMAND, id, 0); }
    // The session's current picture's pixel size; 0 x 0 without one.
    static CSize currentSize()
    {
        PICTURE *picture = nullptr;
        SESSION::current()->viewCurrentPicture(&picture);
        PIX_STORE *store = nullptr;
        if (picture != nullptr)
            picture->viewCurrPixStore(&store);
        uint32_t width = 0, height = 0;
        if (store != nullptr)
            store->viewSize(&width, &height);
        return CSize{int(width), int(height)};
    }
    // The session's current picture's resolution; 0 without one.
    static float currentResolution()
    {
        PICTURE *picture = nullptr;
        SESSION::current()->viewCurrentPicture(&picture);
        float resolution = 0.0f;
        if (picture != nullptr)
            picture->viewResolution(&resolution);
        return resolution;
    }
    MODAL_WATCHDOG watchdog;
};

TEST_F(SizeCommands, EachCommandOpensItsDialogOverTheCurrentPicture)
{
    const struct {
        UINT id;
        const char *asked;
    } cases[] = {
        {32911, "dialog 6130 "}, {32910, "dialog 6115 "}, {32909, "dialog 6129 "}, {32935, "dialog 6160 "},
        {33005, "dialog 6166 "}, {33007, "dialog 6168 "}, {33009, "dialog 6171 "}, {33008, "dialog 6170 "},
        {33010, "dialog 6172 "}, {33006, "dialog 6178 "},
    };
    const CSize before = currentSize();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        AfxScriptReset();
        AfxScriptAnswer("dialog", "cancel");
        command(c.id);
        ASSERT_EQ(AfxScriptAsked().size(), 1u);
        EXPECT_EQ(AfxScriptAsked()[0].rfind(c.asked, 0), 0u) << AfxScriptAsked()[0];
        EXPECT_EQ(AfxScriptAsked()[0].substr(AfxScriptAsked()[0].size() - 5), " -> 2");
        EXPECT_EQ(currentSize(), before);
        EXPECT_FALSE(errorPending());
    }
}

// A size or lens dialog runs owned by the main window, over which it
// takes the keys (a dialog of no window takes none of them).
TEST_F(SizeCommands, EachDialogRunsOwnedByTheMainWindow)
{
    app->ShowMainWindow(TRUE);
    for (const UINT id : {32909u, 32910u, 32911u, 32935u, 33005u, 33006u, 33007u, 33008u, 33009u, 33010u}) {
        SCOPED_TRACE(id);
        bool ran = false;
        CWnd *owner = nullptr;
        whenShown<CDialog>([&](CDialog &d) {
            ran = true;
            owner = d.GetParent();
            d.EndDialog(IDCANCEL);
        });
        command(id);
        AfxScriptReset();
        EXPECT_TRUE(ran);
        EXPECT_EQ(owner, frame());
    }
}

TEST_F(SizeCommands, OkRebuildsTheCurrentPicture)
{
    const struct {
        const char *name;
        UINT id;
        const char *width, *height;
        CSize expected;
        // Typed into the dialog when given, and then the picture's.
        const char *resolution;
    } cases[] = {
        {"canvas grown", 32911, "300", "280", CSize{300, 280}, nullptr},
        {"canvas cropped", 32911, "120", "90", CSize{120, 90}, nullptr},
        {"resampled", 32910, "40", "30", CSize{40, 30}, nullptr},
        {"resolution only", 32910, "40", "30", CSize{40, 30}, "144"},
        {"resampled at a resolution", 32910, "80", "60", CSize{80, 60}, "150"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto steps = [&](CImageSizeDialog &d) {
            // Canvas Size and Resize keep the proportions unless told.
            if (d.IsDlgButtonChecked(int(IDC_SIZE_CONSTRAIN)))
                click(&d, IDC_SIZE_CONSTRAIN);
            choose(&d, IDC_SIZE_UNITS, 0);
            retype(&d, IDC_SIZE_WIDTH, c.width);
            retype(&d, IDC_SIZE_HEIGHT, c.height);
            if (c.resolution != nullptr)
                retype(&d, IDC_SIZE_RESOLUTION, c.resolution);
            click(&d, IDOK);
        };
        whenShown<CImageSizeDialog>(steps);
        const std::size_t windowsBefore = frame()->MDIChildren().size();
        const std::vector<std::string> recentBefore = app->RecentFiles();
        command(c.id);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(currentSize(), c.expected);
        if (c.resolution != nullptr) {
            EXPECT_EQ(currentResolution(), std::stof(c.resolution));
        }
        // The rebuilt picture shows in a window of its own, which is active.
        EXPECT_EQ(frame()->MDIChildren().size(), windowsBefore + 1);
        CFrameWnd *active = frame()->GetActiveFrame();
        auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
        ASSERT_NE(view, nullptr);
        PICTURE *current = nullptr;
        SESSION::current()->viewCurrentPicture(&current);
        EXPECT_EQ(view->GetPicture(), current);
        // A scratch picture is no file of the user's: File's recent list
        // does not name it.
        EXPECT_EQ(app->RecentFiles(), recentBefore);
        AfxScriptReset();
    }
}

// OK on a lens dialog and on the picture dialogs as they open asks
// nothing more, leaves no error pending and the picture's size as it was.
TEST_F(SizeCommands, OkAsOpenedLeavesThePictureAsItWas)
{
    // The lens dialogs first: a picture dialog's OK rebuilds the picture
    // and the lens is no longer selected after it.
    for (const UINT id : {33005u, 33007u, 33009u, 33008u, 33010u, 33006u, 32911u, 32910u, 32909u, 32935u}) {
        SCOPED_TRACE(id);
        AfxScriptAnswer("dialog", "ok");
        command(id);
        EXPECT_EQ(AfxScriptAsked().size(), 1u);
        for (const std::string &line : AfxScriptAsked())
            EXPECT_EQ(line.rfind("dialog ", 0), 0u) << line;
        AfxScriptReset();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(currentSize(), (CSize{200, 160}));
    }
}

// A unit chosen in a size dialog becomes the program's preference: the
// application keeps it, so that what it writes back at exit is that unit.
TEST_F(SizeCommands, AUnitChosenInADialogIsTheOneThePreferencesKeep)
{
    for (const int unit : {2, 1, 0}) {
        SCOPED_TRACE(unit);
        whenShown<CImageSizeDialog>([&](CImageSizeDialog &d) {
            choose(&d, IDC_SIZE_UNITS, unit);
            click(&d, IDOK);
        });
        command(32911);
        AfxScriptReset();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(app->m_unit, unit);
        app->SavePreferences();
        EXPECT_EQ(app->GetProfileInt("Apps", "Unit", -1), unit);
        EXPECT_EQ(currentSize(), (CSize{200, 160}));
    }
}

} // namespace

namespace {

using ProgressAtStartUp = ShellFixture;
using SizeCommandsEnabling = ShellFixture;

// The picture commands wait for a picture; the lens transforms wait for
// something selected that they can act on, and Expand/Contract, which
// grows or shrinks a selection mask, for a pixel outline only.
TEST_F(SizeCommandsEnabling, EachCommandWaitsForWhatItActsOn)
{
    const UINT pictureIds[] = {32909, 32910, 32911, 32935};
    const UINT lensIds[] = {33005, 33007, 33009, 33008, 33010};
    enum Outline { NONE, RECTANGLE_OUTLINE, MASK_OUTLINE };
    const struct {
        const char *name;
        bool picture;
        Outline selected;
        bool pictureOn, lensOn, expandOn;
    } cases[] = {
        {"no picture", false, NONE, false, false, false},
        {"nothing selected", true, NONE, true, false, false},
        {"a rectangle lens", true, RECTANGLE_OUTLINE, true, true, false},
        {"a bit-mask lens", true, MASK_OUTLINE, true, true, true},
    };
    // One step after the other on one application: a picture of its own
    // for each case that needs one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.picture)
            newPictureThroughTheDialog(*app);
        PICTURE *picture = nullptr;
        SESSION::current()->viewCurrentPicture(&picture);
        ASSERT_EQ(picture != nullptr, c.picture);
        if (c.selected != NONE) {
            GEOM_COMP *outline = nullptr;
            if (c.selected == MASK_OUTLINE)
                outline = new PIX_MAP(PIX_MAP::newArgs());
            else
                outline = new RECTANGLE(LONG_POINT(20, 20), LONG_POINT(60, 50), RECTANGLE::newArgs());
            LENS *lens = nullptr;
            picture->addLens(new REGION(outline, REGION::newArgs()), &lens);
            SELECTION *selection = nullptr;
            picture->viewSelection(&selection);
            selection->addLens(lens, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        const auto enabled = [&](UINT id) {
            CCmdUI item;
            item.m_nID = id;
            item.DoUpdate(frame(), FALSE);
            return item.enabled != FALSE;
        };
        for (const UINT id : pictureIds)
            EXPECT_EQ(enabled(id), c.pictureOn) << id;
        for (const UINT id : lensIds)
            EXPECT_EQ(enabled(id), c.lensOn) << id;
        EXPECT_EQ(enabled(33006), c.expandOn);
        EXPECT_FALSE(errorPending());
    }
}

// The library's progress display goes to the program's front from
// start-up; rebuilding a picture under it with the window hidden asks
// nobody, and the front goes with the application.
TEST_F(ProgressAtStartUp, TheLibrarysProgressGoesToTheFrontUntilTheEnd)
{
    AfxScriptReset();
    auto *front = dynamic_cast<CProgressFront *>(currentProgressHost());
    ASSERT_NE(front, nullptr);
    front->begin("Working", "");
    EXPECT_TRUE(front->report(1, 2));
    EXPECT_TRUE(front->report(2, 2));
    front->end();
    EXPECT_TRUE(AfxScriptAsked().empty());
    app.reset();
    EXPECT_EQ(currentProgressHost(), nullptr);
}

} // namespace

}  // namespace panels_test
