// POINT_EFFECT_OF<FX>: what every tonal point effect does the same way,
// once.  `FX` is the concrete class and names its values:
//   FX::TYPE          persistent type
//   FX::BODY_BYTES    stored body bytes (no reference slots)
//   FX::W_LOAD        where text of a refused record
//   FX::W_DUPLICATE   where text of duplicate
//
// - Construction: the body widened under the class's type; a record read
//   from a file whose point-effect part is damaged is refused (-4304).
// - `duplicate`: a new effect of the class with the settings copied in
//   (`_copyTo`); on failure it is deleted and nothing is handed out.
// - `_copyTo` and `isEquivalent` of an effect without settings of its own:
//   the point-effect part, only with an effect of the same type; a class
//   with fields adds them in its own overrides.
// - `mapVectorRun`: the vector road of a mapping that works in place on
//   packed pixels of one type: the scan vector's run read into the work
//   buffer in that type (grown for a long run), mapped, converted into the
//   edit vector.  A scan type without a conversion leaves the run alone.
#pragma once

#include <cstdint>

#include "effects/point_runs.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "paint/point_effect.h"
#include "pixels/pix_vec.h"

template <class FX>
class POINT_EFFECT_OF : public POINT_EFFECT {
public:
    explicit POINT_EFFECT_OF(const ImplConstr &args) : POINT_EFFECT(args)
    {
        CALL_GUARD guard;
        if (errorPending() || body == nullptr)
            return;
        upgradeLevel(FX::TYPE, FX::BODY_BYTES, 0);
        if (!errorPending() && file != nullptr)
            checkPointRecord(FX::W_LOAD);
    }

    static ImplConstr newArgs() { return newPersArgs(FX::TYPE, FX::BODY_BYTES, 4); }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override
    {
        duplicatePointEffect(static_cast<FX *>(this), dup_effect_ptr_ptr, FX::W_DUPLICATE);
    }
    void _copyTo(EFFECT *other_effect_ptr) override
    {
        if (other_effect_ptr != nullptr && other_effect_ptr->viewType() == FX::TYPE)
            POINT_EFFECT::_copyTo(other_effect_ptr);
    }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override
    {
        if (other_effect_ptr == nullptr || other_effect_ptr->viewType() != FX::TYPE)
            return FALSE;
        return POINT_EFFECT::isEquivalent(other_effect_ptr);
    }

protected:
    // True for a new effect, false for one read from a file.
    bool isNew() const { return file == nullptr; }

    template <class MAP>
    void mapVectorRun(PIX_VEC *scan, PIX_VEC *edit, int32_t count, Otype type, MAP map)
    {
        CALL_GUARD guard;
        if (count <= 0)
            return;
        const int32_t bpp = pixBytesPerPixel[type];
        unsigned char *work = viewWorkBuffer(count, bpp);
        if (!readRunAs(scan, type, work, count))
            return;
        map(work);
        edit->convertFrom(type, work, bpp, 0);
    }
};
