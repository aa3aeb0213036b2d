// The layout operation: the automatic placement of a library, the frame on
// the rubber-band layer and the pointer and arrow gestures that move and
// resize it.  Coordinates are picture pixels in single floats; the zoom of
// the editor's canvas converts them to screen pixels for the handles.
#include "transforms/layout_op.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/picture_root.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"

namespace {

const char W_LAYOUT_SCALE_OFFSET[] = "LAYOUT_OP::viewScaleOffset() const";
const char W_LAYOUT_FRAME_SCALE[] = "LAYOUT_OP::viewFrameScaleOffset( float *, float *, FLOAT_POINT * )";
const char W_LAYOUT_DRAG[] = "LAYOUT_OP::handleEvent( DRAG_EVENT&, Boolean * )";
const char MSG_LAYOUT_SOURCE_EMPTY[] = "The library's box is less than one pixel wide or high";
// Added to the inclusive right and bottom edges of an integer box to make them outer edges. For a
// box from 0 to 99 the sum rounds to 100.0 in single precision, so the box measures 100 pixels,
// not 99.
constexpr float LAYOUT_EDGE = 0.9999999f;
constexpr float LAYOUT_HANDLE_PIXELS = 7.0f;
constexpr int16_t LAYOUT_KEY_SHIFT = 16;
constexpr int16_t LAYOUT_KEY_CTRL = 17;

// One set of handles for the whole program, null until `install` is called, so each user below
// tests it first.
LAYOUT_VIEW_HANDLES *layoutHandles = nullptr;

// Truncation toward zero that never sees NaN or a value past 32 bits.
int32_t layoutTrunc(double value)
{
    // Infinities are caught here as well and give 0, not the 32-bit limits; only finite values
    // reach the clamps below.
    if (!std::isfinite(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

float layoutBoxWidth(const FLOAT_BBOX &box) { return box.isEmpty() ? 0.0f : box.right - box.left; }
float layoutBoxHeight(const FLOAT_BBOX &box) { return box.isEmpty() ? 0.0f : box.bottom - box.top; }

// The half-open band [v - b, v + b).
bool inBand(float value, float centre, float half) { return value >= centre - half && value < centre + half; }

// Integer division as the frame arithmetic does it: truncating, with 64
// bits for the product before it.
int32_t layoutMulDiv(int32_t a, int32_t b, int32_t divisor)
{
    // The division is done on whole numbers before the conversion, so the fraction is already
    // gone: 100 x 33 / 200 gives 16, and -33 in place of 33 gives -16. A zero divisor answers 0.
    return divisor == 0 ? 0 : layoutTrunc(double(int64_t(a) * int64_t(b) / divisor));
}

// A library file over the path, acquired for reading, released and freed
// whatever happens.
template <class FILE_KIND> class HELD_LIBRARY_FILE {
public:
    // A constructor cannot answer failure, so the caller must test `errorPending()` before using
    // `get()`, which may be null or a file that was not acquired.
    HELD_LIBRARY_FILE(const char *path, const char *where)
    {
        TY_PATH file_path(path);
        file.reset(new (std::nothrow) FILE_KIND(&file_path));
        if (!file) {
            reportOutOfMemory(where);
            return;
        }
        if (!errorPending())
            file->acquire(TRUE);
    }
    ~HELD_LIBRARY_FILE()
    {
        // The acquire may have failed or never been tried, so the state is asked first. The
        // release has its own nested level because this also runs on early returns with an error
        // pending.
        if (file && file->isAcquired()) {
            NESTED_LEVEL cleanup;
            file->release(TRUE);
        }
    }
    HELD_LIBRARY_FILE(const HELD_LIBRARY_FILE &) = delete;
    HELD_LIBRARY_FILE &operator=(const HELD_LIBRARY_FILE &) = delete;
    FILE_KIND *get() const { return file.get(); }

private:
    std::unique_ptr<FILE_KIND> file;
};

} // namespace

LAYOUT_VIEW_HANDLES *LAYOUT_VIEW_HANDLES::installed() { return layoutHandles; }

LAYOUT_VIEW_HANDLES *LAYOUT_VIEW_HANDLES::install(LAYOUT_VIEW_HANDLES *handles)
{
    // Ownership does not move: nothing is deleted here, and the caller gets the earlier handles
    // back so that it can restore them.
    LAYOUT_VIEW_HANDLES *previous = layoutHandles;
    layoutHandles = handles;
    return previous;
}

LAYOUT_OP::LAYOUT_OP() : TRANSFORM_OP(newArgs(11, TRANSFORM_OP_BODY_END))
{
    // The three shapes live as long as the operation; later calls only move them and put them on
    // or take them off the layer.
    frame = new RECTANGLE(RECTANGLE::newArgs());
    firstDiagonal = new STRAIGHT_LINE();
    secondDiagonal = new STRAIGHT_LINE();
}

LAYOUT_OP::~LAYOUT_OP()
{
    NESTED_LEVEL cleanup;
    // The layer was given pointers to these shapes, so they must leave it before they are deleted.
    // Whatever error the hiding raised is dropped, and the deletes follow in any case.
    if (frameShown)
        showFrame(FALSE);
    clearError();
    delete secondDiagonal;
    delete firstDiagonal;
    delete frame;
}

// The step grows while an arrow key is held: repeat 19 moves 1 pixel, 20 moves 2, 30 moves 4, and
// from 40 on it is 8.
int32_t LAYOUT_OP::arrowStep(int32_t repeat_count)
{
    if (repeat_count < 20)
        return 1;
    if (repeat_count < 30)
        return 2;
    if (repeat_count < 40)
        return 4;
    return 8;
}

int32_t LAYOUT_OP::zoomLevelOf(BRED *editor)
{
    V787_CANVAS *canvas = editor != nullptr ? editor->viewCanvas() : nullptr;
    // Level 0 stands in for a missing editor or canvas; `viewScreenBBox` turns it into a factor of
    // 1.
    return canvas != nullptr ? canvas->viewZoomLevel() : 0;
}

void LAYOUT_OP::takePictureAndCanvas()
{
    SESSION *session = SESSION::current();
    // Both are cleared first, so that without a session no pointer from an earlier call survives.
    picture = nullptr;
    canvasWindow = nullptr;
    if (session == nullptr)
        return;
    session->viewCurrentPicture(&picture);
    session->viewCurrentBred(&canvasWindow);
    editor = canvasWindow;
}

int32_t LAYOUT_OP::currentZoomLevel() const { return zoomLevelOf(canvasWindow); }

// ---- placement

void LAYOUT_OP::viewScaleOffset(const char *path, int16_t kind, float *x_scale, float *y_scale, FLOAT_POINT *offset,
                                FLOAT_BBOX *source_box)
{
    // The scale and offset come from the frame, so `fitFrame` must have placed it first. An
    // unknown kind changes nothing but the source box, which is left empty.
    CALL_GUARD guard;
    *source_box = FLOAT_BBOX(0.0f, 0.0f, -1.0f, -1.0f);
    if (kind == LAYOUT_SOURCE_OP_LIST) {
        HELD_LIBRARY_FILE<OP_LIST_FILE> held(path, W_LAYOUT_SCALE_OFFSET);
        if (errorPending())
            return;
        BBOX box;
        ::viewPictureBBox(held.get(), box);
        if (errorPending())
            return;
        *source_box = FLOAT_BBOX(float(box.top), float(box.left), float(box.right) + LAYOUT_EDGE,
                                 float(box.bottom) + LAYOUT_EDGE);
        // Only a library that sticks out of the picture gets a real scale. Otherwise both scales
        // are 0, the mark for no scaling, and the offset is not written, though the frame has been
        // placed all the same.
        if (fitFrame(*source_box)) {
            viewFrameScaleOffset(x_scale, y_scale, offset);
        } else if (!errorPending()) {
            *x_scale = 0.0f;
            *y_scale = 0.0f;
        }
    } else if (kind == LAYOUT_SOURCE_ANIMATION) {
        HELD_LIBRARY_FILE<ANIMATION_FILE> held(path, W_LAYOUT_SCALE_OFFSET);
        if (errorPending())
            return;
        PERS_OBJECT *root_object = nullptr;
        held.get()->viewRoot(&root_object);
        auto *root = dynamic_cast<PICTURE_ROOT *>(root_object);
        // Tested before the null root, so that an error from reading the root is not covered by
        // the damaged-object report.
        if (errorPending())
            return;
        if (root == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The root of the file is not a picture root", W_LAYOUT_SCALE_OFFSET);
            return;
        }
        int16_t width = 0, height = 0;
        root->viewDimensions(&width, &height);
        *source_box = FLOAT_BBOX(0.0f, 0.0f, float(width), float(height));
        // Width and height are counts here, not inclusive edges, so no edge is added. The answer
        // about lying outside is ignored: the scale itself decides below.
        fitFrame(*source_box);
        if (errorPending())
            return;
        viewFrameScaleOffset(x_scale, y_scale, offset);
        if (errorPending())
            return;
        // An animation is only ever reduced, so a scale of 1 or more becomes the 0 that marks no
        // scaling. Each axis is judged by itself, and the offset stays as computed.
        if (*x_scale >= 1.0f)
            *x_scale = 0.0f;
        if (*y_scale >= 1.0f)
            *y_scale = 0.0f;
    }
}

// Centres the library in the current picture, reduced if it is too large but never enlarged, and
// remembers its size and origin for later scaling and dragging. The answer is whether the
// library's own box crosses the picture's edge. FALSE also comes back without a picture or after
// an error, so callers that care test `errorPending()`.
Boolean LAYOUT_OP::fitFrame(const FLOAT_BBOX &source)
{
    CALL_GUARD guard;
    takePictureAndCanvas();
    if (LAYOUT_VIEW_HANDLES *handles = LAYOUT_VIEW_HANDLES::installed(); handles != nullptr && canvasWindow != nullptr)
        handles->hideHandles(canvasWindow);
    if (picture == nullptr)
        return FALSE;
    BBOX picture_box;
    picture->viewBBox(&picture_box);
    if (errorPending())
        return FALSE;
    const FLOAT_BBOX p(float(picture_box.top), float(picture_box.left), float(picture_box.right) + LAYOUT_EDGE,
                       float(picture_box.bottom) + LAYOUT_EDGE);
    // Position counts as well as size. In a picture 800 wide, a library from 750 to 850 is outside
    // though it would fit; its frame is centred from 350 to 450, at scale 1 with an x offset of
    // -400.
    const Boolean outside =
        source.left < p.left || source.right > p.right || source.top < p.top || source.bottom > p.bottom;
    // Whole pixels from here on; an empty box gives 0, which `viewFrameScaleOffset` later refuses.
    sourceWidth = layoutTrunc(layoutBoxWidth(source));
    sourceHeight = layoutTrunc(layoutBoxHeight(source));
    sourceOrigin = FLOAT_POINT(source.left, source.top);
    const float pw = layoutBoxWidth(p);
    const float ph = layoutBoxHeight(p);
    int32_t w = sourceWidth;
    int32_t h = sourceHeight;
    // The proportions are compared by cross-multiplying, which needs no division by a zero side. A
    // 1600 x 600 library in an 800 x 600 picture is limited by its width: 600 x 800 is less than
    // 1600 x 600, so the frame becomes 800 x 300.
    if (float(sourceWidth) > pw || float(sourceHeight) > ph) {
        // Reduced to the side that limits it; a library box without width
        // or height has no proportions to keep.
        if (double(sourceHeight) * pw >= double(sourceWidth) * ph) {
            h = layoutTrunc(ph);
            w = sourceHeight > 0 ? layoutTrunc(double(ph) * sourceWidth / sourceHeight) : 0;
        } else {
            w = layoutTrunc(pw);
            h = sourceWidth > 0 ? layoutTrunc(double(pw) * sourceHeight / sourceWidth) : 0;
        }
    }
    const float cx = (p.left + p.right) * 0.5f;
    const float cy = (p.top + p.bottom) * 0.5f;
    // Only the top-left uses the halved size; the other corner is the full size away from it. An
    // odd width of 101 therefore still gives a frame 101 wide, and the scale derived from it stays
    // exact.
    const FLOAT_POINT top_left(cx - float(w / 2), cy - float(h / 2));
    const FLOAT_POINT bottom_right(top_left.x + float(w), top_left.y + float(h));
    placeShapes(top_left, bottom_right);
    return outside;
}

void LAYOUT_OP::fitToSource(const FLOAT_BBOX &source)
{
    CALL_GUARD guard;
    fitFrame(source);
    if (!errorPending())
        showFrame(TRUE);
}

// Finds the mapping that takes a library point p to p x scale + offset and puts the library's
// origin on the frame's first corner. With origin x 20, width 100 and a frame from 100 to 300, the
// scale is 2 and the offset 60, and 20 x 2 + 60 is 100 again. The size and origin are those of the
// last `fitFrame`.
void LAYOUT_OP::viewFrameScaleOffset(float *x_scale, float *y_scale, FLOAT_POINT *offset)
{
    CALL_GUARD guard;
    // These sizes are the divisors below. On this error the three results are left as they were.
    if (sourceWidth < 1 || sourceHeight < 1) {
        reportError(ERR_LAYOUT_SOURCE_EMPTY, MSG_LAYOUT_SOURCE_EMPTY, W_LAYOUT_FRAME_SCALE);
        return;
    }
    FLOAT_POINT first, second;
    frame->viewCorners(first, second);
    *x_scale = (second.x - first.x) / float(sourceWidth);
    *y_scale = (second.y - first.y) / float(sourceHeight);
    *offset = FLOAT_POINT(first.x - sourceOrigin.x * *x_scale, first.y - sourceOrigin.y * *y_scale);
}

FLOAT_BBOX LAYOUT_OP::viewFrameBBox() const
{
    FLOAT_POINT first, second;
    frame->viewCorners(first, second);
    // The box takes top, left, right, bottom, so y comes first although the points are x, y.
    return FLOAT_BBOX(first.y, first.x, second.x, second.y);
}

BBOX LAYOUT_OP::viewScreenBBox() const
{
    const int32_t level = currentZoomLevel();
    // Levels from 0 up enlarge by level + 1, negative ones reduce: level 1 doubles, -1 halves, -3
    // gives a quarter. Both rows are moved down by one afterwards, so at level 1 a corner at x 10,
    // y 10 becomes x 20, y 21.
    const double g = level >= 0 ? double(level) + 1.0 : 1.0 / (1.0 - double(level));
    const FLOAT_BBOX box = viewFrameBBox();
    return BBOX(layoutTrunc(box.top * g) + 1, layoutTrunc(box.left * g), layoutTrunc(box.right * g),
                layoutTrunc(box.bottom * g) + 1);
}

// ---- the frame on the rubber-band layer

void LAYOUT_OP::placeShapes(const FLOAT_POINT &top_left, const FLOAT_POINT &bottom_right)
{
    // Changes the geometry only and does not touch the layer. Shapes already drawn must be taken
    // off first, as `setFrameCorners` does.
    frame->setCorners(top_left, bottom_right);
    if (!errorPending())
        firstDiagonal->setEnds(top_left, bottom_right);
    if (!errorPending())
        secondDiagonal->setEnds(FLOAT_POINT(bottom_right.x, top_left.y), FLOAT_POINT(top_left.x, bottom_right.y));
}

void LAYOUT_OP::handHandleBox()
{
    // The handles work in screen pixels and do not follow the frame by themselves, so this is
    // called again after the frame has moved.
    if (LAYOUT_VIEW_HANDLES *handles = LAYOUT_VIEW_HANDLES::installed(); handles != nullptr && canvasWindow != nullptr)
        handles->setHandleBox(canvasWindow, viewScreenBBox());
}

void LAYOUT_OP::showFrame(Boolean show)
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    PICTURE *current = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&current);
    // Without a picture there is no layer to draw on, and `frameShown` keeps its value.
    if (current == nullptr)
        return;
    // `setFrameCorners` reaches the layer through this member, so it has to be the picture on
    // whose layer the shapes are put.
    picture = current;
    RBAND_REND_LAYER *layer = current->viewRbandLayer();
    LAYOUT_VIEW_HANDLES *handles = LAYOUT_VIEW_HANDLES::installed();
    if (show && !frameShown) {
        // The box is handed over before the handles appear, so that they do not come up at their
        // former place.
        handHandleBox();
        if (handles != nullptr && canvasWindow != nullptr)
            handles->showHandles(canvasWindow);
        if (layer != nullptr) {
            layer->addShape(frame, LAYOUT_ORDINAL, FALSE);
            if (!errorPending())
                layer->addShape(firstDiagonal, LAYOUT_ORDINAL, FALSE);
            if (!errorPending())
                layer->addShape(secondDiagonal, LAYOUT_ORDINAL, FALSE);
        }
        // The flag changes only when every step went through. A picture without a rubber-band
        // layer counts as success too.
        if (!errorPending())
            frameShown = TRUE;
    } else if (show) {
        // Asked again while shown: the layer drops what ordinal 1 holds and
        // the frame counts as shown still.
        if (layer != nullptr)
            layer->removeAllShapes(LAYOUT_ORDINAL);
    } else if (frameShown) {
        if (handles != nullptr && canvasWindow != nullptr)
            handles->hideHandles(canvasWindow);
        if (layer != nullptr) {
            // Taken off in the reverse of the order in which they were added.
            layer->removeShape(secondDiagonal, LAYOUT_ORDINAL);
            if (!errorPending())
                layer->removeShape(firstDiagonal, LAYOUT_ORDINAL);
            if (!errorPending())
                layer->removeShape(frame, LAYOUT_ORDINAL);
        }
        if (!errorPending())
            frameShown = FALSE;
    }
}

void LAYOUT_OP::setFrameCorners(const FLOAT_POINT &top_left, const FLOAT_POINT &bottom_right)
{
    CALL_GUARD guard;
    // Null while the frame is hidden; then only the corners change, and a later `showFrame` draws
    // them at the new place.
    RBAND_REND_LAYER *layer = picture != nullptr && frameShown ? picture->viewRbandLayer() : nullptr;
    // Drawn by inverting: erased at the old place, drawn at the new one.
    if (layer != nullptr) {
        layer->removeShape(secondDiagonal, LAYOUT_ORDINAL);
        layer->removeShape(firstDiagonal, LAYOUT_ORDINAL);
        layer->removeShape(frame, LAYOUT_ORDINAL);
    }
    // The corners may change only between the removal and the adding: a shape moved while on the
    // layer would be erased at its new place and leave its old outline behind.
    if (!errorPending())
        placeShapes(top_left, bottom_right);
    if (layer != nullptr && !errorPending()) {
        layer->addShape(frame, LAYOUT_ORDINAL, FALSE);
        layer->addShape(firstDiagonal, LAYOUT_ORDINAL, FALSE);
        layer->addShape(secondDiagonal, LAYOUT_ORDINAL, FALSE);
    }
}

void LAYOUT_OP::moveFrameBy(float dx, float dy)
{
    const FLOAT_BBOX box = viewFrameBBox();
    // Both corners get the same shift, so the size is kept. Nothing holds the frame inside the
    // picture.
    setFrameCorners(FLOAT_POINT(box.left + dx, box.top + dy), FLOAT_POINT(box.right + dx, box.bottom + dy));
}

void LAYOUT_OP::redrawFrame()
{
    if (LAYOUT_VIEW_HANDLES *handles = LAYOUT_VIEW_HANDLES::installed(); handles != nullptr && canvasWindow != nullptr)
        handles->showHandles(canvasWindow);
    handHandleBox();
}

// Sets `grabCode` to what lies under the point: one of the eight handles, the inside of the frame,
// or nothing. The press handler relies on it to choose the anchor.
void LAYOUT_OP::updateGrabCode(const FLOAT_POINT &point)
{
    const FLOAT_BBOX box = viewFrameBBox();
    const float z = ZOOM_FACTOR(currentZoomLevel()).value();
    // Half a handle's side, scaled by the zoom. At a factor of 1 it is 3.5, so a handle centred on
    // 100 takes positions from 96.5 up to but not including 103.5.
    const float b = z * LAYOUT_HANDLE_PIXELS * 0.5f;
    const float mx = (box.left + box.right) / 2.0f;
    const float my = (box.top + box.bottom) / 2.0f;
    const float x = point.x, y = point.y;
    const struct {
        float cx, cy;
        int32_t code;
    } handles[] = {
        {box.left, box.top, LAYOUT_GRAB_TOP_LEFT},      {mx, box.top, LAYOUT_GRAB_TOP},
        {box.right, box.top, LAYOUT_GRAB_TOP_RIGHT},    {box.right, my, LAYOUT_GRAB_RIGHT},
        {box.right, box.bottom, LAYOUT_GRAB_BOTTOM_RIGHT}, {mx, box.bottom, LAYOUT_GRAB_BOTTOM},
        {box.left, box.bottom, LAYOUT_GRAB_BOTTOM_LEFT}, {box.left, my, LAYOUT_GRAB_LEFT},
    };
    // The first match wins. On a frame so small that handles overlap, the earlier entry is taken,
    // the top-left corner before all others.
    for (const auto &h : handles) {
        if (inBand(x, h.cx, b) && inBand(y, h.cy, b)) {
            grabCode = h.code;
            return;
        }
    }
    // Reached only when no handle matched, so an edge handle has priority over moving the frame.
    // Right and bottom edges themselves are outside.
    grabCode = x >= box.left && x < box.right && y >= box.top && y < box.bottom ? LAYOUT_GRAB_MOVE : LAYOUT_GRAB_NONE;
}

// ---- pointer and keys

void LAYOUT_OP::handleEvent(DOWN_EVENT &event, BRED *, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    const FLOAT_POINT point = event.viewPosition();
    // What the press grabs is what lies under it, whether or not the view
    // asked on the way there.
    updateGrabCode(point);
    const FLOAT_BBOX box = viewFrameBBox();
    if (grabCode != LAYOUT_GRAB_NONE) {
        if (LAYOUT_VIEW_HANDLES *handles = LAYOUT_VIEW_HANDLES::installed(); handles != nullptr && canvasWindow)
            handles->hideHandles(canvasWindow);
        // The press point also serves as the sign that a drag is under way. A press that grabs
        // nothing leaves it alone, and the drag handler then ignores the movement.
        pressPoint = lastPoint = currPoint = point;
        SESSION *session = SESSION::current();
        if (session != nullptr)
            session->viewCurrentPicture(&picture);
        // The event carries up to two keys in no fixed order, so each is looked for in both
        // places. They are read at the press only; a key changed during the drag has no effect.
        const int16_t k1 = event.viewFirstKey(), k2 = event.viewSecondKey();
        keepProportions = k1 == LAYOUT_KEY_SHIFT || k2 == LAYOUT_KEY_SHIFT ? TRUE : FALSE;
        fromCentre = k1 == LAYOUT_KEY_CTRL || k2 == LAYOUT_KEY_CTRL ? TRUE : FALSE;
        const float midX = (box.left + box.right) / 2.0f, midY = (box.top + box.bottom) / 2.0f;
        // The centre is the anchor only with both keys held. Ctrl alone resizes from the opposite
        // side like a plain drag.
        if (keepProportions && fromCentre) {
            anchor = FLOAT_POINT(midX, midY);
        } else {
            // The anchor is the point that stays put: the corner or the middle of the side
            // opposite the grabbed handle. A move needs none, since it works from the last pointer
            // position.
            switch (grabCode) {
            case LAYOUT_GRAB_RIGHT: anchor = FLOAT_POINT(box.left, midY); break;
            case LAYOUT_GRAB_LEFT: anchor = FLOAT_POINT(box.right, midY); break;
            case LAYOUT_GRAB_BOTTOM_RIGHT: anchor = FLOAT_POINT(box.left, box.top); break;
            case LAYOUT_GRAB_BOTTOM_LEFT: anchor = FLOAT_POINT(box.right, box.top); break;
            case LAYOUT_GRAB_TOP_RIGHT: anchor = FLOAT_POINT(box.left, box.bottom); break;
            case LAYOUT_GRAB_TOP_LEFT: anchor = FLOAT_POINT(box.right, box.bottom); break;
            case LAYOUT_GRAB_BOTTOM: anchor = FLOAT_POINT(midX, box.top); break;
            case LAYOUT_GRAB_TOP: anchor = FLOAT_POINT(midX, box.bottom); break;
            default: break;
            }
        }
    }
    *is_op_completed_ptr = FALSE;
}

// Works out the frame for a pointer position without changing anything. FALSE means there is
// nothing to apply: the grab is no handle, or an error was reported.
Boolean LAYOUT_OP::resizedCorners(const FLOAT_POINT &point, FLOAT_POINT *top_left, FLOAT_POINT *bottom_right)
{
    const FLOAT_BBOX box = viewFrameBBox();
    // Measured from the fixed anchor, not from the last event, so truncation does not add up over
    // a long drag. The signs matter: a left or top handle normally gives negative values.
    const int32_t dx = layoutTrunc(double(point.x) - anchor.x);
    const int32_t dy = layoutTrunc(double(point.y) - anchor.y);
    const int32_t code = grabCode;
    const bool sides = code == LAYOUT_GRAB_RIGHT || code == LAYOUT_GRAB_LEFT;
    const bool tops = code == LAYOUT_GRAB_BOTTOM || code == LAYOUT_GRAB_TOP;
    const bool corners = code == LAYOUT_GRAB_BOTTOM_RIGHT || code == LAYOUT_GRAB_BOTTOM_LEFT ||
                         code == LAYOUT_GRAB_TOP_RIGHT || code == LAYOUT_GRAB_TOP_LEFT;
    if (!sides && !tops && !corners)
        return FALSE;
    // The proportional sizes divide by these. `layoutMulDiv` would quietly answer 0 and collapse
    // the frame, so the empty library is reported instead.
    if (keepProportions && (sourceWidth < 1 || sourceHeight < 1)) {
        reportError(ERR_LAYOUT_SOURCE_EMPTY, MSG_LAYOUT_SOURCE_EMPTY, W_LAYOUT_DRAG);
        return FALSE;
    }
    int32_t w = 0, h = 0;
    if (sides) {
        w = dx;
        // With a library of 200 x 100 and the side pulled 50 from the anchor, the height follows
        // as 25. Without proportions the present height is kept.
        h = keepProportions ? layoutMulDiv(sourceHeight, w, sourceWidth) : layoutTrunc(layoutBoxHeight(box));
    } else if (tops) {
        h = dy;
        w = keepProportions ? layoutMulDiv(sourceWidth, h, sourceHeight) : layoutTrunc(layoutBoxWidth(box));
    } else if (!keepProportions) {
        w = dx;
        h = dy;
    } else {
        // The side that moved more, relative to the library's size, leads;
        // compared exactly (whole-number quotients would let the height
        // lead every drag shorter than the library).
        if (int64_t(std::abs(int64_t(dx))) * sourceHeight > int64_t(std::abs(int64_t(dy))) * sourceWidth) {
            w = dx;
            h = layoutMulDiv(sourceHeight, dx, sourceWidth);
            // At these two corners x and y run in opposite directions, so the derived side needs
            // the other sign. Library 200 x 100, top-right handle, dx 80, dy -10: 80 x 100 beats
            // 10 x 200, w is 80 and h is 40, turned to -40 so that the frame grows upwards from
            // the anchor.
            if (code == LAYOUT_GRAB_TOP_RIGHT || code == LAYOUT_GRAB_BOTTOM_LEFT)
                h = -h;
        } else {
            // Also taken on a tie. In the same example with dy -60, 80 x 100 loses to 60 x 200: h
            // is -60 and w comes out as -120, turned to 120.
            h = dy;
            w = layoutMulDiv(sourceWidth, dy, sourceHeight);
            if (code == LAYOUT_GRAB_TOP_RIGHT || code == LAYOUT_GRAB_BOTTOM_LEFT)
                w = -w;
        }
    }
    float left, right, top, bottom;
    // Here the sizes are distances from the centre to each edge, so a pull of 50 makes the frame
    // 100 wide. The signs are dropped because both sides move alike.
    if (keepProportions && fromCentre) {
        left = anchor.x - float(std::abs(w));
        right = anchor.x + float(std::abs(w));
        top = anchor.y - float(std::abs(h));
        bottom = anchor.y + float(std::abs(h));
    } else {
        // The anchor of a top or bottom handle is the middle of a side, so the width is spread to
        // both sides of it; in the other cases the anchor is itself a vertical edge. The block
        // below does the same for the height.
        if (tops) {
            left = anchor.x - float(w / 2);
            right = anchor.x + float(w / 2);
        } else {
            left = anchor.x;
            right = anchor.x + float(w);
        }
        if (sides) {
            top = anchor.y - float(h / 2);
            bottom = anchor.y + float(h / 2);
        } else {
            top = anchor.y;
            bottom = anchor.y + float(h);
        }
    }
    // A handle dragged past its anchor flips the frame; the corners stay
    // ordered.
    *top_left = FLOAT_POINT(std::min(left, right), std::min(top, bottom));
    *bottom_right = FLOAT_POINT(std::max(left, right), std::max(top, bottom));
    return TRUE;
}

void LAYOUT_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    currPoint = event.viewPosition();
    *is_op_completed_ptr = FALSE;
    // A press that grabbed nothing changes nothing.
    if (pressPoint.x == -1.0f && pressPoint.y == -1.0f)
        return;
    if (grabCode == LAYOUT_GRAB_MOVE) {
        // A move adds the distance since the last event to the frame's present place, which is why
        // `lastPoint` has to be brought up to date at the end of each drag event.
        moveFrameBy(currPoint.x - lastPoint.x, currPoint.y - lastPoint.y);
    } else {
        FLOAT_POINT top_left, bottom_right;
        if (resizedCorners(currPoint, &top_left, &bottom_right))
            setFrameCorners(top_left, bottom_right);
    }
    lastPoint = currPoint;
}

void LAYOUT_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (pressPoint.x != -1.0f && pressPoint.y != -1.0f) {
        // The drag moved the frame without telling the handles, which have been hidden since the
        // press; they get the final box before they reappear.
        handHandleBox();
        if (LAYOUT_VIEW_HANDLES *handles = LAYOUT_VIEW_HANDLES::installed(); handles != nullptr && canvasWindow)
            handles->showHandles(canvasWindow);
        currPoint = event.viewPosition();
    }
    *is_op_completed_ptr = TRUE;
    // Marks that no press is active, so pointer movement is ignored until the next press that
    // grabs something.
    pressPoint = FLOAT_POINT(-1.0f, -1.0f);
}

void LAYOUT_OP::handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (LAYOUT_VIEW_HANDLES *handles = LAYOUT_VIEW_HANDLES::installed(); handles != nullptr && canvasWindow)
        handles->hideHandles(canvasWindow);
    const float step = float(arrowStep(event.viewRepeatCount()));
    float dx = 0.0f, dy = 0.0f;
    // These are the virtual key codes of the left, up, right and down arrows; y grows downwards,
    // so up is negative. Another key leaves both shifts at 0: the frame is redrawn in place and
    // the operation still counts as completed.
    switch (event.viewKeyCode()) {
    case 37: dx = -step; break;
    case 38: dy = -step; break;
    case 39: dx = step; break;
    case 40: dy = step; break;
    default: break;
    }
    moveFrameBy(dx, dy);
    // The box is computed from the frame's corners, so it can be handed on only after the move.
    handHandleBox();
    *is_op_completed_ptr = TRUE;
}
