/*
 * Fills in intersection points, cuts the links between them, and keeps heap-made points in an
 * owning list. Both appends make a new point and hand it to the list; when allocation fails they
 * report it and leave the list as it was. Emptying the list detaches each point before it is
 * freed, and the destructor empties it the same way.
 */
#include "shapesets/x_point.h"

#include <new>

#include "foundation/error_slots.h"

X_POINT::X_POINT(FLOAT_POINT coordinate, D2_VECTOR tangent, PARAMETER para_value, const SHAPE_ELMT *owner_elmt_ptr,
                 const X_POINT_LIST *xpt_list_ptr, Boolean parallel_start_pt)
    : parallel_start_pt(parallel_start_pt), para_value(para_value),
      owner_elmt_ptr(const_cast<SHAPE_ELMT *>(owner_elmt_ptr)), xpt_list_ptr(const_cast<X_POINT_LIST *>(xpt_list_ptr))
{
    this->coordinate = coordinate;
    this->tangent = tangent;
}

void X_POINT::clearLinks()
{
    owner_elmt_ptr = nullptr;
    xpt_list_ptr = nullptr;
    partner_xpt_ptr = nullptr;
}

void X_POINT::detach()
{
    // A copied point carries its original's partner link, yet that partner still names the
    // original. Without the second test, detaching the copy would cut the original's pair.
    if (partner_xpt_ptr && partner_xpt_ptr->partner_xpt_ptr == this)
        partner_xpt_ptr->partner_xpt_ptr = nullptr;
    clearLinks();
}

X_POINT_LIST::~X_POINT_LIST() { deleteAll(); }

void X_POINT_LIST::_addAtEnd(X_POINT &a_xpt)
{
    CALL_GUARD guard;
    X_POINT *made = new (std::nothrow) X_POINT(a_xpt);
    if (made == nullptr) {
        reportOutOfMemory("X_POINT_LIST::_addAtEnd( X_POINT& a_xpt )");
        return;
    }
    made->coordinate.tag = 0;
    linkOwned(made);
}

void X_POINT_LIST::_addAtEnd(const FLOAT_POINT coordinate, const D2_VECTOR tangent, const PARAMETER para_value,
                             const SHAPE_ELMT *owner_elmt_ptr, const X_POINT_LIST *xpt_list_ptr,
                             const Boolean parallel_start_pt)
{
    CALL_GUARD guard;
    X_POINT *made =
        new (std::nothrow) X_POINT(coordinate, tangent, para_value, owner_elmt_ptr, xpt_list_ptr, parallel_start_pt);
    if (made == nullptr) {
        reportOutOfMemory("X_POINT_LIST::_addAtEnd (const FLOAT_POINT coordinate, const D2_VECTOR tangent, \t"
                          "               const PARAMETER para_value,                        const SHAPE_ELMT "
                          "*owner_elmt_ptr, const X_POINT_LIST *xpt_list_ptr,                        const Boolean "
                          "parallel_start_pt)");
        return;
    }
    linkOwned(made);
}

void X_POINT_LIST::deleteAll()
{
    CALL_GUARD guard;
    forEach([](X_POINT *point) {
        // With partners in the same list, detaching the first clears the second's link, so the
        // second's own detach does not read freed memory.
        point->detach();
        delete point;
    });
    removeAll();
}
