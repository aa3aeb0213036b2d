/*
 * Keeps the on/off state of the Options palette in one shared object, routes the menu command to
 * it, and copies the session's foreground and background colours into the Color Spread prototype.
 * The command target reaches the holder through instance() for both toggling and the check mark,
 * so the mark also follows a switch-on by double click. Copying colours does not depend on that
 * state.
 */
#include "app/panels/palettes/options_holder.h"

#include "app/panels/colors/color_drawing.h"
#include "editor/op_prototypes.h"
#include "foundation/error_slots.h"
#include "paint/color_spread_op.h"
#include "pixels/color.h"

COptionsHolder &COptionsHolder::instance()
{
    static COptionsHolder holder;
    return holder;
}

BOOL COptionsHolder::SetOptionPane(const char *, BRED_OP *) { return TRUE; }

void COptionsHolder::ToggleShown()
{
    if (m_bShown != 0) {
        m_pPanel = nullptr;
        m_bShown = 0;
        return;
    }
    Show();
    m_bShown = 1;
}

int32_t COptionsHolder::NoteToolRequest(int32_t kind, int32_t doubleClick)
{
    // The Options palette shows no window, so its visible flag stays as it
    // is until the double click switches it on.
    if (doubleClick == 0)
        return kind;
    m_bShown = 1;
    // Kind 160 comes back as 1160; tool_table::optionPaneName takes the 1000 off again.
    return kind + 1000;
}

BOOL COptionsHolder::SyncSpreadColors()
{
    auto *spread = dynamic_cast<COLOR_SPREAD_OP *>(OP_PROTOTYPES::viewOp(PROTO_COLOR_SPREAD));
    COLOR *first = nullptr;
    COLOR *second = nullptr;
    if (spread != nullptr)
        spread->viewColors(&first, &second);
    SESSION *session = SESSION::current();
    if (first == nullptr || second == nullptr || session == nullptr)
        return TRUE;
    COLOR *foreground = nullptr;
    COLOR *background = nullptr;
    session->viewForegroundColor(&foreground);
    // Both session colours are read before either prototype colour is written, so an error
    // reported here leaves the pair untouched.
    if (color_drawing::reportPendingError())
        return TRUE;
    session->viewBackgroundColor(&background);
    if (color_drawing::reportPendingError())
        return TRUE;
    // The two copies are independent: a null foreground leaves the first colour alone while the
    // second can still change.
    if (foreground != nullptr)
        first->setColor(foreground);
    if (background != nullptr)
        second->setColor(background);
    color_drawing::reportPendingError();
    return TRUE;
}

void COptionsHolder::NotifyPictureChanged(int32_t)
{
    // The panel slot stays empty: nothing to tell.
}

BEGIN_MESSAGE_MAP(COptionsHolderCommands, CCmdTarget)
    ON_COMMAND(COptionsHolder::ID_WINDOW_OPTIONS, OnOptions)
    ON_UPDATE_COMMAND_UI(COptionsHolder::ID_WINDOW_OPTIONS, OnUpdateOptions)
END_MESSAGE_MAP()

BOOL COptionsHolderCommands::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void COptionsHolderCommands::OnOptions() { COptionsHolder::instance().ToggleShown(); }

void COptionsHolderCommands::OnUpdateOptions(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(COptionsHolder::instance().IsShown() ? 1 : 0);
}
