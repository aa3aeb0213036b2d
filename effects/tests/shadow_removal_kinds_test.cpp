// The lens shadow dialog's removal for every kind of shadow a lens can
// carry: drop shadows thrown left, at a slant and past the picture's edge,
// inner shadows, hard and soft, and an operation of another kind in the
// region's shadow place (as an older or foreign file may hold).  Whatever
// the shadow painted is redrawn by the removal itself.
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
#include "effects/tests/shadowed_lens_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "paint/paint_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

#define ASSERT_NO_SHADOW_KIND_ERROR()                                                                                 \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

const BBOX SHADOW_KIND_PICTURE_BOX(0, 0, 63, 47);

// What painting a shadow must leave of the lens's region: its outline's
// and affected boxes, its working softness and anti-aliasing, its own
// alphas over the picture, and the picture's region mask (brought up to
// date), one byte a pixel.
struct SHADOW_KIND_REGION_STATE {
    FLOAT_BBOX outline;
    FLOAT_BBOX affected;
    int32_t softness = 0;
    Boolean antiAliased = FALSE;
    std::vector<unsigned char> alphas;
    std::vector<unsigned char> mask;
};

// The pixels where two masks differ, as "(x,y)=now/before", shortened.
std::string differingMask(const std::vector<unsigned char> &now, const std::vector<unsigned char> &before)
{
    if (now.size() != before.size())
        return "sizes " + std::to_string(now.size()) + " and " + std::to_string(before.size());
    std::string out;
    for (size_t i = 0; i < now.size() && out.size() < 400; ++i)
        if (now[i] != before[i])
            out += " (" + std::to_string(i % 64) + "," + std::to_string(i / 64) + ")=" + std::to_string(now[i]) +
                   "/" + std::to_string(before[i]);
    return out;
}

class ShadowRemovalKinds : public ShadowedLensTest {
protected:
    SHADOW_KIND_REGION_STATE regionState(REGION *region)
    {
        SHADOW_KIND_REGION_STATE state;
        region->viewBBox(state.outline);
        state.affected = region->viewAffectedBBox();
        state.softness = region->viewSoftness();
        state.antiAliased = region->isAntiAliased();
        const BBOX &box = SHADOW_KIND_PICTURE_BOX;
        state.alphas.assign(size_t(64 * 48), 0);
        region->initForLoadAlphas(1);
        region->loadAlphasInBuffer(state.alphas.data(), box, box, 1);
        region->endLoadAlphas(1);
        if (REGION_LAYER *layer = picture->viewRegionLayer())
            layer->updateIfStale(FALSE);
        PIX_STORE *store = nullptr;
        picture->viewRegionMaskStore(&store);
        char *bytes = nullptr;
        if (store != nullptr)
            store->viewPixelBuffer(OTYPE_MASK, box, &bytes, TRUE, FALSE);
        if (bytes != nullptr)
            state.mask.assign(bytes, bytes + 64 * 48);
        PIX_STORE::deletePixelBuffer(bytes);
        return state;
    }

};

} // namespace

// Each shadow is given as the dialog gives it (a paint of another kind is
// put in the region's shadow place directly, then the picture drawn
// again); the picture must show it while the lens's region and the
// picture's region mask stay as they were, and after the removal, and
// after a full replay, show the lens's own brightening only.
TEST_F(ShadowRemovalKinds, WhateverTheShadowPaintedIsRedrawn)
{
    const struct {
        const char *name;
        float distance, angle, softness;
        uint8_t inner;
        bool shadowOp;
    } cases[] = {
        {"drop, hard, left", 8.0f, 0.0f, 0.0f, 0, true},
        {"drop, slanted down and right", 9.5f, 2.4f, 0.0f, 0, true},
        {"drop, up past the edge", 14.0f, -1.5708f, 0.0f, 0, true},
        {"inner", 5.0f, 0.0f, 0.0f, 1, true},
        {"inner, slanted", 5.0f, 0.8f, 0.0f, 1, true},
        {"a paint of another kind", 0.0f, 0.0f, 0.0f, 0, false},
        {"drop, soft, left", 8.0f, 0.0f, 6.0f, 0, true},
        {"drop, soft, slanted down and right", 9.5f, 2.4f, 3.0f, 0, true},
        {"drop, soft, up past the edge", 14.0f, -1.5708f, 10.0f, 0, true},
        {"drop, softness 1", 6.0f, 1.2f, 1.0f, 0, true},
        {"drop, soft, not displaced", 0.0f, 0.0f, 8.0f, 0, true},
        {"inner, soft", 5.0f, 0.0f, 4.0f, 1, true},
        {"inner, soft, slanted", 5.0f, 0.8f, 2.5f, 1, true},
        {"inner, very soft, up and right", 3.0f, -2.0f, 12.0f, 1, true},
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
        const std::vector<int> lens_only = redsWithin(SHADOWED_LENS_BOX, 122);
        ASSERT_EQ(pictureReds(*picture), lens_only);
        const SHADOW_KIND_REGION_STATE unshadowed = regionState(region);
        ASSERT_NO_SHADOW_KIND_ERROR();

        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        if (c.shadowOp) {
            SHADOW_SETTINGS settings;
            settings.distance = c.distance;
            settings.angle = c.angle;
            settings.softness = c.softness;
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
        // Painting the shadow leaves the lens's region and the picture's
        // region mask as they were.
        const SHADOW_KIND_REGION_STATE shadowed = regionState(region);
        ASSERT_NO_SHADOW_KIND_ERROR();
        EXPECT_EQ(shadowed.outline, unshadowed.outline);
        EXPECT_EQ(shadowed.affected, unshadowed.affected);
        EXPECT_EQ(shadowed.softness, unshadowed.softness);
        EXPECT_EQ(shadowed.antiAliased, unshadowed.antiAliased);
        EXPECT_EQ(shadowed.alphas, unshadowed.alphas) << "the region's own alphas";
        EXPECT_EQ(differingMask(shadowed.mask, unshadowed.mask), "") << "the picture's region mask";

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

        // Drawn again from scratch, the picture is the one the shadow was
        // never given to.
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NO_SHADOW_KIND_ERROR();
        EXPECT_EQ(pictureReds(*picture), lens_only) << "after a full replay";
        EXPECT_EQ(differingMask(regionState(region).mask, unshadowed.mask), "") << "the mask after the removal";
    }
}
