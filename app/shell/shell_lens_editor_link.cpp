#include "app/shell/shell_lens_editor_link.h"

#include "app/afx/afx_wnd.h"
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

void SHELL_LENS_EDITOR_LINK::install(SESSION *session)
{
    LensEditor()->SetShell(this);
    if (session != nullptr)
        session->setChangeReceiver(SESSION::LENS_EDITOR, LensEditor());
}

void SHELL_LENS_EDITOR_LINK::uninstall(SESSION *session)
{
    if (LensEditor()->GetShell() == this)
        LensEditor()->SetShell(nullptr);
    if (session != nullptr)
        session->setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
}
