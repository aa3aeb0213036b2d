// What the Brushes palette, option panel and brush dialog tests share: a
// session whose brush box holds its table, the brush settings back at
// their defaults, a shell with a main window and a view that records the
// keys, and the sounds played.
#pragma once

#include "app/panels/panel_shell.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/tests/panels_fixture.h"
#include "editor/session.h"

#include <memory>
#include <string>
#include <vector>

class CBrushSettings;
class CBrushesPalette;

namespace panels_test {

// Records the keys the gate heard; a view and a main frame of its own.
class KEY_SHELL : public PANEL_SHELL {
public:
    CWnd *view = nullptr;
    CWnd *frame = nullptr;
    std::vector<UINT> keys;
    CWnd *ActiveView() override { return view; }
    void HandleReturnOrEscape(CWnd *, UINT nKey) override { keys.push_back(nKey); }
    CWnd *MainFrame() override { return frame; }
    float ViewResolution(CWnd *) override { return 72.0f; }
    int MeasurementUnit() override { return 0; }
    void SetCurrentColor(WHICH_COLOR, COLOR *) override {}
};

// A window that records the keys posted to it.
class RECORDING_VIEW : public CWnd {
public:
    std::vector<UINT> keys;
    void OnKeyDown(UINT nChar, UINT, UINT) { keys.push_back(nChar); }
    DECLARE_MESSAGE_MAP()
};

// The sounds played since the fixture began.
const std::vector<std::string> &soundsPlayed();

class BrushFixture : public HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    static CBrushSettings &settings();
    // The brush box's current shape, row and column.
    static std::vector<int> boxIndex();
    // The palette made and shown under the main frame.
    CBrushesPalette &showPalette();

    std::unique_ptr<SESSION> session;
    KEY_SHELL shell;
    RECORDING_VIEW view;
    CWnd mainFrame;
    CWinApp app;
};

} // namespace panels_test
