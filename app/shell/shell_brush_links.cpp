#include "app/shell/shell_brush_links.h"

#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/palettes/brushes_palette.h"
#include "paint/brush_settings.h"
#include "pixels/color.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

CBrushSettings &brushSettings() { return CBrushSettings::instance(); }

} // namespace

CBrushesPalette *SHELL_TOOL_PALETTE_HOST::shownPalette()
{
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    return palette != nullptr && palette->IsWindow() ? palette : nullptr;
}

void SHELL_TOOL_PALETTE_HOST::setBrushPaletteState(int32_t state)
{
    if (CBrushesPalette *palette = shownPalette(); palette != nullptr)
        palette->EnableForTool(int(state));
}

Boolean SHELL_TOOL_PALETTE_HOST::hasBrushPalette() { return shownPalette() != nullptr ? TRUE : FALSE; }

void SHELL_TOOL_PALETTE_HOST::viewCurrentBrushIndex(int16_t index[3])
{
    const CBrushSettings &settings = brushSettings();
    index[0] = int16_t(settings.GetColumn());
    index[1] = int16_t(settings.GetShape());
    index[2] = int16_t(settings.GetRow());
}

float SHELL_TOOL_PALETTE_HOST::viewCurrentOpacity() { return float(brushSettings().GetOpacity()) / 100.0f; }

int32_t SHELL_TOOL_PALETTE_HOST::viewCurrentLevel() { return brushSettings().GetSpacing(); }

// The shape goes before the row: the row is the custom one for a custom
// brush.  A value the settings refuse leaves that part as it was.
void SHELL_TOOL_PALETTE_HOST::setCurrentBrush(const int16_t index[3])
{
    CBrushSettings &settings = brushSettings();
    settings.SetColumn(index[0]);
    settings.SetShape(index[1]);
    if (settings.GetShape() == CBrushSettings::CUSTOM)
        settings.SetCustomRow(index[2]);
    else
        settings.SetRow(index[2]);
}

void SHELL_TOOL_PALETTE_HOST::setCurrentOpacity(float opacity)
{
    if (std::isfinite(opacity))
        brushSettings().SetOpacity(int(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 100.0f)));
}

void SHELL_TOOL_PALETTE_HOST::setCurrentLevel(int32_t level) { brushSettings().SetSpacing(level); }

void SHELL_TOOL_PALETTE_HOST::refreshBrushPalette()
{
    if (CBrushesPalette *palette = shownPalette(); palette != nullptr)
        palette->UpdateControls();
}

int32_t SHELL_BRUSH_COLOR_HOST::viewBrushOpacityPercent() { return brushSettings().viewBrushOpacityPercent(); }

int32_t SHELL_BRUSH_COLOR_HOST::viewBrushSpacingPercent() { return brushSettings().viewBrushSpacingPercent(); }

int32_t SHELL_BRUSH_COLOR_HOST::viewBrushLevel() { return brushSettings().viewBrushLevel(); }

int32_t SHELL_BRUSH_COLOR_HOST::viewChannels() { return brushSettings().viewChannels(); }

void SHELL_BRUSH_COLOR_HOST::viewColor(WHICH_COLOR which, float rgb[3])
{
    if (CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel(); panel != nullptr) {
        panel->ViewHostColor(int(which), rgb);
        return;
    }
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = m_own[which == BACKGROUND ? 1 : 0][channel];
}

// The panel passes the colour on to the session, which hands it back here
// while the panel is passing it on: the panel then only takes it.  A
// colour the panel already has changes nothing: its wells pass their
// colour on when they repaint, and showing it again would repaint them.
void SHELL_BRUSH_COLOR_HOST::setColor(WHICH_COLOR which, const float rgb[3])
{
    CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel();
    if (panel == nullptr) {
        for (int channel = 0; channel < 3; ++channel)
            m_own[which == BACKGROUND ? 1 : 0][channel] = rgb[channel];
        return;
    }
    float shown[3];
    panel->ViewHostColor(int(which), shown);
    bool same = true;
    for (int channel = 0; channel < 3; ++channel)
        same = same && std::fabs(shown[channel] - rgb[channel]) < 0.5f / 255.0f;
    if (same)
        return;
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    color->setRGB(rgb[0], rgb[1], rgb[2]);
    if (which == BACKGROUND)
        panel->SetBackgroundColor(color.get());
    else
        panel->SetForegroundColor(color.get());
}
