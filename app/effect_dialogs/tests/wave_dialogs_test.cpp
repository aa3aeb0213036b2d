// Wave and CWave through real mouse events on their controls: the drags
// and their limits, Shift and Ctrl, seamless edges, the rotation and
// reset buttons, typed values, and what the operation stores.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/wave_dialogs.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"

#include <QMouseEvent>

#include <cmath>

namespace effect_dialogs_test {
namespace {

using WaveDialogs = EffectDialogFixture;

// Each test builds an operation, opens a wave dialog on it and checks two sides against each
// other: what the controls show and what the operation holds. The body given to whenShown is
// handed over before DoModal, works on the open dialog, and ends by clicking OK or Cancel so that
// DoModal can return. CONTROL_MOUSE turns dialog coordinates into events on the graph or shape
// control, while waveOf and cwaveOf read the operation back at any moment. The counting subclass
// shows when a preview is asked for, which separates the moves of a drag from its release.
template <class DIALOG>
class COUNTING_WAVE : public DIALOG {
public:
    using DIALOG::DIALOG;
    void UpdatePreviews() override
    {
        ++renders;
        DIALOG::UpdatePreviews();
    }
    // Counts from the end of construction on. Opening a dialog may render by itself, so the tests
    // keep the number from before an action and compare with that, not with zero.
    int renders = 0;
};

// Reads the parameters anew at each call and returns them by value, so a result kept from before
// an action does not follow later changes of the operation. The interpolation pointer is only
// there because the call wants one.
WAVE_PARAMS waveOf(WAVE_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    WAVE_PARAMS params;
    op.viewEffectParameters(&interp, &params);
    return params;
}

WAVE_C_PARAMS cwaveOf(WAVE_C_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    WAVE_C_PARAMS params;
    op.viewEffectParameters(&interp, &params);
    return params;
}

// Mouse input on a control, given in the dialog's client coordinates.
// The control is painted first, as on a screen (and again before each
// press): its handles' boxes come from its painting.
class CONTROL_MOUSE {
public:
    // The origin is the dialog position of the control's top left corner; local() subtracts it
    // from every point. With an origin of (20, 30), the dialog point (25, 50) reaches the widget
    // as (5, 20).
    CONTROL_MOUSE(CWnd &control, CPoint origin) : widget(widgetOf(&control)), origin(origin) { paint(); }
    void paint() { widget->grab(); }
    QPoint local(CPoint p) const { return {p.x - origin.x, p.y - origin.y}; }
    // Paints before the press, so that the control tests the mouse against handle boxes of its
    // present values. No modifier goes with the press: Shift and Ctrl reach the control with the
    // moves alone.
    void press(CPoint p)
    {
        paint();
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, local(p));
        process();
    }
    void move(CPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const QPoint at = local(p);
        // Built by hand because QTest::mouseMove takes no modifier keys. A move names no button as
        // its cause, but must list the left one as held, or it would be plain hovering and not a
        // drag.
        QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, keys);
        QApplication::sendEvent(widget, &event);
        process();
    }
    void release(CPoint p)
    {
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local(p));
        process();
    }
    void drag(CPoint from, CPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        press(from);
        move(to, keys);
        release(to);
    }
    QWidget *widget;
    CPoint origin;
};

// Whole-number division, so a box with an odd width or height gives the pixel left of or above its
// exact middle.
CPoint waveCentreOf(const CRect &box) { return {(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

CONTROL_MOUSE graphMouse(CWaveDialog &d)
{
    return CONTROL_MOUSE(d.GetGraph(), CPoint{d.GetGridRect().left, d.GetGridRect().top});
}

// The edits' ids lie two apart, and the id after each edit belongs to a companion item that is
// enabled and disabled with it. Point 3 of the horizontal profile is IDC_WAVE_FIRST_H + 6.
UINT waveEdit(bool horizontal, int i) { return (horizontal ? IDC_WAVE_FIRST_H : IDC_WAVE_FIRST_V) + UINT(2 * i); }

// A wave stored with the horizontal profile's y values and the vertical
// one flat.
void storeWave(WAVE_OP &op, std::initializer_list<float> horizontalY, int seamless = 0, int refH = 114)
{
    // Starts from what the operation holds, so that everything not set here, the vertical profile
    // included, keeps its value. The list gives y from point 0 on and must not be longer than the
    // profile's seven points.
    WAVE_PARAMS params = waveOf(op);
    int i = 0;
    for (float y : horizontalY)
        params.curve1.y[i++] = y;
    params.dialogFlag = seamless;
    params.dialogValue1 = refH;
    op.setEffectParameters(params);
}

std::string hexOf(const unsigned char *bytes, int offset, int count)
{
    std::string hex;
    // Two digits and the closing zero that snprintf writes; a smaller buffer would cut off the
    // second digit.
    char two[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[offset + i]);
        hex += two;
    }
    return hex;
}

// What the dialog writes lands in the wave's 304 bytes as laid out: two
// profiles of 136 bytes, then symmetric, seamless, mode and the two
// reference lines as 32-bit values.
TEST_F(WaveDialogs, TheWaveRecordIsStoredInItsLayout)
{
    WAVE_OP op;
    CWaveDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CWaveDialog>([&](CWaveDialog &d) {
        // On the horizontal profile a value v is stored as (114 - v) / 228, so 57 becomes 57 / 228
        // = 0.25. The vertical profile counts the other way, (v + 114) / 228, and -114 becomes 0.
        retype(&d, waveEdit(true, 1), "57");
        retype(&d, waveEdit(false, 6), "-114");
        // Turns the curve type of both profiles to 0, the first four zero bytes checked at 12 and
        // at 148.
        click(&d, IDC_WAVE_SMOOTH);
        clickMark(&d, IDC_WAVE_SYMMETRIC);
        panels_test::choose(&d, IDC_WAVE_MODE, 1);
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const unsigned char *body = op.viewOwnEffect()->viewBody();
    ASSERT_NE(body, nullptr);
    // The first profile: straight, seven points, x = i / 6, y[1] = 0.25.
    EXPECT_EQ(hexOf(body, 12, 8), "0000000007000000");
    // Floats with their lowest byte first: abaa2a3e is 0x3e2aaaab, or 1/6, the x of point 1.
    // Below, 0000803f is 1.0, 0000003f is 0.5 and 0000803e is 0.25.
    EXPECT_EQ(hexOf(body, 12 + 8, 8), "00000000abaa2a3e");
    EXPECT_EQ(hexOf(body, 12 + 8 + 6 * 4, 4), "0000803f");
    EXPECT_EQ(hexOf(body, 12 + 72, 8), "0000003f0000803e");
    // The second: y[6] = 0.
    EXPECT_EQ(hexOf(body, 148, 8), "0000000007000000");
    EXPECT_EQ(hexOf(body, 148 + 72 + 6 * 4, 4), "00000000");
    // Symmetric 1, seamless 0, mode 1, then 0x72 = 114 twice: both reference lines in the middle
    // of the 228 pixel range.
    EXPECT_EQ(hexOf(body, 284, 20), "0100000000000000010000007200000072000000");
}

TEST_F(WaveDialogs, WaveShowsStoredProfilesAsValues)
{
    WAVE_OP op;
    WAVE_PARAMS params = waveOf(op);
    // The last two lie just off the middle to test the rounding: 114 - 0.4978 * 228 = 0.5016 must
    // show as 1, and 114 - 0.5022 * 228 = -0.5016 as -1. Cutting off the fraction would show 0 for
    // both.
    const float ys[7] = {0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0.4978f, 0.5022f};
    for (int i = 0; i < 7; ++i) {
        params.curve1.y[i] = ys[i];
        params.curve2.y[i] = ys[i];
    }
    op.setEffectParameters(params);
    const int across[7] = {114, -114, 0, 57, -57, 1, -1};
    std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
    // The factory has to pick the dialog class from the operation alone; the body below relies on
    // getting a CWaveDialog.
    ASSERT_NE(dynamic_cast<CWaveDialog *>(dialog.get()), nullptr);
    whenShown<CWaveDialog>([&](CWaveDialog &d) {
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(d.GetDlgItemText(waveEdit(true, i)), std::to_string(across[i]));
            // Down the picture, positive lies right of the middle.
            EXPECT_EQ(d.GetDlgItemText(waveEdit(false, i)), std::to_string(-across[i]));
            EXPECT_NEAR(d.GetProfile(true).x[i], float(i) / 6.0f, 1e-6);
        }
        EXPECT_EQ(panels_test::comboSelection(&d, IDC_WAVE_MODE), 2);
        EXPECT_EQ(panels_test::comboTexts(&d, IDC_WAVE_MODE).size(), 3u);
        click(&d, IDCANCEL);
    });
    dialog->DoModal();
}

// Dragging past the grid stops at the range's ends; only the control
// follows the drag, the operation and the preview follow the release.
TEST_F(WaveDialogs, WaveDragStopsAtTheGridsHalfAndStoresAtRelease)
{
    // One case for each end of each profile. The offset of 400 is well beyond the 114 pixels from
    // the middle to an edge, so the limit decides the value and not the mouse.
    struct CASE {
        bool horizontal;
        int point, dx, dy;
        int expected;
    } cases[] = {{true, 3, 0, -400, 114}, {true, 5, 0, 400, -114}, {false, 1, 400, 0, 114}, {false, 4, -400, 0, -114}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.expected);
        WAVE_OP op;
        COUNTING_WAVE<CWaveDialog> dialog(&op, view, TRUE, nullptr);
        whenShown<CWaveDialog>([&](CWaveDialog &d) {
            CONTROL_MOUSE mouse = graphMouse(d);
            const CPoint from = waveCentreOf(d.GetHandle(c.horizontal, c.point));
            const CPoint to{from.x + c.dx, from.y + c.dy};
            const int before = dialog.renders;
            mouse.press(from);
            mouse.move(to);
            EXPECT_EQ(d.GetValue(c.horizontal, c.point), c.expected);
            EXPECT_EQ(d.GetDlgItemText(waveEdit(c.horizontal, c.point)), std::to_string(c.expected));
            EXPECT_EQ(dialog.renders, before);
            // The operation still holds the 0.5 of the untouched point, although the control and
            // its edit already show the limit.
            EXPECT_FLOAT_EQ(waveOf(op).curve(c.horizontal ? 0 : 1).y[c.point], 0.5f);
            mouse.release(to);
            EXPECT_EQ(dialog.renders, before + 1);
            const float stored = waveOf(op).curve(c.horizontal ? 0 : 1).y[c.point];
            // Up is positive but has the smaller y, right is positive with the larger one. So
            // horizontal 114 and vertical -114 are stored as 0, horizontal -114 and vertical 114
            // as 1.
            EXPECT_FLOAT_EQ(stored, c.horizontal == (c.expected > 0) ? 0.0f : 1.0f);
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
}

TEST_F(WaveDialogs, SeamlessLocksTheEndPointsOfBothProfiles)
{
    WAVE_OP op;
    // The ends are stored off the middle, 0.2 and 0.8, although seamless is set. Opening the
    // dialog has to bring them to 0.5.
    storeWave(op, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}, 1);
    COUNTING_WAVE<CWaveDialog> dialog(&op, view, TRUE, nullptr);
    whenShown<CWaveDialog>([&](CWaveDialog &d) {
        // Already modified before any input, since the opening itself moved the end points and
        // wrote them to the operation.
        EXPECT_TRUE(d.IsModified());
        EXPECT_TRUE(d.IsSeamless());
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_WAVE_SEAMLESS) != 0);
        for (bool horizontal : {true, false})
            for (int end : {0, 6}) {
                EXPECT_EQ(d.GetValue(horizontal, end), 0);
                EXPECT_FALSE(itemOf(&d, waveEdit(horizontal, end))->isEnabled());
                EXPECT_FALSE(itemOf(&d, waveEdit(horizontal, end) + 1)->isEnabled());
            }
        EXPECT_FLOAT_EQ(waveOf(op).curve1.y[0], 0.5f);
        EXPECT_FLOAT_EQ(waveOf(op).curve1.y[6], 0.5f);
        // An end point does not take the mouse.
        CONTROL_MOUSE mouse = graphMouse(d);
        const CPoint end = waveCentreOf(d.GetHandle(true, 6));
        // Zero stands for no cursor of its own here, which shows that the locked handle is not
        // offered for dragging, while the free point 3 has one.
        EXPECT_EQ(d.CursorAt(end), 0u);
        EXPECT_EQ(d.CursorAt(waveCentreOf(d.GetHandle(true, 3))), 291u);
        mouse.drag(end, {end.x, end.y - 60});
        EXPECT_EQ(d.GetValue(true, 6), 0);
        // The rotations turn the values 1 to 5 only.
        const int second = d.GetValue(true, 2);
        click(&d, IDC_WAVE_LEFT);
        EXPECT_EQ(d.GetValue(true, 1), second);
        EXPECT_EQ(d.GetValue(true, 0), 0);
        EXPECT_EQ(d.GetValue(true, 6), 0);
        // Seamless off: the ends can be edited again.
        clickMark(&d, IDC_WAVE_SEAMLESS);
        EXPECT_FALSE(d.IsSeamless());
        EXPECT_TRUE(itemOf(&d, waveEdit(false, 0))->isEnabled());
        EXPECT_EQ(waveOf(op).dialogFlag, 0);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(WaveDialogs, OverrideZeroOpensWithSeamlessOffAndEveryPointEditable)
{
    WAVE_OP op;
    storeWave(op, {0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f}, 1);
    // The last argument takes the place of the stored seamless flag, which is 1 here. The end
    // points therefore keep their values: 114 - 0.2 * 228 = 68.4 shows as 68, and 0.8 as -68.
    CWaveDialog dialog(&op, view, TRUE, nullptr, 0);
    whenShown<CWaveDialog>([&](CWaveDialog &d) {
        EXPECT_FALSE(d.IsSeamless());
        EXPECT_EQ(d.FirstEditable(), 0);
        // The end of the editable range is exclusive: 0 to 7 covers the points 0 to 6.
        EXPECT_EQ(d.LastEditable(), 7);
        EXPECT_EQ(d.GetValue(true, 0), 68);
        EXPECT_EQ(d.GetValue(true, 6), -68);
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(itemOf(&d, waveEdit(true, i))->isEnabled());
            EXPECT_TRUE(itemOf(&d, waveEdit(false, i))->isEnabled());
        }
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

// Shift moves every point and the reference line by the same amount, as
// far as the highest point allows.
TEST_F(WaveDialogs, ShiftDragStopsWhenAPointReachesTheTop)
{
    WAVE_OP op;
    // Point 1 already stands at the top (y 0 is 114), so nothing can go up. Point 4 at y 0.4 shows
    // 114 - 91.2 = 22.8, rounded to 23.
    storeWave(op, {0.5f, 0.0f, 0.5f, 0.5f, 0.4f, 0.5f, 0.5f});
    CWaveDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CWaveDialog>([&](CWaveDialog &d) {
        ASSERT_EQ(d.GetValue(true, 1), 114);
        CONTROL_MOUSE mouse = graphMouse(d);
        const CPoint from = waveCentreOf(d.GetHandle(true, 3));
        mouse.press(from);
        mouse.move({from.x, from.y - 30}, Qt::ShiftModifier);
        EXPECT_EQ(d.GetValue(true, 1), 114);
        EXPECT_EQ(d.GetValue(true, 3), 0);
        EXPECT_EQ(d.GetReference(true), 114);
        // Downwards the whole profile and the line move by the delta.
        mouse.move({from.x, from.y + 20}, Qt::ShiftModifier);
        EXPECT_EQ(d.GetValue(true, 3), -20);
        EXPECT_EQ(d.GetValue(true, 1), 94);
        EXPECT_EQ(d.GetValue(true, 4), 3);
        // The reference line is kept in pixels from the top of the grid, so moving down makes it
        // larger, 114 + 20 = 134, while the points' values fall.
        EXPECT_EQ(d.GetReference(true), 134);
        mouse.release({from.x, from.y + 20});
        EXPECT_EQ(waveOf(op).dialogValue1, 134);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(WaveDialogs, CtrlDragScalesOffsetsFromTheReferenceLine)
{
    WAVE_OP op;
    // 0.25 shows as 57 and 0.375 as 28.5, rounded to 29. The other points lie on the reference
    // line, where a factor changes nothing.
    storeWave(op, {0.5f, 0.5f, 0.25f, 0.5f, 0.375f, 0.5f, 0.5f});
    CWaveDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CWaveDialog>([&](CWaveDialog &d) {
        ASSERT_EQ(d.GetValue(true, 2), 57);
        ASSERT_EQ(d.GetValue(true, 4), 29);
        CONTROL_MOUSE mouse = graphMouse(d);
        // A point on the reference line does not scale anything.
        const CPoint flat = waveCentreOf(d.GetHandle(true, 3));
        // Its offset is 0, and no factor leads from 0 to 40. The drag has to leave both this point
        // and the others as they were.
        mouse.press(flat);
        mouse.move({flat.x, flat.y - 40}, Qt::ControlModifier);
        mouse.release({flat.x, flat.y - 40});
        EXPECT_EQ(d.GetValue(true, 3), 0);
        EXPECT_EQ(d.GetValue(true, 2), 57);
        // The point at 57 pulled to 100 above the line takes the one at
        // 29 along by the same factor.
        const CPoint top = waveCentreOf(d.GetHandle(true, 2));
        // One unit of value is one pixel, and the reference line is 114 pixels below the grid's
        // top, so lineY - 100 is the place of value 100.
        const int lineY = d.GetGridRect().top + 114;
        mouse.press(top);
        mouse.move({top.x, lineY - 100}, Qt::ControlModifier);
        EXPECT_EQ(d.GetValue(true, 2), 100);
        // The factor is 100 / 57, and 29 times that is 50.9, of which the whole part, 50, is kept.
        EXPECT_EQ(d.GetValue(true, 4), int(100.0f * (29.0f / 57.0f)));
        EXPECT_EQ(d.GetValue(true, 3), 0);
        // Beyond the top the factor stops where the highest point reaches it.
        mouse.move({top.x, lineY - 200}, Qt::ControlModifier);
        // The highest point limits the factor to 114 / 57 = 2, so a mouse 200 above the line gets
        // no further than 114.
        EXPECT_EQ(d.GetValue(true, 2), 114);
        mouse.release({top.x, lineY - 200});
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(WaveDialogs, WaveButtonsAndTypedValuesStoreAtOnce)
{
    WAVE_OP op;
    // Shows as 0, 23, 0, 0, 0, 0, -23. Values at only two places make it visible where each one
    // goes in a rotation.
    storeWave(op, {0.5f, 0.4f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f});
    COUNTING_WAVE<CWaveDialog> dialog(&op, view, TRUE, nullptr);
    whenShown<CWaveDialog>([&](CWaveDialog &d) {
        const int before = dialog.renders;
        retype(&d, waveEdit(false, 2), "-50");
        EXPECT_FLOAT_EQ(waveOf(op).curve2.y[2], 64.0f / 228.0f);
        EXPECT_GT(dialog.renders, before);
        // Each value goes one point on and the last comes round to the first: 23 from point 1 to
        // 2, -23 from point 6 to 0, and point 6 takes the 0 of point 5.
        click(&d, IDC_WAVE_RIGHT);
        EXPECT_EQ(d.GetValue(true, 2), 23);
        EXPECT_EQ(d.GetValue(true, 0), -23);
        EXPECT_EQ(d.GetValue(true, 6), 0);
        // Stored from the whole number shown, not carried over from the old y: -23 gives (114 +
        // 23) / 228 = 137 / 228, where the 0.6 it came from would be 136.8 / 228.
        EXPECT_FLOAT_EQ(waveOf(op).curve1.y[0], 137.0f / 228.0f);
        // Down and up turn the vertical profile alone: the typed -50 goes from point 2 to 3 and
        // back again.
        click(&d, IDC_WAVE_DOWN);
        EXPECT_EQ(d.GetValue(false, 3), -50);
        click(&d, IDC_WAVE_UP);
        EXPECT_EQ(d.GetValue(false, 2), -50);
        // Resets the horizontal profile and its reference line; the vertical -50 below must
        // survive it.
        click(&d, IDC_WAVE_RESET_H);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(d.GetDlgItemText(waveEdit(true, i)), "0");
        EXPECT_EQ(waveOf(op).dialogValue1, 114);
        EXPECT_EQ(d.GetValue(false, 2), -50);
        click(&d, IDC_WAVE_SMOOTH);
        EXPECT_EQ(waveOf(op).curve1.curveType, 0);
        EXPECT_EQ(waveOf(op).curve2.curveType, 0);
        clickMark(&d, IDC_WAVE_SYMMETRIC);
        EXPECT_EQ(waveOf(op).symmetric, 1);
        panels_test::choose(&d, IDC_WAVE_MODE, 0);
        EXPECT_EQ(waveOf(op).mode, 0);
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// ---- CWave

CONTROL_MOUSE shapeMouse(CCWaveDialog &d)
{
    return CONTROL_MOUSE(d.GetShape(), CPoint{d.GetShapeRect().left, d.GetShapeRect().top});
}

// Distance of point k from the middle in pixels. The shape is stored in 0 to 1 over a control 164
// pixels wide, so x 0.75 on the middle row is 0.25 * 164 = 41, the rest circle.
float radiusOf(const ToneCastChannelSpec &shape, int k)
{
    return std::hypot(shape.x[k] - 0.5f, shape.y[k] - 0.5f) * 164.0f;
}

struct RAY_CASE {
    int point;
    CPoint to; // relative to the control
    int expected;
};

// Each case in one dialog, Reset (the rest circle) before it: a point
// dragged along its ray stops at the ray's ends, the operation taking it
// at the release.
void dragRays(CWnd *view, const std::vector<RAY_CASE> &cases)
{
    WAVE_C_OP op;
    // All cases share this dialog and its operation, so a result would carry over into the next
    // case without the Reset click in the loop.
    COUNTING_WAVE<CCWaveDialog> dialog(&op, view, TRUE, nullptr);
    whenShown<CCWaveDialog>([&](CCWaveDialog &d) {
        CONTROL_MOUSE mouse = shapeMouse(d);
        for (const RAY_CASE &c : cases) {
            SCOPED_TRACE(c.point);
            click(&d, IDC_CWAVE_RESET);
            // Reset moves the points, but GetHandle gives the boxes of the last painting. Without
            // a new one, the press could aim at the place of the previous case.
            mouse.paint();
            const CPoint from = waveCentreOf(d.GetHandle(c.point));
            const CPoint to{d.GetShapeRect().left + c.to.x, d.GetShapeRect().top + c.to.y};
            const int before = dialog.renders;
            mouse.press(from);
            mouse.move(to);
            EXPECT_EQ(d.GetValue(c.point), c.expected);
            EXPECT_EQ(d.GetDlgItemText(CCWaveDialog::EditOf(c.point)), std::to_string(c.expected));
            EXPECT_EQ(dialog.renders, before);
            mouse.release(to);
            EXPECT_EQ(dialog.renders, before + 1);
            // Values count from the rest circle of radius 41, so -36 is 5 pixels from the middle
            // and 41 is 82, the edge of the control. The tolerance allows for the float
            // coordinates.
            EXPECT_NEAR(radiusOf(cwaveOf(op).shape, c.point), float(c.expected + 41), 0.01f);
        }
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

// The east point dragged to the middle stops 5 pixels out (-36).  A few
// cases a dialog: each drag stores a wave outline, which takes its time.
TEST_F(WaveDialogs, CWaveEastAndNorthPointsStopAtTheirRaysEnds)
{
    dragRays(view, {{0, {82, 82}, -36}, {0, {300, 82}, 41}, {2, {82, -50}, 41}});
}

TEST_F(WaveDialogs, CWaveWestAndSouthPointsStopAtTheirRaysEnds)
{
    // The south point has room here: y 120 is 38 below the middle at 82, and 38 - 41 = -3. The
    // west point is pulled to the middle and stops at the inner limit.
    dragRays(view, {{4, {82, 82}, -36}, {6, {82, 120}, -3}});
}

TEST_F(WaveDialogs, CWaveDiagonalPointsStopAtTheirRaysEnds)
{
    // Point 7 goes 28 across and 28 down, a distance of 39.6 along the diagonal; less 41 that is
    // -1.4, shown as -1. The other two drags end at the outer and the inner limit.
    dragRays(view, {{1, {200, -100}, 41}, {5, {82, 82}, -36}, {7, {110, 110}, -1}});
}

// A CWave shape with the eight values, placed on the rays as the values
// say: radius (value + 41) / 164 from the middle.
void storeCWave(WAVE_C_OP &op, const int (&values)[8])
{
    // Directions from east on, counter-clockwise as seen on screen: y grows downwards, so -1 is up
    // and point 2 is north.
    const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    WAVE_C_PARAMS params = cwaveOf(op);
    params.shape.numPts = 8;
    for (int k = 0; k < 8; ++k) {
        const float r = float(values[k] + 41) / 164.0f;
        // On a diagonal the radius is split evenly between x and y by cos 45 degrees; on an axis
        // it goes whole into one of them. Value 41 gives r = 0.5, so the east point gets x 1.0 and
        // point 1 gets x 0.854 and y 0.146.
        const float along = dx[k] != 0 && dy[k] != 0 ? r * std::cos(0.7853975f) : r;
        params.shape.x[k] = 0.5f + float(dx[k]) * along;
        params.shape.y[k] = 0.5f + float(dy[k]) * along;
    }
    op.setEffectParameters(params);
}

TEST_F(WaveDialogs, CWaveShowsItsStoredValuesAndRotatesAndResets)
{
    WAVE_C_OP op;
    // Eight different values, both limits among them, so that a rotation by a wrong step or in the
    // wrong direction cannot give the same picture.
    const int stored[8] = {5, -10, 41, -36, 0, 12, 7, -3};
    storeCWave(op, stored);
    CCWaveDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CCWaveDialog>([&](CCWaveDialog &d) {
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(d.GetDlgItemText(CCWaveDialog::EditOf(k)), std::to_string(stored[k])) << k;
        // Each value goes to the next higher point: the 5 of point 0 to point 1, the -3 of point 7
        // round to point 0. The operation follows at once, with radius 5 + 41 = 46.
        click(&d, IDC_CWAVE_COUNTER_CLOCKWISE);
        EXPECT_EQ(d.GetValue(1), 5);
        EXPECT_EQ(d.GetValue(0), -3);
        EXPECT_NEAR(radiusOf(cwaveOf(op).shape, 1), 46.0f, 0.01f);
        // The first clockwise turn undoes the one before; the eight in the loop then make a full
        // circle and must come back to the stored values.
        click(&d, IDC_CWAVE_CLOCKWISE);
        for (int turn = 0; turn < 8; ++turn)
            click(&d, IDC_CWAVE_CLOCKWISE);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(d.GetValue(k), stored[k]) << k;
        click(&d, IDC_CWAVE_RESET);
        const WAVE_C_PARAMS reset = cwaveOf(op);
        ASSERT_EQ(reset.shape.numPts, 8u);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(d.GetDlgItemText(CCWaveDialog::EditOf(k)), "0") << k;
            EXPECT_NEAR(radiusOf(reset.shape, k), 41.0f, 0.01f) << k;
        }
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

// Typed values, an axis point's and a diagonal one's, read back as typed.
TEST_F(WaveDialogs, CWaveReopensOnTheValuesItStored)
{
    WAVE_C_OP op;
    {
        CCWaveDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CCWaveDialog>([&](CCWaveDialog &d) {
            retype(&d, CCWaveDialog::EditOf(2), "-36");
            // A value on a diagonal is held as an x and a y offset and has to be found again from
            // their length; losing a fraction on the way would show 32 in place of 33.
            retype(&d, CCWaveDialog::EditOf(7), "33");
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    std::unique_ptr<CEffectDialogBase> again = makeEffectDialog(&op, view, TRUE, nullptr);
    ASSERT_NE(dynamic_cast<CCWaveDialog *>(again.get()), nullptr);
    whenShown<CCWaveDialog>([&](CCWaveDialog &d) {
        const int expected[8] = {0, 0, -36, 0, 0, 0, 0, 33};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(d.GetDlgItemText(CCWaveDialog::EditOf(k)), std::to_string(expected[k])) << k;
        click(&d, IDCANCEL);
    });
    again->DoModal();
}

TEST_F(WaveDialogs, CWaveShiftMovesAllAndCtrlTheOppositePoint)
{
    WAVE_C_OP op;
    CCWaveDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CCWaveDialog>([&](CCWaveDialog &d) {
        // Puts point 3 close to its limit of 41, so that it and not the dragged point decides how
        // far all can move.
        retype(&d, CCWaveDialog::EditOf(3), "35");
        CONTROL_MOUSE mouse = shapeMouse(d);
        const CPoint east = waveCentreOf(d.GetHandle(0));
        mouse.press(east);
        mouse.move({east.x + 20, east.y}, Qt::ShiftModifier);
        // Point 3 can rise by 6 only.
        EXPECT_EQ(d.GetValue(3), 41);
        // The mouse went 20 outwards, but everything moves by 41 - 35 = 6. The dragged point
        // itself stops at 6 too, which keeps the differences between the points.
        EXPECT_EQ(d.GetValue(0), 6);
        EXPECT_EQ(d.GetValue(5), 6);
        mouse.release({east.x + 20, east.y});
        const CPoint north = waveCentreOf(d.GetHandle(2));
        mouse.press(north);
        // Ctrl pulls the north point inwards from 6 and has to give the south point the same
        // value. West, on the other axis, must stay at 6.
        mouse.move({north.x, north.y + 10}, Qt::ControlModifier);
        mouse.release({north.x, north.y + 10});
        EXPECT_EQ(d.GetValue(2), d.GetValue(6));
        EXPECT_LT(d.GetValue(2), 6);
        EXPECT_EQ(d.GetValue(4), 6);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

} // namespace
} // namespace effect_dialogs_test
