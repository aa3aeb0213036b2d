/*
 * Lets a region's opacity follow a geometric spread by handing each request to the one SPREAD held
 * in reference slot 1, and keeps a type code and a whole-degree angle beside it in the body.
 * Loading alphas runs in a fixed order: initForLoadAlphas stores the scale and prepares the
 * spread, applyOpacities applies it to the mask at that scale, and endLoadAlphas releases it.
 * Transforms go to the spread first, and the angle changes only when no error is pending
 * afterwards. The four kinds differ in which spread class they create or accept, and they share
 * construction through setUpKind and copying through duplicateWith and _copyTo. Problems are
 * signalled through the pending error state, so callers have to check it after constructing or
 * copying.
 */
#include "picture/spreads/opacity_spread.h"

#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "picture/spreads/line_spread.h"
#include "picture/spreads/point_spread.h"
#include "picture/spreads/shape_spread.h"
#include "picture/spreads/spread_support.h"
#include "picture/spreads/uniform_spread.h"

namespace {

const char W_OPACITY_DUPLICATE[] = "OPACITY_SPREAD::duplicate( OPACITY_SPREAD **opacity_spread_ptr_ptr )";

// Byte offsets in the body of two adjacent int16 fields, which together end at byte 8, the full
// body size.
constexpr size_t SPREAD_TYPE_AT = 4;
constexpr size_t ANGLE_AT = 6;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Multiplied by 180 this gives the same factor as DEGREES_PER_RADIAN; shear and perspective use it
// to turn a direction from radians into degrees.
constexpr double INVERSE_PI = 0.3183098861837907;

// Degrees as an int32 from a double, truncated toward zero; NaN and values
// beyond a turn's many multiples count as 0.
int32_t truncDegrees(double v) { return std::isfinite(v) && std::fabs(v) < 1e9 ? int32_t(v) : 0; }

// Makes an object whose slot 1 is still empty, for _copyTo to fill with a duplicate of the
// source's spread. The result is null when memory runs out.
template <typename KIND>
OPACITY_SPREAD *makeBare()
{
    return new (std::nothrow) KIND(KIND::newArgs(), NO_SPREAD{});
}

// Makes the spread with the opacity source, the same source setUpKind demands of a stored spread.
// A spread made with another source would be refused as damaged when loaded again.
template <typename KIND>
SPREAD *makeOpacityKind()
{
    return new (std::nothrow) KIND(SPREAD_OPACITY_SOURCE, KIND::newArgs());
}

// Uses the one-argument constructor, which serves both new and stored objects; setUpKind tells
// them apart by whether a file is attached.
template <typename KIND>
PERS_OBJECT *buildOpacityKind(const ImplConstr &args)
{
    return new (std::nothrow) KIND(args);
}

// These registrars run during static initialization. Each type number must be the one the same
// class puts into its newArgs, so that a stored number leads back to the class that wrote it.
PERS_TYPE_REGISTRAR opacityPointRegistrar(OPACITY_POINT_SPREAD_TYPE, buildOpacityKind<OPACITY_POINT_SPREAD>);
PERS_TYPE_REGISTRAR opacityLineRegistrar(OPACITY_LINE_SPREAD_TYPE, buildOpacityKind<OPACITY_LINE_SPREAD>);
PERS_TYPE_REGISTRAR opacityShapeRegistrar(OPACITY_SHAPE_SPREAD_TYPE, buildOpacityKind<OPACITY_SHAPE_SPREAD>);
PERS_TYPE_REGISTRAR opacityUniformRegistrar(OPACITY_UNIFORM_SPREAD_TYPE, buildOpacityKind<OPACITY_UNIFORM_SPREAD>);

} // namespace

OPACITY_SPREAD::OPACITY_SPREAD(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // A stored object is first brought up to the base level here; setUpKind then does the same for
    // the level of the concrete kind.
    if (file != nullptr) upgradeLevel(OPACITY_SPREAD_LEVEL_TYPE, OPACITY_SPREAD_BODY, OPACITY_SPREAD_REF_SLOTS);
    // Only a new object has its slot cleared. In a loaded one the slot already refers to the
    // stored spread, and clearing it would lose that.
    if (file == nullptr && refCount >= 1) setRef(1, nullptr);
}

OPACITY_SPREAD::~OPACITY_SPREAD()
{
    // While unloading, the spread is left alone. An object with too few slots has no slot 1 to
    // look at.
    if (isUnloading() || refCount < OPACITY_SPREAD_REF_SLOTS) return;
    PERS_OBJECT *spread = viewRef(1);
    // The slot is emptied before the delete, so this object never refers to a spread that is
    // already gone.
    setRef(1, nullptr);
    if (isPersObjectRef(spread)) {
        NESTED_LEVEL cleanup;
        // A SPREAD is released before it is deleted; an object of another class found in the slot
        // is deleted without that step.
        if (auto *held = dynamic_cast<SPREAD *>(spread)) held->releaseSpread();
        delete spread;
    }
}

// Takes one of three ways: a stored object has its slot checked, a new one gets a spread from
// make, and a bare one keeps its slot empty. Failures are reported, not returned, so the object
// still exists afterwards with an error pending.
void OPACITY_SPREAD::setUpKind(int32_t spread_type, SPREAD *(*make)(), bool make_spread, const char *where)
{
    if (errorPending() || body == nullptr) return;
    if (file != nullptr) upgradeLevel(viewType(), OPACITY_SPREAD_BODY, OPACITY_SPREAD_REF_SLOTS);
    // The stored length has to cover at least the two int16 fields: 4 + 4 = 8 passes, 3 + 4 = 7 is
    // refused. The test comes before slot 1 is read or written.
    if (storedBodyLength + 4 < OPACITY_SPREAD_BODY || refCount < OPACITY_SPREAD_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "An opacity spread is too small for its kind", where);
        return;
    }
    if (file != nullptr) {
        // The slot was loaded with the object: another kind, or a colour
        // spread, is damage.
        PERS_OBJECT *slot = viewRef(1);
        // An empty stored slot is accepted. Such an object loads without an error, and the
        // forwarding methods then do nothing.
        if (!isPersObjectRef(slot)) return;
        auto *spread = dynamic_cast<SPREAD *>(slot);
        if (spread == nullptr || spread->viewType() != spread_type ||
            spread->viewSourceType() != SPREAD_OPACITY_SOURCE) {
            reportError(ERR_DAMAGED_OBJECT, "An opacity spread holds a spread of another kind", where);
        }
        return;
    }
    // make may be null when make_spread is false, because this return and the one for stored
    // objects both come before it is called.
    if (!make_spread) return;
    SPREAD *spread = make();
    if (spread == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    setRef(1, spread);
    // If an error is pending, the slot is cleared and the spread deleted here. Without the
    // clearing, the destructor would find the same spread and delete it a second time.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        setRef(1, nullptr);
        delete spread;
    }
}

// The single way to the held spread. It gives null for a missing slot, an empty or invalid
// reference, or an object that is not a SPREAD, so every caller has to test the result.
SPREAD *OPACITY_SPREAD::viewSpread() const
{
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<SPREAD *>(slot) : nullptr;
}

// These four accessors go straight to the body without a check, so they need an object that was
// constructed with one. The setters store the value as given; bringing an angle into range is up
// to the caller.
int16_t OPACITY_SPREAD::viewSpreadType() const { return getInt16(body, SPREAD_TYPE_AT); }
int16_t OPACITY_SPREAD::viewAngle() const { return getInt16(body, ANGLE_AT); }
void OPACITY_SPREAD::setSpreadType(int16_t code) { putInt16(body, SPREAD_TYPE_AT, code); }
void OPACITY_SPREAD::setAngle(int16_t degrees) { putInt16(body, ANGLE_AT, degrees); }

// ---------------------------------------------------------------------------
// Forwarding (a spread is held outside a failed construction; a missing one
// leaves the call without effect)

void OPACITY_SPREAD::setOpacities(float inside, float outside)
{
    if (SPREAD *spread = viewSpread()) spread->setOpacity(inside, outside);
}

void OPACITY_SPREAD::viewOpacities(float *inside_ptr, float *outside_ptr)
{
    if (SPREAD *spread = viewSpread()) spread->viewOpacities(inside_ptr, outside_ptr);
}

void OPACITY_SPREAD::initForSpread(int sc_fact)
{
    if (SPREAD *spread = viewSpread()) spread->initForSpread(sc_fact);
}

void OPACITY_SPREAD::applySpreadOnMask(void *ignored, unsigned char *mask, const BBOX &area, const int32_t *step_ptr)
{
    if (SPREAD *spread = viewSpread()) spread->applySpreadOnMask(ignored, mask, area, step_ptr);
}

void OPACITY_SPREAD::releaseSpread()
{
    if (SPREAD *spread = viewSpread()) spread->releaseSpread();
}

void OPACITY_SPREAD::setOuterShape(GEOM_COMP *shape)
{
    if (SPREAD *spread = viewSpread()) spread->setOuterShape(shape);
}

void OPACITY_SPREAD::viewAffectedBBox(const BBOX &in, BBOX &out)
{
    // The input box is the answer when no spread is held.
    out = in;
    if (SPREAD *spread = viewSpread()) spread->viewAffectedBBox(in, out);
}

Boolean OPACITY_SPREAD::isContourFitted()
{
    SPREAD *spread = viewSpread();
    return spread != nullptr ? spread->isContourFitted() : FALSE;
}

void OPACITY_SPREAD::viewGCIdx(int16_t *start_ptr, int16_t *end_ptr)
{
    *start_ptr = -1;
    *end_ptr = -1;
    // Without a spread the caller gets -1 for both indices.
    if (SPREAD *spread = viewSpread()) spread->viewGCIdx(start_ptr, end_ptr);
}

void OPACITY_SPREAD::setGCIdx(int16_t start, int16_t end)
{
    if (SPREAD *spread = viewSpread()) spread->setGCIdx(start, end);
}

// ---------------------------------------------------------------------------
// Transforms and the angle

void OPACITY_SPREAD::moveSpreadBy(const FLOAT_POINT &delta)
{
    if (SPREAD *spread = viewSpread()) spread->moveBy(delta);
}

// The angle stays in -179 to 180.
void OPACITY_SPREAD::rotateSpread(float angle, const FLOAT_POINT &centre)
{
    CALL_GUARD guard;
    SPREAD *spread = viewSpread();
    if (spread == nullptr) return;
    // The spread turns first; if that leaves an error pending, the stored angle keeps its old
    // value.
    spread->rotate(angle, centre);
    if (errorPending()) return;
    // The stored angle runs against the sign of the rotation, and fractions of a degree are
    // dropped. From 170, a rotation of -0.5 radians adds 28 and gives 198, which the next step
    // turns into -162. The remainder lies between -359 and 359, so one correction by 360 is
    // enough; -180 becomes 180.
    int32_t degrees = (viewAngle() + truncDegrees(double(angle) * -DEGREES_PER_RADIAN)) % 360;
    if (degrees > 180)
        degrees -= 360;
    else if (degrees <= -180)
        degrees += 360;
    setAngle(int16_t(degrees));
}

// A flip adds twice the axis angle and half a turn; the result is kept
// modulo a whole turn, 0 to 359, so repeated flips never leave the range.
void OPACITY_SPREAD::flipSpread(float angle, const FLOAT_POINT &point)
{
    CALL_GUARD guard;
    SPREAD *spread = viewSpread();
    if (spread == nullptr) return;
    spread->flip(angle, point);
    if (errorPending()) return;
    // From 30, a flip about an axis at 2 radians adds -49 and gives -19, stored as 341. With an
    // axis angle of 0, 30 becomes 210 and a second flip brings it back to 30.
    int32_t degrees = (viewAngle() + truncDegrees(-2.0 * double(angle) * DEGREES_PER_RADIAN + 180.0)) % 360;
    // The remainder takes the sign of the dividend in C++, so a negative one needs a whole turn
    // added to land in 0 to 359.
    if (degrees < 0) degrees += 360;
    setAngle(int16_t(degrees));
}

void OPACITY_SPREAD::shearSpread(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    SPREAD *spread = viewSpread();
    if (spread == nullptr) return;
    // NaN marks a direction the spread did not supply; the stored angle is then kept. A supplied
    // direction replaces the angle instead of being added to it: 1.0 radian is stored as 57.
    float direction = NAN;
    spread->shear(x_factor, y_factor, anchor, &direction);
    if (!errorPending() && !std::isnan(direction))
        setAngle(int16_t(truncDegrees(double(direction) * 180.0 * INVERSE_PI)));
}

// The integer-point forms only convert the point and join the float forms that transformSpread
// uses, so both routes treat the angle alike.
void OPACITY_SPREAD::moveBy(const LONG_POINT &delta) { moveSpreadBy(FLOAT_POINT(delta)); }
void OPACITY_SPREAD::rotate(float angle, const LONG_POINT &centre) { rotateSpread(angle, FLOAT_POINT(centre)); }
void OPACITY_SPREAD::flip(float angle, const LONG_POINT &point) { flipSpread(angle, FLOAT_POINT(point)); }
void OPACITY_SPREAD::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    shearSpread(x_factor, y_factor, FLOAT_POINT(anchor));
}

// Scaling leaves the stored angle as it is, and so does bilinear below: neither call has a
// parameter through which the spread could return a new direction.
void OPACITY_SPREAD::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    if (SPREAD *spread = viewSpread()) spread->scale(x_factor, y_factor, FLOAT_POINT(anchor));
}

void OPACITY_SPREAD::bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d)
{
    if (SPREAD *spread = viewSpread()) spread->bilinear(a, b, c, d);
}

void OPACITY_SPREAD::perspective(const float m[9])
{
    CALL_GUARD guard;
    SPREAD *spread = viewSpread();
    if (spread == nullptr) return;
    float direction = NAN;
    // Works as in shearSpread: the angle is replaced only if the spread wrote a direction and no
    // error is pending.
    spread->perspective(m, &direction);
    if (!errorPending() && !std::isnan(direction))
        setAngle(int16_t(truncDegrees(double(direction) * 180.0 * INVERSE_PI)));
}

// ---------------------------------------------------------------------------
// Copies

void OPACITY_SPREAD::duplicate(OPACITY_SPREAD **, OP_RASTER_MGR *, Boolean *)
{
    // Each concrete kind overrides this with its own maker. The base has no kind to create, so a
    // call arriving here is an error and leaves the caller's pointer untouched.
    reportInvalidInvocation(W_OPACITY_DUPLICATE);
}

void OPACITY_SPREAD::copyTo(OPACITY_SPREAD *target) { _copyTo(target); }

// Fills a target of the same kind in one of two ways: values are copied into a spread the target
// already holds, or a duplicate is put into its empty slot. The second way serves the bare objects
// made for duplicate. If the source has no spread, the target keeps its own but still takes over
// the type code and angle.
void OPACITY_SPREAD::_copyTo(OPACITY_SPREAD *target)
{
    CALL_GUARD guard;
    // Equal types are required because the kind fixes which spread class slot 1 may hold. A
    // mismatch, a null target or a copy onto itself is passed over without an error.
    if (target == nullptr || target == this || target->viewType() != viewType()) return;
    SPREAD *mine = viewSpread();
    if (SPREAD *theirs = target->viewSpread()) {
        OP_RASTER_MGR *mgr = nullptr;
        target->viewOpRasterMgr(&mgr);
        // The target's spread is given the target's own raster manager before the values are
        // copied into it.
        theirs->setOwnOpRasterMgr(mgr);
        if (mine != nullptr) mine->copyTo(theirs);
    } else if (mine != nullptr) {
        OP_RASTER_MGR *mgr = nullptr;
        target->viewOpRasterMgr(&mgr);
        SPREAD *copy = nullptr;
        mine->duplicate(&copy, mgr, nullptr);
        // After a failed duplicate nothing is put into the slot, and the target's code and angle
        // stay as they were.
        if (errorPending()) return;
        target->setRef(1, copy);
    }
    if (errorPending()) return;
    target->setSpreadType(viewSpreadType());
    target->setAngle(viewAngle());
}

void OPACITY_SPREAD::duplicateWith(OPACITY_SPREAD *(*make)(), OPACITY_SPREAD **copy_ptr, OP_RASTER_MGR *mgr,
                                   Boolean *is_new_ptr, const char *where)
{
    CALL_GUARD guard;
    OPACITY_SPREAD *copy = duplicateSpreadObject<OPACITY_SPREAD>(*this, make, mgr, is_new_ptr, where,
                                                                 [this](OPACITY_SPREAD *made) { _copyTo(made); });
    // The caller's pointer is written only on success, so it should be set to null beforehand, as
    // duplicateSpread does.
    if (copy != nullptr) *copy_ptr = copy;
}

// ---------------------------------------------------------------------------
// Key frames

Boolean OPACITY_SPREAD::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    OPACITY_SPREAD *a = nullptr, *b = nullptr;
    if (!viewKeyFrameVersions<OPACITY_SPREAD>(*this, first, second, t, &a, &b, "OPACITY_SPREAD::interpolate( )"))
        return FALSE;
    // Another spread type in the other key frame is not a state of this one.
    if (a->viewSpreadType() != b->viewSpreadType()) return FALSE;
    const int32_t from = a->viewAngle(), to = b->viewAngle();
    // The difference is truncated toward zero, so the result leans toward the first key frame:
    // halfway from 10 to 21 gives 15, and halfway from 21 to 10 gives 16.
    setAngle(int16_t(from + truncDegrees(double(to - from) * t)));
    if (SPREAD *spread = viewSpread()) spread->interpolate(first, second, t);
    // The result rests on the pending error state, not on what the spread's own interpolate
    // returned.
    return errorPending() ? FALSE : TRUE;
}

// ---------------------------------------------------------------------------
// What a region asks

void OPACITY_SPREAD::viewAffectedBBox(GEOM_COMP *outline, const BBOX &in, BBOX &out)
{
    CALL_GUARD guard;
    // The outline has to reach the spread before the box is asked for. A null outline leaves the
    // spread with the outer shape it already has.
    if (outline != nullptr) setOuterShape(outline);
    viewAffectedBBox(in, out);
}

void OPACITY_SPREAD::initForLoadAlphas(int32_t scale_factor)
{
    // Scales of 0 or below count as 1. The value stays in force for applyOpacities until the next
    // call, so this has to run first.
    loadScale = scale_factor > 1 ? scale_factor : 1;
    initForSpread(loadScale);
}

// The region's alphas lie over the box at the loading scale: the spread
// sees the picture pixels they stand for.
void OPACITY_SPREAD::applyOpacities(unsigned char *alphas, const BBOX &box)
{
    // The products are formed in 64 bits and then clamped, since a large coordinate times the
    // scale can exceed an int32. At scale 4 a left edge of 10 becomes 40, and 2^30 is held at
    // INT32_MAX instead of wrapping.
    const int64_t s = loadScale;
    const auto scaled = [s](int32_t v) { return int32_t(std::clamp<int64_t>(int64_t(v) * s, INT32_MIN, INT32_MAX)); };
    // The box takes its edges in the order top, left, right, bottom.
    const BBOX area(scaled(box.top), scaled(box.left), scaled(box.right), scaled(box.bottom));
    const int32_t step = loadScale;
    applySpreadOnMask(nullptr, alphas, area, &step);
}

void OPACITY_SPREAD::endLoadAlphas() { releaseSpread(); }

void OPACITY_SPREAD::duplicateSpread(OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr)
{
    OPACITY_SPREAD *copy = nullptr;
    // The call is virtual and so reaches the concrete kind's duplicate. On an error the caller
    // receives null, not a partly filled copy.
    duplicate(&copy, mgr, nullptr);
    *copy_ptr = errorPending() ? nullptr : copy;
}

void OPACITY_SPREAD::setAnchorPair(int16_t first, int16_t second) { setGCIdx(first, second); }

// A region's bilinear and perspective forms carry no corners or matrix for
// the spread to follow: the spread is left as it is.
void OPACITY_SPREAD::transformSpread(const REGION_TRANSFORM &t)
{
    // The meaning of the values depends on the kind: a move reads them as x and y distances, a
    // rotation or flip reads the first as an angle in radians, and a shear or scale reads both as
    // x and y factors.
    switch (t.kind) {
    case REGION_TRANSFORM::MOVE: moveSpreadBy(FLOAT_POINT(t.values[0], t.values[1])); break;
    case REGION_TRANSFORM::ROTATE: rotateSpread(t.values[0], t.anchor); break;
    case REGION_TRANSFORM::FLIP: flipSpread(t.values[0], t.anchor); break;
    case REGION_TRANSFORM::SHEAR: shearSpread(t.values[0], t.values[1], t.anchor); break;
    case REGION_TRANSFORM::SCALE:
        if (SPREAD *spread = viewSpread()) spread->scale(t.values[0], t.values[1], t.anchor);
        break;
    case REGION_TRANSFORM::BILINEAR:
    case REGION_TRANSFORM::PERSPECTIVE: break;
    }
}

void OPACITY_SPREAD::takeValuesOf(REGION_SPREAD *other)
{
    // The values flow from the other object into this one. A null or a region spread of another
    // class is ignored, and _copyTo also turns away another kind of opacity spread.
    if (auto *spread = dynamic_cast<OPACITY_SPREAD *>(other)) spread->copyTo(this);
}

Boolean OPACITY_SPREAD::interpolateSpread(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    return interpolate(first, second, t);
}

// ---------------------------------------------------------------------------
// The kinds

OPACITY_POINT_SPREAD::OPACITY_POINT_SPREAD(const ImplConstr &args) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    // For a new object this creates the point spread; for a stored one the maker goes unused and
    // slot 1 is checked against the type.
    setUpKind(POINT_SPREAD_TYPE, makeOpacityKind<POINT_SPREAD>, true,
              "OPACITY_POINT_SPREAD::OPACITY_POINT_SPREAD( ImplConstr )");
}

// The mark selects an empty slot. A copy then receives a duplicate of the source's spread
// directly, without first creating one of its own.
OPACITY_POINT_SPREAD::OPACITY_POINT_SPREAD(const ImplConstr &args, NO_SPREAD) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(POINT_SPREAD_TYPE, nullptr, false, "OPACITY_POINT_SPREAD::OPACITY_POINT_SPREAD( ImplConstr )");
}

void OPACITY_POINT_SPREAD::duplicate(OPACITY_SPREAD **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    // The maker must produce this same class, because _copyTo ignores a target of another type and
    // the copy would stay empty.
    duplicateWith(makeBare<OPACITY_POINT_SPREAD>, copy_ptr, mgr, is_new_ptr,
                  "OPACITY_POINT_SPREAD::duplicate( OPACITY_SPREAD **opacity_spread_ptr_ptr )");
}

OPACITY_LINE_SPREAD::OPACITY_LINE_SPREAD(const ImplConstr &args) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(LINE_SPREAD_TYPE, makeOpacityKind<LINE_SPREAD>, true,
              "OPACITY_LINE_SPREAD::OPACITY_LINE_SPREAD( ImplConstr )");
}

OPACITY_LINE_SPREAD::OPACITY_LINE_SPREAD(const ImplConstr &args, NO_SPREAD) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(LINE_SPREAD_TYPE, nullptr, false, "OPACITY_LINE_SPREAD::OPACITY_LINE_SPREAD( ImplConstr )");
}

void OPACITY_LINE_SPREAD::duplicate(OPACITY_SPREAD **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateWith(makeBare<OPACITY_LINE_SPREAD>, copy_ptr, mgr, is_new_ptr,
                  "OPACITY_LINE_SPREAD::duplicate( OPACITY_SPREAD **opacity_spread_ptr_ptr )");
}

void OPACITY_LINE_SPREAD::setBaseline(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    // Only the line spread's geometry changes here. The stored angle is not derived from the two
    // points, so a caller who wants them to agree has to call setAngle as well.
    if (auto *line = dynamic_cast<LINE_SPREAD *>(viewSpread())) line->setBaseline(start_pt, end_pt);
}

OPACITY_SHAPE_SPREAD::OPACITY_SHAPE_SPREAD(const ImplConstr &args) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(SHAPE_SPREAD_TYPE, makeOpacityKind<SHAPE_SPREAD>, true,
              "OPACITY_SHAPE_SPREAD::OPACITY_SHAPE_SPREAD( ImplConstr )");
}

OPACITY_SHAPE_SPREAD::OPACITY_SHAPE_SPREAD(const ImplConstr &args, NO_SPREAD) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(SHAPE_SPREAD_TYPE, nullptr, false, "OPACITY_SHAPE_SPREAD::OPACITY_SHAPE_SPREAD( ImplConstr )");
}

void OPACITY_SHAPE_SPREAD::duplicate(OPACITY_SPREAD **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateWith(makeBare<OPACITY_SHAPE_SPREAD>, copy_ptr, mgr, is_new_ptr,
                  "OPACITY_SHAPE_SPREAD::duplicate( OPACITY_SPREAD **opacity_spread_ptr_ptr )");
}

void OPACITY_SHAPE_SPREAD::setShape(GEOM_COMP *shape, Boolean whole_shape)
{
    // Has no effect when slot 1 is empty, since the cast of a null pointer gives null.
    if (auto *spread = dynamic_cast<SHAPE_SPREAD *>(viewSpread())) spread->setShape(shape, whole_shape);
}

void OPACITY_SHAPE_SPREAD::setShapeWithWidth(GEOM_COMP *outline, int32_t width, int32_t extra_margin,
                                             Boolean whole_shape)
{
    if (auto *spread = dynamic_cast<SHAPE_SPREAD *>(viewSpread()))
        spread->setShapeWithWidth(outline, width, extra_margin, whole_shape);
}

int32_t OPACITY_SHAPE_SPREAD::viewDepth() const
{
    auto *spread = dynamic_cast<SHAPE_SPREAD *>(viewSpread());
    return spread != nullptr ? spread->viewWidth() - 1 : 0;
}

OPACITY_UNIFORM_SPREAD::OPACITY_UNIFORM_SPREAD(const ImplConstr &args) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    // This kind adds no geometry setter of its own; its values are set through the base's
    // setOpacities.
    setUpKind(UNIFORM_SPREAD_TYPE, makeOpacityKind<UNIFORM_SPREAD>, true,
              "OPACITY_UNIFORM_SPREAD::OPACITY_UNIFORM_SPREAD( ImplConstr )");
}

OPACITY_UNIFORM_SPREAD::OPACITY_UNIFORM_SPREAD(const ImplConstr &args, NO_SPREAD) : OPACITY_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(UNIFORM_SPREAD_TYPE, nullptr, false, "OPACITY_UNIFORM_SPREAD::OPACITY_UNIFORM_SPREAD( ImplConstr )");
}

void OPACITY_UNIFORM_SPREAD::duplicate(OPACITY_SPREAD **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateWith(makeBare<OPACITY_UNIFORM_SPREAD>, copy_ptr, mgr, is_new_ptr,
                  "OPACITY_UNIFORM_SPREAD::duplicate( OPACITY_SPREAD **opacity_spread_ptr_ptr )");
}
