// The table of persistent type ids, 1 to 326, and the registry of the
// classes the object factory builds.
//
// Every stored class has a type id, written as the entity type of its
// objects and naming its entry in the layout table.  The table below gives,
// for each id, what it is and the body bytes and reference slots of its
// current layout (the sizes the factory passes to the class's loading
// constructor, and the layout table's built-in defaults).
//
// Classes register their loading constructor next to their own code with a
// static PERS_TYPE_REGISTRAR; the registry lives in a function-local
// static, so the order of static construction across files does not matter.
#pragma once

#include <cstdint>
#include <new>

#include "foundation/pers_object.h"

constexpr int32_t PERS_TYPE_COUNT = 326;

enum PERS_TYPE_KIND : uint8_t {
    PERS_NO_CLASS = 0,    // an id without a class
    PERS_OBJECT_TYPE = 1, // a class the factory builds
    PERS_LEVEL_TYPE = 2,  // a layout-table entry of a base class
    PERS_NULL_TYPE = 3,   // accepted and answered with no object
};

// Which stored creation parameters the factory hands to the class.
enum PERS_BUILD_ARGS : uint8_t {
    PERS_FIXED_ARGS = 0,              // reserved size and tag -1
    PERS_STORED_RESERVED = 1,         // the stored reserved size
    PERS_STORED_TAG_AND_RESERVED = 2, // the stored tag and reserved size
};

struct PERS_TYPE_INFO {
    const char *name;
    int16_t bodyBytes;
    uint8_t refSlots;
    uint8_t kind;
    uint8_t buildArgs;
};

// The entry of a type id; null outside 1 to 326.
const PERS_TYPE_INFO *viewPersTypeInfo(int32_t type);

// A class's loading constructor behind a plain function: makes the object
// with the global allocator and returns it, null when out of memory.  The
// arguments carry the stored reserved size and tag for the classes built
// with them, -1 and -1 otherwise.
typedef PERS_OBJECT *(*PERS_BUILDER)(const ImplConstr &args);

// Registers the builder of an object type; FALSE (and nothing changes) for
// an id that is not an object type or that already has a builder.
Boolean registerPersType(int32_t type, PERS_BUILDER builder);
// The builder of a type, null when none is registered.
PERS_BUILDER viewPersBuilder(int32_t type);

// The builder of a class whose loading constructor takes only the
// persistent arguments.
template <class T>
PERS_OBJECT *buildPersObject(const ImplConstr &args)
{
    return new (std::nothrow) T(args);
}

class PERS_TYPE_REGISTRAR {
public:
    PERS_TYPE_REGISTRAR(int32_t type, PERS_BUILDER builder);
};
