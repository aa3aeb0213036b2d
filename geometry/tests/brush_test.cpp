// The brush tip and its walk: settings, resizing, the elliptical profile,
// the fade and scatter of plops, resumed walks, wide tips, and stored
// brushes refused when damaged.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "foundation/byte_fields.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/opacity_array.h"
#include "geometry/point_array.h"
#include "geometry/tests/brush_fixtures.h"

namespace {

using Brush = BrushTest;

// The two settings are one value seen from two sides: frequency = (1 - factor) * 100, so a factor
// of 0.25 gives 75 percent and a factor of 1 gives 0.
TEST_F(Brush, EdgeFactorIsTheSpacingFraction)
{
    const struct {
        float factor;
        int32_t frequency;
    } cases[] = {{0.25f, 75}, {0.0f, 100}, {1.0f, 0}, {0.7f, 30}};
    for (const auto &c : cases) {
        auto brush = ellipse(9, 0.5f);
        brush->setEdgeFactor(c.factor);
        EXPECT_EQ(brush->viewFrequencyPercent(), c.frequency) << c.factor;
        float back = -1;
        // The factor is read back from the stored percentage, 1 - 30 / 100 = 0.7 for the last
        // case, so it is compared with a tolerance.
        brush->viewEdgeFactor(&back);
        EXPECT_NEAR(back, c.factor, 1e-6) << c.factor;
    }
}

TEST_F(Brush, ResizingFollowsTheNewProportions)
{
    // The wanted angle comes from the new box, not from scaling the old direction: 30 degrees on a
    // 10 x 10 tip made 20 x 10 becomes atan(10 / 20) = 26.565, with the sign of the old angle
    // kept. Angles 0 and 90 stay on their axis. In the last case 10 * 0.01 = 0.1 is held at a
    // width of 1; the long side is then the upright one, so the angle turns to 90 and the
    // roundness is 1 / 10.
    const struct {
        float angle, sx, sy;
        float width, height, want_angle, want_roundness;
    } cases[] = {
        {0, 2, 1, 20, 10, 0, 0.5f},
        {30, 2, 1, 20, 10, 26.565051f, 0.5f},
        {-30, 2, 1, 20, 10, -26.565051f, 0.5f},
        {90, 1, 3, 10, 30, 90, 1.0f / 3.0f},
        {0, 0.01f, 1, 1, 10, 90, 0.1f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        auto brush = ellipse(10, 0.5f, 1.0f, c.angle);
        // The current size is set outright, so that the scale factors act on exactly 10 x 10 and
        // the wanted sizes follow by plain multiplication.
        brush->_setNominalSize(10, 10);
        brush->resizeBy(c.sx, c.sy);
        float w = 0, h = 0, angle = 0, roundness = 0;
        brush->viewCurrentSize(&w, &h);
        brush->viewAngle(&angle);
        brush->viewRoundness(&roundness);
        EXPECT_FLOAT_EQ(w, c.width);
        EXPECT_FLOAT_EQ(h, c.height);
        EXPECT_NEAR(angle, c.want_angle, 1e-4);
        EXPECT_NEAR(roundness, c.want_roundness, 1e-6);
        // Resizing must mark the old tip stale, or later walks would go on painting the shape from
        // before.
        EXPECT_FALSE(brush->areAlphasValid());
        float tw = 0, th = 0;
        brush->viewSize(&tw, &th);
        // The hot spot follows the new size at once, without a tip being computed first: half the
        // width, rounded down.
        EXPECT_EQ(brush->viewHotSpot().x, int32_t(tw) / 2);
    }
}

TEST_F(Brush, MediumRoundTipIsTrimmedAroundItsCentre)
{
    auto brush = ellipse(9, 0.5f);
    const TIP tip = tipOf(brush.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // s = 8.2: an 18 x 18 work area, trimmed to what covers.
    EXPECT_LE(tip.width, 18);
    // A round tip must be trimmed alike on both axes; the edge loop below relies on it when it
    // uses one index for rows and columns.
    EXPECT_EQ(tip.width, tip.height);
    EXPECT_EQ(brush->viewHotSpot().x, tip.width / 2);
    EXPECT_EQ(brush->viewHotSpot().y, tip.height / 2);
    EXPECT_EQ(tip.at(tip.width / 2, tip.height / 2), 255);
    // Trimming too little leaves an empty border row or column, so each of the four edges needs at
    // least one covered pixel.
    bool top = false, bottom = false, left = false, right = false;
    for (int32_t i = 0; i < tip.width; ++i) {
        top |= tip.at(i, 0) != 0;
        bottom |= tip.at(i, tip.height - 1) != 0;
        left |= tip.at(0, i) != 0;
        right |= tip.at(tip.width - 1, i) != 0;
    }
    EXPECT_TRUE(top && bottom && left && right) << "every edge of a trimmed tip covers";
    // Softer towards the rim.
    EXPECT_LT(tip.at(0, tip.height / 2), tip.at(tip.width / 4, tip.height / 2));
}

TEST_F(Brush, TipShapesKeepTheirSymmetriesAndNeverVanish)
{
    // Mirrored angles give mirrored tips.
    auto minus = ellipse(18, 0.2f, 0.333f, -45);
    auto plus = ellipse(18, 0.2f, 0.333f, 45);
    const TIP a = tipOf(minus.get()), b = tipOf(plus.get());
    // The sizes must agree before any pixel is compared, since TIP::at computes an index without
    // checking it against the other tip's bounds.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // Mirroring left to right maps column x to width - 1 - x and leaves the row alone; the match
    // is exact, with no allowance for rounding.
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            ASSERT_EQ(a.at(x, y), b.at(a.width - 1 - x, y)) << x << "," << y;
    // The long axis of -45 runs from top left to bottom right.
    EXPECT_GT(a.at(a.width / 4, a.height / 4), a.at(a.width - 1 - a.width / 4, a.height / 4));

    // Roundness 0 is taken as 1/s (s = 8.2 at size 9): a tip one pixel
    // row thin, the same as asked for outright.
    auto flat = ellipse(9, 0.0f, 0.0f, 0);
    auto thin = ellipse(9, 0.0f, float(1.0 / 8.2), 0);
    const TIP f = tipOf(flat.get()), t = tipOf(thin.get());
    ASSERT_FALSE(errorPending());
    // The height must stay at 1 or more: without the lower limit on roundness, the short axis
    // would shrink to nothing and leave no tip to paint with.
    EXPECT_GE(f.height, 1);
    EXPECT_LT(f.height, f.width);
    EXPECT_EQ(f.cover, t.cover);
}

TEST_F(Brush, AirBrushWithoutATipPaintsNothing)
{
    AIR_BRUSH air(AIR_BRUSH::newArgs());
    air.computeAlphas();
    // Valid means that the computation is done, not that there is a store: an air brush reports
    // valid alphas while its store stays null, and the walk has to cope with that.
    EXPECT_TRUE(air.areAlphasValid());
    EXPECT_EQ(air.viewAlphaStore(), nullptr);
    EXPECT_EQ(air.viewTipRoundness(), 1.0f);
    // The line is long enough for plops, so an empty result comes from the missing tip and not
    // from an empty stroke.
    auto line = stroke({{0, 0}, {40, 0}});
    const std::vector<RUN_PIXEL> out = walkAll(&air, line.get(), 64);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(out.empty());
}

// A walk resumed after every full bucket hands out exactly what one call
// with a large bucket does, whatever the tip's size and the run type.
TEST_F(Brush, ResumedWalksEqualOneLargePass)
{
    // Each bucket is smaller than one plop, so it fills partway through and the walk must remember
    // its place inside the tip. At size 9 and softness 0.5 the tip is at least 4 x 4 = 16 pixels,
    // more than the buckets of 5 and 13.
    const struct {
        const char *name;
        float size, softness;
        uint32_t bucket;
        Otype type;
    } cases[] = {
        {"small tip, tiny bucket", 9, 0.5f, 5, 2},
        {"small tip, rgba runs", 9, 0.5f, 13, 1},
        {"tip of two tiles", 120, 0.3f, 97, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto brush = ellipse(c.size, c.softness);
        brush->setFrequencyPercent(50);
        auto line = stroke({{10, 20}, {90, 60}, {150, 20}});
        // 1u << 22 is room for 4194304 pixels, enough to take the walk without stopping for a full
        // bucket; this result is the reference for the smaller buckets.
        const std::vector<RUN_PIXEL> whole = walkAll(brush.get(), line.get(), 1u << 22, c.type);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        int32_t calls = 0;
        const std::vector<RUN_PIXEL> pieces = walkAll(brush.get(), line.get(), c.bucket, c.type, &calls);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // More than two calls show that the walk really stopped and resumed; otherwise the
        // comparison below would prove nothing.
        EXPECT_GT(calls, 2);
        EXPECT_FALSE(whole.empty());
        // Vector equality also compares the order of the pixels, so a resumed walk may neither
        // repeat, drop nor reorder one.
        EXPECT_TRUE(whole == pieces);
        // Plop by plop gives the same again.
        EXPECT_TRUE(walkAll(brush.get(), line.get(), 1u << 22, c.type, nullptr, TRUE) == whole);
    }
}

TEST_F(Brush, FinishedWalkMustBeStartedAgain)
{
    auto brush = ellipse(9, 0.5f);
    auto line = stroke({{0, 0}, {30, 0}});
    PIX_VEC_LIST list(4096, 2);
    brush->setShape(line.get());
    brush->initForInterpreting(1);
    Boolean complete = FALSE;
    while (!complete && !errorPending())
        brush->interpretGeom(&list, &complete, FALSE);
    ASSERT_FALSE(errorPending());
    // The walk is complete at this point, and one more call must report an error instead of
    // quietly handing out nothing or starting over.
    brush->interpretGeom(&list, &complete, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_BRUSH_WALK);
    // The expected error has to be cleared first: walkAll stops as soon as an error is pending, so
    // the new pass below would come back empty.
    resetErrorState();
    brush->endInterpreting();
    // A new pass walks again.
    EXPECT_FALSE(walkAll(brush.get(), line.get(), 4096).empty());
}

// The fade weakens every third point by 1 - fade^2 / 10000; a fade beyond
// 100 percent is held at 100 instead of wrapping into a huge factor.
TEST_F(Brush, FadeWeakensEveryThirdPoint)
{
    // At fade 20 the factor is 1 - 400 / 10000 = 0.96, and the result is cut to a whole number at
    // each step: 255 * 0.96 = 244.8 gives 244, then 244 * 0.96 = 234.24 gives 234. Carrying the
    // fraction along would give 235. A fade of 150 is held at 100, where the factor is 0 and the
    // second group of plops vanishes.
    const struct {
        int32_t fade;
        std::vector<int32_t> first; // the strongest coverage of plops, in turn, without repeats
    } cases[] = {{20, {255, 244, 234}}, {150, {255, 0}}, {0, {255}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fade);
        auto brush = ellipse(5, 0.0f);
        brush->setFade(c.fade);
        EXPECT_LE(brush->viewFade(), 100);
        brush->setFrequencyPercent(0);
        auto line = stroke({{0, 10}, {200, 10}});
        PIX_VEC_LIST list(1u << 16, 2);
        brush->setShape(line.get());
        brush->initForInterpreting(1);
        std::vector<int32_t> strongest;
        Boolean complete = FALSE;
        while (!complete && !errorPending()) {
            // One plop a call, into a list large enough for the whole plop, so the strongest pixel
            // found below belongs to a single plop.
            brush->interpretGeom(&list, &complete, TRUE);
            std::vector<RUN_PIXEL> plop;
            appendPixels(list, plop);
            // -1 marks a call that handed out no pixels, which keeps it apart from a plop faded to
            // coverage 0; the fade of 150 needs that 0 recorded.
            int32_t top = -1;
            for (const RUN_PIXEL &p : plop)
                top = std::max<int32_t>(top, p.cover);
            // Neighbouring plops of equal strength collapse into one entry, so three plops at 255
            // followed by three at 244 are recorded as 255, 244.
            if (top >= 0 && (strongest.empty() || strongest.back() != top))
                strongest.push_back(top);
        }
        brush->endInterpreting();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_GE(strongest.size(), c.first.size());
        // The stroke goes on fading past the listed values, so only the leading entries are
        // compared.
        strongest.resize(c.first.size());
        EXPECT_EQ(strongest, c.first);
    }
}

TEST_F(Brush, ScatterMovesPlopsAlikeOnEveryWalk)
{
    auto brush = ellipse(9, 0.0f);
    brush->setFrequencyPercent(0);
    auto line = stroke({{20, 20}, {120, 20}});
    // The unscattered walk is taken before the setting changes; it shows later that scatter moved
    // something.
    const std::vector<RUN_PIXEL> still = walkAll(brush.get(), line.get(), 1u << 20);
    brush->setScatter(50);
    const std::vector<RUN_PIXEL> first = walkAll(brush.get(), line.get(), 1u << 20);
    const std::vector<RUN_PIXEL> again = walkAll(brush.get(), line.get(), 1u << 20);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The scatter must restart from the same state with each walk. If it ran on from the previous
    // one, a stroke would change whenever it was painted again.
    EXPECT_TRUE(first == again);
    EXPECT_FALSE(first == still);
    // Moved by at most half the tip's smaller side on each axis.
    int32_t w = 0, h = 0;
    brush->viewAlphaSize(&w, &h);
    // A scatter of 50 percent allows half the smaller side. For a 9 x 9 tip, s is 4, and on the
    // line y = 20 the rows stay within 20 - 4 - 4 = 12 and 20 + 4 + 4 = 28.
    const int32_t s = std::min(w, h) / 2;
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    // The line is horizontal, so any spread in y beyond the tip's own height comes from the
    // scatter; along x it would mix with the spacing of the plops.
    for (const RUN_PIXEL &p : first) {
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    EXPECT_GE(lowest, 20 - h / 2 - s);
    EXPECT_LE(highest, 20 + h / 2 + s);
    // The first plops land where the scatter sequence puts them on every
    // build: their top left corners, taken one plop at a time.
    std::vector<std::pair<int32_t, int32_t>> corners;
    PIX_VEC_LIST list(1u << 16, 2);
    // The same order as in walkAll: shape, start, then the region of interest taken from the
    // operation box, so that no plop is clipped and each corner is the tip's own.
    brush->setShape(line.get());
    brush->initForInterpreting(1);
    BBOX whole;
    brush->viewOpBBox(whole);
    brush->setROI(whole);
    Boolean complete = FALSE;
    while (!complete && !errorPending() && corners.size() < 4) {
        brush->interpretGeom(&list, &complete, TRUE);
        std::vector<RUN_PIXEL> plop;
        appendPixels(list, plop);
        int32_t x = INT32_MAX, y = INT32_MAX;
        for (const RUN_PIXEL &p : plop) {
            x = std::min(x, p.x);
            y = std::min(y, p.y);
        }
        corners.push_back({x, y});
    }
    brush->endInterpreting();
    // Fixed corners catch a changed sequence, which the comparison of two walks above would miss,
    // since both would change together.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{20, 15}, {27, 14}, {26, 13}, {35, 12}};
    EXPECT_EQ(corners, expected);
    // The box the scatter may reach holds every plop.
    BBOX op;
    // The box is asked for with the scatter still set, so it must include the margin; its right
    // and bottom edges are inclusive.
    brush->setShape(line.get());
    brush->viewOpBBox(op);
    for (const RUN_PIXEL &p : first)
        ASSERT_TRUE(p.x >= op.left && p.x <= op.right && p.y >= op.top && p.y <= op.bottom);
}

// A tip wider than six tiles is read whole: one plop of it is the tip.
TEST_F(Brush, TipsWiderThanSixTilesAreReadWhole)
{
    auto brush = ellipse(1000, 0.0f);
    const TIP tip = tipOf(brush.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Guards the premise: a tip of 768 pixels or less would not reach a seventh tile, and the test
    // would pass without trying the wide case.
    ASSERT_GT(tip.width, 6 * 128);
    const LONG_POINT hot = brush->viewHotSpot();
    const FLOAT_POINT at(2000, 1500);
    // Both ends of the stroke are the same point, so whatever plops it yields lie exactly on top
    // of each other.
    auto dot = stroke({at, at});
    const std::vector<RUN_PIXEL> out = walkAll(brush.get(), dot.get(), 1u << 16);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    size_t seen = 0;
    for (const RUN_PIXEL &p : out) {
        // Takes a stroke pixel back to tip coordinates by subtracting the plop's top left corner,
        // the point less half the tip. For a tip 1000 wide, the left edge lies at 2000 - 500 =
        // 1500.
        const int32_t x = p.x - (2000 - tip.width / 2), y = p.y - (1500 - tip.height / 2);
        ASSERT_TRUE(x >= 0 && x < tip.width && y >= 0 && y < tip.height);
        ASSERT_EQ(p.cover, tip.at(x, y)) << x << "," << y;
        ++seen;
    }
    // The doubled point may be painted more than once, so a whole multiple of the tip's pixel
    // count is accepted; a remainder would mean that part of a plop is missing.
    EXPECT_EQ(seen % size_t(tip.width * tip.height), 0u) << seen << " of " << tip.width << " x " << tip.height;
    EXPECT_GT(seen, 0u);
    (void)hot;
}

TEST_F(Brush, BoxesGrowByTheTipAndTheScatter)
{
    auto brush = ellipse(9, 0.5f);
    brush->setSize(10, 6);
    BBOX box;
    brush->viewAffectedBBox(LONG_POINT(100, 50), box);
    // The box is given as top, left, right, bottom, with inclusive edges. A width of 10 around x =
    // 100 covers 95 to 104, and a height of 6 around y = 50 covers 47 to 52.
    EXPECT_EQ(box, BBOX(47, 95, 104, 52));
    brush->setScatter(50);
    brush->viewAffectedBBox(LONG_POINT(100, 50), box);
    // Scatter widens each side by half the smaller tip side plus one pixel: 6 / 2 + 1 = 4, so the
    // top moves from 47 to 43 and the right edge from 104 to 108.
    EXPECT_EQ(box, BBOX(43, 91, 108, 56));
    // A one-pixel tip adds only the scatter margin.
    brush->setSize(1, 1);
    brush->viewAffectedBBox(LONG_POINT(100, 50), box);
    // Half of one pixel rounds down to 0, which leaves only the extra pixel on each side.
    EXPECT_EQ(box, BBOX(49, 99, 101, 51));
}

TEST_F(Brush, CopiesCarryTheSettingsAndTheTipShape)
{
    auto brush = ellipse(13, 0.8f, 0.5f, 30);
    brush->setFrequencyPercent(40);
    brush->setFade(10);
    tipOf(brush.get());
    GEOM_INTERP *copy = nullptr;
    Boolean is_new = FALSE;
    brush->duplicate(&copy, nullptr, &is_new);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The duplicate belongs to the caller, so it is put under a smart pointer before further
    // checks can leave the test.
    std::unique_ptr<GEOM_INTERP> own(copy);
    ASSERT_NE(dynamic_cast<ELLIPSE_BRUSH *>(copy), nullptr);
    EXPECT_TRUE(is_new);
    EXPECT_TRUE(brush->isEquivalent(copy));
    EXPECT_TRUE(copy->isEquivalent(brush.get()));
    // One degree of difference is enough: equivalence has to take in the elliptical tip shape, not
    // only the settings shared with plain brushes.
    static_cast<ELLIPSE_BRUSH *>(copy)->setAngle(31);
    EXPECT_FALSE(brush->isEquivalent(copy));
    // A copy onto a brush that keeps no tips of its own keeps its store.
    auto other = ellipse(4, 0.0f);
    // Gives the target a store before the copy; without one, the comparison below could hold
    // merely because both pointers are null.
    tipOf(other.get());
    PIX_STORE *kept = other->viewAlphaStore();
    brush->copyTo(other.get());
    EXPECT_EQ(other->viewAlphaStore(), kept);
    // A plain brush is no elliptical brush's copy target.
    BRUSH plain(BRUSH::newArgs());
    brush->copyTo(&plain);
    // The source has 40 percent, so 0 here shows that the refused copy left the plain brush's
    // frequency alone.
    EXPECT_EQ(plain.viewFrequencyPercent(), 0);
}

TEST_F(Brush, StoredBrushesReadBackOrAreRefused)
{
    // Values are raw 32-bit patterns written over a stored field: 0x7FC00000 is a float NaN,
    // 0xBF800000 is -1.0 and 0x7F800000 is infinity. The density case claims a dimension of 3
    // while the stored array is 2 x 2. An oversized fade is the one change that is corrected on
    // reading, not refused.
    const struct {
        const char *name;
        size_t offset; // buffer offset changed (0: none)
        uint32_t value;
        bool refused;
    } cases[] = {
        {"as written", 0, 0, false},
        {"negative width", 16, uint32_t(-5), true},
        {"base size not a number", 84, 0x7FC00000u, true},
        {"negative softness", 40, 0xBF800000u, true},
        {"density dimensions other than its array's", 32, 3, true},
        {"roundness infinite", 88, 0x7F800000u, true},
        {"fade beyond 100 is read as 100", 48, 5000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused case leaves its error pending, and that must not carry over into the next one.
        resetErrorState();
        MEM_PERS_FILE file;
        ELLIPSE_BRUSH *brush = new ELLIPSE_BRUSH(ELLIPSE_BRUSH::newArgs());
        brush->setNominalSize(13, 13);
        brush->setSoftness(0.2f);
        brush->setAngle(-45);
        brush->setRoundness(0.333f);
        float density[4] = {1, 2, 3, 4};
        brush->setDensity(2, 2, density);
        file.storeObject(brush);
        const int32_t id = brush->viewObjectId();
        // Drops the live object so that viewObject has to rebuild it from the stored bytes; the id
        // is taken beforehand, and brush is not used after this.
        file.unloadObjects();
        if (c.offset != 0) {
            // The table's offsets run 4 ahead of the entity's data, so offset 16 changes the data
            // from byte 12 on.
            putU32(file.entities[id].data.data(), c.offset - 4, c.value);
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ELLIPSE_BRUSH *back = dynamic_cast<ELLIPSE_BRUSH *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewBaseSize(), 13.0f);
        EXPECT_EQ(back->viewTipAngle(), -45.0f);
        EXPECT_LE(back->viewFade(), 100);
        EXPECT_FALSE(back->hasPersistentAlphas()) << "read brushes keep further tips in scratch stores";
    }
}

// A plain or air brush is round and unturned: turning or resizing one
// never writes past its 88-byte record.
TEST_F(Brush, PlainBrushesHaveNoTipShapeToWrite)
{
    BRUSH plain(BRUSH::newArgs());
    plain.setSize(10, 10);
    plain._setNominalSize(10, 10);
    plain.rotate(1.0f);
    plain.resizeBy(2, 1);
    EXPECT_EQ(plain.viewTipRoundness(), 1.0f);
    EXPECT_EQ(plain.viewTipAngle(), 0.0f);
    EXPECT_EQ(plain.viewBodyBytes(), BRUSH_BODY_BYTES);
    // Unlike an air brush, a plain brush reports an error when asked to compute a tip.
    plain.computeAlphas();
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    // An elliptical brush turns by the angle, kept within half a turn.
    auto brush = ellipse(9, 0.5f, 1.0f, 170);
    // rotate takes radians, while setAngle and viewTipAngle use degrees. 170 + 20 = 190 passes the
    // half turn and comes back as 190 - 360 = -170.
    brush->rotate(float(20 * 0.017453292519943295));
    EXPECT_NEAR(brush->viewTipAngle(), -170.0f, 1e-3);
}

TEST_F(Brush, StrokeOpacitiesComeWithTheirPoints)
{
    auto line = stroke({{0, 0}, {50, 0}, {100, 0}});
    // One opacity for each of the stroke's three points, in the same order: 10 at x = 0, 20 at x =
    // 50 and 30 at x = 100.
    OPACITY_ARRAY *values = new OPACITY_ARRAY(3, OPACITY_ARRAY::newArgs());
    values->setValue(10, 0);
    values->setValue(20, 1);
    values->setValue(30, 2);
    line->setOpacityArray(values);
    EXPECT_TRUE(line->_freehandFlag107());
    line->setFrequency(10);
    line->setDisplayBBox(BBOX(-10, -10, 200, 200));
    // loadPointPath works between initForDisplay and endDisplay, with the frequency and the
    // display box set beforehand.
    line->initForDisplay();
    POINT_ARRAY points(64, POINT_ARRAY::newArgs());
    OPACITY_ARRAY opacities(64, OPACITY_ARRAY::newArgs());
    Boolean complete = FALSE;
    line->loadPointPath(&points, &opacities, &complete);
    line->endDisplay();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // More points than the three given show that the path was filled in between them, so the
    // opacities checked below include ones for added points.
    ASSERT_GT(points.viewUsedCount(), 3);
    ASSERT_EQ(opacities.viewUsedCount(), points.viewUsedCount());
    for (int32_t i = 0; i < points.viewUsedCount(); ++i) {
        const int32_t x = points.viewPoint(i).x;
        int16_t v = 0;
        opacities.viewValue(v, i);
        // An added point takes the opacity of the nearest given point, without blending: x = 30 is
        // nearer to 50 than to 0 and gets 20. The midpoints 25 and 75 are equally near to two
        // points and are left unchecked.
        const int16_t nearest = x < 25 ? 10 : x <= 75 ? 20 : 30;
        if (x != 25 && x != 75) {
            EXPECT_EQ(v, nearest) << x;
        }
    }
}

} // namespace
