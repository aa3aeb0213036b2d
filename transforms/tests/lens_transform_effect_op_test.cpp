// The lens transform: its stored record, the source matrix that lens and
// source transforms compose from either side, the import transform, the
// margin and affected box, and the pixels it places into the lens.
#include "transforms/lens_transform_effect_op.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "effects/tests/picture_fixtures.h"
#include "foundation/tests/numbered_pers_file.h"
#include "geometry/brushes/ellipse_brush.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "paint/session_gi_op_host.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/analytic_shape.h"
#include "geometry/ellipse.h"
#include "geometry/projective_matrix.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "editor/source_pictures.h"
#include "picture/op_bases/bred_op.h"
#include "pixels/pix_store.h"
#include "editor/bred.h"
#include "platform/message_host.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace lens_transform_offsets {
namespace {

// The import state of the picture, as an operation-list import sets it.
class IMPORTING_LENS_TRANSFORM : public LENS_TRANSFORM_EFFECT_OP {
public:
    IMPORTING_LENS_TRANSFORM() : LENS_TRANSFORM_EFFECT_OP(newArgs()) {}
    // 0 means that no import is running; the tests use 2 for a running one. It is public so that a
    // test can switch it between two calls on the same op.
    int32_t importState = 0;

protected:
    // rotate and scaleAndOffset behave differently during an import. Overriding the query lets a
    // bare op, bound to no picture, take either path.
    int32_t viewImportState() override { return importState; }
};

// A lens transform whose affected box and margin a test can set as a
// stored record would hold them.
class STORED_LENS_TRANSFORM : public LENS_TRANSFORM_EFFECT_OP {
public:
    STORED_LENS_TRANSFORM() : LENS_TRANSFORM_EFFECT_OP(newArgs()) {}
    // Writes the two fields straight into the body, past the code that would work them out from
    // the lens and its source. A test can so pair an empty box with a margin that no real geometry
    // gave.
    void storeDelta(const BBOX &affected, int16_t margin)
    {
        putStoredBoxAt(body, LT_AFFECTED_BOX, affected);
        putInt16(body, LT_MARGIN, margin);
    }
};


// The nine elements come row by row, so elements 2 and 5 are the translation and elements 6 to 8
// the perspective row.
std::vector<float> ltMatrixOfOp(const LENS_TRANSFORM_EFFECT_OP &op)
{
    std::vector<float> m(9);
    op.viewSrcMatrix(m.data());
    return m;
}

// Returns a . b, in which b acts on a point first. The order matters to the tests, which tell lens
// transforms from source transforms by the side they are multiplied on.
std::vector<float> ltProduct(const float *a, const float *b)
{
    std::vector<float> m(9);
    matrixMultiply(a, b, m.data());
    return m;
}

// Compares element by element and not up to a common factor. A matrix that maps points alike but
// is scaled as a whole fails, so expected values must include the determinant factor of an
// adjugate.
void ltExpectMatrix(const std::vector<float> &got, const std::vector<float> &want)
{
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 1e-4f) << "element " << i;
}

std::vector<float> ltTranslation(float dx, float dy) { return {1, 0, dx, 0, 1, dy, 0, 0, 1}; }

// Some M that is neither the identity nor affine, to compose against.
const float LT_SOME_MATRIX[9] = {1.2f, 0.1f, 3.0f, -0.2f, 0.9f, -4.0f, 0.001f, 0.0f, 1.0f};

TEST(LensTransformRecord, ANewOpHoldsTheIdentityAndReadsBackByteForByte)
{
    resetErrorState();
    MEM_PERS_FILE file;
    auto *op = new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs());
    EXPECT_EQ(op->viewKind(), 99);
    // Checked before the setters run, so these are the values of a fresh op: identity matrix,
    // number 0 and a flag that is off.
    ltExpectMatrix(ltMatrixOfOp(*op), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(op->viewSrcNumber(), 0);
    EXPECT_FALSE(op->viewReadCurrent());
    op->setSrcMatrix(LT_SOME_MATRIX);
    op->setSrcPicture(7);
    op->setReadCurrent(TRUE);
    file.storeObject(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The id is taken before unloadObjects, because the op is not to be used after that; from here
    // on the record is reached by id.
    const int32_t id = op->viewObjectId();
    file.unloadObjects();
    EXPECT_EQ(file.entities[id].classNumber, LENS_TRANSFORM_EFFECT_OP_TYPE);
    EXPECT_EQ(file.entities[id].size, LENS_TRANSFORM_EFFECT_OP_BODY_BYTES - 4);
    EXPECT_EQ(file.entities[id].refs.size(), size_t(RASTER_OP_REF_SLOTS));
    // The stored data leaves out the first 4 bytes of the body, as the size check above shows.
    // Stepping back 4 lets the LT_ offsets, which count from the start of the body, be used
    // unchanged.
    const unsigned char *stored = file.entities[id].data.data() - 4;
    // Compared exactly, without a tolerance: storing copies the floats and does no arithmetic on
    // them.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(getFloat(stored, size_t(LT_MATRIX + 4 * i)), LT_SOME_MATRIX[i]);
    EXPECT_EQ(stored[LT_READ_CURRENT], 1);
    EXPECT_EQ(getInt16(stored, LT_SOURCE_NUMBER), 7);
    PERS_OBJECT *loaded = nullptr;
    // The objects were unloaded, so this reads the op back from its record and exercises the
    // loading side, including the checks on the stored values.
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    ltExpectMatrix(ltMatrixOfOp(*back), std::vector<float>(LT_SOME_MATRIX, LT_SOME_MATRIX + 9));
    EXPECT_EQ(back->viewSrcNumber(), 7);
    EXPECT_TRUE(back->viewReadCurrent());
}

TEST(LensTransformRecord, ADamagedRecordIsRefused)
{
    // Each case spoils one field of a record that is otherwise fine, so the refusal can be put
    // down to that field. The zero matrix has determinant 0; the last case writes the bit pattern
    // of a NaN into the second matrix element.
    const struct {
        const char *name;
        std::function<void(unsigned char *)> damage;
    } cases[] = {
        {"read-current flag neither on nor off", [](unsigned char *b) { b[LT_READ_CURRENT] = 2; }},
        {"source number beyond the ten slots", [](unsigned char *b) { putInt16(b, LT_SOURCE_NUMBER, 11); }},
        {"negative source number", [](unsigned char *b) { putInt16(b, LT_SOURCE_NUMBER, -1); }},
        {"singular matrix", [](unsigned char *b) { for (int i = 0; i < 9; ++i) putFloat(b, size_t(LT_MATRIX + 4 * i), 0.0f); }},
        {"matrix not a number", [](unsigned char *b) { putU32(b, LT_MATRIX + 4, 0x7FC00000u); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs());
        file.storeObject(op);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        // The damage is done to the stored bytes after unloading. Changing the op before storing
        // would go through its setters instead of the check made on loading.
        c.damage(file.entities[id].data.data() - 4);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        // The loaded pointer is not looked at; the error code is what shows the refusal.
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    }
    resetErrorState();
}

// Holds an op with neither lens nor picture, which is enough for the matrix arithmetic. The
// starting matrix does not commute with the transforms used, so multiplying on the wrong side
// shows up.
class LensTransform : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        op.setSrcMatrix(LT_SOME_MATRIX);
    }
    void TearDown() override { resetErrorState(); }
    IMPORTING_LENS_TRANSFORM op;
};

// Transforms of the lens act after M: M := T . M.
TEST_F(LensTransform, LensTransformsComposeOnTheLeft)
{
    const float pi = 3.14159265f;
    // The expected t values follow from the anchor. Scaling by 2 and 3 about (1, 2) gives offsets
    // 1 - 2 * 1 = -1 and 2 - 3 * 2 = -4. Shearing about (4, 8) gives x + 0.5 * (y - 8), offset -4,
    // and y + 0.25 * (x - 4), offset -1. The flip about the vertical line x = 3 gives 6 - x.
    const struct {
        const char *name;
        std::function<void(LENS_TRANSFORM_EFFECT_OP &)> apply;
        std::vector<float> t;
    } cases[] = {
        {"move by fractions", [](LENS_TRANSFORM_EFFECT_OP &o) { o.moveBy(2.5f, -0.25f); }, ltTranslation(2.5f, -0.25f)},
        {"scale about the anchor", [](LENS_TRANSFORM_EFFECT_OP &o) { o.scale(2.0f, 3.0f, FLOAT_POINT(1, 2)); },
         {2, 0, -1, 0, 3, -4, 0, 0, 1}},
        {"shear takes both factors", [](LENS_TRANSFORM_EFFECT_OP &o) { o.shear(0.5f, 0.25f, LONG_POINT(4, 8)); },
         {1, 0.5f, -4, 0.25f, 1, -1, 0, 0, 1}},
        {"rotate by the negated angle", [=](LENS_TRANSFORM_EFFECT_OP &o) { o.rotate(pi / 2, FLOAT_POINT(0, 0)); },
         {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {"flip by a right angle mirrors the columns",
         [=](LENS_TRANSFORM_EFFECT_OP &o) { o.flip(pi / 2, LONG_POINT(3, 0)); }, {-1, 0, 6, 0, 1, 0, 0, 0, 1}},
        {"flip by a full turn more reflects in the same line",
         [=](LENS_TRANSFORM_EFFECT_OP &o) { o.flip(pi / 2 + 2 * pi, LONG_POINT(3, 0)); }, {-1, 0, 6, 0, 1, 0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Transforms accumulate in the op, so each case starts again from the same matrix.
        op.setSrcMatrix(LT_SOME_MATRIX);
        c.apply(op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ltExpectMatrix(ltMatrixOfOp(op), ltProduct(c.t.data(), LT_SOME_MATRIX));
    }
}

TEST_F(LensTransform, RefusedTransformsLeaveTheMatrix)
{
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0 and there is no
    // inverse, although no row is zero.
    const float singular[3][3] = {{1, 2, 0}, {2, 4, 0}, {0, 0, 1}};
    const struct {
        const char *name;
        std::function<void()> apply;
        int32_t code;
    } cases[] = {
        {"x factor 0", [&] { op.scale(0.0f, 1.0f, FLOAT_POINT(0, 0)); }, ERR_X_SCALE},
        {"negative y factor", [&] { op.scale(1.0f, -2.0f, FLOAT_POINT(0, 0)); }, ERR_Y_SCALE},
        {"a perspective without inverse", [&] { op.perspective(singular); }, ERR_PIX_STORE_GEOMETRY},
        {"a source transform without inverse",
         [&] {
             const float s[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
             op.sourceTransform(s);
         },
         ERR_PIX_STORE_GEOMETRY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        // Set again for each case, so that a matrix spoiled by one case cannot make the next one
        // fail.
        op.setSrcMatrix(LT_SOME_MATRIX);
        c.apply();
        EXPECT_EQ(errorCode[errorLevel], c.code);
        // The refusal has to come before anything is written: after an error the op must still
        // hold a matrix that can be inverted.
        ltExpectMatrix(ltMatrixOfOp(op), std::vector<float>(LT_SOME_MATRIX, LT_SOME_MATRIX + 9));
    }
}

// Transforms of the source act before M: M := M . adj(S); tiny ones are
// none.
TEST_F(LensTransform, SourceTransformsComposeOnTheRight)
{
    // Both distances are at most 0.01 and count as no move, so the matrix stays as it is and no
    // error is raised.
    op.sourceMovedBy(0.004f, -0.01f);
    ltExpectMatrix(ltMatrixOfOp(op), std::vector<float>(LT_SOME_MATRIX, LT_SOME_MATRIX + 9));
    // Moving the source by (3, -2) multiplies by the opposite translation (-3, 2): a source point
    // now found at p lay at p - (3, -2) before.
    op.sourceMovedBy(3.0f, -2.0f);
    ltExpectMatrix(ltMatrixOfOp(op), ltProduct(LT_SOME_MATRIX, ltTranslation(-3.0f, 2.0f).data()));

    op.setSrcMatrix(LT_SOME_MATRIX);
    // The elements differ from the identity by at most 0.0009, which is treated as no transform.
    const float near_identity[9] = {1.0005f, 0, 0.0009f, 0, 0.9995f, 0, 0, 0, 1};
    op.sourceTransform(near_identity);
    ltExpectMatrix(ltMatrixOfOp(op), std::vector<float>(LT_SOME_MATRIX, LT_SOME_MATRIX + 9));
    // S doubles and then shifts by (4, -6). Its determinant is 4, so adj(S) is 4 times the
    // inverse.
    const float s[9] = {2, 0, 4, 0, 2, -6, 0, 0, 1};
    op.sourceTransform(s);
    // adj(S) is det(S) times the inverse: mapped points are the same.
    float adj[9];
    cofactors3x3(s, adj);
    ltExpectMatrix(ltMatrixOfOp(op), ltProduct(LT_SOME_MATRIX, adj));
    FLOAT_POINT from(5, 7), via_op, via_inverse;
    const std::vector<float> m = ltMatrixOfOp(op);
    matrixMapPoint(via_op, m.data(), from);
    // The inverse of S worked by hand: (5 - 4) / 2 = 0.5 and (7 + 6) / 2 = 6.5. Mapping this point
    // by the old matrix must agree with mapping (5, 7) by the new one, whose common factor drops
    // out in the division by w.
    FLOAT_POINT in_source((5 - 4) / 2.0f, (7 + 6) / 2.0f);
    matrixMapPoint(via_inverse, LT_SOME_MATRIX, in_source);
    EXPECT_NEAR(via_op.x, via_inverse.x, 1e-3f);
    EXPECT_NEAR(via_op.y, via_inverse.y, 1e-3f);
}

TEST_F(LensTransform, ARotationDuringAnImportIsLeftAlone)
{
    // While a list is imported, rotate returns with the matrix as it was. The same call after the
    // state goes back to 0 takes effect, so the import state alone makes the difference.
    op.importState = 2;
    op.rotate(0.7f, FLOAT_POINT(3, 3));
    ltExpectMatrix(ltMatrixOfOp(op), std::vector<float>(LT_SOME_MATRIX, LT_SOME_MATRIX + 9));
    op.importState = 0;
    op.rotate(0.7f, FLOAT_POINT(3, 3));
    float r[9];
    // The expected matrix comes from the shared raster helper, which already has the sign of the
    // angle and the anchor in it.
    rasterRotateMatrix(0.7f, FLOAT_POINT(3, 3), r);
    ltExpectMatrix(ltMatrixOfOp(op), ltProduct(r, LT_SOME_MATRIX));
}

TEST_F(LensTransform, TheImportTransformConjugatesWhileAListIsImported)
{
    LENS_IMPORT_TRANSFORM record;
    record.xScale = 2.0f;
    record.yScale = 0.5f;
    record.flipVertical = TRUE;
    const FLOAT_POINT anchor(10, 20), offset(5, -3), pre_move(1, 1);
    // T: scale about the anchor, rows mirrored about it, then the offset.
    float s[9], f[9], t[9], st[9];
    // Built right to left: scale first, then mirror, then move. Scaling gives x -> 2x - 10 and y
    // -> 0.5y + 10, mirroring turns y into 40 - y, and the offset leaves x -> 2x - 5 and y ->
    // -0.5y + 27.
    rasterScaleMatrix(2.0f, 0.5f, anchor, s);
    rasterFlipMatrix(0.0f, anchor, f);
    matrixMultiply(f, s, st);
    const std::vector<float> move = ltTranslation(5, -3);
    matrixMultiply(move.data(), st, t);
    float adj_t[9];
    cofactors3x3(t, adj_t);

    op.importState = 2;
    op.setRasterPoint(LONG_POINT(13, 27));
    op.scaleAndOffset(record, anchor, offset, pre_move);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // During an import lens and source are both carried by T, so the result is T . M . adj(T). The
    // pre-move takes no part in this branch.
    ltExpectMatrix(ltMatrixOfOp(op), ltProduct(ltProduct(t, LT_SOME_MATRIX).data(), adj_t));
    LONG_POINT p;
    op.viewRasterPoint(p);
    // (13 - 10) * 2 + 5 + 10 and trunc((27 - 20) * 0.5 - 3 + 20) = trunc(20.5).
    EXPECT_EQ(p, LONG_POINT(21, 20));

    // Otherwise the source side is carried by the scale and the pre-move.
    op.importState = 0;
    op.setSrcMatrix(LT_SOME_MATRIX);
    op.scaleAndOffset(record, anchor, offset, pre_move);
    float t1[9], adj_t1[9];
    const std::vector<float> pre = ltTranslation(1, 1);
    // T1 scales first and then moves by the pre-move, giving x -> 2x - 9 and y -> 0.5y + 11.
    // Neither the mirroring nor the offset goes to the source side here; the lens side is still
    // the full T.
    matrixMultiply(pre.data(), s, t1);
    cofactors3x3(t1, adj_t1);
    ltExpectMatrix(ltMatrixOfOp(op), ltProduct(ltProduct(t, LT_SOME_MATRIX).data(), adj_t1));
}

// The margin is the farthest the source reaches past the lens on one of its sides, negative when
// it lies within. The affected box is the union of both boxes.
TEST(LensTransformDelta, MarginAndAffectedBox)
{
    // Boxes are top, left, right, bottom. "inside" gives -10, since the nearest sides are 10 short
    // of the lens edge; "reaching left" gives 10 - 2 = 8; "reaching down" gives 75 - 50 = 25. With
    // another picture the margin is 0, yet the box is still the union. The last two reach 99990
    // and 70000 and are held at 32767, while their boxes keep the full values.
    const struct {
        const char *name;
        BBOX lens, source;
        Boolean same;
        int16_t margin;
        BBOX affected;
    } cases[] = {
        {"inside", BBOX(10, 10, 50, 50), BBOX(20, 20, 30, 30), TRUE, -10, BBOX(10, 10, 50, 50)},
        {"reaching left", BBOX(10, 10, 50, 50), BBOX(12, 2, 30, 30), TRUE, 8, BBOX(10, 2, 50, 50)},
        {"reaching down", BBOX(10, 10, 50, 50), BBOX(12, 12, 30, 75), TRUE, 25, BBOX(10, 10, 50, 75)},
        {"another picture", BBOX(10, 10, 50, 50), BBOX(12, 2, 30, 30), FALSE, 0, BBOX(10, 2, 50, 50)},
        {"no lens box", BBOX(), BBOX(1, 2, 3, 4), TRUE, 5, BBOX(1, 2, 3, 4)},
        {"far beyond the 16-bit field", BBOX(0, 0, 10, 10), BBOX(0, 0, 100000, 10), TRUE, 32767,
         BBOX(0, 0, 100000, 10)},
        {"far before it", BBOX(0, 0, 10, 10), BBOX(0, -70000, 10, 10), TRUE, 32767, BBOX(0, -70000, 10, 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int16_t margin = 0;
        BBOX affected;
        lensSourceDelta(c.lens, c.source, c.same, &margin, &affected);
        EXPECT_EQ(margin, c.margin);
        EXPECT_EQ(affected, c.affected);
    }
}

// Over a real picture: a lens on a rectangle of a picture painted with a
// gradient, its op bound to the lens.
class LensTransformPixels : public PictureEffectTest {
protected:
    void SetUp() override
    {
        PictureEffectTest::SetUp();
        // The host is global, so the earlier one is remembered and put back in TearDown; the
        // installed one is a member of this fixture and dies with it.
        saved = BRED_OP_HOST::current();
        BRED_OP_HOST::install(&host);
        TY_PATH path(temp.path("lens.tsy").c_str());
        picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture->viewCurrPixStore(&store);
        ASSERT_NE(store, nullptr);
        std::vector<uint8_t> pixels(64 * 48 * 4);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                // The second byte is x * 4, at most 252, and the third y * 5, at most 235. Neither
                // wraps, so together they identify each pixel, and one taken from the wrong place
                // is noticed.
                uint8_t *p = &pixels[size_t(y * 64 + x) * 4];
                p[0] = 255;
                p[1] = uint8_t(x * 4);
                p[2] = uint8_t(y * 5);
                p[3] = uint8_t((x * 7 + y * 3) & 0xFF);
            }
        store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, 63, 47), -2);
        host.picture = picture;
        // Both corners belong to the rectangle, so the lens covers 20 x 16 pixels: x 10 to 29 and
        // y 8 to 23.
        auto *outline = new RECTANGLE(LONG_POINT(10, 8), LONG_POINT(29, 23), RECTANGLE::newArgs());
        region = new REGION(outline, REGION::newArgs());
        // This lens is not added to the picture. The fixture keeps it and deletes it itself in
        // TearDown.
        lens = new LENS(region, LENS::newArgs());
        op = std::make_unique<LENS_TRANSFORM_EFFECT_OP>(LENS_TRANSFORM_EFFECT_OP::newArgs());
        op->setRef1(lens);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        // The op refers to the lens, so it goes first. The host must not point at the picture when
        // that is deleted, and the base class is taken down last because it was set up first.
        op.reset();
        delete lens;
        host.picture = nullptr;
        delete picture;
        BRED_OP_HOST::install(saved);
        PictureEffectTest::TearDown();
    }
    // A lens on the op's lens's rectangle, added to the picture and
    // selected; null when the picture has no selection.
    LENS *selectLensLikeTheOps()
    {
        REGION *selected_region =
            new REGION(new RECTANGLE(LONG_POINT(10, 8), LONG_POINT(29, 23), RECTANGLE::newArgs()), REGION::newArgs());
        LENS *selected = nullptr;
        // The qualified name calls PICTURE's own addLens even if the object were of a derived
        // class that overrides it.
        picture->PICTURE::addLens(selected_region, &selected);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        // Without a selection object there is nothing to select the lens in; callers assert on the
        // null.
        if (selection == nullptr) return nullptr;
        selection->addLens(selected, TRUE);
        return selected;
    }
    std::vector<uint8_t> pixelsOf(PIX_STORE *from, const BBOX &box)
    {
        // Box edges are inclusive, hence the + 1 on both sides: BBOX(0, 0, 19, 15) is 20 x 16
        // pixels of 4 bytes each.
        std::vector<uint8_t> out(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4);
        from->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(out.data()), TRUE);
        return out;
    }
    paint_test::PICTURE_OP_TEST_HOST host;
    BRED_OP_HOST *saved = nullptr;
    PICTURE *picture = nullptr;
    PIX_STORE *store = nullptr;
    REGION *region = nullptr;
    LENS *lens = nullptr;
    std::unique_ptr<LENS_TRANSFORM_EFFECT_OP> op;
};

TEST_F(LensTransformPixels, ANewOpDrawsTheLensUnchanged)
{
    const std::vector<uint8_t> before = pixelsOf(store, BBOX(0, 0, 63, 47));
    op->_perform();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixelsOf(store, BBOX(0, 0, 63, 47)), before);
    PIX_STORE *placed = nullptr;
    BBOX box;
    // Starts at TRUE so that the FALSE expected below must come from the call. The placed store is
    // handed to the caller, who deletes it.
    Boolean resampled = TRUE;
    op->placeSourcePixels(store, &placed, &box, &resampled);
    std::unique_ptr<PIX_STORE> owned(placed);
    ASSERT_NE(placed, nullptr);
    EXPECT_FALSE(resampled);
    EXPECT_EQ(box, BBOX(8, 10, 29, 23));
    // The placed store counts from its own corner: its pixel (0, 0) stands at (10, 8) of the
    // picture, which the returned box tells.
    EXPECT_EQ(pixelsOf(placed, BBOX(0, 0, 19, 15)), pixelsOf(store, box));
}

TEST_F(LensTransformPixels, AWholeTranslationMovesThePixelsWithoutResampling)
{
    // The lens moved by (7, 3): the source is still the lens's first place.
    op->moveBy(7.0f, 3.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *placed = nullptr;
    BBOX box;
    Boolean resampled = TRUE;
    op->placeSourcePixels(store, &placed, &box, &resampled);
    std::unique_ptr<PIX_STORE> owned(placed);
    ASSERT_NE(placed, nullptr);
    EXPECT_FALSE(resampled);
    // The lens outline taken back through the move.
    const BBOX source_box(8 - 3, 10 - 7, 29 - 7, 23 - 3);
    // Moving the source box forward again gives the lens's own box, top 8, left 10, right 29,
    // bottom 23. The result lands in the lens, whatever the source.
    EXPECT_EQ(box, BBOX(source_box.top + 3, source_box.left + 7, source_box.right + 7, source_box.bottom + 3));
    EXPECT_EQ(pixelsOf(placed, BBOX(0, 0, 19, 15)), pixelsOf(store, source_box));
}

TEST_F(LensTransformPixels, AnyOtherMatrixResamplesAndASourceOutsideGivesNothing)
{
    // A rotation cannot be done by copying whole pixels, so the flag must turn from FALSE to TRUE.
    op->rotate(0.3f, FLOAT_POINT(20, 16));
    PIX_STORE *placed = nullptr;
    BBOX box;
    Boolean resampled = FALSE;
    op->placeSourcePixels(store, &placed, &box, &resampled);
    std::unique_ptr<PIX_STORE> owned(placed);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(resampled);
    ASSERT_NE(placed, nullptr);

    op->resetSrcMatrix();
    // The source is now at x 510 to 529, far beyond the last column 63. Nothing is placed and the
    // pointer stays null, but this counts as an ordinary outcome and not as an error.
    op->moveBy(-500.0f, 0.0f);
    PIX_STORE *none = nullptr;
    op->placeSourcePixels(store, &none, &box, &resampled);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(LensTransformPixels, TheMarginCountsOnlyForThePictureItself)
{
    op->moveBy(-4.0f, 0.0f);
    // The source lies 4 to the right of the lens (14..33 against 10..29);
    // its box counts one past its right and bottom pixels.
    EXPECT_EQ(op->viewSourceMargin(), 5);
    BBOX affected;
    op->viewAffectedBBox(affected);
    EXPECT_EQ(affected, BBOX(8, 10, 34, 24));
}

TEST_F(LensTransformPixels, ASlotHoldingNoLensIsRefusedSilently)
{
    // The region takes the place where the op expects its lens. The op must notice the wrong class
    // instead of using the region as a lens, and the box is left empty.
    op->setRef(1, region);
    BBOX box;
    op->viewSourceBBox(box);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_TRUE(box.isEmpty());
    resetErrorState();
    // The fixture's binding is restored once the error is cleared, so that TearDown meets the op
    // as SetUp left it.
    op->setRef1(lens);
}

TEST_F(LensTransformPixels, TheRenderedBoxIsTheAffectedBoxCutToThePicture)
{
    // Moving by -4 puts the source at x 14 to 33, and one past gives 34. Moving by -40 puts it at
    // 50 to 69, so 70 is cut to the last column, 63. A box that is known makes the reported margin
    // 0; the stored margin 7 is used when there is none.
    const struct {
        const char *name;
        std::function<void(STORED_LENS_TRANSFORM &)> set;
        BBOX box;
        int16_t margin;
    } cases[] = {
        {"source beside the lens", [](STORED_LENS_TRANSFORM &o) { o.moveBy(-4.0f, 0.0f); }, BBOX(8, 10, 34, 24), 0},
        {"source past the picture's right edge", [](STORED_LENS_TRANSFORM &o) { o.moveBy(-40.0f, 0.0f); },
         BBOX(8, 10, 63, 24), 0},
        {"no affected box: the stored margin", [](STORED_LENS_TRANSFORM &o) { o.storeDelta(BBOX(), 7); }, BBOX(), 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new op for each case, since stored fields and moves would otherwise carry over.
        STORED_LENS_TRANSFORM stored;
        stored.setRef1(lens);
        c.set(stored);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BBOX box;
        // The outputs start at -1, a value no case expects, so an output left unwritten is
        // noticed.
        int16_t margin = -1;
        int32_t pad1 = -1, pad2 = -1;
        stored.viewRenderedBBox(box, &margin, &pad1, &pad2);
        // Empty boxes are tested by isEmpty and not by equality, because two boxes can both be
        // empty with different edges.
        if (c.box.isEmpty())
            EXPECT_TRUE(box.isEmpty());
        else
            EXPECT_EQ(box, c.box);
        EXPECT_EQ(margin, c.margin);
        // No brush is attached to these ops, so there is no padding.
        EXPECT_EQ(pad1, 0);
        EXPECT_EQ(pad2, 0);
    }
}

TEST_F(LensTransformPixels, ABrushPadsTheRenderedBoxByHalfItsSize)
{
    auto *brush = new ELLIPSE_BRUSH(ELLIPSE_BRUSH::newArgs());
    // The larger side decides for both pads: 9 / 2 = 4.5 becomes 5, whereas the 4 would need just
    // 2.
    brush->setSize(9.0f, 4.0f);
    std::unique_ptr<ELLIPSE_BRUSH> owned(brush);
    op->setParts(nullptr, brush);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX box;
    int16_t margin = 0;
    int32_t pad1 = 0, pad2 = 0;
    op->viewRenderedBBox(box, &margin, &pad1, &pad2);
    EXPECT_EQ(pad1, 5);
    EXPECT_EQ(pad2, 5);
}

TEST_F(LensTransformPixels, TheSourceRectangleReachesOnePastTheLens)
{
    op->moveBy(-4.0f, 0.0f);
    GEOM_COMP *rect = nullptr;
    op->viewShape(&rect);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(rect, nullptr);
    FLOAT_BBOX box;
    rect->viewBBox(box);
    // The source pixels are x 14 to 33 and y 8 to 23. As a shape their far edges lie one further,
    // at 34 and 24, while the near edges stay.
    EXPECT_EQ(box.left, 14.0f);
    EXPECT_EQ(box.top, 8.0f);
    EXPECT_EQ(box.right, 34.0f);
    EXPECT_EQ(box.bottom, 24.0f);
    // A source wholly outside the picture gives none.
    op->moveBy(-500.0f, 0.0f);
    // The pointer still holds the earlier shape, so the call has to write null itself when the
    // source misses the picture.
    op->viewShape(&rect);
    EXPECT_EQ(rect, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(LensTransformPixels, PerformingReportsItsProgressInOneStep)
{
    paint_test::PROGRESS_RECORDING_HOST progress(session);
    GRAPHIST_GI_OP_HOST *was = GRAPHIST_GI_OP_HOST::current();
    progress.install();
    op->_perform();
    // The recording host is a local variable. The former host is put back before the assertion,
    // which could leave the test early with a pointer to a dead host still installed.
    GRAPHIST_GI_OP_HOST::install(was);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The values rise to exactly 1.0 at the end, with no further reports in between.
    EXPECT_EQ(progress.reported, (std::vector<float>{0.2f, 0.9f, 1.0f}));
}

TEST_F(LensTransformPixels, KeyFramesCarryTheSourceSideBetweenThem)
{
    // The factor is 0.5. In the first case the raster points differ by (-4, -2), half of which is
    // (-2, -1). The later matrix's own move of 10 does not appear in the result: a differing
    // matrix makes the step happen but is not blended in. With equal matrices the raster points
    // are ignored, though the call still reports a change.
    const struct {
        const char *name;
        std::vector<float> later_matrix;
        LONG_POINT later_point;
        bool changed;
        std::vector<float> want;
    } cases[] = {
        // Halfway from raster point (0, 0) to (4, 2): M := M . T((0 - 4) / 2, (0 - 2) / 2).
        {"another matrix and raster point", ltTranslation(10, 0), LONG_POINT(4, 2), true, ltTranslation(-2, -1)},
        {"the same matrix: nothing to carry", {1, 0, 0, 0, 1, 0, 0, 0, 1}, LONG_POINT(4, 2), true,
         {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // The round number keeps the file names apart, so the second case does not meet the files
        // of the first.
        TY_PATH first_path(temp.path("lt_first" + std::to_string(round) + ".pof").c_str());
        TY_PATH second_path(temp.path("lt_second" + std::to_string(round) + ".pof").c_str());
        NUMBERED_PERS_FILE first(&first_path), second(&second_path);
        first.create(0);
        second.create(0);
        auto *earlier = new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs());
        auto *later = new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs());
        later->setSrcMatrix(c.later_matrix.data());
        later->setRasterPoint(c.later_point);
        first.addObject(earlier);
        second.addObject(later);
        // interpolate is given the two files and no second op, so the counterpart has to be found
        // by its id. Equal ids are therefore needed for the case to mean anything.
        ASSERT_EQ(earlier->viewObjectId(), later->viewObjectId());
        EXPECT_EQ(bool(earlier->interpolate(&first, &second, 0.5f)), c.changed);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        ltExpectMatrix(ltMatrixOfOp(*earlier), c.want);
        first.commit();
        second.commit();
    }
}

TEST_F(LensTransformPixels, ASourceShapeIsFittedAndCentredInASourcePicture)
{
    // The selection in the picture: one lens like the op's.
    LENS *selected = selectLensLikeTheOps();
    ASSERT_NE(selected, nullptr);
    // A source picture half the picture's size in slot 1.
    TY_PATH source_path(temp.path("source.tsy").c_str());
    auto source = std::make_unique<PICTURE>(&source_path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    source->create(32, 24, OTYPE_RGBA, 72.0f, &white);
    // The same number addresses the slot here and the source in the op. 0 is left for the picture
    // itself.
    SRC_PICTURE *slot = session->viewSourcePictures()->viewSource(1);
    ASSERT_NE(slot, nullptr);
    // The slot borrows the picture, and the unique_ptr still owns it. The slot is cleared right
    // after the call so that the session is not left pointing at a picture that is about to go.
    slot->picture = source.get();
    op->setSrcPicture(1);
    GEOM_COMP *shape = op->viewSrcShape(FALSE);
    slot->picture = nullptr;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    ASSERT_NE(shape, nullptr);
    FLOAT_BBOX placed;
    shape->viewBBox(placed);
    // 19 x 15 scaled by 1.6 to fit 32 x 24, then centred (whole pixels).
    EXPECT_NEAR(placed.left, 0.0f, 0.01f);
    EXPECT_NEAR(placed.top, 0.0f, 0.01f);
    // The factors are 32 / 19 = 1.68 and 24 / 15 = 1.6, and the smaller one lets both sides fit.
    // The width becomes 30.4, and the left gap of (32 - 30.4) / 2 = 0.8 drops to 0 in whole
    // pixels.
    EXPECT_NEAR(placed.right - placed.left, 19.0f * 1.6f, 0.01f);
    EXPECT_LE(placed.bottom, 24.0f);
    // The source matrix takes the placed shape back onto the lens.
    std::vector<float> m = ltMatrixOfOp(*op);
    FLOAT_POINT corner;
    matrixMapPoint(corner, m.data(), FLOAT_POINT(placed.left, placed.top));
    EXPECT_NEAR(corner.x, 10.0f, 0.01f);
    EXPECT_NEAR(corner.y, 8.0f, 0.01f);
    matrixMapPoint(corner, m.data(), FLOAT_POINT(placed.right, placed.bottom));
    EXPECT_NEAR(corner.x, 29.0f, 0.01f);
    EXPECT_NEAR(corner.y, 23.0f, 0.01f);
    picture->clearSelection(FALSE);
    source->forceClose();
}

TEST_F(LensTransformPixels, WithNothingSelectedTheSourceShapeIsOnlyCentred)
{
    // No selection box to fit: the shape keeps its size (nothing is
    // divided by an empty box) and is centred in the source picture.
    TY_PATH source_path(temp.path("plain_source.tsy").c_str());
    auto source = std::make_unique<PICTURE>(&source_path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    source->create(32, 24, OTYPE_RGBA, 72.0f, &white);
    SRC_PICTURE *slot = session->viewSourcePictures()->viewSource(2);
    ASSERT_NE(slot, nullptr);
    slot->picture = source.get();
    op->setSrcPicture(2);
    GEOM_COMP *shape = op->viewSrcShape(FALSE);
    slot->picture = nullptr;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    ASSERT_NE(shape, nullptr);
    FLOAT_BBOX placed;
    shape->viewBBox(placed);
    EXPECT_NEAR(placed.right - placed.left, 19.0f, 0.01f);
    // (32 - 19) / 2 = 6.5 and (24 - 15) / 2 = 4.5, each cut down to whole pixels.
    EXPECT_NEAR(placed.left, 6.0f, 0.01f);
    EXPECT_NEAR(placed.top, 4.0f, 0.01f);
    FLOAT_POINT corner;
    std::vector<float> m = ltMatrixOfOp(*op);
    // With no scaling the matrix is a plain move of (4, 4), from (6, 4) to the lens corner (10,
    // 8).
    matrixMapPoint(corner, m.data(), FLOAT_POINT(placed.left, placed.top));
    EXPECT_NEAR(corner.x, 10.0f, 0.01f);
    EXPECT_NEAR(corner.y, 8.0f, 0.01f);
    source->forceClose();
}

// A source slot naming no file has nothing to transform: the op paints
// the slot's default picture into the picture as a pattern through the
// current editor, and the picture's own pixels under it are not moved.
TEST_F(LensTransformPixels, ASourceWithoutAFilePaintsItsDefaultPictureAsAPattern)
{
    // The pattern fills the selection: the op's lens, selected.
    LENS *selected = selectLensLikeTheOps();
    ASSERT_NE(selected, nullptr);
    // The op is bound to the selected lens for this test, so that the lens and the selection the
    // pattern fills are the same.
    op->setRef1(selected);
    picture->resetReplayBBox();
    // The pattern is drawn where the picture renders.
    PIX_STORE *rendered = nullptr;
    picture->viewRenderPixStore(&rendered);
    ASSERT_NE(rendered, nullptr);
    BRED editor(picture);
    session->setCurrentBred(&editor);
    SESSION_GI_OP_HOST painting(session);
    GRAPHIST_GI_OP_HOST *was = GRAPHIST_GI_OP_HOST::current();
    painting.install();
    op->setSrcPicture(3);
    op->_perform();
    // The outcome is noted first and asserted after the cleanup. Asserting at once could leave the
    // host, the current editor and the binding pointing at objects of this test.
    const bool failed = errorPending();
    // The text is copied before resetErrorState clears the error slots.
    const std::string message = failed ? errorMessage[errorLevel] : "";
    resetErrorState();
    GRAPHIST_GI_OP_HOST::install(was);
    session->setCurrentBred(nullptr);
    op->setRef1(lens);
    picture->clearSelection(FALSE);
    ASSERT_FALSE(failed) << message;
    SRC_PICTURE *slot = session->viewSourcePictures()->viewSource(3);
    ASSERT_NE(slot, nullptr);
    // The look-up during painting filled the empty slot with the default picture and left it
    // there.
    EXPECT_NE(slot->picture, nullptr);
    std::vector<uint8_t> tile(size_t(SRC_DEFAULT_SIDE) * SRC_DEFAULT_SIDE * 4);
    fillSrcDefaultPixels(3, SRC_DEFAULT_SIDE, SRC_DEFAULT_SIDE, tile.data());
    // Points in the lens, each against the tile repeated from the
    // picture's corner (the picture's own pixels there are not the tile's).
    const LONG_POINT points[] = {{12, 10}, {13, 9}, {17, 14}, {27, 21}, {20, 12}};
    // The box around each point has equal edges and so is a single pixel. The tile is repeated
    // from the picture's corner and not from the lens's, so the pixel in it is found by the
    // remainders of x and y alone.
    for (const LONG_POINT &p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const std::vector<uint8_t> got = pixelsOf(rendered, BBOX(p.y, p.x, p.x, p.y));
        const size_t at = (size_t(p.y % SRC_DEFAULT_SIDE) * SRC_DEFAULT_SIDE + size_t(p.x % SRC_DEFAULT_SIDE)) * 4;
        EXPECT_EQ(got, std::vector<uint8_t>(tile.begin() + std::ptrdiff_t(at), tile.begin() + std::ptrdiff_t(at + 4)));
    }
}

// Replayed with its lens, the op paints the default picture into that lens
// alone: the picture outside the lens's outline keeps its own pixels, also
// in the corners of the lens's box that an ellipse leaves out, and also
// when the lens is not the one selected.
TEST_F(LensTransformPixels, TheDefaultPicturesPatternStaysInsideTheLens)
{
    auto *ellipse = new ELLIPSE;
    // Centre (30, 22) with size 40 x 30 gives a box of about x 10 to 50 and y 7 to 37, well inside
    // the picture, which leaves room to test outside it.
    ellipse->setCenterAndSize(LONG_POINT(30, 22), 40, 30);
    LENS *oval = nullptr;
    picture->PICTURE::addLens(new REGION(ellipse, REGION::newArgs()), &oval);
    ASSERT_NE(oval, nullptr);
    // The op is unbound from the fixture's lens before it is recorded, so that its lens comes from
    // the recording and not from SetUp.
    op->setRef1(nullptr);
    op->setSrcPicture(3);
    BRED_OP *recorded = nullptr;
    oval->recordOp(op.get(), nullptr, &recorded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The rectangle lens of the fixture is the one selected.
    LENS *selected = selectLensLikeTheOps();
    ASSERT_NE(selected, nullptr);
    PIX_STORE *rendered = nullptr;
    picture->viewRenderPixStore(&rendered);
    ASSERT_NE(rendered, nullptr);
    // Taken after recording and before the replay, so that differences found later are the work of
    // the replay.
    const std::vector<uint8_t> before = pixelsOf(rendered, BBOX(0, 0, 63, 47));
    BRED editor(picture);
    session->setCurrentBred(&editor);
    SESSION_GI_OP_HOST painting(session);
    GRAPHIST_GI_OP_HOST *was = GRAPHIST_GI_OP_HOST::current();
    painting.install();
    picture->replay(oval);
    const bool failed = errorPending();
    const std::string message = failed ? errorMessage[errorLevel] : "";
    resetErrorState();
    GRAPHIST_GI_OP_HOST::install(was);
    session->setCurrentBred(nullptr);
    picture->clearSelection(FALSE);
    ASSERT_FALSE(failed) << message;
    std::vector<uint8_t> tile(size_t(SRC_DEFAULT_SIDE) * SRC_DEFAULT_SIDE * 4);
    fillSrcDefaultPixels(3, SRC_DEFAULT_SIDE, SRC_DEFAULT_SIDE, tile.data());
    const std::vector<uint8_t> after = pixelsOf(rendered, BBOX(0, 0, 63, 47));
    // A point such as (12, 9) is in the ellipse's box but not in the ellipse: (18 / 20)^2 + (13 /
    // 15)^2 is about 1.56, over 1. The last six points lie outside the box as well.
    const struct {
        LONG_POINT at;
        bool inside;
    } points[] = {
        {{30, 22}, true},  {{15, 22}, true},  {{44, 22}, true},  {{30, 10}, true},  {{30, 33}, true},
        {{12, 9}, false},  {{47, 9}, false},  {{12, 35}, false}, {{47, 35}, false}, {{0, 0}, false},
        {{5, 22}, false},  {{56, 22}, false}, {{30, 2}, false},  {{30, 44}, false}, {{63, 47}, false},
    };
    for (const auto &p : points) {
        SCOPED_TRACE(testing::Message() << p.at.x << "," << p.at.y << (p.inside ? " inside" : " outside"));
        // before and after hold the whole picture, 64 pixels a row and 4 bytes a pixel.
        const size_t here = (size_t(p.at.y) * 64 + size_t(p.at.x)) * 4;
        const std::vector<uint8_t> got(after.begin() + std::ptrdiff_t(here), after.begin() + std::ptrdiff_t(here + 4));
        const size_t at =
            (size_t(p.at.y % SRC_DEFAULT_SIDE) * SRC_DEFAULT_SIDE + size_t(p.at.x % SRC_DEFAULT_SIDE)) * 4;
        const std::vector<uint8_t> pattern(tile.begin() + std::ptrdiff_t(at), tile.begin() + std::ptrdiff_t(at + 4));
        const std::vector<uint8_t> own(before.begin() + std::ptrdiff_t(here), before.begin() + std::ptrdiff_t(here + 4));
        // If pattern and picture agreed at a point, the next check would pass whatever was painted
        // there.
        ASSERT_NE(pattern, own) << "the fixture cannot tell the pattern from the picture here";
        EXPECT_EQ(got, p.inside ? pattern : own);
    }
}

// A slot whose file has gone tells the user once and answers nothing; the
// next look-up gives the slot's default picture, in which the source
// shape is then placed.
TEST_F(LensTransformPixels, AMissingSourceFileFallsBackToTheDefaultPicture)
{
    SCRIPTED_MESSAGE_HOST messages;
    installMessageHost(&messages);
    SRC_PICTURE_ARRAY *sources = session->viewSourcePictures();
    // The array index counts from 0 and the source number from 1, so index 3 is the source that
    // the op calls 4.
    sources->setSrcPictureAt(3, temp.path("gone.tsy").c_str(), nullptr);
    // Setting the number already looks the source up, so the message appears here. The op itself
    // raises no error.
    op->setSrcPicture(4);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("hasn't existed"), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(sources->viewSource(4)->picture, nullptr);
    GEOM_COMP *shape = op->viewSrcShape(FALSE);
    // The message host is a local variable and is removed before the assertions that could leave
    // the test.
    installMessageHost(nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Still one message: the second look-up takes the default picture without telling the user
    // again.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(sources->viewSource(4)->picture, nullptr);
    ASSERT_NE(shape, nullptr);
    FLOAT_BBOX placed;
    shape->viewBBox(placed);
    // Nothing selected to fit: centred on the default picture.
    EXPECT_NEAR(placed.right - placed.left, 19.0f, 0.01f);
    // The tolerance is a whole pixel because centring drops fractions, as with 6.5 going to 6.
    EXPECT_NEAR((placed.left + placed.right) * 0.5f, float(SRC_DEFAULT_SIDE) * 0.5f, 1.0f);
}

// A reduced target reads the source reduced to its scale: the placed
// store keeps that scale and each of its pixels is the source's at the
// same place.  The current store, when the flag asks for it, is read as
// last committed: the gradient written over the grey picture in this
// fixture is not committed yet, so it reads grey.
TEST_F(LensTransformPixels, AReducedTargetReadsTheSourceAtItsScale)
{
    // The lens is 20 x 16, and both sides divide by 1, 2 and 4, so the reduced squares fill it
    // without a remainder.
    const struct {
        int32_t scale;
        bool readCurrent;
    } cases[] = {{1, false}, {2, false}, {4, false}, {1, true}, {2, true}};
    const std::vector<uint8_t> grey = {255, 102, 102, 102};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.readCurrent ? ", current store" : ""));
        op->setReadCurrent(c.readCurrent ? TRUE : FALSE);
        PIX_STORE *placed = nullptr;
        BBOX box;
        Boolean resampled = TRUE;
        op->placeSourcePixels(store, &placed, &box, &resampled, c.scale);
        std::unique_ptr<PIX_STORE> owned(placed);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(placed, nullptr);
        EXPECT_FALSE(resampled);
        // The box stays in full-size coordinates whatever the scale, and reduction alone does not
        // count as resampling.
        EXPECT_EQ(box, BBOX(8, 10, 29, 23));
        EXPECT_EQ(placed->scaleFactor(), c.scale);
        // The loop steps by one square and stops before a square that would pass the edge. The
        // placed store is addressed in full-size coordinates too, not in reduced ones.
        for (int32_t y = 0; y + c.scale <= 16; y += c.scale)
            for (int32_t x = 0; x + c.scale <= 20; x += c.scale) {
                // A reduced store holds one pixel a square of its scale,
                // squares counted from the source's own corner.
                const int32_t sx = (10 + x) / c.scale * c.scale, sy = (8 + y) / c.scale * c.scale;
                ASSERT_EQ(pixelsOf(placed, BBOX(y, x, x, y)),
                          c.readCurrent ? grey : pixelsOf(store, BBOX(sy, sx, sx, sy)))
                    << x << "," << y;
            }
    }
}

} // namespace

}  // namespace lens_transform_offsets
