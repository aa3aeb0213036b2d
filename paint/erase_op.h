// ERASE_OP: the Erase tool and the Erase dialog.  Where its interpreter
// (normally a brush) touches, it puts back earlier pixels of the picture:
// the unmodified pages ("O&riginal"), or, in lens mode, the selected
// lens's state before this stroke ("&Lens"); in its third mode it paints
// the Colors panel's background colour instead.
//
// Stored record (type 19, body 208 bytes, slots 1 to 5): the GRAPHIST_GI_OP
// record, then
//   204  lens flag               (1: erase to the lens's earlier state)
//   205  background-colour flag  (1: paint the background colour)
//   206  two zero bytes
// and slot 5, the background colour, which is the session's and held only
// while data is acquired: the eraser never owns or deletes it (a colour a
// recorded copy was given by a copy is its own).  A flag byte other than 0
// or 1 is damage.
//
// Its own SOURCE_RASTER (never stored) reads the picture's pixels at
// offset (0, 0): the unmodified pages, or in lens mode the marked level in
// a replay and the built level while a stroke is drawn.
#pragma once

#include <cstdint>

#include "paint/graphist_gi_op.h"

class COLOR;
class SOURCE_RASTER;

constexpr int32_t ERASE_OP_TYPE = 19;
constexpr int32_t ERASE_OP_BODY_BYTES = 208;
constexpr int32_t ERASE_OP_REF_SLOTS = 5;
constexpr int32_t ERASE_OP_REF_BYTES = 4 * (ERASE_OP_REF_SLOTS + 1);
constexpr int32_t ERASE_OP_KIND = 1;
constexpr int32_t ERASE_LENS_FLAG = 204;
constexpr int32_t ERASE_BACKGROUND_FLAG = 205;

class ERASE_OP : public GRAPHIST_GI_OP {
public:
    static ImplConstr newArgs() { return newPersArgs(ERASE_OP_TYPE, ERASE_OP_BODY_BYTES, ERASE_OP_REF_BYTES); }
    explicit ERASE_OP(const ImplConstr &args);
    ~ERASE_OP() override;

    int32_t viewKind() override { return ERASE_OP_KIND; }
    Boolean usesEarlierLevels() const { return viewLensFlag(); }
    // In lens mode a replay reads the level marked before the graphic that
    // records the eraser: that graphic must have its store marked.
    Boolean needsMarkedStore() override { return usesEarlierLevels(); }

    Boolean viewLensFlag() const { return body[ERASE_LENS_FLAG]; }
    void setLensFlag(Boolean on) { body[ERASE_LENS_FLAG] = on ? 1 : 0; }
    Boolean viewBackgroundFlag() const { return body[ERASE_BACKGROUND_FLAG]; }
    void setBackgroundFlag(Boolean on) { body[ERASE_BACKGROUND_FLAG] = on ? 1 : 0; }
    // The level read while a stroke is drawn: built in lens mode, else the
    // unmodified pages.  The option pane calls it after a change of mode.
    void syncSourceLevel();
    void viewPaintParams(GEOM_INTERP **interp_ptr, float *opacity) const;
    SOURCE_RASTER *viewSourceRaster() const { return sourceRaster; }
    COLOR *viewEraseColor() const;

    // Becoming the current tool, and ceasing to be it, take the current
    // picture out of lens-erase mode (the picture beneath the lens built
    // for erasing is given up).
    void refreshPictureAlpha() override;
    void noteToolLeft() override;

    // A replay reads the marked level in lens mode.
    void replayOn(PICTURE *picture) override;
    // While a stroke is drawn the built level is read in lens mode.
    void noteConstructionChange() override;
    void noteConstructionEnd() override;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    Boolean isEquivalent(BRED_OP *other) override;
    // Only into another eraser.
    void _copyTo(BRED_OP *other) override;

    void _acqData() override;
    void _releaseData() override;
    void _perform() override;

private:
    void putEraseColor(COLOR *color, bool owned);
    void renderErase(PICTURE *picture);

    SOURCE_RASTER *sourceRaster = nullptr;
    bool ownsColor = false;
};
