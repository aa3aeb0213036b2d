// The Drop Shadow Preview on its real controls: the spins' limits (the
// angle's wrapping round), a distance typed beyond its range, the wheel
// and the edits following each other, and what the caller reads back.
#include "app/lens_dialogs/drop_shadow_dialog.h"
#include "app/lens_dialogs/tests/lens_dialogs_fixture.h"

#include <QTest>

namespace lens_dialogs_test {
namespace {

// A click on the spin's upper (or lower) arrow, as the user steps it.
void stepSpin(const CWnd *dialog, UINT id, bool up)
{
    QWidget *spin = itemOf(dialog, id);
    // The upper arrow is clicked a quarter of the way down the spin and the lower one three
    // quarters down: at a height of 20, y is 5 or 15.
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier,
                      QPoint(spin->width() / 2, up ? spin->height() / 4 : spin->height() * 3 / 4));
    process();
}

class DropShadowPreview : public LensDialogFixture {
protected:
    // Seeds the wheel before DoModal, so the dialog opens with these values. The steps are
    // registered first because DoModal blocks, and they must end by closing the dialog or it does
    // not return.
    static INT_PTR run(CDropShadowDialog &dialog, int angle, int distance,
                       const std::function<void(CDropShadowDialog &)> &steps)
    {
        dialog.m_wheel.m_nAngle = angle;
        dialog.m_wheel.m_nDistance = distance;
        whenShown<CDropShadowDialog>([steps](CDropShadowDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
        return dialog.DoModal();
    }
};

TEST_F(DropShadowPreview, SpinsStopAtTheDistanceLimitsAndWrapTheAngle)
{
    // The angle has separate stops at 180 and -180: from 179, two steps up give 180 and then -180.
    // The distance does not wrap: from 249, three steps up reach 250 at the first and stay there.
    const struct {
        const char *what;
        int angle, distance;
        UINT spin;
        bool up;
        int steps;
        const char *angleShown, *distanceShown;
    } cases[] = {
        {"the angle past 180", 179, 10, IDC_PREVIEW_ANGLE_SPIN, true, 2, "-180", "10"},
        {"the angle below -180", -179, 10, IDC_PREVIEW_ANGLE_SPIN, false, 2, "180", "10"},
        {"the distance at 250", 90, 249, IDC_PREVIEW_DISTANCE_SPIN, true, 3, "90", "250"},
        {"the distance at 0", 90, 1, IDC_PREVIEW_DISTANCE_SPIN, false, 3, "90", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CDropShadowDialog dialog;
        run(dialog, c.angle, c.distance, [&](CDropShadowDialog &d) {
            EXPECT_EQ(textOf(&d, IDC_PREVIEW_ANGLE), std::to_string(c.angle));
            EXPECT_EQ(textOf(&d, IDC_PREVIEW_DISTANCE), std::to_string(c.distance));
            for (int i = 0; i < c.steps; ++i)
                stepSpin(&d, c.spin, c.up);
            EXPECT_EQ(textOf(&d, IDC_PREVIEW_ANGLE), c.angleShown);
            EXPECT_EQ(textOf(&d, IDC_PREVIEW_DISTANCE), c.distanceShown);
            // The wheel follows the edits.
            EXPECT_EQ(d.m_wheel.GetAngle(), std::stoi(c.angleShown));
            EXPECT_EQ(d.m_wheel.GetDistance(), std::stoi(c.distanceShown));
            click(&d, IDOK);
        });
        // The wheel's values are read again after DoModal has returned, which is how a caller gets
        // the result.
        EXPECT_EQ(dialog.m_wheel.GetAngle(), std::stoi(c.angleShown));
        EXPECT_EQ(dialog.m_wheel.GetDistance(), std::stoi(c.distanceShown));
    }
}

TEST_F(DropShadowPreview, ADistanceTypedBeyondTheRangeShowsTheLimitAndMovesTheShadow)
{
    CDropShadowDialog dialog;
    run(dialog, 45, 20, [](CDropShadowDialog &d) {
        const CRect near = d.m_wheel.GetDiscRect();
        const QImage before = shownBy(&d.m_wheel);
        retype(&d, IDC_PREVIEW_DISTANCE, "300");
        EXPECT_EQ(textOf(&d, IDC_PREVIEW_DISTANCE), "250");
        EXPECT_EQ(d.m_wheel.GetDistance(), 250);
        const CRect far = d.m_wheel.GetDiscRect();
        // At 45 degrees the shadow lies partly sideways, so a longer distance must move the disc's
        // left edge. At 90 degrees this comparison could not tell.
        EXPECT_NE(near.left, far.left);
        EXPECT_NE(before, shownBy(&d.m_wheel));
        // An angle within the range is taken as typed, negative sign included.
        retype(&d, IDC_PREVIEW_ANGLE, "-90");
        EXPECT_EQ(d.m_wheel.GetAngle(), -90);
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.m_wheel.GetDistance(), 250);
    EXPECT_EQ(dialog.m_wheel.GetAngle(), -90);
}

TEST_F(DropShadowPreview, DraggingTheWheelWritesTheEdits)
{
    CDropShadowDialog dialog;
    run(dialog, 0, 100, [](CDropShadowDialog &d) {
        // The handle dragged straight up turns the shadow to 90 degrees.
        drag(&d.m_wheel, d.m_wheel.GetHandlePoint(), {CPoint{d.m_wheel.GetCentre().x, 2}});
        // The target is straight above the centre, near the top edge, so angles grow anticlockwise
        // from 0 at the right.
        EXPECT_EQ(d.m_wheel.GetAngle(), 90);
        EXPECT_EQ(textOf(&d, IDC_PREVIEW_ANGLE), "90");
        // The disc dragged onto the centre: no distance.
        const CRect disc = d.m_wheel.GetDiscRect();
        // Pixel rounding may leave a small distance, so the test asks only that it fell below the
        // starting 100 and that the edit agrees with the wheel.
        drag(&d.m_wheel, CPoint{(disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2}, {d.m_wheel.GetCentre()});
        EXPECT_EQ(textOf(&d, IDC_PREVIEW_DISTANCE), std::to_string(d.m_wheel.GetDistance()));
        EXPECT_LT(d.m_wheel.GetDistance(), 100);
        click(&d, IDCANCEL);
    });
}

} // namespace
} // namespace lens_dialogs_test
