/*
 * Turns the current selection or a mouse drag into a crop box, and hands that box to the picture
 * directory to be written out. Either locateShape or a press sets up the shape, drag events change
 * it, and cropTo uses up the resulting cropBox. The three mouse handlers share previous, current,
 * anchor and dragMode, so a press has to come before the drags that rely on them. A rectangle
 * being drawn gets its crop box on release; until then cropBox is empty and cropTo refuses it.
 * Once a shape has been set up, cleanUp is the one place that takes it down again.
 */
#include "editor/crop_op.h"

#include <algorithm>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/listed_members.h"
#include "geometry/analytic_shape.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "picture/libraries/picture_directory.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/scratch_manager.h"

namespace {

const char W_CROP_LOCATE[] = "CROP_OP::locateShape()";
const char W_CROP_TO[] = "CROP_OP::cropTo( char * )";
const char W_CROP_DOWN[] = "CROP_OP::handleEvent( DOWN_EVENT&, BRED *, Boolean * )";
// The layer slot used for each add, remove, replace and lookup here. They must agree, or a shape
// added under one ordinal would not be found for removal.
constexpr int32_t CROP_ORDINAL = 1;

// Press and drag points go through the same conversion as the crop box and the anchor corner, so
// they can be compared and subtracted as integers.
LONG_POINT cropEventPoint(const V787_EVENT &event)
{
    return LONG_POINT(truncatedCoordinate(event.viewPosition().x), truncatedCoordinate(event.viewPosition().y));
}

// BBOX takes its edges in the order top, left, right, bottom, here and in the other constructions
// below.
BBOX cropTruncatedBox(const FLOAT_BBOX &box)
{
    return BBOX(truncatedCoordinate(box.top), truncatedCoordinate(box.left), truncatedCoordinate(box.right),
                truncatedCoordinate(box.bottom));
}

// Both edges count as inside: with left 10 and right 20, x = 10 and x = 20 are held and x = 21 is
// not.
bool cropBoxHolds(const BBOX &box, const LONG_POINT &point)
{
    return point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom;
}

} // namespace

CROP_OP::CROP_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

CROP_OP::~CROP_OP()
{
    NESTED_LEVEL cleanup;
    cleanUp();
}

// The copy wins while it exists, because cropShape then points at the region's own outline, which
// must not be moved or scaled.
GEOM_COMP *CROP_OP::viewWorkShape() const { return displayCopy != nullptr ? displayCopy : cropShape; }

void CROP_OP::dropDrawnRectangle()
{
    if (drawn == nullptr)
        return;
    // The shape has to leave the layer before it is deleted, or the layer would keep a pointer to
    // freed memory.
    if (rbandLayer != nullptr)
        rbandLayer->removeShape(drawn, CROP_ORDINAL);
    clearError();
    // While drawing, cropShape is a second pointer to the same rectangle, so it is cleared before
    // the delete leaves it dangling.
    if (cropShape == drawn)
        cropShape = nullptr;
    delete drawn;
    drawn = nullptr;
}

// Calling this with nothing placed does no harm, since each pointer is tested and nulled after
// use. It calls clearError, so callers that may have an error pending open a NESTED_LEVEL first.
void CROP_OP::cleanUp()
{
    if (displayCopy != nullptr) {
        if (rbandLayer != nullptr)
            rbandLayer->removeShape(displayCopy, CROP_ORDINAL);
        clearError();
        delete displayCopy;
        displayCopy = nullptr;
    }
    dropDrawnRectangle();
    cropShape = nullptr;
    newRectangle = FALSE;
    cropBox.makeEmpty();
}

// Finds an outline through the selection mode, then replaces the old crop rectangle with a copy of
// it. The old rectangle is dropped only after the new outline has been accepted, so a wrong
// selection or a declined question leaves the earlier one in place.
void CROP_OP::locateShape()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    if (picture == nullptr) {
        reportInvalidInvocation(W_CROP_LOCATE);
        return;
    }
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending())
        return;
    REGION *region = nullptr;
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    if (mode == 1) {
        region = selection->viewRegion();
    } else if (mode == 2) {
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        if (!lenses.empty())
            region = lenses.front()->viewRegion();
    } else {
        session->showMessage(MSG_CROP_SELECTION, -1, 0);
        reportError(ERR_SILENT_ABORT, "", W_CROP_LOCATE);
        return;
    }
    GEOM_COMP *outline = region != nullptr && !errorPending() ? region->viewShape() : nullptr;
    // The question is asked only for an outline that exists and is not an axis-aligned box; the
    // order of the tests keeps a null outline from being dereferenced.
    if (outline == nullptr || (!outline->isAxisAlignedBox() && !session->askMessage(MSG_CROP_NOT_RECTANGLE))) {
        if (!errorPending())
            reportError(ERR_SILENT_ABORT, "", W_CROP_LOCATE);
        return;
    }
    cleanUp();
    cropShape = outline;
    FLOAT_BBOX box;
    region->viewBBox(box);
    cropBox = cropTruncatedBox(box);
    if (cropBox.isEmpty() || errorPending())
        return;
    GEOM_COMP *copy = nullptr;
    outline->duplicate(&copy);
    if (!errorPending() && copy != nullptr) {
        displayCopy = copy;
        // The copy is what the mouse grabs by its corners.
        copy->setShowKnotsSetting(TRUE);
        rbandLayer = picture->viewRbandLayer();
        // If the outline itself is already shown in this slot, the copy takes its place, so the
        // two are not displayed on top of each other.
        if (rbandLayer != nullptr && rbandLayer->isInOrdinal(outline, CROP_ORDINAL))
            rbandLayer->replaceShape(outline, copy, CROP_ORDINAL);
        else if (rbandLayer != nullptr)
            rbandLayer->addShape(copy, CROP_ORDINAL, FALSE);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        cleanUp();
    }
}

// Checks that the box overlaps the picture, has the file written, then clears the crop rectangle
// whatever the outcome. Each step is skipped once an error is pending, so the first failure is the
// one reported.
void CROP_OP::cropTo(const char *file_name)
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(W_CROP_TO);
    BBOX pictureBox;
    if (picture != nullptr && !errorPending())
        picture->viewBBox(&pictureBox);
    // The intersection serves only as a test. A crop box spanning x 50 to 80 on a picture spanning
    // 0 to 40 gives left 50 and right 40, which is empty, so the call is refused. The directory is
    // given cropBox itself, not the overlap.
    const BBOX overlap(std::max(cropBox.top, pictureBox.top), std::max(cropBox.left, pictureBox.left),
                       std::min(cropBox.right, pictureBox.right), std::min(cropBox.bottom, pictureBox.bottom));
    if (!errorPending() && (picture == nullptr || manager == nullptr || cropBox.isEmpty() || overlap.isEmpty()))
        reportInvalidInvocation(W_CROP_TO);
    if (!errorPending()) {
        PICTURE_DIRECTORY *directory = PICTURE_DIRECTORY::ofScratchManager(manager);
        if (!errorPending())
            directory->cropPicture(picture, cropBox, file_name);
    }
    NESTED_LEVEL cleanup;
    cleanUp();
}

void CROP_OP::handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (editor == nullptr || editor->viewPicture() == nullptr) {
        reportInvalidInvocation(W_CROP_DOWN);
        return;
    }
    const LONG_POINT point = cropEventPoint(event);
    // Both points start at the press, so the first drag measures its step from there.
    previous = point;
    current = point;
    if (!cropBox.isEmpty()) {
        // A box spanning x 10 to 20 becomes 7 to 23, so a press at 23 grabs it and one at 24
        // starts a new rectangle.
        cropBox = BBOX(cropBox.top - CROP_GRAB_MARGIN, cropBox.left - CROP_GRAB_MARGIN,
                       cropBox.right + CROP_GRAB_MARGIN, cropBox.bottom + CROP_GRAB_MARGIN);
    }
    GEOM_COMP *shape = viewWorkShape();
    if (!cropBox.isEmpty() && shape != nullptr && cropBoxHolds(cropBox, point)) {
        int32_t index = -1;
        auto *corners = dynamic_cast<ANALYTIC_SHAPE *>(shape);
        // Knots 0 to 3 are taken as the corners in order around the shape, so the opposite one is
        // two steps on: knot 3 gives (3 + 2) % 4 = 1. A press inside the box that hits no such
        // knot moves the shape instead.
        if (corners != nullptr && shape->isKnotAt(point, &index) && index >= 0 && index < 4) {
            const FLOAT_POINT opposite = corners->viewKnot((index + 2) % 4);
            anchor = LONG_POINT(truncatedCoordinate(opposite.x), truncatedCoordinate(opposite.y));
            dragMode = CROP_RESIZE;
        } else {
            dragMode = CROP_MOVE;
        }
        newRectangle = FALSE;
        *is_op_completed_ptr = FALSE;
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            cleanUp();
        }
        return;
    }
    pressOutside(point, editor);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        cleanUp();
        return;
    }
    *is_op_completed_ptr = FALSE;
}

// Starts a rectangle of no extent at the press. The old shape is removed before rbandLayer is
// reassigned, and newRectangle is set last, so drags leave the rectangle alone unless the whole
// setup succeeded.
void CROP_OP::pressOutside(const LONG_POINT &point, BRED *editor)
{
    dragMode = CROP_DRAW_NEW;
    PICTURE *picture = editor->viewPicture();
    // What was shown belongs to the layer it was shown in.
    cleanUp();
    rbandLayer = picture->viewRbandLayer();
    picture->clearSelection(FALSE);
    if (errorPending())
        return;
    // Stored in drawn at once, so the caller's cleanUp deletes it if a later step fails.
    drawn = new RECTANGLE(point, point, RECTANGLE::newArgs());
    if (errorPending())
        return;
    cropShape = drawn;
    anchor = point;
    if (rbandLayer != nullptr)
        rbandLayer->addShape(drawn, CROP_ORDINAL, FALSE);
    if (!errorPending())
        newRectangle = TRUE;
}

void CROP_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // The points are updated before the null check, so they follow the pointer even when there is
    // no shape to change.
    previous = current;
    current = cropEventPoint(event);
    *is_op_completed_ptr = FALSE;
    GEOM_COMP *shape = viewWorkShape();
    if (shape == nullptr)
        return;
    if (dragMode == CROP_DRAW_NEW) {
        if (drawn != nullptr && newRectangle) {
            // The rectangle spans the press and the pointer.
            if (rbandLayer != nullptr)
                rbandLayer->removeShape(drawn, CROP_ORDINAL);
            // Sorting the coordinates lets the drag go in any direction: a press at x 50 dragged
            // to x 20 gives corners at 20 and 50.
            drawn->setCorners(LONG_POINT(std::min(anchor.x, current.x), std::min(anchor.y, current.y)),
                              LONG_POINT(std::max(anchor.x, current.x), std::max(anchor.y, current.y)));
            if (!errorPending() && rbandLayer != nullptr)
                rbandLayer->addShape(drawn, CROP_ORDINAL, FALSE);
        }
    } else if (dragMode == CROP_MOVE || dragMode == CROP_RESIZE) {
        // Shown by inverting pixels: erased before it changes, drawn after.
        if (rbandLayer != nullptr)
            rbandLayer->removeShape(shape, CROP_ORDINAL);
        if (dragMode == CROP_MOVE) {
            // Moves by the step since the last event, not since the press: from x 40 to x 45 the
            // shape shifts by 5.
            shape->moveBy(current.x - previous.x, current.y - previous.y);
        } else {
            const BBOX spanned(std::min(anchor.y, current.y), std::min(anchor.x, current.x),
                               std::max(anchor.x, current.x), std::max(anchor.y, current.y));
            const float oldWidth = float(cropBox.right - cropBox.left + 1);
            const float oldHeight = float(cropBox.bottom - cropBox.top + 1);
            const float newWidth = float(spanned.right - spanned.left + 1);
            const float newHeight = float(spanned.bottom - spanned.top + 1);
            if (oldWidth > 0.0f && oldHeight > 0.0f)
                shape->scale(newWidth / oldWidth, newHeight / oldHeight, anchor);
        }
        // The box is measured again from the changed shape, so cropTo and the next press see where
        // the rectangle now is.
        if (!errorPending())
            shape->viewBBox(cropBox);
        if (!errorPending() && rbandLayer != nullptr)
            rbandLayer->addShape(shape, CROP_ORDINAL, FALSE);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        cleanUp();
    }
}

void CROP_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // Only the end of a drawing is handled here. After a move or resize the handler returns
    // without touching the completion flag, as the drag events have already updated cropBox.
    if (!newRectangle || drawn == nullptr)
        return;
    *is_op_completed_ptr = TRUE;
    newRectangle = FALSE;
    if (!errorPending()) {
        if (previous == current) {
            // A click without a drag leaves no rectangle behind.
            cleanUp();
        } else {
            // This is where a drawn rectangle first gets a crop box, which lets later presses grab
            // it and cropTo accept it.
            drawn->viewBBox(cropBox);
            if (!errorPending())
                drawn->showKnots();
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        cleanUp();
    }
}

void CROP_OP::handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr)
{
    current = cropEventPoint(event);
    *is_op_completed_ptr = TRUE;
}
