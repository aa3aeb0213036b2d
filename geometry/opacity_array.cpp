/*
 * Gathers 16-bit values in a linked list and packs them into a persistent array whose body holds a
 * used count, a capacity and then the values. The list owns separately allocated numbers, while
 * the array holds its own copies. Each array constructor sizes the body through valueArgs before
 * the base class is built, and setUp then writes the capacity or checks the stored one. Access by
 * index is unchecked, so callers must stay from 0 to below the capacity.
 */
#include "geometry/opacity_array.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point.h"

namespace {

const char W_ADD[] = "OPACITY_LIST::_addAtEnd( FLOAT_POINT& fpoint )";
const char W_CONSTRUCT[] = "OPACITY_ARRAY::OPACITY_ARRAY( long count, ImplConstr )";

constexpr size_t USED_OFFSET = 4;
constexpr size_t CAPACITY_OFFSET = 8;
constexpr size_t FIRST_VALUE = 12;
constexpr int32_t VALUE_BYTES = 2;

bool isValueCount(int32_t count)
{
    // Dividing the available room, instead of multiplying the count, keeps a huge count from
    // overflowing the test.
    return count >= 0 && count <= (MAX_PERS_BODY_BYTES - OPACITY_ARRAY_FIXED_BODY) / VALUE_BYTES;
}

// The body grows by the values; the reserved size carries the count and
// the tag the value size, as the factory hands them back on loading.
ImplConstr valueArgs(int32_t count, const ImplConstr &args)
{
    ImplConstr out = args;
    out.reservedSize = count;
    out.tag = int16_t(VALUE_BYTES);
    // A count of 5 adds 10 bytes. A bad count leaves the size alone, so the base can still be
    // built and setUp can report the error.
    if (isValueCount(count))
        out.bodyBytes = args.bodyBytes + VALUE_BYTES * count;
    return out;
}

// Index 3 lies at 12 + 2 * 3 = 18.
size_t valueOffset(int32_t index) { return FIRST_VALUE + size_t(VALUE_BYTES) * size_t(index); }

PERS_OBJECT *buildOpacityArray(const ImplConstr &args)
{
    return new (std::nothrow) OPACITY_ARRAY(args.reservedSize, args);
}

PERS_TYPE_REGISTRAR opacityArrayRegistrar(OPACITY_ARRAY_TYPE, buildOpacityArray);

int32_t listCount(OPACITY_LIST *list) { return list == nullptr ? 0 : int32_t(list->viewCount()); }
int32_t arrayCount(OPACITY_ARRAY *other) { return other == nullptr ? 0 : other->viewCapacity(); }

} // namespace

// ---------------------------------------------------------------------------
// The list

OPACITY_LIST::~OPACITY_LIST()
{
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // The numbers are freed while the members can still be walked; removeAll then clears out the
    // pointers left behind.
    for (viewFirst(&member, &found); found; viewNext(&member, &found))
        delete static_cast<int16_t *>(member);
    removeAll();
}

void OPACITY_LIST::_addAtEnd(FLOAT_POINT &fpoint)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // Only the point's tag is kept; its coordinates are not stored.
    int16_t *value = new (std::nothrow) int16_t(fpoint.tag);
    if (value == nullptr) {
        reportOutOfMemory(W_ADD);
        return;
    }
    addAtEnd(value);
    // When the list did not take the number, nobody else owns it, so it is freed here.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete value;
    }
}

int16_t *OPACITY_LIST::viewValueAt(Ordinal ordinal)
{
    // Also covers an empty list, where every ordinal is out of range.
    if (ordinal >= viewCount())
        return nullptr;
    LL_Member member = nullptr;
    viewAt(ordinal, &member);
    return static_cast<int16_t *>(member);
}

// ---------------------------------------------------------------------------
// The array

void OPACITY_ARRAY::setUp(int32_t count)
{
    if (errorPending())
        return;
    // Tells loading from creating: the same bad count means a damaged record in the first case and
    // a wrong call in the second.
    const bool stored = file != nullptr && objectId >= 0;
    if (!isValueCount(count)) {
        reportError(stored ? ERR_DAMAGED_OBJECT : ERR_INVALID_INVOCATION,
                    stored ? "The stored opacity array is damaged" : MSG_INVALID_INVOCATION, W_CONSTRUCT);
        return;
    }
    capacity = count;
    if (!stored) {
        putInt32(body, CAPACITY_OFFSET, count);
        return;
    }
    upgradeLevel(OPACITY_ARRAY_TYPE, OPACITY_ARRAY_FIXED_BODY, 0);
    if (errorPending())
        return;
    // A record whose capacity is not the count it was written with would
    // let reads run past its values.
    const int32_t used = getInt32(body, USED_OFFSET);
    if (getInt32(body, CAPACITY_OFFSET) != count || used < 0 || used > count)
        reportError(ERR_DAMAGED_OBJECT, "The stored opacity array is damaged", W_CONSTRUCT);
}

OPACITY_ARRAY::OPACITY_ARRAY(int32_t count, const ImplConstr &args) : PERS_OBJECT(valueArgs(count, args))
{
    CALL_GUARD guard;
    setUp(count);
}

OPACITY_ARRAY::OPACITY_ARRAY(OPACITY_LIST *list, const ImplConstr &args)
    : PERS_OBJECT(valueArgs(listCount(list), args))
{
    CALL_GUARD guard;
    setUp(listCount(list));
    if (errorPending() || list == nullptr)
        return;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    int32_t i = 0;
    // The capacity test keeps the writes inside the body even if the walk yields more members than
    // were counted.
    for (list->viewFirst(&member, &found); found && i < capacity; list->viewNext(&member, &found))
        setValue(*static_cast<int16_t *>(member), i++);
}

OPACITY_ARRAY::OPACITY_ARRAY(OPACITY_ARRAY *other, const ImplConstr &args)
    : PERS_OBJECT(valueArgs(arrayCount(other), args))
{
    CALL_GUARD guard;
    setUp(arrayCount(other));
    if (errorPending() || other == nullptr || capacity == 0)
        return;
    // The whole capacity is copied, whatever the used count says; the block fits because this
    // capacity was taken from the other array.
    std::memcpy(body + FIRST_VALUE, other->body + FIRST_VALUE, size_t(VALUE_BYTES) * size_t(capacity));
}

OPACITY_ARRAY::~OPACITY_ARRAY() = default;

void OPACITY_ARRAY::viewValue(int16_t &value, int32_t index) const { value = getInt16(body, valueOffset(index)); }

void OPACITY_ARRAY::setValue(int16_t value, int32_t index) { putInt16(body, valueOffset(index), value); }

void OPACITY_ARRAY::viewValueAddress(int16_t **address, int32_t index)
{
    *address = reinterpret_cast<int16_t *>(body + valueOffset(index));
}

void OPACITY_ARRAY::appendValue(int16_t value, Boolean &appended)
{
    const int32_t used = viewUsedCount();
    // A full array refuses the value and stays unchanged. A negative count is refused too, as it
    // would place the write before the first value.
    if (used < 0 || used >= capacity) {
        appended = FALSE;
        return;
    }
    setValue(value, used);
    putInt32(body, USED_OFFSET, used + 1);
    appended = TRUE;
}

// Resets only the count; the old values stay in the body until they are overwritten.
void OPACITY_ARRAY::empty() { putInt32(body, USED_OFFSET, 0); }

int32_t OPACITY_ARRAY::viewUsedCount() const { return getInt32(body, USED_OFFSET); }
