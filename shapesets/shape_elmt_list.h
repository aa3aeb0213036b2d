// The elements of one closed outline, in order: each element's end is the
// next one's start and the last one's end is the first one's start.  The
// list owns its elements.  Besides building and emptying it offers the
// operations that look at neighbours: adjacency, closed scaling, merging of
// short elements, turning runs of flattened curve pieces back into Bezier
// elements, the knot traversal for path export and the exclusive-or of two
// lists.
#pragma once

#include <cstdint>
#include <vector>

#include "shapesets/member_list.h"
#include "shapesets/shape_elmt.h"

// A knot of an outline for path export.
struct KNOT {
    FLOAT_POINT in_handle;
    FLOAT_POINT anchor;
    FLOAT_POINT out_handle;
};

class SHAPE_ELMT_LIST : public MEMBER_LIST<SHAPE_ELMT> {
public:
    SHAPE_ELMT_LIST() = default;
    ~SHAPE_ELMT_LIST() override;

    // Appends a copy.
    void _addAtEnd(SHAPE_ELMT &shape_elmt);
    // Takes the element over and clears the caller's pointer.
    void _addAtEnd(SHAPE_ELMT **shape_elmt_ptr_ptr);
    void _addAtEnd(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
    void _addAtEnd(const uint16_t elmt_type, const PARAMETER start_para, const PARAMETER end_para,
                   const CONTROL_PT *bezcur_cntrl_pt_ptr, const short segment_flag);
    // After the current position, by the LINKED_LIST rules.
    void addAfter(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
    void addAfter(const uint16_t elmt_type, const PARAMETER start_para, const PARAMETER end_para,
                  const CONTROL_PT *bezcur_cntrl_pt_ptr, const short segment_flag);
    // Deletes every element.
    void removeAll();
    // Unlinks one element and deletes it.
    void deleteElmt(SHAPE_ELMT *elmt);

    // 1 when a and b are the same element, neighbours, or the first and the
    // last.
    void areAdjacent(const SHAPE_ELMT *a, const SHAPE_ELMT *b, Boolean *adjacent) const;
    void clearXPoints();
    // Each element's box, in order: two elements whose boxes are apart
    // cannot meet, which spares the intersection test.
    std::vector<FLOAT_BBOX> elementBoxes() const;
    void releaseCaches();
    void viewStartPoint(FLOAT_POINT *out) const;
    // Multiplies the outline by k; every end is set to the next element's
    // new start, so no gap opens between neighbours.
    void scaleBy(float k);
    // Removes elements whose chord is not longer than min_length, extending
    // the element before each (around the ring) to its end; lists of more
    // than 3 elements only, and never below 3.
    void mergeShortElmts(float min_length);
    void converToBezier(SHAPE_ELMT_LIST **new_shape_elmt_list_ptr);
    // The knot of the next element of a traversal shared by all lists.
    void viewNextKnot(KNOT *knot, Boolean *is_last);
    // Exclusive-or: elements of this list without an identical one in
    // other are copied, other's identical ones are deleted, the rest of
    // other is moved behind.  Other is left empty; a result of 2 elements
    // or fewer is none.
    void XOR(SHAPE_ELMT_LIST *elmt_list_ptr, SHAPE_ELMT_LIST **new_elmt_list_ptr);

private:
    // Makes an element from the arguments and links it in (at the end or
    // after the position); the element is deleted when linking fails.
    template <class... ARGS>
    void makeAndLink(const char *where, bool after_position, const ARGS &...args);
};
