// The view's zoom: power-of-two steps and their limits, the buttons and
// the box, fitting to the main window, centring and bringing a box into
// view.
#include "app/docview/tests/view_fixture.h"

#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <functional>

namespace {

class ViewZoom : public ViewFixture {};

TEST_F(ViewZoom, StepsGoByPowersOfTwoAndStopAtSixteenEachWay)
{
    CTessalyView *view = openPicture(64, 48);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr) << ::testing::PrintToString(messageTexts());
    struct CASE {
        int32_t from;
        BOOL in;
        int32_t to;
    } cases[] = {
        {0, TRUE, 1},     // 100 % -> 200 %
        {0, FALSE, -1},   // 100 % -> 50 %
        {2, TRUE, 3},     // 300 % -> 400 %
        {2, FALSE, 1},    // 300 % -> 200 %
        {15, TRUE, 15},   // 16x is the end
        {-15, FALSE, -15}, // 1/16 is the end
        {-15, TRUE, -7},
        {7, FALSE, 3},
        {-1, TRUE, 0},
    };
    for (const CASE &c : cases) {
        view->Canvas()->zoomTo(c.from);
        ASSERT_EQ(level(view), c.from);
        viewHost.shownLevels.clear();
        view->ZoomStep(c.in);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(level(view), c.to) << "from " << c.from << (c.in ? " in" : " out");
        if (c.from != c.to) {
            // The toolbar's box follows.
            ASSERT_FALSE(viewHost.shownLevels.empty());
            EXPECT_EQ(viewHost.shownLevels.back(), c.to);
        }
    }
}

TEST_F(ViewZoom, TheButtonsAndTheBoxZoomUnlessTheLayoutToolIsCurrent)
{
    CTessalyView *view = openPicture(64, 48);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_IN);
    EXPECT_EQ(level(view), 1);
    view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_OUT);
    view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_OUT);
    EXPECT_EQ(level(view), -1);
    struct BOX {
        int index;
        int32_t level;
    } boxes[] = {{0, -15}, {3, -1}, {4, 0}, {5, 1}, {8, 15}, {-1, 0}, {12, 0}};
    for (const BOX &b : boxes) {
        viewHost.boxSelection = b.index;
        view->OnCmdMsg(IDC_VIEW_ZOOM_BOX, CBN_SELCHANGE, nullptr, nullptr);
        EXPECT_EQ(level(view), b.level) << "entry " << b.index;
    }
    RECORDING_TOOL_OP layout(101);
    useTool(&layout);
    view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_IN);
    viewHost.boxSelection = 8;
    view->OnCmdMsg(IDC_VIEW_ZOOM_BOX, CBN_SELCHANGE, nullptr, nullptr);
    EXPECT_EQ(level(view), 0);
}

TEST_F(ViewZoom, FittingTakesTheLargerStepThatFitsBothWaysAndSizesTheFrame)
{
    // The main window's client area 800 x 600.
    CRect mainRect, mainClient;
    frame->GetWindowRect(&mainRect);
    frame->GetClientRect(&mainClient);
    frame->SetWindowSize(mainRect.Width() + 800 - mainClient.Width(), mainRect.Height() + 600 - mainClient.Height());
    QApplication::processEvents();
    frame->GetClientRect(&mainClient);
    // The window manager may round the size a little; the cases hold for
    // any width from 800 below 1600 and any height from 400 below 800.
    ASSERT_GE(mainClient.Width(), 800);
    ASSERT_LT(mainClient.Width(), 1600);
    ASSERT_GE(mainClient.Height(), 400);
    ASSERT_LT(mainClient.Height(), 800);
    struct CASE {
        int w, h;
        int32_t level;
        CSize client;
    } cases[] = {
        {100, 50, 7, {800, 400}},  // 8x both ways
        {400, 100, 1, {800, 200}}, // the height fits 4x, the width only 2x
    };
    for (const CASE &c : cases) {
        CTessalyView *view = openPicture(c.w, c.h, 200, 150);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->Canvas(), nullptr);
        view->FitZoomToWindow();
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(level(view), c.level) << c.w << "x" << c.h;
        CRect client;
        view->GetClientRect(&client);
        EXPECT_EQ(client.Size(), c.client) << c.w << "x" << c.h;
    }
}

TEST_F(ViewZoom, CentringHoldsTheWindowOnThePictureAndASmallPictureStaysInTheMiddle)
{
    CTessalyView *view = openPicture(600, 400, 200, 100);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    // The bars take their room from the client area.
    CRect client;
    view->GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    struct CASE {
        CPoint at, origin;
    } cases[] = {
        {{300, 200}, {300 - w / 2, 200 - h / 2}},
        {{10, 10}, {0, 0}},             // held at the top left
        {{590, 390}, {600 - w, 400 - h}}, // and at the bottom right
    };
    for (const CASE &c : cases) {
        view->ScrollToCentre(c.at.x, c.at.y);
        EXPECT_EQ(view->GetDeviceScrollPosition(), c.origin) << c.at.x << "," << c.at.y;
    }
    // A box inside is centred; one wholly outside is refused with 4112 and
    // the view stays.
    view->ScrollToBox(180, 280, 320, 220);
    const CPoint centred{300 - w / 2, 200 - h / 2};
    EXPECT_EQ(view->GetDeviceScrollPosition(), centred);
    messages.shown.clear();
    view->ScrollToBox(500, 700, 800, 600);
    EXPECT_EQ(view->GetDeviceScrollPosition(), centred);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Magnet\n", 0), 0u) << messages.shown[0].text;

    CTessalyView *small = openPicture(50, 40, 200, 100);
    ASSERT_NE(small, nullptr);
    for (CPoint at : {CPoint{0, 0}, CPoint{49, 39}, CPoint{500, 500}}) {
        small->ScrollToCentre(at.x, at.y);
        EXPECT_EQ(small->GetDeviceScrollPosition(), (CPoint{0, 0}));
        EXPECT_EQ(small->GetCentringOffsets(), (CPoint{75, 30}));
    }
}

// Ctrl with the plus key, of the main keyboard ('=' unshifted, or a
// layout's own '+') or of the keypad, zooms in one step; Ctrl with either
// minus key zooms out; the keys without Ctrl leave the zoom alone.
TEST_F(ViewZoom, CtrlWithThePlusOrMinusKeyZoomsInOrOut)
{
    CTessalyView *view = openPicture(64, 48);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    view->SetFocus();
    QApplication::processEvents();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, pad = Qt::ControlModifier | Qt::KeypadModifier;
    struct CASE {
        const char *keys;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int32_t step;
    } cases[] = {
        {"Ctrl and =", Qt::Key_Equal, ctrl, 1},
        {"Ctrl and +", Qt::Key_Plus, ctrl, 1},
        {"Ctrl and keypad +", Qt::Key_Plus, pad, 1},
        {"Ctrl and -", Qt::Key_Minus, ctrl, -1},
        {"Ctrl and keypad -", Qt::Key_Minus, pad, -1},
        {"- alone", Qt::Key_Minus, Qt::NoModifier, 0},
        {"keypad + alone", Qt::Key_Plus, Qt::KeypadModifier, 0},
    };
    for (const CASE &c : cases) {
        view->SetZoom(1);
        ASSERT_EQ(level(view), 0);
        QWidget *target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                                  : frame->Peer()->widget.data();
        QTest::keyClick(target, c.key, c.mods);
        QApplication::processEvents();
        EXPECT_EQ(level(view), c.step) << c.keys;
    }
}

// However the zoom changes, the selection's handles frame the selected
// lens at the new scale: a press inside the lens then finds the lens, not
// a handle left where the old frame was.
TEST_F(ViewZoom, TheHandlesFrameTheSelectionAtEveryNewZoom)
{
    CTessalyView *view = openPicture(240, 180, 300, 200);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    view->MakeEditorCurrent();
    PICTURE *picture = view->GetPicture();
    RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(60, 45), FLOAT_POINT(150, 120));
    LENS *lens = nullptr;
    picture->addLens(new REGION(outline, REGION::newArgs()), &lens);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    selection->addLens(lens, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(view->HasHandleFrame());
    auto ctrlClick = [&](Qt::KeyboardModifiers mods) {
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        const QPoint p(100 + offset.x - scroll.x, 80 + offset.y - scroll.y);
        QTest::mousePress(viewport(view), Qt::LeftButton, mods, p);
        QTest::mouseRelease(viewport(view), Qt::LeftButton, mods, p);
    };
    struct CASE {
        const char *how;
        std::function<void()> zoom;
        int32_t level;
    } cases[] = {
        {"View menu: zoom out", [&] { view->GetDocument()->OnCmdMsg(ID_DOC_VIEW_ZOOM_OUT, 0, nullptr, nullptr); }, -1},
        {"zoom-in button", [&] { view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_IN); }, 0},
        {"zoom box at 200 %",
         [&] {
             viewHost.boxSelection = 5;
             view->OnCmdMsg(IDC_VIEW_ZOOM_BOX, CBN_SELCHANGE, nullptr, nullptr);
         },
         1},
        {"Ctrl-Alt-click", [&] { ctrlClick(Qt::ControlModifier | Qt::AltModifier); }, 0},
        {"Ctrl-click", [&] { ctrlClick(Qt::ControlModifier); }, 1},
        {"Actual Size", [&] { view->SetZoom(1); }, 0},
    };
    for (const CASE &c : cases) {
        const CRect before = view->HandleRects()[8];
        c.zoom();
        ASSERT_FALSE(errorPending()) << c.how;
        ASSERT_EQ(level(view), c.level) << c.how;
        const CRect after = view->HandleRects()[8];
        EXPECT_NE(after, before) << c.how;
        // What laying the handles out afresh gives.
        std::vector<CRect> seen(view->HandleRects(), view->HandleRects() + 9);
        view->UpdateSelectionHandles();
        EXPECT_EQ(seen, std::vector<CRect>(view->HandleRects(), view->HandleRects() + 9)) << c.how;
        EXPECT_TRUE(view->AreHandlesDrawn()) << c.how;
    }
    selection->removeAll(TRUE);
}

// Another picture window brought forward makes its editor the session's
// current one and shows its zoom in the toolbar's box.
TEST_F(ViewZoom, BringingAWindowForwardMakesItsEditorCurrentWithItsZoomShown)
{
    CTessalyView *first = openPicture(120, 80);
    ASSERT_NE(first, nullptr);
    first->ZoomStep(TRUE);
    CTessalyView *second = openPicture(60, 40);
    ASSERT_NE(second, nullptr);
    BRED *firstEditor = dynamic_cast<CTessalyDoc *>(first->GetDocument())->m_pBred;
    BRED *secondEditor = dynamic_cast<CTessalyDoc *>(second->GetDocument())->m_pBred;
    ASSERT_NE(firstEditor, secondEditor);
    session->setCurrentBred(secondEditor);
    viewHost.shownLevels.clear();

    frame->MDIActivate(first->GetParentFrame());
    BRED *current = nullptr;
    session->viewCurrentBred(&current);
    EXPECT_EQ(current, firstEditor);
    EXPECT_EQ(viewHost.shownLevels, (std::vector<int32_t>{level(first)}));

    frame->MDIActivate(second->GetParentFrame());
    session->viewCurrentBred(&current);
    EXPECT_EQ(current, secondEditor);
    EXPECT_EQ(viewHost.shownLevels.back(), level(second));
}

} // namespace
