// The object factory of the persistent object file: builds the object of a
// stored type through the loading constructor its class registered.
#include <string>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"

namespace {

constexpr int32_t ERR_TYPE_NOT_KNOWN = -5200;

// The where text of the dispatch function that handles a type range.
const char *factoryWhere(int32_t type)
{
    if (type >= 1 && type <= 40)
        return "PERS_OBJECT_FILE::constructPersObject(  )";
    if (type >= 41 && type <= 85)
        return "PERS_OBJECT_FILE::_constructPersObject1(  )";
    if (type >= 86 && type <= 128)
        return "PERS_OBJECT_FILE::_constructPersObject2(  )";
    return "PERS_OBJECT_FILE::_constructPersObject3(  )";
}

} // namespace

void PERS_OBJECT_FILE::constructPersObject(int32_t type, PERS_OBJECT **object_ptr, int32_t object_id,
                                           int32_t reserved_size, int16_t tag)
{
    CALL_GUARD guard;
    const PERS_TYPE_INFO *info = viewPersTypeInfo(type);
    if (info != nullptr && info->kind == PERS_NULL_TYPE) {
        *object_ptr = nullptr;
        return;
    }
    if (info == nullptr || info->kind != PERS_OBJECT_TYPE) {
        reportError(ERR_TYPE_NOT_KNOWN, "Object type not known", "PERS_OBJECT_FILE::_constructPersObject3(  )");
        return;
    }
    PERS_BUILDER builder = viewPersBuilder(type);
    if (builder == nullptr) {
        // A class of a subsystem this program was built without.
        std::string message = "Object type not known: " + std::to_string(type) + " " + info->name +
                              " has no class in this program";
        reportError(ERR_TYPE_NOT_KNOWN, message.c_str(), factoryWhere(type));
        return;
    }

    ImplConstr args;
    args.file = this;
    args.objectId = object_id;
    args.type = type;
    args.bodyBytes = info->bodyBytes;
    args.refBytes = 4 * (int32_t(info->refSlots) + 1);
    args.reservedSize = info->buildArgs != PERS_FIXED_ARGS ? reserved_size : -1;
    args.tag = info->buildArgs == PERS_STORED_TAG_AND_RESERVED ? tag : int16_t(-1);

    // Objects loaded from here on are this object's load: it reaches them,
    // and they may refer back to it.
    const size_t loadedBefore = loaded.size();
    PERS_OBJECT *object = builder(args);
    if (object == nullptr) {
        reportOutOfMemory(factoryWhere(type));
        return;
    }
    if (errorPending()) {
        // The half-made object and what its load made leave the file
        // without their entities, so that no loaded object is left naming
        // one of them.
        NESTED_LEVEL cleanup;
        removeLoaded(object);
        object->detachForUnload();
        delete object;
        dropLoadedAfter(loadedBefore);
        return;
    }
    if (type == 255) {
        // A loaded raster data record learns where its reserved area lies,
        // as a newly made one does.
        int32_t address, size, extra, reserved;
        int16_t stored_tag;
        viewEntityShape(object_id, &address, &size, &extra, &reserved, &stored_tag);
        if (errorPending())
            return;
        object->noteLocation(address);
    }
    *object_ptr = object;
}
