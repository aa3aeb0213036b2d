// The cursors the effect dialogs show over their controls, through real
// mouse events: the centre handle icon of the transforms, the handles of
// Wave and CWave, and the tone curve's move, add and delete cursors; and
// the cursor pictures against their golden image.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"
#include "app/effect_dialogs/tests/golden_image.h"

#include "app/effect_dialogs/geometric_dialogs.h"
#include "app/effect_dialogs/shear_perspective_dialogs.h"
#include "app/effect_dialogs/tone_cast_dialog.h"
#include "app/effect_dialogs/wave_dialogs.h"
#include "app/res/image_tables.h"
#include "effects/special_transform.h"
#include "effects/tone_cast_op.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"

#include <QCursor>
#include <QMouseEvent>

#include <functional>
#include <string>

namespace effect_dialogs_test {
namespace {

using DialogCursors = EffectDialogFixture;

constexpr UINT effectCursors[] = {261, 291, 278, 6425, 280, 270, 282, 272};

QImage cursorPicture(UINT id)
{
    const IMAGE_RESOURCE *picture = findCursorResource(id);
    if (picture == nullptr)
        return {};
    return QImage::fromData(picture->bytes, int(picture->size)).convertToFormat(QImage::Format_ARGB32);
}

// The cursor shown now, told by its picture and hot spot: 0 for none (the
// widget's own arrow), ~0 for one that is none of the effect cursors.
UINT shownCursor()
{
    const QCursor *shown = QApplication::overrideCursor();
    if (shown == nullptr)
        return 0;
    const QImage image = shown->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (UINT id : effectCursors) {
        const IMAGE_RESOURCE *picture = findCursorResource(id);
        if (picture != nullptr && image == cursorPicture(id) &&
            shown->hotSpot() == QPoint(picture->hotX, picture->hotY))
            return id;
    }
    return ~0u;
}

// Mouse input on a control in the dialog's client coordinates (`origin`:
// where the control's widget starts).  Hovering holds no button; a move
// comes as from the window system, which also tells the modifier keys.
struct MOUSE_AT {
    QWidget *widget;
    CPoint origin;
    QPoint local(CPoint p) const { return {p.x - origin.x, p.y - origin.y}; }
    void move(CPoint p, Qt::MouseButtons held, Qt::KeyboardModifiers keys = Qt::NoModifier) const
    {
        const QPoint at = local(p);
        QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, held, keys);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(widget, &event);
        process();
    }
    void hover(CPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) const { move(p, Qt::NoButton, keys); }
    void press(CPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) const
    {
        QTest::mousePress(widget, Qt::LeftButton, keys, local(p));
        process();
    }
    void release(CPoint p) const
    {
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local(p));
        process();
    }
};

CPoint centreOf(const CRect &box) { return {(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

// One step of the mouse and the cursor it must leave shown.
struct STEP {
    const char *what;
    std::function<void()> act;
    UINT cursor;
};

void expectCursors(const std::vector<STEP> &steps)
{
    for (const STEP &step : steps) {
        step.act();
        EXPECT_EQ(shownCursor(), step.cursor) << step.what;
    }
    SetCursor(nullptr);
}

// The transforms that take a centre share the icon: over it 261, its drag
// 291 wherever the mouse goes, nothing once the mouse is elsewhere.
TEST_F(DialogCursors, TheCentreIconShowsItsCursorAndItsDragTheDragCursor)
{
    auto check = [&](CTransformEffectDialog &d) {
        const CRect place = d.GetIconRect();
        const MOUSE_AT icon{itemOf(&d, IDC_TRANSFORM_HANDLE_ICON), CPoint{place.left, place.top}};
        ASSERT_NE(icon.widget, nullptr);
        const MOUSE_AT dialog{widgetOf(&d), CPoint{0, 0}};
        const CPoint middle = centreOf(d.GetIconRect());
        const CPoint away{middle.x + 300, middle.y - 200};
        expectCursors({
            {"hovering the icon", [&] { icon.hover(middle); }, 261},
            {"hovering the dialog", [&] { dialog.hover(CPoint{2, 2}); }, 0},
            {"back over the icon's corner", [&] { icon.hover(CPoint{place.left, place.top}); }, 261},
            {"pressing the icon", [&] { icon.press(middle); }, 291},
            {"dragging far off", [&] { icon.move(away, Qt::LeftButton); }, 291},
            {"the release", [&] { icon.release(away); }, 291},
            {"the next hover off the icon", [&] { dialog.hover(CPoint{2, 2}); }, 0},
        });
        EXPECT_FALSE(d.IsDraggingCenter());
        click(&d, IDCANCEL);
    };
    {
        ROTATE_EFFECT_OP op;
        CRotateDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CRotateDialog>(check);
        dialog.DoModal();
    }
    {
        SHEAR_EFFECT_OP op;
        CShearDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CShearDialog>(check);
        dialog.DoModal();
    }
}

// Over an editable handle of either wave control 291, and during its drag;
// elsewhere nothing.
TEST_F(DialogCursors, WaveHandlesShowTheDragCursor)
{
    {
        WAVE_OP op;
        CWaveDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CWaveDialog>([&](CWaveDialog &d) {
            const MOUSE_AT grid{widgetOf(&d.GetGraph()), CPoint{d.GetGridRect().left, d.GetGridRect().top}};
            grid.widget->grab();  // the handles' boxes come from the painting
            const CPoint handle = centreOf(d.GetHandle(true, 3));
            const CPoint empty{d.GetGridRect().left + 5, d.GetGridRect().top + 5};
            expectCursors({
                {"a horizontal handle", [&] { grid.hover(handle); }, 291},
                {"a vertical handle", [&] { grid.hover(centreOf(d.GetHandle(false, 2))); }, 291},
                {"an empty corner of the grid", [&] { grid.hover(empty); }, 0},
                {"pressing a handle", [&] { grid.press(handle); }, 291},
                {"dragging it", [&] { grid.move(CPoint{handle.x, handle.y - 40}, Qt::LeftButton); }, 291},
                {"the release", [&] { grid.release(CPoint{handle.x, handle.y - 40}); }, 291},
                {"off the handle", [&] { grid.hover(empty); }, 0},
            });
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
    {
        WAVE_C_OP op;
        CCWaveDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CCWaveDialog>([&](CCWaveDialog &d) {
            const MOUSE_AT shape{widgetOf(&d.GetShape()), CPoint{d.GetShapeRect().left, d.GetShapeRect().top}};
            shape.widget->grab();
            std::vector<STEP> steps;
            for (int k = 0; k < 8; ++k)
                steps.push_back({"a ray's handle", [&, k] { shape.hover(centreOf(d.GetHandle(k))); }, 291});
            const CPoint corner{d.GetShapeRect().left + 2, d.GetShapeRect().top + 2};
            steps.push_back({"the shape's corner", [&] { shape.hover(corner); }, 0});
            expectCursors(steps);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
}

// Over the curve area the cursor tells what a press would do there: move
// a point, add one, or (in delete mode, or with Shift, Ctrl or Alt
// inverting the mode) remove one, each for straight and smooth curves.
TEST_F(DialogCursors, TheToneCurveShowsWhatAPressWouldDo)
{
    const struct {
        int32_t curveType;
        bool overPoint;
        Qt::KeyboardModifiers keys;
        UINT cursor;
    } cases[] = {
        {0, true, Qt::NoModifier, 278},    {0, false, Qt::NoModifier, 280},
        {0, true, Qt::ShiftModifier, 282}, {0, false, Qt::ControlModifier, 282},
        {1, true, Qt::NoModifier, 6425},   {1, false, Qt::NoModifier, 270},
        {1, true, Qt::AltModifier, 272},   {1, false, Qt::ShiftModifier, 272},
    };
    for (const auto &c : cases) {
        TONE_CAST_OP op;
        TONE_CAST_CURVES curves;
        for (ToneCastChannelSpec &channelCurve : curves.channel) {
            channelCurve.curveType = c.curveType;
            channelCurve.numPts = 3;
            channelCurve.x[0] = channelCurve.y[0] = 0.0f;
            channelCurve.x[1] = channelCurve.y[1] = 0.5f;
            channelCurve.x[2] = channelCurve.y[2] = 1.0f;
        }
        op.setChannelSpecs(curves);
        CToneCastDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CToneCastDialog>([&](CToneCastDialog &d) {
            const CRect area = d.GetCurveRect();
            const MOUSE_AT curve{widgetOf(&d.GetCurveControl()),
                                 CPoint{area.left - CToneCurveControl::GROW, area.top - CToneCurveControl::GROW}};
            const CPoint middle = centreOf(area), empty{area.left + area.Width() / 4, area.top + 6};
            const CPoint at = c.overPoint ? CPoint{middle.x + 1, middle.y - 1} : empty;
            const std::string what = "type " + std::to_string(c.curveType) +
                                     (c.overPoint ? " over a point" : " off the points") + " keys " +
                                     std::to_string(int(c.keys));
            std::vector<STEP> steps = {
                {"outside the area", [&] { curve.hover(CPoint{area.left - 2, area.top - 2}); }, 0},
                {what.c_str(), [&] { curve.hover(at, c.keys); }, c.cursor},
            };
            // A drag keeps the cursor of where it started, over the moved
            // or the added point alike.
            if (c.keys == Qt::NoModifier)
                steps.insert(steps.end(), {
                    {"pressing there", [&] { curve.press(at); }, c.cursor},
                    {"dragging", [&] { curve.move(CPoint{at.x + 3, at.y + 20}, Qt::LeftButton); }, c.cursor},
                    {"the release", [&] { curve.release(CPoint{at.x + 3, at.y + 20}); }, c.cursor},
                });
            expectCursors(steps);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
}

// The eight pictures side by side on white, over their transparency.
TEST(EffectCursorPictures, DrawAsTheirGoldenImage)
{
    std::vector<QImage> tiles;
    for (UINT id : effectCursors) {
        const IMAGE_RESOURCE *picture = findCursorResource(id);
        ASSERT_NE(picture, nullptr) << id;
        const QImage image = cursorPicture(id);
        ASSERT_EQ(image.size(), QSize(32, 32)) << id;
        EXPECT_TRUE(image.rect().contains(picture->hotX, picture->hotY)) << id;
        // The hot spot lies on the drawing, where the cursor points.
        EXPECT_GT(qAlpha(image.pixel(picture->hotX, picture->hotY)), 0) << id;
        QImage tile(32, 32, QImage::Format_RGB32);
        tile.fill(Qt::white);
        QPainter(&tile).drawImage(0, 0, image);
        tiles.push_back(tile);
    }
    expectGolden(tiles, "effect_cursors.png");
}

} // namespace
} // namespace effect_dialogs_test
