// The effect dialog's states through its real buttons and opacity edit:
// who performs on OK, what Apply and a second Apply leave in the picture,
// what Cancel takes back, the opacity's percent and range, and when Apply
// is refused.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/controls/slider_bar.h"
#include "effects/negative_effect.h"
#include "effects/stroke_effect_op.h"
#include "effects/tests/op_fixtures.h"
#include "foundation/tests/numbered_pers_file.h"

#include <cmath>
#include <limits>

namespace effect_dialogs_test {
namespace {

class EffectDialogBase : public EffectDialogFixture {
protected:
    // The plain dialog over the operation, opened modally over `parent`;
    // the steps run inside its loop.
    INT_PTR run(BRED_OP *op, CWnd *parent, std::function<void(CEffectDialogBase &)> steps)
    {
        CEffectDialogBase dialog(op, IDD_EFFECT_PLAIN, parent, 0, 0, TRUE, nullptr, "Negative");
        whenShown<CEffectDialogBase>(steps);
        return dialog.DoModal();
    }
    static float opacityOf(NEGATIVE_OP &op)
    {
        float opacity = 0.0f;
        op.viewOpacity(&opacity);
        return opacity;
    }
    NEGATIVE_OP op;
};

TEST_F(EffectDialogBase, OkUntouchedPerformsOnceFromAViewAndNothingFromTheMainFrame)
{
    struct CASE {
        bool fromView;
        size_t performs;
    } cases[] = {{true, 1}, {false, 0}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.fromView ? "view" : "main frame");
        picture.standing.clear();
        picture.performs = 0;
        EXPECT_EQ(run(&op, c.fromView ? static_cast<CWnd *>(view) : mainFrame,
                      [](CEffectDialogBase &d) {
                          EXPECT_EQ(d.GetWindowText(), "Negative");
                          EXPECT_FALSE(d.GetDlgItem(IDC_EFFECT_BRUSH_OPTIONS)->IsWindowVisible());
                          click(&d, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(size_t(picture.performs), c.performs);
        EXPECT_EQ(picture.standing.size(), c.performs);
        EXPECT_EQ(picture.progressOpen, 0);
    }
}

TEST_F(EffectDialogBase, ASecondApplyUndoesTheFirstSoOnlyTheSecondResultStands)
{
    run(&op, view, [](CEffectDialogBase &d) {
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "40");
        click(&d, IDC_EFFECT_APPLY);
        // Nothing changed since: Apply does nothing.
        click(&d, IDC_EFFECT_APPLY);
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "70");
        click(&d, IDC_EFFECT_APPLY);
        click(&d, IDOK);
    });
    ASSERT_EQ(picture.standing.size(), 1u);
    EXPECT_FLOAT_EQ(picture.standing[0].opacity, 0.7f);
    EXPECT_EQ(picture.performs, 2);
    EXPECT_EQ(picture.undos, 1);
}

TEST_F(EffectDialogBase, CancelAfterApplyUndoesItAndRestoresTheOperationsOpacity)
{
    op.setOpacity(0.8f);
    picture.standing.push_back({"earlier", 1.0f});
    EXPECT_EQ(run(&op, view,
                  [](CEffectDialogBase &d) {
                      retype(&d, IDC_EFFECT_OPACITY_EDIT, "30");
                      click(&d, IDC_EFFECT_APPLY);
                      click(&d, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(picture.standing, (std::vector<PICTURE_MODEL_HOST::RESULT>{{"earlier", 1.0f}}));
    EXPECT_FLOAT_EQ(opacityOf(op), 0.8f);
}

// A second Apply whose performance fails after the first was undone leaves
// nothing of the dialog's standing: Cancel must not undo the user's own
// earlier work.
TEST_F(EffectDialogBase, CancelAfterAFailedSecondApplyLeavesTheEarlierWorkAlone)
{
    picture.standing.push_back({"earlier", 1.0f});
    run(&op, view, [this](CEffectDialogBase &d) {
        click(&d, IDC_EFFECT_APPLY);
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "50");
        picture.failPerforms = 1;
        click(&d, IDC_EFFECT_APPLY);
        EXPECT_FALSE(d.IsApplied());
        EXPECT_TRUE(d.IsModified());
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(picture.standing, (std::vector<PICTURE_MODEL_HOST::RESULT>{{"earlier", 1.0f}}));
    EXPECT_EQ(picture.undos, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("the picture cannot be changed"), std::string::npos);
    EXPECT_EQ(picture.progressOpen, 0);
}

// Enter in the edit presses OK with the focus still in the edit, so that
// only OK's own check sees the value.
// A recorded operation (the lens editor's, over the main frame) is
// re-rendered in place, never performed anew nor undone: Cancel re-renders
// it with its settings put back.
TEST_F(EffectDialogBase, ARecordedOperationIsReRenderedInPlaceAndCancelReRendersItRestored)
{
    MEM_PERS_FILE file;
    // The file takes the stored operation over.
    const int32_t id = storedAndUnloaded(file, new NEGATIVE_OP());
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    auto *recorded = dynamic_cast<NEGATIVE_OP *>(loaded);
    ASSERT_NE(recorded, nullptr);
    recorded->setOpacity(0.9f);
    {
        CEffectDialogBase dialog(recorded, IDD_EFFECT_PLAIN, mainFrame, 0, 0, TRUE, nullptr, "Negative");
        EXPECT_TRUE(dialog.IsRecorded());
        EXPECT_FALSE(dialog.IsModified());
        whenShown<CEffectDialogBase>([](CEffectDialogBase &d) {
            click(&d, IDC_EFFECT_APPLY);
            retype(&d, IDC_EFFECT_OPACITY_EDIT, "40");
            click(&d, IDC_EFFECT_APPLY);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
    // The first Apply, on a clean dialog, did nothing.
    ASSERT_EQ(picture.rerendered.size(), 2u);
    EXPECT_FLOAT_EQ(picture.rerendered[0], 0.4f);
    EXPECT_FLOAT_EQ(picture.rerendered[1], 0.9f);
    EXPECT_EQ(picture.performs, 0);
    EXPECT_EQ(picture.undos, 0);
    EXPECT_FLOAT_EQ(opacityOf(*recorded), 0.9f);
    file.unloadObjects();
}

// Over a brush-stroke host the dialog offers the brush and performs, and
// restores, the host.
TEST_F(EffectDialogBase, WithAHostTheBrushButtonShowsAndCancelRestoresTheHostsOpacity)
{
    STROKE_EFFECT_OP host;
    host.setOpacity(0.6f);
    CEffectDialogBase dialog(&op, IDD_EFFECT_PLAIN, view, 0, 0, TRUE, &host, "Negative");
    EXPECT_EQ(dialog.GetOpacity(), 60);
    whenShown<CEffectDialogBase>([](CEffectDialogBase &d) {
        EXPECT_TRUE(d.GetDlgItem(IDC_EFFECT_BRUSH_OPTIONS)->IsWindowVisible());
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "25");
        click(&d, IDC_EFFECT_APPLY);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(picture.performs, 1);
    EXPECT_TRUE(picture.standing.empty());
    float opacity = 0.0f;
    host.viewOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 0.6f);
}

// The brush button shows the host's brush to the brush options and
// stores what they chose into the host; a cancelled choice changes
// nothing.
TEST_F(EffectDialogBase, TheBrushButtonStoresTheChosenBrushIntoTheHost)
{
    STROKE_EFFECT_OP host;
    host.setUserBrush(1, 1, 1);
    CEffectDialogBase dialog(&op, IDD_EFFECT_PLAIN, mainFrame, 0, 0, TRUE, &host, "Negative");
    whenShown<CEffectDialogBase>([this, &host](CEffectDialogBase &d) {
        click(&d, IDC_EFFECT_BRUSH_OPTIONS);
        EXPECT_FALSE(d.IsModified());
        picture.brushAnswer = EFFECT_DIALOG_HOST::BRUSH_SETTINGS{4, 2, 3, 50};
        click(&d, IDC_EFFECT_BRUSH_OPTIONS);
        EXPECT_TRUE(d.IsModified());
        int16_t column = 0, category = 0, row = 0;
        host.viewUserBrush(&column, &category, &row);
        EXPECT_EQ(column, 4);
        EXPECT_EQ(category, 2);
        EXPECT_EQ(row, 3);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_EQ(picture.brushShown.size(), 2u);
    // A brush the table does not hold.
    EXPECT_EQ(picture.brushShown[0].category, 3);
    EXPECT_EQ(picture.brushShown[0].column, 6);
    // Cancel put the host's brush back.
    int16_t column = 0, category = 0, row = 0;
    host.viewUserBrush(&column, &category, &row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(category, 1);
    EXPECT_EQ(row, 1);
}

TEST_F(EffectDialogBase, OpacityOutOfRangeAtOkIsRefusedWithTheRangeMessageAndClamped)
{
    run(&op, view, [this](CEffectDialogBase &d) {
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "150");
        AfxScriptAnswer("dialog", "ok");
        QTest::keyClick(itemOf(&d, IDC_EFFECT_OPACITY_EDIT), Qt::Key_Return);
        process();
        EXPECT_TRUE(d.WasOkRefused());
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_EQ(asked("message 4023"), 1u);
        EXPECT_EQ(d.GetDlgItemText(IDC_EFFECT_OPACITY_EDIT), "100");
        EXPECT_EQ(picture.performs, 0);
        QTest::keyClick(itemOf(&d, IDC_EFFECT_OPACITY_EDIT), Qt::Key_Return);
    });
    ASSERT_EQ(picture.standing.size(), 1u);
    EXPECT_FLOAT_EQ(picture.standing[0].opacity, 1.0f);
}

TEST_F(EffectDialogBase, AnEmptyOpacityReadsAsZeroAndMovesTheSlider)
{
    run(&op, view, [](CEffectDialogBase &d) {
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "");
        EXPECT_EQ(d.GetOpacity(), 0);
        auto *slider = dynamic_cast<CSliderBar *>(d.GetDlgItem(IDC_EFFECT_OPACITY_SLIDER));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetPos(), 0);
        click(&d, IDCANCEL);
    });
}

TEST_F(EffectDialogBase, TheOperationsOpacityShowsAsTheNearestWholePercent)
{
    struct CASE {
        float opacity;
        int percent;
    } cases[] = {{0.996f, 100}, {0.994f, 99}, {0.0f, 0}, {0.5f, 50}, {1.0f, 100},
                 // Wild stored values read as the nearest end.
                 {7.0f, 100}, {-3.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const CASE &c : cases) {
        op.setOpacity(c.opacity);
        CEffectDialogBase dialog(&op, IDD_EFFECT_PLAIN, view, 0, 0, TRUE, nullptr, nullptr);
        EXPECT_EQ(dialog.GetOpacity(), c.percent) << c.opacity;
    }
}

TEST_F(EffectDialogBase, ApplyIsDisabledForASkippedOperationOrASuspendedPicture)
{
    struct CASE {
        const char *name;
        bool skipped, suspended, applyAllowed, enabled;
    } cases[] = {
        {"plain", false, false, true, true},
        {"skipped", true, false, true, false},
        {"suspended", false, true, true, false},
        {"not allowed", false, false, false, false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        op.setSkipMark(c.skipped);
        picture.suspended = c.suspended;
        CEffectDialogBase dialog(&op, IDD_EFFECT_PLAIN, view, 0, 0, c.applyAllowed, nullptr, nullptr);
        whenShown<CEffectDialogBase>([&c](CEffectDialogBase &d) {
            EXPECT_EQ(bool(d.GetDlgItem(IDC_EFFECT_APPLY)->IsWindowEnabled()), c.enabled);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
    op.setSkipMark(FALSE);
}

} // namespace
} // namespace effect_dialogs_test
