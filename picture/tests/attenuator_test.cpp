// The attenuator base: the operations a mask must supply report -3 with
// their own where texts, and the zoom factor a mask follows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "picture/op_bases/attenuator.h"
#include "picture/tests/mask_test_host.h"
#include "pixels/raster_file.h"

namespace {

// Supplies just the building of the reduced mask and leaves the other operations to the base, so
// the tests see the base's own answers. Each build is noted with its factor, which shows both how
// often the base asks and for what zoom.
class COUNTING_ATTENUATOR : public ATTENUATOR {
public:
    COUNTING_ATTENUATOR() : ATTENUATOR(newPersArgs(ATTENUATOR_LEVEL_TYPE, 4, 4), ATTENUATOR_KIND_BASE) {}
    // Builds a store the base frees.
    void buildReducedMask(int32_t zoom_factor) override
    {
        builtFor.push_back(zoom_factor);
        reducedMask = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    }
    // One entry per build, in order; an empty list means that no reduced mask was asked for.
    std::vector<int32_t> builtFor;
};

TEST(Attenuator, StubsReportInvalidInvocationWithTheirOwnWhere)
{
    COUNTING_ATTENUATOR a;
    LONG_POINT p(1, 2);
    const float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Outs that hold something before the call, to see them cleared.
    RASTER_FILE some_store(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    PIC_TEST_SHAPE some_shape(FLOAT_BBOX(0, 0, 1, 1));
    PIX_STORE *store = &some_store;
    GEOM_COMP *shape = &some_shape;
    // Pairs each expected where text with a call that should produce it. The texts are compared
    // exactly, including the run of spaces in the first one. The lambdas capture by reference, so
    // the outs they check are the locals above.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"ATTENUATOR::create( PIX_STORE *, const BBOX&,                            const LONG_POINT&, OP_RASTER_MGR * )",
         [&] { a.create(nullptr, BBOX(), p, nullptr); }},
        {"ATTENUATOR::loadPixelData( TILE*, const BBOX& )", [&] { a.loadPixelData(nullptr, BBOX()); }},
        {"ATTENUATOR::loadPixelData( PIX_VEC_LIST * )", [&] { a.loadPixelData(static_cast<PIX_VEC_LIST *>(nullptr)); }},
        {"ATTENUATOR::moveBy(float ,float )", [&] { a.moveBy(1, 2); }},
        {"ATTENUATOR::resizeBy(float ,float, OP_RASTER_MGR )", [&] { a.resizeBy(1, 2, nullptr); }},
        {"ATTENUATOR::shear(float ,float,const LONG_POINT, OP_RASTER_MGR )", [&] { a.shear(1, 2, p, nullptr); }},
        {"ATTENUATOR::rotate(float , LONG_POINT , OP_RASTER_MGR )", [&] { a.rotate(1, p, nullptr); }},
        {"ATTENUATOR::flip(float , const LONG_POINT, OP_RASTER_MGR )", [&] { a.flip(1, p, nullptr); }},
        {"ATTENUATOR::bilinear(const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, "
         "OP_RASTER_MGR*)",
         [&] { a.bilinear(p, p, p, p, nullptr); }},
        {"ATTENUATOR::perspective(const float[3][3], OP_RASTER_MGR*)", [&] { a.perspective(m, nullptr); }},
        {"ATTENUATOR::perspective(float, float, float, OP_RASTER_MGR*)", [&] { a.perspective(1, 2, 3, nullptr); }},
        {"ATTENUATOR::perspective(const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, "
         "OP_RASTER_MGR*)",
         [&] { a.perspective(p, p, p, p, nullptr); }},
        {"ATTENUATOR::viewMaskPixStore( PIX_STORE **mask_pix_store_ptr_ptr )",
         [&] {
             a.viewMaskPixStore(&store);
             EXPECT_EQ(store, nullptr);
         }},
        {"ATTENUATOR::viewShape( GEOM_COMP **shape_ptr_ptr )",
         [&] {
             a.viewShape(&shape);
             EXPECT_EQ(shape, nullptr);
         }},
        {"ATTENUATOR::setOffset( const LONG_POINT& offset )", [&] { a.setOffset(p); }},
        {"ATTENUATOR::viewOffset( const LONG_POINT& offset )", [&] { a.viewOffset(p); }},
    };
    for (const auto &[where, call] : cases) {
        // Without the reset, a call that reports nothing could pass on the error left by the row
        // before.
        resetErrorState();
        call();
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << where;
        EXPECT_EQ(std::string(errorWhere[errorLevel]), where);
    }
    // The base copies nothing and reports nothing.
    resetErrorState();
    // Starts at a non-null pointer so that the null afterwards proves duplicate cleared it.
    ATTENUATOR *copy = &a;
    a.duplicate(nullptr, &copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(a.viewAttenuatorKind(), ATTENUATOR_KIND_BASE);
}

TEST(Attenuator, ZoomFactorFollowsTheCurrentPicture)
{
    resetErrorState();
    {
        // Declared before the host, so it is destroyed after it: the attenuator must be able to
        // free its reduced mask when the host is already gone.
        COUNTING_ATTENUATOR a;
        EXPECT_EQ(a._syncZoomFactor(), 0) << "no host";
        // The host takes effect by being constructed; no other step here connects it to the
        // attenuator.
        MASK_TEST_HOST host;
        host.hasPicture = FALSE;
        EXPECT_EQ(a._syncZoomFactor(), 0) << "no picture";
        host.hasPicture = TRUE;
        // A zoom of 0 is answered as 1, which keeps it apart from the 0 that means there is no
        // host or no picture.
        host.zoom = 0;
        EXPECT_EQ(a._syncZoomFactor(), 1);
        host.zoom = 1;
        EXPECT_EQ(a._syncZoomFactor(), 1);
        // Neither zoom 0 nor zoom 1 may build anything, since a picture at factor 1 needs no
        // reduced mask.
        EXPECT_TRUE(a.builtFor.empty());
        host.zoom = 4;
        EXPECT_EQ(a._syncZoomFactor(), 4);
        // The factor passed to the build is the host's zoom itself, and the build happens within
        // the call that first sees a factor above 1.
        EXPECT_EQ(a.builtFor, std::vector<int32_t>{4});
        // Once built the reduced mask stays, whatever the factor.
        EXPECT_EQ(a._syncZoomFactor(), 4);
        // The answer follows the host to 8, but the list still holds the single 4: an existing
        // reduced mask is not rebuilt when the factor changes. Code that uses the mask cannot take
        // the latest factor as the one it was built for.
        host.zoom = 8;
        EXPECT_EQ(a._syncZoomFactor(), 8);
        EXPECT_EQ(a.builtFor, std::vector<int32_t>{4});
        EXPECT_NE(a.viewReducedMask(), nullptr);
    }
    EXPECT_FALSE(errorPending());
}

} // namespace
