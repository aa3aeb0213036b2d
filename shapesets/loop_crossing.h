// LOOP_CROSSING: one place where an element of one loop crosses an element
// of another, with the parameter on each; LOOP_CROSSING_LIST owns a
// collection of them (LOOP::findHalfLoopList fills one).  The elements are
// not owned: a record is only good while both loops are.
#pragma once

#include "shapesets/member_list.h"
#include "shapesets/shape_elmt.h"

class LOOP_CROSSING {
public:
    SHAPE_ELMT *elmt_ptr = nullptr;
    PARAMETER para_value = 0.0f;
    SHAPE_ELMT *other_elmt_ptr = nullptr;
    PARAMETER other_para_value = 0.0f;

    LOOP_CROSSING(SHAPE_ELMT *const *elmt, const PARAMETER *para, SHAPE_ELMT *const *other_elmt,
                  const PARAMETER *other_para)
        : elmt_ptr(*elmt), para_value(*para), other_elmt_ptr(*other_elmt), other_para_value(*other_para)
    {
    }
};

class LOOP_CROSSING_LIST : public MEMBER_LIST<LOOP_CROSSING> {
public:
    LOOP_CROSSING_LIST() = default;
    ~LOOP_CROSSING_LIST() override
    {
        forEach([](LOOP_CROSSING *c) { delete c; });
        removeAll();
    }
    // Takes the record over and clears the caller's pointer; the pointer
    // stays set when the append fails.
    void _addAtEnd(LOOP_CROSSING **crossing_ptr_ptr)
    {
        CALL_GUARD guard;
        if (crossing_ptr_ptr == nullptr || *crossing_ptr_ptr == nullptr)
            return;
        LINKED_LIST::addAtEnd(*crossing_ptr_ptr);
        if (!errorPending())
            *crossing_ptr_ptr = nullptr;
    }
};
