// Tone Cast through real mouse events on its curve area: adding,
// dragging and removing points, the modifier keys that invert the mode,
// the editing limits, Default, the buttons, the record the operation
// stores and the drawing against its golden image.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"
#include "app/effect_dialogs/tests/golden_image.h"

#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/tone_cast_dialog.h"
#include "effects/tone_cast_op.h"

#include <QMouseEvent>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace effect_dialogs_test {
namespace {

using ToneCastDialogs = EffectDialogFixture;

// Exercises the Tone Cast dialog by filling an operation with known curves, opening the dialog on
// it and sending mouse events to the curve area. curveOf and storeEverywhere prepare the operation
// before the dialog is built, since the dialog opens on what is stored there. Within the whenShown
// callback CURVE_MOUSE turns area pixels into widget events, and pointAt finds where a point is
// drawn. Checks compare the operation's curves, fetched again through storedCurves after each
// change, with the state the curve control holds.
class COUNTING_TONE_CAST_DIALOG : public CToneCastDialog {
public:
    using CToneCastDialog::CToneCastDialog;
    void UpdatePreviews() override
    {
        ++renders;
        CToneCastDialog::UpdatePreviews();
    }
    int renders = 0;
};

// The points go in as given, unsorted and unchecked: callers pass them in rising x and no more
// than 16, the room each of the two arrays has.
ToneCastChannelSpec curveOf(int32_t type, std::initializer_list<std::pair<float, float>> points)
{
    ToneCastChannelSpec channelCurve;
    channelCurve.curveType = type;
    channelCurve.numPts = uint32_t(points.size());
    int i = 0;
    for (const auto &[x, y] : points) {
        channelCurve.x[i] = x;
        channelCurve.y[i] = y;
        ++i;
    }
    return channelCurve;
}

// Returns a copy, so a value fetched before a drag step does not follow it and has to be fetched
// again. The interpolation pointer is there because viewAttributes hands it out too.
TONE_CAST_CURVES storedCurves(TONE_CAST_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    TONE_CAST_CURVES curves;
    op.viewAttributes(&interp, &curves);
    return curves;
}

// An operation whose every channel holds `channelCurve`, channel `channel`
// current.
void storeEverywhere(TONE_CAST_OP &op, const ToneCastChannelSpec &channelCurve, int channel = 0)
{
    // Giving the channels equal curves lets a test prove that an edit touched one channel, by
    // finding another still as it was.
    TONE_CAST_CURVES curves;
    curves.currentChannel = channel;
    for (ToneCastChannelSpec &each : curves.channel)
        each = channelCurve;
    op.setChannelSpecs(curves);
}

// Mouse input on the curve area, in the area's pixels.
class CURVE_MOUSE {
public:
    explicit CURVE_MOUSE(CToneCastDialog &d) : widget(widgetOf(&d.GetCurveControl())) {}
    // The widget is larger than the curve area by a margin of GROW, so area pixel (0, 0) lies at
    // (GROW, GROW) in the widget. Coordinates may be negative or past the far edge, which the drag
    // limit test uses.
    QPoint at(int x, int y) const { return {x + CToneCurveControl::GROW, y + CToneCurveControl::GROW}; }
    void press(int x, int y, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mousePress(widget, Qt::LeftButton, keys, at(x, y));
        process();
    }
    void move(int x, int y)
    {
        // The left button is reported as held in each of these moves, even after release(). A test
        // that moves after the release therefore shows that the dialog ends the drag by its own
        // state and not by the event's buttons.
        QMouseEvent event(QEvent::MouseMove, at(x, y), widget->mapToGlobal(at(x, y)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        process();
    }
    void release(int x, int y)
    {
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at(x, y));
        process();
    }
    // The modifier keys go with the press alone; the release carries none, so the choice between
    // adding and deleting has to be made at the press.
    void click(int x, int y, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        press(x, y, keys);
        release(x, y);
    }
    QWidget *widget;
};

// Where a point of the current curve lies in the area.
CPoint pointAt(CToneCastDialog &d, int index)
{
    // Curve values run from 0 to 1 with y upwards, while pixels run downwards, so y is turned
    // over. In an area of 200 by 200 the point (0.5, 0.25) lies at (100, 150). Fractions of a
    // pixel are dropped.
    const ToneCastChannelSpec *channelCurve = d.GetCurveControl().GetSpec();
    const float w = d.GetCurveControl().AreaWidth(), h = d.GetCurveControl().AreaHeight();
    return {int(channelCurve->x[index] * w), int(h - channelCurve->y[index] * h)};
}

// The record as the effect stores it: the channel, then five channel
// records of 136 bytes (type byte and padding, count, 16 x, 16 y).
TEST_F(ToneCastDialogs, TheCurveRecordIsStoredInItsLayout)
{
    TONE_CAST_OP op;
    TONE_CAST_CURVES curves;
    // Channel 2 is current and has a curve of its own, so a record written at a wrong offset or in
    // a wrong order shows up in the bytes.
    curves.currentChannel = 2;
    for (ToneCastChannelSpec &channelCurve : curves.channel)
        channelCurve = curveOf(0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    curves.channel[2] = curveOf(1, {{0.0f, 0.0f}, {0.5f, 0.25f}, {1.0f, 1.0f}});
    op.setChannelSpecs(curves);
    const unsigned char *body = op.viewOwnEffect()->viewBody();
    ASSERT_NE(body, nullptr);
    auto hexAt = [&](int offset, int bytes) {
        std::string hex;
        // Room for two hex digits and the terminating zero that snprintf writes.
        char two[3];
        for (int i = 0; i < bytes; ++i) {
            // The curves start 12 bytes into the body, so the offsets passed in count from the
            // start of the curves.
            std::snprintf(two, sizeof two, "%02x", body[12 + offset + i]);
            hex += two;
        }
        return hex;
    };
    // A channel takes 4 + 4 + 16 * 4 + 16 * 4 = 136 bytes, and the whole 4 + 5 * 136 = 684.
    // Padding that changed either size would break the stored layout, so it stops the build.
    static_assert(sizeof(TONE_CAST_CURVES) == 684 && sizeof(ToneCastChannelSpec) == 136);
    EXPECT_EQ(hexAt(0, 4), "02000000");
    // Channel 0: straight, two points (0, 0) and (1, 1).
    EXPECT_EQ(hexAt(4, 8), "0000000002000000");
    // Floats appear with their low byte first: 1.0 is 3f800000 and reads 0000803f. The x values
    // begin 8 bytes into a channel, the y values at 8 + 16 * 4 = 72.
    EXPECT_EQ(hexAt(4 + 8, 8), "000000000000803f");
    EXPECT_EQ(hexAt(4 + 72, 8), "000000000000803f");
    // Channel 2 at 4 + 2 x 136: smooth, three points.
    EXPECT_EQ(hexAt(276, 8), "0100000003000000");
    EXPECT_EQ(hexAt(276 + 8, 12), "000000000000003f0000803f");
    // The middle y of 0.25 is 3e800000 and so reads 0000803e.
    EXPECT_EQ(hexAt(276 + 72, 12), "000000000000803e0000803f");
    // The last channel ends the 684 bytes.
    EXPECT_EQ(hexAt(4 + 4 * 136, 8), "0000000002000000");
    EXPECT_EQ(hexAt(4 + 4 * 136 + 72 + 4, 4), "0000803f");
    // The last y slot of the last channel, at 4 + 4 * 136 + 72 + 15 * 4 = 680. That channel has
    // two points, so the slot is unused and must be stored as zero.
    EXPECT_EQ(hexAt(680, 4), "00000000");
}

TEST_F(ToneCastDialogs, OpensOnTheStoredChannelAndCurveType)
{
    struct CASE {
        int channel;
        int32_t type;
        BOOL smooth;
    } cases[] = {{0, 0, FALSE}, {1, 1, TRUE}, {3, 1, TRUE}, {2, 0, FALSE}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.channel);
        TONE_CAST_OP op;
        storeEverywhere(op, curveOf(c.type, {{0.0f, 0.0f}, {1.0f, 1.0f}}), c.channel);
        // The factory chooses the dialog class from the operation, so the cast on the next line
        // checks that choice as well.
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
        ASSERT_NE(dynamic_cast<CToneCastDialog *>(dialog.get()), nullptr);
        whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
            EXPECT_EQ(d.GetChannel(), c.channel);
            EXPECT_EQ(d.IsSmooth(), c.smooth);
            EXPECT_EQ(d.GetCurveTypeFace(), c.smooth ? UINT(IDB_TONE_SMOOTH) : UINT(IDB_TONE_STRAIGHT));
            EXPECT_EQ(d.GetModeFace(), UINT(IDB_TONE_ADD_POINTS));
            // The curve control keeps its own copy of the curves, which has to agree with the
            // dialog about the current channel.
            EXPECT_EQ(d.GetCurveControl().GetCurve().currentChannel, c.channel);
            EXPECT_EQ(d.GetCurveRect().Width(), d.GetCurveRect().Height());
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
    }
}

// A click between the points adds one there and drags it; every move
// writes the operation and refreshes the After preview.
TEST_F(ToneCastDialogs, AClickAddsAPointAndItsDragFollowsEveryMove)
{
    TONE_CAST_OP op;
    storeEverywhere(op, curveOf(0, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    COUNTING_TONE_CAST_DIALOG dialog(&op, view, TRUE, nullptr);
    whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
        CURVE_MOUSE mouse(d);
        const int w = d.GetCurveRect().Width();
        // Well above the straight line, which passes the middle at w / 2. With w = 200 the press
        // at (100, 50) has to store the point (0.5, 0.75).
        const int x = w / 2, y = w / 4;
        const int before = dialog.renders;
        mouse.press(x, y);
        // Read before the button comes up: the press by itself stores the new point and renders
        // once.
        TONE_CAST_CURVES stored = storedCurves(op);
        ASSERT_EQ(stored.channel[0].numPts, 3u);
        EXPECT_FLOAT_EQ(stored.channel[0].x[1], float(x) / float(w));
        EXPECT_FLOAT_EQ(stored.channel[0].y[1], float(w - y) / float(w));
        EXPECT_EQ(dialog.renders, before + 1);
        mouse.move(x + 10, y + 20);
        mouse.move(x + 12, y + 30);
        stored = storedCurves(op);
        EXPECT_FLOAT_EQ(stored.channel[0].x[1], float(x + 12) / float(w));
        // With w = 200 the last move puts the point at 200 - 50 - 30 = 120 pixels from the bottom,
        // a y of 0.6. Press and two moves make the three renderings, and the release adds none.
        EXPECT_FLOAT_EQ(stored.channel[0].y[1], float(w - y - 30) / float(w));
        EXPECT_EQ(dialog.renders, before + 3);
        mouse.release(x + 12, y + 30);
        // The drag is over: moving stores nothing more.
        mouse.move(x, y);
        EXPECT_EQ(dialog.renders, before + 3);
        EXPECT_TRUE(d.IsModified());
        // Only the current channel changed.
        EXPECT_EQ(storedCurves(op).channel[1].numPts, 2u);
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ToneCastDialogs, NoSeventeenthPointAndNoPointOnAnExistingX)
{
    TONE_CAST_OP op;
    // Sixteen points fill both arrays, so one more would have no slot to go to.
    ToneCastChannelSpec full;
    full.curveType = 0;
    full.numPts = 16;
    for (int i = 0; i < 16; ++i) {
        full.x[i] = float(i) / 15.0f;
        full.y[i] = float(i) / 15.0f;
    }
    storeEverywhere(op, full);
    // A curve with a point at a whole pixel's x, well away from where the
    // click lands vertically.
    TONE_CAST_OP sparse;
    COUNTING_TONE_CAST_DIALOG dialog(&op, view, TRUE, nullptr);
    whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
        CURVE_MOUSE mouse(d);
        const int w = d.GetCurveRect().Width();
        const int before = dialog.renders;
        mouse.click(w / 2 + 3, 5);
        EXPECT_EQ(storedCurves(op).channel[0].numPts, 16u);
        EXPECT_EQ(d.GetCurveControl().GetSpec()->numPts, 16u);
        // A refused click must leave the operation, the control's copy and the preview alone, so
        // all three are looked at.
        EXPECT_EQ(dialog.renders, before);
        EXPECT_FALSE(d.GetCurveControl().CanAddPointAt(w / 2 + 3));
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    storeEverywhere(sparse, curveOf(0, {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}));
    COUNTING_TONE_CAST_DIALOG second(&sparse, view, TRUE, nullptr);
    whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
        CURVE_MOUSE mouse(d);
        const int w = d.GetCurveRect().Width();
        // The width has to be even for w / 2 to hit the stored 0.5 exactly. With 201 pixels a
        // click at 100 would give 100 / 201, a different x, and the point would rightly be added.
        ASSERT_EQ(w % 2, 0);
        // Exactly on the middle point's x, far below its box.
        const int before = second.renders;
        mouse.click(w / 2, w - 2);
        EXPECT_EQ(d.GetCurveControl().GetSpec()->numPts, 3u);
        EXPECT_EQ(second.renders, before);
        // One pixel beside it a point goes in.
        mouse.click(w / 2 + 1, w - 2);
        // One pixel to the right x is (w / 2 + 1) / w, for instance 0.505 at a width of 200, which
        // is free.
        EXPECT_EQ(d.GetCurveControl().GetSpec()->numPts, 4u);
        click(&d, IDCANCEL);
    });
    second.DoModal();
}

// Shift, Ctrl or Alt turn the add mode into the delete mode and the
// delete mode into the add mode; the end points never go.
TEST_F(ToneCastDialogs, ModifierKeysInvertTheModeAndTheEndPointsStay)
{
    struct CASE {
        bool deleteMode;
        Qt::KeyboardModifiers keys;
        bool deletes;
    } cases[] = {
        {false, Qt::NoModifier, false},   {false, Qt::ShiftModifier, true}, {false, Qt::ControlModifier, true},
        {false, Qt::AltModifier, true},   {true, Qt::NoModifier, true},     {true, Qt::ShiftModifier, false},
        {true, Qt::ControlModifier, false}, {true, Qt::AltModifier, false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.keys)) + (c.deleteMode ? " delete mode" : " add mode"));
        TONE_CAST_OP op;
        storeEverywhere(op, curveOf(0, {{0.0f, 0.0f}, {0.5f, 0.3f}, {1.0f, 1.0f}}));
        CToneCastDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
            // The dialog opens in the add mode, so one click on the button is what brings up the
            // delete mode.
            if (c.deleteMode)
                click(&d, IDC_TONE_MODE);
            EXPECT_EQ(d.GetModeFace(), c.deleteMode ? UINT(IDB_TONE_DELETE_POINTS) : UINT(IDB_TONE_ADD_POINTS));
            CURVE_MOUSE mouse(d);
            // Both end points resist deletion.
            for (int end : {0, 2}) {
                const CPoint p = pointAt(d, end);
                // An end point can lie on the border of the area or just outside it: at a height
                // of 200, y = 0 is drawn at 200, which becomes 199, and y = 1 at 0, which becomes
                // 1. The clamp keeps the press inside yet close to the point.
                mouse.click(std::max(p.x, 1), std::max(std::min(p.y, d.GetCurveRect().Height() - 1), 1), c.keys);
                EXPECT_EQ(d.GetCurveControl().GetSpec()->numPts, 3u) << end;
            }
            const CPoint middle = pointAt(d, 1);
            mouse.click(middle.x, middle.y, c.keys);
            // In the add mode a press on an existing point takes hold of it, so the count stays at
            // 3. The end points are tried before this because deleting the middle would renumber
            // the last one.
            EXPECT_EQ(storedCurves(op).channel[0].numPts, c.deletes ? 2u : 3u);
            // An empty spot: added only in the add mode.
            mouse.click(middle.x / 2, 3, c.keys);
            // Deleting leaves 2 points and an empty spot has nothing to delete; adding goes from 3
            // to 4.
            const uint32_t expected = (c.deletes ? 2u : 3u) + (c.deletes ? 0u : 1u);
            EXPECT_EQ(d.GetCurveControl().GetSpec()->numPts, expected);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
}

// A point dragged past its neighbour stops one pixel beside it; the first
// point reaches the left edge.
TEST_F(ToneCastDialogs, DraggedPointsKeepAPixelFromTheirNeighbours)
{
    TONE_CAST_OP op;
    storeEverywhere(op, curveOf(1, {{0.1f, 0.1f}, {0.5f, 0.5f}, {0.75f, 0.6f}, {1.0f, 1.0f}}));
    CToneCastDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
        CURVE_MOUSE mouse(d);
        const float w = d.GetCurveControl().AreaWidth();
        CPoint p = pointAt(d, 2);
        mouse.press(p.x, p.y);
        mouse.move(0, p.y);
        mouse.release(0, p.y);
        TONE_CAST_CURVES stored = storedCurves(op);
        // Dragged to 0, the third point stops against the second at 0.5: with a width of 200 it
        // ends at 0.505.
        EXPECT_FLOAT_EQ(stored.channel[0].x[2], 0.5f + 1.0f / w);
        p = pointAt(d, 2);
        mouse.press(p.x, p.y);
        // The target lies 40 pixels beyond the right edge, and the limit is the last point at 1.0,
        // so the result is 0.995 at a width of 200. The point was located again first, because the
        // earlier drag had moved it.
        mouse.move(int(w) + 40, p.y);
        mouse.release(int(w) + 40, p.y);
        EXPECT_FLOAT_EQ(storedCurves(op).channel[0].x[2], 1.0f - 1.0f / w);
        // The first point to the left edge, past it only as far as it.
        p = pointAt(d, 0);
        mouse.press(p.x, p.y);
        mouse.move(-30, p.y + 1);
        mouse.release(-30, p.y + 1);
        stored = storedCurves(op);
        EXPECT_FLOAT_EQ(stored.channel[0].x[0], 0.0f);
        // Starts at 1 because each x is compared with the one before it: after all three drags
        // they must still rise strictly.
        for (uint32_t i = 1; i < stored.channel[0].numPts; ++i)
            EXPECT_GT(stored.channel[0].x[i], stored.channel[0].x[i - 1]);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(ToneCastDialogs, DefaultGivesTheIdentityLineInEveryChannel)
{
    TONE_CAST_OP op;
    // Smooth curves, an extra point, channel 2 and, by the click below, the delete mode all differ
    // from the defaults, so each reset has something to undo.
    storeEverywhere(op, curveOf(1, {{0.0f, 0.2f}, {0.4f, 0.9f}, {1.0f, 0.5f}}), 2);
    CToneCastDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
        click(&d, IDC_TONE_MODE);
        EXPECT_EQ(d.GetDeleteMode(), 1);
        click(&d, IDC_TONE_DEFAULT);
        EXPECT_EQ(d.GetDeleteMode(), 0);
        EXPECT_EQ(d.GetChannel(), 0);
        EXPECT_FALSE(d.IsSmooth());
        EXPECT_EQ(d.GetCurveTypeFace(), UINT(IDB_TONE_STRAIGHT));
        const TONE_CAST_CURVES stored = storedCurves(op);
        EXPECT_EQ(stored.currentChannel, 0);
        // The loop covers all five channels of the record, one more than the channel button
        // offers.
        for (int channel = 0; channel < 5; ++channel) {
            SCOPED_TRACE(channel);
            const ToneCastChannelSpec &channelCurve = stored.channel[channel];
            EXPECT_EQ(channelCurve.curveType, 0);
            ASSERT_EQ(channelCurve.numPts, 2u);
            EXPECT_EQ(channelCurve.x[0], 0.0f);
            EXPECT_EQ(channelCurve.y[0], 0.0f);
            EXPECT_EQ(channelCurve.x[1], 1.0f);
            EXPECT_EQ(channelCurve.y[1], 1.0f);
        }
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ToneCastDialogs, ChannelAndCurveTypeButtonsActOnTheCurrentChannel)
{
    TONE_CAST_OP op;
    storeEverywhere(op, curveOf(0, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    CToneCastDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
        auto *picker = dynamic_cast<CBitmapPickerButton *>(d.GetDlgItem(IDC_TONE_CHANNEL));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->GetCount(), 4);
        // A pick of the picker (red) tells the dialog as a click.
        picker->SetSelection(1);
        // The control's id alone is a full click message, because BN_CLICKED is 0 in the high
        // word. It is sent by hand after the selection has been set, so that the dialog reads the
        // new choice.
        d.SendMessage(WM_COMMAND, IDC_TONE_CHANNEL, LPARAM(picker));
        process();
        EXPECT_EQ(d.GetChannel(), 1);
        EXPECT_EQ(storedCurves(op).currentChannel, 1);
        click(&d, IDC_TONE_CURVE_TYPE);
        EXPECT_TRUE(d.IsSmooth());
        TONE_CAST_CURVES stored = storedCurves(op);
        EXPECT_EQ(stored.channel[1].curveType, 1);
        EXPECT_EQ(stored.channel[0].curveType, 0);
        // A point added now goes into red alone.
        CURVE_MOUSE mouse(d);
        mouse.click(d.GetCurveRect().Width() / 3, 10);
        stored = storedCurves(op);
        EXPECT_EQ(stored.channel[1].numPts, 3u);
        EXPECT_EQ(stored.channel[0].numPts, 2u);
        const CPoint first = pointAt(d, 0);
        // The first point sits on the bottom edge of the area; two pixels up the position is
        // inside the area and still on the point, which gives the move cursor.
        EXPECT_EQ(d.GetCurveControl().CursorId(first.x, first.y - 2, 0), UINT(IDC_CURSOR_MOVE_SMOOTH));
        EXPECT_EQ(d.GetCurveControl().CursorId(40, 5, 0), UINT(IDC_CURSOR_ADD_SMOOTH));
        EXPECT_EQ(d.GetCurveControl().CursorId(40, 5, MK_SHIFT), UINT(IDC_CURSOR_DELETE_SMOOTH));
        // Five pixels left of the curve area the dialog offers no cursor of its own, shown by the
        // id 0.
        EXPECT_EQ(d.CursorAt(CPoint{d.GetCurveRect().left - 5, d.GetCurveRect().top}, 0), 0u);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

// The four channels' fills with their points, straight and smooth.
TEST_F(ToneCastDialogs, CurvesDrawAsTheirGoldenImage)
{
    // The last curve begins at x = 0.2 and ends at 0.8, so the image also covers what is drawn
    // beside the outer points.
    struct CASE {
        int channel;
        ToneCastChannelSpec channelCurve;
    } cases[] = {
        {0, curveOf(0, {{0.0f, 0.0f}, {1.0f, 1.0f}})},
        {1, curveOf(1, {{0.0f, 0.1f}, {0.3f, 0.6f}, {0.7f, 0.4f}, {1.0f, 0.9f}})},
        {2, curveOf(0, {{0.0f, 1.0f}, {0.5f, 0.2f}, {1.0f, 0.0f}})},
        {3, curveOf(1, {{0.2f, 0.0f}, {0.5f, 0.8f}, {0.8f, 1.0f}})},
    };
    std::vector<QImage> tiles;
    for (const CASE &c : cases) {
        TONE_CAST_OP op;
        storeEverywhere(op, c.channelCurve, c.channel);
        CToneCastDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
            // Grabbed before Cancel, while the control is still on show. The tiles are compared
            // together after the loop, so the order of the cases is part of the golden image.
            tiles.push_back(grabOf(&d.GetCurveControl()));
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
    expectGolden(tiles, "tone_curves.png");
}

} // namespace
} // namespace effect_dialogs_test
