// The per-pixel distortions and their operations: where each maps a
// destination pixel from, what they do to a store, their records read
// back byte for byte, older records widened and damaged ones refused,
// copies, key frames and prototype rows.
#include <cmath>
#include <cstring>

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/radial_distortions.h"
#include "effects/ripple_effect.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"

namespace {

class Distortions : public PointEffectTest {};

const STORED_OP_CASE DISTORTION_OPS[] = {
    {"cylinder", [] { return static_cast<BRED_OP *>(new CYLINDER_OP()); }, 134, 33, 133, 13, {2, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"sphere", [] { return static_cast<BRED_OP *>(new SPHERE_OP()); }, 136, 34, 135, 44, {2, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"magnify", [] { return static_cast<BRED_OP *>(new MAGNIFY_OP()); }, 6, 10, 79, 26, {2, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"ripple",
     [] { return static_cast<BRED_OP *>(new RIPPLE_OP()); },
     138,
     35,
     137,
     42,
     {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x41, 0, 0, 0, 0, 0, 0, 0x20, 0x41, 1, 0, 0, 0},
     0},
};

struct MAPPED {
    int32_t x, y, sx, sy;
};

// The source point an effect maps (x, y) from, as whole pixels.
MAPPED mappedFrom(TRANSFORM_EFFECT &effect, int32_t x, int32_t y)
{
    float sx = 0.0f, sy = 0.0f;
    effect._mapPixel(x, y, &sx, &sy);
    return {x, y, int32_t(sx), int32_t(sy)};
}

bool operator==(const MAPPED &a, const MAPPED &b) { return a.x == b.x && a.y == b.y && a.sx == b.sx && a.sy == b.sy; }

void PrintTo(const MAPPED &m, std::ostream *out) { *out << "(" << m.x << "," << m.y << ")<-(" << m.sx << "," << m.sy << ")"; }

} // namespace

// Cylinder over a box 20 wide with its axis at 10: the axis and the
// columns at or beyond the half width stay, the others come from
// 10 + 10 (2/pi) asin(t); rows never move.  A box one pixel wide or empty
// maps everything onto itself.
TEST_F(Distortions, CylinderMapping)
{
    CYLINDER_EFFECT cylinder(CYLINDER_EFFECT::newArgs());
    cylinder.prepareForBox(BBOX(0, 0, 19, 9));
    EXPECT_EQ(cylinder.viewWidth(), 20);
    EXPECT_EQ(cylinder.viewAxis(), 10.0f);
    const MAPPED cases[] = {{10, 3, 10, 3}, {15, 3, 13, 3}, {5, 4, 6, 4},  {19, 0, 17, 0},
                            {20, 2, 20, 2}, {0, 2, 0, 2},   {25, 7, 25, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(mappedFrom(cylinder, c.x, c.y), c);
    for (const BBOX &box : {BBOX(5, 5, 5, 5), BBOX(0, 0, -1, -1)}) {
        cylinder.prepareForBox(box);
        for (int32_t x = 3; x <= 7; ++x)
            EXPECT_EQ(mappedFrom(cylinder, x, 5), (MAPPED{x, 5, x, 5}));
    }
}

// Sphere inscribed in a 21 x 21 box (centre 10, 10, radius 10): the
// centre, the rim and everything beyond it stay; inside, radius r comes
// from 10 (2/pi) asin(r / 10).
TEST_F(Distortions, SphereMapping)
{
    SPHERE_EFFECT sphere(SPHERE_EFFECT::newArgs());
    sphere.prepareForBox(BBOX(0, 0, 20, 20));
    EXPECT_EQ(sphere.viewRadius(), 10.0f);
    const MAPPED cases[] = {{10, 10, 10, 10}, {15, 10, 13, 10}, {10, 5, 10, 6},
                            {20, 10, 20, 10}, {18, 18, 18, 18}, {12, 10, 11, 10}, {16, 18, 16, 18}};
    for (const auto &c : cases)
        EXPECT_EQ(mappedFrom(sphere, c.x, c.y), c);
    sphere.prepareForBox(BBOX(0, 0, -1, -1));
    EXPECT_EQ(mappedFrom(sphere, 4, 4), (MAPPED{4, 4, 4, 4}));
}

// Magnify about the middle of the box: factor 2 takes +10 from +5 and -3
// from -1 (towards the middle); factor 3 takes +7 from +2; a factor below
// 1 (an old record's 0, a negative) magnifies by 1.
TEST_F(Distortions, MagnifyMapping)
{
    const struct {
        int32_t factor;
        MAPPED m;
    } cases[] = {{2, {20, 10, 15, 10}}, {2, {7, 10, 9, 10}},  {2, {10, 0, 10, 5}}, {3, {17, 4, 12, 8}},
                 {0, {17, 4, 17, 4}},   {-4, {3, 19, 3, 19}}, {16, {0, 20, 10, 10}}};
    for (const auto &c : cases) {
        MAGNIFY_EFFECT magnify(MAGNIFY_EFFECT::newArgs());
        magnify.setFactor(c.factor);
        magnify.prepareForBox(BBOX(0, 0, 20, 20));
        EXPECT_EQ(mappedFrom(magnify, c.m.x, c.m.y), c.m) << "factor " << c.factor;
    }
}

// Applied to a store through the vector road, the effects take their
// geometry from the box laid out and read the store as it was.
TEST_F(Distortions, AppliedToAStore)
{
    {
        MEMORY_TEST_STORE *store = paintedStore(21, 21, OTYPE_RGBA, 8, 8, rgbaAt);
        MAGNIFY_EFFECT magnify(MAGNIFY_EFFECT::newArgs());
        store->effect(BBOX(0, 0, 20, 20), &magnify, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(pixelAt(store, 20, 10), rgbaAt(15, 10));
        EXPECT_EQ(pixelAt(store, 7, 10), rgbaAt(9, 10));
        EXPECT_EQ(pixelAt(store, 0, 0), rgbaAt(5, 5));
    }
    {
        MEMORY_TEST_STORE *store = paintedStore(21, 21, OTYPE_RGBA, 8, 8, rgbaAt);
        SPHERE_EFFECT sphere(SPHERE_EFFECT::newArgs());
        store->effect(BBOX(0, 0, 20, 20), &sphere, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(pixelAt(store, 15, 10), rgbaAt(13, 10));
        EXPECT_EQ(pixelAt(store, 18, 18), rgbaAt(18, 18));
    }
    {
        const BYTES before = storeBytes(paintedStore(12, 6, OTYPE_RGBA, 8, 8, rgbaAt), 12, 6);
        MEMORY_TEST_STORE *store = paintedStore(12, 6, OTYPE_RGBA, 8, 8, rgbaAt);
        CYLINDER_EFFECT cylinder(CYLINDER_EFFECT::newArgs());
        store->effect(BBOX(0, 4, 4, 5), &cylinder, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(storeBytes(store, 12, 6), before);
    }
}

// Angle 0, amplitude 10, crests 20 apart (19.5 given): the column 5 right
// of the middle reads 10 rows further down (y axis up: 10 sin(5k) above
// the crest), the column 2 right 10 sin(2k) = 5.88 rows, truncated; past
// the bottom edge the read wraps round to the top or repeats the last
// row.
TEST_F(Distortions, RippleDisplacesAcrossItsDirection)
{
    const auto code = [](int32_t x, int32_t y) { return BYTES{255, uint8_t(x), uint8_t(y), 9}; };
    const struct {
        Boolean wrap;
        int32_t x, y, sx, sy;
    } cases[] = {{TRUE, 25, 20, 25, 30}, {TRUE, 22, 20, 22, 25},  {TRUE, 25, 35, 25, 5},
                 {FALSE, 25, 35, 25, 39}, {FALSE, 15, 2, 15, 0}, {TRUE, 15, 2, 15, 32}};
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(40, 40, OTYPE_RGBA, 16, 16, code);
        RIPPLE_EFFECT ripple(RIPPLE_EFFECT::newArgs());
        ripple.setParameters(10.0f, 0.0f, 19.5f, c.wrap);
        store->effect(BBOX(0, 0, 39, 39), &ripple, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(pixelAt(store, c.x, c.y), code(c.sx, c.sy)) << c.x << "," << c.y << " wrap " << int(c.wrap);
    }
    // A spacing of 0 is stored as 0.5 and divides by nothing.
    MEMORY_TEST_STORE *store = paintedStore(8, 8, OTYPE_RGBA, 16, 16, code);
    RIPPLE_EFFECT ripple(RIPPLE_EFFECT::newArgs());
    ripple.setParameters(3.0f, 45.0f, 0.0f, TRUE);
    EXPECT_EQ(ripple.viewStoredSpacing(), 0.5f);
    store->effect(BBOX(0, 0, 7, 7), &ripple, 255);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// The ripple stores and hands back the spacing it was given half a pixel
// wider (a new one's is 10); compares everything but the edge mode;
// interpolates the given spacings, so the half pixel is not added twice,
// and whole-degree angles within one turn.
TEST_F(Distortions, RippleSettings)
{
    RIPPLE_EFFECT a(RIPPLE_EFFECT::newArgs());
    EXPECT_EQ(a.viewParameters().spacing, 10.0f);
    a.setParameters(6.0f, 30.0f, 12.0f, FALSE);
    const RIPPLE_PARAMS p = a.viewParameters();
    EXPECT_EQ(p.amplitude, 6.0f);
    EXPECT_EQ(p.angle, 30.0f);
    EXPECT_EQ(p.spacing, 12.5f);
    EXPECT_EQ(p.wrap, 0);
    EXPECT_EQ(a.viewStoredSpacing(), 12.5f);
    int16_t margin = 0;
    a.viewMargin(&margin);
    EXPECT_EQ(margin, 6);

    RIPPLE_EFFECT b(RIPPLE_EFFECT::newArgs());
    b.setParameters(6.0f, 30.0f, 12.0f, TRUE);
    EXPECT_TRUE(a.isEquivalent(&b));
    b.setParameters(6.0f, 30.0f, 13.0f, FALSE);
    EXPECT_FALSE(a.isEquivalent(&b));
    MAGNIFY_EFFECT other(MAGNIFY_EFFECT::newArgs());
    EXPECT_FALSE(a.isEquivalent(&other));

    EFFECT *copy = nullptr;
    a.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(a.isEquivalent(copy));
    EXPECT_EQ(std::memcmp(copy->viewBody() + 4, a.viewBody() + 4, RIPPLE_EFFECT_BODY_END - 4), 0);
    delete copy;

    const auto ripple = [](float amplitude, float angle, float spacing, Boolean wrap) {
        auto *e = new RIPPLE_EFFECT(RIPPLE_EFFECT::newArgs());
        e->setParameters(amplitude, angle, spacing, wrap);
        return e;
    };
    RIPPLE_EFFECT *r = ripple(4.0f, -370.5f, 10.0f, FALSE);
    inKeyFrameFiles(temp, r, ripple(8.0f, 20.0f, 20.0f, TRUE), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(r->interpolate(&from, &to, 0.5f));
        const RIPPLE_PARAMS q = r->viewParameters();
        EXPECT_EQ(q.amplitude, 6.0f);
        EXPECT_EQ(q.angle, 5.0f);
        EXPECT_EQ(q.spacing, 15.5f);
        EXPECT_EQ(q.wrap, 0);
        EXPECT_FALSE(r->interpolate(&from, nullptr, 0.5f));
    });
}

// The factor is interpolated truncated (2 to 5 at one half is 3); copies
// keep class and factor, and settings pass only between effects of one
// class.
TEST_F(Distortions, FactorCopiesAndKeyFrames)
{
    const auto magnify = [](int32_t factor) {
        auto *e = new MAGNIFY_EFFECT(MAGNIFY_EFFECT::newArgs());
        e->setFactor(factor);
        return e;
    };
    MAGNIFY_EFFECT *m = magnify(2);
    inKeyFrameFiles(temp, m, magnify(5), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(m->interpolate(&from, &to, 0.5f));
        EXPECT_EQ(m->viewFactor(), 3);
    });

    CYLINDER_EFFECT cylinder(CYLINDER_EFFECT::newArgs());
    cylinder.setFactor(7);
    cylinder.setFactor2(4);
    SPHERE_EFFECT sphere(SPHERE_EFFECT::newArgs());
    cylinder._copyTo(&sphere);
    EXPECT_EQ(sphere.viewFactor(), 2);
    EXPECT_FALSE(cylinder.isEquivalent(&sphere));
    EFFECT *copy = nullptr;
    cylinder.duplicate(&copy);
    auto *same = dynamic_cast<CYLINDER_EFFECT *>(copy);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->viewFactor(), 7);
    EXPECT_EQ(same->viewFactor2(), 4);
    EXPECT_TRUE(cylinder.isEquivalent(same));
    delete copy;

    MAGNIFY_OP op;
    op.setFactor(40);
    EXPECT_EQ(op.viewFactor(), 16);
    op.setFactor(0);
    EXPECT_EQ(op.viewFactor(), 1);
}

// Types, kinds, rows and the new effects' records, stored and read back
// byte for byte.
TEST_F(Distortions, NewOperationsStoredAndReadBack)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const auto &c : DISTORTION_OPS)
        expectStoredAndReadBack(c);
    OP_PROTOTYPES::destroyAll();
}

// A negative magnify factor and ripple settings that are not numbers are
// refused with -4304 and no object.
TEST_F(Distortions, DamagedRecordsAreRefused)
{
    const struct {
        const char *name;
        size_t op;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"magnify factor -1", 2, 0, 0xFFFFFFFFu},
        {"ripple amplitude not a number", 3, 8, 0x7FC00000u},
        {"ripple angle infinite", 3, 12, 0x7F800000u},
        {"ripple spacing not a number", 3, 16, 0xFFC00000u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectRecordRefused(DISTORTION_OPS[c.op].make, c.offset, c.value);
    }
}

// Records stored before the factor or the ripple's settings existed read
// with zeros: a magnify factor of 0 that magnifies by 1, a ripple whose
// spacing of 0 counts as half a pixel.
TEST_F(Distortions, OlderRecordsAreWidened)
{
    {
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, new MAGNIFY_OP());
        useLayout(file, {{MAGNIFY_EFFECT_TYPE, 4, 0}});
        auto &effect = file.entities[file.entities[id].refs[4]];
        effect.data.clear();
        effect.size = 0;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        MAGNIFY_EFFECT *read = dynamic_cast<MAGNIFY_OP *>(loaded)->viewOwnEffect();
        EXPECT_EQ(read->viewFactor(), 0);
        read->prepareForBox(BBOX(0, 0, 20, 20));
        EXPECT_EQ(mappedFrom(*read, 17, 3), (MAPPED{17, 3, 17, 3}));
        file.unloadObjects();
    }
    {
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, new RIPPLE_OP());
        useLayout(file, {{RIPPLE_EFFECT_TYPE, 12, 0}});
        auto &effect = file.entities[file.entities[id].refs[4]];
        effect.data.resize(8);
        effect.size = 8;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        RIPPLE_EFFECT *read = dynamic_cast<RIPPLE_OP *>(loaded)->viewOwnEffect();
        EXPECT_EQ(read->viewStoredSpacing(), 0.0f);
        EXPECT_EQ(read->viewParameters().wrap, 0);
        MEMORY_TEST_STORE *store = paintedStore(8, 8, OTYPE_RGBA, 16, 16, rgbaAt);
        store->effect(BBOX(0, 0, 7, 7), read, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        file.unloadObjects();
    }
}

// A ripple that displaces nothing leaves every pixel where it was: no
// amplitude at any angle, and crests half a pixel apart (a spacing of 0)
// across either axis, whose sine is nought at every whole pixel.  Areas of
// even and odd size put the centre on a pixel and between two.
TEST_F(Distortions, ARippleThatDisplacesNothingKeepsEveryPixel)
{
    const auto code = [](int32_t x, int32_t y) { return BYTES{255, uint8_t(x), uint8_t(y), 9}; };
    const struct {
        float amplitude, angle, spacing;
    } cases[] = {{0, 0, 10},  {0, 30, 10},  {0, 45, 10}, {0, 90, 10}, {0, 135, 10}, {0, 180, 10},
                 {0, 270, 10}, {0, -60, 25}, {10, 0, 0}, {10, 90, 0}, {3, 180, 0}};
    for (const auto &c : cases)
        for (int32_t n : {40, 41}) {
            MEMORY_TEST_STORE *store = paintedStore(n, n, OTYPE_RGBA, 16, 16, code);
            RIPPLE_EFFECT ripple(RIPPLE_EFFECT::newArgs());
            ripple.setParameters(c.amplitude, c.angle, c.spacing, TRUE);
            store->effect(BBOX(0, 0, n - 1, n - 1), &ripple, 255);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            int32_t moved = 0;
            for (int32_t y = 0; y < n; ++y)
                for (int32_t x = 0; x < n; ++x)
                    moved += pixelAt(store, x, y) != code(x, y) ? 1 : 0;
            EXPECT_EQ(moved, 0) << "amplitude " << c.amplitude << ", angle " << c.angle << ", spacing "
                                << c.spacing << ", " << n << " pixels wide";
        }
}
