// The Paint Brush Options panel over a recorded paint operation, driven
// through its real controls: what it shows at opening, what a medium sets,
// the preset sizes, the renders OK asks for (none without a change; twice
// for a smaller brush), Cancel putting back the record and the texture,
// and Default.
#include "app/panels/options/paint_options_panel.h"
#include "app/panels/tests/media_panel_fixture.h"
#include "app/panels/textures/texture_libraries.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/brush.h"
#include "paint/paint_op.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/media.h"
#include "picture/libraries/texture.h"
#include "pixels/color.h"

#include <QComboBox>

namespace panels_test {
namespace {

using PaintPanel = MediaPanelFixture;

int paintComboIndex(const CWnd *panel, UINT id)
{
    auto *combo = qobject_cast<QComboBox *>(itemOf(panel, id));
    // Qt gives -1 for a combo box with no selection, so -2 marks a control that is missing or of
    // another kind.
    return combo != nullptr ? combo->currentIndex() : -2;
}

TEST_F(PaintPanel, OpensWithRoundedPercentsAndCancelLeavesTheRecordAsItWas)
{
    // The record is compared as raw bytes, so a change in any field shows, including those this
    // test does not name.
    const std::vector<unsigned char> before = recordBytes();
    CPaintOptionsPanel panel;
    std::vector<std::string> texts;
    std::vector<int> sliders;
    EXPECT_EQ(run(panel,
                  [&](CMediaBrushPanel &p) {
                      texts = {p.GetDlgItemText(1009), p.GetDlgItemText(1071), p.GetDlgItemText(1119)};
                      retype(&p, 1009, "150");
                      texts.push_back(p.GetDlgItemText(1009));
                      // Read while the panel is still open, since Cancel follows and the operation
                      // itself is to stay unchanged.
                      sliders = {p.Pair().m_opacity, p.Pair().m_opacitySlider.GetPos()};
                      click(&p, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(texts, (std::vector<std::string>{"56", "25", "Default", "100"}));
    EXPECT_EQ(sliders, (std::vector<int>{100, 100})) << "150 is 100 while typing, the slider following";
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_EQ(recordBytes(), before);
}

TEST_F(PaintPanel, AMediumSetsItsFlagsAndTheTextureButton)
{
    const struct {
        int medium;
        bool darken, spots, consistent, texture;
    } cases[] = {
        {6, true, false, true, false},  // Felt Marker
        {2, false, false, false, true}, // Chalk
        {3, false, false, true, false}, // Pen
    };
    for (const auto &c : cases) {
        // Set again for each case, so the random spots box starts from a non-zero value and the
        // expected false shows that the medium cleared it.
        op->setRandomSpots(50);
        CPaintOptionsPanel panel;
        std::vector<bool> flags;
        std::string name;
        run(panel, [&](CMediaBrushPanel &p) {
            pickMedium(p, c.medium);
            flags = {checked(&p, 1129), checked(&p, 1120), checked(&p, 1121), checked(&p, 1122), enabled(&p, 2185)};
            name = p.GetDlgItemText(1119);
            click(&p, IDCANCEL);
        });
        // The texture value appears twice because button 2185 has to be enabled exactly when the
        // texture box is checked.
        EXPECT_EQ(flags, (std::vector<bool>{c.darken, c.spots, c.consistent, c.texture, c.texture})) << c.medium;
        EXPECT_EQ(name, CToolOptionsPanel::MediaName(c.medium));
    }
}

TEST_F(PaintPanel, OkWithoutAChangeRendersNothingAndWritesNothing)
{
    const std::vector<unsigned char> before = recordBytes();
    CPaintOptionsPanel panel;
    EXPECT_EQ(run(panel, [](CMediaBrushPanel &p) { click(&p, IDOK); }), IDOK);
    // OK alone is no reason to render; the values must differ from those the operation opened
    // with.
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_EQ(recordBytes(), before);
}

TEST_F(PaintPanel, OkWritesTheChangedValuesAndRendersOnce)
{
    CPaintOptionsPanel panel;
    run(panel, [](CMediaBrushPanel &p) {
        retype(&p, 1009, "100");
        retype(&p, 1071, "40");
        click(&p, 1129);
        click(&p, 1120);
        click(&p, IDOK);
    });
    // Four edits still lead to one render, because they are written together at OK.
    ASSERT_EQ(renders.calls.size(), 1u);
    EXPECT_EQ(renders.calls[0].op, op.get());
    EXPECT_EQ(renders.calls[0].context, &context);
    EXPECT_FLOAT_EQ(renders.calls[0].opacity, 1.0f);
    float edge = 0.0f;
    BrushOf(op.get())->viewEdgeFactor(&edge);
    EXPECT_FLOAT_EQ(edge, 0.4f);
    const std::vector<unsigned char> bytes = recordBytes();
    EXPECT_EQ(bytes[200], 1) << "Darken";
    // The box is only on or off, but the record holds an amount: checking it stores 50, not 1.
    EXPECT_EQ(bytes[188], 50) << "random spots";
}

// A medium choice that leaves the names as they were must not undo what
// other edits marked: OK still applies them.
TEST_F(PaintPanel, ChoosingTheSameMediumKeepsEarlierChanges)
{
    // The operation was painted with the medium's working entry.
    MEDIUM_LIBRARY *media = makeMediaLibrary({{"Default", 2}, {"Pen", 2}});
    // These names match the first medium in the library above, so choosing Pen and then Default
    // brings the panel back to the names it started with.
    op->setNames("Default", "Default 0");
    CPaintOptionsPanel panel;
    run(panel, [media](CMediaBrushPanel &p) {
        // The library is loaded before the picks, since the presets are looked up in it.
        p.Presets().Load(media);
        retype(&p, 1009, "80");
        pickMedium(p, 3);
        pickMedium(p, 0);
        click(&p, IDOK);
    });
    EXPECT_FALSE(renders.calls.empty());
    // The typed 80 percent must survive both medium choices. If returning to the same names
    // cleared the changed mark, OK would skip the write and the opacity would stay as it was.
    EXPECT_FLOAT_EQ(opacity(), 0.8f);
}

TEST_F(PaintPanel, APresetTheMediumLacksChangesNothingButMarksThePanel)
{
    // "Default" has only the working entry and one preset.
    MEDIUM_LIBRARY *media = makeMediaLibrary({{"Default", 2}});
    const std::vector<unsigned char> before = recordBytes();
    CPaintOptionsPanel panel;
    std::vector<int> state;
    run(panel, [&](CMediaBrushPanel &p) {
        p.Presets().Load(media);
        presetCommand(p, CMediaPresets::ID_SINGLE_PIXEL);
        // Read before OK. The panel counts as changed although no medium was applied, which is the
        // case where OK has to find out for itself that nothing differs.
        state = {p.IsDirty(), p.IsMediaApplied()};
        click(&p, IDOK);
    });
    EXPECT_EQ(state, (std::vector<int>{1, 0}));
    // Without a picture the Replace What settings were never loaded: the
    // record's replace bytes stay as they were.
    EXPECT_EQ(recordBytes(), before) << "nothing differs: written as it was";
    EXPECT_TRUE(renders.calls.empty());
}

TEST_F(PaintPanel, ASmallerPresetRendersAtOpacityZeroWithTheOldBrushFirst)
{
    // Taken before the run, because OK replaces the brush this width belongs to.
    const float oldWidth = brushWidth();
    CPaintOptionsPanel panel;
    run(panel, [](CMediaBrushPanel &p) {
        presetCommand(p, CMediaPresets::ID_SINGLE_PIXEL);
        click(&p, IDOK);
    });
    ASSERT_EQ(renders.calls.size(), 2u);
    EXPECT_FLOAT_EQ(renders.calls[0].opacity, 0.0f);
    // The first render comes before the new brush is installed, so it still covers the old width,
    // at opacity 0. The second uses the smaller brush at the real opacity.
    EXPECT_FLOAT_EQ(renders.calls[0].brushWidth, oldWidth);
    EXPECT_FLOAT_EQ(renders.calls[1].opacity, 0.555f) << "the opacity as it was";
    EXPECT_LT(renders.calls[1].brushWidth, oldWidth);
    // Zeroed buffers, so both names are valid empty strings even if nothing is written into them.
    char medium[65] = {}, preset[65] = {};
    op->viewNames(medium, preset);
    EXPECT_STREQ(medium, "Default");
    EXPECT_STRNE(preset, "");
}

// A render that fails between the opacity-0 pass and the brush install
// leaves the operation with its opacity, not invisible.
TEST_F(PaintPanel, AFailureAfterTheOpacityZeroRenderPutsTheOpacityBack)
{
    renders.onCall = [](size_t index) {
        // Only the first render, the one at opacity 0, reports an error; this places the failure
        // between the two passes.
        if (index == 0)
            reportError(7, "render failed", "test");
    };
    CPaintOptionsPanel panel;
    run(panel, [](CMediaBrushPanel &p) {
        presetCommand(p, CMediaPresets::ID_SINGLE_PIXEL);
        click(&p, IDOK);
    });
    // Clears the error raised on purpose, so that it does not count against the checks and the
    // teardown that follow.
    resetErrorState();
    // The pending error stops the second render, so the opacity must be restored without it.
    EXPECT_EQ(renders.calls.size(), 1u);
    EXPECT_FLOAT_EQ(opacity(), 0.555f);
}

TEST_F(PaintPanel, CancelGivesBackTheTextureTheOperationOpenedWith)
{
    // The order matters, as both cases share one operation. The first must end without a texture,
    // and the second then adds one; the other way round, the texture left behind would fail the
    // assertion at the start of the next case.
    const struct {
        bool startOn;
        const char *what;
    } cases[] = {{false, "switched on"}, {true, "switched off"}};
    for (const auto &c : cases) {
        if (c.startOn) {
            // This panel is never shown. It only carries the texture into ApplyTexture, so the
            // operation receives it the same way as from a real panel.
            CToolOptionsPanel giver(0, nullptr);
            giver.m_pTexture = texture_choice::findTexture(library, "Granite");
            giver.ApplyTexture(1, op.get());
            op->setTextureFlag(TRUE);
        }
        ASSERT_EQ(op->attenuatorPtr() != nullptr, c.startOn);
        CPaintOptionsPanel panel;
        bool during = false;
        run(panel, [&](CMediaBrushPanel &p) {
            click(&p, 1122);
            // Read between the click and Cancel, to show that the switch acts on the operation
            // directly and that Cancel therefore has something to undo.
            during = op->attenuatorPtr() != nullptr;
            click(&p, IDCANCEL);
        });
        EXPECT_NE(during, c.startOn) << c.what << ": the switch reaches the operation at once";
        EXPECT_EQ(op->attenuatorPtr() != nullptr, c.startOn) << c.what;
        EXPECT_EQ(op->viewTextureFlag() != 0, c.startOn) << c.what;
        if (c.startOn) {
            // Compared by name and not by pointer, so the test does not depend on whether the same
            // object comes back.
            EXPECT_EQ(nameOf(dynamic_cast<TEXTURE *>(op->attenuatorPtr())), "Granite");
        }
        EXPECT_TRUE(renders.calls.empty());
    }
}

TEST_F(PaintPanel, TheBrushPresetAndMediaButtonsHaveTheirTips)
{
    std::vector<std::string> tips;
    CPaintOptionsPanel panel;
    run(panel, [&](CMediaBrushPanel &p) {
        // The opacity field 1009 is included as a control without a tip, so its empty string shows
        // that tips are not given to everything.
        for (UINT id : {1060u, 1077u, 1146u, 1009u})
            tips.push_back(AfxToolTipTextOf(p.GetDlgItem(int(id))));
        click(&p, IDCANCEL);
    });
    EXPECT_EQ(tips, (std::vector<std::string>{"Select Brush", "Select Preset Brush Size", "Select Media", ""}));
}

// With a picture the Replace What group edits without writing: the
// record's replace bytes change only on OK.
TEST_F(PaintPanel, ReplaceSettingsReachTheRecordOnlyOnOk)
{
    // The picture has to be current before the panel opens, because the group is active only with
    // one.
    session->setCurrentPicture(newPicture(0x408020));
    const std::vector<unsigned char> before = recordBytes();
    std::vector<unsigned char> during;
    CPaintOptionsPanel panel;
    run(panel, [&](CMediaBrushPanel &p) {
        ASSERT_TRUE(p.Group().IsActive());
        click(&p, 1133);  // the hue stays the original's
        // Copied after the click but before OK, so a write made too early would show as a
        // difference from before.
        during = recordBytes();
        click(&p, IDOK);
    });
    // The session outlives the panel, so the current picture is cleared again once the run is
    // over.
    session->setCurrentPicture(nullptr);
    EXPECT_EQ(during, before);
    const std::vector<unsigned char> after = recordBytes();
    // The end of the range is exclusive: these are the four bytes 44 to 47.
    EXPECT_NE(std::vector<unsigned char>(after.begin() + 44, after.begin() + 48),
              std::vector<unsigned char>(before.begin() + 44, before.begin() + 48));
    EXPECT_EQ(renders.calls.size(), 1u);
}

// An operation holding a texture with its switch off loses it on Cancel;
// the panel keeps no pointer to the texture that went.
TEST_F(PaintPanel, CancelForgetsATextureItRemoves)
{
    CToolOptionsPanel giver(0, nullptr);
    giver.m_pTexture = texture_choice::findTexture(library, "Granite");
    giver.ApplyTexture(1, op.get());
    // ApplyTexture comes first and the flag is cleared afterwards, giving an operation that holds
    // a texture while its switch is off.
    op->setTextureFlag(FALSE);
    ASSERT_NE(op->attenuatorPtr(), nullptr);
    CPaintOptionsPanel panel;
    TEXTURE *during = nullptr;
    run(panel, [&](CMediaBrushPanel &p) {
        during = p.m_pTexture;
        click(&p, IDCANCEL);
    });
    EXPECT_NE(during, nullptr) << "the panel held the operation's texture";
    EXPECT_EQ(op->attenuatorPtr(), nullptr);
    EXPECT_EQ(panel.m_pTexture, nullptr);
    // The pointer in during is only compared, never followed, because its texture may be gone by
    // now.
    EXPECT_NE(texture_choice::viewCurrentTexture(), during);
}

TEST_F(PaintPanel, DefaultKeepsConsistentOpacityAndTakesTheListsFirstEntries)
{
    // Both settings start away from their defaults, so the zeros expected below prove that Default
    // reset them.
    op->setDarken(TRUE);
    op->setRandomSpots(50);
    CPaintOptionsPanel panel;
    std::vector<int> state;
    run(panel, [&](CMediaBrushPanel &p) {
        click(&p, 1115);
        state = {checked(&p, 1121), checked(&p, 1129), checked(&p, 1120), checked(&p, 1122), enabled(&p, 2185),
                 paintComboIndex(&p, 1123), paintComboIndex(&p, 1125), paintComboIndex(&p, 1124), p.IsDirty()};
        click(&p, IDOK);
    });
    // In the order read above: consistent opacity stays on; darken, random spots, texture and its
    // button are off; the three lists stand at their first entry, index 0; and the panel is marked
    // as changed, so OK writes the result.
    EXPECT_EQ(state, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(recordBytes()[200], 0);
    EXPECT_EQ(recordBytes()[188], 0);
    // Masked to a single bit, so the other paint flags do not affect the check.
    EXPECT_NE(op->viewPaintFlags() & 2u, 0u);
}

} // namespace
} // namespace panels_test
