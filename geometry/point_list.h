// POINT_LIST: a linked list of heap copies of points, which it owns.
//
// It collects points in numbers not known in advance (knot lists, outline
// points of loops, curve samples) before they are packed into an array.
// A list holds either FLOAT_POINTs or OUTLINE_POINTs; its user knows which.
// Copies carry tag 0.
#pragma once

#include "foundation/linked_list.h"
#include "geometry/float_point.h"

class POINT_LIST : public LINKED_LIST {
public:
    POINT_LIST() = default;
    ~POINT_LIST() override;

    // Insert a copy before or after the current member (LINKED_LIST says
    // where and which member becomes current), or at the end.  Out of
    // memory: code 1 and the list unchanged.
    void addBefore(FLOAT_POINT &float_point);
    void addAfter(FLOAT_POINT &float_point);
    void _addAtEnd(FLOAT_POINT &fpoint);
    void _addAtEnd(OUTLINE_POINT &outline_point);
    // Removes and frees the last member, if any; it is current first.
    void deleteLast();

    // The member at an ordinal as a point (null when out of range); the
    // member is current afterwards.
    FLOAT_POINT *viewPointAt(Ordinal ordinal);

private:
    enum class Where { BEFORE, AFTER, END };
    void insertCopy(void *copy, Where where);
};
