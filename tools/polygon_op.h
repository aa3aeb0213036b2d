// POLYGON_OP: the outline selection tools.  The construction shape is a
// duplicate of the tool's prototype; when it is complete it becomes a new
// region with a lens, or is added to or cut from the selected region: by
// outline algebra when the region's outline is a vector shape, in place
// when it is a bit mask.
//
// The tool operations differ only in prototype, operation kind and a few
// hooks: PRESET_SHAPE_OP (ellipse, circle, rectangle, regular polygon,
// star; kind 69) and the lasso FREESTR_OP (kind 62), whose end step cleans
// the freehand path first.  The curve (68), polygon (70) and Bezier (98)
// tools are POLYGON_OPs with their kind set.
#pragma once

#include <cstdint>

#include "tools/shape_select_op.h"

class GEOM_COMP;

constexpr int32_t POLYGON_OP_KIND = 69;
constexpr int32_t CURVE_TOOL_KIND = 68;
constexpr int32_t POLYGON_TOOL_KIND = 70;
constexpr int32_t BEZIER_SELECT_OP_KIND = 98;
constexpr int32_t FREESTR_OP_KIND = 62;
// "Invalid selection mode"
constexpr int32_t ERR_POLYGON_OP_SELECTION_MODE = -28702;
// The key code of Alt in an event's key fields.
constexpr int16_t PRESET_KEY_ALT = 18;
// "Polygon not set"
constexpr int32_t ERR_FREESTR_OP_NO_POLYGON = -28700;

class POLYGON_OP : public SHAPE_SELECT_OP {
public:
    // The prototype is not owned.
    explicit POLYGON_OP(GEOM_COMP *prototype_shape = nullptr, int32_t kind = POLYGON_OP_KIND);
    ~POLYGON_OP() override;

    int32_t viewKind() override { return opKind; }
    // The curve and polygon tools hand Alt to the knot editor.
    BRED_OP *viewAltOp() override;
    void setPrototype(GEOM_COMP *prototype_shape) { prototype = prototype_shape; }
    // The prototype made for this operation alone, deleted with it.
    void adoptPrototype(GEOM_COMP *prototype_shape);
    GEOM_COMP *viewPrototype() const { return prototype; }

    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;

    // The curve and polygon tools build their outline click by click, and
    // one half built waits between clicks: it is under construction until
    // a double-click ends it.
    Boolean isConstructing() override;
    // A half-built outline ended as a double-click at its last point ends
    // it; the editor's operation is then complete.
    void finishConstruction() override;

protected:
    // The finished shape as the selection, or combined with it (the mode
    // and region checks, the algebra, the damage).  `cleaned` marks the
    // lasso's end step, which drops a combination that leaves nothing
    // without the silent-abort code.
    void finishWith(GEOM_COMP *finished, bool cleaned);
    // The band entry and the shape itself gone.
    void discardShape();
    // Whether a finished shape is too small to select: an empty box, a box
    // 1 pixel or less both ways, or fewer than 3 points.
    static bool isDegenerate(GEOM_COMP *finished);

    GEOM_COMP *prototype = nullptr;
    GEOM_COMP *ownedPrototype = nullptr;
    int32_t opKind;
    const char *whereEnd = "POLYGON_OP::noteConstructionEnd( )";

private:
    void newSelection(GEOM_COMP *finished);
    void combine(GEOM_COMP *finished, bool cleaned);
};

class PRESET_SHAPE_OP : public POLYGON_OP {
public:
    PRESET_SHAPE_OP();
    ~PRESET_SHAPE_OP() override;
    // Keeps a constrained copy of the shape as the prototype.
    void setPresetShape(GEOM_COMP *shape);
    // Alt in either key field of the press grows the shape about the press
    // point, for this gesture.
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    using POLYGON_OP::handleEvent;
    BRED_OP *viewAltOp() override;

private:
    GEOM_COMP *preset = nullptr;
};

class FREESTR_OP : public POLYGON_OP {
public:
    explicit FREESTR_OP(GEOM_COMP *prototype_shape = nullptr);
    // The picture units a screen pixel covers (the canvas's zoom ratio);
    // details under two of them are cleaned away.
    void setZoomRatio(float ratio) { zoomRatio = ratio; }
    void noteConstructionEnd() override;
    BRED_OP *viewAltOp() override;

private:
    float zoomRatio = 1.0f;
};

// A new curve tool (CURVE_TOOL_KIND) or polygon tool (POLYGON_TOOL_KIND),
// as its prototype row makes it: its shape is closed, since a selection
// outline encloses the area it selects.
POLYGON_OP *newOutlineTool(int32_t kind);

// Installs the makers of the selection tools' prototype rows (the curve,
// polygon and Bezier outline tools, the preset shapes, the lasso, the
// magic wand and the Select tool) and the selection tool's hosts.
void installToolPrototypeRows();
