/*
 * Sets up and tears down a straight-line stroke around PAINT_OP, which does the painting work.
 * acquireData fills the shape and interpreter slots, then the layer flag and work picture, and
 * ends in _acqData; releaseData empties the slots again and clears the picture. The constructor
 * and duplicate only pass this type's number and sizes to shared code.
 */
#include "paint/line_tool_op.h"

#include "editor/op_prototypes.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/brushes/line_brush.h"
#include "geometry/geom_comp.h"
#include "paint/duplicate_op.h"
#include "paint/paint_op_host.h"

namespace {

const char W_LINE_TOOL_DUPLICATE[] = "LINE_TOOL_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
constexpr int32_t LINE_BRUSH_ROW = 103;

PERS_TYPE_REGISTRAR lineToolOpRegistrar(LINE_TOOL_OP_TYPE, buildPersObject<LINE_TOOL_OP>);

}  // namespace

LINE_TOOL_OP::LINE_TOOL_OP(const ImplConstr &args) : PAINT_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    upgradeLevel(LINE_TOOL_OP_TYPE, PAINT_OP_BODY_BYTES, PAINT_OP_REF_SLOTS);
}

LINE_TOOL_OP::~LINE_TOOL_OP() = default;

void LINE_TOOL_OP::acquireData()
{
    CALL_GUARD guard;
    // The cast gives null for an entry of another class, and the slot is then left empty.
    auto *shape = dynamic_cast<GEOM_COMP *>(OP_PROTOTYPES::view(PROTO_CONTROLLED_STR));
    auto *brush = dynamic_cast<LINE_BRUSH *>(OP_PROTOTYPES::view(LINE_BRUSH_ROW));
    putShape(shape, false);
    putInterp(brush, false);
    PAINT_OP_HOST *paint_host = PAINT_OP_HOST::current();
    if (shape != nullptr) shape->setAntiAlias(paint_host != nullptr && paint_host->viewAntialias() ? TRUE : FALSE);
    if (errorPending()) return;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    body[gi_op_offsets::REGION_LAYER_FLAG] = h != nullptr && h->viewRegionLayerFlag() ? 1 : 0;
    setWorkPicture(h != nullptr ? h->viewCurrentPicture() : nullptr);
    if (errorPending()) return;
    _acqData();
}

void LINE_TOOL_OP::releaseData()
{
    CALL_GUARD guard;
    putShape(nullptr, false);
    putInterp(nullptr, false);
    PAINT_OP::_releaseData();
    // Cleared last, so the base's _releaseData above still runs with the work picture set.
    setWorkPicture(nullptr);
}

void LINE_TOOL_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<LINE_TOOL_OP>(this, mgr, copy_ptr, is_new_ptr, W_LINE_TOOL_DUPLICATE);
}
