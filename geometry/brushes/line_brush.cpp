/*
 * Turns the knots of a polyline shape into runs by building one temporary quadrilateral for each
 * pair of differing neighbours that comes near the region of interest and filling its interior.
 * initForInterpreting takes the anti-alias setting from the shape, setROI takes the region widened
 * by the line's margin, and both ask for a fresh start, which the next interpretGeom carries out.
 * The caller repeats interpretGeom while it answers incomplete, then calls endInterpreting. The
 * place in the walk is shared by the whole process, while the width lives in the stored body.
 */
#include "geometry/brushes/line_brush.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "geometry/analytic_shape.h"
#include "geometry/constrained_str.h"
#include "geometry/float_point_array.h"
#include "pixels/pix_vec_list.h"

namespace {

const char W_LOAD[] = "LINE_BRUSH::LINE_BRUSH( PERS_OBJECT_FILE *, long, long, long, long, long, long )";
const char W_WIDTH[] = "LINE_BRUSH::setLineWidth( long width )";
const char W_DUPLICATE[] = "LINE_BRUSH::duplicate( GEOM_INTERP **geom_interp_ptr_ptr )";
const char W_INTERPRET[] = "LINE_BRUSH::interpretGeom( PIX_VEC_LIST *pix_vec_list_ptr,"
                           "\t\t\t\t       Boolean *is_complete_ptr,"
                           "\t\t\t\t       Boolean one_plop_at_a_time )";
constexpr size_t WIDTH = 4;

PERS_TYPE_REGISTRAR lineRegistrar(LINE_BRUSH_TYPE, buildPersObject<LINE_BRUSH>);

// The walk of the line being interpreted.
struct LINE_WALK {
    BBOX roi;
    Boolean started = FALSE, finished = FALSE;
    int32_t index = 0;
    CONSTRAINED_STR *segment = nullptr;
    // TRUE while segment is only partly filled, so the next call continues it instead of building
    // a new one.
    Boolean pending = FALSE;
    LINE_WALK() { roi.makeEmpty(); }
};

// One walk serves all line brushes; a second brush starting its own would take over the index and
// segment of the first.
LINE_WALK &lineWalk()
{
    static LINE_WALK w;
    return w;
}

void dropSegment()
{
    LINE_WALK &w = lineWalk();
    if (w.segment != nullptr) {
        NESTED_LEVEL cleanup;
        w.segment->endLoadInterior();
        delete w.segment;
    }
    w.segment = nullptr;
    w.pending = FALSE;
}

void grow(BBOX &box, int32_t b)
{
    if (box.isEmpty())
        return;
    // Sums are made in 64 bits and clamped, so a box near the int32 limits stops there instead of
    // wrapping round.
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    box = BBOX(clamp32(int64_t(box.top) - b), clamp32(int64_t(box.left) - b), clamp32(int64_t(box.right) + b),
               clamp32(int64_t(box.bottom) + b));
}

bool meets(const BBOX &a, const BBOX &b)
{
    return !a.isEmpty() && !b.isEmpty() && a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
           b.top <= a.bottom;
}

} // namespace

int32_t lineMargin(int32_t width)
{
    // The square end reaches half the width times the root of 2 along its diagonal. Width 10 gives
    // -14.14, cut to -14 and halved to -7, so the margin is 8; width 0 still gives 1.
    const int32_t scaled = int32_t(float(width) * -1.4142136f);
    return 1 - scaled / 2;
}

LINE_BRUSH::LINE_BRUSH(const ImplConstr &args) : STROKE_INTERP(args)
{
    CALL_GUARD guard;
    kind = LINE_BRUSH_KIND;
    grownRoi.makeEmpty();
    if (errorPending())
        return;
    if (viewBodyBytes() < LINE_BRUSH_BODY_BYTES) {
        reportError(ERR_DAMAGED_OBJECT, "The stored line brush is damaged", W_LOAD);
        return;
    }
    if (file == nullptr || objectId < 0) {
        putInt32(body, WIDTH, 1);
        return;
    }
    upgradeLevel(LINE_BRUSH_TYPE, LINE_BRUSH_BODY_BYTES, 0);
    if (errorPending())
        return;
    const int32_t width = getInt32(body, WIDTH);
    if (width < 0 || width > LINE_BRUSH_MAX_WIDTH)
        reportError(ERR_DAMAGED_OBJECT, "The stored line brush is damaged", W_LOAD);
}

LINE_BRUSH::~LINE_BRUSH() = default;

void LINE_BRUSH::setLineWidth(int32_t width)
{
    if (width < 0 || width > LINE_BRUSH_MAX_WIDTH) {
        reportError(ERR_LINE_WIDTH, "illegal line width", W_WIDTH);
        return;
    }
    putInt32(body, WIDTH, width);
}

int32_t LINE_BRUSH::viewLineWidth() const { return getInt32(body, WIDTH); }

void LINE_BRUSH::resizeBy(const float x_factor, const float)
{
    // Only the x factor counts. The product is cut to a whole number and is at least 1, also for a
    // NaN factor, since std::max then keeps its first argument. Width 600 times 2 makes 1200,
    // which setLineWidth refuses, leaving 600.
    const double w = std::max(1.0, double(viewLineWidth()) * double(x_factor));
    setLineWidth(w >= 2147483647.0 || !(w == w) ? INT32_MAX : int32_t(w));
}

void LINE_BRUSH::duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateAs<LINE_BRUSH>(copy_ptr, mgr, is_new_ptr, W_DUPLICATE);
}

void LINE_BRUSH::copyTo(GEOM_INTERP *dest)
{
    if (dest == nullptr || dest->viewType() != LINE_BRUSH_TYPE)
        return;
    GEOM_INTERP::copyTo(dest);
    putInt32(static_cast<LINE_BRUSH *>(dest)->body, WIDTH, viewLineWidth());
}

Boolean LINE_BRUSH::isEquivalent(GEOM_INTERP *other)
{
    return other != nullptr && other->viewType() == LINE_BRUSH_TYPE &&
                   static_cast<LINE_BRUSH *>(other)->viewLineWidth() == viewLineWidth()
               ? TRUE
               : FALSE;
}

void LINE_BRUSH::viewOpBBox(BBOX &op_bbox)
{
    CALL_GUARD guard;
    op_bbox.makeEmpty();
    if (shape == nullptr)
        return;
    shape->viewBBox(op_bbox);
    grow(op_bbox, lineMargin(viewLineWidth()));
}

void LINE_BRUSH::viewAffectedBBox(const LONG_POINT &point, BBOX &box) const
{
    box = BBOX(point.y, point.x, point.x, point.y);
    grow(box, lineMargin(viewLineWidth()));
}

void LINE_BRUSH::initForInterpreting(int32_t)
{
    CALL_GUARD guard;
    lineWalk().started = FALSE;
    antiAlias = shape != nullptr ? shape->isAntiAliased() : FALSE;
}

void LINE_BRUSH::setROI(const BBOX &roi)
{
    CALL_GUARD guard;
    LINE_WALK &w = lineWalk();
    w.roi = roi;
    w.started = FALSE;
    // The margin comes from the width at this moment, so a later width change needs another
    // setROI.
    grownRoi = roi;
    grow(grownRoi, lineMargin(viewLineWidth()));
    if (shape != nullptr)
        shape->setDisplayBBox(grownRoi);
}

void LINE_BRUSH::endInterpreting()
{
    LINE_WALK &w = lineWalk();
    dropSegment();
    // With both flags set, a further interpretGeom reports an error until initForInterpreting or
    // setROI clears started.
    w.finished = TRUE;
    w.started = TRUE;
}

void LINE_BRUSH::interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean)
{
    CALL_GUARD guard;
    LINE_WALK &w = lineWalk();
    *complete = TRUE;
    if (!w.started) {
        dropSegment();
        w.finished = FALSE;
        w.started = TRUE;
        w.index = 0;
    } else if (w.finished) {
        reportError(ERR_LINE_WALK, "initForInterpreting( ) has not been called", W_INTERPRET);
        return;
    }
    list->empty();
    const float h = float(viewLineWidth()) * 0.5f;
    // A shape that is not an ANALYTIC_SHAPE counts as having no points and ends the walk at once,
    // with complete TRUE.
    ANALYTIC_SHAPE *outline = dynamic_cast<ANALYTIC_SHAPE *>(shape);
    FLOAT_POINT_ARRAY *points = outline != nullptr ? outline->viewKnotArray() : nullptr;
    const int32_t n = points != nullptr ? outline->viewKnotCount() : 0;
    if (n < 2) {
        w.finished = TRUE;
        return;
    }
    // After a failure the next call starts again at the first point. complete stays TRUE, so the
    // pending error is the only sign that the line was not finished.
    auto fail = [&] {
        NESTED_LEVEL cleanup;
        dropSegment();
        w.started = FALSE;
    };
    if (w.index < 0 || w.index >= n)
        w.index = 0;
    FLOAT_POINT p0 = outline->viewKnot(w.index++);
    while (w.index < n) {
        const FLOAT_POINT p1 = outline->viewKnot(w.index++);
        // Equal neighbours have no direction and would divide by a zero length below.
        if (p1.x == p0.x && p1.y == p0.y)
            continue;
        if (!w.pending) {
            const float dx = p1.x - p0.x, dy = p1.y - p0.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            // (ux, uy) is half the width along the segment; turned by 90 degrees it gives the
            // sideways step. From (0, 0) to (10, 0) with width 4, h is 2 and the corners are (-2,
            // 2), (-2, -2), (12, -2) and (12, 2).
            const float ux = dx / len * h, uy = dy / len * h;
            const FLOAT_POINT corners[4] = {FLOAT_POINT(p0.x - ux - uy, p0.y - uy + ux),
                                            FLOAT_POINT(p0.x - ux + uy, p0.y - uy - ux),
                                            FLOAT_POINT(p1.x + ux + uy, p1.y + uy - ux),
                                            FLOAT_POINT(p1.x + ux - uy, p1.y + uy + ux)};
            BBOX box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
            for (const FLOAT_POINT &c : corners) {
                const int32_t x = int32_t(std::clamp(c.x, -2.0e9f, 2.0e9f));
                const int32_t y = int32_t(std::clamp(c.y, -2.0e9f, 2.0e9f));
                box = BBOX(std::min(box.top, y), std::min(box.left, x), std::max(box.right, x), std::max(box.bottom, y));
            }
            if (!meets(box, grownRoi)) {
                p0 = p1;
                continue;
            }
            w.segment = new (std::nothrow) CONSTRAINED_STR(TRUE, corners, 4, FALSE, CONSTRAINED_STR::newArgs());
            if (w.segment == nullptr) {
                reportOutOfMemory(W_INTERPRET);
                fail();
                return;
            }
            if (errorPending()) {
                fail();
                return;
            }
            w.segment->setAntiAlias(antiAlias);
            w.segment->setKeepBucket(TRUE);
            w.segment->setInteriorBBox(grownRoi);
            w.segment->initForLoadInterior(1);
            if (errorPending()) {
                fail();
                return;
            }
        }
        Boolean done = TRUE;
        w.segment->loadInterior(list, &done);
        if (errorPending()) {
            fail();
            return;
        }
        if (!done) {
            *complete = FALSE;
            // Stepping back two makes the next call read the same pair again: stopped on knots 0
            // and 1, index goes from 2 to 0. pending then skips the build, so the fill goes on in
            // the kept segment.
            w.index -= 2;
            w.pending = TRUE;
            return;
        }
        dropSegment();
        p0 = p1;
    }
    w.index = 0;
}

Boolean LINE_BRUSH::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t)
{
    CALL_GUARD guard;
    PERS_OBJECT *object_a = nullptr, *object_b = nullptr;
    if (!viewKeyframeObjects(from, to, &object_a, &object_b))
        return FALSE;
    LINE_BRUSH *a = dynamic_cast<LINE_BRUSH *>(object_a);
    LINE_BRUSH *b = dynamic_cast<LINE_BRUSH *>(object_b);
    if (a == nullptr || b == nullptr)
        return FALSE;
    const float wa = float(a->viewLineWidth()), wb = float(b->viewLineWidth());
    // Adding 0.5 before the cut rounds to the nearest pixel: 3 to 10 at t 0.25 gives 5.25, so 5. A
    // t outside 0 to 1 can lead beyond the allowed widths; setLineWidth then refuses and the
    // result is FALSE.
    setLineWidth(int32_t(wa + (wb - wa) * t + 0.5f));
    return errorPending() ? FALSE : TRUE;
}
