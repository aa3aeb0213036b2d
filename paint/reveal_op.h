// REVEAL_OP (type 54, kind 8, or 80 through a fill interpreter): the
// Reveal tool's brush.  Once a reveal source and target are set (the
// define-reveal operation, handed out as the alternate operation), every
// stroke in the target picture paints the source picture's source pixels
// (without the operations recorded on it) placed at the target offset, so
// the stroke uncovers the source image.  In uniform-colour mode it paints
// single colours sampled from the source under the brush instead, sampled
// afresh at the sample frequency (100 %: every second dab, 50 %: every
// third).
//
// Stored: the raster operation's record (to byte 256, 8 slots), then
//   256  uniform-colour flag (byte; 1 colours, 0 the image)
//   257  second flag (byte; stored, copied and compared)
//   260  sample frequency, percent (32-bit, 100 in a new op)
//   264  saved limit box (top, left, right, bottom, 32-bit each): the limit
//        box of the op this one was copied from; all zero when none was
//        saved, which counts as empty
// An older, shorter record is widened to 280 bytes under type 54 and keeps
// its stored frequency; flags other than 0 and 1 are refused.
//
// The limit box is the target's box cut down to the shifted source.
#pragma once

#include <cstdint>

#include "editor/source_defining_ops.h"
#include "paint/define_op_owner.h"
#include "paint/raster_op.h"

constexpr int32_t REVEAL_OP_TYPE = 54;
constexpr int32_t REVEAL_OP_KIND = 8;
constexpr int32_t REVEAL_OP_FILL_KIND = 80;
constexpr int32_t REVEAL_OP_BODY_END = 280;
constexpr int32_t MSG_REVEAL_TARGET_NOT_SET = 4032;

namespace reveal_op_offsets {
constexpr int32_t RV_UNIFORM_COLOR = 256;
constexpr int32_t RV_SECOND_FLAG = 257;
constexpr int32_t RV_SAMPLE_FREQUENCY = 260;
constexpr int32_t RV_SAVED_LIMIT_BOX = 264;
} // namespace reveal_op_offsets

// The part of the target box that the source box covers once moved by d.
BBOX revealLimitBox(const BBOX &target, const BBOX &source, const LONG_POINT &d);

class REVEAL_OP;
using REVEAL_OP_BASE = DEFINE_OP_OWNER<RASTER_OP, DEFINE_REVEAL_SRC_TGT_OP, REVEAL_OP>;

// The define-reveal operation (the alternate operation) and the tool
// notices it hears come from the owner base; the target's editor closing
// takes the source off its overlay.
class REVEAL_OP : public REVEAL_OP_BASE {
public:
    static ImplConstr newArgs() { return newPersArgs(REVEAL_OP_TYPE, REVEAL_OP_BODY_END, RASTER_OP_REF_BYTES); }
    REVEAL_OP() : REVEAL_OP(newArgs()) {}
    explicit REVEAL_OP(const ImplConstr &args);
    ~REVEAL_OP() override;

    int32_t viewKind() override;

    void setUniformColor();
    void clearUniformColor();
    Boolean isUniformColor() const { return body[reveal_op_offsets::RV_UNIFORM_COLOR] != 0; }
    void setSecondFlag();
    void clearSecondFlag();
    Boolean viewSecondFlag() const { return body[reveal_op_offsets::RV_SECOND_FLAG] != 0; }
    void setSampleFrequency(int32_t percent);
    int32_t viewSampleFrequency() const;
    void viewSavedLimitBBox(BBOX &box) const;

    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    using RASTER_OP::handleEvent;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    Boolean isEquivalent(BRED_OP *other) override;
    void _copyTo(BRED_OP *other) override;
    void _perform() override;

    // The target offset of the session's reveal, wherever the stroke begins.
    void getOffset(const LONG_POINT &position, LONG_POINT &offset) override;
    void getLimitBBox(const LONG_POINT &position, BBOX &box) override;
    // The source picture's own pixels, without its operations (its base
    // store), for a stroke in the target.
    void getSrcPixStore(PIX_STORE **store) override;

protected:
    void _acqData() override;
    void _releaseData() override;
};
