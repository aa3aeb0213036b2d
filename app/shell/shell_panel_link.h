// What the floating panels ask of the program, answered by the shell: the
// main frame's active view and the main frame, a view's picture
// resolution, the measurement unit and the session's current colours.
#pragma once

#include "app/panels/panel_shell.h"

class CTessalyApp;

class SHELL_PANEL_LINK : public PANEL_SHELL {
public:
    explicit SHELL_PANEL_LINK(CTessalyApp *app) : m_app(app) {}

    CWnd *ActiveView() override;
    void HandleReturnOrEscape(CWnd *pView, UINT nKey) override;
    CWnd *MainFrame() override;
    float ViewResolution(CWnd *pView) override;
    int MeasurementUnit() override;
    void SetCurrentColor(WHICH_COLOR which, COLOR *pColor) override;
    void SetStatusText(const char *text) override;

private:
    CTessalyApp *m_app;
};
