// The raster operation: its stored record, the transforms it composes into
// its placed shape, the raster box that follows them, the working copy
// resampled from the untouched raster, copies and key frames.
#include "paint/raster_op.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "effects/tests/picture_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/projective_matrix.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/simple_raster.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace raster_op_offsets {
namespace {

// The stored type of the plain raster op of these tests: taken, at its
// first use (when every file's own registration has run), from the object
// types whose built-in layout holds the raster record and that nothing in
// this program registers, so that it never stands for a class the program
// holds (the factory builds a type with its layout's sizes).
int32_t plainRasterOpType();

// The concrete class the tests build. The using line makes markRasterDirty callable from a test
// body, so the record test can store a set refresh mark without running a transform.
class PLAIN_RASTER_OP : public RASTER_OP {
public:
    // Asking for the type here is what triggers its search and registration, so the type is
    // registered before the first op built from these arguments exists.
    static ImplConstr newArgs() { return newPersArgs(plainRasterOpType(), RASTER_OP_BODY_END, RASTER_OP_REF_BYTES); }
    explicit PLAIN_RASTER_OP(const ImplConstr &args) : RASTER_OP(args) {}
    using RASTER_OP::markRasterDirty;
};

int32_t plainRasterOpType()
{
    // A function-local static runs the search once, so every later call gets the same number. A
    // second search would find that type already taken and settle on another.
    static const int32_t type = [] {
        // The walk goes from the highest type number down and leaves out 0, which is kept as the
        // answer for no type found.
        for (int32_t t = PERS_TYPE_COUNT; t > 0; --t) {
            const PERS_TYPE_INFO *info = viewPersTypeInfo(t);
            // The layout may be larger than the raster record but not smaller, in body or in
            // reference slots. Registration stands last in the condition, so it is tried only for
            // a type that fits, and a refusal moves the search on to the next number.
            if (info->bodyBytes >= RASTER_OP_BODY_END && info->refSlots >= RASTER_OP_REF_SLOTS &&
                info->buildArgs == PERS_FIXED_ARGS && registerPersType(t, buildPersObject<PLAIN_RASTER_OP>))
                return t;
        }
        return 0;
    }();
    return type;
}

// The picture a transform asks about, served to the operation base.
class RASTER_TEST_BRED_HOST : public BRED_OP_HOST {
public:
    // Null stands for no current picture, which is how most cases run. The suspended case sets it,
    // and must clear it before that picture is deleted.
    PICTURE *picture = nullptr;
    const char *viewOpName(int32_t) override { return ""; }
    PICTURE *viewCurrentPicture() override { return picture; }
    void updateRegionAlpha(PICTURE *) override {}
    void resetAllCursors() override {}
};

// Makes a new rectangle with an identity placement over the box's corner pixels. The fixture hands
// it on to setPlacedShape, while the flip case holds it in a unique_ptr.
RECTANGLE *rasterRectangleOver(const BBOX &box)
{
    return new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs());
}

// A w x h RGBA raster, opaque white.
SIMPLE_RASTER *rasterWhiteStore(uint32_t w, uint32_t h)
{
    auto *store = new SIMPLE_RASTER(nullptr);
    store->createWithBackground(w, h, OTYPE_RGBA, 72.0f, nullptr, 16, 16, 1, 0);
    // With every byte 0xFF, alpha and the three colours are all full, so the order of the channels
    // does not matter here. The width is widened before the product so that it is computed in
    // size_t.
    std::vector<char> pixels(size_t(w) * h * 4, char(0xFF));
    store->setPixelBuffer(pixels.data(), BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), -2);
    return store;
}

// Gives the placed shape's matrix row by row: elements 2 and 5 are the shifts in x and y. The op
// must have a placed shape, since the pointer is followed without a check.
const float *rasterPlacedMatrix(RASTER_OP &op)
{
    float *m = nullptr;
    op.viewPlacedShape()->viewTransform(&m);
    return m;
}

// Puts the test host in place of the current operation host for the length of one case and
// restores the earlier one afterwards.
class RasterOp : public PictureEffectTest {
protected:
    void SetUp() override
    {
        PictureEffectTest::SetUp();
        // Checked before a case can build an op, since with type 0 the arguments would name no
        // registered class.
        ASSERT_NE(plainRasterOpType(), 0) << "no object type is free for the test op";
        saved = BRED_OP_HOST::current();
        BRED_OP_HOST::install(&host);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be replaced
        // before the fixture is destroyed.
        BRED_OP_HOST::install(saved);
        PictureEffectTest::TearDown();
    }
    // An op placing a w x h white raster over the box at (left, top).
    PLAIN_RASTER_OP *placedOp(const BBOX &box)
    {
        // A BBOX is given as top, left, right, bottom, so BBOX(10, 20, 29, 59) starts at x 20 and
        // y 10.
        auto *op = new PLAIN_RASTER_OP(PLAIN_RASTER_OP::newArgs());
        op->setPlacedShape(rasterRectangleOver(box));
        // Both edges belong to the box, hence the added 1: BBOX(10, 20, 29, 59) needs a raster 10
        // wide and 50 high. Raster, outline and box then agree pixel for pixel, and the identity
        // matrix places the raster exactly.
        op->setRaster(rasterWhiteStore(uint32_t(box.right - box.left + 1), uint32_t(box.bottom - box.top + 1)));
        op->setRasterBBox(box);
        return op;
    }
    RASTER_TEST_BRED_HOST host;
    BRED_OP_HOST *saved = nullptr;
};

// Gives each field a value of its own, so that two swapped fields or a shifted offset show up,
// first in the stored bytes and then through the getters of a freshly loaded object.
TEST_F(RasterOp, TheRecordIsStoredAtItsOffsetsAndReadsBack)
{
    MEM_PERS_FILE file;
    auto *op = new PLAIN_RASTER_OP(PLAIN_RASTER_OP::newArgs());
    op->setRasterBBox(BBOX(1, 2, 3, 4));
    op->setSecondPoint(LONG_POINT(-5, 6));
    op->setRasterPoint(LONG_POINT(7, -8));
    op->setBrushSize(9.5f, 10.25f);
    op->markRasterDirty();
    file.storeObject(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The id is read while the op is still loaded. After unloadObjects the op pointer is not used
    // again, and the id alone leads to the record.
    const int32_t id = op->viewObjectId();
    file.unloadObjects();
    // The entity's data leaves out the first four bytes of the object's buffer, while the RO_
    // offsets count from the buffer's start. Stepping back by 4 lets them be used as they are.
    const unsigned char *stored = file.entities[id].data.data() - 4; // buffer offsets
    EXPECT_EQ(getInt32(stored, RO_RASTER_BOX), 1);
    EXPECT_EQ(getInt32(stored, RO_RASTER_BOX + 4), 2);
    EXPECT_EQ(getInt32(stored, RO_RASTER_BOX + 8), 3);
    EXPECT_EQ(getInt32(stored, RO_RASTER_BOX + 12), 4);
    // A stored point has its x at 4 and its y at 8 from the field's offset, unlike the box, whose
    // first number lies at the offset itself.
    EXPECT_EQ(getInt32(stored, RO_SECOND_POINT + 4), -5);
    EXPECT_EQ(getInt32(stored, RO_SECOND_POINT + 8), 6);
    EXPECT_EQ(getInt32(stored, RO_RASTER_POINT + 4), 7);
    EXPECT_EQ(getInt32(stored, RO_RASTER_POINT + 8), -8);
    EXPECT_EQ(stored[RO_REFRESH_PENDING], 1);
    EXPECT_EQ(getFloat(stored, RO_BRUSH_WIDTH), 9.5f);
    EXPECT_EQ(getFloat(stored, RO_BRUSH_HEIGHT), 10.25f);
    EXPECT_EQ(file.entities[id].size, RASTER_OP_BODY_END - 4);
    EXPECT_EQ(file.entities[id].refs.size(), size_t(RASTER_OP_REF_SLOTS));

    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<PLAIN_RASTER_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    BBOX box;
    back->viewRasterBBox(box);
    EXPECT_EQ(box, BBOX(1, 2, 3, 4));
    LONG_POINT p;
    back->viewRasterPoint(p);
    EXPECT_EQ(p, LONG_POINT(7, -8));
    back->viewSecondPoint(p);
    EXPECT_EQ(p, LONG_POINT(-5, 6));
    float w = 0, h = 0;
    back->viewBrushSize(&w, &h);
    EXPECT_EQ(w, 9.5f);
    EXPECT_EQ(h, 10.25f);
    // A stored refresh mark means nothing once loaded, and clearing it
    // leaves the operation as read.
    EXPECT_FALSE(back->isRefreshPending());
    // Preset to TRUE, so that the FALSE expected below can only come from the call.
    Boolean modified = TRUE;
    back->isModified(&modified);
    EXPECT_FALSE(modified);
}

// Stores a sound op, spoils one thing in its record and loads it again. Each case must end in
// ERR_DAMAGED_OBJECT, whether the fault is a field's value or an object of the wrong kind in a
// slot.
TEST_F(RasterOp, ADamagedRecordIsRefused)
{
    const struct {
        const char *name;
        int32_t offset;
        // The value is written as raw bits, since 0x7FC00000 and 0x7F800000 are the float patterns
        // of a NaN and of infinity. The width says how many bytes to write, and 0 leaves the body
        // alone.
        uint32_t value;
        int32_t width;
        int32_t slot; // a colour put into this slot instead
    } cases[] = {
        {"refresh mark neither on nor off", RO_REFRESH_PENDING, 2, 1, 0},
        {"brush width not a number", RO_BRUSH_WIDTH, 0x7FC00000u, 4, 0},
        {"brush height infinite", RO_BRUSH_HEIGHT, 0x7F800000u, 4, 0},
        {"a colour where the placed shape belongs", 0, 0, 0, raster_op_slots::RO_PLACED_SHAPE_SLOT},
        {"a colour where the raster belongs", 0, 0, 0, raster_op_slots::RO_RASTER_SLOT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the error the previous case provoked, which would otherwise trip the check after
        // storing or pass for this case's result.
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new PLAIN_RASTER_OP(PLAIN_RASTER_OP::newArgs());
        auto *color = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        op->setColor(color);
        // The op holds its own copy of the colour, so the original can go before the op is stored.
        delete color;
        file.storeObject(op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        MEM_PERS_FILE::ENTITY &e = file.entities[id];
        // Offsets count from the buffer's start and the data begins four bytes later, hence the
        // subtraction.
        if (c.width == 4)
            putU32(e.data.data(), size_t(c.offset - 4), c.value);
        else if (c.width == 1)
            e.data[size_t(c.offset - 4)] = uint8_t(c.value);
        // Slots are numbered from 1, so 0 can mean that no slot is changed and the index is one
        // less. The colour's own reference is reused because it names an object that exists in the
        // file and is merely of the wrong type.
        if (c.slot != 0)
            e.refs[size_t(c.slot - 1)] = e.refs[size_t(raster_op_slots::RO_COLOR_SLOT - 1)];
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    }
    resetErrorState();
}

// An older record that ends with the painting settings reads with an empty
// raster part and null slots.
TEST_F(RasterOp, AnOlderShorterRecordIsWidenedWithZeros)
{
    MEM_PERS_FILE file;
    // The layout of that file knew this level only as long as the base's.
    useLayoutBodies(file, {{RASTER_OP_LEVEL_TYPE, GRAPHIST_GI_OP_BODY_END}});
    auto *op = new PLAIN_RASTER_OP(PLAIN_RASTER_OP::newArgs());
    // Opacity lies in the part the short record keeps, the raster box in the part cut off. Both
    // are set to non-zero values, so the one must survive and the other must not.
    op->setOpacity(0.5f);
    op->setRasterBBox(BBOX(1, 2, 3, 4));
    file.storeObject(op);
    const int32_t id = op->viewObjectId();
    file.unloadObjects();
    // Cuts the stored body to the length the layout above declares. Data and recorded size have to
    // shrink together, both without the four leading bytes.
    file.entities[id].data.resize(size_t(GRAPHIST_GI_OP_BODY_END - 4));
    file.entities[id].size = GRAPHIST_GI_OP_BODY_END - 4;
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<PLAIN_RASTER_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    float opacity = 0;
    back->viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.5f);
    // Filled with nines, so that the zeros expected next must have been read from the op.
    BBOX box(9, 9, 9, 9);
    back->viewRasterBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 0, 0));
    EXPECT_EQ(back->viewPlacedShape(), nullptr);
    EXPECT_EQ(back->viewRaster(), nullptr);
}

// A move is rounded to whole pixels with halves going away from zero: 2.5 gives 3, -2.5 gives -3
// and -0.5 gives -1, while 0.49 gives 0. Box and matrix must shift by the same rounded amounts, or
// the raster would part from its outline.
TEST_F(RasterOp, MovesAreWholePixelsAndTinyOnesAreIgnored)
{
    const struct {
        float dx, dy;
        int32_t x, y;
    } cases[] = {{0.004f, -0.009f, 0, 0}, {2.5f, -2.5f, 3, -3}, {-0.5f, 0.49f, -1, 0}, {7.0f, 0.0f, 7, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        std::unique_ptr<PLAIN_RASTER_OP> op(placedOp(BBOX(10, 20, 29, 39)));
        op->moveBy(c.dx, c.dy);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BBOX box;
        op->viewRasterBBox(box);
        EXPECT_EQ(box, BBOX(10 + c.y, 20 + c.x, 29 + c.x, 39 + c.y));
        const float *m = rasterPlacedMatrix(*op);
        EXPECT_EQ(m[2], float(c.x));
        EXPECT_EQ(m[5], float(c.y));
        // A move that rounds to nothing in both directions must not ask for a refresh, and a shift
        // in either one must.
        EXPECT_EQ(op->isRefreshPending(), c.x != 0 || c.y != 0);
    }
}

// Checks the matrix each transform leaves on a shape that starts at identity. For the scale about
// (10, 20), x becomes 2 * (x - 10) + 10 = 2x - 10, and y becomes 0.5 * (y - 20) + 20 = 0.5y + 10.
// The second shear case shows that a usable x factor makes the y factor count for nothing.
TEST_F(RasterOp, TransformsComposeTheirMatrixAfterThePlacedOne)
{
    const float pi = 3.14159265f;
    const struct {
        const char *name;
        std::function<void(RASTER_OP &)> apply;
        float m[6];
    } cases[] = {
        {"shear with a tiny x factor is vertical", [](RASTER_OP &op) { op.shear(0.005f, 0.5f, LONG_POINT(2, 4)); },
         {1, 0, 0, 0.5f, 1, -1}},
        {"shear with both factors is horizontal only", [](RASTER_OP &op) { op.shear(0.5f, 0.5f, LONG_POINT(2, 4)); },
         {1, 0.5f, -2, 0, 1, 0}},
        {"scale about the anchor", [](RASTER_OP &op) { op.scale(2.0f, 0.5f, FLOAT_POINT(10, 20)); },
         {2, 0, -10, 0, 0.5f, 10}},
        {"flip by 0 mirrors the rows about the anchor", [](RASTER_OP &op) { op.flip(0.0f, LONG_POINT(3, 5)); },
         {1, 0, 0, 0, -1, 10}},
        {"flip by a right angle mirrors the columns", [=](RASTER_OP &op) { op.flip(pi / 2, LONG_POINT(3, 5)); },
         {-1, 0, 6, 0, 1, 0}},
        {"rotate turns by the negated angle", [=](RASTER_OP &op) { op.rotate(pi / 2, FLOAT_POINT(0, 0)); },
         {0, 1, 0, -1, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PLAIN_RASTER_OP op(PLAIN_RASTER_OP::newArgs());
        op.setPlacedShape(rasterRectangleOver(BBOX(0, 0, 9, 9)));
        c.apply(op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const float *m = rasterPlacedMatrix(op);
        // Only the first two rows are compared, as they hold all that an affine transform can
        // change.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], c.m[i], 1e-5f) << "element " << i;
    }
}

// A lens flips its outline by an angle and its operations by the negated
// angle; the op's reflection must be the outline's for every angle, and an
// angle and the same angle less a full turn are one line.
TEST_F(RasterOp, FlipsFollowTheOutlineForEveryAngle)
{
    // Several angles lie beyond half a turn either way, where less a full turn changes the sign:
    // 4.0 becomes about -2.28.
    const float angles[] = {0.3f, 1.2f, 2.9f, 3.5f, 4.0f, 5.5f, -3.5f, -4.4f};
    const FLOAT_POINT anchor(4, 7);
    for (float a : angles) {
        SCOPED_TRACE(a);
        float op_flip[9], turned[9];
        rasterFlipMatrix(-a, anchor, op_flip);
        rasterFlipMatrix(-(a - 6.2831853f), anchor, turned);
        std::unique_ptr<RECTANGLE> outline(rasterRectangleOver(BBOX(0, 0, 9, 9)));
        outline->flip(a, anchor);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        float *shape = nullptr;
        outline->viewTransform(&shape);
        // Three points that do not lie on one line fix an affine map, so agreement on them means
        // agreement everywhere.
        const FLOAT_POINT probes[] = {FLOAT_POINT(0, 0), FLOAT_POINT(9, 2), FLOAT_POINT(-3, 11)};
        for (const FLOAT_POINT &p : probes) {
            FLOAT_POINT by_op, by_turn;
            matrixMapPoint(by_op, op_flip, p);
            matrixMapPoint(by_turn, turned, p);
            EXPECT_NEAR(by_op.x, by_turn.x, 1e-3f);
            EXPECT_NEAR(by_op.y, by_turn.y, 1e-3f);
            // The outline keeps its corners and its matrix; either way the
            // op must land where the outline's transform sends the point.
            FLOAT_POINT by_shape;
            matrixMapPoint(by_shape, shape, p);
            if (!matrixIsIdentity(shape)) {
                EXPECT_NEAR(by_op.x, by_shape.x, 1e-3f);
                EXPECT_NEAR(by_op.y, by_shape.y, 1e-3f);
            }
        }
    }
}

// The box must be derived from the original box and the accumulated matrix. Bounding the previous
// box anew at each 30 degree step would make it grow: the first step alone widens a span of 9 to
// about 32.
TEST_F(RasterOp, TheRasterBoxFollowsTheWholeMatrixWithoutDrift)
{
    std::unique_ptr<PLAIN_RASTER_OP> op(placedOp(BBOX(10, 20, 29, 59)));
    const float step = 3.14159265f / 6; // 12 steps make a full turn
    // The anchor lies outside the box, so the shifts have to cancel over the full turn as well as
    // the angles.
    for (int i = 0; i < 12; ++i) op->rotate(step, FLOAT_POINT(33.5f, 17.25f));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX box;
    op->viewRasterBBox(box);
    EXPECT_EQ(box, BBOX(10, 20, 29, 59));
    // A quarter turn about the centre swaps the box's extents exactly.
    std::unique_ptr<PLAIN_RASTER_OP> quarter(placedOp(BBOX(0, 0, 39, 19)));
    // The spans of 39 and 19 trade places about (19.5, 9.5), giving x 10 to 29 and y -10 to 29.
    // The move then shifts x to 15 to 34.
    quarter->rotate(3.14159265f / 2, FLOAT_POINT(19.5f, 9.5f));
    quarter->moveBy(5.0f, 0.0f);
    quarter->viewRasterBBox(box);
    EXPECT_EQ(box, BBOX(-10, 15, 34, 29));
}

// The pixels a rotation or a flip resamples stay inside the outline the
// same transform gives the raster's rectangle.
TEST_F(RasterOp, ResampledPixelsLieInsideTheirTransformedOutline)
{
    const BBOX placed(10, 20, 29, 59);
    const struct {
        const char *name;
        std::function<void(RASTER_OP &)> apply;
    } cases[] = {
        {"rotated", [](RASTER_OP &op) { op.rotate(0.6f, FLOAT_POINT(40, 20)); }},
        {"flipped on a slant", [](RASTER_OP &op) { op.flip(0.7f, LONG_POINT(40, 20)); }},
        {"sheared", [](RASTER_OP &op) { op.shear(0.0f, 0.4f, LONG_POINT(40, 20)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PLAIN_RASTER_OP> op(placedOp(placed));
        c.apply(*op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PIX_STORE *working = op->viewWorkingCopy();
        ASSERT_NE(working, nullptr);
        BBOX box, store_box;
        op->viewRasterBBox(box);
        working->viewBBox(store_box);
        // The store's box starts at 0, so its last column and row plus 1 are its width and height.
        const uint32_t w = uint32_t(store_box.right + 1), h = uint32_t(store_box.bottom + 1);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        working->fillPixelBuffer(OTYPE_RGBA, store_box, reinterpret_cast<char *>(pixels.data()), TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        float inverse[9];
        // The cofactors serve as the inverse up to a common factor, the determinant, which is 1
        // for the rotation and the shear and -1 for the flip.
        cofactors3x3(rasterPlacedMatrix(*op), inverse);
        int32_t covered = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Edge pixels the resampling fades are only partly covered.
                if (pixels[(size_t(y) * w + x) * 4] < 128) continue; // alpha leads
                // Counted because the bounds below would also hold for a copy with nothing opaque
                // in it. The total must pass 400 of the raster's 500 pixels.
                ++covered;
                // The pixel's place in the picture taken back to the raster.
                FLOAT_POINT back;
                // The working copy's first pixel lies at the raster box's top left corner, so the
                // box's origin is added before mapping back. The bounds allow 1.5 pixels for
                // resampling and for rounding the box.
                matrixMapPoint(back, inverse, FLOAT_POINT(float(box.left) + float(x), float(box.top) + float(y)));
                EXPECT_GE(back.x, float(placed.left) - 1.5f);
                EXPECT_LE(back.x, float(placed.right) + 1.5f);
                EXPECT_GE(back.y, float(placed.top) - 1.5f);
                EXPECT_LE(back.y, float(placed.bottom) + 1.5f);
            }
        // About as many pixels as the raster has (an affine map of determinant 1).
        EXPECT_GT(covered, 10 * 50 * 8 / 10);
    }
}

// While updates are suspended, the matrix takes in each transform but the box stays put and no
// working copy is made. The pending mark is what records that the raster has fallen behind.
TEST_F(RasterOp, WhileThePictureIsSuspendedTransformsOnlyAccumulate)
{
    TY_PATH path(temp.path("suspended.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::unique_ptr<PLAIN_RASTER_OP> op(placedOp(BBOX(0, 0, 19, 9)));
    host.picture = picture;
    picture->suspendUpdate();
    op->rotate(0.5f, FLOAT_POINT(5, 5));
    op->moveBy(4.0f, 4.0f);
    BBOX box;
    op->viewRasterBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 19, 9));
    EXPECT_EQ(op->viewWorkingCopy(), nullptr);
    EXPECT_TRUE(op->isRefreshPending());
    float expected[9], rotate[9], product[9];
    rasterRotateMatrix(0.5f, FLOAT_POINT(5, 5), rotate);
    matrixSetIdentity(expected);
    expected[2] = 4;
    expected[5] = 4;
    // The later transform stands on the left: a point is first rotated, then shifted by (4, 4).
    // The other order would turn the shift as well.
    matrixMultiply(expected, rotate, product);
    EXPECT_TRUE(matrixIsEqual(rasterPlacedMatrix(*op), product));
    // The host lets go of the picture and the op is destroyed while the picture still exists.
    host.picture = nullptr;
    op.reset();
    delete picture;
}

TEST_F(RasterOp, AMarkedReplayOnlyAccumulatesToo)
{
    std::unique_ptr<PLAIN_RASTER_OP> op(placedOp(BBOX(0, 0, 19, 9)));
    // No picture is current here, so the skip mark alone has to hold back the resampling.
    op->setSkipMark(TRUE);
    op->scale(2.0f, 2.0f, FLOAT_POINT(0, 0));
    BBOX box;
    op->viewRasterBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 19, 9));
    EXPECT_EQ(op->viewWorkingCopy(), nullptr);
    EXPECT_TRUE(op->isRefreshPending());
    EXPECT_EQ(rasterPlacedMatrix(*op)[0], 2.0f);
}

TEST_F(RasterOp, TheBaseRefusesWhatOnlySubclassesCanDo)
{
    PLAIN_RASTER_OP op(PLAIN_RASTER_OP::newArgs());
    LONG_POINT offset;
    BBOX box;
    PIX_STORE *store = nullptr;
    const struct {
        const char *where;
        std::function<void()> call;
    } cases[] = {
        {"RASTER_OP::bilinear(", [&] { op.bilinear(LONG_POINT(), LONG_POINT(), LONG_POINT(), LONG_POINT()); }},
        {"RASTER_OP::getOffset(", [&] { op.getOffset(LONG_POINT(), offset); }},
        {"RASTER_OP::getLimitBBox(", [&] { op.getLimitBBox(LONG_POINT(), box); }},
        {"RASTER_OP::getSrcPixStore(", [&] { op.getSrcPixStore(&store); }},
    };
    // The expected place ends with the opening bracket and only that much is compared, so the
    // whole method name must match while the argument list may vary.
    for (const auto &c : cases) {
        resetErrorState();
        c.call();
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << c.where;
        EXPECT_EQ(std::strncmp(errorWhere[errorLevel], c.where, std::strlen(c.where)), 0) << errorWhere[errorLevel];
    }
    resetErrorState();
}

TEST_F(RasterOp, CopiesOwnTheirPartsAndAGivenRasterMoves)
{
    std::unique_ptr<PLAIN_RASTER_OP> op(placedOp(BBOX(0, 0, 9, 9)));
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    color.setRGB(0.2f, 0.4f, 0.6f);
    op->setColor(&color);
    ASSERT_NE(op->viewColor(), nullptr);
    EXPECT_NE(op->viewColor(), &color);
    // Setting null leaves the colour already held in place.
    op->setColor(nullptr);
    ASSERT_NE(op->viewColor(), nullptr);
    // Moved before copying, so that the copies have to carry over a matrix and a box that differ
    // from the starting ones.
    op->moveBy(3.0f, 0.0f);

    // The order matters: giving the raster away leaves the source without one, so that round comes
    // last.
    for (bool give : {false, true}) {
        SCOPED_TRACE(give ? "given away" : "kept");
        PLAIN_RASTER_OP copy(PLAIN_RASTER_OP::newArgs());
        // Noted before the copy, because afterwards the source may no longer hold it. A given
        // raster must turn up as the same object, a kept one as a different object.
        PIX_STORE *raster = op->viewRaster();
        op->setGiveRasterAway(give ? TRUE : FALSE);
        op->_copyTo(&copy);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op->viewRaster() == nullptr, give);
        ASSERT_NE(copy.viewRaster(), nullptr);
        EXPECT_EQ(copy.viewRaster() == raster, give);
        ASSERT_NE(copy.viewPlacedShape(), nullptr);
        EXPECT_NE(copy.viewPlacedShape(), op->viewPlacedShape());
        EXPECT_EQ(rasterPlacedMatrix(copy)[2], 3.0f);
        ASSERT_NE(copy.viewColor(), nullptr);
        EXPECT_NE(copy.viewColor(), op->viewColor());
        EXPECT_TRUE(copy.isEquivalent(op.get()));
        BBOX box;
        copy.viewRasterBBox(box);
        EXPECT_EQ(box, BBOX(0, 3, 12, 9));
    }
}

// The op is added to the first file only. Whichever file is passed first, interpolation must
// decline without raising an error and leave opacity and colour as they were.
TEST_F(RasterOp, AnOpMissingFromAKeyFrameIsNotInterpolated)
{
    TY_PATH first_path(temp.path("first.pof").c_str()), second_path(temp.path("second.pof").c_str());
    NUMBERED_PERS_FILE first(&first_path), second(&second_path);
    first.create(0);
    second.create(0);
    auto *op = new PLAIN_RASTER_OP(PLAIN_RASTER_OP::newArgs());
    op->setOpacity(0.3f);
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    color.setRGB(1.0f, 0.0f, 0.0f);
    op->setColor(&color);
    first.addObject(op);
    first.commit();
    second.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(op->interpolate(&first, &second, 0.5f));
    EXPECT_FALSE(op->interpolate(&second, &first, 0.5f));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    float opacity = 0;
    op->viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.3f);
    // Each start value is the opposite of the red expected, so a call that wrote nothing would
    // fail.
    float r = 0, g = 1, b = 1;
    op->viewColor()->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
}

// Half the difference in size is added to the operation box's origin, dropping any fraction
// towards zero. In the second case the box is 15 by 12 and the valid box 10 by 10, so x is 7 + 2
// and y is 5 + 1. The valid box's own origin plays no part. In the last case -5 / 2 gives -2 and
// -3 / 2 gives -1.
TEST(RasterOpPlacement, TheSourceRasterIsCentredInTheOperationBox)
{
    const struct {
        BBOX box, valid;
        LONG_POINT at;
    } cases[] = {
        {BBOX(0, 0, 14, 14), BBOX(0, 0, 9, 9), LONG_POINT(2, 2)},
        {BBOX(5, 7, 21, 16), BBOX(3, 3, 12, 12), LONG_POINT(9, 6)},
        {BBOX(0, 0, 9, 9), BBOX(0, 0, 9, 9), LONG_POINT(0, 0)},
        // A valid box larger than the operation box starts before it.
        {BBOX(0, 0, 9, 9), BBOX(0, 0, 14, 12), LONG_POINT(-2, -1)},
    };
    for (const auto &c : cases) EXPECT_EQ(centredRasterOffset(c.box, c.valid), c.at);
}

} // namespace

}  // namespace raster_op_offsets
