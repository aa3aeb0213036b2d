// A gradient fill of the whole picture is laid straight into the tiles
// where nothing weakens its opaque pixels; the bytes must be those the
// pixel runs give, pixel for pixel, whatever the gradient's kind and angle,
// the picture's size (edge tiles cut short, rows cut where the run list
// fills) and what the tiles held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "paint/color_spread_op.h"
#include "paint/tests/spread_fill_fixtures.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace {

// Fills the same series of gradients into two new pictures of equal size, once with opaque rows
// off and once with them on, and compares the picture's bytes after each fill. A case pairs a
// label with the type and angle handed to COLOR_SPREAD_OP. fillInTurn makes the picture current,
// performs the ops through one editor and takes a snapshot through storeBytes after each; the test
// then walks both lists index by index. The switch belongs to the PICTURE class, not to one
// picture, so TearDown turns it back on and deletes the pictures the fixture collected.
struct GRADIENT_ROWS_CASE {
    const char *name;
    int32_t type;
    int32_t angle;
};

class GradientRows : public SpreadFillTest {
protected:
    void TearDown() override
    {
        // An ASSERT may end a test while rows are off; setting TRUE here keeps that from reaching
        // later tests in the process.
        PICTURE::setOpaqueRows(TRUE);
        for (PICTURE *p : made) {
            p->close(FALSE);
            delete p;
        }
        SpreadFillTest::TearDown();
    }
    PICTURE *makePicture(int32_t width, int32_t height)
    {
        // made.size() is read before the new picture is added, so names run rows0.tsy, rows1.tsy
        // and so on, and no two pictures of a test share a file.
        const std::string name = "rows" + std::to_string(made.size()) + ".tsy";
        TY_PATH file(dir.path(name).c_str());
        auto *p = new PICTURE(&file);
        made.push_back(p);
        RGB_COLOR tint(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        tint.setRGB(0.2f, 0.5f, 0.7f);
        p->create(width, height, OTYPE_RGBA, 72.0f, &tint);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return p;
    }
    // Returns a copy of the pixels, or an empty vector when no store or buffer is had; the
    // caller's size check turns that into a failure.
    static std::vector<uint8_t> storeBytes(PICTURE *p)
    {
        PIX_STORE *store = nullptr;
        p->viewWorkPixStore(&store);
        BBOX box;
        p->viewBBox(&box);
        char *pixels = nullptr;
        if (store != nullptr) store->viewPixelBuffer(OTYPE_RGBA, box, &pixels, TRUE, FALSE);
        std::vector<uint8_t> out;
        // The box includes both its edges, hence the + 1: columns 0 to 254 make 255 pixels, at 4
        // bytes each.
        if (pixels != nullptr)
            out.assign(pixels, pixels + size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4);
        PIX_STORE::deletePixelBuffer(pixels);
        return out;
    }
    // The picture after each fill in turn, laid directly or through runs.
    std::vector<std::vector<uint8_t>> fillInTurn(Boolean direct, int32_t width, int32_t height,
                                                 const std::vector<GRADIENT_ROWS_CASE> &fills)
    {
        PICTURE::setOpaqueRows(direct);
        PICTURE *p = makePicture(width, height);
        session->setCurrentPicture(p);
        BRED editor(p);
        auto first = gradientColour(0.9f, 0.2f, 0.1f), second = gradientColour(0.1f, 0.3f, 0.8f);
        std::vector<std::vector<uint8_t>> shown;
        for (const GRADIENT_ROWS_CASE &c : fills) {
            COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
            op.setFirstColor(first.get());
            op.setSecondColor(second.get());
            op.setType(c.type);
            op.setAngle(c.angle);
            op.performOn(&editor);
            EXPECT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
            resetErrorState();
            shown.push_back(storeBytes(p));
        }
        // The made pictures are deleted in TearDown, so the session goes back to the fixture's own
        // picture first.
        session->setCurrentPicture(picture);
        return shown;
    }
    static std::unique_ptr<RGB_COLOR> gradientColour(float r, float g, float b)
    {
        auto color = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color->setRGB(r, g, b);
        return color;
    }
    std::vector<PICTURE *> made;
};

} // namespace

TEST_F(GradientRows, DirectFillsGiveTheRunsBytes)
{
    // Each fill lies over the one before, so later fills meet tiles already
    // edited in the same picture.
    const std::vector<GRADIENT_ROWS_CASE> fills = {
        {"level line", 701, 0},       {"line turned 30 degrees", 701, 30}, {"upright line", 701, 90},
        {"line turned 45 degrees", 701, 45}, {"line turned back", 701, 180}, {"circle", 702, 0},
        {"kind 703", 703, 0},         {"kind 704", 704, 0},                {"kind 705", 705, 0},
        {"line turned 17 degrees", 701, 17},
    };
    const struct {
        int32_t width, height;
    } sizes[] = {{255, 1000}, {1151, 600}, {300, 170}, {129, 131}, {1000, 40}, {7, 300}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const auto runs = fillInTurn(FALSE, size.width, size.height, fills);
        const auto direct = fillInTurn(TRUE, size.width, size.height, fills);
        // The size checks must stop the test before the byte loop, which indexes both lists with
        // the bounds of the first.
        ASSERT_EQ(runs.size(), direct.size());
        for (size_t i = 0; i < fills.size(); ++i) {
            ASSERT_EQ(runs[i].size(), size_t(size.width) * size_t(size.height) * 4) << fills[i].name;
            ASSERT_EQ(direct[i].size(), runs[i].size()) << fills[i].name;
            // Only the first mismatch sets the position, as the count is still 0 then. In the
            // 255-wide picture a row takes 1020 bytes, so byte 1024 is the second pixel of the
            // second row.
            size_t differing = 0, first = 0;
            for (size_t k = 0; k < runs[i].size(); ++k)
                if (runs[i][k] != direct[i][k] && differing++ == 0) first = k;
            EXPECT_EQ(differing, 0u) << fills[i].name << ", first at byte " << first;
        }
    }
}
