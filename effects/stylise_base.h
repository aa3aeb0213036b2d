// STYLISE_EFFECT: what the stylising block effects (crystallise, mosaic,
// pointillise, photo grain) share on top of `EFFECT`.  It adds no stored
// level: each subclass's record is the effect word followed by its own
// 32-bit settings, which are compared, copied and interpolated here as one
// block of bytes from offset 4 to `settingsEnd`.
//
// Pixel access in stored pixels: a rectangle given in full-resolution
// pixels turns into stored pixels by trunc(x / scale) (the factor 1/scale
// in single precision); a stored box is read in the effect's pixel type,
// pixels outside the store reading as zero, and written back whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/bbox.h"
#include "paint/effect.h"

class STYLISE_EFFECT : public EFFECT {
public:
    STYLISE_EFFECT(const ImplConstr &args, int32_t settings_end);

    Boolean canPerformOnBlock() override { return TRUE; }
    // Same persistent type and the same settings bytes.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // The settings bytes into an effect of the same persistent type.
    void _copyTo(EFFECT *other_effect_ptr) override;

    int32_t viewSetting(int32_t offset) const;
    void putSetting(int32_t offset, int32_t value);

protected:
    // The rectangle in stored pixels; an empty rectangle gives (0, 0, -1, -1).
    BBOX storedBoxOf(const BBOX &full) const;
    // A stored box in full-resolution pixels.
    BBOX fullBoxOf(const BBOX &stored) const;
    // The pixels of a stored box in the effect's type, row after row, from
    // the current level or the level before the operation; outside the
    // store they stay zero.  False when an error is pending.
    bool readStored(const BBOX &stored, std::vector<unsigned char> &pixels, Boolean current);
    // Hands a buffer over a stored box to the target, replacing pixels.
    void writeStored(std::vector<unsigned char> &pixels, const BBOX &stored);
    // The key-frame protocol for 32-bit settings: each becomes
    // trunc(from + (to - from) x fraction), no half added.
    Boolean interpolateSettings(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction,
                                std::initializer_list<int32_t> offsets);

    int32_t settingsEnd;
};

// The progress step of one run: begun when made, ended when gone.
class STYLISE_PROGRESS {
public:
    STYLISE_PROGRESS();
    ~STYLISE_PROGRESS();
    STYLISE_PROGRESS(const STYLISE_PROGRESS &) = delete;
    STYLISE_PROGRESS &operator=(const STYLISE_PROGRESS &) = delete;
    // False when the report left an error (the user stopped the run).
    bool report(int64_t done, int64_t total);
};

// trunc(a + (b - a) x fraction) within 32 bits.
int32_t blendedSetting(int32_t a, int32_t b, float fraction);
// A stored colour or grain value multiplied by alpha: trunc(v x a x 1/255)
// with the factor in single precision.
inline int32_t weightedByAlpha(int32_t v, int32_t a) { return int32_t(float(v * a) * 0.003921569f); }
