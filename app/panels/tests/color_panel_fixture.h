// The Colors panel under test: a session for its colours and model, the
// panel made modeless or run as a picker, and what the Tools palette and
// the shell were told.
#pragma once

#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/panel_shell.h"
#include "app/panels/tests/panels_fixture.h"
#include "editor/session.h"
#include "pixels/color.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panels_test {

// Records every call as a line.
class RECORDING_TOOLS : public TOOLS_PALETTE_LINK {
public:
    std::vector<std::string> calls;
    void SetForegroundColor(COLOR *pColor) override;
    void SetBackgroundColor(COLOR *pColor) override;
    void InvalidateSwatch(BOOL bForeground) override { calls.push_back(bForeground ? "swatch fg" : "swatch bg"); }
    void Repaint() override { calls.push_back("repaint"); }
    void RefreshOptions() override { calls.push_back("options"); }
    size_t count(const std::string &prefix) const;
};

class RECORDING_SHELL : public PANEL_SHELL {
public:
    CWnd *view = nullptr;
    CWnd *frame = nullptr;
    float resolution = 72.0f;
    int unit = 0;
    std::vector<UINT> keys;
    std::vector<std::string> colors;
    CWnd *ActiveView() override { return view; }
    void HandleReturnOrEscape(CWnd *, UINT nKey) override { keys.push_back(nKey); }
    CWnd *MainFrame() override { return frame; }
    float ViewResolution(CWnd *) override { return resolution; }
    int MeasurementUnit() override { return unit; }
    void SetCurrentColor(WHICH_COLOR which, COLOR *pColor) override;
};

// "r,g,b" of a colour's bytes.
std::string rgbText(COLOR *pColor);
std::unique_ptr<RGB_COLOR> rgbColor(int red, int green, int blue);

class ColorPanelFixture : public HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The panel made modeless and shown.
    void showPanel(CColorPaletteDialog &panel);
    // Runs the picker modally; `inside` runs once it shows and must end it.
    INT_PTR runPicker(CColorPaletteDialog &picker, const std::function<void()> &inside);
    // Ends a picker as its button would.
    static void press(CDialog &dialog, int id);
    // The model command as the model menu sends it.
    static void chooseModel(CColorPaletteDialog &panel, UINT command);
    // A drag in the field from one point to another (field coordinates),
    // released at the last.
    static void dragInField(CColorPaletteDialog &panel, CPoint from, CPoint to);
    static std::string editText(CColorPaletteDialog &panel, int id) { return panel.GetDlgItemText(id); }
    static std::vector<int> values(const CColorPaletteDialog &panel)
    {
        return {panel.m_nValue1, panel.m_nValue2, panel.m_nValue3};
    }

    std::unique_ptr<SESSION> session;
    RECORDING_TOOLS tools;
    RECORDING_SHELL shell;
};

} // namespace panels_test
