/*
 * Makes, loads, copies and frees textures, records that hold two names and two image slots. Both
 * constructors upgrade the record and check a stored one before its fields are used. Names are
 * measured by namesFit before keepNames writes them, and createFrom fills the slots first, so a
 * failure on the way leaves the old names. Duplication gives back the copy of the running pass or
 * builds a new one slot by slot.
 */
#include "picture/libraries/texture.h"

#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "pixels/box_raster.h"
#include "picture/op_masks/mask.h"
#include "pixels/raster_file.h"

namespace {

PERS_TYPE_REGISTRAR textureRegistrar(TEXTURE_TYPE, buildPersObject<TEXTURE>);

const char W_TEXTURE_CREATE_FROM[] = "TEXTURE::createFrom( PIX_STORE *, const BBOX&, \t\t\t\tOP_RASTER_MGR *, vchar * )";
const char W_NAME_CONSTRUCTOR[] = "TEXTURE::TEXTURE( vchar *, vchar *, ImplConstr )";
const char W_TEXTURE_LOAD[] = "TEXTURE::TEXTURE( )";
const char W_TEXTURE_DUPLICATE[] = "TEXTURE::duplicate( OP_RASTER_MGR *, ATTENUATOR ** )";

// Whether a fixed-width name field holds its terminator.
bool textureFieldTerminated(const unsigned char *body, int32_t offset, int32_t width)
{
    // Only the field's own bytes are searched, so a name that runs on into the next field counts
    // as unterminated even if a zero follows there.
    return std::memchr(body + offset, 0, size_t(width)) != nullptr;
}

} // namespace

TEXTURE::TEXTURE(const ImplConstr &args) : ATTENUATOR(args, ATTENUATOR_KIND_TEXTURE)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(TEXTURE_TYPE, TEXTURE_BODY_BYTES, 2);
    checkRecord();
}

TEXTURE::TEXTURE(const vchar *name, const vchar *library_name, const ImplConstr &args)
    : ATTENUATOR(args, ATTENUATOR_KIND_TEXTURE)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(TEXTURE_TYPE, TEXTURE_BODY_BYTES, 2);
    checkRecord();
    if (errorPending())
        return;
    // A record of an older layout has no trustworthy library name.
    if (isUpgraded())
        std::memset(body + TEXTURE_LIB_NAME_OFFSET, 0, TEXTURE_LIB_NAME_BYTES);
    // Both names are measured before either is written, so when one is too long neither is kept.
    if (!namesFit(name, library_name, W_NAME_CONSTRUCTOR))
        return;
    keepNames(name, library_name);
}

void TEXTURE::checkRecord()
{
    if (file == nullptr)
        return;
    const char *problem = nullptr;
    // The order matters: the slot tests further down need two references to be there. A stored
    // body length of 128 passes, 127 is refused (127 + 4 < 132). Only the first problem found is
    // reported.
    if (storedBodyLength + 4 < TEXTURE_BODY_BYTES || refCount < 2)
        problem = "A texture is too small for its kind";
    else if (!textureFieldTerminated(body, TEXTURE_NAME_OFFSET, TEXTURE_NAME_BYTES) ||
             !textureFieldTerminated(body, TEXTURE_LIB_NAME_OFFSET, TEXTURE_LIB_NAME_BYTES))
        problem = "A texture's name runs past its field";
    else if (!slotHoldsKind<PIX_STORE>(this, 1) || !slotHoldsKind<PIX_STORE>(this, 2))
        problem = "A texture holds an object that is not an image";
    if (problem != nullptr)
        reportError(ERR_DAMAGED_OBJECT, problem, W_TEXTURE_LOAD);
}

TEXTURE::~TEXTURE()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // This and the two drops below run even when the texture is unloaded with its file; only the
    // stored images are left alone then.
    release();
    // The reduced image reads the image: it goes first.
    dropReducedMask();
    dropOfflineStore();
    // Unloaded with its file, the images are the file's.
    if (isUnloading())
        return;
    // Both stores are fetched before the slots are cleared, since viewStoreAt reads the slots; the
    // deletes then happen with neither slot still naming a store.
    PIX_STORE *image = viewStoreAt(1);
    PIX_STORE *second = viewStoreAt(2);
    if (refCount >= 1)
        setRef(1, nullptr);
    if (refCount >= 2)
        setRef(2, nullptr);
    // A damaged record may name one store twice; it goes once.
    if (second == image)
        second = nullptr;
    for (PIX_STORE *store : {image, second}) {
        if (store == nullptr)
            continue;
        store->clear();
        delete store;
    }
}

PIX_STORE *TEXTURE::viewStoreAt(int32_t slot) const
{
    // A slot beyond the record's references, an empty one and one holding another kind of object
    // all come back as null, so callers have one case to test.
    PERS_OBJECT *object = refCount >= slot ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<PIX_STORE *>(object) : nullptr;
}

PIX_STORE *TEXTURE::viewImage() const { return viewStoreAt(1); }

PIX_STORE *TEXTURE::viewSecondImage() const { return viewStoreAt(2); }

void TEXTURE::viewName(char *out) const { getName(body, TEXTURE_NAME_OFFSET, TEXTURE_NAME_BYTES, out); }

void TEXTURE::viewLibraryName(char *out) const
{
    getName(body, TEXTURE_LIB_NAME_OFFSET, TEXTURE_LIB_NAME_BYTES, out);
}

void TEXTURE::setLibraryName(const vchar *library_name)
{
    if (library_name == nullptr || !namesFit(nullptr, library_name, "TEXTURE::setLibraryName( vchar * )"))
        return;
    keepNames(nullptr, library_name);
}

bool TEXTURE::namesFit(const vchar *name, const vchar *library_name, const char *where)
{
    // A null name passes, as nothing will be written for it. The terminator needs a byte: 62
    // characters fit the 63-byte name field, and 64 fit the 65-byte library field.
    if (name != nullptr && std::strlen(name) >= size_t(TEXTURE_NAME_BYTES)) {
        reportError(ERR_INVALID_INVOCATION, "The texture name is longer than 62 characters", where);
        return false;
    }
    if (library_name != nullptr && std::strlen(library_name) >= size_t(TEXTURE_LIB_NAME_BYTES)) {
        reportError(ERR_INVALID_INVOCATION, "The texture library name is longer than 64 characters", where);
        return false;
    }
    return true;
}

// The lengths must have been checked with namesFit first. A null name leaves its field as it is,
// which lets setLibraryName change one name alone.
void TEXTURE::keepNames(const vchar *name, const vchar *library_name)
{
    if (name != nullptr)
        putName(body, TEXTURE_NAME_OFFSET, TEXTURE_NAME_BYTES, name);
    if (library_name != nullptr)
        putName(body, TEXTURE_LIB_NAME_OFFSET, TEXTURE_LIB_NAME_BYTES, library_name);
}

void TEXTURE::makeImage(int32_t slot, PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, Otype type)
{
    CALL_GUARD guard;
    RASTER_FILE *store = nullptr;
    makeBoxRaster(source, box, mgr, type, W_TEXTURE_CREATE_FROM, &store);
    // A store made so far stays in its slot, also after a failure.
    if (store != nullptr)
        setRef(slot, store);
}

void TEXTURE::duplicate(OP_RASTER_MGR *mgr, ATTENUATOR **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    if (copy_ptr == nullptr)
        return;
    // A copy made earlier in the pass stays the copy and takes this
    // texture's present names.  Its images are this texture's already: a
    // texture's images are made with it and never drawn again.
    TEXTURE *earlier = nullptr;
    if (earlierCopy<TEXTURE>(objectId, mgr, &earlier, is_new_ptr, W_TEXTURE_DUPLICATE)) {
        // The earlier copy may be this texture itself, and memcpy must not be given overlapping
        // ranges. The 132 - 4 = 128 bytes from offset 4 on are exactly the two name fields, 63 +
        // 65; the word in front stays the copy's own.
        if (earlier != this)
            std::memcpy(earlier->body + TEXTURE_NAME_OFFSET, body + TEXTURE_NAME_OFFSET,
                        size_t(TEXTURE_BODY_BYTES - TEXTURE_NAME_OFFSET));
        *copy_ptr = earlier;
        return;
    }
    // The search for an earlier copy can fail as well, and false then does not mean that a new
    // copy is wanted.
    if (errorPending())
        return;
    TEXTURE *copy = checkedNew<TEXTURE>(W_TEXTURE_DUPLICATE, TEXTURE::newArgs());
    if (copy == nullptr)
        return;
    // The second image first, as the library's copies are made.
    for (int32_t slot : {2, 1}) {
        PIX_STORE *image = viewStoreAt(slot);
        if (image == nullptr || errorPending())
            continue;
        PIX_STORE *image_copy = nullptr;
        image->duplicate(mgr, &image_copy);
        // Kept even if the duplication reported an error: once in the slot, the store is deleted
        // with the copy by the destructor.
        if (image_copy != nullptr)
            copy->setRef(slot, image_copy);
    }
    if (!errorPending())
        std::memcpy(copy->body + TEXTURE_NAME_OFFSET, body + TEXTURE_NAME_OFFSET,
                    size_t(TEXTURE_BODY_BYTES - TEXTURE_NAME_OFFSET));
    handOverCopy(objectId, copy, copy_ptr, is_new_ptr);
}

void TEXTURE::createFrom(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, vchar *name, vchar *library_name)
{
    CALL_GUARD guard;
    // The box given twice only fills the parameter: with a null second source it is not read.
    createFrom(source, box, mgr, name, nullptr, box, library_name);
}

void TEXTURE::createFrom(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, vchar *name, PIX_STORE *source2,
                         const BBOX &box2, vchar *library_name)
{
    CALL_GUARD guard;
    if (source == nullptr || name == nullptr) {
        reportInvalidInvocation(W_TEXTURE_CREATE_FROM);
        return;
    }
    if (!namesFit(name, library_name, W_TEXTURE_CREATE_FROM))
        return;
    // The slot is forgotten, not emptied: what it held may be shared.
    setRef(1, nullptr);
    makeImage(1, source, box, mgr, OTYPE_MASK);
    if (errorPending())
        return;
    if (source2 != nullptr) {
        setRef(2, nullptr);
        makeImage(2, source2, box2, mgr, OTYPE_RGBA);
        // The first image stays in slot 1 if the second fails, with the names not yet changed.
        if (errorPending())
            return;
    }
    keepNames(name, library_name);
}
