// The part of shape transforms that every kind shares: the stored 3 x 3
// transform that each transform multiplies, the record of transforms as
// transform objects, and the composition of two recorded lists into the one
// matrix that takes a shape from one version of its file to another.
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/sm_file.h"
#include "geometry/geom_comp.h"
#include "geometry/projective_matrix.h"
#include "geometry/shape_services.h"
#include "geometry/transform_object.h"

void GEOM_COMP::multiplyTransform(const float m[9])
{
    float product[9];
    float *stored = transformValues();
    matrixMultiply(m, stored, product);
    matrixCopy(stored, product);
    if (loopCache != nullptr) loopCache->resetLoops();
    dropLoopCache();
}

// A shape new in the working version (or never stored) only changes its
// geometry; one that existed in a committed version, or that is being
// duplicated, also records its transforms.  Once true the decision stays.
Boolean GEOM_COMP::_shouldRecordTransform()
{
    if (neverRecord) {
        recordDecision = FALSE;
        return FALSE;
    }
    if (entityTableExists()) {
        recordDecision = TRUE;
    } else if (!recordDecision && file != nullptr && objectId >= 0) {
        SM_FILE *store = file->viewStore();
        if (store != nullptr && !store->isNewEntity(objectId)) recordDecision = TRUE;
    }
    return recordDecision;
}

namespace {

// Appends a made object to the shape's list; a failed append (or a shape
// without a list) deletes it.
void appendRecord(TRANSFORM_OBJECT_LIST *list, TRANSFORM_OBJECT *object)
{
    if (object == nullptr) return;
    if (list == nullptr) {
        delete object;
        return;
    }
    list->addAtEnd(object);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete object;
    }
}

} // namespace

void GEOM_COMP::recordScaleObj(float x_scale, float y_scale)
{
    CALL_GUARD guard;
    if (!_shouldRecordTransform()) return;
    appendRecord(viewTransformObjectList(),
                 checkedNew<SCALE_OBJECT>("GEOM_COMP::recordScaleObj(float x_scale, float y_scale)", x_scale,
                                          y_scale, SCALE_OBJECT::newArgs()));
}

void GEOM_COMP::recordRotateObj(float rotate_angle)
{
    CALL_GUARD guard;
    if (!_shouldRecordTransform()) return;
    appendRecord(viewTransformObjectList(), checkedNew<ROTATE_OBJECT>("GEOM_COMP::recordRotateObj(float rotate_angle)",
                                                                      rotate_angle, ROTATE_OBJECT::newArgs()));
}

void GEOM_COMP::recordFlipObj(float flip_angle)
{
    CALL_GUARD guard;
    if (!_shouldRecordTransform()) return;
    appendRecord(viewTransformObjectList(),
                 checkedNew<FLIP_OBJECT>("GEOM_COMP::recordFlipObj(float flip_angle)", flip_angle, FLIP_OBJECT::newArgs()));
}

void GEOM_COMP::recordShearObj(float x_shear, float y_shear)
{
    CALL_GUARD guard;
    if (!_shouldRecordTransform()) return;
    appendRecord(viewTransformObjectList(),
                 checkedNew<SHEAR_OBJECT>("GEOM_COMP::recordShearObj(float x_shear, float y_shear)", x_shear, y_shear,
                                          SHEAR_OBJECT::newArgs()));
}

void GEOM_COMP::recordPerspectiveObj(const FLOAT_POINT corners[4], const FLOAT_BBOX &ref_box)
{
    CALL_GUARD guard;
    if (!_shouldRecordTransform()) return;
    FLOAT_BBOX shape_box;
    viewBBox(shape_box);
    if (errorPending()) return;
    appendRecord(viewTransformObjectList(),
                 checkedNew<PERSPECTIVE_OBJECT>("GEOM_COMP::recordPerspectiveObj(...)", corners, ref_box, shape_box,
                                                PERSPECTIVE_OBJECT::newArgs()));
}

namespace {

// out = a x out.
void premultiply(const float a[9], float out[9])
{
    float product[9];
    matrixMultiply(a, out, product);
    matrixCopy(out, product);
}

} // namespace

void GEOM_COMP::_composeTransformChange(const float *t, TRANSFORM_OBJECT_LIST *old_list,
                                        TRANSFORM_OBJECT_LIST *new_list, float result[9])
{
    CALL_GUARD guard;
    matrixSetIdentity(result);
    float q[9];
    matrixSetIdentity(q);
    const int32_t n_old = old_list != nullptr ? old_list->viewCount() : 0;
    const int32_t n_new = new_list != nullptr ? new_list->viewCount() : 0;

    // The marks are working state of this composition alone: cleared before
    // and after, so that a later composition over the same lists is not
    // steered by this one.
    struct CLEAR_MARKS {
        TRANSFORM_OBJECT_LIST *a, *b;
        ~CLEAR_MARKS()
        {
            NESTED_LEVEL cleanup;
            if (a != nullptr) a->clearMarks();
            if (b != nullptr) b->clearMarks();
        }
    } clear_marks{old_list, new_list};
    if (old_list != nullptr) old_list->clearMarks();
    if (new_list != nullptr) new_list->clearMarks();
    if (errorPending()) return;

    // The common prefix.
    int32_t i = 0;
    while (i < n_old && i < n_new) {
        TRANSFORM_OBJECT *a = old_list->viewMemberAt(i);
        TRANSFORM_OBJECT *b = new_list->viewMemberAt(i);
        if (errorPending()) return;
        if (a == nullptr || b == nullptr || !a->isSame(b)) break;
        ++i;
    }

    float m[9];
    // Members of both tails that match each other.
    for (int32_t j = n_old - 1; j >= i; --j) {
        TRANSFORM_OBJECT *a = old_list->viewMemberAt(j);
        if (errorPending()) return;
        if (a == nullptr) continue;
        for (int32_t k = n_new - 1; k >= i; --k) {
            TRANSFORM_OBJECT *b = new_list->viewMemberAt(k);
            if (errorPending()) return;
            if (b == nullptr || !a->isSame(b)) continue;
            a->setMatched(TRUE);
            b->setMatched(TRUE);
            b->matrixAt(1.0f, m);
            float product[9];
            matrixMultiply(q, m, product);
            matrixCopy(q, product);
            break;
        }
    }

    // Undo the old tail, last first.
    for (int32_t l = n_old - 1; l >= i; --l) {
        TRANSFORM_OBJECT *a = old_list->viewMemberAt(l);
        if (errorPending()) return;
        if (a == nullptr) continue;
        if (a->isProjective()) {
            FLOAT_BBOX box;
            _calPerspectiveBBox(result, box);
            if (errorPending()) return;
            a->setCurrentBox(box);
        }
        a->matrixAt(a->isMatched() ? 1.0f : *t, m);
        if (a->viewType() != FLIP_OBJECT_TYPE) {
            float inverse[9];
            cofactors3x3(m, inverse);
            premultiply(inverse, result);
        } else {
            premultiply(m, result);
        }
    }

    // Apply the new tail.
    for (int32_t k = i; k < n_new; ++k) {
        TRANSFORM_OBJECT *b = new_list->viewMemberAt(k);
        if (errorPending()) return;
        if (b == nullptr) continue;
        if (b->isProjective()) {
            FLOAT_BBOX box;
            _calPerspectiveBBox(result, box);
            if (errorPending()) return;
            b->setCurrentBox(box);
        }
        if (!b->isMatched()) {
            b->matrixAt(*t, m);
            premultiply(m, result);
        }
    }
    if (n_new > i) premultiply(q, result);
}
