/*
 * Builds and tears down the root objects of the element libraries. The shared base constructor
 * takes one of two paths: without a file it makes an empty list and puts it in slot 1, and with a
 * file it brings the stored layout up to date. The concrete roots differ in type number, slot
 * count and list class, which they pass up through the template in the header. The pattern root
 * adds a raster file in slot 2 and has to undo the list if that step fails.
 */
#include "picture/libraries/library_roots.h"

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "pixels/raster_file.h"

namespace {

// Each number here must equal the first template argument of the root class beside it, since new
// roots take their type from that argument and stored ones are rebuilt through this registration.
PERS_TYPE_REGISTRAR brushRegistrar(74, buildPersObject<BRUSH_LIBRARY_ROOT>);
PERS_TYPE_REGISTRAR patternRegistrar(131, buildPersObject<PATTERN_LIBRARY_ROOT>);
PERS_TYPE_REGISTRAR textureRegistrar(185, buildPersObject<TEXTURE_LIB_ROOT>);
PERS_TYPE_REGISTRAR mediaRegistrar(189, buildPersObject<MEDIA_LIB_ROOT>);
PERS_TYPE_REGISTRAR imageClipRegistrar(230, buildPersObject<IMAGE_CLIP_LIB_ROOT>);
PERS_TYPE_REGISTRAR colorRegistrar(66, buildPersObject<COLOR_LIBRARY_ROOT>);
PERS_TYPE_REGISTRAR lensRegistrar(65, buildPersObject<LENS_LIBRARY_ROOT>);
PERS_TYPE_REGISTRAR lensRefRegistrar(95, buildPersObject<LENS_REF_LIB>);
PERS_TYPE_REGISTRAR templateRegistrar(75, buildPersObject<TEMPLATE_LIBRARY_ROOT>);

} // namespace

// The list maker comes in as a function pointer because a virtual call from a base constructor
// would not reach the derived class.
LIBRARY_ROOT::LIBRARY_ROOT(const ImplConstr &args, int32_t ref_slots, LIST_MAKER make_list, const char *where)
    : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (file == nullptr) {
        PERS_LINKED_LIST *list = make_list();
        if (list == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        // The list object exists but its construction failed, so it is deleted before slot 1 ever
        // names it.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete list;
            return;
        }
        setRef(1, list);
        return;
    }
    upgradeLevel(type, 4, ref_slots);
}

PERS_LINKED_LIST *LIBRARY_ROOT::viewElementList() const
{
    // Slots count from 1, so refCount is tested before the slot is read. An object of another
    // class comes back as null through the cast.
    PERS_OBJECT *list = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(list) ? dynamic_cast<PERS_LINKED_LIST *>(list) : nullptr;
}

LIBRARY_ROOT::~LIBRARY_ROOT()
{
    CALL_GUARD guard;
    // A root whose references were cleared gives null here and deletes nothing.
    PERS_LINKED_LIST *list = viewElementList();
    if (list == nullptr)
        return;
    deleteOwnedList(list, this);
    setRef(1, nullptr);
}

BRUSH_LIBRARY_ROOT::BRUSH_LIBRARY_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "BRUSH_LIBRARY_ROOT::BRUSH_LIBRARY_ROOT( )") {}

PATTERN_LIBRARY_ROOT::PATTERN_LIBRARY_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "PATTERN_LIBRARY_ROOT::PATTERN_LIBRARY_ROOT( )")
{
    CALL_GUARD guard;
    // A failed base leaves nothing to add to, and a root read from a file has its slot 2 from that
    // file.
    if (errorPending() || file != nullptr)
        return;
    RASTER_FILE *raster = new (std::nothrow) RASTER_FILE(RASTER_FILE::newArgs());
    if (raster == nullptr)
        reportOutOfMemory("PATTERN_LIBRARY_ROOT::PATTERN_LIBRARY_ROOT( )");
    if (errorPending()) {
        // A root that cannot be made whole holds nothing.
        NESTED_LEVEL cleanup;
        delete raster;
        // The list is still empty, so deleting it alone is enough. Slot 1 is then cleared because
        // the destructor will still run on this root and would otherwise delete the list again.
        delete viewElementList();
        setRef(1, nullptr);
        return;
    }
    setRef(2, raster);
}

PATTERN_LIBRARY_ROOT::~PATTERN_LIBRARY_ROOT()
{
    // This body runs before the base destructor, so the raster file goes first and the element
    // list after it.
    CALL_GUARD guard;
    RASTER_FILE *raster = viewRasterFile();
    if (raster == nullptr)
        return;
    NESTED_LEVEL cleanup;
    raster->freeStorage();
    delete raster;
    setRef(2, nullptr);
}

RASTER_FILE *PATTERN_LIBRARY_ROOT::viewRasterFile() const
{
    PERS_OBJECT *raster = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(raster) ? dynamic_cast<RASTER_FILE *>(raster) : nullptr;
}

// This root and those below add no steps of their own to the shared constructor; they supply the
// text that names them in an out-of-memory report.
TEXTURE_LIB_ROOT::TEXTURE_LIB_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "TEXTURE_LIB_ROOT::TEXTURE_LIB_ROOT( )") {}

MEDIA_LIB_ROOT::MEDIA_LIB_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "MEDIA_LIB_ROOT::MEDIA_LIB_ROOT( )") {}

IMAGE_CLIP_LIB_ROOT::IMAGE_CLIP_LIB_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "IMAGE_CLIP_LIB_ROOT::IMAGE_CLIP_LIB_ROOT( )") {}

COLOR_LIBRARY_ROOT::COLOR_LIBRARY_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "COLOR_LIBRARY_ROOT::COLOR_LIBRARY_ROOT( )") {}

LENS_LIBRARY_ROOT::LENS_LIBRARY_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "LENS_LIBRARY_ROOT::LENS_LIBRARY_ROOT( )") {}

// Uses the same list class as the lens library root, so the type number, 95 against 65, is what
// tells the two apart in a file.
LENS_REF_LIB::LENS_REF_LIB(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "LENS_REF_LIB::LENS_REF_LIB( ImplConstr )") {}

TEMPLATE_LIBRARY_ROOT::TEMPLATE_LIBRARY_ROOT(const ImplConstr &args)
    : LIBRARY_ROOT_OF(args, "TEMPLATE_LIBRARY_ROOT::TEMPLATE_LIBRARY_ROOT( )") {}
