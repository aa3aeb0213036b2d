// One picture file opened twice in the running engine: two documents and
// windows over the very same picture, side by side in the main window.
#pragma once

#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "app/shell/tests/shell_fixture.h"
#include "effects/negative_effect.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

class PictureWindowsFixture : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        folder = ::testing::TempDir() + "lw-picture-windows-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder);
        frame()->ShowWindow(SW_SHOW);
        frame()->MoveWindow(CRect{0, 0, 1000, 700});
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    CTessalyView *activeView()
    {
        CMDIChildWnd *child = frame()->MDIGetActive();
        return child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
    }
    // A native picture file holding one selected lens that negates what
    // lies under it, written and its window closed.
    std::string writeLensPicture()
    {
        newPictureThroughTheDialog(*app);
        settle();
        CTessalyView *view = activeView();
        if (view == nullptr)
            return {};
        CTessalyDoc *doc = view->GetTessalyDoc();
        PICTURE *picture = doc->viewPicture();
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(10, 10), LONG_POINT(60, 40), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, FALSE);
        NEGATIVE_OP negative;
        EXPECT_TRUE(doc->PerformEdit(&negative)) << errorMessage[errorLevel];
        const std::string path = folder + "lensed.tsy";
        EXPECT_TRUE(doc->SaveDocument(path.c_str(), 1, 1, nullptr)) << errorMessage[errorLevel];
        messages.answers = {IDNO};
        doc->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
        settle();
        return path;
    }
    // The file opened in a window, placed at the left of the main window.
    CTessalyView *openAt(const std::string &path, int left)
    {
        if (app->OpenDocumentFile(path.c_str()) == nullptr)
            return nullptr;
        settle();
        CTessalyView *view = activeView();
        if (view != nullptr) {
            view->GetParentFrame()->MoveWindow(CRect{left, 0, left + 400, 320});
            settle();
        }
        return view;
    }
    // A command of the main window, routed to the active picture.
    void command(UINT id)
    {
        frame()->SendMessage(WM_COMMAND, id, 0);
        settle();
    }
    // The lens picture written and opened twice, left and right; what
    // both windows show is `original`.
    void openTwice()
    {
        path = writeLensPicture();
        ASSERT_FALSE(path.empty());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        left = openAt(path, 0);
        right = openAt(path, 420);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        ASSERT_NE(left->GetDocument(), right->GetDocument());
        ASSERT_EQ(left->GetPicture(), right->GetPicture());
        original = windowBytes(left);
        ASSERT_TRUE(original == windowBytes(right));
    }
    // The lens moved to the middle of the picture in the left window, as
    // one step; what both windows show then is `moved`.
    void moveTheLens()
    {
        frame()->MDIActivate(left->GetParentFrame());
        settle();
        command(ID_DOC_EDIT_SELECT_ALL);
        SELECTION *selection = nullptr;
        left->GetPicture()->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
        ASSERT_NE(selection->viewMode(), 0);
        command(ID_DOC_EDIT_CENTER_SELECTION);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        moved = windowBytes(left);
        ASSERT_TRUE(moved != original);
        ASSERT_TRUE(windowBytes(right) == moved);
    }
    // The left window looked at (and so brought up to date), then the
    // right one chosen again.
    void lookAtBoth()
    {
        for (CTessalyView *view : {left, right}) {
            frame()->MDIActivate(view->GetParentFrame());
            settle();
        }
    }
    std::string folder;
    std::string path;
    CTessalyView *left = nullptr;
    CTessalyView *right = nullptr;
    std::vector<uint8_t> original, moved;
};
