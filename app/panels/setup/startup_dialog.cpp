/*
 * Creates a hidden, centred start-up window and counts how many of its objects exist. Open puts
 * the object on the heap; once the window stands, PostNcDestroy deletes it, so the caller must
 * not.
 */
#include "app/panels/setup/startup_dialog.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"

namespace {

int liveStartupDialogs = 0;

} // namespace

CStartupDialog::CStartupDialog(CWnd *pParent) : CDialog(IDD_STARTUP_SECOND, pParent) { ++liveStartupDialogs; }

CStartupDialog::~CStartupDialog() { --liveStartupDialogs; }

int CStartupDialog::LiveCount() { return liveStartupDialogs; }

BOOL CStartupDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CSize screen = AfxGetMaximizedSize();
    const CRect place = AfxGetPlacement(this);
    // A 400 by 300 dialog on a 1024 by 768 screen lands at (312, 234).
    const int x = (screen.cx - place.Width()) / 2, y = (screen.cy - place.Height()) / 2;
    MoveWindow({x, y, x + place.Width(), y + place.Height()});
    return TRUE;
}

void CStartupDialog::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    delete this;
}

CStartupDialog *CStartupDialog::Open()
{
    auto *dialog = new CStartupDialog;
    if (!dialog->Create(IDD_STARTUP, nullptr)) {
        delete dialog;
        return nullptr;
    }
    dialog->ShowWindow(SW_HIDE);
    return dialog;
}
