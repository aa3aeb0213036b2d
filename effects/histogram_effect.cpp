/*
 * Keeps a table of pixel counts in two places, a decoded member and the record in the effect's
 * stored body, and registers the builders for the effect and its operation. The constructor fills
 * one from the other, and setHistogram() writes both, so whatever changes the counts must go
 * through it. Copying passes the counts on by that same path.
 */
#include "effects/histogram_effect.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR histogramEffectRegistrar(HISTOGRAM_EFFECT_TYPE, buildPersObject<HISTOGRAM_EFFECT>);
PERS_TYPE_REGISTRAR histogramOpRegistrar(HISTOGRAM_OP_TYPE, buildPersObject<HISTOGRAM_OP>);

} // namespace

HISTOGRAM_EFFECT::HISTOGRAM_EFFECT(const ImplConstr &args) : COLOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(HISTOGRAM_EFFECT_TYPE, HISTOGRAM_EFFECT_BODY_BYTES, 0);
    if (errorPending())
        return;
    // Without a file the effect is newly made, so zero counts are written into the body; otherwise
    // the body is the source and the member is decoded from it.
    if (file == nullptr) {
        histogram.reset();
        histogram.storeRecord(body + HISTOGRAM_EFFECT_ARRAY_AT);
    } else if (!histogram.readRecord(body + HISTOGRAM_EFFECT_ARRAY_AT)) {
        reportError(ERR_DAMAGED_OBJECT, "A histogram effect holds a negative count",
                    "HISTOGRAM_EFFECT::HISTOGRAM_EFFECT( )");
    }
}

void HISTOGRAM_EFFECT::setHistogram(const HISTOGRAM_ARRAY &counts)
{
    histogram = counts;
    histogram.storeRecord(body + HISTOGRAM_EFFECT_ARRAY_AT);
}

void HISTOGRAM_EFFECT::duplicate(EFFECT **effect_ptr_ptr)
{
    duplicateInto<HISTOGRAM_EFFECT>(this, effect_ptr_ptr, "HISTOGRAM_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean HISTOGRAM_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == HISTOGRAM_EFFECT_TYPE ? TRUE : FALSE;
}

void HISTOGRAM_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<HISTOGRAM_EFFECT *>(other_effect_ptr);
    // The type number is checked besides the cast, so a derived class with its own number is
    // refused.
    if (other == nullptr || other->viewType() != HISTOGRAM_EFFECT_TYPE)
        return;
    other->setHistogram(histogram);
    COLOR_EFFECT::_copyTo(other_effect_ptr);
}
