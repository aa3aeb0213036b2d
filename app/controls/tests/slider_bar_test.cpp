/*
 * Drives the single and the range slider with Qt mouse events and checks what reaches the dialog,
 * the linked edits and the drawn pixels. In the mouse tests the range is 0 to 100 over a 100-pixel
 * track, so an offset along the track reads directly as a value. Mouse events are handled at once,
 * but the command caused by a release is posted, so a test has to call process() before it can
 * count WM_COMMAND. Notices add up in the dialog until a test clears them.
 */
#include "app/controls/tests/controls_fixture.h"

#include "app/controls/control_drawing.h"
#include "app/controls/slider_bar.h"

#include <QImage>
#include <QMouseEvent>

namespace controls_test {
namespace {

// gtest builds a new fixture object for each test, so both sliders start out uncreated and a test
// must call CreateFromItem before it uses one.
class SliderBars : public ControlsFixture {
protected:
    // A press, moves and a release with the left button, in the
    // control's client coordinates.
    void mouse(CWnd *control, QEvent::Type type, QPoint at)
    {
        QWidget *widget = widgetOf(control);
        // Qt names no button as the cause of a move, and at a release the held set no longer
        // contains the released button. Press and move both report the left button as held, which
        // marks the moves as part of a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        // sendEvent runs the handler before it returns and does not take ownership, so the event
        // can live on the stack and its direct effects can be checked on the next line.
        QApplication::sendEvent(widget, &event);
    }
    size_t count(UINT message) const
    {
        size_t n = 0;
        for (const auto &notice : dialog.notices)
            n += notice.message == message ? 1 : 0;
        return n;
    }
    std::string text(UINT id) { return dialog.GetDlgItem(int(id))->GetWindowText(); }
    // The middle of the track across, at `along` pixels from its start.
    QPoint onTrack(const CSliderBar &slider, int along)
    {
        // A track wider than it is tall counts as horizontal, so `along` runs to the right there
        // and downwards on an upright one. The other coordinate is halfway through the track's
        // thickness.
        const CRect &t = slider.Layout().track;
        return t.Width() > t.Height() ? QPoint(t.left + along, (t.top + t.bottom) / 2)
                                      : QPoint((t.left + t.right) / 2, t.top + along);
    }

    CSliderBar slider;
    CRangeSliderBar range;
};

TEST_F(SliderBars, ValuesSitAtTheirPixels)
{
    // A 101-pixel placeholder gives a 100-pixel track.
    const CRect place{20, 90, 121, 94};
    // The maximum is passed before the minimum, the same order as in SetRangeAndPos and GetRange.
    ASSERT_TRUE(slider.CreateFromItem(IDC_SLIDER, &dialog, 100, 0, 37, 0, TRUE, TRUE, &place));
    EXPECT_EQ(dialog.GetDlgItem(IDC_SLIDER), &slider);
    EXPECT_EQ(slider.Layout().length(), 100);
    EXPECT_EQ(slider.GetPixelPos(), 37);
    EXPECT_EQ(slider.GetPos(), 37);
    CRect window;
    slider.GetClientRect(&window);
    // The window is 14 longer than the placeholder, 7 at each end, so that the thumb still fits
    // when it is centred on a limit. Across, it gains 7 for the thumb beside the track.
    EXPECT_EQ(window.Size(), (CSize{101 + 14, 4 + 7}));
    slider.SetPos(150);
    EXPECT_EQ(slider.GetPos(), 100);
    slider.SetPos(-3);
    EXPECT_EQ(slider.GetPixelPos(), 0);
    // Pixels count from the minimum, not from zero: (150 - 100) * 100 / (200 - 100) = 50.
    slider.SetRangeAndPos(200, 100, 150);
    EXPECT_EQ(slider.GetPixelPos(), 50);
    int most = 0, least = 0;
    slider.GetRange(&most, &least);
    EXPECT_EQ(most, 200);
    EXPECT_EQ(least, 100);
    slider.SetBuddyEdit(IDC_SLIDER_BUDDY, 150);
    EXPECT_EQ(text(IDC_SLIDER_BUDDY), "") << "linking the buddy writes nothing";

    CSliderBar vertical;
    const CRect upright{150, 20, 154, 111};
    // Upright, 91 pixels give a track of 90 for a span of 90, and pixels count down from the
    // maximum, so value 0 sits 45 - 0 = 45 pixels from the top.
    ASSERT_TRUE(vertical.CreateFromItem(IDC_RANGE, &dialog, 45, -45, 45, 0, TRUE, FALSE, &upright));
    EXPECT_EQ(vertical.Layout().length(), 90);
    EXPECT_EQ(vertical.GetPixelPos(), 0) << "the maximum on top";
    vertical.SetPos(-45);
    EXPECT_EQ(vertical.GetPixelPos(), 90);
    vertical.SetPos(0);
    EXPECT_EQ(vertical.GetPixelPos(), 45);
    vertical.SetPos(45);
    EXPECT_EQ(vertical.GetPos(), 45);
}

TEST_F(SliderBars, PressesOutsideTheTrackTakeTheNearerEnd)
{
    const CRect place{20, 90, 121, 94};
    ASSERT_TRUE(slider.CreateFromItem(IDC_SLIDER, &dialog, 100, 0, 37, 0, TRUE, TRUE, &place));
    slider.SetBuddyEdit(IDC_SLIDER_BUDDY, 37);
    struct CASE {
        int x;
        int value;
        const char *buddy;
    };
    // The track runs from x = 7 to 107. The press at 2 lies before it and gives 0, the one at 113
    // lies past it and gives 100, and 57 gives 57 - 7 = 50.
    const CASE cases[] = {{2, 0, "0"}, {113, 100, "100"}, {7 + 50, 50, "50"}};
    for (const CASE &c : cases) {
        mouse(&slider, QEvent::MouseButtonPress, QPoint(c.x, 2));
        EXPECT_EQ(slider.GetPos(), c.value) << c.x;
        EXPECT_EQ(text(IDC_SLIDER_BUDDY), c.buddy) << c.x;
        // Releasing where the press was must not shift the value, even when that point lies off
        // the track.
        mouse(&slider, QEvent::MouseButtonRelease, QPoint(c.x, 2));
        EXPECT_EQ(slider.GetPos(), c.value) << c.x;
    }
}

TEST_F(SliderBars, ADragNotifiesEachMoveAndCommandsOnceAtTheRelease)
{
    const CRect place{20, 90, 121, 94};
    ASSERT_TRUE(slider.CreateFromItem(IDC_SLIDER, &dialog, 100, 0, 37, 0, TRUE, TRUE, &place));
    slider.SetBuddyEdit(IDC_SLIDER_BUDDY, 37);
    mouse(&slider, QEvent::MouseButtonPress, onTrack(slider, 10));
    EXPECT_EQ(count(WM_NOTIFY), 0u) << "nothing at the press";
    // Three moves make the three WM_NOTIFY counted below; neither the press nor the release, which
    // repeats the last point, adds one.
    for (int along : {20, 30, 45})
        mouse(&slider, QEvent::MouseMove, onTrack(slider, along));
    mouse(&slider, QEvent::MouseButtonRelease, onTrack(slider, 45));
    EXPECT_EQ(count(WM_COMMAND), 0u) << "the command is posted";
    process();
    EXPECT_EQ(count(WM_NOTIFY), 3u);
    EXPECT_EQ(count(WM_COMMAND), 1u);
    for (const auto &notice : dialog.notices) {
        if (notice.message == WM_NOTIFY) {
            EXPECT_EQ(notice.code, 276u);
            EXPECT_EQ(notice.id, IDC_SLIDER);
            // The pointer is converted to CWnd * before the comparison, because a base subobject
            // can have another address than the whole object.
            EXPECT_EQ(notice.value, LPARAM(static_cast<CWnd *>(&slider)));
        }
    }
    EXPECT_EQ(slider.GetPos(), 45);
    EXPECT_EQ(text(IDC_SLIDER_BUDDY), "45");
    CWnd *buddy = dialog.GetDlgItem(IDC_SLIDER_BUDDY);
    // The release leaves the buddy focused with all its text selected: 0 to 2 covers both
    // characters of "45", so typing replaces the value.
    EXPECT_EQ(CWnd::GetFocus(), buddy);
    int start = -1, end = -1;
    static_cast<CEdit *>(buddy)->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
}

TEST_F(SliderBars, APressWaitsForTheFocusedEditsCheck)
{
    CIntEdit edit;
    ASSERT_TRUE(edit.SubclassItem(IDC_FIRST_EDIT, &dialog, 1, 100, FALSE, FALSE));
    const CRect place{20, 90, 121, 94};
    ASSERT_TRUE(slider.CreateFromItem(IDC_SLIDER, &dialog, 100, 0, 37, 0, TRUE, TRUE, &place));
    click(IDC_FIRST_EDIT);
    type(IDC_FIRST_EDIT, "250");
    // The answer is scripted before the press, since pressing the slider is what makes the edit
    // check its 250 and show a message.
    AfxScriptAnswer("dialog", "ok");
    mouse(&slider, QEvent::MouseButtonPress, onTrack(slider, 80));
    mouse(&slider, QEvent::MouseMove, onTrack(slider, 90));
    mouse(&slider, QEvent::MouseButtonRelease, onTrack(slider, 90));
    process();
    ASSERT_EQ(messagesShown().size(), 1u);
    EXPECT_EQ(messagesShown()[0].substr(0, 12), "message 4023");
    EXPECT_EQ(slider.GetPos(), 37) << "the press was ignored";
    EXPECT_EQ(count(WM_NOTIFY), 0u);
    EXPECT_EQ(count(WM_COMMAND), 1u) << "the release still commands";
    // The check has pulled 250 back to the edit's upper limit, 100.
    EXPECT_EQ(edit.GetWindowText(), "100");
}

TEST_F(SliderBars, ADisabledSliderShowsNoThumb)
{
    // This placeholder is 10 pixels high instead of 4, so the middle row sampled below lies well
    // away from the track's edges.
    const CRect place{20, 90, 121, 100};
    ASSERT_TRUE(slider.CreateFromItem(IDC_SLIDER, &dialog, 100, 0, 50, 0, TRUE, TRUE, &place));
    for (bool enabled : {true, false}) {
        slider.Enable(enabled);
        EXPECT_EQ(widgetOf(&slider)->isEnabled(), enabled);
        const QImage image = widgetOf(&slider)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const CRect cell = slider.Layout().thumbCell(slider.GetPixelPos(), true);
        int black = 0;
        // Black pixels in the thumb's cell stand for the thumb: there must be some when enabled
        // and none when disabled.
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                black += (image.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
        EXPECT_EQ(black > 0, enabled) << (enabled ? "enabled" : "disabled");
        const CRect &track = slider.Layout().track;
        const QRgb inside = image.pixel(track.left + 10, (track.top + track.bottom) / 2) & 0xFFFFFF;
        const COLORREF face = control_drawing::BUTTON_FACE;
        // COLORREF holds red in its lowest byte and QRgb holds it in bits 16 to 23, so red and
        // blue change places and green stays.
        const QRgb faceRgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
        EXPECT_EQ(inside == faceRgb, !enabled) << "the track's inside " << std::hex << inside;
    }
}

TEST_F(SliderBars, RangeThumbsKeepTheirOrder)
{
    // The placeholder is 101 pixels wide: a 100-pixel track.
    ASSERT_TRUE(range.CreateFromItem(IDC_RANGE, &dialog, 100, 0, 80, 80, 0, TRUE));
    ASSERT_EQ(range.Layout().length(), 100);
    // Creating the control with 80 for both values raises the high one to 81, whereas SetPositions
    // below accepts 70 for both.
    EXPECT_EQ(range.GetLow(), 80);
    EXPECT_EQ(range.GetHigh(), 81) << "high above low";
    int low = 90, high = 70;
    // SetPositions writes the values it settled on back through the pointers: a low of 90 is cut
    // to the high of 70, and later -20 and 300 are cut to the range's ends.
    range.SetPositions(&low, &high);
    EXPECT_EQ(low, 70);
    EXPECT_EQ(high, 70);
    EXPECT_EQ(range.GetLow(), 70);
    EXPECT_EQ(range.GetHigh(), 70);
    low = -20;
    high = 300;
    range.SetPositions(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    range.SetRangeAndPositions(100, 0, 30, 60);
    range.SetBuddyEdits(IDC_LOW_BUDDY, IDC_HIGH_BUDDY, TRUE, 0, 0);
    EXPECT_EQ(text(IDC_LOW_BUDDY), "30");
    EXPECT_EQ(text(IDC_HIGH_BUDDY), "60");
}

TEST_F(SliderBars, RangeDragsMoveOneThumbAndCommandAtTheRelease)
{
    ASSERT_TRUE(range.CreateFromItem(IDC_RANGE, &dialog, 100, 0, 30, 60, 0, TRUE));
    range.SetBuddyEdits(IDC_LOW_BUDDY, IDC_HIGH_BUDDY, FALSE, 0, 0);
    const CRect &track = range.Layout().track;
    const int y = (track.top + track.bottom) / 2;
    // On the high thumb's image, then 25 pixels right: the high value
    // follows, the low one stays.
    mouse(&range, QEvent::MouseButtonPress, QPoint(track.left + 62, y));
    // The high thumb's image starts at its value and covers track offsets 60 to 68, so a press at
    // 62 grabs it without a jump. Moving from 62 to 87 then adds 25 to 60, giving 85.
    EXPECT_TRUE(range.IsDragging());
    mouse(&range, QEvent::MouseMove, QPoint(track.left + 87, y));
    mouse(&range, QEvent::MouseButtonRelease, QPoint(track.left + 87, y));
    process();
    EXPECT_EQ(range.GetLow(), 30);
    EXPECT_EQ(range.GetHigh(), 85);
    EXPECT_EQ(text(IDC_LOW_BUDDY), "30");
    EXPECT_EQ(text(IDC_HIGH_BUDDY), "85");
    EXPECT_EQ(count(WM_COMMAND), 1u);
    // Unlike the single slider, the range slider sends no WM_NOTIFY while it is dragged.
    EXPECT_EQ(count(WM_NOTIFY), 0u);

    // The low thumb cannot pass the high one.
    mouse(&range, QEvent::MouseButtonPress, QPoint(track.left + 27, y));
    // The low image ends at its value and covers offsets 22 to 30, so 27 grabs it. The move of 173
    // pixels is stopped by the high value, 85.
    mouse(&range, QEvent::MouseMove, QPoint(track.left + 200, y));
    mouse(&range, QEvent::MouseButtonRelease, QPoint(track.left + 200, y));
    EXPECT_EQ(range.GetLow(), 85);

    // Between the thumbs: nothing moves, the release still commands.
    process();
    range.SetRangeAndPositions(100, 0, 30, 60);
    // The process() above has already delivered the command of the previous drag, so after this
    // clearing the count belongs to the next press and release alone.
    dialog.notices.clear();
    mouse(&range, QEvent::MouseButtonPress, QPoint(track.left + 45, y));
    EXPECT_FALSE(range.IsDragging());
    mouse(&range, QEvent::MouseButtonRelease, QPoint(track.left + 45, y));
    process();
    EXPECT_EQ(range.GetLow(), 30);
    EXPECT_EQ(range.GetHigh(), 60);
    EXPECT_EQ(count(WM_COMMAND), 1u);
}

} // namespace
} // namespace controls_test
