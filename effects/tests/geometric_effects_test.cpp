// The whole-area geometric effects: what flip, rotate, shift and the
// factor effects do to a store, their margins and matrices, settings,
// key frames and records.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/perspective_effect.h"
#include "effects/special_transform.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/tests/whole_pixel_maps.h"
#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "pixels/color.h"

namespace {

class GeometricEffects : public PointEffectTest {
protected:
    MEMORY_TEST_STORE *codedStore() { return paintedStore(20, 20, OTYPE_RGBA, 8, 8, geometricCode); }
    static BYTES geometricCode(int32_t x, int32_t y) { return {255, uint8_t(x), uint8_t(y), 9}; }
};

std::vector<unsigned char> geometricZeros(size_t n) { return std::vector<unsigned char>(n, 0); }

std::vector<unsigned char> geometricRecord(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<unsigned char> GEOMETRIC_ONE_F = {0, 0, 0x80, 0x3F};

const STORED_OP_CASE GEOMETRIC_OPS[] = {
    {"flip", [] { return static_cast<BRED_OP *>(new FLIP_EFFECT_OP()); }, 265, 96, 264, 75, geometricZeros(20), 1},
    {"rotate", [] { return static_cast<BRED_OP *>(new ROTATE_EFFECT_OP()); }, 263, 94, 262, 73, geometricZeros(20), 1},
    {"scale",
     [] { return static_cast<BRED_OP *>(new SCALE_EFFECT_OP()); },
     261,
     95,
     260,
     72,
     geometricRecord({geometricZeros(16), GEOMETRIC_ONE_F, GEOMETRIC_ONE_F, {1, 0, 0, 0}, geometricZeros(4)}),
     1},
    {"shear",
     [] { return static_cast<BRED_OP *>(new SHEAR_EFFECT_OP()); },
     257,
     92,
     256,
     71,
     geometricRecord({geometricZeros(24), {1, 0, 0, 0}}),
     1},
    {"shift", [] { return static_cast<BRED_OP *>(new SHIFT_EFFECT_OP()); }, 259, 93, 258, 70, geometricZeros(12), 1},
};

} // namespace

// A rotation of 0.001 leaves the area alone, 0.25 turns it; a half turn
// about the middle of a 20 x 20 box (10, 10) shows at x the source at
// 19 - x, the first row and column included.
TEST_F(GeometricEffects, RotateTurnsAboutTheCentre)
{
    const BYTES before = storeBytes(codedStore(), 20, 20);
    for (float angle : {0.001f, 0.25f}) {
        MEMORY_TEST_STORE *store = codedStore();
        ROTATE_EFFECT rotate(ROTATE_EFFECT::newArgs());
        rotate.setAngle(angle);
        store->effect(BBOX(0, 0, 19, 19), &rotate, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(storeBytes(store, 20, 20) == before, angle < 0.0015f) << angle;
    }
    MEMORY_TEST_STORE *store = codedStore();
    ROTATE_EFFECT half(ROTATE_EFFECT::newArgs());
    half.setAngle(3.14159265f);
    store->effect(BBOX(0, 0, 19, 19), &half, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const auto &p : {std::pair<int32_t, int32_t>{1, 1}, {5, 12}, {19, 19}, {10, 3}, {0, 7}, {7, 0}})
        EXPECT_EQ(pixelAt(store, p.first, p.second), geometricCode(19 - p.first, 19 - p.second))
            << p.first << "," << p.second;
}

// Exact turns and mirrors about the middle of the box carry every pixel
// of the box onto a whole pixel (whole_pixel_maps.h).  Boxes of even and
// odd sides, at the store's corner and inside it, and the picture's frame,
// which reaches one past the last pixel, for the whole store; a pixel
// whose source lies beyond the store keeps its own, and nothing outside
// the box changes.
TEST_F(GeometricEffects, ExactTurnsAndMirrorsMapWholePixels)
{
    const struct {
        const char *name;
        int32_t w, h;
        BBOX region, box;
    } boxes[] = {
        {"whole even store", 24, 18, BBOX(0, 0, 23, 17), BBOX(0, 0, 23, 17)},
        {"whole odd store", 23, 17, BBOX(0, 0, 22, 16), BBOX(0, 0, 22, 16)},
        {"even frame", 24, 18, BBOX(0, 0, 24, 18), BBOX(0, 0, 23, 17)},
        {"odd frame", 23, 17, BBOX(0, 0, 23, 17), BBOX(0, 0, 22, 16)},
        {"even lens", 30, 26, BBOX(6, 5, 16, 15), BBOX(6, 5, 16, 15)},
        {"odd lens", 30, 26, BBOX(7, 9, 19, 15), BBOX(7, 9, 19, 15)},
        {"even square lens", 30, 26, BBOX(11, 9, 18, 20), BBOX(11, 9, 18, 20)},
        {"odd square lens", 30, 26, BBOX(4, 13, 21, 12), BBOX(4, 13, 21, 12)},
        {"lens on the far edges", 30, 26, BBOX(16, 20, 29, 25), BBOX(16, 20, 29, 25)},
    };
    for (const WHOLE_PIXEL_MAP &m : WHOLE_PIXEL_MAPS)
        for (const auto &b : boxes) {
            SCOPED_TRACE(std::string(m.name) + ", " + b.name);
            MEMORY_TEST_STORE *store = paintedStore(uint32_t(b.w), uint32_t(b.h), OTYPE_RGBA, 8, 8, geometricCode);
            std::unique_ptr<ANGLE_EFFECT> effect;
            if (m.flip)
                effect = std::make_unique<FLIP_EFFECT>(FLIP_EFFECT::newArgs());
            else
                effect = std::make_unique<ROTATE_EFFECT>(ROTATE_EFFECT::newArgs());
            effect->setAngle(m.angle);
            effect->initEffect(store, OTYPE_RGBA);
            effect->setAttributes(overlapOf(b.region, b.box), b.region, FALSE, FALSE);
            effect->applyToStore(store);
            effect->endEffect();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            int32_t wrong = 0;
            for (int32_t y = 0; y < b.h; ++y)
                for (int32_t x = 0; x < b.w; ++x) {
                    BYTES expected = geometricCode(x, y);
                    if (x >= b.box.left && x <= b.box.right && y >= b.box.top && y <= b.box.bottom) {
                        int32_t sx = 0, sy = 0;
                        wholePixelSource(m, b.box, x, y, &sx, &sy);
                        if (sx >= 0 && sx < b.w && sy >= 0 && sy < b.h)
                            expected = geometricCode(sx, sy);
                    }
                    if (pixelAt(store, x, y) != expected && ++wrong <= 3)
                        ADD_FAILURE() << "at " << x << "," << y << " source " << int(pixelAt(store, x, y)[1]) << ","
                                      << int(pixelAt(store, x, y)[2]) << ", expected " << int(expected[1]) << ","
                                      << int(expected[2]);
                }
            EXPECT_EQ(wrong, 0);
        }
}

// A scale, a shear or a small turn keeps its centre where it is and moves
// every other point as the matrix says, also when the centre lies between
// pixels (a box of odd side): each pixel of the box shows the source the
// matrix puts under its middle, within the resampling's rounding, and so
// do the box's first and last rows and columns, whose pixels blend only
// source pixels, never the background (white here).  Whole and half
// centres, enlarging and reducing, each shear factor alone and both; the
// store holds every source pixel the box needs.
TEST_F(GeometricEffects, ScaleShearAndTurnFollowTheMatrixAboutTheCentre)
{
    constexpr int32_t W = 240, H = 200;
    const BBOX odd(80, 100, 140, 120), even(80, 100, 139, 119);
    enum KIND { SCALE, SHEAR, TURN };
    const struct {
        const char *name;
        KIND kind;
        float x, y;
        BBOX box;
        double tolerance;
    } cases[] = {
        {"enlarge 3, half centre", SCALE, 3.0f, 3.0f, odd, 0.5},
        {"enlarge 7, half centre", SCALE, 7.0f, 7.0f, odd, 0.5},
        {"enlarge 3 across only, half centre", SCALE, 3.0f, 1.0f, odd, 0.5},
        {"enlarge 2, half centre", SCALE, 2.0f, 2.0f, odd, 0.75},
        {"enlarge 3, whole centre", SCALE, 3.0f, 3.0f, even, 0.5},
        {"enlarge 7, whole centre", SCALE, 7.0f, 7.0f, even, 0.5},
        {"reduce 2, half centre", SCALE, 0.5f, 0.5f, odd, 0.75},
        {"reduce 2, whole centre", SCALE, 0.5f, 0.5f, even, 0.75},
        {"reduce 4, half centre", SCALE, 0.25f, 0.25f, odd, 0.75},
        {"shear x 45, whole centre", SHEAR, 1.0f, 0.0f, even, 0.5},
        {"shear x 45, half centre", SHEAR, 1.0f, 0.0f, odd, 0.5},
        {"shear x -45, half centre", SHEAR, -1.0f, 0.0f, odd, 0.5},
        {"shear y 45, whole centre", SHEAR, 0.0f, 1.0f, even, 0.5},
        {"shear y 45, half centre", SHEAR, 0.0f, 1.0f, odd, 0.5},
        {"shear y -45, whole centre", SHEAR, 0.0f, -1.0f, even, 0.5},
        // A line moved by a fraction is blended from two source pixels in
        // whole levels, and half a pixel of its shift cannot be placed.
        {"shear x then y, half centre", SHEAR, 0.5f, -0.25f, odd, 1.5},
        {"shear x by a third, half centre", SHEAR, 0.3333f, 0.0f, odd, 1.5},
        // A turn is three shears, each placed on whole pixels.
        {"turn 1 degree, half centre", TURN, 0.0174533f, 0.0f, odd, 2.5},
        {"turn 1 degree, whole centre", TURN, 0.0174533f, 0.0f, even, 2.5},
        {"turn -10 degrees, half centre", TURN, -0.174533f, 0.0f, odd, 2.5},
        {"turn 75 degrees, half centre", TURN, 1.308997f, 0.0f, odd, 2.5},
    };
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MEMORY_TEST_STORE *store = paintedStore(W, H, OTYPE_RGBA, 8, 8, geometricCode);
        std::unique_ptr<AFFINE_EFFECT> effect;
        if (c.kind == TURN) {
            auto turn = std::make_unique<ROTATE_EFFECT>(ROTATE_EFFECT::newArgs());
            turn->setAngle(c.x);
            effect = std::move(turn);
        } else {
            std::unique_ptr<FACTORS_EFFECT> factors;
            if (c.kind == SCALE)
                factors = std::make_unique<SCALE_EFFECT>(SCALE_EFFECT::newArgs());
            else
                factors = std::make_unique<SHEAR_EFFECT>(SHEAR_EFFECT::newArgs());
            factors->setFactors(c.x, c.y);
            effect = std::move(factors);
        }
        effect->setBackgroundColor(&white);
        effect->initEffect(store, OTYPE_RGBA);
        effect->setAttributes(c.box, c.box, FALSE, FALSE);
        effect->applyToStore(store);
        effect->endEffect();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The middle of the box, its far pixels included.
        const double cx = (c.box.left + c.box.right + 1) / 2.0, cy = (c.box.top + c.box.bottom + 1) / 2.0;
        double worst = 0.0;
        for (int32_t y = c.box.top; y <= c.box.bottom; ++y)
            for (int32_t x = c.box.left; x <= c.box.right; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double sx = 0.0, sy = 0.0;
                if (c.kind == SCALE) {
                    sx = cx + (px - cx) / c.x;
                    sy = cy + (py - cy) / c.y;
                } else if (c.kind == SHEAR) {
                    // Undone in the other order: y of the sheared x first.
                    sy = py - c.y * (px - cx);
                    sx = px - c.x * (sy - cy);
                } else {
                    // Counter-clockwise on screen, where y runs down.
                    const double cs = std::cos(c.x), sn = std::sin(c.x);
                    sx = cx + cs * (px - cx) - sn * (py - cy);
                    sy = cy + sn * (px - cx) + cs * (py - cy);
                }
                ASSERT_TRUE(sx >= 1.0 && sy >= 1.0 && sx < W - 1 && sy < H - 1);
                const BYTES got = pixelAt(store, x, y);
                // A reduction's pixel stands for several source pixels:
                // its error counts in its own pixels.
                const double across = c.kind == SCALE ? std::min(1.0f, c.x) : 1.0;
                const double down = c.kind == SCALE ? std::min(1.0f, c.y) : 1.0;
                const double error = got[3] != 9 ? 999.0
                                                 : std::max(std::fabs(got[1] + 0.5 - sx) * across,
                                                            std::fabs(got[2] + 0.5 - sy) * down);
                if (error > c.tolerance && error > worst)
                    ADD_FAILURE() << "at " << x << "," << y << " source " << int(got[1]) << "," << int(got[2]) << ","
                                  << int(got[3]) << ", the matrix puts " << sx << "," << sy << " there";
                worst = std::max(worst, error);
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

// A flip with angle 0 mirrors (there is no still test): top and bottom
// change places about the middle row.
TEST_F(GeometricEffects, FlipMirrorsAtAngleZero)
{
    MEMORY_TEST_STORE *store = codedStore();
    FLIP_EFFECT flip(FLIP_EFFECT::newArgs());
    store->effect(BBOX(0, 0, 19, 19), &flip, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixelAt(store, 4, 5), geometricCode(4, 14));
    EXPECT_EQ(pixelAt(store, 11, 17), geometricCode(11, 2));
    EXPECT_EQ(pixelAt(store, 3, 0), geometricCode(3, 19));
}

// A shift moves the copied pixels by whole pixels inside the box and
// leaves everything outside it; its margin is the largest overhang of the
// source, as far as it lies in the store, beyond the box; a shift of
// (0, 0) changes nothing.
TEST_F(GeometricEffects, ShiftMovesTheBox)
{
    const struct {
        int32_t sx, sy;
        BBOX box;
        int16_t margin;
    } cases[] = {{3, -2, BBOX(4, 4, 13, 13), 3}, {-1, 4, BBOX(2, 6, 11, 9), 2}, {0, 0, BBOX(4, 4, 13, 13), 0}};
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = codedStore();
        SHIFT_EFFECT shift(SHIFT_EFFECT::newArgs());
        shift.setShift(c.sx, c.sy);
        shift.initEffect(store, OTYPE_RGBA);
        shift.setAttributes(c.box, BBOX(), FALSE, FALSE);
        int16_t margin = -1;
        shift.viewMargin(&margin);
        EXPECT_EQ(margin, c.margin) << c.sx << "," << c.sy;
        shift.applyToStore(store);
        shift.endEffect();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                // A pixel whose source lies beyond the store keeps its own.
                const bool moved = x >= c.box.left && x <= c.box.right && y >= c.box.top && y <= c.box.bottom &&
                                   x - c.sx >= 0 && y - c.sy >= 0;
                EXPECT_EQ(pixelAt(store, x, y), moved ? geometricCode(x - c.sx, y - c.sy) : geometricCode(x, y))
                    << x << "," << y;
            }
    }
}

// The matrices: the shear carries both factors as its pixels do (x
// first, then y of that), the rotation below 0.002 is the identity, the
// scale keeps its centre; a factor effect with factors 1 is still.
TEST_F(GeometricEffects, ForwardMatrices)
{
    SHEAR_EFFECT shear(SHEAR_EFFECT::newArgs());
    shear.setFactors(0.5f, 0.25f);
    shear.prepareForBox(BBOX(0, 0, 19, 9));
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    shear.computeMatrix(m);
    const float cx = shear.viewCentre().x, cy = shear.viewCentre().y;
    EXPECT_NEAR(cx, 10.0f, 1e-5f);
    EXPECT_NEAR(cy, 5.0f, 1e-5f);
    // The point (12, 9): x' = 12 + 0.5 (9 - 5) = 14, y' = 9 + 0.25 (14 - 10) = 10.
    EXPECT_NEAR(m[0] * 12 + m[1] * 9 + m[2], 14.0f, 1e-4f);
    EXPECT_NEAR(m[3] * 12 + m[4] * 9 + m[5], 10.0f, 1e-4f);

    ROTATE_EFFECT still(ROTATE_EFFECT::newArgs());
    still.setAngle(0.0015f);
    float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    still.prepareForBox(BBOX(0, 0, 19, 9));
    still.computeMatrix(r);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 0.0f);

    SCALE_EFFECT scale(SCALE_EFFECT::newArgs());
    scale.setFactors(2.0f, 0.5f);
    scale.setNormalisedCentre(0.25f, -0.5f);
    scale.prepareForBox(BBOX(0, 0, 19, 9));
    float s[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    scale.computeMatrix(s);
    const FLOAT_POINT c = scale.viewCentre();
    EXPECT_NEAR(c.x, 15.0f, 1e-4f);
    EXPECT_NEAR(c.y, 0.0f, 1e-4f);
    EXPECT_NEAR(s[0] * c.x + s[2], c.x, 1e-4f);
    EXPECT_NEAR(s[4] * c.y + s[5], c.y, 1e-4f);

    // Applied: a scale of 1 is still, a shear of both factors runs.
    const BYTES before = storeBytes(codedStore(), 20, 20);
    MEMORY_TEST_STORE *store = codedStore();
    SCALE_EFFECT unit(SCALE_EFFECT::newArgs());
    unit.setFactors(1.001f, 0.999f);
    store->effect(BBOX(2, 2, 17, 17), &unit, 255);
    EXPECT_EQ(storeBytes(store, 20, 20), before);
    shear.setNormalisedCentre(0.0f, 0.0f);
    store->effect(BBOX(2, 2, 17, 17), &shear, 255);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE(storeBytes(store, 20, 20), before);
}

// The centre is kept relative to the box and comes back in picture
// coordinates for another box; an empty box leaves it alone.
TEST_F(GeometricEffects, CentreFollowsTheBox)
{
    ROTATE_EFFECT rotate(ROTATE_EFFECT::newArgs());
    rotate.normaliseCentre(coveringBox(BBOX(0, 0, 99, 49)), FLOAT_POINT(75.0f, 10.0f));
    FLOAT_POINT back;
    rotate.viewCentreIn(coveringBox(BBOX(0, 0, 99, 49)), &back);
    EXPECT_NEAR(back.x, 75.0f, 1e-3f);
    EXPECT_NEAR(back.y, 10.0f, 1e-3f);
    rotate.viewCentreIn(coveringBox(BBOX(10, 100, 299, 109)), &back);
    EXPECT_NEAR(back.x, 100.0f + 0.75f * 200.0f, 1e-2f);
    EXPECT_NEAR(back.y, 10.0f + 0.2f * 100.0f, 1e-2f);
    FLOAT_POINT kept(1.0f, 2.0f);
    rotate.viewCentreIn(FLOAT_BBOX(5.0f, 5.0f, 4.0f, 4.0f), &kept);
    EXPECT_EQ(kept.x, 1.0f);
    EXPECT_EQ(kept.y, 2.0f);
}

// Settings: equivalence needs the class, the numbers and the colours;
// copies keep them; key frames blend them.
TEST_F(GeometricEffects, SettingsCopiesAndKeyFrames)
{
    ROTATE_EFFECT rotate(ROTATE_EFFECT::newArgs());
    FLIP_EFFECT flip(FLIP_EFFECT::newArgs());
    EXPECT_FALSE(rotate.isEquivalent(&flip));
    rotate.setAngle(0.5f);
    RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    grey.setRGB(0.5f, 0.5f, 0.5f);
    rotate.setBackgroundColor(&grey);
    EFFECT *copy = nullptr;
    rotate.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(rotate.isEquivalent(copy));
    auto *same = static_cast<ROTATE_EFFECT *>(copy);
    ASSERT_NE(same->viewBackgroundColor(), nullptr);
    EXPECT_NE(same->viewBackgroundColor(), rotate.viewBackgroundColor());
    same->setAngle(0.25f);
    EXPECT_FALSE(rotate.isEquivalent(copy));
    delete copy;
    ROTATE_EFFECT bare(ROTATE_EFFECT::newArgs());
    bare.setAngle(0.5f);
    EXPECT_FALSE(rotate.isEquivalent(&bare));

    const auto turned = [](float angle) {
        auto *e = new ROTATE_EFFECT(ROTATE_EFFECT::newArgs());
        e->setAngle(angle);
        return e;
    };
    ROTATE_EFFECT *r = turned(0.0f);
    inKeyFrameFiles(temp, r, turned(1.0f), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(r->interpolate(&from, &to, 0.5f));
        EXPECT_EQ(r->viewAngle(), 0.5f);
    });
    const auto shifted = [](int32_t x) {
        auto *e = new SHIFT_EFFECT(SHIFT_EFFECT::newArgs());
        e->setShift(x, -x);
        return e;
    };
    SHIFT_EFFECT *s = shifted(1);
    inKeyFrameFiles(temp, s, shifted(4), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(s->interpolate(&from, &to, 0.5f));
        int32_t x = 0, y = 0;
        s->viewShift(&x, &y);
        EXPECT_EQ(x, 2);
        EXPECT_EQ(y, -2);
    });
}

// Types, kinds, rows and records byte for byte, with one empty colour
// reference each.
TEST_F(GeometricEffects, NewOperationsStoredAndReadBack)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const auto &c : GEOMETRIC_OPS)
        expectStoredAndReadBack(c);
    OP_PROTOTYPES::destroyAll();
}

// An angle or factor that is not a number, or a background that is no
// colour, is refused; a record that ends after the effect word reads with
// margin 0, centre (0, 0) and no colour.
TEST_F(GeometricEffects, DamagedAndOlderRecords)
{
    const struct {
        const char *name;
        size_t op;
        size_t offset;
    } damaged[] = {{"flip angle", 0, 16}, {"rotate centre", 1, 8}, {"scale factor", 2, 20}, {"shear factor", 3, 16},
                   {"background of another kind", 1, SIZE_MAX}};
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        expectRecordRefused(GEOMETRIC_OPS[c.op].make, c.offset, 0x7FC00000u,
                            [] { return static_cast<BRED_OP *>(new SHIFT_EFFECT_OP()); });
    }

    MEM_PERS_FILE file;
    ROTATE_EFFECT_OP *op = new ROTATE_EFFECT_OP();
    op->viewOwnEffect()->setAngle(1.0f);
    const int32_t id = storedAndUnloaded(file, op);
    useLayout(file, {{SPECIAL_TRANSFORM_LEVEL_TYPE, 4, 0}, {AFFINE_EFFECT_LEVEL_TYPE, 4, 0}, {262, 4, 0}});
    auto &effect = file.entities[file.entities[id].refs[4]];
    effect.data.clear();
    effect.size = 0;
    effect.refs.clear();
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ROTATE_EFFECT *read = dynamic_cast<ROTATE_EFFECT_OP *>(loaded)->viewOwnEffect();
    int16_t margin = -1;
    read->viewMargin(&margin);
    EXPECT_EQ(margin, 0);
    EXPECT_EQ(read->viewAngle(), 0.0f);
    EXPECT_EQ(read->viewNormalisedCentre().x, 0.0f);
    EXPECT_EQ(read->viewBackgroundColor(), nullptr);
    file.unloadObjects();
}

// The perspective: the unit square onto itself changes nothing; a top
// edge pulled in to a quarter on each side narrows the top rows towards
// the middle column and leaves the bottom row; a frame without width is
// refused and a loaded one changes nothing.
TEST_F(GeometricEffects, PerspectiveMapsTheBoxOntoItsCorners)
{
    const BYTES before = storeBytes(codedStore(), 20, 20);
    MEMORY_TEST_STORE *store = codedStore();
    PERSPECTIVE_EFFECT square(PERSPECTIVE_EFFECT::newArgs());
    store->effect(BBOX(0, 0, 19, 19), &square, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(storeBytes(store, 20, 20), before);

    PERSPECTIVE_EFFECT taper(PERSPECTIVE_EFFECT::newArgs());
    taper.setCorner(0, FLOAT_POINT(0.25f, 0.0f));
    taper.setCorner(1, FLOAT_POINT(0.75f, 0.0f));
    // The frame laid from its own corner: (10, 10, 11, 11) is the unit
    // square moved, and the same taper.
    PERSPECTIVE_EFFECT moved(PERSPECTIVE_EFFECT::newArgs());
    moved.setFrame(FLOAT_BBOX(10.0f, 10.0f, 11.0f, 11.0f));
    const FLOAT_POINT corners[4] = {FLOAT_POINT(10.25f, 10.0f), FLOAT_POINT(10.75f, 10.0f), FLOAT_POINT(11.0f, 11.0f),
                                    FLOAT_POINT(10.0f, 11.0f)};
    for (int32_t i = 0; i < 4; ++i)
        moved.setCorner(i, corners[i]);
    BYTES results[2];
    PERSPECTIVE_EFFECT *effects[2] = {&taper, &moved};
    for (int k = 0; k < 2; ++k) {
        MEMORY_TEST_STORE *s = codedStore();
        s->effect(BBOX(0, 0, 19, 19), effects[k], 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        results[k] = storeBytes(s, 20, 20);
        // The top row shows the picture squeezed to its middle half: its
        // first pixels are outside the quadrilateral and keep their own.
        EXPECT_EQ(pixelAt(s, 1, 0), geometricCode(1, 0));
        EXPECT_EQ(pixelAt(s, 10, 19), geometricCode(10, 19));
        EXPECT_NE(pixelAt(s, 9, 0), geometricCode(9, 0));
    }
    EXPECT_EQ(results[0], results[1]);

    moved.setFrame(FLOAT_BBOX(0.0f, 5.0f, 5.0f, 1.0f));
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_EQ(moved.viewFrame().left, 10.0f);
}

// Key frames: a taper that moves from the top edge (inset p = 0.2) to the
// bottom edge (q = 0.3) shrinks the top to nothing at t = p / (p + q) =
// 0.4, then grows the bottom; a plain rectangle takes the other frame's
// direction; identical corners stay and still answer true.
TEST_F(GeometricEffects, PerspectiveTaperInterpolation)
{
    const auto trapezoid = [](float top, float bottom) {
        auto *e = new PERSPECTIVE_EFFECT(PERSPECTIVE_EFFECT::newArgs());
        e->setCorner(0, FLOAT_POINT(top, 0.0f));
        e->setCorner(1, FLOAT_POINT(1.0f - top, 0.0f));
        e->setCorner(2, FLOAT_POINT(1.0f - bottom, 1.0f));
        e->setCorner(3, FLOAT_POINT(bottom, 1.0f));
        return e;
    };
    const struct {
        float pTop, pBottom, qTop, qBottom, t;
        float top, bottom;
    } cases[] = {
        {0.2f, 0.0f, 0.0f, 0.3f, 0.2f, 0.1f, 0.0f},  {0.2f, 0.0f, 0.0f, 0.3f, 0.4f, 0.0f, 0.0f},
        {0.2f, 0.0f, 0.0f, 0.3f, 1.0f, 0.0f, 0.3f},  {0.2f, 0.0f, 0.0f, 0.3f, 0.8f, 0.0f, 0.2f},
        {0.1f, 0.0f, 0.3f, 0.0f, 0.5f, 0.2f, 0.0f},  {0.0f, 0.0f, 0.4f, 0.0f, 0.25f, 0.1f, 0.0f},
        {0.25f, 0.0f, 0.25f, 0.0f, 0.5f, 0.25f, 0.0f},
    };
    for (const auto &c : cases) {
        PERSPECTIVE_EFFECT *e = trapezoid(c.pTop, c.pBottom);
        inKeyFrameFiles(temp, e, trapezoid(c.qTop, c.qBottom), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
            EXPECT_TRUE(e->interpolate(&from, &to, c.t));
            EXPECT_NEAR(e->viewCorner(0).x, c.top, 1e-5f) << c.pTop << "->" << c.qBottom << " at " << c.t;
            EXPECT_NEAR(e->viewCorner(1).x, 1.0f - c.top, 1e-5f);
            EXPECT_NEAR(e->viewCorner(3).x, c.bottom, 1e-5f) << c.pTop << "->" << c.qBottom << " at " << c.t;
            EXPECT_NEAR(e->viewCorner(2).x, 1.0f - c.bottom, 1e-5f);
        });
    }
}

// The record of a new perspective effect, byte for byte, and a corner
// that is not a number refused.
TEST_F(GeometricEffects, PerspectiveRecords)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_NE(OP_PROTOTYPES::viewOp(74), nullptr);
    EXPECT_EQ(OP_PROTOTYPES::viewOp(74)->viewType(), 267);
    OP_PROTOTYPES::destroyAll();
    MEM_PERS_FILE file;
    PERSPECTIVE_EFFECT_OP *op = new PERSPECTIVE_EFFECT_OP();
    EXPECT_EQ(op->viewKind(), 97);
    const int32_t id = storedAndUnloaded(file, op);
    auto &stored = file.entities[file.entities[id].refs[4]];
    EXPECT_EQ(stored.classNumber, PERSPECTIVE_EFFECT_TYPE);
    const std::vector<unsigned char> one = GEOMETRIC_ONE_F;
    EXPECT_EQ(stored.data,
              geometricRecord({geometricZeros(4), geometricZeros(8), one, one,             // margin, frame
                               geometricZeros(12), geometricZeros(4), one, geometricZeros(4), // corners 1, 2
                               geometricZeros(4), one, one, geometricZeros(8), one,           // corners 3, 4
                               {1, 0, 0, 0}}));
    putU32(stored.data.data(), 60, 0x7F800000u);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    EXPECT_EQ(loaded, nullptr);
    resetErrorState();
    file.unloadObjects();
    resetErrorState();
}
