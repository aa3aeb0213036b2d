// The drop-shadow wheel on the picture dialog, driven by real mouse input:
// where the handle and the disc stand for an angle and a distance, the
// radius a control's size gives, the drags of the handle and of the disc
// with what they send the parent, the presses that start nothing, and the
// wheel's pictures against golden images.
#include "app/controls/drop_shadow_wheel.h"
#include "app/controls/tests/picture_fixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace picture_test {
namespace {

std::string wheelGoldenPath(const char *name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

class ShadowWheel : public PictureFixture {
protected:
    // A 71 x 71 wheel: centre (35, 35), radius 19 pixels.
    void makeWheel(int angle, int distance, int width = 71, int height = 71)
    {
        placeItem(IDC_PLACE_A, CRect{10, 10, 10 + width, 10 + height});
        ASSERT_TRUE(wheel.SubclassItem(&dialog, IDC_PLACE_A));
        wheel.Init(angle, distance, &brush);
        dialog.watched = {WM_SHADOW_WHEEL_ANGLE, WM_SHADOW_WHEEL_DISTANCE};
        process();
    }
    std::vector<int> sent(UINT message) const
    {
        std::vector<int> values;
        for (const auto &m : dialog.of(message)) {
            values.push_back(int(m.wParam));
            EXPECT_EQ(m.lParam, 0);
        }
        return values;
    }
    static QPoint at(CPoint p) { return QPoint(p.x, p.y); }
    static CPoint middleOf(const CRect &r) { return CPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    CBrush brush{RGB(0, 0, 255)};
    CDropShadowWheel wheel;
};

TEST_F(ShadowWheel, TheAnglePutsTheHandleOnItsSideOfTheCircle)
{
    // dx, dy: the handle's offset from the centre, within a pixel of the
    // 19-pixel radius.
    const struct {
        int angle;
        int dx, dy;
    } cases[] = {{90, 0, -19}, {-90, 0, 19}, {180, -19, 0}, {-180, -19, 0}, {0, 19, 0},
                 {45, 13, -13}, {-45, 13, 13}, {135, -13, -13}, {-135, -13, 13}, {120, -9, -16}};
    makeWheel(0, 250);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        wheel.SetAngle(c.angle);
        const CPoint h = wheel.GetHandlePoint();
        EXPECT_NEAR(h.x - 35, c.dx, 1);
        EXPECT_NEAR(h.y - 35, c.dy, 1);
        EXPECT_EQ(wheel.GetAngle(), c.angle);
    }
}

TEST_F(ShadowWheel, TheDiscStandsOppositeTheHandleAndShrinksWithTheDistance)
{
    const struct {
        int distance;
        CPoint centre;  // with the handle at (54, 35), angle 0
        int half;
    } cases[] = {{0, {35, 35}, 10}, {125, {25, 35}, 7}, {250, {16, 35}, 4}, {400, {16, 35}, 4}, {-5, {35, 35}, 10}};
    makeWheel(0, 0);
    ASSERT_EQ(wheel.GetHandlePoint(), (CPoint{54, 35}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.distance);
        wheel.SetDistance(c.distance);
        const CRect disc = wheel.GetDiscRect();
        EXPECT_EQ(disc, (CRect{c.centre.x - c.half, c.centre.y - c.half, c.centre.x + c.half, c.centre.y + c.half}));
    }
}

TEST_F(ShadowWheel, TheRadiusLeavesRoomForTheHandle)
{
    const struct {
        int width, height;
        int pixels;
    } cases[] = {{71, 71, 19}, {80, 60, 14}, {60, 100, 19}, {150, 150, 59}, {20, 20, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CDropShadowWheel sized;
        placeItem(IDC_PLACE_B, CRect{100, 10, 100 + c.width, 10 + c.height});
        ASSERT_TRUE(sized.SubclassItem(&dialog, IDC_PLACE_B));
        sized.Init(0, 250, &brush);
        EXPECT_EQ(sized.GetRadiusPixels(), (CSize{c.pixels, c.pixels}));
        sized.DestroyWindow();
        restoreItem(IDC_PLACE_B, CRect{100, 10, 160, 50});
    }
}

TEST_F(ShadowWheel, DraggingTheHandleTurnsTheAngleAndTellsTheParentOnEveryMove)
{
    makeWheel(0, 250);
    press(&wheel, at(wheel.GetHandlePoint()));
    EXPECT_TRUE(wheel.IsDraggingHandle());
    EXPECT_EQ(CWnd::GetCapture(), &wheel);
    move(&wheel, {35, 2});    // straight up, beyond the circle
    move(&wheel, {5, 35});    // left
    move(&wheel, {35, 60});   // down
    move(&wheel, {50, 20});   // up and right
    release(&wheel, {50, 20});
    EXPECT_EQ(sent(WM_SHADOW_WHEEL_ANGLE), (std::vector<int>{90, -180, -90, 45}));
    EXPECT_TRUE(sent(WM_SHADOW_WHEEL_DISTANCE).empty());
    EXPECT_EQ(wheel.GetAngle(), 45);
    EXPECT_FALSE(wheel.IsDraggingHandle());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // The handle follows, the disc stays opposite at the full distance.
    EXPECT_NEAR(wheel.GetHandlePoint().x, 48, 1);
    EXPECT_NEAR(wheel.GetHandlePoint().y, 22, 1);
    EXPECT_NEAR(middleOf(wheel.GetDiscRect()).x, 22, 1);
    EXPECT_NEAR(middleOf(wheel.GetDiscRect()).y, 48, 1);
}

TEST_F(ShadowWheel, DraggingTheDiscSetsTheDistanceAlongItsDirection)
{
    // Handle to the right: the disc lies to the left at the full distance.
    makeWheel(0, 250);
    const CPoint disc = middleOf(wheel.GetDiscRect());
    press(&wheel, at(disc));
    EXPECT_TRUE(wheel.IsDraggingDisc());
    move(&wheel, {2, 35});    // beyond the circle
    move(&wheel, {25, 35});   // 10 of the 19 pixels out: 10 * 250 / 19
    move(&wheel, {25, 5});    // 31 out, of which 9 (truncated) along the disc's direction
    move(&wheel, {45, 35});   // through the centre, towards the handle
    release(&wheel, {45, 35});
    EXPECT_EQ(sent(WM_SHADOW_WHEEL_DISTANCE), (std::vector<int>{250, 131, 118, 0}));
    EXPECT_TRUE(sent(WM_SHADOW_WHEEL_ANGLE).empty());
    EXPECT_EQ(wheel.GetDistance(), 0);
    EXPECT_EQ(wheel.GetAngle(), 0);
    EXPECT_EQ(middleOf(wheel.GetDiscRect()), (CPoint{35, 35}));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(ShadowWheel, AShortShadowClickedOnTheHandlesSideStillGrowsAwayFromTheHandle)
{
    // Handle up and right; at distance 0 the disc covers the centre and
    // reaches into the handle's quadrant.
    makeWheel(45, 0);
    press(&wheel, {38, 32});
    ASSERT_TRUE(wheel.IsDraggingDisc());
    move(&wheel, {26, 44});   // away from the handle, down and left
    move(&wheel, {44, 26});   // towards it
    release(&wheel, {44, 26});
    const std::vector<int> distances = sent(WM_SHADOW_WHEEL_DISTANCE);
    ASSERT_EQ(distances.size(), 2u);
    EXPECT_GT(distances[0], 150);
    EXPECT_EQ(distances[1], 0);
}

TEST_F(ShadowWheel, APressOnNeitherHandleNorDiscStartsNothing)
{
    makeWheel(0, 250);
    const struct {
        const char *where;
        QPoint at;
    } cases[] = {{"corner", {1, 1}}, {"below", {35, 62}}, {"centre, the disc far off", {35, 35}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        press(&wheel, c.at);
        EXPECT_FALSE(wheel.IsDraggingHandle());
        EXPECT_FALSE(wheel.IsDraggingDisc());
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        move(&wheel, {35, 2});
        release(&wheel, {35, 2});
    }
    EXPECT_TRUE(dialog.messages.empty());
    EXPECT_EQ(wheel.GetAngle(), 0);
    EXPECT_EQ(wheel.GetDistance(), 250);
}

TEST_F(ShadowWheel, APressWhileAnEditHoldsAWrongValueIsDropped)
{
    makeWheel(0, 250);
    leaveEditOutOfRange();
    press(&wheel, at(wheel.GetHandlePoint()));
    process();
    EXPECT_EQ(rangeMessages(), 1u);
    EXPECT_FALSE(wheel.IsDraggingHandle());
    EXPECT_EQ(rangedEdit.GetValue(), 100);
    release(&wheel, at(wheel.GetHandlePoint()));
}

// The wheel as shown at its angles and distances, side by side, against
// the golden image (the handle, the disc in the shadow's colour, the centre
// marker drawn over a disc that covers it without its key colour).
// LW_UPDATE_GOLDEN=1 writes it anew.
TEST_F(ShadowWheel, TheWheelDrawsAsItsGoldenImage)
{
    const struct {
        int angle, distance;
    } cases[] = {{0, 0}, {90, 250}, {-90, 125}, {180, 40}, {135, 250}, {-30, 10}};
    makeWheel(0, 250);
    QImage drawn(71 * int(std::size(cases)), 71, QImage::Format_RGB32);
    int column = 0;
    for (const auto &c : cases) {
        wheel.SetDistance(c.distance);
        wheel.SetAngle(c.angle);
        process();
        const QImage one = shown(&wheel);
        ASSERT_EQ(one.size(), QSize(71, 71));
        for (int y = 0; y < 71; ++y)
            for (int x = 0; x < 71; ++x)
                drawn.setPixel(column + x, y, one.pixel(x, y));
        column += 71;
    }
    const std::string path = wheelGoldenPath("shadow_wheel.png");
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
    // What the picture must hold whatever the golden image says: the
    // background, the blue disc under the centre at distance 0 with the
    // marker's black on it, and the handle's red knob right of the centre.
    const QImage first = drawn.copy(0, 0, 71, 71);
    EXPECT_EQ(rgbAt(first, 2, 2), 0xD3CD94u);
    EXPECT_EQ(rgbAt(first, 38, 38), 0x0000FFu);   // in the disc, between the marker's lines
    EXPECT_EQ(rgbAt(first, 35, 32), 0x000000u);   // the marker's cross
    EXPECT_EQ(rgbAt(first, 54, 35), 0xC00000u);   // the knob's middle at the handle point
}

} // namespace
} // namespace picture_test
