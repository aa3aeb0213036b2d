/*
 * Fills the plug-in submenu with the names the session's plug-in host finds and runs the one
 * picked. An update of the placeholder item rebuilds the submenu and a process-wide table from
 * command to name. A later command in the plug-in range is turned into a name from the main menu's
 * text, or from the table when there is no text, and that name goes to Apply. Apply checks the
 * shared pending-error state between steps and clears it before it returns from a run.
 */
#include "app/shell/view_plugin_commands.h"

#include "app/afx/afx_menu.h"
#include "app/afx/afx_wnd.h"
#include "app/docview/tessaly_view.h"
#include "editor/session.h"
#include "effects/plug_in_effect_manager.h"
#include "effects/plug_in_effect_op.h"
#include "foundation/error_slots.h"

#include <map>

namespace {

constexpr int16_t RESULT_PLUG_IN_NOT_FOUND = -43;
constexpr int32_t MESSAGE_PLUG_IN_NOT_FOUND = 4082;

std::map<UINT, std::string> &plugInTable()
{
    static std::map<UINT, std::string> table;
    return table;
}

bool isPlugInItem(UINT id)
{
    return id == CViewPlugInCommands::ID_NO_PLUG_INS ||
           (id >= CViewPlugInCommands::ID_FIRST_PLUG_IN && id <= CViewPlugInCommands::ID_LAST_PLUG_IN);
}

// The popup whose items are the plug-ins (or the placeholder).
CMenu *plugInPopup(CMenu *menu)
{
    if (menu == nullptr)
        return nullptr;
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (isPlugInItem(menu->GetMenuItemID(int(i))))
            return menu;
        // Depth first: the result is the popup that directly holds the item, not the bar above it.
        // The null check at the top ends the recursion at items without a submenu.
        if (CMenu *found = plugInPopup(menu->GetSubMenu(int(i))); found != nullptr)
            return found;
    }
    return nullptr;
}

CMenu *mainMenu()
{
    CWinApp *app = AfxGetApp();
    auto *frame = app != nullptr ? dynamic_cast<CFrameWnd *>(app->m_pMainWnd) : nullptr;
    return frame != nullptr ? frame->GetMenu() : nullptr;
}

// The names the session's plug-in host found, in its order.
std::vector<std::string> discoveredNames()
{
    std::vector<std::string> names;
    SESSION *session = SESSION::current();
    PLUG_IN_EFFECT_MANAGER *manager = nullptr;
    if (session != nullptr)
        session->viewPlugInEffectManager(&manager);
    if (manager != nullptr) {
        const char *name = nullptr;
        Boolean found = FALSE;
        // A pending error ends the walk but keeps the names gathered so far. They are copied into
        // strings, so the host's pointer need not outlast the next step.
        for (manager->viewManager()->viewFirstName(&name, &found); found && name != nullptr && !errorPending();
             manager->viewManager()->viewNextName(&name, &found))
            names.emplace_back(name);
    }
    // A failed listing only shortens the menu; its error must not reach the next command.
    clearError();
    // Both ends of the range count: 57000 - 56000 + 1 leaves room for 1001 names.
    if (names.size() > CViewPlugInCommands::ID_LAST_PLUG_IN - CViewPlugInCommands::ID_FIRST_PLUG_IN + 1)
        names.resize(CViewPlugInCommands::ID_LAST_PLUG_IN - CViewPlugInCommands::ID_FIRST_PLUG_IN + 1);
    return names;
}

} // namespace

BOOL CViewPlugInCommands::FillPlugInMenu(CMenu *menuBar, const std::vector<std::string> &names)
{
    CMenu *popup = plugInPopup(menuBar);
    if (popup == nullptr)
        return FALSE;
    while (popup->GetMenuItemCount() > 0)
        popup->DeleteMenu(0, MF_BYPOSITION);
    // Otherwise a shorter new list would leave old names under the commands past its end.
    plugInTable().clear();
    if (names.empty()) {
        // The emptied popup needs this item: plugInPopup knows a popup by such items, so without
        // it the next fill would return FALSE.
        popup->AppendMenu(MF_STRING | MF_GRAYED, ID_NO_PLUG_INS, "Empty");
        return TRUE;
    }
    UINT id = ID_FIRST_PLUG_IN;
    for (const std::string &name : names) {
        if (id > ID_LAST_PLUG_IN)
            break;
        popup->AppendMenu(MF_STRING, id, name.c_str());
        plugInTable()[id] = name;
        ++id;
    }
    return TRUE;
}

std::string CViewPlugInCommands::TableName(UINT nID)
{
    auto found = plugInTable().find(nID);
    return found != plugInTable().end() ? found->second : std::string();
}

std::string CViewPlugInCommands::PlugInNameFor(CMenu *menuBar, UINT nID)
{
    std::string text = menuBar != nullptr ? menuBar->GetMenuString(nID, MF_BYCOMMAND) : std::string();
    if (text.empty())
        return TableName(nID);
    // The item shows the plug-in it applies: a renamed item takes the
    // table with it.
    if (text != TableName(nID))
        plugInTable()[nID] = text;
    return text;
}

void CViewPlugInCommands::Apply(const std::string &name)
{
    SESSION *session = SESSION::current();
    if (session == nullptr || name.empty())
        return;
    PLUG_IN_EFFECT_OP op;
    if (!errorPending())
        op.setName(name.c_str());
    if (!errorPending())
        op.openPlugIn();
    // Nothing has been opened successfully here, so this way out skips closePlugIn.
    if (errorPending()) {
        session->handleError();
        clearError();
        return;
    }
    int16_t result = 0;
    // Failure comes back in two ways, as a pending error or as a nonzero result. Results other
    // than 0 and the not-found one end quietly, with the picture untouched.
    op.acquireParams(&result);
    // A name the host does not list (a renamed item, a plug-in taken away
    // after the menu was built) is as missing as a module that is gone.
    if (!errorPending() && result == RESULT_PLUG_IN_NOT_FOUND)
        session->showFormattedMessage(MESSAGE_PLUG_IN_NOT_FOUND, name.c_str(), nullptr);
    if (!errorPending() && result == 0)
        session->performOp(&op);
    // Opened is closed, also when performing failed: the host keeps the
    // module loaded until then.
    op.closePlugIn();
    if (errorPending())
        session->handleError();
    clearError();
}

BOOL CViewPlugInCommands::OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra,
                                   AFX_CMDHANDLERINFO *pHandlerInfo)
{
    (void)view;
    if (nCode == CN_UPDATE_COMMAND_UI && nID == ID_NO_PLUG_INS) {
        // The submenu opens: it shows what the plug-in host finds now.
        if (pHandlerInfo != nullptr)
            return TRUE;
        auto *cmdUI = static_cast<CCmdUI *>(pExtra);
        const std::vector<std::string> names = discoveredNames();
        // Filling removes the placeholder being updated; with no names or no popup to fill, it is
        // disabled instead.
        if (!names.empty() && cmdUI->m_pMenu != nullptr)
            FillPlugInMenu(cmdUI->m_pMenu, names);
        else
            cmdUI->Enable(FALSE);
        return TRUE;
    }
    if (nID < ID_FIRST_PLUG_IN || nID > ID_LAST_PLUG_IN || nCode != CN_COMMAND)
        return FALSE;
    if (pHandlerInfo == nullptr)
        Apply(PlugInNameFor(mainMenu(), nID));
    return TRUE;
}
