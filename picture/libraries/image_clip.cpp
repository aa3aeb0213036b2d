/*
 * Makes and releases the pixel store of a clip, which sits in reference slot 1, while the clip's
 * box is kept as four integers in the object body. createFrom replaces the store with a copy of a
 * source's pixels by way of dropStore and create, and copyFrom wraps it with opening and closing
 * the other clip's store. createPicture hands the store to the scratch manager's picture
 * directory. Errors travel through the pending error state, so steps test it before going on.
 */
#include "picture/libraries/image_clip.h"

#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_directory.h"
#include "pixels/raster_file.h"
#include "pixels/scratch_manager.h"

namespace {

PERS_TYPE_REGISTRAR imageClipRegistrar(IMAGE_CLIP_TYPE, buildPersObject<IMAGE_CLIP>);

const char W_CREATE[] = "IMAGE_CLIP::create( const BBOX& store_bbox, Otype pix_type,\t\t\t\t\tOP_RASTER_MGR* op_raster_mgr_ptr )";

// The offsets and the order top, left, right, bottom must match viewBBox, which reads the same
// four fields back.
void putBox(unsigned char *body, const BBOX &box)
{
    putInt32(body, 4, box.top);
    putInt32(body, 8, box.left);
    putInt32(body, 12, box.right);
    putInt32(body, 16, box.bottom);
}

// A float side as whole pixels, rounded up; 0 for an empty or unusable one.
uint32_t wholeSide(float length)
{
    // Written as a negation so that NaN is refused as well. The upper limit keeps the conversion
    // to uint32_t in range; a length of 9.5 gives 10.
    if (!(length > 0.0f) || length > 1.0e9f)
        return 0;
    return uint32_t(std::ceil(length));
}

// Progress of the session, when there is one.
SESSION_SERVICES *progress() { return SESSION_SERVICES::current(); }

} // namespace

IMAGE_CLIP::IMAGE_CLIP(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(IMAGE_CLIP_TYPE, 84, 1);
    if (errorPending())
        return;
    // Only a clip without a file or with a negative object id starts with an empty box; otherwise
    // the body keeps the box it already has.
    if (file == nullptr || objectId < 0)
        putBox(body, BBOX());
}

IMAGE_CLIP::~IMAGE_CLIP()
{
    CALL_GUARD guard;
    // While the object is unloading its store must survive, so nothing is freed. Without a
    // reference slot there is no store to drop.
    if (isUnloading() || refCount < 1)
        return;
    dropStore();
}

PIX_STORE *IMAGE_CLIP::viewStore() const
{
    // Gives null when the slot does not exist, holds no object reference, or holds an object that
    // is not a PIX_STORE.
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<PIX_STORE *>(slot) : nullptr;
}

void IMAGE_CLIP::viewBBox(BBOX &box) const
{
    box = BBOX(getInt32(body, 4), getInt32(body, 8), getInt32(body, 12), getInt32(body, 16));
}

void IMAGE_CLIP::dropStore()
{
    CALL_GUARD guard;
    PIX_STORE *store = viewStore();
    if (store == nullptr)
        return;
    // The storage is freed while the store object still exists, and the slot is cleared before the
    // delete so that the clip is not left pointing at a deleted store.
    store->freeStorage();
    setRef(1, nullptr);
    delete store;
}

void IMAGE_CLIP::create(const FLOAT_BBOX &box, Otype pix_type, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    if (SESSION_SERVICES *session = progress())
        session->beginProgressStep();
    // With a manager the store lives in its object file; without one it is
    // a temporary store of the session, which the clip owns through slot 1.
    PIX_STORE *store = nullptr;
    if (mgr != nullptr) {
        store = new (std::nothrow) RASTER_FILE(Boolean(FALSE), mgr->viewFile(), RASTER_FILE::newArgs());
        if (store == nullptr)
            reportOutOfMemory(W_CREATE);
    } else if (SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(W_CREATE)) {
        scratch->viewTmpStore(&store, FALSE);
    }
    if (store != nullptr) {
        setRef(1, store);
        // A box whose top lies below its bottom, or left beyond its right, gives 0 for both sides,
        // not just for the reversed one.
        uint32_t width = box.top > box.bottom || box.left > box.right ? 0 : wholeSide(box.right - box.left);
        uint32_t height = box.top > box.bottom || box.left > box.right ? 0 : wholeSide(box.bottom - box.top);
        if (!errorPending())
            store->createWithBackground(width, height, pix_type, 0.0f, store->viewBackgroundColor(), 0, 0, 1, 0);
        if (!errorPending()) {
            // The box is read back from the store instead of being taken from the argument, so the
            // body records what was really made, in whole pixels.
            BBOX made;
            store->viewBBox(made);
            putBox(body, made);
        }
    }
    // There is no early return above, so the step begun at the top is ended even after an error,
    // in a nested level of its own.
    NESTED_LEVEL progress_end;
    if (SESSION_SERVICES *session = progress())
        session->endProgressStep();
}

void IMAGE_CLIP::createFrom(PIX_STORE *source, OP_RASTER_MGR *mgr, int32_t source_channel, int32_t dest_channel)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = progress();
    if (session != nullptr)
        session->beginProgressStep();
    BBOX area, whole;
    source->viewValidBBox(area);
    source->viewBBox(whole);
    // A source without a valid area is copied over its whole box.
    if (area.isEmpty())
        area = whole;
    // The old store goes before create puts a new one into slot 1, because create itself does not
    // release what the slot held.
    dropStore();
    // With a destination channel given, the clip is made as OTYPE_GRAYA; a negative one takes over
    // the pixel type of the source.
    Otype type = OTYPE_GRAYA;
    if (!errorPending() && dest_channel < 0)
        source->viewPixelType(&type);
    if (!errorPending()) {
        // Widened by a half so that a source of w x h pixels gives a clip of
        // w x h pixels.
        FLOAT_BBOX box{float(whole.top), float(whole.left), float(whole.right) + 0.5f, float(whole.bottom) + 0.5f};
        if (session != nullptr)
            session->reportProgress(0.4f);
        create(box, type, mgr);
    }
    PIX_STORE *store = viewStore();
    if (!errorPending() && store != nullptr) {
        if (session != nullptr)
            session->reportProgress(0.95f);
        // Moves the source's top left corner to 0, 0: with left at 20, the pixel at x 25 lands at
        // x 5.
        LONG_POINT offset(-whole.left, -whole.top);
        store->copyFrom(source, area, offset, 1.0f, source_channel, dest_channel, 0);
        if (!errorPending()) {
            if (session != nullptr)
                session->reportProgress(1.0f);
            store->commit();
        }
        if (!errorPending())
            store->close(FALSE);
    }
    NESTED_LEVEL progress_end;
    if (session != nullptr)
        session->endProgressStep();
}

void IMAGE_CLIP::copyFrom(IMAGE_CLIP *other, OP_RASTER_MGR *mgr, int32_t source_channel, int32_t dest_channel)
{
    CALL_GUARD guard;
    PIX_STORE *source = other->viewStore();
    if (source == nullptr) {
        reportInvalidInvocation("IMAGE_CLIP::copyFrom( IMAGE_CLIP *, OP_RASTER_MGR *, int, int )");
        return;
    }
    // The source is opened for the copy and closed again below, also when createFrom fails.
    source->open(FALSE);
    if (errorPending())
        return;
    createFrom(source, mgr, source_channel, dest_channel);
    NESTED_LEVEL cleanup;
    source->close(FALSE);
}

void IMAGE_CLIP::createPicture(PICTURE **picture_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "IMAGE_CLIP::createPicture( PICTURE ** )";
    *picture_ptr = nullptr;
    PIX_STORE *store = viewStore();
    if (store == nullptr)
        return;
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(where);
    if (manager == nullptr)
        return;
    // Only a store opened here is closed here; one that was already acquired stays open for
    // whoever holds it.
    const Boolean openedHere = store->isAcquired() ? FALSE : TRUE;
    if (openedHere) {
        store->open(FALSE);
        if (errorPending())
            return;
    }
    PICTURE_DIRECTORY *directory = PICTURE_DIRECTORY::ofScratchManager(manager);
    char *name = nullptr;
    if (!errorPending())
        manager->viewRasterManager()->genPicturePathName(&name);
    if (!errorPending())
        directory->createPicture(name, store, picture_ptr, 0);
    // Reached after a failure too, so the store does not stay open when no name or no picture
    // could be made.
    if (openedHere) {
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            store->close(FALSE);
        } else {
            store->close(FALSE);
        }
    }
}
