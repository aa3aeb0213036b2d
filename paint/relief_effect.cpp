#include "paint/relief_effect.h"

#include "paint/effect.h"

namespace {

// Constant-initialised, so a maker installed while the program starts is
// never overwritten.
RELIEF_EFFECT_MAKER reliefMaker = nullptr;

} // namespace

void installReliefEffectMaker(RELIEF_EFFECT_MAKER maker) { reliefMaker = maker; }

EFFECT *makeReliefEffect() { return reliefMaker != nullptr ? reliefMaker() : nullptr; }

RELIEF_SETTINGS *reliefSettingsOf(EFFECT *effect) { return dynamic_cast<RELIEF_SETTINGS *>(effect); }
