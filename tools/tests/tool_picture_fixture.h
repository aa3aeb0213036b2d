// A session with one 60 x 50 RGBA picture (a real file in the test's
// folder) and an editor on it, current; the modifier flags of a
// construction are clear before and after.  Tests of the tools that work
// on a picture's selection start from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/geom_op.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "platform/console.h"

class ToolPictureTest : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        registerPictureTestTypes();
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending());
        TY_PATH path(dir.path("tool.tsy").c_str());
        picture = std::make_unique<PICTURE>(&path);
        picture->create(60, 50, OTYPE_RGBA, 72.0f, nullptr);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GEOM_OP::shiftHeldAtBegin = FALSE;
        GEOM_OP::altHeldAtBegin = FALSE;
    }
    void TearDown() override
    {
        GEOM_OP::shiftHeldAtBegin = FALSE;
        GEOM_OP::altHeldAtBegin = FALSE;
        resetErrorState();
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
        session.reset();
        SessionFoldersTest::TearDown();
    }
    // A group of the lenses, in the picture's group list.
    GROUP *group(const std::vector<LENS *> &members)
    {
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        GROUP_LIST *groups = nullptr;
        root->viewGroupList(&groups);
        auto *made = new GROUP(GROUP::newArgs());
        for (LENS *member : members) {
            member->setGroup(made);
            made->viewMemberList()->addAtEnd(member);
        }
        groups->addAtEnd(made);
        return made;
    }
    // Closes the picture without saving, as its last view does when it
    // goes, and gives what the library printed meanwhile.
    std::string closeUnsaved()
    {
        std::string console;
        setConsoleCapture(&console);
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->close(TRUE);
        setConsoleCapture(nullptr);
        return console;
    }
    SELECTION *selection()
    {
        SELECTION *s = nullptr;
        picture->viewSelection(&s);
        return s;
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};
