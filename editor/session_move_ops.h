// The two transform operations the session keeps for moving things that
// are not lenses themselves:
//
// - MASK_MOVE_OP (type 319, kind 90) moves masks without what they belong
//   to: the pixel masks of the operations selected in the picture, or,
//   when no operation is selected, the lens masks of the selected lenses.
//   Every move operation owns one as its mask mover.  Operation masks move
//   by whole pixels (truncated toward zero), lens masks by the exact step.
// - LENS_SOURCE_MOVE_OP (type 318, kind 99) drags the source area of a
//   lens transform effect operation (its target); the release tells the
//   target how far its source moved and redraws what changed.  The target
//   lives in a higher layer, reached through LENS_SOURCE_TARGET_HOST.
//
// Both store only TRANSFORM_OP's 60-byte body and its one reference.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/transform_op.h"

constexpr int32_t LENS_SOURCE_MOVE_OP_TYPE = 318;
constexpr int32_t MASK_MOVE_OP_TYPE = 319;
constexpr int32_t SESSION_MOVE_OP_BODY_BYTES = TRANSFORM_OP_BODY_END;
constexpr int32_t SESSION_MOVE_OP_REF_BYTES = TRANSFORM_OP_REF_BYTES;
constexpr int32_t MASK_MOVE_OP_KIND = 90;
constexpr int32_t LENS_SOURCE_MOVE_OP_KIND = 99;
constexpr int32_t MOVE_NO_SELECTION = 6800;

// Where the masks come from.
enum MASK_SOURCE : int32_t { MASK_SOURCE_NONE = 0, MASK_SOURCE_OPS = 1, MASK_SOURCE_LENSES = 2 };

class MASK_MOVE_OP : public TRANSFORM_OP {
public:
    MASK_MOVE_OP();
    explicit MASK_MOVE_OP(const ImplConstr &args);
    ~MASK_MOVE_OP() override;

    int32_t viewKind() override { return MASK_MOVE_OP_KIND; }
    void performOn(BRED *editor) override;
    void handleEvent(TY_KEY_EVENT &, Boolean *) override {}
    void handleEvent(CURSOR_EVENT &, Boolean *) override {}
    void handleEvent(EXIT_EVENT &, Boolean *) override {}
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void _initTransformOp() override;
    void _noteTransformComplete() override;
    void __transformLens(LENS *lens) override;
    void _clearRubberBands() override;

    void moveRbandBy(int32_t dx, int32_t dy);
    void moveMasksBy(int16_t tag, float dx, float dy);
    // The given shape leaves the rubber-band layer and the outlines are
    // forgotten (the picture's selected operations changed).
    void _resetOnPicture(GEOM_COMP *shape);
    int32_t viewMaskSource() const { return maskSource; }
    const FLOAT_POINT &viewStep() const { return step; }
    Boolean holdsMaskOutlines() const { return maskOutlines.empty() ? FALSE : TRUE; }

private:
    std::vector<GEOM_COMP *> maskOutlines;
    FLOAT_POINT step;
    FLOAT_POINT press{-1.0f, -1.0f};
    int32_t maskSource = MASK_SOURCE_NONE;
};

// What the lens-source move asks of its target, a lens transform effect
// operation of a higher layer; without a host nothing is moved.
class LENS_SOURCE_TARGET_HOST {
public:
    static LENS_SOURCE_TARGET_HOST *current() { return installed; }
    static void install(LENS_SOURCE_TARGET_HOST *host) { installed = host; }
    virtual GEOM_COMP *viewSrcShape(BRED_OP *target) = 0;
    virtual void sourceMovedBy(BRED_OP *target, float dx, float dy) = 0;

protected:
    LENS_SOURCE_TARGET_HOST() = default;
    virtual ~LENS_SOURCE_TARGET_HOST() = default;

private:
    static inline LENS_SOURCE_TARGET_HOST *installed = nullptr;
};

class LENS_SOURCE_MOVE_OP : public TRANSFORM_OP {
public:
    LENS_SOURCE_MOVE_OP();
    explicit LENS_SOURCE_MOVE_OP(const ImplConstr &args);

    int32_t viewKind() override { return LENS_SOURCE_MOVE_OP_KIND; }
    // Only an operation of kind 99 becomes the target.
    void setTarget(BRED_OP *op);
    BRED_OP *viewTarget() const { return target; }
    void handleEvent(TY_KEY_EVENT &, Boolean *) override {}
    void handleEvent(CURSOR_EVENT &, Boolean *) override {}
    void handleEvent(EXIT_EVENT &, Boolean *) override {}
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void _noteTransformComplete() override;
    const FLOAT_POINT &viewPressPoint() const { return pressPoint; }

private:
    void _endGesture();

    BRED_OP *target = nullptr;
    GEOM_COMP *sourceShape = nullptr;
    FLOAT_POINT stepOffset;
    FLOAT_POINT startPoint;
};
