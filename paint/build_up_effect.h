// BUILD_UP_EFFECT: paint that builds up like ink.  Where a stroke is laid
// over colour of a similar hue the result comes out darker than either,
// and every further stroke darkens again.  The picture runs it over each
// run a stroke lays: the scan pixels are the picture before the stroke,
// the edit pixels the paint, and the edit pixels are rewritten.
//
// Per pixel, in HSB bytes (hue 0..255 for the full circle), S the picture
// and E the paint: paint alpha 0 gives a transparent pixel; picture alpha 0
// gives the paint's colour; otherwise, with both brightnesses taken
// relative to their alphas, a hue within 50 steps darkens the picture's
// brightness by trunc(bE x bS / 7650) and the result has E's hue, the
// larger saturation and the smaller brightness, at alpha 255.  Pixel types
// that the kernels do not carry to HSB (single channels) take a plainer
// rule within 2 hue steps that keeps the picture's alpha.
//
// Stored body: the point-effect record (type 170, 12 bytes, no
// references).  A new effect stores the divisor 1020.0; `initEffect` makes
// it 7650.0 before every use.  Runs of any length are converted whole: the
// buffers grow to the run and live until the next `initEffect`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "paint/point_effect.h"

constexpr int32_t BUILD_UP_EFFECT_TYPE = 170;
constexpr int32_t BUILD_UP_EFFECT_BODY_BYTES = 12;
// The divisor of every computation (30 x 255) and the one a new effect stores.
constexpr float BUILD_UP_DIVISOR = 7650.0f;
constexpr float BUILD_UP_NEW_DIVISOR = 1020.0f;

// One pixel of the rule: scan and edit HSB pixels (alpha first) in, the
// HSB result out (alpha 255, or all zero for a transparent paint pixel).
void buildUpPixel(const uint8_t scan[4], const uint8_t edit[4], float divisor, uint8_t out[4]);

class BUILD_UP_EFFECT : public POINT_EFFECT {
public:
    static ImplConstr newArgs() { return newPersArgs(BUILD_UP_EFFECT_TYPE, BUILD_UP_EFFECT_BODY_BYTES, 4); }
    explicit BUILD_UP_EFFECT(const ImplConstr &args);
    ~BUILD_UP_EFFECT() override;

    void initEffect(PIX_STORE *store, Otype type) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    // Another build-up effect with the same stored settings, the divisor
    // compared exactly.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;

private:
    // The run through HSB, for the types the kernels carry there.
    void applyThroughHsb(PIX_VEC *scan, PIX_VEC *edit, int32_t count);
    // The plainer rule, pixel by pixel, for a scan of the effect's type.
    void applyByChannels(PIX_VEC *scan, PIX_VEC *edit, int32_t count);
    // Grows a buffer to hold `bytes`; false (error 1) when memory runs out.
    bool holdBytes(std::vector<unsigned char> &buffer, std::size_t bytes);

    std::vector<unsigned char> editHsb;
    std::vector<unsigned char> output;
};
