// The persistent list of shapes (a template library's contents, among
// others).
#pragma once

#include "foundation/pers_linked_list.h"

constexpr int32_t SHAPE_LIST_TYPE = 77;

class SHAPE_LIST : public TYPED_PERS_LIST<PERS_OBJECT, SHAPE_LIST_TYPE> {
public:
    explicit SHAPE_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};
