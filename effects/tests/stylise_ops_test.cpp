// The operations of the stylising effects: their values and setters, copies
// that keep the class, rescaling, key frames, prototype rows, records read
// back byte for byte, older records widened and damaged ones refused.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/stylise_crystallise.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_photo_grain.h"
#include "effects/stylise_pointillise.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "geometry/float_point.h"
#include "pixels/color.h"

namespace {

// Drives the operations at two levels. The record tests store an operation in a MEM_PERS_FILE,
// inspect or edit the raw entity of its effect, and load it again; the other tests work on live
// operations and effects through setters, copies, rescaling and interpolation. STYLISE_OPS feeds
// the round trip and is also indexed by position for the damaged records, so the order of its rows
// matters. The edits follow the record's layout: an operation's refs[4] leads to its effect, and
// the effect's data begins after the first four bytes of its body.
class StyliseOps : public PointEffectTest {};

// One of each operation, made new.
struct STYLISE_OP_CASE {
    const char *name;
    // A lambda without captures converts to this plain function pointer; each call gives a new
    // operation, so a test can alter its record without touching another case.
    BRED_OP *(*make)();
    // type and effectType are the class numbers of the operation and of the effect it holds; the
    // effect's number must also appear as classNumber in its stored entity.
    int32_t type, kind, effectType;
    std::vector<unsigned char> data;  // the new effect's record after its first word
};

// The data bytes are 32-bit words, low byte first. Crystallise holds size 10 and randomness 5;
// diffuse holds window 3, mode 0 and block 1. In pointillise the bytes 0, 0, 0x20, 0x41 are the
// float 0x41200000, a variance of 10. A new row belongs at the end, because
// DamagedRecordsAreRefused picks its operations as rows 0, 1 and 4.
const STYLISE_OP_CASE STYLISE_OPS[] = {
    {"crystallise", [] { return static_cast<BRED_OP *>(new CRYSTALIZE_OP()); }, 177, 46, 176,
     {10, 0, 0, 0, 5, 0, 0, 0}},
    {"diffuse", [] { return static_cast<BRED_OP *>(new DIFFUSE_OP()); }, 174, 45, 173,
     {3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    {"mosaic", [] { return static_cast<BRED_OP *>(new MOSAIC_OP()); }, 98, 15, 97, {3, 0, 0, 0}},
    {"photo grain", [] { return static_cast<BRED_OP *>(new PHOTOGRAIN_OP()); }, 168, 44, 172,
     {3, 0, 0, 0, 8, 0, 0, 0}},
    {"pointillise", [] { return static_cast<BRED_OP *>(new POINTILLIZE_OP()); }, 178, 47, 179,
     {3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0x20, 0x41, 0, 0, 0, 0}},
};

} // namespace

// Types, kinds, records and the new effects' settings, stored and read
// back byte for byte; the pointillise background is a red RGB colour in
// its own record.
TEST_F(StyliseOps, NewOperationsStoredAndReadBack)
{
    // One file serves the whole loop, so entities of earlier cases stay in it and each case must
    // go by the id it got back.
    MEM_PERS_FILE file;
    for (const auto &c : STYLISE_OPS) {
        SCOPED_TRACE(c.name);
        BRED_OP *op = c.make();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op->viewType(), c.type);
        EXPECT_EQ(op->viewKind(), c.kind);
        EXPECT_EQ(op->viewBodyBytes(), 204);
        // With five references in total, index 4 below is the last one, and that is where the
        // effect hangs.
        EXPECT_EQ(op->viewAllRefCount(), 5);
        auto *effect_op = dynamic_cast<EFFECT_OP *>(op);
        ASSERT_NE(effect_op->viewEffect(), nullptr);
        EXPECT_EQ(effect_op->viewEffect()->viewType(), c.effectType);
        const int32_t id = storedAndUnloaded(file, op);
        const auto &stored = file.entities[file.entities[id].refs[4]];
        EXPECT_EQ(stored.classNumber, c.effectType);
        // Comparing the raw bytes pins the order and width of the fields, which a round trip alone
        // would not notice if reading and writing changed together.
        EXPECT_EQ(stored.data, c.data);
        if (c.effectType == POINTILLIZE_EFFECT_TYPE) {
            // The colour is no part of the 16 data bytes: it is an entity of its own, reached
            // through the effect's single reference.
            ASSERT_EQ(stored.refs.size(), 1u);
            EXPECT_EQ(file.entities[stored.refs[0]].classNumber, RGB_COLOR_TYPE);
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<EFFECT_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->viewEffect(), nullptr);
        // The live body still has its first word, which the expected data leaves out, so the
        // comparison starts four bytes in.
        EXPECT_EQ(std::vector<unsigned char>(back->viewEffect()->viewBody() + 4,
                                             back->viewEffect()->viewBody() + 4 + c.data.size()),
                  c.data);
        // The cast succeeds for the pointillise case alone; the other cases skip these checks.
        if (auto *points = dynamic_cast<POINTILLIZE_OP *>(loaded)) {
            int32_t size = 0, density = 0;
            float variance = 0.0f;
            COLOR *color = nullptr;
            // Starts as the opposite of the expected value, so the check below fails if
            // viewAttributes does not write it.
            Boolean overlap = TRUE;
            GEOM_INTERP *interp = nullptr;
            points->viewAttributes(&size, &density, &variance, &color, &overlap, &interp);
            ASSERT_NE(color, nullptr);
            float r = 0.0f, g = 0.0f, b = 0.0f;
            color->viewRGB(&r, &g, &b);
            EXPECT_EQ(r, 1.0f);
            EXPECT_EQ(g + b, 0.0f);
            EXPECT_EQ(variance, 10.0f);
            EXPECT_FALSE(overlap);
        }
        // Unloads this case's objects before the next operation is stored in the same file.
        file.unloadObjects();
    }
}

// Records that no setter makes are refused with -4304 and no object: a
// crystal size beyond 64, a diffuse window or block beyond 1023, a
// pointillise variance that is not a number or a background of another
// kind.
TEST_F(StyliseOps, DamagedRecordsAreRefused)
{
    // Each case makes one change to an otherwise good record: op is a row of STYLISE_OPS, offset a
    // byte position in the effect's data, value the word written there. SIZE_MAX is no real offset
    // and marks the case that swaps a reference instead. 0x7FC00000 read as a float is a NaN,
    // which a plain range comparison would not catch, since comparisons with NaN are false.
    const struct {
        const char *name;
        size_t op;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"crystal size 65", 0, 0, 65},
        {"diffuse window 5000", 1, 0, 5000},
        {"diffuse block 2000", 1, 8, 2000},
        {"variance not a number", 4, 8, 0x7FC00000u},
        {"background of another kind", 4, SIZE_MAX, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        // Stored just to have a well-formed entity that is not a colour: its effect becomes the
        // background in the last case.
        const int32_t other = storedAndUnloaded(file, new MOSAIC_OP());
        const int32_t id = storedAndUnloaded(file, STYLISE_OPS[c.op].make());
        auto &effect = file.entities[file.entities[id].refs[4]];
        // The reference still leads to an existing entity, so the load has to look at the class of
        // what it finds and not merely whether something is there.
        if (c.offset == SIZE_MAX)
            effect.refs[0] = file.entities[other].refs[4];
        else
            putU32(effect.data.data(), c.offset, c.value);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
        // Cleared before unloading, so that the unload does not run with the expected error
        // pending, and again afterwards, so that nothing carries over into the next case.
        resetErrorState();
        file.unloadObjects();
        resetErrorState();
    }
}

// Older, shorter records read with zeros: crystallise randomness 0, photo
// grain levels 0 (used as 1), a pointillise effect without its colour
// (which then paints no background); a diffuse block of 0 reads as 1.
TEST_F(StyliseOps, OlderRecordsAreWidened)
{
    {
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, new CRYSTALIZE_OP());
        // The declared body of 8 bytes is the first word plus the 4 data bytes kept below; layout,
        // data length and size have to agree for the record to pass as an older one and not a
        // damaged one.
        useLayout(file, {{CRYSTALIZE_EFFECT_TYPE, 8, 0}});
        auto &effect = file.entities[file.entities[id].refs[4]];
        effect.data.resize(4);
        effect.size = 4;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GEOM_INTERP *interp = nullptr;
        // Randomness starts at -1 so that the 0 expected below must come from the widened record;
        // a new effect would show 5.
        int32_t size = 0, randomness = -1;
        dynamic_cast<CRYSTALIZE_OP *>(loaded)->viewAttributes(&interp, &size, &randomness);
        EXPECT_EQ(size, 10);
        EXPECT_EQ(randomness, 0);
        file.unloadObjects();
    }
    {
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, new POINTILLIZE_OP());
        // 12 bytes are the first word, the point size and the density. The variance, the overlap
        // flag and the colour reference are gone, hence the cleared refs.
        useLayout(file, {{POINTILLIZE_EFFECT_TYPE, 12, 0}});
        auto &effect = file.entities[file.entities[id].refs[4]];
        effect.data.resize(8);
        effect.size = 8;
        effect.refs.clear();
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *points = dynamic_cast<POINTILLIZE_OP *>(loaded);
        POINTILLIZE_EFFECT *read = points->viewOwnEffect();
        EXPECT_EQ(read->viewColorVariance(), 0.0f);
        // A pointer that is not null and is never followed, so the null below proves that the call
        // wrote its result.
        COLOR *color = reinterpret_cast<COLOR *>(1);
        read->viewBackgroundColor(&color);
        EXPECT_EQ(color, nullptr);
        // A colour given later is copied in.
        RGB_COLOR blue(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        blue.setRGB(0.0f, 0.0f, 1.0f);
        points->setBackgroundColor(&blue);
        read->viewBackgroundColor(&color);
        ASSERT_NE(color, nullptr);
        // The effect must hold a copy: blue is a local object, and a kept pointer to it would
        // dangle once this block ends.
        EXPECT_NE(color, &blue);
        EXPECT_TRUE(color->isEquivalent(&blue));
        // Runs the widened effect, now with a background, over a small opaque picture; the test
        // asks that it finish without an error and does not look at the pixels.
        MEMORY_TEST_STORE *store = paintedStore(8, 8, OTYPE_RGBA, 16, 16,
                                                [](int32_t, int32_t) { return BYTES{255, 9, 9, 9}; });
        store->effect(BBOX(0, 0, 7, 7), read, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        file.unloadObjects();
    }
    {
        MEM_PERS_FILE file;
        auto *op = new DIFFUSE_OP();
        op->setWindowSize(9);
        const int32_t id = storedAndUnloaded(file, op);
        // Offset 8 is the block size, after window and mode. The record keeps its length, so no
        // older layout is declared here.
        putU32(file.entities[file.entities[id].refs[4]].data.data(), 8, 0);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(dynamic_cast<DIFFUSE_OP *>(loaded)->viewOwnEffect()->viewBlockSize(), 1);
        file.unloadObjects();
    }
}

// The setters: a crystal size is held to 64 (and not raised); a new block
// keeps the diffuse distance, 9 / 3 becoming 6 / 2; each value reaches the
// effect.
TEST_F(StyliseOps, Setters)
{
    // The setter limits the size from above and nothing else: 1 and -5 are stored as given, and
    // the raise to at least 3 happens when the effect starts on a store.
    CRYSTALIZE_OP crystal;
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0, randomness = 0;
    const struct {
        int32_t set, stored;
    } sizes[] = {{100, 64}, {1, 1}, {64, 64}, {-5, -5}};
    for (const auto &s : sizes) {
        crystal.setCrystalSize(s.set);
        crystal.viewAttributes(&interp, &size, &randomness);
        EXPECT_EQ(size, s.stored);
    }
    // Randomness has no upper limit in the setter; 250 comes back unchanged.
    crystal.setRandomness(250);
    crystal.viewAttributes(&interp, &size, &randomness);
    EXPECT_EQ(randomness, 250);

    DIFFUSE_OP diffuse;
    const struct {
        int32_t window, block, newBlock, window2;
    } blocks[] = {{9, 3, 2, 6}, {3, 1, 4, 12}, {5, 5, 2, 2}, {15, 3, 0, 5}, {2, 3, 2, 2}};
    for (const auto &b : blocks) {
        // The block goes first because setting it recomputes the window; in the other order the
        // window under test would already have been changed.
        diffuse.setBlockSize(b.block);
        diffuse.setWindowSize(b.window);
        diffuse.setBlockSize(b.newBlock);
        int32_t mode = -9, window = 0, block = 0;
        diffuse.viewAttributes(&interp, &mode, &window, &block);
        EXPECT_EQ(window, b.window2) << b.window << "/" << b.block << " to " << b.newBlock;
        EXPECT_EQ(block, std::max(b.newBlock, 1));
        EXPECT_EQ(mode, 0);
    }
    diffuse.setMode(-1);
    EXPECT_EQ(diffuse.viewOwnEffect()->viewMode(), -1);

    MOSAIC_OP mosaic;
    mosaic.setTileSize(17);
    // The mosaic operation reports its tile size as 16 bits, though the effect's own tile size is
    // handled as 32 bits elsewhere in these tests.
    int16_t tile = 0;
    mosaic.viewAttributes(&tile);
    EXPECT_EQ(tile, 17);
    PHOTOGRAIN_OP grain;
    grain.setGrainSize(4);
    grain.setColorLevels(12);
    int32_t levels = 0;
    grain.viewAttributes(&interp, &size, &levels);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(levels, 12);
    POINTILLIZE_OP points;
    points.setPointSize(9);
    points.setDensity(250);
    points.setColorVariance(33.0f);
    points.setPointOverlap(TRUE);
    int32_t density = 0;
    float variance = 0.0f;
    COLOR *color = nullptr;
    Boolean overlap = FALSE;
    points.viewAttributes(&size, &density, &variance, &color, &overlap, &interp);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(density, 250);
    EXPECT_EQ(variance, 33.0f);
    EXPECT_TRUE(overlap);
}

// Duplicates keep the class and every setting (the pointillise colour as
// a copy of its own); equivalence needs both; copying between operations
// stays within one kind.
// How far beyond its box each operation says it reads, so that a change
// under its region redraws everything it touched: crystallise by its
// effect's margin, mosaic by a tile, photo grain by a grain, pointillise by
// nothing; a painting operation by nothing.
TEST_F(StyliseOps, RenderedBoxesGrowByWhatTheEffectsRead)
{
    CRYSTALIZE_OP crystal;
    crystal.setCrystalSize(10);
    crystal.setRandomness(50);
    MOSAIC_OP mosaic;
    mosaic.setTileSize(17);
    PHOTOGRAIN_OP grain;
    grain.setGrainSize(6);
    POINTILLIZE_OP dots;
    BRIGHTEN_OP brighten;
    // The mosaic tile of 17 and the grain of 6 are the margins themselves. Crystallise at size 10
    // and randomness 50 needs 15, more than one crystal, so a margin taken from the size alone
    // would leave stale pixels at the edge.
    const struct {
        const char *name;
        GRAPHIST_GI_OP *op;
        int16_t margin;
    } cases[] = {
        {"crystallise", &crystal, 15}, {"mosaic", &mosaic, 17}, {"photo grain", &grain, 6},
        {"pointillise", &dots, 0},     {"brighten", &brighten, 0},
    };
    for (const auto &c : cases) {
        // Starts at -1 so that an operation expected to report 0 must really write it.
        int16_t margin = -1;
        c.op->viewRenderedBBoxCode(&margin);
        EXPECT_EQ(margin, c.margin) << c.name;
    }
}

// Each effect gets at least one setting that differs from a new effect's, so a duplicate that
// merely made a fresh object of the right class would fail the byte comparison.
TEST_F(StyliseOps, DuplicatesKeepTheClass)
{
    CRYSTALIZE_EFFECT crystal(CRYSTALIZE_EFFECT::newArgs());
    crystal.setRandomness(40);
    DIFFUSE_EFFECT diffuse(DIFFUSE_EFFECT::newArgs());
    diffuse.setBlockSize(2);
    diffuse.setMode(1);
    MOSAIC_EFFECT mosaic(MOSAIC_EFFECT::newArgs());
    mosaic.setTileSize(9);
    PHOTOGRAIN_EFFECT grain(PHOTOGRAIN_EFFECT::newArgs());
    grain.setColorLevels(3);
    POINTILLIZE_EFFECT points(POINTILLIZE_EFFECT::newArgs());
    points.setColorVariance(2.5f);
    RGB_COLOR green(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    green.setRGB(0.0f, 1.0f, 0.0f);
    points.setBackgroundColor(&green);
    for (EFFECT *effect : std::initializer_list<EFFECT *>{&crystal, &diffuse, &mosaic, &grain, &points}) {
        SCOPED_TRACE(effect->viewType());
        EFFECT *copy = nullptr;
        effect->duplicate(&copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->viewType(), effect->viewType());
        EXPECT_TRUE(effect->isEquivalent(copy));
        // Compares the whole body after its first word, so a field added later is covered here
        // even if isEquivalent overlooks it.
        EXPECT_EQ(std::memcmp(copy->viewBody() + 4, effect->viewBody() + 4, size_t(effect->viewBodyBytes() - 4)), 0);
        // Checks against an effect of another class: the mosaic for the others, and the grain for
        // the mosaic, which would otherwise be compared with itself.
        EXPECT_FALSE(effect->isEquivalent(effect == &mosaic ? static_cast<EFFECT *>(&grain) : &mosaic));
        // The caller owns what duplicate hands out.
        delete copy;
    }
    COLOR *mine = nullptr;
    points.viewBackgroundColor(&mine);
    POINTILLIZE_EFFECT red(POINTILLIZE_EFFECT::newArgs());
    // Given the same variance as points, so that the background colour is the one setting left
    // that differs.
    red.setColorVariance(2.5f);
    EXPECT_FALSE(points.isEquivalent(&red)) << "another background";
    MOSAIC_EFFECT other(MOSAIC_EFFECT::newArgs());
    EXPECT_FALSE(mosaic.isEquivalent(&other));
    EXPECT_FALSE(mosaic.isEquivalent(nullptr));

    MOSAIC_OP from, into;
    from.setTileSize(11);
    from.copyTo(&into);
    EXPECT_TRUE(from.isEquivalent(&into));
    // A mosaic copied into a photo grain must leave it alone: its grain size stays at the new
    // value 3 and does not become the tile size 11.
    PHOTOGRAIN_OP grains;
    from.copyTo(&grains);
    EXPECT_EQ(grains.viewOwnEffect()->viewGrainSize(), 3);
    EXPECT_FALSE(from.isEquivalent(&grains));
}

// A rescale scales the crystal size by its x factor, truncated and held
// to 64.
TEST_F(StyliseOps, RescaleScalesTheCrystalSize)
{
    const struct {
        float x, y;
        int32_t size;
    } cases[] = {{2.0f, 2.0f, 20}, {0.55f, 3.0f, 5}, {10.0f, 1.0f, 64}, {1.0f, 0.5f, 10}};
    for (const auto &c : cases) {
        CRYSTALIZE_OP op;
        op.scale(c.x, c.y, FLOAT_POINT(0.0f, 0.0f));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op.viewOwnEffect()->viewCrystalSize(), c.size) << c.x;
    }
}

// Key frames: each whole setting is from + (to - from) x fraction,
// truncated; the diffuse window keeps its distance over the new block; the
// pointillise colour follows its own key frames.
TEST_F(StyliseOps, EffectsInterpolateBetweenKeyFrames)
{
    const auto mosaic = [](int32_t tile) {
        auto *e = new MOSAIC_EFFECT(MOSAIC_EFFECT::newArgs());
        e->setTileSize(tile);
        return e;
    };
    MOSAIC_EFFECT *m = mosaic(3);
    // m is both the first key frame and the object interpolated in place, so its setting is read
    // back from m. Here 3 + 7 x 0.5 = 6.5 becomes 6. A missing second file or a fraction that is
    // not a number is answered with false.
    inKeyFrameFiles(temp, m, mosaic(10), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(m->interpolate(&from, &to, 0.5f));
        EXPECT_EQ(m->viewTileSize(), 6);
        EXPECT_FALSE(m->interpolate(&from, nullptr, 0.5f));
        EXPECT_FALSE(m->interpolate(&from, &to, std::nanf("")));
    });

    const auto crystal = [](int32_t size, int32_t randomness) {
        auto *e = new CRYSTALIZE_EFFECT(CRYSTALIZE_EFFECT::newArgs());
        e->setCrystalSize(size);
        e->setRandomness(randomness);
        return e;
    };
    CRYSTALIZE_EFFECT *c = crystal(10, 0);
    inKeyFrameFiles(temp, c, crystal(20, -9), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(c->interpolate(&from, &to, 0.25f));
        EXPECT_EQ(c->viewCrystalSize(), 12);
        // 0 - 9 x 0.25 = -2.25 becomes -2: the cut goes towards zero, where rounding down would
        // give -3.
        EXPECT_EQ(c->viewRandomness(), -2);
    });

    const auto grain = [](int32_t size, int32_t levels) {
        auto *e = new PHOTOGRAIN_EFFECT(PHOTOGRAIN_EFFECT::newArgs());
        e->setGrainSize(size);
        e->setColorLevels(levels);
        return e;
    };
    PHOTOGRAIN_EFFECT *g = grain(1, 255);
    inKeyFrameFiles(temp, g, grain(4, 2), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(g->interpolate(&from, &to, 0.5f));
        EXPECT_EQ(g->viewGrainSize(), 2);
        // 255 - 253 x 0.5 = 128.5 becomes 128. The sum is cut, not the step: a step cut to -126
        // first would give 129.
        EXPECT_EQ(g->viewColorLevels(), 128);
    });

    const auto diffuse = [](int32_t window, int32_t block) {
        auto *e = new DIFFUSE_EFFECT(DIFFUSE_EFFECT::newArgs());
        // Block before window, as setting the block recomputes the window and would undo the one
        // asked for.
        e->setBlockSize(block);
        e->setWindowSize(window);
        return e;
    };
    DIFFUSE_EFFECT *d = diffuse(3, 1);
    inKeyFrameFiles(temp, d, diffuse(15, 3), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(d->interpolate(&from, &to, 0.5f));
        // Block 2, window 9: distance (9 / 2 - 1) >> 1 = 1.
        EXPECT_EQ(d->viewBlockSize(), 2);
        // The window becomes (2 x 1 + 1) x 2 = 6. Left at the interpolated 9, it would not be a
        // whole number of blocks of 2.
        EXPECT_EQ(d->viewWindowSize(), 6);
    });

    const auto points = [](int32_t size, float variance, float blue) {
        auto *e = new POINTILLIZE_EFFECT(POINTILLIZE_EFFECT::newArgs());
        e->setPointSize(size);
        e->setColorVariance(variance);
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color.setRGB(0.0f, 0.0f, blue);
        // The effect takes its own copy, so the local colour may end with this lambda.
        e->setBackgroundColor(&color);
        return e;
    };
    POINTILLIZE_EFFECT *p = points(2, 0.0f, 0.0f);
    inKeyFrameFiles(temp, p, points(12, 9.0f, 1.0f), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(p->interpolate(&from, &to, 0.5f));
        EXPECT_EQ(p->viewPointSize(), 7);
        // The variance is a float but still moves in whole steps: 9 x 0.5 = 4.5 is cut to 4.
        EXPECT_EQ(p->viewColorVariance(), 4.0f);
        EXPECT_EQ(p->viewDensity(), 100);
        COLOR *color = nullptr;
        p->viewBackgroundColor(&color);
        ASSERT_NE(color, nullptr);
        float r = 0.0f, gr = 0.0f, b = 0.0f;
        color->viewRGB(&r, &gr, &b);
        // The colour components are not cut to whole numbers: blue lies halfway between 0 and 1,
        // compared with a small tolerance.
        EXPECT_NEAR(b, 0.5f, 1e-6f);
    });
}

// The prototype table holds one operation of each class in its row.
TEST_F(StyliseOps, PrototypeRows)
{
    // The rows go in before constructAll, which makes the operations that viewOp returns below.
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const struct {
        int32_t row, type;
    } rows[] = {{12, 177}, {17, 174}, {30, 98}, {38, 168}, {39, 178}};
    for (const auto &r : rows) {
        BRED_OP *op = OP_PROTOTYPES::viewOp(r.row);
        ASSERT_NE(op, nullptr) << r.row;
        EXPECT_EQ(op->viewType(), r.type) << r.row;
        // The type noted in the row must agree with the operation made for it; checking just one
        // of the two would miss a row paired with the wrong class.
        EXPECT_EQ(OP_PROTOTYPES::viewRow(r.row)->type, r.type) << r.row;
    }
    // The table is reached through static calls and outlives this test, so its operations are
    // destroyed here.
    OP_PROTOTYPES::destroyAll();
}
