// POLY_GC: the band drawn loop by loop, the shown range taken off the
// layer, and the shape between two stored versions.
#include <cmath>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "foundation/sm_file.h"
#include "geometry/point_array.h"
#include "geometry/projective_matrix.h"
#include "geometry/transform_object.h"
#include "shapesets/loop_list_cache.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"

namespace {

const char W_POLY_GC_BAND[] = "POLY_GC::loadRubberBand( POINT_ARRAY *point_array_ptr,                        "
                              "Boolean *is_interconnected_ptr,                        "
                              "Boolean *is_complete_ptr,                        "
                              "unsigned long& num_loops,                        "
                              "unsigned long * num_pts_in_loop_ptr )";

// The version in which a file's state of an object was written; false when
// the file holds no such object.
bool stateVersionOf(PERS_OBJECT_FILE *file, int32_t id, int32_t *version)
{
    SM_FILE *store = file->viewStore();
    if (store == nullptr) {
        file->isObjectPresent(id); // reports the file that is not open
        return false;
    }
    Boolean present = FALSE;
    store->isEntityPresent(id, file->viewReadVersion(), &present, version);
    return present && !errorPending();
}

// A text's transforms live in its glyphs: the first stored glyph's stands
// for them all (identity for a shape without glyphs).
void firstGlyphTransform(POLY_GC *shape, float m[9])
{
    for (int i = 0; i < 9; ++i)
        m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    SHAPE_LIST *stored = shape->viewStoredList();
    GEOM_COMP *first = nullptr;
    if (stored == nullptr || stored->viewCount() == 0)
        return;
    stored->viewAt(Ordinal(0), &first);
    float *values = nullptr;
    if (first != nullptr)
        first->viewTransform(&values);
    if (values != nullptr)
        for (int i = 0; i < 9; ++i)
            m[i] = values[i];
}

} // namespace

void POLY_GC::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                             uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr)
{
    CALL_GUARD guard;
    *is_interconnected_ptr = TRUE;
    *is_complete_ptr = TRUE;
    num_loops = 0;
    delete[] loopCounts;
    loopCounts = nullptr;
    if (errorPending())
        return;
    if (loopCache == nullptr) {
        std::unique_ptr<LOOP_LIST_CACHE> fresh(new (std::nothrow) LOOP_LIST_CACHE());
        if (fresh == nullptr) {
            reportOutOfMemory(W_POLY_GC_BAND);
            return;
        }
        // Reading the loops first builds the glyphs of a text that has none
        // yet (one read back from its file), and that drops the shape's
        // loop cache: the new cache joins the shape once it is filled.
        loadLoopList(fresh.get());
        if (errorPending())
            return;
        dropLoopCache();
        loopCache = fresh.release();
        loopCacheCount = loopCache->viewLoopCount();
    }
    if (!errorPending()) {
        uint32_t *counts = renewLoopCounts(loopCacheCount < 2 ? 1 : loopCacheCount, W_POLY_GC_BAND);
        if (counts != nullptr) {
            counts[0] = 0;
            loopCache->loadRubberBand(points, rbandScale, windows[RBAND_WINDOW], counts, num_loops,
                                      is_complete_ptr);
        }
        if (!errorPending())
            *num_pts_in_loop_ptr = counts;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropLoopCache();
        delete[] loopCounts;
        loopCounts = nullptr;
    }
}

void POLY_GC::_removeGCHighlight()
{
    if (rangeEnd >= 0 && highlight != nullptr && rbandLayer != nullptr)
        rbandLayer->removeShape(highlight, 1);
}

Boolean POLY_GC::viewRecordedTransform(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t)
{
    CALL_GUARD guard;
    const int32_t id = objectId;
    if (errorPending() || id < 0 || file_a == nullptr || file_b == nullptr || !std::isfinite(t) ||
        viewStoredList() == nullptr)
        return FALSE;
    // The same state twice, or the later state first, has no in-between.
    int32_t version_a = 0, version_b = 0;
    if (!stateVersionOf(file_a, id, &version_a) || !stateVersionOf(file_b, id, &version_b) || errorPending() ||
        version_a >= version_b)
        return FALSE;
    PERS_OBJECT *object_a = nullptr, *object_b = nullptr;
    file_a->viewObject(id, &object_a);
    if (!errorPending())
        file_b->viewObject(id, &object_b);
    POLY_GC *a = dynamic_cast<POLY_GC *>(object_a);
    POLY_GC *b = dynamic_cast<POLY_GC *>(object_b);
    if (errorPending() || a == nullptr || b == nullptr)
        return FALSE;

    // The text's sizes and spacings between the two states; a change
    // rebuilds the outlines unfitted, at the blended size.
    auto blendText = [&]() -> Boolean {
        TY_TEXT *text = viewText();
        if (text == nullptr || !text->interpolateBetween(a->viewText(), b->viewText(), t))
            return FALSE;
        _clearGCCache();
        storeBBox(FLOAT_BBOX());
        dropLoopCache();
        return TRUE;
    };

    float ma[9], mb[9];
    firstGlyphTransform(a, ma);
    firstGlyphTransform(b, mb);
    if (errorPending())
        return FALSE;
    if (matrixIsEqual(ma, mb))
        return blendText();

    FLOAT_POINT ca, cb;
    a->viewCentroid(ca);
    if (!errorPending())
        b->viewCentroid(cb);
    if (errorPending())
        return FALSE;
    const FLOAT_POINT target(ca.x + (cb.x - ca.x) * t, ca.y + (cb.y - ca.y) * t);
    if (file == nullptr || !file->isObjectPresent(id) || errorPending())
        return FALSE;

    // Becoming the first state brings that state's transform records; the
    // shape's own are dropped with their objects afterwards.
    TRANSFORM_OBJECT_LIST *own_records = viewTransformObjectList();
    setRef(1, nullptr);
    a->copyTo(this);
    if (!errorPending())
        blendText();
    if (own_records != nullptr) {
        NESTED_LEVEL cleanup;
        deleteOwnedList(own_records, this);
    }
    float m[9];
    if (!errorPending())
        _composeTransformChange(&t, a->viewTransformObjectList(), b->viewTransformObjectList(), m);
    if (errorPending())
        return FALSE;
    GEOM_COMP::resetTransform();
    multiplyTransform(m);
    SHAPE_LIST *active = viewActiveList();
    dropPlaces();
    if (!errorPending() && active != nullptr)
        active->perspective(m);
    // Placeholders have no points to map: they take their glyphs' transforms.
    SHAPE_LIST *stored = viewStoredList();
    if (!errorPending() && active != nullptr && stored != nullptr && stored != active)
        stored->copyTransforms(active);
    if (errorPending())
        return FALSE;
    _updateGCBBox();
    FLOAT_POINT now;
    viewCentroid(now);
    if (!errorPending())
        moveBy(FLOAT_POINT(target.x - now.x, target.y - now.y));
    return errorPending() ? FALSE : TRUE;
}
