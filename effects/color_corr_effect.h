// COLOR_CORR_EFFECT: colours through editable curves, either one curve per
// RGB channel or one master curve for all three.  The curves are
// GRAPH_LINEs kept in two lists (reference slots): slot 1 the RGB list of
// three lines (the first coloured blue and mapping blue, the second green,
// the third red), slot 2 the master list of one grey line.  A list is made
// when a line mode first needs it.  The line mode says which list is
// current and which of its lines are active (an inactive line maps every
// level to itself):
//   200 RGB, all three   201 RGB, the third (red) only
//   202 RGB, the second (green) only   203 RGB, the first (blue) only
//   204 the master line
// Only the RGB colour model (901) is implemented.
//
// Pixels are mapped on the vector road: the run is read as alpha-first RGB,
// each colour at its straight level c x 255 / a goes through its line's
// table (trunc(255 x line(level / 255))) and is scaled back by the alpha, so
// no result exceeds its alpha; alpha 0 pixels pass unchanged.  The curves
// an application uses are this effect's own, chosen when it is bound to a
// store.  The effect keeps the histogram of the pixels of its latest
// application (cleared when it is bound, counted as the runs pass), so
// replaying an operation leaves its record as it was.
//
// Stored body (persistent type 44, 4148 bytes, 2 references), after the
// point-effect part (to byte 12):
//   12 graph box: int32 top, left, right, bottom (new: 0, 0, 128, 128)
//   28 int16 colour model (0 until set, then 901)
//   30 int16 line mode (0 until set, then 200 to 204)
//   32 the histogram record (4116 bytes, histogram.h)
// A stored line mode outside 200 to 204 fails with -15501; a slot holding
// anything but a line list, or a histogram with a negative count, is
// damage (-4304).
#pragma once

#include <cstdint>

#include "effects/histogram.h"
#include "effects/level_tables.h"
#include "effects/point_effect_of.h"

class GRAPH_LINE;
class GRAPH_LINE_LIST;

constexpr int32_t COLOR_CORR_EFFECT_TYPE = 44;
constexpr int32_t COLOR_CORR_EFFECT_BODY_BYTES = 4148;
constexpr int32_t COLOR_CORR_EFFECT_REF_BYTES = 12;
constexpr int16_t COLOR_CORR_RGB_MODEL = 901;
constexpr int16_t COLOR_CORR_ALL_LINES = 200;
constexpr int16_t COLOR_CORR_THIRD_LINE = 201;
constexpr int16_t COLOR_CORR_SECOND_LINE = 202;
constexpr int16_t COLOR_CORR_FIRST_LINE = 203;
constexpr int16_t COLOR_CORR_MASTER_LINE = 204;
constexpr int32_t COLOR_CORR_RGB_SLOT = 1;
constexpr int32_t COLOR_CORR_MASTER_SLOT = 2;

namespace color_corr_offsets {
constexpr int32_t CC_GRAPH_BOX = 12;
constexpr int32_t CC_COLOR_MODEL = 28;
constexpr int32_t CC_LINE_MODE = 30;
constexpr int32_t CC_HISTOGRAM = 32;
} // namespace color_corr_offsets

class COLOR_CORR_EFFECT : public POINT_EFFECT_OF<COLOR_CORR_EFFECT> {
public:
    static constexpr int32_t TYPE = COLOR_CORR_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = COLOR_CORR_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "COLOR_CORR_EFFECT::COLOR_CORR_EFFECT( ImplConstr )";
    static constexpr const char *W_DUPLICATE = "COLOR_CORR_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit COLOR_CORR_EFFECT(const ImplConstr &args);
    ~COLOR_CORR_EFFECT() override;
    static ImplConstr newArgs()
    {
        return newPersArgs(COLOR_CORR_EFFECT_TYPE, COLOR_CORR_EFFECT_BODY_BYTES, COLOR_CORR_EFFECT_REF_BYTES);
    }

    // 901 sets line mode 200, then the model; anything else fails with
    // -15500 and changes nothing.
    void setColorModel(int16_t new_model);
    // Makes the list the mode needs (when missing), makes it current and
    // sets its lines' active flags; a mode outside 200 to 204 fails with
    // -15501.
    void _setLineMode(int16_t new_line_mode);
    // The histogram and curve drawing hooks: nothing draws here; the
    // histogram hook checks the line mode (-15501).
    void __drawHistogram();
    void _drawLines(Boolean highlight);

    // -15500 unless the model is RGB; then the tables of this effect's
    // curves, and the histogram cleared for this application.
    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    Boolean canPerformOnBlock() override { return FALSE; }
    Boolean isTransformEffect() override { return FALSE; }
    // Point-effect part, graph box, model, mode, histogram and a copy of
    // the current list (a list the other already holds there is replaced).
    void _copyTo(EFFECT *other_effect_ptr) override;
    // Graph boxes equal (or both empty), model, mode and histogram equal;
    // the curves are not compared.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;

    BBOX viewGraphBox() const;
    int16_t viewColorModel() const;
    int16_t viewLineMode() const;
    GRAPH_LINE_LIST *viewRGBLines() const { return listIn(COLOR_CORR_RGB_SLOT); }
    GRAPH_LINE_LIST *viewMasterLines() const { return listIn(COLOR_CORR_MASTER_SLOT); }
    GRAPH_LINE_LIST *viewCurrentLines() const { return currentList; }
    GRAPH_LINE *viewCurrentLine() const { return currentLine; }
    const HISTOGRAM_ARRAY &viewHistogram() const { return histogram; }
    const LEVEL_TABLES &viewTables() const { return tables; }

private:
    GRAPH_LINE_LIST *listIn(int32_t slot) const;
    // The list a mode uses, made when missing (null after an error).
    GRAPH_LINE_LIST *makeList(int32_t slot, const char *where);
    void deleteList(int32_t slot);
    void storeHistogram();

    HISTOGRAM_ARRAY histogram;
    LEVEL_TABLES tables;
    GRAPH_LINE_LIST *currentList = nullptr;
    GRAPH_LINE *currentLine = nullptr;
};
