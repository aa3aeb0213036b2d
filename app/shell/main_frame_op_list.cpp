// The Operation List's requests and pop-up menu commands as the main frame
// answers them, onto the lens editor: the tree selection, the visibility
// commands (each given once until another comes: the selection command
// state S and the tree selection state T), the layer menu and the four
// display modes, Flatten; and the toolbar's tool buttons and
// Suspend/Update.
#include "app/shell/main_frame.h"

#include "app/afx/afx_menu.h"
#include "app/afx/afx_script.h"
#include "app/panels/format_dialogs/format_option_windows.h"
#include "app/lens_editor/lens_editor.h"
#include "app/lens_editor/lens_editor_lists.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/dialogs/single_channel_dialog.h"
#include "app/panels/textures/texture_dialog.h"
#include "app/shell/find_replace_commands.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "formats/custom_file_select.h"
#include "foundation/listed_members.h"
#include "picture/objects/graphic.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/op_bases/int_object.h"
#include "picture/picture/picture.h"
#include "platform/message_host.h"
#include "resources/string_table.h"
#include "text/text_op.h"

#include <algorithm>

namespace {

// Turns Operation List notifications, menu commands and toolbar buttons into calls on the lens
// editor, the current picture or the tool switcher. Most handlers fetch the picture or palette
// afresh through the helpers below and do nothing when it is missing. Two members link the
// handlers: m_nSelectionCommand stops a visibility command from running twice in a row, and
// m_nTreeSelection lets Skip and Unskip run only after a tree selection. Lookups clear the error
// slot behind them, so a later ShowPendingError reports the work itself and not a failed lookup.
constexpr int32_t COMPLETE_LENS_QUESTION = 3033, MODE_CHANGE_QUESTION = 3026, NO_FAST_MODE_WITH_DOCUMENTS = 4095, FLATTEN_SELECTION_REFUSED = 4220,
                  FLATTEN_LENS_QUESTION = 3036;

// Gives null without a session or a current picture, so callers test the result. The error slot is
// cleared on the way out; call this before work whose error must still be shown, not between that
// work and ShowPendingError.
PICTURE *currentPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    clearError();
    return picture;
}

COpListPalette *opListPaletteOfFrame()
{
    CShellPalettes *palettes = CShellPalettes::current();
    return palettes != nullptr ? palettes->OpListPalette() : nullptr;
}

void showStringMessage(int32_t id)
{
    if (MESSAGE_HOST *host = currentMessageHost(); host != nullptr)
        host->showMessageDialog(loadString(id));
}

// Without a session the answer counts as no, so the step that depends on the question is not
// taken.
bool askStringMessage(int32_t id)
{
    SESSION *session = SESSION::current();
    return session != nullptr && session->askMessage(id) != FALSE;
}

void broadcast(int32_t code)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->broadcastChange(code);
}

void repaintTree()
{
    if (COpListPalette *palette = opListPaletteOfFrame(); palette != nullptr && palette->IsWindow())
        palette->Tree().Invalidate();
}

// Adds up the documents of each template, the current one included: two under one template and one
// under another give 3. Without an application the count is 0.
std::size_t openDocumentCount()
{
    std::size_t count = 0;
    if (CWinApp *app = AfxGetApp(); app != nullptr)
        for (const auto &docTemplate : app->DocManager().Templates())
            count += docTemplate->Documents().size();
    return count;
}

// A graphic's owner graphic (a group's member, a lens's operation's
// graphic): its first reference when that is a graphic.
INT_OBJECT *ownerGraphicOf(INT_OBJECT *object)
{
    // Layers and lenses are turned away before the lookup. An owner that is the object itself or a
    // layer also gives null, so callers never select the same object twice or pass a layer to
    // selectGraphic.
    if (object == nullptr || object->isOpLayer() || object->isLens())
        return nullptr;
    INT_OBJECT *owner = CLensEditor::GetOwner(object);
    return owner != nullptr && owner != object && !owner->isOpLayer() ? owner : nullptr;
}

// The operation a request acts on: the object itself when it is one; a
// lens's own operation (its first); a graphic's first operation (with
// `lensesToo` false, a lens gives none).
BRED_OP *firstOperationOf(INT_OBJECT *object, bool lensesToo)
{
    if (object == nullptr)
        return nullptr;
    // The operation test comes first, so an object that is itself an operation is returned
    // whatever lensesToo says. That flag matters only for a graphic that is a lens: the channel
    // command passes true and reaches the lens's operation, the texture command passes false and
    // gets null.
    if (auto *op = dynamic_cast<BRED_OP *>(object); op != nullptr)
        return op;
    auto *graphic = dynamic_cast<GRAPHIC *>(object);
    if (graphic == nullptr || graphic->isOpLayer() || (graphic->isLens() && !lensesToo))
        return nullptr;
    // An empty operation list leaves null here, and the error of that lookup is dropped.
    BRED_OP *first = listMemberAt<BRED_OP>(graphic->viewOpList(), 0);
    clearError();
    return first;
}

// The tool kinds of the toolbar's buttons and the tool operation kinds
// under which each shows pressed.
struct TOOL_BUTTON {
    UINT id;
    int32_t tool;
    std::vector<int32_t> pressedKinds;
};
const std::vector<TOOL_BUTTON> &toolButtons()
{
    // Built on the first call and then shared by the click handler and the update handler, so a
    // button's tool and its pressed look come from one row. For example, 33821 sets tool 170 and
    // shows pressed while the current operation is of kind 72 or 79.
    static const std::vector<TOOL_BUTTON> buttons = {
        {33820, 169, {71}},
        {33821, 170, {72, 79}},
        {33822, 156, {76, 77}},
        {33823, 171, {65, 73, 91}},
    };
    return buttons;
}

} // namespace

// ---- The tree.

void CMainFrame::OnOpListSelChanged(NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    // Both states are set before the early returns: a new selection makes every visibility command
    // available again, even when there is no palette or picture to work on.
    m_nSelectionCommand = 0;
    m_nTreeSelection = 8;
    COpListPalette *palette = opListPaletteOfFrame();
    PICTURE *picture = currentPicture();
    if (palette == nullptr || picture == nullptr)
        return;
    // GetKeyState gives a negative value while the key is down.
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    CLensEditor *editor = LensEditor();
    COpListTree &tree = palette->Tree();
    // Tree items carry raw object pointers, which can outlive their objects; the isLive test must
    // come before any use of one.
    auto objectOf = [&tree](HSECNODE node) -> INT_OBJECT * {
        auto *object = reinterpret_cast<INT_OBJECT *>(tree.GetItemData(node));
        return object != nullptr && INT_OBJECT::isLive(object) ? object : nullptr;
    };
    // With Control down only the palette's selected object is passed on, not the whole tree
    // selection, and Shift is ignored.
    if (control) {
        INT_OBJECT *object = palette->GetSelectedObject();
        if (object == nullptr)
            return;
        editor->SelectObject(object, TRUE, TRUE);
        if (INT_OBJECT *owner = ownerGraphicOf(object); owner != nullptr)
            picture->selectGraphic(owner, TRUE);
        clearError();
        palette->UpdateControls(object);
        return;
    }
    std::vector<INT_OBJECT *> objects;
    // The objects are gathered before the first SelectObject call, so the walk over the tree is
    // finished before the editor's selection changes.
    for (HSECNODE node = tree.GetFirstSelectedItem(); node != nullptr; node = tree.GetNextSelectedItem(node))
        if (INT_OBJECT *object = objectOf(node); object != nullptr)
            objects.push_back(object);
    if (objects.empty())
        return;
    if (objects.size() == 1) {
        editor->SelectObject(objects.front(), shift ? TRUE : FALSE, FALSE);
        if (INT_OBJECT *owner = ownerGraphicOf(objects.front()); owner != nullptr)
            picture->selectGraphic(owner, TRUE);
        clearError();
        palette->UpdateControls(objects.front());
        return;
    }
    bool ownerDone = false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The first object starts a new selection unless Shift is down, and the later ones are
        // added to it. Three objects give FALSE, TRUE, TRUE without Shift and TRUE three times
        // with it; passing FALSE for a later one would drop those before it.
        editor->SelectObject(objects[i], i == 0 ? (shift ? TRUE : FALSE) : TRUE, FALSE);
        // Only the first owner found is selected, even when later objects have other owners.
        if (!ownerDone)
            if (INT_OBJECT *owner = ownerGraphicOf(objects[i]); owner != nullptr) {
                picture->selectGraphic(owner, TRUE);
                ownerDone = true;
            }
    }
    clearError();
    // Several objects have no single one to describe, so the controls are updated with null.
    palette->UpdateControls(nullptr);
}

void CMainFrame::OnOpListEndLabelEdit(NMHDR *pNotifyStruct, LRESULT *pResult)
{
    *pResult = TRUE;
    auto *info = reinterpret_cast<NMTVDISPINFO *>(pNotifyStruct);
    // The item's lParam holds the object pointer, so it gets the same isLive test as the tree's
    // item data before the rename.
    auto *object = reinterpret_cast<INT_OBJECT *>(info->item.lParam);
    if (object != nullptr && INT_OBJECT::isLive(object))
        LensEditor()->RenameObject(object, info->item.pszText);
}

LRESULT CMainFrame::OnOpListBandStart(WPARAM, LPARAM)
{
    // With 7 set, Skip and Unskip do nothing until an item is selected again. The last visibility
    // command is left as it was.
    m_nTreeSelection = 7;
    LensEditor()->SelectObject(nullptr, FALSE, FALSE);
    return 0;
}

LRESULT CMainFrame::OnOpListDrop(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    ShellPaletteMessage(this, WM_OPLIST_DROP, wParam, lParam, &result);
    // Set after the palette has handled the drop, so a selection change raised during that work
    // cannot leave the state at 0.
    m_nSelectionCommand = 5;
    return result;
}

LRESULT CMainFrame::OnOpListCurtain(WPARAM wParam, LPARAM lParam)
{
    m_nSelectionCommand = 6;
    LRESULT result = 0;
    ShellPaletteMessage(this, WM_OPLIST_CURTAIN, wParam, lParam, &result);
    return result;
}

// Answers the palette's buttons by number; a number without a case here is forwarded to the
// palette code. The return value is 1 except for 2004 in selection modes 3 and 4, which return 0.
LRESULT CMainFrame::OnOpListButton(WPARAM wParam, LPARAM lParam)
{
    COpListPalette *palette = opListPaletteOfFrame();
    INT_OBJECT *selected = palette != nullptr ? palette->GetSelectedObject() : nullptr;
    switch (int(wParam)) {
    case 1001:
        if (selected != nullptr && selected->isLens())
            LensEditor()->ShowObject(selected);
        return 1;
    case 1005:
        FlattenSelectedLens();
        return 1;
    case 2002:
        EditOperationChannel(selected);
        return 1;
    case 2003:
        // Passing false means a selected lens gives no operation, so no texture dialog opens for
        // it. A pending error is shown either way.
        if (BRED_OP *op = firstOperationOf(selected, false); op != nullptr)
            CTextureDialog::EditOperationTexture(op, this);
        if (CTessalyApp *app = TessalyApp(); app != nullptr)
            app->ShowPendingError();
        return 1;
    case 2004: {
        PICTURE *picture = currentPicture();
        SELECTION *selection = nullptr;
        if (picture != nullptr)
            picture->viewSelection(&selection);
        clearError();
        // No picture or no selection counts as mode 0, which runs neither text command and still
        // returns 1.
        const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
        if (mode == 2) {
            MODIFY_TEXT_OP modify;
            modify.edit();
        } else if (mode == 3 || mode == 4) {
            RunReplaceTextCommand();
        }
        if (CTessalyApp *app = TessalyApp(); app != nullptr)
            app->ShowPendingError();
        return mode == 3 || mode == 4 ? 0 : 1;
    }
    default:
        break;
    }
    LRESULT result = 0;
    // The forwarded message's own result is not passed on; the caller gets 1 whatever it was.
    ShellPaletteMessage(this, WM_OPLIST_COMMAND, wParam, lParam, &result);
    return 1;
}

void CMainFrame::EditOperationChannel(INT_OBJECT *selected)
{
    BRED_OP *op = firstOperationOf(selected, true);
    if (op == nullptr)
        return;
    CSingleChannelDialog dialog(this);
    dialog.m_pOp = op;
    // Cancel, or choosing the channel the operation already has, ends here, so the document is not
    // marked modified for nothing.
    if (dialog.DoModal() != IDOK || dialog.m_channel == op->SCPixelType())
        return;
    if (CDocument *doc = ActiveDocument(); doc != nullptr)
        doc->SetModifiedFlag(TRUE);
    // The commit runs while the operation still holds its old channel; moving it below
    // setSCPixelType would commit the new one instead.
    if (PICTURE *picture = currentPicture(); picture != nullptr)
        picture->softCommit();
    op->setSCPixelType(dialog.m_channel);
    LensEditor()->RefreshObject(selected);
    if (CTessalyApp *app = TessalyApp(); app != nullptr)
        app->ShowPendingError();
}

void CMainFrame::FlattenSelectedLens()
{
    PICTURE *picture = currentPicture();
    if (picture == nullptr)
        return;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    clearError();
    // No selection at all is refused with the same message as a selection in another mode.
    if (selection == nullptr || selection->viewMode() != 2) {
        showStringMessage(FLATTEN_SELECTION_REFUSED);
        return;
    }
    LENS *lens = listMemberAt<LENS>(&selection->viewLensList(), 0);
    clearError();
    if (lens != nullptr && listCount(lens->viewOpList()) > 1 && !askStringMessage(FLATTEN_LENS_QUESTION))
        return;
    // The lens flattening operation itself is not in the library yet: the
    // picture stays as it is, and no change is announced.
}

// ---- Pop-up menu commands.

void CMainFrame::OnNewLayer()
{
    LensEditor()->NewLayer();
    broadcast(CHANGE_PICTURE);
}

void CMainFrame::OnDeleteLayer()
{
    LensEditor()->DeleteLayer();
    broadcast(CHANGE_PICTURE);
}

void CMainFrame::OnUpdateDeleteLayer(CCmdUI *pCmdUI)
{
    // The layer menu is rebuilt as part of this update, even when there is no picture and the
    // command's state is left alone.
    LensEditor()->BuildLayerMenu();
    PICTURE *picture = currentPicture();
    if (picture == nullptr)
        return;
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture, &current);
    OP_LAYER *first = listMemberAt<OP_LAYER>(layerListOf(picture), 0);
    clearError();
    // The first layer cannot be deleted: with layers A and B the command is enabled while B is
    // current and greyed while A is. Without a current layer it is greyed too.
    pCmdUI->Enable(current != nullptr && current != first);
}

void CMainFrame::OnDisplayMode(UINT nID)
{
    PICTURE *picture = currentPicture();
    if (picture == nullptr)
        return;
    switch (nID) {
    case ID_OPLIST_SUSPEND:
        LensEditor()->SetPictureMode(CLensEditor::MODE_SUSPEND);
        break;
    case ID_OPLIST_RESUME:
        LensEditor()->SetPictureMode(CLensEditor::MODE_RESUME);
        break;
    case ID_OPLIST_FAST_MODE:
        // Fast mode keeps one reduced picture: never with other documents
        // open.
        if (picture->isInFastMode() || !askStringMessage(MODE_CHANGE_QUESTION))
            break;
        // The count includes the picture's own document, so 1 passes and 2 is refused. This test
        // follows the question, so a user who agreed can still be told no.
        if (openDocumentCount() > 1) {
            showStringMessage(NO_FAST_MODE_WITH_DOCUMENTS);
            break;
        }
        picture->resetVersionState();
        if (CTessalyApp *app = TessalyApp(); app != nullptr)
            app->ShowPendingError();
        break;
    case ID_OPLIST_REAL_MODE:
        LensEditor()->SetPictureMode(CLensEditor::MODE_REAL);
        break;
    default:
        break;
    }
}

void CMainFrame::OnUpdateDisplayMode(CCmdUI *pCmdUI)
{
    PICTURE *picture = currentPicture();
    if (picture == nullptr)
        return;
    pCmdUI->Enable(TRUE);
    // Suspended and fast are separate states, and each drives its own pair of items. A picture
    // that is both shows Suspend and Fast checked, with Resume and Real unchecked.
    const bool suspended = picture->isSuspended() != FALSE, fast = picture->isInFastMode() != FALSE;
    switch (pCmdUI->m_nID) {
    case ID_OPLIST_SUSPEND: pCmdUI->SetCheck(suspended ? 1 : 0); break;
    case ID_OPLIST_RESUME: pCmdUI->SetCheck(suspended ? 0 : 1); break;
    case ID_OPLIST_FAST_MODE: pCmdUI->SetCheck(fast ? 1 : 0); break;
    default: pCmdUI->SetCheck(fast ? 0 : 1); break;
    }
}

void CMainFrame::OnSkipSelection()
{
    // Runs once per selection until another command comes: Skip sets 1, a second Skip returns
    // here, and Unskip sets 2, which frees Skip again. A drop or a curtain move frees it in the
    // same way.
    if (m_nSelectionCommand == 1 || m_nTreeSelection != 8)
        return;
    LensEditor()->SkipSelection(TRUE);
    if (COpListPalette *palette = opListPaletteOfFrame(); palette != nullptr && palette->IsWindow())
        palette->SyncItemStates();
    m_nSelectionCommand = 1;
}

void CMainFrame::OnUnskipSelection()
{
    if (m_nSelectionCommand == 2 || m_nTreeSelection != 8)
        return;
    LensEditor()->SkipSelection(FALSE);
    if (COpListPalette *palette = opListPaletteOfFrame(); palette != nullptr && palette->IsWindow())
        palette->SyncItemStates();
    m_nSelectionCommand = 2;
}

void CMainFrame::OnShowAll()
{
    // Needs no tree selection, unlike Skip and Unskip, and leaves the selection state as it is.
    if (m_nSelectionCommand == 4)
        return;
    LensEditor()->RedrawAll();
    repaintTree();
    m_nSelectionCommand = 4;
}

void CMainFrame::OnHideAll()
{
    if (m_nSelectionCommand == 3)
        return;
    LensEditor()->HideAll();
    repaintTree();
    m_nSelectionCommand = 3;
    // After Hide All, Skip and Unskip wait for a new tree selection.
    m_nTreeSelection = 7;
}

void CMainFrame::OnExportable(UINT nID)
{
    LensEditor()->SetExportable(nID == ID_OPLIST_NOT_EXPORTABLE ? TRUE : FALSE);
    repaintTree();
}

void CMainFrame::OnAppendLibrary() {}

void CMainFrame::OnChooseLayer(UINT nID)
{
    PICTURE *picture = currentPicture();
    if (picture == nullptr)
        return;
    // Menu ids run on from ID_OPLIST_FIRST_LAYER, so that id plus 2 means the layer at index 2,
    // the third. An id past the last layer gives null and the command ends.
    OP_LAYER *layer = listMemberAt<OP_LAYER>(layerListOf(picture), nID - ID_OPLIST_FIRST_LAYER);
    clearError();
    if (layer == nullptr)
        return;
    picture->refreshAll(layer, TRUE);
    // If the refresh failed, the error is shown and the menu, the tree and the change broadcast
    // are left out.
    if (CTessalyApp *app = TessalyApp(); app != nullptr && app->ShowPendingError())
        return;
    // A layer without a tree item, or whose item has a negative row, is not scrolled to.
    if (COpListPalette *palette = opListPaletteOfFrame(); palette != nullptr && palette->IsWindow())
        if (HSECNODE node = palette->ItemOf(layer); node != nullptr && palette->Tree().GetRowOfItem(node) >= 0)
            palette->Tree().EnsureVisible(palette->Tree().GetRowOfItem(node));
    LensEditor()->BuildLayerMenu();
    broadcast(CHANGE_PICTURE);
}

void CMainFrame::OnAlwaysEnabled(CCmdUI *pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- The toolbar's tool buttons and Suspend/Update.

BOOL CMainFrame::DocumentFrameHidden() const
{
    CMDIChildWnd *child = MDIGetActive();
    // No active child gives FALSE, so having no document window does not by itself grey the tool
    // buttons.
    return child != nullptr && !child->IsWindowVisible();
}

void CMainFrame::OnToolButton(UINT nID)
{
    TOOL_SWITCHER *tools = TOOL_SWITCHER::current();
    if (tools == nullptr)
        return;
    // An id that is not in the table sets no tool.
    for (const TOOL_BUTTON &button : toolButtons())
        if (button.id == nID)
            tools->setTool(button.tool);
    if (CTessalyApp *app = TessalyApp(); app != nullptr)
        app->ShowPendingError();
}

void CMainFrame::OnUpdateToolButton(CCmdUI *pCmdUI)
{
    if (DocumentFrameHidden()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    TOOL_SWITCHER *tools = TOOL_SWITCHER::current();
    BRED_OP *op = tools != nullptr ? tools->viewCurrentOp() : nullptr;
    // Without a current operation the kind is 0, which no button lists, so none shows pressed.
    const int32_t kind = op != nullptr ? op->viewKind() : 0;
    for (const TOOL_BUTTON &button : toolButtons())
        if (button.id == pCmdUI->m_nID)
            pCmdUI->SetCheck(std::find(button.pressedKinds.begin(), button.pressedKinds.end(), kind) !=
                                     button.pressedKinds.end()
                                 ? 1
                                 : 0);
}

void CMainFrame::OnSuspendUpdate()
{
    PICTURE *picture = currentPicture();
    if (picture == nullptr)
        return;
    const bool suspended = picture->isSuspended() != FALSE;
    LensEditor()->SetPictureMode(suspended ? CLensEditor::MODE_RESUME : CLensEditor::MODE_SUSPEND);
    // The state is read again after the mode call, so the button's image follows what the picture
    // really is, even if the mode did not change.
    if (m_wndToolBar.IsWindow())
        m_wndToolBar.SetSuspendImage(picture->isSuspended());
}

void CMainFrame::OnUpdateSuspendUpdate(CCmdUI *pCmdUI)
{
    PICTURE *picture = currentPicture();
    // Greyed while the document window is hidden, as the tool buttons are, and also when there is
    // no picture.
    if (DocumentFrameHidden() || picture == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(picture->isSuspended() ? 1 : 0);
}

// ---- Save As in the gallery menu.

void CMainFrame::OnSaveLibraryEntry()
{
    if (m_bAnimationMode) {
        // SendMessage returns only after the message has been handled, so the list is disabled
        // after the save and not during it.
        SendMessage(WM_SAVE_ANIMATION_ENTRY);
        if (COpListPalette *palette = opListPaletteOfFrame(); palette != nullptr && palette->IsWindow())
            palette->EnableList(FALSE);
        return;
    }
    if (TOOL_SWITCHER *tools = TOOL_SWITCHER::current(); tools != nullptr)
        if (BRED_OP *op = tools->viewCurrentOp(); op != nullptr && op->isConstructing()) {
            // Declining to complete the lens gives up the whole save; nothing has been changed by
            // then.
            if (!askStringMessage(COMPLETE_LENS_QUESTION))
                return;
            op->finishConstruction();
        }
    // The operation-list name is asked through the format dialogs' window
    // host; one is made for the question when none is installed.
    std::unique_ptr<CFormatDialogWindowHost> host;
    if (FORMAT_DIALOG_HOST::current() == nullptr)
        host = std::make_unique<CFormatDialogWindowHost>(this);
    TY_PATH saved;
    const bool done = theFileSelect().saveOpListAs(&saved) != FALSE;
    // The error is looked at before the result, so a failed save is reported, while one that ends
    // without an error and without a file returns quietly.
    if (CTessalyApp *app = TessalyApp(); app != nullptr && app->ShowPendingError())
        return;
    if (!done)
        return;
    AfxScriptLog(std::string("library entry saved ") + saved.viewString());
    // Calling an empty std::function throws, so the event is raised only once a listener has been
    // set.
    if (m_libraryEntrySaved)
        m_libraryEntrySaved(0, 1, saved.viewString());
}
