// Intersection points.  Where two shape elements meet, one X_POINT is kept
// on each of them; the two name each other as partners.  Each element owns
// the list of points lying on it; a loop's crossing with a line hands out a
// list of its own.
//
// Deleting a point never touches its partner: whoever deletes points
// deletes partners together (the element's removal of touching pairs) or
// clears both operands' lists at once.
#pragma once

#include "shapesets/d2_vector.h"
#include "shapesets/member_list.h"

class SHAPE_ELMT;
class X_POINT_LIST;

class X_POINT {
public:
    Boolean is_visited = FALSE;
    // On a line element: the point where a stretch shared with the other
    // element begins (the smaller parameter of the two overlap points).
    Boolean parallel_start_pt = FALSE;
    FLOAT_POINT coordinate;
    // Direction of the owner element at the point, in its running direction.
    D2_VECTOR tangent;
    PARAMETER para_value = -1.0f;
    SHAPE_ELMT *owner_elmt_ptr = nullptr;
    X_POINT_LIST *xpt_list_ptr = nullptr;
    X_POINT *partner_xpt_ptr = nullptr;

    X_POINT() = default;
    X_POINT(FLOAT_POINT coordinate, D2_VECTOR tangent, PARAMETER para_value, const SHAPE_ELMT *owner_elmt_ptr,
            const X_POINT_LIST *xpt_list_ptr, Boolean parallel_start_pt);

    // Clears the owner, list and partner links (before the point is given
    // up).
    void clearLinks();
    // clearLinks, after clearing the partner's link back to this point, so
    // that deleting a point leaves no partner naming it.
    void detach();
};

// An owning list of X_POINTs, in the order appended until the owner element
// sorts it.
class X_POINT_LIST : public MEMBER_LIST<X_POINT> {
public:
    X_POINT_LIST() = default;
    ~X_POINT_LIST() override;

    // Appends a copy of every field (the coordinate's tag cleared; links
    // copied as they are).
    void _addAtEnd(X_POINT &a_xpt);
    void _addAtEnd(const FLOAT_POINT coordinate, const D2_VECTOR tangent, const PARAMETER para_value,
                   const SHAPE_ELMT *owner_elmt_ptr, const X_POINT_LIST *xpt_list_ptr,
                   const Boolean parallel_start_pt);
    void addAtEnd(FLOAT_POINT coordinate, D2_VECTOR tangent, PARAMETER para_value, const SHAPE_ELMT *owner_elmt_ptr,
                  const X_POINT_LIST *xpt_list_ptr, Boolean parallel_start_pt)
    {
        _addAtEnd(coordinate, tangent, para_value, owner_elmt_ptr, xpt_list_ptr, parallel_start_pt);
    }
    // Deletes every point (links cleared first); the list stays usable.
    void deleteAll();
};
