/*
 * Answers the base panel's question for a source picture by asking the current session where the
 * clone source lies; without a session the answer is null.
 */
#include "app/panels/options/clone_options_panel.h"

#include "editor/session.h"

IMPLEMENT_DYNAMIC(CCloneOptionsPanel, CMediaBrushPanel)

CCloneOptionsPanel::CCloneOptionsPanel(int nEditFlag, CWnd *pParent)
    : CMediaBrushPanel(IDD, KIND::CLONE, nEditFlag, pParent)
{
}

PICTURE *CCloneOptionsPanel::SourcePicture()
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return nullptr;
    LONG_POINT point{};
    PICTURE *picture = nullptr;
    void *object = nullptr;
    session->viewCloneSource(&point, &picture, &object);
    return picture;
}
