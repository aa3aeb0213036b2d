/*
 * Registers one maker for each of three fill prototypes; each maker builds a new object when
 * called and returns null when memory runs out.
 */
#include "paint/spread_fill_rows.h"

#include <new>

#include "editor/op_prototypes.h"
#include "paint/bucket_op.h"
#include "paint/color_spread_op.h"
#include "paint/opacity_spread_op.h"

void installSpreadFillRows()
{
    OP_PROTOTYPES::setMaker(PROTO_COLOR_SPREAD, [] {
        return static_cast<PERS_OBJECT *>(new (std::nothrow) COLOR_SPREAD_OP(COLOR_SPREAD_OP::newArgs()));
    });
    OP_PROTOTYPES::setMaker(PROTO_OPACITY_SPREAD, [] {
        auto *op = new (std::nothrow) OPACITY_SPREAD_OP();
        // Tested first because the non-throwing new may give null, which is then returned
        // unchanged.
        if (op != nullptr) op->setOpacities(1.0f, 0.0f);
        return static_cast<PERS_OBJECT *>(op);
    });
    OP_PROTOTYPES::setMaker(PROTO_BUCKET, [] {
        return static_cast<PERS_OBJECT *>(new (std::nothrow) BUCKET_OP(BUCKET_OP::newArgs()));
    });
}
