// A picture file against a plain model: random runs of opens for reading
// and writing, closes, paint, saves and reloads.  The model keeps the open
// count, the pixels as painted and as last saved at a few cells; after
// every step the picture must agree (stores bound exactly while it is
// open, the work store showing the painted state, a reload the saved one).
//
// A failure prints the seed and the step; LW_MODEL_SEEDS=<n> runs more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/crash_test_support.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Cells in different tiles of a 300 x 140 picture.
const BBOX CELLS[] = {BBOX(0, 0, 7, 7), BBOX(130, 290, 299, 139), BBOX(60, 150, 170, 75), BBOX(10, 200, 204, 14)};
constexpr int32_t CELL_COUNT = 4;
const float PAINTS[][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

struct MODEL {
    std::vector<bool> opens;  // true: for writing, in the order made
    int32_t painted[CELL_COUNT] = {};
    int32_t saved[CELL_COUNT] = {};
};

class PictureModelTest : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        for (const auto &p : PAINTS) {
            RGB_COLOR *c = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
            c->setRGB(p[0], p[1], p[2]);
            colours.emplace_back(c);
        }
    }

    static Bytes pixelOf(PIX_STORE *store, int32_t x, int32_t y)
    {
        char *buffer = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
        Bytes pixel;
        if (buffer != nullptr) {
            pixel.assign(buffer, buffer + 4);
            PIX_STORE::deletePixelBuffer(buffer);
        }
        return pixel;
    }

    // What the picture shows against the model; an empty text when they
    // agree.
    std::string disagreement(PICTURE *picture, const MODEL &model)
    {
        const int32_t count = int32_t(model.opens.size());
        if (picture->viewAcquisitions() != count)
            return "open count " + std::to_string(picture->viewAcquisitions()) + ", model " + std::to_string(count);
        PIX_STORE *src = nullptr;
        picture->viewSrcPixStore(&src);
        if ((src != nullptr) != (count > 0))
            return count > 0 ? "an open picture without its work store" : "a closed picture keeps its work store";
        for (int32_t c = 0; c < CELL_COUNT && src != nullptr; ++c) {
            const Bytes expected = pixelOf(expectedStore(model.painted[c]), 0, 0);
            if (pixelOf(src, CELLS[c].left, CELLS[c].top) != expected ||
                pixelOf(src, CELLS[c].right, CELLS[c].bottom) != expected)
                return "cell " + std::to_string(c) + " is not paint " + std::to_string(model.painted[c]);
        }
        if (errorPending())
            return std::string("error ") + errorMessage[errorLevel];
        return "";
    }

    // A one-pixel store of each paint, to read the expected pixel from.
    PIX_STORE *expectedStore(int32_t paint)
    {
        while (int32_t(swatches.size()) <= paint)
            swatches.emplace_back(nullptr);
        if (!swatches[size_t(paint)]) {
            TY_PATH path = pathOf(("swatch" + std::to_string(paint)).c_str());
            auto store = std::make_unique<PICTURE>(&path);
            store->create(1, 1, OTYPE_RGBA, 72.0f, colours[size_t(paint)].get());
            swatches[size_t(paint)] = std::move(store);
        }
        PIX_STORE *src = nullptr;
        swatches[size_t(paint)]->viewSrcPixStore(&src);
        return src;
    }

    std::vector<std::unique_ptr<COLOR>> colours;
    std::vector<std::unique_ptr<PICTURE>> swatches;
};

TEST_F(PictureModelTest, RandomOpensClosesPaintAndSavesMatchTheModel)
{
    const char *more = std::getenv("LW_MODEL_SEEDS");
    const int32_t seeds = more != nullptr && std::atoi(more) > 0 ? std::atoi(more) : 4;
    for (int32_t s = 0; s < seeds; ++s) {
        const uint32_t seed = 9300u + uint32_t(s);
        uint32_t random = seed;
        TY_PATH path = pathOf("model.tsy");
        deleteFile(path.viewString());
        auto picture = std::make_unique<PICTURE>(&path);
        picture->create(300, 140, OTYPE_RGBA, 72.0f, colours[0].get());
        ASSERT_FALSE(errorPending()) << "seed " << seed << ": " << errorMessage[errorLevel];
        MODEL model;
        model.opens.push_back(true);
        for (int32_t step = 0; step < 60; ++step) {
            const uint32_t pick = crashRandomStep(&random) % 6;
            std::string what;
            if (pick == 0) {
                what = "open for writing";
                picture->open(TRUE, FALSE);
                model.opens.push_back(true);
            } else if (pick == 1) {
                what = "open for reading";
                picture->open(FALSE, FALSE);
                model.opens.push_back(false);
            } else if (pick == 2 && !model.opens.empty()) {
                what = "close";
                const bool writing = model.opens.back();
                picture->close(writing ? TRUE : FALSE);
                model.opens.pop_back();
                // The last close lets go of what was not saved.
                if (model.opens.empty())
                    std::copy(model.saved, model.saved + CELL_COUNT, model.painted);
            } else if (pick == 3 && !model.opens.empty() && model.opens.front()) {
                // Only the first open binds the stores: it decides whether
                // they take paint.
                const int32_t cell = int32_t(crashRandomStep(&random) % CELL_COUNT);
                const int32_t paint = int32_t(crashRandomStep(&random) % 4);
                what = "paint cell " + std::to_string(cell) + " with " + std::to_string(paint);
                PIX_STORE *src = nullptr;
                picture->viewSrcPixStore(&src);
                src->fillWithColor(CELLS[cell], colours[size_t(paint)].get(), 1.0f);
                model.painted[cell] = paint;
            } else if (pick == 4 && !model.opens.empty() && model.opens.front()) {
                what = "save";
                picture->commit();
                std::copy(model.painted, model.painted + CELL_COUNT, model.saved);
            } else if (pick == 5) {
                what = "reload";
                while (!model.opens.empty()) {
                    picture->close(model.opens.back() ? TRUE : FALSE);
                    model.opens.pop_back();
                }
                picture = std::make_unique<PICTURE>(&path);
                std::copy(model.saved, model.saved + CELL_COUNT, model.painted);
            } else {
                continue;
            }
            const std::string fault = disagreement(picture.get(), model);
            ASSERT_EQ(fault, "") << "seed " << seed << " step " << step << " (" << what << ")";
        }
        while (!model.opens.empty()) {
            picture->close(model.opens.back() ? TRUE : FALSE);
            model.opens.pop_back();
        }
        EXPECT_FALSE(errorPending()) << "seed " << seed << ": " << errorMessage[errorLevel];
    }
    for (auto &swatch : swatches)
        if (swatch)
            swatch->close(TRUE);
}

} // namespace
