// The application object in the test process: templates, preferences, the
// hand-off drain, idle rendering, closing, routing and the commands.
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "app/afx/qt/peer.h"
#include "app/docview/child_frame.h"
#include "app/res/window_styles.h"
#include "app/panels/textures/texture_library_manager.h"
#include "app/shell/about_dlg.h"
#include "app/shell/tests/lenses_of.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/bred_list.h"
#include "editor/clipboard_ops.h"
#include "editor/op_clipboard.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tests/idle_reporting_host.h"
#include "editor/source_pictures.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/curr_pix_store.h"
#include "pixels/pix_store.h"
#include "platform/clipboard.h"
#include "platform/settings_file.h"
#include "app/panels/size/file_new_dlg.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "text/dialogs/text_dialog_base.h"
#include "text/text_op.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using TessalyApp = ShellFixture;

std::string docName(CDocTemplate *docTemplate)
{
    std::string name;
    static_cast<CMultiDocTemplate *>(docTemplate)->GetDocString(name, CMultiDocTemplate::docName);
    return name;
}

TEST_F(TessalyApp, SeventeenTemplatesAndTheNativeOneIsFoundByItsName)
{
    const auto &templates = app->DocManager().Templates();
    ASSERT_EQ(templates.size(), 17u);
    struct CASE {
        int32_t stringId;
        std::size_t index;  // in registration order
    } cases[] = {{5100, 1}, {0, 1}, {5118, 16}};
    for (const CASE &c : cases) {
        CMultiDocTemplate *found = nullptr;
        app->FindTemplateByName(&found, c.stringId);
        EXPECT_EQ(found, templates[c.index].get()) << c.stringId;
    }
    // The first template's string is a filter with no fields: its empty
    // document name never matches.
    EXPECT_EQ(docName(templates[0].get()), "");
    EXPECT_EQ(docName(templates[16].get()), "Import Image");
}

TEST_F(TessalyApp, PreferencesReadTheirDefaultsAndAreWrittenInTheirOrder)
{
    app->LoadPreferences();
    const std::pair<int32_t, int32_t> defaults[] = {
        {app->m_version, 2},      {app->m_unit, 0},         {app->m_ruler, 0},         {app->m_rulerId, 6150},
        {app->m_progressLocX, 1}, {app->m_progressLocY, 0}, {app->m_effectDlgLocX, 0}, {app->m_effectDlgLocY, 0},
        {app->m_sound, 0},        {app->m_rgbProf, 0},      {app->m_cmykProf, 0},      {app->m_rgbIntent, 0},
        {app->m_cmykIntent, 0},   {app->m_palettes, 3},     {app->m_placement.showCmd, 3},
    };
    for (std::size_t i = 0; i < std::size(defaults); ++i)
        EXPECT_EQ(defaults[i].first, defaults[i].second) << "row " << i;

    std::filesystem::remove(SETTINGS_FILE::defaultPath());
    app->m_unit = 2;
    app->m_palettes = 5;
    app->SavePreferences();
    std::ifstream in(SETTINGS_FILE::defaultPath());
    std::string line, order;
    while (std::getline(in, line))
        order += line.substr(0, line.find('=')) + " ";
    EXPECT_EQ(order, "[Apps] Version Unit Ruler RulerID ProgressLocX ProgressLocY EffectDlgLocX EffectDlgLocY Sound "
                     "RGBProf CMYKProf RGBIntent CMYKintent Palettes ");
    app->m_unit = 0;
    app->LoadPreferences();
    EXPECT_EQ(app->m_unit, 2);
    EXPECT_EQ(app->m_palettes, 5);
}

// A damaged settings file may keep a main-window rectangle no window can
// have: the window's own rectangle is kept instead, and the window shows.
TEST_F(TessalyApp, AKeptWindowRectangleNoWindowCanHaveGivesWayToTheWindowsOwn)
{
    CRect own;
    frame()->GetWindowRect(&own);
    const struct {
        int32_t left, top, right, bottom;
        bool kept;
    } cases[] = {
        {40, 30, 940, 730, true},
        {INT32_MAX, 0, INT32_MIN, 800, false},
        {0, 0, 100000, 100000, false},
        {300, 200, 100, 400, false},
        {-50000, -50000, -49000, -49000, false},
        {0, 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        const CRect rect{c.left, c.top, c.right, c.bottom};
        std::filesystem::remove(SETTINGS_FILE::defaultPath());
        app->WriteProfileInt("Apps", "WPShowCmd", SW_SHOWNORMAL_PLACEMENT);
        app->WriteProfileInt("Apps", "WPrcNormalPositionL", c.left);
        app->WriteProfileInt("Apps", "WPrcNormalPositionT", c.top);
        app->WriteProfileInt("Apps", "WPrcNormalPositionR", c.right);
        app->WriteProfileInt("Apps", "WPrcNormalPositionB", c.bottom);
        app->LoadPreferences();
        EXPECT_EQ(app->m_placement.rcNormalPosition, c.kept ? rect : own) << c.left << "," << c.top << " " << c.right
                                                                           << "," << c.bottom;
    }
    std::filesystem::remove(SETTINGS_FILE::defaultPath());
}

TEST_F(TessalyApp, TheHandOffDrainOpensFilesRunsTheRequestWordAndReportsTheRest)
{
    const std::string dir = samplePictures(app.get(), frame(), {"x.TSY"});
    struct CASE {
        std::vector<std::string> words;
        std::vector<std::string> titles;  // documents opened, in order
        bool presentation;                // the last one got the presentation follow-up
        std::vector<std::string> boxes;   // "File can't be read" boxes, by text
    } cases[] = {
        {{dir + "x.TSY", "ActivateFromPowerPoint"}, {"x.TSY", "untitled 2"}, true, {}},
        {{"activatefrompowerpoint"}, {}, false, {"activatefrompowerpoint"}},
        {{dir + "a.bmp", "notes.txt", dir + "b.PNG"}, {"a.bmp", "b.PNG"}, false, {"notes.txt"}},
    };
    for (const CASE &c : cases) {
        messages.shown.clear();
        std::size_t before = documentCount();
        for (const std::string &word : c.words)
            if (word == "ActivateFromPowerPoint")
                AfxScriptAnswer("dialog", "ok");  // File New asks for the picture
        frame()->AddHandOffWords(c.words);
        frame()->DrainHandOffList();
        EXPECT_TRUE(frame()->HandOffList().empty());
        std::vector<std::string> titles;
        for (CDocument *doc : frame()->RecentDocuments())
            titles.insert(titles.begin(), doc->GetTitle());
        titles.erase(titles.begin(), titles.begin() + std::ptrdiff_t(std::min(before, titles.size())));
        EXPECT_EQ(titles, c.titles) << c.words[0];
        if (!c.titles.empty()) {
            auto *last = dynamic_cast<CTessalyDoc *>(frame()->RecentDocuments().front());
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(bool(last->IsPresentationDocument()), c.presentation);
        }
        EXPECT_EQ(app->m_presentation, 0);
        std::vector<std::string> boxes;
        for (const auto &shown : messages.shown) {
            EXPECT_EQ(shown.caption, "File can't be read");
            boxes.push_back(shown.text);
        }
        EXPECT_EQ(boxes, c.boxes);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Picture files dragged from the desktop onto the main window open, each
// in its window, as if the shell had asked for them.
TEST_F(TessalyApp, FilesDroppedOnTheMainWindowOpen)
{
    const std::string dir = samplePictures(app.get(), frame(), {});
    frame()->ShowWindow(SW_SHOW);
    QWidget *widget = frame()->Peer()->widget;
    ASSERT_TRUE(widget->acceptDrops());
    const std::size_t before = documentCount();
    app->m_openedByUser = 0;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "sea.bmp")),
                  QUrl::fromLocalFile(QString::fromStdString(dir + "sky.png"))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(documentCount(), before + 2);
    std::vector<std::string> titles;
    for (CDocument *doc : frame()->RecentDocuments())
        titles.insert(titles.begin(), doc->GetTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"sea.bmp", "sky.png"}));
    EXPECT_EQ(app->m_openedByUser, 1);
    EXPECT_TRUE(messages.shown.empty());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The frame is made with the main toolbar docked at the top, its ten
// buttons with their images and the zoom box in the last slot, and the
// status bar with the message pane and the three key indicators.
TEST_F(TessalyApp, TheFrameHasItsToolbarAndStatusBar)
{
    CMainToolBar &toolbar = frame()->ToolBar();
    ASSERT_TRUE(toolbar.IsWindow());
    EXPECT_EQ(toolbar.GetDockSide(), UINT(AFX_IDW_DOCKBAR_TOP));
    const UINT ids[] = {34778, 0, 57635, 57634, 57637, 0, 33776, 33836, 0, 33827, 0, 33820, 33822, 33823, 0, 33829};
    ASSERT_EQ(toolbar.GetCount(), int(std::size(ids)));
    int image = 0;
    for (int i = 0; i < toolbar.GetCount(); ++i) {
        UINT id = 0, style = 0;
        int got = -1;
        toolbar.GetButtonInfo(i, id, style, got);
        EXPECT_EQ(id, ids[i]) << "slot " << i;
        if (style != TBBS_SEPARATOR) {
            EXPECT_EQ(got, image++) << "slot " << i;
        }
    }
    EXPECT_EQ(image, 10);
    EXPECT_TRUE(toolbar.ZoomCombo().IsWindow());
    EXPECT_FALSE(toolbar.IsComboHidden());
    CStatusBar &status = frame()->StatusBar();
    ASSERT_TRUE(status.IsWindow());
    EXPECT_EQ(status.GetDlgCtrlID(), int(ID_ENGINE_STATUS_BAR));
    const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    ASSERT_EQ(status.GetCount(), int(std::size(panes)));
    for (int i = 0; i < status.GetCount(); ++i)
        EXPECT_EQ(status.GetItemID(i), panes[i]) << "pane " << i;
    EXPECT_EQ(status.GetPaneText(1), "CAP");
}

// Making the frame runs the Texture page's start-up work: a texture
// library "Default" with its texture lies in the texture folder, and no
// page is left.
TEST_F(TessalyApp, TheFrameLeavesATextureLibraryAndNoTexturePage)
{
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(g_pTexturePage, nullptr);
    const std::string library = std::string(SESSION::viewLibraryFolder()) + "Texture Library/Default";
    EXPECT_TRUE(std::filesystem::is_regular_file(library)) << library;
}

// The source slots and the recent source images come from section
// "General" when a frame is made (the recent list up to its first empty
// entry) and go back there, every slot and entry, when it goes.
TEST_F(TessalyApp, SourceSlotsAndRecentSourceImagesAreKeptInTheSettings)
{
    SRC_PICTURE_ARRAY *slots = SESSION::current()->viewSourcePictures();
    ASSERT_NE(slots, nullptr);
    app->WriteProfileString("General", "SourceImage2", "/pictures/sea.tsy");
    app->WriteProfileInt("General", "SrcUpdateMethod2", 1);
    app->WriteProfileString("General", "RecentSrcImage0", "/pictures/a.tsy");
    app->WriteProfileString("General", "RecentSrcImage1", "/pictures/b.tsy");
    app->WriteProfileString("General", "RecentSrcImage3", "/pictures/after-a-gap.tsy");
    {
        CMainFrame other;
        ASSERT_TRUE(other.Create(IDR_ENGINE_FRAME));
        const char *name = nullptr;
        for (int i = 0; i < SRC_PICTURE_ARRAY::SLOT_COUNT; ++i) {
            slots->viewSrcPictureAt(i, &name, nullptr);
            EXPECT_STREQ(name, i == 2 ? "/pictures/sea.tsy" : nullptr) << "slot " << i;
            EXPECT_EQ(slots->viewSrcCheckFlag(i), i == 2 ? 1 : -1) << "slot " << i;
        }
        EXPECT_EQ(other.m_recentSrcImages[0], "/pictures/a.tsy");
        EXPECT_EQ(other.m_recentSrcImages[1], "/pictures/b.tsy");
        EXPECT_EQ(other.m_recentSrcImages[3], "");
        // What the session and the frame hold when the frame goes.
        slots->setSrcPictureAt(2, nullptr, nullptr);
        slots->setSrcPictureAt(5, "/pictures/sky.tsy", nullptr);
        slots->setSrcCheckFlag(5, 0);
        other.m_recentSrcImages[0] = "/pictures/sky.tsy";
        other.DestroyWindow();
    }
    EXPECT_EQ(app->GetProfileString("General", "SourceImage2", "?"), "");
    EXPECT_EQ(app->GetProfileString("General", "SourceImage5", "?"), "/pictures/sky.tsy");
    EXPECT_EQ(app->GetProfileInt("General", "SrcUpdateMethod5", 7), 0);
    EXPECT_EQ(app->GetProfileInt("General", "SrcUpdateMethod0", 7), -1);
    EXPECT_EQ(app->GetProfileString("General", "RecentSrcImage0", "?"), "/pictures/sky.tsy");
    EXPECT_EQ(app->GetProfileString("General", "RecentSrcImage1", "?"), "/pictures/b.tsy");
    EXPECT_EQ(app->GetProfileString("General", "RecentSrcImage3", "?"), "");
    EXPECT_EQ(app->GetProfileString("General", "RecentSrcImage9", "?"), "");
    slots->setSrcPictureAt(5, nullptr, nullptr);
}

// Ctrl+Space takes the picture to full screen: the toolbar, status bar,
// menu and caption of the frame go and both windows fill the screen; a
// second Ctrl+Space puts everything back as it was, a frame that was
// maximized staying so.  A new document ends the mode.
TEST_F(TessalyApp, FullScreenModeComesAndGoesWithCtrlSpace)
{
    frame()->ShowWindow(SW_SHOW);
    for (const bool frameMaximized : {false, true}) {
        SCOPED_TRACE(frameMaximized ? "frame maximized" : "frame normal");
        frame()->ShowWindow(frameMaximized ? SW_MAXIMIZE : SW_RESTORE);
        newPictureThroughTheDialog(*app);
        auto *child = dynamic_cast<CChildFrame *>(frame()->MDIGetActive());
        ASSERT_NE(child, nullptr);
        ASSERT_NE(child->GetActiveView(), nullptr);
        QWidget *keys = child->GetActiveView()->Peer()->client();
        QTest::keyClick(keys, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_TRUE(frame()->IsFullScreen());
        EXPECT_TRUE(child->IsFullScreen());
        EXPECT_FALSE(frame()->ToolBar().IsVisible());
        EXPECT_FALSE(frame()->StatusBar().IsVisible());
        EXPECT_FALSE(frame()->IsMenuBarShown());
        EXPECT_EQ(frame()->GetStyle() & WS_CAPTION, 0u);
        EXPECT_TRUE(frame()->IsZoomed());
        EXPECT_TRUE(child->IsZoomed());
        EXPECT_TRUE(frame()->IsWindowVisible());

        QTest::keyClick(keys, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_FALSE(frame()->IsFullScreen());
        EXPECT_FALSE(child->IsFullScreen());
        EXPECT_TRUE(frame()->ToolBar().IsVisible());
        EXPECT_TRUE(frame()->StatusBar().IsVisible());
        EXPECT_TRUE(frame()->IsMenuBarShown());
        EXPECT_EQ(frame()->GetStyle() & WS_CAPTION, WS_CAPTION);
        EXPECT_EQ(bool(frame()->IsZoomed()), frameMaximized);
        EXPECT_FALSE(child->IsZoomed());

        // A document opened meanwhile ends the mode; the window that went
        // full screen gets its caption back.
        QTest::keyClick(keys, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(frame()->IsFullScreen());
        newPictureThroughTheDialog(*app);
        EXPECT_FALSE(frame()->IsFullScreen());
        EXPECT_FALSE(child->IsFullScreen());
        EXPECT_NE(frame()->MDIGetActive(), child);
        EXPECT_TRUE(frame()->IsMenuBarShown());
    }
}

// The toolbar's zoom box drives the active picture window's zoom and
// follows it: a ratio chosen, a zoom step taken, another window coming
// forward.
TEST_F(TessalyApp, TheToolbarsZoomBoxZoomsTheActiveViewAndFollowsIt)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    auto *first = dynamic_cast<CTessalyView *>(frame()->MDIGetActive()->GetActiveView());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Canvas(), nullptr);
    auto *box = qobject_cast<QComboBox *>(frame()->ToolBar().ZoomCombo().Peer()->widget.data());
    ASSERT_NE(box, nullptr);
    // The bars follow the frame at idle: the box is enabled over a shown
    // picture window.  The user steps down the list from 100% to 200%.
    frame()->OnIdleUpdateCmdUI();
    ASSERT_TRUE(box->isEnabled());
    QTest::keyClick(box, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(box->currentText().toStdString(), "200%");
    EXPECT_EQ(first->Canvas()->viewZoomLevel(), 1);
    // A step of the view's own shows in the box.
    first->ZoomStep(TRUE);
    EXPECT_EQ(first->Canvas()->viewZoomLevel(), 3);
    EXPECT_EQ(box->currentText().toStdString(), "400%");

    // A second window at 100%, then the first forward again.
    newPictureThroughTheDialog(*app);
    CMDIChildWnd *second = frame()->MDIGetActive();
    ASSERT_NE(second->GetActiveView(), first);
    frame()->MDIActivate(second);
    QTest::keyClick(box, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(box->currentText().toStdString(), "50%");
    EXPECT_EQ(dynamic_cast<CTessalyView *>(second->GetActiveView())->Canvas()->viewZoomLevel(), -1);
    EXPECT_EQ(first->Canvas()->viewZoomLevel(), 3);
    frame()->MDIActivate(first->GetParentFrame());
    EXPECT_EQ(box->currentText().toStdString(), "400%");
    // The document brought forward heads the frame's document list.
    ASSERT_FALSE(frame()->RecentDocuments().empty());
    EXPECT_EQ(frame()->RecentDocuments().front(), first->GetDocument());
}

// Hiding the engine records which palettes show in "Palettes": the
// Operation List's bit 2 and the Keyframes' bit 128 follow their windows,
// the other bits stay.
TEST_F(TessalyApp, HidingRecordsWhichPalettesShow)
{
    CWnd opList, keyframes;
    ASSERT_TRUE(opList.Create(nullptr, CRect{0, 0, 40, 30}, WS_VISIBLE));
    ASSERT_TRUE(keyframes.Create(nullptr, CRect{0, 0, 40, 30}, 0));
    frame()->SetOpListWindow(&opList);
    frame()->SetKeyframesWindow(&keyframes);
    const struct {
        bool opListShown, keyframesShown;
        int32_t before, after;
    } cases[] = {
        {true, false, 1 | 128, 1 | 2},
        {false, true, 1 | 2, 1 | 128},
        {false, false, 2 | 128 | 16, 16},
    };
    for (const auto &c : cases) {
        opList.ShowWindow(c.opListShown ? SW_SHOW : SW_HIDE);
        keyframes.ShowWindow(c.keyframesShown ? SW_SHOW : SW_HIDE);
        app->m_palettes = c.before;
        frame()->ShowWindow(SW_SHOW);
        app->ShowMainWindow(FALSE);
        EXPECT_EQ(app->m_palettes, c.after) << c.before;
    }
    frame()->SetOpListWindow(nullptr);
    frame()->SetKeyframesWindow(nullptr);
    opList.DestroyWindow();
    keyframes.DestroyWindow();
}

// Showing the main window applies the placement kept (maximized when it
// says so) and shows the active document's window with its Close item
// greyed; hiding keeps the placement for the next show.
TEST_F(TessalyApp, ShowingTheMainWindowAppliesThePlacementAndShowsTheEditingWindows)
{
    newPictureThroughTheDialog(*app);
    auto *child = dynamic_cast<CChildFrame *>(frame()->MDIGetActive());
    ASSERT_NE(child, nullptr);
    child->ShowWindow(SW_HIDE);
    app->m_wasMaximized = 0;
    app->m_placement.rcNormalPosition = CRect{40, 30, 940, 730};
    app->m_placement.showCmd = SW_SHOWNORMAL_PLACEMENT;
    app->ShowMainWindow(TRUE);
    EXPECT_TRUE(frame()->IsWindowVisible());
    EXPECT_FALSE(frame()->IsZoomed());
    CRect rect;
    frame()->GetWindowRect(&rect);
    EXPECT_EQ(rect, (CRect{40, 30, 940, 730}));
    EXPECT_TRUE(child->IsWindowVisible());
    EXPECT_FALSE(child->IsCloseItemEnabled());

    app->ShowMainWindow(FALSE);
    EXPECT_FALSE(frame()->IsWindowVisible());
    EXPECT_EQ(app->m_placement.rcNormalPosition, (CRect{40, 30, 940, 730}));
    EXPECT_EQ(app->m_placement.showCmd, SW_SHOWNORMAL_PLACEMENT);

    // A start whose stored placement was maximized shows maximized once.
    app->m_wasMaximized = 1;
    app->ShowMainWindow(TRUE);
    EXPECT_TRUE(frame()->IsZoomed());
    EXPECT_EQ(app->m_wasMaximized, 0);
    app->ShowMainWindow(FALSE);
    EXPECT_EQ(app->m_placement.showCmd, SW_SHOWMAXIMIZED_PLACEMENT);
    EXPECT_EQ(app->m_placement.rcNormalPosition, (CRect{40, 30, 940, 730}));
}

// A picture whose pieces render one per slice, and pending pictures with
// their own pieces.
class COUNTED_RENDERING : public IDLE_RENDERING {
public:
    bool hasCurrentPicture() override { return current >= 0; }
    bool currentHasPendingPieces() override { return pendingFlag; }
    // As the picture model does: the flag stays set until a slice finds
    // no piece left.
    int renderCurrentSlice() override
    {
        if (!pendingFlag)
            return 0;
        if (current == 0) {
            pendingFlag = false;
            return 0;
        }
        --current;
        return 1;
    }
    bool hasCurrentEditor() override { return true; }
    int32_t pendingPictureCount() override { return int32_t(pending.size()); }
    int renderPendingSlice(int32_t index) override
    {
        if (pending[std::size_t(index)] == 0)
            return 0;
        --pending[std::size_t(index)];
        return 1;
    }

    int current = -1;  // pieces left; -1 for no current picture
    bool pendingFlag = true;
    std::vector<int> pending;
};

TEST_F(TessalyApp, IdleRendersTheLastPieceThenUpdatesTheLocatorOnceAndResets)
{
    COUNTED_RENDERING rendering;
    rendering.current = 2;
    app->m_pIdleRendering = &rendering;
    int locatorUpdates = 0;
    app->m_locatorUpdate = [&](CView *) { ++locatorUpdates; };
    EXPECT_EQ(app->OnIdle(0), 1);
    EXPECT_EQ(app->OnIdle(1), 1);
    EXPECT_EQ(rendering.current, 0);
    EXPECT_EQ(locatorUpdates, 0);
    // No work in the slice, but the last piece was pending before it.
    EXPECT_EQ(app->OnIdle(2), 1);
    EXPECT_EQ(locatorUpdates, 1);
    EXPECT_EQ(app->OnIdle(3), 0);
    EXPECT_EQ(locatorUpdates, 1);
    EXPECT_EQ(app->m_frameworkIdleLevel, INT_MAX);
    EXPECT_EQ(app->m_mainFrameIdleLevel, INT_MAX);
    EXPECT_EQ(app->m_pendingIndex, 0);
    app->m_pIdleRendering = nullptr;
}

TEST_F(TessalyApp, IdleServesEveryPendingPictureUntilAllAreDone)
{
    struct CASE {
        std::vector<int> pieces;
    } cases[] = {{{2, 3}}, {{0, 1}}, {{1, 0, 2}}, {{}}};
    for (const CASE &c : cases) {
        COUNTED_RENDERING rendering;
        rendering.pending = c.pieces;
        app->m_pIdleRendering = &rendering;
        int calls = 0;
        for (int32_t count = 0; calls < 100 && app->OnIdle(count) != 0; ++count)
            ++calls;
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(rendering.pending[i], 0) << "picture " << i;
        EXPECT_LT(calls, 100);
        EXPECT_EQ(app->m_pendingIndex, 0);
    }
    app->m_pIdleRendering = nullptr;
}

// Through the event loop's idle timer: after a change of state every tile
// of each open picture's source store is pending; idle time takes them one
// slice at a time, the current picture first, then the others, until none
// is pending and idle work stops.
TEST_F(TessalyApp, IdleOnTheEventLoopBringsEveryOpenPictureUpToDate)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    SESSION *session = SESSION::current();
    ASSERT_NE(session, nullptr);
    // The views opened their documents' editors.
    std::vector<PICTURE *> pictures = session->viewPendingPictures();
    ASSERT_EQ(pictures.size(), 2u);
    for (CDocument *doc : frame()->RecentDocuments()) {
        auto *tessaly = dynamic_cast<CTessalyDoc *>(doc);
        ASSERT_NE(tessaly, nullptr);
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), tessaly->viewPicture()), pictures.end());
    }
    std::vector<CURR_PIX_STORE *> sources;
    for (PICTURE *picture : pictures) {
        PIX_STORE *store = nullptr;
        picture->viewSrcPixStore(&store);
        auto *source = dynamic_cast<CURR_PIX_STORE *>(store);
        ASSERT_NE(source, nullptr);
        source->markAllEdited();
        sources.push_back(source);
    }
    auto pending = [&]() {
        return std::count_if(sources.begin(), sources.end(), [](CURR_PIX_STORE *s) { return s->isChanged(); });
    };
    ASSERT_EQ(pending(), 2);
    app->ResetIdle();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&]() {
        if (pending() == 0)
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(pending(), 0);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Nothing is left: the calls that move past the served pictures end in
    // one that asks for no more.
    int32_t more = 0;
    while (more < 10 && app->OnIdle(more) != 0)
        ++more;
    EXPECT_LE(more, 3);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST_F(TessalyApp, ClosingTheFrameWithADocumentHidesItWithoutOneEndsTheEngine)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    ASSERT_NE(frame()->ActiveDocument(), nullptr);
    frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(app->m_pMainWnd, frame());
    EXPECT_FALSE(frame()->IsWindowVisible());
    EXPECT_EQ(frame()->m_endOfEditingRaised, 1);
    EXPECT_TRUE(SETTINGS_FILE(SETTINGS_FILE::defaultPath()).hasValue("Apps", "WPrcNormalPositionR"));

    for (CMDIChildWnd *child : frame()->MDIChildren())
        child->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame()->ActiveDocument(), nullptr);
    frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
}

TEST_F(TessalyApp, SystemCommandsNobodyHandlesReachDefaultHandling)
{
    struct CASE {
        UINT id;
        LPARAM control;
        BOOL handled;
        int reachedDefault;
    } cases[] = {{0xF060, 0, TRUE, 1}, {0xF120, 0, TRUE, 1}, {0xF060, 77, FALSE, 0}, {0x7123, 0, FALSE, 0}};
    for (const CASE &c : cases) {
        frame()->m_systemCommandsHandled = 0;
        EXPECT_EQ(frame()->OnCommand(c.id, c.control), c.handled) << std::hex << c.id;
        EXPECT_EQ(frame()->m_systemCommandsHandled, c.reachedDefault) << std::hex << c.id;
        EXPECT_EQ(frame()->LastCommandId(), c.id);
    }
}

TEST_F(TessalyApp, TheOpenFilterListsAllImagesFirstAndAllFilesLast)
{
    int count = 0;
    std::string filter = CTessalyApp::BuildOpenFileFilter(&count);
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < filter.size();) {
        std::size_t end = filter.find('\0', at);
        fields.push_back(filter.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(fields.size(), 2u * std::size_t(count));
    EXPECT_EQ(count, 16);
    EXPECT_EQ(fields[0].rfind("All Images", 0), 0u);
    EXPECT_EQ(fields[fields.size() - 2], "All Files (*.*)");
    EXPECT_EQ(fields.back(), "*.*");
    // PNG is under All Images although its description does not name it.
    EXPECT_EQ(fields[0].find("PNG"), std::string::npos);
    EXPECT_NE((";" + fields[1] + ";").find(";*.PNG;"), std::string::npos);
}

TEST_F(TessalyApp, AVanishedRecentFileIsReportedAndKept)
{
    std::string gone = ::testing::TempDir() + "lw-gone-picture.tif";
    std::filesystem::remove(gone);
    app->AddToRecentFileList(gone.c_str());
    EXPECT_FALSE(app->OnOpenRecentFile(ID_FILE_MRU_FILE1));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind(gone + "\nFile not found\n", 0), 0u);
    EXPECT_EQ(messages.shown[0].style & 0x40, 0x40);
    EXPECT_EQ(app->RecentFiles().front(), gone);
    EXPECT_EQ(documentCount(), 0u);
}

// The standard error box shows a pending error once, whatever the idle
// work does while it is up; the silent abort shows none.
TEST_F(TessalyApp, ThePendingErrorBoxShowsTheErrorOnce)
{
    expectAPendingErrorShownOnce([this] { EXPECT_TRUE(app->ShowPendingError()); }, &messages);
}

// A picture view whose picture is or is not at its working checkpoint.
class CHECKPOINT_VIEW : public CTessalyView {
    DECLARE_DYNCREATE(CHECKPOINT_VIEW)
public:
    BOOL IsAtWorkingCheckpoint() const override { return working; }
    static BOOL working;
};
IMPLEMENT_DYNCREATE(CHECKPOINT_VIEW, CTessalyView)
BOOL CHECKPOINT_VIEW::working = TRUE;

TEST_F(TessalyApp, CommandsFollowTheViewsModeAndCheckpoint)
{
    enum VIEW { NONE, OPEN };
    struct CASE {
        VIEW view;
        int32_t mode;
        BOOL working;
        UINT id;
        BOOL enabled;
    } cases[] = {
        // With no picture open there is nothing to save or print.
        {NONE, 0, TRUE, ID_FILE_NEW, TRUE},          {NONE, 0, TRUE, ID_FILE_SAVE, FALSE},
        {NONE, 0, TRUE, ID_FILE_SAVE_AS, FALSE},     {NONE, 0, TRUE, ID_FILE_PRINT, FALSE},
        {NONE, 0, TRUE, ID_FILE_PRINT_PREVIEW, FALSE},
        {NONE, 0, TRUE, 32909, FALSE},               {NONE, 0, TRUE, 32912, FALSE},
        {NONE, 0, TRUE, ID_FILE_PAGE_SETUP, TRUE},   {OPEN, 1, TRUE, ID_FILE_NEW, FALSE},
        {OPEN, 1, TRUE, ID_FILE_SAVE, FALSE},        {OPEN, 1, TRUE, ID_FILE_PAGE_SETUP, FALSE},
        {OPEN, 0, TRUE, 32909, TRUE},                {OPEN, 0, TRUE, ID_FILE_PRINT, TRUE},
        {OPEN, 0, FALSE, ID_FILE_SAVE, TRUE},        {OPEN, 0, FALSE, ID_FILE_SAVE_AS, TRUE},
        {OPEN, 0, FALSE, ID_FILE_NEW, FALSE},        {OPEN, 0, FALSE, ID_FILE_OPEN, FALSE},
        {OPEN, 0, FALSE, 32910, FALSE},              {OPEN, 0, FALSE, ID_FILE_PAGE_SETUP, TRUE},
        {OPEN, 0, TRUE, ID_FILE_PRINT_PREVIEW, TRUE},
        // Nor once the last picture has closed.
        {NONE, 0, TRUE, ID_FILE_PRINT, FALSE},       {NONE, 0, TRUE, ID_FILE_PRINT_PREVIEW, FALSE},
        // Without a current picture neither colour mode is offered.
        {NONE, 0, TRUE, ID_ENGINE_RGB_MODE, FALSE},  {NONE, 0, TRUE, ID_ENGINE_GRAYSCALE, FALSE},
    };
    auto *docTemplate = new CMultiDocTemplate(129, RUNTIME_CLASS(CTsyDoc), RUNTIME_CLASS(CMDIChildWnd),
                                              RUNTIME_CLASS(CHECKPOINT_VIEW));
    app->AddDocTemplate(docTemplate);
    CDocument *doc = nullptr;
    for (const CASE &c : cases) {
        if (c.view == OPEN && doc == nullptr) {
            AfxScriptAnswer("dialog", "ok");  // the New Image dialog
            doc = docTemplate->OpenDocumentFile(nullptr, TRUE);
        }
        if (c.view == NONE && doc != nullptr) {
            for (CMDIChildWnd *child : frame()->MDIChildren())
                child->DestroyWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            doc = nullptr;
        }
        if (CTessalyView *view = app->ActiveTessalyView(); view != nullptr)
            view->m_nMode = c.mode;
        CHECKPOINT_VIEW::working = c.working;
        CCmdUI state;
        state.m_nID = c.id;
        state.DoUpdate(frame(), TRUE);
        EXPECT_EQ(state.enabled, c.enabled) << "command " << c.id << " view " << c.view << " mode " << c.mode
                                            << " working " << c.working;
    }
}

// Grayscale and RGB Mode make a converted copy of the current picture in a
// window of its own; each is offered only for a picture of the other type.
TEST_F(TessalyApp, ColourModesOpenAConvertedCopyAndOfferOnlyTheOtherType)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    auto *original = dynamic_cast<CTessalyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(original, nullptr);
    auto pixelTypeOf = [](PICTURE *picture) {
        PIX_STORE *store = nullptr;
        picture->viewCurrPixStore(&store);
        Otype type = 0;
        if (store != nullptr)
            store->viewPixelType(&type);
        return int32_t(type);
    };
    auto enabled = [&](UINT id) {
        CCmdUI state;
        state.m_nID = id;
        state.DoUpdate(frame(), TRUE);
        return state.enabled;
    };
    ASSERT_EQ(pixelTypeOf(original->viewPicture()), 1);
    EXPECT_FALSE(enabled(ID_ENGINE_RGB_MODE));
    EXPECT_TRUE(enabled(ID_ENGINE_GRAYSCALE));

    const std::size_t before = documentCount();
    frame()->SendMessage(WM_COMMAND, ID_ENGINE_GRAYSCALE);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(documentCount(), before + 1);
    auto *grey = dynamic_cast<CTessalyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(grey, original);
    EXPECT_EQ(pixelTypeOf(grey->viewPicture()), 13);
    EXPECT_EQ(pixelTypeOf(original->viewPicture()), 1);
    EXPECT_TRUE(enabled(ID_ENGINE_RGB_MODE));
    EXPECT_FALSE(enabled(ID_ENGINE_GRAYSCALE));

    frame()->SendMessage(WM_COMMAND, ID_ENGINE_RGB_MODE);
    ASSERT_EQ(documentCount(), before + 2);
    auto *back = dynamic_cast<CTessalyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(back, grey);
    EXPECT_EQ(pixelTypeOf(back->viewPicture()), 1);
}

// Another program puts a w x h image on the desktop clipboard.
void copyImageElsewhere(int w, int h)
{
    QImage copied(w, h, QImage::Format_RGB32);
    copied.fill(qRgb(10, 200, 40));
    auto *data = new QMimeData;
    data->setImageData(copied);
    QApplication::clipboard()->setMimeData(data);
}

// The picture's lens list (null without) and its first lens (null when
// empty).  Undo reads the picture's objects again: tests look them up
// after every step.
LENS_LIST *lensListOf(PICTURE *picture)
{
    LENS_LIST *lenses = nullptr;
    picture->_viewLensList(&lenses);
    return lenses;
}
int32_t lensCountOf(PICTURE *picture)
{
    LENS_LIST *lenses = lensListOf(picture);
    return lenses != nullptr ? reinterpret_cast<PERS_LINKED_LIST *>(lenses)->viewCount() : -1;
}
LENS *firstLensOf(PICTURE *picture)
{
    LENS *first = nullptr;
    Boolean found = FALSE;
    if (LENS_LIST *lenses = lensListOf(picture); lenses != nullptr)
        lenses->viewFirst(&first, &found);
    return found ? first : nullptr;
}

// The main menu's Edit commands reach the active picture: Center
// Selection from the menu, then Ctrl+Z takes it back.
TEST_F(TessalyApp, EditMenuCentersTheSelectionAndCtrlZUndoesIt)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    auto *doc = dynamic_cast<CTessalyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(doc, nullptr);
    PICTURE *picture = doc->viewPicture();
    int32_t width = 0, height = 0;
    picture->viewRefSize(&width, &height);
    RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(2, 4), FLOAT_POINT(12, 10));
    REGION *region = new REGION(outline, REGION::newArgs());
    LENS *lens = nullptr;
    picture->addLens(region, &lens);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    selection->addLens(lens, TRUE);
    picture->commit();
    ASSERT_FALSE(errorPending());
    auto box = [&] {
        FLOAT_BBOX b;
        if (LENS *first = firstLensOf(picture); first != nullptr)
            first->viewRegion()->viewShape()->viewBBox(b);
        return b;
    };
    const FLOAT_BBOX before = box();

    frame()->SendMessage(WM_COMMAND, 32927);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(box().left, float(width - 10) / 2);
    EXPECT_EQ(box().top, float(height - 6) / 2);

    QTest::keyClick(frame()->MDIGetActive()->GetActiveView()->Peer()->client(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(box(), before);
}

// With "Import" ticked in the New Image dialog and a bitmap on the
// clipboard, the new picture receives the clipboard's image as a lens.
TEST_F(TessalyApp, ANewPictureTakesTheClipboardImageWhenAskedTo)
{
    frame()->ShowWindow(SW_SHOW);
    // The New Image dialog keeps what it was last given: this test puts
    // its section back as it found it for the tests after it.
    const std::string before = [] {
        std::ifstream in(SETTINGS_FILE::defaultPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    {
        SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
        settings.writeString("FileNewDlg", "Resolution", "72");
        settings.writeInt("FileNewDlg", "ImportPic", 1);
        ASSERT_TRUE(settings.save());
    }
    CFileNewDlg::ForgetSettings();
    copyImageElsewhere(3, 2);
    ASSERT_EQ(CTsyDoc::GetClipboardImageSize(), (CSize{3, 2}));

    newPictureThroughTheDialog(*app);
    CFileNewDlg::ForgetSettings();
    auto *doc = dynamic_cast<CTsyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_bPasteAfterCreate, 1);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_EQ(lensCountOf(doc->viewPicture()), 1);
    currentClipboard()->clear();
    {
        std::ofstream out(SETTINGS_FILE::defaultPath(), std::ios::binary | std::ios::trunc);
        out << before;
    }
    CFileNewDlg::ForgetSettings();
}

// Another program's text pasted with Ctrl+V becomes a text lens; its
// image, a lens holding the image.
TEST_F(TessalyApp, AnotherProgramsTextOrImagePastesAsALens)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    auto *doc = dynamic_cast<CTsyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(doc, nullptr);
    QWidget *keys = frame()->MDIGetActive()->GetActiveView()->Peer()->client();
    auto lensCount = [&] { return lensCountOf(doc->viewPicture()); };
    auto *text = new QMimeData;
    text->setText("Hello");
    QApplication::clipboard()->setMimeData(text);
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_EQ(lensCount(), 1);
    EXPECT_NE(TEXT_OP::viewSelectedTextLens(doc->viewPicture()), nullptr);

    copyImageElsewhere(4, 3);
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_EQ(lensCount(), 2);
    QApplication::clipboard()->clear();
}

// With an operation selected in the lens editor, Copy and Paste copy that
// operation within its lens, Duplicate doubles it and Clear takes the
// selected one away: the Edit commands act on the operations, not on the
// lens.
TEST_F(TessalyApp, EditCommandsActOnTheOperationsSelectedInTheLensEditor)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    auto *doc = dynamic_cast<CTsyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(doc, nullptr);
    PICTURE *picture = doc->viewPicture();
    QWidget *keys = frame()->MDIGetActive()->GetActiveView()->Peer()->client();
    // Another program's image makes a selected lens of one operation.
    copyImageElsewhere(4, 3);
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    // The other program's image is gone from the clipboard again.
    QApplication::clipboard()->clear();
    LENS *lens = firstLensOf(picture);
    ASSERT_NE(lens, nullptr);
    ASSERT_EQ(lens->viewOpCount(), 1);
    Boolean found = FALSE;
    BRED_OP *op = nullptr;
    reinterpret_cast<BRED_OP_LIST *>(lens->viewOpList())->viewFirst(&op, &found);
    picture->selectOp(op);
    ASSERT_EQ(picture->viewSelectedOpCount(), 1);

    QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_EQ(lensCountOf(picture), 1) << "no lens is copied";
    EXPECT_EQ(lens->viewOpCount(), 2);
    // An edit ends the lens editor's choice: the user picks the operation
    // again each time.
    auto chooseFirst = [&] {
        if (picture->viewSelectedOpCount() == 0) {
            reinterpret_cast<BRED_OP_LIST *>(lens->viewOpList())->viewFirst(&op, &found);
            picture->selectOp(op);
        }
        ASSERT_EQ(picture->viewSelectedOpCount(), 1);
    };
    chooseFirst();
    QTest::keyClick(keys, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(lens->viewOpCount(), 3);
    EXPECT_EQ(lensCountOf(picture), 1);
    chooseFirst();
    frame()->SendMessage(WM_COMMAND, 32925);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_EQ(lens->viewOpCount(), 2);
    EXPECT_EQ(lensCountOf(picture), 1);
    QApplication::clipboard()->clear();
}

// Answers the Define Text dialog as a user would, keeping what it saw.
class ANSWERING_TEXT_HOST : public TEXT_DIALOG_HOST {
public:
    int32_t run(CTextDialogBase *dialog) override
    {
        seenFace = dialog->faceName;
        seenSize = dialog->baseSize;
        seenText = dialog->text;
        dialog->editText(text);
        dialog->baseSize = baseSize;
        dialog->editScale(scale);
        if (answer == TEXT_DIALOG_OK)
            dialog->clickOK();
        else
            dialog->clickCancel();
        return answer;
    }
    std::vector<std::string> installedFaces() override { return {"Courier New", "Times New Roman"}; }

    std::string seenFace, seenText, text = "Hello";
    int32_t seenSize = 0, baseSize = 48, scale = 100, answer = TEXT_DIALOG_OK;
};

TEST_F(TessalyApp, EditTextOpPresetsANewTextAndStoresTheRoundedSize)
{
    ANSWERING_TEXT_HOST host;
    TEXT_DIALOG_HOST *previous = TEXT_DIALOG_HOST::install(&host);
    struct CASE {
        int32_t baseSize, scale, answer;
        Boolean accepted;
        int32_t size;
    } cases[] = {
        {48, 100, TEXT_DIALOG_OK, TRUE, 48},
        {48, 33, TEXT_DIALOG_OK, TRUE, 16},   // 15.84 rounds up
        {10, 125, TEXT_DIALOG_OK, TRUE, 13},  // 12.5 rounds up
        {48, 100, TEXT_DIALOG_CANCEL, FALSE, 0},
    };
    for (const CASE &c : cases) {
        host.baseSize = c.baseSize;
        host.scale = c.scale;
        host.answer = c.answer;
        TEXT_OP op;
        EXPECT_EQ(app->EditTextOp(&op), c.accepted);
        EXPECT_EQ(host.seenFace, "Times New Roman");
        EXPECT_EQ(host.seenSize, 48);
        EXPECT_EQ(host.seenText, "");
        if (!c.accepted)
            continue;
        const TY_FONT *font = nullptr;
        const char *text = nullptr;
        int32_t angle = -1, alignment = 0, letter = 0, line = 0;
        Boolean antiAlias = FALSE, vertical = FALSE;
        op.viewParams(&font, &text, &angle, &alignment, &letter, &antiAlias, &line, &vertical);
        EXPECT_EQ(font->size, c.size) << c.baseSize << " at " << c.scale;
        EXPECT_STREQ(font->faceName, "Times New Roman");
        EXPECT_STREQ(text, "Hello");
        EXPECT_EQ(angle, 0);
    }
    TEXT_DIALOG_HOST::install(previous);
}

TEST_F(TessalyApp, TheLicenceComesFromTheAddInsRegistrationFolder)
{
    std::string classes = SETTINGS_FILE::defaultPath();
    classes = classes.substr(0, classes.rfind('/') + 1) + "classes.ini";
    std::filesystem::remove(classes);
    EXPECT_EQ(CTessalyApp::LicenceAgreementPath(), "LicenseAgreement.txt");
    SETTINGS_FILE settings(classes);
    settings.writeString("CLSID\\{6E1F3A52-8C0D-4B7E-9A41-3D25C7B0E814}\\InProcServer32", "@",
                         "\"\"/opt/lumaweave/lib/lumaweave-dialogs.so\"");
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(CTessalyApp::LicenceAgreementPath(), "/opt/lumaweave/lib/LicenseAgreement.txt");
    CTessalyApp::OpenLicenceAgreement();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not find LicenseAgreement.txt.");

    // With the text there, the desktop's opener gets it.
    std::string folder = ::testing::TempDir() + "lw-licence/";
    std::filesystem::create_directories(folder + "bin");
    std::ofstream(folder + "LicenseAgreement.txt") << "terms\n";
    {
        std::ofstream opener(folder + "bin/xdg-open");
        opener << "#!/bin/sh\nprintf '%s' \"$1\" > '" << folder << "opened'\n";
    }
    std::filesystem::permissions(folder + "bin/xdg-open", std::filesystem::perms::owner_all);
    settings.writeString("CLSID\\{6E1F3A52-8C0D-4B7E-9A41-3D25C7B0E814}\\InProcServer32", "@",
                         folder + "lumaweave-dialogs.so");
    ASSERT_TRUE(settings.save());
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder + "bin:" + path).c_str(), 1);
    CTessalyApp::OpenLicenceAgreement();
    ::setenv("PATH", path.c_str(), 1);
    std::ifstream opened(folder + "opened");
    std::string argument((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>());
    EXPECT_EQ(argument, folder + "LicenseAgreement.txt");
    EXPECT_EQ(messages.shown.size(), 1u);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

TEST_F(TessalyApp, TheAboutBoxShowsTheBuildDateAndTheProfilesNames)
{
    app->WriteProfileString("General", "UserName", "Ada");
    CAboutDlg about;
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
    EXPECT_EQ(about.GetDlgItemText(IDC_ABOUT_VERSION), "Nov 16 1999");
    EXPECT_EQ(about.GetDlgItemText(IDC_ABOUT_USER), "Ada");
    EXPECT_EQ(about.GetDlgItemText(IDC_ABOUT_COMPANY), "");
    about.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ABOUT_LICENCE, BN_CLICKED));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not find LicenseAgreement.txt.");
    about.DestroyWindow();
}

// The engine as the program starts it: the lens a test adds is written
// with the picture through the operations' prototypes.
using FileSave = ProgramFixture;

// A picture read from an image file has no file of its own: File Save asks
// where to keep it, proposing our own file beside the image under its
// name, and from then on the picture is that file.  Cancelled, nothing is
// written and the picture stays unsaved.  The image stays as it was; a
// later Save, and Save of the file opened again, ask nothing.

TEST_F(FileSave, APictureReadFromAnImageFileAsksForItsOwnFileOnce)
{
    const std::string dir = samplePictures(app.get(), frame(), {});
    // The command as the menu gives it, to the active picture; the file
    // chosen if a file dialog asks.
    const auto save = [this](const std::string &chosen = "cancel") {
        AfxScriptReset();
        AfxScriptAnswer("file", chosen.c_str());
        frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        return AfxScriptAsked();
    };
    struct CASE {
        const char *image;
        const char *own;
    } cases[] = {{"sea.bmp", "sea.tsy"}, {"sky.png", "sky.tsy"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.image);
        const std::string image = dir + c.image, own = dir + c.own;
        std::ifstream imageIn(image, std::ios::binary);
        const std::string imageBytes((std::istreambuf_iterator<char>(imageIn)), {});
        AfxScriptReset();
        AfxScriptAnswer("file", image.c_str());
        app->OnFileOpen();
        auto *doc = dynamic_cast<CTessalyDoc *>(frame()->ActiveDocument());
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->GetPathName(), image);
        PICTURE *picture = doc->viewPicture();
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(1, 1), LONG_POINT(5, 4), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        doc->SetModifiedFlag(TRUE);

        EXPECT_EQ(save().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(own));
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetTitle(), c.image);

        const std::vector<std::string> asked = save(own);
        ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
        EXPECT_EQ(asked[0].rfind("file save flags 0x6 ", 0), 0u) << asked[0];
        EXPECT_NE(asked[0].find(" name \"" + own + "\" ext \"TSY\""), std::string::npos) << asked[0];
        std::ifstream ownIn(own, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(ownIn)), {}).substr(0, 8), "V787FILE");
        std::ifstream imageAfter(image, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(imageAfter)), {}), imageBytes);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), own);
        EXPECT_EQ(doc->GetTitle(), c.own);
        EXPECT_EQ(doc->GetFirstView()->GetParentFrame()->GetWindowText(), c.own);
        ASSERT_NE(picture->viewFilePath(), nullptr);
        EXPECT_EQ(std::string(picture->viewFilePath()->viewString()), own);

        // The picture's file now: saved in place, nothing asked.
        doc->SetModifiedFlag(TRUE);
        EXPECT_TRUE(save().empty());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(messages.shown.size(), 0u);

        doc->OnFileClose();
        settle();
        auto *again = dynamic_cast<CTessalyDoc *>(app->OpenDocumentFile(own.c_str()));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(lensesOf(again->viewPicture()).size(), 1u) << "the lens was saved with the picture";
        again->SetModifiedFlag(TRUE);
        EXPECT_TRUE(save().empty());
        EXPECT_FALSE(again->IsModified());
        again->OnFileClose();
        settle();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST_F(TessalyApp, FileOpenOpensTheChosenFileWithItsFormatsDocument)
{
    const std::string dir = samplePictures(app.get(), frame(), {"lens.TSY"});
    struct CASE {
        std::string answer;
        const char *title;  // null: nothing opens
        const CRuntimeClass *docClass;
    } cases[] = {
        {dir + "sea.bmp", "sea.bmp", RUNTIME_CLASS(CBmpDoc)},
        {dir + "sky.png", "sky.png", RUNTIME_CLASS(CForeignDoc)},
        {dir + "lens.TSY", "lens.TSY", RUNTIME_CLASS(CTsyDoc)},
        {"cancel", nullptr, nullptr},
    };
    for (const CASE &c : cases) {
        AfxScriptReset();
        AfxScriptAnswer("file", c.answer.c_str());
        std::size_t before = documentCount();
        app->OnFileOpen();
        ASSERT_FALSE(AfxScriptAsked().empty());
        EXPECT_EQ(AfxScriptAsked().front().rfind("file open flags 0x1006 filter \"All Images", 0), 0u)
            << AfxScriptAsked().front();
        if (c.title == nullptr) {
            EXPECT_EQ(documentCount(), before);
            continue;
        }
        ASSERT_EQ(documentCount(), before + 1);
        CDocument *doc = frame()->RecentDocuments().front();
        EXPECT_EQ(doc->GetTitle(), c.title);
        EXPECT_EQ(doc->GetPathName(), c.answer);
        EXPECT_TRUE(doc->IsKindOf(c.docClass)) << c.answer;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

} // namespace

namespace {

// A window that takes one command.
class COMMAND_WINDOW : public CWnd {
public:
    void OnTaken() { ++taken; }
    int taken = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COMMAND_WINDOW, CWnd)
    ON_COMMAND(0x7001, OnTaken)
END_MESSAGE_MAP()

TEST_F(TessalyApp, TheCommandWindowSeesCommandsBeforeTheFrameAndTheApplication)
{
    COMMAND_WINDOW window;
    ASSERT_TRUE(window.Create(nullptr, CRect{0, 0, 10, 10}, 0));
    frame()->SetCommandWindow(&window);
    EXPECT_TRUE(frame()->OnCommand(0x7001, 0));
    EXPECT_EQ(window.taken, 1);
    // What it leaves goes on to the application: File New.
    std::size_t before = documentCount();
    AfxScriptAnswer("dialog", "ok");  // the New Image dialog
    EXPECT_TRUE(frame()->OnCommand(ID_FILE_NEW, 0));
    EXPECT_EQ(documentCount(), before + 1);
    frame()->SetCommandWindow(nullptr);
    EXPECT_FALSE(frame()->OnCommand(0x7001, 0));
    EXPECT_EQ(window.taken, 1);
}

} // namespace
