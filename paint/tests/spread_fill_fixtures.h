// What the tests of the gradient fill, the bucket fill and the opacity
// spread share: a session that records its messages and progress, its
// painting hosts, a 64 x 48 picture of grey 102 in the temporary folder,
// lenses on rectangles laid in the picture and selected, and pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/session_gi_op_host.h"
#include "paint/tests/paint_test_host.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

// A session that keeps what it is asked to show and how progress runs.
class RECORDING_SESSION : public SESSION {
public:
    void showMessage(int32_t textId, int32_t captionId, int32_t style) override
    {
        messages.push_back(textId);
        SESSION::showMessage(textId, captionId, style);
    }
    void beginProgress(int32_t titleId, const char *text) override
    {
        ++openLevels;
        SESSION::beginProgress(titleId, text);
    }
    void closeProgress() override
    {
        --openLevels;
        SESSION::closeProgress();
    }
    void reportProgressCount(int32_t done, int32_t total) override
    {
        counts.push_back({done, total});
        SESSION::reportProgressCount(done, total);
    }
    std::vector<int32_t> messages;
    std::vector<std::pair<int32_t, int32_t>> counts;
    int openLevels = 0;
};

class SpreadFillTest : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        SESSION::setScratchFolder(dir.path("").c_str());
        session = new RECORDING_SESSION();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        giHost = new SESSION_GI_OP_HOST(session);
        giHost->install();
        path = std::make_unique<TY_PATH>(dir.path("fill.tsy").c_str());
        picture = new PICTURE(path.get());
        createGrey(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session->setCurrentPicture(picture);
        picture->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
    }
    void TearDown() override
    {
        resetErrorState();
        if (selection != nullptr) selection->removeAll(FALSE);
        session->setCurrentPicture(nullptr);
        for (GROUP *group : groups) {
            group->viewMemberList()->removeAll();
            delete group;
        }
        picture->close(FALSE);
        delete picture;
        GRAPHIST_GI_OP_HOST::install(nullptr);
        delete giHost;
        delete session;
        resetErrorState();
        SessionFoldersTest::TearDown();
    }
    // The pixel type of the picture SetUp makes.
    Otype pictureType = OTYPE_RGBA;
    // Makes the picture 64 x 48 of grey 102.
    void createGrey(PICTURE *made)
    {
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(0.4f, 0.4f, 0.4f);
        made->create(64, 48, pictureType, 72.0f, &grey);
    }
    // A lens on a rectangle over the box, in the picture's current layer.
    LENS *addLens(const BBOX &box)
    {
        REGION *region = new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs());
        LENS *lens = new LENS(region, LENS::newArgs());
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture, &layer);
        GRAPHIC_LIST *graphics = nullptr;
        LENS_LIST *lenses = nullptr;
        if (layer != nullptr) {
            layer->viewGraphicList(&graphics);
            layer->viewLensList(&lenses);
        }
        EXPECT_NE(graphics, nullptr);
        if (graphics == nullptr) return lens;
        lens->setRef(1, layer);
        graphics->addAtEnd(lens);
        if (lenses != nullptr) lenses->addAtEnd(lens);
        return lens;
    }
    void selectLens(LENS *lens) { selection->addLens(lens, FALSE); }
    // A selected group holding the lenses.
    void selectGroupOf(std::initializer_list<LENS *> members)
    {
        GROUP *group = new GROUP(GROUP::newArgs());
        for (LENS *lens : members) group->viewMemberList()->addAtEnd(lens);
        groups.push_back(group);
        selection->addGroup(group, FALSE);
    }
    // The pixel (alpha first) of the working store.
    std::vector<int> pixelAt(int32_t x, int32_t y) { return pixelOf(picture, x, y); }
    static std::vector<int> pixelOf(PICTURE *of, int32_t x, int32_t y)
    {
        PIX_STORE *store = nullptr;
        of->viewWorkPixStore(&store);
        char *pixel = nullptr;
        if (store != nullptr) store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
        std::vector<int> out;
        for (int i = 0; i < 4 && pixel != nullptr; ++i) out.push_back(static_cast<unsigned char>(pixel[i]));
        PIX_STORE::deletePixelBuffer(pixel);
        return out;
    }
    // How many pixels of the working store differ from grey 102.
    int32_t changedPixels()
    {
        int32_t changed = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                if (pixelAt(x, y) != std::vector<int>{255, 102, 102, 102}) ++changed;
        return changed;
    }

    RECORDING_SESSION *session = nullptr;
    SESSION_GI_OP_HOST *giHost = nullptr;
    paint_test::TEST_PAINT_HOST paintHost;
    std::unique_ptr<TY_PATH> path;
    PICTURE *picture = nullptr;
    SELECTION *selection = nullptr;
    std::vector<GROUP *> groups;
};
