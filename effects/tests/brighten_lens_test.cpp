// A lens with a brighten operation laid over part of a real picture and
// replayed: the pixels under the lens are brightened, the rest are not;
// undo, redo and reopening the saved file keep it so.  An operation stored
// without its effect reports an error when replayed instead of failing on
// the missing effect.
#include <gtest/gtest.h>

#include <string>

#include "editor/session.h"
#include "effects/add_noise_effect.h"
#include "effects/brighten_op.h"
#include "effects/tests/picture_fixtures.h"
#include "paint/tests/gi_op_test_host.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/tests/temp_dir.h"

namespace {

class BrightenLens : public PictureEffectTest {
protected:
    // Lays a lens on a rectangular region over the box, recording a copy
    // of the operation, in the picture's current op layer as one step.
    static void layLens(PICTURE *picture, const BBOX &box, BRED_OP *op)
    {
        picture->softCommit();
        REGION *region = new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs());
        LENS *lens = new LENS(region, LENS::newArgs());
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
    // Lays a lens brightening by 20 over the box and replays the whole
    // picture.  The operation brightens the whole area its interpreter is
    // given: the lens's region limits it to the box.
    static void brightenAndReplay(PICTURE *picture, const BBOX &box)
    {
        BBOX whole;
        picture->viewBBox(&whole);
        BRIGHTEN_OP brighten;
        brighten.setAmount(20);
        brighten.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        ASSERT_NO_FATAL_FAILURE(layLens(picture, box, &brighten));
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
};

} // namespace

TEST_F(BrightenLens, ReplayedUndoneRedoneAndReopened)
{
    const std::string file = temp.path("brighten.tsy");
    TY_PATH path(file.c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NO_FATAL_FAILURE(brightenAndReplay(picture, BBOX(10, 8, 39, 29)));
    EXPECT_EQ(redAt(*picture, 20, 20), 122);
    EXPECT_EQ(redAt(*picture, 2, 2), 102);
    EXPECT_EQ(redAt(*picture, 50, 40), 102);

    picture->undo();
    EXPECT_EQ(redAt(*picture, 20, 20), 102);
    picture->redo();
    EXPECT_EQ(redAt(*picture, 20, 20), 122);
    picture->commit();
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    delete picture;

    PICTURE reopened(&path);
    reopened.open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(redAt(reopened, 20, 20), 122);
    EXPECT_EQ(redAt(reopened, 2, 2), 102);
    reopened.close(FALSE);
}

// A new operation left at the amount it starts with moves the pixels under
// a lens by 20 in its own direction; a typed amount by that amount.
TEST_F(BrightenLens, ANewOperationMovesTheLensByTheAmountItStartsWith)
{
    const struct {
        const char *name;
        bool darken;
        int32_t typed; // 0: left at its start
        int red;
    } cases[] = {
        {"brighten at its start", false, 0, 122},
        {"darken at its start", true, 0, 82},
        {"brighten 37", false, 37, 139},
        {"darken 37", true, 37, 65},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = temp.path(std::string(c.darken ? "darken" : "brighten") +
                                           std::to_string(c.typed) + ".tsy");
        TY_PATH path(file.c_str());
        PICTURE *picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BBOX whole;
        picture->viewBBox(&whole);
        BRIGHTEN_OP brighten;
        DARKEN_OP darken;
        if (c.typed != 0) {
            brighten.setAmount(c.typed);
            darken.setAmount(c.typed);
        }
        GRAPHIST_GI_OP *op = c.darken ? static_cast<GRAPHIST_GI_OP *>(&darken) : &brighten;
        op->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        ASSERT_NO_FATAL_FAILURE(layLens(picture, BBOX(10, 8, 39, 29), op));
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(redAt(*picture, 20, 20), c.red);
        EXPECT_EQ(redAt(*picture, 2, 2), 102);
        picture->close(FALSE);
        delete picture;
    }
}

// A lens over a single pixel of the picture, at each corner and edge and
// the rest of its rectangle outside, brightens that pixel and no other.
TEST_F(BrightenLens, ALensOverOnePixelAtTheBorderBrightensThatPixel)
{
    const struct {
        const char *name;
        BBOX lens; // its rectangle runs up to, not including, the bottom-right corner
        int32_t x, y;
    } cases[] = {
        {"top-left corner", BBOX(-6, -6, 1, 1), 0, 0},
        {"top-right corner", BBOX(-6, 63, 70, 1), 63, 0},
        {"bottom-left corner", BBOX(47, -6, 1, 54), 0, 47},
        {"bottom-right corner", BBOX(47, 63, 70, 54), 63, 47},
        {"top edge", BBOX(-6, 30, 31, 1), 30, 0},
        {"left edge", BBOX(20, -6, 1, 21), 0, 20},
        {"bottom edge", BBOX(47, 30, 31, 54), 30, 47},
        {"right edge", BBOX(20, 63, 70, 21), 63, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = temp.path(std::string("pixel ") + c.name + ".tsy");
        TY_PATH path(file.c_str());
        PICTURE *picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NO_FATAL_FAILURE(brightenAndReplay(picture, c.lens));
        EXPECT_EQ(redAt(*picture, c.x, c.y), 122);
        int brightened = 0; // over the whole 64 x 48 picture
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                brightened += redAt(*picture, x, y) != 102 ? 1 : 0;
        EXPECT_EQ(brightened, 1);
        picture->close(FALSE);
        delete picture;
    }
}

// Replaying an operation whose effect slot is empty (an older record)
// reports an invalid invocation and leaves the pixels alone.
TEST_F(BrightenLens, AnOperationWithoutItsEffectReportsAnError)
{
    const std::string file = temp.path("old.tsy");
    TY_PATH path(file.c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    MEM_PERS_FILE objects;
    auto *made = new DARKEN_OP();
    made->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    made->storeTree(&objects);
    const int32_t id = made->viewObjectId();
    objects.unloadObjects();
    objects.entities[id].refs[4] = 0;
    PERS_OBJECT *loaded = nullptr;
    objects.viewObject(id, &loaded);
    auto *op = dynamic_cast<DARKEN_OP *>(loaded);
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(op->viewEffect(), nullptr);
    op->replayOn(picture);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "EFFECT_OP::_perform( )");
    resetErrorState();
    EXPECT_EQ(redAt(*picture, 20, 20), 102);
    objects.unloadObjects();
    picture->close(FALSE);
    delete picture;
}

// setAmount turns the zones off, but each run decides anew: with a shape in
// slot 2 (a brush stroke) the zones apply, without one the fixed level.
TEST_F(BrightenLens, ZonesFollowTheShapeOnEveryRun)
{
    const struct {
        bool shape;
        Boolean zones;
        int red;
    } cases[] = {{true, TRUE, 122}, {false, FALSE, 152}};
    for (const auto &c : cases) {
        const std::string file = temp.path(c.shape ? "stroke.tsy" : "plain.tsy");
        TY_PATH path(file.c_str());
        PICTURE *picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BRIGHTEN_OP op;
        op.setAmount(50); // level 150; the midtone zone level stays 120
        GEOM_COMP *shape = c.shape ? new RECTANGLE(LONG_POINT(4, 4), LONG_POINT(30, 30), RECTANGLE::newArgs())
                                   : nullptr;
        op.setParts(shape, GRAPHIST_GI_OP::globalFillInterp());
        delete shape;
        EXPECT_FALSE(op.viewOwnEffect()->viewAutoZones());
        picture->softCommit();
        op.replayOn(picture);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(op.viewOwnEffect()->viewAutoZones(), c.zones);
        EXPECT_EQ(redAt(*picture, 10, 10), c.red) << "shape " << c.shape;
        picture->close(FALSE);
        delete picture;
    }
}

// The one fill interpreter of the process, which a perform puts into the
// operation's interpreter slot, is referred to from operations of every
// file, and no file owns it: an operation performed with it, stored and
// unloaded, in one file and then in another, leaves it alive and working
// for the next perform; each file reads back a copy of its own.
TEST_F(BrightenLens, TheSharedFillInterpreterOutlivesTheFilesItIsStoredIn)
{
    const std::string file = temp.path("shared.tsy");
    TY_PATH path(file.c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    FILL_INTERP *shared = GRAPHIST_GI_OP::globalFillInterp();
    paint_test::TEST_GI_OP_HOST host;
    host.fill = shared;
    host.picture = picture;
    GRAPHIST_GI_OP_HOST *before = GRAPHIST_GI_OP_HOST::current();
    GRAPHIST_GI_OP_HOST::install(&host);
    MEM_PERS_FILE first, second;
    for (MEM_PERS_FILE *objects : {&first, &second}) {
        auto *noise = new ADD_NOISE_OP();
        noise->performOn(nullptr);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_EQ(noise->viewRef(3), shared);
        noise->storeTree(objects);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int32_t id = noise->viewObjectId();
        EXPECT_EQ(shared->viewFile(), nullptr);
        objects->unloadObjects();
        ASSERT_TRUE(PERS_OBJECT::isLive(shared));

        PERS_OBJECT *loaded = nullptr;
        objects->viewObject(id, &loaded);
        auto *back = dynamic_cast<ADD_NOISE_OP *>(loaded);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        PERS_OBJECT *copy = back->viewRef(3);
        EXPECT_TRUE(dynamic_cast<FILL_INTERP *>(copy) != nullptr);
        EXPECT_NE(copy, shared);
        EXPECT_EQ(copy->viewFile(), objects);
        objects->unloadObjects();
        ASSERT_TRUE(PERS_OBJECT::isLive(shared));
    }
    BRIGHTEN_OP brighten;
    brighten.setAmount(20);
    brighten.performOn(nullptr);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(brighten.viewRef(3), shared);
    GRAPHIST_GI_OP_HOST::install(before);
    picture->close(FALSE);
    delete picture;
}
