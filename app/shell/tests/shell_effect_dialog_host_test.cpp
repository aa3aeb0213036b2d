// The effect dialogs' host in the program: the eyedroppers read the
// picture shown under a screen point through the picture view there, and
// the colour model is the picture's.
#include "app/docview/tessaly_view.h"
#include "app/effect_dialogs/color_correction_dialogs.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/shell_effect_dialog_host.h"
#include "app/shell/tests/shell_fixture.h"
#include "effects/end_points_op.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "platform/user_folders.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>

namespace {

// A 40 x 30 picture of four flat quarters.
struct QUARTER {
    int x, y;
    int red, green, blue;
};
constexpr QUARTER QUARTERS[] = {
    {5, 5, 255, 0, 0}, {30, 4, 0, 0, 255}, {8, 25, 0, 160, 0}, {35, 20, 10, 20, 30},
};

class EffectHost : public ProgramFixture {
protected:
    // The picture opened in a window of the shown main frame; its view.
    CTessalyView *openQuarters()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const QUARTER &q = QUARTERS[(y >= 15 ? 2 : 0) + (x >= 20 ? 1 : 0)];
                image.setPixel(x, y, qRgb(q.red, q.green, q.blue));
            }
        const std::string path = userDataFolder() + "quarters.bmp";
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        app->ShowMainWindow(TRUE);
        if (app->OpenDocumentFile(path.c_str()) == nullptr)
            return nullptr;
        QApplication::processEvents();
        return app->ActiveTessalyView();
    }
    // Where a picture pixel of the view lies on the screen.
    static CPoint screenPointOf(CTessalyView *view, int x, int y)
    {
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        CPoint point{x + offset.x - scroll.x, y + offset.y - scroll.y};
        view->ClientToScreen(&point);
        return point;
    }

};

TEST_F(EffectHost, TheColourUnderAScreenPointIsThePicturesThroughTheView)
{
    CTessalyView *view = openQuarters();
    ASSERT_NE(view, nullptr);
    EFFECT_DIALOG_HOST &host = effectDialogHost();
    for (const QUARTER &q : QUARTERS) {
        SCOPED_TRACE(std::to_string(q.x) + "," + std::to_string(q.y));
        const CPoint at = screenPointOf(view, q.x, q.y);
        uint32_t rgb = 0;
        ASSERT_TRUE(host.colorAtScreen(at.x, at.y, &rgb));
        EXPECT_EQ(rgb, uint32_t(RGB(q.red, q.green, q.blue)));
    }
    // Beside the picture, and away from every view, there is none.
    const struct {
        int x, y;
    } outside[] = {{-3, 5}, {40, 29}, {5, -1}, {-10000, -10000}};
    for (const auto &o : outside) {
        SCOPED_TRACE(std::to_string(o.x) + "," + std::to_string(o.y));
        const CPoint at = screenPointOf(view, o.x, o.y);
        uint32_t rgb = 0x123456;
        EXPECT_FALSE(host.colorAtScreen(at.x, at.y, &rgb));
        EXPECT_EQ(rgb, 0x123456u);
    }
}

// The End Points dialog's white eyedropper dragged over the blue quarter
// takes its levels.
TEST_F(EffectHost, TheEndPointsEyedropperTakesThePicturesColour)
{
    CTessalyView *view = openQuarters();
    ASSERT_NE(view, nullptr);
    const CPoint blue = screenPointOf(view, QUARTERS[1].x, QUARTERS[1].y);
    END_POINTS_OP op;
    CEndPointsDialog dialog(&op, frame(), TRUE, nullptr);
    panels_test::whenShown<CEndPointsDialog>([&](CEndPointsDialog &d) {
        QWidget *dropper = panels_test::itemOf(&d, IDC_END_WHITE_DROPPER);
        QTest::mousePress(dropper, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        const QPointF global(blue.x, blue.y);
        QMouseEvent move(QEvent::MouseMove, dropper->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dropper, &move);
        QTest::mouseRelease(dropper, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QApplication::processEvents();
        EXPECT_EQ(d.GetWhite(0), 0);
        EXPECT_EQ(d.GetWhite(1), 0);
        EXPECT_EQ(d.GetWhite(2), 255);
        d.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
}

// The model of an RGB picture is RGB before any effect ran on it; a
// channel being worked on is that channel's; none is RGB.
TEST_F(EffectHost, TheColourModelIsThePicturesPixelTypeOrTheChannelWorkedOn)
{
    CTessalyView *view = openQuarters();
    ASSERT_NE(view, nullptr);
    PICTURE *picture = view->GetPicture();
    ASSERT_NE(picture, nullptr);
    EFFECT_DIALOG_HOST &host = effectDialogHost();
    EXPECT_EQ(host.colorModel(nullptr), OTYPE_RGBA);
    EXPECT_EQ(host.colorModel(picture), OTYPE_RGBA);
    picture->setRenderPixType(OTYPE_RED);
    EXPECT_EQ(host.colorModel(picture), OTYPE_RED);
}

} // namespace
