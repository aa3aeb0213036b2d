// SHAPE_SELECT_OP: the common base of the selection tools that combine a
// shape with the picture's selection (the outline tools, the lasso, the
// magic wand).  It holds the picture's selection, region layer and
// rubber-band layer while a construction runs, and the combine mode, which
// the begin step reads as "replace" when it is 1 and the end step as
// "subtract" when it is 3 (every other value adds).
//
// Transient: no file, type 0, the operation base's body and 8 reference
// bytes.
#pragma once

#include <cstdint>

#include "picture/op_bases/geom_op.h"

class RBAND_REND_LAYER;
class REGION;
class REGION_LAYER;
class SELECTION;
class LENS;

constexpr int32_t SHAPE_SELECT_REPLACE = 1;
constexpr int32_t SHAPE_SELECT_SUBTRACT = 3;
// A gesture that ends without a message box.
constexpr int32_t SHAPE_SELECT_SILENT_ABORT = 10000;
// "Text": the lens's text will no longer be editable; Proceed or Cancel.
constexpr int32_t SHAPE_SELECT_TEXT_MESSAGE = 3000;

class SHAPE_SELECT_OP : public GEOM_OP {
public:
    SHAPE_SELECT_OP();
    ~SHAPE_SELECT_OP() override;

    // The editor needs an editable picture and notes the change.
    Boolean isEditing() override { return TRUE; }

    void setCombineMode(int32_t mode) { combineMode = mode; }
    int32_t viewCombineMode() const { return combineMode; }

    // Takes the previous selection off the picture: the outlines shown at
    // ordinal 1, the regions of the region layer and the selection itself;
    // a lone selected region (mode 1) is deleted with its outline.
    void clearPreviousSelection();

    // Asks whether a text lens may be converted; the answer is true when
    // the user chose Proceed (no one to ask: Cancel).
    void confirmTextConversion(Boolean *proceed_ptr);

    // Whether the end step adds the new shape: Shift adds, else Alt or the
    // subtract mode subtract, else it adds.
    Boolean combineAdds() const;
    // Whether the begin step replaces the selection: Shift and Alt
    // together, or neither with the replace mode.
    Boolean beginReplaces() const;

protected:
    // The picture's selection and layers; false (and nothing taken) when
    // the operation has no picture or the picture lacks any of them.
    bool takePictureParts();
    void dropPictureParts();
    // The outlines, regions and selection off the display.
    void removeSelectionDisplay();
    // The begin step's choice: clear for a replacing gesture; keep a
    // region or lens selection for combining; anything else is removed.
    void settlePreviousSelection();
    // The region the end step combines with (mode 1 the selected region,
    // mode 2 the first selected lens's), its lens (null in mode 1).
    REGION *combinedRegion(LENS **lens_ptr) const;
    // The damaged area shown again after a lens or region changed: the
    // region layer's alpha, and for a lens its operations replayed.
    void noteRegionChanged(REGION *region, LENS *lens, const BBOX &changed);
    // Whether an outline covers nothing: an empty box, or a float box of
    // no height or width.  An emptied bit mask still answers a float box
    // of one pixel, so its set bits decide.
    static bool isEmptyOutline(GEOM_COMP *outline);
    // Deletes the selected objects through the session (an error there is
    // the session's to show).
    void deleteSelection();
    // Before a region with text is combined: the question, and on Proceed
    // the text stripped from the outline.  False when the user cancelled
    // (the region and its text are unchanged).
    bool settleRegionText(REGION *region);

    SELECTION *selection = nullptr;
    REGION_LAYER *regionLayer = nullptr;
    RBAND_REND_LAYER *rband = nullptr;
    int32_t combineMode = SHAPE_SELECT_REPLACE;
};
