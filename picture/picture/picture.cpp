// PICTURE: construction and destruction, the store views, the size and box
// queries and the accessors over the root object.
#include "picture/picture/picture.h"
#include "picture/picture/picture_text_replace.h"

#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "geometry/geom_comp.h"
#include "picture/objects/graphic_cache.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/compressed_raster.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/scratch_manager.h"
#include "pixels/ty_raster_file.h"

namespace {
// Builds the parts a picture keeps for life, takes them down again in dependency order, and
// answers which pixel store, size or root object is in force. Store and size queries mostly go
// through viewWorkPixStore, which picks one store by priority, while root queries go through
// viewPictureRoot, which either yields a usable root or leaves an error pending. Errors are not
// returned: a caller tests errorPending() after a nested call and stops, often with its outputs
// untouched. One flag, stores_lent, decides whether the destructor may close and delete stores.
const char W_PICTURE_CONSTRUCTOR[] = "PICTURE::PICTURE( TY_PATH * )";
} // namespace

REPLAY_PICTURE *replayPictureOf(PICTURE *picture)
{
    return picture != nullptr ? dynamic_cast<REPLAY_PICTURE *>(picture) : nullptr;
}

PICTURE::PICTURE(const TY_PATH *path) : REND_LAYER(path)
{
    CALL_GUARD guard;
    fillTypeTable();
    // Returning here leaves every owned part null, which the destructor's deletes accept.
    if (errorPending() || store == nullptr)
        return;
    if (V787_FILE *container = store->viewContainer())
        container->setFileId(PICTURE_STORE_SUBFILE);
    makeOwnedParts();
}

// Makes no owned parts: the region layer, overlays, raster manager and cache list stay null, so
// code that such a picture can reach must not assume them.
PICTURE::PICTURE() : REND_LAYER() { fillTypeTable(); }

void PICTURE::fillTypeTable()
{
    for (int32_t n = 0; n <= 500; ++n)
        type_table[n] = n;
    // The table has 501 entries and the pool gets the 500 after entry 0, so the first one handed
    // over is 1 and the last is type_table[500].
    setIdPool(500, type_table + 1);
}

// The parts a picture keeps for its whole life.  Made only when everything
// before succeeded; a failure leaves none of them.
void PICTURE::makeOwnedParts()
{
    // Stays null without a session, and the layers are then made with a null tint.
    const unsigned char *tint = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) {
        scratch_manager = session->viewScratchManager();
        tint = session->viewOverlayColor();
    }
    // The region layer and the overlays keep no objects of their own: they
    // need no path.
    region_layer = new (std::nothrow) REGION_LAYER(this, 0.9f, tint);
    // Each part is made only when the one before it exists, so a null cache_list at the end
    // reveals a gap anywhere in the chain. A failed reveal layer, for example, leaves
    // overlay_layer, rband_layer, op_raster_mgr and cache_list null as well.
    if (region_layer != nullptr && !errorPending())
        reveal_layer = new (std::nothrow) REVEAL_OVERLAY_LAYER(nullptr, this, 0.2f, tint);
    if (reveal_layer != nullptr && !errorPending())
        overlay_layer = new (std::nothrow) PICTURE_OVERLAY_LAYER(nullptr, this, 0.25f, tint);
    if (overlay_layer != nullptr && !errorPending())
        rband_layer = new (std::nothrow) RBAND_REND_LAYER();
    if (rband_layer != nullptr)
        op_raster_mgr = new (std::nothrow) OP_RASTER_MGR(this);
    if (op_raster_mgr != nullptr)
        cache_list = new (std::nothrow) GRAPHIC_CACHE_LIST();
    // The pointers are nulled as well as deleted because the destructor deletes the same members
    // again.
    if (cache_list == nullptr) {
        delete op_raster_mgr;
        op_raster_mgr = nullptr;
        delete rband_layer;
        rband_layer = nullptr;
        delete reveal_layer;
        reveal_layer = nullptr;
        delete overlay_layer;
        overlay_layer = nullptr;
        delete region_layer;
        region_layer = nullptr;
        // An error that a part's constructor reported says more than "out of memory", so it is
        // kept.
        if (!errorPending())
            reportOutOfMemory(W_PICTURE_CONSTRUCTOR);
    }
}

PICTURE::~PICTURE()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    freeTextReplaceInfo();
    // A picture destroyed while it is the session's current picture is
    // let go of first (the session's selection lets go of its objects), so
    // the session is never left pointing at it.
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) {
        STORE_PICTURE *current = nullptr;
        session->viewCurrentPicture(&current);
        if (current == static_cast<STORE_PICTURE *>(this))
            session->makePictureCurrent(nullptr);
        // An error from letting go must not hold up the rest of the teardown, where nested calls
        // may test errorPending().
        clearError();
    }
    // A deferred picture that is still open reads its pixels here, so this has to come before the
    // stores are closed.
    settleDeferredFile();
    // The flag covers all stores at once: after a single call such as setRasterFile, none of them
    // is closed or deleted here.
    if (!stores_lent) {
        // A picture destroyed while open lets its stores go first, so that
        // no store is left listed or open.
        if (raster_file != nullptr || src_pix_store != nullptr || version_pix_store != nullptr)
            closeStores();
        clearError();
        delete raster_file;
        delete op_layer_start_store;
        delete reg_mask_pix_store;
        delete fast_src_store;
        delete fast_raster_store;
    }
    // The file may just have been deleted, and the object teardown below must not find the old
    // pointer.
    raster_file = nullptr;
    // The region layer lists regions the objects own: it lets them go
    // before they are unloaded.
    dropListedRegions();
    // The objects go before the manager they may name.
    unloadObjects();
    delete op_raster_mgr;
    delete rband_layer;
    delete reveal_layer;
    delete overlay_layer;
    delete region_layer;
    delete cache_list;
    delete[] display_color_array;
    delete pix_vec_list;
}

const TY_PATH *PICTURE::viewFilePath() const { return store != nullptr ? store->viewPath() : nullptr; }

// ---------------------------------------------------------------------------
// Store views

void PICTURE::viewCurrPixStore(PIX_STORE **store_ptr)
{
    *store_ptr = fast_raster_store != nullptr ? fast_raster_store : static_cast<PIX_STORE *>(raster_file);
}

void PICTURE::viewWorkPixStore(PIX_STORE **store_ptr)
{
    // The flag decides, not the pointer: while it is set, a null replay target is handed out as
    // null even if other stores exist.
    if (is_replay_target_set)
        *store_ptr = replay_target_store;
    else if (fast_src_store != nullptr)
        *store_ptr = fast_src_store;
    else if (version_pix_store != nullptr)
        *store_ptr = version_pix_store;
    else
        *store_ptr = src_pix_store;
}

void PICTURE::viewDisplayPixStore(PIX_STORE **store_ptr)
{
    // Differs from the work store when a stored version is shown outside fast mode: its version
    // store stays on display even while a replay target is set.
    if (version_pix_store == nullptr || fast_zoom_factor != 0 || isOpenVersion())
        viewWorkPixStore(store_ptr);
    else
        *store_ptr = version_pix_store;
}

void PICTURE::viewReplayBasePixStore(PIX_STORE **store_ptr)
{
    if (store_view_mode != 1) {
        viewCurrPixStore(store_ptr);
        return;
    }
    // The same priority as viewWorkPixStore but without the replay target, so a replay does not
    // take its base from the store it is writing to.
    if (fast_src_store != nullptr)
        *store_ptr = fast_src_store;
    else if (version_pix_store != nullptr)
        *store_ptr = version_pix_store;
    else
        *store_ptr = src_pix_store;
}

void PICTURE::viewCopySourceStore(PIX_STORE **store_ptr) { viewReplayBasePixStore(store_ptr); }

// ---------------------------------------------------------------------------
// Size and box queries

void PICTURE::viewRefSize(int32_t *width_ptr, int32_t *height_ptr)
{
    CALL_GUARD guard;
    if (width_ptr == nullptr && height_ptr == nullptr)
        return;
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (work != nullptr) {
        // Right and bottom are inclusive: left 0 and right 99 give a width of 100. Emptiness is
        // tested first so that the corners of an empty box never become a size.
        BBOX box;
        work->viewBBox(box);
        if (width_ptr != nullptr)
            *width_ptr = box.isEmpty() ? 0 : box.right - box.left + 1;
        if (height_ptr != nullptr)
            *height_ptr = box.isEmpty() ? 0 : box.bottom - box.top + 1;
        return;
    }
    // Without a store the size comes from the root in signed 16-bit values. A width of 40000
    // arrives as -25536, and the uint16_t cast turns it back into 40000 before widening.
    int16_t w = 0, h = 0;
    viewDimensions(&w, &h);
    if (errorPending())
        return;
    // The root keeps the sizes as 16-bit fields: read them back unsigned.
    if (width_ptr != nullptr)
        *width_ptr = int32_t(uint16_t(w));
    if (height_ptr != nullptr)
        *height_ptr = int32_t(uint16_t(h));
}

// Unlike viewRefSize, this does not fall back to the root: without a work store the box is empty,
// even when the root records a size.
void PICTURE::viewBBox(BBOX *box)
{
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (work != nullptr)
        work->viewBBox(*box);
    else
        box->makeEmpty();
}

void PICTURE::viewStoreLayout(uint32_t *w, uint32_t *h, uint32_t *tile_w, uint32_t *tile_h)
{
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (work == nullptr) {
        // The four outputs stay unset here, so callers must check for the error before using them.
        reportInvalidInvocation("PICTURE::viewStoreLayout( u_int *, u_int *, u_int *, u_int * )");
        return;
    }
    work->viewSize(w, h);
    work->viewTileSize(tile_w, tile_h);
}

// Gives the size recorded in the root whichever store is in force, so it does not shrink with a
// reduced fast-mode store as viewRefSize does.
void PICTURE::viewDimensions(int16_t *w, int16_t *h)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    root->viewDimensions(w, h);
}

// The answer is 72 without a source store, while an error is pending, and for a stored 0, which
// means that no resolution was recorded.
void PICTURE::viewResolution(float *resolution)
{
    if (resolution == nullptr)
        return;
    *resolution = 72.0f;
    if (src_pix_store == nullptr)
        return;
    float stored = 0.0f;
    src_pix_store->viewResolution(&stored);
    if (!errorPending() && stored != 0.0f)
        *resolution = stored;
}

void PICTURE::setResolution(float resolution)
{
    CALL_GUARD guard;
    if (raster_file != nullptr)
        raster_file->setResolution(resolution);
    // Both members can name the same store, which is then set only once. A failure on the raster
    // file leaves the source store unchanged.
    if (!errorPending() && src_pix_store != nullptr && src_pix_store != raster_file)
        src_pix_store->setResolution(resolution);
}

void PICTURE::resetReplayBBox()
{
    CALL_GUARD guard;
    int32_t w = 0, h = 0;
    viewRefSize(&w, &h);
    if (errorPending())
        return;
    // The edges are inclusive: 640 by 480 gives right 639 and bottom 479.
    replay_bbox = BBOX(0, 0, w - 1, h - 1);
}

// ---------------------------------------------------------------------------
// Root-object accessors

void PICTURE::viewPictureRoot(PICTURE_ROOT **root_ptr)
{
    // When this returns without an error pending the root is not null, which is why callers use it
    // without a null test.
    CALL_GUARD guard;
    *root_ptr = nullptr;
    PERS_OBJECT *object = nullptr;
    viewRoot(&object);
    if (errorPending())
        return;
    *root_ptr = dynamic_cast<PICTURE_ROOT *>(object);
    // The cast gives null both for a missing root and for an object of another class, so both are
    // reported as damage.
    if (*root_ptr == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", "PICTURE::viewRoot( )");
}

void PICTURE::viewFrameShape(GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    root->viewFrameShape(shape_ptr);
}

void PICTURE::noteChangedArea(const BBOX &box)
{
    CALL_GUARD guard;
    // A replay draws recorded operations again, so what it touches is not noted as a change.
    if (is_replaying || box.isEmpty())
        return;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    BBOX changed;
    root->viewBox(PICTURE_ROOT_CHANGED_AREA, changed);
    // An empty area is replaced, since its corners must not enter the minimum and maximum.
    // Otherwise the area grows to the bounding box: columns 10 to 20 and then 50 to 60 give 10 to
    // 60, gap included.
    if (changed.isEmpty())
        changed = box;
    else
        changed = BBOX(std::min(changed.top, box.top), std::min(changed.left, box.left),
                       std::max(changed.right, box.right), std::max(changed.bottom, box.bottom));
    root->setBox(PICTURE_ROOT_CHANGED_AREA, changed);
}

// On an error the box keeps what the caller put in it.
void PICTURE::viewChangedArea(BBOX *box)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    root->viewBox(PICTURE_ROOT_CHANGED_AREA, *box);
}

void PICTURE::_viewThumbNail(PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    // A separate variable is needed because the address of a PIX_STORE pointer cannot stand in for
    // that of a COMPRESSED_RASTER pointer. A null thumbnail stays null.
    COMPRESSED_RASTER *thumbnail = nullptr;
    root->viewThumbnail(&thumbnail);
    *store_ptr = thumbnail;
}

void PICTURE::setThumbNail(COMPRESSED_RASTER *thumbnail)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    // The thumbnail has not been handed over at this point, and nothing here deletes it.
    if (errorPending())
        return;
    root->setThumbnail(thumbnail);
}
