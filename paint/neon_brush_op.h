// NEON_BRUSH_OP: the Neon Brush tool.  Every stroke is painted twice along
// one path: a wide, soft glow brush in the glow colour, then a narrower
// tube brush in the tube colour on top.  While a stroke is drawn the glow
// is painted step by step; the tube is painted in one pass when the stroke
// ends (`_releaseData`).  A recorded stroke replays both passes, in that
// order, on the picture being replayed.
//
// Stored record: type 217, body 212 bytes (the GRAPHIST_GI_OP record, then
// six selector bytes: glow column, category, row at 204..206 and tube
// column, category, row at 207..209, positions in the brush box's table),
// references 5 glow brush, 6 tube brush, 7 glow colour, 8 tube colour.  A
// stored op without both brushes cannot paint and is refused (message
// 4030, then the silent code).
//
// A prototype borrows what it paints with: the brush box's own brushes and
// the session's two colours, taken at every stroke (the colours always, the
// brushes only when missing).  A recorded copy owns its parts.  Ownership
// is kept per slot, so a borrowed brush or colour is never deleted or
// written into and an own one never leaks.  In fast mode at a zoom factor
// of 2 or more both passes paint through reduced copies of the brushes,
// which the op makes and deletes itself; the stored brushes never change.
#pragma once

#include <cstdint>

#include "paint/graphist_gi_op.h"

class BRUSH;
class COLOR;
struct Rend_Params;

constexpr int32_t NEON_BRUSH_OP_TYPE = 217;
constexpr int32_t NEON_BRUSH_OP_BODY_BYTES = 212;
constexpr int32_t NEON_BRUSH_OP_REF_SLOTS = 8;
constexpr int32_t NEON_BRUSH_OP_REF_BYTES = 4 * (NEON_BRUSH_OP_REF_SLOTS + 1);
constexpr int32_t NEON_BRUSH_OP_KIND = 54;
constexpr int32_t NEON_SELECTOR_OFFSET = 204;
constexpr int32_t NEON_SELECTOR_BYTES = 6;

class NEON_BRUSH_OP : public GRAPHIST_GI_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(NEON_BRUSH_OP_TYPE, NEON_BRUSH_OP_BODY_BYTES, NEON_BRUSH_OP_REF_BYTES);
    }
    explicit NEON_BRUSH_OP(const ImplConstr &args);
    ~NEON_BRUSH_OP() override;

    int32_t viewKind() override { return NEON_BRUSH_OP_KIND; }
    void acquireData() override;
    void replayOn(PICTURE *picture) override;
    void viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // True only against another neon op with equivalent brushes and
    // colours, the same six selector bytes and equal base settings.
    Boolean isEquivalent(BRED_OP *other) override;
    // Only into another neon op.
    void _copyTo(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) override;

    // The glow pass (set up, painted) and the tube pass.
    void _acqData() override;
    void _perform() override;
    void _releaseData() override;

    // ---- The option pane
    void setOpacityAndFrequency(float opacity, int32_t frequency_percent);
    // Chooses the brush box's entry for the glow (tube); the same position
    // again changes nothing.  A recorded copy takes a duplicate of the entry
    // with its old brush's fade; a prototype borrows the entry.
    void setGlowBrush(uint8_t column, uint8_t category, uint8_t row);
    void setTubeBrush(uint8_t column, uint8_t category, uint8_t row);
    // The tube colour (tube true) or the glow colour takes the colour's value.
    void setPaneColor(COLOR *color, Boolean tube);
    void viewPaneSettings(float *opacity, float *edge_factor, uint8_t selectors[NEON_SELECTOR_BYTES],
                          COLOR **glow_color, COLOR **tube_color) const;

    BRUSH *viewGlowBrush() const;
    BRUSH *viewTubeBrush() const;
    COLOR *viewGlowColor() const;
    COLOR *viewTubeColor() const;
    Rend_Params *viewRendParams() const { return rendParams; }

protected:
    // Slot setters: the old part is deleted only when the op owns it.
    void putGlowBrush(BRUSH *brush, bool owned);
    void putTubeBrush(BRUSH *brush, bool owned);
    void putGlowColor(COLOR *color, bool owned);
    void putTubeColor(COLOR *color, bool owned);

private:
    void setBrushAt(int32_t offset, uint8_t column, uint8_t category, uint8_t row);
    bool checkNeonSlots();
    // Shows message 4030 and reports the silent code when a brush is missing.
    bool haveBothBrushes(const char *where);
    // The colour slot takes the session's colour: its value when the slot
    // holds an own colour of the same model, else the colour itself.
    void takeSessionColor(int32_t slot, COLOR *session_color);
    // The brush a pass runs: the brush, or a reduced copy of it for the
    // picture's fast-mode zoom; the copy is the op's until dropWorkingBrush.
    BRUSH *workingBrushFor(BRUSH *brush, PICTURE *picture);
    void dropWorkingBrush();
    void renderPass(PICTURE *picture, BRUSH *brush, COLOR *color);
    PICTURE *tubePicture() const;
    void dropRendParams();

    Rend_Params *rendParams = nullptr;
    BRUSH *workingCopy = nullptr;
    bool ownsGlowBrush = false;
    bool ownsTubeBrush = false;
    bool ownsGlowColor = false;
    bool ownsTubeColor = false;
};
