/*
 * Answers the lens editor's questions about the main frame by walking from the application's main
 * window to its active frame and that frame's view. A null or a window of another class at any
 * step ends the walk, and the answer is false. install and uninstall are a pair around the
 * editor's use of this object as its shell and the session's use of the editor as change receiver.
 */
#include "app/shell/shell_lens_editor_link.h"

#include "app/afx/afx_wnd.h"
#include "app/docview/tessaly_view.h"
#include "editor/session.h"

bool SHELL_LENS_EDITOR_LINK::isActiveFrameVisible()
{
    auto *frame = m_app != nullptr ? dynamic_cast<CFrameWnd *>(m_app->m_pMainWnd) : nullptr;
    CFrameWnd *active = frame != nullptr ? frame->GetActiveFrame() : nullptr;
    return active != nullptr && active->IsWindowVisible();
}

bool SHELL_LENS_EDITOR_LINK::isMainWindowVisible()
{
    return m_app != nullptr && m_app->m_pMainWnd != nullptr && m_app->m_pMainWnd->IsWindowVisible();
}

bool SHELL_LENS_EDITOR_LINK::showInActiveView(const BBOX &box)
{
    auto *frame = m_app != nullptr ? dynamic_cast<CFrameWnd *>(m_app->m_pMainWnd) : nullptr;
    CFrameWnd *active = frame != nullptr ? frame->GetActiveFrame() : nullptr;
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    if (view == nullptr)
        return false;
    view->ScrollToBox(box.top, box.left, box.right, box.bottom);
    return true;
}

void SHELL_LENS_EDITOR_LINK::install(SESSION *session)
{
    LensEditor()->SetShell(this);
    if (session != nullptr)
        session->setChangeReceiver(SESSION::LENS_EDITOR, LensEditor());
}

void SHELL_LENS_EDITOR_LINK::uninstall(SESSION *session)
{
    // Another shell may have been set since install; that one is left in place.
    if (LensEditor()->GetShell() == this)
        LensEditor()->SetShell(nullptr);
    if (session != nullptr)
        session->setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
}
