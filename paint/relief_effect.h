// What painting needs of the emboss effect, which lives in the effects
// folder above it: the texture paper embosses its texture with one.  The
// effects folder installs a maker of new emboss effects; an emboss answers
// the four settings through RELIEF_SETTINGS.  Rebuilt embosses come from
// the object factory like every stored effect.
#pragma once

#include <cstdint>

class EFFECT;

class RELIEF_SETTINGS {
public:
    virtual ~RELIEF_SETTINGS() = default;
    // Angle in degrees, depth in pixels, intensity in percent, style (0
    // normal, 1 grey, 2 colour).
    virtual void setEmbossParams(int32_t angle, int32_t depth, int32_t intensity, int32_t style) = 0;
    virtual void viewEmbossParams(int32_t *angle, int32_t *depth, int32_t *intensity, int32_t *style) const = 0;
};

using RELIEF_EFFECT_MAKER = EFFECT *(*)();

// Installed once by the folder that holds the emboss; null uninstalls.
void installReliefEffectMaker(RELIEF_EFFECT_MAKER maker);
// A new emboss with its defaults; null when none is installed or memory
// ran out (reported by the maker).
EFFECT *makeReliefEffect();
// The settings of an emboss; null for any other effect.
RELIEF_SETTINGS *reliefSettingsOf(EFFECT *effect);
