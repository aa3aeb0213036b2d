// The tone range slider and the three-zone bar it keeps in step: where the
// zones start, how a drag and set values move them, and the bar's picture
// against a golden image.
#include "app/controls/tests/controls_fixture.h"

#include "app/controls/tone_range_slider.h"

#include <QImage>
#include <QMouseEvent>

#include <cstdlib>
#include <cstring>

namespace controls_test {
namespace {

constexpr UINT IDC_TONE_BAR = 1040;

class ToneRange : public ControlsFixture {
protected:
    // A 90-pixel slider placeholder and a 90 x 10 bar under it.
    void SetUp() override
    {
        ControlsFixture::SetUp();
        CWnd *old = dialog.GetDlgItem(IDC_RANGE);
        old->SetDlgCtrlID(0);
        old->DestroyWindow();
        ASSERT_TRUE(sliderPlace.Create("", WS_CHILD | WS_VISIBLE, CRect{20, 100, 110, 104}, &dialog, IDC_RANGE));
        ASSERT_TRUE(barPlace.Create("", WS_CHILD | WS_VISIBLE, CRect{20, 120, 110, 130}, &dialog, IDC_TONE_BAR));
        ASSERT_TRUE(slider.Attach(&dialog, IDC_RANGE, IDC_TONE_BAR, IDC_LOW_BUDDY, IDC_HIGH_BUDDY));
        process();
    }
    void mouse(QEvent::Type type, int along)
    {
        QWidget *widget = widgetOf(&slider);
        const CRect &track = slider.Layout().track;
        const QPoint at(track.left + along, (track.top + track.bottom) / 2);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    QImage barImage() { return widgetOf(&slider.Bar())->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    std::string text(UINT id) { return dialog.GetDlgItem(int(id))->GetWindowText(); }

    CStatic sliderPlace, barPlace;
    CToneRangeSlider slider;
};

TEST_F(ToneRange, TheZonesStartAtTheScaledDefaults)
{
    EXPECT_EQ(dialog.GetDlgItem(int(IDC_TONE_BAR)), &slider.Bar());
    EXPECT_EQ(slider.Bar().GetLowPos(), 28);
    EXPECT_EQ(slider.Bar().GetHighPos(), 63);
    // Linked without writing: the edits keep what the panel put there.
    EXPECT_EQ(text(IDC_LOW_BUDDY), "");
}

TEST_F(ToneRange, ADragToTheFarLeftEmptiesTheDarkZone)
{
    const int low = slider.GetLowPixel();
    mouse(QEvent::MouseButtonPress, low - 2);
    mouse(QEvent::MouseMove, -40);
    EXPECT_EQ(slider.GetLowPixel(), 0);
    EXPECT_EQ(slider.Bar().GetLowPos(), 0);
    EXPECT_EQ(slider.Bar().GetHighPos(), slider.GetHighPixel());
    EXPECT_EQ(text(IDC_LOW_BUDDY), "0");
    mouse(QEvent::MouseButtonRelease, -40);
    process();
    const QImage bar = barImage();
    // Inside the edge the first column is already midtone grey.
    EXPECT_EQ(bar.pixel(2, 5) & 0xFFFFFFu, 0x808080u);
}

TEST_F(ToneRange, SetValuesClampWriteTheEditsAndMoveTheBar)
{
    const struct {
        int low, high, lowAfter, highAfter;
    } cases[] = {{10, 250, 10, 250}, {-5, 300, 0, 255}, {200, 100, 100, 100}};
    for (const auto &c : cases) {
        int low = c.low, high = c.high;
        slider.SetPositions(&low, &high);
        EXPECT_EQ(low, c.lowAfter) << c.low;
        EXPECT_EQ(high, c.highAfter) << c.low;
        EXPECT_EQ(slider.Bar().GetLowPos(), slider.GetLowPixel()) << c.low;
        EXPECT_EQ(slider.Bar().GetHighPos(), slider.GetHighPixel()) << c.low;
        // The edits show what the thumbs stand for.
        EXPECT_EQ(text(IDC_LOW_BUDDY), std::to_string(slider.GetLow())) << c.low;
        EXPECT_EQ(text(IDC_HIGH_BUDDY), std::to_string(slider.GetHigh())) << c.low;
    }
}

// The bar at its defaults, with an empty dark zone and with the zones
// meeting, side by side, against the golden image.  LW_UPDATE_GOLDEN=1
// writes it anew.
TEST_F(ToneRange, TheBarDrawsAsItsGoldenImage)
{
    const struct {
        int low, high;
    } cases[] = {{28, 63}, {0, 45}, {50, 50}};
    QImage drawn(90 * int(std::size(cases)), 10, QImage::Format_RGB32);
    int column = 0;
    for (const auto &c : cases) {
        slider.Bar().SetPositions(c.low, c.high);
        process();
        const QImage one = barImage();
        ASSERT_EQ(one.size(), QSize(90, 10));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 90; ++x)
                drawn.setPixel(column + x, y, one.pixel(x, y));
        column += 90;
    }
    const std::string here = __FILE__;
    const std::string path = here.substr(0, here.find_last_of('/')) + "/golden/tone_range_bar.png";
    if (const char *update = std::getenv("LW_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(drawn.save(QString::fromStdString(path), "PNG"));
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << path;
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), golden.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != golden.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // The three zones of the defaults, whatever the golden image says.
    EXPECT_EQ(drawn.pixel(10, 5) & 0xFFFFFFu, 0x404040u);
    EXPECT_EQ(drawn.pixel(40, 5) & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(drawn.pixel(80, 5) & 0xFFFFFFu, 0xC0C0C0u);
}

} // namespace
} // namespace controls_test
