// The Erase panel over a recorded eraser stroke in a real current picture:
// Lens only while the selection holds lenses, the two radio groups kept in
// step, the target written at once (with the backdrop the picture builds
// for it) and put back by Cancel, a stroke of the third target, and which
// OK renders.
#include "app/panels/options/erase_options_panel.h"
#include "app/panels/tests/stroke_panel_fixture.h"
#include "paint/erase_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "geometry/rectangle.h"

namespace panels_test {
namespace {

class ErasePanel : public StrokePanelFixture {
protected:
    std::unique_ptr<ERASE_OP> eraser(bool lensFlag, bool thirdFlag)
    {
        auto op = recorded<ERASE_OP>(0.5f, 25);
        op->setLensFlag(lensFlag ? TRUE : FALSE);
        op->setBackgroundFlag(thirdFlag ? TRUE : FALSE);
        return op;
    }
    // A second lens under the selected one, so that erasing to the lens
    // has a picture beneath it to bring back.
    void addLensBeneath()
    {
        LENS *below = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(0, 0), LONG_POINT(80, 80), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &below);
        // The new lens lies above: it becomes the one erased to.
        selectOnly(below);
    }
    static std::vector<bool> radios(const CWnd *p)
    {
        return {checked(p, 1059), checked(p, 1050), checked(p, 1057), checked(p, 1000)};
    }
    // The picture radios answer on their indicator, at their left.
    static void clickPicture(const CWnd *p, UINT id)
    {
        QWidget *radio = itemOf(p, id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        process();
    }
    static std::vector<int> flags(ERASE_OP *op) { return {op->viewLensFlag(), op->viewBackgroundFlag()}; }
};

TEST_F(ErasePanel, WithoutLensesLensCannotBeChosenAndFallsBackToOriginal)
{
    makeCurrentPicture(false);
    auto op = eraser(true, false);
    CEraseOptionsPanel panel;
    std::vector<bool> lensEnabled, opening, updated;
    run<CEraseOptionsPanel>(panel, op.get(), [&](CEraseOptionsPanel &p) {
        lensEnabled = {enabled(&p, 1050), enabled(&p, 1000)};
        opening = radios(&p);
        p.UpdateFromPicture();
        updated = radios(&p);
        press(&p, IDOK);
    });
    EXPECT_EQ(lensEnabled, (std::vector<bool>{false, false}));
    EXPECT_EQ(opening, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(updated, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(flags(op.get()), (std::vector<int>{0, 0}));
}

TEST_F(ErasePanel, TheLensPictureChecksLensAndCancelPutsTheTargetBack)
{
    makeCurrentPicture(true);
    addLensBeneath();
    auto op = eraser(false, false);
    CEraseOptionsPanel panel;
    std::vector<bool> afterLens, afterOriginal;
    std::vector<int> live;
    bool builtWhileOpen = false;
    run<CEraseOptionsPanel>(panel, op.get(), [&](CEraseOptionsPanel &p) {
        EXPECT_TRUE(enabled(&p, 1050));
        clickPicture(&p, 1050);
        afterLens = radios(&p);
        live = flags(op.get());
        builtWhileOpen = picture->isEraseBaseBuilt() != FALSE;
        click(&p, 1057);
        afterOriginal = radios(&p);
        click(&p, 1000);
        press(&p, IDCANCEL);
    });
    EXPECT_EQ(afterLens, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(afterOriginal, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(live, (std::vector<int>{1, 0})) << "the target is live";
    EXPECT_TRUE(builtWhileOpen);
    EXPECT_EQ(flags(op.get()), (std::vector<int>{0, 0})) << "Cancel puts Original back";
    EXPECT_FALSE(picture->isEraseBaseBuilt()) << "and drops the backdrop it built";
    EXPECT_TRUE(renders.calls.empty());
}

TEST_F(ErasePanel, AThirdTargetShowsNoRadioAndOkStoresItAgain)
{
    makeCurrentPicture(true);
    auto op = eraser(false, true);
    CEraseOptionsPanel panel;
    std::vector<bool> shown;
    std::vector<int> whileOpen;
    run<CEraseOptionsPanel>(panel, op.get(), [&](CEraseOptionsPanel &p) {
        shown = radios(&p);
        whileOpen = flags(op.get());
        press(&p, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(whileOpen, (std::vector<int>{1, 0}));
    EXPECT_EQ(flags(op.get()), (std::vector<int>{0, 1}));
    EXPECT_TRUE(renders.calls.empty()) << "nothing differs";
}

TEST_F(ErasePanel, OnlyAChangedValueRenders)
{
    makeCurrentPicture(false);
    auto op = eraser(false, false);
    CEraseOptionsPanel untouched;
    run<CEraseOptionsPanel>(untouched, op.get(), [](CEraseOptionsPanel &p) { press(&p, IDOK); });
    EXPECT_TRUE(renders.calls.empty());

    CEraseOptionsPanel panel;
    run<CEraseOptionsPanel>(panel, op.get(), [](CEraseOptionsPanel &p) {
        EXPECT_EQ(text(&p, 1009), "50");
        retype(&p, 1009, "60");
        press(&p, IDOK);
    });
    EXPECT_FLOAT_EQ(strokeOpacity(op.get()), 0.6f);
    ASSERT_EQ(renders.calls.size(), 1u);
    EXPECT_FLOAT_EQ(renders.calls[0].opacity, 0.6f);
}

} // namespace
} // namespace panels_test
