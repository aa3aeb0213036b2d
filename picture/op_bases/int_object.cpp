#include "picture/op_bases/int_object.h"

#include <cstring>
#include <unordered_set>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"

namespace {

// Keyed by the PERS_OBJECT address, so that a reference slot's value can be
// looked up as it is.  Never destroyed: objects held by other statics may
// go after it at exit.
std::unordered_set<const PERS_OBJECT *> &liveObjects()
{
    static std::unordered_set<const PERS_OBJECT *> *live = new std::unordered_set<const PERS_OBJECT *>();
    return *live;
}

// Longest owner chain followed; a stored owner cycle is damage, not a reason
// to hang.
constexpr int MAX_OWNER_DEPTH = 1024;

} // namespace

INT_OBJECT::INT_OBJECT(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr) {
        putU32(body, INT_OBJECT_STATE_OFFSET, 0);
        setRef(1, nullptr);
    } else {
        upgradeLevel(INT_OBJECT_LEVEL_TYPE, INT_OBJECT_BODY_END, INT_OBJECT_REF_END);
    }
    if (storedBodyLength + 4 < INT_OBJECT_BODY_END || refCount < INT_OBJECT_REF_END) {
        reportError(ERR_DAMAGED_OBJECT, "A picture object is too small for its kind", "INT_OBJECT::INT_OBJECT( )");
        return;
    }
    // Whatever a file holds, the name ends inside its field.
    body[INT_OBJECT_NAME_OFFSET + INT_OBJECT_NAME_SIZE - 1] = 0;
    liveObjects().insert(static_cast<const PERS_OBJECT *>(this));
}

// The owner slots of other objects are left as they are: clearing them
// would make those objects look changed and write a lost owner to the file.
// Their viewRef1 finds the owner gone instead.
INT_OBJECT::~INT_OBJECT() { liveObjects().erase(static_cast<const PERS_OBJECT *>(this)); }

void INT_OBJECT::markBroken() { liveObjects().erase(static_cast<const PERS_OBJECT *>(this)); }

Boolean INT_OBJECT::isLive(const INT_OBJECT *object)
{
    if (object == nullptr)
        return FALSE;
    return liveObjects().count(static_cast<const PERS_OBJECT *>(object)) != 0 ? TRUE : FALSE;
}

Boolean INT_OBJECT::isValid() const { return isLive(this) && body != nullptr ? TRUE : FALSE; }

INT_OBJECT *INT_OBJECT::viewRef1() const
{
    if (!isValid())
        return nullptr;
    PERS_OBJECT *owner = viewRef(1);
    if (!isPersObjectRef(owner))
        return nullptr;
    // Only an owner that is a live picture object is followed.
    if (liveObjects().count(owner) == 0)
        return nullptr;
    return static_cast<INT_OBJECT *>(owner);
}

Boolean INT_OBJECT::isReplayed() const
{
    if (!isValid())
        return FALSE;
    return (getU32(body, INT_OBJECT_STATE_OFFSET) & INT_OBJECT_SKIP_MARK) != 0 ? TRUE : FALSE;
}

Boolean INT_OBJECT::isOwnerReplayed() const
{
    const INT_OBJECT *current = this;
    for (int depth = 0; depth < MAX_OWNER_DEPTH; ++depth) {
        if (!current->isValid())
            return FALSE;
        const INT_OBJECT *owner = current->viewRef1();
        if (owner == nullptr)
            return FALSE;
        if (owner->isReplayed())
            return TRUE;
        current = owner;
    }
    return FALSE;
}

void INT_OBJECT::viewObjectName(char *out) const
{
    getName(body, INT_OBJECT_NAME_OFFSET, INT_OBJECT_NAME_SIZE, out);
}

void INT_OBJECT::setObjectName(const char *name)
{
    CALL_GUARD guard;
    if (name == nullptr || std::strlen(name) >= size_t(INT_OBJECT_NAME_SIZE)) {
        reportError(ERR_DAMAGED_OBJECT, "The name is longer than 31 characters", "INT_OBJECT::setObjectName( char * )");
        return;
    }
    putName(body, INT_OBJECT_NAME_OFFSET, INT_OBJECT_NAME_SIZE, name);
}

uint32_t INT_OBJECT::viewStateWord() const { return getU32(body, INT_OBJECT_STATE_OFFSET); }

void INT_OBJECT::setStateWord(uint32_t state) { putU32(body, INT_OBJECT_STATE_OFFSET, state); }

void INT_OBJECT::setSkipMark(Boolean skipped)
{
    uint32_t state = viewStateWord();
    setStateWord(skipped ? (state | INT_OBJECT_SKIP_MARK) : (state & ~INT_OBJECT_SKIP_MARK));
}

void INT_OBJECT::_copyTo(INT_OBJECT *other) const
{
    std::memcpy(other->body + INT_OBJECT_NAME_OFFSET, body + INT_OBJECT_NAME_OFFSET, size_t(INT_OBJECT_NAME_SIZE));
    other->setStateWord(viewStateWord());
}
