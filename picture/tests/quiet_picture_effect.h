// QUIET_PICTURE_EFFECT: an effect that does nothing when the picture applies
// it; tests override what they watch.
#pragma once

#include "picture/op_bases/picture_effect.h"

// Supplies a complete effect whose operations are empty and whose two capability questions both
// answer TRUE, so a test can derive from it and override just a few calls.
class QUIET_PICTURE_EFFECT : public PICTURE_EFFECT {
public:
    void initEffect(PIX_STORE *, Otype) override {}
    void endEffect() override {}
    Boolean canPerformOnBlock() override { return TRUE; }
    void setAttributes(const BBOX &, const BBOX &, Boolean, Boolean) override {}
    void applyToStore(PIX_STORE *) override {}
    void beginRuns(const BBOX &) override {}
    void setRunRegion(const BBOX &) override {}
    // Completion is reported on the first call with the list left as it was, so a caller looping
    // until complete stops.
    void interpretRuns(PIX_VEC_LIST *, Boolean *complete) override { *complete = TRUE; }
    void endRuns() override {}
    void setSourceTile(TILE *) override {}
    void loadPixelData(PIX_VEC_LIST *) override {}
    void setOverlayMode(Boolean) override {}
    void clearOneShot() override {}
    Boolean appliesDirectlyIn(Otype) override { return TRUE; }
    void takeFromInterpreter(GEOM_INTERP *) override {}
    void cleanUp() override {}
    void applyToPicture(PICTURE *) override {}
};
