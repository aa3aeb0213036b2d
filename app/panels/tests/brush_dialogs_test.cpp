// The Effect Brush Options and Brush Change dialogs run modally and
// driven through their real controls: the Brushes palette following a new
// effect's choice and put back on Cancel, the "Unknown" brush outside the
// table, and what OK reports to an option panel.
#include "app/panels/options/brush_dialogs.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/palettes/brushes_palette.h"
#include "app/panels/tests/brush_fixture.h"
#include "geometry/brushes/ellipse_brush.h"
#include "paint/brush_box.h"
#include "paint/brush_settings.h"

#include <QTest>

namespace panels_test {
namespace {

// Opens the picker's grid and releases over the cell, as the user picks.
void pickSize(CBitmapPickerButton &picker, int index)
{
    // The press opens the grid, and events are processed so that the popup exists before its cells
    // are measured. The move precedes the release so the popup sees the pointer over the cell
    // first.
    mouse(&picker, QEvent::MouseButtonPress, CPoint{8, 8});
    process();
    CBitmapGridPopup &popup = picker.Popup();
    // A failed ASSERT returns from this helper only; the calling lambda carries on.
    ASSERT_TRUE(popup.IsWindow());
    const CRect cell = popup.CellRect(index);
    const CPoint centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    mouse(&popup, QEvent::MouseMove, centre);
    mouse(&popup, QEvent::MouseButtonRelease, centre);
    process();
}

// A panel the tests can hand to a dialog, to preset its brush members and read back what was
// reported.
class PANEL_STAND_IN : public CToolOptionsPanel {
public:
    PANEL_STAND_IN() : CToolOptionsPanel(0, nullptr) {}
};

using BrushDialogs = BrushFixture;

TEST_F(BrushDialogs, ANewEffectDrivesThePaletteAndCancelPutsItBack)
{
    // Set before PaletteValues takes its snapshot, so 5 and 30 are the values that Cancel has to
    // bring back.
    settings().SetColumn(5);
    settings().SetSpacing(30);
    const CEffectBrushOptionsDialog::VALUES start = CEffectBrushOptionsDialog::PaletteValues(&mainFrame);
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->IsWindow());
    EXPECT_FALSE(palette->IsWindowVisible()) << "made hidden for the effect";
    EXPECT_EQ(start.column, 5);
    EXPECT_EQ(start.spacing, 30);
    CEffectBrushOptionsDialog dialog(FALSE, &host, start, nullptr);
    std::vector<int> during;
    // Registered ahead of DoModal, which does not return until the lambda has ended the dialog.
    whenShown<CEffectBrushOptionsDialog>([&](CEffectBrushOptionsDialog &d) {
        choose(&d, 242, 1);
        // Taken right after the shape choice and before any other edit, so the three ones show
        // palette, settings and brush box each following that single step.
        during = {palette->GetShapeIndex(), settings().GetShape(), boxIndex()[0]};
        choose(&d, 243, 4);
        retype(&d, 1116, "70");
        during.push_back(settings().GetRow());
        during.push_back(settings().GetSpacing());
        d.OnCancel();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(during, (std::vector<int>{1, 1, 1, 4, 70})) << "the palette follows at once";
    EXPECT_EQ(palette->GetSelectedBrush(), 5);
    EXPECT_EQ(palette->GetShapeIndex(), 0);
    EXPECT_EQ(palette->GetHardnessIndex(), 2);
    EXPECT_EQ(palette->GetSpacingValue(), 30);
    // The box lists shape, hardness and column: the same 0, 2 and 5 the palette has just answered,
    // so both are back in step.
    EXPECT_EQ(boxIndex(), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(settings().GetSpacing(), 30);
}

TEST_F(BrushDialogs, UnknownIsRoundOnANewEffectAndKeptWhenEditing)
{
    const CEffectBrushOptionsDialog::VALUES start = CEffectBrushOptionsDialog::PaletteValues(&mainFrame);
    // Both runs pick the same entry. A new effect ends with shape 0 and no change reported;
    // editing keeps shape 3 and reports a change, though the palette stays on shape 0.
    const struct {
        BOOL editMode;
        int shape;
        int paletteShape;
        bool changed;
    } cases[] = {{FALSE, 0, 0, false}, {TRUE, 3, 0, true}};
    for (const auto &c : cases) {
        CEffectBrushOptionsDialog dialog(c.editMode, &host, start, nullptr);
        std::string shownShape;
        whenShown<CEffectBrushOptionsDialog>([&](CEffectBrushOptionsDialog &d) {
            // "Unknown" is the last entry: End picks it in one step.
            QWidget *shapes = itemOf(&d, 242);
            shapes->setFocus();
            QTest::keyClick(shapes, Qt::Key_End);
            process();
            // Read before OnOK, while the dialog's combo is still there, and copied out for the
            // check after DoModal.
            shownShape = comboTexts(&d, 242)[size_t(comboSelection(&d, 242))];
            d.OnOK();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        int column = 0, shape = 0, hardness = 0, spacing = 0;
        dialog.GetValues(&column, &shape, &hardness, &spacing);
        EXPECT_EQ(shape, c.shape) << c.editMode;
        EXPECT_EQ(hardness, 2) << c.editMode;
        EXPECT_EQ(dialog.IsChanged() != FALSE, c.changed) << c.editMode;
        EXPECT_EQ(CBrushesPalette::Get(FALSE)->GetShapeIndex(), c.paletteShape);
        // The marker is expected in front of the text only when editing; Round appears without
        // one.
        EXPECT_EQ(shownShape, c.editMode ? std::string(COMBO_ENTRY_MARKER) + "Unknown" : "Round");
    }
}

TEST_F(BrushDialogs, ABrushOutsideTheTableOpensAsUnknownAndReportsNothing)
{
    ELLIPSE_BRUSH outside(ELLIPSE_BRUSH::newArgs());
    outside.setSize(17, 17);
    outside.setAngle(12);
    PANEL_STAND_IN panel;
    // An OK that reports writes 1, as the second dialog shows, so finding 7 afterwards means the
    // member was not touched.
    panel.m_brushDialogAccepted = 7;
    CBrushChangeDialog dialog(&outside, &panel);
    std::vector<int> opened;
    whenShown<CBrushChangeDialog>([&](CBrushChangeDialog &d) {
        opened = {comboSelection(&d, 242), comboSelection(&d, 243), d.Picker().GetSelection()};
        d.OnOK();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Entry 3 is the Unknown shape; 5 and 6 are the hardness and picker selections that go with
    // it.
    EXPECT_EQ(opened, (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(panel.m_brushDialogAccepted, 7) << "OK on Unknown reports nothing";
    EXPECT_EQ(panel.m_brushChosen, 0);

    // A size picked turns the choice into Round, "Medium"; OK reports it.
    CBrushChangeDialog again(&outside, &panel);
    std::vector<int> picked;
    whenShown<CBrushChangeDialog>([&](CBrushChangeDialog &d) {
        // Picking size 3 alone also moves the shape from 3 to 0 and the hardness from 5 to 2,
        // without either combo being touched.
        pickSize(d.Picker(), 3);
        picked = {comboSelection(&d, 242), comboSelection(&d, 243), d.GetColumn()};
        d.OnOK();
    });
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(picked, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(panel.m_brushDialogAccepted, 1);
    EXPECT_EQ(panel.m_brushChosen, 1);
    // The panel stores column, shape, hardness, whereas the picked values above are in the order
    // shape, hardness, column; both describe the same brush.
    EXPECT_EQ(std::vector<int>(panel.m_brushIndex, panel.m_brushIndex + 3), (std::vector<int>{3, 0, 2}));
    BRUSH *chosen = nullptr;
    // Looks up the reported index in the brush box, to show that the panel's alphas belong to that
    // table brush and not to the one the dialog was opened on.
    CBrushBox::instance().viewBrushAt(3, 0, 2, &chosen);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(panel.m_brushAlphas, chosen->viewAlphaStore());
    EXPECT_GT(panel.m_brushWidth, 0);
}

TEST_F(BrushDialogs, CustomListsTheDefaultRowsAndAChosenBrushReopens)
{
    PANEL_STAND_IN panel;
    // With no brush passed to the dialog, the opening choice has to come from here: column 8,
    // shape 1, hardness 4, seen below in the order 1, 4, 8.
    panel.SetBrushIndex(1, 8, 1, 4);
    CBrushChangeDialog dialog(nullptr, &panel);
    std::vector<std::string> custom;
    std::vector<int> opened;
    whenShown<CBrushChangeDialog>([&](CBrushChangeDialog &d) {
        opened = {comboSelection(&d, 242), comboSelection(&d, 243), d.Picker().GetSelection()};
        choose(&d, 242, 2);
        // Read after shape 2 is chosen, since the entries of the second combo depend on the shape.
        custom = comboTexts(&d, 243);
        d.OnCancel();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(opened, (std::vector<int>{1, 4, 8})) << "the panel's earlier choice";
    EXPECT_EQ(custom, (std::vector<std::string>{"Default #1", "Default #2", "Default #3", "Default #4", "Default #5"}));
    EXPECT_EQ(panel.m_brushDialogAccepted, 0);
}

} // namespace
} // namespace panels_test
