// What the two wave effects (wave_effect.h, wave_c_effect.h) share: their
// settings are profile curves kept in the body behind the factor effect's
// 12 bytes, with a few whole-number settings; they work on an area in
// effect coordinates and render their curves for it again when the settings
// or the area's size changed; they compare, copy and interpolate between
// key frames curve by curve.
//
// A kind (SELF) gives its parameter record (PARAMS: CURVES, curve(i) and
// sameSettings, what equivalence compares besides the curves' points),
// viewParameters and writeParameters (the record from and into the body),
// EFFECT_TYPE, BODY_END, W_SET and W_DUPLICATE, noteStill (sets `still` and
// the blending), render (its tables for the area's size) and
// RENDERS_ON_COPY (whether a copy renders at once).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/ty_utilities.h"
#include "foundation/error_slots.h"
#include "transforms/area_effect.h"
#include "transforms/factor_effect.h"

class GEOM_INTERP;

// A profile curve of 136 bytes at `at` in a body, and whether its count
// and points are sound (at most 16 points, all numbers).
ToneCastChannelSpec readProfileCurve(const unsigned char *body, int32_t at);
void writeProfileCurve(unsigned char *body, int32_t at, const ToneCastChannelSpec &c);
bool profileCurveSound(const ToneCastChannelSpec &c);
// A laid-out box in effect coordinates: each side times 1 / scale as a
// single-precision float, truncated toward zero.
BBOX effectArea(const BBOX &box, int32_t scale_factor);

template <class SELF, class PARAMS>
class WAVE_EFFECT_BASE : public FACTOR_EFFECT {
public:
    explicit WAVE_EFFECT_BASE(const ImplConstr &args) : FACTOR_EFFECT(args) {}

    // A curve of more than 16 points, or with a point that is not a number,
    // is refused (-3) and nothing changes.
    void setParameters(const PARAMS &p)
    {
        for (int32_t c = 0; c < PARAMS::CURVES; ++c)
            if (!profileCurveSound(p.curve(c))) {
                reportInvalidInvocation(SELF::W_SET);
                return;
            }
        self()->writeParameters(p);
        rebuild = true;
        self()->noteStill();
    }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override
    {
        duplicateInto<SELF>(this, dup_effect_ptr_ptr, SELF::W_DUPLICATE);
    }

    // The same settings and point counts, every point within 0.01; the
    // curve types and the factor are not compared.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override
    {
        const auto *other = dynamic_cast<const SELF *>(other_effect_ptr);
        if (other == nullptr || other->viewType() != SELF::EFFECT_TYPE)
            return FALSE;
        const PARAMS a = self()->viewParameters(), b = other->viewParameters();
        if (!a.sameSettings(b))
            return FALSE;
        for (int32_t c = 0; c < PARAMS::CURVES; ++c)
            if (a.curve(c).numPts != b.curve(c).numPts)
                return FALSE;
        for (int32_t c = 0; c < PARAMS::CURVES; ++c) {
            const ToneCastChannelSpec &first = a.curve(c), &second = b.curve(c);
            const uint32_t n = std::min<uint32_t>(first.numPts, TONE_CURVE_MAX_POINTS);
            for (uint32_t i = 0; i < n; ++i)
                if (!(std::fabs(second.x[i] - first.x[i]) < 0.01f) || !(std::fabs(second.y[i] - first.y[i]) < 0.01f))
                    return FALSE;
        }
        return TRUE;
    }

    // The settings and the factor words.
    void _copyTo(EFFECT *other_effect_ptr) override
    {
        auto *other = dynamic_cast<SELF *>(other_effect_ptr);
        if (other == nullptr || other == self() || other->viewType() != SELF::EFFECT_TYPE)
            return;
        other->setParameters(self()->viewParameters());
        FACTOR_EFFECT::_copyTo(other_effect_ptr);
        if (SELF::RENDERS_ON_COPY && !errorPending())
            other->render();
    }

    // Every point of the first frame's curves moved towards the second's.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override
    {
        EFFECT *a = nullptr;
        EFFECT *b = nullptr;
        if (!viewKeyframeCopies(from, to, fraction, &a, &b))
            return FALSE;
        PARAMS p = static_cast<SELF *>(a)->viewParameters();
        const PARAMS q = static_cast<SELF *>(b)->viewParameters();
        for (int32_t c = 0; c < PARAMS::CURVES; ++c) {
            ToneCastChannelSpec &moved = p.curve(c);
            const ToneCastChannelSpec &towards = q.curve(c);
            const uint32_t n = std::min<uint32_t>(moved.numPts, TONE_CURVE_MAX_POINTS);
            for (uint32_t i = 0; i < n; ++i) {
                moved.x[i] += fraction * (towards.x[i] - moved.x[i]);
                moved.y[i] += fraction * (towards.y[i] - moved.y[i]);
            }
        }
        self()->setParameters(p);
        return errorPending() ? FALSE : TRUE;
    }

    void setInterpreter(GEOM_INTERP *interpreter) override
    {
        BBOX box;
        if (takeInterpreterShape(interpreter, &box))
            prepareForBox(box);
    }

    // The area box in effect coordinates; the curves are rendered for it
    // when the settings or the area's size changed and they move anything.
    void prepareForBox(const BBOX &box)
    {
        CALL_GUARD guard;
        if (box.isEmpty()) {
            area = BBOX(0, 0, -1, -1);
            return;
        }
        area = effectArea(box, scaleFactor);
        const int32_t w = area.right - area.left + 1, h = area.bottom - area.top + 1;
        self()->noteStill();
        if (!still && (rebuild || w != width || h != height)) {
            rebuild = false;
            width = w;
            height = h;
            self()->render();
        }
    }

protected:
    // The kind's construction: the body brought to its level; a new effect
    // takes the first settings, a loaded one's curves must be sound (else
    // the damage is reported under `where`).
    void settleBody(const PARAMS &first, const char *damage, const char *where)
    {
        CALL_GUARD guard;
        if (errorPending() || body == nullptr)
            return;
        upgradeLevel(SELF::EFFECT_TYPE, SELF::BODY_END, 0);
        if (errorPending())
            return;
        if (file == nullptr) {
            setParameters(first);
            return;
        }
        const PARAMS loaded = self()->viewParameters();
        for (int32_t c = 0; c < PARAMS::CURVES; ++c)
            if (!profileCurveSound(loaded.curve(c))) {
                reportError(ERR_DAMAGED_OBJECT, damage, where);
                return;
            }
        self()->noteStill();
    }

    SELF *self() { return static_cast<SELF *>(this); }
    const SELF *self() const { return static_cast<const SELF *>(this); }

    BBOX area = BBOX(0, 0, -1, -1);
    int32_t width = 0;
    int32_t height = 0;
    bool rebuild = true;
    // Nothing moves: no rendering, no blending.
    Boolean still = TRUE;
};

// A wave effect's operation: its parameters handed to and read from its
// own effect.
template <class OP, class FX, class PARAMS>
class WAVE_OP_OF : public DISTORTION_OP_OF<OP, FX> {
public:
    using DISTORTION_OP_OF<OP, FX>::DISTORTION_OP_OF;

    void setEffectParameters(const PARAMS &params)
    {
        if (FX *effect = this->viewOwnEffect())
            effect->setParameters(params);
    }
    void viewEffectParameters(GEOM_INTERP **interp_ptr, PARAMS *params) const
    {
        *interp_ptr = this->viewInterp();
        if (const FX *effect = this->viewOwnEffect())
            *params = effect->viewParameters();
    }
};
