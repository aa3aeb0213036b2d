// The shape base's algebra: union, difference and intersection of outline
// shapes, the assigning forms and the inverse in a box.  The work is done
// on the shapes' loops by the outline set algebra, a layer above, through
// the SHAPE_ALGEBRA it installs.
#include <algorithm>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/pers_linked_list.h"
#include "geometry/geom_comp.h"
#include "geometry/polypoint.h"
#include "geometry/shape_services.h"

namespace {

const char WHERE_PLUS[] = "Status_Code GEOM_COMP::plus(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)const";
const char WHERE_MINUS[] =
    "Status_Code GEOM_COMP::minus(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)const";
const char WHERE_INTERSECT[] =
    "Status_Code GEOM_COMP::intersect(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)const";
const char WHERE_INVERT[] =
    "GEOM_COMP::invertDuplicateIntoGeomCompByBBox **out_a_shape_ptr, const Bbox & picture_bbox)";

const char WHERE_BORDER[] = "GEOM_COMP::_viewBorderShape(GEOM_COMP **out_a_shape_ptr,const float iner_width, const float outer_width)";
const char WHERE_LOAD_BORDER[] =
    "GEOM_COMP::loadBorderShapeInto( PERS_LINKED_LIST *, float, float, PERS_LINKED_LIST * )";
const char WHERE_POLY_STR[] =
    "GEOM_COMP::generatePolyStr(GEOM_COMP **out_a_shape_ptr, const float& zoom_factor)";

} // namespace

void GEOM_COMP::combine(int32_t operation, const GEOM_COMP &other_shape, GEOM_COMP **result, const char *where) const
{
    CALL_GUARD guard;
    *result = nullptr;
    GEOM_COMP &self = const_cast<GEOM_COMP &>(*this), &other = const_cast<GEOM_COMP &>(other_shape);
    SHAPE_ALGEBRA *algebra = currentShapeAlgebra();
    if (algebra == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // A shape without loops (a bit mask) takes the algebra to bit masks:
    // the result is then a mask of its own kind.
    algebra->combine(operation, self, other, result);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete *result;
        *result = nullptr;
        return;
    }
    if (*result && self.isAnalytic() && other.isAnalytic())
        (*result)->copyAttributes(&self);
}

void GEOM_COMP::plus(const GEOM_COMP &other_shape, GEOM_COMP **result_shp_ptr_ptr) const
{
    combine(SHAPE_UNION, other_shape, result_shp_ptr_ptr, WHERE_PLUS);
}

void GEOM_COMP::minus(const GEOM_COMP &other_shape, GEOM_COMP **result_shp_ptr_ptr) const
{
    combine(SHAPE_DIFFERENCE, other_shape, result_shp_ptr_ptr, WHERE_MINUS);
}

void GEOM_COMP::intersect(const GEOM_COMP &other_shape, GEOM_COMP **result_shp_ptr_ptr) const
{
    combine(SHAPE_INTERSECTION, other_shape, result_shp_ptr_ptr, WHERE_INTERSECT);
}

GEOM_COMP &GEOM_COMP::combineAssign(int32_t operation, const GEOM_COMP &other)
{
    CALL_GUARD guard;
    if (&other == this)
        return *this;
    static const char *const where[] = {WHERE_PLUS, WHERE_MINUS, WHERE_INTERSECT};
    SHAPE_ALGEBRA *algebra = currentShapeAlgebra();
    if (algebra != nullptr && algebra->combineInto(operation, *this, other))
        return *this;
    GEOM_COMP *result = nullptr;
    combine(operation, other, &result, where[operation]);
    // An outline cannot take on a bit mask's pixels: it stays as it was.
    if (result && result->viewType() == SHAPE_CODE_PIX_MAP && viewType() != SHAPE_CODE_PIX_MAP) {
        delete result;
        reportInvalidInvocation(where[operation]);
        return *this;
    }
    if (result) {
        result->copyTo(this);
        delete result;
    }
    return *this;
}

GEOM_COMP &GEOM_COMP::plusAssign(const GEOM_COMP &other) { return combineAssign(SHAPE_UNION, other); }
GEOM_COMP &GEOM_COMP::minusAssign(const GEOM_COMP &other) { return combineAssign(SHAPE_DIFFERENCE, other); }
GEOM_COMP &GEOM_COMP::intersectAssign(const GEOM_COMP &other) { return combineAssign(SHAPE_INTERSECTION, other); }

void GEOM_COMP::invertDuplicateIntoGeomCompByBBox(GEOM_COMP **out, BBOX &picture_box)
{
    CALL_GUARD guard;
    *out = nullptr;
    BBOX own;
    viewBBox(own);
    if (picture_box.isEmpty()) {
        picture_box = own;
    } else if (!own.isEmpty()) {
        picture_box = BBOX(std::min(picture_box.top, own.top), std::min(picture_box.left, own.left),
                           std::max(picture_box.right, own.right), std::max(picture_box.bottom, own.bottom));
    }
    SHAPE_ALGEBRA *algebra = currentShapeAlgebra();
    if (algebra == nullptr) {
        reportInvalidInvocation(WHERE_INVERT);
        return;
    }
    algebra->invert(*this, picture_box, out);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete *out;
        *out = nullptr;
        return;
    }
    if (*out)
        (*out)->copyAttributes(this);
}

Boolean GEOM_COMP::_viewBorderShape(GEOM_COMP **out_a_shape_ptr, float iner_width, float outer_width, float s)
{
    CALL_GUARD guard;
    *out_a_shape_ptr = nullptr;
    SHAPE_ALGEBRA *algebra = currentShapeAlgebra();
    if (algebra == nullptr || !isAnalytic()) {
        reportInvalidInvocation(WHERE_BORDER);
        return TRUE;
    }
    Boolean failed = algebra->border(*this, iner_width, outer_width, s, out_a_shape_ptr);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete *out_a_shape_ptr;
        *out_a_shape_ptr = nullptr;
        return TRUE;
    }
    if (*out_a_shape_ptr == nullptr)
        return TRUE;
    (*out_a_shape_ptr)->copyAttributes(this);
    if (!failed && iner_width == outer_width) {
        // A band of no width should have the outline's own point count
        // (or one more, for the closing point).
        int32_t n = viewNumPoints(), r = (*out_a_shape_ptr)->viewNumPoints();
        if (r < n || int64_t(r) >= int64_t(n) + 2)
            failed = TRUE;
    }
    return failed;
}

namespace {

// The band of one loop, or a POLYPOINT at its centroid where none results;
// null with the error pending on a failure.
GEOM_COMP *bandOfLoop(GEOM_COMP &loop, float inner_width, float outer_width, Boolean *vanished)
{
    GEOM_COMP *band = nullptr;
    *vanished = loop._viewBorderShape(&band, inner_width, outer_width, 0.0f) || *vanished;
    if (errorPending())
        return nullptr;
    if (band != nullptr)
        return band;
    *vanished = TRUE;
    LONG_POINT centre;
    loop.viewCentroid(centre);
    if (errorPending())
        return nullptr;
    return new POLYPOINT(&centre, 1);
}

// The matrix of the member at index (the last member when there are
// fewer) as the shape's record; nothing for an empty reference.
void takeReferenceTransform(GEOM_COMP *shape, PERS_LINKED_LIST *reference, int32_t index)
{
    const int32_t count = reference->viewCount();
    if (count <= 0)
        return;
    PERS_OBJECT *member = nullptr;
    reference->viewAt(std::min(index, count - 1), &member);
    auto *point = dynamic_cast<GEOM_COMP *>(member);
    if (errorPending() || point == nullptr)
        return;
    float *from = nullptr, *to = nullptr;
    point->viewTransform(&from);
    shape->viewTransform(&to);
    std::copy(from, from + 9, to);
}

} // namespace

Boolean GEOM_COMP::loadBorderShapeInto(PERS_LINKED_LIST *list, float inner_width, float outer_width,
                                       PERS_LINKED_LIST *reference)
{
    CALL_GUARD guard;
    if (list == nullptr) {
        reportInvalidInvocation(WHERE_LOAD_BORDER);
        return TRUE;
    }
    std::vector<GEOM_COMP *> loops;
    std::vector<int16_t> depths;
    SHAPE_ALGEBRA *algebra = currentShapeAlgebra();
    if (algebra != nullptr && isAnalytic())
        algebra->splitLoops(*this, loops, depths);
    auto dropLoops = [&loops]() {
        for (GEOM_COMP *loop : loops)
            delete loop;
        loops.clear();
    };
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropLoops();
        return TRUE;
    }
    // A shape worked whole (one loop, or no loops to split) is its own loop.
    const bool whole = loops.size() <= 1;
    if (whole)
        dropLoops();
    Boolean vanished = FALSE;
    const size_t count = whole ? 1 : loops.size();
    for (size_t i = 0; i < count; ++i) {
        GEOM_COMP &loop = whole ? *this : *loops[i];
        // Outward from the outline is into a hole: the hole's loop, taken
        // alone, gets its band on its inner side.
        const bool hole = !whole && depths[i] % 2 != 0;
        GEOM_COMP *band = hole ? bandOfLoop(loop, -outer_width, -inner_width, &vanished)
                               : bandOfLoop(loop, inner_width, outer_width, &vanished);
        if (band == nullptr)
            break;
        band->copyAttributes(this);
        if (reference != nullptr && !errorPending())
            takeReferenceTransform(band, reference, list->viewCount());
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete band;
            break;
        }
        list->addAtEnd(band);
    }
    dropLoops();
    return errorPending() ? TRUE : vanished;
}

void GEOM_COMP::generatePolyStr(GEOM_COMP **out_a_shape_ptr, const float &zoom_factor)
{
    CALL_GUARD guard;
    *out_a_shape_ptr = nullptr;
    SHAPE_ALGEBRA *algebra = currentShapeAlgebra();
    if (algebra == nullptr || !isAnalytic()) {
        reportInvalidInvocation(WHERE_POLY_STR);
        return;
    }
    algebra->polygonString(*this, zoom_factor, out_a_shape_ptr);
    if (errorPending() || (*out_a_shape_ptr && (*out_a_shape_ptr)->viewNumPoints() <= 2)) {
        NESTED_LEVEL cleanup;
        delete *out_a_shape_ptr;
        *out_a_shape_ptr = nullptr;
        return;
    }
    if (*out_a_shape_ptr)
        (*out_a_shape_ptr)->copyAttributes(this);
}
