// The recorded transform objects: the rotations, scalings, shears, flips and
// perspective mappings applied to a shape, kept in order in the shape's
// TRANSFORM_OBJECT_LIST (its reference slot 1) so that the change between
// two versions of a file can be replayed a fraction t of the way.
//
// Each object stores the parameters of one transform and answers the 3 x 3
// matrix of that transform carried out to a fraction t (t = 1 is the whole
// transform, t = 0 the identity).  The matrices act about the origin; the
// shape places them about itself.
//
// Stored bodies (buffer offsets, reserved word included; no references):
//   ROTATE_OBJECT 271, 8 bytes:   4 float angle, radians in (-pi, pi]
//   SCALE_OBJECT 272, 12 bytes:   4 float x factor, 8 float y factor
//   SHEAR_OBJECT 273, 12 bytes:   4 float x shear, 8 float y shear
//   FLIP_OBJECT 274, 8 bytes:     4 float mirror-line angle, radians in [0, pi)
//   PERSPECTIVE_OBJECT 275, 84:   4, 16, 28, 40 corners UL, UR, LL, LR (int16
//                                 tag, 2 reserved, float x, float y); 52 the
//                                 reference box, 68 the shape's box (float
//                                 top, left, right, bottom)
// A parameter that is not a finite number is damage and is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"

class GEOM_COMP;

constexpr int32_t TRANSFORM_OBJECT_LIST_TYPE = 270;
constexpr int32_t ROTATE_OBJECT_TYPE = 271;
constexpr int32_t SCALE_OBJECT_TYPE = 272;
constexpr int32_t SHEAR_OBJECT_TYPE = 273;
constexpr int32_t FLIP_OBJECT_TYPE = 274;
constexpr int32_t PERSPECTIVE_OBJECT_TYPE = 275;
constexpr int32_t TRANSFORM_OBJECT_LEVEL_TYPE = 314;

class TRANSFORM_OBJECT : public PERS_OBJECT {
public:
    // A copy of the same class and parameters for the owning shape; with
    // the duplication pass's entity table, an object is copied once.
    virtual void duplicate(TRANSFORM_OBJECT **copy_ptr, GEOM_COMP *owner, Boolean *is_new_ptr = nullptr);
    // The matrix of the transform carried out to fraction t.
    virtual void matrixAt(float t, float m[9]) = 0;
    virtual Boolean isProjective() { return FALSE; }
    virtual Boolean isSame(TRANSFORM_OBJECT *other) { return FALSE; }
    // The box a projective object maps from; ignored by the others.
    virtual void setCurrentBox(const FLOAT_BBOX &box) {}

    Boolean isMatched() const { return matched; }
    void setMatched(Boolean m) { matched = m; }

protected:
    explicit TRANSFORM_OBJECT(const ImplConstr &args);
    // Refuses a stored parameter that is not a finite number.
    void checkFinite(size_t offset, int32_t count, const char *where);
    // The layout check of a member whose parameters are all floats.
    void setUpLevel(int32_t level_type, int32_t body_bytes, const char *where);
    // The two parameters of a scale or shear.
    void storeParameters(float a, float b);
    // The same class with equal float parameters.
    Boolean sameParameters(TRANSFORM_OBJECT *other);
    // A new member of class T with this object's parameters, no file.
    template <class T>
    TRANSFORM_OBJECT *copyOf()
    {
        T *copy = new (std::nothrow) T(T::newArgs());
        if (copy != nullptr && !errorPending())
            std::memcpy(copy->viewBody() + 4, viewBody() + 4, size_t(viewBodyBytes() - 4));
        return copy;
    }
    // A new object of the same class and parameters, no file.
    virtual TRANSFORM_OBJECT *makeCopy() = 0;
    virtual const char *duplicateWhere() const = 0;

private:
    Boolean matched = FALSE;
};

class ROTATE_OBJECT : public TRANSFORM_OBJECT {
public:
    explicit ROTATE_OBJECT(const ImplConstr &args);
    ROTATE_OBJECT(float angle, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(ROTATE_OBJECT_TYPE, 8, 4); }
    float viewAngle() const;
    void matrixAt(float t, float m[9]) override;
    Boolean isSame(TRANSFORM_OBJECT *other) override;

protected:
    TRANSFORM_OBJECT *makeCopy() override;
    const char *duplicateWhere() const override { return "ROTATE_OBJECT::duplicate( ROTATE_OBJECT ** )"; }
};

class SCALE_OBJECT : public TRANSFORM_OBJECT {
public:
    explicit SCALE_OBJECT(const ImplConstr &args);
    SCALE_OBJECT(float x_scale, float y_scale, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(SCALE_OBJECT_TYPE, 12, 4); }
    float viewXScale() const;
    float viewYScale() const;
    void matrixAt(float t, float m[9]) override;
    Boolean isSame(TRANSFORM_OBJECT *other) override;

protected:
    TRANSFORM_OBJECT *makeCopy() override;
    const char *duplicateWhere() const override { return "SCALE_OBJECT::duplicate( SCALE_OBJECT ** )"; }
};

class SHEAR_OBJECT : public TRANSFORM_OBJECT {
public:
    explicit SHEAR_OBJECT(const ImplConstr &args);
    SHEAR_OBJECT(float x_shear, float y_shear, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(SHEAR_OBJECT_TYPE, 12, 4); }
    float viewXShear() const;
    float viewYShear() const;
    void matrixAt(float t, float m[9]) override;
    Boolean isSame(TRANSFORM_OBJECT *other) override;

protected:
    TRANSFORM_OBJECT *makeCopy() override;
    const char *duplicateWhere() const override { return "SHEAR_OBJECT::duplicate( SHEAR_OBJECT ** )"; }
};

class FLIP_OBJECT : public TRANSFORM_OBJECT {
public:
    explicit FLIP_OBJECT(const ImplConstr &args);
    FLIP_OBJECT(float angle, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(FLIP_OBJECT_TYPE, 8, 4); }
    float viewAngle() const;
    void matrixAt(float t, float m[9]) override;
    Boolean isSame(TRANSFORM_OBJECT *other) override;

protected:
    TRANSFORM_OBJECT *makeCopy() override;
    const char *duplicateWhere() const override { return "FLIP_OBJECT::duplicate( FLIP_OBJECT ** )"; }
};

class PERSPECTIVE_OBJECT : public TRANSFORM_OBJECT {
public:
    explicit PERSPECTIVE_OBJECT(const ImplConstr &args);
    // Corners upper-left, upper-right, lower-left, lower-right.
    PERSPECTIVE_OBJECT(const FLOAT_POINT corners[4], const FLOAT_BBOX &ref_box, const FLOAT_BBOX &shape_box,
                       const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(PERSPECTIVE_OBJECT_TYPE, 84, 4); }
    FLOAT_POINT viewCorner(int32_t i) const;
    FLOAT_BBOX viewRefBox() const;
    FLOAT_BBOX viewShapeBox() const;
    const FLOAT_BBOX &viewCurrentBox() const { return currentBox; }
    void matrixAt(float t, float m[9]) override;
    Boolean isProjective() override { return TRUE; }
    Boolean isSame(TRANSFORM_OBJECT *other) override;
    void setCurrentBox(const FLOAT_BBOX &box) override { currentBox = box; }

protected:
    TRANSFORM_OBJECT *makeCopy() override;
    const char *duplicateWhere() const override
    {
        return "PERSPECTIVE_OBJECT::duplicate( PERSPECTIVE_OBJECT ** )";
    }

private:
    void storeBox(size_t offset, const FLOAT_BBOX &box);
    FLOAT_BBOX boxAt(size_t offset) const;
    // The four target corners at fraction t; false when no edge of the frame
    // stays on the reference box.
    bool cornersAt(float t, FLOAT_POINT out[4]) const;

    FLOAT_BBOX currentBox;
};

class TRANSFORM_OBJECT_LIST : public TYPED_PERS_LIST<TRANSFORM_OBJECT, TRANSFORM_OBJECT_LIST_TYPE> {
public:
    explicit TRANSFORM_OBJECT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
    int32_t viewCount() const { return PERS_LIST_BASE::viewCount(); }
    // A copy of the list and its objects for the owning shape, into
    // *dup_list_ptr_ptr (whose old list, when a new one is made, is emptied
    // and deleted).  In a duplication pass the list's one copy takes the
    // list's present members in order.  On failure *dup_list_ptr_ptr is
    // left as it was.
    void duplicate(TRANSFORM_OBJECT_LIST **dup_list_ptr_ptr, GEOM_COMP *owner, Boolean *is_new_ptr = nullptr);
    // The member at position i (0 first), null past the end.
    TRANSFORM_OBJECT *viewMemberAt(int32_t i);
    // Clears the matched mark of every member.
    void clearMarks();
};
