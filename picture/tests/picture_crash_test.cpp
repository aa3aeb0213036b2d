// Saving a picture through power cuts: a picture with one save behind it
// (a box painted into its own raster and its working store, and its
// changed area) gets a second one, and the power goes at every file event
// of that save.  Reopened, the file must be a sound picture file whose
// raster, working store and objects all hold the last save or all the
// previous one; a save that reported success must be whole.
//
// LW_CRASH_ROUNDS=<n> runs n seeds by hand; a failure prints seed and cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/crash_test_support.h"
#include "foundation/v787_file_journal.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/binary_stream.h"
#include "platform/crash_simulator.h"
#include "platform/file_system.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct SAVE {
    BBOX box;       // painted, and the changed area grows by it
    float r, g, b;  // the paint
};

class PictureCrashTest : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        setDurableSyncs(false);
    }
    void TearDown() override
    {
        setDurableSyncs(true);
        ContainerTestOf<PICTURE_TEST_SESSION>::TearDown();
    }

    COLOR *colour(float r, float g, float b)
    {
        RGB_COLOR *c = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        c->setRGB(r, g, b);
        colours.emplace_back(c);
        return c;
    }

    static Bytes pixelOf(PIX_STORE *store, int32_t x, int32_t y)
    {
        Otype type = 0;
        store->viewPixelType(&type);
        char *buffer = nullptr;
        store->viewPixelBuffer(type, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
        Bytes pixel;
        if (buffer != nullptr) {
            pixel.assign(buffer, buffer + pixBytesPerPixel[type]);
            PIX_STORE::deletePixelBuffer(buffer);
        }
        return pixel;
    }

    void paint(PICTURE *picture, const SAVE &save)
    {
        PIX_STORE *src = nullptr, *raster = nullptr;
        picture->viewSrcPixStore(&src);
        picture->viewCurrPixStore(&raster);
        src->fillWithColor(save.box, colour(save.r, save.g, save.b), 1.0f);
        raster->fillWithColor(save.box, colour(save.g, save.b, save.r), 1.0f);
        picture->noteChangedArea(save.box);
    }

    // A new picture with the first save committed and the second painted.
    std::unique_ptr<PICTURE> staged(const SAVE &first, const SAVE &second)
    {
        deleteFile((dataFolder + "c.tsy").c_str());
        deleteFile(V787_JOURNAL::pathFor(dataFolder + "c.tsy").c_str());
        TY_PATH path = pathOf("c.tsy");
        auto picture = std::make_unique<PICTURE>(&path);
        picture->create(129, 64, OTYPE_RGBA, 72.0f, colour(1, 1, 1));
        paint(picture.get(), first);
        picture->commit();
        paint(picture.get(), second);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return picture;
    }

    // Which save a store is at, by a pixel of each save's box: 1 or 2, -1
    // for neither.
    static int32_t saveOf(PIX_STORE *store, const SAVE &first, const SAVE &second, const Bytes &white,
                          const Bytes &firstPaint, const Bytes &secondPaint)
    {
        const Bytes inFirst = pixelOf(store, first.box.left, first.box.top);
        const Bytes inSecond = pixelOf(store, second.box.right, second.box.bottom);
        if (inFirst == firstPaint && inSecond == white)
            return 1;
        if (inFirst == firstPaint && inSecond == secondPaint)
            return 2;
        return -1;
    }

    // What a reopened file holds: which save the objects, the working
    // store and the raster are at, or an error.
    struct FOUND {
        int32_t objects = -1, pixels = -1, raster = -1;
        std::string error;
    };
    FOUND reopened(const SAVE &first, const SAVE &second, const Bytes &white, const Bytes &firstPaint,
                   const Bytes &secondPaint, const Bytes &firstRaster, const Bytes &secondRaster,
                   const char *name = "c.tsy")
    {
        FOUND found;
        TY_PATH path = pathOf(name);
        PICTURE picture(&path);
        picture.open(FALSE, FALSE);
        if (errorPending()) {
            found.error = std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
            resetErrorState();
            return found;
        }
        BBOX changed;
        picture.viewChangedArea(&changed);
        const BBOX both(std::min(first.box.top, second.box.top), std::min(first.box.left, second.box.left),
                        std::max(first.box.right, second.box.right), std::max(first.box.bottom, second.box.bottom));
        found.objects = changed == first.box ? 1 : changed == both ? 2 : -1;
        PIX_STORE *src = nullptr, *raster = nullptr;
        picture.viewSrcPixStore(&src);
        picture.viewCurrPixStore(&raster);
        found.pixels = saveOf(src, first, second, white, firstPaint, secondPaint);
        found.raster = saveOf(raster, first, second, white, firstRaster, secondRaster);
        if (errorPending()) {
            found.error = std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
            resetErrorState();
        }
        picture.close(FALSE);
        resetErrorState();
        return found;
    }

    CRASH_SIMULATOR simulator;
    std::vector<std::unique_ptr<COLOR>> colours;
};

TEST_F(PictureCrashTest, PowerCutAtEveryEventOfASaveLeavesTheLastOrThePreviousSave)
{
    int32_t trials = 0, previous = 0;
    for (int32_t round = 0; round < crashRounds(2); ++round) {
        const uint32_t seed = 7100u + uint32_t(round);
        uint32_t random = seed;
        // Boxes apart, so that each save is seen at a pixel of its own.
        const int32_t x1 = int32_t(crashRandomStep(&random) % 40), y1 = int32_t(crashRandomStep(&random) % 20);
        const int32_t x2 = 70 + int32_t(crashRandomStep(&random) % 40), y2 = 30 + int32_t(crashRandomStep(&random) % 20);
        const SAVE first{BBOX(y1, x1, x1 + 9, y1 + 9), 1.0f, 0.0f, 0.0f};
        const SAVE second{BBOX(y2, x2, x2 + 15, y2 + 11), 0.0f, 0.0f, 1.0f};
        const Bytes white = {255, 255, 255, 255}, red = {255, 255, 0, 0}, blue = {255, 0, 0, 255};
        // The raster is painted (g, b, r): blue, then green.
        const Bytes rasterFirst = blue, rasterSecond = {255, 0, 255, 0};

        int64_t events = 0;
        {
            auto picture = staged(first, second);
            simulator.install();
            picture->commit();
            events = simulator.viewEventCount();
            simulator.uninstall();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            picture->close(TRUE);
        }
        const FOUND plain = reopened(first, second, white, red, blue, rasterFirst, rasterSecond);
        ASSERT_EQ(plain.error, "");
        ASSERT_EQ(plain.objects, 2);
        ASSERT_EQ(plain.pixels, 2) << "seed " << seed;
        ASSERT_EQ(plain.raster, 2) << "seed " << seed;

        for (int64_t cut = 0; cut <= events; ++cut) {
            const std::string trial = "seed " + std::to_string(seed) + " cut at event " + std::to_string(cut);
            auto picture = staged(first, second);
            ASSERT_FALSE(errorPending()) << trial << ": " << errorMessage[errorLevel];
            simulator.install();
            simulator.cutPowerAtEvent(cut < events ? cut : -1);
            picture->commit();
            const bool saved = !errorPending();
            resetErrorState();
            picture.reset();
            resetErrorState();
            simulator.restoreAfterPowerLoss(seed * 131u + uint32_t(cut));

            const FOUND found = reopened(first, second, white, red, blue, rasterFirst, rasterSecond);
            ++trials;
            ASSERT_EQ(found.error, "") << trial;
            ASSERT_NE(found.objects, -1) << trial;
            ASSERT_EQ(found.pixels, found.objects) << trial << ": working store and objects at different saves";
            ASSERT_EQ(found.raster, found.objects) << trial << ": raster and objects at different saves";
            if (saved) {
                EXPECT_EQ(found.objects, 2) << trial << ": a save that reported success was lost";
            }
            if (found.objects == 1)
                ++previous;
        }
    }
    std::cout << trials << " cuts; " << previous << " reopened at the previous save\n";
    EXPECT_GT(previous, 0);
}

// Save As onto a file that is there already, with the power cut at every
// file event of the save: the target path holds the file it had or the
// whole picture with its unsaved work, never the picture as last saved
// nor a mix; the picture's own file keeps its last save.
TEST_F(PictureCrashTest, PowerCutAtEveryEventOfASaveAsOverAFileLeavesThatFileOrTheWholePicture)
{
    const SAVE first{BBOX(2, 3, 12, 12), 1.0f, 0.0f, 0.0f};
    const SAVE second{BBOX(30, 80, 95, 41), 0.0f, 0.0f, 1.0f};
    const Bytes white = {255, 255, 255, 255}, red = {255, 255, 0, 0}, blue = {255, 0, 0, 255};
    const Bytes rasterFirst = blue, rasterSecond = {255, 0, 255, 0};
    // The file already at the target: another picture, told by its size.
    const int16_t oldWidth = 40, oldHeight = 30;
    const auto makeOldTarget = [&]() {
        deleteFile((dataFolder + "t.tsy").c_str());
        deleteFile(V787_JOURNAL::pathFor(dataFolder + "t.tsy").c_str());
        deleteFile((dataFolder + "t.tsy.saving").c_str());
        deleteFile(V787_JOURNAL::pathFor(dataFolder + "t.tsy.saving").c_str());
        TY_PATH path = pathOf("t.tsy");
        PICTURE other(&path);
        other.create(uint32_t(oldWidth), uint32_t(oldHeight), OTYPE_RGBA, 72.0f, colour(0, 1, 0));
        other.close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    };
    const auto widthAt = [&](const char *name) {
        TY_PATH path = pathOf(name);
        PICTURE picture(&path);
        picture.open(FALSE, TRUE);
        int16_t w = -1, h = -1;
        if (!errorPending())
            picture.viewDimensions(&w, &h);
        resetErrorState();
        picture.close(FALSE);
        resetErrorState();
        return w;
    };

    int64_t events = 0;
    {
        makeOldTarget();
        auto picture = staged(first, second);
        TY_PATH target = pathOf("t.tsy");
        simulator.install();
        picture->saveAs(&target, TRUE);
        events = simulator.viewEventCount();
        simulator.uninstall();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    int32_t oldKept = 0, replaced = 0;
    for (int64_t cut = 0; cut <= events; ++cut) {
        const uint32_t seed = 7300u + uint32_t(cut);
        const std::string trial = "cut at event " + std::to_string(cut) + " of " + std::to_string(events);
        makeOldTarget();
        auto picture = staged(first, second);
        ASSERT_FALSE(errorPending()) << trial << ": " << errorMessage[errorLevel];
        TY_PATH target = pathOf("t.tsy");
        simulator.install();
        simulator.cutPowerAtEvent(cut < events ? cut : -1);
        picture->saveAs(&target, TRUE);
        const bool saved = !errorPending();
        resetErrorState();
        picture.reset();
        resetErrorState();
        simulator.restoreAfterPowerLoss(seed);

        const FOUND source = reopened(first, second, white, red, blue, rasterFirst, rasterSecond);
        EXPECT_EQ(source.error, "") << trial;
        EXPECT_EQ(source.objects, 1) << trial << ": the picture's own file lost its last save";
        EXPECT_EQ(source.pixels, 1) << trial;
        if (!saved && widthAt("t.tsy") == oldWidth) {
            ++oldKept;
            continue;
        }
        const FOUND found = reopened(first, second, white, red, blue, rasterFirst, rasterSecond, "t.tsy");
        EXPECT_EQ(found.error, "") << trial << ": the target holds neither the file it had nor the picture";
        if (!found.error.empty())
            continue;
        EXPECT_EQ(found.objects, 2) << trial << ": the target holds the picture without its unsaved work";
        EXPECT_EQ(found.pixels, 2) << trial;
        EXPECT_EQ(found.raster, 2) << trial;
        ++replaced;
    }
    std::cout << events << " events; the old file kept " << oldKept << " times, replaced " << replaced << "\n";
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(replaced, 0);
}

} // namespace
