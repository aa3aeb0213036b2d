// The animation export dialog through its window: the type from the typed
// extension or the filter, what each type enables, the fields' ranges, the
// export parameter block of an accepted name, and Preview through the
// keyframe editor's player.
#include "app/animation/tests/animation_fixture.h"

#include "app/afx/afx_script.h"
#include "app/animation/anim_file_dialog.h"
#include "app/animation/effect_keyframe_dialog.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "resources/string_table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace animation_test {
namespace {

// Opens the export dialog modal and works it by key and mouse events, then compares what its
// controls, its members and its export block hold. A test makes a dialog with makeDialog and hands
// run a lambda that acts inside the modal loop; the widget helpers find controls through
// `current`, which run sets, so they can be used only from then on. The lambda copies what it
// reads into locals of the test and ends the dialog, and the remaining checks follow once run has
// returned. File names and message box answers can be scripted beforehand.
class AnimFileDialogTest : public AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // A folder of this process's own: test shards run side by side.
        std::string pattern = ::testing::TempDir() + "anim_file-XXXXXX";
        // mkdtemp writes the name it made over the X's in place, so it needs the writable buffer
        // of `pattern`, and `folder` can be taken from it only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, so the base
        // TearDown still runs.
        std::filesystem::remove_all(folder, ignored);
        AnimationFixture::TearDown();
    }
    // `filterIndex` counts from 1, as in OPENFILENAME. A name that is not empty is queued as the
    // scripted answer for the file; without one the test types a name itself or works only the
    // other controls.
    std::unique_ptr<CAnimFileDialog> makeDialog(DWORD filterIndex, const char *name = "")
    {
        auto dialog = std::make_unique<CAnimFileDialog>(FALSE, "gif", loadString(5503), 6, loadString(5500), mainFrame);
        dialog->m_ofn.nFilterIndex = filterIndex;
        dialog->m_ofn.lpstrInitialDir = folder;
        if (*name != '\0')
            AfxScriptAnswer("file", name);
        return dialog;
    }
    // Runs the dialog modal with `inside` run in its loop; `inside` ends it.
    INT_PTR run(CAnimFileDialog &dialog, const std::function<void()> &inside)
    {
        current = &dialog;
        // Queued before DoModal, which blocks: the timer fires once the modal loop runs. If
        // `inside` does not end the dialog, DoModal does not return.
        QTimer::singleShot(0, inside);
        return dialog.DoModal();
    }
    QWidget *widget(UINT id) { return current->GetDlgItem(int(id))->Peer()->widget; }
    // Ctrl+A selects the old text, so the first key typed replaces it. With an empty `text` no key
    // follows and the old content stays.
    void typeInto(UINT id, const char *text)
    {
        QWidget *field = widget(id);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    // `index` counts from 0, one less than the filter index. Home goes to the first entry and the
    // Down keys move on from there, so index 6 ends on the seventh entry whatever was chosen
    // before.
    void pick(UINT comboId, int index)
    {
        auto *combo = qobject_cast<QComboBox *>(widget(comboId));
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }
    void press(UINT id) { QTest::mouseClick(widget(id), Qt::LeftButton); }
    bool enabled(UINT id) { return current->GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    std::string text(UINT id) { return current->GetDlgItemText(int(id)); }

    CAnimFileDialog *current = nullptr;
    std::string folder;
};

// The extension decides before the filter; an AVI is one file whatever
// filter it was typed under.
TEST_F(AnimFileDialogTest, TheTypedExtensionDecidesBeforeTheFilterIndex)
{
    // "f.tif" under filter 2 is TIFF although that filter alone gives AVI, while "f.xyz" under 4
    // has an extension no type claims and falls back to the filter's TIFF. For GIF the filter
    // still matters: the extension fixes the format, but filter 1 makes one file and filter 5 a
    // sequence.
    struct CASE {
        const char *name;
        DWORD filter;
        int32_t kind;
        bool sequence;
    } cases[] = {
        {"movie.avi", 6, ANIM_KIND_AVI, false},     {"", 3, ANIM_KIND_GIF_SEQUENCE, true},
        {"anim", 1, ANIM_KIND_GIF, false},          {"anim.GIF", 1, ANIM_KIND_GIF, false},
        {"frames.gif", 5, ANIM_KIND_GIF_SEQUENCE, true}, {"", 2, ANIM_KIND_AVI, false},
        {"f.tif", 2, ANIM_KIND_TIFF, true},         {"f.jpg", 1, ANIM_KIND_JPEG, true},
        {"f.Tga", 1, ANIM_KIND_TARGA, true},        {"f.png", 1, ANIM_KIND_PNG, true},
        {"f.bmp", 8, ANIM_KIND_BMP, true},          {"f.xyz", 4, ANIM_KIND_TIFF, true},
    };
    for (const CASE &c : cases) {
        auto dialog = makeDialog(c.filter);
        int32_t kind = 0;
        bool sequence = false;
        FORMAT_OPTION_DIALOG *options = nullptr;
        run(*dialog, [&] {
            typeInto(IDC_ANIM_FILE_NAME, c.name);
            // Read while the dialog is still open, because the press of Cancel below ends it.
            options = dialog->GetChosenOptions(&kind);
            sequence = dialog->IsSequence() != FALSE;
            press(IDCANCEL);
        });
        EXPECT_EQ(kind, c.kind) << c.name << " under " << c.filter;
        EXPECT_EQ(sequence, c.sequence) << c.name << " under " << c.filter;
        // Only AVI has no option dialog of this kind, so a null pointer is the right answer there
        // and an error for the other types.
        EXPECT_EQ(options == nullptr, c.kind == ANIM_KIND_AVI) << c.name;
    }
}

// What each type leaves to change: an AVI no play count or loop pause, a
// sequence nothing of the timing unless it is of JPEG files with the web
// page checked.
TEST_F(AnimFileDialogTest, EachTypeEnablesItsOwnFields)
{
    // The loop pause has no column of its own: it is expected to follow `plays`. Filter 7 comes
    // twice, since the web page box alone turns its timing fields from disabled to enabled.
    struct CASE {
        DWORD filter;
        bool clickWebPage;
        bool plays, rate, webPage;
    } cases[] = {
        {1, false, true, true, false},  {2, false, false, true, false}, {6, false, false, false, false},
        {7, false, false, false, true}, {7, true, true, true, true},
    };
    for (const CASE &c : cases) {
        // Each case starts on filter 1 and changes the type through the combo box, so what is
        // tested is the update on a change of type and not only the state at opening.
        auto dialog = makeDialog(1);
        bool plays = false, pause = false, rate = false, webPage = false;
        run(*dialog, [&] {
            pick(IDC_ANIM_FILE_TYPES, int(c.filter) - 1);
            if (c.clickWebPage)
                press(IDC_ANIM_FILE_WEB_PAGE);
            plays = enabled(IDC_ANIM_FILE_PLAYS) && enabled(IDC_ANIM_FILE_PLAYS_SPIN);
            pause = enabled(IDC_ANIM_FILE_PAUSE) && enabled(IDC_ANIM_FILE_PAUSE_SPIN);
            rate = enabled(IDC_ANIM_FILE_RATE) && enabled(IDC_ANIM_FILE_RATE_SPIN);
            webPage = enabled(IDC_ANIM_FILE_WEB_PAGE);
            press(IDCANCEL);
        });
        EXPECT_EQ(plays, c.plays) << c.filter;
        EXPECT_EQ(pause, c.plays) << c.filter;
        EXPECT_EQ(rate, c.rate) << c.filter;
        EXPECT_EQ(webPage, c.webPage) << c.filter;
    }
}

// 80 frames a second: the field's range message, then the most it takes.
TEST_F(AnimFileDialogTest, ARateAboveTheRangeGivesTheMessageAndBecomesTheMost)
{
    auto dialog = makeDialog(2);
    std::string rate;
    run(*dialog, [&] {
        typeInto(IDC_ANIM_FILE_RATE, "80");
        // Read straight after the last key, with the focus still in the field: the 8 is within 1
        // to 72, the 0 makes it 80, and the field already holds 72.
        rate = text(IDC_ANIM_FILE_RATE);
        press(IDCANCEL);
    });
    EXPECT_EQ(rate, "72");
    EXPECT_EQ(dialog->m_nFrameRate, 72);
    bool told = false;
    // The range message is searched for among everything the script layer was asked, so other
    // entries before or after it do no harm.
    for (const std::string &line : AfxScriptAsked())
        told = told || line.find("Please enter an integer between 1 and 72.") != std::string::npos;
    EXPECT_TRUE(told);
}

// From 0 would be frame -1 to the exporters.
TEST_F(AnimFileDialogTest, AcceptingANameFillsTheExportBlockFromFrameOneOn)
{
    auto dialog = makeDialog(2, "clip");
    // Ten frames, From 2, To 8, 15 frames a second, no loop pause, one play. From 2 to 8 is less
    // than the ten frames, so the box for the entire range must start unchecked.
    dialog->SetExportSettings(10, 2, 8, 15, 0, 1, mainFrame, nullptr, nullptr, FALSE, nullptr);
    std::string from, cancelText;
    bool optionsEnabled = true, entireChecked = true;
    const INT_PTR result = run(*dialog, [&] {
        cancelText = text(IDCANCEL);
        optionsEnabled = enabled(IDC_ANIM_FILE_OPTIONS);
        entireChecked = dialog->IsDlgButtonChecked(IDC_ANIM_FILE_ENTIRE) == BST_CHECKED;
        typeInto(IDC_ANIM_FILE_FROM, "0");
        from = text(IDC_ANIM_FILE_FROM);
        press(IDC_ANIM_FILE_PAUSE);  // focus away
        typeInto(IDC_ANIM_FILE_RATE, "24");
        press(IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(from, "1");
    EXPECT_EQ(cancelText, "Done");
    EXPECT_TRUE(optionsEnabled);  // not the first opening
    EXPECT_FALSE(entireChecked);
    const ANIM_EXPORT_PARAMS &params = dialog->GetExportParams();
    // No extension typed: the chosen type's.
    EXPECT_EQ(params.path, folder + "clip.avi");
    EXPECT_EQ(params.frameRate, 24);
    // The block counts frames from 0 and the fields from 1: the typed 0 became 1 and gives 0 here,
    // and To 8 gives 7.
    EXPECT_EQ(params.firstFrame, 0);
    EXPECT_EQ(params.lastFrame, 7);
    EXPECT_EQ(params.rangeMode, ANIM_RANGE_FROM_TO);
    EXPECT_EQ(params.playCount, 1);
    EXPECT_EQ(params.options, nullptr);
    // The block points at the options inside the dialog, so its pointer is good only as long as
    // the dialog object lives.
    EXPECT_EQ(params.aviOptions, &dialog->GetAviOptions());
    EXPECT_EQ(dialog->GetChosenKind(), ANIM_KIND_AVI);

    // A file that exists: replacing it is asked first; No keeps the dialog.
    const std::string existing = folder + "movie.avi";
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the dialog looks for it.
    std::ofstream(existing) << "x";
    auto avi = makeDialog(2, "movie.avi");
    avi->SetExportSettings(10, 1, 10, 15, 2, 40000, mainFrame, nullptr, nullptr, TRUE, nullptr);
    // Answers are used in the order queued: the first OK meets "no" and the dialog stays, the
    // second meets "yes" and ends it.
    AfxScriptAnswer("msgbox", "no");
    AfxScriptAnswer("msgbox", "yes");
    bool keptOpen = false;
    ASSERT_EQ(run(*avi, [&] {
                  press(IDOK);
                  keptOpen = avi->IsWindowVisible() != FALSE;
                  press(IDOK);
              }),
              IDOK);
    // Gone before the next dialog accepts the same name, since no answer is queued for another
    // question about replacing it.
    std::remove(existing.c_str());
    EXPECT_TRUE(keptOpen);
    int asked = 0;
    for (const std::string &line : AfxScriptAsked())
        asked += line.find("movie.avi already exists.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(asked, 2);
    std::string plays;
    bool entire = false;
    avi = makeDialog(2, "movie.avi");
    // A play count of 40000 is above what the field holds and shows as 32767. From 1 to 10 covers
    // all ten frames, so here the entire range is checked and the block's range mode follows it.
    avi->SetExportSettings(10, 1, 10, 15, 2, 40000, mainFrame, nullptr, nullptr, TRUE, nullptr);
    ASSERT_EQ(run(*avi, [&] {
                  plays = text(IDC_ANIM_FILE_PLAYS);
                  entire = avi->IsDlgButtonChecked(IDC_ANIM_FILE_ENTIRE) == BST_CHECKED;
                  press(IDOK);
              }),
              IDOK);
    EXPECT_EQ(plays, "32767");
    EXPECT_TRUE(entire);
    EXPECT_EQ(avi->GetExportParams().aviOptions, &avi->GetAviOptions());
    EXPECT_EQ(avi->GetExportParams().aviOptions->cbSize, 64);
    EXPECT_EQ(avi->GetExportParams().rangeMode, ANIM_RANGE_ENTIRE);
    EXPECT_EQ(avi->GetExportParams().loopPause, 2);
}

// A preview that loops gives back the play count 32767; an AVI has no
// preview.
TEST_F(AnimFileDialogTest, APreviewLeftLoopingReturnsTheLoopPlayCount)
{
    makeFrames(6);
    auto editor = std::make_unique<CEffectKeyframeDialog>();
    ASSERT_TRUE(editor->Create(mainFrame));
    // The player paces by the fixture's fake clock, so the preview does not depend on real time.
    editor->Player().SetPlaybackClock(&clock);
    editor->Player().SetFramesReady(TRUE);
    auto dialog = makeDialog(1, "loop.gif");
    // Three plays: the player loops.
    dialog->SetExportSettings(6, 2, 5, 10, 1, 3, mainFrame, &frames, editor.get(), FALSE, nullptr);
    std::string plays, from;
    bool playerRan = false, hiddenWhilePlaying = false, loopOn = false;
    run(*dialog, [&] {
        // Has to be queued before the press: the press returns only after the player has closed,
        // and this timer fires while the player is up. The click on its Cancel button is what lets
        // the outer lambda go on.
        QTimer::singleShot(0, [&] {
            CAnimPreviewDialog &player = editor->Player();
            playerRan = player.IsWindow() != FALSE;
            hiddenWhilePlaying = !dialog->IsWindowVisible();
            loopOn = player.IsLoopOn() != FALSE;
            QTest::mouseClick(player.GetDlgItem(IDCANCEL)->Peer()->widget, Qt::LeftButton);
        });
        press(IDC_ANIM_FILE_PREVIEW);
        // The play count went in as 3 and comes back as 32767 because the player was left looping;
        // From keeps its 2.
        plays = text(IDC_ANIM_FILE_PLAYS);
        from = text(IDC_ANIM_FILE_FROM);
        press(IDCANCEL);
    });
    EXPECT_TRUE(playerRan);
    EXPECT_TRUE(hiddenWhilePlaying);
    EXPECT_TRUE(loopOn);
    EXPECT_EQ(plays, "32767");
    EXPECT_EQ(from, "2");
    EXPECT_EQ(dialog->m_nPlayCount, 32767);

    // AVI: the dialog shows again at once.
    auto avi = makeDialog(2, "movie.avi");
    avi->SetExportSettings(6, 2, 5, 10, 1, 1, mainFrame, &frames, editor.get(), FALSE, nullptr);
    bool visible = false;
    // No inner timer here: with no player to close, the press comes back by itself.
    run(*avi, [&] {
        press(IDC_ANIM_FILE_PREVIEW);
        visible = avi->IsWindowVisible() != FALSE;
        press(IDCANCEL);
    });
    EXPECT_TRUE(visible);
    // Both dialogs were given a plain pointer to the editor, so its window goes only after their
    // runs are over.
    editor->DestroyWindow();
}

}  // namespace
}  // namespace animation_test
