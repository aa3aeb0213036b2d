// What the Tools and Operation List palette tests share: a real picture
// and editor current in a session, an application object for the profile,
// a main frame that records the messages the palettes send it and the
// label edits their trees end, a shell naming that frame, the current
// picture's lens-outside mode as a test chooses it, and the sounds played.
#pragma once

#include "app/afx/afx_beep.h"
#include "app/afx/afx_script.h"
#include "app/controls/sec_tree_ctrl.h"
#include "app/panels/panel_shell.h"
#include "app/panels/tests/panels_fixture.h"
#include "editor/session_picture_ops.h"
#include "editor/tests/op_list_picture.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

namespace panels_test {

// The main frame: keeps every message of 1124 and 1132-1137 it gets.
class RECORDING_FRAME : public CWnd {
public:
    struct MESSAGE {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const MESSAGE &) const = default;
    };
    std::vector<MESSAGE> messages;
    // The tree's ended label edits: the item's object and the text kept
    // (none for a cancelled edit).
    struct LABEL_EDIT {
        LPARAM object;
        bool saved;
        std::string text;
        bool operator==(const LABEL_EDIT &) const = default;
    };
    std::vector<LABEL_EDIT> labelEdits;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 1124 || (message >= 1132 && message <= 1137) || message == WM_COMMAND)
            messages.push_back({message, wParam, lParam});
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == TVN_ENDLABELEDIT) {
            const auto *info = reinterpret_cast<NMTVDISPINFO *>(lParam);
            const bool saved = info->item.pszText != nullptr;
            labelEdits.push_back({info->item.lParam, saved, saved ? info->item.pszText : ""});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class PALETTE_SHELL : public PANEL_SHELL {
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
    void SetStatusText(const char *text) override { status.emplace_back(text); }
    std::vector<std::string> status;
};

class OUTSIDE_MODE_OPS : public SESSION_PICTURE_OPS {
public:
    bool outside = false;
    bool viewRegionLayerFlag(PICTURE *) override { return outside; }
};

inline std::vector<std::string> &paletteSounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

class PaletteFixture : public op_list_test::OpListPicture {
protected:
    void SetUp() override
    {
        resetErrorState();
        AfxScriptReset();
        AfxScriptEnable(true);
        app = std::make_unique<CWinApp>();
        op_list_test::OpListPicture::SetUp();
        ASSERT_TRUE(frame.Create(nullptr, CRect{100, 100, 1000, 800}, 0));
        frame.ShowWindow(SW_SHOW);
        shell.frame = &frame;
        installPanelShell(&shell);
        SESSION_PICTURE_OPS::install(&ops);
        paletteSounds().clear();
        AfxSetSoundHook([](const char *name, UINT) { paletteSounds().emplace_back(name); });
    }
    void TearDown() override
    {
        AfxSetSoundHook(nullptr);
        SESSION_PICTURE_OPS::install(nullptr);
        installPanelShell(nullptr);
        frame.DestroyWindow();
        op_list_test::OpListPicture::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        app.reset();
        AfxScriptReset();
        AfxScriptEnable(false);
        resetErrorState();
    }
    // The messages the frame got of the kind.
    std::vector<RECORDING_FRAME::MESSAGE> received(UINT message) const
    {
        std::vector<RECORDING_FRAME::MESSAGE> found;
        for (const auto &m : frame.messages)
            if (m.message == message)
                found.push_back(m);
        return found;
    }
    // The questions the scripted hook answered whose line holds the text.
    static int asked(const std::string &text)
    {
        int count = 0;
        for (const std::string &line : AfxScriptAsked())
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }

    std::unique_ptr<CWinApp> app;
    RECORDING_FRAME frame;
    PALETTE_SHELL shell;
    OUTSIDE_MODE_OPS ops;
};

} // namespace panels_test
