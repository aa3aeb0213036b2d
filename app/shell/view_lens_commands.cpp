/*
 * Menu updates and commands enter through OnCmdMsg, which hands an update to Update and a command
 * to Run. Both take a new snapshot of the picture through readState and keep nothing between
 * calls, because its raw pointers hold only until the picture changes. Where a command first
 * completes a half-built lens, the snapshot is taken or repeated after that step. Operations run
 * through the current session, and a pending error is shown once the work is over, while the
 * reading helpers clear errors instead.
 */
#include "app/shell/view_lens_commands.h"

#include "app/afx/afx_menu.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_editor/lens_editor.h"
#include "app/lens_dialogs/fetch_image_dialog.h"
#include "editor/session.h"
#include "editor/stacking_ops.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/mask_scene.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "resources/string_table.h"
#include "tools/extract_region_op.h"
#include "transforms/move_op.h"

namespace {

using L = CViewLensCommands;

// Ids of the texts Update puts on the two items whose wording depends on the state.
constexpr int32_t TEXT_SHOW_LENS_SELECTION = 5307;
constexpr int32_t TEXT_HIDE_LENS_SELECTION = 5308;
constexpr int32_t TEXT_REGISTER_STENCIL = 5205;
constexpr int32_t TEXT_IMPORT_STENCIL = 5206;

// What the rules read of the view's picture.
struct LENS_STATE {
    // Stays null for a view without a picture; the other members then keep their defaults, so the
    // mode reads as nothing selected and the lists are empty.
    PICTURE *picture = nullptr;
    SELECTION *selection = nullptr;
    int32_t mode = SELECTION_NONE;
    std::vector<GRAPHIC *> graphics;  // the current layer's graphic list
    // Filled whenever there is a selection object, whatever its mode, so a rule for a single lens
    // has to test the mode as well.
    std::vector<LENS *> lenses;       // the selected lenses
    std::vector<GROUP *> groups;      // the selected groups
};

// Copies a picture list into a vector in list order, so the rules can ask for its size and ends.
// The objects stay the picture's; a null list gives an empty vector.
template <class MEMBER, int32_t TYPE>
std::vector<MEMBER *> membersOf(TYPED_PERS_LIST<MEMBER, TYPE> *list)
{
    std::vector<MEMBER *> members;
    if (list == nullptr)
        return members;
    // The walk below moves the list's own position, which a caller may be using. It is saved here
    // and put back by popPosition, so no return may come between the two.
    list->pushPosition();
    MEMBER *member = nullptr;
    Boolean found = FALSE;
    // A pending error ends the walk early; the vector then holds the members met so far.
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found))
        members.push_back(member);
    list->popPosition();
    return members;
}

LENS_STATE readState(CTessalyView *view)
{
    LENS_STATE state;
    state.picture = view != nullptr ? view->GetPicture() : nullptr;
    if (state.picture == nullptr)
        return state;
    state.picture->viewSelection(&state.selection);
    if (state.selection != nullptr) {
        state.mode = state.selection->viewMode();
        state.lenses = membersOf(&state.selection->viewLensList());
        state.groups = membersOf(&state.selection->viewGroupList());
    }
    // Read even when nothing is selected, since the stacking rules count the graphics of the
    // layer.
    GRAPHIC_LIST *graphics = nullptr;
    state.picture->_viewGraphicList(&graphics);
    state.graphics = membersOf(graphics);
    // Reading is best effort: a failed step leaves the state emptier and no message is shown. An
    // error already pending before the call is dropped too, so a caller must show its own errors
    // before it reads the state.
    clearError();
    return state;
}

// The lenses of a group, in order.
std::vector<LENS *> lensesOf(GROUP *group)
{
    std::vector<LENS *> lenses;
    // The cast passes over members that are not lenses. Only direct members are looked at; nothing
    // nested is opened.
    for (GRAPHIC *member : membersOf(group != nullptr ? group->viewMemberList() : nullptr))
        if (auto *lens = dynamic_cast<LENS *>(member); lens != nullptr)
            lenses.push_back(lens);
    return lenses;
}

// Raster operations count as nothing selected for Bring to Top and Send to Bottom, which need a
// lens to judge by.
bool somethingSelected(int32_t mode) { return mode != SELECTION_NONE && mode != SELECTION_RTOPS; }

bool pickingFetchSource() { return FETCH_IMAGE_FRAME::picking(); }

// The lens the stacking rules look at: the first (or last) selected lens,
// else the first lens of the first selected group (or the last lens of the
// last one).
LENS *endLens(const LENS_STATE &state, bool last)
{
    // Selected lenses go before groups: with lenses 4 and 7 and a group selected, the last lens is
    // 7 and the group is not opened.
    if (!state.lenses.empty())
        return last ? state.lenses.back() : state.lenses.front();
    if (state.groups.empty())
        return nullptr;
    // Only the group at the wanted end is opened. If it holds no lens the result is null, and the
    // two rules that call this turn their command off.
    std::vector<LENS *> lenses = lensesOf(last ? state.groups.back() : state.groups.front());
    if (lenses.empty())
        return nullptr;
    return last ? lenses.back() : lenses.front();
}

// Whether the lens can go no further down: it is the first live graphic.
// In a frozen layer the graphics up to the freeze point stay below every
// live one, so a frozen lens, too, has nowhere to go.
bool isFirstGraphic(const LENS_STATE &state, LENS *lens)
{
    // The loop stops at the lens or at the first live graphic, whichever comes first. With
    // graphics 1 and 2 frozen and 3 and 4 live, the answer is true for 1, 2 and 3 and false for 4.
    // A lens that is not in the list gives false.
    for (GRAPHIC *graphic : state.graphics)
        if (graphic == lens || !graphic->isFrozen())
            return graphic == lens;
    return false;
}

// The end of the list is the top of the stack. The empty test must come first, as back() on an
// empty vector is undefined.
bool isLastGraphic(const LENS_STATE &state, LENS *lens) { return !state.graphics.empty() && state.graphics.back() == lens; }

// The region Remember and Return to Position work on: the one shape's, or
// the one selected lens's.
REGION *positionRegion(const LENS_STATE &state)
{
    // In other modes no single region stands for the selection, and null is returned: Remember
    // then does nothing and Return is disabled.
    if (state.mode == SELECTION_REGION && state.selection != nullptr)
        return state.selection->viewRegion();
    if (state.mode == SELECTION_LENS && !state.lenses.empty())
        return state.lenses.front()->viewRegion();
    return nullptr;
}

// Compares the remembered centre with the middle of the shape's present box: edges at 10 and 30
// give 20. The test is exact, so a shape that misses the old centre by a rounding error counts as
// moved. Without a region or a shape there is nothing to compare and the answer is false.
bool regionMoved(REGION *region)
{
    if (region == nullptr || region->viewShape() == nullptr)
        return false;
    FLOAT_POINT remembered;
    region->viewCenter(remembered);
    FLOAT_BBOX box;
    region->viewShape()->viewBBox(box);
    clearError();
    return remembered.x != (box.left + box.right) * 0.5f || remembered.y != (box.top + box.bottom) * 0.5f;
}

// Goes from the scene to its overlay source, to that picture's root and to the root's stencil.
// Each step runs only if the one before found something, so a picture that is not a MASK_SCENE
// ends as false.
bool sourceHoldsStencil(PICTURE *picture)
{
    PICTURE *source = nullptr;
    if (auto *scene = dynamic_cast<MASK_SCENE *>(picture); scene != nullptr)
        scene->viewOverlaySource(&source);
    PICTURE_ROOT *root = nullptr;
    if (source != nullptr)
        source->viewPictureRoot(&root);
    REGION *stencil = nullptr;
    if (root != nullptr)
        root->viewStencilRegion(&stencil);
    clearError();
    return stencil != nullptr;
}

// The operation stays the caller's, usually a local, and is lent to the session for this call.
// Without a session nothing is performed, but a pending error is still shown.
void perform(BRED_OP &op)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->performOp(&op);
    showPendingDocviewError();
}

// A stacking change: the Operation List shows the new order.
void performStacking(BRED_OP &op)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->performOp(&op);
    // The list is refreshed only after an operation without error, and must be asked before the
    // error is shown. The lens editor may not exist, and then there is nothing to refresh.
    if (!errorPending())
        if (CLensEditor *editor = LensEditor(); editor != nullptr)
            editor->RefreshOpList();
    showPendingDocviewError();
}

// A string that cannot be loaded leaves the item with the text it had.
void setItemText(CCmdUI *pCmdUI, int32_t stringId)
{
    if (const char *text = loadString(stringId); text != nullptr)
        pCmdUI->SetText(text);
}

} // namespace

BOOL CViewLensCommands::IsEnabled(UINT id, CTessalyView *view)
{
    const LENS_STATE state = readState(view);
    const bool picking = pickingFetchSource();
    // A lens needs another graphic to pass, so a layer with fewer than two turns the four stacking
    // commands off.
    const bool twoGraphics = state.graphics.size() >= 2;
    // Stays 0 without a picture, which turns Group and Ungroup off.
    int32_t lensCount = 0;
    if (state.picture != nullptr)
        state.picture->viewLensCount(&lensCount);
    clearError();
    switch (id) {
    case ID_INVERSE:
    case ID_DUPLICATE_SHAPE:
    case ID_REMEMBER_POSITION:
        return !picking && state.mode == SELECTION_LENS;
    case ID_BRING_TO_TOP: {
        // The last selected lens decides here, the first one in Send to Bottom below.
        LENS *lens = endLens(state, true);
        return twoGraphics && somethingSelected(state.mode) && lens != nullptr && !isLastGraphic(state, lens);
    }
    case ID_SEND_TO_BOTTOM: {
        LENS *lens = endLens(state, false);
        return twoGraphics && somethingSelected(state.mode) && lens != nullptr && !isFirstGraphic(state, lens);
    }
    case ID_SEND_BACKWARD:
        // The mode must be tested before front(): SELECTION_LENS is taken to mean that the lens
        // list is not empty.
        return twoGraphics && state.mode == SELECTION_LENS && !isFirstGraphic(state, state.lenses.front());
    case ID_JUMP_FORWARD:
        return twoGraphics && state.mode == SELECTION_LENS && !isLastGraphic(state, state.lenses.front());
    case ID_GROUP:
        return lensCount > 1 && state.mode == SELECTION_SEVERAL;
    case ID_UNGROUP:
        return lensCount > 1 && state.mode == SELECTION_GROUP;
    case ID_RETURN_TO_POSITION:
        return !picking && regionMoved(positionRegion(state));
    case ID_SHOW_LENS_SELECTION:
        // A picture without a selection object leaves the item on. With one, something must be
        // selected, and here raster operations do count.
        return !picking && (state.selection == nullptr || state.mode != SELECTION_NONE);
    case ID_REGISTER_STENCIL:
        if (picking)
            return FALSE;
        // In mode 1 the item reads Import Stencil (see Update) and depends on the overlay source,
        // not on a selected lens.
        if (view->m_nMode == 1)
            return sourceHoldsStencil(state.picture);
        return state.mode == SELECTION_LENS;
    default:
        return FALSE;
    }
}

void CViewLensCommands::Update(UINT id, CTessalyView *view, CCmdUI *pCmdUI)
{
    pCmdUI->Enable(IsEnabled(id, view));
    // An update without a menu comes from another control, such as a toolbar button, which has no
    // item text to change.
    if (pCmdUI->m_pMenu == nullptr)
        return;
    if (id == ID_SHOW_LENS_SELECTION && !pickingFetchSource()) {
        pCmdUI->m_pMenu->SetMenuItemBitmaps(id, MF_BYCOMMAND, nullptr, &view->m_bitmap);
        PICTURE *picture = view->GetPicture();
        RBAND_REND_LAYER *band = picture != nullptr ? picture->viewRbandLayer() : nullptr;
        // The text names what the command will do, not the present state: a hidden band offers to
        // show. Without a band the text is left alone.
        if (band != nullptr)
            setItemText(pCmdUI, band->isHidden() ? TEXT_SHOW_LENS_SELECTION : TEXT_HIDE_LENS_SELECTION);
    } else if (id == ID_REGISTER_STENCIL && !pickingFetchSource()) {
        setItemText(pCmdUI, view->m_nMode == 1 ? TEXT_IMPORT_STENCIL : TEXT_REGISTER_STENCIL);
    }
}

void CViewLensCommands::Run(UINT id, CTessalyView *view)
{
    // The commands that change the lenses work on whole ones: a lens half
    // built is completed first, its own step, or the command is not run.
    const bool changesLenses = id == ID_DUPLICATE_SHAPE || id == ID_GROUP || id == ID_UNGROUP ||
                               id == ID_BRING_TO_TOP || id == ID_SEND_TO_BOTTOM || id == ID_JUMP_FORWARD ||
                               id == ID_SEND_BACKWARD || id == ID_RETURN_TO_POSITION;
    // This must come before readState, since completing a lens can change the lists the state
    // points into. Inverse and Register Stencil complete the lens in their own cases.
    if (CTessalyDoc *doc = view->GetTessalyDoc(); changesLenses && doc != nullptr && !doc->EnsureLensComplete(TRUE))
        return;
    const LENS_STATE state = readState(view);
    switch (id) {
    case ID_INVERSE: {
        CTessalyDoc *doc = view->GetTessalyDoc();
        if (doc != nullptr && !doc->EnsureLensComplete(TRUE))
            return;
        // The state above was read before the lens was completed, so the mode is read again.
        if (readState(view).mode != SELECTION_LENS)
            return;
        INVERT_LENS_OP op;
        perform(op);
        return;
    }
    case ID_DUPLICATE_SHAPE:
        if (state.mode == SELECTION_LENS) {
            EXTRACT_REGION_OP op;
            perform(op);
        }
        return;
    case ID_GROUP:
        if (state.mode == SELECTION_SEVERAL) {
            GROUP_OP op;
            perform(op);
        }
        return;
    case ID_UNGROUP:
        if (state.mode == SELECTION_GROUP || state.mode == SELECTION_SEVERAL) {
            UNGROUP_OP op;
            perform(op);
        }
        return;
    case ID_BRING_TO_TOP: {
        POP_OP op;
        // Here -1 asks for the whole way to the top; the one-place commands below pass 1.
        op.count = -1;
        performStacking(op);
        return;
    }
    case ID_SEND_TO_BOTTOM: {
        PUSH_OP op;
        op.count = -1;
        performStacking(op);
        return;
    }
    case ID_JUMP_FORWARD:
    case ID_SEND_BACKWARD: {
        // One place along the graphic list; the first (or last) graphic
        // stays where it is.
        if (state.mode != SELECTION_LENS || state.graphics.size() < 2)
            return;
        // The same end tests as in IsEnabled, repeated for a command that arrives without an
        // update just before it.
        LENS *lens = state.lenses.front();
        if (id == ID_SEND_BACKWARD ? isFirstGraphic(state, lens) : isLastGraphic(state, lens))
            return;
        if (id == ID_JUMP_FORWARD) {
            POP_OP op;
            op.count = 1;
            performStacking(op);
        } else {
            PUSH_OP op;
            op.count = 1;
            performStacking(op);
        }
        return;
    }
    case ID_REMEMBER_POSITION:
        if (REGION *region = positionRegion(state); region != nullptr) {
            // The region is changed directly; no operation goes through the session.
            region->updateCenter();
            showPendingDocviewError();
        }
        return;
    case ID_RETURN_TO_POSITION:
        // The program's own move operation is used, not a local one. It is first set up for the
        // way back, and performed only if that left no error.
        if (auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp()); move != nullptr) {
            move->moveToOriginalPosition();
            if (!errorPending())
                perform(*move);
            showPendingDocviewError();
        }
        return;
    case ID_SHOW_LENS_SELECTION:
        if (RBAND_REND_LAYER *band = state.picture != nullptr ? state.picture->viewRbandLayer() : nullptr;
            band != nullptr) {
            if (band->isHidden())
                band->showShapes();
            else
                band->hideShapes();
            showPendingDocviewError();
        }
        return;
    case ID_REGISTER_STENCIL:
        // In mode 1 the scene does the work itself, so no lens is completed and the selection
        // plays no part.
        if (view->m_nMode == 1) {
            if (auto *scene = dynamic_cast<MASK_SCENE *>(state.picture); scene != nullptr)
                scene->registerStencil();
            showPendingDocviewError();
            return;
        }
        if (CTessalyDoc *doc = view->GetTessalyDoc(); doc != nullptr && !doc->EnsureLensComplete(TRUE))
            return;
        // Read again because completing the lens may have changed the selection. The first
        // selected lens gives the stencil.
        if (const LENS_STATE now = readState(view); !now.lenses.empty()) {
            PICTURE_ROOT *root = nullptr;
            now.picture->viewPictureRoot(&root);
            if (root != nullptr)
                root->setStencilRegion(now.lenses.front()->viewRegion());
            showPendingDocviewError();
        }
        return;
    default:
        return;
    }
}

BOOL CViewLensCommands::OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra,
                                 AFX_CMDHANDLERINFO *pHandlerInfo)
{
    // An id that is not listed returns FALSE and is routed on. A new command needs its id here as
    // well as its cases in IsEnabled and Run.
    switch (nID) {
    case ID_GROUP:
    case ID_UNGROUP:
    case ID_DUPLICATE_SHAPE:
    case ID_INVERSE:
    case ID_BRING_TO_TOP:
    case ID_JUMP_FORWARD:
    case ID_SEND_BACKWARD:
    case ID_SEND_TO_BOTTOM:
    case ID_RETURN_TO_POSITION:
    case ID_SHOW_LENS_SELECTION:
    case ID_REGISTER_STENCIL:
    case ID_REMEMBER_POSITION:
        break;
    default:
        return FALSE;
    }
    if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI)
        return FALSE;
    // With handler info given, the framework only asks whether a handler exists, so nothing may be
    // run.
    if (pHandlerInfo != nullptr)
        return TRUE;
    if (nCode == CN_UPDATE_COMMAND_UI)
        Update(nID, view, static_cast<CCmdUI *>(pExtra));
    else
        Run(nID, view);
    // TRUE even when Run found nothing to do: the command has been handled and must not be routed
    // on.
    return TRUE;
}
