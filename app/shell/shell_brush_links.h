// The shell's answers to what the library asks of the brush and colour
// panels.
//
// SHELL_TOOL_PALETTE_HOST is the tool switcher's palette host: a tool
// change enables the Brushes palette's controls for the new tool and
// refreshes them, and the brush, opacity and spacing the switcher moves
// between the tool operations and the palette are the program's brush
// settings (CBrushSettings), which keep the brush box in step.  A brush
// index is (column, shape, row), the order the operations keep it in.
//
// SHELL_BRUSH_COLOR_HOST is the library's brush-and-colour host: the brush
// half reads the same settings, the colour half is the application's
// Colors panel (black and white of its own while there is none).  A colour
// the session takes is shown by the panel at once.
#pragma once

#include "editor/tool_switcher.h"
#include "platform/brush_color_host.h"

class CBrushesPalette;

class SHELL_TOOL_PALETTE_HOST : public TOOL_PALETTE_HOST {
public:
    void setBrushPaletteState(int32_t state) override;
    Boolean hasBrushPalette() override;
    void viewCurrentBrushIndex(int16_t index[3]) override;
    float viewCurrentOpacity() override;
    int32_t viewCurrentLevel() override;
    void setCurrentBrush(const int16_t index[3]) override;
    void setCurrentOpacity(float opacity) override;
    void setCurrentLevel(int32_t level) override;
    void refreshBrushPalette() override;

private:
    // The palette while its window exists, else null.
    static CBrushesPalette *shownPalette();
};

class SHELL_BRUSH_COLOR_HOST : public BRUSH_COLOR_HOST {
public:
    int32_t viewBrushOpacityPercent() override;
    int32_t viewBrushSpacingPercent() override;
    int32_t viewBrushLevel() override;
    int32_t viewChannels() override;
    void viewColor(WHICH_COLOR which, float rgb[3]) override;
    void setColor(WHICH_COLOR which, const float rgb[3]) override;

private:
    float m_own[2][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
};
