// An interpreter-driven operation host for the tests: the session's parts
// and settings are plain fields, messages and progress steps are counted,
// and the current picture is a marker never painted on unless a test sets
// a real one.
#pragma once

#include "foundation/bbox.h"
#include "paint/graphist_gi_op.h"

namespace paint_test {

// Answers an operation's questions about the session from public fields, which a test sets before
// running the operation and may change between steps. Most queries hand back a field or a fixed
// value whatever picture or editor is passed, and most notifications do nothing. The host deletes
// none of the objects its pointers name, so the test must keep them alive while they are in use.
class TEST_GI_OP_HOST : public GRAPHIST_GI_OP_HOST {
public:
    GEOM_COMP *gc = nullptr;
    GEOM_INTERP *brush = nullptr;
    GEOM_INTERP *fill = nullptr;
    ATTENUATOR *texture = nullptr;
    Boolean textureOn = FALSE;
    int32_t zoom = 0;
    int32_t frequency = 75;
    int32_t fade = 0; // the Brushes panel's fade percent
    int invalidBrushShown = 0;
    // Steps now open, not a total: two begins and one end leave 1, and a balanced run returns to
    // 0.
    int progressSteps = 0;
    BBOX lensBox;
    int32_t softness = 0;
    // Any non-null address serves to show that a picture exists; a test may also set null here.
    PICTURE *picture = reinterpret_cast<PICTURE *>(&zoom); // never dereferenced

    GEOM_COMP *viewCurrentGC() override { return gc; }
    GEOM_INTERP *viewCurrentBrush() override { return brush; }
    GEOM_INTERP *viewFillInterp() override { return fill; }
    ATTENUATOR *viewCurrentTexture() override { return texture; }
    PICTURE *viewCurrentPicture() override { return picture; }
    PICTURE *viewEditorPicture(BRED *) override { return picture; }
    Boolean viewRegionLayerFlag() override { return TRUE; }
    Otype viewCurrentChannels() override { return Otype(1); }
    int32_t viewBrushFrequency() override { return frequency; }
    int32_t viewBrushFade() override { return fade; }
    void setPresetFlag(uint8_t) override {}
    void showInvalidBrush() override { ++invalidBrushShown; }
    void beginProgressStep() override { ++progressSteps; }
    void reportProgress(float) override {}
    void endProgressStep() override { --progressSteps; }
    void setProgressText(BRED_OP *) override {}
    // Reports no mask, but still writes fit, which therefore must not be null.
    PIX_STORE *viewSelectedOpMask(Boolean *fit) override
    {
        *fit = FALSE;
        return nullptr;
    }
    Boolean isTextureOn() override { return textureOn; }
    void resetOpMaskButton() override {}
    void resetMaskMove(GEOM_COMP *) override {}
    // The box and softness are written even when the answer is FALSE; an empty lensBox stands for
    // no selected lens.
    Boolean viewSelectedLensAnchor(BBOX &box, int32_t *soft) override
    {
        box = lensBox;
        *soft = softness;
        return lensBox.isEmpty() ? FALSE : TRUE;
    }
    int32_t viewFastZoomFactor(PICTURE *) override { return zoom; }
    OP_RASTER_MGR *viewOpRasterMgr(PICTURE *) override { return nullptr; }
    // The order is top, left, right, bottom with inclusive edges, so this target is 100 columns by
    // 50 rows.
    void viewMaskTargetBBox(PICTURE *, BBOX &box) override { box = BBOX(0, 0, 99, 49); }
    Boolean isGroupSelectionOrFast(PICTURE *) override { return FALSE; }
    void setReplayBBoxToVisible(BRED *, PICTURE *) override {}
    void resetReplayBBox(PICTURE *) override {}
    void softCommitCurrentStore(PICTURE *) override {}
    // Clears the result so that the caller does not read an unset pointer.
    void scaleMaskStore(PIX_STORE *, float, float, OP_RASTER_MGR *, PIX_STORE **scaled) override { *scaled = nullptr; }
    void addConstructionShape(PICTURE *, GEOM_COMP *) override {}
    void removeConstructionShape(PICTURE *, GEOM_COMP *) override {}
};

}  // namespace paint_test
