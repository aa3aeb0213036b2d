// Moving items of the Operation List by drag and drop: operations go
// through the session's operation clipboard with a cut (or copy) and a
// paste, lenses and RTOPs move between the picture's lists directly.
//
// A drop leaves what the user had on the operation clipboard as it was
// (its operations and its origin), also when the drop fails, and a picture
// it suspended is resumed and replayed once on every way out.  The tree
// item of the dragged object moves at once; when more than that object
// moved or was copied, the tree is rebuilt from nothing by the scan, as
// only a rebuild puts items in a new order.
#include "app/lens_editor/lens_editor.h"

#include "app/lens_editor/lens_editor_lists.h"
#include "editor/bred_list.h"
#include "editor/clipboard_ops.h"
#include "editor/op_clipboard.h"
#include "foundation/listed_members.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"

#include <memory>
#include <new>

namespace {

constexpr char MOVE_WHERE[] = "CLensEditor::MoveItem( INT_OBJECT *, INT_OBJECT *, int32_t, BOOL )";

// The members just before and after the object in the list (none before
// the first; the last is its own "after").
void neighboursOf(PERS_LINKED_LIST *list, INT_OBJECT *object, INT_OBJECT **before, INT_OBJECT **after)
{
    *before = *after = nullptr;
    std::vector<INT_OBJECT *> members = listedMembers<INT_OBJECT>(list);
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i] != object)
            continue;
        *before = i > 0 ? members[i - 1] : nullptr;
        *after = i + 1 < members.size() ? members[i + 1] : object;
        return;
    }
}

// The user's operation clipboard, taken aside for the drop and put back
// whole (operations and origin) when the drop ends, however it ends.
class SAVED_OP_CLIPBOARD {
public:
    SAVED_OP_CLIPBOARD(OP_CLIPBOARD *clipboard, BRED_OP_LIST *save) : m_clipboard(clipboard), m_save(save)
    {
        if (m_clipboard == nullptr || m_clipboard->viewOpList() == nullptr)
            return;
        m_origin = m_clipboard->viewOrigin();
        BRED_OP_LIST *ops = m_clipboard->viewOpList();
        for (BRED_OP *op : listedMembers<BRED_OP>(ops))
            m_save->addAtEnd(op);
        ops->removeAll();
        m_taken = !errorPending();
    }
    ~SAVED_OP_CLIPBOARD()
    {
        if (!m_taken)
            return;
        NESTED_LEVEL keep;
        // What the drop put there goes; the user's operations come back.
        m_clipboard->clear();
        BRED_OP_LIST *ops = m_clipboard->viewOpList();
        for (BRED_OP *op : listedMembers<BRED_OP>(m_save))
            ops->addAtEnd(op);
        m_save->removeAll();
        m_clipboard->setOrigin(m_origin);
    }
    SAVED_OP_CLIPBOARD(const SAVED_OP_CLIPBOARD &) = delete;
    SAVED_OP_CLIPBOARD &operator=(const SAVED_OP_CLIPBOARD &) = delete;

private:
    OP_CLIPBOARD *m_clipboard;
    BRED_OP_LIST *m_save;
    LONG_POINT m_origin;
    bool m_taken = false;
};

// A picture the drop suspended is resumed and replayed once when the drop
// ends, also after a failure (which stays pending).
class DROP_SUSPENSION {
public:
    explicit DROP_SUSPENSION(PICTURE *picture) : m_picture(picture)
    {
        if (m_picture->isSuspended())
            return;
        m_picture->suspendUpdate();
        m_suspended = !errorPending();
    }
    ~DROP_SUSPENSION()
    {
        if (!m_suspended)
            return;
        bool failed = errorPending();
        {
            NESTED_LEVEL keep;
            m_picture->resumeUpdate(0, "Swap", FALSE);
        }
        if (!failed && !errorPending())
            if (SESSION *session = SESSION::current())
                session->noteOpLayersChanged();
    }
    DROP_SUSPENSION(const DROP_SUSPENSION &) = delete;
    DROP_SUSPENSION &operator=(const DROP_SUSPENSION &) = delete;

private:
    PICTURE *m_picture;
    bool m_suspended = false;
};

} // namespace

INT_OBJECT *CLensEditor::GetOwner(INT_OBJECT *object) { return object != nullptr ? object->viewRef1() : nullptr; }

OP_LAYER *CLensEditor::GetOwningLayer(INT_OBJECT *object)
{
    if (object == nullptr || CurrentPicture() == nullptr)
        return nullptr;
    if (object->isOpLayer())
        return static_cast<OP_LAYER *>(object);
    INT_OBJECT *owner = GetOwner(object);
    if (object->isOp())
        owner = GetOwner(owner);
    return owner != nullptr && owner->isOpLayer() ? static_cast<OP_LAYER *>(owner) : nullptr;
}

void CLensEditor::MoveItem(INT_OBJECT *target, INT_OBJECT *dragged, int32_t position, BOOL copy)
{
    PICTURE *picture = CurrentPicture();
    SESSION *session = SESSION::current();
    if (picture == nullptr || session == nullptr || target == nullptr || dragged == nullptr || target == dragged)
        return;
    OP_LIST_PALETTE *palette = Palette();
    std::unique_ptr<BRED_OP_LIST> save(new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs()));
    std::unique_ptr<BRED_OP_LIST> moving(new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs()));
    if (save == nullptr || moving == nullptr) {
        reportOutOfMemory(MOVE_WHERE);
        ReportFailure();
        return;
    }
    bool isOperation = dragged->isOp() != FALSE;
    bool wasOpen = false;
    OP_LAYER *draggedLayer = GetOwningLayer(dragged);
    // An object that belongs to no layer of the picture is not dropped.
    auto *draggedLens = isOperation ? dynamic_cast<GRAPHIC *>(GetOwner(dragged)) : nullptr;
    if (draggedLayer == nullptr || GetOwningLayer(target) == nullptr || (isOperation && draggedLens == nullptr))
        return;
    if (draggedLayer == GetOwningLayer(target)) {
        PERS_LINKED_LIST *list = isOperation ? draggedLens->viewOpList() : graphicListOf(draggedLayer);
        INT_OBJECT *before = nullptr, *after = nullptr;
        neighboursOf(list, dragged, &before, &after);
        if ((position == DROP_AFTER && before == target) || (position == DROP_BEFORE && after == target))
            return;
        wasOpen = palette != nullptr && palette->IsItemOpen(dragged);
    }
    SelectObject(dragged, FALSE, FALSE);
    if (errorPending())
        return;
    LoadName(dragged);
    std::string label = FormatItemLabel(m_pNameBuffer.get(), isOperation ? LABEL_OPERATION : LABEL_GRAPHIC);
    bool movedMore = copy != FALSE;
    {
        SAVED_OP_CLIPBOARD savedClipboard(session->viewOpClipboard(), save.get());
        // The lens whose selected operations move.
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        GRAPHIC *lens = selection != nullptr ? listMemberAt<LENS>(&selection->viewLensList(), 0) : nullptr;
        if (lens == nullptr && isOperation)
            lens = dynamic_cast<GRAPHIC *>(GetOwner(dragged));
        if (lens != nullptr)
            for (int32_t i = 0; i < picture->viewSelectedOpCount(); ++i)
                moving->addAtEnd(picture->viewSelectedOp(i));
        bool operationsMove = lens != nullptr && listCount(moving.get()) > 0;
        movedMore = movedMore || listCount(moving.get()) > 1;
        if (!operationsMove || !movedMore) {
            if (palette != nullptr && !copy)
                palette->RemoveItem(dragged);
        }
        if (errorPending())
            return (void)ReportFailure();
        DROP_SUSPENSION suspension(picture);
        OP_LAYER *layer = GetOwningLayer(target);
        if (layer == nullptr)
            viewCurrOpLayer(picture, &layer);
        if (operationsMove) {
            if (!m_pPasteOp)
                m_pPasteOp = std::make_unique<PASTE_OP_OP>();
            bool cut = false;
            if (copy) {
                if (!m_pCopyOp)
                    m_pCopyOp = std::make_unique<COPY_LIST_OP>();
                m_pCopyOp->setOpList(lens, moving.get());
                session->performOp(m_pCopyOp.get());
            } else {
                if (!m_pCutOp)
                    m_pCutOp = std::make_unique<CUT_LIST_OP>();
                m_pCutOp->setOpList(lens, moving.get());
                session->performOp(m_pCutOp.get());
                cut = !errorPending();
            }
            if (!errorPending())
                picture->refreshAll(layer, TRUE);
            // Into a lens the operations go to its end, where the tree's
            // item goes too.
            GRAPHIC *targetLens = target->isOp() ? dynamic_cast<GRAPHIC *>(GetOwner(target))
                                                 : dynamic_cast<GRAPHIC *>(target);
            if (!errorPending() && targetLens != nullptr) {
                if (target->isOp())
                    m_pPasteOp->setOperation(targetLens, Boolean(position != DROP_BEFORE),
                                             static_cast<BRED_OP *>(target));
                else
                    m_pPasteOp->setOperation(targetLens, TRUE, nullptr);
                session->performOp(m_pPasteOp.get());
            }
            if (errorPending() && cut) {
                // The operations cut out of their lens would go with the
                // clipboard's contents: they go back to the end of it.
                NESTED_LEVEL putBack;
                m_pPasteOp->setOperation(lens, TRUE, nullptr);
                session->performOp(m_pPasteOp.get());
            }
            if (!errorPending() && !movedMore && palette != nullptr && targetLens != nullptr) {
                std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(targetLens->viewOpList());
                BRED_OP *pasted = nullptr;
                int32_t where = target->isOp() ? position : DROP_INTO;
                for (size_t i = 0; i < ops.size(); ++i) {
                    if (ops[i] != target)
                        continue;
                    if (where == DROP_BEFORE && i > 0)
                        pasted = ops[i - 1];
                    else if (where == DROP_AFTER && i + 1 < ops.size())
                        pasted = ops[i + 1];
                }
                if (where == DROP_INTO && !ops.empty())
                    pasted = ops.back();
                if (pasted != nullptr)
                    palette->InsertItem(pasted, target, label.c_str(), where, true, false);
            }
        } else {
            if (target->isOpLayer())
                position = DROP_INTO;
            SELECTION *now = nullptr;
            picture->viewSelection(&now);
            if (now != nullptr)
                movedMore = movedMore || listCount(&now->viewLensList()) + listCount(&now->viewRtopList()) > 1;
            MoveSelectedGraphics(target, position, copy);
            if (!errorPending() && !movedMore && position != DROP_INTO && palette != nullptr)
                palette->InsertItem(dragged, target, label.c_str(), position, isOperation, wasOpen);
        }
    }
    moving->removeAll();
    if (movedMore && !errorPending())
        RestartIdleScan(CHANGE_FLATTENED);
    ReportFailure();
}

void CLensEditor::MoveSelectedGraphics(INT_OBJECT *target, int32_t position, BOOL copy)
{
    PICTURE *picture = CurrentPicture();
    OP_LAYER *layer = GetOwningLayer(target);
    if (picture == nullptr || layer == nullptr)
        return;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    if (errorPending() || selection == nullptr)
        return;
    std::vector<GRAPHIC *> collected = listedMembers<GRAPHIC>(&selection->viewRtopList());
    if (collected.empty())
        collected = listedMembers<GRAPHIC>(&selection->viewLensList());
    PERS_LINKED_LIST *graphics = graphicListOf(layer);
    PERS_LINKED_LIST *lenses = lensListOf(layer);
    if (errorPending() || graphics == nullptr || lenses == nullptr)
        return;
    SAVED_LIST_POSITION keepGraphics(graphics);
    SAVED_LIST_POSITION keepLenses(lenses);
    BBOX damage(0, 0, -1, -1);
    INT_OBJECT *reference = target;
    GRAPHIC *last = nullptr;
    for (GRAPHIC *graphic : collected) {
        if (errorPending())
            break;
        if (graphic == target)
            continue;
        BBOX box;
        Boolean whole = FALSE;
        if (!graphic->isReplayed()) {
            graphic->viewTotalBBox(box, &whole);
            uniteBox(damage, box);
        }
        GRAPHIC *placed = graphic;
        if (copy) {
            graphic->duplicate(mgr, &placed);
            if (errorPending() || placed == nullptr)
                break;
        } else if (auto *from = dynamic_cast<OP_LAYER *>(graphic->viewRef1())) {
            graphicListOf(from)->removeMember(graphic);
            if (graphic->isLens() && !errorPending())
                lensListOf(from)->removeMember(graphic);
        }
        if (errorPending())
            break;
        placed->setRef1(layer);
        auto place = [&](PERS_LINKED_LIST *list) {
            Boolean found = FALSE;
            list->findMember(reference, &found);
            if (errorPending())
                return;
            // Only the first goes before the target; each next one follows
            // the one before it, so they keep their order.
            if (!found)
                list->addAtEnd(placed);
            else if (position == DROP_BEFORE && reference == target)
                list->addBefore(placed);
            else
                list->addAfter(placed);
        };
        place(graphics);
        if (placed->isLens() && !errorPending())
            place(lenses);
        reference = placed;
        last = placed;
    }
    if (errorPending())
        return;
    if (!damage.isEmpty())
        picture->noteDamage(damage, damage);
    if (!errorPending())
        picture->refreshAll(layer, TRUE);
    if (!errorPending() && last != nullptr && !last->isReplayed()) {
        BBOX box;
        Boolean whole = FALSE;
        last->viewTotalBBox(box, &whole);
        if (!box.isEmpty())
            picture->noteDamage(box, box);
    }
}
