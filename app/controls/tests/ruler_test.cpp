// The rulers: the tick lists for units, zooms and origins, and the real
// bars on a frame: golden tick bands, the marks that follow the mouse, the
// corner's origin drag and the preferences they start from.
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/controls/ruler.h"
#include "app/res/resource_ids.h"
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A label expected on the tick at exactly this position. The test searches the tick list for it,
// so these entries need no order and may skip labelled ticks.
struct LABEL_AT {
    int32_t position;
    const char *text;
};

// The two vectors firstPositions and firstLengths are read with one index that runs to the size of
// firstPositions, so a new case must give both the same number of entries. They describe the start
// of the list only; further ticks are allowed.
struct TICK_CASE {
    const char *name;
    int32_t unit;
    double zoom;
    int32_t origin;
    double spacing;
    std::vector<int32_t> firstPositions;
    std::vector<int32_t> firstLengths;
    std::vector<LABEL_AT> labels;
};

// The positions hold for a resolution of 72, which the test passes in: an inch is 72 pixels at
// zoom 1 and an eighth is 72 / 8 = 9. At zoom 4 the inch is 288 pixels, so 9 pixels are then 1/32
// inch.
std::vector<TICK_CASE> tickCases()
{
    // Positions are truncated, not rounded: 5 mm are 5 * 72 / 25.4 = 14.173 pixels, so the third
    // tick after zero, at 42.52, is expected at 42 and the fifth, at 70.87, at 70. A tick's count
    // and its position differ by the origin: with origin -25 the tick for 30 is the first in
    // sight, at 30 - 25 = 5, and the half-way tick for 50 stands at 25.
    return {
        {"inches at zoom 1: eighths every 9 px, whole inches labelled", RULER_INCHES, 1.0, 0, 9.0,
         {0, 9, 18, 27, 36, 45, 54, 63, 72}, {8, 3, 3, 3, 6, 3, 3, 3, 8}, {{0, "0"}, {72, "1"}, {144, "2"}}},
        {"inches at zoom 4: 1/32 in every 9 px, quarters labelled", RULER_INCHES, 4.0, 0, 9.0,
         {0, 9, 18}, {8, 3, 3}, {{72, "1/4"}, {144, "1/2"}, {216, "3/4"}, {288, "1"}}},
        {"mm at zoom 1: 5 mm every 14.17 px, labels 50 and 100", RULER_MM, 1.0, 0, 14.173228,
         {0, 14, 28, 42, 56, 70}, {8, 3, 3, 3, 3, 6}, {{141, "50"}, {283, "100"}}},
        {"pixels at zoom 1: 10 px ticks, 100 px labels", RULER_PIXELS, 1.0, 0, 10.0,
         {0, 10, 20}, {8, 3, 3}, {{100, "100"}, {200, "200"}}},
        {"pixels at zoom 8: a tick a picture pixel", RULER_PIXELS, 8.0, 0, 8.0,
         {0, 8, 16, 24}, {8, 3, 3, 3}, {{80, "10"}, {160, "20"}}},
        {"a negative origin starts at the first visible multiple", RULER_PIXELS, 1.0, -25, 10.0,
         {5, 15, 25}, {3, 3, 6}, {{75, "100"}, {175, "200"}}},
        {"a negative origin on a whole tick keeps its count", RULER_INCHES, 1.0, -18, 9.0,
         {0, 9, 18}, {3, 3, 6}, {{54, "1"}}},
        {"a positive origin counts back to the ruler's start", RULER_PIXELS, 1.0, 25, 10.0,
         {5, 15, 25}, {3, 3, 8}, {{25, "0"}, {125, "100"}}},
        {"a unit outside the six counts pixels", 9, 1.0, 0, 10.0, {0, 10}, {8, 3}, {{100, "100"}}},
    };
}

// Checks each case in three passes: the first ticks exactly, the chosen labels by position, then
// two rules that hold for the whole list however long it is.
TEST(RulerTicks, UnitsZoomsAndOriginsGiveTheirTickLists)
{
    for (const TICK_CASE &c : tickCases()) {
        SCOPED_TRACE(c.name);
        // The tolerance is there for the millimetre case, whose expected spacing is written to six
        // decimals.
        EXPECT_NEAR(ruler_scale::computeSpacing(c.unit, 72.0, c.zoom).spacing, c.spacing, 1e-4);
        const std::vector<RULER_TICK> ticks = ruler_scale::rulerTicks(c.unit, 72.0, c.zoom, c.origin, 400);
        // Must be fatal: the loop below indexes ticks up to the size of the expected list.
        ASSERT_GE(ticks.size(), c.firstPositions.size());
        for (std::size_t i = 0; i < c.firstPositions.size(); ++i) {
            EXPECT_EQ(ticks[i].position, c.firstPositions[i]) << i;
            EXPECT_EQ(ticks[i].length, c.firstLengths[i]) << i;
        }
        for (const LABEL_AT &label : c.labels) {
            // Kept apart from the text comparison so that a missing tick and a tick with the wrong
            // label give different failures.
            bool found = false;
            for (const RULER_TICK &tick : ticks)
                if (tick.position == label.position) {
                    EXPECT_EQ(tick.label, label.text) << label.position;
                    found = true;
                }
            EXPECT_TRUE(found) << "no tick at " << label.position;
        }
        // Labels only every label interval, positions rising.
        int32_t labelled = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            labelled += ticks[i].label.empty() ? 0 : 1;
            if (i > 0) {
                // Strictly greater, so two ticks that truncate to the same pixel fail as well as
                // ticks out of order.
                EXPECT_GT(ticks[i].position, ticks[i - 1].position);
            }
        }
        // With a label on every second tick at the most, half of them plus one is the limit. The
        // one covers a list that starts and ends on a label: 5 ticks labelled at 0, 2 and 4 give 3
        // = 5 / 2 + 1.
        EXPECT_LE(labelled, int32_t(ticks.size()) / 2 + 1);
    }
}

TEST(RulerTicks, ZoomLevelsAndDegenerateScalesStayFinite)
{
    // Levels count in whole steps both ways from 0: a positive level n in the table stands for
    // zoom n + 1, a negative one for 1 / (1 - n), so 7 gives 8 and -3 gives 1/4.
    const std::pair<int32_t, double> levels[] = {{0, 1.0}, {1, 2.0}, {7, 8.0}, {-1, 0.5}, {-3, 0.25}, {-15, 1.0 / 16}};
    for (const auto &[level, zoom] : levels)
        EXPECT_DOUBLE_EQ(ruler_scale::zoomOfLevel(level), zoom) << level;
    // Nothing to scale by still gives ticks a screen apart, not a hang.
    for (double resolution : {0.0, -5.0, 1e-30})
        EXPECT_GE(ruler_scale::computeSpacing(RULER_INCHES, resolution, 1.0).spacing, 6.5) << resolution;
    // A ruler of length 0 has no ticks, not even the one at position 0 that this origin would give
    // a longer one.
    EXPECT_TRUE(ruler_scale::rulerTicks(RULER_PIXELS, 72, 1, 0, 0).empty());
}

// ---- the real rulers on a frame

class TEST_RULER_VIEW : public RULER_VIEW {
public:
    // The overrides answer straight from the fields below. A test changes what the rulers are told
    // by assigning a field, and nothing notifies the rulers of it.
    CPoint ScrollPosition() override { return scroll; }
    int32_t ZoomLevel() override { return level; }
    float Resolution() override { return resolution; }
    CRect ScreenClientRect() override { return screen; }
    // Records each call, not the visible result. A cross-hair drawn and then taken away by a
    // second inversion therefore appears twice at the same point.
    void InvertCrossHair(CPoint at) override { crossHairs.push_back(at); }

    CPoint scroll{0, 0};
    int32_t level = 0;
    float resolution = 72.0f;
    // Empty until a test places the view; the tests that leave it so run without a known position
    // of the view.
    CRect screen{};
    std::vector<CPoint> crossHairs;
};

// Returns the window's pixels in one fixed format, with the alpha byte at 0xFF, so that images and
// single pixels can be compared with ==.
QImage grabWindow(CWnd *window)
{
    // Runs waiting layout and paint work first; otherwise the grab could catch the window at its
    // old size.
    QApplication::processEvents();
    return window->Peer()->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// COLORREF has red in its lowest byte, QRgb in its third, so red and blue change places and the
// alpha is filled in: 0x00030201 becomes 0xFF010203.
uint32_t rgbOf(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Delivers the event directly and returns after it has been handled, so callers can check the
// result on the next line. The point is in the window's client coordinates and may lie outside it,
// as the corner drags need.
void mouseOn(CWnd *window, QEvent::Type type, CPoint at)
{
    QWidget *widget = window->Peer()->widget;
    QPointF local(at.x, at.y);
    // Qt's set of held buttons no longer contains the button whose release is being reported.
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

std::string goldenPath(const char *name)
{
    // The golden images are found beside this source file, by the path it was compiled under, so
    // the sources must still be there when the test runs.
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

class Rulers : public ::testing::Test {
protected:
    // The view is set before the rulers are created, and both bars exist before they are docked.
    // The size comes before the first show, so the first layout already has the 600 pixels that
    // the 300-pixel tick bands need.
    void SetUp() override
    {
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        frame->EnableDocking(CBRS_ALIGN_ANY);
        rulers.SetView(&view);
        ASSERT_EQ(rulers.Create(frame), 0);
        frame->DockControlBar(&rulers.LeftBar(), AFX_IDW_DOCKBAR_LEFT);
        frame->DockControlBar(&rulers.TopBar(), AFX_IDW_DOCKBAR_TOP);
        frame->SetWindowSize(600, 400);
        frame->ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Goes before the fixture's members do: the window and its waiting events are dealt with
        // while the rulers and the view still exist.
        frame->DestroyWindow();
        QApplication::processEvents();
    }
    // The bottom rows of the top ruler, where the ticks are and no label.
    QImage tickBand(int width = 300)
    {
        // Seven rows hold the longest tick whole: its length is 8 and one pixel less is drawn.
        const QImage image = grabWindow(&rulers.HorizontalRuler());
        return image.copy(0, image.height() - 7, width, 7);
    }

    CFrameWnd *frame = nullptr;
    // Declared before the rulers, which are given its address, so that it is destroyed after them.
    TEST_RULER_VIEW view;
    CRulers rulers;
};

// The tick bands of the cases against their golden image, one band under
// another.  LW_UPDATE_GOLDEN=1 writes it anew.
TEST_F(Rulers, TickBandsDrawAsTheirGoldenImage)
{
    struct BAND {
        int32_t unit, level;
    };
    // The order fixes which band is which in the stored image: band n fills rows 7n to 7n + 6. A
    // case added, removed or moved needs the image written anew.
    const BAND bands[] = {{RULER_INCHES, 0}, {RULER_INCHES, 3}, {RULER_MM, 0}, {RULER_PIXELS, 0}, {RULER_PIXELS, 7}};
    QImage drawn(300, 7 * int(std::size(bands)), QImage::Format_RGB32);
    int row = 0;
    for (const BAND &band : bands) {
        // Level and unit must both be set before the band is grabbed, as each of them changes the
        // spacing.
        view.level = band.level;
        rulers.SetUnit(band.unit);
        const QImage strip = tickBand();
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 300; ++x)
                drawn.setPixel(x, row + y, strip.pixel(x, y));
        row += 7;
    }
    const std::string path = goldenPath("ruler_ticks.png");
    // Only the exact value 1 writes the image. The file is then read back and compared like in an
    // ordinary run, which also proves that it was stored without loss.
    if (const char *update = std::getenv("LW_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(drawn.save(QString::fromStdString(path), "PNG"));
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << path;
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), golden.size());
    int differing = 0;
    // Remembers the first mismatch in row order. The counter is raised only after the pixels
    // differ, so it is still 0 just once; y / 7 then names the band at fault.
    QPoint first(-1, -1);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != golden.pixel(x, y) && differing++ == 0)
                first = {x, y};
    EXPECT_EQ(differing, 0) << "first at " << first.x() << ", " << first.y();
}

TEST_F(Rulers, TicksAreDrawnWithTheSchemesPensWhereTheListPutsThem)
{
    rulers.SetUnit(RULER_PIXELS);
    const RULER_SCHEME &scheme = rulers.Scheme();
    const QImage image = grabWindow(&rulers.HorizontalRuler());
    // A tick runs up from the client's bottom edge, its end left out: its
    // length less one shows.  The lowest rows carry no label.
    const int bottom = image.height() - 1;
    for (const RULER_TICK &tick : rulers.HorizontalRuler().Ticks()) {
        // Each tick needs a highlight column to its right, so one on the image's last column is
        // not checked; ticks rise, so the loop can end there.
        if (tick.position + 1 >= image.width() || tick.position > 300)
            break;
        // A tick of length 3 is checked on 2 rows, one of length 8 on 5 rows instead of 7, which
        // stays below the labels.
        for (int y = bottom; y > bottom - std::min(tick.length - 1, 5); --y) {
            EXPECT_EQ(image.pixel(tick.position, y), rgbOf(scheme.tick)) << tick.position << "," << y;
            EXPECT_EQ(image.pixel(tick.position + 1, y), rgbOf(scheme.highlight)) << tick.position << "," << y;
        }
        // The third row up is the end that is left out, so it must not have the tick's colour.
        if (tick.length == 3) {
            EXPECT_NE(image.pixel(tick.position, bottom - 2), rgbOf(scheme.tick)) << tick.position;
        }
    }
    // The vertical ruler ticks from its right edge at its own origin.
    const QImage left = grabWindow(&rulers.VerticalRuler());
    // Row 10 carries a short tick, visible in 2 columns from the right edge. The third column
    // further left must look as it does in row 5, where there is none.
    const int right = left.width() - 1;
    EXPECT_EQ(left.pixel(right, 10), rgbOf(scheme.tick));
    EXPECT_EQ(left.pixel(right, 11), rgbOf(scheme.highlight));
    EXPECT_EQ(left.pixel(right - 3, 10), left.pixel(right - 3, 5));
}

TEST_F(Rulers, TheMarksFollowTheMouseAndARepaintTakesThemAway)
{
    // Both images are taken without marks; every later check is made against them.
    const QImage before = grabWindow(&rulers.HorizontalRuler());
    const QImage beforeLeft = grabWindow(&rulers.VerticalRuler());
    for (CPoint at : {CPoint{37, 50}, CPoint{123, 88}}) {
        rulers.MoveMarks(at.x, at.y);
        const QImage after = grabWindow(&rulers.HorizontalRuler());
        const QImage afterLeft = grabWindow(&rulers.VerticalRuler());
        // A mark inverts the colour bits and leaves alpha alone, hence the mask. The first and the
        // last row are not part of it, and row 0 is checked to be untouched.
        for (int y = 1; y < after.height() - 1; ++y)
            EXPECT_EQ(after.pixel(at.x, y), before.pixel(at.x, y) ^ 0x00FFFFFFu) << at.x << "," << y;
        EXPECT_EQ(after.pixel(at.x, 0), before.pixel(at.x, 0));
        EXPECT_EQ(after.pixel(at.x + 1, 5), before.pixel(at.x + 1, 5));
        for (int x = 1; x < afterLeft.width() - 1; ++x)
            EXPECT_EQ(afterLeft.pixel(x, at.y), beforeLeft.pixel(x, at.y) ^ 0x00FFFFFFu) << x << "," << at.y;
    }
    // The mouse over a ruler hides them.
    mouseOn(&rulers.HorizontalRuler(), QEvent::MouseMove, {5, 5});
    EXPECT_EQ(rulers.Marks(), (CPoint{RULER_MARK_HIDDEN, RULER_MARK_HIDDEN}));
    // The whole image is compared here, so a line left over from either of the two positions would
    // show.
    EXPECT_EQ(grabWindow(&rulers.HorizontalRuler()), before);
    rulers.MoveMarks(40, 40);
    // A new picture rectangle hides the marks too, without any mouse event.
    rulers.SetPictureRect({10, 10, 200, 200}, FALSE);
    EXPECT_EQ(rulers.Marks(), (CPoint{RULER_MARK_HIDDEN, RULER_MARK_HIDDEN}));
}

// The ticks and the marks stand by the view's pixels wherever the view's
// client area starts against the rulers.
TEST_F(Rulers, TicksAndMarksFollowWhereTheViewStarts)
{
    rulers.SetUnit(RULER_PIXELS);
    auto positions = [](const CRuler &ruler) {
        std::vector<int> at;
        for (const RULER_TICK &tick : ruler.Ticks())
            at.push_back(tick.position);
        return at;
    };
    // Taken while the view has no place on the screen, as the positions to measure the shift from.
    const std::vector<int> across = positions(rulers.HorizontalRuler()), down = positions(rulers.VerticalRuler());
    ASSERT_FALSE(across.empty());
    ASSERT_FALSE(down.empty());
    CPoint h{0, 0}, v{0, 0};
    rulers.HorizontalRuler().ClientToScreen(&h);
    rulers.VerticalRuler().ClientToScreen(&v);
    const CSize shift{7, 5};
    // The view starts 7 pixels right of the horizontal ruler and 5 below the vertical one.
    // Different amounts show up an offset taken from the wrong axis.
    view.screen = CRect{h.x + shift.cx, v.y + shift.cy, h.x + shift.cx + 300, v.y + shift.cy + 200};
    // The offset follows the view's rectangle at once, with no call to tell the rulers.
    EXPECT_EQ(rulers.HorizontalRuler().ViewOffset(), shift.cx);
    EXPECT_EQ(rulers.VerticalRuler().ViewOffset(), shift.cy);
    std::vector<int> movedAcross = positions(rulers.HorizontalRuler()), movedDown = positions(rulers.VerticalRuler());
    // A tick may come into sight at the start.
    while (!movedAcross.empty() && movedAcross.front() < across.front() + shift.cx)
        movedAcross.erase(movedAcross.begin());
    while (!movedDown.empty() && movedDown.front() < down.front() + shift.cy)
        movedDown.erase(movedDown.begin());
    // Ticks can drop out at the far end after the shift, so only the part both lists have is
    // compared: a tick at 10 is then at 17 across and at 15 down.
    for (std::size_t i = 0; i < std::min(across.size(), movedAcross.size()); ++i)
        EXPECT_EQ(movedAcross[i], across[i] + shift.cx) << i;
    for (std::size_t i = 0; i < std::min(down.size(), movedDown.size()); ++i)
        EXPECT_EQ(movedDown[i], down[i] + shift.cy) << i;
    // The pointer at (37, 50) of the view is marked at its own pixels.
    rulers.Invalidate();
    const QImage shifted = grabWindow(&rulers.HorizontalRuler()), shiftedLeft = grabWindow(&rulers.VerticalRuler());
    // The mark is given in the view's coordinates: 37 + 7 is column 44 of the top ruler and 50 + 5
    // row 55 of the left one, while column 37 and row 50 stay as they were.
    rulers.MoveMarks(37, 50);
    const QImage after = grabWindow(&rulers.HorizontalRuler()), afterLeft = grabWindow(&rulers.VerticalRuler());
    EXPECT_EQ(after.pixel(37 + shift.cx, 5), shifted.pixel(37 + shift.cx, 5) ^ 0x00FFFFFFu);
    EXPECT_EQ(after.pixel(37, 5), shifted.pixel(37, 5));
    EXPECT_EQ(afterLeft.pixel(5, 50 + shift.cy), shiftedLeft.pixel(5, 50 + shift.cy) ^ 0x00FFFFFFu);
    EXPECT_EQ(afterLeft.pixel(5, 50), shiftedLeft.pixel(5, 50));
}

TEST_F(Rulers, PictureRectAndScrollSetTheOrigin)
{
    struct ORIGIN_CASE {
        CRect rect;
        BOOL scrolled;
        CPoint scroll;
        CPoint origin;
    };
    // Without scrolling the origin is the rectangle's corner, even if a scroll position is
    // reported. When scrolled it is the negated scroll position: 120, 64 gives -120, -64, and the
    // corner at 0, 0 plays no part.
    const ORIGIN_CASE cases[] = {
        {{30, 20, 330, 220}, FALSE, {0, 0}, {30, 20}},
        {{-40, -10, 500, 500}, FALSE, {40, 10}, {-40, -10}},
        {{-40, 15, 500, 300}, FALSE, {40, 0}, {-40, 15}},
        {{0, 0, 900, 900}, TRUE, {120, 64}, {-120, -64}},
    };
    for (const ORIGIN_CASE &c : cases) {
        // Set first, because SetPictureRect takes no scroll position of its own.
        view.scroll = c.scroll;
        rulers.SetPictureRect(c.rect, c.scrolled);
        EXPECT_EQ(rulers.Origin(), c.origin) << c.rect.left << "," << c.rect.top;
    }
    // The horizontal ruler's ticks follow it: with the origin at -120 the
    // first tick is the 12th.
    rulers.SetUnit(RULER_PIXELS);
    // Tick k stands at 10k plus the origin. Across, 12 * 10 - 120 = 0 is the first in sight; down,
    // 7 * 10 - 64 = 6.
    EXPECT_EQ(rulers.HorizontalRuler().Ticks().front().k, 12);
    EXPECT_EQ(rulers.VerticalRuler().Ticks().front().position, 6);
}

TEST_F(Rulers, TheCornerDragPutsTheOriginInsideThePicture)
{
    CRect corner = AfxGetPlacement(&rulers.Corner());
    ASSERT_GT(corner.Width(), 0);
    CPoint cornerScreen{0, 0};
    rulers.Corner().ClientToScreen(&cornerScreen);
    // The view lies 100 px right of and below the corner.
    view.screen = CRect{cornerScreen.x + 100, cornerScreen.y + 100, cornerScreen.x + 500, cornerScreen.y + 400};
    // In the view's coordinates. A point of the corner is 100 less on both axes there: 150, 160
    // becomes 50, 60, which lies inside this rectangle.
    rulers.SetPictureRect({20, 30, 220, 180}, FALSE);

    struct DRAG_CASE {
        std::vector<CPoint> moves;  // corner client coordinates
        CPoint origin;
        // In the view's coordinates and not clamped: 450, 390 is inverted at 350, 290 although the
        // origin ends at 220, 180. Each point comes twice, once to draw and once to take away, so
        // nothing stays on the picture after the release.
        std::vector<CPoint> crossHairs;
    };
    const DRAG_CASE cases[] = {
        // Inside the picture: the origin where it is let go.
        {{{150, 160}, {160, 170}}, {60, 70}, {{50, 60}, {50, 60}, {60, 70}, {60, 70}}},
        // Beyond it: clamped to its right and bottom edges.
        {{{450, 390}}, {220, 180}, {{350, 290}, {350, 290}}},
        // Outside the view: no cross-hair; a click alone gives the
        // picture's top-left corner.
        {{{10, 10}}, {20, 30}, {}},
    };
    for (const DRAG_CASE &c : cases) {
        view.crossHairs.clear();
        mouseOn(&rulers.Corner(), QEvent::MouseButtonPress, {2, 2});
        EXPECT_TRUE(rulers.Corner().IsDragging());
        for (CPoint at : c.moves)
            mouseOn(&rulers.Corner(), QEvent::MouseMove, at);
        // Let go where the last move ended, so that the release brings no new point.
        mouseOn(&rulers.Corner(), QEvent::MouseButtonRelease, c.moves.back());
        EXPECT_FALSE(rulers.Corner().IsDragging());
        EXPECT_EQ(rulers.Origin(), c.origin) << c.moves.back().x;
        ASSERT_EQ(view.crossHairs.size(), c.crossHairs.size());
        for (std::size_t i = 0; i < c.crossHairs.size(); ++i)
            EXPECT_EQ(view.crossHairs[i], c.crossHairs[i]) << i;
    }
}

TEST_F(Rulers, TheViewsZoomAndResolutionScaleTheTicks)
{
    rulers.SetUnit(RULER_INCHES);
    // Twice the resolution at half the zoom leaves the inch at 72 pixels, so the ticks are 9 apart
    // again and the eighth after zero is labelled 1. A factor left out would give 18 or 4.5.
    view.resolution = 144.0f;
    view.level = -1;
    grabWindow(&rulers.HorizontalRuler());
    EXPECT_DOUBLE_EQ(rulers.Zoom(), 0.5);
    EXPECT_DOUBLE_EQ(rulers.Resolution(), 144.0);
    EXPECT_EQ(rulers.HorizontalRuler().Ticks()[1].position, 9);
    EXPECT_EQ(rulers.HorizontalRuler().Ticks()[8].label, "1");
}

// A stored scheme or unit the rulers do not know would leave them without
// a tile length or a scale: they start from the first scheme and pixels.
TEST(RulerPreferences, UnknownStoredSchemeAndUnitFallBack)
{
    struct PREF_CASE {
        int32_t stored, unit;
        int32_t scheme, shownUnit;
    };
    // The scheme and the unit fall back separately: 6158 is replaced while its unit 5, the last
    // one known, stays. 6149 and 6158 are unknown ids on either side of the known range.
    const PREF_CASE cases[] = {{6153, 2, 6153, 2}, {7000, 9, 6150, 0}, {6149, -1, 6150, 0}, {6158, 5, 6150, 5}};
    for (const PREF_CASE &c : cases) {
        {
            // Saved and closed before the rulers are created, because Create is where the stored
            // values are taken up.
            SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
            settings.writeInt("Apps", "RulerID", c.stored);
            settings.writeInt("Apps", "Unit", c.unit);
            ASSERT_TRUE(settings.save());
        }
        auto *frame = new CFrameWnd;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        CRulers rulers;
        ASSERT_EQ(rulers.Create(frame), 0);
        EXPECT_EQ(rulers.SchemeId(), c.scheme) << c.stored;
        EXPECT_EQ(rulers.Unit(), c.shownUnit) << c.unit;
        // Reached only if the scheme was found: its entry gives the tile width that the loaded
        // picture must have.
        EXPECT_EQ(rulers.Tile(FALSE)->Width(), findRulerScheme(c.scheme)->tile);
        // A later unknown scheme keeps the one shown.
        rulers.SetScheme(42);
        EXPECT_EQ(rulers.SchemeId(), c.scheme);
        frame->DestroyWindow();
        QApplication::processEvents();
    }
    // The file outlasts this test, and rulers created later would start from the last case's
    // values, so the first scheme and pixels are put back.
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    settings.writeInt("Apps", "RulerID", 6150);
    settings.writeInt("Apps", "Unit", 0);
    ASSERT_TRUE(settings.save());
}

} // namespace
