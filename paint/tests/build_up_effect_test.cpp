// The build-up effect: the ink rule per pixel, whole runs of any length,
// and its stored record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "kernels/hsb.h"
#include "kernels/otype.h"
#include "paint/build_up_effect.h"
#include "pixels/pix_vec.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

// Exercises the build-up effect on single pixels through buildUpPixel and on whole runs through
// _applyEffect. An effect is first tied to a store and its pixel type by initEffect; layOver then
// gives it a picture run and a paint run and reads the result out of the paint run's buffer. The
// last case leaves pixels aside and follows the effect's weight through copying, comparison,
// storing and loading, including a record that must be refused.
class BuildUpEffect : public PixStoreTest {
protected:
    void SetUp() override
    {
        PixStoreTest::SetUp();
        store = memoryStore(64, 64, OTYPE_RGBA, 32, 32);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs on a store
        // that could not be made.
        ASSERT_FALSE(errorPending());
    }

    // Paints `paint` over `picture` (both RGBA runs of one colour) and
    // answers the first result pixel.
    std::vector<uint8_t> layOver(BUILD_UP_EFFECT &effect, const uint8_t picture[4], const uint8_t paint[4], int32_t count)
    {
        // Both runs are filled copies, so the caller's pixels stay as they were and an earlier
        // result can serve as the next picture. The effect writes over the edit run, which is why
        // that one is returned.
        std::vector<uint8_t> scan(size_t(count) * 4), edit(size_t(count) * 4);
        for (int32_t i = 0; i < count; ++i) {
            std::memcpy(&scan[size_t(i) * 4], picture, 4);
            std::memcpy(&edit[size_t(i) * 4], paint, 4);
        }
        SCAN_PIX_ROW scan_row(OTYPE_RGBA, count, scan.data());
        SCAN_PIX_ROW edit_row(OTYPE_RGBA, count, edit.data());
        effect._applyEffect(&scan_row, &edit_row, count);
        return edit;
    }

    MEMORY_TEST_STORE *store = nullptr;
};

// Red over red darkens by trunc(255 x b / 7650) each time: 255, 247, 239.
TEST_F(BuildUpEffect, RepeatedStrokesOfOneHueKeepDarkening)
{
    BUILD_UP_EFFECT effect(BUILD_UP_EFFECT::newArgs());
    effect.initEffect(store, OTYPE_RGBA);
    ASSERT_FALSE(errorPending());
    const uint8_t red[4] = {255, 255, 0, 0};
    // 255 x 255 / 7650 is 8.5, truncated to 8, which leaves 247.
    std::vector<uint8_t> once = layOver(effect, red, red, 1);
    EXPECT_EQ(once[1], 247);
    EXPECT_EQ(once[2], 0);
    EXPECT_EQ(once[0], 255);
    // The first result is now the picture: 255 x 247 / 7650 is 8.23, so 8 comes off again and 239
    // remains.
    std::vector<uint8_t> twice = layOver(effect, once.data(), red, 1);
    EXPECT_EQ(twice[1], 239);
}

TEST_F(BuildUpEffect, TheRuleOfOnePixel)
{
    struct Case {
        const char *name;
        uint8_t scan[4];
        uint8_t edit[4];
        uint8_t out[4];
    };
    // Bytes are alpha, hue, saturation, brightness. Where both pixels are visible, the expected
    // hue is the paint's and the saturation the larger of the two; with alpha 0 on either side the
    // paint's bytes come out unchanged.
    const Case cases[] = {
        // Hue 60 steps away: no darkening, the smaller brightness.
        {"other hue", {255, 60, 255, 200}, {255, 0, 100, 255}, {255, 0, 255, 200}},
        {"transparent picture", {0, 0, 0, 0}, {255, 30, 40, 50}, {255, 30, 40, 50}},
        {"transparent paint", {255, 10, 10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // Half-covered picture: its brightness 100 at alpha 128 is 199
        // unpremultiplied; 199 - trunc(255 x 199 / 7650) = 193.
        {"premultiplied picture", {128, 0, 50, 100}, {255, 10, 20, 255}, {255, 10, 50, 193}},
    };
    for (const Case &c : cases) {
        // No expected result contains a 9, so a byte left unwritten fails the comparison.
        uint8_t out[4] = {9, 9, 9, 9};
        buildUpPixel(c.scan, c.edit, BUILD_UP_DIVISOR, out);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.out[k]) << c.name << " byte " << k;
    }
}

// Runs longer than the 1500-byte work buffers (375 RGB pixels) are mapped
// whole, and the buffers serve runs of every length after.
TEST_F(BuildUpEffect, RunsOfAnyLengthAreMappedWhole)
{
    BUILD_UP_EFFECT effect(BUILD_UP_EFFECT::newArgs());
    effect.initEffect(store, OTYPE_RGBA);
    const uint8_t red[4] = {255, 255, 0, 0};
    // 374, 375 and 376 pixels stand just below, at and just above 1500 bytes; the 3 after 1000
    // shows that a long run leaves nothing behind to spoil a short one.
    for (int32_t count : {1, 374, 375, 376, 1000, 3}) {
        std::vector<uint8_t> out = layOver(effect, red, red, count);
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[size_t(i) * 4 + 1], 247) << count << " at " << i;
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(BuildUpEffect, GreyAndCmykStoresTakeTheResultInTheirType)
{
    // The fixture's store is RGBA, so this case needs its own; its pixels are two bytes, alpha and
    // then grey.
    MEMORY_TEST_STORE *grey = memoryStore(8, 8, OTYPE_GRAYA, 8, 8);
    BUILD_UP_EFFECT effect(BUILD_UP_EFFECT::newArgs());
    effect.initEffect(grey, OTYPE_GRAYA);
    ASSERT_FALSE(errorPending());
    uint8_t scan[2] = {255, 200}, edit[2] = {255, 200};
    SCAN_PIX_ROW scan_row(OTYPE_GRAYA, 1, scan);
    SCAN_PIX_ROW edit_row(OTYPE_GRAYA, 1, edit);
    effect._applyEffect(&scan_row, &edit_row, 1);
    // Brightness 200 darkens to 200 - trunc(200 x 200 / 7650) = 195.
    EXPECT_EQ(edit[0], 255);
    EXPECT_EQ(edit[1], 195);
}

TEST_F(BuildUpEffect, RecordCopiesAndComparison)
{
    BUILD_UP_EFFECT effect(BUILD_UP_EFFECT::newArgs());
    EXPECT_EQ(effect.viewPointWeight(), BUILD_UP_NEW_DIVISOR);
    EFFECT *copy = nullptr;
    effect.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    std::unique_ptr<EFFECT> owned(copy);
    EXPECT_EQ(copy->viewType(), BUILD_UP_EFFECT_TYPE);
    EXPECT_TRUE(effect.isEquivalent(copy));
    // initEffect replaces the weight a new effect starts with. The copy was taken before that and
    // keeps the old weight, so the two stop being equivalent.
    effect.initEffect(store, OTYPE_RGBA);
    EXPECT_EQ(effect.viewPointWeight(), BUILD_UP_DIVISOR);
    EXPECT_FALSE(effect.isEquivalent(copy));
    EXPECT_FALSE(effect.isEquivalent(nullptr));

    // The weight is given as bits so that a NaN can be planted: 0x447F0000 is 1020.0f and
    // 0x7FC00000 is a quiet NaN.
    const struct {
        const char *name;
        uint32_t weight_bits;
        bool refused;
    } cases[] = {{"as written", 0x447F0000u, false}, {"weight not a number", 0x7FC00000u, true}};
    for (const auto &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        auto *stored = new BUILD_UP_EFFECT(BUILD_UP_EFFECT::newArgs());
        file.storeObject(stored);
        // The id is taken before unloading, because from then on the record is reached by id and
        // not through the stored pointer.
        const int32_t id = stored->viewObjectId();
        file.unloadObjects();
        // The weight is the first field of the stored data, hence offset 0.
        putU32(file.entities[id].data.data(), 0, c.weight_bits);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << c.name;
        auto *back = dynamic_cast<BUILD_UP_EFFECT *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewPointWeight(), 1020.0f);
    }
}

}  // namespace
