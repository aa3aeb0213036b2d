// CROP_OP: places the crop rectangle over the picture and writes that
// rectangle of the picture as a new picture file.  One shared instance
// serves the Crop command, which places the rectangle from the selection
// (`locateShape`) and then crops to a new file name (`cropTo`); the mouse
// draws a new rectangle (a press outside it), moves it (a press inside) or
// resizes it from a corner knot.
//
// A rectangle placed from the selection is the selected region's outline:
// the operation shows, moves and resizes a copy of it, so the region's own
// outline never changes.  A rectangle drawn with the mouse belongs to the
// operation, which spans it between the press and the pointer; one that
// ends without a drag is erased and deleted.
//
// Transient: persistent type 0 with the bare operation record.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "picture/op_bases/bred_op.h"

class RBAND_REND_LAYER;
class RECTANGLE;

constexpr int32_t CROP_DRAW_NEW = 100;
constexpr int32_t CROP_MOVE = 101;
constexpr int32_t CROP_RESIZE = 102;
// A press this close outside the crop box still grabs it.
constexpr int32_t CROP_GRAB_MARGIN = 3;
constexpr int32_t MSG_CROP_SELECTION = 4020;
constexpr int32_t MSG_CROP_NOT_RECTANGLE = 3008;

class CROP_OP : public BRED_OP {
public:
    CROP_OP();
    ~CROP_OP() override;

    // The crop rectangle from the session's current picture's selection: a
    // region, or the first selected lens's region.  Another selection: 4020
    // and the silent abort; a shape other than a rectangle asks 3008, and
    // Cancel (or no outline) ends with the silent abort.
    void locateShape();
    // Writes the crop box of the session's current picture as a new picture
    // file of that name in the scratch manager's picture folder.  A crop box
    // that is empty or lies off the picture is refused (-3).  Success, and
    // failure too, leave no crop rectangle.
    void cropTo(const char *file_name);

    void noteToolLeft() override { cleanUp(); }
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    using BRED_OP::handleEvent;

    const BBOX &viewCropBox() const { return cropBox; }
    int32_t viewDragMode() const { return dragMode; }
    // The corner a resize keeps in place (the press, while drawing).
    const LONG_POINT &viewAnchor() const { return anchor; }
    // The shape the mouse moves and resizes: the shown copy of a placed
    // outline, or the rectangle drawn; null when there is none.
    GEOM_COMP *viewWorkShape() const;
    Boolean isDrawingNew() const { return newRectangle; }

private:
    // Takes the rectangle off the display and forgets it: the shown copy
    // and a drawn rectangle are deleted, a placed outline is only
    // forgotten; the crop box becomes empty.
    void cleanUp();
    void dropDrawnRectangle();
    void pressOutside(const LONG_POINT &point, BRED *editor);

    Boolean newRectangle = FALSE;
    BBOX cropBox;
    LONG_POINT previous;
    LONG_POINT current;
    LONG_POINT anchor;
    int32_t dragMode = CROP_DRAW_NEW;
    RBAND_REND_LAYER *rbandLayer = nullptr;
    // The placed outline (not owned) or the rectangle drawn (owned).
    GEOM_COMP *cropShape = nullptr;
    RECTANGLE *drawn = nullptr;
    GEOM_COMP *displayCopy = nullptr;
};
