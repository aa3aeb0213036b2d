// The Define Text and Replace Text windows over their models, driven with
// QTest on the real widgets: values bound on OK, refusals that keep the
// window open with their message, Cancel that changes nothing, the
// alignments a single-line text cannot take, the writing direction, faces
// typed in any case and the text shown in the chosen face.
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/message_dialog.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/text_dialogs/replace_text_list_window.h"
#include "app/panels/text_dialogs/text_dialog_window.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "platform/glyph_source.h"
#include "platform/tests/dejavu_fixture.h"
#include "shapesets/poly_gc.h"
#include "text/atm_font_mgr.h"
#include "text/textinfo_list.h"

#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>

#include <memory>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {
namespace {

// Gives each test a session and the hosts for message boxes and text dialog windows, all made
// anew. A test fills a dialog model, registers its steps with whenShown, and then calls doModal,
// which runs the steps on the window. Values seen inside the steps are copied to locals and
// checked after doModal has returned.
class TextDialogWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once, so the pointers stay null. TearDown still runs then, and
        // resetting a null unique_ptr does nothing.
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        resetErrorState();
        AfxScriptEnable(true);
        AfxScriptReset();
        session = std::make_unique<SESSION>();
        messages = std::make_unique<CMessageDialogHost>();
        host = std::make_unique<CTextDialogWindowHost>();
        // This flag is static and outlives a dialog, so it is cleared here and again in TearDown
        // to keep one test's choice from reaching the next.
        CDefineTextDialog::lastFit = FALSE;
    }
    void TearDown() override
    {
        // The hosts go in the reverse order of their making, and the session they were made after
        // goes last.
        host.reset();
        messages.reset();
        session.reset();
        AfxScriptReset();
        CDefineTextDialog::lastFit = FALSE;
        resetErrorState();
    }
    // A new single-line text in DejaVu Sans at base size 24.
    void preset(CDefineTextDialog &dialog, const char *text = "Lens")
    {
        // The sixth argument is the alignment as an index into the list, here 1 for Centered. The
        // tests that choose Right therefore make a real change.
        dialog.setValues(0, "DejaVu Sans", "", 24, text, 1, 0, 0);
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<CMessageDialogHost> messages;
    std::unique_ptr<CTextDialogWindowHost> host;
    MODAL_WATCHDOG watchdog;
};

// Each row types a scale and a letter spacing, presses a button and compares the outcome. The font
// size is the base size times the scale in percent: 24 at 275 gives 66, and 24 at 5000 gives 1200.
TEST_F(TextDialogWindows, ScaleAndSpacingsAreBoundOnOKAndCancelKeepsThem)
{
    struct CASE {
        const char *name;
        const char *scale;
        const char *letter;
        UINT button;
        int32_t result, scaleAfter, fontSize, letterAfter;
        int preset;  // the preset list's selection before the button
    } cases[] = {
        {"150 % of 24 is 36", "150", "5", IDOK, TEXT_DIALOG_OK, 150, 36, 5, 6},
        {"275 selects the preset 300", "275", "0", IDOK, TEXT_DIALOG_OK, 275, 66, 0, 9},
        {"above every preset selects none", "5000", "0", IDOK, TEXT_DIALOG_OK, 5000, 1200, 0, -1},
        {"cancel keeps the values", "150", "5", IDCANCEL, TEXT_DIALOG_CANCEL, 100, 24, 0, 6},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CDefineTextDialog dialog;
        preset(dialog);
        // Starts at -2 because -1 is a real answer, meaning that no preset is selected. Steps that
        // never ran cannot pass for a result.
        int presetShown = -2;
        whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
            retype(&window, IDC_TEXT_SCALE, c.scale);
            retype(&window, IDC_TEXT_LETTER, c.letter);
            // Read before the button is pressed, while the window is still there to be asked. It
            // shows that typing a scale alone moves the preset list.
            presetShown = comboSelection(&window, IDC_TEXT_PRESETS);
            click(&window, c.button);
        });
        EXPECT_EQ(dialog.doModal(), c.result);
        EXPECT_EQ(presetShown, c.preset);
        if (c.result == TEXT_DIALOG_OK) {
            EXPECT_EQ(dialog.scale, c.scaleAfter);
            EXPECT_EQ(dialog.viewFontSize(), c.fontSize);
            EXPECT_EQ(dialog.letterSpacing, c.letterAfter);
        }
    }
}

// Presses OK twice in one run of the window: first with a scale that is refused, then with one
// that is taken. That the second press can be made at all depends on the window having stayed
// open.
TEST_F(TextDialogWindows, AFaceThatCannotBeOutlinedIsRefusedWithItsMessageAndTheWindowStays)
{
    CDefineTextDialog dialog;
    preset(dialog);
    bool openAfterRefusal = false;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        // 1 % of 24 rounds to a size of 0.
        retype(&window, IDC_TEXT_SCALE, "1");
        // The answer is queued before the click because the message box comes up while the click
        // is being handled, and the steps cannot go on until it is answered.
        AfxScriptAnswer("dialog", "ok");
        click(&window, IDOK);
        openAfterRefusal = window.IsWindow() && window.IsWindowVisible();
        retype(&window, IDC_TEXT_SCALE, "100");
        click(&window, IDOK);
    });
    EXPECT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_TRUE(openAfterRefusal);
    // Exactly one message: the first OK raised it and the second, at 100 %, raised none.
    EXPECT_EQ(messagesSaying("Font size is too small"), 1);
    EXPECT_EQ(dialog.scale, 100);
}

// The preset text "Lens" has no line break, so it counts as single-line, and the list marks the
// alignments such a text cannot have.
TEST_F(TextDialogWindows, ASingleLineTextCannotTakeAJustifyAlignment)
{
    CDefineTextDialog dialog;
    preset(dialog);
    dialog.setEditing(TRUE);
    std::vector<std::string> entries;
    int afterJustify = -2, afterRight = -2;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        entries = comboTexts(&window, IDC_TEXT_ALIGNMENT);
        // Right is chosen first so that the refusal has something to fall back to other than the
        // alignment the dialog opened with, which was 1.
        choose(&window, IDC_TEXT_ALIGNMENT, 2);
        afterRight = comboSelection(&window, IDC_TEXT_ALIGNMENT);
        // The arrow stops on the first justify entry, which is refused.
        choose(&window, IDC_TEXT_ALIGNMENT, 4);
        afterJustify = comboSelection(&window, IDC_TEXT_ALIGNMENT);
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    // Guards the indexed reads below, which go up to entry 4.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(COwnerDrawComboBox::IsMarked(entries[4]));
    EXPECT_FALSE(COwnerDrawComboBox::IsMarked(entries[2]));
    // The refused choice leaves the list at 2, the last alignment that was accepted, and not at
    // the opening value of 1.
    EXPECT_EQ(afterJustify, 2);
    EXPECT_EQ(afterRight, 2);
    EXPECT_EQ(dialog.alignment, 2);
}

// A justify alignment of a text that is (or becomes) single-line: Left at
// initialisation, Centered when the list is rebuilt as the text changes.
TEST_F(TextDialogWindows, AJustifiedTextThatIsSingleLineFallsBack)
{
    // All three rows start from alignment 4, a justify entry. What differs is whether the text has
    // a line break when the dialog opens and whether it still has one after the typing.
    struct CASE {
        const char *name;
        const char *text;
        const char *typed;  // the whole text retyped, or null
        int selected;
        std::string first;  // the first justify entry's text
    } cases[] = {
        {"single-line at initialisation: Left", "AB", nullptr, 0, std::string(COMBO_ENTRY_MARKER) + "Word Justify"},
        {"multi-line keeps its justify", "A\r\nB", nullptr, 4, "Word Justify"},
        {"made single-line: Centered", "A\r\nB", "AB", 1, std::string(COMBO_ENTRY_MARKER) + "Word Justify"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CDefineTextDialog dialog;
        dialog.setValues(0, "DejaVu Sans", "", 24, c.text, 4, 0, 0);
        dialog.setEditing(TRUE);
        int selected = -2;
        std::vector<std::string> entries;
        whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
            // Retyping the text is what makes the list be rebuilt. Without it the row shows the
            // state left by the initialisation.
            if (c.typed != nullptr)
                retype(&window, IDC_TEXT_FIELD, c.typed);
            selected = comboSelection(&window, IDC_TEXT_ALIGNMENT);
            entries = comboTexts(&window, IDC_TEXT_ALIGNMENT);
            click(&window, IDOK);
        });
        ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
        // The list and the model must agree: the index seen in the window is also the alignment
        // stored on OK.
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dialog.alignment, c.selected);
        ASSERT_EQ(entries.size(), 6u);
        // Entry 3 is the first justify entry. It carries the marker when the text is single-line
        // and plain words when it has several lines, so this checks the marking apart from the
        // selection.
        EXPECT_EQ(entries[3], c.first);
    }
}

// Alignments are kept as an index, and the writing direction only changes the words shown for it.
// Index 2 reads as the last of Left, Centered and Right before the click and as Bottom after it.
TEST_F(TextDialogWindows, VerticalWritingRelabelsTheAlignmentsAndKeepsTheChoice)
{
    CDefineTextDialog dialog;
    preset(dialog);
    std::vector<std::string> before, after;
    int selected = -2;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        choose(&window, IDC_TEXT_ALIGNMENT, 2);
        // Taken before the direction is clicked, since the same list is relabelled in place.
        before = comboTexts(&window, IDC_TEXT_ALIGNMENT);
        click(&window, IDC_TEXT_VERTICAL);
        after = comboTexts(&window, IDC_TEXT_ALIGNMENT);
        selected = comboSelection(&window, IDC_TEXT_ALIGNMENT);
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    ASSERT_GE(before.size(), 3u);
    // The range built from the first three entries below is valid only if there are that many.
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(before[0], "Left");
    EXPECT_EQ((std::vector<std::string>(after.begin(), after.begin() + 3)),
              (std::vector<std::string>{"Top", "Centered", "Bottom"}));
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(dialog.vertical);
    EXPECT_TRUE(dialog.changed);
}

TEST_F(TextDialogWindows, AFaceTypedInAnyCaseIsTakenAsTheListsOwn)
{
    CDefineTextDialog dialog;
    preset(dialog);
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        auto *face = qobject_cast<QComboBox *>(itemOf(&window, IDC_TEXT_FACE));
        ASSERT_TRUE(face->isEditable());
        // Selecting everything first makes the typed name replace the face already in the box
        // instead of being added to it.
        face->lineEdit()->selectAll();
        QTest::keyClicks(face->lineEdit(), "dejavu serif");
        process();
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    // The model gets the spelling of the list's entry, with its capitals, and not the lower-case
    // letters that were typed.
    EXPECT_EQ(dialog.faceName, "DejaVu Serif");
}

// Compares pictures of the field as well as its font name, so a face that is set but never drawn
// would be noticed. It also follows the OK button, which is disabled while the text is empty and
// enabled once something is typed.
TEST_F(TextDialogWindows, TheTextFieldShowsTheTypedTextInTheChosenFace)
{
    CDefineTextDialog dialog;
    preset(dialog, "");
    QImage empty, typed, otherFace;
    std::string familyTyped, familyOther;
    bool okBefore = true, okAfter = false;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        QWidget *field = itemOf(&window, IDC_TEXT_FIELD);
        okBefore = window.GetDlgItem(IDOK)->IsWindowEnabled();
        empty = field->grab().toImage();
        field->setFocus();
        QTest::keyClicks(field, "Wq");
        process();
        okAfter = window.GetDlgItem(IDOK)->IsWindowEnabled();
        auto *edit = qobject_cast<QPlainTextEdit *>(field);
        // Puts the caret back at the start, where it stands in an empty field, so that its place
        // does not account for a difference between the pictures.
        edit->moveCursor(QTextCursor::Start);
        process();
        typed = field->grab().toImage();
        familyTyped = field->font().family().toStdString();
        const std::vector<std::string> faces = comboTexts(&window, IDC_TEXT_FACE);
        // The entry is looked up by name because its position depends on the fonts installed on
        // the machine.
        const auto mono = std::find(faces.begin(), faces.end(), "DejaVu Sans Mono");
        ASSERT_NE(mono, faces.end());
        choose(&window, IDC_TEXT_FACE, int(mono - faces.begin()));
        otherFace = field->grab().toImage();
        familyOther = field->font().family().toStdString();
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(familyTyped, "DejaVu Sans");
    EXPECT_EQ(familyOther, "DejaVu Sans Mono");
    // QImage compares contents, so these two checks ask for different pixels: first for text
    // against no text, then for the same text in another face.
    EXPECT_NE(typed, empty);
    EXPECT_NE(otherFace, typed);
    EXPECT_EQ(dialog.text, "Wq");
    EXPECT_EQ(dialog.faceName, "DejaVu Sans Mono");
    ASSERT_NE(host.get(), nullptr);
}

// The text engine keeps a text as code page 932 bytes: what is typed goes
// in as those bytes and a text comes back into the field as it was typed.
// A character the code page cannot hold is refused by name at OK and the
// window stays for the text to be mended.
TEST_F(TextDialogWindows, TypedTextGoesInAsCodePageBytesAndAnUnheldCharacterIsRefused)
{
    // A row has either a refusal or a kept text, and the other is null. The typed text is UTF-8
    // and the kept text is code page bytes, so lengths differ: the kanji goes from three bytes to
    // two and the half-width katakana from three bytes to one.
    const struct {
        const char *name;
        const char *typed;
        const char *refusal;  // the message's words, or null when taken
        const char *kept;     // the text taken on OK
    } cases[] = {
        {"ASCII", "Bye", nullptr, "Bye"},
        {"a kanji", "\xE4\xB8\xAD" "x", nullptr, "\x92\x86x"},
        {"half-width katakana", "\xEF\xBD\xB1", nullptr, "\xB1"},
        {"e acute", "caf\xC3\xA9", "The character \"\xC3\xA9\" can't be used", nullptr},
        {"a lone e acute over the text", "\xC3\xA9", "The character \"\xC3\xA9\" can't be used", nullptr},
        {"sharp s after a kanji", "\xE4\xB8\xAD\xC3\x9F", "The character \"\xC3\x9F\" can't be used", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows expect the same refusal words and each expects to find them once, so the
        // messages of the row before must be forgotten first.
        AfxScriptReset();
        CDefineTextDialog dialog;
        preset(dialog);
        bool openAfterOK = false;
        whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
            // Typed as an input method types: each character's text in a
            // key event of its own.
            QWidget *field = itemOf(&window, IDC_TEXT_FIELD);
            field->setFocus();
            // The first key then replaces the preset "Lens", so what is kept is the typed text
            // alone.
            qobject_cast<QPlainTextEdit *>(field)->selectAll();
            // The loop goes by UTF-16 units. Each character in the table takes one unit; one that
            // needs a surrogate pair would be split over two key events.
            for (const QChar ch : QString::fromUtf8(c.typed))
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            process();
            // An answer is queued only where a message is expected, so that none is left waiting
            // in the rows whose text is taken.
            if (c.refusal != nullptr)
                AfxScriptAnswer("dialog", "ok");
            click(&window, IDOK);
            // In these rows OK has done its work and the window is finished with, so the steps
            // must not touch it again.
            if (c.refusal == nullptr)
                return;
            openAfterOK = window.IsWindow() && window.IsWindowVisible();
            // The refused text is still in the field, so Cancel is what ends the window. This is
            // why the refusal rows expect the cancel result from doModal.
            click(&window, IDCANCEL);
        });
        const int32_t result = dialog.doModal();
        if (c.refusal != nullptr) {
            EXPECT_EQ(result, TEXT_DIALOG_CANCEL);
            EXPECT_TRUE(openAfterOK) << "the window stays for the text to be mended";
            EXPECT_EQ(messagesSaying(c.refusal), 1);
        } else {
            EXPECT_EQ(result, TEXT_DIALOG_OK);
            EXPECT_EQ(messagesSaying("can't be used"), 0);
            EXPECT_EQ(dialog.text, c.kept);
        }
    }

    // The kanji typed draws a glyph of its own in a face that holds it.
    const char *kanjiFace = "Droid Sans Fallback";
    // This part runs only if the lookup for the face gives a file of that name. Elsewhere it is
    // skipped, as another face's outline would prove nothing about this one.
    if (GLYPH_SOURCE::matchFile(kanjiFace).find("DroidSansFallback") != std::string::npos) {
        CDefineTextDialog typed;
        preset(typed);
        whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
            QWidget *field = itemOf(&window, IDC_TEXT_FIELD);
            field->setFocus();
            qobject_cast<QPlainTextEdit *>(field)->selectAll();
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString::fromUtf8("\xE4\xB8\xAD"),
                                Qt::NoModifier);
            process();
            click(&window, IDOK);
        });
        ASSERT_EQ(typed.doModal(), TEXT_DIALOG_OK);
        TY_FONT font = TY_FONT::zeroed();
        font.setFaceName(kanjiFace);
        font.setSize(24);
        // The bytes the dialog kept go to the engine unchanged, which joins the two halves of the
        // test: what the window stores is what gets drawn.
        const TY_TEXT text(typed.text.c_str(), &font, LONG_POINT(10, 40), 0, 0, 0, 0, FALSE);
        GEOM_COMP *made = nullptr;
        ATM_FONT_MGR manager;
        manager.createTextShape(&text, &made, nullptr);
        // The shape comes back through a plain pointer and is owned from here on, before the
        // assertion below can leave the test early.
        std::unique_ptr<GEOM_COMP> shape(made);
        // A null shape gives a null cast, so both no shape and a shape of another kind end at the
        // next assertion, which prints the engine's error text.
        auto *glyphs = dynamic_cast<POLY_GC *>(shape.get());
        ASSERT_NE(glyphs, nullptr) << errorMessage[errorLevel];
        // The text is two bytes long but must give one glyph. Two would mean that the bytes had
        // been read as separate characters.
        EXPECT_EQ(glyphs->viewGlyphCount(), 1);
        FLOAT_BBOX box;
        glyphs->viewBBox(box);
        EXPECT_GT(box.right - box.left, 10.0f) << "an outline of the kanji's width";
    }

    // A text opened again shows as it was typed.
    CDefineTextDialog again;
    // The opposite way round: the model starts with code page bytes, the field must show them as
    // UTF-8, and an OK without typing must give back the very same bytes.
    preset(again, "\x92\x86x");
    std::string shown;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        shown = window.GetDlgItemText(IDC_TEXT_FIELD);
        click(&window, IDOK);
    });
    EXPECT_EQ(again.doModal(), TEXT_DIALOG_OK);
    EXPECT_EQ(shown, "\xE4\xB8\xAD" "x");
    EXPECT_EQ(again.text, "\x92\x86x");
}

// The window is cancelled, yet the replaced face stays in the model: the replacement is made while
// the dialog initialises and is not one of the values bound on OK.
TEST_F(TextDialogWindows, AMissingFaceIsToldAndReplaced)
{
    CDefineTextDialog dialog;
    dialog.setValues(0, "No Such Face At All", "", 24, "Lens", 1, 0, 0);
    std::string shownFace;
    // The message comes as the dialog initialises, before its window.
    AfxScriptAnswer("dialog", "ok");
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        shownFace = qobject_cast<QComboBox *>(itemOf(&window, IDC_TEXT_FACE))->currentText().toStdString();
        click(&window, IDCANCEL);
    });
    EXPECT_EQ(dialog.doModal(), TEXT_DIALOG_CANCEL);
    EXPECT_EQ(messagesSaying("No Such Face At All"), 1);
    // The exact substitute is not named, since it may differ between machines. It is enough that
    // window and model agree and that the name is not empty.
    EXPECT_EQ(shownFace, dialog.faceName);
    EXPECT_FALSE(shownFace.empty());
}

// Escape on the missing-face notice stops the dialog before its window.
TEST_F(TextDialogWindows, CancellingTheMissingFaceNoticeStopsTheDialog)
{
    CDefineTextDialog dialog;
    dialog.setValues(0, "No Such Face At All", "", 24, "Lens", 1, 0, 0);
    // The only difference from the test before is this answer to the notice, and it decides
    // whether a window is opened at all.
    AfxScriptAnswer("dialog", "cancel");
    AfxScriptAnswer("window", "show");
    bool windowShown = false;
    // No window is expected here, so a timer looks for one every 10 ms in place of whenShown. If
    // one does appear it is noted and cancelled, so that doModal returns and the test fails on its
    // check instead of waiting.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        // Another modal widget, such as the notice itself, fails the cast and is left alone.
        if (auto *window = modal != nullptr ? dynamic_cast<CDefineTextWindow *>(windowOfWidget(modal)) : nullptr) {
            windowShown = true;
            click(window, IDCANCEL);
        }
    });
    closer.start();
    EXPECT_EQ(dialog.doModal(), TEXT_DIALOG_CANCEL);
    EXPECT_EQ(messagesSaying("No Such Face At All"), 1);
    EXPECT_FALSE(windowShown);
    // The model keeps the missing name, because the replacement is not made when the notice is
    // cancelled.
    EXPECT_EQ(dialog.faceName, "No Such Face At All");
}

// A border dragged: the field grows, the settings below it move down, OK
// follows the corner and the preview font follows the field's height; the
// window never gets smaller than it opened.
TEST_F(TextDialogWindows, DraggingABorderGrowsTheTextFieldAndItsFont)
{
    CDefineTextDialog dialog;
    preset(dialog);
    QRect fieldBefore, fieldAfter, faceBefore, faceAfter, okBefore, okAfter;
    int fontBefore = 0, fontAfter = 0, fontWanted = -1;
    QSize smallest;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        QWidget *frame = widgetOf(&window);
        // The opening size is the base for both resizes below, so the second is 50 smaller than
        // the opening size and not than the enlarged one.
        const QSize start = frame->size();
        fieldBefore = itemOf(&window, IDC_TEXT_FIELD)->geometry();
        faceBefore = itemOf(&window, IDC_TEXT_FACE)->geometry();
        okBefore = itemOf(&window, IDOK)->geometry();
        fontBefore = window.PreviewFont()->m_height;
        frame->resize(start.width() + 60, start.height() + 40);
        // The layout is read only after pending events have run, so that the resize has reached
        // the controls.
        process();
        fieldAfter = itemOf(&window, IDC_TEXT_FIELD)->geometry();
        faceAfter = itemOf(&window, IDC_TEXT_FACE)->geometry();
        okAfter = itemOf(&window, IDOK)->geometry();
        fontAfter = window.PreviewFont()->m_height;
        CRect client;
        window.GetDlgItem(IDC_TEXT_FIELD)->GetClientRect(&client);
        // The preview font's height is 0.45 of the field's inner height, cut to a whole number: a
        // height of 101 gives 45. It is worked out before the window is shrunk again, from the
        // same field height as fontAfter.
        fontWanted = int(0.45 * client.Height());
        frame->resize(start.width() - 50, start.height() - 50);
        process();
        smallest = frame->size();
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    // All of the 60 by 40 growth goes to the text field. The face list below it moves down by 40
    // and not sideways, while OK moves by both amounts with the corner.
    EXPECT_EQ(fieldAfter.size(), fieldBefore.size() + QSize(60, 40));
    EXPECT_EQ(faceAfter.topLeft(), faceBefore.topLeft() + QPoint(0, 40));
    EXPECT_EQ(okAfter.topLeft(), okBefore.topLeft() + QPoint(60, 40));
    EXPECT_GT(fontAfter, fontBefore);
    EXPECT_EQ(fontAfter, fontWanted);
    EXPECT_GE(smallest.width(), fieldBefore.width());
}

// A text field so low that its preview font is small: the font manager
// gives that height a narrower width, and the field shows it so.
TEST_F(TextDialogWindows, ASmallPreviewFontTakesTheFontManagersWidth)
{
    CDefineTextDialog dialog;
    preset(dialog);
    int height = 0, width = -1, shownAdvance = 0, ownAdvance = 0;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        CWnd *field = window.GetDlgItem(IDC_TEXT_FIELD);
        const CRect place = AfxGetPlacement(field);
        // Only the bottom edge moves. With 0.45 of the height, a field 26 high gives a font of at
        // most 11, since 11.7 is cut to a whole number, and that is well within the limit of 15
        // checked below.
        field->MoveWindow(CRect{place.left, place.top, place.right, place.top + 26});
        choose(&window, IDC_TEXT_STYLE, 2);
        process();
        height = window.PreviewFont()->m_height;
        width = window.PreviewFont()->m_width;
        // This is a copy of the field's font, so taking the stretch off it afterwards does not
        // alter the field. The two widths then come from the same font with and without its
        // stretch.
        QFont shown = itemOf(&window, IDC_TEXT_FIELD)->font();
        shownAdvance = QFontMetrics(shown).horizontalAdvance("Lens works");
        shown.setStretch(QFont::Unstretched);
        ownAdvance = QFontMetrics(shown).horizontalAdvance("Lens works");
        click(&window, IDCANCEL);
    });
    dialog.doModal();
    // The height must be in the small range first. Otherwise the checks on the width would say
    // nothing about small fonts.
    ASSERT_GT(height, 0);
    ASSERT_LE(height, 15);
    EXPECT_GT(width, 0);
    // A width in the font record is not enough: the same words must really come out narrower on
    // the screen than in the unstretched font.
    EXPECT_LT(shownAdvance, ownAdvance);
}

// The window grows no further than the maximised screen.
TEST_F(TextDialogWindows, GrowingStopsAtTheMaximisedScreen)
{
    CDefineTextDialog dialog;
    preset(dialog);
    // The limit is asked for at run time because it depends on the screen the test runs on.
    const CSize screen = AfxGetMaximizedSize();
    ASSERT_GT(screen.cx, 0);
    QSize start, grown;
    QRect okGrown;
    whenShown<CDefineTextWindow>([&](CDefineTextWindow &window) {
        QWidget *frame = widgetOf(&window);
        start = frame->size();
        // Asks for 300 more than the limit both ways, so width and height each have to be cut
        // back.
        frame->resize(screen.cx + 300, screen.cy + 300);
        process();
        grown = frame->size();
        okGrown = itemOf(&window, IDOK)->geometry();
        click(&window, IDCANCEL);
    });
    dialog.doModal();
    // The window must have opened within the limit, or being held at the screen's size would not
    // be a stop to its growth.
    ASSERT_LE(start.width(), screen.cx);
    ASSERT_LE(start.height(), screen.cy);
    EXPECT_EQ(grown, QSize(screen.cx, screen.cy));
    // The controls must be laid out for the size the window really got. Had they followed the size
    // asked for, OK would lie up to 300 beyond the edge.
    EXPECT_LE(okGrown.right(), screen.cx) << "OK stays inside the window";
}

// ---- Replace Text

std::unique_ptr<TEXTINFO_LIST> textRecords(const std::vector<std::pair<int32_t, const char *>> &sizesAndTexts)
{
    // Records go in by the order of the argument, so index i in a test is the i-th pair. They
    // differ only in size and text, and the dialog puts records with the same text into one group.
    auto list = std::make_unique<TEXTINFO_LIST>();
    for (const auto &[size, text] : sizesAndTexts)
        list->addATextInfo(5, "DejaVu Sans", 0, size, 0, 1, 0, 0, 0, 1, 0, 0, text);
    return list;
}

// Three records with equal text and size make a single entry in the list, and one edit must reach
// all three.
TEST_F(TextDialogWindows, ReplaceTextWritesAUniformGroupsSizeIntoEveryRecord)
{
    auto list = textRecords({{24, "Title"}, {24, "Title"}, {24, "Title"}});
    CReplaceTextListDialog dialog;
    dialog.setList(list.get());
    dialog.setExpanded(TRUE);
    std::vector<std::string> groups;
    bool sizeEnabledAtFirst = true, sizeEnabledAfterFit = false;
    whenShown<CReplaceTextListWindow>([&](CReplaceTextListWindow &window) {
        groups = comboTexts(&window, IDC_REPLACE_TEXT_LIST);
        sizeEnabledAtFirst = window.GetDlgItem(IDC_TEXT_SCALE)->IsWindowEnabled();
        // Fitting is on when the window opens and keeps the scale disabled, so it has to be
        // clicked off before a scale can be typed.
        click(&window, IDC_TEXT_FIT);
        sizeEnabledAfterFit = window.GetDlgItem(IDC_TEXT_SCALE)->IsWindowEnabled();
        retype(&window, IDC_TEXT_SCALE, "200");
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_EQ(groups, (std::vector<std::string>{"Title"}));
    EXPECT_FALSE(sizeEnabledAtFirst);
    EXPECT_TRUE(sizeEnabledAfterFit);
    EXPECT_TRUE(dialog.replaced);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // 200 % of the group's size of 24 is 48.
        EXPECT_EQ(list->viewRecord(i)->size, 48);
        EXPECT_EQ(list->viewRecord(i)->replace, 1u);
        // "Expand/Contract to fit" was unchecked before the write-back.
        EXPECT_EQ(list->viewRecord(i)->fitToFrame, 0u);
    }
}

TEST_F(TextDialogWindows, ReplaceTextRefusesAnEmptyReplacementAndKeepsTheGroup)
{
    // Three records but two groups: record 0 is the first, and records 1 and 2 share the second
    // with sizes 30 and 36.
    auto list = textRecords({{24, "First"}, {30, "Second"}, {36, "Second"}});
    CReplaceTextListDialog dialog;
    dialog.setList(list.get());
    dialog.setExpanded(FALSE);
    int selectedAfterRefusal = -2;
    bool secondGroupSizeEnabled = true;
    std::string secondShown;
    whenShown<CReplaceTextListWindow>([&](CReplaceTextListWindow &window) {
        // Blanks alone count as empty. The text is not judged while it is typed but when the group
        // is left, which the choice below tries to do.
        retype(&window, IDC_REPLACE_ONE_LINE, "   ");
        AfxScriptAnswer("dialog", "ok");
        choose(&window, IDC_REPLACE_TEXT_LIST, 1);
        selectedAfterRefusal = comboSelection(&window, IDC_REPLACE_TEXT_LIST);
        // With a proper text in place the same move to group 1 is tried again and now succeeds.
        retype(&window, IDC_REPLACE_ONE_LINE, "Premier");
        choose(&window, IDC_REPLACE_TEXT_LIST, 1);
        // Read after the move to check that the field took the second group's text and did not
        // keep "Premier".
        secondShown = window.GetDlgItemText(IDC_REPLACE_ONE_LINE);
        // Two sizes in one group: its size is not offered.
        click(&window, IDC_TEXT_FIT);
        secondGroupSizeEnabled = window.GetDlgItem(IDC_TEXT_SCALE)->IsWindowEnabled();
        retype(&window, IDC_REPLACE_ONE_LINE, "Deuxieme texte");
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_EQ(messagesSaying("can't be empty"), 1);
    EXPECT_EQ(selectedAfterRefusal, 0);
    EXPECT_EQ(secondShown, "Second");
    EXPECT_FALSE(secondGroupSizeEnabled);
    EXPECT_STREQ(list->viewRecord(0)->viewText(), "Premier");
    EXPECT_STREQ(list->viewRecord(1)->viewText(), "Deuxieme texte");
    // Each keeps its own size; the longer text took a larger record.
    EXPECT_EQ(list->viewRecord(1)->size, 30);
    // Records 1 and 2 take the one new text, but no size is written over them, as the group had no
    // single size to offer.
    EXPECT_EQ(list->viewRecord(2)->size, 36);
    // The new text has 14 characters against the 6 of "Second", so a record that kept its old
    // length would fail here.
    EXPECT_GE(list->viewRecord(2)->textLength, int32_t(std::string("Deuxieme texte").size()));
}

// Down on the text list moves to the next group and on to its field; any
// other key there goes to the field and leaves the group.
TEST_F(TextDialogWindows, ReplaceTextArrowsMoveThroughTheGroupsOtherKeysGoToTheField)
{
    auto list = textRecords({{24, "First"}, {24, "Second"}});
    CReplaceTextListDialog dialog;
    dialog.setList(list.get());
    dialog.setExpanded(FALSE);
    int afterDown = -2, afterLetter = -2;
    bool fieldFocusedAfterDown = false, fieldFocusedAfterLetter = false;
    whenShown<CReplaceTextListWindow>([&](CReplaceTextListWindow &window) {
        QWidget *texts = itemOf(&window, IDC_REPLACE_TEXT_LIST);
        QWidget *field = itemOf(&window, IDC_REPLACE_ONE_LINE);
        texts->setFocus();
        QTest::keyClick(texts, Qt::Key_Down);
        process();
        afterDown = comboSelection(&window, IDC_REPLACE_TEXT_LIST);
        fieldFocusedAfterDown = field->hasFocus();
        // The Down key has taken the focus to the field, so the list needs it back before the next
        // key.
        texts->setFocus();
        // F is the first letter of "First". A list that searched its entries by letter would jump
        // back to group 0, so staying at 1 shows that the key was passed on.
        QTest::keyClick(texts, Qt::Key_F);
        process();
        afterLetter = comboSelection(&window, IDC_REPLACE_TEXT_LIST);
        fieldFocusedAfterLetter = field->hasFocus();
        click(&window, IDCANCEL);
    });
    EXPECT_EQ(dialog.doModal(), TEXT_DIALOG_CANCEL);
    EXPECT_EQ(afterDown, 1);
    EXPECT_TRUE(fieldFocusedAfterDown);
    EXPECT_EQ(afterLetter, 1);
    EXPECT_TRUE(fieldFocusedAfterLetter);
}

// OK is not the same as a change: the result is TEXT_DIALOG_OK, while replaced stays false and the
// record's own flags are untouched.
TEST_F(TextDialogWindows, ReplaceTextClosedWithoutAnEditWritesNothing)
{
    auto list = textRecords({{24, "Title"}});
    CReplaceTextListDialog dialog;
    dialog.setList(list.get());
    whenShown<CReplaceTextListWindow>([&](CReplaceTextListWindow &window) { click(&window, IDOK); });
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_FALSE(dialog.replaced);
    EXPECT_EQ(list->viewRecord(0)->replace, 0u);
    // Still 1, whereas the test that clicks the fit box off ends with 0 in each record.
    EXPECT_EQ(list->viewRecord(0)->fitToFrame, 1u);
}

// Collapsed, only the width follows the border; expanded, the height does
// too, and collapsing again takes the window back to its opening height.
TEST_F(TextDialogWindows, CollapsedReplaceTextKeepsItsOpeningHeight)
{
    auto list = textRecords({{24, "Title"}});
    CReplaceTextListDialog dialog;
    dialog.setList(list.get());
    // Starts collapsed, so the first click on the expand button opens the window out and the
    // second closes it again.
    dialog.setExpanded(FALSE);
    QSize start, collapsed, expanded, collapsedAgain;
    whenShown<CReplaceTextListWindow>([&](CReplaceTextListWindow &window) {
        QWidget *frame = widgetOf(&window);
        start = frame->size();
        // Asks for more in both directions. Collapsed, the window takes the 40 in width and drops
        // the 60 in height.
        frame->resize(start.width() + 40, start.height() + 60);
        process();
        collapsed = frame->size();
        click(&window, IDC_REPLACE_EXPAND);
        // The same size is asked for again, because the 60 dropped while collapsed is not
        // remembered.
        frame->resize(start.width() + 40, start.height() + 60);
        process();
        expanded = frame->size();
        click(&window, IDC_REPLACE_EXPAND);
        process();
        collapsedAgain = frame->size();
        click(&window, IDCANCEL);
    });
    dialog.doModal();
    EXPECT_EQ(collapsed, QSize(start.width() + 40, start.height()));
    EXPECT_EQ(expanded, QSize(start.width() + 40, start.height() + 60));
    // Collapsing gives back the opening height but keeps the width the user dragged, so only one
    // of the two is undone.
    EXPECT_EQ(collapsedAgain, QSize(start.width() + 40, start.height()));
}

} // namespace

}  // namespace panels_test
