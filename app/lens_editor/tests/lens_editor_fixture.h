// The lens editor under test: a real picture (layers, lenses, groups and
// operations of chosen kinds), an application object, and the editor's
// shell answering with a palette over a real tree control.  Each test has
// its own editor; the scan is run to its end by `scan`.
#pragma once

#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/lens_editor/lens_editor.h"
#include "app/lens_editor/tests/tree_palette.h"
#include "editor/tests/op_list_picture.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

namespace lens_editor_test {

using op_list_test::KIND_OP;

class TEST_SHELL : public LENS_EDITOR_SHELL {
public:
    OP_LIST_PALETTE *viewOpListPalette() override { return palette; }
    bool isActiveFrameVisible() override { return frameVisible; }
    bool isMainWindowVisible() override { return mainVisible; }
    OP_LIST_PALETTE *palette = nullptr;
    bool frameVisible = true;
    bool mainVisible = true;
};

class LensEditorTest : public op_list_test::OpListPicture {
protected:
    void SetUp() override
    {
        resetErrorState();
        AfxScriptEnable(true);
        AfxScriptReset();
        app = std::make_unique<CWinApp>();
        op_list_test::OpListPicture::SetUp();
        palette = std::make_unique<TREE_OP_LIST_PALETTE>();
        shell.palette = palette.get();
        editor.SetShell(&shell);
        session->setChangeReceiver(SESSION::LENS_EDITOR, &editor);
    }
    void TearDown() override
    {
        session->setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
        editor.SetShell(nullptr);
        palette.reset();
        session->setCurrentBred(nullptr);
        otherBred.reset();
        op_list_test::OpListPicture::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        app.reset();
        AfxScriptReset();
        AfxScriptEnable(false);
        resetErrorState();
    }

    // Runs idle steps until the scan rests; answers how many did work.
    int scan(int limit = 100000)
    {
        int steps = 0;
        while (editor.DoIdleStep()) {
            if (++steps >= limit) {
                ADD_FAILURE() << "the scan did not come to rest";
                break;
            }
        }
        return steps;
    }
    void makeCurrent(PICTURE *p)
    {
        // The session's current picture follows its current editor.
        session->setCurrentBred(nullptr);
        session->setCurrentPicture(nullptr);
        if (p == picture.get())
            session->setCurrentBred(bred.get());
        else if (p != nullptr) {
            otherBred = std::make_unique<BRED>(p);
            session->setCurrentBred(otherBred.get());
        }
        session->setCurrentPicture(p);
        // As the main frame does when another window becomes active.
        session->broadcastChange(CHANGE_PICTURE);
    }
    std::vector<std::string> lines() const { return palette->Lines(); }

    std::unique_ptr<CWinApp> app;
    std::unique_ptr<TREE_OP_LIST_PALETTE> palette;
    TEST_SHELL shell;
    CLensEditor editor;
    std::unique_ptr<BRED> otherBred;
};

} // namespace lens_editor_test
