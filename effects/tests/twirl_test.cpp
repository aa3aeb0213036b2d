// The twirl: which pixels it turns and where from, that it writes each
// pixel once, its settings, key frames and records.
#include <cmath>
#include <vector>

#include "effects/twirl_effect.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"

namespace {

class Twirl : public PointEffectTest {};

// A twirl that notes every box it writes.
class NOTING_TWIRL : public TWIRL_EFFECT {
public:
    NOTING_TWIRL() : TWIRL_EFFECT(newArgs()) {}
    void _writePixels(char *buffer, const BBOX &region, int32_t level) override
    {
        written.push_back(region);
        TWIRL_EFFECT::_writePixels(buffer, region, level);
    }
    std::vector<BBOX> written;
};

BYTES twirlCode(int32_t x, int32_t y) { return {255, uint8_t(x), uint8_t(y), 9}; }

} // namespace

// Angle 0 leaves the area as it was; any angle leaves the corners outside
// the ellipse; a quarter turn at the centre makes the pixel 5 right of the
// middle of a 21 x 21 area read from 0.43 rad further on, the 2 x 2 mean
// from (15, 12).
TEST_F(Twirl, TurnsInsideTheEllipseOnly)
{
    const BYTES before = storeBytes(paintedStore(21, 21, OTYPE_RGBA, 8, 8, twirlCode), 21, 21);
    {
        MEMORY_TEST_STORE *store = paintedStore(21, 21, OTYPE_RGBA, 8, 8, twirlCode);
        TWIRL_EFFECT still(TWIRL_EFFECT::newArgs());
        store->effect(BBOX(0, 0, 20, 20), &still, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(storeBytes(store, 21, 21), before);
    }
    MEMORY_TEST_STORE *store = paintedStore(21, 21, OTYPE_RGBA, 8, 8, twirlCode);
    TWIRL_EFFECT turn(TWIRL_EFFECT::newArgs());
    turn.setAngleRadians(1.5707964f);
    store->effect(BBOX(0, 0, 20, 20), &turn, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixelAt(store, 15, 10), (BYTES{255, 15, 12, 9}));
    EXPECT_EQ(pixelAt(store, 10, 10), twirlCode(10, 10));
    for (const auto &corner : {std::pair<int32_t, int32_t>{0, 0}, {20, 0}, {0, 20}, {20, 20}, {2, 1}})
        EXPECT_EQ(pixelAt(store, corner.first, corner.second), twirlCode(corner.first, corner.second));
    EXPECT_NE(storeBytes(store, 21, 21), before);
}

// An area 9 wide has its centre on its fifth column; the boxes written
// cover the area once, with no column or row twice.
TEST_F(Twirl, WritesEveryPixelOnce)
{
    for (const BBOX &area : {BBOX(3, 2, 10, 12), BBOX(0, 0, 19, 17)}) {
        MEMORY_TEST_STORE *store = paintedStore(24, 24, OTYPE_RGBA, 8, 8, twirlCode);
        NOTING_TWIRL twirl;
        twirl.setAngleRadians(2.0f);
        store->effect(area, &twirl, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (area.left == 2) {
            EXPECT_EQ(twirl.viewCentreX(), 6.0f);
        }
        std::vector<int> hits(24 * 24, 0);
        for (const BBOX &b : twirl.written)
            for (int32_t y = b.top; y <= b.bottom; ++y)
                for (int32_t x = b.left; x <= b.right; ++x)
                    ++hits[size_t(y * 24 + x)];
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x) {
                const bool inside = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                EXPECT_EQ(hits[size_t(y * 24 + x)], inside ? 1 : 0) << x << "," << y;
            }
    }
}

// The operation's setters: a centre outside 0 to 1 changes nothing, 90
// degrees is stored as the float nearest pi/2; equivalence compares the
// angles exactly; key frames interpolate in degrees.
TEST_F(Twirl, SettingsAndKeyFrames)
{
    TWIRL_OP op;
    op.setCentre(0.25f, 0.75f);
    op.setCentre(1.2f, 0.5f);
    op.setAngle(90.0f);
    GEOM_INTERP *interp = nullptr;
    float x = 0.0f, y = 0.0f, degrees = 0.0f;
    op.viewParameters(&interp, &x, &y, &degrees);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.75f);
    EXPECT_EQ(op.viewOwnEffect()->viewAngleRadians(), 1.5707964f);
    EXPECT_NEAR(degrees, 90.0f, 1e-4f);

    TWIRL_EFFECT a(TWIRL_EFFECT::newArgs()), b(TWIRL_EFFECT::newArgs());
    a.setAngleRadians(1.0f);
    b.setAngleRadians(1.0f);
    EXPECT_TRUE(a.isEquivalent(&b));
    b.setAngleRadians(1.0000001f);
    EXPECT_FALSE(a.isEquivalent(&b));
    EFFECT *copy = nullptr;
    op.viewOwnEffect()->duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(op.viewOwnEffect()->isEquivalent(copy));
    delete copy;

    const auto twirl = [](float radians) {
        auto *e = new TWIRL_EFFECT(TWIRL_EFFECT::newArgs());
        e->setAngleRadians(radians);
        return e;
    };
    TWIRL_EFFECT *t = twirl(0.0f);
    inKeyFrameFiles(temp, t, twirl(float(40.0 * 0.017453292519943295)),
                    [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
                        EXPECT_TRUE(t->interpolate(&from, &to, 0.25f));
                        EXPECT_NEAR(t->viewAngle(), 10.0f, 1e-4f);
                    });

    // The preview: a point on the centre stays; one 10 right of it (r 0.2)
    // turns by 90 x 0.64 degrees, to (5.36, 8.44), and comes back with its
    // half pixel added.
    op.setPreviewArea(0, 0, 100, 100, 0.5f, 0.5f);
    int32_t sx = 0, sy = 0;
    op.mapPoint(50, 50, &sx, &sy);
    EXPECT_EQ(sx, 50);
    EXPECT_EQ(sy, 50);
    op.mapPoint(60, 50, &sx, &sy);
    EXPECT_EQ(sx, 55);
    EXPECT_EQ(sy, 58);
}

// Records: the new effect byte for byte; a loaded effect keeps its centre
// and margin; a centre beyond 0 to 1 or an angle that is not a number is
// refused.
TEST_F(Twirl, Records)
{
    MEM_PERS_FILE file;
    TWIRL_OP *op = new TWIRL_OP();
    EXPECT_EQ(op->viewKind(), 42);
    const int32_t id = storedAndUnloaded(file, op);
    auto &stored = file.entities[file.entities[id].refs[4]];
    EXPECT_EQ(stored.classNumber, TWIRL_EFFECT_TYPE);
    EXPECT_EQ(stored.data, (std::vector<unsigned char>{0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
    putFloat(stored.data.data(), 0, 0.25f);
    putInt32(stored.data.data(), 8, 7);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TWIRL_EFFECT *read = dynamic_cast<TWIRL_OP *>(loaded)->viewOwnEffect();
    float x = 0.0f, y = 0.0f;
    read->viewCentre(&x, &y);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_EQ(read->viewSourceMargin(), 7);
    file.unloadObjects();

    const struct {
        const char *name;
        size_t offset;
        uint32_t value;
    } damaged[] = {{"centre 1.5", 0, 0x3FC00000u}, {"margin -1", 8, 0xFFFFFFFFu}, {"angle not a number", 12, 0x7FC00000u}};
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE broken;
        const int32_t bid = storedAndUnloaded(broken, new TWIRL_OP());
        putU32(broken.entities[broken.entities[bid].refs[4]].data.data(), c.offset, c.value);
        PERS_OBJECT *none = nullptr;
        broken.viewObject(bid, &none);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(none, nullptr);
        resetErrorState();
        broken.unloadObjects();
        resetErrorState();
    }
}
