// The add-noise effect: the noise values of an amount, the generator's
// sequence drawn in pixel and channel order (the same numbers as the
// shared generator seeded alike), partial alpha and clamping, amounts
// below 1, columns refused, and the same noise on a perform, a replay, a
// replay after the operation is read back from a file and at every
// thread count.
#include "effects/add_noise_effect.h"

#include <algorithm>
#include <memory>
#include <set>

#include "effects/point_runs.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/random_generator.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/worker_pool.h"
#include "pixels/pix_vec.h"

namespace {

class AddNoise : public PointEffectTest {
protected:
    // The effect's own result for a run of RGBA pixels (an edit row of
    // full coverage).
    std::vector<uint8_t> run(ADD_NOISE_EFFECT &effect, std::vector<uint8_t> pixels)
    {
        const int32_t n = int32_t(pixels.size()) / 4;
        std::vector<uint8_t> out(pixels.size(), 0);
        for (int32_t i = 0; i < n; ++i)
            out[size_t(i) * 4] = 255;
        effect.initEffect(memoryStore(4, 4, OTYPE_RGBA, 4, 4), OTYPE_RGBA);
        SCAN_PIX_ROW scan(OTYPE_RGBA, n, pixels.data());
        SCAN_PIX_ROW edit(OTYPE_RGBA, n, out.data());
        effect._applyEffect(&scan, &edit, n);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        effect.endEffect();
        return out;
    }
    // The effect over a whole painted store (the vector road).
    std::vector<uint8_t> overStore(ADD_NOISE_EFFECT &effect, int32_t w, int32_t h)
    {
        auto value = [](int32_t x, int32_t y) { return BYTES{255, uint8_t(x * 5 + y), uint8_t(128), uint8_t(y * 9)}; };
        MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 32, 16, value);
        store->effect(BBOX(0, 0, w - 1, h - 1), &effect, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return storeBytes(store, w, h);
    }
};

} // namespace

TEST_F(AddNoise, NewEffect)
{
    runtimeSrand(77);
    uint32_t state = 77;
    const int32_t drawn = runtimeRandStep(&state);
    ADD_NOISE_EFFECT effect(ADD_NOISE_EFFECT::newArgs());
    EXPECT_EQ(effect.viewBodyBytes(), 16);
    EXPECT_EQ(effect.viewAmount(), 3);
    EXPECT_EQ(effect.viewNoiseSeed(), -drawn);
    EXPECT_FALSE(effect.canPerformOnBlock());
}

// Amount 2 moves an opaque channel by +2 or 0, amount 3 by +3, +1 or -1.
TEST_F(AddNoise, NoiseValuesOfAnAmount)
{
    const struct {
        int32_t amount;
        std::set<int32_t> steps;
    } cases[] = {{2, {0, 2}}, {3, {-1, 1, 3}}, {1, {1}}, {6, {-4, -2, 0, 2, 4, 6}}};
    for (const auto &c : cases) {
        ADD_NOISE_EFFECT effect(ADD_NOISE_EFFECT::newArgs());
        effect.setAmount(c.amount);
        std::vector<uint8_t> in;
        for (int32_t i = 0; i < 300; ++i)
            in.insert(in.end(), {255, 100, 100, 100});
        const std::vector<uint8_t> out = run(effect, in);
        std::set<int32_t> seen;
        for (size_t i = 0; i < out.size(); i += 4) {
            EXPECT_EQ(out[i], 255);
            for (size_t k = 1; k < 4; ++k)
                seen.insert(int32_t(out[i + k]) - 100);
        }
        EXPECT_EQ(seen, c.steps) << c.amount;
    }
}

// Channel by channel in pixel order the noise is amount - 2 (next % amount)
// of the generator sequence the shared generator gives for the seed; a
// pixel of partial alpha takes it at its straight level; alpha 0 stays;
// the results are held to 0..255.
TEST_F(AddNoise, DrawsTheSequenceInPixelOrder)
{
    std::vector<uint8_t> in;
    for (int32_t i = 0; i < 200; ++i) {
        const uint8_t a = i % 5 == 0 ? 0 : (i % 3 == 0 ? uint8_t(40 + i) : 255);
        in.insert(in.end(), {a, uint8_t(i * 7 % (a + 1)), uint8_t(a > 250 ? 254 : 0), uint8_t(i % (a + 1))});
    }
    for (int32_t amount : {3, 9, 255}) {
        ADD_NOISE_EFFECT effect(ADD_NOISE_EFFECT::newArgs());
        effect.setAmount(amount);
        effect.setNoiseSeed(-4321);
        const std::vector<uint8_t> out = run(effect, in);
        RANDOM_GENERATOR::resetSharedState();
        RANDOM_GENERATOR shared;
        shared.setSeed(-4321);
        for (size_t i = 0; i < in.size(); i += 4) {
            const int32_t a = in[i];
            for (size_t k = 1; k < 4; ++k) {
                const int32_t noise = amount - 2 * (shared.next() % amount);
                int32_t expected = in[i + k];
                if (a == 255)
                    expected = std::clamp(expected + noise, 0, 255);
                else if (a != 0)
                    expected = premultiplied(std::clamp(unpremultiplied(expected, a) + noise, 0, 255), a);
                ASSERT_EQ(out[i + k], expected) << "amount " << amount << " pixel " << i / 4 << " channel " << k;
            }
        }
    }
    RANDOM_GENERATOR::resetSharedState();
}

// Amounts below 1 leave every pixel as it was (no division by 0).
TEST_F(AddNoise, AmountsBelowOneChangeNothing)
{
    const std::vector<uint8_t> in = {255, 1, 2, 3, 128, 64, 0, 128, 0, 0, 0, 0};
    for (int32_t amount : {0, -1, -2147483647 - 1}) {
        ADD_NOISE_EFFECT effect(ADD_NOISE_EFFECT::newArgs());
        effect.setAmount(amount);
        EXPECT_EQ(run(effect, in), in) << amount;
    }
    // The largest amount draws without overflow.
    ADD_NOISE_EFFECT effect(ADD_NOISE_EFFECT::newArgs());
    effect.setAmount(2147483647);
    run(effect, in);
}

TEST_F(AddNoise, ColumnsAreRefused)
{
    ADD_NOISE_EFFECT effect(ADD_NOISE_EFFECT::newArgs());
    std::vector<uint8_t> in(16, 255), out(16, 255);
    effect.initEffect(memoryStore(4, 4, OTYPE_RGBA, 4, 4), OTYPE_RGBA);
    SCAN_PIX_COLUMN scan(OTYPE_RGBA, 4, in.data(), 4);
    SCAN_PIX_ROW edit(OTYPE_RGBA, 4, out.data());
    effect._applyEffect(&scan, &edit, 4);
    EXPECT_EQ(errorCode[errorLevel], ERR_UNKNOWN_PIX_VEC_TYPE);
    EXPECT_STREQ(errorMessage[errorLevel], "UnknownPixVecType");
    EXPECT_STREQ(errorWhere[errorLevel], "ADD_NOISE_EFFECT::_applyEffect( \t\tPIX_VEC *, PIX_VEC *, long )");
    resetErrorState();
    effect.endEffect();
}

// A perform and a replay draw the same noise, however many numbers were
// drawn from the shared generator in between; so does the operation read
// back from a file, which keeps its stored seed; a different seed gives
// different noise; 1 and 4 threads give the same bytes.
TEST_F(AddNoise, SameNoiseOnEveryReplay)
{
    MEM_PERS_FILE file;
    auto *op = new ADD_NOISE_OP();
    op->setAmount(9);
    ADD_NOISE_EFFECT *effect = op->viewOwnEffect();
    const int32_t seed = effect->viewNoiseSeed();
    const std::vector<uint8_t> performed = overStore(*effect, 70, 40);
    RANDOM_GENERATOR other;
    other.setSeed(-99);
    for (int i = 0; i < 1000; ++i)
        other.next();
    EXPECT_EQ(overStore(*effect, 70, 40), performed);
    setWorkerCount(4);
    EXPECT_EQ(overStore(*effect, 70, 40), performed);
    setWorkerCount(0);

    op->storeTree(&file);
    const int32_t id = op->viewObjectId();
    file.unloadObjects();
    runtimeSrand(12345);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<ADD_NOISE_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewAmount(), 9);
    EXPECT_EQ(back->viewOwnEffect()->viewNoiseSeed(), seed);
    EXPECT_EQ(overStore(*back->viewOwnEffect(), 70, 40), performed);
    back->viewOwnEffect()->setNoiseSeed(seed - 1);
    EXPECT_NE(overStore(*back->viewOwnEffect(), 70, 40), performed);
    file.unloadObjects();
}
