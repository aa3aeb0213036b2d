// The contrast map: its tables worked by hand (defaults, flat and split
// outputs, both knees, channel offsets held to 0 to 255), the validated
// copies, random pictures against a plain per-pixel reference on both
// roads and at 1, 2, 4 and 8 threads, key frames, the operation's values and
// histogram over a real picture, stored and damaged records.
#include "effects/contrast_map_op.h"

#include "editor/session.h"

#include <cmath>
#include <cstring>

#include "effects/tests/level_fixtures.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "paint/session_gi_op_host.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "platform/file_system.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace contrast_map_offsets {
namespace {

class ContrastMap : public LevelEffectTest {};

// The session's answers but for the current picture, which is the test's.
class CONTRAST_PICTURE_HOST : public SESSION_GI_OP_HOST {
public:
    explicit CONTRAST_PICTURE_HOST(PICTURE *picture) : SESSION_GI_OP_HOST(nullptr), picture(picture) {}
    PICTURE *viewCurrentPicture() override { return picture; }
    GEOM_INTERP *viewFillInterp() override { return GRAPHIST_GI_OP::globalFillInterp(); }

private:
    PICTURE *picture;
};

class ContrastMapHistogram : public PictureEffectTest {
protected:
    static REGION *boxRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        return new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()),
                          REGION::newArgs());
    }
};

CONTRAST_MAP_SET contrastSet(float a, float b, float c, float d, float e)
{
    CONTRAST_MAP_SET s;
    s.inputLow = a;
    s.inputHigh = b;
    s.midtone = c;
    s.outputLow = d;
    s.outputHigh = e;
    return s;
}

// Table `channel` (0 to 3) of a master set and one channel set.
std::vector<int32_t> contrastTable(const CONTRAST_MAP_SET &master, const CONTRAST_MAP_SET &own = CONTRAST_MAP_SET(),
                                   int32_t channel = 0)
{
    CONTRAST_MAP_SET sets[CONTRAST_MAP_SETS];
    sets[0] = master;
    sets[channel + 1] = own;
    LEVEL_TABLES tables;
    buildContrastMapTables(sets, &tables);
    return std::vector<int32_t>(tables.level[channel], tables.level[channel] + 256);
}

std::vector<int32_t> identityLevels()
{
    std::vector<int32_t> t(256);
    for (int32_t i = 0; i < 256; ++i)
        t[size_t(i)] = i;
    return t;
}

// The reference of one colour: the straight level through the table,
// re-scaled by the alpha; a colour above its alpha at the last entry.
uint8_t contrastReference(const std::vector<int32_t> &table, int32_t c, int32_t a)
{
    if (a == 0)
        return uint8_t(c);
    return uint8_t(a * table[size_t(std::min(255, c * 255 / a))] / 255);
}

} // namespace

TEST(ContrastMapTable, WorkedByHand)
{
    EXPECT_EQ(contrastTable(CONTRAST_MAP_SET()), identityLevels());
    // Output 0.5 to 0.5: everything 127.
    EXPECT_EQ(contrastTable(contrastSet(0.0f, 1.0f, 1.0f, 0.5f, 0.5f)), std::vector<int32_t>(256, 127));
    // Input 0.5 to 0.5: split at 127 onto output low and high.
    const std::vector<int32_t> split = contrastTable(contrastSet(0.5f, 0.5f, 1.0f, 0.2f, 0.8f));
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(split[size_t(i)], i < 127 ? 51 : 204) << i;
    // Midtone 1.005 is straight: the identity.
    EXPECT_EQ(contrastTable(contrastSet(0.0f, 1.0f, 1.005f, 0.0f, 1.0f)), identityLevels());
    // A stretch of 0.2 to 0.6 onto 0 to 1: level 51 + n goes to n x 2.5.
    const std::vector<int32_t> stretch = contrastTable(contrastSet(0.2f, 0.6f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(stretch[51], 0);
    EXPECT_EQ(stretch[52], 2);
    EXPECT_EQ(stretch[100], int32_t(49 * 2.5));
    EXPECT_GE(stretch[153], 254); // the single-precision slope may fall short
    EXPECT_EQ(stretch[154], 255);
    EXPECT_EQ(stretch[200], 255);
}

// Midtone 11: the knee at 1/12 of the input (level 21) on 11/12 of the way
// from the straight line to the top; midtone 0: the knee at 90 % (level
// 229) on output low.  Both bends stay monotonic and end at the ends.
TEST(ContrastMapTable, BothKnees)
{
    const std::vector<int32_t> high = contrastTable(contrastSet(0.0f, 1.0f, 11.0f, 0.0f, 1.0f));
    const double q = 1.0f / 12.0f;
    const float knee_out = float(q + (1.0 - q) * 11.0 * q);
    EXPECT_EQ(high[21], int32_t(21.0 * double(float(knee_out / q))));
    EXPECT_EQ(high[22], int32_t(1.0 * double(float((1.0 - knee_out) / (1.0 - q))) + int32_t(255.0 * knee_out)));
    EXPECT_GT(high[21], 21 * 10);
    EXPECT_EQ(high[0], 0);
    EXPECT_EQ(high[255], 254); // the second leg truncated on its way up
    const std::vector<int32_t> low = contrastTable(contrastSet(0.0f, 1.0f, 0.0f, 0.0f, 1.0f));
    for (int32_t i = 0; i <= 229; ++i)
        EXPECT_EQ(low[size_t(i)], 0) << i;
    EXPECT_GT(low[240], 0);
    EXPECT_GE(low[255], 250);
    for (const auto *t : {&high, &low})
        for (size_t i = 1; i < 256; ++i)
            EXPECT_GE((*t)[i], (*t)[i - 1]) << i;
}

// A channel set applies as an offset: the identity leaves the master; a
// raise is held at 255, a drop at 0; only its own channel changes.
TEST(ContrastMapTable, ChannelOffsets)
{
    const CONTRAST_MAP_SET master = contrastSet(0.2f, 0.8f, 1.0f, 0.0f, 1.0f);
    const std::vector<int32_t> plain = contrastTable(master);
    EXPECT_EQ(contrastTable(master, CONTRAST_MAP_SET(), 2), plain);
    const std::vector<int32_t> raised = contrastTable(master, contrastSet(0.0f, 0.5f, 1.0f, 0.0f, 1.0f), 1);
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t own = i <= 127 ? int32_t(i * double(float(1.0 / 0.5))) : 255;
        EXPECT_EQ(raised[size_t(i)], std::clamp(plain[size_t(i)] + own - i, 0, 255)) << i;
    }
    EXPECT_EQ(raised[200], 255);
    // A flat 0 subtracts the level: held at 0 where the master is lower.
    const std::vector<int32_t> dropped = contrastTable(master, contrastSet(0.0f, 1.0f, 1.0f, 0.0f, 0.0f), 3);
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(dropped[size_t(i)], std::max(plain[size_t(i)] - i, 0)) << i;
    EXPECT_EQ(dropped[40], 0);
    EXPECT_EQ(dropped[200], 48);
}

TEST_F(ContrastMap, DefaultsAndValidatedCopies)
{
    CONTRAST_MAP_EFFECT effect(CONTRAST_MAP_EFFECT::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(effect.viewBodyBytes(), 4232);
    const unsigned char *b = effect.viewBody();
    EXPECT_EQ(getInt32(b, CONTRAST_CHANNEL), 0);
    const float defaults[5] = {0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    for (int32_t s = 0; s < 5; ++s)
        for (int32_t v = 0; v < 5; ++v)
            EXPECT_EQ(getFloat(b, size_t(16 + 20 * s + 4 * v)), defaults[v]) << s << "," << v;

    // Input low 1.5 in set 2 (and a midtone of 12 in set 4) keep those sets;
    // the others, the channel and the histogram are taken.
    CONTRAST_MAP_PARAMS p;
    p.channel = 3;
    for (int32_t s = 0; s < 5; ++s)
        p.sets[s] = contrastSet(0.1f, 0.9f, 2.0f + float(s), 0.2f, 0.7f);
    p.sets[2].inputLow = 1.5f;
    p.sets[4].midtone = 12.0f;
    p.histogram.viewTable(1).addCount(9, 5);
    effect.setParams(p);
    CONTRAST_MAP_PARAMS back;
    effect.viewParams(&back);
    EXPECT_EQ(back.channel, 3);
    EXPECT_TRUE(back.histogram == p.histogram);
    EXPECT_EQ(getInt32(b, CONTRAST_HISTOGRAM + 8 + 1028 + 36), 5);
    for (int32_t s : {0, 1, 3})
        EXPECT_TRUE(back.sets[s] == p.sets[s]) << s;
    EXPECT_TRUE(back.sets[2] == CONTRAST_MAP_SET());
    EXPECT_TRUE(back.sets[4] == CONTRAST_MAP_SET());

    effect.setToDefault();
    effect.viewParams(&back);
    EXPECT_EQ(back.channel, 0);
    EXPECT_TRUE(back.sets[1] == CONTRAST_MAP_SET());
    EXPECT_TRUE(back.histogram == p.histogram);
}

TEST_F(ContrastMap, RandomPicturesOnBothRoadsAndThreadCounts)
{
    CONTRAST_MAP_PARAMS p;
    p.sets[0] = contrastSet(0.1f, 0.9f, 3.0f, 0.05f, 0.95f);
    p.sets[1] = contrastSet(0.0f, 0.7f, 1.0f, 0.0f, 1.0f);
    p.sets[2] = contrastSet(0.3f, 1.0f, 0.4f, 0.1f, 0.9f);
    p.sets[4] = contrastSet(0.5f, 0.5f, 1.0f, 0.0f, 1.0f);
    std::vector<int32_t> tables[4];
    for (int32_t k = 0; k < 4; ++k)
        tables[k] = contrastTable(p.sets[0], p.sets[k + 1], k);
    expectRoadsMatchReference<CONTRAST_MAP_EFFECT>(
        [&](CONTRAST_MAP_EFFECT *effect) { effect->setParams(p); },
        [&](int32_t k, int32_t c, int32_t a) { return contrastReference(tables[k], c, a); }, "LW_CONTRAST_MAP_SEED",
        1249);
}

TEST_F(ContrastMap, CopyCompareDuplicate)
{
    CONTRAST_MAP_EFFECT a(CONTRAST_MAP_EFFECT::newArgs());
    CONTRAST_MAP_PARAMS p;
    p.channel = 2;
    p.sets[2] = contrastSet(0.2f, 0.6f, 4.0f, 0.1f, 0.8f);
    p.histogram.viewTable(3).addCount(200, 7);
    a.setParams(p);
    a.setPointWeight(2.0f);
    EFFECT *copy = nullptr;
    a.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->viewType(), CONTRAST_MAP_EFFECT_TYPE);
    EXPECT_TRUE(a.isEquivalent(copy));
    EXPECT_EQ(std::memcmp(a.viewBody() + 4, copy->viewBody() + 4, 4228), 0);
    delete copy;
    // Every settings byte and a histogram count count.
    for (int32_t offset : {4, 12, 16, 55, 60, 115}) {
        CONTRAST_MAP_EFFECT b(CONTRAST_MAP_EFFECT::newArgs());
        a._copyTo(&b);
        b.viewBody()[offset] ^= 1;
        EXPECT_FALSE(a.isEquivalent(&b)) << "byte " << offset;
    }
    CONTRAST_MAP_EFFECT c(CONTRAST_MAP_EFFECT::newArgs());
    a._copyTo(&c);
    CONTRAST_MAP_PARAMS q;
    c.viewParams(&q);
    q.histogram.viewTable(0).addCount(0, 1);
    c.setParams(q);
    EXPECT_FALSE(a.isEquivalent(&c));
    EXPECT_FALSE(a.isEquivalent(nullptr));
}

// Key frames: only the first key's channel set blends; channel and
// histogram come from the first key; the other sets stay this effect's.
TEST_F(ContrastMap, InterpolatesTheChannelSet)
{
    TY_PATH from_path(temp.path("cfrom.pof").c_str()), to_path(temp.path("cto.pof").c_str());
    NUMBERED_PERS_FILE from(&from_path), to(&to_path);
    from.create(0);
    to.create(0);
    auto *a = new CONTRAST_MAP_EFFECT(CONTRAST_MAP_EFFECT::newArgs());
    auto *b = new CONTRAST_MAP_EFFECT(CONTRAST_MAP_EFFECT::newArgs());
    CONTRAST_MAP_PARAMS pa, pb;
    pa.channel = 1;
    pa.sets[0] = contrastSet(0.3f, 0.7f, 1.0f, 0.0f, 1.0f);
    pa.histogram.viewTable(0).addCount(3, 4);
    pb.channel = 4;
    for (auto &s : pb.sets)
        s = contrastSet(0.4f, 0.8f, 5.0f, 0.2f, 0.6f);
    a->setParams(pa);
    b->setParams(pb);
    from.addObject(a);
    to.addObject(b);
    from.commit();
    to.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(a->interpolate(&from, &to, 0.25f));
    CONTRAST_MAP_PARAMS r;
    a->viewParams(&r);
    EXPECT_EQ(r.channel, 1);
    EXPECT_TRUE(r.histogram == pa.histogram);
    EXPECT_FLOAT_EQ(r.sets[1].inputLow, 0.1f);
    EXPECT_FLOAT_EQ(r.sets[1].inputHigh, 0.95f);
    EXPECT_FLOAT_EQ(r.sets[1].midtone, 2.0f);
    EXPECT_FLOAT_EQ(r.sets[1].outputLow, 0.05f);
    EXPECT_FLOAT_EQ(r.sets[1].outputHigh, 0.9f);
    EXPECT_TRUE(r.sets[0] == pa.sets[0]);
    EXPECT_TRUE(r.sets[4] == CONTRAST_MAP_SET());
    EXPECT_FALSE(a->interpolate(&from, nullptr, 0.5f));
    EXPECT_FALSE(errorPending());
    from.release(FALSE);
    to.release(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    deleteFile(temp.path("cfrom.pof").c_str());
    deleteFile(temp.path("cto.pof").c_str());
}

TEST_F(ContrastMap, OperationValues)
{
    CONTRAST_MAP_OP op;
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(op.viewType(), 124);
    EXPECT_EQ(op.viewKind(), 29);
    EXPECT_EQ(op.viewBodyBytes(), 204);
    EXPECT_EQ(op.viewAllRefCount(), 5);
    ASSERT_NE(op.viewOwnEffect(), nullptr);
    EXPECT_EQ(op.viewOwnEffect()->viewType(), 125);
    CONTRAST_MAP_PARAMS p;
    p.sets[3] = contrastSet(0.25f, 0.75f, 0.5f, 0.0f, 0.5f);
    op.setParams(p);
    GEOM_INTERP *interp = reinterpret_cast<GEOM_INTERP *>(1);
    CONTRAST_MAP_PARAMS back;
    op.viewParams(&interp, &back);
    EXPECT_EQ(interp, nullptr);
    EXPECT_TRUE(back.sets[3] == p.sets[3]);
    HISTOGRAM h = nullptr;
    op.view(&h, FALSE);
    EXPECT_NE(h, nullptr);
    CONTRAST_MAP_OP other;
    EXPECT_FALSE(op.isEquivalent(&other));
    op.copyTo(&other);
    EXPECT_TRUE(op.isEquivalent(&other));
}

TEST_F(ContrastMap, StoredRecords)
{
    {
        MEM_PERS_FILE file;
        auto *op = new CONTRAST_MAP_OP();
        CONTRAST_MAP_PARAMS p;
        p.channel = 4;
        p.sets[4] = contrastSet(0.2f, 0.8f, 7.0f, 0.1f, 0.9f);
        p.histogram.viewTable(2).addCount(17, 3);
        op->setParams(p);
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        const auto &fx = file.entities[file.entities[id].refs[4]];
        EXPECT_EQ(fx.classNumber, CONTRAST_MAP_EFFECT_TYPE);
        ASSERT_EQ(fx.data.size(), 4228u);
        EXPECT_EQ(getInt32(fx.data.data(), CONTRAST_CHANNEL - 4), 4);
        EXPECT_EQ(getFloat(fx.data.data(), 96 + 8 - 4), 7.0f);
        EXPECT_EQ(getInt32(fx.data.data(), CONTRAST_HISTOGRAM + 8 + 2 * 1028 + 68 - 4), 3);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<CONTRAST_MAP_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        CONTRAST_MAP_PARAMS r;
        GEOM_INTERP *interp = nullptr;
        back->viewParams(&interp, &r);
        EXPECT_EQ(r.channel, 4);
        EXPECT_TRUE(r.sets[4] == p.sets[4]);
        EXPECT_TRUE(r.histogram == p.histogram);
        file.unloadObjects();
    }
    const struct {
        const char *name;
        int32_t offset; // stored data offset (body offset - 4)
        uint32_t value;
    } damaged[] = {
        {"weight not a number", 0, 0x7FC00000u},
        {"channel 5", CONTRAST_CHANNEL - 4, 5u},
        {"channel negative", CONTRAST_CHANNEL - 4, 0xFFFFFFFFu},
        {"midtone not a number", 16 + 8 - 4, 0x7FC00000u},
        {"output high infinite", 96 + 16 - 4, 0x7F800000u},
        {"negative count", CONTRAST_HISTOGRAM + 8 + 40 - 4, 0xFFFFFFFFu},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new CONTRAST_MAP_OP();
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        putU32(file.entities[file.entities[id].refs[4]].data.data(), size_t(c.offset), c.value);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
        resetErrorState();
        file.unloadObjects();
    }
}

// The whole picture without a selection, the one region of a selection,
// and -37201 with two regions (the histogram and the pointer untouched).
TEST_F(ContrastMapHistogram, CountsThePictureOrItsOneRegion)
{
    TY_PATH path(temp.path("contrast.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    CONTRAST_PICTURE_HOST host(picture);
    host.install();

    CONTRAST_MAP_OP op;
    HISTOGRAM h = nullptr;
    op.view(&h, TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(h, nullptr);
    for (int32_t t = 0; t < 3; ++t)
        EXPECT_EQ(h->viewTable(t).viewCount(102), 64 * 48) << t;
    EXPECT_EQ(getInt32(op.viewOwnEffect()->viewBody(), CONTRAST_HISTOGRAM + 8 + 4 * 102), 64 * 48);

    picture->addRegion(boxRegion(0, 0, 20, 10), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    op.view(&h, TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(h->viewTable(1).viewCount(102), 20 * 10);

    picture->addRegion(boxRegion(10, 6, 30, 16), FALSE);
    HISTOGRAM untouched = nullptr;
    op.view(&untouched, TRUE);
    EXPECT_EQ(errorCode[errorLevel], ERR_CONTRAST_MAP_TWO_REGIONS);
    EXPECT_STREQ(errorMessage[errorLevel], "Two regions in region layer.");
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(h->viewTable(1).viewCount(102), 20 * 10);
    resetErrorState();

    host.uninstall();
    picture->close(FALSE);
    resetErrorState();
    delete picture;
}

// Black boxes (inclusive, as BBOX top, left, right, bottom) on a white
// 64 x 48 picture: a band of half the columns, a frame along the border,
// and a square clear of the border and of the region below.
struct BLACK_BOXES {
    const char *name;
    std::vector<BBOX> boxes;
    bool blackAt(int32_t x, int32_t y) const
    {
        for (const BBOX &b : boxes)
            if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
                return true;
        return false;
    }
};

// The histogram counts every pixel under the shape, the picture's or its
// one region's, filled, whatever interpreter the operation holds: the
// dialog's prototype holds the current brush, which must not narrow the
// count to a band along the shape's outline.
TEST_F(ContrastMapHistogram, CountsEveryPixelUnderTheShapeWhateverTheOperationsInterpreter)
{
    const BLACK_BOXES pictures[] = {
        {"band", {BBOX(0, 16, 47, 47)}},
        {"frame", {BBOX(0, 0, 63, 2), BBOX(45, 0, 63, 47), BBOX(0, 0, 2, 47), BBOX(0, 61, 63, 47)}},
        {"square", {BBOX(20, 28, 35, 27)}},
    };
    // The region: x 1 to 55, y 1 to 39, over a corner of the frame.
    const struct {
        const char *name;
        bool region;
        int32_t left, top, right, bottom;
    } shapes[] = {{"whole picture", false, 0, 0, 64, 48}, {"one region", true, 1, 1, 56, 40}};
    const struct {
        const char *name;
        bool brush;
    } interpreters[] = {{"no interpreter", false}, {"a brush", true}};
    int n = 0;
    for (const auto &p : pictures)
        for (const auto &s : shapes)
            for (const auto &i : interpreters) {
                SCOPED_TRACE(std::string(p.name) + ", " + s.name + ", " + i.name);
                TY_PATH path(temp.path("histogram" + std::to_string(n++) + ".tsy").c_str());
                auto *picture = new PICTURE(&path);
                RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
                white.setRGB(1.0f, 1.0f, 1.0f);
                picture->create(64, 48, OTYPE_RGBA, 72.0f, &white);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                // Painted where the histogram reads: the picture as it stands.
                PIX_STORE *store = nullptr;
                picture->viewCurrPixStore(&store);
                ASSERT_NE(store, nullptr);
                RGB_COLOR black(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
                black.setRGB(0.0f, 0.0f, 0.0f);
                for (const BBOX &box : p.boxes)
                    store->fillWithColor(box, &black, 1.0f);
                if (s.region)
                    picture->addRegion(boxRegion(s.left, s.top, s.right, s.bottom), FALSE);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                CONTRAST_PICTURE_HOST host(picture);
                host.install();

                CONTRAST_MAP_OP op;
                if (i.brush) {
                    ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
                    brush.setNominalSize(9, 9);
                    brush.setSoftness(0.0f);
                    op.setParts(nullptr, &brush);
                    ASSERT_NE(op.viewInterp(), nullptr);
                }
                HISTOGRAM h = nullptr;
                op.view(&h, TRUE);
                ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
                ASSERT_NE(h, nullptr);
                int32_t blacks = 0, whites = 0;
                for (int32_t y = s.top; y < s.bottom; ++y)
                    for (int32_t x = s.left; x < s.right; ++x)
                        ++(p.blackAt(x, y) ? blacks : whites);
                ASSERT_GT(blacks, 0);
                for (int32_t t = 0; t < 3; ++t) {
                    EXPECT_EQ(h->viewTable(t).viewCount(0), blacks) << t;
                    EXPECT_EQ(h->viewTable(t).viewCount(255), whites) << t;
                }

                host.uninstall();
                picture->close(FALSE);
                resetErrorState();
                delete picture;
            }
}

}  // namespace contrast_map_offsets
