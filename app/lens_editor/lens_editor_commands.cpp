// The lens editor's commands on the Operation List: selecting from the
// tree, new and deleted layers and the layer menu, deleting selected items
// or everything, removing one operation, the picture's modes, the
// exportable mark and the mask-out option.  Each works on the session's
// current picture and does nothing without one; a library failure is
// reported and ends the command, and what the command built goes with it.
#include "app/lens_editor/lens_editor.h"

#include "app/afx/afx_menu.h"
#include "app/lens_editor/lens_editor_lists.h"
#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/clipboard_ops.h"
#include "editor/delete_ops.h"
#include "editor/operation_names.h"
#include "foundation/listed_members.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "picture/op_bases/plug_in_check.h"
#include "pixels/pix_store.h"
#include "resources/string_table.h"
#include "tools/select_op.h"

#include <memory>
#include <new>
#include <string>

namespace {

// The first three ids go to askMessage, where a refusal ends that step with nothing changed; the
// other message ids go to showMessage and just tell the user why a request was not carried out.
constexpr int32_t DELETE_LAYER_QUESTION = 3012;
constexpr int32_t DELETE_ALL_QUESTION = 3011;
constexpr int32_t MODE_CHANGE_QUESTION = 3026;
constexpr int32_t NO_FAST_MODE_WITH_WINDOWS = 4095;
constexpr int32_t MASK_OUT_NOT_WITH_BUCKET = 4096;
constexpr int32_t MASK_OUT_NOT_WITH_SELECTION = 4036;
// A single bit of an object's state word, so it must be set and cleared by masking and never by
// assigning the whole word.
constexpr uint32_t NOT_EXPORTABLE_MARK = 4;

// The session's current picture's graphic list (the current layer's).
PERS_LINKED_LIST *currentGraphics(PICTURE *picture)
{
    // Starts as null so that a failing call hands back null instead of an indeterminate pointer;
    // the error itself stays pending for the caller.
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    return graphics;
}

OP_LAYER *currentLayerOf(PICTURE *picture)
{
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    return layer;
}

// A library operation built for one command, performed through the
// session; errors stay pending.
void perform(BRED_OP *op)
{
    // Without a session nothing is performed and no error is raised. Callers pass operations that
    // live on their own stack, so the pointer is good only until this call returns.
    if (SESSION *session = SESSION::current())
        session->performOp(op);
}

} // namespace

// Leaves a failure pending instead of reporting it, so a caller has to run ReportFailure before it
// goes on to change anything.
void CLensEditor::DeselectAll()
{
    SELECT_OP select;
    select.setSelectMode(SELECT_MODE_NONE);
    perform(&select);
}

void CLensEditor::SelectObject(INT_OBJECT *object, BOOL additive, BOOL toggle)
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    // A null object means deselecting and nothing more, even when additive is set. An additive
    // call with an object skips this block and keeps what was selected.
    if (!additive || object == nullptr) {
        DeselectAll();
        if (ReportFailure() || object == nullptr)
            return;
    }
    // The mark is read here, after any deselection above, so a toggle works from the state that
    // deselection left. With toggle, mark 0 gives TRUE and any other mark gives FALSE; without it
    // the object is always selected.
    Boolean selected = toggle ? Boolean(object->viewSelectionMark() == 0) : TRUE;
    if (!object->isOpLayer()) {
        picture->selectGraphic(object, selected);
        ReportFailure();
        return;
    }
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture, &current);
    // A layer takes no selection mark: choosing it passes it to refreshAll, and the picture change
    // is broadcast only if that succeeded. Choosing the layer that is already current does
    // neither.
    if (!errorPending() && current != object) {
        picture->refreshAll(static_cast<OP_LAYER *>(object), TRUE);
        if (!errorPending())
            SESSION::current()->broadcastChange(CHANGE_PICTURE);
    }
    // Catches an error from any of the three steps above, since each of them leaves its failure
    // pending.
    ReportFailure();
}

void CLensEditor::NewLayer()
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    PIX_STORE *top = nullptr;
    // The new layer takes the pixel type of the picture's top store; the type stays 0 when there
    // is no such store.
    Otype type = 0;
    picture->viewTopPixStore(&top);
    if (!errorPending() && top != nullptr)
        top->viewPixelType(&type);
    OP_LAYER *layer = nullptr;
    if (!errorPending())
        picture->addOpLayer(&layer, type, nullptr, nullptr);
    // Getting no layer back counts as a failure even when no error is pending, because the lines
    // below use the pointer.
    if (errorPending() || layer == nullptr) {
        SESSION::current()->handleError();
        return;
    }
    // The layer is already in the picture by now, so a missing palette costs just the tree item.
    OP_LIST_PALETTE *palette = Palette();
    if (palette == nullptr)
        return;
    // Must come before the label is formatted, because the label is built from m_pNameBuffer.
    LoadName(layer);
    if (!ReportFailure())
        palette->AddItem(layer, nullptr, FormatItemLabel(m_pNameBuffer.get(), LABEL_LAYER).c_str(), true);
}

void CLensEditor::DeleteLayer()
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    // A label edit still open in the tree is ended first, before the question is asked and before
    // its item can be removed.
    OP_LIST_PALETTE *palette = Palette();
    if (palette != nullptr)
        palette->EndLabelEdit();
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    if (ReportFailure() || layer == nullptr)
        return;
    GRAPHIC_LIST *graphics = nullptr;
    layer->viewGraphicList(&graphics);
    if (ReportFailure())
        return;
    // The count is tested first, so an empty layer is deleted without a question.
    if (listCount(graphics) > 0 && !SESSION::current()->askMessage(DELETE_LAYER_QUESTION))
        return;
    // The layer's objects go with it: so do their items, which would
    // otherwise stay in the tree naming objects that no longer exist.
    if (palette != nullptr) {
        // Has to run before removeOpLayer, because it walks the layer's own graphics to find their
        // items.
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics))
            palette->RemoveItem(graphic);
        // The bottom layer is emptied and stays.
        if (layer != listMemberAt<OP_LAYER>(layerListOf(picture), 0))
            palette->RemoveItem(layer);
    }
    picture->removeOpLayer(layer);
    if (ReportFailure())
        return;
    // The layer below becomes current and is brought up to date: one the
    // user had skipped is skipped again, so that it stays hidden.
    OP_LAYER *current = nullptr;
    // Asked for afresh, because the pointer in layer must not be used once the layer has been
    // removed.
    viewCurrOpLayer(picture, &current);
    if (!ReportFailure() && current != nullptr && current->isReplayed())
        SkipObject(current, TRUE);
}

void CLensEditor::BuildLayerMenu()
{
    OP_LIST_PALETTE *palette = Palette();
    CMenu *menu = palette != nullptr ? palette->GetLayerMenu() : nullptr;
    if (menu == nullptr)
        return;
    // Counts down because deleting by position shifts the items after it: a menu of three loses
    // positions 2, 1 and 0. Emptying comes before the picture check, so without a picture the menu
    // is left empty.
    for (UINT n = menu->GetMenuItemCount(); n > 0; --n)
        menu->DeleteMenu(n - 1, MF_BYPOSITION);
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    menu->AppendMenu(MF_STRING, ID_OPLIST_NEW_LAYER, loadString(ID_OPLIST_NEW_LAYER));
    menu->AppendMenu(MF_STRING, ID_OPLIST_DELETE_LAYER, loadString(ID_OPLIST_DELETE_LAYER));
    menu->AppendMenu(MF_SEPARATOR);
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture, &current);
    // Ids follow the order of the layer list, so an id minus ID_OPLIST_FIRST_LAYER is the layer's
    // index: the third layer gets the first id plus 2.
    UINT id = ID_OPLIST_FIRST_LAYER;
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layerListOf(picture))) {
        // The main frame answers only this range.
        if (id > ID_OPLIST_LAST_LAYER || errorPending())
            break;
        std::string name = shownObjectName(layer, picture);
        menu->AppendMenu(MF_STRING | (layer == current ? UINT(MF_CHECKED) : 0u), id++, name.c_str());
    }
    ReportFailure();
}

// Selected operations take precedence over selected graphics. The walk stops at the first lens
// holding any, deletes those and returns; selected graphics are deleted only when no lens had
// selected operations.
void CLensEditor::DeleteSelectedItems(PICTURE *picture)
{
    OP_LIST_PALETTE *palette = Palette();
    if (picture == nullptr)
        return;
    // Gathered instead of removed on the spot, because a lens further along may still turn this
    // into a delete of operations, and then the graphics keep their items.
    std::vector<GRAPHIC *> selectedGraphics;
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(currentGraphics(picture))) {
        if (errorPending())
            break;
        if (graphic->isLens()) {
            std::unique_ptr<BRED_OP_LIST> ops(new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs()));
            if (ops == nullptr) {
                reportOutOfMemory("CLensEditor::DeleteSelectedItems( PICTURE * )");
                break;
            }
            for (BRED_OP *op : listedMembers<BRED_OP>(graphic->viewOpList())) {
                if (op->viewSelectionMark() == 0)
                    continue;
                ops->addAtEnd(op);
                if (palette != nullptr)
                    palette->RemoveItem(op);
            }
            if (listCount(ops.get()) > 0) {
                // Only the first lens with selected operations: one delete
                // a lens, and no graphic goes with them.
                // The operations selected in other lenses wait for the next
                // delete: the picture keeps them selected across this one's
                // commit, the deleted ones leave the selection first.
                for (BRED_OP *op : listedMembers<BRED_OP>(ops.get()))
                    picture->deselectOp(op);
                // Held across the perform alone. A failure stays pending instead of leaving the
                // function, so the flag is reset below in either case, before the failure is
                // reported.
                picture->setKeepOpSelection(TRUE);
                DELETE_SUB_OBJECTS_OP remove;
                remove.setTarget(graphic, ops.get());
                perform(&remove);
                picture->setKeepOpSelection(FALSE);
                // The operations came from the lens's own list, so this temporary one is emptied
                // before unique_ptr destroys it.
                ops->removeAll();
                ReportFailure();
                return;
            }
        }
        if (graphic->viewSelectionMark() != 0)
            selectedGraphics.push_back(graphic);
    }
    if (ReportFailure() || selectedGraphics.empty())
        return;
    if (palette != nullptr)
        for (GRAPHIC *graphic : selectedGraphics)
            palette->RemoveItem(graphic);
    // Takes no target: it works from the picture's selection, and the vector above served the tree
    // items alone.
    DELETE_SELECTION_OP remove;
    perform(&remove);
    ReportFailure();
}

void CLensEditor::DeleteAll()
{
    OP_LIST_PALETTE *palette = Palette();
    PICTURE *picture = CurrentPicture();
    if (palette == nullptr || !palette->HasItems() || picture == nullptr)
        return;
    // The engine working hidden for another program asks nothing.
    bool shown = m_pShell != nullptr && m_pShell->isMainWindowVisible();
    if (shown && !SESSION::current()->askMessage(DELETE_ALL_QUESTION))
        return;
    DeselectAll();
    if (ReportFailure())
        return;
    // With a single layer the whole tree can be reset. With several, just the items of the current
    // layer's graphics go, and those of the other layers stay.
    if (listCount(layerListOf(picture)) == 1) {
        ResetPalette();
    } else {
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(currentGraphics(picture)))
            palette->RemoveItem(graphic);
    }
    DELETE_ALL_OP remove;
    perform(&remove);
    ReportFailure();
}

void CLensEditor::RemoveObject(INT_OBJECT *object)
{
    if (object == nullptr || !object->isOp())
        return;
    // An operation's first reference is taken as its owner; the cast gives null when that is not a
    // graphic, and the command then ends before touching the tree.
    auto *owner = dynamic_cast<GRAPHIC *>(object->viewRef1());
    SESSION *session = SESSION::current();
    BRED *editor = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&editor);
    if (owner == nullptr || editor == nullptr)
        return;
    std::unique_ptr<BRED_OP_LIST> ops(new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs()));
    if (ops == nullptr) {
        reportError(1, "The process has run out of virtual memory", "CLensEditor::RemoveObject( INT_OBJECT* )");
        ReportFailure();
        return;
    }
    // The owner's list supplies the BRED_OP pointer that the delete list needs, as the argument is
    // typed only as INT_OBJECT.
    for (BRED_OP *op : listedMembers<BRED_OP>(owner->viewOpList()))
        if (op == object)
            ops->addAtEnd(op);
    if (OP_LIST_PALETTE *palette = Palette())
        palette->RemoveItem(object);
    DELETE_SUB_OBJECTS_OP remove;
    remove.setTarget(owner, ops.get());
    // Performed directly on the current editor and not through the session, which is why a null
    // editor ended the command above.
    remove.performOn(editor);
    ops->removeAll();
    ReportFailure();
}

// Every mode is checked against the picture's present state first, so asking for the mode it is
// already in changes nothing and asks nothing.
void CLensEditor::SetPictureMode(int32_t mode)
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    SESSION *session = SESSION::current();
    switch (mode) {
    case MODE_SUSPEND:
        if (!picture->isSuspended())
            picture->suspendUpdate();
        break;
    case MODE_RESUME:
        if (picture->isSuspended())
            picture->resumeUpdate(0, nullptr, FALSE);
        break;
    case MODE_FAST:
        if (picture->isInFastMode() || !session->askMessage(MODE_CHANGE_QUESTION))
            break;
        // Fast mode shows one reduced view: not while several windows
        // show the picture.
        if (picture->viewCanvasLayerList().size() > 1) {
            session->showMessage(NO_FAST_MODE_WITH_WINDOWS, 0, 0);
            break;
        }
        picture->resetVersionState();
        break;
    case MODE_REAL:
        if (picture->isInFastMode() && session->askMessage(MODE_CHANGE_QUESTION))
            picture->restoreVersionStores();
        break;
    default:
        break;
    }
    ReportFailure();
}

// The argument is the negative: TRUE marks the selected objects as not exportable, FALSE clears
// the mark.
void CLensEditor::SetExportable(BOOL notExportable)
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (ReportFailure() || selection == nullptr)
        return;
    std::vector<INT_OBJECT *> marked;
    switch (selection->viewMode()) {
    case 2:
    case 4:
        for (LENS *lens : listedMembers<LENS>(&selection->viewLensList()))
            marked.push_back(lens);
        break;
    case 3:
        // The mark goes on the members of each selected group, not on the group itself.
        for (GROUP *group : listedMembers<GROUP>(&selection->viewGroupList()))
            for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList()))
                marked.push_back(member);
        break;
    case 5:
        for (RTOP *rtop : listedMembers<RTOP>(&selection->viewRtopList()))
            marked.push_back(rtop);
        break;
    default:
        break;
    }
    OP_LIST_PALETTE *palette = Palette();
    for (INT_OBJECT *object : marked) {
        uint32_t state = object->viewStateWord();
        // The other bits survive: state 9 becomes 13 when marked and returns to 9 when cleared,
        // and marking 13 again leaves 13.
        object->setStateWord(notExportable ? state | NOT_EXPORTABLE_MARK : state & ~NOT_EXPORTABLE_MARK);
        if (palette != nullptr)
            palette->UpdateExportMark(object);
    }
    ReportFailure();
}

void CLensEditor::MoveCurtain(INT_OBJECT *object, BOOL belowTop)
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    DeselectAll();
    if (ReportFailure())
        return;
    // Without belowTop the curtain is lifted altogether and object is not looked at.
    if (!belowTop) {
        picture->unfreeze();
        ReportFailure();
        return;
    }
    // An operation stands for the graphic that owns it; a null object stays null and is turned
    // away by the check below.
    INT_OBJECT *at = object != nullptr && object->isOp() ? GetOwner(object) : object;
    // Only a graphic of the picture's current layer can carry the curtain:
    // anything else leaves the picture as it is.
    if (at == nullptr || !at->isGraphic() || at->isOpLayer() || GetOwningLayer(at) != currentLayerOf(picture))
        return;
    picture->freezeUpTo(static_cast<GRAPHIC *>(at));
    ReportFailure();
}

void CLensEditor::ToggleMaskOut()
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    SESSION *session = SESSION::current();
    REGION_LAYER *regions = picture->viewRegionLayer();
    // Going back to masking in needs no check of selection or tool; the conditions below apply to
    // masking out alone.
    if (regions != nullptr && regions->isMaskOut()) {
        regions->setMaskIn();
    } else {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        if (ReportFailure())
            return;
        // Having no selection counts as mode 0 and is refused like any mode other than 1 or 2.
        // That test comes before the tool's, so when both are wrong only the selection message
        // appears.
        int32_t mode = selection != nullptr ? selection->viewMode() : 0;
        if (mode != 1 && mode != 2)
            session->showMessage(MASK_OUT_NOT_WITH_SELECTION, 0, 0);
        else if (session->viewCurrentToolOpKind() == BUCKET_FILL_OP_KIND)
            session->showMessage(MASK_OUT_NOT_WITH_BUCKET, 0, 0);
        else if (regions != nullptr)
            regions->setMaskOut();
    }
    if (!ReportFailure())
        session->broadcastChange(CHANGE_IMAGE);
    // Reports a failure raised by the broadcast itself.
    ReportFailure();
}
