// POINT_ARRAY: a persistent array of integer points of fixed capacity with
// a fill count.
//
// It is the output buffer of the resumable loaders (rubber bands, point
// paths, knot markers): a loader empties it, appends until it is full and
// tells its caller whether everything fitted; the caller hands the same
// array back to continue.  The points live in the body (see point_slots.h
// for the layout), so the array is stored as it is.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "foundation/pers_object.h"
#include "geometry/point_slots.h"

constexpr int32_t POINT_ARRAY_TYPE = 21;
constexpr int32_t ERR_POINT_ARRAY_COUNT = -14600;   // "Member Count is < 1"
constexpr int32_t ERR_POINT_ARRAY_OVERFLOW = -14601; // more points than slots

class POINT_ARRAY : public PERS_OBJECT {
public:
    // An array of member_count slots; the body is args.bodyBytes (24) plus
    // 12 per slot.  A count below 1 reports -14600 and leaves an object that
    // must not be used; an array read from its file whose stored counts
    // disagree with its header is refused as damaged.
    POINT_ARRAY(int32_t member_count, const ImplConstr &args);
    // The arguments of a new array (no file).
    static ImplConstr newArgs() { return newPersArgs(POINT_ARRAY_TYPE, POINT_SLOTS_FIXED_BODY, 4); }

    // Appends a copy of the point (tag included) and returns its slot
    // index with ok True; a full array stores nothing, returns -1 and sets
    // ok False.
    int32_t append(const LONG_POINT &point, Boolean &ok);
    // What every loader does before it fills the array: used count and
    // counter to 0.
    void empty();

    int32_t viewUsedCount() const;
    int32_t viewMemberCount() const { return memberCount; }
    Boolean isFull() const { return viewUsedCount() >= memberCount ? TRUE : FALSE; }
    // The point in a slot, 0 to the member count - 1 (not checked).
    LONG_POINT viewPoint(int32_t index) const;
    void setPoint(int32_t index, const LONG_POINT &point);

    // The scratch point callers convert a point in before appending it,
    // and the loaders' counter.
    LONG_POINT &viewScratch() { return scratch; }
    int32_t viewCounter() const { return counter; }
    void setCounter(int32_t value) { counter = value; }

private:
    int32_t memberCount = 0;
    LONG_POINT scratch;
    int32_t counter = 0;
};
