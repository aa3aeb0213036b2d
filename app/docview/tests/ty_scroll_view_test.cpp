// The session's header names a member `slots`, which Qt's keyword macro
// would rewrite: it comes before Qt in every file of a unity batch.
#include "editor/session.h"

#include "app/afx/qt/peer.h"
#include "app/docview/ty_scroll_view.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// A view drawing its own 256 x 256 picture at the client origin.
class PictureView : public TYScrollView {
    // CreateView makes the view from its RUNTIME_CLASS, which needs the dynamic creation macros.
    DECLARE_DYNCREATE(PictureView)
public:
    PictureView() : picture(256, 256)
    {
        CDC dc(picture);
        // Red holds the column and green the row, so no two pixels are alike and a shifted or
        // flipped copy cannot pass for the right one. Blue wraps at 256: at (10, 20) it is 70 +
        // 260 = 330, kept as 74.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                dc.SetPixel(x, y, RGB(x, y, (x * 7 + y * 13) & 0xFF));
    }
    void OnDraw(CDC *pDC) override
    {
        CDC source(picture);
        pDC->BitBlt(0, 0, 256, 256, &source, 0, 0, SRCCOPY);
    }
    CDIBSection picture;
};
IMPLEMENT_DYNCREATE(PictureView, TYScrollView)

// A shown MDI frame with one child frame holding the view.
class ScrollViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        frame->SetWindowSize(900, 700);
        frame->ShowWindow(SW_SHOW);
        child->CreateChild(frame);
        view = static_cast<PictureView *>(child->CreateView(RUNTIME_CLASS(PictureView), nullptr));
        ASSERT_NE(view, nullptr);
        child->ShowWindow(SW_SHOW);
        // Comes last because it measures the live windows, which must exist and be shown by then.
        setClientSize(300, 200);
    }
    // Deleting the frame's widget takes the widgets parented to it along, so the child and the
    // view get no delete of their own.
    void TearDown() override { delete frame->Peer()->widget.data(); }

    // Sizes the child frame so that the view's window is w x h.
    void setClientSize(int w, int h)
    {
        CRect frameRect, viewRect;
        child->GetWindowRect(&frameRect);
        view->GetWindowRect(&viewRect);
        // The child grows by what the view lacks, which leaves the frame's borders out of the sum.
        // A 312 x 240 child around a 280 x 190 view becomes 332 x 250 when 300 x 200 is asked for.
        child->SetWindowSize(frameRect.Width() + w - viewRect.Width(), frameRect.Height() + h - viewRect.Height());
        QApplication::processEvents();
    }
    // Measures the window rectangle, so scroll bars inside the view count as part of its size.
    CSize viewSize()
    {
        CRect r;
        view->GetWindowRect(&r);
        return r.Size();
    }
    QScrollBar *bar(int n)
    {
        QAbstractScrollArea *area = view->Peer()->scrollArea;
        return n == SB_HORZ ? area->horizontalScrollBar() : area->verticalScrollBar();
    }
    void wheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        QWidget *viewport = view->Peer()->client();
        // The angle is in eighths of a degree, 120 to a notch, and a negative one scrolls down.
        // sendEvent delivers at once, so callers can check the position straight after.
        QWheelEvent e(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    }

    CMDIFrameWnd *frame = new CMDIFrameWnd;
    CMDIChildWnd *child = new CMDIChildWnd;
    PictureView *view = nullptr;
};

TEST_F(ScrollViewFixture, TheDeviceTotalIsReducedButTheBarRunsToTheLogicalTotal)
{
    view->SetScrollSizes(MM_TEXT, CSize{40000, 40000});
    int mode;
    CSize total, page, line;
    view->GetDeviceScrollSizes(mode, total, page, line);
    // 40000 is past the signed 16-bit limit, and 40000 - 32767 = 7233.
    EXPECT_EQ(total, (CSize{7233, 7233}));
    SCROLLINFO info;
    ASSERT_TRUE(view->GetScrollInfo(SB_VERT, &info));
    // nMax is the last position inside the range, so it is one less than the total. Qt's maximum
    // below is instead the furthest scroll position, the total less one page.
    EXPECT_EQ(info.nMax, 39999);
    CRect client;
    view->GetClientRect(&client);
    EXPECT_EQ(int(info.nPage), client.Height());
    EXPECT_EQ(bar(SB_VERT)->maximum(), 40000 - client.Height());
    EXPECT_TRUE(bar(SB_VERT)->isVisible());
}

TEST_F(ScrollViewFixture, PagesAndLinesDefaultToTenthsOfTheTotal)
{
    struct CASE {
        CSize total, page, line, wantPage, wantLine;
    } cases[] = {
        {{1000, 500}, {}, {}, {100, 50}, {10, 5}},
        {{1000, 500}, {200, 0}, {0, 7}, {200, 50}, {20, 7}},
        {{9, 9}, {}, {}, {0, 0}, {0, 0}},
    };
    for (const CASE &c : cases) {
        view->SetScrollSizes(MM_TEXT, c.total, c.page, c.line);
        int mode;
        CSize total, page, line;
        view->GetDeviceScrollSizes(mode, total, page, line);
        EXPECT_EQ(page, c.wantPage) << c.total.cx;
        EXPECT_EQ(line, c.wantLine) << c.total.cx;
    }
}

// The bars come and go with the total alone: a total that fits the 300 x
// 200 window exactly has none, whether or not a larger one showed them just
// before (a zoom in and back out); one pixel more needs them.
TEST_F(ScrollViewFixture, BarsGoAgainOnceTheTotalFitsTheWindowExactly)
{
    const struct {
        CSize before, after;
        // One flag serves both bars: at 301 x 200 the horizontal bar takes height from the window,
        // so 200 rows no longer fit and the vertical bar is needed too.
        bool bars;
    } cases[] = {
        {{0, 0}, {300, 200}, false},
        {{600, 400}, {300, 200}, false},
        {{600, 100}, {300, 200}, false},
        {{100, 400}, {300, 200}, false},
        {{600, 400}, {301, 200}, true},
        {{100, 100}, {300, 201}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.cx << " x " << c.before.cy << " then " << c.after.cx << " x "
                                        << c.after.cy);
        view->SetScrollSizes(MM_TEXT, c.before);
        // Follows the first call with no events run in between, so the outcome must not depend on
        // the bars that call asked for.
        view->SetScrollSizes(MM_TEXT, c.after);
        QApplication::processEvents();
        EXPECT_EQ(bar(SB_HORZ)->isVisible(), c.bars);
        EXPECT_EQ(bar(SB_VERT)->isVisible(), c.bars);
    }
}

TEST(TYScrollViewThumb, ExtendThumbPositionWidensA16BitPosition)
{
    struct CASE {
        int p, c, want;
    } cases[] = {
        {4464, 69000, 69998},   // k = 2, even
        {100, 200, 100},        // near enough: as reported
        {-100, 40000, 65434},   // p <= 0, k odd
        {-5000, 70000, 60534},  // p <= 0, k even, the lower is nearer
    };
    // The widened answers lie twice 32767, or 65534, above the given position: 4464 gives 69998,
    // -100 gives 65434 and -5000 gives 60534.
    for (const CASE &c : cases)
        EXPECT_EQ(TYScrollView::ExtendThumbPosition(c.p, c.c), c.want) << c.p << " at " << c.c;
}

TEST_F(ScrollViewFixture, ThumbTrackMovesAndThumbPositionStays)
{
    view->SetScrollSizes(MM_TEXT, CSize{1000, 100000});
    view->ScrollToPosition(CPoint{0, 69000});
    ASSERT_EQ(view->GetDeviceScrollPosition().y, 69000);
    // The widgets' positions are 32 bits: a thumb dragged up to 4464 lands
    // there, not where a 16-bit position would be widened to (69998).
    view->SendMessage(WM_VSCROLL, WPARAM(SB_THUMBTRACK) | (WPARAM(4464) << 16));
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 4464);
    // The 9000 sent here is ignored, since a drag has already moved the view through its tracking
    // messages.
    view->SendMessage(WM_VSCROLL, WPARAM(SB_THUMBPOSITION) | (WPARAM(9000) << 16));
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 4464);

    // The same through the bar: dragging the thumb tracks, releasing stays.
    QScrollBar *v = bar(SB_VERT);
    v->setSliderDown(true);
    v->setSliderPosition(50000);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 50000);
    v->setSliderDown(false);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 50000);
    EXPECT_EQ(v->value(), 50000);
}

TEST_F(ScrollViewFixture, BarActionsStepByLinesAndPages)
{
    // Must precede the table, which reads the bar's maximum. With no page or line given, 5000
    // makes a page of 500 and a line of 50.
    view->SetScrollSizes(MM_TEXT, CSize{1000, 5000});
    struct CASE {
        QAbstractSlider::SliderAction action;
        int want;
    } cases[] = {
        {QAbstractSlider::SliderPageStepAdd, 500},
        {QAbstractSlider::SliderSingleStepAdd, 550},
        {QAbstractSlider::SliderSingleStepSub, 500},
        {QAbstractSlider::SliderPageStepSub, 0},
        {QAbstractSlider::SliderPageStepSub, 0},
        {QAbstractSlider::SliderToMaximum, bar(SB_VERT)->maximum()},
        {QAbstractSlider::SliderToMinimum, 0},
    };
    // The cases build on each other: every action starts where the one before left the view. The
    // second page up starts at 0 and must stay there.
    for (const CASE &c : cases) {
        bar(SB_VERT)->triggerAction(c.action);
        EXPECT_EQ(view->GetDeviceScrollPosition().y, c.want) << int(c.action);
        EXPECT_EQ(bar(SB_VERT)->value(), c.want) << int(c.action);
    }
}

TEST_F(ScrollViewFixture, TheWheelScrollsLinesOrAPageAndIgnoresCtrlAndShift)
{
    view->SetScrollSizes(MM_TEXT, CSize{1000, 5000});
    TYScrollView::GetMouseScrollLines(TRUE);
    wheel(-120, Qt::ControlModifier);
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 0);
    wheel(-120, Qt::NoModifier);  // three lines of 50
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 150);

    // The wheel setting is static and would outlive this fixture, so it is saved here and put back
    // at the end. GetMouseScrollLines(TRUE) follows each change so that the view works with the
    // new value.
    UINT lines = CWnd::GetWheelScrollLines();
    CWnd::SetWheelScrollLines(WHEEL_PAGESCROLL);
    TYScrollView::GetMouseScrollLines(TRUE);
    wheel(-120, Qt::NoModifier);
    // A page is 500 here, so one notch goes from 150 to 650.
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 650);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 150);
    CWnd::SetWheelScrollLines(lines);
    TYScrollView::GetMouseScrollLines(TRUE);
}

TEST_F(ScrollViewFixture, ResizeParentToFitShrinksOnlyWhenAsked)
{
    // Added to the height of 50 in the second case, where a 1000 wide total in a 300 wide window
    // needs a horizontal bar. This takes both kinds of bar to be equally thick.
    int sb = CWnd::GetSystemMetrics(SM_CXVSCROLL);
    struct CASE {
        CSize total;
        BOOL shrinkOnly;
        CSize want;
    } cases[] = {
        {{100, 80}, TRUE, {100, 80}},         // smaller: shrinks
        {{1000, 50}, TRUE, {300, 50 + sb}},   // wider: keeps the width, room for the bar
        {{1000, 50}, FALSE, {1000, 50}},      // as large as the total
    };
    for (const CASE &c : cases) {
        // Undoes the previous case's resize, so that the shrink-only cases are judged against 300
        // x 200.
        setClientSize(300, 200);
        view->SetScrollSizes(MM_TEXT, c.total);
        view->ResizeParentToFit(c.shrinkOnly);
        QApplication::processEvents();
        EXPECT_EQ(viewSize(), c.want) << c.total.cx << " x " << c.total.cy << " " << c.shrinkOnly;
    }
}

TEST_F(ScrollViewFixture, AGrabOfTheViewIsItsBufferPixelForPixel)
{
    setClientSize(256, 256);
    // The total equals the window, so no bar takes space and the viewport shows the whole picture.
    view->SetScrollSizes(MM_TEXT, CSize{256, 256});
    QApplication::processEvents();
    QWidget *viewport = view->Peer()->client();
    ASSERT_EQ(viewport->size(), QSize(256, 256));
    QImage grab = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Wraps the picture's own memory without copying it, so the view must stay alive until the
    // comparison is done.
    QImage buffer(reinterpret_cast<const uchar *>(view->picture.Bits()), 256, 256, QImage::Format_RGB32);
    EXPECT_EQ(grab, buffer);
}

TEST_F(ScrollViewFixture, ClientAndDocumentPointsDifferByTheScrollPosition)
{
    view->SetScrollSizes(MM_TEXT, CSize{5000, 5000});
    // Well inside the 5000 range, so the position is not clamped and the document point is client
    // plus scroll: 5 + 120 = 125 and 6 + 340 = 346.
    view->ScrollToPosition(CPoint{120, 340});
    CPoint p{5, 6};
    view->ClientToDocumentPoint(&p);
    EXPECT_EQ(p, (CPoint{125, 346}));
    CRect r{0, 0, 10, 10};
    view->ClientToDocumentRect(&r);
    // The way back must subtract exactly what the way out added, which returns the rectangle to
    // where it began.
    view->DocumentToClientRect(&r);
    EXPECT_EQ(r, (CRect{0, 0, 10, 10}));
}

} // namespace
