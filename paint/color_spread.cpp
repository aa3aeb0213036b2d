/*
 * Provides gradient colour sources that hold a spread in reference slot 1 and pass the pixel work
 * on to it. The three kinds differ in the type of spread and in how its geometry is set; their
 * constructors share setUpKind and their copies share duplicateWith. Forwarding methods find the
 * spread through viewSpread, and with an empty slot they do nothing or answer FALSE. The colour
 * spread owns what the slot holds and deletes it in its destructor.
 */
#include "paint/color_spread.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "picture/spreads/line_spread.h"
#include "picture/spreads/point_spread.h"
#include "picture/spreads/shape_spread.h"
#include "picture/spreads/spread.h"

namespace {

template <typename KIND>
SPREAD *makeColorKind()
{
    // The colour source given here is the one setUpKind demands of a stored spread, so the two
    // must agree. Failed memory comes back as null, which setUpKind reports.
    return new (std::nothrow) KIND(SPREAD_COLOR_SOURCE, KIND::newArgs());
}

// Makes the empty shell for duplicateWith. The ordinary constructor would make a spread that the
// duplicate then replaces.
template <typename KIND>
COLOR_SPREAD *makeBareColorSpread()
{
    return new (std::nothrow) KIND(KIND::newArgs(), BARE_COLOR_SPREAD{});
}

template <typename KIND>
PERS_OBJECT *buildColorSpread(const ImplConstr &args)
{
    return new (std::nothrow) KIND(args);
}

PERS_TYPE_REGISTRAR colorPointSpreadRegistrar(COLOR_POINT_SPREAD_TYPE, buildColorSpread<COLOR_POINT_SPREAD>);
PERS_TYPE_REGISTRAR colorLineSpreadRegistrar(COLOR_LINE_SPREAD_TYPE, buildColorSpread<COLOR_LINE_SPREAD>);
PERS_TYPE_REGISTRAR colorShapeSpreadRegistrar(COLOR_SHAPE_SPREAD_TYPE, buildColorSpread<COLOR_SHAPE_SPREAD>);

const char W_CPS_NEW[] = "COLOR_POINT_SPREAD::COLOR_POINT_SPREAD( ImplConstr )";
const char W_CLS_NEW[] = "COLOR_LINE_SPREAD::COLOR_LINE_SPREAD( ImplConstr )";
const char W_CSS_NEW[] = "COLOR_SHAPE_SPREAD::COLOR_SHAPE_SPREAD( ImplConstr )";

}  // namespace

COLOR_SPREAD::COLOR_SPREAD(const ImplConstr &args) : SOURCE(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // A stored object is widened first under the base level; setUpKind later does the same under
    // the kind's own type. A new one starts with an empty slot, so viewSpread and the destructor
    // find a defined value.
    if (file != nullptr)
        upgradeLevel(COLOR_SPREAD_LEVEL_TYPE, COLOR_SPREAD_BODY, COLOR_SPREAD_REF_SLOTS);
    else if (refCount >= 1)
        setRef(1, nullptr);
}

COLOR_SPREAD::~COLOR_SPREAD()
{
    // While the object is being unloaded, the held spread is not deleted here.
    if (refs == nullptr || isUnloading() || refCount < COLOR_SPREAD_REF_SLOTS) return;
    PERS_OBJECT *held = viewRef(1);
    // The slot is emptied before the delete, so it does not point to a destroyed spread.
    setRef(1, nullptr);
    if (!isPersObjectRef(held)) return;
    NESTED_LEVEL cleanup;
    // The spread lets go of what it holds for applying before it is deleted.
    if (auto *spread = dynamic_cast<SPREAD *>(held)) spread->releaseSpread();
    delete held;
}

void COLOR_SPREAD::setUpKind(int32_t spread_type, SPREAD *(*make)(), const char *where)
{
    if (errorPending() || body == nullptr) return;
    if (file != nullptr) upgradeLevel(viewType(), COLOR_SPREAD_BODY, COLOR_SPREAD_REF_SLOTS);
    if (errorPending()) return;
    if (storedBodyLength + 4 < COLOR_SPREAD_BODY || refCount < COLOR_SPREAD_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A colour spread is too small for its kind", where);
        return;
    }
    // A stored object never makes a spread: an empty slot is accepted as it is, and a filled one
    // must match in class, type number and source type. A COLOR_POINT_SPREAD whose slot holds a
    // LINE_SPREAD is reported as damaged.
    if (file != nullptr) {
        PERS_OBJECT *slot = viewRef(1);
        if (!isPersObjectRef(slot)) return;
        auto *spread = dynamic_cast<SPREAD *>(slot);
        if (spread == nullptr || spread->viewType() != spread_type || spread->viewSourceType() != SPREAD_COLOR_SOURCE)
            reportError(ERR_DAMAGED_OBJECT, "A colour spread holds a spread of another kind", where);
        return;
    }
    // A bare copy stops here with an empty slot, which duplicateWith fills.
    if (make == nullptr) return;
    SPREAD *spread = make();
    if (spread == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    setRef(1, spread);
    // If the slot could not take the spread, nobody else owns it. The slot is cleared before the
    // delete so that the destructor does not delete it a second time.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        setRef(1, nullptr);
        delete spread;
    }
}

// Returns null for a missing slot, an empty one or an object that is not a SPREAD. The caller only
// borrows the result; ownership stays with the slot.
SPREAD *COLOR_SPREAD::viewSpread() const
{
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<SPREAD *>(slot) : nullptr;
}

void COLOR_SPREAD::loadPixelData(PIX_VEC_LIST *list)
{
    if (SPREAD *spread = viewSpread()) spread->applySpreadOn(list);
}

void COLOR_SPREAD::initForApplying()
{
    if (SPREAD *spread = viewSpread()) spread->initForSpread(1);
}

Boolean COLOR_SPREAD::beginOpaqueRuns(Otype type)
{
    SPREAD *spread = viewSpread();
    // The tests run from left to right, so for any type other than OTYPE_RGBA the spread is not
    // asked to begin and no run state is started.
    return type == OTYPE_RGBA && spread != nullptr && spread->beginOpaqueRuns() ? TRUE : FALSE;
}

void COLOR_SPREAD::writeOpaqueRun(int32_t x, int32_t y, int32_t count, unsigned char *out)
{
    if (SPREAD *spread = viewSpread()) spread->writeOpaqueRun(x, y, count, out);
}

Boolean COLOR_SPREAD::opaqueRunsIgnoreRow()
{
    SPREAD *spread = viewSpread();
    return spread != nullptr && spread->runsIgnoreRow() ? TRUE : FALSE;
}

void COLOR_SPREAD::setColors(COLOR *first, COLOR *second)
{
    if (SPREAD *spread = viewSpread()) spread->setColor(first, second);
}

// The spread stays in its slot and is still owned; only the destructor deletes it.
void COLOR_SPREAD::releaseSpread()
{
    if (SPREAD *spread = viewSpread()) spread->releaseSpread();
}

void COLOR_SPREAD::duplicateWith(COLOR_SPREAD *(*make)(), SOURCE **source_ptr, const char *where)
{
    CALL_GUARD guard;
    COLOR_SPREAD *copy = make();
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // A constructor cannot return a failure, so a non-null copy may still come with a pending
    // error, which is why both are tested.
    if (!errorPending()) {
        if (SPREAD *mine = viewSpread()) {
            OP_RASTER_MGR *mgr = nullptr;
            // The duplicate is made with the copy's own raster manager, not this object's, because
            // it will live in the copy. If this object has no spread, the copy keeps an empty slot
            // and is still handed out.
            copy->viewOpRasterMgr(&mgr);
            SPREAD *theirs = nullptr;
            mine->duplicate(&theirs, mgr, nullptr);
            if (!errorPending()) copy->setRef(1, theirs);
        }
    }
    // Covers a failed construction as well as a failed duplicate; in both cases the unfinished
    // copy is deleted here, since no caller has seen it.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    *source_ptr = copy;
}

// ---- The kinds

COLOR_POINT_SPREAD::COLOR_POINT_SPREAD(const ImplConstr &args) : COLOR_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(POINT_SPREAD_TYPE, makeColorKind<POINT_SPREAD>, W_CPS_NEW);
}

COLOR_POINT_SPREAD::COLOR_POINT_SPREAD(const ImplConstr &args, BARE_COLOR_SPREAD) : COLOR_SPREAD(args)
{
    CALL_GUARD guard;
    // The null maker leaves the slot empty, while the size checks still run.
    setUpKind(POINT_SPREAD_TYPE, nullptr, W_CPS_NEW);
}

void COLOR_POINT_SPREAD::duplicate(SOURCE **source_ptr)
{
    duplicateWith(makeBareColorSpread<COLOR_POINT_SPREAD>, source_ptr,
                  "COLOR_POINT_SPREAD::duplicate( SOURCE **source_ptr_ptr )");
}

COLOR_LINE_SPREAD::COLOR_LINE_SPREAD(const ImplConstr &args) : COLOR_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(LINE_SPREAD_TYPE, makeColorKind<LINE_SPREAD>, W_CLS_NEW);
}

COLOR_LINE_SPREAD::COLOR_LINE_SPREAD(const ImplConstr &args, BARE_COLOR_SPREAD) : COLOR_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(LINE_SPREAD_TYPE, nullptr, W_CLS_NEW);
}

void COLOR_LINE_SPREAD::duplicate(SOURCE **source_ptr)
{
    duplicateWith(makeBareColorSpread<COLOR_LINE_SPREAD>, source_ptr,
                  "COLOR_LINE_SPREAD::duplicate( SOURCE **source_ptr_ptr )");
}

void COLOR_LINE_SPREAD::setBaseline(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    // The cast also covers an empty slot: without a LINE_SPREAD the baseline is ignored and no
    // error is raised.
    if (auto *line = dynamic_cast<LINE_SPREAD *>(viewSpread())) line->setBaseline(start_pt, end_pt);
}

COLOR_SHAPE_SPREAD::COLOR_SHAPE_SPREAD(const ImplConstr &args) : COLOR_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(SHAPE_SPREAD_TYPE, makeColorKind<SHAPE_SPREAD>, W_CSS_NEW);
}

COLOR_SHAPE_SPREAD::COLOR_SHAPE_SPREAD(const ImplConstr &args, BARE_COLOR_SPREAD) : COLOR_SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(SHAPE_SPREAD_TYPE, nullptr, W_CSS_NEW);
}

void COLOR_SHAPE_SPREAD::duplicate(SOURCE **source_ptr)
{
    duplicateWith(makeBareColorSpread<COLOR_SHAPE_SPREAD>, source_ptr,
                  "COLOR_SHAPE_SPREAD::duplicate( SOURCE **source_ptr_ptr )");
}

void COLOR_SHAPE_SPREAD::setShape(GEOM_COMP *shape, Boolean whole_shape)
{
    // As with the baseline, the shape goes nowhere unless the slot holds a SHAPE_SPREAD.
    if (auto *spread = dynamic_cast<SHAPE_SPREAD *>(viewSpread())) spread->setShape(shape, whole_shape);
}

void COLOR_SHAPE_SPREAD::setShapeWithWidth(GEOM_COMP *outline, int32_t width, int32_t extra_margin,
                                           Boolean whole_shape)
{
    if (auto *spread = dynamic_cast<SHAPE_SPREAD *>(viewSpread()))
        spread->setShapeWithWidth(outline, width, extra_margin, whole_shape);
}
