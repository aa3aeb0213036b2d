/*
 * Paints a reveal stroke on a reduced working copy, copying pixels from a source picture at a
 * fixed offset, and later rebuilds the stroke as a REVEAL_OP from full-resolution pixels.
 * Mouse-down and acquisition read the session's reveal into one state shared by all strokes, and
 * the offset, limit box and source store come from it. Duplicating stores a 20-byte identity of
 * the source picture's path in the copy. The remap from the graphics beneath uses that identity to
 * find the picture again in the session's cache, so it depends on the picture still being there.
 */
#include "transforms/low_res_reveal_op.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/persd_array.h"
#include "foundation/ty_path.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "paint/duplicate_op.h"
#include "paint/reveal_op.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/typed_lists.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/raster.h"



namespace {

using namespace low_res_reveal_offsets;

const char W_LR_REVEAL_LOAD[] = "LOW_RES_REVEAL_OP::LOW_RES_REVEAL_OP( )";
const char W_LR_REVEAL_DOWN[] = "LOW_RES_REVEAL_OP::handleEvent( DOWN_EVENT& , BRED *, Boolean * )";
const char W_LR_REVEAL_DUPLICATE[] = "LOW_RES_REVEAL_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_LR_REVEAL_SRC_STORE[] = "LOW_RES_REVEAL_OP::getSrcPixStore( PIX_STORE ** )";
const char W_LR_REVEAL_REMAP_STORE[] = "LOW_RES_REVEAL_OP::_remap( PICTURE *, PIX_STORE *, BRED_OP ** )";
const char W_LR_REVEAL_REMAP_OWN[] = "LOW_RES_REVEAL_OP::_remap( PICTURE *, BRED_OP ** )";
const char LR_REVEAL_ELSEWHERE_TEXT[] = "Please select the reveal picture first";
// An opacity outside 0..1: copyFrom leaves the copied alpha alone.
constexpr float LR_KEEP_OPACITY = -1.0f;

PERS_TYPE_REGISTRAR lowResRevealRegistrar(LOW_RES_REVEAL_OP_TYPE, buildPersObject<LOW_RES_REVEAL_OP>);

// The session's reveal as the low-resolution strokes read it last.
struct LR_REVEAL_STATE {
    LONG_POINT sourcePoint;
    // Filled from the record's targetPoint and used as a displacement: a source point plus this
    // offset is the target point it is painted on.
    LONG_POINT targetOffset;
    // Both pictures are borrowed from the session. Null means no reveal is defined or the data was
    // released, and getSrcPixStore then refuses.
    PICTURE *sourcePicture = nullptr;
    PICTURE *targetPicture = nullptr;
};

// The state is one static for the whole process, so reading or clearing it in one stroke changes
// what every other low-resolution reveal sees.
LR_REVEAL_STATE &lrRevealState()
{
    static LR_REVEAL_STATE state;
    return state;
}

void lrReadReveal()
{
    SESSION *session = SESSION::current();
    LR_REVEAL_STATE &state = lrRevealState();
    if (session == nullptr || !session->isRevealDefined()) {
        // Nothing of an earlier reveal may outlive its definition.
        state.sourcePicture = nullptr;
        state.targetPicture = nullptr;
        return;
    }
    const REVEAL_RECORD &record = session->viewRevealSourceTarget();
    state.sourcePoint = record.sourcePoint;
    state.targetOffset = record.targetPoint;
    state.sourcePicture = record.sourcePicture;
    state.targetPicture = record.targetPicture;
}

// FNV-1a over the text, from the given basis.
uint64_t lrRevealDigest(const char *text, uint64_t basis)
{
    uint64_t h = basis;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
        h ^= *p;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Writes the high 32 bits first and the low 32 bits four bytes later, so the order of the two
// halves is fixed by this code.
void lrPutDigest(unsigned char *at, uint64_t value)
{
    putInt32(at, 0, int32_t(uint32_t(value >> 32)));
    putInt32(at, 4, int32_t(uint32_t(value)));
}

// The box a store covers; empty for none.
BBOX lrStoreBox(PIX_STORE *store)
{
    BBOX box;
    if (store != nullptr) store->viewBBox(box);
    return box;
}

// A null or foreign object fails the cast and gives false, so callers may pass whatever the slot
// holds.
bool lrIsIdentityArray(const PERS_OBJECT *held)
{
    auto *array = dynamic_cast<const PERSD_ARRAY *>(held);
    return array != nullptr && array->viewElementSize() == 1 &&
           array->viewElementCount() == REVEAL_SOURCE_IDENTITY_BYTES;
}

void lrRefuseElsewhere(const char *where) { reportError(ERR_REVEAL_TARGET_ELSEWHERE, LR_REVEAL_ELSEWHERE_TEXT, where); }

PERS_OBJECT *makeLowResRevealRow()
{
    return new (std::nothrow) LOW_RES_REVEAL_OP(LOW_RES_REVEAL_OP::newArgs());
}

} // namespace

// The 20 bytes are the path length plus one (4 bytes) and two 64-bit digests of the path text (8
// bytes each). Only the text counts: the same file reached by a differently written path gets
// another identity. A null or empty path leaves all bytes zero, which findRevealSource takes as no
// source.
void revealSourceIdentity(const TY_PATH *path, unsigned char identity[REVEAL_SOURCE_IDENTITY_BYTES])
{
    std::memset(identity, 0, REVEAL_SOURCE_IDENTITY_BYTES);
    if (path == nullptr) return;
    const char *text = path->viewString();
    const size_t length = std::strlen(text);
    if (length == 0) return;
    // One is added so that a real path never has a zero length field: 12 characters store 13.
    // Capping the length at INT32_MAX - 1 first keeps the sum within 32 signed bits.
    putInt32(identity, 0, int32_t(std::min<size_t>(length, INT32_MAX - 1) + 1));
    lrPutDigest(identity + 4, lrRevealDigest(text, 0xcbf29ce484222325ull));
    // The second digest runs over the same text from the first basis with its 32-bit halves
    // swapped, so two paths must agree in both digests and in length to be confused.
    lrPutDigest(identity + 12, lrRevealDigest(text, 0x84222325cbf29ce4ull));
}

void installLowResRevealRow() { OP_PROTOTYPES::setMaker(LOW_RES_REVEAL_PROTO_ROW, makeLowResRevealRow); }

// ---------------------------------------------------------------------------
// Construction

LOW_RES_REVEAL_OP::LOW_RES_REVEAL_OP(const ImplConstr &args) : LOW_RES_REVEAL_OP_BASE(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (file == nullptr) {
        // A newly made op has no file. It clears only the bytes and the slot this level adds,
        // since the base constructor has already run. The 4 is added because the stored length is
        // compared with a full body size.
        if (storedBodyLength + 4 >= LOW_RES_REVEAL_OP_BODY_BYTES)
            std::fill(body + LOW_RES_RASTER_OP_BODY_END, body + LOW_RES_REVEAL_OP_BODY_BYTES, 0);
        if (refCount >= LOW_RES_REVEAL_SOURCE_SLOT) setRef(LOW_RES_REVEAL_SOURCE_SLOT, nullptr);
        return;
    }
    // Widening comes before the checks, so a shorter record is judged at its new size.
    upgradeLevel(LOW_RES_REVEAL_OP_TYPE, LOW_RES_REVEAL_OP_BODY_BYTES, LOW_RES_REVEAL_OP_REF_SLOTS);
    if (errorPending()) return;
    // The first failing test names the problem. The size test must stay first, because the later
    // ones read body bytes and a slot that a short record would not have. An empty source slot
    // passes; only an array that is present must be 20 single bytes.
    const char *problem = nullptr;
    if (storedBodyLength + 4 < LOW_RES_REVEAL_OP_BODY_BYTES || refCount < LOW_RES_REVEAL_OP_REF_SLOTS)
        problem = "A low-resolution reveal operation is too small for its kind";
    else if (body[LRV_LAYERED] > 1 || body[LRV_OPTION] > 1)
        problem = "A low-resolution reveal operation's options are neither on nor off";
    else if (!slotHoldsKind<PERSD_ARRAY>(this, LOW_RES_REVEAL_SOURCE_SLOT))
        problem = "A low-resolution reveal operation names its source with a part of the wrong kind";
    else if (isPersObjectRef(viewRef(LOW_RES_REVEAL_SOURCE_SLOT)) &&
             !lrIsIdentityArray(viewRef(LOW_RES_REVEAL_SOURCE_SLOT)))
        problem = "A low-resolution reveal operation's source name is not 20 single bytes";
    if (problem != nullptr) {
        reportError(ERR_DAMAGED_OBJECT, problem, W_LR_REVEAL_LOAD);
        markBroken();
    }
}

LOW_RES_REVEAL_OP::~LOW_RES_REVEAL_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    delete layeredSource;
    layeredSource = nullptr;
    if (refs == nullptr || refCount < LOW_RES_REVEAL_SOURCE_SLOT) return;
    // The array is always the op's own; unloaded with its file it is the
    // file's to free.
    if (!isUnloading()) delete slotPart<PERSD_ARRAY>(LOW_RES_REVEAL_SOURCE_SLOT);
    setRef(LOW_RES_REVEAL_SOURCE_SLOT, nullptr);
}

// ---------------------------------------------------------------------------
// The reveal source's identity

PERSD_ARRAY *LOW_RES_REVEAL_OP::viewSourceIdentity() const
{
    // An array of the wrong element size or count is treated as absent, so callers may read 20
    // bytes from a non-null result without checking again.
    auto *array = slotPart<PERSD_ARRAY>(LOW_RES_REVEAL_SOURCE_SLOT);
    return lrIsIdentityArray(array) ? array : nullptr;
}

// The op takes the array over and deletes the one it held. Handing back the array already held
// deletes nothing, and null empties the slot.
void LOW_RES_REVEAL_OP::setSourceIdentity(PERSD_ARRAY *identity)
{
    if (refCount < LOW_RES_REVEAL_SOURCE_SLOT) return;
    auto *old = slotPart<PERSD_ARRAY>(LOW_RES_REVEAL_SOURCE_SLOT);
    if (old != nullptr && old != identity) delete old;
    setRef(LOW_RES_REVEAL_SOURCE_SLOT, identity);
}

// Searches the session's picture cache and gives the first picture whose path has the recorded
// identity, or null. The result is borrowed from the cache.
PICTURE *LOW_RES_REVEAL_OP::findRevealSource() const
{
    PERSD_ARRAY *identity = viewSourceIdentity();
    SESSION *session = SESSION::current();
    if (identity == nullptr || session == nullptr) return nullptr;
    static const unsigned char none[REVEAL_SOURCE_IDENTITY_BYTES] = {};
    // A cached picture without a file path also gets an all-zero identity. Without this test, an
    // op that recorded no source would match the first such picture.
    if (std::memcmp(identity->viewData(), none, REVEAL_SOURCE_IDENTITY_BYTES) == 0) return nullptr;
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    PICTURE_CACHE_LIST *list = nullptr;
    if (cache != nullptr) cache->viewList(&list);
    if (list == nullptr) return nullptr;
    LL_Member member = nullptr;
    Boolean more = FALSE;
    for (list->viewFirst(&member, &more); more; list->viewNext(&member, &more)) {
        auto *candidate = static_cast<PICTURE *>(member);
        unsigned char name[REVEAL_SOURCE_IDENTITY_BYTES];
        revealSourceIdentity(candidate != nullptr ? candidate->viewFilePath() : nullptr, name);
        if (std::memcmp(name, identity->viewData(), REVEAL_SOURCE_IDENTITY_BYTES) == 0) return candidate;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Transforms and input

void LOW_RES_REVEAL_OP::scaleUniform(PICTURE *, OP_RASTER_MGR *mgr, float x_factor, float y_factor,
                                     const LONG_POINT &anchor, BRED_OP **replacement_ptr)
{
    if (replacement_ptr != nullptr) *replacement_ptr = nullptr;
    setOpRasterMgr(mgr);
    // The call goes past LOW_RES_RASTER_OP::scale on purpose: that one would also add the scaling
    // to the transform record, and a later remap would replay it. The op is changed in place, so
    // no replacement is handed back.
    RASTER_OP::scale(x_factor, y_factor, anchor);
}

void LOW_RES_REVEAL_OP::handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // The reveal is read afresh because the session's definition may have changed since the last
    // stroke, and the target check below relies on it.
    lrReadReveal();
    PICTURE *shown = editor != nullptr ? editor->viewPicture() : nullptr;
    if (shown != nullptr) {
        picture = shown;
        takeGraphicsOf(shown);
        if (errorPending()) return;
    }
    // A stroke may start only in the picture the reveal was aimed at. Otherwise, or without a
    // picture, it is marked completed before the error is raised, so that it does not go on.
    if (shown == nullptr || shown != lrRevealState().targetPicture) {
        *is_op_completed_ptr = TRUE;
        lrRefuseElsewhere(W_LR_REVEAL_DOWN);
        return;
    }
    // The choice is fixed here for the whole stroke and must be made before the base handles the
    // event, since getSrcPixStore picks its store by layeredStroke.
    layeredStroke = isLayeredReveal();
    strokeLevel = layeredStroke ? revealLevel : 0;
    LOW_RES_RASTER_OP::handleEvent(event, editor, is_op_completed_ptr);
}

// ---------------------------------------------------------------------------
// The stroke's source

void LOW_RES_REVEAL_OP::getOffset(const LONG_POINT &, LONG_POINT &offset)
{
    // The point passed in is ignored: the offset is the same all along the stroke. It is also
    // written into the op's body, because _remap needs it when the shared state has long been
    // cleared.
    offset = lrRevealState().targetOffset;
    offset.tag = 0;
    setSourceOffset(offset);
}

// Limits the stroke by the target's box and the source's reduced box, related by the offset. A
// missing store counts as an empty box; on a pending error the caller's box is left untouched.
void LOW_RES_REVEAL_OP::getLimitBBox(const LONG_POINT &, BBOX &box)
{
    CALL_GUARD guard;
    PICTURE *shown = strokePicture();
    PIX_STORE *target = nullptr, *source = nullptr;
    if (shown != nullptr) shown->viewRenderPixStore(&target);
    if (!errorPending() && lrRevealState().sourcePicture != nullptr)
        lrRevealState().sourcePicture->viewReducedSrcStore(&source);
    if (errorPending()) return;
    box = revealLimitBox(lrStoreBox(target), lrStoreBox(source), lrRevealState().targetOffset);
}

// A plain stroke gets the source picture's own reduced store, a layered one a store built and kept
// by this op. Neither is the caller's to delete. The target must still be the stroke's picture,
// since the shared state may have been read again for another one.
void LOW_RES_REVEAL_OP::getSrcPixStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    *store = nullptr;
    const LR_REVEAL_STATE &state = lrRevealState();
    if (state.sourcePicture == nullptr || state.targetPicture == nullptr || state.targetPicture != strokePicture()) {
        lrRefuseElsewhere(W_LR_REVEAL_SRC_STORE);
        return;
    }
    PIX_STORE *reveal = nullptr;
    state.sourcePicture->viewReducedSrcStore(&reveal);
    if (errorPending() || reveal == nullptr || !layeredStroke) {
        *store = reveal;
        return;
    }
    buildLayeredSource(reveal, store);
}

// Builds a store in the reveal source's coordinates that shows the target's pixels with the source
// laid over them. Each call deletes the store of the call before, so a pointer obtained earlier
// must not be used afterwards.
void LOW_RES_REVEAL_OP::buildLayeredSource(PIX_STORE *reveal, PIX_STORE **store)
{
    CALL_GUARD guard;
    delete layeredSource;
    layeredSource = nullptr;
    PICTURE *shown = strokePicture();
    PIX_STORE *target = nullptr;
    if (shown != nullptr) shown->viewRenderPixStore(&target);
    if (errorPending()) return;
    if (target == nullptr) {
        lrRefuseElsewhere(W_LR_REVEAL_SRC_STORE);
        return;
    }
    const BBOX revealBox = lrStoreBox(reveal);
    Otype type = 0;
    target->viewPixelType(&type);
    // Negative corners are turned away because the raster made below is sized from zero up to the
    // box's right and bottom. An empty or negative box leaves the result null without raising an
    // error.
    if (errorPending() || revealBox.isEmpty() || revealBox.left < 0 || revealBox.top < 0) return;
    auto *made = new (std::nothrow) RASTER(RASTER::newArgs());
    if (made == nullptr) {
        reportOutOfMemory(W_LR_REVEAL_SRC_STORE);
        return;
    }
    // The member owns the raster from here on, so a failure in any later step is cleaned up
    // through it.
    layeredSource = made;
    // Boxes include their last pixel, hence the added one. A reveal box from 10 to 99 across gives
    // 100 columns, keeping source column 10 at raster column 10.
    made->createDefault(uint32_t(revealBox.right) + 1, uint32_t(revealBox.bottom) + 1, type, 0, 0);
    // What lies beneath, where the target has pixels under the shifted
    // store; the reveal store over it.
    const LONG_POINT offset = lrRevealState().targetOffset;
    const BBOX targetBox = lrStoreBox(target);
    // Worked example: with offset (30, 10), a reveal box of 0..99 by 0..79 and a target 120 wide
    // and 200 high, this gives columns 30..119 and rows 10..89. Target pixel (30, 10) lands on
    // raster pixel (0, 0), and raster columns 90..99 have nothing beneath.
    const BBOX under(std::max(revealBox.top + offset.y, targetBox.top), std::max(revealBox.left + offset.x, targetBox.left),
                     std::min(revealBox.right + offset.x, targetBox.right),
                     std::min(revealBox.bottom + offset.y, targetBox.bottom));
    LONG_POINT shift(offset.x, offset.y);
    if (!errorPending() && !under.isEmpty())
        made->copyFrom(target, under, shift, LR_KEEP_OPACITY, -1, -1, PIX_STORE_CURRENT_LEVEL);
    // This must follow the copy from the target: the source is composited over it at unchanged
    // coordinates, and the target shows through where the source is transparent.
    if (!errorPending()) made->compositeFrom(reveal, revealBox, LONG_POINT(0, 0), 1.0f, TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete layeredSource;
        layeredSource = nullptr;
        return;
    }
    *store = made;
}

// ---------------------------------------------------------------------------
// Gathering and copying

void LOW_RES_REVEAL_OP::_acqData()
{
    CALL_GUARD guard;
    // The shared pictures may have been cleared by an earlier release, of this op or another, so
    // they are read again before the base gathers its data.
    lrReadReveal();
    LOW_RES_RASTER_OP::_acqData();
}

void LOW_RES_REVEAL_OP::_releaseData()
{
    // Drops the picture pointers so that none is kept past the release. The offset stays, but is
    // of no use until the next read supplies pictures again.
    LR_REVEAL_STATE &state = lrRevealState();
    state.sourcePicture = nullptr;
    state.targetPicture = nullptr;
    LOW_RES_RASTER_OP::_releaseData();
}

void LOW_RES_REVEAL_OP::_copyTo(BRED_OP *other)
{
    // Only the two option bytes are copied at this level. The source identity is left to
    // duplicate, which chooses where it comes from.
    if (auto *target = dynamic_cast<LOW_RES_REVEAL_OP *>(other)) {
        target->body[LRV_LAYERED] = body[LRV_LAYERED];
        target->body[LRV_OPTION] = body[LRV_OPTION];
    }
    LOW_RES_RASTER_OP::_copyTo(other);
}

void LOW_RES_REVEAL_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    BRED_OP *copy = nullptr;
    // A caller that passes no is_new_ptr is not told whether the copy is new, so it is taken as
    // new and gets a fresh identity.
    Boolean made = TRUE;
    duplicatePaintingOp<LOW_RES_REVEAL_OP>(this, mgr, &copy, is_new_ptr, W_LR_REVEAL_DUPLICATE);
    if (errorPending()) return;
    if (is_new_ptr != nullptr) made = *is_new_ptr;
    auto *target = dynamic_cast<LOW_RES_REVEAL_OP *>(copy);
    // A copy that already existed and has a valid identity keeps it.
    if (target != nullptr && (made || target->viewSourceIdentity() == nullptr)) {
        auto *identity = new (std::nothrow) PERSD_ARRAY(1, REVEAL_SOURCE_IDENTITY_BYTES, PERSD_ARRAY::newArgs());
        if (identity == nullptr) {
            reportOutOfMemory(W_LR_REVEAL_DUPLICATE);
        } else if (!errorPending()) {
            // A recorded op passes on what it recorded; a new stroke names
            // the source it was painted from.
            if (isRecorded()) {
                if (PERSD_ARRAY *own = viewSourceIdentity())
                    std::memcpy(identity->viewData(), own->viewData(), REVEAL_SOURCE_IDENTITY_BYTES);
                else
                    std::memset(identity->viewData(), 0, REVEAL_SOURCE_IDENTITY_BYTES);
            } else {
                // The session is asked directly because _releaseData clears the pictures in the
                // shared state. Without a defined reveal or a file path the identity becomes all
                // zeros, and a later remap through it is refused.
                SESSION *session = SESSION::current();
                PICTURE *source = session != nullptr && session->isRevealDefined()
                                      ? session->viewRevealSourceTarget().sourcePicture
                                      : nullptr;
                revealSourceIdentity(source != nullptr ? source->viewFilePath() : nullptr, identity->viewData());
            }
        }
        // On failure the caller's copy_ptr is not set, and a copy that existed before this call is
        // not deleted.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete identity;
            if (made && !PERS_OBJECT::entityTableExists()) delete target;
            return;
        }
        target->setSourceIdentity(identity);
    }
    *copy_ptr = copy;
}

// ---------------------------------------------------------------------------
// Full resolution

void LOW_RES_REVEAL_OP::_remap(PICTURE *, PIX_STORE *store, BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    if (result_ptr == nullptr) {
        reportInvalidInvocation(W_LR_REVEAL_REMAP_STORE);
        return;
    }
    *result_ptr = nullptr;
    // The shape and interpreter together give the op box, which decides both the raster's size and
    // where the result is placed.
    GEOM_INTERP *interp = viewInterp();
    GEOM_COMP *shape = viewOwnShape();
    if (store == nullptr || interp == nullptr || shape == nullptr) {
        reportInvalidInvocation(W_LR_REVEAL_REMAP_STORE);
        return;
    }
    // The lookup comes before any allocation, so a refusal here has nothing to free.
    PICTURE *source = findRevealSource();
    if (source == nullptr) {
        lrRefuseElsewhere(W_LR_REVEAL_REMAP_STORE);
        return;
    }
    auto *raster = new (std::nothrow) RASTER(RASTER::newArgs());
    if (raster == nullptr) {
        reportOutOfMemory(W_LR_REVEAL_REMAP_STORE);
        return;
    }
    BBOX box;
    interp->setShape(shape);
    if (!errorPending()) interp->viewOpBBox(box);
    Otype type = 0;
    if (!errorPending()) store->viewPixelType(&type);
    if (!errorPending() && !box.isEmpty()) {
        // The subtraction is done in 64 bits so that distant edges cannot overflow. Both edges
        // count: 200 to 259 gives 60 columns.
        raster->createDefault(uint32_t(int64_t(box.right) - box.left + 1), uint32_t(int64_t(box.bottom) - box.top + 1),
                              type, 0, 0);
        if (!errorPending()) {
            // The source is opened for the copy only; it is closed again
            // whether or not the copy succeeded.
            source->open(FALSE, FALSE);
            // The close at the end of this block is reached only after a successful open, so a
            // failed open is not closed.
            if (!errorPending()) {
                PIX_STORE *pixels = nullptr;
                source->viewRenderPixStore(&pixels);
                const LONG_POINT offset = viewSourceOffset();
                // Subtracting the offset turns target coordinates into source ones. With a box
                // starting at column 200 and an offset of 60 the copy starts at source column 140,
                // and `at` brings that column to raster column 0.
                const BBOX from(box.top - offset.y, box.left - offset.x, box.right - offset.x,
                                box.bottom - offset.y);
                LONG_POINT at(from.left, from.top);
                // The error raised here also stops the copying below, which would otherwise be
                // handed a null store.
                if (!errorPending() && pixels == nullptr) lrRefuseElsewhere(W_LR_REVEAL_REMAP_STORE);
                if (isLayeredReveal()) {
                    // The layered stroke showed the reveal source over the
                    // graphics beneath it: where the source does not reach,
                    // they stay as they were when the stroke was made.
                    LONG_POINT corner(box.left, box.top);
                    // The graphics beneath go in first with their alpha kept, moved so that the
                    // box's corner is at the raster's origin. The source is then composited over
                    // them, in the same order as in buildLayeredSource.
                    if (!errorPending()) raster->copyFrom(store, box, corner, LR_KEEP_OPACITY, -1, -1, 0);
                    if (!errorPending()) raster->compositeFrom(pixels, from, at, 1.0f, TRUE);
                } else if (!errorPending()) {
                    raster->copyFrom(pixels, from, at, 1.0f, -1, -1, 0);
                }
                NESTED_LEVEL closing;
                source->close(FALSE);
            }
        }
    }
    if (!errorPending()) {
        const LONG_POINT corner(box.left, box.top);
        *result_ptr = newFullOp<REVEAL_OP>(viewOpRasterMgr(), raster, corner, W_LR_REVEAL_REMAP_STORE);
    }
    NESTED_LEVEL cleanup;
    // The full op keeps its own copy of the raster, so this one is deleted on success and on
    // failure alike.
    delete raster;
}

void LOW_RES_REVEAL_OP::_remap(PICTURE *, BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    // The op's own store already holds the full-resolution pixels, so the source picture is not
    // looked up and need not be in the cache.
    remapOwnSource<REVEAL_OP>(result_ptr, W_LR_REVEAL_REMAP_OWN);
}
