/*
 * Stores single geometric transforms as small records of floats and turns each into a 3 x 3 matrix
 * carried out to a fraction t. Constructors claim the body layout and refuse stored values that
 * are not finite; the matrix, comparison and copy code then read the parameters back from that
 * body. Duplication first asks the pass's entity table for an existing copy and otherwise makes
 * and registers one, for single objects and for the list alike. A perspective object also needs a
 * box kept outside its body, so setCurrentBox must come before matrixAt.
 */
#include "geometry/transform_object.h"

#include <cmath>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/projective_matrix.h"

namespace {

PERS_TYPE_REGISTRAR listTransformObjectRegistrar(TRANSFORM_OBJECT_LIST_TYPE, buildPersObject<TRANSFORM_OBJECT_LIST>);
PERS_TYPE_REGISTRAR rotateRegistrar(ROTATE_OBJECT_TYPE, buildPersObject<ROTATE_OBJECT>);
PERS_TYPE_REGISTRAR scaleRegistrar(SCALE_OBJECT_TYPE, buildPersObject<SCALE_OBJECT>);
PERS_TYPE_REGISTRAR shearRegistrar(SHEAR_OBJECT_TYPE, buildPersObject<SHEAR_OBJECT>);
PERS_TYPE_REGISTRAR flipRegistrar(FLIP_OBJECT_TYPE, buildPersObject<FLIP_OBJECT>);
PERS_TYPE_REGISTRAR perspectiveRegistrar(PERSPECTIVE_OBJECT_TYPE, buildPersObject<PERSPECTIVE_OBJECT>);

const char W_TRANSFORM_OBJECT_LIST_DUPLICATE[] = "TRANSFORM_OBJECT_LIST::duplicate( TRANSFORM_OBJECT_LIST** dup_list_ptr_ptr )";

constexpr double TRANSFORM_OBJECT_PI_D = 3.141592653589793;
constexpr double TWO_PI_D = 6.283185307179586;
constexpr float TWO_PI_F = 6.2831855f;
constexpr float PI_F = 3.1415927f;

// Offsets of the perspective object's fields.
constexpr size_t CORNERS = 4;
// Four corners of 12 bytes each follow the reserved word: 4 + 4 * 12 = 52. The two boxes take 16
// bytes apiece, which puts the second at 68 and the end of the body at 84.
constexpr size_t REF_BOX = 52;
constexpr size_t SHAPE_BOX = 68;

bool near(float a, float b) { return std::fabs(a - b) < 0.5f; }

void identity(float m[9])
{
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

bool sameOrBothEmpty(const FLOAT_BBOX &a, const FLOAT_BBOX &b)
{
    return a == b || (a.isEmpty() && b.isEmpty());
}

// The copy the duplication pass's entity table holds for a key, when it
// holds one (true); a copy already stored is read back from the owning
// shape's file.  An error is left pending on a failed read.
bool registeredCopy(int32_t key, GEOM_COMP *owner, const char *where, PERS_OBJECT **copy_ptr)
{
    PERS_OBJECT *copy = nullptr;
    int32_t copy_id = -1;
    if (!PERS_OBJECT::viewEntityCopy(key, &copy, &copy_id)) return false;
    if (copy == nullptr) {
        PERS_OBJECT_FILE *destination = owner != nullptr ? owner->viewFile() : nullptr;
        if (destination == nullptr)
            reportError(ERR_NO_OBJECT_RECORD, "No record of the object exists", where);
        else
            destination->viewObject(copy_id, &copy);
    }
    *copy_ptr = copy;
    // True says that the table knew the key, not that the copy was read. Callers must test
    // errorPending() before they use *copy_ptr, which may be null.
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The base

TRANSFORM_OBJECT::TRANSFORM_OBJECT(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(TRANSFORM_OBJECT_LEVEL_TYPE, 4, 0);
}

// Serves the classes whose body is a reserved word followed by floats. The float count comes from
// the size: 8 bytes give (8 - 4) / 4 = 1 parameter, 12 bytes give 2. If the upgrade fails,
// checkFinite sees the pending error and does not read the body.
void TRANSFORM_OBJECT::setUpLevel(int32_t level_type, int32_t body_bytes, const char *where)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(level_type, body_bytes, 0);
    checkFinite(4, (body_bytes - 4) / 4, where);
}

void TRANSFORM_OBJECT::storeParameters(float a, float b)
{
    putFloat(body, 4, a);
    putFloat(body, 8, b);
}

// Class and body size are compared first, which keeps the loop inside both bodies. Values are
// compared as floats, not bytes, so 0.0 and -0.0 count as equal; the reserved word at offset 0 is
// left out.
Boolean TRANSFORM_OBJECT::sameParameters(TRANSFORM_OBJECT *other)
{
    if (other == nullptr || other->viewType() != viewType() || other->viewBodyBytes() != viewBodyBytes()) return FALSE;
    for (int32_t at = 4; at + 4 <= viewBodyBytes(); at += 4)
        if (getFloat(other->body, size_t(at)) != getFloat(body, size_t(at))) return FALSE;
    return TRUE;
}

void TRANSFORM_OBJECT::checkFinite(size_t offset, int32_t count, const char *where)
{
    if (errorPending()) return;
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(getFloat(body, offset + 4 * size_t(i)))) {
            reportError(ERR_DAMAGED_OBJECT, "A transform object holds a parameter that is not a number", where);
            return;
        }
    }
}

// Asks the entity table before building anything, so that several references to one object lead to
// one copy. After an error *copy_ptr keeps what the caller had in it.
void TRANSFORM_OBJECT::duplicate(TRANSFORM_OBJECT **copy_ptr, GEOM_COMP *owner, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    PERS_OBJECT *copy = nullptr;
    if (registeredCopy(objectId, owner, duplicateWhere(), &copy)) {
        if (errorPending()) return;
        TRANSFORM_OBJECT *object = dynamic_cast<TRANSFORM_OBJECT *>(copy);
        if (object == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", duplicateWhere());
            return;
        }
        *copy_ptr = object;
        if (is_new_ptr != nullptr) *is_new_ptr = FALSE;
        return;
    }
    TRANSFORM_OBJECT *made = makeCopy();
    if (made == nullptr) {
        if (!errorPending()) reportOutOfMemory(duplicateWhere());
        return;
    }
    // makeCopy can return an object although its constructor raised an error, and that object
    // still has to be freed. The nested level keeps the delete apart from the pending error.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    if (!addNewCopyToEntityTable(objectId, made))
        return;
    *copy_ptr = made;
    if (is_new_ptr != nullptr) *is_new_ptr = TRUE;
}

// ---------------------------------------------------------------------------
// Rotation

ROTATE_OBJECT::ROTATE_OBJECT(const ImplConstr &args) : TRANSFORM_OBJECT(args)
{
    setUpLevel(ROTATE_OBJECT_TYPE, 8, "ROTATE_OBJECT::ROTATE_OBJECT( ImplConstr )");
}

ROTATE_OBJECT::ROTATE_OBJECT(float angle, const ImplConstr &args) : ROTATE_OBJECT(args)
{
    if (errorPending()) return;
    double a = angle;
    if (std::fabs(a) > TWO_PI_D) a = std::fmod(a, TWO_PI_D);
    float stored = float(a);
    // The range test compares the float with the double pi, so the float
    // nearest pi (just above it) turns to its negative twin.
    if (double(stored) > TRANSFORM_OBJECT_PI_D)
        stored -= TWO_PI_F;
    else if (double(stored) <= -TRANSFORM_OBJECT_PI_D)
        stored += TWO_PI_F;
    putFloat(body, 4, stored);
}

float ROTATE_OBJECT::viewAngle() const { return getFloat(body, 4); }

void ROTATE_OBJECT::matrixAt(float t, float m[9])
{
    identity(m);
    // The fraction scales the angle and not the matrix entries, so in-between steps stay true
    // rotations: a quarter turn at t = 0.5 is 45 degrees.
    const float phi = viewAngle() * t;
    m[0] = std::cos(phi);
    m[1] = -std::sin(phi);
    m[3] = std::sin(phi);
    m[4] = std::cos(phi);
}

Boolean ROTATE_OBJECT::isSame(TRANSFORM_OBJECT *other) { return sameParameters(other); }

TRANSFORM_OBJECT *ROTATE_OBJECT::makeCopy() { return copyOf<ROTATE_OBJECT>(); }

// ---------------------------------------------------------------------------
// Scale

SCALE_OBJECT::SCALE_OBJECT(const ImplConstr &args) : TRANSFORM_OBJECT(args)
{
    setUpLevel(SCALE_OBJECT_TYPE, 12, "SCALE_OBJECT::SCALE_OBJECT( ImplConstr )");
}

SCALE_OBJECT::SCALE_OBJECT(float x_scale, float y_scale, const ImplConstr &args) : SCALE_OBJECT(args)
{
    if (!errorPending()) storeParameters(x_scale, y_scale);
}

float SCALE_OBJECT::viewXScale() const { return getFloat(body, 4); }
float SCALE_OBJECT::viewYScale() const { return getFloat(body, 8); }

// Each factor moves linearly from 1 to its stored value: factor 3 at t = 0.5 gives (3 - 1) * 0.5 +
// 1 = 2. A factor of -1 passes through 0 at t = 0.5, where the matrix has no inverse.
void SCALE_OBJECT::matrixAt(float t, float m[9])
{
    identity(m);
    m[0] = (viewXScale() - 1.0f) * t + 1.0f;
    m[4] = (viewYScale() - 1.0f) * t + 1.0f;
}

Boolean SCALE_OBJECT::isSame(TRANSFORM_OBJECT *other) { return sameParameters(other); }

TRANSFORM_OBJECT *SCALE_OBJECT::makeCopy() { return copyOf<SCALE_OBJECT>(); }

// ---------------------------------------------------------------------------
// Shear

SHEAR_OBJECT::SHEAR_OBJECT(const ImplConstr &args) : TRANSFORM_OBJECT(args)
{
    setUpLevel(SHEAR_OBJECT_TYPE, 12, "SHEAR_OBJECT::SHEAR_OBJECT( ImplConstr )");
}

SHEAR_OBJECT::SHEAR_OBJECT(float x_shear, float y_shear, const ImplConstr &args) : SHEAR_OBJECT(args)
{
    if (!errorPending()) storeParameters(x_shear, y_shear);
}

float SHEAR_OBJECT::viewXShear() const { return getFloat(body, 4); }
float SHEAR_OBJECT::viewYShear() const { return getFloat(body, 8); }

void SHEAR_OBJECT::matrixAt(float t, float m[9])
{
    identity(m);
    // One direction only: x when it is set.
    if (viewXShear() != 0.0f)
        m[1] = viewXShear() * t;
    else
        m[3] = viewYShear() * t;
}

Boolean SHEAR_OBJECT::isSame(TRANSFORM_OBJECT *other) { return sameParameters(other); }

TRANSFORM_OBJECT *SHEAR_OBJECT::makeCopy() { return copyOf<SHEAR_OBJECT>(); }

// ---------------------------------------------------------------------------
// Flip

FLIP_OBJECT::FLIP_OBJECT(const ImplConstr &args) : TRANSFORM_OBJECT(args)
{
    setUpLevel(FLIP_OBJECT_TYPE, 8, "FLIP_OBJECT::FLIP_OBJECT( ImplConstr )");
}

// A mirror line is the same line after half a turn, so the angle is reduced by pi and not by a
// full turn. fmod keeps the sign, hence the shift of negative results: -0.5 becomes about 2.642.
FLIP_OBJECT::FLIP_OBJECT(float angle, const ImplConstr &args) : FLIP_OBJECT(args)
{
    if (errorPending()) return;
    double a = angle;
    if (std::fabs(a) > TRANSFORM_OBJECT_PI_D) a = std::fmod(a, TRANSFORM_OBJECT_PI_D);
    float stored = float(a);
    if (stored < 0.0f) stored += PI_F;
    putFloat(body, 4, stored);
}

float FLIP_OBJECT::viewAngle() const { return getFloat(body, 4); }

// Scales the distance across the mirror line by k and keeps the position along it. k runs from 1
// at t = 0 through 0 at t = 0.5, where the shape lies flat on the line, to -1 at t = 1, the full
// reflection. Angle 0 gives m[0] = 1 and m[4] = k.
void FLIP_OBJECT::matrixAt(float t, float m[9])
{
    identity(m);
    const float a = viewAngle();
    const float sn = std::sin(a), cs = std::cos(a);
    const float s = sn * sn, c = cs * cs, k = 1.0f - 2.0f * t;
    m[0] = k * s + c;
    m[1] = 2.0f * t * sn * cs;
    m[3] = m[1];
    m[4] = s + k * c;
}

Boolean FLIP_OBJECT::isSame(TRANSFORM_OBJECT *other) { return sameParameters(other); }

TRANSFORM_OBJECT *FLIP_OBJECT::makeCopy() { return copyOf<FLIP_OBJECT>(); }

// ---------------------------------------------------------------------------
// Perspective

PERSPECTIVE_OBJECT::PERSPECTIVE_OBJECT(const ImplConstr &args) : TRANSFORM_OBJECT(args)
{
    // Does not go through setUpLevel because the corner records mix integer tags with floats, and
    // tag bytes read as a float could look like a value that is not finite.
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(PERSPECTIVE_OBJECT_TYPE, 84, 0);
    if (errorPending()) return;
    static const char where[] = "PERSPECTIVE_OBJECT::PERSPECTIVE_OBJECT( ImplConstr )";
    // Skips the tag and padding of each corner and tests x and y: corner 0 at offsets 8 and 12,
    // corner 1 at 20 and 24. The 8 floats tested after the loop are both boxes.
    for (int32_t i = 0; i < 4; ++i) checkFinite(CORNERS + 12 * size_t(i) + 4, 2, where);
    checkFinite(REF_BOX, 8, where);
}

PERSPECTIVE_OBJECT::PERSPECTIVE_OBJECT(const FLOAT_POINT corners[4], const FLOAT_BBOX &ref_box,
                                       const FLOAT_BBOX &shape_box, const ImplConstr &args)
    : PERSPECTIVE_OBJECT(args)
{
    if (errorPending()) return;
    for (int32_t i = 0; i < 4; ++i) {
        const size_t at = CORNERS + 12 * size_t(i);
        putInt16(body, at, corners[i].tag);
        putInt16(body, at + 2, 0);
        putFloat(body, at + 4, corners[i].x);
        putFloat(body, at + 8, corners[i].y);
    }
    storeBox(REF_BOX, ref_box);
    storeBox(SHAPE_BOX, shape_box);
}

void PERSPECTIVE_OBJECT::storeBox(size_t offset, const FLOAT_BBOX &box)
{
    putFloat(body, offset, box.top);
    putFloat(body, offset + 4, box.left);
    putFloat(body, offset + 8, box.right);
    putFloat(body, offset + 12, box.bottom);
}

FLOAT_BBOX PERSPECTIVE_OBJECT::boxAt(size_t offset) const
{
    return FLOAT_BBOX(getFloat(body, offset), getFloat(body, offset + 4), getFloat(body, offset + 8),
                      getFloat(body, offset + 12));
}

FLOAT_POINT PERSPECTIVE_OBJECT::viewCorner(int32_t i) const
{
    const size_t at = CORNERS + 12 * size_t(i);
    FLOAT_POINT p(getFloat(body, at + 4), getFloat(body, at + 8));
    p.tag = getInt16(body, at);
    return p;
}

FLOAT_BBOX PERSPECTIVE_OBJECT::viewRefBox() const { return boxAt(REF_BOX); }
FLOAT_BBOX PERSPECTIVE_OBJECT::viewShapeBox() const { return boxAt(SHAPE_BOX); }

// Picks one edge of the frame that stays put and moves the two opposite corners from the reference
// box toward their targets. With a reference box 0 to 100 both ways and a frame UL (0,0), UR
// (100,0), LL (20,100), LR (80,100), the top edge stays; at t = 0.5 the lower corners are (10,100)
// and (90,100).
bool PERSPECTIVE_OBJECT::cornersAt(float t, FLOAT_POINT out[4]) const
{
    const FLOAT_POINT ul = viewCorner(0), ur = viewCorner(1), ll = viewCorner(2), lr = viewCorner(3);
    const FLOAT_BBOX d = viewRefBox();
    const FLOAT_POINT dul(d.left, d.top), dur(d.right, d.top), dll(d.left, d.bottom), dlr(d.right, d.bottom);
    auto toward = [t](const FLOAT_POINT &from, const FLOAT_POINT &to) {
        return FLOAT_POINT(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y));
    };
    // Top width minus bottom width, then left height minus right height; the frame above gives 40
    // and 0.
    const float widthDiff = ll.x - lr.x + ur.x - ul.x;
    const float heightDiff = ll.y - lr.y + ur.y - ul.y;
    // The widths differ and the heights agree, so the top or the bottom edge is the fixed one. One
    // corner of that edge is compared with the reference box; the other is taken over as stored.
    if (std::fabs(widthDiff) >= 0.5f && std::fabs(heightDiff) < 0.5f) {
        if (near(ul.x, dul.x) && near(ul.y, dul.y)) {
            out[0] = ul;
            out[1] = ur;
            out[2] = toward(dll, ll);
            out[3] = toward(dlr, lr);
            return true;
        }
        if (near(ll.x, dll.x) && near(ll.y, dll.y)) {
            out[0] = toward(dul, ul);
            out[1] = toward(dur, ur);
            out[2] = ll;
            out[3] = lr;
            return true;
        }
    } else if (std::fabs(widthDiff) < 0.5f) {
        // Equal widths leave the left or the right edge as the fixed one. When widths and heights
        // both differ, neither branch runs and the result is false.
        if (near(ul.x, dul.x) && near(ul.y, dul.y)) {
            out[0] = ul;
            out[1] = toward(dur, ur);
            out[2] = ll;
            out[3] = toward(dlr, lr);
            return true;
        }
        if (near(ur.x, dur.x) && near(ur.y, dur.y)) {
            out[0] = toward(dul, ul);
            out[1] = ur;
            out[2] = toward(dll, ll);
            out[3] = lr;
            return true;
        }
    }
    return false;
}

void PERSPECTIVE_OBJECT::matrixAt(float t, float m[9])
{
    identity(m);
    const FLOAT_BBOX d = viewRefBox(), b = viewShapeBox();
    FLOAT_BBOX r = currentBox;
    // When the frame was recorded against a box other than the shape's own, the current box is
    // adjusted in the same proportion. Shape box 0 to 10, reference box 0 to 20 and current box
    // 100 to 150 give sx = 5 and a new range of 100 to 200.
    if (!(d == b)) {
        const float bw = b.right - b.left, bh = b.bottom - b.top;
        const float sx = bw != 0.0f ? (r.right - r.left) / bw : 0.0f;
        const float sy = bh != 0.0f ? (r.bottom - r.top) / bh : 0.0f;
        r = FLOAT_BBOX(r.top + (d.top - b.top) * sy, r.left + (d.left - b.left) * sx,
                       r.left + (d.right - b.left) * sx, r.top + (d.bottom - b.top) * sy);
    }
    if (d.isEmpty() || r.isEmpty()) return;
    FLOAT_POINT q[4];
    // A frame none of whose edges stays on the reference box has no
    // in-between form: it stays the identity rather than a collapsed map.
    if (!cornersAt(t, q)) return;
    const float dw = d.right - d.left, dh = d.bottom - d.top;
    const float rw = r.right - r.left, rh = r.bottom - r.top;
    // Each corner keeps its relative place: a reference range 0 to 100 and a target range 50 to
    // 250 take x = 10 to 50 + 10 * 2 = 70. Rebuilding the point would lose its tag, so that is
    // saved and put back.
    for (FLOAT_POINT &p : q) {
        const int16_t tag = p.tag;
        p = FLOAT_POINT(r.left + (dw != 0.0f ? (p.x - d.left) * (rw / dw) : 0.0f),
                        r.top + (dh != 0.0f ? (p.y - d.top) * (rh / dh) : 0.0f));
        p.tag = tag;
    }
    // A zero-size box has no projective map.
    if (rw == 0.0f || rh == 0.0f) return;
    // A collapsed frame (three corners on a line) has no projective map
    // either; it too stays the identity, and is no error of the caller's.
    const float box[4] = {r.top, r.left, r.right, r.bottom};
    Boolean mapped = FALSE;
    {
        // A quad that cannot be mapped is an ordinary case here, so the error stays inside this
        // nested level and mapped carries the outcome.
        NESTED_LEVEL degenerate;
        mapped = matrixBoxToQuad(q[0], q[1], q[2], q[3], box, m);
    }
    for (int i = 0; mapped && i < 9; ++i)
        if (!std::isfinite(m[i])) mapped = FALSE;
    // m may be partly filled or hold infinite values by now, so it is reset as a whole.
    if (!mapped) identity(m);
}

Boolean PERSPECTIVE_OBJECT::isSame(TRANSFORM_OBJECT *other)
{
    // The cast also turns a null other into a mismatch. Corner tags do not take part in the
    // comparison, and sameParameters would include their bytes.
    PERSPECTIVE_OBJECT *o = dynamic_cast<PERSPECTIVE_OBJECT *>(other);
    if (o == nullptr) return FALSE;
    for (int32_t i = 0; i < 4; ++i) {
        const FLOAT_POINT a = viewCorner(i), b = o->viewCorner(i);
        if (a.x != b.x || a.y != b.y) return FALSE;
    }
    return (sameOrBothEmpty(viewRefBox(), o->viewRefBox()) && sameOrBothEmpty(viewShapeBox(), o->viewShapeBox()))
               ? TRUE
               : FALSE;
}

// The copy gets the stored body alone. currentBox lives outside it and has to be set on the copy
// before matrixAt is used.
TRANSFORM_OBJECT *PERSPECTIVE_OBJECT::makeCopy() { return copyOf<PERSPECTIVE_OBJECT>(); }

// ---------------------------------------------------------------------------
// The list

TRANSFORM_OBJECT *TRANSFORM_OBJECT_LIST::viewMemberAt(int32_t i)
{
    TRANSFORM_OBJECT *member = nullptr;
    if (i < 0 || i >= viewCount()) return nullptr;
    viewAt(Ordinal(i), &member);
    return member;
}

// Moves the list's own walk position without saving it, so it must not be called from inside
// another walk of the same list.
void TRANSFORM_OBJECT_LIST::clearMarks()
{
    TRANSFORM_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found && !errorPending(); viewNext(&member, &found))
        if (member != nullptr) member->setMatched(FALSE);
}

void TRANSFORM_OBJECT_LIST::duplicate(TRANSFORM_OBJECT_LIST **dup_list_ptr_ptr, GEOM_COMP *owner,
                                      Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    TRANSFORM_OBJECT_LIST *copy = nullptr;
    Boolean list_is_new = TRUE;
    PERS_OBJECT *found = nullptr;
    if (registeredCopy(objectId, owner, W_TRANSFORM_OBJECT_LIST_DUPLICATE, &found)) {
        if (errorPending()) return;
        copy = dynamic_cast<TRANSFORM_OBJECT_LIST *>(found);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_TRANSFORM_OBJECT_LIST_DUPLICATE);
            return;
        }
        list_is_new = FALSE;
    } else {
        copy = checkedNew<TRANSFORM_OBJECT_LIST>(W_TRANSFORM_OBJECT_LIST_DUPLICATE, newArgs());
        if (copy == nullptr) return;
        // Registered while still empty, before the members are copied, so that a lookup made
        // during the copying already finds this list.
        if (!addNewCopyToEntityTable(objectId, copy))
            return;
    }

    // Frees a list made here, objects and all, after a failure.
    auto fail = [&]() {
        if (list_is_new) deleteOwnedList(copy, owner);
    };

    TRANSFORM_OBJECT *member = nullptr;
    Boolean more = FALSE;
    if (list_is_new) {
        for (viewFirst(&member, &more); more && !errorPending(); viewNext(&member, &more)) {
            if (member == nullptr) continue;
            TRANSFORM_OBJECT *object = nullptr;
            Boolean object_is_new = TRUE;
            // The walk position is part of the list, so it is saved around the call and the loop
            // goes on from the right member.
            pushPosition();
            member->duplicate(&object, owner, &object_is_new);
            popPosition();
            if (errorPending()) break;
            copy->addAtEnd(object);
            if (errorPending()) {
                // addAtEnd failed, so the object is not in the list and fail() would not reach it.
                // One that came from the table existed before this step and is not freed here.
                if (object_is_new) {
                    NESTED_LEVEL cleanup;
                    delete object;
                }
                break;
            }
        }
    } else {
        // The registered copy was made earlier in this pass and holds what
        // an earlier state of this list held (an animation's key frames
        // each add their records, and an import records its own placing):
        // it takes this list's members in their order, each the copy the
        // table hands out.  What it held is only unlinked: the table names
        // those copies, and the versions that show them keep them.
        copy->removeAll();
        for (viewFirst(&member, &more); more && !errorPending(); viewNext(&member, &more)) {
            if (member == nullptr) continue;
            TRANSFORM_OBJECT *object = nullptr;
            Boolean object_is_new = TRUE;
            pushPosition();
            member->duplicate(&object, owner, &object_is_new);
            popPosition();
            if (errorPending()) break;
            copy->addAtEnd(object);
            if (errorPending()) {
                if (object_is_new) {
                    NESTED_LEVEL cleanup;
                    delete object;
                }
                break;
            }
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        fail();
        return;
    }
    // The caller's old list goes last, after the new one is complete, so a failure leaves it in
    // place. When the table supplied the copy, the old list is not deleted.
    if (list_is_new && *dup_list_ptr_ptr != nullptr && *dup_list_ptr_ptr != copy)
        deleteOwnedList(*dup_list_ptr_ptr, owner);
    *dup_list_ptr_ptr = copy;
    if (is_new_ptr != nullptr) *is_new_ptr = list_is_new;
}
