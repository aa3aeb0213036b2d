/*
 * Joins the Tools, Options and Operation List palettes to the running session. The CShellPalettes
 * constructor registers them with the session, the paint host and other global hooks, and the
 * destructor withdraws them before the palettes go. Menu commands arrive through OnCmdMsg, and
 * messages to the frame through HandleFrameMessage, which turns them into calls on the lens
 * editor, the tool switcher, the frame windows or a palette. The other way round, the lens editor
 * works on the Operation List through SHELL_OP_LIST_PALETTE, which ShowOpList links on showing the
 * palette and unlinks on hiding it.
 */
#include "app/shell/shell_palettes.h"

#include "app/docview/docview_host.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/palettes/options_holder.h"
#include "app/panels/palettes/tools_palette.h"
#include "app/panels/panel_shell.h"
#include "app/panels/setup/setup_link.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/app_objects.h"
#include "app/shell/shell_lens_editor_link.h"
#include "editor/session.h"
#include "effects/library_start_up.h"
#include "paint/session_paint_op_host.h"
#include "editor/tool_switcher.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/int_object.h"
#include "picture/picture/picture.h"
#include "tools/select_tool_hosts.h"

namespace {

// Does not own the palettes. It is set as the constructor's last step, so current() does not hand
// out a half-built object.
CShellPalettes *installedPalettes = nullptr;
// A graphic picked in the Operation List is selected through the
// selection tool's own operation, as a click would select it.
SELECT_TOOL_GRAPHIC_HOST treeSelectionHost;

// Whether the picture has anything selected: a lens, group, item or RTOP,
// or an operation picked in the Operation List.
bool pictureHoldsSelection(PICTURE *picture)
{
    // Picked operations are counted apart from the selection's four lists, so either kind alone is
    // enough. The picture must not be null, while its selection may be.
    if (picture->viewSelectedOpCount() > 0)
        return true;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    return selection != nullptr &&
           (selection->viewLensList().viewCount() != 0 || selection->viewGroupList().viewCount() != 0 ||
            selection->viewItemList().viewCount() != 0 || selection->viewRtopList().viewCount() != 0);
}

// What the painting operations show in the palettes: the colours the
// eyedropper picks go into the Tools palette's swatches, the foreground's
// repainted.  The automation settings are not the palettes' and answer as
// without them: no host background, the use-background flag on.
class SHELL_PAINT_AUTOMATION : public PAINT_AUTOMATION {
public:
    COLOR *viewHostBgColor() override { return nullptr; }
    PIX_STORE *viewAltSourceStore(int32_t) override { return nullptr; }
    Boolean viewUseBackgroundFlag() override { return TRUE; }
    void showSwatches(uint32_t foreground, uint32_t background) override
    {
        if (CToolsPalette *tools = CToolsPalette::Get(FALSE); tools != nullptr) {
            tools->SetColors(COLORREF(foreground), COLORREF(background));
            tools->InvalidateSwatch(TRUE);
        }
    }
};
// Static, so the paint host can hold a pointer to it for as long as a CShellPalettes stands.
SHELL_PAINT_AUTOMATION paintAutomation;

// The painting operations' host of the running session, or null.
SESSION_PAINT_OP_HOST *paintOpHost()
{
    // Looked up at each use and not kept, because the session's objects may not be there yet, or
    // no longer, when the palettes are made or destroyed.
    APP_OBJECTS *objects = APP_OBJECTS::current();
    return objects != nullptr && objects->startUp != nullptr ? objects->startUp->viewPaintOpHost() : nullptr;
}

} // namespace

// ---- SHELL_OP_LIST_PALETTE

void SHELL_OP_LIST_PALETTE::Reset() { m_palette->EmptyTree(); }
// These methods forward to the palette and convert between the editor's bool and the palette's
// BOOL. m_palette is a plain pointer, so the palette has to outlive every call made through this
// link.
void SHELL_OP_LIST_PALETTE::SyncItemStates() { m_palette->SyncItemStates(); }
void SHELL_OP_LIST_PALETTE::EnableControls(bool enable) { m_palette->EnableControls(enable ? TRUE : FALSE); }
bool SHELL_OP_LIST_PALETTE::HasItems() { return m_palette->HasItems() != FALSE; }
bool SHELL_OP_LIST_PALETTE::HasItem(INT_OBJECT *object) { return m_palette->HasItem(object) != FALSE; }

void SHELL_OP_LIST_PALETTE::AddItem(INT_OBJECT *object, INT_OBJECT *parent, const char *label, bool makeVisible)
{
    m_palette->AddItem(object, parent, label, makeVisible ? TRUE : FALSE);
}

void SHELL_OP_LIST_PALETTE::InsertItem(INT_OBJECT *object, INT_OBJECT *target, const char *label, int32_t position,
                                       bool isOperation, bool open)
{
    m_palette->InsertItem(object, target, label, position, isOperation ? TRUE : FALSE, open ? TRUE : FALSE);
}

void SHELL_OP_LIST_PALETTE::RemoveItem(INT_OBJECT *object) { m_palette->RemoveItem(object); }
void SHELL_OP_LIST_PALETTE::SetItemText(INT_OBJECT *object, const char *label) { m_palette->SetItemText(object, label); }

// What the editor calls checked is the palette's selected state.
void SHELL_OP_LIST_PALETTE::SetItemChecked(INT_OBJECT *object, bool checked)
{
    m_palette->SetItemSelected(object, checked ? TRUE : FALSE);
}

bool SHELL_OP_LIST_PALETTE::IsItemOpen(INT_OBJECT *object) { return m_palette->IsItemExpanded(object) != FALSE; }

// What the editor calls current is the palette's enabled state.
void SHELL_OP_LIST_PALETTE::SetItemCurrent(INT_OBJECT *object, bool current)
{
    m_palette->SetItemEnabled(object, current ? TRUE : FALSE);
}

void SHELL_OP_LIST_PALETTE::SetCurrentLayerItem(INT_OBJECT *layer) { m_palette->SetCurrentLayerItem(layer); }
void SHELL_OP_LIST_PALETTE::UpdateControls(INT_OBJECT *object) { m_palette->UpdateControls(object); }
// The export mark is drawn by the palette as its hidden image.
void SHELL_OP_LIST_PALETTE::UpdateExportMark(INT_OBJECT *object) { m_palette->UpdateHiddenImage(object); }
int SHELL_OP_LIST_PALETTE::GetMaskOutState() { return m_palette->GetMaskOutState(); }
void SHELL_OP_LIST_PALETTE::SetMaskOutState(int state) { m_palette->SetMaskOutState(state); }
void SHELL_OP_LIST_PALETTE::EndLabelEdit() { m_palette->EndLabelEdit(); }
CMenu *SHELL_OP_LIST_PALETTE::GetLayerMenu() { return m_palette->GetLayerMenu(); }
void SHELL_OP_LIST_PALETTE::PlaceCurtain(INT_OBJECT *object) { m_palette->PlaceCurtainAt(object); }

// ---- CShellPalettes

BEGIN_MESSAGE_MAP(CShellPalettes, CCmdTarget)
    ON_COMMAND(CShellPalettes::ID_WINDOW_OPLIST, OnOpList)
    ON_UPDATE_COMMAND_UI(CShellPalettes::ID_WINDOW_OPLIST, OnUpdateOpList)
END_MESSAGE_MAP()

CShellPalettes::CShellPalettes(SESSION *session, SHELL_LENS_EDITOR_LINK *lensEditorLink)
    : m_session(session), m_lensEditorLink(lensEditorLink), m_toolsCommands(std::make_unique<CToolsPaletteCommands>()),
      m_optionsCommands(std::make_unique<COptionsHolderCommands>()), m_opList(std::make_unique<COpListPalette>()),
      m_opListLink(std::make_unique<SHELL_OP_LIST_PALETTE>(m_opList.get()))
{
    // m_opListLink was built from m_opList's raw pointer in the initializer list. Members are
    // initialized in the order of their declaration, so m_opList has to stay declared before
    // m_opListLink.
    CToolsPalette *tools = CToolsPalette::Get(TRUE);
    installToolsPaletteLink(tools);
    if (m_session != nullptr) {
        m_session->setChangeReceiver(SESSION::TOOLS, tools);
        m_session->setChangeReceiver(SESSION::OPTIONS, &COptionsHolder::instance());
    }
    if (SESSION_PAINT_OP_HOST *host = paintOpHost(); host != nullptr)
        host->setAutomation(&paintAutomation);
    // Folding empties the tree: the lens editor lists the picture again.
    m_opList->onTreeEmptied = []() { LensEditor()->RestartIdleScan(changeCode("NOTc")); };
    // A ruler texture the Measurements preferences choose recolours the
    // curtain.
    setRulerTextureTarget([palette = m_opList.get()](int32_t textureId) { palette->ApplyColorScheme(textureId); });
    // A selection host already installed is kept. The destructor makes the matching test and
    // removes only treeSelectionHost.
    if (GRAPHIC_SELECT_HOST::current() == nullptr)
        GRAPHIC_SELECT_HOST::install(&treeSelectionHost);
    installedPalettes = this;
}

CShellPalettes::~CShellPalettes()
{
    // The target captured m_opList's raw pointer, so it has to go before the palette is deleted
    // below.
    setRulerTextureTarget(nullptr);
    if (installedPalettes == this)
        installedPalettes = nullptr;
    if (GRAPHIC_SELECT_HOST::current() == &treeSelectionHost)
        GRAPHIC_SELECT_HOST::install(nullptr);
    // The lens editor link may live longer than this object; left alone, it would keep pointing at
    // m_opListLink.
    if (m_lensEditorLink != nullptr && m_lensEditorLink->viewOpListPalette() == m_opListLink.get())
        m_lensEditorLink->SetOpListPalette(nullptr);
    if (m_session != nullptr) {
        m_session->setChangeReceiver(SESSION::TOOLS, nullptr);
        m_session->setChangeReceiver(SESSION::OPTIONS, nullptr);
    }
    if (SESSION_PAINT_OP_HOST *host = paintOpHost(); host != nullptr)
        host->setAutomation(nullptr);
    CToolsPalette *tools = CToolsPalette::Get(FALSE);
    // Only a link that is still this Tools palette is withdrawn; one installed by someone else
    // stays.
    if (tools != nullptr && currentToolsPaletteLink() == tools)
        installToolsPaletteLink(nullptr);
    // Comes after the session's receivers and the tools link have been cleared, since both pointed
    // at this palette.
    CToolsPalette::Destroy();
    m_opList.reset();
}

CShellPalettes *CShellPalettes::current() { return installedPalettes; }

// This object's own message map is asked first, then the Tools commands, then the Options
// commands. The first to take the command ends the search, and FALSE lets the caller try
// elsewhere.
BOOL CShellPalettes::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_toolsCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_optionsCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CShellPalettes::ShowOpList(CWnd *pFrame, BOOL bShow)
{
    if (bShow) {
        // The window is created on the first show and reused afterwards, since hiding does not
        // destroy it. If creation fails, nothing is linked and no scan is started.
        if (!m_opList->IsWindow() && !m_opList->Create(pFrame))
            return;
        // The link comes before the rescan, so that the editor has a palette to list the picture
        // in. The rescan is needed on every show, because while hidden the palette was unlinked
        // and missed any changes.
        if (m_lensEditorLink != nullptr)
            m_lensEditorLink->SetOpListPalette(m_opListLink.get());
        LensEditor()->RestartIdleScan(changeCode("NOTc"));
        m_opList->ShowWindow(SW_SHOW);
        return;
    }
    if (!m_opList->IsWindow())
        return;
    // The placement is saved while the window is still as the user left it, before it is hidden.
    m_opList->SavePlacement();
    m_opList->ShowWindow(SW_HIDE);
    if (m_lensEditorLink != nullptr && m_lensEditorLink->viewOpListPalette() == m_opListLink.get())
        m_lensEditorLink->SetOpListPalette(nullptr);
}

void CShellPalettes::OnOpList()
{
    PANEL_SHELL *shell = currentPanelShell();
    // Without a panel shell the application's main window becomes the parent, and without an
    // application there is none. The parent matters only when ShowOpList has to create the window.
    CWnd *frame = shell != nullptr ? shell->MainFrame() : AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    ShowOpList(frame, !(m_opList->IsWindow() && m_opList->IsWindowVisible()));
}

void CShellPalettes::OnUpdateOpList(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(TRUE);
    // The check mark uses the same test as the toggle in OnOpList, so a checked item is one that
    // the next choice will hide.
    pCmdUI->SetCheck(m_opList->IsWindow() && m_opList->IsWindowVisible() ? 1 : 0);
}

void CShellPalettes::OnOpListCommand(CWnd *pFrame, int code, LPARAM argument)
{
    CLensEditor *editor = LensEditor();
    PICTURE *picture = nullptr;
    // The picture stays null without a session. Of the codes below only 1002 reads it; the others
    // work without one.
    if (m_session != nullptr)
        m_session->viewCurrentPicture(&picture);
    switch (code) {
    case 1000:
        (void)argument;
        editor->ToggleMaskOut();
        break;
    case 1002:
        // Delete takes what the picture has selected; with nothing
        // selected it offers to delete every lens and operation.
        if (picture == nullptr)
            break;
        if (pictureHoldsSelection(picture))
            editor->DeleteSelectedItems(picture);
        else
            editor->DeleteAll();
        break;
    case 2000:
        // With nothing selected in the tree the command does nothing.
        if (INT_OBJECT *object = m_opList->GetSelectedObject(); object != nullptr)
            editor->EditItem(object);
        break;
    case 2001:
        if (CShellFrameWindows *windows = CShellFrameWindows::current(); windows != nullptr)
            windows->EditLensMask(pFrame);
        break;
    default:
        break;
    }
    // Reached by every code, unknown ones included, so an error raised by any of these commands is
    // shown before control returns to the frame.
    showPendingDocviewError();
}

// Answers TRUE for each message it knows, even when the object named is no longer live and nothing
// is done, and FALSE for the rest so that the frame can go on with them. The result is 0 except
// for a tool request, which gives 1.
BOOL CShellPalettes::HandleFrameMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    *pResult = 0;
    switch (message) {
    case WM_TOOL_REQUEST: {
        // The Options palette's flag, then the tool (plus 1000 when its
        // options are wanted).
        const int32_t kind = COptionsHolder::instance().NoteToolRequest(int32_t(wParam), int32_t(lParam));
        // The Options palette has noted the request by now, even if there is no tool switcher to
        // carry it out.
        if (TOOL_SWITCHER *tools = TOOL_SWITCHER::current(); tools != nullptr)
            tools->setTool(kind);
        showPendingDocviewError();
        *pResult = 1;
        return TRUE;
    }
    case WM_OPLIST_COMMAND:
        OnOpListCommand(pFrame, int(wParam), lParam);
        return TRUE;
    case WM_OPLIST_VISIBILITY: {
        // The object travels as a bare pointer in wParam, so it is checked with isLive before use;
        // it may have been deleted since the tree listed it.
        auto *object = reinterpret_cast<INT_OBJECT *>(wParam);
        // The new state is the object's skip mark to come (the opposite
        // of what isReplayed, the skip mark, answers now): 1 hides it.
        if (INT_OBJECT::isLive(object))
            LensEditor()->SkipObject(object, lParam != 0 ? TRUE : FALSE);
        showPendingDocviewError();
        return TRUE;
    }
    case WM_OPLIST_EDIT: {
        auto *object = reinterpret_cast<INT_OBJECT *>(wParam);
        if (INT_OBJECT::isLive(object))
            LensEditor()->EditItem(object);
        showPendingDocviewError();
        return TRUE;
    }
    case WM_VIEW_TOOL_KEY: {
        // Letters as the palette's own keys: upper case.
        UINT key = UINT(wParam);
        // The two cases lie 32 apart, so 'b' (98) becomes 'B' (66). Other keys pass unchanged.
        if (key >= 'a' && key <= 'z')
            key -= 'a' - 'A';
        if (CToolsPalette *palette = CToolsPalette::Get(TRUE); palette != nullptr)
            palette->TakeToolKey(key);
        showPendingDocviewError();
        return TRUE;
    }
    case WM_MAXIMIZE_AGAIN:
        if (CShellFrameWindows *windows = CShellFrameWindows::current(); windows != nullptr)
            windows->MaximizeAgain(reinterpret_cast<CMDIChildWnd *>(wParam));
        return TRUE;
    case WM_OPLIST_DROP: {
        const auto *drop = reinterpret_cast<const COpListTree::DROP *>(wParam);
        // Both ends of the move must still be live. If either is gone the drop is taken but
        // nothing moves.
        if (drop == nullptr || !INT_OBJECT::isLive(drop->dragged) || !INT_OBJECT::isLive(drop->target))
            return TRUE;
        // An operation dropped on another lens goes into it.
        const bool into = drop->target->isLens() && !drop->dragged->isLens();
        // An operation dropped on a lens goes into it whatever the above flag says. For other
        // pairs, such as lens on lens or operation on operation, the flag chooses between before
        // and after the target.
        LensEditor()->MoveItem(drop->target, drop->dragged,
                               into ? DROP_INTO : drop->above != 0 ? DROP_BEFORE : DROP_AFTER, FALSE);
        showPendingDocviewError();
        return TRUE;
    }
    case WM_OPLIST_CURTAIN: {
        // The palette asked its questions already; the object is null when
        // the curtain went to the top.
        auto *object = reinterpret_cast<INT_OBJECT *>(wParam);
        // An object that is no longer live is passed as null, the same value that stands for the
        // top.
        LensEditor()->MoveCurtain(INT_OBJECT::isLive(object) ? object : nullptr, lParam != 0 ? TRUE : FALSE);
        showPendingDocviewError();
        return TRUE;
    }
    // Taken without any action, so that the frame does not look further for a handler.
    case WM_OPLIST_BAND_START:
        return TRUE;
    default:
        return FALSE;
    }
}

// Lets a frame offer its messages without holding a CShellPalettes. With none installed it answers
// FALSE and leaves *pResult untouched, so the caller must not read the result then.
BOOL ShellPaletteMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    CShellPalettes *palettes = CShellPalettes::current();
    return palettes != nullptr && palettes->HandleFrameMessage(pFrame, message, wParam, lParam, pResult);
}
