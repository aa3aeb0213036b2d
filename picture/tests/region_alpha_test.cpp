// A region's alpha written tile by tile into a one-byte store must equal the
// alpha of the whole region computed in one piece, with a soft edge, an
// opacity spread and a lens mask, replacing or united with the store's
// values, and must leave every pixel outside the clip box alone.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "masks/shape_filler.h"
#include "masks/tests/pix_map_fixtures.h"
#include "picture/objects/box_union.h"
#include "picture/objects/region.h"
#include "pixels/pix_vec_list.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/objects/region_attachments.h"
#include "picture/tests/picture_object_doubles.h"
#include "foundation/tests/mem_pers_file.h"

namespace {

constexpr uint8_t UNTOUCHED = 77;

// A spread whose opacity falls with the column: alpha × (255 − 4x mod 256)
// / 255.  It counts its passes.
class RAMP_SPREAD : public PERS_OBJECT, public REGION_SPREAD {
public:
    RAMP_SPREAD() : PERS_OBJECT(newPersArgs(0, 4, 4)) {}
    static uint8_t opacityAt(int32_t x) { return uint8_t(255 - (4 * x) % 256); }
    int16_t viewSpreadKind() const override { return 1; }
    void viewAffectedBBox(GEOM_COMP *, const BBOX &in, BBOX &out) override { out = in; }
    void initForLoadAlphas(int32_t) override { ++passes; }
    void applyOpacities(unsigned char *alphas, const BBOX &box) override
    {
        const int32_t w = box.right - box.left + 1;
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x) {
                unsigned char &a = alphas[size_t(y - box.top) * size_t(w) + size_t(x - box.left)];
                a = uint8_t(a * opacityAt(x) / 255);
            }
    }
    void endLoadAlphas() override { ++ends; }
    void duplicateSpread(OP_RASTER_MGR *, PERS_OBJECT **copy_ptr) override { *copy_ptr = new RAMP_SPREAD; }
    void setAnchorPair(int16_t first, int16_t) override { anchors.push_back(first); }
    void transformSpread(const REGION_TRANSFORM &transform) override { kinds.push_back(transform.kind); }
    void takeValuesOf(REGION_SPREAD *) override { ++takeOvers; }
    int takeOvers = 0;
    int passes = 0;
    int ends = 0;
    std::vector<int16_t> anchors;
    std::vector<int> kinds;
};

// A lens mask that halves the alphas inside the clip box.
class HALF_MASK : public PERS_OBJECT, public REGION_LENS_MASK {
public:
    HALF_MASK() : PERS_OBJECT(newPersArgs(0, 4, 4)) {}
    Boolean hasPasteMask() override { return TRUE; }
    Boolean hasGrayMask() override { return FALSE; }
    GEOM_COMP *viewMaskShape() override { return nullptr; }
    void initForLoadAlphas(const BBOX &, int32_t) override { ++passes; }
    void applyAlphas(unsigned char *alphas, const BBOX &box, const BBOX &clip) override
    {
        const int32_t w = box.right - box.left + 1;
        for (int32_t y = clip.top; y <= clip.bottom; ++y)
            for (int32_t x = clip.left; x <= clip.right; ++x)
                alphas[size_t(y - box.top) * size_t(w) + size_t(x - box.left)] /= 2;
    }
    void endLoadAlphas() override { ++ends; }
    void duplicateMask(OP_RASTER_MGR *, PERS_OBJECT **copy_ptr) override { *copy_ptr = new HALF_MASK; }
    void transformMask(const REGION_TRANSFORM &transform, OP_RASTER_MGR *) override { kinds.push_back(transform.kind); }
    int passes = 0;
    int ends = 0;
    std::vector<int> kinds;
};

// Fills any outline with one pixel set, as the painting layer's filler
// would fill the outline the set was drawn from.
class SET_FILLER : public SHAPE_FILLER {
public:
    GEOM_INTERP *newInteriorInterpreter() override { return new SET_INTERP(pixels); }
    PIXELS pixels;
};

struct FILLER_SCOPE {
    explicit FILLER_SCOPE(SHAPE_FILLER *f) : previous(installShapeFiller(f)) {}
    ~FILLER_SCOPE() { installShapeFiller(previous); }
    SHAPE_FILLER *previous;
};

class RegionAlphaTiles : public MaskTest {
protected:
    // A 40 × 30 one-byte store of 8 × 8 tiles, every byte UNTOUCHED.
    MEMORY_TEST_STORE *maskStore()
    {
        MEMORY_TEST_STORE *store = memoryStore(40, 30, OTYPE_MASK, 8, 8);
        paint(store, [](int32_t, int32_t) { return std::vector<uint8_t>{UNTOUCHED}; });
        return store;
    }
    static uint8_t at(PIX_STORE *store, int32_t x, int32_t y) { return pixelAt(store, x, y).at(0); }

    // The whole region's alpha in one piece: the mask's soft (or plain)
    // interior over the box, then the spread.
    static std::vector<uint8_t> wholeAlpha(PIX_MAP &map, const BBOX &box, int32_t softness, bool spread)
    {
        const size_t w = size_t(box.right - box.left + 1), h = size_t(box.bottom - box.top + 1);
        std::vector<uint8_t> out(w * h, 0);
        char *bytes = reinterpret_cast<char *>(out.data());
        if (softness > 0)
            map.loadInteriorWithSoftEdge(OTYPE_MASK, bytes, box, softness, FALSE, 1);
        else
            map.loadInterior(OTYPE_MASK, bytes, box, 1);
        if (spread)
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x)
                    out[y * w + x] = uint8_t(out[y * w + x] * RAMP_SPREAD::opacityAt(box.left + int32_t(x)) / 255);
        return out;
    }

    std::vector<uint8_t> buffer = std::vector<uint8_t>(64, 0xEE);
};

} // namespace

TEST_F(RegionAlphaTiles, TileByTileEqualsTheWholeRegion)
{
    std::mt19937 rng(20261213);
    struct CASE {
        bool vector_outline;
        int32_t softness;
        bool spread;
    } cases[] = {{false, 0, false}, {false, 0, true}, {false, 1, false}, {false, 4, false}, {false, 7, true},
                 {true, 3, false}, {true, 6, true}};
    for (const CASE &c : cases) {
        for (int trial = 0; trial < 3; ++trial) {
            const std::string what = std::string(c.vector_outline ? "vector" : "mask") + " soft " +
                                     std::to_string(c.softness) + (c.spread ? " spread" : "") + " trial " +
                                     std::to_string(trial);
            const PIXELS pixels = randomMask(rng, 3 + trial * 5, 2 + trial * 3, 22, 18);
            if (pixels.empty())
                continue;
            std::unique_ptr<PIX_MAP> reference = mapOf(pixels);
            SET_FILLER filler;
            filler.pixels = pixels;
            FILLER_SCOPE scope(&filler);
            GEOM_COMP *outline = c.vector_outline ? static_cast<GEOM_COMP *>(shapeOver(pixels).release())
                                                  : static_cast<GEOM_COMP *>(mapOf(pixels).release());
            REGION region(outline, REGION::newArgs());
            region.setSoftness(c.softness);
            RAMP_SPREAD *spread = c.spread ? new RAMP_SPREAD : nullptr;
            region.setRef(2, spread);

            MEMORY_TEST_STORE *store = maskStore();
            // A clip box that cuts through the region and several tiles.
            const BBOX clip(4, 6, 33, 25);
            region.loadAlphas(store, buffer.data(), int64_t(buffer.size()), clip, FALSE, nullptr);
            ASSERT_NO_MAP_ERROR() << what;
            if (spread != nullptr) {
                EXPECT_EQ(spread->passes, 1) << what;
                EXPECT_EQ(spread->ends, 1) << what;
            }
            const FLOAT_BBOX affected = region.viewAffectedBBox();
            const BBOX whole(int32_t(affected.top), int32_t(affected.left), int32_t(affected.right),
                             int32_t(affected.bottom));
            const std::vector<uint8_t> expected = wholeAlpha(*reference, whole, c.softness, c.spread);
            const int32_t w = whole.right - whole.left + 1;
            int mismatches = 0;
            for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    const bool inside = y >= std::max(clip.top, whole.top) && y <= std::min(clip.bottom, whole.bottom) &&
                                        x >= std::max(clip.left, whole.left) && x <= std::min(clip.right, whole.right);
                    const uint8_t want =
                        inside ? expected[size_t(y - whole.top) * size_t(w) + size_t(x - whole.left)] : UNTOUCHED;
                    if (at(store, x, y) != want && ++mismatches <= 3)
                        ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << int(at(store, x, y))
                                      << " want " << int(want);
                }
            EXPECT_EQ(store->heldPages(), 0) << what;
        }
    }
}

// United with what the store holds: 128 and 128 give 191; a stored
// softness with a spread always unites.
TEST_F(RegionAlphaTiles, CombiningUnitesWithTheStore)
{
    const PIXELS square = [] {
        PIXELS p;
        for (int32_t y = 10; y < 20; ++y)
            for (int32_t x = 0; x < 10; ++x)
                p.insert({x, y});
        return p;
    }();
    // The ramp's opacity at column 0 is 255; a half mask brings 255 to 127
    // and a lens mask on a 255 store pixel shows the union.
    struct CASE {
        const char *what;
        Boolean combine;
        int32_t stored_softness;
        bool spread;
        bool half_mask;
        uint8_t store_value;
        uint8_t want;
    } cases[] = {
        {"replace", FALSE, 0, false, false, 128, 255},
        {"replace, halved", FALSE, 0, false, true, 200, 127},
        {"unite 127 with 128", TRUE, 0, false, true, 128, uint8_t(127 + 128 * 128 / 255)},
        {"unite 255", TRUE, 0, false, false, 10, 255},
        {"stored softness and spread unite", FALSE, 1, true, true, 128, uint8_t(127 + 128 * 128 / 255)},
        {"stored softness alone replaces", FALSE, 1, false, true, 128, 127},
    };
    for (const CASE &c : cases) {
        REGION region(mapOf(square).release(), REGION::newArgs());
        region.setStoredSoftness(c.stored_softness);
        region.setSoftness(0);
        if (c.spread)
            region.setRef(2, new RAMP_SPREAD);
        HALF_MASK *mask = c.half_mask ? new HALF_MASK : nullptr;
        region.setRef(4, mask);
        MEMORY_TEST_STORE *store = memoryStore(40, 30, OTYPE_MASK, 8, 8);
        paint(store, [&](int32_t, int32_t) { return std::vector<uint8_t>{c.store_value}; });
        region.loadAlphas(store, buffer.data(), int64_t(buffer.size()), BBOX(0, 0, 39, 29), c.combine, nullptr);
        ASSERT_NO_MAP_ERROR() << c.what;
        EXPECT_EQ(at(store, 0, 12), c.want) << c.what;
        EXPECT_EQ(at(store, 20, 12), c.store_value) << c.what << ": outside the affected box";
        if (mask != nullptr) {
            EXPECT_EQ(mask->passes, 1) << c.what;
            EXPECT_EQ(mask->ends, 1) << c.what;
        }
        EXPECT_EQ(region.hasPasteMask(), Boolean(c.half_mask ? TRUE : FALSE));
    }
    // Two regions of alpha 128 over an empty store.
    MEMORY_TEST_STORE *store = memoryStore(40, 30, OTYPE_MASK, 8, 8);
    paint(store, [](int32_t, int32_t) { return std::vector<uint8_t>{0}; });
    for (Boolean combine : {FALSE, TRUE}) {
        REGION half(mapOf(square).release(), REGION::newArgs());
        RAMP_SPREAD *spread = new RAMP_SPREAD;
        half.setRef(2, spread);
        // Full opacity at column 0, halved by the mask: 127 each time.
        half.setRef(4, new HALF_MASK);
        half.loadAlphas(store, buffer.data(), int64_t(buffer.size()), BBOX(0, 0, 39, 29), combine, nullptr);
    }
    EXPECT_EQ(at(store, 0, 12), uint8_t(127 + 128 * 127 / 255));
}

TEST_F(RegionAlphaTiles, MissesRefusalsAndOffsets)
{
    RAMP_SPREAD *spread = new RAMP_SPREAD;
    PIXELS dot;
    for (int32_t y = 4; y < 8; ++y)
        for (int32_t x = 4; x < 8; ++x)
            dot.insert({x, y});
    REGION region(mapOf(dot).release(), REGION::newArgs());
    region.setRef(2, spread);
    MEMORY_TEST_STORE *store = maskStore();

    // A box that misses the affected box touches nothing and does not even
    // start a pass.
    region.loadAlphas(store, buffer.data(), int64_t(buffer.size()), BBOX(20, 20, 39, 29), FALSE, nullptr);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(spread->passes, 0);

    // A buffer smaller than a tile, or none, is refused.
    region.loadAlphas(store, buffer.data(), 63, BBOX(0, 0, 39, 29), FALSE, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    region.loadAlphas(store, nullptr, 64, BBOX(0, 0, 39, 29), FALSE, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_EQ(spread->passes, 0);
    EXPECT_EQ(at(store, 5, 5), UNTOUCHED);

    // With an offset, store pixel p takes the region's alpha at p + offset,
    // over the affected box moved by minus the offset.
    const LONG_POINT offset(-10, -3);
    region.loadAlphas(store, buffer.data(), int64_t(buffer.size()), BBOX(0, 0, 39, 29), FALSE, &offset);
    ASSERT_NO_MAP_ERROR();
    const FLOAT_BBOX affected = region.viewAffectedBBox();
    const BBOX clip(int32_t(affected.top) + 3, int32_t(affected.left) + 10, int32_t(affected.right) + 10,
                    int32_t(affected.bottom) + 3);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool in_dot = x >= 14 && x < 18 && y >= 7 && y < 11;
            const bool in_clip = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
            const uint8_t want = in_dot ? RAMP_SPREAD::opacityAt(x - 10) : in_clip ? 0 : UNTOUCHED;
            ASSERT_EQ(at(store, x, y), want) << x << ", " << y;
        }
}

// The outline as a bit mask, and what the alpha reaches.
TEST_F(RegionAlphaTiles, OutlineAsMaskAndBoundingShape)
{
    PIXELS block;
    for (int32_t y = 2; y < 9; ++y)
        for (int32_t x = 3; x < 12; ++x)
            block.insert({x, y});
    PIX_MAP *own = mapOf(block).release();
    REGION masked(own, REGION::newArgs());
    PIX_MAP *map = nullptr;
    masked.ensurePixMap(&map, TRUE);
    EXPECT_EQ(map, own) << "a mask outline is its own mask";
    masked._viewPixMap(own, 1);
    EXPECT_EQ(errorCode[errorLevel], -24102);
    resetErrorState();

    SET_FILLER filler;
    filler.pixels = block;
    FILLER_SCOPE scope(&filler);
    GEOM_COMP *vector = shapeOver(block).release();
    REGION region(vector, REGION::newArgs());
    region.ensurePixMap(&map, FALSE);
    ASSERT_NO_MAP_ERROR();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(pixelsOf(*map), block);
    EXPECT_EQ(region.viewShape(), vector) << "kept unless asked to replace";
    delete map;
    region.ensurePixMap(&map, TRUE);
    EXPECT_EQ(region.viewShape(), map);
    delete vector;

    // Without softness the bounding shape is a copy of the outline; with
    // softness 6 it is the mask grown by 3.
    GEOM_COMP *bounding = nullptr;
    region.viewBoundingShape(&bounding);
    ASSERT_NE(dynamic_cast<PIX_MAP *>(bounding), nullptr);
    EXPECT_EQ(pixelsOf(*static_cast<PIX_MAP *>(bounding)), block);
    delete bounding;
    region.setSoftness(6);
    region.viewBoundingShape(&bounding);
    ASSERT_NO_MAP_ERROR();
    ASSERT_NE(dynamic_cast<PIX_MAP *>(bounding), nullptr);
    EXPECT_EQ(boxOf(pixelsOf(*static_cast<PIX_MAP *>(bounding))), BBOX(-1, 0, 14, 11));
    delete bounding;

    // The centre follows the outline when asked.
    region.viewShape()->moveBy(FLOAT_POINT(10, 20));
    region.updateCenter();
    FLOAT_BBOX now;
    region.viewShape()->viewBBox(now);
    FLOAT_POINT centre;
    region.viewCenter(centre);
    EXPECT_FLOAT_EQ(centre.x, (now.left + now.right) / 2);
    EXPECT_FLOAT_EQ(centre.y, (now.top + now.bottom) / 2);
    EXPECT_GT(centre.x, 10.0f);
}

// A copy carries copies of the spread, the shadow (pointing back to the
// copy) and the lens mask, and the same softness; in a duplication pass a
// region copied before comes back as that copy.
TEST_F(RegionAlphaTiles, ACopyCarriesCopiesOfItsParts)
{
    registerPictureTestTypes();
    PIXELS block;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x)
            block.insert({x, y});
    REGION region(mapOf(block).release(), REGION::newArgs());
    region.setStoredSoftness(8);
    region.setRef(2, new RAMP_SPREAD);
    region.setRef(3, new TEST_OP(TEST_OP::newArgs()));
    region.setRef(4, new HALF_MASK);
    REGION *copy = nullptr;
    region.duplicate(nullptr, &copy);
    ASSERT_NO_MAP_ERROR();
    ASSERT_NE(copy, nullptr);
    std::unique_ptr<REGION> owned(copy);
    EXPECT_NE(copy->viewShape(), region.viewShape());
    for (int32_t slot : {2, 3, 4}) {
        ASSERT_NE(copy->viewRef(slot), nullptr) << slot;
        EXPECT_NE(copy->viewRef(slot), region.viewRef(slot)) << slot;
    }
    EXPECT_EQ(copy->viewShadowOp()->viewRef(1), copy);
    EXPECT_EQ(copy->viewStoredSoftness(), 8);
    EXPECT_EQ(copy->viewSoftness(), region.viewSoftness());
    BBOX a, b;
    region.viewReferenceBBox(a);
    copy->viewReferenceBBox(b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(copy->viewAffectedBBox(), region.viewAffectedBBox());

    // A pass knows objects by their ids in a file.
    MEM_PERS_FILE file;
    REGION *stored = new REGION(mapOf(block).release(), REGION::newArgs());
    stored->storeTree(&file);
    ASSERT_NO_MAP_ERROR();
    PERS_OBJECT::beginEntityTable(4);
    REGION *first = nullptr, *again = nullptr;
    stored->duplicate(nullptr, &first);
    stored->duplicate(nullptr, &again);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_MAP_ERROR();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    delete first;
    file.unloadObjects();
}

// The border band loads in pieces until complete; before it is prepared the
// load reports -24101 and ends the caller's loop.
TEST_F(RegionAlphaTiles, BorderBandLoadsOnlyOncePrepared)
{
    PIXELS block;
    for (int32_t y = 2; y < 9; ++y)
        for (int32_t x = 3; x < 12; ++x)
            block.insert({x, y});
    REGION masked(mapOf(block).release(), REGION::newArgs());
    PIX_VEC_LIST list(64, OTYPE_MASK);
    Boolean complete = FALSE;
    masked.loadBorder(&list, &complete);
    EXPECT_EQ(errorCode[errorLevel], -24101);
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
    resetErrorState();

    SET_FILLER filler;
    filler.pixels = block;
    FILLER_SCOPE scope(&filler);
    REGION vector(shapeOver(block).release(), REGION::newArgs());
    std::vector<BBOX> bands;
    for (REGION *region : {&masked, &vector}) {
        region->initForLoadBorder(1, 2);
        region->setBorderROI(BBOX(-100, -100, 100, 100));
        BBOX band(0, 0, -1, -1);
        int pieces = 0;
        for (complete = FALSE; !complete && pieces < 1000; ++pieces) {
            region->loadBorder(&list, &complete);
            ASSERT_NO_MAP_ERROR();
            uniteBox(band, list.viewBBox());
        }
        region->endLoadBorder();
        bands.push_back(band);
    }
    EXPECT_FALSE(bands[0].isEmpty());
    EXPECT_EQ(bands[0], bands[1]) << "a vector outline gives the band of its mask";
    EXPECT_LE(bands[0].left, 1);
    EXPECT_GE(bands[0].right, 13);
}

// Attribute transforms leave the outline to the caller and bring the
// softness, the spread and the text along; whole transforms move the
// outline and the lens mask first (a flip leaves the lens mask).
TEST_F(RegionAlphaTiles, TransformsCarryWhatHangsOnTheOutline)
{
    PIXELS block;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            block.insert({x, y});
    REGION region(mapOf(block).release(), REGION::newArgs());
    RAMP_SPREAD *spread = new RAMP_SPREAD;
    HALF_MASK *mask = new HALF_MASK;
    region.setRef(2, spread);
    region.setRef(4, mask);
    region.setRef(5, new RAMP_SPREAD);   // stands for a text
    FLOAT_BBOX before;
    region.viewBBox(before);

    region.moveBy(FLOAT_POINT(5, 5));
    FLOAT_BBOX after;
    region.viewBBox(after);
    EXPECT_EQ(after, before) << "an attribute move leaves the outline";
    EXPECT_NE(region.viewRef(5), nullptr) << "a move keeps the text";
    region.rotate(0.5f, FLOAT_POINT(0, 0));
    EXPECT_EQ(region.viewRef(5), nullptr) << "a bit-mask outline drops its text when turned";
    EXPECT_EQ(spread->kinds, (std::vector<int>{REGION_TRANSFORM::MOVE, REGION_TRANSFORM::ROTATE}));
    EXPECT_EQ(spread->anchors, (std::vector<int16_t>{0, -1, 0, -1}));

    // A stored softness follows the outline's size through scale.
    region.setStoredSoftness(10);
    region.viewShape()->scale(2.0f, 2.0f, FLOAT_POINT(0, 0));
    region.scale(2.0f, 2.0f, FLOAT_POINT(0, 0));
    EXPECT_GE(region.viewSoftness(), 18);

    region.moveWithOutline(FLOAT_POINT(3, 4));
    region.viewBBox(after);
    EXPECT_GT(after.left, 2.0f);
    region.flipWithOutline(0.0f, FLOAT_POINT(0, 0));
    region.scaleWithOutline(0.5f, 0.5f, FLOAT_POINT(0, 0), nullptr);
    region.rotateWithOutline(0.0f, FLOAT_POINT(0, 0), nullptr);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(mask->kinds, (std::vector<int>{REGION_TRANSFORM::MOVE, REGION_TRANSFORM::SCALE, REGION_TRANSFORM::ROTATE}));
    EXPECT_EQ(spread->kinds.back(), int(REGION_TRANSFORM::ROTATE));
    EXPECT_EQ(spread->kinds.size(), 7u);
}

// A spread of the kind held passes its values on; a shadow is attached as
// a copy pointing back to the region; removals delete.
TEST_F(RegionAlphaTiles, AttachmentsAreCopiesTheRegionOwns)
{
    registerPictureTestTypes();
    PIXELS block = {{1, 1}, {2, 1}};
    REGION region(mapOf(block).release(), REGION::newArgs());
    RAMP_SPREAD given;
    region.setOpacitySpread(&given);
    RAMP_SPREAD *held = dynamic_cast<RAMP_SPREAD *>(region.viewOpacitySpread());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &given);
    region.setOpacitySpread(&given);
    EXPECT_EQ(region.viewOpacitySpread(), held) << "same kind: values taken over";
    EXPECT_EQ(held->takeOvers, 1);
    region.removeOpacitySpread();
    EXPECT_EQ(region.viewOpacitySpread(), nullptr);

    TEST_OP shadow(TEST_OP::newArgs());
    region.setShadowOp(&shadow);
    ASSERT_NE(region.viewShadowOp(), nullptr);
    EXPECT_NE(region.viewShadowOp(), &shadow);
    EXPECT_EQ(region.viewShadowOp()->viewRef(1), &region);
    region.removeShadowOp();
    EXPECT_EQ(region.viewShadowOp(), nullptr);

    region.setRef(4, new HALF_MASK);
    EXPECT_TRUE(region.hasPasteMask());
    EXPECT_FALSE(region.hasGrayMask());
    region.removeLensMask();
    EXPECT_FALSE(region.hasPasteMask());
    ASSERT_NO_MAP_ERROR();
}

// The picture's own lens mask serves as the region's: a paste mask limits
// the alpha to its region.
TEST_F(RegionAlphaTiles, APasteMaskLimitsTheAlphaToItsRegion)
{
    PIXELS whole, left;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            whole.insert({x, y});
            if (x < 8)
                left.insert({x, y});
        }
    REGION region(mapOf(whole).release(), REGION::newArgs());
    REGION pasted(mapOf(left).release(), REGION::newArgs());
    LENS_MASK *mask = new LENS_MASK(LENS_MASK::newArgs());
    mask->setPasteMask(nullptr, &pasted, 1);
    region.setRef(4, mask);
    ASSERT_NO_MAP_ERROR();
    EXPECT_TRUE(region.hasPasteMask());
    EXPECT_NE(region.viewLensMaskShape(), nullptr);
    MEMORY_TEST_STORE *store = maskStore();
    region.loadAlphas(store, buffer.data(), int64_t(buffer.size()), BBOX(0, 0, 39, 29), FALSE, nullptr);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(at(store, 3, 3), 255);
    EXPECT_EQ(at(store, 12, 3), 0) << "outside the paste mask's region";
    EXPECT_EQ(at(store, 30, 3), UNTOUCHED) << "beyond the region's box";
}
