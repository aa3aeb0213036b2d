// SESSION_GI_OP_HOST: what the interpreter-driven operations ask of the
// editing session, answered from the session, the brush box and the
// session's current picture and editor.  Whatever sets up the session makes
// one after the session and the brush box, installs it and keeps it for the
// session's lifetime; it also keeps the session's current texture.
//
// The operation-mask button and the Texture page belong to the
// application's palettes: they reach the operations through GI_OP_PALETTES,
// which the application installs here.  Without it no operation mask is
// selected and the texture toggle is off.
#pragma once

#include <cstdint>

#include "paint/graphist_gi_op.h"

class SESSION;
class TEXTURE;
class TEXTURE_LIBRARY;

// The palettes' part of performing an operation: the operation-mask
// button (its selected mask's store, or null, and its fit button) and the
// Texture page's toggle.
class GI_OP_PALETTES {
public:
    virtual ~GI_OP_PALETTES() = default;
    virtual PIX_STORE *viewSelectedOpMask(Boolean *fit) = 0;
    virtual void resetOpMaskButton() = 0;
    virtual Boolean isTextureOn() = 0;
};

class SESSION_GI_OP_HOST : public GRAPHIST_GI_OP_HOST {
public:
    explicit SESSION_GI_OP_HOST(SESSION *session) : session(session) {}
    // Uninstalled where still in force.
    ~SESSION_GI_OP_HOST() override;
    SESSION_GI_OP_HOST(const SESSION_GI_OP_HOST &) = delete;
    SESSION_GI_OP_HOST &operator=(const SESSION_GI_OP_HOST &) = delete;

    void install() { GRAPHIST_GI_OP_HOST::install(this); }
    void uninstall();
    void setPalettes(GI_OP_PALETTES *palettes_now) { palettes = palettes_now; }

    // The session's current texture (not owned).  A texture made current
    // while the current picture is an offline copy builds its offline store.
    void setCurrentTexture(TEXTURE *texture);
    TEXTURE *viewCurrentTextureObject() const { return currentTexture; }
    // The library the texture dialogs and the start-up took the current
    // texture from (not owned; the session's texture cache keeps it).
    void setCurrentTextureLib(TEXTURE_LIBRARY *library) { currentTextureLib = library; }
    TEXTURE_LIBRARY *viewCurrentTextureLib() const { return currentTextureLib; }
    uint8_t viewPresetFlag() const { return presetFlag; }

    GEOM_COMP *viewCurrentGC() override;
    GEOM_INTERP *viewCurrentBrush() override;
    GEOM_INTERP *viewFillInterp() override;
    ATTENUATOR *viewCurrentTexture() override;
    PICTURE *viewCurrentPicture() override;
    PICTURE *viewEditorPicture(BRED *editor) override;

    Boolean viewRegionLayerFlag() override;
    Otype viewCurrentChannels() override;
    int32_t viewBrushFrequency() override;
    int32_t viewBrushFade() override;
    void setPresetFlag(uint8_t flag) override { presetFlag = flag; }
    void showInvalidBrush() override;

    void beginProgressStep() override;
    void reportProgress(float fraction) override;
    void endProgressStep() override;
    void setProgressText(BRED_OP *op) override;

    PIX_STORE *viewSelectedOpMask(Boolean *fit) override;
    Boolean isTextureOn() override;
    void resetOpMaskButton() override;
    void resetMaskMove(GEOM_COMP *mask_shape) override;
    Boolean viewSelectedLensAnchor(BBOX &lens_box, int32_t *softness) override;

    int32_t viewFastZoomFactor(PICTURE *picture) override;
    OP_RASTER_MGR *viewOpRasterMgr(PICTURE *picture) override;
    void viewMaskTargetBBox(PICTURE *picture, BBOX &box) override;
    Boolean isGroupSelectionOrFast(PICTURE *picture) override;
    void setReplayBBoxToVisible(BRED *editor, PICTURE *picture) override;
    void resetReplayBBox(PICTURE *picture) override;
    void softCommitCurrentStore(PICTURE *picture) override;
    void scaleMaskStore(PIX_STORE *store, float x_factor, float y_factor, OP_RASTER_MGR *mgr,
                        PIX_STORE **scaled_ptr) override;
    void addConstructionShape(PICTURE *picture, GEOM_COMP *shape) override;
    void removeConstructionShape(PICTURE *picture, GEOM_COMP *shape) override;

private:
    SESSION *session;
    GI_OP_PALETTES *palettes = nullptr;
    TEXTURE *currentTexture = nullptr;
    TEXTURE_LIBRARY *currentTextureLib = nullptr;
    uint8_t presetFlag = 0;
};
