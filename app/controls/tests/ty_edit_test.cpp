/*
 * Drives whole-number and real edits in a test dialog through keys, clicks and direct calls, and
 * checks what they accept, correct and report. Keys are filtered as they are typed; format and
 * range are checked when the focus leaves, and a failed check shows a message and takes the focus
 * back. Spin buttons, popup-menu buttons and OK give way to that check, so the click that set it
 * off is lost and a second one works. Message boxes are modal, so a test queues the answer with
 * AfxScriptAnswer before the step that raises one and reads the text afterwards with
 * messagesShown.
 */
#include "app/controls/tests/controls_fixture.h"

#include "app/controls/popup_menu_button.h"
#include "app/controls/ty_edit.h"
#include "app/res/resource_ids.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace controls_test {
namespace {

class NumericEdits : public ControlsFixture {
protected:
    // The first edit as an integer edit over the range.
    void makeInt(int32_t minimum, int32_t maximum, BOOL isSigned = FALSE, BOOL thousands = FALSE)
    {
        ASSERT_TRUE(intEdit.SubclassItem(IDC_FIRST_EDIT, &dialog, minimum, maximum, isSigned, thousands));
        click(IDC_FIRST_EDIT);
    }
    // The whole-number edit on the first item, or the real one (with the
    // decimals) on the second, over the range; null when it cannot be
    // subclassed.
    CTYEdit *makeEdit(bool real, int32_t minimum, int32_t maximum, int16_t decimals)
    {
        if (real)
            return floatEdit.SubclassItem(IDC_SECOND_EDIT, &dialog, float(minimum), float(maximum), FALSE, decimals)
                       ? static_cast<CTYEdit *>(&floatEdit)
                       : nullptr;
        return intEdit.SubclassItem(IDC_FIRST_EDIT, &dialog, minimum, maximum, FALSE, FALSE) ? &intEdit : nullptr;
    }
    std::string text(UINT id) { return dialog.GetDlgItem(int(id))->GetWindowText(); }
    bool wholeTextSelected(CEdit &edit)
    {
        int start = -1, end = -1;
        edit.GetSel(start, end);
        return start == 0 && end == int(edit.GetWindowText().size());
    }

    CIntEdit intEdit;
    CFloatEdit floatEdit;
};

TEST_F(NumericEdits, TypingRefusesWhatCannotBeANumberWithABeep)
{
    for (bool real : {false, true}) {
        SCOPED_TRACE(real ? "real" : "whole");
        beeps.clear();
        dialog.notices.clear();
        const UINT id = real ? IDC_SECOND_EDIT : IDC_FIRST_EDIT;
        CTYEdit *edit = makeEdit(real, 0, 1000, 2);
        ASSERT_NE(edit, nullptr);
        click(id);
        type(id, "12a");
        EXPECT_EQ(edit->GetWindowText(), "12");
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
        // One notice to the parent per accepted key, with the value so far.
        ASSERT_EQ(dialog.notices.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(dialog.notices[i].message, WM_TYEDIT_TYPED);
            EXPECT_EQ(dialog.notices[i].id, id);
            EXPECT_EQ(dialog.notices[i].value, i == 0 ? 1 : 12);
        }
    }
}

TEST_F(NumericEdits, SignsAndSeparatorsOnlyWithTheirFlags)
{
    // The range reaches below zero, yet the minus is refused: the flag decides, not the range. The
    // two beeps are for the minus and the comma.
    makeInt(-100, 100, FALSE, FALSE);
    type(IDC_FIRST_EDIT, "-5,");
    EXPECT_EQ(text(IDC_FIRST_EDIT), "5");
    EXPECT_EQ(beeps.size(), 2u);
    intEdit.SetWindowText("");
    // The flags take effect on the live edit from the next key, so it need not be subclassed
    // again.
    intEdit.m_bSigned = 1;
    intEdit.m_bThousands = 1;
    beeps.clear();
    type(IDC_FIRST_EDIT, "-5,");
    EXPECT_EQ(text(IDC_FIRST_EDIT), "-5,");
    EXPECT_TRUE(beeps.empty());
}

// One way of leaving the edit, with the text, message and focus expected afterwards. In the table
// focusKept is true exactly where a message is expected, as a failed check takes the focus back.
struct LEAVE_CASE {
    const char *name;
    int32_t minimum, maximum;
    BOOL isSigned, thousands;
    const char *typed;      // keys typed; after a '|', text pasted
    UINT leaveTo;           // the item clicked next; 0: Escape pressed
    const char *textAfter;
    const char *message;    // the message shown ("" for none)
    bool focusKept;
};

TEST_F(NumericEdits, LeavingAnIntegerEditChecksFormatAndRange)
{
    // A wrong format leaves the text as typed, while a range error writes the nearest bound: 007
    // stays 007, 250 over 1..100 becomes 100. A lone 0 and -0 pass, though a zero in front of
    // other digits does not.
    const LEAVE_CASE cases[] = {
        {"out of range", 1, 100, FALSE, FALSE, "250", IDC_SECOND_EDIT, "100",
         "message 4023: Number / Value out of range. / The number must be between '1' and '100'. The closest value "
         "of '100' will be used instead. / OK",
         true},
        {"Cancel skips the check", 1, 100, FALSE, FALSE, "250", IDCANCEL, "250", "", false},
        // The dialog has ended: a value nothing will use is not checked.
        {"Escape skips the check", 1, 100, FALSE, FALSE, "250", 0, "250", "", false},
        {"leading zeros, unsigned", 0, 1000, FALSE, FALSE, "007", IDC_SECOND_EDIT, "007",
         "message 4105: Illegal Input / This is an unsigned integer input field. / Please enter a positive interger. / "
         "OK",
         true},
        {"leading zeros, signed", -1000, 1000, TRUE, FALSE, "007", IDC_SECOND_EDIT, "007",
         "message 4106: Illegal Input / This is an integer input field. / Please enter an interger. / OK", true},
        {"zero", 0, 10, FALSE, FALSE, "0", IDC_SECOND_EDIT, "0", "", false},
        {"minus zero", -10, 10, TRUE, FALSE, "-0", IDC_SECOND_EDIT, "-0", "", false},
        {"thousands written out", 0, 10000000, FALSE, TRUE, "1234567", IDC_SECOND_EDIT, "1,234,567", "", false},
        {"a separator out of place", 0, 10000000, FALSE, TRUE, "1,2345", IDC_SECOND_EDIT, "1,2345",
         "message 4105: Illegal Input / This is an unsigned integer input field. / Please enter a positive interger. / "
         "OK",
         true},
        {"a pasted sign in an unsigned edit", 1, 100, FALSE, FALSE, "|-5", IDC_SECOND_EDIT, "1",
         "message 4023: Number / Value out of range. / The number must be between '1' and '100'. The closest value "
         "of '1' will be used instead. / OK",
         true},
        {"octal-looking text reads in base 10", -100, 100, TRUE, FALSE, "-010", IDC_SECOND_EDIT, "-010",
         "message 4106: Illegal Input / This is an integer input field. / Please enter an interger. / OK", true},
    };
    for (const LEAVE_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset drops the messages of the case before, so each case can expect its own count
        // of none or one.
        AfxScriptReset();
        AfxScriptEnable(true);
        // Only the first case subclasses; afterwards IsWindow is true and the same edit is kept.
        // Range and flags come from the lines below, so the zeros here do not matter.
        ASSERT_TRUE(intEdit.IsWindow() || intEdit.SubclassItem(IDC_FIRST_EDIT, &dialog, 0, 0, FALSE, FALSE));
        intEdit.SetRange(c.minimum, c.maximum);
        intEdit.m_bSigned = c.isSigned;
        intEdit.m_bThousands = c.thousands;
        intEdit.SetWindowText("");
        click(IDC_FIRST_EDIT);
        ASSERT_EQ(CWnd::GetFocus(), &intEdit);
        // ReplaceSel puts text in past the key filter, which is how a minus gets into an unsigned
        // edit. The -5 then draws the range message with the bound 1, not the format message.
        if (c.typed[0] == '|')
            intEdit.ReplaceSel(c.typed + 1);
        else
            type(IDC_FIRST_EDIT, c.typed);
        AfxScriptAnswer("dialog", "ok");
        if (c.leaveTo == 0) {
            QTest::keyClick(item(IDC_FIRST_EDIT), Qt::Key_Escape);
            process();
        } else {
            click(c.leaveTo);
        }
        EXPECT_EQ(text(IDC_FIRST_EDIT), c.textAfter);
        const std::vector<std::string> shown = messagesShown();
        if (c.message[0] == '\0') {
            // The streamed shown.front() runs only when the expectation fails, and then the list
            // has an element. Outside such a statement it would read from an empty vector.
            EXPECT_TRUE(shown.empty()) << shown.front();
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.message);
        }
        if (c.focusKept) {
            EXPECT_EQ(CWnd::GetFocus(), &intEdit);
            EXPECT_TRUE(wholeTextSelected(intEdit));
        } else if (c.leaveTo == IDC_SECOND_EDIT) {
            EXPECT_EQ(CWnd::GetFocus(), dialog.GetDlgItem(IDC_SECOND_EDIT));
        }
        // The dialog may have hidden itself on Cancel.
        widgetOf(&dialog)->show();
        // The next case needs a visible, active window, or its click could not bring the focus to
        // the edit.
        QApplication::setActiveWindow(widgetOf(&dialog));
        process();
    }
}

// A modal dialog closed by Escape with a value out of range in its
// focused edit: the window's going takes the focus, and nothing of the
// ended dialog is checked or said.
class ESCAPED_DIALOG : public CDialog {
public:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        edit.SubclassItem(IDC_FIRST_EDIT, this, 1, 100, FALSE, FALSE);
        edit.SetWindowText("250");
        GotoDlgCtrl(&edit);
        // DoModal does not return until the dialog ends, so the key has to come from a timer that
        // fires inside its event loop.
        QTimer::singleShot(50, [this]() {
            QWidget *field = edit.Peer()->widget;
            QApplication::setActiveWindow(field->window());
            field->setFocus();
            // Kept for the test to look at after DoModal: had the edit not held the focus, no
            // leave check could come up and the silence would prove nothing.
            focused = QApplication::focusWidget() == field;
            QTest::keyClick(field, Qt::Key_Escape);
        });
        // FALSE tells the dialog that the focus has been set here, so it does not move it to the
        // first control.
        return FALSE;
    }
    CIntEdit edit;
    bool focused = false;
};

TEST_F(NumericEdits, AModalDialogEndedByEscapeChecksNothing)
{
    // A dialog left open fails rather than waits.
    QTimer::singleShot(3000, []() {
        // The lambda captures nothing, since the timer can still fire after this test has
        // returned; with no modal window open it then does nothing.
        if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr)
            modal->close();
    });
    ESCAPED_DIALOG escaped;
    ASSERT_TRUE(escaped.InitModalIndirect(controlsTestTemplate(), &dialog));
    EXPECT_EQ(escaped.DoModal(), IDCANCEL);
    EXPECT_TRUE(escaped.focused);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const std::vector<std::string> shown = messagesShown();
    EXPECT_TRUE(shown.empty()) << shown.front();
}

// A click on OK that makes the edit correct itself is lost with the
// focus the edit takes back: the dialog stays open with the bound in the
// field, and the next click on OK ends it.
TEST_F(NumericEdits, AClickOnOKThatTheEditCorrectsEndsNothing)
{
    for (bool real : {false, true}) {
        SCOPED_TRACE(real ? "real" : "whole");
        AfxScriptReset();
        AfxScriptEnable(true);
        QWidget *window = widgetOf(&dialog);
        // The first pass ends with OK hiding the dialog, so it is shown and activated again for
        // the real edit.
        window->show();
        QApplication::setActiveWindow(window);
        const UINT id = real ? IDC_SECOND_EDIT : IDC_FIRST_EDIT;
        CTYEdit *edit = makeEdit(real, 1, 100, 0);
        ASSERT_NE(edit, nullptr);
        click(id);
        type(id, "250");
        AfxScriptAnswer("dialog", "ok");
        // Pressing OK takes the focus from the edit, whose check finds 250 outside 1..100, writes
        // 100 and takes the focus back, so the click never completes.
        click(IDOK);
        ASSERT_EQ(messagesShown().size(), 1u);
        EXPECT_EQ(messagesShown()[0].substr(0, 12), "message 4023");
        EXPECT_EQ(edit->GetWindowText(), "100");
        EXPECT_TRUE(window->isVisible()) << "the click ended the dialog";
        EXPECT_EQ(CWnd::GetFocus(), edit);

        click(IDOK);
        EXPECT_EQ(messagesShown().size(), 1u);
        EXPECT_FALSE(window->isVisible()) << "the value now holds: OK ends the dialog";
    }
}

TEST_F(NumericEdits, SilentClampOfAnEmptyText)
{
    struct CASE {
        int32_t minimum, maximum;
        const char *text;
        int32_t value;
        bool corrected;
        const char *textAfter;
    };
    // An empty text reads as 0 and is then clamped: over 5..10 it becomes 5, over -10..-5 it
    // becomes -5. Over -10..10 the value stays 0, but the text changes from nothing to 0 and
    // counts as corrected. With the bounds reversed, 10..4, the result is 4, the maximum.
    const CASE cases[] = {
        {-10, 10, "", 0, true, "0"},   {5, 10, "", 5, true, "5"},     {-10, -5, "", -5, true, "-5"},
        {1, 100, "250", 100, true, "100"}, {1, 100, "50", 50, false, "50"}, {10, 4, "7", 4, true, "4"},
    };
    // Signed, as one case writes -5 into the edit. The edit's own 0..0 plays no part, since each
    // call below brings its bounds.
    makeInt(0, 0, TRUE);
    for (const CASE &c : cases) {
        intEdit.SetWindowText(c.text);
        int32_t value = 12345;
        EXPECT_EQ(intEdit.GetCheckedValue(c.minimum, c.maximum, &value, TRUE, nullptr) != FALSE, c.corrected)
            << c.minimum << ".." << c.maximum << " '" << c.text << "'";
        EXPECT_EQ(value, c.value) << c.minimum << ".." << c.maximum << " '" << c.text << "'";
        EXPECT_EQ(intEdit.GetWindowText(), c.textAfter) << c.minimum << ".." << c.maximum << " '" << c.text << "'";
    }
    EXPECT_TRUE(messagesShown().empty());
}

TEST_F(NumericEdits, RangeTiesGoToTheMaximum)
{
    makeInt(0, 0, TRUE);
    intEdit.SetWindowText("7");
    AfxScriptAnswer("dialog", "ok");
    int32_t value = 0;
    // 7 is below the minimum 10 and above the maximum 4, 3 away from each, and the maximum wins.
    // TRUE means that the text was corrected, here after a message.
    EXPECT_TRUE(intEdit.CheckRange(10, 4, &value, TRUE, nullptr));
    EXPECT_EQ(value, 4);
    EXPECT_EQ(intEdit.GetWindowText(), "4");
    ASSERT_EQ(messagesShown().size(), 1u);
}

TEST_F(NumericEdits, RealEditToleranceOnLeavingButNotInTheSilentClamp)
{
    ASSERT_TRUE(floatEdit.SubclassItem(IDC_FIRST_EDIT, &dialog, 0.0f, 1.0f, FALSE, 2));
    click(IDC_FIRST_EDIT);
    // 0.000009 above the maximum is let through on leaving, and the text stays as typed even with
    // more than the 2 decimals given. GetCheckedValue has no such tolerance: it returns TRUE,
    // gives 1.0 and rewrites the text as 1.00.
    type(IDC_FIRST_EDIT, "1.000009");
    AfxScriptAnswer("dialog", "ok");
    click(IDC_SECOND_EDIT);
    EXPECT_TRUE(messagesShown().empty());
    EXPECT_EQ(floatEdit.GetWindowText(), "1.000009");
    float value = 0;
    EXPECT_TRUE(floatEdit.GetCheckedValue(0.0f, 1.0f, &value, 2, TRUE));
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(floatEdit.GetWindowText(), "1.00");

    // Well outside: the range message with the precision's decimals.
    floatEdit.SetWindowText("");
    click(IDC_FIRST_EDIT);
    type(IDC_FIRST_EDIT, "1.5");
    AfxScriptAnswer("dialog", "ok");
    click(IDC_SECOND_EDIT);
    ASSERT_EQ(messagesShown().size(), 1u);
    EXPECT_EQ(messagesShown()[0], "message 4023: Number / Value out of range. / The number must be between '0.00' and "
                                  "'1.00'. The closest value of '1.00' will be used instead. / OK");
    EXPECT_EQ(floatEdit.GetWindowText(), "1.00");
}

// A corrected text passes the next check: a bound that its decimals cannot
// show is written rounded inwards.
TEST_F(NumericEdits, ACorrectedRealPassesTheNextCheck)
{
    ASSERT_TRUE(floatEdit.SubclassItem(IDC_FIRST_EDIT, &dialog, 0.0f, 1.0f, FALSE, 2));
    struct CASE {
        float minimum, maximum;
        int16_t precision;
        const char *text, *textAfter;
    };
    // Rounding to the nearest would step outside the range: 30001 / 72 = 416.6806 would become
    // 416.681, above the maximum, so 416.680 is written. 1 / 12 = 0.0833 would become 0.08, below
    // the minimum, so 0.09 is written.
    const CASE cases[] = {
        {1.0f / 72, 30001.0f / 72, 3, "500", "416.680"},  // inches at 72 per inch
        {1.0f / 12, 30001.0f / 12, 2, "0", "0.09"},       // picas
        {1.0f, 30001.0f, 0, "40000", "30001"},
        {0.0f, 1.0f, 2, "1.5", "1.00"},
    };
    for (const CASE &c : cases) {
        for (bool silent : {false, true}) {
            AfxScriptReset();
            AfxScriptEnable(true);
            floatEdit.SetWindowText(c.text);
            float value = 0;
            if (silent) {
                EXPECT_TRUE(floatEdit.GetCheckedValue(c.minimum, c.maximum, &value, c.precision, TRUE)) << c.text;
            } else {
                AfxScriptAnswer("dialog", "ok");
                EXPECT_TRUE(floatEdit.CheckRange(c.minimum, c.maximum, &value, c.precision, TRUE)) << c.text;
            }
            EXPECT_EQ(floatEdit.GetWindowText(), c.textAfter) << c.text << " silent " << silent;
            // FALSE on this second call: the text just written needs no further correction, and
            // the message count below stays where the first call left it.
            EXPECT_FALSE(floatEdit.CheckRange(c.minimum, c.maximum, &value, c.precision, TRUE)) << c.text;
            EXPECT_EQ(messagesShown().size(), silent ? 0u : 1u) << c.text;
        }
    }
}

TEST_F(NumericEdits, RealTextCheckRestoresThePreviousValue)
{
    ASSERT_TRUE(floatEdit.SubclassItem(IDC_FIRST_EDIT, &dialog, 0.0f, 10.0f, FALSE, 2));
    struct CASE {
        const char *text;
        BOOL isSigned;
        const char *textAfter;
        float value;
        const char *message;  // its id, "" for none
    };
    // Each row starts from 3.5 as the previous value. 1.255 is replaced without a message; 1a and
    // an unsigned -1 bring 3.50 back with one. Once the sign is allowed, -1 is a number and goes
    // on to the range check, which writes 0.00. An empty text stays empty and reads as 0.
    const CASE cases[] = {
        {"1.25", FALSE, "1.25", 1.25f, ""},
        {"1.255", FALSE, "3.50", 3.5f, ""},            // too many decimals: the previous value back
        {"1a", FALSE, "3.50", 3.5f, "message 4107"},   // not a number
        {"-1", FALSE, "3.50", 3.5f, "message 4107"},   // no sign in an unsigned edit
        {"-1", TRUE, "0.00", 0.0f, "message 4023"},    // signed: out of range, the minimum
        {"12", TRUE, "10.00", 10.0f, "message 4023"},
        {"", FALSE, "", 0.0f, ""},
    };
    for (const CASE &c : cases) {
        AfxScriptReset();
        AfxScriptEnable(true);
        floatEdit.m_bSigned = c.isSigned;
        floatEdit.SetWindowText(c.text);
        float value = 3.5f;
        AfxScriptAnswer("dialog", "ok");
        floatEdit.CheckAndFormat(0.0f, 10.0f, &value, 2);
        EXPECT_EQ(floatEdit.GetWindowText(), c.textAfter) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        const std::vector<std::string> shown = messagesShown();
        EXPECT_EQ(shown.empty() ? std::string() : shown[0].substr(0, 12), c.message) << c.text;
    }

    // Lengths in a fractional unit read as pixels at the resolution.
    floatEdit.SetWindowText("1.5");
    // With unit 1 the text is multiplied by the resolution, 1.5 * 100 = 150; with unit 0 it is
    // taken as it stands and the resolution has no effect.
    EXPECT_FLOAT_EQ(floatEdit.GetValueInPixels(1, 100.0f), 150.0f);
    EXPECT_FLOAT_EQ(floatEdit.GetValueInPixels(0, 100.0f), 1.5f);
    floatEdit.SetValueInUnit(2.0f / 3.0f, 1, 1);
    EXPECT_EQ(floatEdit.GetWindowText(), "0.667");
    floatEdit.SetValueInUnit(12.6f, 0, -1);
    EXPECT_EQ(floatEdit.GetWindowText(), "13");
    floatEdit.SetValue(12.75f, "%.1f", FALSE);
    EXPECT_EQ(floatEdit.GetWindowText(), "12.8");
    // TRUE goes with an integer format: the value is cut to 12 before it is printed, where the
    // %.1f above rounds 12.75 to 12.8.
    floatEdit.SetValue(12.75f, "%d px", TRUE);
    EXPECT_EQ(floatEdit.GetWindowText(), "12 px");
}

TEST_F(NumericEdits, ASpinClickWaitsForTheFocusedEditsCheck)
{
    makeInt(1, 100);
    CEditSpinButton spin;
    ASSERT_TRUE(spin.SubclassItem(IDC_SPIN, &dialog));
    spin.m_nBuddyId = IDC_SECOND_EDIT;
    spin.SetRange32(0, 10);
    spin.SetPos(5);
    type(IDC_FIRST_EDIT, "250");
    AfxScriptAnswer("dialog", "ok");
    QWidget *arrows = widgetOf(&spin);
    // The point near the top edge hits the up arrow, so a step that got through would show as 6.
    QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier, QPoint(arrows->width() / 2, 2));
    process();
    ASSERT_EQ(messagesShown().size(), 1u);
    EXPECT_EQ(messagesShown()[0].substr(0, 12), "message 4023");
    EXPECT_EQ(spin.GetPos(), 5);
    EXPECT_EQ(intEdit.GetWindowText(), "100");

    // With the value mended, the click steps.
    QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier, QPoint(arrows->width() / 2, 2));
    process();
    EXPECT_EQ(messagesShown().size(), 1u);
    EXPECT_EQ(spin.GetPos(), 6);
}


// Hears what a popup-menu button tells its target.
class MenuTarget : public CWnd {
public:
    // Both messages are recorded and answered with 0; the rest go on to CWnd. The wParam of
    // WM_INITMENUPOPUP is used as a CMenu pointer and lParam is kept as the sender's id, which is
    // what CPopupMenuButton passes and differs from the plain Windows message.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITMENUPOPUP) {
            initFrom.push_back(UINT(lParam));
            // The target brings the items up to date before the popup shows.
            reinterpret_cast<CMenu *>(wParam)->EnableMenuItem(ID_COLOR_MODEL_WEB, MF_GRAYED);
            return 0;
        }
        if (message == WM_COMMAND) {
            commands.push_back(UINT(LOWORD(wParam)));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> initFrom, commands;
};

TEST_F(NumericEdits, APopupMenuButtonWaitsForTheFocusedEditsCheckThenSendsTheChoice)
{
    makeInt(1, 100);
    CPopupMenuButton button;
    ASSERT_TRUE(button.SubclassDlgItem(2, &dialog));
    ASSERT_TRUE(button.SetMenu(IDR_COLOR_MODEL_MENU));
    MenuTarget target;
    button.SetTarget(&target);
    button.CheckItem(ID_COLOR_MODEL_HSB, TRUE);
    button.EnableItem(ID_COLOR_MODEL_GRAY, FALSE);
    // The items sit in the first submenu of the loaded menu, and CheckItem and EnableItem reach
    // them there by command id.
    CMenu *popup = button.GetMenu()->GetSubMenu(0);
    EXPECT_EQ(popup->GetMenuState(ID_COLOR_MODEL_HSB, MF_BYCOMMAND), UINT(MF_CHECKED));
    EXPECT_EQ(popup->GetMenuState(ID_COLOR_MODEL_GRAY, MF_BYCOMMAND), UINT(MF_GRAYED));

    type(IDC_FIRST_EDIT, "250");
    AfxScriptAnswer("dialog", "ok");
    // Both answers are queued before the first press, which uses up only the one for the message.
    // The popup answer waits for the second press, since the menu does not open on the first.
    AfxScriptAnswer("popup", "33775");
    QWidget *face = widgetOf(&button);
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    process();
    ASSERT_EQ(messagesShown().size(), 1u);
    EXPECT_TRUE(target.initFrom.empty()) << "the menu stayed closed";
    EXPECT_TRUE(target.commands.empty());

    // With the value mended the press drops the menu: the target hears it
    // first (with the button's id) and then gets the choice; the button's
    // own click (Cancel here) never runs.
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    process();
    EXPECT_EQ(target.initFrom, std::vector<UINT>{2});
    EXPECT_EQ(target.commands, std::vector<UINT>{ID_COLOR_MODEL_RGB});
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_FALSE(button.GetState() & BST_PUSHED);

    // What the target greyed cannot be chosen.
    AfxScriptAnswer("popup", "33818");
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    process();
    // Still just the earlier choice: the target greys the item while handling WM_INITMENUPOPUP,
    // before the popup takes its answer.
    EXPECT_EQ(target.commands, std::vector<UINT>{ID_COLOR_MODEL_RGB});
}

} // namespace
} // namespace controls_test
