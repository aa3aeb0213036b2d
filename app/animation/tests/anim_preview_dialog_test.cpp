// The preview player through its real controls: playing, looping with the
// pause, the speed given up for late frames, the slider and the step
// buttons against a running playback, the range thumbs, the fields'
// clamps, a single frame, the loop switch, the large view and a modal run.
#include "app/animation/tests/animation_fixture.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/animation/anim_player_geometry.h"

#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace animation_test {
namespace {

// Plays frames of known colours in the real player dialog and compares its controls, its playback
// block and the painted pixels. The worker runs on its own thread but paces by the fixture's fake
// clock, so a test moves time with clock.advance and then lets the window handle the posted
// messages with process or settle. That order matters: the block can be ahead of what the controls
// show until the messages have been handled. Mouse and key events go to the controls themselves,
// so the dialog's own handlers are what is tested.
class PlayerDialog : public AnimationFixture {
protected:
    PlaybackControl &block() { return player->GetPlaybackControl(); }
    CSliderCtrl *slider() { return static_cast<CSliderCtrl *>(player->GetDlgItem(IDC_ANIM_FRAME_SLIDER)); }
    std::string text(UINT id) { return player->GetDlgItemText(int(id)); }
    // Clicks the middle of the dial, which is its play button. The worker posts from its own
    // thread, so it is waited for before the messages are processed; otherwise frame 1 might not
    // have been posted yet.
    void pressPlay()
    {
        click(&player->m_jogDial, {25, 25});
        clock.waitForWorker(block());
        process();
    }
    // The frame the small preview shows, as its colour.
    uint32_t previewColour() { return rgbAt(shown(&player->m_frameView), 3, 3); }
    QPoint thumbPoint(int32_t x) { return {x, 3}; }
};

TEST_F(PlayerDialog, PlayingLoopsThroughEveryFrameWithThePauseBetweenPasses)
{
    makeFrames(10);
    openPlayer(10, 2, 2);
    pressPlay();
    ASSERT_TRUE(player->IsPlaybackRunning());
    // Two plays were asked for, but anything that loops is run with the pass count for looping.
    EXPECT_EQ(block().passCount.load(), PLAYBACK_LOOP_PASSES);
    EXPECT_TRUE(player->m_jogDial.ShowsStop());
    // At 10 frames a second a frame lasts 100 ms. The checks come before the advance, so frame 1
    // is seen at time 0, and the last advance uses up the time of frame 10, from which the pause
    // is counted.
    for (int32_t frame = 1; frame <= 10; ++frame) {
        process();
        EXPECT_EQ(player->m_frameNumber.GetNumber(), frame);
        EXPECT_EQ(slider()->GetPos(), frame);
        EXPECT_EQ(previewColour(), frameColour(frame)) << frame;
        clock.advance(block(), 100);
    }
    // Two seconds between passes, then frame 1 again.
    clock.advance(block(), 1999);
    process();
    EXPECT_EQ(player->GetCurrentFrame(), 10);
    clock.advance(block(), 1);
    process();
    EXPECT_EQ(player->GetCurrentFrame(), 1);
    // The same button stops. The worker has ended when the click returns, but the dial changes its
    // face only when the posted message is handled, hence the process between the two checks.
    click(&player->m_jogDial, {25, 25});
    EXPECT_FALSE(player->IsPlaybackRunning());
    process();
    EXPECT_FALSE(player->m_jogDial.ShowsStop());
}

TEST_F(PlayerDialog, LateFramesLowerThePaceWhileTheSpeedFieldKeepsItsValue)
{
    makeFrames(12);
    // Reading the clock costs 40 ms, more than the 33.3 ms a frame has at 30 a second, so frames
    // are found late and the worker gives up speed.
    clock.chargePerRead = 40.0;
    openPlayer(30);
    click(&player->m_jogDial, {25, 25});
    settle();
    EXPECT_LT(block().speed.load(), 30);
    EXPECT_GE(block().speed.load(), 1);
    EXPECT_GT(block().speedDrops.load(), 0);
    // The worker lowers only the speed in the block. The field and GetSpeed keep the user's
    // choice, and the last frame is still reached.
    EXPECT_EQ(text(IDC_ANIM_SPEED), "30");
    EXPECT_EQ(player->GetSpeed(), 30);
    EXPECT_EQ(player->GetCurrentFrame(), 12);
}

TEST_F(PlayerDialog, TheSliderStopsAPlaybackAndTheStepButtonsWaitForItsEnd)
{
    makeFrames(10);
    openPlayer(10, 1, 2);
    pressPlay();
    clock.advance(block(), 100);
    process();
    ASSERT_EQ(player->GetCurrentFrame(), 2);
    // Forward and Rewind do nothing while the playback runs.
    click(&player->m_forward, {5, 5});
    click(&player->m_rewind, {5, 5});
    EXPECT_TRUE(player->IsPlaybackRunning());
    EXPECT_EQ(block().startFrame.load(), 1);
    // One past the last frame shown: To is 10 and the playback runs forwards.
    EXPECT_EQ(block().endFrame.load(), 11);
    // A key on the slider moves it: the playback stops.
    QTest::keyClick(widgetOf(slider()), Qt::Key_Right);
    EXPECT_FALSE(player->IsPlaybackRunning());
    process();
    EXPECT_FALSE(player->m_jogDial.ShowsStop());
    // Idle, Forward shows the To frame and Rewind the From frame.
    struct STEP {
        CStepButton *button;
        int32_t frame;
    };
    // Starts from frame 2, where the playback was stopped, so both steps have to move. Showing one
    // frame also goes through the worker and needs the clock to advance; 1000 ms is enough for a
    // frame even at the lowest speed of 1.
    for (const STEP &step : {STEP{&player->m_forward, 10}, STEP{&player->m_rewind, 1}}) {
        click(step.button, {5, 5});
        clock.advance(block(), 1000);
        settle();
        EXPECT_EQ(player->GetCurrentFrame(), step.frame);
        EXPECT_EQ(player->m_frameNumber.GetNumber(), step.frame);
        EXPECT_EQ(previewColour(), frameColour(step.frame));
    }
    // The slider, idle, shows the frame it was moved to.
    QTest::keyClick(widgetOf(slider()), Qt::Key_Right);
    clock.advance(block(), 1000);
    settle();
    EXPECT_EQ(player->GetCurrentFrame(), 2);
    EXPECT_EQ(previewColour(), frameColour(2));
}

TEST_F(PlayerDialog, ThumbsDraggedPastEachOtherStopOneFrameApart)
{
    makeFrames(10);
    openPlayer();
    CFromToSlider &range = player->m_fromToSlider;
    const int32_t right = range.GetMaxX();
    const int32_t left = range.GetMinX();
    EXPECT_EQ(range.GetFromX(), left);
    EXPECT_EQ(range.GetToX(), right);
    // The pointer ends 40 pixels past the track's right end. To stays at 10, and From stops at 9
    // because it must remain below To.
    dragTo(&range, thumbPoint(range.GetFromX()), thumbPoint(right + 40));
    EXPECT_EQ(player->GetFrom(), 9);
    EXPECT_EQ(text(IDC_ANIM_FROM), "9");
    int low = 0, high = 0;
    // The spin button of To runs from From + 1 to the count, so with From at 9 only 10 is left.
    static_cast<CSpinButtonCtrl *>(player->GetDlgItem(IDC_ANIM_TO_SPIN))->GetRange32(low, high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 10);
    int32_t first = 0, last = 0;
    // The slider's marked selection has to follow the thumbs as well.
    player->GetSliderSelection(&first, &last);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(last, 10);
    // The From thumb back to the start, then To down onto it.
    dragTo(&range, thumbPoint(range.GetFromX()), thumbPoint(left - 10));
    EXPECT_EQ(player->GetFrom(), 1);
    // The thumb's place is asked for again before each drag, since earlier drags may have moved
    // it. With From back at 1, To stops at 2.
    dragTo(&range, thumbPoint(range.GetToX()), thumbPoint(left));
    EXPECT_EQ(player->GetTo(), 2);
    EXPECT_EQ(text(IDC_ANIM_TO), "2");
}

TEST_F(PlayerDialog, FieldsHoldTheirValuesInRange)
{
    makeFrames(10);
    openPlayer();
    // Typed text, the text shown afterwards, and two readings of the value: the player's own and
    // the one in the block. They are functions because they must be read after the typing, not
    // when the table is built.
    struct CASE {
        UINT id;
        const char *typed;
        const char *shows;
        std::function<int32_t()> value;
        std::function<int32_t()> inBlock;
        int32_t expected;
    };
    // The order counts, as the rows share one player: From 12 becomes 9 against a To of 10, and
    // From is 1 again before To is typed. An emptied speed field stays empty while the value
    // becomes 1. The block's end frame is one past To, so 1 is taken off.
    const CASE cases[] = {
        {IDC_ANIM_SPEED, "45", "30", [this] { return player->GetSpeed(); }, [this] { return block().speed.load(); },
         30},
        {IDC_ANIM_SPEED, "", "", [this] { return player->GetSpeed(); }, [this] { return block().speed.load(); }, 1},
        {IDC_ANIM_SPEED, "12", "12", [this] { return player->GetSpeed(); }, [this] { return block().speed.load(); },
         12},
        {IDC_ANIM_PAUSE, "1500", "999", [this] { return player->GetPause(); }, [this] { return block().pause.load(); },
         999},
        {IDC_ANIM_FROM, "12", "9", [this] { return player->GetFrom(); },
         [this] { return block().startFrame.load(); }, 9},
        {IDC_ANIM_FROM, "0", "1", [this] { return player->GetFrom(); },
         [this] { return block().startFrame.load(); }, 1},
        {IDC_ANIM_TO, "50", "10", [this] { return player->GetTo(); },
         [this] { return block().endFrame.load() - 1; }, 10},
    };
    for (const CASE &c : cases) {
        player->EnableWindow(TRUE);
        // A field can be disabled, as the pause is while the loop is off; it is enabled here so
        // that the typing reaches it.
        player->GetDlgItem(int(c.id))->EnableWindow(TRUE);
        type(c.id, c.typed);
        EXPECT_EQ(text(c.id), c.shows) << c.id << " " << c.typed;
        EXPECT_EQ(c.value(), c.expected) << c.id << " " << c.typed;
        EXPECT_EQ(c.inBlock(), c.expected) << c.id << " " << c.typed;
    }
}

TEST_F(PlayerDialog, ASingleFrameLeavesTheSliderAndTheThumbsWhereTheyAre)
{
    makeFrames(1);
    openPlayer();
    CFromToSlider &range = player->m_fromToSlider;
    // With one frame From and To are both 1, so the usual gap of one frame between them cannot be
    // kept. Both thumbs must then refuse to move, whichever way they are dragged.
    const int32_t fromX = range.GetFromX();
    const int32_t toX = range.GetToX();
    dragTo(&range, thumbPoint(fromX), thumbPoint(range.GetMaxX()));
    dragTo(&range, thumbPoint(toX), thumbPoint(range.GetMinX()));
    EXPECT_EQ(range.GetFromX(), fromX);
    EXPECT_EQ(range.GetToX(), toX);
    EXPECT_EQ(player->GetFrom(), 1);
    EXPECT_EQ(player->GetTo(), 1);
    QTest::keyClick(widgetOf(slider()), Qt::Key_Right);
    // A larger step than the arrow key's must stop at the only frame too.
    QTest::keyClick(widgetOf(slider()), Qt::Key_PageDown);
    EXPECT_EQ(slider()->GetPos(), 1);
    EXPECT_EQ(player->GetCurrentFrame(), 1);
}

TEST_F(PlayerDialog, TheLoopSwitchChangesTheRunningPassesAndThePauseField)
{
    makeFrames(5);
    openPlayer(10, 1, 2);
    ASSERT_TRUE(player->IsLoopButtonOn());
    pressPlay();
    // Switched while the worker plays: the new pass count goes straight into the block, where the
    // worker picks it up without a restart. The pause matters only between passes, so its field
    // and spin button follow the switch.
    click(&player->m_loopButton, {5, 5});
    EXPECT_FALSE(player->IsLoopButtonOn());
    EXPECT_EQ(block().passCount.load(), 1);
    EXPECT_FALSE(player->GetDlgItem(IDC_ANIM_PAUSE)->IsWindowEnabled());
    EXPECT_FALSE(player->GetDlgItem(IDC_ANIM_PAUSE_SPIN)->IsWindowEnabled());
    click(&player->m_loopButton, {5, 5});
    EXPECT_TRUE(player->IsLoopButtonOn());
    EXPECT_EQ(block().passCount.load(), PLAYBACK_LOOP_PASSES);
    EXPECT_TRUE(player->GetDlgItem(IDC_ANIM_PAUSE)->IsWindowEnabled());
    // Off: the playback ends after its pass.
    click(&player->m_loopButton, {5, 5});
    // Five frames of 100 ms, and one advance to spare, so the worker is past the end of its pass.
    for (int i = 0; i < 6; ++i)
        clock.advance(block(), 100);
    settle();
    EXPECT_FALSE(player->IsPlaybackRunning());
    EXPECT_EQ(player->GetCurrentFrame(), 5);
}

TEST_F(PlayerDialog, TheJogKnobScrubsThroughTheRangeWhileNothingPlays)
{
    makeFrames(10);
    openPlayer();
    CJogDial &dial = player->m_jogDial;
    // The knob at rest, dragged round to the right (angle 0) and up (pi/2).
    mouse(&dial, QEvent::MouseButtonPress, {24, 8});
    ASSERT_TRUE(dial.IsDraggingKnob());
    struct POINT_FRAME {
        QPoint at;
        int32_t frame;
    };
    // The range is 1 to 10. The point 4, 26 lies just below the dial's left end, so its angle is
    // close to -pi and gives frame 1; level with the centre it would be pi and frame 2.
    for (const POINT_FRAME &p : {POINT_FRAME{{45, 25}, 7}, POINT_FRAME{{25, 3}, 5}, POINT_FRAME{{4, 26}, 1}}) {
        mouse(&dial, QEvent::MouseMove, p.at);
        // The frame and its number change within the mouse event, while the preview is painted
        // only when messages are processed.
        EXPECT_EQ(player->GetCurrentFrame(), p.frame);
        EXPECT_EQ(player->m_frameNumber.GetNumber(), p.frame);
        process();
        EXPECT_EQ(previewColour(), frameColour(p.frame));
    }
    mouse(&dial, QEvent::MouseButtonRelease, {4, 26});
    EXPECT_FALSE(dial.IsDraggingKnob());
    // The knob does not stay where it was let go: it springs back, though the frame chosen
    // remains.
    EXPECT_EQ(dial.GetKnobRect(), anim_geometry::jogKnobRestRect());
    // While playing the knob does not move.
    pressPlay();
    // The same press as above, now refused, so scrubbing and the worker do not both set the frame.
    mouse(&dial, QEvent::MouseButtonPress, {24, 8});
    EXPECT_FALSE(dial.IsDraggingKnob());
    mouse(&dial, QEvent::MouseButtonRelease, {24, 8});
}

TEST_F(PlayerDialog, TheCentreButtonShowsItsPressOnlyWhileThePointerIsOverIt)
{
    makeFrames(3);
    openPlayer();
    CJogDial &dial = player->m_jogDial;
    mouse(&dial, QEvent::MouseButtonPress, {25, 25});
    EXPECT_TRUE(dial.IsShowingPressed());
    // The button is still held during these moves. Only the look changes as the pointer leaves and
    // comes back, and where it is released decides whether anything happens.
    mouse(&dial, QEvent::MouseMove, {2, 2});
    EXPECT_FALSE(dial.IsShowingPressed());
    mouse(&dial, QEvent::MouseMove, {30, 30});
    EXPECT_TRUE(dial.IsShowingPressed());
    // Released outside: nothing starts.
    mouse(&dial, QEvent::MouseMove, {2, 2});
    mouse(&dial, QEvent::MouseButtonRelease, {2, 2});
    EXPECT_FALSE(player->IsPlaybackRunning());
}

TEST_F(PlayerDialog, DisplayModeOneShowsFramesInALargeViewOfItsOwn)
{
    // Sizes matter here: the large view is set to the same 64 by 48, and its client area must
    // match exactly.
    makeFrames(4, 64, 48);
    player = std::make_unique<CAnimPreviewDialog>();
    player->SetPlaybackClock(&clock);
    player->SetFrames(&frames, 1);
    // Frame count, From, To, speed, pause and plays, in the order GetPlaybackSettings gives them
    // back. The player is built by hand because these and the display mode are set before Create.
    player->SetPlaybackSettings(4, 1, 4, 10, 1, 1, nullptr);
    player->SetDisplayMode(1);
    player->SetLargeViewRect(64, 48);
    ASSERT_TRUE(player->Create(IDD_ANIM_PREVIEW, nullptr));
    player->ShowWindow(SW_SHOW);
    process();
    EXPECT_EQ(player->GetPreviewSize(), (CSize{64, 48}));
    EXPECT_FALSE(player->m_frameView.IsWindowVisible());
    CWnd *large = player->GetLargeView();
    ASSERT_NE(large, nullptr);
    CRect client;
    large->GetClientRect(&client);
    EXPECT_EQ(client.Size(), (CSize{64, 48}));
    // The controls under the preview moved up by its height.
    const CRect preview = CDialog::DialogUnitsToPixels(4, 12, 98, 84);
    const CRect sliderPlace = CDialog::DialogUnitsToPixels(4, 106, 196, 16);
    EXPECT_EQ(AfxGetPlacement(slider()).top, sliderPlace.top - preview.Height());
    // Forward shows the To frame, 4, and its colour must arrive in the large view instead of the
    // small one.
    click(&player->m_forward, {5, 5});
    clock.advance(block(), 1000);
    settle();
    EXPECT_EQ(rgbAt(shown(large), 10, 10), frameColour(4));
}

TEST_F(PlayerDialog, DoneEndsAModalRunAndStopsThePlaybackFirst)
{
    makeFrames(6);
    player = std::make_unique<CAnimPreviewDialog>();
    player->SetPlaybackClock(&clock);
    player->SetFrames(&frames, 3);
    player->SetPlaybackSettings(6, 1, 6, 10, 1, 2, nullptr);
    EXPECT_EQ(player->GetPreviewSize(), CDialog::DialogUnitsToPixels(4, 12, 98, 84).Size());
    bool wasRunning = false;
    std::string doneText;
    // Queued before DoModal, which blocks until the Cancel button is clicked at the end of this
    // lambda.
    QTimer::singleShot(0, [&] {
        doneText = player->GetDlgItemText(IDCANCEL);
        // The player opens on the frame given to SetFrames, 3, not on From.
        EXPECT_EQ(player->m_frameNumber.GetNumber(), 3);
        EXPECT_FALSE(player->GetDlgItem(IDC_ANIM_HIDDEN_OK)->IsWindowVisible());
        pressPlay();
        wasRunning = player->IsPlaybackRunning() != 0;
        // Enter leaves the player open.
        QTest::keyClick(widgetOf(player.get()), Qt::Key_Return);
        QTest::mouseClick(widgetOf(player->GetDlgItem(IDCANCEL)), Qt::LeftButton);
    });
    EXPECT_EQ(player->DoModal(), IDCANCEL);
    EXPECT_TRUE(wasRunning);
    EXPECT_EQ(doneText, "Done");
    EXPECT_FALSE(player->IsPlaybackRunning());
    // The playback began at From, and the clock was not advanced, so frame 1 is the last one
    // shown.
    EXPECT_EQ(player->GetShownFrame(), 1);
    int32_t count = 0, from = 0, to = 0, speed = 0, pause = 0, plays = 0;
    player->GetPlaybackSettings(&count, &from, &to, &speed, &pause, &plays);
    // Two plays went in; a player that loops gives back its own loop count instead of the number
    // it was given.
    EXPECT_EQ(plays, PLAYER_LOOP_PLAY_COUNT);
    EXPECT_EQ(count, 6);
}

TEST_F(PlayerDialog, EveryControlNamesItselfInItsTip)
{
    makeFrames(3);
    openPlayer();
    struct TIP {
        CWnd *tool;
        const char *text;
    };
    // The dial is listed with its general text, which holds while the pointer is not over the
    // button in its middle.
    const TIP tips[] = {
        {&player->m_fromToSlider, "From/To Slider"}, {slider(), "Frame Slider"},
        {&player->m_rewind, "Rewind"},              {&player->m_forward, "Forward"},
        {&player->m_loopButton, "Loop On/Off"},      {&player->m_jogDial, "Frame Jog Dial"},
    };
    for (const TIP &t : tips)
        EXPECT_EQ(AfxToolTipTextOf(t.tool), t.text);
    // The dial has two tips in one window, so the text must change with the place of the pointer
    // inside it.
    mouse(&player->m_jogDial, QEvent::MouseMove, {25, 25});
    EXPECT_EQ(AfxToolTipTextOf(&player->m_jogDial), "Play/Stop");
}

// The frame number's digits against their golden images.
// LW_UPDATE_GOLDEN=1 writes them anew.
std::string animationGolden(const std::string &name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

TEST_F(PlayerDialog, TheFrameNumberDrawsItsDigitsCentredInRed)
{
    makeFrames(2);
    openPlayer();
    // Only the value 1 turns the rewriting on; the variable set to something else, such as 0,
    // still compares.
    const bool update = std::getenv("LW_UPDATE_GOLDEN") != nullptr && std::strcmp(std::getenv("LW_UPDATE_GOLDEN"), "1") == 0;
    // One to four digits, so the centring is checked for each width of number.
    for (int32_t number : {1, 7, 42, 123, 2048}) {
        player->m_frameNumber.SetNumber(number);
        process();
        const QImage drawn = shown(&player->m_frameNumber);
        const std::string path = animationGolden("frame_number_" + std::to_string(number) + ".png");
        if (update)
            drawn.save(QString::fromStdString(path));
        QImage golden(QString::fromStdString(path));
        // A null image means the file is absent or unreadable; stopping here names the path
        // instead of reporting a difference in size.
        ASSERT_FALSE(golden.isNull()) << path;
        // QImage compares the format along with the pixels, and a loaded PNG may come in another
        // one, so it is converted before the comparison.
        golden = golden.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawn.size(), golden.size()) << number;
        EXPECT_TRUE(drawn == golden) << number;
    }
}

} // namespace
} // namespace animation_test
