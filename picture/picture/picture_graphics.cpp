// PICTURE: recording new graphics in the current op layer.
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/rtop.h"

// The graphic is handed over: the current op layer's list holds it afterwards, and after an error
// it has been deleted here, so the caller must not touch it again.
void PICTURE::addGraphic(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::addGraphic( GRAPHIC * )";
    if (graphic == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    GRAPHIC_LIST *graphics = nullptr;
    OP_LAYER *layer = viewCurrOpLayerLists(this, &graphics, nullptr, where);
    if (layer != nullptr) {
        graphic->setRef1(layer);
        graphics->addAtEnd(graphic);
        if (!errorPending() && is_suspended)
            layer->markReplayNeeded();
    }
    // The layer lookup may fail before any list is found, hence the null test. Removal comes
    // before the delete, or the list would keep a dangling pointer.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (graphics != nullptr)
            graphics->removeMember(graphic);
        delete graphic;
    }
}

void PICTURE::addRtop(RTOP **rtop_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::addRtop( RTOP ** )";
    *rtop_ptr = nullptr;
    RTOP *rtop = checkedNew<RTOP>(where, RTOP::newArgs());
    if (rtop == nullptr)
        return;
    // addGraphic deletes the rtop when it fails, so there is nothing to free here and the caller's
    // pointer stays null.
    addGraphic(rtop);
    if (!errorPending())
        *rtop_ptr = rtop;
}

// A lens stands in two lists of the same layer, the general graphics and the lenses, and both must
// agree.
void PICTURE::addLens(REGION *region, LENS **lens_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::addLens( REGION *, LENS ** )";
    *lens_ptr = nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    OP_LAYER *layer = viewCurrOpLayerLists(this, &graphics, &lenses, where);
    if (layer == nullptr)
        return;
    LENS *lens = checkedNew<LENS>(where, region, LENS::newArgs());
    if (lens == nullptr)
        return;
    lens->setRef1(layer);
    graphics->addAtEnd(lens);
    if (!errorPending())
        lenses->addAtEnd(lens);
    if (!errorPending() && is_suspended)
        layer->markReplayNeeded();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // Either insertion may have failed, so the lens is taken out of both lists before it is
        // deleted.
        graphics->removeMember(lens);
        lenses->removeMember(lens);
        delete lens;
        return;
    }
    *lens_ptr = lens;
}
