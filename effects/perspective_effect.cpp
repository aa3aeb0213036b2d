/*
 * Draws an area of pixels as a quadrilateral given by four corners, which are stored relative to a
 * frame. `prepareForBox` has to supply the area first; `computeMatrix` then scales the corners
 * from the frame to that box and derives the projective matrix, and `_perform` renders through the
 * forward matrix into a temporary store and writes the result back. Interpolation does not blend
 * corners one by one but moves the taper of an edge, so that a taper can pass from one side to the
 * opposite one.
 */
#include "effects/perspective_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/pers_types.h"
#include "geometry/projective_matrix.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR perspectiveEffectRegistrar(PERSPECTIVE_EFFECT_TYPE, buildPersObject<PERSPECTIVE_EFFECT>);
PERS_TYPE_REGISTRAR perspectiveOpRegistrar(PERSPECTIVE_EFFECT_OP::TYPE, buildPersObject<PERSPECTIVE_EFFECT_OP>);

const char W_PERSPECTIVE_LOAD[] = "PERSPECTIVE_EFFECT::PERSPECTIVE_EFFECT( )";
const char W_PERSPECTIVE_FRAME[] = "PERSPECTIVE_EFFECT::setFrame( const FLOAT_BBOX& )";
const char W_PERSPECTIVE_PERFORM[] = "PERSPECTIVE_EFFECT::_perform( )";

// Layout of the stored body: the frame as four floats (top, left, right, bottom), then four
// corners of 12 bytes, each a 16-bit tag with x at +4 and y at +8, then one flag byte. 24 + 4 * 12
// = 72, so the flag follows the last corner directly.
constexpr int32_t FRAME_AT = 8;
constexpr int32_t CORNERS_AT = 24;
constexpr int32_t CORNER_BYTES = 12;
constexpr int32_t PERSPECTIVE_FLAG_AT = 72;
constexpr float UNTAPERED_STEP = 0.002f;

// The comparisons are negated so that a frame with a NaN side counts as empty; a plain `<= 0` test
// would let it through.
bool frameIsEmpty(const FLOAT_BBOX &f) { return !(f.right - f.left > 0.0f) || !(f.bottom - f.top > 0.0f); }

// One edge of the trapezoid: the corners at its ends and the coordinate
// (0 x, 1 y) along the taper axis.
struct TAPER_EDGE {
    int32_t inner;
    int32_t outer;
};

float cornerCoordinate(const FLOAT_POINT *c, int32_t i, int32_t axis) { return axis == 0 ? c[i].x : c[i].y; }

void putCoordinate(FLOAT_POINT *c, int32_t i, int32_t axis, float v)
{
    if (axis == 0)
        c[i].x = v;
    else
        c[i].y = v;
}

} // namespace

// A new effect starts with its corners on the corners of a unit frame, which means no distortion.
// A loaded one keeps its record, provided the numbers are finite.
PERSPECTIVE_EFFECT::PERSPECTIVE_EFFECT(const ImplConstr &args) : SPECIAL_TRANSFORM_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(PERSPECTIVE_EFFECT_TYPE, PERSPECTIVE_EFFECT_BODY_END, 1);
    if (errorPending())
        return;
    if (file == nullptr) {
        // Corners run around the square: top left, top right, bottom right, bottom left.
        // Interpolation and the matrix both rely on this order.
        const FLOAT_POINT unit[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(1, 0), FLOAT_POINT(1, 1), FLOAT_POINT(0, 1)};
        for (int32_t i = 0; i < 4; ++i)
            setCorner(i, unit[i]);
        setFrame(FLOAT_BBOX(unit[0].y, unit[0].x, unit[2].x, unit[2].y));
        setFlag(TRUE);
        return;
    }
    for (int32_t at = FRAME_AT; at < PERSPECTIVE_FLAG_AT; at += 4) {
        // The words at 24, 36, 48 and 60 hold the corner tags, whose bits need not form a finite
        // float, so they are left out of the test.
        const bool tag = at >= CORNERS_AT && (at - CORNERS_AT) % CORNER_BYTES == 0;
        if (!tag && !std::isfinite(getFloat(body, size_t(at)))) {
            reportError(ERR_DAMAGED_OBJECT, "A perspective effect's frame or corners are not numbers",
                        W_PERSPECTIVE_LOAD);
            return;
        }
    }
}

// A frame that is empty or not finite is reported and the stored one stays, since `computeMatrix`
// divides by the frame's width and height.
void PERSPECTIVE_EFFECT::setFrame(const FLOAT_BBOX &frame)
{
    if (frameIsEmpty(frame) || !std::isfinite(frame.top) || !std::isfinite(frame.left) ||
        !std::isfinite(frame.right) || !std::isfinite(frame.bottom)) {
        reportInvalidInvocation(W_PERSPECTIVE_FRAME);
        return;
    }
    putFloat(body, FRAME_AT, frame.top);
    putFloat(body, FRAME_AT + 4, frame.left);
    putFloat(body, FRAME_AT + 8, frame.right);
    putFloat(body, FRAME_AT + 12, frame.bottom);
}

FLOAT_BBOX PERSPECTIVE_EFFECT::viewFrame() const
{
    return FLOAT_BBOX(getFloat(body, FRAME_AT), getFloat(body, FRAME_AT + 4), getFloat(body, FRAME_AT + 8),
                      getFloat(body, FRAME_AT + 12));
}

// An index outside 0 to 3 is ignored, and a coordinate that is not finite is stored as 0, so this
// setter cannot write a corner that loading would refuse.
void PERSPECTIVE_EFFECT::setCorner(int32_t i, const FLOAT_POINT &point)
{
    if (i < 0 || i > 3)
        return;
    const size_t at = size_t(CORNERS_AT + i * CORNER_BYTES);
    putInt16(body, at, point.tag);
    putFloat(body, at + 4, std::isfinite(point.x) ? point.x : 0.0f);
    putFloat(body, at + 8, std::isfinite(point.y) ? point.y : 0.0f);
}

FLOAT_POINT PERSPECTIVE_EFFECT::viewCorner(int32_t i) const
{
    if (i < 0 || i > 3)
        return FLOAT_POINT();
    const size_t at = size_t(CORNERS_AT + i * CORNER_BYTES);
    FLOAT_POINT p(getFloat(body, at + 4), getFloat(body, at + 8));
    p.tag = getInt16(body, at);
    return p;
}

Boolean PERSPECTIVE_EFFECT::viewFlag() const { return body[PERSPECTIVE_FLAG_AT] != 0 ? TRUE : FALSE; }

void PERSPECTIVE_EFFECT::setFlag(Boolean flag) { body[PERSPECTIVE_FLAG_AT] = flag ? 1 : 0; }

void PERSPECTIVE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<PERSPECTIVE_EFFECT>(this, dup_effect_ptr_ptr, "PERSPECTIVE_EFFECT::duplicate( )");
}

// Two empty frames count as equal whatever their numbers, because `computeMatrix` does nothing
// with either. The corners' tags are not compared.
Boolean PERSPECTIVE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const PERSPECTIVE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != PERSPECTIVE_EFFECT_TYPE)
        return FALSE;
    const FLOAT_BBOX a = viewFrame(), b = other->viewFrame();
    const bool frames = (frameIsEmpty(a) && frameIsEmpty(b)) ||
                        (a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom);
    bool corners = true;
    for (int32_t i = 0; i < 4; ++i)
        corners = corners && viewCorner(i).x == other->viewCorner(i).x && viewCorner(i).y == other->viewCorner(i).y;
    return frames && corners && viewFlag() == other->viewFlag() &&
                   SPECIAL_TRANSFORM_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void PERSPECTIVE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<PERSPECTIVE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other == this || other->viewType() != PERSPECTIVE_EFFECT_TYPE)
        return;
    // One block of 65 bytes, from the frame through the corners to the flag; the rest of the
    // effect's state is left to `copyInto`.
    std::memcpy(other->viewBody() + FRAME_AT, body + FRAME_AT, size_t(PERSPECTIVE_FLAG_AT + 1 - FRAME_AT));
    copyInto(other);
}

void PERSPECTIVE_EFFECT::prepareForBox(const BBOX &b) { box = b; }

// Leaves `m` untouched when the frame or the box is empty, when an error is already pending, or
// when no matrix exists, so the caller has to fill it beforehand.
void PERSPECTIVE_EFFECT::computeMatrix(float *m)
{
    const FLOAT_BBOX frame = viewFrame();
    if (frameIsEmpty(frame) || box.isEmpty() || errorPending())
        return;
    // The frame's own corner goes onto the box's.
    const float fx = float(box.right - box.left) / (frame.right - frame.left);
    const float fy = float(box.bottom - box.top) / (frame.bottom - frame.top);
    FLOAT_POINT q[4];
    for (int32_t i = 0; i < 4; ++i) {
        const FLOAT_POINT c = viewCorner(i);
        // Corner coordinates are in frame units. With a frame from 0 to 1 and a box from 10 to
        // 110, x = 0.25 lands at 10 + 0.25 * 100 = 35.
        q[i] = FLOAT_POINT(float(box.left) + (c.x - frame.left) * fx, float(box.top) + (c.y - frame.top) * fy);
    }
    const float rect[4] = {float(box.top), float(box.left), float(box.right), float(box.bottom)};
    float out[9];
    // The last two corners are swapped because they are stored going round the shape, while this
    // call is given them row by row: top left, top right, bottom left, bottom right. The result
    // goes through `out`, so a failed call cannot leave `m` half written.
    if (matrixBoxToQuad(q[0], q[1], q[3], q[2], rect, out))
        std::memcpy(m, out, sizeof(out));
    else
        // A quadrilateral with three corners on a line has no image: the
        // effect leaves the area as it is.
        clearError();
}

// Without source pixels, or with an identity matrix, there is nothing to draw and the area stays
// as it is.
void PERSPECTIVE_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (scratch == nullptr || matrixIsIdentity(forward))
        return;
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(W_PERSPECTIVE_PERFORM);
    PIX_STORE *result = nullptr;
    if (manager != nullptr)
        manager->viewSimpleStore(&result);
    if (errorPending() || result == nullptr)
        return;
    // The outline's box after the transform: it limits what is rendered and is also where the
    // result is written, so both steps must use the same one.
    const BBOX target = transformedOutlineBox();
    const float matrix[3][3] = {{forward[0], forward[1], forward[2]},
                                {forward[3], forward[4], forward[5]},
                                {forward[6], forward[7], forward[8]}};
    LONG_POINT mapped;
    scratch->perspective(matrix, result, LONG_POINT(int32_t(origin.x), int32_t(origin.y)), &mapped,
                         FLOAT_BBOX(float(target.top), float(target.left), float(target.right), float(target.bottom)),
                         FALSE);
    // After an error nothing is written back, but the temporary store and the work buffers below
    // are still released.
    if (!errorPending())
        writeResult(result, LONG_POINT(target.left, target.top), target);
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER::releaseTmpStore(manager, &result);
    releaseWork();
}

// Works on one axis only and takes the corners as lying in a unit square, with each tapered edge
// symmetrical about its middle. An edge's inset is the distance its inner end has moved in from 0;
// a length of 1 means no taper.
Boolean PERSPECTIVE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    Boolean changed = FALSE;
    if (viewKeyframeCopies(from, to, fraction, &a, &b)) {
        changed = TRUE;
        FLOAT_POINT p[4], q[4], own[4];
        for (int32_t i = 0; i < 4; ++i) {
            p[i] = static_cast<PERSPECTIVE_EFFECT *>(a)->viewCorner(i);
            q[i] = static_cast<PERSPECTIVE_EFFECT *>(b)->viewCorner(i);
            // Starts from this effect's present corners, so any coordinate that `put` does not set
            // is stored back unchanged.
            own[i] = viewCorner(i);
        }
        bool same_x = true, same_y = true;
        for (int32_t i = 0; i < 4; ++i) {
            same_x = same_x && p[i].x == q[i].x;
            same_y = same_y && p[i].y == q[i].y;
        }
        if (!(same_x && same_y)) {
            // The vertical axis tapers the left and right edges (corners 1
            // and 4, 2 and 3, along y); the horizontal one the top and
            // bottom edges (1 and 2, 4 and 3, along x).
            const int32_t axis = same_x ? 1 : 0;
            const TAPER_EDGE first = axis == 1 ? TAPER_EDGE{0, 3} : TAPER_EDGE{0, 1};
            const TAPER_EDGE second = axis == 1 ? TAPER_EDGE{1, 2} : TAPER_EDGE{3, 2};
            auto length = [axis](const FLOAT_POINT *c, const TAPER_EDGE &e) {
                return cornerCoordinate(c, e.outer, axis) - cornerCoordinate(c, e.inner, axis);
            };
            auto inset = [axis](const FLOAT_POINT *c, const TAPER_EDGE &e) { return cornerCoordinate(c, e.inner, axis); };
            // Keeps the edge symmetrical: an inset of 0.1 puts its ends at 0.1 and 0.9.
            auto put = [&own, axis](const TAPER_EDGE &e, float v) {
                putCoordinate(own, e.inner, axis, v);
                putCoordinate(own, e.outer, axis, 1.0f - v);
            };
            float lp1 = length(p, first), lp2 = length(p, second), lq1 = length(q, first), lq2 = length(q, second);
            // An untapered keyframe does not say which edge is to move, so the other keyframe
            // decides, and that edge's length is cut slightly to pass the `< 1` tests below. Only
            // the length changes: the inset, read from the corners, is still 0. With lengths 1 and
            // 1 going to 0.6 and 1, the first edge becomes 0.998 and its inset runs from 0 to 0.2.
            if (lp1 == 1.0f && lp2 == 1.0f) {
                if (lq1 >= 1.0f)
                    lp2 -= UNTAPERED_STEP;
                else
                    lp1 -= UNTAPERED_STEP;
            } else if (lq1 == 1.0f && lq2 == 1.0f) {
                if (lp1 >= 1.0f)
                    lq2 -= UNTAPERED_STEP;
                else
                    lq1 -= UNTAPERED_STEP;
            }
            const float t = fraction;
            // Both keyframes taper the same edge, so its inset is blended directly: 0.1 to 0.3 at
            // half way gives 0.2.
            if (lp1 < 1.0f && lq1 < 1.0f) {
                put(first, inset(p, first) + (inset(q, first) - inset(p, first)) * t);
            } else if (lp2 < 1.0f && lq2 < 1.0f) {
                put(second, inset(p, second) + (inset(q, second) - inset(p, second)) * t);
            } else if (lp1 < 1.0f) {
                // The taper changes sides. The two insets form one path: the first edge opens
                // fully, then the second closes in. With insets 0.2 and 0.3, t = 0.2 gives v = 0.1
                // and leaves the first edge at 0.1; t = 0.6 gives v = 0.3, so the first edge is at
                // 0 and the second at 0.1.
                const float v = (inset(p, first) + inset(q, second)) * t;
                if (v <= inset(p, first)) {
                    put(first, inset(p, first) - v);
                } else {
                    put(second, v - inset(p, first));
                    put(first, 0.0f);
                }
            } else if (lp2 < 1.0f) {
                // The same path in the other direction, from the second edge to the first.
                const float v = (inset(p, second) + inset(q, first)) * t;
                if (v <= inset(p, second)) {
                    put(second, inset(p, second) - v);
                } else {
                    put(first, v - inset(p, second));
                    put(second, 0.0f);
                }
            }
            for (int32_t i = 0; i < 4; ++i)
                setCorner(i, own[i]);
        }
    }
    if (errorPending())
        return FALSE;
    // The base call stands first so that it runs even when `changed` is already set; the other
    // order would skip it.
    return SPECIAL_TRANSFORM_EFFECT::interpolate(from, to, fraction) || changed ? TRUE : FALSE;
}
