// The Locator on real windows: the rectangle over the active view's
// visible part, the drag that scrolls the view live and on release, each
// view's thumbnail size, the size line, the position it keeps, and the
// rectangle arithmetic with its degenerate cases.
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/panels/panel_shell.h"
#include "app/panels/setup/locator_panel.h"
#include "app/panels/tests/panels_fixture.h"
#include "pixels/tests/pix_store_fixtures.h"
#include "platform/settings_file.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace panels_test {
namespace {

// Pure arithmetic without a window or a link, so a failure here points at the geometry functions
// and not at the panel.
TEST(LocatorGeometry, ViewRectanglesCentresAndMovesStayInTheArea)
{
    struct RECT_CASE {
        // Extent, view and centre are in pixels of the zoomed picture, while area and rect are in
        // thumbnail pixels.
        CSize area, extent, view;
        CPoint centre;
        CRect rect;
    };
    // Halves are cut to whole pixels before they are placed round the centre. In the second row
    // 2560 / 64 = 40 picture pixels fall on one thumbnail pixel, so half of 400 x 300 is 5 x 3
    // (3.75 cut) and the rectangle is 10 x 6, not 10 x 7. Round (2500, 1900) it would be 57, 44,
    // 67, 50; the part past 64 x 48 is cut off, not shifted back inside.
    const RECT_CASE rects[] = {
        // The whole picture in a larger view: the whole thumbnail.
        {{64, 48}, {640, 480}, {800, 600}, {400, 300}, {0, 0, 64, 48}},
        {{64, 48}, {2560, 1920}, {400, 300}, {200, 150}, {0, 0, 10, 6}},
        {{64, 48}, {2560, 1920}, {400, 300}, {1280, 960}, {27, 21, 37, 27}},
        {{64, 48}, {2560, 1920}, {400, 300}, {2500, 1900}, {57, 44, 64, 48}},
        // No extent: nothing to place.
        {{64, 48}, {0, 480}, {400, 300}, {0, 0}, {0, 0, 0, 0}},
        {{64, 48}, {640, 0}, {400, 300}, {0, 0}, {0, 0, 0, 0}},
    };
    for (const RECT_CASE &c : rects)
        EXPECT_EQ(locator_geometry::viewRect(c.area, c.extent, c.view, c.centre), c.rect)
            << c.extent.cx << "x" << c.extent.cy << " at " << c.centre.x;
    CPoint centre;
    // The middle of the rectangle, (15, 8), times 40 gives (600, 320).
    ASSERT_TRUE(locator_geometry::centreOf({10, 5, 20, 11}, {64, 48}, {2560, 1920}, &centre));
    EXPECT_EQ(centre, (CPoint{600, 320}));
    // A zero extent or an empty area leaves no scale to convert with, so the call reports failure.
    EXPECT_FALSE(locator_geometry::centreOf({10, 5, 20, 11}, {64, 48}, {0, 1920}, &centre));
    EXPECT_FALSE(locator_geometry::centreOf({10, 5, 20, 11}, {0, 0}, {2560, 1920}, &centre));
    // Unlike viewRect, a move keeps the 10 x 6 size and stops each axis on its own: (3, 100) goes
    // the full 3 across, but down only to 48 - 6 = 42.
    const std::pair<CPoint, CRect> moves[] = {
        {{10, 5}, {10, 5, 20, 11}}, {{-50, -50}, {0, 0, 10, 6}}, {{200, 200}, {54, 42, 64, 48}}, {{3, 100}, {3, 42, 13, 48}},
    };
    for (const auto &[by, rect] : moves)
        EXPECT_EQ(locator_geometry::movedInside({0, 0, 10, 6}, by.x, by.y, {64, 48}), rect) << by.x << "," << by.y;
    // Both values fit a factor of one more than the level's distance from 0: level 3 enlarges 4
    // times, level -3 shrinks to a quarter.
    EXPECT_DOUBLE_EQ(locator_geometry::zoomScale(3), 4.0);
    EXPECT_DOUBLE_EQ(locator_geometry::zoomScale(-3), 0.25);
}

// The views the Locator is shown: a picture, its thumbnail, zoom and
// visible part each, and the thumbnail size each keeps.
struct TEST_VIEW {
    int32_t width = 0, height = 0;
    PIX_STORE *thumbnail = nullptr;
    int32_t level = 0;
    CRect visible{};
    CRect stored{};
};

// Plays both the views and the shell for the panel. It answers from the views map and only records
// scroll requests: the visible part stays as the test set it, so a drag has no effect on what the
// view reports.
class TEST_LOCATOR_LINK : public LOCATOR_VIEW_LINK, public PANEL_SHELL {
public:
    const void *ViewPicture(CWnd *pView, int32_t *width, int32_t *height) override
    {
        // Looking up a window that is not in the map inserts an empty entry, so such a view
        // answers null and 0 x 0.
        TEST_VIEW &v = views[pView];
        *width = v.width;
        *height = v.height;
        // The entry's address stands for the picture. Map nodes do not move, so it stays the same
        // while other views are added.
        return v.width > 0 ? &v : nullptr;
    }
    PIX_STORE *ViewThumbnail(CWnd *pView) override
    {
        ++thumbnailsAsked;
        return views[pView].thumbnail;
    }
    int32_t ViewZoomLevel(CWnd *pView) override { return views[pView].level; }
    CRect ViewVisibleRect(CWnd *pView) override { return views[pView].visible; }
    void ScrollViewToCentre(CWnd *pView, CPoint centre) override { scrolls.push_back(centre); }
    CRect StoredThumbnailRect(CWnd *pView) override { return views[pView].stored; }
    void StoreThumbnailRect(CWnd *pView, const CRect &rect) override { views[pView].stored = rect; }

    CWnd *ActiveView() override { return active; }
    void HandleReturnOrEscape(CWnd *, UINT) override {}
    CWnd *MainFrame() override { return nullptr; }
    float ViewResolution(CWnd *) override { return 72.0f; }
    int MeasurementUnit() override { return 0; }
    void SetCurrentColor(WHICH_COLOR, COLOR *) override {}

    std::map<CWnd *, TEST_VIEW> views;
    CWnd *active = nullptr;
    std::vector<CPoint> scrolls;
    int thumbnailsAsked = 0;
};

class Locator : public PixStoreTest {
protected:
    void SetUp() override
    {
        PixStoreTest::SetUp();
        // A position left by an earlier run would place the new panel, so the file goes before the
        // panel is created.
        std::remove(SETTINGS_FILE::defaultPath().c_str());
        // Both links have to be in place before the panel is created and told of a view, since its
        // questions about views go through them.
        installPanelShell(&link);
        installLocatorViewLink(&link);
        for (CWnd *view : {&viewA, &viewB})
            ASSERT_TRUE(view->Create(nullptr, CRect{0, 0, 200, 150}, WS_POPUP));
        // The stored rectangles start empty, so the first thumbnail areas come from the
        // thumbnails' own sizes, 64 x 48 and 30 x 20.
        link.views[&viewA] = {640, 480, thumbnail(64, 48), 0, {0, 0, 800, 600}, {}};
        link.views[&viewB] = {300, 200, thumbnail(30, 20), 0, {0, 0, 300, 200}, {}};
        panel = std::make_unique<CLocatorPanel>();
        ASSERT_TRUE(panel->Create());
        panel->ShowWindow(SW_SHOW);
        activate(&viewA);
    }
    void TearDown() override
    {
        // The panel goes first, while the views and the link still exist. The installed pointers
        // are cleared last of these, after pending events have run, because they would otherwise
        // outlive the fixture's link.
        panel.reset();
        viewA.DestroyWindow();
        viewB.DestroyWindow();
        process();
        installLocatorViewLink(nullptr);
        installPanelShell(nullptr);
        std::remove(SETTINGS_FILE::defaultPath().c_str());
        PixStoreTest::TearDown();
    }
    // The colour of a pixel tells its position: after the alpha of 255 come x * 3, y * 5 and 40,
    // so (10, 20) is 1E 64 28 in hex. At 64 x 48 the largest values are 189 and 235, so none wraps
    // round in a byte.
    PIX_STORE *thumbnail(uint32_t w, uint32_t h)
    {
        PIX_STORE *store = memoryStore(w, h, OTYPE_RGBA, 0, 0);
        paint(store, [](int32_t x, int32_t y) {
            return std::vector<uint8_t>{255, uint8_t(x * 3), uint8_t(y * 5), 40};
        });
        return store;
    }
    // The old view is deactivated while ActiveView still answers it, and the link changes before
    // the new view is announced, so the panel finds the matching view in both calls.
    void activate(CWnd *view)
    {
        if (link.active != nullptr)
            panel->OnViewDeactivated(link.active);
        link.active = view;
        panel->OnViewActivated(TRUE, view, nullptr);
        process();
    }
    // The path needs at least one point. The release repeats the last point, so it adds no
    // movement of its own.
    void drag(std::vector<CPoint> path)
    {
        CLocatorThumbnail &thumb = panel->Thumbnail();
        mouse(&thumb, QEvent::MouseButtonPress, path.front());
        for (std::size_t i = 1; i < path.size(); ++i)
            mouse(&thumb, QEvent::MouseMove, path[i]);
        mouse(&thumb, QEvent::MouseButtonRelease, path.back());
        process();
    }

    TEST_LOCATOR_LINK link;
    CWnd viewA, viewB;
    std::unique_ptr<CLocatorPanel> panel;
};

TEST_F(Locator, AWholePictureViewGivesTheWholeThumbnailAndItsSize)
{
    EXPECT_EQ(panel->BitmapSize(), (CSize{64, 48}));
    EXPECT_EQ(panel->ThumbnailArea(), (CRect{0, 0, 64, 48}));
    EXPECT_EQ(panel->ViewRect(), (CRect{0, 0, 64, 48}));
    EXPECT_EQ(panel->SizeLine().GetWindowText(), "640 x 480");
    // The thumbnail shows the picture, and the rectangle is drawn round it
    // by inverting the pixels under its edges.
    const QImage shown = grab(&panel->Thumbnail());
    ASSERT_EQ(shown.width(), 64);
    EXPECT_EQ(rgbAt(shown, 10, 20), 0x1E6428u);
    // Red is 0 in column 0 and green is 0 in row 0, which gives 1E0028 and 006428 before the
    // inversion.
    EXPECT_EQ(rgbAt(shown, 10, 0), 0x1E0028u ^ 0xFFFFFFu);
    EXPECT_EQ(rgbAt(shown, 0, 20), 0x006428u ^ 0xFFFFFFu);
}

TEST_F(Locator, ADragScrollsTheViewLiveStopsAtTheEdgesAndScrollsOnRelease)
{
    // Level 3 makes the 640 x 480 picture 2560 x 1920, of which 400 x 300 is visible: the 10 x 6
    // rectangle in the top left corner. The scroll centres below are in these enlarged pixels.
    link.views[&viewA].level = 3;
    link.views[&viewA].visible = {0, 0, 400, 300};
    panel->UpdateFromView(&viewA, FALSE);
    ASSERT_EQ(panel->ViewRect(), (CRect{0, 0, 10, 6}));
    struct DRAG_CASE {
        std::vector<CPoint> path;
        std::vector<CPoint> scrolls;
        CRect after;
    };
    // The cases build on one another: a press has to hit the rectangle the case before it left.
    // The second drags past the corner and stops at 54, 42, whose middle (59, 45) times 40 is
    // (2360, 1800). Its second move leaves the rectangle where it is and asks for no scroll, so
    // the two requests are the first move's and the release's.
    const DRAG_CASE cases[] = {
        {{{3, 3}, {13, 8}}, {{600, 320}, {600, 320}}, {10, 5, 20, 11}},
        {{{12, 6}, {300, 300}, {400, 400}}, {{2360, 1800}, {2360, 1800}}, {54, 42, 64, 48}},
        {{{60, 44}, {-100, -100}}, {{200, 120}, {200, 120}}, {0, 0, 10, 6}},
        // Outside the rectangle nothing starts.
        {{{40, 30}, {20, 20}}, {}, {0, 0, 10, 6}},
    };
    for (const DRAG_CASE &c : cases) {
        link.scrolls.clear();
        drag(c.path);
        EXPECT_EQ(link.scrolls.size(), c.scrolls.size()) << c.path.front().x;
        for (std::size_t i = 0; i < std::min(link.scrolls.size(), c.scrolls.size()); ++i)
            EXPECT_EQ(link.scrolls[i], c.scrolls[i]) << i;
        EXPECT_EQ(panel->Thumbnail().m_viewRect, c.after);
        EXPECT_FALSE(panel->Thumbnail().IsDragging());
    }
}

TEST_F(Locator, EachViewGetsItsThumbnailSizeBack)
{
    // The user makes the panel larger while A is active.
    const CRect place = AfxGetPlacement(panel.get());
    // What surrounds the thumbnail takes 3 pixels across and 30 down, so 103 x 90 leaves 100 x 60.
    // The thumbnail does not keep the picture's 4:3 shape.
    panel->MoveWindow({place.left, place.top, place.left + 103, place.top + 90});
    process();
    EXPECT_EQ(panel->ThumbnailArea(), (CRect{0, 0, 100, 60}));
    // The size is stored on the resize itself, before any view is switched.
    EXPECT_EQ(link.views[&viewA].stored, (CRect{0, 0, 100, 60}));
    // B has no stored size at first and gets its own 30 x 20, not A's 100 x 60. Going back to A
    // and again to B shows that neither switch spoiled the other's size.
    const std::pair<CWnd *, CRect> switches[] = {
        {&viewB, {0, 0, 30, 20}}, {&viewA, {0, 0, 100, 60}}, {&viewB, {0, 0, 30, 20}},
    };
    for (const auto &[view, area] : switches) {
        activate(view);
        EXPECT_EQ(panel->ThumbnailArea(), area) << (view == &viewA ? "A" : "B");
        EXPECT_EQ(panel->SizeLine().GetWindowText(), view == &viewA ? "640 x 480" : "300 x 200");
    }
}

TEST_F(Locator, WithoutAnActiveViewTheThumbnailIsGreyAndTheSizeLineEmpty)
{
    // The panel is not told of this change, so the grey area and the empty size line must come
    // from asking for the active view again when it paints.
    link.active = nullptr;
    panel->Thumbnail().Invalidate();
    const QImage shown = grab(&panel->Thumbnail());
    for (CPoint at : {CPoint{0, 0}, CPoint{30, 20}, CPoint{63, 47}})
        EXPECT_EQ(rgbAt(shown, at.x, at.y), 0xC0C0C0u);
    EXPECT_EQ(panel->SizeLine().GetWindowText(), "");
    // A changed picture is taken again from the active view.
    link.active = &viewA;
    // Only the difference counts, since activating the view in SetUp has already asked for its
    // thumbnail.
    const int asked = link.thumbnailsAsked;
    panel->noteChange(CHANGE_PICTURE);
    EXPECT_EQ(link.thumbnailsAsked, asked + 1);
    EXPECT_EQ(panel->SizeLine().GetWindowText(), "640 x 480");
    panel->noteChange(CHANGE_SELECTION);
    EXPECT_EQ(link.thumbnailsAsked, asked + 1);
}

TEST_F(Locator, ThePositionIsWrittenOnHideAndReadBackOnlyOnTheScreen)
{
    panel->MoveWindow({40, 50, 40 + 100, 50 + 80});
    panel->Toggle();
    EXPECT_FALSE(panel->IsWindowVisible());
    // Opened after the panel is hidden, because hiding is what writes the position. The default of
    // -1 would reveal a missing entry.
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    EXPECT_EQ(settings.readInt("Locator", "PositionX", -1), 40);
    EXPECT_EQ(settings.readInt("Locator", "PositionY", -1), 50);
    panel->Toggle();
    EXPECT_TRUE(panel->IsWindowVisible());
    panel.reset();
    const CSize screen = AfxGetMaximizedSize();
    struct POSITION_CASE {
        int32_t x, y;
        bool kept;
    };
    // Each refused row has one coordinate off the screen and the other on it, so one bad
    // coordinate is enough to refuse the position.
    const POSITION_CASE cases[] = {{40, 50, true}, {-5000, 50, false}, {40, screen.cy + 10, false}, {screen.cx + 1, 0, false}};
    for (const POSITION_CASE &c : cases) {
        SETTINGS_FILE stored(SETTINGS_FILE::defaultPath());
        stored.writeInt("Locator", "PositionX", c.x);
        stored.writeInt("Locator", "PositionY", c.y);
        ASSERT_TRUE(stored.save());
        // The position has to be saved before the panel is made. The panel lives for one pass
        // only, so it is gone before the next row is written.
        CLocatorPanel again;
        ASSERT_TRUE(again.Create());
        const CRect at = AfxGetPlacement(&again);
        // A refused position may be replaced by any place whose top left corner is on the screen;
        // only a kept one is checked exactly.
        EXPECT_GE(at.left, 0) << c.x;
        EXPECT_GE(at.top, 0) << c.y;
        EXPECT_LT(at.left, screen.cx) << c.x;
        EXPECT_LT(at.top, screen.cy) << c.y;
        if (c.kept) {
            EXPECT_EQ(at.left, c.x);
            EXPECT_EQ(at.top, c.y);
        }
    }
}

} // namespace
} // namespace panels_test
