/*
 * Keeps a property sheet at a remembered place on the screen and shares its keys with the picture
 * view. On opening, OnInitDialog has LoadPosition read and check the stored place, then moves the
 * window there; OnClose stores the place and hides the window. PreTranslateKey finds the active
 * view through the main window and offers it the key before the sheet's own handling. Without an
 * application object nothing is read or stored.
 */
#include "app/controls/arts_sheet.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"

namespace {

constexpr const char *SHEET_SECTION = "ArtsSheet";

bool isSheetNavigationKey(UINT key)
{
    switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_ESCAPE:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        return true;
    default:
        return false;
    }
}

// The range test works because the four arrow codes are consecutive: left, up, right, down.
bool isArrowKey(UINT key) { return key >= VK_LEFT && key <= VK_DOWN; }

} // namespace

IMPLEMENT_DYNCREATE(CArtsSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CArtsSheet, CPropertySheet)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CArtsSheet::CArtsSheet() = default;

BOOL CArtsSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    LoadPosition();
    CRect window;
    GetWindowRect(&window);
    MoveWindow({m_nPositionX, m_nPositionY, m_nPositionX + window.Width(), m_nPositionY + window.Height()});
    return result;
}

void CArtsSheet::LoadPosition()
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const CSize maximized = AfxGetMaximizedSize();
    // The centred place is the default for each coordinate by itself, so a profile holding just
    // one value still gives a full position.
    const SHEET_POSITION centred = defaultSheetPosition(maximized, client.Size());
    const SHEET_POSITION stored{app->GetProfileInt(SHEET_SECTION, "PositionX", centred.x),
                                app->GetProfileInt(SHEET_SECTION, "PositionY", centred.y)};
    const SHEET_POSITION checked = checkedSheetPosition(stored, maximized, client.Size());
    m_nPositionX = checked.x;
    m_nPositionY = checked.y;
}

void CArtsSheet::SavePosition()
{
    const CRect place = AfxGetPlacement(this);
    m_nPositionX = place.left;
    m_nPositionY = place.top;
    if (CWinApp *app = AfxGetApp(); app != nullptr) {
        app->WriteProfileInt(SHEET_SECTION, "PositionX", m_nPositionX);
        app->WriteProfileInt(SHEET_SECTION, "PositionY", m_nPositionY);
    }
}

void CArtsSheet::OnClose()
{
    // The base class's close is not called, so the window lives on hidden and can be shown again.
    SavePosition();
    ShowWindow(SW_HIDE);
}

CView *CArtsSheet::ActiveView()
{
    CWinApp *app = AfxGetApp();
    CWnd *main = app != nullptr ? app->m_pMainWnd : nullptr;
    // The cast below relies on this check; a main window of another kind means no view.
    if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return nullptr;
    CFrameWnd *frame = static_cast<CFrameWnd *>(main)->GetActiveFrame();
    return frame != nullptr ? frame->GetActiveView() : nullptr;
}

BOOL CArtsSheet::PreTranslateKey(UINT key, UINT modifiers)
{
    CView *view = ActiveView();
    auto *target = dynamic_cast<ARTS_SHEET_KEY_TARGET *>(view);
    if (isSheetNavigationKey(key)) {
        if (view == nullptr)
            return FALSE;
        // The result is not used: with a view present, a navigation key counts as handled even if
        // the view has no key routine.
        if (target != nullptr)
            target->HandleReturnOrEscape(key);
        if (isArrowKey(key))
            view->PostMessage(WM_KEYDOWN, key, 1);
        if (key == VK_CONTROL)
            if (CWinApp *app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr)
                app->m_pMainWnd->SetFocus();
        return TRUE;
    }
    // Other keys are shown to the view as well, yet the sheet still handles them itself.
    if (target != nullptr)
        target->HandleReturnOrEscape(key);
    return CPropertySheet::PreTranslateKey(key, modifiers);
}
