// What the lens dialogs' tests share: a session over a fresh folder with
// pictures made in its picture folder, the modal steps of the panels'
// tests (the steps run once a dialog shows, input goes to its real
// widgets), mouse input in a window's client coordinates and what a window
// shows.
#pragma once

#include "app/panels/tests/modal_steps.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "kernels/otype.h"

#include <QImage>

#include <memory>
#include <string>

class PICTURE;

namespace lens_dialogs_test {

using panels_test::click;
using panels_test::itemOf;
using panels_test::messagesSaying;
using panels_test::process;
using panels_test::retype;
using panels_test::whenShown;

inline std::string textOf(const CWnd *dialog, UINT id) { return dialog->GetDlgItemText(int(id)); }
inline bool isEnabled(const CWnd *dialog, UINT id) { return itemOf(dialog, id)->isEnabled(); }
inline bool isShown(const CWnd *dialog, UINT id) { return !itemOf(dialog, id)->isHidden(); }
inline bool isChecked(const CWnd *dialog, UINT id) { return dialog->IsDlgButtonChecked(int(id)) == BST_CHECKED; }

// A left-button press, move (button held) or release in the window's
// client coordinates.
void mouseOn(const CWnd *window, QEvent::Type type, CPoint at);
// A drag from one point to the other through the points between.
void drag(const CWnd *window, CPoint from, std::initializer_list<CPoint> through);
// What the window shows now.
QImage shownBy(const CWnd *window);

class LensDialogFixture : public SessionFoldersTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A committed picture of the size and one colour in the session's
    // picture folder under the name (open once, for the caller).
    PICTURE *makePicture(const char *name, uint32_t width, uint32_t height, uint8_t red, uint8_t green,
                         uint8_t blue);

    std::unique_ptr<SESSION> session;
    panels_test::MODAL_WATCHDOG watchdog;
};

// Once the dialog under test shows: the windows it opens are answered
// unseen by the hook unless a test asks for them.
inline void takeWindowAnswer()
{
    std::string unused;
    AfxScriptTakeAnswer("window", &unused);
}

} // namespace lens_dialogs_test
