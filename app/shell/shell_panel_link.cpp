/*
 * Answers the floating panels from the application and the session, looking up the frame, view,
 * document or session anew on each call. Where a link in that chain is missing, the answer is
 * null, a default value or no action, so callers need no checks of their own before asking.
 */
#include "app/shell/shell_panel_link.h"

#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"

CWnd *SHELL_PANEL_LINK::ActiveView()
{
    CMainFrame *frame = m_app != nullptr ? m_app->MainFrame() : nullptr;
    CFrameWnd *active = frame != nullptr ? frame->GetActiveFrame() : nullptr;
    // With no document window open, GetActiveFrame answers the main frame itself; that counts as
    // having no view.
    return active != nullptr && active != frame ? active->GetActiveView() : nullptr;
}

// The picture view has no key gate of its own yet: the keys a panel
// passes on go nowhere further.
void SHELL_PANEL_LINK::HandleReturnOrEscape(CWnd *, UINT) {}

CWnd *SHELL_PANEL_LINK::MainFrame() { return m_app != nullptr ? m_app->m_pMainWnd : nullptr; }

float SHELL_PANEL_LINK::ViewResolution(CWnd *pView)
{
    auto *view = dynamic_cast<CView *>(pView);
    auto *document = view != nullptr ? dynamic_cast<CTessalyDoc *>(view->GetDocument()) : nullptr;
    PICTURE *picture = document != nullptr ? document->viewPicture() : nullptr;
    if (picture == nullptr)
        return 72.0f;
    float resolution = 0.0f;
    picture->viewResolution(&resolution);
    // Written as a negated comparison so that NaN falls back to 72 too, along with zero and
    // negative values.
    if (errorPending() || !(resolution > 0.0f))
        return 72.0f;
    return resolution;
}

int SHELL_PANEL_LINK::MeasurementUnit() { return m_app != nullptr ? m_app->m_unit : 0; }

void SHELL_PANEL_LINK::SetCurrentColor(WHICH_COLOR which, COLOR *pColor)
{
    SESSION *session = SESSION::current();
    if (session == nullptr || pColor == nullptr)
        return;
    // Every value other than FOREGROUND sets the background colour.
    if (which == FOREGROUND)
        session->setForegroundColor(pColor);
    else
        session->setBackgroundColor(pColor);
}

void SHELL_PANEL_LINK::SetStatusText(const char *text)
{
    // A null text empties the first pane.
    if (CMainFrame *frame = m_app != nullptr ? m_app->MainFrame() : nullptr; frame != nullptr)
        frame->StatusBar().SetPaneText(0, text != nullptr ? text : "");
}
