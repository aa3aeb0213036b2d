// The tools' further actions in the program: the library's own (the
// effect brush's carried operation, the twirl, the preset shapes) plus
// what only the views can do.  A double-click on the grabber tool fits
// the zoom of the view showing the editor to the main window; the lens
// selection display has no view command yet and is left as it is.
#pragma once

#include "effects/effect_tool_actions.h"

class CTessalyApp;

class SHELL_TOOL_ACTIONS : public EFFECT_TOOL_ACTIONS {
public:
    explicit SHELL_TOOL_ACTIONS(CTessalyApp *app) : m_app(app) {}

    void fitZoomToWindow(BRED *editor) override;

private:
    CTessalyApp *m_app;
};
