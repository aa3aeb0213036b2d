// Shear and Perspective through their real controls: stored values shown,
// typed values sent, the direction switch, the sliders' drag and the two
// drawings against their golden image.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"
#include "app/effect_dialogs/tests/golden_image.h"

#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/shear_perspective_dialogs.h"
#include "effects/perspective_effect.h"
#include "effects/special_transform.h"

#include <QMouseEvent>

#include <cmath>

namespace effect_dialogs_test {
namespace {

using ShearPerspectiveDialogs = EffectDialogFixture;

constexpr double testPi = 3.14159265358979323846;

// Counts the preview refreshes.
class COUNTING_SHEAR_DIALOG : public CShearDialog {
public:
    using CShearDialog::CShearDialog;
    // The count goes up before the base class does the real refresh, so the dialog under test
    // still behaves as usual.
    void UpdatePreviews() override
    {
        ++renders;
        CShearDialog::UpdatePreviews();
    }
    // Refreshes made while the dialog opens may already be counted here, so the tests compare with
    // a value read once it is shown, not with 0.
    int renders = 0;
};

// Qt reports a widget as visible only while its parents are visible too, so this has to be called
// while the dialog is on screen. An id without a widget gives false rather than a crash.
bool shownAndEnabled(const CWnd *d, UINT id)
{
    QWidget *widget = itemOf(d, id);
    return widget != nullptr && widget->isVisible() && widget->isEnabled();
}

// The stored factors are tangents, and the vertical one has its sign reversed: an x factor of 1
// shows as 45, a y factor of 1 as -45, and a y factor of -0.57735 as 30. A factor of 3 would be
// about 71.6 degrees and is shown as 45. The field of the inactive direction is checked too,
// although it is disabled.
TEST_F(ShearPerspectiveDialogs, ShearShowsStoredFactorsAsAnglesInTheirDirection)
{
    struct CASE {
        float xFactor, yFactor;
        Boolean horizontal;
        const char *x, *y;
    } cases[] = {
        {1.0f, 0.0f, TRUE, "45.00", "0.00"},   {0.0f, 1.0f, FALSE, "0.00", "-45.00"},
        {-1.0f, 0.0f, TRUE, "-45.00", "0.00"}, {0.0f, -0.57735f, FALSE, "0.00", "30.00"},
        // Beyond 45 degrees either way shows the limit.
        {3.0f, -3.0f, TRUE, "45.00", "45.00"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.x + std::string(" ") + c.y);
        SHEAR_EFFECT_OP op;
        op.viewOwnEffect()->setFactors(c.xFactor, c.yFactor);
        op.viewOwnEffect()->setDirection(c.horizontal);
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
        // The dialog comes from the factory here, so this also checks that a shear operation is
        // given a shear dialog.
        ASSERT_NE(dynamic_cast<CShearDialog *>(dialog.get()), nullptr);
        // The checks are handed over before DoModal, which does not return until the dialog
        // closes. They therefore finish with a click that closes it, or the test would hang.
        whenShown<CShearDialog>([&](CShearDialog &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_X), c.x);
            EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_Y), c.y);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_DIRECTION_HORIZONTAL) != 0, c.horizontal != 0);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_DIRECTION_VERTICAL) != 0, c.horizontal == 0);
            EXPECT_EQ(itemOf(&d, IDC_DIRECTION_X)->isEnabled(), c.horizontal != 0);
            EXPECT_EQ(itemOf(&d, IDC_DIRECTION_Y)->isEnabled(), c.horizontal == 0);
            // The edit of the inactive direction is merely disabled, while sliders are checked for
            // visibility as well.
            EXPECT_EQ(shownAndEnabled(&d, IDC_DIRECTION_X_SLIDER), c.horizontal != 0);
            EXPECT_EQ(shownAndEnabled(&d, IDC_DIRECTION_Y_SLIDER), c.horizontal == 0);
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
    }
}

// A typed angle goes out as the tangent (the vertical one negated), and
// reads back as typed.
TEST_F(ShearPerspectiveDialogs, ShearSendsTypedAnglesAsFactorsAndReopensOnThem)
{
    // For the vertical direction 30 is expected as tan(-30), about -0.577, and -12.5 as tan(12.5),
    // about 0.222. The typed 60 is sent as tan(45) = 1, so it reopens as 45.00 and not as 60.00.
    struct CASE {
        bool horizontal;
        const char *typed;
        float xFactor, yFactor;
        const char *reopenedX, *reopenedY;
    } cases[] = {
        {true, "30", float(std::tan(30.0 * testPi / 180.0)), 0.0f, "30.00", "0.00"},
        {false, "30", 0.0f, float(std::tan(-30.0 * testPi / 180.0)), "0.00", "30.00"},
        {false, "-12.5", 0.0f, float(std::tan(12.5 * testPi / 180.0)), "0.00", "-12.50"},
        // Typing past the range is used as the limit.
        {true, "60", 1.0f, 0.0f, "45.00", "0.00"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.typed);
        SHEAR_EFFECT_OP op;
        // The direction is set before the dialog is built, so that the field typed into below is
        // the enabled one.
        op.viewOwnEffect()->setDirection(c.horizontal);
        {
            CShearDialog dialog(&op, view, TRUE, nullptr);
            whenShown<CShearDialog>([&](CShearDialog &d) {
                retype(&d, c.horizontal ? IDC_DIRECTION_X : IDC_DIRECTION_Y, c.typed);
                // The factors are read while the dialog is still open and before a button is
                // clicked: typing alone has to write them to the operation.
                EXPECT_NEAR(op.viewOwnEffect()->viewXFactor(), c.xFactor, 1e-5);
                EXPECT_NEAR(op.viewOwnEffect()->viewYFactor(), c.yFactor, 1e-5);
                EXPECT_TRUE(d.IsModified());
                click(&d, IDCANCEL);
            });
            dialog.DoModal();
        }
        // Cancel put the settings back; write them again to reopen on them.
        op.viewOwnEffect()->setFactors(c.xFactor, c.yFactor);
        CShearDialog again(&op, view, TRUE, nullptr);
        whenShown<CShearDialog>([&](CShearDialog &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_X), c.reopenedX);
            EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_Y), c.reopenedY);
            click(&d, IDCANCEL);
        });
        again.DoModal();
    }
}

// An angle out of range is treated in two ways: while typing, 50 counts as 45, but OK does not
// accept the field as it stands.
TEST_F(ShearPerspectiveDialogs, ShearOkRefusesAnAngleOutOfRange)
{
    SHEAR_EFFECT_OP op;
    CShearDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CShearDialog>([&](CShearDialog &d) {
        retype(&d, IDC_DIRECTION_X, "50");
        EXPECT_FLOAT_EQ(d.GetShearX(), 45.0f);
        // The answer is set up before the click, because a message box opened by OK would
        // otherwise wait for a user.
        AfxScriptAnswer("dialog", "ok");
        click(&d, IDOK);
        EXPECT_TRUE(d.WasOkRefused() || QApplication::activeModalWidget() != nullptr);
        click(&d, IDCANCEL);
    });
    // If OK had closed the dialog the result would be IDOK; IDCANCEL shows that it stayed open
    // until the second click.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GE(asked(""), 1u);
}

// Switching the direction starts both angles from 0: the drawing shows
// ten straight lines across the other way, the other controls take over.
TEST_F(ShearPerspectiveDialogs, ShearDirectionSwitchZeroesBothAnglesAndStraightensTheLines)
{
    SHEAR_EFFECT_OP op;
    // A factor of 0.5 is about 26.6 degrees, so the lines start out tilted and the reset to 0 can
    // be seen.
    op.viewOwnEffect()->setFactors(0.5f, 0.0f);
    COUNTING_SHEAR_DIALOG dialog(&op, view, TRUE, nullptr);
    // The dialog arrives as its base type, so the counter is read through the captured variable
    // instead.
    whenShown<CShearDialog>([&](CShearDialog &d) {
        const int side = d.GetDrawing().Width();
        // More than 20 pixels keeps the spacing below at 2 or more, so that the ten lines stay
        // apart.
        ASSERT_GT(side, 20);
        EXPECT_EQ(d.GetDrawing().Height(), side);
        // Whole-number division keeps the tenth line inside the square: a side of 75 gives a
        // spacing of 7 and a last line at 70.
        const int spacing = side / 10;
        EXPECT_NE(d.GetDrawing().Lines(), shearLines(side, spacing, 0, true));
        const int rendersBefore = dialog.renders;
        clickMark(&d, IDC_DIRECTION_VERTICAL);
        EXPECT_FALSE(d.IsHorizontal());
        EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_X), "0.00");
        EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_Y), "0.00");
        EXPECT_FLOAT_EQ(op.viewOwnEffect()->viewXFactor(), 0.0f);
        EXPECT_EQ(op.viewOwnEffect()->viewDirection(), FALSE);
        EXPECT_GT(dialog.renders, rendersBefore);
        const std::vector<DRAWN_LINE> lines = d.GetDrawing().Lines();
        // This has to stop the checks on failure, since the loop below indexes ten lines. With the
        // vertical direction they run from x = 0 to the full side at a constant y.
        ASSERT_EQ(lines.size(), 10u);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(lines[size_t(i)], (DRAWN_LINE{CPoint{0, (i + 1) * spacing}, CPoint{side, (i + 1) * spacing}}));
        EXPECT_TRUE(shownAndEnabled(&d, IDC_DIRECTION_Y_SLIDER));
        EXPECT_FALSE(itemOf(&d, IDC_DIRECTION_X_SLIDER)->isVisible());
        EXPECT_TRUE(itemOf(&d, IDC_DIRECTION_Y)->isEnabled());
        EXPECT_FALSE(itemOf(&d, IDC_DIRECTION_X)->isEnabled());
        // Both angles are 0 and thus in range, so OK is accepted here and DoModal returns IDOK.
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Dragging the slider writes the edit and the operation on every move;
// the previews wait for the release and refresh once.
TEST_F(ShearPerspectiveDialogs, ShearSliderDragRefreshesThePreviewOnceAtRelease)
{
    SHEAR_EFFECT_OP op;
    COUNTING_SHEAR_DIALOG dialog(&op, view, TRUE, nullptr);
    whenShown<CShearDialog>([&](CShearDialog &d) {
        QWidget *slider = itemOf(&d, IDC_DIRECTION_X_SLIDER);
        ASSERT_NE(slider, nullptr);
        const CRect track = d.GetSlider(IDC_DIRECTION_X).Layout().track;
        const int y = slider->height() / 2;
        // The drag ends 20 pixels beyond the track's right end, so the slider has to stop at its
        // limit and not run on past 45.
        const QPoint middle((track.left + track.right) / 2, y), end(track.right + 20, y);
        const int rendersBefore = dialog.renders;
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, middle);
        process();
        // A stop at three quarters of the track gives the drag more than one move, so a refresh on
        // a move would show in the count.
        QTest::mouseMove(slider, QPoint((track.left + track.right) / 2 + track.Width() / 4, y));
        process();
        QTest::mouseMove(slider, end);
        process();
        // The slider writes whole degrees, hence 45 here and not the 45.00 that a dialog shows
        // when it opens on a stored factor.
        EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_X), "45");
        EXPECT_NEAR(op.viewOwnEffect()->viewXFactor(), 1.0f, 1e-6);
        EXPECT_EQ(dialog.renders, rendersBefore);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, end);
        process();
        EXPECT_EQ(dialog.renders, rendersBefore + 1);
        EXPECT_TRUE(d.IsModified());
        // Typing refreshes at once again, a keystroke at a time.
        retype(&d, IDC_DIRECTION_X, "10");
        // Three more than at the start: one from the release, one for the 1 and one for the 0.
        // Replacing the old text must not add a refresh of its own.
        EXPECT_EQ(dialog.renders, rendersBefore + 3);
        EXPECT_NEAR(d.GetSlider(IDC_DIRECTION_X).GetPos(), 10, 1);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

// Changes made through this pointer reach the operation itself; the tests use it both to prepare
// settings and to read results.
PERSPECTIVE_EFFECT *perspectiveOf(PERSPECTIVE_EFFECT_OP &op) { return op.viewOwnEffect(); }

// The corners the two values send, and the values the corners read back.
TEST_F(ShearPerspectiveDialogs, PerspectiveCornerTableBothWays)
{
    // Corners go round the unit square from (0, 0) by (1, 0) and (1, 1) to (0, 1). A value is a
    // percentage of the side: h = 20 moves corners 0 and 1 inward by 0.2, h = -20 does so with
    // corners 3 and 2. A positive v narrows the side of corners 1 and 2, a negative one the side
    // of corners 0 and 3.
    struct CASE {
        float h, v;
        FLOAT_POINT corners[4];
    } cases[] = {
        {20.0f, 0.0f, {{0.2f, 0.0f}, {0.8f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}},
        {-20.0f, 0.0f, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.8f, 1.0f}, {0.2f, 1.0f}}},
        {0.0f, 20.0f, {{0.0f, 0.0f}, {1.0f, 0.2f}, {1.0f, 0.8f}, {0.0f, 1.0f}}},
        {0.0f, -20.0f, {{0.0f, 0.2f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.8f}}},
        {0.0f, 0.0f, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v));
        FLOAT_POINT sent[4];
        perspectiveCorners(c.h, c.v, sent);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(sent[i].x, c.corners[i].x, 1e-6) << i;
            EXPECT_NEAR(sent[i].y, c.corners[i].y, 1e-6) << i;
        }
        // None of the cases expects -1, so a function that leaves its outputs unwritten fails.
        float h = -1.0f, v = -1.0f;
        // The table's corners go in, not the ones just computed, so a mistake made alike in both
        // directions cannot cancel itself out.
        perspectiveValues(c.corners, &h, &v);
        // The values are a hundred times the size of the corner shifts, and so is the tolerance.
        EXPECT_NEAR(h, c.h, 1e-4);
        EXPECT_NEAR(v, c.v, 1e-4);
    }
}

TEST_F(ShearPerspectiveDialogs, PerspectiveSendsTypedValuesAndReopensOnThem)
{
    // With 49 the corners 1 and 2 end up at 0.49 and 0.51, so the narrowed side still has a length
    // of 0.02.
    struct CASE {
        bool horizontal;
        const char *typed;
        FLOAT_POINT corners[4];
        const char *x, *y;
    } cases[] = {
        {true, "20", {{0.2f, 0.0f}, {0.8f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}, "20.00", "0.00"},
        {false, "-20", {{0.0f, 0.2f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.8f}}, "0.00", "-20.00"},
        {false, "49", {{0.0f, 0.0f}, {1.0f, 0.49f}, {1.0f, 0.51f}, {0.0f, 1.0f}}, "0.00", "49.00"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.typed);
        PERSPECTIVE_EFFECT_OP op;
        perspectiveOf(op)->setFlag(c.horizontal);
        // This copy is taken before the dialog opens, to check later that moving the corners
        // leaves the frame as it was.
        const FLOAT_BBOX frame = perspectiveOf(op)->viewFrame();
        {
            CPerspectiveDialog dialog(&op, view, TRUE, nullptr);
            whenShown<CPerspectiveDialog>([&](CPerspectiveDialog &d) {
                retype(&d, c.horizontal ? IDC_DIRECTION_X : IDC_DIRECTION_Y, c.typed);
                // OK keeps the settings, so the second dialog can open on them without the test
                // writing them again, as it must after a Cancel.
                click(&d, IDOK);
            });
            EXPECT_EQ(dialog.DoModal(), IDOK);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(perspectiveOf(op)->viewCorner(i).x, c.corners[i].x, 1e-5) << i;
            EXPECT_NEAR(perspectiveOf(op)->viewCorner(i).y, c.corners[i].y, 1e-5) << i;
        }
        EXPECT_EQ(perspectiveOf(op)->viewFrame(), frame);
        EXPECT_EQ(perspectiveOf(op)->viewFlag() != 0, c.horizontal);
        CPerspectiveDialog again(&op, view, TRUE, nullptr);
        whenShown<CPerspectiveDialog>([&](CPerspectiveDialog &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_X), c.x);
            EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_Y), c.y);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_DIRECTION_HORIZONTAL) != 0, c.horizontal);
            click(&d, IDCANCEL);
        });
        again.DoModal();
    }
}

// Values of 0 both ways: the square's outline and nine lines each way, a
// grid of ten by ten cells of 10 pixels.
TEST_F(ShearPerspectiveDialogs, PerspectiveAtZeroDrawsATenByTenGrid)
{
    PERSPECTIVE_EFFECT_OP op;
    CPerspectiveDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CPerspectiveDialog>([&](CPerspectiveDialog &d) {
        EXPECT_EQ(d.GetDrawing().Width(), 100);
        const std::vector<DRAWN_LINE> lines = d.GetDrawing().Lines();
        // The order matters to the indexes below: 0 to 3 are the outline, 4 to 12 the lines of
        // constant x, and 13 to 21 those of constant y.
        ASSERT_EQ(lines.size(), 4u + 9u + 9u);
        for (int k = 1; k <= 9; ++k) {
            EXPECT_EQ(lines[size_t(3 + k)], (DRAWN_LINE{CPoint{10 * k, 0}, CPoint{10 * k, 100}})) << k;
            EXPECT_EQ(lines[size_t(12 + k)], (DRAWN_LINE{CPoint{0, 10 * k}, CPoint{100, 10 * k}})) << k;
        }
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(ShearPerspectiveDialogs, PerspectiveDirectionSwitchStartsFromASquare)
{
    PERSPECTIVE_EFFECT_OP op;
    FLOAT_POINT corners[4];
    // A value of 30 puts corner 0 at x = 0.3 and corner 1 at x = 0.7, so the return to 0 and 1
    // after the switch is a real change.
    perspectiveCorners(30.0f, 0.0f, corners);
    for (int i = 0; i < 4; ++i)
        perspectiveOf(op)->setCorner(i, corners[i]);
    CPerspectiveDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CPerspectiveDialog>([&](CPerspectiveDialog &d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_X), "30.00");
        clickMark(&d, IDC_DIRECTION_VERTICAL);
        EXPECT_EQ(d.GetDlgItemText(IDC_DIRECTION_X), "0.00");
        EXPECT_FLOAT_EQ(perspectiveOf(op)->viewCorner(0).x, 0.0f);
        EXPECT_FLOAT_EQ(perspectiveOf(op)->viewCorner(1).x, 1.0f);
        EXPECT_EQ(perspectiveOf(op)->viewFlag(), FALSE);
        retype(&d, IDC_DIRECTION_Y, "10");
        // After the switch the typed value acts on y: 10 moves corner 1 down to 0.1, with no OK
        // needed.
        EXPECT_FLOAT_EQ(perspectiveOf(op)->viewCorner(1).y, 0.1f);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

// Every tilted line of the shear drawing lies in the square and all run
// the same way, whatever the angle.
TEST_F(ShearPerspectiveDialogs, ShearLinesStayInTheSquareAndRunParallel)
{
    for (bool horizontal : {true, false})
        for (int degrees = -45; degrees <= 45; ++degrees) {
            SCOPED_TRACE(std::to_string(degrees) + (horizontal ? " horizontal" : " vertical"));
            const std::vector<DRAWN_LINE> lines = shearLines(75, 7, degrees, horizontal);
            // An empty result would pass the loop unnoticed and make the call to front() below
            // undefined.
            ASSERT_FALSE(lines.empty());
            for (const DRAWN_LINE &line : lines)
                for (CPoint p : {line.from, line.to}) {
                    EXPECT_GE(p.x, 0);
                    EXPECT_LE(p.x, 75);
                    EXPECT_GE(p.y, 0);
                    EXPECT_LE(p.y, 75);
                }
            // Untilted lines have no lean to compare.
            if (degrees == 0)
                continue;
            // The slope's sign: every line leans the same way.
            const bool down = lines.front().to.y > lines.front().from.y;
            // Comparing the signs works only if the ends of the lines are listed in the same
            // order; a line with its ends swapped would fail. Points are whole pixels, so a short
            // line can come out flat and is left out.
            for (const DRAWN_LINE &line : lines)
                if (line.to.y != line.from.y) {
                    EXPECT_EQ(line.to.y > line.from.y, down);
                }
        }
}

// The drawings at a few settings each, side by side: the shear square in
// both directions and the perspective grid in all four shapes.
TEST_F(ShearPerspectiveDialogs, DrawingsMatchTheirGoldenImage)
{
    // Tiles are collected in the order of the two case tables, five of shear and then five of
    // perspective, so a case added or moved changes the picture to be compared.
    std::vector<QImage> tiles;
    struct SHEAR_CASE {
        bool horizontal;
        const char *angle;
    } shearCases[] = {{true, "0"}, {true, "30"}, {true, "-30"}, {false, "20"}, {false, "-45"}};
    for (const SHEAR_CASE &c : shearCases) {
        SHEAR_EFFECT_OP op;
        op.viewOwnEffect()->setDirection(c.horizontal);
        CShearDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CShearDialog>([&](CShearDialog &d) {
            // The value is typed and not stored beforehand, so the picture also depends on the
            // drawing following the edit.
            retype(&d, c.horizontal ? IDC_DIRECTION_X : IDC_DIRECTION_Y, c.angle);
            // The picture is taken before Cancel, while the drawing is still on screen; the image
            // is kept after the dialog is gone.
            tiles.push_back(grabOf(&d.GetDrawing()));
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
    struct PERSPECTIVE_CASE {
        // Both signs are used in both directions, because the sign decides which side of the
        // square is narrowed: -40 vertically puts corners 0 and 3 at y = 0.4 and 0.6.
        bool horizontal;
        const char *value;
    } perspectiveCases[] = {{true, "0"}, {true, "25"}, {true, "-25"}, {false, "25"}, {false, "-40"}};
    for (const PERSPECTIVE_CASE &c : perspectiveCases) {
        PERSPECTIVE_EFFECT_OP op;
        perspectiveOf(op)->setFlag(c.horizontal);
        CPerspectiveDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CPerspectiveDialog>([&](CPerspectiveDialog &d) {
            retype(&d, c.horizontal ? IDC_DIRECTION_X : IDC_DIRECTION_Y, c.value);
            tiles.push_back(grabOf(&d.GetDrawing()));
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
    expectGolden(tiles, "shear_perspective_drawings.png");
}

} // namespace
} // namespace effect_dialogs_test
