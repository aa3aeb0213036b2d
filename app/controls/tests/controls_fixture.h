// A modeless dialog of the controls under test, shown offscreen and
// active, whose messages are answered by the stand-in's scripted hook and
// whose beeps and notifications are recorded.
#pragma once

#include "app/afx/afx_beep.h"
#include "app/afx/afx_dlg.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/controls/column_list.h"
#include "app/controls/ty_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace controls_test {

// Fails the running test and closes a modal window left waiting, checked
// every second by the given timer.
void watchForUnansweredModals(QTimer *timer);

enum : UINT {
    IDC_FIRST_EDIT = 1001,
    IDC_SECOND_EDIT = 1002,
    IDC_SPIN = 1003,
    IDC_SLIDER = 1010,
    IDC_SLIDER_BUDDY = 1011,
    IDC_RANGE = 1020,
    IDC_LOW_BUDDY = 1021,
    IDC_HIGH_BUDDY = 1022,
    IDC_COMBO = 1030,
};

// Two edits, a spin button beside the second, OK and Cancel, a slider's
// placeholder with its buddy, a range slider's with two, and a combo.
const DLG_TEMPLATE *controlsTestTemplate();

// The dialog records what its controls tell it.
class CONTROLS_DIALOG : public CDialog {
public:
    struct NOTICE {
        UINT message;
        UINT id;
        LPARAM value;
        UINT code;
    };
    std::vector<NOTICE> notices;

protected:
    LRESULT OnTyped(WPARAM wParam, LPARAM lParam);
    void OnSliderDrag(NMHDR *header, LRESULT *result);
    void OnSliderCommand();
    void OnRangeCommand();
    LRESULT OnColumnListFirstColumn(WPARAM wParam, LPARAM lParam);
    LRESULT OnColumnListCell(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QWidget *widgetOf(CWnd *window) { return window->Peer()->widget; }
    QWidget *item(UINT id) { return widgetOf(dialog.GetDlgItem(int(id))); }
    void process() { QApplication::processEvents(); }
    // The lines the hook logged for the message dialogs shown.
    std::vector<std::string> messagesShown() const;
    // Clicks the item (giving it the focus as a click does).
    void click(UINT id);
    void type(UINT id, const char *keys);

    CONTROLS_DIALOG dialog;
    static std::vector<UINT> beeps;
    static void recordBeep(UINT type) { beeps.push_back(type); }
    AFX_BEEP_HOOK beepBefore = nullptr;
    QTimer modalWatch;
};

} // namespace controls_test
