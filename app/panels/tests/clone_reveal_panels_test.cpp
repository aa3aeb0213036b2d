// The Clone Image Clip and Reveal Image Clip panels over their recorded
// strokes, driven through their real controls: the Source preview, what
// the media switch, the record bytes every OK writes, the random spots a
// taken medium brings, the sample source and frequency (at once, and put
// back by Cancel), the renders for a smaller medium brush and the Brush
// Change brush winning over the medium's.
#include "app/panels/options/brush_dialogs.h"
#include "app/panels/options/clone_options_panel.h"
#include "app/panels/options/reveal_options_panel.h"
#include "app/panels/tests/media_panel_fixture.h"
#include "app/panels/tests/texture_fixture.h"
#include "app/panels/textures/texture_libraries.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"
#include "paint/clone_op.h"
#include "paint/reveal_op.h"
#include "picture/libraries/texture.h"
#include "pixels/color.h"

#include <cstring>

namespace panels_test {
namespace {

// Reads a name from a fixed field of 64 bytes. It ends at the first zero byte or after 64 bytes,
// so a name that fills its field without a terminator does not run on into the next one. The
// offset must leave the field inside the record.
std::string recordText(const std::vector<unsigned char> &bytes, size_t offset)
{
    return std::string(reinterpret_cast<const char *>(bytes.data() + offset),
                       strnlen(reinterpret_cast<const char *>(bytes.data() + offset), 64));
}

// Puts the value together from single bytes, lowest first, so it depends neither on alignment nor
// on the byte order of the machine. The bytes 32 00 00 00 give 50.
int32_t recordLong(const std::vector<unsigned char> &bytes, size_t offset)
{
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
                   uint32_t(bytes[offset + 3]) << 24);
}

// The fixture's panel tests run here on a clone stroke; newOp is the hook that decides which
// operation they edit.
class ClonePanel : public MediaPanelFixture {
protected:
    GRAPHIST_GI_OP *newOp() override { return new CLONE_OP(CLONE_OP::newArgs()); }
};

class RevealPanel : public MediaPanelFixture {
protected:
    GRAPHIST_GI_OP *newOp() override { return new REVEAL_OP(REVEAL_OP::newArgs()); }
    // The fixture holds the operation by a general type. The cast reaches the calls that only a
    // reveal has, and gives null if the operation is of another kind.
    REVEAL_OP *reveal() const { return dynamic_cast<REVEAL_OP *>(op.get()); }
};

// The two pictures have different plain colours, so a single pixel of the preview tells which one
// was used. Without a clone source the preview falls back on the current picture; with one, the
// current picture no longer counts.
TEST_F(ClonePanel, TheSourcePreviewShowsTheCloneSourceOrElseThePicture)
{
    PICTURE *picture = newPicture(0xC08040);
    PICTURE *elsewhere = newPicture(0x2040F0);
    session->setCurrentPicture(picture);
    const struct {
        PICTURE *cloneSource;
        uint32_t shown;
    } cases[] = {{nullptr, 0xC08040u}, {elsewhere, 0x2040F0u}};
    for (const auto &c : cases) {
        // Set before the panel is created, as the panel is expected to show the right source as
        // soon as it is open.
        session->setCloneSource(LONG_POINT{0, 0}, c.cloneSource, nullptr);
        CCloneOptionsPanel panel;
        uint32_t source = 0;
        run(panel, [&](CMediaBrushPanel &p) {
            ASSERT_TRUE(p.Group().IsActive());
            ASSERT_NE(p.Group().GetSourceStore(), nullptr);
            source = storePixel(p.Group().GetSourceStore(), 2, 2);
            click(&p, IDCANCEL);
        });
        EXPECT_EQ(source, c.shown);
    }
    // The session is put back so that it does not keep pointing at this test's pictures.
    session->setCloneSource(LONG_POINT{0, 0}, nullptr, nullptr);
    session->setCurrentPicture(nullptr);
}

TEST_F(ClonePanel, TheTextureFollowsTheMediumAndNothingElseDoes)
{
    // Darken starts on so that its box has something to lose: a medium that wrongly reset it would
    // show up in the third value.
    op->setDarken(TRUE);
    const struct {
        int medium;
        bool texture;
    } cases[] = {{3, false}, {2, true}, {5, true}, {7, false}};
    for (const auto &c : cases) {
        CCloneOptionsPanel panel;
        std::vector<bool> state;
        run(panel, [&](CMediaBrushPanel &p) {
            pickMedium(p, c.medium);
            // In order: the texture box, the control that is enabled along with it, Darken and
            // random spots. Only the first two may follow the medium.
            state = {checked(&p, 1122), enabled(&p, 2185), checked(&p, 1129), checked(&p, 1120)};
            click(&p, IDCANCEL);
        });
        EXPECT_EQ(state, (std::vector<bool>{c.texture, c.texture, true, false})) << c.medium;
    }
}

TEST_F(ClonePanel, EveryOkWritesTheSwitchesAndRendersOnlyOnADifference)
{
    CCloneOptionsPanel panel;
    // The first OK changes nothing, so it must not render.
    run(panel, [](CMediaBrushPanel &p) { click(&p, IDOK); });
    EXPECT_TRUE(renders.calls.empty()) << "nothing differs";

    CCloneOptionsPanel again;
    run(again, [](CMediaBrushPanel &p) {
        // Both boxes are toggled from their opening state. The two changes together must cost one
        // render, not one each.
        click(&p, 1129);
        click(&p, 1120);
        click(&p, IDOK);
    });
    const std::vector<unsigned char> bytes = recordBytes();
    EXPECT_EQ(bytes[200], 1) << "Darken at 200";
    // The switch is kept as an amount: on is stored as 50, not as 1.
    EXPECT_EQ(recordLong(bytes, 188), 50) << "random spots at 188";
    EXPECT_EQ(renders.calls.size(), 1u);
}

// Taking a medium fixes the random spots at the state they had at that moment. The box is turned
// off again before OK, yet the record must still hold the 50 that came with the medium.
TEST_F(ClonePanel, ATakenMediumsSpotsWinOverTheBoxAndItsNamesAreWritten)
{
    MEDIUM_LIBRARY *media = makeMediaLibrary({{"Default", 3}});
    CCloneOptionsPanel panel;
    run(panel, [media](CMediaBrushPanel &p) {
        p.Presets().Load(media);
        click(&p, 1120);  // on when the medium is taken
        presetCommand(p, CMediaPresets::ID_STANDARD);
        click(&p, 1120);  // off afterwards
        click(&p, IDOK);
    });
    const std::vector<unsigned char> bytes = recordBytes();
    EXPECT_EQ(recordLong(bytes, 188), 50);
    // The two names lie in neighbouring fields of 64 bytes, at 60 and at 60 + 64 = 124.
    EXPECT_EQ(recordText(bytes, 60), "Default") << "medium name at 60";
    EXPECT_EQ(recordText(bytes, 124), "Default 1") << "preset name at 124";
}

// Brought up to date from the pictures (the roll-up toggle's second
// step), the Source preview shows the reveal source once one is defined
// and the Original the current picture.
TEST_F(RevealPanel, UpdatingFromThePicturesShowsTheRevealSourceAndTheCurrentPicture)
{
    // Three colours keep the roles apart: the picture current at opening, the reveal source, and
    // the picture made current later. Showing the first one would mean that the panel still holds
    // its old pictures.
    PICTURE *picture = newPicture(0xC08040);
    PICTURE *source = newPicture(0x2040F0);
    PICTURE *later = newPicture(0x10A010);
    session->setCurrentPicture(picture);
    CRevealOptionsPanel panel;
    uint32_t sourceShown = 0, originalShown = 0;
    run(panel, [&](CMediaBrushPanel &p) {
        ASSERT_TRUE(p.Group().IsActive());
        // The session changes while the panel is already open, so the previews can show the new
        // pictures only through the update that follows.
        REVEAL_RECORD record;
        record.sourcePicture = source;
        record.targetPicture = later;
        session->setRevealSourceTarget(record);
        session->setRevealDefined(TRUE);
        session->setCurrentPicture(later);
        p.UpdateFromPicture();
        ASSERT_NE(p.Group().GetSourceStore(), nullptr);
        ASSERT_NE(p.Group().GetOriginalStore(), nullptr);
        sourceShown = storePixel(p.Group().GetSourceStore(), 2, 2);
        originalShown = storePixel(p.Group().GetOriginalStore(), 2, 2);
        click(&p, IDCANCEL);
    });
    EXPECT_EQ(sourceShown, 0x2040F0u);
    EXPECT_EQ(originalShown, 0x10A010u);
    // The reveal is undefined and its record emptied, so that nothing in the session refers to
    // these pictures any longer.
    session->setRevealDefined(FALSE);
    session->setRevealSourceTarget(REVEAL_RECORD{});
    session->setCurrentPicture(nullptr);
}

TEST_F(RevealPanel, AUniformColourHidesTheTextureControlsAndEnablesTheFrequency)
{
    const struct {
        bool uniform;
    } cases[] = {{true}, {false}};
    for (const auto &c : cases) {
        if (c.uniform)
            reveal()->setUniformColor();
        else
            reveal()->clearUniformColor();
        // With the texture off, the two controls that belong to it are hidden in both cases. The
        // first two values and the last two are then the ones that depend on the uniform colour.
        op->setTextureFlag(FALSE);
        CRevealOptionsPanel panel;
        std::vector<bool> state;
        run(panel, [&](CMediaBrushPanel &p) {
            state = {shown(&p, 1122), shown(&p, 1129), shown(&p, 2185), shown(&p, 2186), enabled(&p, 1160),
                     enabled(&p, 1162)};
            click(&p, IDCANCEL);
        });
        const bool image = !c.uniform;
        // The texture and Darken boxes are shown only for sampling from the image, while the
        // frequency controls are enabled only for a uniform colour, so the two groups are never
        // available together.
        EXPECT_EQ(state, (std::vector<bool>{image, image, false, false, c.uniform, c.uniform})) << c.uniform;
    }
}

TEST_F(RevealPanel, TheSampleSourceChosenReachesTheOperationOnOk)
{
    reveal()->clearUniformColor();
    std::vector<bool> state;
    CRevealOptionsPanel panel;
    run(panel, [&](CMediaBrushPanel &p) {
        click(&p, CRevealOptionsPanel::IDC_SAMPLE_UNIFORM);
        // Read before OK: the controls have already changed over, but the operation must still
        // report its old sample source.
        state = {enabled(&p, 1160), shown(&p, 1122), shown(&p, 1129), reveal()->isUniformColor() != 0};
        click(&p, IDOK);
    });
    EXPECT_EQ(state, (std::vector<bool>{true, false, false, false})) << "nothing written before OK";
    EXPECT_TRUE(reveal()->isUniformColor());
    EXPECT_EQ(renders.calls.size(), 1u);
}

// Unlike the sample source, the frequency goes into the operation while it is being typed. Cancel
// therefore has to restore the value from before, not merely drop the edit.
TEST_F(RevealPanel, TheFrequencyIsStoredAtOnceClampedAndCancelPutsItBack)
{
    reveal()->setUniformColor();
    reveal()->setSampleFrequency(40);
    const struct {
        const char *typed;
        // The stored value is kept within 1 to 100, so 0 becomes 1 and 250 becomes 100, while 7
        // passes unchanged.
        int32_t stored;
    } cases[] = {{"0", 1}, {"250", 100}, {"7", 7}};
    for (const auto &c : cases) {
        CRevealOptionsPanel panel;
        int32_t during = 0;
        run(panel, [&](CMediaBrushPanel &p) {
            retype(&p, 1160, c.typed);
            // Taken while the panel is open, since Cancel puts the 40 back right afterwards.
            during = reveal()->viewSampleFrequency();
            click(&p, IDCANCEL);
        });
        EXPECT_EQ(during, c.stored) << c.typed;
        EXPECT_EQ(reveal()->viewSampleFrequency(), 40) << c.typed << ": Cancel puts it back";
    }
}

TEST_F(RevealPanel, PencilChalkAndCrayonSwitchTheTextureOn)
{
    const struct {
        int medium;
        bool texture;
    } cases[] = {{1, true}, {2, true}, {5, true}, {0, false}, {6, false}};
    for (const auto &c : cases) {
        CRevealOptionsPanel panel;
        std::vector<bool> state;
        run(panel, [&](CMediaBrushPanel &p) {
            pickMedium(p, c.medium);
            state = {checked(&p, 1122), shown(&p, 2185), shown(&p, 2186)};
            click(&p, IDCANCEL);
        });
        // The box and both of its controls must agree, so all three values are compared with the
        // one expected flag.
        EXPECT_EQ(state, (std::vector<bool>(3, c.texture))) << c.medium;
    }
}

TEST_F(RevealPanel, ASmallerMediumBrushRendersOnceAtOpacityZeroFirst)
{
    MEDIUM_LIBRARY *media = makeMediaLibrary({{"Default", 5}});
    // Noted before the panel runs, because OK replaces the brush and the first render has to be
    // compared with the old width.
    const float oldWidth = brushWidth();
    CRevealOptionsPanel panel;
    run(panel, [media](CMediaBrushPanel &p) {
        p.Presets().Load(media);
        presetCommand(p, CMediaPresets::ID_SINGLE_PIXEL);  // entry 4: column 0
        click(&p, IDOK);
    });
    // Two renders are expected, in this order: the old, wider brush at opacity zero, then the
    // narrower brush of the medium at the stroke's opacity. With the order reversed, the stroke
    // would end up invisible.
    ASSERT_EQ(renders.calls.size(), 2u);
    EXPECT_FLOAT_EQ(renders.calls[0].opacity, 0.0f);
    EXPECT_FLOAT_EQ(renders.calls[0].brushWidth, oldWidth);
    EXPECT_LT(renders.calls[1].brushWidth, oldWidth);
    EXPECT_FLOAT_EQ(renders.calls[1].opacity, 0.555f);
}

// A taken medium writes its random spots as the amount the record holds
// for them (50), not as a bare 1.
TEST_F(RevealPanel, ATakenMediumWritesRandomSpotsAsFifty)
{
    MEDIUM_LIBRARY *media = makeMediaLibrary({{"Default", 3}});
    CRevealOptionsPanel panel;
    run(panel, [media](CMediaBrushPanel &p) {
        p.Presets().Load(media);
        // The box is switched on before the medium is taken, so the amount is the one written by
        // way of the medium.
        click(&p, 1120);
        presetCommand(p, CMediaPresets::ID_STANDARD);
        click(&p, IDOK);
    });
    EXPECT_EQ(recordLong(recordBytes(), 188), 50);
}

TEST_F(RevealPanel, ABrushChangeBrushWinsOverTheMediumsAndValuesAreWrittenExactly)
{
    MEDIUM_LIBRARY *media = makeMediaLibrary({{"Default", 3}});
    BRUSH *chosen = nullptr;
    // The same place in the brush box, 9, 0, 2, is named again in SetBrushIndex below, so this
    // brush's size is the one the stroke should end up with.
    CBrushBox::instance().viewBrushAt(9, 0, 2, &chosen);
    ASSERT_NE(chosen, nullptr);
    float chosenWidth = 0.0f, chosenHeight = 0.0f;
    chosen->viewSize(&chosenWidth, &chosenHeight);
    CRevealOptionsPanel panel;
    run(panel, [media](CMediaBrushPanel &p) {
        p.Presets().Load(media);
        presetCommand(p, CMediaPresets::ID_STANDARD);
        // As the Brush Change dialog reports a brush taken there.
        p.m_brushDialogAccepted = 1;
        // Chosen after the medium, whose brush it must replace. The medium is still the one taken,
        // so only the brush changes hands.
        p.SetBrushIndex(1, 9, 0, 2);
        retype(&p, 1009, "100");
        click(&p, IDOK);
    });
    EXPECT_FLOAT_EQ(brushWidth(), chosenWidth);
    // The typed 100 is a percentage and has to arrive as exactly 1.
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    float edge = 0.0f;
    BrushOf(op.get())->viewEdgeFactor(&edge);
    EXPECT_FLOAT_EQ(edge, 0.25f);
}

} // namespace
} // namespace panels_test
