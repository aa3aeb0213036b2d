/*
 * Checks the wave shape control and the wave curve graph by painting them in a test dialog and
 * reading back both their pixels and the boxes they report. Each fixture is also the owner of its
 * control: painting calls back SetKnotBox or SetMarkerRect, which append to a list the test then
 * compares. A test therefore sets its points first, then calls paint, then reads the list or the
 * image. One test compares the whole graph with a stored picture.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/controls/control_drawing.h"
#include "app/controls/wave_controls.h"
#include "foundation/error_slots.h"

#include <QFile>

#include <cstdlib>

namespace picture_test {
namespace {

// 0xRRGGBB of a pixel of a control's square.
uint32_t squareAt(const CDIBSection *image, int x, int y)
{
    return image->Bits()[size_t(y) * size_t(image->Width()) + size_t(x)] & 0xFFFFFFu;
}

size_t countColour(const CDIBSection *image, uint32_t rgb)
{
    size_t n = 0;
    for (int i = 0; i < image->Width() * image->Height(); ++i)
        n += (image->Bits()[i] & 0xFFFFFFu) == rgb ? 1 : 0;
    return n;
}

class WaveShapes : public PictureFixture, public WAVE_SHAPE_OWNER {
protected:
    void SetKnotBox(int nIndex, const CRect &box) override { knots.push_back({nIndex, box}); }
    // Empties the list before painting, because the callbacks append: without it a paint of 8
    // points followed by one of 3 would leave 11 knots.
    void paint()
    {
        knots.clear();
        shown(&shape);
    }
    struct KNOT {
        int index;
        CRect box;
    };
    std::vector<KNOT> knots;
    CWaveShapeControl shape;
};

TEST_F(WaveShapes, ThreePointsWithoutTheCurveFlagMakeATriangle)
{
    ASSERT_TRUE(shape.Create(this, {10, 10, 174, 174}, &dialog));
    EXPECT_EQ(dialog.GetDlgItem(int(CWaveShapeControl::ID)), &shape);
    // The square is 164 pixels a side, so 0.5 lands on 82, 0.25 on 41 and 0.75 on 123; each box
    // reaches 3 pixels either way, as in 79 to 85.
    const float x[3] = {0.5f, 0.25f, 0.75f}, y[3] = {0.25f, 0.75f, 0.75f};
    shape.SetShape(FALSE, 3, x, y);
    paint();
    ASSERT_EQ(knots.size(), 3u);
    EXPECT_EQ(knots[0].box, (CRect{79, 38, 85, 44}));
    EXPECT_EQ(knots[1].box, (CRect{38, 120, 44, 126}));
    EXPECT_EQ(knots[2].box, (CRect{120, 120, 126, 126}));
    const CDIBSection *image = shape.GetImage();
    EXPECT_EQ(squareAt(image, 82, 41), 0xFFFFFFu) << "a knot's inside";
    EXPECT_EQ(squareAt(image, 82, 123), 0x000000u) << "the base between the lower knots";
    // Halfway between the knots at (82, 41) and (41, 123) the side is at x = 61.5 in row 82, so
    // either neighbouring pixel may carry the line; the right side mirrors this at 102.5.
    EXPECT_TRUE(squareAt(image, 61, 82) == 0 || squareAt(image, 62, 82) == 0) << "the left side";
    EXPECT_TRUE(squareAt(image, 102, 82) == 0 || squareAt(image, 103, 82) == 0) << "the right side";
    EXPECT_EQ(squareAt(image, 82, 82), 0xF0F0F0u) << "the inside is not filled";
    EXPECT_EQ(squareAt(image, 82, 0), 0x808080u) << "the outer guide circle";
    // The copy on the window is the square.
    const QImage onScreen = shown(&shape);
    EXPECT_EQ(rgbAt(onScreen, 82, 123), 0x000000u);
}

TEST_F(WaveShapes, TheCurveFlagDrawsTheClosedCurve)
{
    ASSERT_TRUE(shape.Create(this, {10, 10, 174, 174}, &dialog));
    float x[8], y[8];
    for (int i = 0; i < 8; ++i) {
        x[i] = 0.3f;
        y[i] = 0.3f;
    }
    shape.SetShape(TRUE, 8, x, y);
    paint();
    EXPECT_EQ(knots.size(), 8u);
    // Fewer than eight points: the utility refuses, only knots show.
    shape.SetShape(TRUE, 3, x, y);
    paint();
    EXPECT_EQ(knots.size(), 3u);
    EXPECT_FALSE(errorPending());
}

TEST_F(WaveShapes, WildCountsAndPointsStayInTheSquare)
{
    ASSERT_TRUE(shape.Create(this, {10, 10, 174, 174}, &dialog));
    // No points: the guide circles alone.
    shape.SetShape(FALSE, 0, nullptr, nullptr);
    paint();
    EXPECT_TRUE(knots.empty());
    EXPECT_EQ(countColour(shape.GetImage(), 0x000000u), 0u);
    // More points than there is room for: the first 16.
    float x[40], y[40];
    for (int i = 0; i < 40; ++i) {
        x[i] = float(i) / 40.0f;
        y[i] = 0.5f;
    }
    // Both wild values sit at indexes 3 and 4, within the 16 points that are kept, so they reach
    // the drawing instead of being cut off with the rest.
    x[3] = std::nanf("");
    y[4] = 1.0e30f;
    shape.SetShape(FALSE, 40, x, y);
    paint();
    EXPECT_EQ(knots.size(), 16u);
}

class WaveCurveGraphs : public PictureFixture, public WAVE_CURVE_OWNER {
protected:
    void SetMarkerRect(int horizontal, int nIndex, int left, int right, int top, int bottom) override
    {
        // The callback passes left and right before top and bottom, while the box is listed as
        // left, top, right, bottom, so the values change places here.
        markers.push_back({horizontal, nIndex, {left, top, right, bottom}});
    }
    void SetUp() override
    {
        PictureFixture::SetUp();
        ASSERT_TRUE(graph.Create({4, 4, 232, 232}, this, &dialog));
        // A flat horizontal profile low down and a slanted vertical one.
        flat.numPts = 7;
        slant.numPts = 7;
        for (int i = 0; i < 7; ++i) {
            flat.x[i] = float(i) / 6.0f;
            flat.y[i] = 0.9f;
            slant.x[i] = float(i) / 6.0f;
            slant.y[i] = 0.2f + 0.6f * float(i) / 6.0f;
        }
    }
    void paint()
    {
        markers.clear();
        shown(&graph);
    }
    struct MARKER {
        int horizontal, index;
        CRect box;
    };
    std::vector<MARKER> markers;
    CWaveCurveGraph graph;
    ToneCastChannelSpec flat, slant;
};

TEST_F(WaveCurveGraphs, ReportsFourteenMarkersHighlightedOrNot)
{
    graph.SetCurves(flat, slant, 50, 100, 2, 2);
    paint();
    ASSERT_EQ(markers.size(), 14u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(markers[size_t(i)].horizontal, 1);
        EXPECT_EQ(markers[size_t(i)].index, i);
        EXPECT_EQ(markers[size_t(7 + i)].horizontal, 0);
    }
    // The graph is 228 pixels a side: 0.9 gives 205 after dropping the fraction, hence 202 to 208.
    // Vertical markers swap the axes, so the value 0.2 becomes x = 45 and the position 0 becomes y
    // = 0.
    EXPECT_EQ(markers[0].box, (CRect{-3, 202, 3, 208}));
    EXPECT_EQ(markers[7].box, (CRect{42, -3, 48, 3}));
    EXPECT_EQ(countColour(graph.GetImage(), 0x0000FFu), 0u) << "nothing highlighted";
    graph.SetCurves(flat, slant, 50, 100, 2, 4);
    paint();
    EXPECT_EQ(markers.size(), 14u);
    EXPECT_GT(countColour(graph.GetImage(), 0x0000FFu), 0u) << "vertical markers 2 and 3 filled blue";
}

TEST_F(WaveCurveGraphs, GuidesOutsideTheGridAreInvisible)
{
    graph.SetCurves(flat, slant, 50, 100, 0, 0);
    paint();
    const CDIBSection *image = graph.GetImage();
    EXPECT_EQ(squareAt(image, 10, 50), 0xFF0000u);
    EXPECT_EQ(squareAt(image, 100, 10), 0xFF0000u);
    graph.SetCurves(flat, slant, -5, 300, 0, 0);
    paint();
    EXPECT_EQ(countColour(image, 0xFF0000u), 0u);
    // Points outside 0..1 sit on the border.
    ToneCastChannelSpec wild = flat;
    wild.y[3] = 2.0f;
    wild.y[4] = -1.0f;
    graph.SetCurves(wild, slant, -5, 300, 0, 0);
    paint();
    // 2.0 is held to 1, which is row 228, and -1.0 to 0; the x centres stay at 3/6 and 4/6 of 228,
    // that is 114 and 152.
    EXPECT_EQ(markers[3].box, (CRect{111, 225, 117, 231}));
    EXPECT_EQ(markers[4].box, (CRect{149, -3, 155, 3}));
    EXPECT_EQ(CWaveCurveGraph::ClampCoord(std::nanf("")), 0);
}

TEST_F(WaveCurveGraphs, TheVerticalProfileRunsToItsLastPoint)
{
    // Two points: the whole profile is its one last segment.
    ToneCastChannelSpec two;
    two.numPts = 2;
    two.x[0] = 0.0f;
    two.y[0] = 0.2f;
    two.x[1] = 1.0f;
    two.y[1] = 0.8f;
    graph.SetCurves(flat, two, -5, 300, 0, 0);
    paint();
    const CDIBSection *image = graph.GetImage();
    bool black = false;
    // At row 100 the line is at 45 + 137 * 100 / 228, about 105; the span of 100 to 110 leaves
    // room for rounding.
    for (int x = 100; x <= 110; ++x)
        black = black || squareAt(image, x, 100) == 0x000000u;
    EXPECT_TRUE(black) << "the line from (45, 0) to (182, 228) crosses row 100";
}

TEST_F(WaveCurveGraphs, MatchesTheGoldenImage)
{
    graph.SetCurves(flat, slant, 60, 150, 1, 3);
    paint();
    const CDIBSection *image = graph.GetImage();
    // Wraps the control's pixels without copying them, so it must be used before the graph is
    // painted again or destroyed.
    const QImage painted(reinterpret_cast<const uchar *>(image->Bits()), image->Width(), image->Height(),
                         QImage::Format_RGB32);
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/app/controls/tests/golden/wave_curve_graph.png");
    // With the variable set, the picture just painted replaces the stored one and is then loaded
    // for the comparison below.
    if (std::getenv("LW_UPDATE_GOLDEN") != nullptr)
        painted.save(path);
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(golden.size(), painted.size());
    int differing = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x)
            differing += (golden.pixel(x, y) & 0xFFFFFF) != (painted.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace picture_test
