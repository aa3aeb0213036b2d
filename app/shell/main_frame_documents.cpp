// Window > Documents: the popup rewritten from the frame's lists each time
// it opens, its entries activating their documents and its last item
// running the Windows dialog.
#include "app/shell/main_frame.h"

#include "app/afx/afx_menu.h"
#include "app/shell/documents_menu.h"
#include "app/shell/windows_dialog.h"
#include "resources/string_table.h"

namespace {

// Finds the Documents popup by its text, has it rewritten before it shows, and turns a chosen
// command into a document whose first view's frame is activated. The entries live in m_documents,
// so most handlers pass the request there and keep only the full-screen state in step. OnDocuments
// handles both kinds of item: entries go straight to ActivateDocument, the Windows item goes
// through RunWindowsDialog first.
constexpr int32_t WINDOW_MENU_TEXT = 5305, DOCUMENTS_MENU_TEXT = 5321;

// A null menu gives null, so DocumentsPopup can nest two searches without a test between them. The
// text must match exactly, any ampersand included.
CMenu *popupNamed(CMenu *menu, const char *text)
{
    if (menu == nullptr)
        return nullptr;
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
        if (CMenu *popup = menu->GetSubMenu(int(i));
            popup != nullptr && menu->GetMenuString(i, MF_BYPOSITION) == text)
            return popup;
    return nullptr;
}

} // namespace

CMenu *CMainFrame::DocumentsPopup() const
{
    return popupNamed(popupNamed(GetMenu(), loadString(WINDOW_MENU_TEXT)), loadString(DOCUMENTS_MENU_TEXT));
}

void CMainFrame::RemoveDocumentEntries(const std::string &name)
{
    // Full-screen mode ends whichever document it shows; NoteDocumentClosing compares names first.
    if (m_bFullScreen)
        ToggleFullScreen();
    m_documents->RemoveDocumentEntries(name);
}

void CMainFrame::NoteDocumentClosing(const std::string &name)
{
    if (m_bFullScreen && m_pFullScreenChild != nullptr && CWnd::IsLiveObject(m_pFullScreenChild) &&
        CDocumentsMenu::NameOf(m_pFullScreenChild->GetActiveDocument()) == name)
        ToggleFullScreen();
    PostMessage(WM_FORGET_CLOSED_DOCUMENTS);
}

LRESULT CMainFrame::OnForgetClosedDocuments(WPARAM, LPARAM)
{
    m_documents->ForgetClosedDocuments();
    return 0;
}

void CMainFrame::UpdateDocumentEntryName(CDocument *pDoc, const std::string &name)
{
    m_documents->UpdateDocumentEntryName(pDoc, name);
}

void CMainFrame::OnUpdateDocuments(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(TRUE);
    // m_pMenu is null when the update is not for a menu item, and then there is no popup to
    // rewrite.
    if (pCmdUI->m_pMenu == nullptr || AfxGetApp() == nullptr)
        return;
    m_documents->UpdatePopup(pCmdUI->m_pMenu, ActiveDocument());
}

void CMainFrame::ActivateDocument(CDocument *pDoc)
{
    if (pDoc == nullptr || pDoc->Views().empty())
        return;
    if (CFrameWnd *frame = pDoc->Views().front()->GetParentFrame(); frame != nullptr)
        MDIActivate(frame);
}

BOOL CMainFrame::RunWindowsDialog(CMenu *pPopup, int *pNumber, std::string *pName)
{
    // Closed documents go first, so the dialog is not given their records.
    m_documents->ForgetClosedDocuments();
    CWindowsDialog dialog(pPopup, int(pPopup->GetMenuItemCount()), m_documents->OpenRecords(), this);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *pNumber = dialog.m_nChosenNumber;
    *pName = dialog.m_strChosen;
    return TRUE;
}

void CMainFrame::OnDocuments(UINT nID)
{
    CMenu *popup = DocumentsPopup();
    if (popup == nullptr)
        return;
    if (m_documents->IsWindowsItem(nID, popup)) {
        int number = -1;
        std::string name;
        if (RunWindowsDialog(popup, &number, &name))
            ActivateDocument(m_documents->DocumentOfRecord(number, name));
        return;
    }
    // A lookup that gives null is harmless here, since ActivateDocument ignores it.
    ActivateDocument(m_documents->DocumentOfCommand(nID, popup));
}
