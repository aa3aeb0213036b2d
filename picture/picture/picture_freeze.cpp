// PICTURE: freezing the current op layer up to a graphic, and the small
// services around the stores: the composite store reset when a layer's
// operation is skipped or shown again, a graphic's cache handed back, a
// store discarded.
//
// A frozen layer keeps the replay of its graphics up to the freeze point
// as a frozen level of the current store, so that later replays start
// from there; the graphics up to it carry the frozen flag.
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/sm_file.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/graphic_cache.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

namespace {

// A list of graphics that does not own them: emptied before it goes.
struct BORROWED_GRAPHICS {
    GRAPHIC_LIST list{GRAPHIC_LIST::newArgs()};
    ~BORROWED_GRAPHICS()
    {
        NESTED_LEVEL cleanup;
        list.removeAll();
    }
};

} // namespace

void PICTURE::freezeUpTo(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    if (graphic == nullptr) {
        unfreeze();
        return;
    }
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    if (errorPending())
        return;
    if (layer == nullptr) {
        reportInvalidInvocation("PICTURE::freezeUpTo( GRAPHIC * )");
        return;
    }
    SELECTION *selection = nullptr;
    viewSelection(&selection);
    if (!errorPending() && selection != nullptr && (selection->viewContentFlags() & SELECTION_HOLDS_FROZEN) != 0)
        clearSelection(FALSE);
    if (!errorPending())
        storeSelections();
    GRAPHIC_LIST *graphics = nullptr;
    if (!errorPending())
        _viewGraphicList(&graphics);
    if (errorPending() || graphics == nullptr)
        return;
    std::vector<GRAPHIC *> members = listedMembers<GRAPHIC>(graphics);
    GRAPHIC *marker = nullptr;
    layer->viewFreezeMarker(&marker);
    Boolean modified = FALSE;
    if (!errorPending() && store != nullptr)
        store->isModified(&modified);
    if (errorPending())
        return;
    PIX_STORE *current = nullptr;
    viewCurrPixStore(&current);
    if (errorPending() || current == nullptr)
        return;
    const Boolean is_last = !members.empty() && members.back() == graphic ? TRUE : FALSE;
    if (is_last && (modified || marker != nullptr)) {
        // What the display shows already holds every graphic.
        PIX_STORE *shown = nullptr;
        viewDisplayPixStore(&shown);
        if (!errorPending() && shown != nullptr && shown != current)
            current->updateFrozenLevelFrom(shown);
    } else {
        if (graphic->isFrozen()) {
            layer->clearFreezeMarker();
            if (!errorPending())
                current->defrozen();
            marker = nullptr;
        }
        replayUpToFreezePoint(members, marker, graphic, current);
    }
    if (errorPending())
        return;
    layer->setFreezeMarker(graphic, FALSE);
    if (!errorPending())
        merge();
}

// Replays the graphics after the old freeze point up to and including the
// new one into the current store's frozen level.
void PICTURE::replayUpToFreezePoint(const std::vector<GRAPHIC *> &members, GRAPHIC *old_marker, GRAPHIC *graphic,
                                    PIX_STORE *current)
{
    CALL_GUARD guard;
    size_t from = 0;
    if (old_marker != nullptr)
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i] == old_marker)
                from = i + 1;
    BORROWED_GRAPHICS collected;
    BBOX box;
    for (size_t i = from; i < members.size() && !errorPending(); ++i) {
        collected.list.addAtEnd(members[i]);
        BBOX own;
        members[i]->viewOpBBox(this, own);
        uniteBox(box, own);
        if (members[i] == graphic)
            break;
    }
    if (errorPending() || box.isEmpty())
        return;
    _replay(box, box, &collected.list, current, current, TRUE);
    // While the replay ran, the display read the store it replayed into,
    // and an effect among the frozen graphics redrew its box from there:
    // the canvases show the frozen graphics alone over it.  The display
    // store holds every graphic still; it is shown there again, also when
    // the replay failed halfway.
    NESTED_LEVEL redraw;
    updateDisplay(box, FALSE);
}

void PICTURE::resetEditStoreForLayer(OP_LAYER *layer)
{
    CALL_GUARD guard;
    PIX_STORE *composite = nullptr;
    viewCompositePixStore(&composite);
    if (!errorPending() && composite != nullptr) {
        composite->undoAll();
        if (!errorPending())
            composite->softCommit();
    }
    if (errorPending())
        return;
    const int32_t ordinal = viewOpLayerOrdinal(layer);
    if (errorPending())
        return;
    if (ordinal == 0 && composite != nullptr)
        refillCompositeFromCurrent(composite);
    if (!errorPending())
        valid_below_count = ordinal;
}

// The composite store over the op layers' box shows the current store
// again, tile by tile.
void PICTURE::refillCompositeFromCurrent(PIX_STORE *composite)
{
    CALL_GUARD guard;
    BBOX box;
    viewOpLayersBBox(box);
    PIX_STORE *current = fast_src_store;
    if (current == nullptr)
        viewCurrPixStore(&current);
    if (errorPending() || current == nullptr || current == composite || box.isEmpty())
        return;
    uint32_t rows = 0, cols = 0;
    composite->viewTileCounts(&rows, &cols);
    for (uint32_t row = 0; row < rows && !errorPending(); ++row) {
        for (uint32_t col = 0; col < cols && !errorPending(); ++col) {
            BBOX tile_box;
            composite->viewTileBBox(int32_t(row), int32_t(col), tile_box);
            const BBOX shared = sharedBox(tile_box, box);
            if (shared.isEmpty())
                continue;
            TILE *target = nullptr, *source = nullptr;
            composite->editTile(int32_t(row), int32_t(col), &target);
            if (!errorPending())
                current->viewTile(int32_t(row), int32_t(col), &source);
            if (!errorPending() && target != nullptr && source != nullptr)
                target->replaceColor(source, shared);
            NESTED_LEVEL cleanup;
            if (source != nullptr)
                current->releaseTile(source);
            if (target != nullptr)
                composite->releaseTile(target);
        }
    }
}

void PICTURE::releaseGraphicCache(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    if (graphic != nullptr && graphic->viewCache() != nullptr)
        graphic->stashCache(cache_list);
}

BRED *PICTURE::viewFirstBred() const
{
    const std::vector<REND_LAYER_CLIENT *> &layers = viewCanvasLayerList();
    return layers.empty() ? nullptr : layers.front()->viewBred();
}

void PICTURE::discardPixStore(PIX_STORE *pix_store)
{
    if (pix_store == nullptr)
        return;
    NESTED_LEVEL cleanup;
    if (pix_store->isAcquired())
        pix_store->close(FALSE);
    delete pix_store;
}
