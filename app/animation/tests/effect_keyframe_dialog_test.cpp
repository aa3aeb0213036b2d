// The keyframe editor through its fields and strip: totals and lengths,
// rescaling by shares, missing keyframes, the length minimum, values from
// automation, the stored position, the refused lengths, previews and
// double clicks, with the main frame recording what it is told.
#include "app/animation/effect_keyframe_dialog.h"
#include "app/animation/tests/animation_fixture.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/sheet_position.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"

#include <functional>

#include <QTest>
#include <QTimer>

namespace animation_test {
namespace {

// Drives the keyframe editor the way a user and automation do, by typing into fields, clicking and
// calling its setters, and then checks what it shows, stores and sends. The KeyframeEditor fixture
// installs a message host and a picture state before a test opens the editor on the test main
// frame. Input thus travels from a field to the keyframe numbers, to the derived total, length and
// shares, and on to the main frame, whose recorded messages the tests read. Preview tests add
// callbacks on that frame which make the frames or raise an error. Many tests clear the recorded
// messages just before the step they judge, so that earlier typing does not count.
class PICTURE_STATE : public KEYFRAME_PICTURE_STATE {
public:
    BOOL IsAtWorkingVersion() override { return working; }
    void HideActiveChildFrame() override { ++hidden; }
    // TRUE unless a test changes it, so a preview then starts without telling the frame to return
    // to the working version.
    BOOL working = TRUE;
    // Counts the calls that hide the picture's window. A preview that brought the picture back to
    // its working version adds one; a preview whose return failed adds none.
    int hidden = 0;
};

// Owns the editor and the objects it works with. The test framework builds a new fixture for each
// test, so recorded messages and counters start empty every time.
class KeyframeEditor : public AnimationFixture {
protected:
    // The host and the picture state are installed before any editor exists, so they are in place
    // for whatever it asks while it is created.
    void SetUp() override
    {
        AnimationFixture::SetUp();
        installMessageHost(&messages);
        installKeyframePictureState(&state);
        keyStore = plainStore(24, 18, 0x336699);
    }
    void TearDown() override
    {
        // The editor goes first, while the picture state, the message host, the raster and the
        // main frame it was created on still exist.
        editor.reset();
        installKeyframePictureState(nullptr);
        installMessageHost(nullptr);
        keyStore.reset();
        AnimationFixture::TearDown();
    }
    CWnd *dialogOf() override { return editor.get(); }
    // Builds a new editor holding one keyframe for each number, named K0, K1 and so on, in the
    // order given. A second call replaces the previous editor, which lets a test open it several
    // times. An empty list gives an editor without keyframes.
    void open(std::vector<int32_t> numbers)
    {
        editor = std::make_unique<CEffectKeyframeDialog>();
        // A failed assertion here returns from open() only; the calling test would carry on.
        ASSERT_TRUE(editor->Create(mainFrame));
        // Creating the dialog must not show it; showing is a separate step.
        EXPECT_FALSE(editor->IsWindowVisible());
        editor->ShowWindow(SW_SHOW);
        for (size_t i = 0; i < numbers.size(); ++i)
            editor->AddKeyframe(keyStore.get(), ("K" + std::to_string(i)).c_str(), numbers[i], -1);
        process();
    }
    // Reads the numbers from the keyframes themselves, whereas fields() reads the text on screen.
    // Comparing both catches a value that was stored but not shown, or the reverse.
    std::vector<int32_t> numbers()
    {
        std::vector<int32_t> out;
        for (int i = 0; i < editor->GetKeyframeCount(); ++i)
            out.push_back(editor->GetKeyframe(i)->m_nValue);
        return out;
    }
    // Text of the three in-between fields from left to right. The list has three entries however
    // many keyframes there are.
    std::vector<std::string> fields()
    {
        return {text(IDC_KEYFRAME_INBETWEEN_1), text(IDC_KEYFRAME_INBETWEEN_2), text(IDC_KEYFRAME_INBETWEEN_3)};
    }
    std::string text(UINT id) { return editor->GetDlgItemText(int(id)); }

    SCRIPTED_MESSAGE_HOST messages;
    PICTURE_STATE state;
    std::unique_ptr<SIMPLE_RASTER> keyStore;
    std::unique_ptr<CEffectKeyframeDialog> editor;
};

TEST_F(KeyframeEditor, TheTotalAndTheLengthFollowTheNumbers)
{
    open({10, 10, 10});
    EXPECT_EQ(fields(), (std::vector<std::string>{"10", "10", "10"}));
    type(IDC_KEYFRAME_INBETWEEN_2, "10");
    // A keyframe counts as one frame plus its in-between frames, except the last, which counts as
    // one: 11 + 11 + 1 = 23.
    EXPECT_EQ(editor->GetTotalFrames(), 23);
    EXPECT_EQ(text(IDC_KEYFRAME_TOTAL), " 23");
    // 23 frames at 15 f.p.s. last 1.533 s, which rounds to one decimal as 1.5.
    EXPECT_FLOAT_EQ(editor->GetAnimLength(), 1.5f);
    EXPECT_EQ(text(IDC_KEYFRAME_LENGTH), "1.5");
    ASSERT_EQ(editor->GetShares().size(), 3u);
    // A share is a keyframe's own frame plus its in-between frames, over the total. The last
    // keyframe has one too, so three shares of 11/23 add up to more than 1.
    EXPECT_FLOAT_EQ(editor->GetShares()[0], 11.0f / 23.0f);
    // Each typed number reached the main frame as (keyframe, number).
    const auto told = mainFrame->of(WM_KEYFRAME_INBETWEEN);
    ASSERT_FALSE(told.empty());
    // The keyframe index counts from 0, so the second field reports 1.
    EXPECT_EQ(told.back().wParam, WPARAM(1));
    EXPECT_EQ(told.back().lParam, LPARAM(10));
}

TEST_F(KeyframeEditor, ANewLengthRescalesEveryNumberByItsShare)
{
    open({10, 10, 10});
    type(IDC_KEYFRAME_RATE, "10");
    // The same 23 frames at 10 f.p.s. take 2.3 s: a new rate changes the length and leaves the
    // numbers alone.
    EXPECT_FLOAT_EQ(editor->GetAnimLength(), 2.3f);
    mainFrame->messages.clear();
    type(IDC_KEYFRAME_LENGTH, "3.0");
    // 3.0 s at 10 f.p.s. is 30 frames. Each share gives 30 x 11/23 = 14.3, cut to 14, and taking
    // off the keyframe itself leaves 13.
    EXPECT_EQ(numbers(), (std::vector<int32_t>{13, 13, 13}));
    EXPECT_EQ(fields(), (std::vector<std::string>{"13", "13", "13"}));
    // Cutting to whole numbers loses a frame: 14 + 14 + 1 = 29, not the 30 asked for.
    EXPECT_EQ(editor->GetTotalFrames(), 29);
    EXPECT_FALSE(mainFrame->of(WM_KEYFRAME_RESCALED).empty());
    // The length stays as typed and is not recomputed from the 29 frames, which would give 2.9.
    EXPECT_FLOAT_EQ(editor->GetAnimLength(), 3.0f);
}

TEST_F(KeyframeEditor, FieldsWithoutAKeyframeShowZeroAndTypingThereChangesNothing)
{
    open({4, 6});
    EXPECT_EQ(fields(), (std::vector<std::string>{"4", "6", "0"}));
    mainFrame->messages.clear();
    type(IDC_KEYFRAME_INBETWEEN_3, "25");
    // There is no third keyframe to take the 25, so neither the frame nor the stored numbers may
    // hear of it.
    EXPECT_TRUE(mainFrame->of(WM_KEYFRAME_INBETWEEN).empty());
    EXPECT_EQ(numbers(), (std::vector<int32_t>{4, 6}));
    // A negative number given with a keyframe becomes 10.
    editor->AddKeyframe(keyStore.get(), "K9", -1, -1);
    EXPECT_EQ(fields(), (std::vector<std::string>{"4", "6", "10"}));
}

TEST_F(KeyframeEditor, TheLengthMinimumIsTheKeyframesAtTheRate)
{
    // Seven keyframes need at least seven frames, so the minimum is 7 divided by the rate, rounded
    // to one decimal.
    open({1, 1, 1, 1, 1, 1, 1});
    struct CASE {
        const char *rate;
        float minimum;
    };
    // 7/30 = 0.233 gives 0.2, 7/15 = 0.467 gives 0.5 and 7/4 = 1.75 gives 1.8. The minimum can
    // therefore round below the exact time.
    for (const CASE &c : {CASE{"30", 0.2f}, CASE{"15", 0.5f}, CASE{"4", 1.8f}}) {
        type(IDC_KEYFRAME_RATE, c.rate);
        EXPECT_FLOAT_EQ(editor->GetLengthMinimum(), c.minimum) << c.rate;
    }
}

TEST_F(KeyframeEditor, ValuesFromAutomationBeyondTheKeyframesAreIgnored)
{
    open({10, 10, 10});
    mainFrame->messages.clear();
    const int32_t values[] = {4, 5, 6, 7, 8};
    // Five values for three keyframes: the first three are taken and the other two dropped, with
    // one message for each value taken.
    editor->SetInterFrameNums(values, 5);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(mainFrame->of(WM_KEYFRAME_INBETWEEN).size(), 3u);
    EXPECT_EQ(fields(), (std::vector<std::string>{"4", "5", "6"}));
    // (3 + 4 + 5) frames at 15 f.p.s.
    EXPECT_FLOAT_EQ(editor->GetAnimLength(), 0.8f);
    // The other properties.
    editor->SetLoopPause(12.7f);
    // The pause field shows whole seconds, cut and not rounded: 12.7 becomes 12.
    EXPECT_EQ(text(IDC_KEYFRAME_PAUSE), "12");
    editor->SetLoopOn(TRUE);
    EXPECT_TRUE(editor->GetDlgItem(IDC_KEYFRAME_PAUSE)->IsWindowEnabled());
    editor->SetLoopOn(FALSE);
    EXPECT_FALSE(editor->GetDlgItem(IDC_KEYFRAME_PAUSE_SPIN)->IsWindowEnabled());
    editor->SetFrameRate(45);
    // A rate above the range is brought down to 30 instead of being refused, and the field shows
    // the corrected value.
    EXPECT_EQ(editor->GetFrameRate(), 30);
    EXPECT_EQ(text(IDC_KEYFRAME_RATE), "30");
}

TEST_F(KeyframeEditor, TheWindowOpensWhereItWasLeft)
{
    // The position is read from the profile when the editor is created, so it has to be written
    // before open().
    app->WriteProfileInt("ArtsSheet", "PositionX", 123);
    app->WriteProfileInt("ArtsSheet", "PositionY", 77);
    open({});
    CRect place = AfxGetPlacement(editor.get());
    EXPECT_EQ(place.left, 123);
    EXPECT_EQ(place.top, 77);
    // Moving by the current width and height keeps the size, so only the position differs when it
    // is saved.
    editor->MoveWindow(CRect{40, 50, 40 + place.Width(), 50 + place.Height()});
    editor->SavePosition();
    EXPECT_EQ(app->GetProfileInt("ArtsSheet", "PositionX", 0), 40);
    EXPECT_EQ(app->GetProfileInt("ArtsSheet", "PositionY", 0), 50);
    // A place off the screen gives the centred default.
    app->WriteProfileInt("ArtsSheet", "PositionX", 99999);
    // The old editor is destroyed before the next one opens, so the new one has to take its place
    // from the profile.
    editor.reset();
    open({});
    place = AfxGetPlacement(editor.get());
    // Only the bad coordinate falls back: left takes the default for a sheet of this size, while
    // top is still the saved 50.
    EXPECT_EQ(place.left, defaultSheetPosition(AfxGetMaximizedSize(), place.Size()).x);
    EXPECT_EQ(place.top, 50);
}

// A length of less than one frame would divide by nothing; the editor
// refuses it and keeps the numbers.
TEST_F(KeyframeEditor, ALengthOfLessThanOneFrameIsRefused)
{
    open({10, 10, 10});
    // Without shares yet, then with shares at 5 f.p.s. (0.1 s is half a
    // frame).
    struct CASE {
        const char *rate;
        float length;
    };
    // The first case runs before anything is typed, so no shares have been worked out. At 5 f.p.s.
    // 0.1 s is 0.5 frame and 0.04 s is 0.2 frame, both under one.
    for (const CASE &c : {CASE{nullptr, 0.0f}, CASE{"5", 0.1f}, CASE{"5", 0.04f}}) {
        if (c.rate != nullptr)
            type(IDC_KEYFRAME_RATE, c.rate);
        // Taken after the rate is typed, because the rate itself changes the length. What is
        // compared is the effect of the refused length alone.
        const float before = editor->GetAnimLength();
        const std::string shown = text(IDC_KEYFRAME_LENGTH);
        mainFrame->messages.clear();
        editor->SetAnimLength(c.length);
        EXPECT_EQ(numbers(), (std::vector<int32_t>{10, 10, 10})) << c.length;
        EXPECT_TRUE(mainFrame->of(WM_KEYFRAME_RESCALED).empty()) << c.length;
        EXPECT_FLOAT_EQ(editor->GetAnimLength(), before) << c.length;
        EXPECT_EQ(text(IDC_KEYFRAME_LENGTH), shown);
    }
    // This refusal is silent, unlike the one for numbers too large for a field, which shows a
    // message.
    EXPECT_TRUE(messages.shown.empty());
}

// A single keyframe's share exceeds 1 (the last keyframe starts no
// interval), so a long length can ask for more in-between frames than a
// field holds: refused with the message naming the limit.
TEST_F(KeyframeEditor, NumbersBeyondTheFieldsLimitAreRefusedWithTheMessage)
{
    open({10});
    // Typing the same number again makes the editor work out the shares. One keyframe totals one
    // frame, so its share is 11/1 = 11.
    type(IDC_KEYFRAME_INBETWEEN_1, "10");
    ASSERT_EQ(editor->GetShares().size(), 1u);
    mainFrame->messages.clear();
    // 300 s at 15 f.p.s. is 4500 frames; times the share of 11 that is 49500, more than the 32767
    // a field can hold.
    editor->SetAnimLength(300.0f);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("32767"), std::string::npos);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{10}));
    EXPECT_TRUE(mainFrame->of(WM_KEYFRAME_RESCALED).empty());
    // The old length stands after the refusal: one frame at 15 f.p.s. is 0.067 s, shown as 0.1.
    EXPECT_EQ(text(IDC_KEYFRAME_LENGTH), "0.1");
    // Within the limit it goes through: 15 x 100 x 11 frames would not.
    editor->SetAnimLength(150.0f);
    // 150 s at 15 f.p.s. is 2250 frames; times 11 that is 24750, and without the keyframe itself
    // 24749.
    EXPECT_EQ(numbers(), (std::vector<int32_t>{24749}));
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(KeyframeEditor, APreviewRendersAtThePlayersSizeAndRunsThePlayer)
{
    open({2, 3});
    // Four frames match the keyframes 2 and 3: (1 + 2) + 1.
    makeFrames(4);
    editor->SetLoopOn(TRUE);
    type(IDC_KEYFRAME_PAUSE, "3");
    // Away from the working version, so the preview has to ask for the return before it renders.
    state.working = FALSE;
    CSize asked{0, 0};
    // Plays the main frame's part in a render request: it notes the size asked for, hands the
    // frames to the player and marks them ready. Without that last step the player would not open.
    mainFrame->render = [&](int w, int h) {
        asked = CSize{w, h};
        editor->PreparePlayer(&frames);
        editor->Player().SetFramesReady(TRUE);
    };
    int32_t count = 0, from = 0, to = 0, speed = 0, pause = 0, plays = 0;
    bool ran = false;
    // PreviewAnimation returns only after the player closes, so this has to be queued beforehand.
    // It runs from the player's own event loop, reads the settings while the player is up and then
    // presses Cancel; without the click the test would hang.
    QTimer::singleShot(0, [&] {
        ran = editor->Player().IsWindowVisible() != 0;
        editor->Player().GetPlaybackSettings(&count, &from, &to, &speed, &pause, &plays);
        QTest::mouseClick(widgetOf(editor->Player().GetDlgItem(IDCANCEL)), Qt::LeftButton);
    });
    editor->PreviewAnimation();
    EXPECT_TRUE(ran);
    // The size comes from a rectangle in dialog units, converted to pixels, so it follows the
    // dialog font and is not a fixed number.
    EXPECT_EQ(asked, CDialog::DialogUnitsToPixels(4, 12, 98, 84).Size());
    EXPECT_EQ(count, 4);
    // The player counts frames from 1 and includes the last, so four frames run from 1 to 4.
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(speed, 15);
    EXPECT_EQ(pause, 3);
    EXPECT_EQ(plays, PLAYER_LOOP_PLAY_COUNT);
    EXPECT_EQ(state.hidden, 1);
    std::vector<UINT> told;
    // Selection messages are left out, because the order of the preview's own steps is what
    // matters here.
    for (const auto &m : mainFrame->messages)
        if (m.message != WM_KEYFRAME_SELECTION)
            told.push_back(m.message);
    EXPECT_EQ(told, (std::vector<UINT>{WM_KEYFRAME_TO_WORKING_VERSION, WM_ANIM_RENDER_PREVIEW,
                                       WM_KEYFRAME_PREVIEW_ENDED}));
    int first = -1, last = -1;
    EXPECT_TRUE(editor->GetSelectedFrameRange(&first, &last));
    // Keyframe indexes count from 0, unlike the player's frames: 0 to 1 covers both keyframes.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    // A render that fails leaves the player closed.
    mainFrame->render = [](int, int) {};
    mainFrame->messages.clear();
    editor->PreviewAnimation();
    // The end is announced even though nothing was played, so the frame can rely on hearing it
    // after each preview.
    EXPECT_EQ(mainFrame->of(WM_KEYFRAME_PREVIEW_ENDED).size(), 1u);
}

// A library failure in a step of the preview is shown once and ends the
// preview: the player does not run, nothing is left pending, and the frame
// still hears that the preview ended.
TEST_F(KeyframeEditor, AFailedStepOfThePreviewIsShownAndEndsIt)
{
    open({2, 3});
    makeFrames(4);
    struct CASE {
        const char *name;
        BOOL working;
        UINT failingMessage;
        std::vector<UINT> told;
        int hidden;
    };
    // Each case fails at another step. The expected messages show that a failed return skips the
    // rendering, and that the end message goes out in each case.
    const CASE cases[] = {
        {"returning to the working version", FALSE, WM_KEYFRAME_TO_WORKING_VERSION,
         {WM_KEYFRAME_TO_WORKING_VERSION, WM_KEYFRAME_PREVIEW_ENDED}, 0},
        {"rendering the frames", TRUE, WM_ANIM_RENDER_PREVIEW, {WM_ANIM_RENDER_PREVIEW, WM_KEYFRAME_PREVIEW_ENDED}, 0},
        {"ending the preview", TRUE, WM_KEYFRAME_PREVIEW_ENDED, {WM_ANIM_RENDER_PREVIEW, WM_KEYFRAME_PREVIEW_ENDED},
         0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        state.working = c.working;
        state.hidden = 0;
        bool played = false;
        // Makes usable frames in each case, so a player that stays closed does so because of the
        // error and not for lack of frames.
        mainFrame->render = [&](int, int) {
            // Frames made, then the failure: they are not played.
            editor->PreparePlayer(&frames);
            editor->Player().SetFramesReady(TRUE);
        };
        // Raises the error while the frame handles the chosen message, which is how a failure
        // inside that step reaches the editor.
        mainFrame->heard = [&](UINT message) {
            if (message == c.failingMessage)
                reportError(-9, "the step failed", "ANIM_TEST_FRAME::WindowProc( )");
        };
        // Closes the player if it opened. When a step failed before playing, the timer finds no
        // visible player and clicks nothing.
        QTimer::singleShot(0, [&] {
            played = editor->Player().IsWindowVisible() != 0;
            if (played)
                QTest::mouseClick(widgetOf(editor->Player().GetDlgItem(IDCANCEL)), Qt::LeftButton);
        });
        mainFrame->messages.clear();
        messages.shown.clear();
        editor->PreviewAnimation();
        // If no player ran, the timer may still be waiting. It refers to variables of this pass of
        // the loop, so it has to fire before they go out of scope.
        QApplication::processEvents();
        // Playing is allowed only where the failure comes with the end message, since that is sent
        // after the player has closed.
        EXPECT_FALSE(played && c.failingMessage != WM_KEYFRAME_PREVIEW_ENDED);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Exactly one message: the failure must be neither swallowed nor reported again by a later
        // step.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find("the step failed"), std::string::npos) << messages.shown[0].text;
        std::vector<UINT> told;
        for (const auto &m : mainFrame->messages)
            if (m.message != WM_KEYFRAME_SELECTION)
                told.push_back(m.message);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(state.hidden, c.hidden) << "a picture left where it was is not hidden";
        // The callback refers to this case and would raise its error again in later messages, so
        // it is removed before the next pass.
        mainFrame->heard = nullptr;
        resetErrorState();
    }
}

// The picture returns to its working version when the frame is told so.
class RETURNING_STATE : public KEYFRAME_PICTURE_STATE {
public:
    // Works the answer out from the frame's recorded messages: once the return has been asked for,
    // the picture counts as returned. Clearing those messages puts it back to where startsWorking
    // says.
    BOOL IsAtWorkingVersion() override
    {
        return startsWorking || !frame->of(WM_KEYFRAME_TO_WORKING_VERSION).empty();
    }
    ANIM_TEST_FRAME *frame = nullptr;
    BOOL startsWorking = TRUE;
};

TEST_F(KeyframeEditor, ADoubleClickEditsTheKeyframeAtTheWorkingVersion)
{
    open({5, 5, 5});
    RETURNING_STATE returning;
    returning.frame = mainFrame;
    // Takes the place of the fixture's picture state, because this test needs an answer that
    // changes once the frame is told.
    installKeyframePictureState(&returning);
    CThumbnailStrip &strip = editor->Strip();
    const CRect slot = strip.SlotRect(1);
    // The middle of the slot, away from its edges, so the click lands on the second keyframe,
    // index 1.
    const QPoint middle{(slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2};
    struct CASE {
        BOOL working;
        std::vector<UINT> told;
    };
    // At the working version the edit request goes out at once; otherwise the return comes first,
    // and the edit follows only after it.
    const CASE cases[] = {
        {TRUE, {WM_KEYFRAME_EDIT}},
        {FALSE, {WM_KEYFRAME_TO_WORKING_VERSION, WM_KEYFRAME_EDIT}},
    };
    for (const CASE &c : cases) {
        returning.startsWorking = c.working;
        // Also resets the returning state, which looks for the return message in this same list.
        mainFrame->messages.clear();
        QTest::mouseDClick(widgetOf(&strip), Qt::LeftButton, Qt::NoModifier, middle);
        process();
        std::vector<UINT> told;
        for (const auto &m : mainFrame->messages) {
            // How many selection messages a double click causes is left open, but each has to name
            // keyframe 1.
            if (m.message == WM_KEYFRAME_SELECTION) {
                EXPECT_EQ(m.wParam, WPARAM(1));
                continue;
            }
            told.push_back(m.message);
        }
        EXPECT_EQ(told, c.told) << c.working;
        int first = -1, last = -1;
        EXPECT_TRUE(editor->GetSelectedFrameRange(&first, &last));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 1);
    }
    // The local state is about to go out of scope while the editor lives on until TearDown, so the
    // fixture's own state is put back first.
    installKeyframePictureState(&state);
}

// The user empties a field with Backspace, types the new value and leaves
// with Tab: what was typed stays and is taken, never a bound written under
// the caret while the field was empty.  A length left empty, which makes
// no frame, shows the length last taken again.
TEST_F(KeyframeEditor, AFieldEmptiedAndTypedAgainTakesWhatWasTyped)
{
    struct CASE {
        UINT field;
        const char *typed;
        const char *shown;
        std::function<bool(CEffectKeyframeDialog &)> taken;
    };
    // The rate cases include 25, which passes through 2 while it is typed: the value on the way
    // must not disturb the final one.
    const CASE cases[] = {
        {IDC_KEYFRAME_RATE, "5", "5", [](CEffectKeyframeDialog &e) { return e.GetFrameRate() == 5; }},
        {IDC_KEYFRAME_RATE, "1", "1", [](CEffectKeyframeDialog &e) { return e.GetFrameRate() == 1; }},
        {IDC_KEYFRAME_RATE, "25", "25", [](CEffectKeyframeDialog &e) { return e.GetFrameRate() == 25; }},
        {IDC_KEYFRAME_LENGTH, "2", "2", [](CEffectKeyframeDialog &e) { return e.GetAnimLength() == 2.0f; }},
        // 3.5 went through "3." on its way out.
        {IDC_KEYFRAME_LENGTH, "", "3.0", [](CEffectKeyframeDialog &e) { return e.GetAnimLength() == 3.0f; }},
        {IDC_KEYFRAME_INBETWEEN_1, "7", "7", [](CEffectKeyframeDialog &e) { return e.GetKeyframe(0)->m_nValue == 7; }},
        {IDC_KEYFRAME_PAUSE, "4", "4", [](CEffectKeyframeDialog &e) { return e.GetLoopPause() == 4.0f; }},
    };
    for (const CASE &c : cases) {
        open({10, 10, 10});
        // The pause field is disabled while the loop is off and could not take the typing.
        editor->SetLoopOn(TRUE);
        QWidget *field = widgetOf(editor->GetDlgItem(int(c.field)));
        widgetOf(editor.get())->activateWindow();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        // Three Backspaces empty even the longest starting text, such as 3.5; extra ones on an
        // empty field do nothing.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(text(c.field), "") << c.field << " " << c.typed << ": emptied";
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        // Checked before Tab: while the caret is in the field, the text must be exactly what was
        // typed, with no bound put in its place.
        EXPECT_EQ(text(c.field), c.typed) << c.field << ": as typed";
        // Leaving the field is what brings back the last length taken where the field was left
        // empty.
        QTest::keyClick(field, Qt::Key_Tab);
        process();
        EXPECT_EQ(text(c.field), c.shown) << c.field << " " << c.typed << ": left";
        EXPECT_TRUE(c.taken(*editor)) << c.field << " " << c.typed;
        EXPECT_TRUE(messages.shown.empty()) << c.field << " " << c.typed;
    }
}

TEST_F(KeyframeEditor, EscapeHidesTheEditorAndTheLoopBoxGovernsThePause)
{
    open({1});
    QWidget *rate = widgetOf(editor->GetDlgItem(IDC_KEYFRAME_RATE));
    widgetOf(editor.get())->activateWindow();
    rate->setFocus();
    QTest::keyClick(rate, Qt::Key_Escape);
    process();
    // Escape hides the dialog without destroying it, so the same editor can be shown again below.
    EXPECT_FALSE(editor->IsWindowVisible());
    editor->ShowWindow(SW_SHOW);
    process();
    // The loop is off in a new editor, so a single click on the box switches it on.
    EXPECT_FALSE(editor->GetDlgItem(IDC_KEYFRAME_PAUSE)->IsWindowEnabled());
    QTest::mouseClick(widgetOf(editor->GetDlgItem(IDC_KEYFRAME_LOOP)), Qt::LeftButton);
    EXPECT_TRUE(editor->GetLoopOn());
    EXPECT_TRUE(editor->GetDlgItem(IDC_KEYFRAME_PAUSE)->IsWindowEnabled());
    EXPECT_TRUE(editor->GetDlgItem(IDC_KEYFRAME_PAUSE_SPIN)->IsWindowEnabled());
    // The in-between fields' tips.
    for (UINT id : {IDC_KEYFRAME_INBETWEEN_1, IDC_KEYFRAME_INBETWEEN_3})
        EXPECT_EQ(AfxToolTipTextOf(editor->GetDlgItem(int(id))), "Intermediate Frames");
    EXPECT_EQ(AfxToolTipTextOf(editor->GetDlgItem(IDC_KEYFRAME_RATE)), "");
    // The picture changing is passed on.
    editor->OnSessionChange(CHANGE_PICTURE);
    // A session change without the picture flag is not passed on, so the count below stays at one.
    editor->OnSessionChange(0);
    EXPECT_EQ(mainFrame->of(WM_KEYFRAME_PICTURE_CHANGED).size(), 1u);
}

} // namespace
} // namespace animation_test
