/*
 * Surrounds a test with a session and two recorders, one in place of the Tools palette and one for
 * the shell, and drives the panel with the messages its controls would send. Colours are turned
 * into byte text so that recorded calls can be compared as strings.
 */
#include "app/panels/tests/color_panel_fixture.h"

#include "app/panels/colors/color_drawing.h"

#include <QTimer>

namespace panels_test {

std::string rgbText(COLOR *pColor)
{
    // A COLORREF keeps red in its lowest byte: 0x3264C8 reads as "200,100,50".
    const COLORREF c = color_drawing::colorRefOf(pColor);
    return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
}

std::unique_ptr<RGB_COLOR> rgbColor(int red, int green, int blue)
{
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    color->setRGB(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f);
    return color;
}

void RECORDING_TOOLS::SetForegroundColor(COLOR *pColor) { calls.push_back("fg " + rgbText(pColor)); }
void RECORDING_TOOLS::SetBackgroundColor(COLOR *pColor) { calls.push_back("bg " + rgbText(pColor)); }

// rfind from position 0 can match just at the start, so "fg" counts "fg 1,2,3" but not "swatch
// fg".
size_t RECORDING_TOOLS::count(const std::string &prefix) const
{
    size_t n = 0;
    for (const std::string &call : calls)
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

void RECORDING_SHELL::SetCurrentColor(WHICH_COLOR which, COLOR *pColor)
{
    colors.push_back((which == FOREGROUND ? "fg " : "bg ") + rgbText(pColor));
}

void ColorPanelFixture::SetUp()
{
    HostFixture::SetUp();
    session = std::make_unique<SESSION>();
    installToolsPaletteLink(&tools);
    installPanelShell(&shell);
}

void ColorPanelFixture::TearDown()
{
    // Both links point at members of this fixture, so they are cleared before it goes away.
    installToolsPaletteLink(nullptr);
    installPanelShell(nullptr);
    session.reset();
    HostFixture::TearDown();
}

void ColorPanelFixture::showPanel(CColorPaletteDialog &panel)
{
    ASSERT_TRUE(panel.CreatePanel(nullptr));
    panel.ShowWindow(SW_SHOW);
    process();
}

INT_PTR ColorPanelFixture::runPicker(CColorPaletteDialog &picker, const std::function<void()> &inside)
{
    bool ran = false;
    // DoModal blocks, so the callback is queued first and fires from the modal loop.
    QTimer::singleShot(0, [&]() {
        ran = true;
        inside();
    });
    const INT_PTR result = picker.DoModal();
    EXPECT_TRUE(ran);
    return result;
}

void ColorPanelFixture::press(CDialog &dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(UINT(id), BN_CLICKED), 0);
}

void ColorPanelFixture::chooseModel(CColorPaletteDialog &panel, UINT command)
{
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void ColorPanelFixture::dragInField(CColorPaletteDialog &panel, CPoint from, CPoint to)
{
    mouse(&panel.m_field, QEvent::MouseButtonPress, from);
    // The halfway move makes the drag two steps: 128 to -40 passes through 44.
    mouse(&panel.m_field, QEvent::MouseMove, CPoint{(from.x + to.x) / 2, (from.y + to.y) / 2});
    mouse(&panel.m_field, QEvent::MouseMove, to);
    mouse(&panel.m_field, QEvent::MouseButtonRelease, to);
    process();
}

} // namespace panels_test
