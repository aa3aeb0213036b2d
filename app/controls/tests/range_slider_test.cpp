// The two-thumb range slider over a 100-pixel track of 0..255: its values
// in the bound edits, its drags and their limits, what it makes of typed
// values, and its picture against a golden image.
#include "app/controls/tests/controls_fixture.h"

#include "app/afx/afx_ctrl.h"
#include "app/controls/range_slider.h"

#include <QImage>
#include <QMouseEvent>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace controls_test {
namespace {

std::string rangeGoldenPath(const char *name)
{
    const std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

class RangeSliders : public ControlsFixture {
protected:
    // The template's slider placeholder gives way to one 100 pixels wide
    // and 4 high, so that the track is 100 pixels long.
    void SetUp() override
    {
        ControlsFixture::SetUp();
        retire(dialog.GetDlgItem(IDC_SLIDER));
        ASSERT_TRUE(placeholder.Create("", SS_BLACKFRAME | WS_CHILD | WS_VISIBLE, CRect{20, 100, 120, 104}, &dialog,
                                       IDC_SLIDER));
    }
    // A window's id goes at once, the window itself later.
    static void retire(CWnd *window)
    {
        if (window == nullptr || window->Peer() == nullptr)
            return;
        window->SetDlgCtrlID(0);
        window->DestroyWindow();
    }
    // A new placeholder of the slider's id in place of the one there (a
    // window object is never made twice).
    bool freshPlaceholder(const CRect &place)
    {
        retire(dialog.GetDlgItem(IDC_SLIDER));
        places.push_back(std::make_unique<CStatic>());
        return places.back()->Create("", WS_CHILD | WS_VISIBLE, place, &dialog, IDC_SLIDER) != FALSE;
    }
    void make(int low, int high)
    {
        ASSERT_TRUE(slider.SubclassItem(IDC_SLIDER, &dialog, 255, 0, low, high));
        slider.SetEditIds(IDC_LOW_BUDDY, IDC_HIGH_BUDDY);
        process();
        dialog.notices.clear();
    }
    void mouse(QEvent::Type type, int along)
    {
        QWidget *widget = widgetOf(&slider);
        const QPoint at(slider.Track().left + along, slider.Track().top + 2);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    std::string text(UINT id) { return dialog.GetDlgItem(int(id))->GetWindowText(); }
    size_t count(UINT message) const
    {
        size_t n = 0;
        for (const auto &notice : dialog.notices)
            n += notice.message == message ? 1 : 0;
        return n;
    }
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> shown;
        for (const std::string &line : AfxScriptAsked())
            if (line.rfind("msgbox", 0) == 0)
                shown.push_back(line);
        return shown;
    }

    CStatic placeholder;
    std::vector<std::unique_ptr<CStatic>> places;
    CRangeSlider slider;
};

TEST_F(RangeSliders, TakesThePlaceholdersPlaceGrownByAThumb)
{
    make(80, 200);
    EXPECT_EQ(dialog.GetDlgItem(IDC_SLIDER), &slider);
    CRect client;
    slider.GetClientRect(&client);
    EXPECT_EQ(client.Size(), (CSize{116, 20}));
    EXPECT_EQ(slider.Track(), (CRect{8, 8, 108, 12}));
    EXPECT_EQ(slider.GetSpan(), 100);
    // Positions and the values shown both truncate: 80 sits at pixel 31,
    // which reads back as 79.
    EXPECT_EQ(slider.GetLowPos(), 31);
    EXPECT_EQ(slider.GetHighPos(), 78);
    EXPECT_EQ(text(IDC_LOW_BUDDY), "79");
    EXPECT_EQ(text(IDC_HIGH_BUDDY), "198");
    EXPECT_EQ(slider.m_nChangeCount, 2);
}

TEST_F(RangeSliders, RefusesRangesAndPlaceholdersWithoutWidth)
{
    const struct {
        int max, min;
        CRect place;
        bool accepted;
    } cases[] = {
        {255, 0, CRect{20, 100, 120, 104}, true},
        {7, 7, CRect{20, 100, 120, 104}, false},   // maximum = minimum
        {0, 255, CRect{20, 100, 120, 104}, false}, // upside down
        {255, 0, CRect{20, 100, 20, 104}, false},  // a track of no pixels
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(freshPlaceholder(c.place));
        CRangeSlider one;
        EXPECT_EQ(one.SubclassItem(IDC_SLIDER, &dialog, c.max, c.min, 10, 20) != FALSE, c.accepted) << c.max;
        // A refused slider leaves the placeholder as it was.
        if (!c.accepted) {
            EXPECT_EQ(dialog.GetDlgItem(IDC_SLIDER), places.back().get()) << c.max;
        }
    }
    CRangeSlider none;
    EXPECT_FALSE(none.SubclassItem(4321, &dialog, 255, 0, 10, 20));
    EXPECT_FALSE(none.SubclassItem(IDC_SLIDER, nullptr, 255, 0, 10, 20));
}

TEST_F(RangeSliders, ALowThumbDragStopsAtTheHighThumbAndAtTheStart)
{
    make(200, 255);
    ASSERT_EQ(slider.GetLowPos(), 78);
    // A press left of the low thumb centres it under the mouse.
    mouse(QEvent::MouseButtonPress, 46);
    EXPECT_TRUE(slider.IsDragging());
    EXPECT_EQ(slider.GetLowPos(), 50);
    EXPECT_EQ(text(IDC_LOW_BUDDY), "127");
    EXPECT_EQ(text(IDC_HIGH_BUDDY), "255");
    mouse(QEvent::MouseMove, 46); // no move, no notice
    mouse(QEvent::MouseMove, 300);
    EXPECT_EQ(slider.GetLowPos(), slider.GetHighPos());
    mouse(QEvent::MouseMove, -60);
    EXPECT_EQ(slider.GetLowPos(), 0);
    EXPECT_EQ(text(IDC_LOW_BUDDY), "0");
    EXPECT_EQ(count(WM_NOTIFY), 3u);
    for (const auto &notice : dialog.notices)
        EXPECT_EQ(notice.code, RANGE_SLIDER_MOVED);
    EXPECT_EQ(count(WM_COMMAND), 0u);
    mouse(QEvent::MouseButtonRelease, -60);
    process();
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(count(WM_COMMAND), 1u);
}

TEST_F(RangeSliders, AHighThumbDragStopsAtTheLowThumbAndAtTheEnd)
{
    make(100, 150);
    const int low = slider.GetLowPos(), high = slider.GetHighPos();
    // A press inside the high thumb keeps it where it is.
    mouse(QEvent::MouseButtonPress, high + 3);
    EXPECT_EQ(slider.GetHighPos(), high);
    mouse(QEvent::MouseMove, 0);
    EXPECT_EQ(slider.GetHighPos(), low);
    EXPECT_EQ(slider.GetLowPos(), low);
    mouse(QEvent::MouseMove, 400);
    EXPECT_EQ(slider.GetHighPos(), 100);
    EXPECT_EQ(text(IDC_HIGH_BUDDY), "255");
    mouse(QEvent::MouseButtonRelease, 400);
    process();
    EXPECT_EQ(count(WM_COMMAND), 1u);
}

TEST_F(RangeSliders, APressBetweenTheThumbsDoesNothing)
{
    make(50, 200);
    const int low = slider.GetLowPos(), high = slider.GetHighPos();
    const int changes = slider.m_nChangeCount;
    mouse(QEvent::MouseButtonPress, (low + high) / 2);
    mouse(QEvent::MouseMove, high + 20);
    mouse(QEvent::MouseButtonRelease, high + 20);
    process();
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(slider.GetLowPos(), low);
    EXPECT_EQ(slider.GetHighPos(), high);
    EXPECT_EQ(slider.m_nChangeCount, changes);
    EXPECT_TRUE(dialog.notices.empty());
}

TEST_F(RangeSliders, TypedValuesMoveTheThumbsOrAreCorrected)
{
    const struct {
        const char *what;
        int low, high;                     // typed
        int lowAfter, highAfter;           // what the edits then hold
        int lowPos, highPos;               // where the thumbs go
        std::vector<std::string> warnings; // texts the warnings carry
    } cases[] = {
        {"both move in order", 20, 230, 20, 230, 7, 90, {}},
        {"low past the high", 300, 200, 200, 200, 78, 78,
         {"between \"0\" and \"200\".\\nThe closest value of \"200\""}},
        {"high below the low", 80, 10, 80, 80, 31, 31,
         {"between \"80\" and \"255\".\\nThe closest value of \"80\""}},
        {"both move crossed", 200, 100, 127, 127, 50, 50, {}},
        {"high past the end", 80, 900, 80, 255, 31, 100,
         {"between \"0\" and \"255\".\\nThe closest value of \"255\""}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(freshPlaceholder(CRect{20, 100, 120, 104}));
        CRangeSlider one;
        ASSERT_TRUE(one.SubclassItem(IDC_SLIDER, &dialog, 255, 0, 80, 200));
        one.SetEditIds(IDC_LOW_BUDDY, IDC_HIGH_BUDDY);
        AfxScriptReset();
        AfxScriptEnable(true);
        int low = c.low, high = c.high;
        one.SetValues(&low, &high);
        EXPECT_EQ(low, c.lowAfter) << c.what;
        EXPECT_EQ(high, c.highAfter) << c.what;
        if (c.lowAfter != c.low) {
            EXPECT_EQ(text(IDC_LOW_BUDDY), std::to_string(c.lowAfter)) << c.what;
        }
        if (c.highAfter != c.high) {
            EXPECT_EQ(text(IDC_HIGH_BUDDY), std::to_string(c.highAfter)) << c.what;
        }
        EXPECT_EQ(one.GetLowPos(), c.lowPos) << c.what;
        EXPECT_EQ(one.GetHighPos(), c.highPos) << c.what;
        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), c.warnings.size()) << c.what;
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_NE(shown[i].find(c.warnings[i]), std::string::npos) << c.what << ": " << shown[i];
        one.DestroyWindow();
    }
}

// The slider as drawn at three ranges side by side against the golden
// image: the pink thumbs with their bump edges (white taken as see-through),
// the track's outline.  LW_UPDATE_GOLDEN=1 writes it anew.
TEST_F(RangeSliders, TheSliderDrawsAsItsGoldenImage)
{
    make(0, 255);
    const struct {
        int low, high;
    } cases[] = {{0, 255}, {80, 180}, {128, 128}};
    QImage drawn(116 * int(std::size(cases)), 20, QImage::Format_RGB32);
    int column = 0;
    for (const auto &c : cases) {
        int low = c.low, high = c.high;
        slider.SetValues(&low, &high);
        process();
        const QImage one = widgetOf(&slider)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(one.size(), QSize(116, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 116; ++x)
                drawn.setPixel(column + x, y, one.pixel(x, y));
        column += 116;
    }
    const std::string path = rangeGoldenPath("range_slider.png");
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
    // Whatever the golden image says: the thumbs' pink at both ends of the
    // full range and the track's top line.
    EXPECT_EQ(drawn.pixel(4, 12) & 0xFFFFFFu, 0xE199B8u);
    EXPECT_EQ(drawn.pixel(111, 10) & 0xFFFFFFu, 0xE199B8u);
    EXPECT_EQ(drawn.pixel(50, 8) & 0xFFFFFFu, 0x000000u);
}

} // namespace
} // namespace controls_test
