/*
 * Provides angle arithmetic and the start-up registration of the transform tools.
 * installTransformToolRows ties each prototype row to a maker that builds a default object of its
 * class, and installs the adapter that passes lens-source calls on to the operation.
 */
#include "transforms/transform_tools.h"

#include <cmath>

#include "editor/op_prototypes.h"
#include "editor/session_move_ops.h"
#include "transforms/lens_transform_effect_op.h"
#include "transforms/move_op.h"
#include "transforms/perspective_op.h"
#include "transforms/rotate_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"

namespace {

// The lens-source move's target is a lens transform effect operation.
class TRANSFORM_SOURCE_TARGET : public LENS_SOURCE_TARGET_HOST {
public:
    GEOM_COMP *viewSrcShape(BRED_OP *target) override
    {
        // A target of another class yields null here and is ignored in sourceMovedBy.
        auto *op = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(target);
        return op != nullptr ? op->viewSrcShape(FALSE) : nullptr;
    }
    void sourceMovedBy(BRED_OP *target, float dx, float dy) override
    {
        if (auto *op = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(target))
            op->sourceMovedBy(dx, dy);
    }
};

template <class OP>
PERS_OBJECT *transformToolMaker()
{
    return new OP();
}

} // namespace

float transformAngleBetween(const FLOAT_POINT &centre, const FLOAT_POINT &p, const FLOAT_POINT &q)
{
    // The difference is not wrapped, so it can lie beyond plus or minus pi when the two directions
    // straddle the negative x axis.
    return float(std::atan2(double(p.y) - centre.y, double(p.x) - centre.x) -
                 std::atan2(double(q.y) - centre.y, double(q.x) - centre.x));
}

int32_t transformWholeDegrees(float radians)
{
    const double degrees = double(radians) * 57.29577951308232 + 0.5;
    // Casting a non-finite value to an integer is undefined, so it becomes 0.
    if (!std::isfinite(degrees))
        return 0;
    return int32_t(std::trunc(degrees));
}

// 22 gives 0, 23 gives 45, and 338 reaches 360, which the remainder turns into 0.
int32_t transformSnap45(int32_t degrees) { return ((degrees + 22) / 45 * 45) % 360; }

void installTransformToolRows()
{
    // Static because its address is handed to the host and must outlive this call.
    static TRANSFORM_SOURCE_TARGET sourceTarget;
    LENS_SOURCE_TARGET_HOST::install(&sourceTarget);
    OP_PROTOTYPES::setMaker(PROTO_MOVE, transformToolMaker<MOVE_OP>);
    OP_PROTOTYPES::setMaker(PROTO_PERSPECTIVE, transformToolMaker<PERSPECTIVE_OP>);
    OP_PROTOTYPES::setMaker(PROTO_SHEAR, transformToolMaker<SHEAR_OP>);
    OP_PROTOTYPES::setMaker(PROTO_ROTATE, transformToolMaker<ROTATE_OP>);
    OP_PROTOTYPES::setMaker(PROTO_SCALE, transformToolMaker<SCALE_OP>);
    OP_PROTOTYPES::setMaker(91, transformToolMaker<SCALE_HANDLE_OP>);
    OP_PROTOTYPES::setMaker(92, transformToolMaker<SELECT_SCALE_OP>);
}
