// EFFECT_TOOL_ACTIONS: the tool switcher's further actions on the
// operations of this layer, over the selection tool's: the effect brush's
// carried operation (the water and smudge tools, the twirl brush) and the
// twirl's centre and angle.  The application's own actions (zoom to fit,
// the lens selection display) still do nothing here.
//
// installEffectToolActions puts it in force for the whole process; the
// effect prototype rows call it after the tools' rows.
#pragma once

#include "tools/select_tool_hosts.h"

class EFFECT_TOOL_ACTIONS : public SELECT_TOOL_ACTIONS {
public:
    // The effect brush's carried operation; null for any other operation.
    BRED_OP *viewStrokeEffect(BRED_OP *stroke_op) override;
    // The effect brush carries the operation; with take_stroke_settings it
    // takes over the brush's user brush, opacity and spacing.  Any other
    // operation is left alone.
    void setStrokeEffect(BRED_OP *stroke_op, BRED_OP *effect_op, Boolean take_stroke_settings) override;
    // Centre as fractions of the box (both within 0 to 1, else the centre
    // stays) and angle in degrees, on a twirl only.
    void setTwirl(BRED_OP *twirl_op, float centre_x, float centre_y, float degrees) override;
};

void installEffectToolActions();
