// The effect brush laid along a real brush stroke over a real 64 x 48 grey
// picture: a colour change lands along the stroke only, water runs plop by
// plop and mixes, smudge's stroke state lives for the stroke alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/color_brush_effect.h"
#include "effects/radial_distortions.h"
#include "effects/ripple_effect.h"
#include "effects/smudge_effect.h"
#include "effects/stroke_effect_op.h"
#include "effects/tests/current_picture_fixtures.h"
#include "effects/tests/picture_fixtures.h"
#include "effects/twirl_effect.h"
#include "effects/water_effect.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"

namespace {

class BRUSH_STROKE_OP : public STROKE_EFFECT_OP {
public:
    using STROKE_EFFECT_OP::putInterp;
    using STROKE_EFFECT_OP::putShape;
};

class EffectBrushPicture : public PictureEffectTest {
protected:
    // One stroke with a 5-pixel brush, across the middle row unless given,
    // replayed through an effect brush carrying `carried`.
    void strokeWith(BRED_OP *carried, FLOAT_POINT from = {8, 24}, FLOAT_POINT to = {40, 24})
    {
        ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
        brush.setNominalSize(5, 5);
        brush.setSoftness(0.0f);
        const FLOAT_POINT points[] = {from, to};
        FREEHAND_STR line(FALSE, points, 2, FREEHAND_STR::newArgs());
        BRUSH_STROKE_OP op;
        op.setEffectOp(carried, TRUE);
        op.setSCPixelType(OTYPE_RGBA);
        op.putShape(&line, false);
        op.putInterp(&brush, false);
        op.replayOn(picture);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_FALSE(op.isStrokeOpen());
        op.putInterp(nullptr, false);
        op.putShape(nullptr, false);
        op.setEffectOp(nullptr, TRUE);
    }
    void SetUp() override
    {
        PictureEffectTest::SetUp();
        path = std::make_unique<TY_PATH>(temp.path("brush.tsy").c_str());
        picture = greyPicture(path.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        host = std::make_unique<CURRENT_PICTURE_HOST>(picture);
        host->install();
    }
    void TearDown() override
    {
        host->uninstall();
        resetErrorState();
        picture->close(FALSE);
        resetErrorState();
        delete picture;
        PictureEffectTest::TearDown();
    }
    std::unique_ptr<TY_PATH> path;
    PICTURE *picture = nullptr;
    std::unique_ptr<CURRENT_PICTURE_HOST> host;
};

} // namespace

// Red +50 % along the stroke: 102 becomes 153 on the stroke's row, the
// picture away from it stays grey.
TEST_F(EffectBrushPicture, ColourChangeLandsAlongTheStroke)
{
    COLOR_BRUSH_OP colour;
    strokeWith(&colour);
    const std::vector<int> reds = pictureReds(*picture);
    ASSERT_EQ(reds.size(), size_t(64 * 48));
    EXPECT_EQ(reds[24 * 64 + 20], 153);
    EXPECT_EQ(reds[24 * 64 + 60], 102);
    EXPECT_EQ(reds[5 * 64 + 20], 102);
}

// Water and smudge are laid plop by plop; water mixes the grey it finds,
// smudge leaves a uniform picture as it was and frees its tables.
TEST_F(EffectBrushPicture, WaterAndSmudgeRunPlopByPlop)
{
    {
        WATER_OP water;
        strokeWith(&water);
        EXPECT_EQ(water.viewOwnEffect()->viewMixedChannel(1), 102);
    }
    {
        SMUDGE_OP smudge;
        strokeWith(&smudge);
        EXPECT_FALSE(smudge.viewOwnEffect()->hasTables());
        EXPECT_EQ(pictureReds(*picture), std::vector<int>(64 * 48, 102));
    }
}

// The effect tool's own twirl and the other distortions compute whole
// areas, not pixel runs: the effect brush lays them plop by plop, each
// over its plop's box.  A twirl stroke down across the red band that a
// colour change left along the middle row bends the band's edges there
// only; each distortion's stroke raises no error.
TEST_F(EffectBrushPicture, DistortionsAreLaidPlopByPlopAcrossTheStroke)
{
    TWIRL_OP twirl;
    twirl.setAngle(90.0f);
    RIPPLE_OP ripple;
    WAVE_OP wave;
    WAVE_C_OP circularWave;
    CYLINDER_OP cylinder;
    SPHERE_OP sphere;
    MAGNIFY_OP magnify;
    magnify.setFactor(2);
    const struct {
        const char *name;
        BRED_OP *carried;
    } cases[] = {{"twirl", &twirl},       {"ripple", &ripple}, {"wave", &wave},      {"circular wave", &circularWave},
                 {"cylinder", &cylinder}, {"sphere", &sphere}, {"magnify", &magnify}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        STROKE_EFFECT_OP op;
        op.setEffectOp(c.carried, TRUE);
        ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
        brush.setSize(5, 5);
        EXPECT_TRUE(op.laysPlopByPlop(&brush));
        op.setEffectOp(nullptr, TRUE);
    }
    COLOR_BRUSH_OP colour;
    strokeWith(&colour);
    const std::vector<int> banded = pictureReds(*picture);
    strokeWith(&twirl, {20, 12}, {20, 36});
    const std::vector<int> twirled = pictureReds(*picture);
    ASSERT_EQ(twirled.size(), banded.size());
    int changed = 0;
    for (size_t i = 0; i < banded.size(); ++i) {
        const int x = int(i % 64);
        if (banded[i] != twirled[i]) {
            ++changed;
            EXPECT_NEAR(x, 20, 4) << "pixel " << i;
        }
    }
    EXPECT_GT(changed, 0);
    // The others run along a stroke of their own without an error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        strokeWith(c.carried, {48, 12}, {48, 36});
    }
}
