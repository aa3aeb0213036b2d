/*
 * Distorts a lens or the selection region by dragging a corner of its box, or by applying a stored
 * matrix. A press puts up the frame, drags move a pair of corners, and the release solves the
 * matrix from box to frame, writes it into the body and applies it. The applying code reads the
 * matrix back from the body, so a release and performOn share one path through
 * _noteTransformComplete. The frame and drag state belong to one gesture, and _reset ends it.
 */
#include "transforms/perspective_op.h"

#include <cmath>
#include <cstring>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/projective_matrix.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "masks/pix_map.h"
#include "paint/raster_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "transforms/transform_tools.h"

namespace {
PERS_TYPE_REGISTRAR perspectiveOpRegistrar(PERSPECTIVE_OP_TYPE, buildPersObject<PERSPECTIVE_OP>);

constexpr const char *W_PERSPECTIVE_INIT = "PERSPECTIVE_OP::_initOp()";
constexpr const char *W_PERSPECTIVE_APPLY = "PERSPECTIVE_OP::_noteTransformComplete( )";
// A determinant this small, relative to the entries, is a collapsed frame.
constexpr double PERSPECTIVE_SINGULAR = 1e-9;

bool perspectiveMatrixSound(const double m[9])
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i]))
            return false;
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    double scale = 0.0;
    for (int i = 0; i < 9; ++i)
        scale = std::fmax(scale, std::fabs(m[i]));
    // Multiplying all nine entries by k multiplies the determinant and the cube of the largest
    // entry alike by k cubed, apart from sign, so a matrix and its multiples get the same answer.
    // The identity has determinant 1 against a limit of 1e-9 and passes.
    return scale > 0.0 && std::fabs(det) > PERSPECTIVE_SINGULAR * scale * scale * scale;
}

// The denominator of the mapping, g x + h y + i, keeps one sign over a box
// when it has that sign at the four corners (it is linear).
bool perspectiveDenominatorPositive(const double m[9], const FLOAT_BBOX &box)
{
    const double xs[2] = {box.left, box.right};
    const double ys[2] = {box.top, box.bottom};
    for (double x : xs)
        for (double y : ys)
            if (!(m[6] * x + m[7] * y + m[8] > 0.0))
                return false;
    return true;
}
} // namespace

Boolean perspectiveRectToQuad(float matrix[9], const FLOAT_BBOX &box, const FLOAT_POINT quad[4])
{
    const double w = double(box.right) - box.left;
    const double h = double(box.bottom) - box.top;
    if (box.isEmpty() || w <= 0.0 || h <= 0.0)
        return FALSE;
    // The unit square onto the quadrilateral: (0,0) top-left, (1,0)
    // top-right, (1,1) bottom-right, (0,1) bottom-left.
    const double x0 = quad[0].x, y0 = quad[0].y, x1 = quad[1].x, y1 = quad[1].y;
    // The quadrilateral comes in row order, but the formulas need the corners going round, so
    // entries 3 and 2 change places here.
    const double x2 = quad[3].x, y2 = quad[3].y, x3 = quad[2].x, y3 = quad[2].y;
    // Both are zero when the frame is a parallelogram, and the mapping is then affine. For the box
    // 0..100 with its top edge drawn in to x = 10..90, sx = 10 - 90 + 100 - 0 = 20 and sy = 0, so
    // the general branch runs.
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    double a, b, c, d, e, f, g, hh;
    if (sx == 0.0 && sy == 0.0) {
        a = x1 - x0, b = x2 - x1, c = x0;
        d = y1 - y0, e = y2 - y1, f = y0;
        g = 0.0, hh = 0.0;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        // Zero when the top-right, bottom-right and bottom-left corners lie on one line, for
        // example when the bottom edge has closed to a point.
        if (den == 0.0)
            return FALSE;
        // In the same example den = -10000, g = 0 and hh = -0.2, so the denominator falls from 1
        // at the top to 0.8 at the bottom, and the bottom-right corner comes out as 80 / 0.8 =
        // 100.
        g = (sx * dy2 - dx2 * sy) / den;
        hh = (dx1 * sy - sx * dy1) / den;
        a = x1 - x0 + g * x1, b = x3 - x0 + hh * x3, c = x0;
        d = y1 - y0 + g * y1, e = y3 - y0 + hh * y3, f = y0;
    }
    // Then the box onto the unit square: u = (x - left) / w, v = (y - top) / h.
    const double m[9] = {a / w, b / h, c - a * box.left / w - b * box.top / h,
                         d / w, e / h, f - d * box.left / w - e * box.top / h,
                         g / w, hh / h, 1.0 - g * box.left / w - hh * box.top / h};
    // A top edge closed to a point can pass the den test but makes a, d and g zero, so the
    // determinant is 0 and the frame is refused here, before the caller's matrix is written.
    if (!perspectiveMatrixSound(m) || !perspectiveDenominatorPositive(m, box))
        return FALSE;
    for (int i = 0; i < 9; ++i)
        matrix[i] = float(m[i]);
    return TRUE;
}

PERSPECTIVE_OP::PERSPECTIVE_OP() : TRANSFORM_OP(newArgs())
{
    float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    setMatrix(identity);
}

PERSPECTIVE_OP::PERSPECTIVE_OP(const ImplConstr &args) : TRANSFORM_OP(args) {}

PERSPECTIVE_OP::~PERSPECTIVE_OP()
{
    NESTED_LEVEL cleanup;
    _reset();
}

// Entry i lies at 60 + 4i, so the last starts at 92 and ends the 96-byte body. Values are stored
// unchecked; replayRaster and _noteTransformComplete test them before use.
void PERSPECTIVE_OP::setMatrix(const float matrix[9])
{
    for (int i = 0; i < 9; ++i)
        putFloat(body, PERSPECTIVE_OP_MATRIX + 4 * size_t(i), matrix[i]);
}

void PERSPECTIVE_OP::viewMatrix(float matrix[9]) const
{
    for (int i = 0; i < 9; ++i)
        matrix[i] = getFloat(body, PERSPECTIVE_OP_MATRIX + 4 * size_t(i));
}

void PERSPECTIVE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicateTransformOp<PERSPECTIVE_OP>(this, mgr, copy_ptr, is_new_ptr,
                                         "PERSPECTIVE_OP::duplicate( OP_RASTER_MGR *, BRED_OP **)",
                                         [this](PERSPECTIVE_OP *copy) {
                                             float m[9];
                                             viewMatrix(m);
                                             copy->setMatrix(m);
                                             _copyTransformTo(copy);
                                         });
}

void PERSPECTIVE_OP::replayRaster(RASTER_OP *raster)
{
    float m[9];
    viewMatrix(m);
    double md[9];
    for (int i = 0; i < 9; ++i)
        md[i] = m[i];
    if (!perspectiveMatrixSound(md)) {
        reportError(PERSPECTIVE_BAD_FRAME, "The perspective frame has no sound mapping",
                    "PERSPECTIVE_OP::replayRaster( RASTER_OP *)");
        return;
    }
    const float rows[3][3] = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
    raster->perspective(rows);
}

void PERSPECTIVE_OP::__transformRegion(REGION *region)
{
    CALL_GUARD guard;
    float m[9];
    viewMatrix(m);
    if (GEOM_COMP *outline = region->viewShape())
        outline->perspective(m);
}

void PERSPECTIVE_OP::__transformLens(LENS *lens)
{
    CALL_GUARD guard;
    REGION *region = lens->viewRegion();
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr)
        return;
    float m[9];
    viewMatrix(m);
    const FLOAT_POINT frameCorners[4] = {corners[0], corners[1], corners[3], corners[2]};
    // On a release the outline also gets the frame corners and the starting box that the matrix
    // was solved from; performOn has just the stored matrix to give.
    if (cornerDragActive)
        outline->perspective(m, frameCorners, &startBox);
    else
        outline->perspective(m);
    if (!errorPending() && !outline->isAnalytic())
        if (PIX_MAP *map = dynamic_cast<PIX_MAP *>(outline))
            map->condense();
    const float rows[3][3] = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
    if (!errorPending())
        lens->perspective(rows);
}

// The lens pointer tells the caller which case it has: set for a lens, null for the selection
// region or for no target. Of several lenses the first is taken.
REGION *PERSPECTIVE_OP::_targetRegion(LENS **lens_ptr)
{
    *lens_ptr = nullptr;
    const int32_t mode = _selectionMode();
    if (mode == SELECTION_REGION)
        return selection->viewRegion();
    if (_isLensesOnly(mode)) {
        std::vector<LENS *> lenses = _selectedLenses(FALSE);
        if (lenses.empty())
            return nullptr;
        *lens_ptr = lenses.front();
        return lenses.front()->viewRegion();
    }
    return nullptr;
}

void PERSPECTIVE_OP::_noteTransformComplete()
{
    CALL_GUARD guard;
    if (!_lookUpPicture())
        return;
    float m[9];
    viewMatrix(m);
    double md[9];
    for (int i = 0; i < 9; ++i)
        md[i] = m[i];
    if (!perspectiveMatrixSound(md)) {
        reportError(PERSPECTIVE_BAD_FRAME, "The perspective frame has no sound mapping", W_PERSPECTIVE_APPLY);
        return;
    }
    LENS *lens = nullptr;
    REGION *region = _targetRegion(&lens);
    if (region == nullptr || errorPending())
        return;
    BBOX first;
    BBOX second;
    if (lens != nullptr) {
        lens->viewRegionBBox(first);
        second = first;
        __transformLens(lens);
        if (!errorPending())
            lens->invalidateBoxes();
    } else {
        __transformRegion(region);
    }
    if (errorPending())
        return;
    if (regionLayer == nullptr)
        regionLayer = picture->viewRegionLayer();
    if (regionLayer != nullptr)
        regionLayer->noteRegionChanged(region, TRUE);
    if (lens != nullptr) {
        BBOX after;
        lens->viewRegionBBox(after);
        // Both boxes grow to cover the old and the new extent, so the area the lens has left is
        // reported as well. A lens going from 0..100 to 10..130 damages 0..130.
        uniteBox(first, after);
        uniteBox(second, after);
        if (!first.isEmpty())
            picture->noteDamage(first, second);
    }
    if (regionLayer != nullptr)
        regionLayer->refreshDisplay();
}

void PERSPECTIVE_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    _noteTransformComplete();
    setEditor(nullptr);
}

// Ends a gesture; a second call finds no frame and just sets the same state again. The band leaves
// the layer before the delete, or the layer could keep a pointer to a freed shape. The matrix in
// the body is kept.
void PERSPECTIVE_OP::_reset()
{
    if (frame != nullptr) {
        _removeBandFromLayer(frame);
        delete frame;
        frame = nullptr;
    }
    setEditor(nullptr);
    needsCorner = TRUE;
    cornerDragActive = FALSE;
    dragged = partner = -1;
}

void PERSPECTIVE_OP::noteEditorClosing(BRED *closing)
{
    NESTED_LEVEL cleanup;
    _reset();
    TRANSFORM_OP::noteEditorClosing(closing);
}

void PERSPECTIVE_OP::_initOp()
{
    CALL_GUARD guard;
    setEditor(nullptr);
    if (!_lookUpPicture())
        return;
    rbandLayer = picture->viewRbandLayer();
    const int32_t mode = _selectionMode();
    // Several lenses are let through, and _targetRegion then picks the first; a group or a mixed
    // selection is refused.
    if (mode == SELECTION_GROUP || (mode == SELECTION_SEVERAL && !_isLensesOnly(mode))) {
        if (SESSION *session = SESSION::current())
            session->showMessage(PERSPECTIVE_MULTIPLE_MESSAGE, 0, 0);
        reportError(ERR_SILENT_ABORT, "", W_PERSPECTIVE_INIT);
        _reset();
        return;
    }
    LENS *lens = nullptr;
    REGION *region = _targetRegion(&lens);
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr || errorPending()) {
        _reset();
        return;
    }
    outline->viewBBox(startBox);
    frame = checkedNew<RECTANGLE>(W_PERSPECTIVE_INIT, RECTANGLE::newArgs());
    if (frame == nullptr) {
        _reset();
        return;
    }
    frame->setCorners(FLOAT_POINT(startBox.left, startBox.top), FLOAT_POINT(startBox.right, startBox.bottom));
    frame->showKnots();
    _addBandToLayer(frame);
    // The corners run clockwise from the top left, and the partner arithmetic in _chooseCorner
    // depends on this order.
    corners[0] = FLOAT_POINT(startBox.left, startBox.top);
    corners[1] = FLOAT_POINT(startBox.right, startBox.top);
    corners[2] = FLOAT_POINT(startBox.right, startBox.bottom);
    corners[3] = FLOAT_POINT(startBox.left, startBox.bottom);
    needsCorner = TRUE;
    if (errorPending())
        _reset();
}

void PERSPECTIVE_OP::handleEvent(DOWN_EVENT &event, BRED *, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    _initOp();
    if (errorPending() || frame == nullptr) {
        _reset();
        *is_op_completed_ptr = TRUE;
        return;
    }
    pointer = event.viewPosition();
    *is_op_completed_ptr = FALSE;
}

// Settles the axis, the corner and its partner once per gesture. In mode Y the pair is a
// horizontal edge that stays level while its ends move together or apart; in mode X it is a
// vertical edge. Without a key, a mostly sideways first movement such as (6, 2) chooses Y, and so
// does a tie.
void PERSPECTIVE_OP::_chooseCorner(const FLOAT_POINT &movement, const V787_EVENT &event)
{
    if (event.isShift())
        dragMode = TRANSFORM_CONSTRAINT_X;
    else if (event.viewFirstKey() == -1)
        dragMode = TRANSFORM_CONSTRAINT_Y;
    else
        dragMode = std::fabs(movement.x) >= std::fabs(movement.y) ? TRANSFORM_CONSTRAINT_Y : TRANSFORM_CONSTRAINT_X;
    float best = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        const float dx = corners[i].x - previousPointer.x;
        const float dy = corners[i].y - previousPointer.y;
        const float dist = dx * dx + dy * dy;
        if (i == 0 || dist < best) {
            best = dist;
            dragged = i;
        }
    }
    grabbed = corners[dragged];
    cornerDragActive = TRUE;
    // With corner 0 dragged, mode Y gives 0 ^ 1 = 1, the top right, and mode X gives 3 - 0 = 3,
    // the bottom left.
    partner = dragMode == TRANSFORM_CONSTRAINT_Y ? (dragged ^ 1) : 3 - dragged;
    // Box and centre are taken before the corners move and stay fixed for the drag, as the limits
    // _moveCorner works with.
    frameBox = FLOAT_BBOX(corners[0].y, corners[0].x, corners[0].x, corners[0].y);
    for (const FLOAT_POINT &p : corners)
        frameBox = FLOAT_BBOX(std::fmin(frameBox.top, p.y), std::fmin(frameBox.left, p.x),
                              std::fmax(frameBox.right, p.x), std::fmax(frameBox.bottom, p.y));
    frameCentre = FLOAT_POINT((frameBox.left + frameBox.right) / 2.0f, (frameBox.top + frameBox.bottom) / 2.0f);
    needsCorner = FALSE;
}

void PERSPECTIVE_OP::_moveCorner()
{
    FLOAT_POINT &d = corners[dragged];
    FLOAT_POINT &p = corners[partner];
    const FLOAT_POINT delta = pointer - previousPointer;
    // The partner first moves the opposite way on both axes, then one axis is made equal again
    // below. In mode Y a step of (10, 4) on a top edge from (0, 0) to (100, 0) gives (10, 4) and
    // (90, -4), and the last line levels the partner to (90, 4).
    d.x += delta.x, d.y += delta.y;
    p.x -= delta.x, p.y -= delta.y;
    const FLOAT_POINT &g = grabbed;
    const FLOAT_POINT &c = frameCentre;
    if (dragMode == TRANSFORM_CONSTRAINT_X) {
        // The grabbed position tells which end was taken, so a changed order means the two have
        // crossed. They then meet at the centre instead of turning the edge over.
        if ((g.y < c.y && p.y < d.y) || (g.y > c.y && p.y > d.y))
            d.y = p.y = c.y;
        if (g.x > c.x && d.x < frameBox.left)
            d.x = frameBox.left;
        else if (g.x < c.x && d.x > frameBox.right)
            d.x = frameBox.right;
        p.x = d.x;
    } else {
        if ((g.x < c.x && p.x < d.x) || (g.x > c.x && p.x > d.x))
            d.x = p.x = c.x;
        // The edge may not pass the opposite side of the starting frame; outward movement has no
        // such limit.
        if (g.y > c.y && d.y < frameBox.top)
            d.y = frameBox.top;
        else if (g.y < c.y && d.y > frameBox.bottom)
            d.y = frameBox.bottom;
        p.y = d.y;
    }
    if (rbandLayer != nullptr && frame != nullptr)
        rbandLayer->updateShape(frame, TRUE);
}

void PERSPECTIVE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    *is_op_completed_ptr = FALSE;
    previousPointer = pointer;
    pointer = event.viewPosition();
    if (needsCorner) {
        const FLOAT_POINT movement = pointer - previousPointer;
        const bool keyed = event.isShift() || event.viewFirstKey() == -1;
        // Without a key the direction decides the axis, so a motionless drag has to wait. The
        // event that picks the corner also goes on to _moveCorner, so its movement isn't lost.
        if (!keyed && movement.x == 0.0f && movement.y == 0.0f)
            return;
        _chooseCorner(movement, event);
    } else if (!cornerDragActive) {
        return;
    }
    _moveCorner();
    if (errorPending()) {
        _reset();
        *is_op_completed_ptr = TRUE;
    }
}

void PERSPECTIVE_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (cornerDragActive) {
        const FLOAT_POINT quad[4] = {corners[0], corners[1], corners[3], corners[2]};
        float m[9];
        if (!perspectiveRectToQuad(m, startBox, quad)) {
            reportError(PERSPECTIVE_BAD_FRAME, "The perspective frame has no sound mapping",
                        "PERSPECTIVE_OP::handleEvent( UP_EVENT& up_event, Boolean *is_op_completed_ptr )");
        } else {
            // Stored before applying, because _noteTransformComplete reads the body. An identity
            // is stored too, but then the picture isn't touched.
            setMatrix(m);
            if (!matrixIsIdentity(m))
                _noteTransformComplete();
        }
        // Cleared only after applying, as __transformLens uses it to choose the call with the
        // frame corners.
        cornerDragActive = FALSE;
    }
    NESTED_LEVEL cleanup;
    // Reached after success, refusal and a release without a drag alike, so the frame comes down
    // in each case.
    _reset();
    *is_op_completed_ptr = TRUE;
}
