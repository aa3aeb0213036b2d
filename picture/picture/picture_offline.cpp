// The link between a full-size picture and its reduced offline copy, read
// and written through the header block, and the carrying of an offline
// copy's op layers and recorded operations into a picture converted from
// it (the conversions flatten every other picture).
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_root.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"

namespace {
const char W_UPDATE_OP_LAYERS[] = "PICTURE::_updateListOfOpLayerList( LIST_OF_OP_LAYER_LIST*, BRED_OP_LIST*)";
const char W_MARK_OFFLINE[] = "PICTURE::markOfflineCopy( long, PICTURE * )";

// Copies of the source's layers, in order, into a new list; null after a
// failure, which deletes the copies made so far.
OP_LAYER_LIST *copyOpLayerList(OP_LAYER_LIST *source, OP_RASTER_MGR *mgr)
{
    // Nothrow new gives null when memory runs out, so the failure is reported in the error slot
    // like the others and the caller sees only a null result.
    OP_LAYER_LIST *copy = new (std::nothrow) OP_LAYER_LIST(OP_LAYER_LIST::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_UPDATE_OP_LAYERS);
        return nullptr;
    }
    OP_LAYER *layer = nullptr;
    Boolean found = FALSE;
    // The walk moves the list's own cursor, so the position is pushed here and popped after the
    // loop, whether the loop ran to the end or stopped on an error.
    source->pushPosition();
    for (source->viewFirst(&layer, &found); found && !errorPending(); source->viewNext(&layer, &found)) {
        GRAPHIC *made = nullptr;
        layer->duplicate(mgr, &made);
        if (!errorPending())
            copy->addAtEnd(static_cast<OP_LAYER *>(made));
        else if (made != nullptr) {
            // duplicate can fail after it has already handed out an object. That object is in no
            // list yet, so it is deleted here, in a nested level because an error is already
            // pending.
            NESTED_LEVEL cleanup;
            delete made;
        }
    }
    source->popPosition();
    if (errorPending()) {
        deleteOwnedList(copy, nullptr);
        return nullptr;
    }
    return copy;
}
} // namespace

// Marks target, not this picture, as an offline copy: its header block is read, three known bytes
// and byte 1 are set, and the block is written back.
void PICTURE::markOfflineCopy(int32_t factor, PICTURE *target)
{
    CALL_GUARD guard;
    // The factor has to fit one header byte and must not be zero. Without the upper limit 256
    // would be stored as 0.
    if (target == nullptr || factor < 1 || factor > 255) {
        reportInvalidInvocation(W_MARK_OFFLINE);
        return;
    }
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
    // The block is read first so that the bytes not set below go back unchanged.
    target->readHeaderBlock(block);
    if (errorPending())
        return;
    block[PICTURE_BLOCK_HAS_COPY] = 0;
    block[1] = 0;
    block[PICTURE_BLOCK_FACTOR] = uint8_t(factor);
    block[PICTURE_BLOCK_IS_COPY] = 1;
    // The flag in memory is set only once the header is written, so the two agree when the write
    // fails.
    target->writeHeaderBlock(block);
    if (!errorPending())
        target->is_offline_copy = TRUE;
}

void PICTURE::hasOfflineCopy(Boolean *has_copy_ptr)
{
    CALL_GUARD guard;
    *has_copy_ptr = FALSE;
    // The result is FALSE before the read, so a failed read leaves a defined answer; the caller
    // tells it from a real "no" by the pending error.
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
    readHeaderBlock(block);
    if (!errorPending())
        *has_copy_ptr = block[PICTURE_BLOCK_HAS_COPY] != 0 ? TRUE : FALSE;
}

void PICTURE::viewHeaderMode(int32_t *factor_ptr)
{
    CALL_GUARD guard;
    *factor_ptr = 0;
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
    readHeaderBlock(block);
    if (!errorPending())
        *factor_ptr = block[PICTURE_BLOCK_FACTOR];
}

void PICTURE::viewListOfOpLayerLists(LIST_OF_OP_LAYER_LIST **lists_ptr)
{
    CALL_GUARD guard;
    *lists_ptr = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending() || root == nullptr)
        return;
    // An empty slot gives a null list and no error. A slot that holds some other type of object is
    // reported as damage.
    PERS_OBJECT *slot = root->viewRef(2);
    if (slot == nullptr)
        return;
    *lists_ptr = dynamic_cast<LIST_OF_OP_LAYER_LIST *>(slot);
    if (*lists_ptr == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "The picture's list of op-layer lists is damaged",
                    "PICTURE::viewListOfOpLayerLists( LIST_OF_OP_LAYER_LIST ** )");
}

void PICTURE::viewOpHistoryList(PERS_LINKED_LIST **ops_ptr)
{
    CALL_GUARD guard;
    *ops_ptr = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (!errorPending() && root != nullptr)
        root->viewOpList(ops_ptr);
}

// Replaces this picture's layer lists with copies of lists, adds a fresh list for editing, then
// appends copies of ops to the recorded operations. Both arguments may be null.
void PICTURE::_updateListOfOpLayerList(LIST_OF_OP_LAYER_LIST *lists, PERS_LINKED_LIST *ops)
{
    CALL_GUARD guard;
    LIST_OF_OP_LAYER_LIST *own = nullptr;
    PERS_LINKED_LIST *own_ops = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewListOfOpLayerLists(&own);
    viewOpHistoryList(&own_ops);
    viewPictureRoot(&root);
    if (errorPending())
        return;
    // Passing the picture's own list is refused because the loop below would empty it before it
    // could be copied.
    if (own == nullptr || own_ops == nullptr || root == nullptr || lists == own) {
        reportInvalidInvocation(W_UPDATE_OP_LAYERS);
        return;
    }
    if (lists != nullptr && lists->viewCount() > 0) {
        // The lists taken off are this picture's alone: left unlinked they
        // would stay in the file with nothing reaching them.
        root->setCurrOpLayer(nullptr);
        OP_LAYER_LIST *old = nullptr;
        Boolean found = FALSE;
        // Each pass asks for the first member again, since the one just viewed has been taken off
        // and deleted.
        for (own->viewFirst(&old, &found); found; own->viewFirst(&old, &found)) {
            own->remove();
            deleteOwnedList(old, nullptr);
        }
        lists->pushPosition();
        OP_LAYER_LIST *source = nullptr;
        for (lists->viewFirst(&source, &found); found && !errorPending(); lists->viewNext(&source, &found)) {
            // A null copy comes with a pending error, which also ends the loop.
            OP_LAYER_LIST *copy = copyOpLayerList(source, op_raster_mgr);
            if (copy != nullptr)
                own->addAtEnd(copy);
        }
        lists->popPosition();
        if (errorPending())
            return;
    }
    // Editing goes on in a fresh list whose base layer is empty.
    OP_LAYER_LIST *fresh = new (std::nothrow) OP_LAYER_LIST(OP_LAYER_LIST::newArgs());
    OP_LAYER *layer = fresh != nullptr ? new (std::nothrow) OP_LAYER(OP_LAYER::newArgs()) : nullptr;
    if (fresh == nullptr || layer == nullptr) {
        // At this point fresh is null or still empty, so a plain delete is enough.
        delete fresh;
        reportOutOfMemory(W_UPDATE_OP_LAYERS);
        return;
    }
    fresh->addAtEnd(layer);
    if (!errorPending())
        own->addAtEnd(fresh);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        deleteOwnedList(fresh, nullptr);
        return;
    }
    // The current layer must be one that own now holds; the earlier one may have been deleted with
    // the old lists.
    root->setCurrOpLayer(layer);
    if (ops == nullptr)
        return;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    ops->pushPosition();
    for (ops->viewFirst(&member, &found); found && !errorPending(); ops->viewNext(&member, &found)) {
        BRED_OP *op = dynamic_cast<BRED_OP *>(member);
        if (op == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A recorded operation of the picture is damaged", W_UPDATE_OP_LAYERS);
            break;
        }
        // Copies go after whatever own_ops already holds, in recorded order.
        BRED_OP *copy = nullptr;
        op->duplicate(op_raster_mgr, &copy);
        if (!errorPending())
            own_ops->addAtEnd(copy);
    }
    ops->popPosition();
}
