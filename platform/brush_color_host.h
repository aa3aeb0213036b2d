// Where the library reads the application's current brush settings (the
// Brushes panel) and painting colours (the Colors panel).  While no host is
// installed (headless use) the library keeps its own defaults.
#pragma once

#include <cstdint>

// The application's own brush and drawing-context objects; the library only
// passes them on and never looks inside.
class APP_BRUSH;
class APP_GC;

class BRUSH_COLOR_HOST {
public:
    enum WHICH_COLOR { FOREGROUND = 0, BACKGROUND = 1 };

    virtual ~BRUSH_COLOR_HOST() = default;
    // The Brushes panel's opacity and spacing, in percent.
    virtual int32_t viewBrushOpacityPercent() = 0;
    virtual int32_t viewBrushSpacingPercent() = 0;
    virtual int32_t viewBrushLevel() = 0;
    // The channels painted; 1 means all of them.
    virtual int32_t viewChannels() = 0;
    // The Colors panel's first or second colour: red, green and blue in 0..1.
    virtual void viewColor(WHICH_COLOR which, float rgb[3]) = 0;
    virtual void setColor(WHICH_COLOR which, const float rgb[3]) = 0;
    // The current brush and drawing context of the application; null when
    // it has none.
    virtual APP_BRUSH *viewCurrentBrush() { return nullptr; }
    virtual APP_GC *viewCurrentGC() { return nullptr; }
};

// Installs the host (null: none).  The caller keeps ownership.
void installBrushColorHost(BRUSH_COLOR_HOST *host);
BRUSH_COLOR_HOST *currentBrushColorHost();
