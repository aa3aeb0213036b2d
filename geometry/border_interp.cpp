/*
 * Hands out the border bands of a region layer's regions as runs in a pixel list, a portion per
 * call. A pass starts with initForInterpreting, which gives each region the two widths; setROI may
 * then narrow it, interpretGeom is called until it reports completion, and endInterpreting closes
 * the regions. The widths live in the stored body, while the layer pointer and the position of the
 * walk exist only in memory. Without a layer, the calls that need one report an error.
 */
#include "geometry/border_interp.h"

#include <algorithm>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_vec_list.h"

namespace {

constexpr size_t INSIDE = 4;
constexpr size_t OUTSIDE = 8;

const char W_CONSTRUCT[] = "BORDER_INTERP::BORDER_INTERP( ImplConstr )";
const char W_DUPLICATE[] = "BORDER_INTERP::duplicate( GEOM_INTERP **gi_ptr_ptr )";

PERS_TYPE_REGISTRAR borderRegistrar(BORDER_INTERP_TYPE, buildPersObject<BORDER_INTERP>);

// Box sides are computed in 64 bits and cut back here, so growing a box near the int32_t limits
// saturates instead of wrapping to the other end.
int32_t clampSide(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

BORDER_INTERP::BORDER_INTERP(const ImplConstr &args) : GEOM_INTERP(args)
{
    CALL_GUARD guard;
    kind = BORDER_INTERP_KIND;
    if (errorPending()) return;
    // The length is checked before any width is read, because the getters index straight into the
    // body.
    if (viewBodyBytes() < BORDER_INTERP_BODY_BYTES) {
        reportError(ERR_DAMAGED_OBJECT, "The stored border interpreter is damaged", W_CONSTRUCT);
        return;
    }
    // No file means a new object: it gets its default widths and needs neither the upgrade nor the
    // range check.
    if (file == nullptr) {
        setWidths(2, 2);
        return;
    }
    upgradeLevel(BORDER_INTERP_TYPE, BORDER_INTERP_BODY_BYTES, 0);
    const int32_t inside = viewInsideWidth(), outside = viewOutsideWidth();
    if (inside < 0 || outside < 0 || inside > BORDER_WIDTH_LIMIT || outside > BORDER_WIDTH_LIMIT)
        reportError(ERR_DAMAGED_OBJECT, "The stored border interpreter has a border width out of range", W_CONSTRUCT);
}

BORDER_INTERP::~BORDER_INTERP() = default;

int32_t BORDER_INTERP::viewInsideWidth() const { return getInt32(body, INSIDE); }

int32_t BORDER_INTERP::viewOutsideWidth() const { return getInt32(body, OUTSIDE); }

// Stores the values unchecked; the range is tested only when an object is constructed from a file.
void BORDER_INTERP::setWidths(int32_t inside_width, int32_t outside_width)
{
    putInt32(body, INSIDE, inside_width);
    putInt32(body, OUTSIDE, outside_width);
}

bool BORDER_INTERP::needLayer(const char *where)
{
    if (regions != nullptr) return true;
    reportError(ERR_NO_REGION_LAYER, "Region Layer not set", where);
    return false;
}

// Deliberately empty in effect: the widths are pixel counts and do not scale with the shape.
void BORDER_INTERP::resizeBy(const float, const float) {}

void BORDER_INTERP::viewOpBBox(BBOX &box)
{
    CALL_GUARD guard;
    if (!needLayer("BORDER_INTERP::viewOpBBox( BBOX& op_bbox )")) return;
    regions->viewBBox(box);
    // Only the outside width enlarges the box, as the inside part of the band lies within the
    // regions. With width 2, sides 10, 10, 20, 20 become 8, 8, 22, 22.
    const int64_t w = viewOutsideWidth();
    box = BBOX(clampSide(box.top - w), clampSide(box.left - w), clampSide(box.right + w), clampSide(box.bottom + w));
}

void BORDER_INTERP::viewAffectedBBox(const LONG_POINT &p, BBOX &box) const
{
    const int64_t w = viewOutsideWidth();
    box = BBOX(clampSide(p.y - w), clampSide(p.x - w), clampSide(p.x + w), clampSide(p.y + w));
}

void BORDER_INTERP::initForInterpreting(int32_t)
{
    CALL_GUARD guard;
    if (!needLayer("BORDER_INTERP::initForInterpreting( long )")) return;
    // Clearing started makes the next interpretGeom begin at region 0, even if an earlier pass was
    // left halfway.
    started = FALSE;
    const int32_t n = regions->viewRegionCount();
    for (int32_t i = 0; i < n && !errorPending(); ++i)
        regions->initForLoadBorder(i, viewInsideWidth(), viewOutsideWidth());
}

void BORDER_INTERP::setROI(const BBOX &roi)
{
    CALL_GUARD guard;
    if (!needLayer("BORDER_INTERP::setROI( const BBOX& roi_bbox )")) return;
    const int32_t n = regions->viewRegionCount();
    for (int32_t i = 0; i < n && !errorPending(); ++i) regions->setBorderROI(i, roi);
}

void BORDER_INTERP::endInterpreting()
{
    CALL_GUARD guard;
    started = FALSE;
    // A missing layer is no error here, unlike in the other steps, so ending is allowed when
    // nothing was ever set.
    if (regions == nullptr) return;
    const int32_t n = regions->viewRegionCount();
    for (int32_t i = 0; i < n && !errorPending(); ++i) regions->endLoadBorder(i);
}

void BORDER_INTERP::interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean)
{
    CALL_GUARD guard;
    list->empty();
    *complete = TRUE;
    if (!needLayer("BORDER_INTERP::interpretGeom( PIX_VEC_LIST *pvl_ptr, Boolean *is_complete_ptr, "
                   "Boolean one_plop_at_a_time )"))
        return;
    // Only the first call of a pass resets the position; later calls continue at currentRegion.
    if (!started) {
        currentRegion = 0;
        started = TRUE;
    }
    // Further regions add their runs to the same list while each hands out
    // its whole border.
    while (currentRegion < regions->viewRegionCount()) {
        regions->loadBorder(currentRegion, list, complete);
        if (errorPending()) {
            // After an error the caller gets an empty list and TRUE for complete, so a loop
            // waiting for completion ends and no partial band is used.
            NESTED_LEVEL cleanup;
            list->empty();
            *complete = TRUE;
            started = FALSE;
            return;
        }
        // The region has more to give: currentRegion is left alone, and the next call resumes the
        // same region. Only a finished region moves the walk on.
        if (!*complete) return;
        ++currentRegion;
    }
    started = FALSE;
    *complete = TRUE;
}

// The layer is borrowed, as the destructor does not delete it, so it must outlive its use here. A
// walk under way is dropped, since its position belongs to the former layer.
void BORDER_INTERP::setRegionLayer(BORDER_REGIONS *layer)
{
    regions = layer;
    started = FALSE;
}

void BORDER_INTERP::viewRegionLayer(BORDER_REGIONS **layer) { *layer = regions; }

void BORDER_INTERP::setShape(GEOM_COMP *)
{
    reportInvalidInvocation("BORDER_INTERP::setShape( GEOM_COMP *shape_ptr )");
}

void BORDER_INTERP::viewShape(GEOM_COMP **)
{
    reportInvalidInvocation("BORDER_INTERP::viewShape( GEOM_COMP **shape_ptr_ptr )");
}

// A null target or one of another type is left untouched without an error. The widths are copied
// here; the walk's position is not.
void BORDER_INTERP::copyTo(GEOM_INTERP *dest)
{
    BORDER_INTERP *other = dest != nullptr && dest->viewType() == BORDER_INTERP_TYPE ? dynamic_cast<BORDER_INTERP *>(dest) : nullptr;
    if (other == nullptr) return;
    GEOM_INTERP::copyTo(other);
    other->setWidths(viewInsideWidth(), viewOutsideWidth());
}

// Compares type and widths only; two interpreters on different region layers can be equivalent.
Boolean BORDER_INTERP::isEquivalent(GEOM_INTERP *other)
{
    BORDER_INTERP *o = other != nullptr && other->viewType() == BORDER_INTERP_TYPE ? dynamic_cast<BORDER_INTERP *>(other) : nullptr;
    return o != nullptr && o->viewInsideWidth() == viewInsideWidth() && o->viewOutsideWidth() == viewOutsideWidth();
}

void BORDER_INTERP::duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateAs<BORDER_INTERP>(copy_ptr, mgr, is_new_ptr, W_DUPLICATE);
}
