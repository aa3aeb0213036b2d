// The lens shadow dialog's removal for every kind of shadow a lens can
// carry: drop shadows thrown left, at a slant and past the picture's edge,
// inner shadows, and an operation of another kind in the region's shadow
// place (as an older or foreign file may hold).  Whatever the shadow
// painted is redrawn by the removal itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/lens_dialog_ops.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "effects/brighten_op.h"
#include "effects/library_start_up.h"
#include "effects/shadow_op.h"
#include "effects/tests/current_picture_fixtures.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "paint/paint_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "pixels/color.h"

#define ASSERT_NO_SHADOW_KIND_ERROR()                                                                                 \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// The lens covers 20..39 x 10..29 of the 64 x 48 grey picture and
// brightens it by 20.
const BBOX SHADOW_KIND_LENS_BOX(10, 20, 39, 29);

class ShadowRemovalKinds : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        startUp.install();
        session = std::make_unique<SESSION>();
        ASSERT_NO_SHADOW_KIND_ERROR();
    }
    void TearDown() override
    {
        resetErrorState();
        closePicture();
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }

    void openPicture(const char *name)
    {
        closePicture();
        TY_PATH path(dir.path(name).c_str());
        picture = std::make_unique<PICTURE>(&path);
        createPlainPicture(*picture, 64, 48, 0.4f, 0.4f, 0.4f);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
    }
    void closePicture()
    {
        session->setCurrentBred(nullptr);
        editor.reset();
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
    }

    LENS *brightenedLens()
    {
        const BBOX &b = SHADOW_KIND_LENS_BOX;
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(b.left, b.top), LONG_POINT(b.right + 1, b.bottom + 1), RECTANGLE::newArgs()),
            REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        BRIGHTEN_OP brighten;
        brighten.setAmount(20);
        brighten.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        BRED_OP *recorded = nullptr;
        if (lens != nullptr)
            lens->recordOp(&brighten, nullptr, &recorded);
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        picture->softCommit();
        return lens;
    }

    LIBRARY_START_UP startUp;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};

} // namespace

// Each shadow is given as the dialog gives it (a paint of another kind is
// put in the region's shadow place directly, then the picture drawn
// again); the picture must show it, and after the removal show the lens's
// own brightening only.
TEST_F(ShadowRemovalKinds, WhateverTheShadowPaintedIsRedrawn)
{
    const struct {
        const char *name;
        float distance, angle;
        uint8_t inner;
        bool shadowOp;
    } cases[] = {
        {"drop, hard, left", 8.0f, 0.0f, 0, true},
        {"drop, slanted down and right", 9.5f, 2.4f, 0, true},
        {"drop, up past the edge", 14.0f, -1.5708f, 0, true},
        {"inner", 5.0f, 0.0f, 1, true},
        {"inner, slanted", 5.0f, 0.8f, 1, true},
        {"a paint of another kind", 0.0f, 0.0f, 0, false},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "kind" + std::to_string(number++) + ".tsy";
        openPicture(name.c_str());
        ASSERT_NO_SHADOW_KIND_ERROR();
        LENS *lens = brightenedLens();
        ASSERT_NO_SHADOW_KIND_ERROR();
        ASSERT_NE(lens, nullptr);
        REGION *region = lens->viewRegion();
        const std::vector<int> lens_only = redsWithin(SHADOW_KIND_LENS_BOX, 122);
        ASSERT_EQ(pictureReds(*picture), lens_only);

        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        if (c.shadowOp) {
            SHADOW_SETTINGS settings;
            settings.distance = c.distance;
            settings.angle = c.angle;
            settings.innerShadow = c.inner;
            SHADOW_OP shadow;
            shadow.setShadow(settings, &red, region->viewShape());
            shadow.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
            SET_SHADOW_OP set;
            set.setShadow(lens, &shadow);
            session->performOp(&set);
        } else {
            PAINT_OP paint(PAINT_OP::newArgs());
            paint.setColor(&red);
            paint.setOpacity(1.0f);
            paint.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
            region->setShadowOp(&paint);
            lens->invalidateCacheFor(region);
            BBOX whole;
            picture->viewBBox(&whole);
            picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
            picture->softCommit();
        }
        ASSERT_NO_SHADOW_KIND_ERROR();
        ASSERT_NE(region->viewShadowOp(), nullptr);
        ASSERT_NE(pictureReds(*picture), lens_only) << "the shadow shows";

        REMOVE_SHADOW_OP remove;
        remove.setLens(lens);
        session->performOp(&remove);
        ASSERT_NO_SHADOW_KIND_ERROR();
        EXPECT_EQ(region->viewShadowOp(), nullptr);
        const std::vector<int> after = pictureReds(*picture);
        ASSERT_EQ(after.size(), lens_only.size());
        std::string left_over;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != lens_only[i] && left_over.size() < 400)
                left_over += " (" + std::to_string(i % 64) + "," + std::to_string(i / 64) +
                             ")=" + std::to_string(after[i]);
        EXPECT_TRUE(left_over.empty()) << "not redrawn:" << left_over;
    }
}
