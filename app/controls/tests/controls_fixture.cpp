/*
 * Supplies the dialog on which the control tests run, and the set-up and tear-down around each
 * test. Messages from the controls pass through the dialog's map to small handlers that append to
 * notices, where tests read them in order of arrival. Message boxes are answered by the script
 * hook and beeps go to a recorder; both are process-wide, so they are installed before the dialog
 * exists and removed after it is gone. A timer watches for modal windows that nobody answers.
 */
#include "app/controls/tests/controls_fixture.h"

#include <QPointer>

#include "app/controls/slider_bar.h"

namespace controls_test {

namespace {

// Ids 1 and 2 are the standard IDOK and IDCANCEL. The slider and the range are plain static frames
// here, to be taken over by the tests that need them.
const DLG_ITEM_TEMPLATE testItems[] = {
    {WC_EDIT, IDC_FIRST_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 10, 40, 12},
    {WC_EDIT, IDC_SECOND_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 30, 40, 12},
    {UPDOWN_CLASS, IDC_SPIN, "", 0, 52, 30, 10, 12},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 140, 40, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 150, 140, 40, 14},
    {WC_STATIC, IDC_SLIDER, "", SS_BLACKFRAME, 10, 60, 68, 4},
    {WC_EDIT, IDC_SLIDER_BUDDY, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 100, 56, 30, 12},
    {WC_STATIC, IDC_RANGE, "", SS_BLACKFRAME, 10, 90, 67, 4},
    {WC_EDIT, IDC_LOW_BUDDY, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 100, 86, 30, 12},
    {WC_EDIT, IDC_HIGH_BUDDY, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 140, 86, 30, 12},
    {WC_COMBOBOX, IDC_COMBO, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP, 10, 110, 80,
     60},
};

const DLG_TEMPLATE testTemplate = {
    9001, "Controls", WS_POPUP | WS_CAPTION, 0, 0, 220, 170, "Tahoma", 8, testItems,
    sizeof testItems / sizeof testItems[0]};

} // namespace

const DLG_TEMPLATE *controlsTestTemplate() { return &testTemplate; }

BEGIN_MESSAGE_MAP(CONTROLS_DIALOG, CDialog)
    ON_MESSAGE(WM_TYEDIT_TYPED, OnTyped)
    ON_NOTIFY(SLIDER_DRAG_NOTIFY, IDC_SLIDER, OnSliderDrag)
    ON_COMMAND(IDC_SLIDER, OnSliderCommand)
    ON_COMMAND(IDC_RANGE, OnRangeCommand)
    ON_MESSAGE(WM_COLUMNLIST_FIRST_COLUMN, OnColumnListFirstColumn)
    ON_MESSAGE(WM_COLUMNLIST_CELL, OnColumnListCell)
END_MESSAGE_MAP()

LRESULT CONTROLS_DIALOG::OnTyped(WPARAM wParam, LPARAM lParam)
{
    // The fields follow the message: wParam goes to id, lParam to value, and code stays 0 because
    // only WM_NOTIFY has one.
    notices.push_back({WM_TYEDIT_TYPED, UINT(wParam), lParam, 0});
    return 0;
}

void CONTROLS_DIALOG::OnSliderDrag(NMHDR *header, LRESULT *)
{
    // Here the sender's window goes into value and the notification, such as SLIDER_DRAG_NOTIFY,
    // into code.
    notices.push_back({WM_NOTIFY, UINT(header->idFrom), LPARAM(header->hwndFrom), header->code});
}

LRESULT CONTROLS_DIALOG::OnColumnListFirstColumn(WPARAM wParam, LPARAM lParam)
{
    notices.push_back({WM_COLUMNLIST_FIRST_COLUMN, UINT(wParam), lParam, 0});
    return 0;
}

LRESULT CONTROLS_DIALOG::OnColumnListCell(WPARAM wParam, LPARAM lParam)
{
    notices.push_back({WM_COLUMNLIST_CELL, UINT(wParam), lParam, 0});
    return 0;
}

// A command handler gets no arguments, so the id is repeated from its map entry.
void CONTROLS_DIALOG::OnSliderCommand() { notices.push_back({WM_COMMAND, IDC_SLIDER, 0, 0}); }
void CONTROLS_DIALOG::OnRangeCommand() { notices.push_back({WM_COMMAND, IDC_RANGE, 0, 0}); }

// Static because the hook is a plain function without a fixture object. It therefore outlives a
// test and is cleared in SetUp.
std::vector<UINT> ControlsFixture::beeps;

void ControlsFixture::SetUp()
{
    beeps.clear();
    // The former hook is kept so that TearDown can put it back.
    beepBefore = AfxSetBeepHook(&ControlsFixture::recordBeep);
    AfxScriptReset();
    AfxScriptEnable(true);
    ASSERT_TRUE(dialog.CreateIndirect(controlsTestTemplate(), nullptr));
    QWidget *window = widgetOf(&dialog);
    window->show();
    window->activateWindow();
    // Qt gives keyboard focus only within the active window, and the focus checks of the edits
    // depend on it.
    QApplication::setActiveWindow(window);
    process();
    watchForUnansweredModals(&modalWatch);
}

void ControlsFixture::TearDown()
{
    // Leaving the last edit may still check it.
    for (int i = 0; i < 4; ++i)
        AfxScriptAnswer("dialog", "cancel");
    // The hook, its queued answers and the modal watch must still be in place here, since
    // destroying the dialog can raise a message. Resetting afterwards keeps unused answers from
    // the next test.
    dialog.DestroyWindow();
    process();
    AfxScriptReset();
    AfxScriptEnable(false);
    AfxSetBeepHook(beepBefore);
    modalWatch.stop();
}

std::vector<std::string> ControlsFixture::messagesShown() const
{
    std::vector<std::string> shown;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const std::string &line : AfxScriptAsked())
        if (line.rfind("message ", 0) == 0)
            shown.push_back(line);
    return shown;
}

// Presses the middle of the item. The id must exist in the dialog, as the widget is used
// unchecked.
void ControlsFixture::click(UINT id)
{
    QWidget *widget = item(id);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
    process();
}

void ControlsFixture::type(UINT id, const char *keys)
{
    QTest::keyClicks(item(id), QString::fromUtf8(keys));
    process();
}

void watchForUnansweredModals(QTimer *timer)
{
    // A message nobody answered would wait for a person: still up after
    // several ticks it fails the test and is closed (one seen at a single
    // tick is only between its steps).
    timer->setInterval(1000);
    // The count restarts when the modal window changes. QPointer turns null when its window is
    // destroyed, so a new one at the same address isn't taken for the old. A window first seen at
    // one tick counts 1 to 4 on the next four and then fails.
    QObject::connect(timer, &QTimer::timeout, [seen = QPointer<QWidget>(), ticks = 0]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        ticks = modal != nullptr && modal == seen ? ticks + 1 : 0;
        seen = modal;
        if (modal != nullptr && ticks >= 4) {
            ADD_FAILURE() << "a modal dialog waited for an answer";
            // Closing ends the window's nested event loop, so the blocked test can go on to its
            // end.
            modal->close();
            ticks = 0;
        }
    });
    timer->start();
}

} // namespace controls_test
