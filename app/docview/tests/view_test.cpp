// The picture view's display: the buffer painted as it is, centring, the
// scroll steps, the canvas's smallest height, the selection handles.
#include "app/docview/tests/doc_fixture.h"

#include "app/docview/child_frame.h"
#include "editor/display/canvas.h"
#include "editor/tool_switcher.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "picture/objects/selection.h"
#include "picture/objects/region.h"
#include "picture/objects/lens.h"
#include "geometry/rectangle.h"
#include "transforms/move_op.h"
#include "app/afx/qt/peer.h"

#include <QImage>
#include <QMouseEvent>

#include <set>

namespace {

// A tool operation of a given kind, to stand as the current tool.
class KIND_OP : public BRED_OP {
public:
    // The kind is fixed here and handed out by viewKind, which lets a test present the view with a
    // tool of that number without building the real tool.
    explicit KIND_OP(int32_t kind) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), kind(kind) {}
    int32_t viewKind() override { return kind; }
    int32_t kind;
};

// Opens a view through the document template, gives its client area an exact size and compares
// what the widget paints with the bytes in the view's buffer. The helpers run pending events
// themselves, so a test can measure right after calling them.
class Views : public DocFixture {
protected:
    // A view of a document without a picture (no canvas), or of the file.
    CTessalyView *openView(const char *path = nullptr)
    {
        // A failed open, a document without views and a view of another class all end in a null
        // pointer, so each test checks the result before using it.
        CDocument *doc = templateOf(159)->OpenDocumentFile(path, TRUE);
        if (doc == nullptr || doc->Views().empty())
            return nullptr;
        return dynamic_cast<CTessalyView *>(doc->Views().front());
    }
    // Sizes the client area indirectly: the frame grows by the difference between the wanted and
    // the present client size. With a frame of 310 by 230 around a client of 300 by 200, asking
    // for 170 by 120 sets the frame to 180 by 150.
    void setClientSize(CTessalyView *view, int w, int h)
    {
        CFrameWnd *child = view->GetParentFrame();
        CRect frameRect, client;
        child->GetWindowRect(&frameRect);
        view->GetClientRect(&client);
        child->SetWindowSize(frameRect.Width() + w - client.Width(), frameRect.Height() + h - client.Height());
        // The new size has to reach the view before the caller reads offsets or buffer sizes.
        QApplication::processEvents();
    }
    static QImage grab(CTessalyView *view)
    {
        QApplication::processEvents();
        // The conversion gives a fixed pixel format, so pixel() can be compared directly with a
        // qRgb value, whose alpha is opaque.
        return view->Peer()->client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The grab against the buffer: every pixel both cover.
    static int differences(CTessalyView *view, const QImage &image)
    {
        // Only the common area is compared, so a difference in size is not counted here; tests
        // that care check width() and height() themselves.
        const int w = std::min(view->width(), image.width()), h = std::min(view->height(), image.height());
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The buffer has four bytes a pixel and rows without padding; bytes 1, 2 and 3 are
                // red, green and blue, and byte 0 is not compared. At width 170, pixel (5, 2)
                // starts at (2 * 170 + 5) * 4 = 1380.
                const uint8_t *p = view->pixels() + (std::size_t(y) * std::size_t(view->width()) + std::size_t(x)) * 4;
                if (image.pixel(x, y) != qRgb(p[1], p[2], p[3]))
                    ++wrong;
            }
        return wrong;
    }
};

TEST_F(Views, ASmallPageIsCentredByHalfTheFreeSpaceAndTheOffsetsResetOnceOnShrinking)
{
    CTessalyView *view = openView();
    ASSERT_NE(view, nullptr);
    setClientSize(view, 300, 200);
    view->SetPictureSize(100, 81);
    // Half the free space, rounded down: (300 - 100) / 2 = 100 across and (200 - 81) / 2 = 59
    // down. The odd height of 81 is what brings the rounding into play.
    EXPECT_EQ(view->GetCentringOffsets(), (CPoint{100, 59}));
    struct STEP {
        CSize client;
        CPoint offsets;
    } steps[] = {
        {{401, 300}, {150, 109}},  // grown: centred again
        {{300, 60}, {100, 0}},      // lower than the page: only across
        {{80, 60}, {0, 0}},         // smaller both ways: no offsets
        {{90, 70}, {0, 0}},
        {{120, 70}, {10, 0}},
    };
    // The steps share one view, so each starts from the offsets the last one left. At 401 by 300
    // the free space of 301 by 219 gives 150 and 109; at 120 by 70 the width has 20 to spare and
    // the height none, which gives 10 and 0.
    for (const STEP &step : steps) {
        setClientSize(view, step.client.cx, step.client.cy);
        EXPECT_EQ(view->GetCentringOffsets(), step.offsets) << step.client.cx << "x" << step.client.cy;
    }
}

TEST_F(Views, AnUnchangedPageSizeKeepsTheBarsAndStepsStopAtThePageEdge)
{
    CTessalyView *view = openView();
    ASSERT_NE(view, nullptr);
    setClientSize(view, 300, 200);
    view->SetPictureSize(1000, 800);
    // The line step of 7 by 9 is a marker: it survives as long as the view does not work out its
    // scroll sizes anew.
    view->SetScrollSizes(MM_TEXT, {1000, 800}, {250, 150}, {7, 9});
    view->SetPictureSize(1000, 800);
    int mode = 0;
    CSize total, page, line;
    view->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(line, (CSize{7, 9}));
    // One pixel more in height is enough of a change to replace the scroll sizes, and the marker
    // goes with them.
    view->SetPictureSize(1000, 801);
    view->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(total, (CSize{1000, 801}));
    EXPECT_NE(line, (CSize{7, 9}));

    view->SetPictureSize(1000, 800);
    CRect client;
    view->GetClientRect(&client);
    // The far edge: the page less what the client shows.
    const int32_t ex = 1000 - client.Width(), ey = 800 - client.Height();
    struct STEP {
        CSize step;
        CPoint before, after;
    } steps[] = {
        {{-50, -50}, {0, 0}, {0, 0}},
        {{900, 0}, {0, 0}, {ex, 0}},
        {{0, 900}, {ex, 0}, {ex, ey}},
        {{-30, -40}, {ex, ey}, {ex - 30, ey - 40}},
        {{-1000, -1000}, {ex - 30, ey - 40}, {0, 0}},
    };
    // The start is set anew for each step, so one wrong result does not spoil the next. A step
    // past an edge is cut to what is left: 900 across from 0 stops at ex, and -1000 from ex - 30
    // stops at 0.
    for (const STEP &s : steps) {
        view->ScrollToPosition(s.before);
        view->OnScrollBy(s.step, TRUE);
        EXPECT_EQ(view->GetDeviceScrollPosition(), s.after) << s.step.cx << "," << s.step.cy;
    }
    // A page the client shows whole: no step either way.
    view->SetPictureSize(200, 100);
    view->ScrollToPosition({0, 0});
    // With nothing to scroll the call must report false as well as leave the position alone.
    EXPECT_FALSE(view->OnScrollBy({40, 40}, TRUE));
    EXPECT_EQ(view->GetDeviceScrollPosition(), (CPoint{0, 0}));
}

TEST_F(Views, HandlesOfASmallFrameArePulledApartAndClippedAtZero)
{
    CTessalyView *view = openView();
    ASSERT_NE(view, nullptr);
    // The arguments run top, left, right, bottom, and the last two are inclusive: columns 10 to 13
    // and rows 20 to 40.
    BBOX narrow(20, 10, 13, 40);  // 4 pixels wide, 21 high
    view->LayoutSelectionHandles(&narrow);
    // Handles run clockwise from the top left corner. Centred on columns 10 and 14, six pixels
    // wide, the corner handles would span 7 to 13 and 11 to 17 and overlap, so they are cut to 7
    // to 10 and 14 to 17, with 11 to 13 for the middle one. The height leaves room, so the rows
    // keep their full six pixels.
    const CRect expected[8] = {
        {7, 17, 10, 23},  {11, 17, 13, 23}, {14, 17, 17, 23}, {13, 27, 17, 33},
        {14, 38, 17, 44}, {11, 38, 13, 44}, {7, 38, 10, 44},  {7, 27, 11, 33},
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view->HandleRects()[i], expected[i]) << "handle " << i;

    // Wide enough for full handles. The right edge counts as 199 + 1 = 200, so the middle handle
    // is centred on (100 + 200) / 2 = 150 and the last corner on (200, 150).
    BBOX wide(100, 100, 199, 149);
    view->LayoutSelectionHandles(&wide);
    EXPECT_EQ(view->HandleRects()[0], (CRect{97, 97, 103, 103}));
    EXPECT_EQ(view->HandleRects()[1], (CRect{147, 97, 153, 103}));
    EXPECT_EQ(view->HandleRects()[4], (CRect{197, 147, 203, 153}));

    BBOX corner(0, 0, 1, 1);
    view->LayoutSelectionHandles(&corner);
    for (int i = 0; i < 8; ++i) {
        const CRect &r = view->HandleRects()[i];
        EXPECT_GE(r.left, 0) << i;
        EXPECT_GE(r.top, 0) << i;
        EXPECT_GE(r.right, 0) << i;
        EXPECT_GE(r.bottom, 0) << i;
    }
    // Cut as in the narrow case, the first handle would run from -3 to 0 both ways; clipped at
    // zero, nothing of it remains.
    EXPECT_EQ(view->HandleRects()[0], (CRect{0, 0, 0, 0}));
}

TEST_F(Views, AnEndOfScrollNoticeShowsWhatTheBufferHoldsNow)
{
    CTessalyView *view = openView();
    ASSERT_NE(view, nullptr);
    setClientSize(view, 120, 90);
    ASSERT_NE(view->PrepareDisplayBuffer(120, 90), nullptr);
    // The prepared buffer is swapped in before pixels() is written, so the fill goes into the
    // buffer that is shown.
    view->SwapDisplayBuffer();
    std::fill(view->pixels(), view->pixels() + 120 * 90 * 4, uint8_t(40));
    view->Invalidate(FALSE);
    EXPECT_EQ(grab(view).pixel(60, 45), qRgb(40, 40, 40));
    // The canvas writes without telling; the end of the gesture shows it.
    for (int i = 0; i < 120 * 90; ++i) {
        view->pixels()[i * 4 + 1] = 200;
        view->pixels()[i * 4 + 2] = 10;
        view->pixels()[i * 4 + 3] = 99;
    }
    // Pending events are run off first, so that the scroll message is what brings the new bytes to
    // the screen.
    QApplication::processEvents();
    view->SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(grab(view).pixel(60, 45), qRgb(200, 10, 99));
}

TEST_F(Views, TheScreenShowsTheCanvasBufferPixelForPixelAndItsHeightIsAtLeast84)
{
    const std::string path = writeImage("gradient.bmp", 150, 100, "BMP");
    CTessalyView *view = openView(path.c_str());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr) << ::testing::PrintToString(messageTexts());
    setClientSize(view, 170, 120);
    EXPECT_EQ(view->width(), 170);
    EXPECT_EQ(view->height(), 120);
    for (int32_t level : {0, -1}) {
        view->Canvas()->zoomTo(level);
        ASSERT_FALSE(errorPending());
        // The zoom is followed by a repaint of the canvas, so the buffer holds the new level
        // before it is compared with the grab.
        view->Canvas()->repaintWindow();
        const QImage image = grab(view);
        EXPECT_EQ(differences(view, image), 0) << "zoom level " << level;
        // Something of the picture is shown, not one flat colour.
        std::set<QRgb> colours;
        for (int x = 0; x < view->width(); x += 5)
            colours.insert(image.pixel(x, view->height() / 2));
        // Without this, a blank buffer painted faithfully would pass the comparison above. The
        // middle row is sampled at 34 places for the width of 170.
        EXPECT_GT(colours.size(), 4u) << "zoom level " << level;
    }
    // The client is lower than the canvas allows, so the buffer stays 84 high while its width
    // still follows the client.
    setClientSize(view, 170, 30);
    EXPECT_EQ(view->width(), 170);
    EXPECT_EQ(view->height(), 84);
}

TEST_F(Views, TheRulersFollowThePageTheZoomTheScrollAndTheResolution)
{
    const std::string path = writeImage("ruled.bmp", 150, 100, "BMP");
    CTessalyView *view = openView(path.c_str());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr) << ::testing::PrintToString(messageTexts());
    auto *child = dynamic_cast<CChildFrame *>(view->GetParentFrame());
    ASSERT_NE(child, nullptr);
    CRulers &rulers = child->Rulers();
    EXPECT_EQ(rulers.View(), static_cast<RULER_VIEW *>(view));
    // Shown, the rulers take room from the view; the page stays centred in
    // what is left.
    child->SendMessage(WM_COMMAND, ID_VIEW_SHOW_RULER);
    QApplication::processEvents();
    ASSERT_TRUE(rulers.TopBar().IsVisible());
    setClientSize(view, 400, 300);
    struct STEP {
        int32_t level;
        double zoom;
        CSize client;
        CSize scroll;
    } steps[] = {
        {0, 1.0, {400, 300}, {0, 0}},     // centred: the origin at the offsets
        {1, 2.0, {400, 300}, {0, 0}},     // 300 x 200 still fits
        {2, 3.0, {200, 120}, {40, 30}},   // scrolled: the origin goes negative
        {-1, 0.5, {300, 200}, {0, 0}},
    };
    // The origin is the centring offset less the scroll. At level 0 the page of 150 by 100 in 400
    // by 300 gives (125, 100); at level 2 the page of 450 by 300 does not fit in 200 by 120, the
    // offsets are zero and the scroll makes it (-40, -30).
    for (const STEP &step : steps) {
        view->Canvas()->zoomTo(step.level);
        ASSERT_FALSE(errorPending()) << step.level;
        setClientSize(view, step.client.cx, step.client.cy);
        // The position is reset first, because OnScrollBy moves relative to where the last level
        // left the view.
        view->ScrollToPosition({0, 0});
        if (step.scroll.cx != 0 || step.scroll.cy != 0)
            view->OnScrollBy(step.scroll, TRUE);
        EXPECT_DOUBLE_EQ(rulers.Zoom(), step.zoom) << step.level;
        const CPoint scroll = view->GetDeviceScrollPosition();
        EXPECT_EQ(scroll, (CPoint{step.scroll.cx, step.scroll.cy})) << step.level;
        const CPoint offsets = view->GetCentringOffsets();
        EXPECT_EQ(rulers.Origin(), (CPoint{offsets.x - scroll.x, offsets.y - scroll.y})) << step.level;
        EXPECT_EQ(rulers.PictureRect().Width(), view->GetPageSize().cx) << step.level;
        EXPECT_EQ(rulers.PictureRect().Height(), view->GetPageSize().cy) << step.level;
    }
    // A new resolution reaches the rulers with the document's update.
    view->GetPicture()->setResolution(300.0f);
    ASSERT_FALSE(errorPending());
    // A null sender leaves no view out of the update, so this one is told too.
    view->GetDocument()->UpdateAllViews(nullptr);
    EXPECT_DOUBLE_EQ(rulers.Resolution(), 300.0);

    // The corner's cross-hair: inverted once it shows, twice it is gone.
    const std::vector<uint8_t> before(view->pixels(), view->pixels() + std::size_t(view->width()) * view->height() * 4);
    view->InvertCrossHair({20, 10});
    const uint8_t *row = view->pixels() + std::size_t(10) * std::size_t(view->width()) * 4;
    const uint8_t *was = before.data() + std::size_t(10) * std::size_t(view->width()) * 4;
    // The last pixel of row 10 is read, which shows that the line reaches the right edge. The cast
    // is needed because ~ works on an int: for 200 it gives -201, which becomes 55 as a byte.
    EXPECT_EQ(row[(view->width() - 1) * 4 + 1], uint8_t(~was[(view->width() - 1) * 4 + 1]));
    view->InvertCrossHair({20, 10});
    // The whole buffer is compared, so a pixel inverted an uneven number of times, as where the
    // two lines cross, would show up.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), view->pixels()));

    // A closed view is not asked again.
    child->CloseFrame();
    QApplication::processEvents();
}

// An opened picture's window shows it whole at its first size, measured
// before the window shows: no scroll bar and no margin around it.
TEST_F(Views, AnOpenedPicturesWindowFitsItExactly)
{
    // One size is wider than high and the other higher than wide, so a mix-up of the two
    // directions cannot pass.
    for (const CSize size : {CSize{400, 300}, CSize{150, 220}}) {
        const std::string path = writeImage("fit" + std::to_string(size.cx) + ".bmp", size.cx, size.cy, "BMP");
        CTessalyView *view = openView(path.c_str());
        ASSERT_NE(view, nullptr);
        QApplication::processEvents();
        CRect client;
        view->GetClientRect(&client);
        EXPECT_EQ(client.Size(), size) << size.cx << "x" << size.cy;
        // The first window is gone before the second picture opens, so the two are measured one at
        // a time.
        view->GetParentFrame()->DestroyWindow();
        QApplication::processEvents();
    }
}

// Shown rulers mark where the pointer moves over the view, and take the
// application's style and unit on the change codes that name them.
TEST_F(Views, TheRulersMarkThePointerAndFollowTheChangeCodes)
{
    const std::string path = writeImage("marked.bmp", 150, 100, "BMP");
    CTessalyView *view = openView(path.c_str());
    ASSERT_NE(view, nullptr);
    auto *child = dynamic_cast<CChildFrame *>(view->GetParentFrame());
    ASSERT_NE(child, nullptr);
    CRulers &rulers = child->Rulers();
    child->SendMessage(WM_COMMAND, ID_VIEW_SHOW_RULER);
    setClientSize(view, 300, 200);
    for (const QPoint at : {QPoint(40, 30), QPoint(41, 90)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->Peer()->client()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->Peer()->client(), &move);
        // The marks are client positions, not page ones. The page of 150 by 100 is centred at (75,
        // 50) in this client, yet a pointer at (40, 30), out in the margin, is marked as (40, 30).
        EXPECT_EQ(rulers.Marks(), (CPoint{at.x(), at.y()}));
    }

    auto *doc = dynamic_cast<CTessalyDoc *>(view->GetDocument());
    // The rows build on each other. The second changes the host's style too, but its code names
    // the unit, so the scheme stays 6153; the third names neither, so both values stay although
    // the host's have changed.
    const struct {
        const char *code;
        int32_t value;
        int32_t hostStyle, hostUnit;
        int32_t scheme, unit;
    } cases[] = {
        {"RULc", CTessalyDoc::CHANGE_RULERS_CODE, 6153, 2, 6153, 2},
        {"UNIc", CTessalyDoc::CHANGE_UNIT_CODE, 6155, 4, 6153, 4},
        {"PICc", 0x50494363, 6150, 1, 6153, 4},
    };
    for (const auto &c : cases) {
        // The host is changed before the code is sent, since the rulers take their values from it
        // when the code arrives.
        host.rulerStyle = c.hostStyle;
        host.unit = c.hostUnit;
        doc->OnChangeCode(c.value);
        EXPECT_EQ(rulers.SchemeId(), c.scheme) << c.code;
        EXPECT_EQ(rulers.Unit(), c.unit) << c.code;
    }
    host.unit = 3;
    // The unit change applied directly must have the same effect on the rulers as the code sent
    // through OnChangeCode.
    doc->ApplyUnitChange(CTessalyDoc::CHANGE_UNIT_CODE);
    EXPECT_EQ(rulers.Unit(), 3);
    host.rulerStyle = 6150;
    host.unit = 0;
}

TEST_F(Views, SizeFrameToContentGivesTheClientAreaAskedForWhereTheFrameIs)
{
    CTessalyView *view = openView();
    ASSERT_NE(view, nullptr);
    auto *child = dynamic_cast<CChildFrame *>(view->GetParentFrame());
    ASSERT_NE(child, nullptr);
    struct CASE {
        CSize client;
        bool rulers;
    } cases[] = {
        {{320, 240}, false}, {{150, 100}, false}, {{401, 301}, false},
        // The rulers stand around the view too: still the size asked.
        {{320, 240}, true}, {{260, 170}, true},
    };
    for (const CASE &c : cases) {
        child->Rulers().Show(c.rulers);
        // The rulers' room has to be settled before the frame is measured, or the later comparison
        // would start from a layout still in motion.
        QApplication::processEvents();
        CRect before;
        child->GetWindowRect(&before);
        view->SizeFrameToContent(c.client.cx, c.client.cy);
        QApplication::processEvents();
        CRect client, after;
        view->GetClientRect(&client);
        child->GetWindowRect(&after);
        EXPECT_EQ(client.Size(), c.client) << c.client.cx << "x" << c.client.cy << " rulers " << c.rulers;
        // Only the right and bottom edges of the frame may move; its top left corner stays where
        // it was.
        EXPECT_EQ((CPoint{after.left, after.top}), (CPoint{before.left, before.top})) << c.client.cx << "x" << c.client.cy;
    }
}

TEST_F(Views, TheLayoutToolShowsTheHandlesWithoutASelection)
{
    CTessalyView *view = openView();
    ASSERT_NE(view, nullptr);
    setClientSize(view, 200, 150);
    ASSERT_NE(view->PrepareDisplayBuffer(200, 150), nullptr);
    view->SwapDisplayBuffer();
    // On a black buffer, a pixel of another colour can only come from the handles.
    std::fill(view->pixels(), view->pixels() + 200 * 150 * 4, uint8_t(0));
    BBOX frame(40, 30, 120, 100);
    view->LayoutSelectionHandles(&frame);
    const CRect corner = view->HandleRects()[0];
    // Two pixels in lies within the six pixel square of the handle. No page size was set here, so
    // the point is used as a client position without adding offsets.
    const CPoint inside{corner.left + 2, corner.top + 2};
    TOOL_SWITCHER *switcher = session->viewToolSwitcher();
    ASSERT_NE(switcher, nullptr);
    struct CASE {
        int32_t kind;
        bool shown;
    } cases[] = {
        {101, true},   // layout: its handles, no selection needed
        {73, false},   // select: only around a selection
        {0, false},
    };
    for (const CASE &c : cases) {
        KIND_OP op(c.kind);
        // Kind 0 stands for no tool at all, so a null pointer is set in place of the operation.
        switcher->setCurrentOp(c.kind != 0 ? &op : nullptr);
        view->Invalidate(FALSE);
        const QRgb pixel = grab(view).pixel(inside.x, inside.y);
        EXPECT_EQ(pixel != qRgb(0, 0, 0), c.shown) << "kind " << c.kind;
        // Asked after the grab, so that the view has had its chance to paint the handles.
        EXPECT_EQ(bool(view->AreHandlesDrawn()), c.shown) << "kind " << c.kind;
        // The switcher holds a pointer to the local operation, so it is cleared before the round
        // ends. Handles that were drawn are hidden as well, or the next round would find them
        // still marked as drawn.
        switcher->setCurrentOp(nullptr);
        if (c.shown)
            view->HideHandles();
    }
}

// A lens over the rectangle (40, 30)-(120, 100) of the picture.
LENS *addRectangleLens(PICTURE *picture)
{
    // The outline goes into the region and the region into the picture, and nothing is deleted
    // here. The lens comes back through the second argument of addLens.
    RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(40, 30), FLOAT_POINT(120, 100));
    LENS *lens = nullptr;
    picture->addLens(new REGION(outline, REGION::newArgs()), &lens);
    return lens;
}

// The handles follow the picture's selection as it changes, not only when
// the view opens: a lens selected gets a frame, and a selection emptied
// (Select None, or the lens cleared) leaves none behind.
TEST_F(Views, TheHandlesFollowThePicturesSelectionAsItChanges)
{
    const std::string path = writeImage("followed.bmp", 160, 120, "BMP");
    CTessalyView *view = openView(path.c_str());
    ASSERT_NE(view, nullptr);
    setClientSize(view, 200, 150);
    view->MakeEditorCurrent();
    PICTURE *picture = view->GetPicture();
    LENS *lens = addRectangleLens(picture);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    // Starts from an empty selection, whatever opening the picture or adding the lens has
    // selected. UpdateSelectionHandles is not called in this test, so the frame must follow from
    // the changes themselves.
    selection->removeAll(TRUE);
    EXPECT_FALSE(view->HasHandleFrame());
    selection->addLens(lens, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(view->HasHandleFrame());
    selection->removeAll(TRUE);
    EXPECT_FALSE(view->HasHandleFrame());
    // An operation that moves the selected lens (a menu's move, say) takes
    // the handles along.
    selection->addLens(lens, TRUE);
    // Copied and not referenced, since the view lays the same rectangles out again during the
    // move.
    const CRect before = view->HandleRects()[0];
    MOVE_OP move;
    move.setMoveTarget(20, 10, TRUE);
    session->performOp(&move);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The move of 20 by 10 shows up as the same shift in the first handle, which ties the handles
    // to the lens's new place and not just to its being selected.
    EXPECT_EQ(view->HandleRects()[0].left, before.left + 20);
    EXPECT_EQ(view->HandleRects()[0].top, before.top + 10);
}

// The hand shows the selection's handles only while it stands in for the
// select tool.
TEST_F(Views, TheHandShowsTheHandlesOnlyInPlaceOfTheSelectTool)
{
    const std::string path = writeImage("handled.bmp", 160, 120, "BMP");
    CTessalyView *view = openView(path.c_str());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    setClientSize(view, 200, 150);
    // A selected lens gives the handles a frame.
    view->MakeEditorCurrent();
    PICTURE *picture = view->GetPicture();
    LENS *lens = addRectangleLens(picture);
    // The handles frame the picture's selection, never the session's
    // clip of copied objects.
    SELECTION *clip = nullptr;
    session->viewSelection(&clip);
    ASSERT_NE(clip, nullptr);
    // The lens lies in the picture but is selected only in the session's clip, so a view that
    // looked at the wrong selection would find a frame here.
    clip->addLens(lens, FALSE);
    view->UpdateSelectionHandles();
    EXPECT_FALSE(view->HasHandleFrame());
    clip->removeAll(FALSE);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    // Added with FALSE, unlike in the test above; the loop below calls UpdateSelectionHandles
    // itself once the tools are in place.
    selection->addLens(lens, FALSE);
    ASSERT_FALSE(errorPending());
    TOOL_SWITCHER *switcher = session->viewToolSwitcher();
    ASSERT_NE(switcher, nullptr);
    struct CASE {
        int32_t under;
        bool shown;
    } cases[] = {{73, true}, {65, false}, {1, false}};
    for (const CASE &c : cases) {
        KIND_OP tool(c.under), hand(81);
        switcher->setCurrentOp(&tool);
        // The hand is laid over the tool as a temporary operation, so the view has both to
        // consult: the hand in use and the tool beneath it.
        switcher->setTemporaryOp(&hand);
        view->UpdateSelectionHandles();
        const QImage shown = grab(view);
        view->HideHandles();
        // The picture's own colours lie under the handle, so no fixed background can be assumed.
        // The same pixel is compared with and without the handles instead.
        const QImage hidden = grab(view);
        const CRect corner = view->HandleRects()[0];
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        // Handle rectangles are in page pixels and the grab is in client pixels. The page of 160
        // by 120 in a client of 200 by 150 is offset by (20, 15), so a handle starting at 37 is
        // read at 37 + 2 + 20 = 59.
        const int x = corner.left + 2 + offset.x - scroll.x, y = corner.top + 2 + offset.y - scroll.y;
        EXPECT_EQ(shown.pixel(x, y) != hidden.pixel(x, y), c.shown)
            << "hand over kind " << c.under;
        // The temporary operation is taken off first and the tool under it next, both before the
        // two local objects are destroyed.
        switcher->restoreOp();
        switcher->setCurrentOp(nullptr);
    }
    selection->removeAll(FALSE);
}

} // namespace
