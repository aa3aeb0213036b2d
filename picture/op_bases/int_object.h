// The base of every object a picture records that the user can select, skip
// or replay: the editing operations, the graphics and the lens masks.
//
// Stored body part (buffer offsets, the reserved word at 0 belongs to
// PERS_OBJECT):
//   4   32 bytes  name, NUL-terminated, at most 31 characters
//   36  uint32    state word; bit value 2 is the skip mark, the other bits
//                 are kept as they are
// The part ends at byte 40.  Reference slot 1 is the owner: the graphic
// that recorded an operation, the op layer that holds a graphic.
//
// Liveness is tracked explicitly: every object that finished its
// construction is entered in a process-wide set and leaves it when it is
// torn down.  isValid and the owner walks consult that set before they touch
// an object, so a stale owner pointer is recognised without being read.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/types.h"

constexpr int32_t INT_OBJECT_LEVEL_TYPE = 279;   // layout key 278
constexpr int32_t INT_OBJECT_BODY_END = 40;
constexpr int32_t INT_OBJECT_REF_END = 1;
constexpr int32_t INT_OBJECT_NAME_OFFSET = 4;
constexpr int32_t INT_OBJECT_NAME_SIZE = 32;
constexpr int32_t INT_OBJECT_STATE_OFFSET = 36;
constexpr uint32_t INT_OBJECT_SKIP_MARK = 2;

class INT_OBJECT : public PERS_OBJECT {
public:
    explicit INT_OBJECT(const ImplConstr &args);
    ~INT_OBJECT() override;

    // Whether `object` is a live, fully built object; never reads a
    // destroyed one.
    static Boolean isLive(const INT_OBJECT *object);
    Boolean isValid() const;
    // The owner (slot 1) when this object and its owner are live, else null.
    INT_OBJECT *viewRef1() const;
    void setRef1(INT_OBJECT *owner) { setRef(1, owner); }
    // Valid, bodied and carrying the skip mark.
    Boolean isReplayed() const;
    // Some object up the owner chain answers isReplayed.
    Boolean isOwnerReplayed() const;

    void viewObjectName(char *out) const;
    // Names longer than 31 characters are refused with -4304 and leave the
    // stored name as it was.
    void setObjectName(const char *name);
    uint32_t viewStateWord() const;
    void setStateWord(uint32_t state);
    void setSkipMark(Boolean skipped);

    int16_t viewSelectionMark() const { return selectionMark; }
    void setSelectionMark(int16_t mark) { selectionMark = mark; }

    // The handle of the object's item in the application's operation list
    // (null when it has none).  Opaque here, kept in memory only: never
    // stored, never copied to a duplicate, so a copy starts without an item.
    void *viewListItem() const { return listItem; }
    void setListItem(void *item) { listItem = item; }

    // Copies the name (through its terminator) and the state word.
    void _copyTo(INT_OBJECT *other) const;

    virtual Boolean isLens() const { return FALSE; }
    virtual Boolean isGraphic() const { return FALSE; }
    virtual Boolean isOpLayer() const { return FALSE; }
    virtual Boolean isOp() const { return FALSE; }
    virtual Boolean isRtop() const { return FALSE; }
    virtual Boolean isGroup() const { return FALSE; }

protected:
    // Subclass constructors that fail call this, so that the object is
    // never taken for a live one.
    void markBroken();

private:
    int16_t selectionMark = 0;
    void *listItem = nullptr;
};
