/*
 * Runs the densitometer's host and panel over a small window painted in one colour. A test shows
 * the panel, sends a pointer position through the host, lets the messages run, and reads texts,
 * patches and placements back from the controls. The readings depend on the view's colour and on
 * the unit and resolution held by the fixture's shell. The panel's place, unit and groups also
 * pass through the "InfoBox" profile entries, loaded on showing and saved on closing.
 */
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/panels/colors/densitometer.h"
#include "app/panels/tests/color_panel_fixture.h"
#include "editor/display/zoom_factor.h"

#include <map>

namespace panels_test {
namespace {

// The view: one colour over its client area.
class FlatView : public CWnd {
public:
    COLORREF color = RGB(200, 100, 50);
    void OnPaintDC(CDC *pDC) override
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(client, color);
    }
};

// The host and its panel work on the view, so the view is created before any test shows the panel
// and destroyed only after the panel is hidden.
class Densitometer : public ColorPanelFixture {
protected:
    void SetUp() override
    {
        ColorPanelFixture::SetUp();
        ASSERT_TRUE(view.Create(nullptr, CRect{50, 50, 250, 250}, 0));
        view.ShowWindow(SW_SHOW);
        shell.view = &view;
        process();
    }
    void TearDown() override
    {
        densitometer.Hide();
        view.DestroyWindow();
        ColorPanelFixture::TearDown();
    }
    // Usable only while a panel exists, so after Show. It is looked up on each call because a show
    // after closing makes a new panel; do not keep the reference across that.
    CDensitometerPanel &panel() { return *densitometer.Panel(); }
    std::string text(UINT id) { return panel().GetDlgItemText(int(id)); }
    void check(UINT id, bool on)
    {
        // CheckDlgButton changes the mark without notifying the dialog, so the click notice is
        // sent by hand.
        panel().CheckDlgButton(int(id), on ? BST_CHECKED : BST_UNCHECKED);
        panel().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    void track(CPoint logical, int zoomLevel = 0)
    {
        densitometer.TrackPointer(logical, CPoint{20, 20}, ZOOM_FACTOR(zoomLevel), &view);
        process();
    }
    // Places keyed by control id, so that comparing two maps shows whether a control has moved.
    std::map<UINT, CRect> placements()
    {
        std::map<UINT, CRect> all;
        for (CWnd *child : panel().GetChildren())
            all[UINT(child->GetDlgCtrlID())] = AfxGetPlacement(child);
        return all;
    }

    CWinApp app;
    FlatView view;
    CDensitometerHost densitometer;
};

TEST_F(Densitometer, ThePositionReadsInTheChosenUnit)
{
    densitometer.Show();
    ASSERT_TRUE(densitometer.IsVisible());
    // At 72 per inch, 36 pixels are 0.5 inch (unit 1), 1.27 cm (2), 12.7 mm (3) or 3 picas (5).
    // Units 4 and 5 read the same at 300, so resolution plays no part in them. At a resolution of
    // 0.5, unit 1 shows zero and not 36 / 0.5 = 72.
    const struct {
        int unit;
        float resolution;
        int logical, zoom;
        const char *shown;
    } cases[] = {
        {0, 72, 36, 0, " 36"},      {4, 72, 36, 0, " 36"},       {4, 300, 36, 0, " 36"},
        {1, 72, 36, 0, " 0.500"},   {2, 72, 36, 0, " 1.27"},     {3, 72, 36, 0, " 12.7"},
        {5, 72, 36, 0, " 3.00"},    {5, 300, 36, 0, " 3.00"},    {1, 0.5f, 36, 0, " 0.000"},
        {0, 72, 72, 1, " 36"},  // twice as large on the screen
    };
    for (const auto &c : cases) {
        panel().SelectUnit(c.unit);
        shell.resolution = c.resolution;
        // Comes after SelectUnit, which puts the placeholder back and would wipe out the reading.
        track(CPoint{c.logical, 10}, c.zoom);
        EXPECT_EQ(text(1174), c.shown) << "unit " << c.unit << " at " << c.resolution;
    }
    // The placeholder shows until the mouse moves.
    panel().SelectUnit(2);
    EXPECT_EQ(text(1174), "0.00");
    EXPECT_EQ(text(1175), "0.00");
}

TEST_F(Densitometer, OutRepeatsInAndAClearGroupStaysEmpty)
{
    densitometer.Show();
    check(1166, true);
    check(1168, false);
    check(1172, true);
    // Before the first tracking, a checked group reads zero while a cleared one is blank.
    EXPECT_EQ(text(1176), "0");
    EXPECT_EQ(text(1182), "");
    track(CPoint{5, 5});
    const std::vector<std::pair<UINT, UINT>> columns = {{1176, 1179}, {1177, 1180}, {1178, 1181}, {1196, 1197}};
    EXPECT_EQ(text(1176), " 200");
    EXPECT_EQ(text(1177), " 100");
    EXPECT_EQ(text(1178), " 50");
    for (auto [in, out] : columns)
        EXPECT_EQ(text(in), text(out)) << in;
    for (UINT id : {1182u, 1183u, 1184u, 1185u, 1186u, 1187u})
        EXPECT_EQ(text(id), "") << id;
    EXPECT_EQ(panel().InPatch().GetColor(), RGB(200, 100, 50));
    // Only the Out texts repeat the In side; the Out patch keeps its mid grey.
    EXPECT_EQ(panel().OutPatch().GetColor(), RGB(128, 128, 128));
    check(1168, true);
    track(CPoint{5, 5});
    EXPECT_EQ(text(1182), text(1185));
    EXPECT_NE(text(1182), "");
    // Hidden, the panel leaves its readouts alone.
    view.color = RGB(0, 0, 0);
    view.Invalidate();
    panel().ShowWindow(SW_HIDE);
    track(CPoint{5, 5});
    // The view is black by now, so a panel still reading it would show 0.
    EXPECT_EQ(text(1176), " 200");
}

TEST_F(Densitometer, CompactShrinksByItsGroupsAndComesBackExactly)
{
    densitometer.Show();
    // Going compact with no group checked takes 180 pixels off the height. RGB keeps 47 of them
    // and Gray 22, so the third case loses 111.
    const struct {
        bool rgb, hsb, gray;
        int change;
    } cases[] = {{true, true, true, -50}, {false, false, false, -180}, {true, false, true, -180 + 47 + 22}};
    for (const auto &c : cases) {
        check(1166, c.rgb);
        check(1168, c.hsb);
        check(1172, c.gray);
        // Measured after the boxes are set, right before the toggle, so that the second toggle is
        // compared with the same state.
        const std::map<UINT, CRect> full = placements();
        const CRect window = AfxGetPlacement(&panel());
        panel().SendMessage(WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), 0);
        EXPECT_TRUE(panel().IsCompact());
        EXPECT_EQ(AfxGetPlacement(&panel()).Height(), window.Height() + c.change);
        EXPECT_FALSE(panel().GetDlgItem(1166)->IsWindowVisible());
        panel().SendMessage(WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), 0);
        EXPECT_FALSE(panel().IsCompact());
        EXPECT_EQ(AfxGetPlacement(&panel()), window);
        EXPECT_EQ(placements(), full);
    }
}

TEST_F(Densitometer, EightSettingsRoundTripAndAPlaceOffTheScreenGoesBack)
{
    const int32_t stored[8] = {0, 120, 90, 3, 1, 0, 1, 1};
    const char *names[8] = {"Expand", "PositionX", "PositionY", "Unit", "RGB", "HSB", "CMYK", "Gray"};
    for (int i = 0; i < 8; ++i)
        app.WriteProfileInt("InfoBox", names[i], stored[i]);
    // Matches the stored unit, so the round trip holds whichever of the two the panel takes.
    shell.unit = 3;
    densitometer.Show();
    EXPECT_TRUE(panel().IsCompact());
    EXPECT_EQ(AfxGetPlacement(&panel()).left, 120);
    densitometer.Hide();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(app.GetProfileInt("InfoBox", names[i], -1), stored[i]) << names[i];

    // A main window reaching off the screen's left and top: a stored place
    // off the screen goes back to the default inside the main window, not
    // to the main window's edge.
    densitometer.Hide();
    FlatView frame;
    ASSERT_TRUE(frame.Create(nullptr, CRect{-300, -200, 700, 600}, 0));
    shell.frame = &frame;
    app.WriteProfileInt("InfoBox", "PositionX", -4000);
    app.WriteProfileInt("InfoBox", "PositionY", -4000);
    densitometer.Show();
    // The default place is 252, 98, counted from the frame's right and top edges. Merely pulling
    // the window back to the frame's edge would give -300, -200.
    EXPECT_EQ(AfxGetPlacement(&panel()).left, 700 - 448);
    EXPECT_EQ(AfxGetPlacement(&panel()).top, -200 + 298);
    densitometer.Hide();
    // Cleared before the frame is destroyed, so the shell does not point at a dead window.
    shell.frame = nullptr;
    frame.DestroyWindow();
}

TEST_F(Densitometer, AUnitsNoticeSelectsTheNewUnitAndTheCloseBoxEndsOnlyTheWindow)
{
    session->setChangeReceiver(SESSION::DENSITOMETER, &densitometer);
    densitometer.Show();
    EXPECT_EQ(panel().GetCurrentUnit(), 0);
    shell.unit = 2;
    session->broadcastChange(CDensitometerHost::CHANGE_UNITS);
    EXPECT_EQ(panel().GetCurrentUnit(), 2);
    EXPECT_EQ(text(1174), "0.00");
    EXPECT_EQ(static_cast<CComboBox *>(panel().GetDlgItem(1102))->GetCurSel(), 2);
    // The close box: the window goes, the host reports it hidden, and the
    // next show makes a new panel.
    panel().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    process();
    EXPECT_FALSE(densitometer.IsVisible());
    EXPECT_EQ(app.GetProfileInt("InfoBox", "Unit", -1), 2) << "closing saves";
    densitometer.Show();
    EXPECT_TRUE(densitometer.IsVisible());
    // Takes the host out of the session again, so a later broadcast cannot reach it once the test
    // is over.
    session->setChangeReceiver(SESSION::DENSITOMETER, nullptr);
}

} // namespace
} // namespace panels_test
