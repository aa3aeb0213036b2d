// The two transform operations the session keeps for moving things that
// are not graphics: MASK_MOVE_OP moves a lens's mask, the lens-source move
// operation moves the area a lens draws from.  Both are stored operations
// over a shape list (their one reference) with a 16-byte transform record
// after the operation base (body bytes 44 to 59).
//
// Only their stored form and identity are kept here.  A record written
// with a shorter body reads with zeros; a reference to anything but a shape
// list is refused as damage when the shape list is asked for.
#pragma once

#include <cstdint>

#include "picture/op_bases/bred_op.h"

constexpr int32_t LENS_SOURCE_MOVE_OP_TYPE = 318;
constexpr int32_t MASK_MOVE_OP_TYPE = 319;
constexpr int32_t SESSION_MOVE_OP_BODY_BYTES = 60;
constexpr int32_t SESSION_MOVE_OP_REF_BYTES = 8;

class SHAPE_LIST;

class SESSION_MOVE_OP : public BRED_OP {
public:
    explicit SESSION_MOVE_OP(const ImplConstr &args) : BRED_OP(args) {}

    // The shape list moved, null for none; a reference of another kind is
    // damage (-4304) and answers null.
    void viewShapeList(SHAPE_LIST **list_ptr) const;
    void setShapeList(SHAPE_LIST *list);

protected:
    static ImplConstr newArgs(int32_t type)
    {
        return newPersArgs(type, SESSION_MOVE_OP_BODY_BYTES, SESSION_MOVE_OP_REF_BYTES);
    }
};

class MASK_MOVE_OP : public SESSION_MOVE_OP {
public:
    MASK_MOVE_OP() : SESSION_MOVE_OP(newArgs(MASK_MOVE_OP_TYPE)) {}
    explicit MASK_MOVE_OP(const ImplConstr &args) : SESSION_MOVE_OP(args) {}
};

class LENS_SOURCE_MOVE_OP : public SESSION_MOVE_OP {
public:
    LENS_SOURCE_MOVE_OP() : SESSION_MOVE_OP(newArgs(LENS_SOURCE_MOVE_OP_TYPE)) {}
    explicit LENS_SOURCE_MOVE_OP(const ImplConstr &args) : SESSION_MOVE_OP(args) {}
};
