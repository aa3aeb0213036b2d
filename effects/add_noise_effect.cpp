// ADD_NOISE_EFFECT on the vector road: the run converted into the
// effect's type, noise added pixel by pixel in place, the run converted
// into the edit vector.
#include "effects/add_noise_effect.h"

#include <algorithm>
#include <climits>

#include "effects/point_runs.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/random_generator.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

using namespace add_noise_offsets;

namespace {

const char W_NOISE_APPLY[] = "ADD_NOISE_EFFECT::_applyEffect( \t\tPIX_VEC *, PIX_VEC *, long )";

PERS_TYPE_REGISTRAR addNoiseEffectRegistrar(ADD_NOISE_EFFECT_TYPE, buildPersObject<ADD_NOISE_EFFECT>);
PERS_TYPE_REGISTRAR addNoiseOpRegistrar(ADD_NOISE_OP_TYPE, buildPersObject<ADD_NOISE_OP>);

// These constants belong together: 16807 x 127773 + 2836 = 2147483647, so changing one alone
// breaks noiseStep. The table divisor comes to 67108864 (2^26), which maps a state of
// 1..2147483646 to an index of 0..31.
constexpr int32_t NOISE_MULTIPLIER = 16807;
constexpr int32_t NOISE_MODULUS = 2147483647;
constexpr int32_t NOISE_QUOTIENT = 127773;
constexpr int32_t NOISE_REMAINDER = 2836;
constexpr int32_t NOISE_TABLE_DIVISOR = 1 + (NOISE_MODULUS - 1) / 32;
constexpr int32_t NOISE_WARM_UP = 8;

// current x 16807 mod (2^31 - 1) without overflow (Schrage's method).
int32_t noiseStep(int32_t current)
{
    // Splitting off q keeps both products within 32 bits. For 127773, q is 1 and the difference
    // -2836, which the modulus lifts to 2147480811.
    const int32_t q = current / NOISE_QUOTIENT;
    current = NOISE_MULTIPLIER * (current - q * NOISE_QUOTIENT) - NOISE_REMAINDER * q;
    return current < 0 ? current + NOISE_MODULUS : current;
}

// Pixel vector kinds the effect takes: single pixels and rows.
bool isPixelOrRow(Otype kind) { return kind >= 2 && kind <= 5; }

} // namespace

void NOISE_SEQUENCE::restart(int32_t seed)
{
    // Zero, positive seeds and INT32_MIN, whose negation would overflow, all start at 1; a state
    // of 0 would stay 0.
    current = (seed < 0 && seed != INT32_MIN) ? -seed : 1;
    // Forty steps: the first eight (j = 39..32) are thrown away, the other 32 fill the table from
    // its end down to entry 0.
    for (int32_t j = 32 + NOISE_WARM_UP - 1; j >= 0; --j) {
        current = noiseStep(current);
        if (j < 32)
            table[j] = current;
    }
    last = table[0];
}

int32_t NOISE_SEQUENCE::next()
{
    // The previous answer, not the new state, picks the slot; the slot's number is returned and
    // the new state takes its place. A previous answer of 67108864 picks entry 1.
    current = noiseStep(current);
    const int32_t j = last / NOISE_TABLE_DIVISOR;
    last = table[j];
    table[j] = current;
    return last;
}

ADD_NOISE_EFFECT::ADD_NOISE_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    // A rebuilt effect keeps its stored seed, so that it replays the same
    // noise.
    if (errorPending() || body == nullptr || !isNew())
        return;
    setPointMode(ADD_NOISE_DEFAULT_AMOUNT);
    // Negated because restart() turns positive seeds into 1, which would give such effects the
    // same noise.
    setNoiseSeed(-runtimeRand());
}

int32_t ADD_NOISE_EFFECT::viewNoiseSeed() const { return getInt32(body, NOISE_SEED); }
void ADD_NOISE_EFFECT::setNoiseSeed(int32_t seed) { putInt32(body, NOISE_SEED, seed); }

void ADD_NOISE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // The runs applied after this bind go on drawing from one sequence, so the same noise needs
    // the same runs in the same order.
    sequence.restart(viewNoiseSeed());
    POINT_EFFECT::initEffect(bound, type);
}

void ADD_NOISE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<ADD_NOISE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != ADD_NOISE_EFFECT_TYPE)
        return;
    // The sequence's position is not copied here: initEffect restarts it from the seed.
    other->setNoiseSeed(viewNoiseSeed());
    POINT_EFFECT::_copyTo(other);
}

Boolean ADD_NOISE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const ADD_NOISE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != ADD_NOISE_EFFECT_TYPE || other->viewNoiseSeed() != viewNoiseSeed())
        return FALSE;
    return POINT_EFFECT::isEquivalent(other);
}

Boolean ADD_NOISE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const double x0 = static_cast<POINT_EFFECT *>(a)->viewPointMode();
    const double x1 = static_cast<POINT_EFFECT *>(b)->viewPointMode();
    // Held to the range before the cast, since converting a double outside it is undefined. The
    // cast truncates: 3 to 10 at 0.5 gives 6. The seed stays as it is.
    setPointMode(int32_t(std::clamp(x0 + (x1 - x0) * double(fraction), double(INT32_MIN), double(INT32_MAX))));
    return TRUE;
}

void ADD_NOISE_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    CALL_GUARD guard;
    if (!isPixelOrRow(scan->viewKind()) || !isPixelOrRow(edit->viewKind())) {
        reportError(ERR_UNKNOWN_PIX_VEC_TYPE, "UnknownPixVecType", W_NOISE_APPLY);
        return;
    }
    const int32_t bpp = pixBytesPerPixel[pointType];
    const int32_t channels = pixChannelCount[pointType];
    const int32_t amount = viewPointMode();
    mapVectorRun(scan, edit, count, pointType, [&](unsigned char *work) {
        // Leaves before the remainder by the amount, which is undefined for 0.
        if (amount < 1)
            return;
        for (int32_t i = 0; i < count; ++i) {
            unsigned char *p = work + ptrdiff_t(i) * bpp;
            const int32_t a = p[0];
            // Byte 0 is alpha and takes no noise. The draw comes before the alpha tests, so a
            // transparent pixel uses up its numbers too and later pixels' noise does not depend on
            // it.
            for (int32_t k = 1; k < channels; ++k) {
                // In 64 bits: an amount near the 32-bit limit doubles past it.
                const int64_t noise = int64_t(amount) - 2 * int64_t(sequence.next() % amount);
                if (a == 0)
                    continue;
                if (a == 255) {
                    p[k] = uint8_t(std::clamp<int64_t>(p[k] + noise, 0, 255));
                    continue;
                }
                // With c = 64 and a = 128 the level is 127; noise of 3 makes it 130, stored as 65.
                const int64_t level = std::clamp<int64_t>(unpremultiplied(p[k], a) + noise, 0, 255);
                p[k] = uint8_t(premultiplied(int32_t(level), a));
            }
        }
    });
}

int32_t ADD_NOISE_OP::viewAmount() const
{
    ADD_NOISE_EFFECT *effect = viewOwnEffect();
    return effect != nullptr ? effect->viewAmount() : 0;
}

void ADD_NOISE_OP::setAmount(int32_t amount)
{
    if (ADD_NOISE_EFFECT *effect = viewOwnEffect())
        effect->setAmount(amount);
}
