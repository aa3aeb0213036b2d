/*
 * Opens CArtsSheet as a real window and checks where it appears, what closing it does and where
 * its key presses go. The fixture holds an application object, one page and the sheet, and each
 * opening makes a new sheet and page. Positions travel through the profile: a test writes them
 * before opening, or closes the sheet and looks for them in the settings file. The key test adds a
 * main window, a child and a recording view, which have to exist before the sheet is opened and
 * are torn down after it is closed.
 */
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/afx/qt/peer.h"
#include "app/controls/arts_sheet.h"
#include "app/res/resource_ids.h"
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A picture view that records the keys it is given and sent.
class KEY_VIEW : public CView, public ARTS_SHEET_KEY_TARGET {
    DECLARE_DYNCREATE(KEY_VIEW)
public:
    std::vector<UINT> routed;
    std::vector<UINT> keyDowns;
    void OnDraw(CDC *) override {}
    // All the keys of the key test arrive here, the arrows and 'A' as well as Escape. The answer
    // is 1 for each, so it is not what decides which keys also reach the view as WM_KEYDOWN.
    int HandleReturnOrEscape(UINT nChar) override
    {
        routed.push_back(nChar);
        return 1;
    }

protected:
    // Not an override: the message map below calls it for WM_KEYDOWN, so without the ON_WM_KEYDOWN
    // entry keyDowns would stay empty.
    void OnKeyDown(UINT nChar, UINT, UINT) { keyDowns.push_back(nChar); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(KEY_VIEW, CView)

BEGIN_MESSAGE_MAP(KEY_VIEW, CView)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// A sheet needs a page to open; this one holds an edit that takes the
// focus.
const DLG_ITEM_TEMPLATE sheetPageItems[] = {
    {WC_EDIT, 1001, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 10, 60, 12},
};
const DLG_TEMPLATE sheetPageTemplate = {
    9101, "Options", WS_CHILD, 0, 0, 160, 80, "Tahoma", 8, sheetPageItems, 1};

class ArtsSheet : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<CWinApp>(); }
    // The sheet goes before the application object, and the events still pending run last.
    // closeSheet copes with a sheet the test has already closed.
    void TearDown() override
    {
        closeSheet();
        app.reset();
        QApplication::processEvents();
    }
    // A new sheet, as the program makes it at its start, shown.
    void openSheet()
    {
        sheet = std::make_unique<CArtsSheet>();
        page = std::make_unique<CPropertyPage>(&sheetPageTemplate);
        // The sheet gets a raw pointer while the fixture keeps the ownership, so the page has to
        // live as long as the sheet; closeSheet resets the sheet first for this reason.
        sheet->AddPage(page.get());
        ASSERT_TRUE(sheet->Create(nullptr));
        sheet->ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }
    void closeSheet()
    {
        if (sheet != nullptr && sheet->IsWindow())
            sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        QApplication::processEvents();
    }
    CRect place() { return AfxGetPlacement(sheet.get()); }
    std::string settingsText()
    {
        // A file that cannot be opened leaves the text empty, so the searches in it fail instead
        // of the reading.
        std::ifstream in(SETTINGS_FILE::defaultPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CPropertyPage> page;
    std::unique_ptr<CArtsSheet> sheet;
};

TEST_F(ArtsSheet, StoredPositionsOffTheScreenOpenCentred)
{
    const CSize screen = AfxGetMaximizedSize();
    struct CASE {
        const char *name;
        int x, y;
        bool xKept, yKept;
    };
    const CASE cases[] = {
        {"on the screen", 40, 30, true, true},
        {"beyond the right edge", screen.cx + 50, 30, false, true},
        {"left of the screen", -400, 30, false, true},
        {"above the screen", 40, -20, true, false},
    };
    for (const CASE &c : cases) {
        // Both values are stored before the sheet is made, and both are written for every case, so
        // nothing is left over from the case before.
        app->WriteProfileInt("ArtsSheet", "PositionX", c.x);
        app->WriteProfileInt("ArtsSheet", "PositionY", c.y);
        openSheet();
        CRect client;
        sheet->GetClientRect(&client);
        // The centred position depends on the client size, which can only be asked for once the
        // sheet is open.
        const SHEET_POSITION centred = defaultSheetPosition(screen, client.Size());
        // Each axis is judged alone: a stored (-400, 30) opens at the centred x but keeps y = 30.
        EXPECT_EQ(place().left, c.xKept ? c.x : centred.x) << c.name;
        EXPECT_EQ(place().top, c.yKept ? c.y : centred.y) << c.name;
        closeSheet();
    }
}

TEST_F(ArtsSheet, ClosingHidesAndKeepsThePositionAcrossRuns)
{
    openSheet();
    const CRect opened = place();
    // The right and bottom edges are worked out from the opened size, so the sheet moves without
    // being resized.
    sheet->MoveWindow({123, 77, 123 + opened.Width(), 77 + opened.Height()});
    sheet->SendMessage(WM_CLOSE);
    EXPECT_TRUE(sheet->IsWindow()) << "hidden, not destroyed";
    EXPECT_FALSE(sheet->IsWindowVisible());
    EXPECT_EQ(sheet->m_nPositionX, 123);
    EXPECT_EQ(sheet->m_nPositionY, 77);
    // The settings file lies in the test's own config folder.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    // A search backwards from index 0 can match only at the start, so the result 0 means that the
    // path begins with the config folder.
    EXPECT_EQ(SETTINGS_FILE::defaultPath().rfind(config, 0), 0u);
    // Read while the application object still lives: the close itself has to put the position into
    // the file, not the end of the program.
    const std::string text = settingsText();
    EXPECT_NE(text.find("[ArtsSheet]"), std::string::npos) << text;
    EXPECT_NE(text.find("PositionX=123"), std::string::npos) << text;
    EXPECT_NE(text.find("PositionY=77"), std::string::npos) << text;

    // The next run opens it there.
    closeSheet();
    // A new application object and a new sheet stand for the second run, so neither carries the
    // position over as a member.
    app.reset();
    app = std::make_unique<CWinApp>();
    openSheet();
    EXPECT_EQ(place().left, 123);
    EXPECT_EQ(place().top, 77);
}

TEST_F(ArtsSheet, NavigationKeysReachThePictureView)
{
    auto *main = new CMDIFrameWnd;
    ASSERT_TRUE(main->LoadFrame(IDR_MAINFRAME));
    app->m_pMainWnd = main;
    main->ShowWindow(SW_SHOW);
    auto *child = new CMDIChildWnd;
    ASSERT_TRUE(child->CreateChild(main));
    auto *view = static_cast<KEY_VIEW *>(child->CreateView(RUNTIME_CLASS(KEY_VIEW), nullptr));
    ASSERT_NE(view, nullptr);
    child->ShowWindow(SW_SHOW);
    QApplication::processEvents();

    openSheet();
    QWidget *window = sheet->Peer()->widget;
    window->activateWindow();
    QApplication::processEvents();
    struct CASE {
        Qt::Key key;
        UINT code;
        bool routed, sent;
    };
    const CASE cases[] = {
        {Qt::Key_Left, VK_LEFT, true, true},  {Qt::Key_Down, VK_DOWN, true, true},
        {Qt::Key_Escape, VK_ESCAPE, true, false}, {Qt::Key_A, 'A', true, false},
    };
    for (const CASE &c : cases) {
        view->routed.clear();
        view->keyDowns.clear();
        // Asked again for each key, since handling the last one may have moved the focus; with no
        // focus widget the key goes to the sheet's window.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window, c.key);
        QApplication::processEvents();
        // The whole list is compared, so a key delivered twice fails as well as one that is lost.
        EXPECT_EQ(view->routed, c.routed ? std::vector<UINT>{c.code} : std::vector<UINT>{}) << c.code;
        EXPECT_EQ(view->keyDowns, c.sent ? std::vector<UINT>{c.code} : std::vector<UINT>{}) << c.code;
    }
    EXPECT_TRUE(sheet->IsWindowVisible()) << "Escape went to the view, not to the sheet";
    closeSheet();
    // Cleared before the main window's widget is deleted, so the application object, which lives
    // until TearDown, keeps no pointer to it.
    app->m_pMainWnd = nullptr;
    delete main->Peer()->widget.data();
}

} // namespace
