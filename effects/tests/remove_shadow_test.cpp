// Taking a lens's drop shadow away, as the lens shadow dialog does on OK
// with the shadow box unchecked: the shadow made by the real shadow
// operation leaves the region and the picture, the lens keeps its region
// and its own operations, and a lens without a shadow is left as it was.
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
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/spreads/line_spread.h"
#include "picture/spreads/opacity_spread.h"
#include "pixels/color.h"

#define ASSERT_NO_SHADOW_ERROR()                                                                                      \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// The shadow falls 8 pixels to the left of the lens, in red.
constexpr float SHADOW_LEFT_DISTANCE = 8.0f;

class RemoveShadow : public ShadowedLensTest {
protected:
    // The lens shadow dialog's OK with a drop shadow chosen (by default 8
    // pixels to the left, hard).
    void giveShadow(LENS *lens, SHADOW_SETTINGS settings = SHADOW_SETTINGS{1.0f, 0.0f, SHADOW_LEFT_DISTANCE})
    {
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        SHADOW_OP shadow;
        shadow.setShadow(settings, &red, lens->viewRegion()->viewShape());
        shadow.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        SET_SHADOW_OP set;
        set.setShadow(lens, &shadow);
        session->performOp(&set);
    }

};

} // namespace

// With a shadow, the picture shows it beside the lens until the removal,
// and afterwards only the lens's own brightening; without one, nothing
// changes.  The lens keeps its region and its operation either way, and
// the operation forgets the lens after its one perform.
TEST_F(RemoveShadow, TheShadowLeavesRegionAndPixelsTheLensStays)
{
    for (bool shadowed : {true, false}) {
        SCOPED_TRACE(shadowed ? "with a shadow" : "without a shadow");
        openPicture(shadowed ? "shadowed.tsy" : "plain.tsy");
        ASSERT_NO_SHADOW_ERROR();
        LENS *lens = brightenedLens();
        ASSERT_NO_SHADOW_ERROR();
        ASSERT_NE(lens, nullptr);
        REGION *region = lens->viewRegion();
        const std::vector<int> lens_only = redsWithin(SHADOWED_LENS_BOX, 122);
        ASSERT_EQ(pictureReds(*picture), lens_only);
        if (shadowed) {
            giveShadow(lens);
            ASSERT_NO_SHADOW_ERROR();
            ASSERT_NE(region->viewShadowOp(), nullptr);
            // Red left of the lens and under its left part; the lens's
            // right part and the ground as they were.
            std::vector<int> reds = pictureReds(*picture);
            ASSERT_EQ(reds.size(), size_t(64 * 48));
            EXPECT_EQ(reds[20 * 64 + 12], 255);
            EXPECT_EQ(reds[20 * 64 + 19], 255);
            EXPECT_EQ(reds[20 * 64 + 25], 255);
            EXPECT_EQ(reds[20 * 64 + 35], 122);
            EXPECT_EQ(reds[20 * 64 + 11], 102);
            EXPECT_EQ(reds[5 * 64 + 15], 102);
        }

        REMOVE_SHADOW_OP remove;
        remove.setLens(lens);
        session->performOp(&remove);
        ASSERT_NO_SHADOW_ERROR();
        EXPECT_EQ(remove.viewLens(), nullptr);
        EXPECT_EQ(region->viewShadowOp(), nullptr);
        EXPECT_EQ(lens->viewRegion(), region);
        EXPECT_EQ(lens->viewOpCount(), 1);
        // Redrawn by the removal itself, with no pass of the test's own.
        EXPECT_EQ(pictureReds(*picture), lens_only);
    }
}

namespace {

// The baseline's box of a lens's line spread; empty without one.
FLOAT_BBOX shadowedSpreadBaselineBox(REGION *region)
{
    FLOAT_BBOX box;
    auto *spread = dynamic_cast<OPACITY_SPREAD *>(region->viewOpacitySpread());
    auto *line = spread != nullptr ? dynamic_cast<LINE_SPREAD *>(spread->viewSpread()) : nullptr;
    if (line != nullptr && line->viewBaseline() != nullptr)
        line->viewBaseline()->viewBBox(box);
    return box;
}

} // namespace

// Painting a shadow, however often, leaves the lens's outline and its
// opacity spread exactly where they were: displacing them and back by a
// slanted distance in floats would not come back to the same values, and
// the drift would be saved with the picture.
TEST_F(RemoveShadow, PaintingTheShadowLeavesOutlineAndSpreadExactly)
{
    const struct {
        const char *name;
        float distance, angle, softness;
        uint8_t inner;
    } cases[] = {
        {"drop, slanted", 9.5f, 2.4f, 0.0f, 0},
        {"drop, soft, slanted", 7.3f, -0.7f, 5.0f, 0},
        {"inner, soft, slanted", 4.1f, 0.9f, 3.0f, 1},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openPicture(("exact" + std::to_string(number++) + ".tsy").c_str());
        ASSERT_NO_SHADOW_ERROR();
        LENS *lens = brightenedLens();
        ASSERT_NO_SHADOW_ERROR();
        ASSERT_NE(lens, nullptr);
        REGION *region = lens->viewRegion();
        OPACITY_LINE_SPREAD fade(OPACITY_LINE_SPREAD::newArgs());
        fade.setOpacities(1.0f, 0.5f);
        fade.setBaseline(FLOAT_POINT(20.0f, 10.0f), FLOAT_POINT(40.0f, 10.0f));
        region->setOpacitySpread(&fade);
        ASSERT_NO_SHADOW_ERROR();
        FLOAT_BBOX outline_before;
        region->viewBBox(outline_before);
        const FLOAT_BBOX spread_before = shadowedSpreadBaselineBox(region);
        ASSERT_FALSE(spread_before.isEmpty());

        SHADOW_SETTINGS settings;
        settings.distance = c.distance;
        settings.angle = c.angle;
        settings.softness = c.softness;
        settings.innerShadow = c.inner;
        giveShadow(lens, settings);
        ASSERT_NO_SHADOW_ERROR();
        ASSERT_NE(region->viewShadowOp(), nullptr);
        BBOX whole;
        picture->viewBBox(&whole);
        for (int replay = 0; replay < 3; ++replay)
            picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_NO_SHADOW_ERROR();
        FLOAT_BBOX outline_after;
        region->viewBBox(outline_after);
        EXPECT_EQ(outline_after, outline_before);
        EXPECT_EQ(shadowedSpreadBaselineBox(region), spread_before);
    }
}
