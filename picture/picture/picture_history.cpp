// Undo, redo, soft commit and rollback of a whole picture.
//
// A picture's state lies in several transactional containers, each with
// undo levels of its own: the object file (its entity store and the page
// caches of its rasters), the work store, the region-mask store, the
// picture's own raster and the graphics' pixel caches.  One user-level step
// moves all of them, in a fixed order, so that they always show the same
// moment of the editing history.
//
// A container can fail after the ones before it have already moved.  Left
// alone, the picture would show pixels of one step and objects of another,
// and every later undo would widen the gap.  So each step is run through
// runInStep: when a container fails, the containers already moved are
// moved back, newest first, and the first error stays pending.  A step that
// has no way back (a soft rollback drops what it rolls back), or a way back
// that fails too, leaves the picture out of step: it then reports
// ERR_OUT_OF_STEP, so that the caller closes it without saving.
#include <cstring>
#include <functional>

#include "foundation/error_slots.h"
#include "foundation/page_cache.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "picture/objects/graphic_cache.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/fast_raster.h"
#include "pixels/curr_pix_store.h"
#include "pixels/ty_raster_file.h"
#include "pixels/pix_store.h"

struct PICTURE::HISTORY_STEP {
    // Moves one container and tells whether it moved.
    std::function<void(Boolean *)> forward;
    // Moves it back; empty for a step that cannot be taken back.
    std::function<void()> back;
    Boolean moved = FALSE;
};

namespace {

const char WHERE_UNDO[] = "PICTURE::undo( Boolean * )";
const char WHERE_REDO[] = "PICTURE::redo( Boolean * )";
const char WHERE_UNDO_REDO_ALL[] = "PICTURE::undoRedoAll( Boolean )";
const char WHERE_SOFT_COMMIT[] = "PICTURE::softCommit( )";
const char WHERE_SOFT_ROLLBACK[] = "PICTURE::softRollback( )";

// Whether a store (when there is one) has a step to undo or redo.
bool storeCanStep(PIX_STORE *store, Boolean undoing)
{
    return store == nullptr || (undoing ? store->canUndo() : store->canRedo());
}

// One undo or redo step of a pixel store, refreshing the picture's display
// over the pages it changed; `moved` tells whether the store had a step.
void stepStore(PIX_STORE *store, STORE_PICTURE *display, Boolean undoing, Boolean *moved)
{
    *moved = FALSE;
    if (store == nullptr)
        return;
    if (undoing ? !store->canUndo() : !store->canRedo())
        return;
    *moved = TRUE;
    if (undoing)
        store->undo(display);
    else
        store->redo(display);
}

// A step that runs one operation of a store, when there is a store.
std::function<void(Boolean *)> onStore(PIX_STORE *store, void (PIX_STORE::*operation)())
{
    return [store, operation](Boolean *moved) {
        if (store == nullptr)
            return;
        *moved = TRUE;
        (store->*operation)();
    };
}

} // namespace

void PICTURE::workStoreOfHistory(PIX_STORE **store_ptr) const
{
    if (fast_src_store != nullptr)
        *store_ptr = fast_src_store;
    else if (version_pix_store != nullptr)
        *store_ptr = version_pix_store;
    else
        *store_ptr = src_pix_store;
}

// Whether the object file has a step to undo or redo.  Its page cache
// answers as the pixel stores' caches do: past the oldest step kept there
// is none (the cache itself would fall back to the last commit).
Boolean PICTURE::fileCanStep(Boolean undoing) const
{
    V787_FILE *container = store != nullptr ? store->viewContainer() : nullptr;
    PAGE_CACHE *cache = container != nullptr ? container->viewPageCache() : nullptr;
    if (cache == nullptr)
        return FALSE;
    return undoing ? cache->canUndo() : cache->canRedo();
}

void PICTURE::runInStep(HISTORY_STEP *steps, int32_t count, const char *where)
{
    CALL_GUARD guard;
    int32_t failed = -1;
    for (int32_t i = 0; i < count; ++i) {
        steps[i].moved = FALSE;
        steps[i].forward(&steps[i].moved);
        if (errorPending()) {
            failed = i;
            break;
        }
    }
    if (failed < 0)
        return;
    // A container that reports a failure keeps its own state whole: only
    // the ones before it have moved.
    Boolean in_step = TRUE;
    {
        NESTED_LEVEL cleanup;
        for (int32_t i = failed - 1; i >= 0 && in_step; --i) {
            if (!steps[i].moved)
                continue;
            if (!steps[i].back) {
                in_step = FALSE;
                break;
            }
            steps[i].back();
            if (errorPending())
                in_step = FALSE;
        }
    }
    if (in_step)
        return;
    // The first error tells what went wrong; the picture being out of step
    // is what the caller must act on, so it replaces it.
    char first[ERROR_MESSAGE_SIZE];
    std::snprintf(first, sizeof first, "%s", errorMessage[errorLevel]);
    clearError();
    char message[ERROR_MESSAGE_SIZE + 96];
    std::snprintf(message, sizeof message, "%s (%s)", MSG_OUT_OF_STEP, first);
    reportError(ERR_OUT_OF_STEP, message, where);
}

void PICTURE::undo(Boolean *moved_ptr)
{
    CALL_GUARD guard;
    stepHistory(TRUE, 1, moved_ptr, WHERE_UNDO);
}

void PICTURE::redo(Boolean *moved_ptr)
{
    CALL_GUARD guard;
    stepHistory(FALSE, 1, moved_ptr, WHERE_REDO);
}

void PICTURE::undo(int32_t levels, Boolean *moved_ptr)
{
    CALL_GUARD guard;
    stepHistory(TRUE, levels, moved_ptr, WHERE_UNDO);
}

void PICTURE::redo(int32_t levels, Boolean *moved_ptr)
{
    CALL_GUARD guard;
    stepHistory(FALSE, levels, moved_ptr, WHERE_REDO);
}

// `levels` steps back (undoing) or forward of every container, inside one
// edit-state bracket; the steps stop where a container has none left.
void PICTURE::stepHistory(Boolean undoing, int32_t levels, Boolean *moved_ptr, const char *where)
{
    CALL_GUARD guard;
    if (moved_ptr != nullptr)
        *moved_ptr = FALSE;
    _beginStateChange(TRUE);
    if (errorPending())
        return;
    int32_t file_steps = 0;
    for (int32_t level = 0; level < levels; ++level) {
        Boolean file_moved = FALSE;
        if (!stepContainers(undoing, &file_moved, where))
            break;
        if (file_moved)
            ++file_steps;
        // The working store's composite levels follow the current layer of
        // the state reached, and so does the next step's layer store.
        followCurrentLayer();
        if (errorPending())
            break;
    }
    if (!errorPending())
        _endStateChange();
    if (!errorPending())
        edited_since_step = FALSE;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        for (int32_t i = 0; i < file_steps; ++i) {
            if (undoing)
                PERS_OBJECT_FILE::redo(nullptr);
            else
                PERS_OBJECT_FILE::undo(nullptr);
        }
        followCurrentLayer();
        return;
    }
    if (moved_ptr != nullptr)
        *moved_ptr = file_steps > 0 ? TRUE : FALSE;
}

// One step of every container: the current layer's store, the work store,
// the object file and the region-mask store.  Answers whether the step was
// taken: only where every container has one, since a container left behind
// would show another moment than the rest from then on (the region mask,
// which can be drawn again, excepted).
Boolean PICTURE::stepContainers(Boolean undoing, Boolean *file_moved_ptr, const char *where)
{
    CALL_GUARD guard;
    // The step being left must hold the objects' last edits: the object
    // file drops what is loaded without writing it.  A redo over a state
    // that no edit touched since the undo leaves the selection changes made
    // meanwhile behind: the state redone brings its own.
    if (undoing || edited_since_step)
        flush();
    if (errorPending())
        return FALSE;
    PIX_STORE *work = nullptr;
    workStoreOfHistory(&work);
    if (!fileCanStep(undoing) || !storeCanStep(work, undoing))
        return FALSE;
    // The region mask is drawn from the region layer and made when a render
    // first needs it, often inside the step being taken back: its history
    // can then be shorter than the picture's.  Such a mask does not hold the
    // step back; it is dropped once the rest has moved, and the next render
    // draws it afresh from the regions of the state reached.
    PIX_STORE *mask = storeCanStep(reg_mask_pix_store, undoing) ? reg_mask_pix_store : nullptr;
    PIX_STORE *layer_store = nullptr;
    viewCurrLayerStore(&layer_store);
    if (errorPending())
        return FALSE;
    Boolean &file_moved = *file_moved_ptr;
    auto stepFile = [this](Boolean back, Boolean *moved) {
        if (back)
            PERS_OBJECT_FILE::undo(moved);
        else
            PERS_OBJECT_FILE::redo(moved);
    };
    auto stepBack = [undoing](PIX_STORE *store, STORE_PICTURE *display) {
        if (undoing)
            store->redo(display);
        else
            store->undo(display);
    };
    HISTORY_STEP steps[4];
    steps[0].forward = [&](Boolean *moved) { stepStore(layer_store, nullptr, undoing, moved); };
    steps[0].back = [&] { stepBack(layer_store, nullptr); };
    steps[1].forward = [&](Boolean *moved) { stepStore(work, this, undoing, moved); };
    steps[1].back = [&] { stepBack(work, this); };
    steps[2].forward = [&](Boolean *moved) {
        *moved = TRUE;
        stepFile(undoing, &file_moved);
    };
    steps[2].back = [&] {
        if (file_moved)
            stepFile(!undoing, nullptr);
        file_moved = FALSE;
    };
    steps[3].forward = [&](Boolean *moved) { stepStore(mask, nullptr, undoing, moved); };
    steps[3].back = [&] { stepBack(mask, nullptr); };
    std::vector<PARKED_LAYER_STORE> parked;
    parkLayerStores(parked);
    if (!errorPending())
        runWithCachesParked(steps, 4, where, &GRAPHIC_CACHE_LIST::swapAll);
    takeBackLayerStores(parked);
    if (!errorPending() && mask == nullptr)
        dropStore(&reg_mask_pix_store);
    return errorPending() ? FALSE : TRUE;
}

// curr_layer_index names the current op layer of the state reached, and
// the working store's composite levels are brought in line with it.
void PICTURE::followCurrentLayer()
{
    CALL_GUARD guard;
    const int32_t ordinal = viewOpLayerOrdinal(nullptr);
    if (errorPending() || ordinal < 0)
        return;
    curr_layer_index = ordinal;
    PIX_STORE *work = nullptr;
    workStoreOfHistory(&work);
    if (curr_layer_index > 0 && work != nullptr) {
        if (curr_layer_index >= work->viewLayerLevelCount())
            work->adjustLayerLevels(curr_layer_index + 1);
        if (!errorPending())
            work->setCurrLayerLevel(curr_layer_index - 1);
    }
}

void PICTURE::undoRedoAll(Boolean to_first)
{
    CALL_GUARD guard;
    _beginStateChange(TRUE);
    if (errorPending())
        return;
    fast_zoom_factor = 0;
    PIX_STORE *work = nullptr;
    workStoreOfHistory(&work);
    PIX_STORE *stores[] = {work, reg_mask_pix_store, static_cast<PIX_STORE *>(raster_file)};
    // Jumping to an end has no single way back: a failure part-way leaves
    // the picture out of step.
    HISTORY_STEP steps[4];
    steps[0].forward = [&](Boolean *moved) {
        *moved = TRUE;
        if (to_first)
            PERS_OBJECT_FILE::undoAll();
        else
            PERS_OBJECT_FILE::redoAll();
    };
    for (int32_t i = 0; i < 3; ++i)
        steps[i + 1].forward = onStore(stores[i], to_first ? &PIX_STORE::undoAll : &PIX_STORE::redoAll);
    runInStep(steps, 4, WHERE_UNDO_REDO_ALL);
    if (errorPending())
        return;
    if (cache_list != nullptr)
        cache_list->deleteAll();
    followCurrentLayer();
    if (errorPending())
        return;
    first_dirty_layer = 0;
    _endStateChange();
}

void PICTURE::rollback()
{
    CALL_GUARD guard;
    _beginStateChange(TRUE);
    if (errorPending())
        return;
    // Objects made since the last write hang only from loaded ones: they
    // are written first, so that the rollback drops them with the rest
    // instead of leaving them behind in memory.
    flush();
    if (!errorPending())
        PERS_OBJECT_FILE::rollback();
    if (errorPending())
        return;
    _endStateChange();
}

void PICTURE::softCommit()
{
    CALL_GUARD guard;
    // A new step anywhere ends what one Undo may take back across two
    // pictures.
    if (SESSION_SERVICES *session = SESSION_SERVICES::current(); session != nullptr)
        session->forgetMoveOrigin();
    edited_since_step = TRUE;
    flush();
    if (errorPending())
        return;
    PIX_STORE *work = nullptr;
    workStoreOfHistory(&work);
    // A soft commit opens a new level in each container; merging that
    // level into the one below takes it back.
    HISTORY_STEP steps[4];
    steps[0].forward = [&](Boolean *moved) {
        *moved = TRUE;
        PERS_OBJECT_FILE::softCommit();
    };
    steps[0].back = [&] { merge(); };
    steps[1].forward = onStore(work, &PIX_STORE::softCommit);
    steps[1].back = [&] { work->merge(); };
    steps[2].forward = onStore(reg_mask_pix_store, &PIX_STORE::softCommit);
    steps[2].back = [&] { reg_mask_pix_store->merge(); };
    // Above the base the current layer draws into a store of its own.
    PIX_STORE *top = nullptr;
    viewTopPixStore(&top);
    if (errorPending())
        return;
    if (top == work)
        top = nullptr;
    steps[3].forward = onStore(top, &PIX_STORE::softCommit);
    steps[3].back = [&] { top->merge(); };
    runInStep(steps, 4, WHERE_SOFT_COMMIT);
    if (errorPending())
        return;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->commitCache();
    if (errorPending())
        return;
    if (cache_list != nullptr)
        cache_list->deleteAll();
    if (!keep_op_selection)
        deselectAllOps(TRUE);
    keep_op_selection = FALSE;
}

void PICTURE::softRollback()
{
    CALL_GUARD guard;
    _beginStateChange(TRUE);
    if (errorPending())
        return;
    flush();
    if (errorPending())
        return;
    PIX_STORE *work = nullptr;
    workStoreOfHistory(&work);
    PIX_STORE *layer_store = nullptr;
    viewCurrLayerStore(&layer_store);
    if (errorPending())
        return;
    // What a soft rollback drops cannot be brought back: a failure after
    // the first container leaves the picture out of step.
    HISTORY_STEP steps[4];
    steps[0].forward = onStore(layer_store, &PIX_STORE::softRollback);
    steps[1].forward = onStore(work, &PIX_STORE::softRollback);
    steps[2].forward = [&](Boolean *moved) {
        *moved = TRUE;
        PERS_OBJECT_FILE::softRollback();
    };
    steps[3].forward = onStore(reg_mask_pix_store, &PIX_STORE::softRollback);
    std::vector<PARKED_LAYER_STORE> parked;
    parkLayerStores(parked);
    if (!errorPending())
        runWithCachesParked(steps, 4, WHERE_SOFT_ROLLBACK, &GRAPHIC_CACHE_LIST::swapAndDiscardAll);
    takeBackLayerStores(parked);
    if (!errorPending())
        _endStateChange();
}

void PICTURE::trimWorkPixStore()
{
    CALL_GUARD guard;
    PIX_STORE *work = nullptr;
    workStoreOfHistory(&work);
    if (work == nullptr)
        return;
    work->softCommit();
    if (!errorPending())
        work->removePreviousPages();
}

// Runs the steps while the graphics' pixel caches wait in the list (the
// objects they belong to are read again at the new step); after the steps
// the parked caches exchange their stores and go back to their graphics.
void PICTURE::runWithCachesParked(HISTORY_STEP *steps, int32_t count, const char *where,
                                  void (GRAPHIC_CACHE_LIST::*exchange)())
{
    CALL_GUARD guard;
    parkGraphicCaches();
    if (!errorPending())
        runInStep(steps, count, where);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        takeBackGraphicCaches();
        return;
    }
    if (cache_list != nullptr)
        (cache_list->*exchange)();
    takeBackGraphicCaches();
}

void PICTURE::parkGraphicCaches()
{
    CALL_GUARD guard;
    if (cache_list == nullptr)
        return;
    forEachOpLayer([this](OP_LAYER *layer) {
        layer->stashCache(cache_list);
        return true;
    });
}

void PICTURE::takeBackGraphicCaches()
{
    CALL_GUARD guard;
    if (cache_list == nullptr)
        return;
    forEachOpLayer([this](OP_LAYER *layer) {
        layer->takeCacheFrom(cache_list);
        return true;
    });
}

void PICTURE::viewCurrLayerStore(PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    if (curr_layer_index == 0)
        return;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->viewCurrPixStore(store_ptr, fast_zoom_factor != 0 ? fast_zoom_factor : 1, nullptr, raster_file);
}

void PICTURE::parkLayerStores(std::vector<PARKED_LAYER_STORE> &parked)
{
    CALL_GUARD guard;
    parked.clear();
    Boolean base = TRUE;
    forEachOpLayer([&](OP_LAYER *layer) {
        if (base) {
            // The base layer draws into the working store: it keeps both.
            base = FALSE;
            return true;
        }
        PARKED_LAYER_STORE entry;
        entry.up_to_date = layer->isUpToDate();
        entry.store = layer->takeCurrPixStore();
        parked.push_back(entry);
        return true;
    });
}

// Runs on every path, the error of the step kept pending.
void PICTURE::takeBackLayerStores(std::vector<PARKED_LAYER_STORE> &parked)
{
    NESTED_LEVEL cleanup;
    size_t at = 0;
    Boolean base = TRUE;
    forEachOpLayer([&](OP_LAYER *layer) {
        if (base) {
            base = FALSE;
            return true;
        }
        if (at >= parked.size())
            return false;
        layer->putCurrPixStore(parked[at].store, parked[at].up_to_date);
        parked[at++].store = nullptr;
        return true;
    });
    for (PARKED_LAYER_STORE &entry : parked) {
        OP_LAYER::discardPixStore(entry.store);
        entry.store = nullptr;
    }
    parked.clear();
}

// ---------------------------------------------------------------------------
// The edit-state bracket

void PICTURE::_beginStateChange(Boolean notify)
{
    CALL_GUARD guard;
    _takeDownSelectionDisplay();
    if (errorPending())
        return;
    if (is_suspended && rband_layer != nullptr)
        rband_layer->removeAllShapes(2);
    deselectAllOps(notify);
}

void PICTURE::_endStateChange()
{
    CALL_GUARD guard;
    // The render slices of idle time take the edited tiles of the source
    // store to bring the thumbnail and the display up to date: after a
    // change of state every tile may differ.
    CURR_PIX_STORE *current = dynamic_cast<CURR_PIX_STORE *>(src_pix_store);
    if (current != nullptr)
        current->markAllEdited();
    remarkSelectedOps();
    _putUpSelectionDisplay();
}
