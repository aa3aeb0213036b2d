// The picture document's Edit menu (undo and redo, cut, copy, paste,
// duplicate, delete, select none, select all lenses) and
// the View menu's zoom commands.  Each command checks that no lens is half
// built, builds the editing operation and has this document's editor
// perform it; the operation records itself for undo.  While a lens's
// source picture is open for editing the selection commands are disabled.
#include "app/docview/tessaly_doc.h"

#include "app/docview/docview_host.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "editor/bred.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/lens.h"
#include "picture/objects/group.h"
#include "editor/op_clipboard.h"
#include "editor/bred_list.h"
#include "editor/clipboard_ops.h"
#include "editor/delete_ops.h"
#include "editor/display/canvas.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/scratch_manager.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_directory.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/op_bases/geom_op.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"
#include "tools/bezier_select_op.h"
#include "tools/redo_op.h"
#include "tools/select_op.h"
#include "transforms/move_op.h"
#include "platform/clipboard.h"

#include <new>

namespace {

constexpr int32_t MSG_COMPLETE_LENS = 3033;
constexpr int32_t MSG_DELETE_ALL = 3011;
constexpr int32_t STR_UNDO = 32937, STR_REDO = 32938;
constexpr int32_t EDIT_SELECT_NONE_MODE = 5, EDIT_SELECT_ALL_LENSES_MODE = 4;

BRED_OP *currentToolOp()
{
    SESSION *session = SESSION::current();
    TOOL_SWITCHER *switcher = session != nullptr ? session->viewToolSwitcher() : nullptr;
    return switcher != nullptr ? switcher->viewCurrentOp() : nullptr;
}

// The main frame's active picture window is hidden (the commands that
// would act on an unseen picture wait).
bool activeFrameHidden()
{
    CWinApp *app = AfxGetApp();
    auto *main = app != nullptr ? dynamic_cast<CMDIFrameWnd *>(app->m_pMainWnd) : nullptr;
    CMDIChildWnd *child = main != nullptr ? main->MDIGetActive() : nullptr;
    return child != nullptr && !child->IsWindowVisible();
}

float currentZoomLevel()
{
    SESSION *session = SESSION::current();
    BRED *bred = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&bred);
    V787_CANVAS *canvas = bred != nullptr ? bred->viewCanvas() : nullptr;
    return canvas != nullptr ? float(canvas->viewZoomLevel()) : 0.0f;
}

// The lens editor scans the picture again for what an edit added or took.
void restartLensEditorScan()
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->noteOpLayersChanged();
}

// The current editor fetches its whole window again as the picture puts
// its selection back up; every other editor over the picture must fetch
// its own.
void redrawOtherEditors(PICTURE *picture)
{
    SESSION *session = SESSION::current();
    BRED *current = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&current);
    CTessalyDoc::RedrawPictureWindows(picture, current);
}

} // namespace

// A step back or forward, or back to the saved state, changes more of a
// picture than its stores pass on to the windows that show it: each editor
// over the picture (a second window on the same file shares the very
// picture) must fetch its whole window again, or it shows the state left
// behind until it is next activated.  A failure is shown; the step stands.
void CTessalyDoc::RedrawPictureWindows(PICTURE *picture, BRED *except)
{
    SESSION *session = SESSION::current();
    BRED_LIST *editors = session != nullptr ? session->viewBredList() : nullptr;
    if (picture == nullptr || editors == nullptr)
        return;
    for (BRED *editor : editors->viewEditors()) {
        if (editor == except || editor->viewPicture() != picture)
            continue;
        editor->redraw();
        if (errorPending()) {
            showPendingDocviewError();
            return;
        }
    }
}

int32_t CTessalyDoc::SelectionMode() const
{
    if (m_pPicture == nullptr)
        return 0;
    SELECTION *selection = nullptr;
    m_pPicture->viewSelection(&selection);
    return selection != nullptr ? selection->viewMode() : 0;
}

BOOL CTessalyDoc::FindEditTarget()
{
    static const char where[] = "CTessalyDoc::FindEditTarget( )";
    m_pEditTarget = nullptr;
    m_bOpListMode = m_pPicture != nullptr && m_pPicture->viewSelectedOpCount() > 0 ? TRUE : FALSE;
    if (m_pPicture == nullptr)
        return TRUE;
    SELECTION *selection = nullptr;
    m_pPicture->viewSelection(&selection);
    if (selection == nullptr)
        return TRUE;
    if (m_opList == nullptr) {
        m_opList.reset(new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs()));
        if (m_opList == nullptr) {
            reportOutOfMemory(where);
            showPendingDocviewError();
            return FALSE;
        }
    }
    LENS *lens = nullptr;
    Boolean found = FALSE;
    selection->viewLensList().viewFirst(&lens, &found);
    if (found && lens != nullptr) {
        m_pEditTarget = lens;
    } else if (m_bOpListMode) {
        // The member of the first selected group that holds the first
        // selected operation.
        GROUP *group = nullptr;
        selection->viewGroupList().viewFirst(&group, &found);
        GRAPHIC_LIST *members = found && group != nullptr ? group->viewMemberList() : nullptr;
        BRED_OP *first = m_pPicture->viewSelectedOp(0);
        GRAPHIC *member = nullptr;
        Boolean more = FALSE;
        if (members != nullptr)
            members->viewFirst(&member, &more);
        while (more && member != nullptr && m_pEditTarget == nullptr && !errorPending()) {
            Boolean holds = FALSE;
            if (PERS_LINKED_LIST *ops = member->viewOpList(); ops != nullptr)
                ops->findMember(first, &holds);
            if (holds)
                m_pEditTarget = member;
            else
                members->viewNext(&member, &more);
        }
    }
    if (!errorPending()) {
        m_opList->removeAll();
        for (int32_t i = 0; m_bOpListMode && i < m_pPicture->viewSelectedOpCount() && !errorPending(); ++i)
            m_opList->addAtEnd(m_pPicture->viewSelectedOp(i));
    }
    if (errorPending()) {
        showPendingDocviewError();
        return FALSE;
    }
    return TRUE;
}

BRED_OP *CTessalyDoc::FirstListedOp() const
{
    if (m_opList == nullptr)
        return nullptr;
    BRED_OP *first = nullptr;
    Boolean found = FALSE;
    m_opList->viewFirst(&first, &found);
    return found ? first : nullptr;
}

BOOL CTessalyDoc::EnsureLensComplete(BOOL ask)
{
    BRED_OP *tool = currentToolOp();
    if (tool == nullptr)
        return TRUE;
    if (m_pBred != nullptr && m_pBred->isBusy())
        return FALSE;
    if (tool->isConstructing()) {
        SESSION *session = SESSION::current();
        if (ask && session != nullptr && !session->askMessage(MSG_COMPLETE_LENS))
            return FALSE;
        tool->finishConstruction();
        if (errorPending()) {
            showPendingDocviewError();
            return FALSE;
        }
    }
    return tool->isConstructing() ? FALSE : TRUE;
}

BOOL CTessalyDoc::PerformEdit(BRED_OP *op)
{
    SESSION *session = SESSION::current();
    if (session == nullptr || m_pBred == nullptr)
        return FALSE;
    BRED *current = nullptr;
    session->viewCurrentBred(&current);
    if (current != m_pBred)
        session->setCurrentBred(m_pBred);
    session->performOp(op);
    if (errorPending()) {
        showPendingDocviewError();
        return FALSE;
    }
    return TRUE;
}

// ---- Undo

// A selection moved out of another picture into this one left that picture
// with a step of its own: it goes back (or forward) with this one, so the
// moved lenses are never in neither picture.
BOOL CTessalyDoc::StepMoveOrigin()
{
    SESSION *session = SESSION::current();
    PICTURE *origin = session != nullptr ? session->viewMoveOrigin() : nullptr;
    if (origin == nullptr || origin == m_pPicture)
        return TRUE;
    SM_FILE *store = origin->viewStore();
    if (store == nullptr)
        return TRUE;
    if (store->canUndo())
        UNDO_OP::undoPicture(origin);
    else if (store->canRedo())
        origin->redo(nullptr);
    if (errorPending()) {
        showPendingDocviewError();
        return FALSE;
    }
    redrawOtherEditors(origin);
    return TRUE;
}

// The Bezier selection tool with a curve under way: Undo takes back (or
// brings again) the curve's last edit, and the picture's steps wait.
static BEZIER_SELECT_OP *curveUnderEdit(BRED_OP *tool)
{
    return tool != nullptr && tool->viewKind() == 98 ? dynamic_cast<BEZIER_SELECT_OP *>(tool) : nullptr;
}

// The curve or polygon tool with an outline half built in this picture's
// editor.
static GEOM_OP *outlineUnderWay(BRED_OP *tool, BRED *bred)
{
    if (tool == nullptr || bred == nullptr || tool->viewKind() == 98 || !tool->isConstructing())
        return nullptr;
    auto *geom = dynamic_cast<GEOM_OP *>(tool);
    return geom != nullptr && geom->viewEditor() == bred && bred->viewCurrentOp() == tool ? geom : nullptr;
}

void CTessalyDoc::OnEditUndo()
{
    if (m_pPicture == nullptr)
        return;
    if (BEZIER_SELECT_OP *bezier = curveUnderEdit(currentToolOp()); bezier != nullptr) {
        const int16_t state = bezier->viewCurveUndoState();
        if (state == 0 || state == 1) {
            bezier->toggleCurveUndo();
            if (errorPending())
                showPendingDocviewError();
            return;
        }
    }
    // An outline half built is ended first, unasked, as a step of its own,
    // which this Undo then takes back whole (Redo brings it again): the
    // picture's steps never take in a construction's open level.
    if (outlineUnderWay(currentToolOp(), m_pBred) != nullptr && !EnsureLensComplete(FALSE))
        return;
    if (!StepMoveOrigin())
        return;
    SM_FILE *store = m_pPicture->viewStore();
    if (store == nullptr)
        return;
    if (store->canUndo() || store->canRedo())
        docviewHost().ResetOpListPalette();
    BOOL stepped = FALSE;
    if (store->canUndo()) {
        UNDO_OP undo;
        stepped = PerformEdit(&undo);
    } else if (store->canRedo()) {
        REDO_OP redo;
        stepped = PerformEdit(&redo);
    }
    if (stepped)
        redrawOtherEditors(m_pPicture);
}

void CTessalyDoc::RevertPicture()
{
    if (m_pPicture == nullptr)
        return;
    docviewHost().ResetOpListPalette();
    REVERT_OP revert;
    if (PerformEdit(&revert))
        redrawOtherEditors(m_pPicture);
}

BOOL CTessalyDoc::HasUnsavedChanges() const
{
    SM_FILE *store = m_pPicture != nullptr ? m_pPicture->viewStore() : nullptr;
    if (store == nullptr || !store->isOpen())
        return FALSE;
    Boolean modified = FALSE;
    store->isModified(&modified);
    if (errorPending()) {
        clearError();
        return FALSE;
    }
    return modified ? TRUE : FALSE;
}

void CTessalyDoc::OnUpdateEditUndo(CCmdUI *pCmdUI)
{
    if (BEZIER_SELECT_OP *bezier = curveUnderEdit(currentToolOp()); bezier != nullptr && m_pPicture != nullptr) {
        const int16_t state = bezier->viewCurveUndoState();
        if (state <= 1) {
            pCmdUI->SetText(loadString(state == 1 ? STR_REDO : STR_UNDO));
            pCmdUI->SetCheck(state == 1 ? 1 : 0);
            pCmdUI->Enable(state >= 0);
            return;
        }
    }
    if (activeFrameHidden()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (m_pPicture == nullptr)
        return;
    if (outlineUnderWay(currentToolOp(), m_pBred) != nullptr) {
        pCmdUI->SetText(loadString(STR_UNDO));
        pCmdUI->SetCheck(0);
        pCmdUI->Enable(TRUE);
        return;
    }
    SM_FILE *store = m_pPicture->viewStore();
    const bool undo = store != nullptr && store->canUndo();
    const bool redo = !undo && store != nullptr && store->canRedo();
    // Only a redo left: the item offers it, checked so that it reads as
    // the other way.
    pCmdUI->SetText(loadString(redo ? STR_REDO : STR_UNDO));
    pCmdUI->SetCheck(redo ? 1 : 0);
    pCmdUI->Enable(undo || redo);
}

// ---- Cut, Copy, Paste, Duplicate, Delete

void CTessalyDoc::OnEditCut()
{
    if (!FindEditTarget() || !EnsureLensComplete(TRUE))
        return;
    docviewHost().ResetOpListPalette();
    BOOL done = FALSE;
    if (m_bOpListMode) {
        CUT_LIST_OP cut;
        cut.setOpList(m_pEditTarget, m_opList.get());
        done = PerformEdit(&cut);
    } else {
        CUT_OP cut;
        done = PerformEdit(&cut);
    }
    if (done)
        restartLensEditorScan();
}

void CTessalyDoc::OnEditCopy()
{
    if (!FindEditTarget() || !EnsureLensComplete(TRUE))
        return;
    BOOL done = FALSE;
    if (m_bOpListMode) {
        COPY_LIST_OP copy;
        copy.setOpList(m_pEditTarget, m_opList.get());
        done = PerformEdit(&copy);
    } else {
        COPY_OP copy;
        done = PerformEdit(&copy);
    }
    if (done)
        restartLensEditorScan();
}

// Another program's data, or no copied operations: the clipboard's image
// or selection.  Copied operations go into the edit target after its first
// selected operation (at the end without one); without a target, nowhere.
void CTessalyDoc::OnEditPaste()
{
    if (!FindEditTarget())
        return;
    SESSION *session = SESSION::current();
    OP_CLIPBOARD *operations = session != nullptr ? session->viewOpClipboard() : nullptr;
    const bool noOperations = operations == nullptr || operations->viewOpList() == nullptr ||
                              operations->viewOpList()->viewCount() == 0;
    if (PASTE_OP::hasForeignClipboardData() || noOperations) {
        PasteImage();
        return;
    }
    if (!EnsureLensComplete(TRUE) || m_pEditTarget == nullptr)
        return;
    PASTE_OP_OP paste;
    paste.setOperation(m_pEditTarget, TRUE, FirstListedOp());
    if (PerformEdit(&paste))
        restartLensEditorScan();
}

void CTessalyDoc::PasteImage()
{
    if (!EnsureLensComplete(TRUE))
        return;
    PASTE_OP paste;
    paste.setPlacement(1);
    paste.setPasteMaskMode(2);
    if (PerformEdit(&paste))
        restartLensEditorScan();
}

void CTessalyDoc::OnEditDuplicate()
{
    if (!FindEditTarget() || !EnsureLensComplete(TRUE))
        return;
    BOOL done = FALSE;
    if (m_bOpListMode) {
        // The operations copied, then pasted right after the first of them.
        COPY_LIST_OP copy;
        copy.setOpList(m_pEditTarget, m_opList.get());
        if (PerformEdit(&copy)) {
            PASTE_OP_OP paste;
            paste.setOperation(m_pEditTarget, TRUE, FirstListedOp());
            done = PerformEdit(&paste);
        }
    } else {
        DUPLICATE_OP duplicate;
        done = PerformEdit(&duplicate);
    }
    if (done)
        restartLensEditorScan();
}

void CTessalyDoc::OnEditDelete()
{
    if (m_pPicture == nullptr || !FindEditTarget() || !EnsureLensComplete(TRUE))
        return;
    SELECTION *selection = nullptr;
    m_pPicture->viewSelection(&selection);
    docviewHost().ResetOpListPalette();
    const bool holdsAnything = selection != nullptr &&
                               (selection->viewLensList().viewCount() != 0 ||
                                selection->viewGroupList().viewCount() != 0 ||
                                selection->viewItemList().viewCount() != 0 || selection->viewRtopList().viewCount() != 0);
    if (holdsAnything) {
        BOOL done = FALSE;
        if (m_bOpListMode) {
            DELETE_SUB_OBJECTS_OP remove;
            remove.setTarget(m_pEditTarget, m_opList.get());
            done = PerformEdit(&remove);
        } else {
            DELETE_SELECTION_OP remove;
            done = PerformEdit(&remove);
        }
        if (done)
            restartLensEditorScan();
        return;
    }
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    if (session->askMessage(MSG_DELETE_ALL)) {
        DELETE_ALL_OP removeAll;
        if (!PerformEdit(&removeAll))
            return;
    }
    restartLensEditorScan();
}

void CTessalyDoc::OnEditSelectNone()
{
    if (!EnsureLensComplete(TRUE))
        return;
    SELECT_OP select;
    select.setSelectMode(EDIT_SELECT_NONE_MODE);
    PerformEdit(&select);
}

void CTessalyDoc::OnEditSelectAll()
{
    if (!EnsureLensComplete(TRUE))
        return;
    SELECT_OP select;
    select.setSelectMode(EDIT_SELECT_ALL_LENSES_MODE);
    PerformEdit(&select);
}

void CTessalyDoc::OnEditCenterSelection()
{
    if (!EnsureLensComplete(TRUE))
        return;
    MOVE_OP move;
    const Boolean wasCentring = MOVE_OP::isCentring();
    MOVE_OP::setCentring(TRUE);
    PerformEdit(&move);
    MOVE_OP::setCentring(wasCentring);
    if (!m_views.empty())
        if (auto *view = dynamic_cast<CTessalyView *>(m_views.front()); view != nullptr)
            view->CommitSourceEdit();
}

// ---- enabling

void CTessalyDoc::OnUpdateEditCenterSelection(CCmdUI *pCmdUI)
{
    const int32_t mode = SelectionMode();
    pCmdUI->Enable(mode == SELECTION_LENS || mode == SELECTION_GROUP || mode == SELECTION_SEVERAL);
}

void CTessalyDoc::OnUpdateSelectionCommand(CCmdUI *pCmdUI)
{
    if (docviewHost().IsEditingLensSource()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(SelectionMode() != 0);
}

void CTessalyDoc::OnUpdateEditPaste(CCmdUI *pCmdUI)
{
    if (docviewHost().IsEditingLensSource() || activeFrameHidden()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    // The op list follows the lens editor's choice whenever the menu shows.
    FindEditTarget();
    // The engine's own picture on the clipboard, or another program's.
    CLIPBOARD *clipboard = currentClipboard();
    const bool own = clipboard->isOwnedByThisProgram() &&
                     clipboard->isFormatAvailable(clipboard->registerFormat("CF_DIB_TESSALY"));
    pCmdUI->Enable(PASTE_OP::hasForeignClipboardData() || own);
}

void CTessalyDoc::OnUpdateEditDelete(CCmdUI *pCmdUI)
{
    if (docviewHost().IsEditingLensSource() || activeFrameHidden())
        pCmdUI->Enable(FALSE);
}

void CTessalyDoc::OnUpdateEditSelectAll(CCmdUI *pCmdUI)
{
    if (activeFrameHidden() || m_pPicture == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    LENS_LIST *lenses = nullptr;
    m_pPicture->_viewLensList(&lenses);
    pCmdUI->Enable(lenses != nullptr && reinterpret_cast<PERS_LINKED_LIST *>(lenses)->viewCount() != 0);
}

// ---- colour mode

void CTessalyDoc::OnColorMode(UINT nID)
{
    SESSION *session = SESSION::current();
    if (m_pPicture == nullptr || session == nullptr)
        return;
    SCRATCH_MANAGER *scratch = session->viewScratchManager();
    OP_RASTER_MGR *names = scratch != nullptr ? scratch->viewRasterManager() : nullptr;
    if (names == nullptr)
        return;
    char *generated = nullptr;
    names->genPicturePathName(&generated);
    if (!errorPending() && generated != nullptr) {
        // The manager's buffer is overwritten by the next name.
        const std::string name = generated;
        PICTURE_DIRECTORY *directory = PICTURE_DIRECTORY::ofScratchManager(scratch);
        if (!errorPending() && directory != nullptr)
            directory->convertPicture(m_pPicture, name.c_str(),
                                      nID == ID_ENGINE_GRAYSCALE ? OTYPE_GRAYA : OTYPE_RGBA);
    }
    if (!errorPending())
        session->resetCursors();
    showPendingDocviewError();
}

// ---- zoom

namespace {
CTessalyView *firstPictureView(const CTessalyDoc *doc) { return dynamic_cast<CTessalyView *>(doc->GetFirstView()); }
} // namespace

void CTessalyDoc::OnViewZoomIn()
{
    if (CTessalyView *view = firstPictureView(this); view != nullptr)
        view->ZoomStep(TRUE);
}

void CTessalyDoc::OnViewZoomOut()
{
    if (CTessalyView *view = firstPictureView(this); view != nullptr)
        view->ZoomStep(FALSE);
}

void CTessalyDoc::OnViewActualSize()
{
    if (CTessalyView *view = firstPictureView(this); view != nullptr)
        view->SetZoom(1);
}

void CTessalyDoc::OnUpdateViewZoomIn(CCmdUI *pCmdUI) { pCmdUI->Enable(!activeFrameHidden() && currentZoomLevel() < 15.0f); }

void CTessalyDoc::OnUpdateViewZoomOut(CCmdUI *pCmdUI) { pCmdUI->Enable(!activeFrameHidden() && currentZoomLevel() > -15.0f); }

void CTessalyDoc::OnUpdateViewActualSize(CCmdUI *pCmdUI) { pCmdUI->Enable(!activeFrameHidden() && currentZoomLevel() != 0.0f); }
