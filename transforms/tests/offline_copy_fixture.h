// A full-resolution picture of a known gradient and its offline copy, for
// the tests of the operations made on offline copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

// Every pixel of the store a colour of its own: red from x, green from y,
// blue from both; opaque.
inline void paintOfflineTestGradient(PIX_STORE *store)
{
    BBOX box;
    store->viewBBox(box);
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
    ASSERT_NE(buffer, nullptr);
    const int32_t width = box.right - box.left + 1;
    for (int32_t y = box.top; y <= box.bottom; ++y)
        for (int32_t x = box.left; x <= box.right; ++x) {
            char *p = buffer + (size_t(y - box.top) * size_t(width) + size_t(x - box.left)) * 4;
            p[0] = char(255);
            p[1] = char(x * 4);
            p[2] = char(y * 5);
            p[3] = char((x * 7 + y * 3) & 255);
        }
    store->setPixelBuffer(buffer, box, PIX_STORE_REPLACE_PIXELS);
    PIX_STORE::deletePixelBuffer(buffer);
}

// Writes a 64 x 48 gradient picture at the full path, makes its offline
// copy reduced by two at the copy path and opens the full picture again.
inline void makeGradientAndOfflineCopy(const std::string &full_name, const std::string &copy_name,
                                       std::unique_ptr<PICTURE> *full, std::unique_ptr<PICTURE> *offline)
{
    TY_PATH full_path(full_name.c_str());
    *full = std::make_unique<PICTURE>(&full_path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    (*full)->create(64, 48, OTYPE_RGBA, 72.0f, &white);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *work = nullptr;
    (*full)->viewWorkPixStore(&work);
    ASSERT_NE(work, nullptr);
    paintOfflineTestGradient(work);
    (*full)->commit();
    (*full)->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH copy_path(copy_name.c_str());
    *offline = std::make_unique<PICTURE>(&copy_path);
    (*offline)->create(2, full->get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    ASSERT_TRUE((*offline)->isOfflineCopy());
    (*full)->open(TRUE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
}
