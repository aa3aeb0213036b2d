// Equalise, the stored histogram and reduce laid as lenses over a real
// picture and replayed: equalise counts the lens's region in the current
// picture and maps it, the histogram changes nothing, and reduce refuses a
// picture whose region layer holds two regions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/session.h"
#include "effects/equalize_effect.h"
#include "effects/histogram_effect.h"
#include "effects/reduce_effect.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "paint/session_gi_op_host.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

namespace {

// The session's answers but for the current picture, which is the test's.
class AREA_COLOUR_HOST : public SESSION_GI_OP_HOST {
public:
    explicit AREA_COLOUR_HOST(PICTURE *picture) : SESSION_GI_OP_HOST(nullptr), picture(picture) {}
    PICTURE *viewCurrentPicture() override { return picture; }
    GEOM_INTERP *viewFillInterp() override { return GRAPHIST_GI_OP::globalFillInterp(); }

private:
    PICTURE *picture;
};

class AreaColourPicture : public PictureEffectTest {
protected:
    static REGION *areaRegion(const BBOX &box)
    {
        return new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                        RECTANGLE::newArgs()),
                          REGION::newArgs());
    }
    // Lays a lens on a rectangular region over the box, recording a copy
    // of the operation, in the picture's current op layer.
    static void layAreaLens(PICTURE *picture, const BBOX &box, BRED_OP *op)
    {
        picture->softCommit();
        LENS *lens = new LENS(areaRegion(box), LENS::newArgs());
        BRED_OP *recorded = nullptr;
        lens->recordOp(op, nullptr, &recorded);
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture, &layer);
        GRAPHIC_LIST *graphics = nullptr;
        if (layer != nullptr)
            layer->viewGraphicList(&graphics);
        ASSERT_NE(graphics, nullptr);
        lens->setRef(1, layer);
        graphics->addAtEnd(lens);
    }
    // The red channel of every pixel, row by row.
    static std::vector<int> reds(PICTURE &picture)
    {
        PIX_STORE *store = nullptr;
        picture.viewWorkPixStore(&store);
        std::vector<int> out;
        char *pixels = nullptr;
        if (store != nullptr)
            store->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 63, 47), &pixels, TRUE, FALSE);
        for (int32_t i = 0; pixels != nullptr && i < 64 * 48; ++i)
            out.push_back(static_cast<unsigned char>(pixels[i * 4 + 1]));
        PIX_STORE::deletePixelBuffer(pixels);
        return out;
    }
    // What the red channel should be: `inside` in the box, 102 elsewhere.
    static std::vector<int> redsWith(const BBOX &box, int inside)
    {
        std::vector<int> out;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                out.push_back(x >= box.left && x <= box.right && y >= box.top && y <= box.bottom ? inside : 102);
        return out;
    }
};

} // namespace

// Every pixel under the lens has one level, which equalises to 254; the
// histogram lens leaves every pixel as it was.
TEST_F(AreaColourPicture, EqualiseAndHistogramLenses)
{
    const struct {
        const char *name;
        GRAPHIST_GI_OP *(*make)();
        int inside;
    } cases[] = {
        {"equalise", [] { return static_cast<GRAPHIST_GI_OP *>(new EQUALIZE_OP()); }, 254},
        {"histogram", [] { return static_cast<GRAPHIST_GI_OP *>(new HISTOGRAM_OP()); }, 102},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path(temp.path(std::string(c.name) + ".tsy").c_str());
        PICTURE *picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        AREA_COLOUR_HOST host(picture);
        host.install();
        BBOX whole;
        picture->viewBBox(&whole);
        const BBOX lens_box(10, 8, 39, 29);
        std::unique_ptr<GRAPHIST_GI_OP> op(c.make());
        op->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        ASSERT_NO_FATAL_FAILURE(layAreaLens(picture, lens_box, op.get()));
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        // The rectangle's far corner lies outside it.
        EXPECT_EQ(reds(*picture), redsWith(BBOX(10, 8, 38, 28), c.inside));
        host.uninstall();
        resetErrorState();
        picture->close(FALSE);
        resetErrorState();
        delete picture;
    }
}

// Replayed straight on a picture: one region reduces inside it; a region
// layer with two regions stops the reduce with -31403 and leaves the
// pixels alone.
TEST_F(AreaColourPicture, ReduceRefusesTwoRegions)
{
    TY_PATH path(temp.path("reduce.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    AREA_COLOUR_HOST host(picture);
    host.install();
    REDUCE_OP reduce;
    reduce.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    picture->addRegion(areaRegion(BBOX(0, 0, 20, 10)), FALSE);
    picture->softCommit();
    reduce.replayOn(picture);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(reds(*picture), redsWith(BBOX(0, 0, -1, -1), 0));
    picture->addRegion(areaRegion(BBOX(6, 10, 16, 30)), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->softCommit();
    reduce.replayOn(picture);
    EXPECT_EQ(errorCode[errorLevel], ERR_TWO_REGIONS);
    EXPECT_STREQ(errorMessage[errorLevel], "Two regions in region layer.");
    EXPECT_STREQ(errorWhere[errorLevel], "REDUCE_OP::_perform(  )");
    resetErrorState();
    EXPECT_EQ(reds(*picture), redsWith(BBOX(0, 0, -1, -1), 0));
    host.uninstall();
    picture->close(FALSE);
    resetErrorState();
    delete picture;
}
