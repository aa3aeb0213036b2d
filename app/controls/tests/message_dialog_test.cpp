/*
 * CMessageDialog is tested in three ways: opened modeless to read its caption, lines, buttons,
 * icon and sizes; run with DoModal and closed by keys and clicks sent from a timer; and reached
 * through CMessageDialogHost, where scripted answers close it. Its text comes from a numbered
 * string table entry or from FromText, in one form: lines ended by newlines, then button labels
 * ended by tabs. The fixture owns one modeless dialog at a time, and a window must be destroyed
 * before the next dialog replaces it. The script's state lives outside the fixture, so it is reset
 * after each test.
 */
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/controls/message_dialog.h"
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the user would see of one dialog item. A hidden item still reports its text, so visibility
// is kept apart from it.
struct SHOWN_ITEM {
    bool visible;
    std::string text;
};

// A message dialog opened modeless, to look at what it shows.
class MessageDialogs : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test may have destroyed the window already while the object is still held, so both are
        // checked.
        if (dialog != nullptr && dialog->IsWindow())
            dialog->DestroyWindow();
        QApplication::processEvents();
        // Answers left in the queue or a script left enabled would otherwise reach dialogs in
        // later tests.
        AfxScriptReset();
        AfxScriptEnable(false);
    }
    void open(std::unique_ptr<CMessageDialog> made)
    {
        // The fixture takes ownership, which deletes the dialog held before. The ASSERT below
        // leaves only this helper, not the test that called it.
        dialog = std::move(made);
        ASSERT_TRUE(dialog->Create(IDD_MESSAGE_DIALOG, nullptr));
        dialog->Peer()->widget->show();
        QApplication::processEvents();
    }
    SHOWN_ITEM item(int id)
    {
        CWnd *w = dialog->GetDlgItem(id);
        // A missing item reads as not visible with a text no entry uses, so a check fails with a
        // clear message instead of using a null pointer.
        if (w == nullptr)
            return {false, "<none>"};
        return {w->Peer()->widget->isVisible(), w->GetWindowText()};
    }
    CRect rectOf(int id)
    {
        // A client rectangle starts at 0,0, so only its size is of use; the item must exist.
        CRect r;
        dialog->GetDlgItem(id)->GetClientRect(&r);
        return r;
    }
    std::unique_ptr<CMessageDialog> dialog;
};

struct ENTRY_CASE {
    const char *name;
    // Held as a function so that each dialog is built in its own turn of the loop, after the last
    // one's window is gone.
    std::function<std::unique_ptr<CMessageDialog>()> make;
    std::string title;
    std::vector<std::string> lines;   // shown text lines
    std::vector<std::string> labels;  // shown buttons, items 1, 2, 3
    MESSAGE_ICON icon;
};

TEST_F(MessageDialogs, EntriesShowTheirCaptionLinesButtonsAndIcon)
{
    // The icon follows the number: the 3000s here show an exclamation, the 4000s information, and
    // FromText takes the number as its second argument. In 4024 the argument text is cut at both a
    // real newline and a typed backslash-n, giving mm, 1, 5, 5. A label counts only when a tab
    // ends it, so "Yes\tNo" shows Yes alone.
    const std::vector<ENTRY_CASE> cases = {
        {"3013", [] { return std::make_unique<CMessageDialog>(3013); }, "Save",
         {"The picture will be saved.", "Do you want to continue?"}, {"OK", "Cancel"}, MESSAGE_ICON_EXCLAMATION},
        {"4023 with whole numbers",
         [] {
             // The values fill the entry's placeholders in order: lower bound, upper bound,
             // closest value.
             const int32_t values[3] = {0, 100, 100};
             return std::make_unique<CMessageDialog>(4023, 3, values);
         },
         "Number",
         {"Value out of range.",
          "The number must be between '0' and '100'. The closest value of '100' will be used instead."},
         {"OK"}, MESSAGE_ICON_INFORMATION},
        {"4024's escaped break", [] { return std::make_unique<CMessageDialog>(4024, "mm\n1\\n5\n5"); }, "mm Number",
         {"Value in mm out of range.",
          "The number must be between '1' and '5'.\nThe closest value of '5 mm' will be used instead."},
         {"OK"}, MESSAGE_ICON_INFORMATION},
        {"three buttons", [] { return std::make_unique<CMessageDialog>(3027); }, "Transformation",
         {"Lens Contains Image Clip.", "The quality of Image Clip may degrade after repeated transformations are given. In order to avoid "
                                      "this, it is recommended to perform the operations in Fast Mode, or use Fetch "
                                      "Image instead. instead."},
         {"Proceed", "Cancel", "Show This Alert Next Time"}, MESSAGE_ICON_EXCLAMATION},
        {"no final tab drops the last label",
         [] { return CMessageDialog::FromText("Title\nOne\nTwo\nYes\tNo", 3000); }, "Title", {"One", "Two"}, {"Yes"},
         MESSAGE_ICON_EXCLAMATION},
        {"one line only", [] { return CMessageDialog::FromText("Alone\nJust this.\nOK\t", 4000); }, "Alone",
         {"Just this."}, {"OK"}, MESSAGE_ICON_INFORMATION},
    };
    for (const ENTRY_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.make());
        EXPECT_EQ(dialog->GetWindowText(), c.title);
        EXPECT_EQ(dialog->GetIconKind(), c.icon);
        const int lineItems[2] = {IDC_MESSAGE_LINE1, IDC_MESSAGE_LINE2};
        for (size_t i = 0; i < 2; ++i) {
            const SHOWN_ITEM shown = item(lineItems[i]);
            // The size of the expected list also says what must be hidden: with one line expected,
            // the second item may exist but must not be visible.
            EXPECT_EQ(shown.visible, i < c.lines.size()) << "line " << i + 1;
            if (i < c.lines.size()) {
                EXPECT_EQ(shown.text, c.lines[i]);
            }
        }
        const int buttons[3] = {IDOK, IDCANCEL, IDC_MESSAGE_THIRD};
        for (size_t i = 0; i < 3; ++i) {
            const SHOWN_ITEM shown = item(buttons[i]);
            // Buttons fill from the first item on, so two labels mean OK and Cancel are shown and
            // the third is hidden.
            EXPECT_EQ(shown.visible, i < c.labels.size()) << "button " << i + 1;
            if (i < c.labels.size()) {
                EXPECT_EQ(shown.text, c.labels[i]);
            }
        }
        // The next open() replaces the object, so its window has to go first.
        dialog->DestroyWindow();
        QApplication::processEvents();
    }
}

TEST_F(MessageDialogs, LinesWrapAtTheMaximumWidthAndButtonsCentre)
{
    // 80 words of 9 characters make 720 characters without a newline, so any further row must come
    // from wrapping.
    const std::string word = "wrapping ";
    std::string longLine;
    for (int i = 0; i < 80; ++i)
        longLine += word;
    open(CMessageDialog::FromText(("T\nshort\n" + longLine + "\nOK\t").c_str(), 4000));
    const CRect shortLine = rectOf(IDC_MESSAGE_LINE1);
    const CRect wrapped = rectOf(IDC_MESSAGE_LINE2);
    // A wrapped line takes the full maximum width, while the short one keeps its own smaller
    // width.
    EXPECT_EQ(wrapped.Width(), dialog->MaximumTextWidth());
    EXPECT_GT(wrapped.Height(), 3 * shortLine.Height()) << "many rows";
    EXPECT_LT(shortLine.Width(), dialog->MaximumTextWidth());

    // The one button sits in the middle, its bottom a margin above the
    // dialog's.
    CRect client, ok;
    dialog->GetClientRect(&client);
    CWnd *button = dialog->GetDlgItem(IDOK);
    CPoint origin;
    // The button's client origin goes to screen coordinates and back into the dialog's, which
    // makes it comparable with the dialog's client size.
    button->ClientToScreen(&origin);
    dialog->ScreenToClient(&origin);
    button->GetClientRect(&ok);
    // One pixel is allowed because halving rounds down: a button 75 wide has its middle at 37, not
    // 37.5.
    EXPECT_LE(std::abs(origin.x + ok.Width() / 2 - client.Width() / 2), 1);
    EXPECT_LT(origin.y + ok.Height(), client.Height());
}

struct CLOSE_CASE {
    const char *name;
    // The string table number, which also decides how many buttons can be clicked.
    UINT entry;
    std::function<void(QWidget *)> answer;
    // DoModal's results count from 1: first button 1, second 2, third 3. Escape gives 2 as well.
    INT_PTR result;
};

// Enter, Escape and the buttons close a modal dialog with their result;
// nothing answers for the hook here, the keys and clicks do.
TEST_F(MessageDialogs, KeysAndButtonsCloseWithTheirResult)
{
    // Keys go where the person's would: to the focused widget.
    auto pressKey = [](Qt::Key key) {
        // The key is captured by value because the returned function runs long after pressKey has
        // returned. If no widget has the focus, the dialog itself gets the key.
        return [key](QWidget *modal) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : modal, key);
        };
    };
    auto clickItem = [](int id) {
        return [id](QWidget *modal) {
            // Maps the Qt widget back to its window object. The cast holds because the only modal
            // window in this test is a CMessageDialog.
            CWnd *window = windowOfWidget(modal);
            QWidget *button = static_cast<CDialog *>(window)->GetDlgItem(id)->Peer()->widget;
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // The last case matters: entry 4023 shows only OK, yet Escape still returns 2, so callers can
    // get a cancel from a dialog without a Cancel button.
    const std::vector<CLOSE_CASE> cases = {
        {"Enter", 3013, pressKey(Qt::Key_Return), 1},
        {"Escape", 3013, pressKey(Qt::Key_Escape), 2},
        {"first button", 3027, clickItem(IDOK), 1},
        {"second button", 3027, clickItem(IDCANCEL), 2},
        {"third button", 3027, clickItem(IDC_MESSAGE_THIRD), 3},
        {"Escape with one button", 4023, pressKey(Qt::Key_Escape), 2},
    };
    for (const CLOSE_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        bool answered = false;
        // DoModal does not return until the dialog closes, so the answer is queued beforehand and
        // fires inside the dialog's own event loop.
        QTimer::singleShot(50, [&]() {
            if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr) {
                answered = true;
                c.answer(modal);
            }
        });
        // A dialog left open fails rather than waits.
        QTimer::singleShot(3000, []() {
            if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr)
                modal->close();
        });
        CMessageDialog message(c.entry);
        EXPECT_EQ(message.DoModal(), c.result);
        // Tells a dialog closed by the key or click from one that returned the expected number
        // without being answered.
        EXPECT_TRUE(answered);
    }
}

TEST_F(MessageDialogs, TheLibrarysMessagesGoThroughTheDialog)
{
    // The host installs itself when constructed and puts the earlier one back when destroyed; the
    // inner block exists to end its life before the last check.
    MESSAGE_HOST *before = currentMessageHost();
    {
        CMessageDialogHost host;
        ASSERT_EQ(currentMessageHost(), &host);
        AfxScriptEnable(true);
        // Answers are used in the order they were queued: cancel for the first dialog, ok for the
        // second.
        AfxScriptAnswer("dialog", "cancel");
        AfxScriptAnswer("dialog", "ok");
        // The host's results count from 0, unlike DoModal's: Cancel is 1 here and 2 there, OK is 0
        // and 1.
        EXPECT_EQ(currentMessageHost()->showMessageDialog(loadString(3013)), 1) << "the second button";
        EXPECT_EQ(currentMessageHost()->showMessageDialog("Alone\nJust this.\nOK\t"), 0);
        std::vector<std::string> shown;
        // The script's log can hold other entries too; rfind with position 0 tests for the prefix
        // only.
        for (const std::string &line : AfxScriptAsked())
            if (line.rfind("message", 0) == 0)
                shown.push_back(line);
        EXPECT_EQ(shown, (std::vector<std::string>{
                             "message 0: Save / The picture will be saved. / Do you want to continue? / OK|Cancel",
                             "message 0: Alone / Just this. / OK"}));
    }
    EXPECT_EQ(currentMessageHost(), before);
}

} // namespace
