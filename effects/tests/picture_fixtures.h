// What the tests over real pictures share: a session whose scratch
// folder is a fresh temporary folder, and a new grey picture.
#pragma once

#include <gtest/gtest.h>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/tests/temp_dir.h"

class PictureEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        SESSION::setScratchFolder(temp.path("").c_str());
        session = new SESSION();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        delete session;
        // The folder goes with the fixture: no later session may make it again.
        SESSION::setScratchFolder(nullptr);
        resetErrorState();
    }
    // A 64 x 48 RGB picture of grey 102 in a new file.
    static PICTURE *greyPicture(TY_PATH *path)
    {
        auto *picture = new PICTURE(path);
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(0.4f, 0.4f, 0.4f);
        picture->create(64, 48, OTYPE_RGBA, 72.0f, &grey);
        return picture;
    }

    // The red byte of the work store's pixel at (x, y); -1 when unread.
    static int redAt(PICTURE &picture, int32_t x, int32_t y)
    {
        PIX_STORE *store = nullptr;
        picture.viewWorkPixStore(&store);
        char *pixel = nullptr;
        if (store != nullptr)
            store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
        const int red = pixel != nullptr ? static_cast<unsigned char>(pixel[1]) : -1;
        PIX_STORE::deletePixelBuffer(pixel);
        return red;
    }

    TEMP_DIR temp;
    SESSION *session = nullptr;
};
