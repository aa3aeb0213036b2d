// A session with one editor on a white 32 x 24 picture, and the events a
// user sends it at one point, for the tests of how the editor runs its
// operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/float_point.h"
#include "geometry/shape_events.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"

class EditorEventTest : public SessionFoldersTest {
protected:
    // The session, the picture (a file of the name in the test folder)
    // and its editor.
    void openEditor(const char *name, const FLOAT_POINT &at)
    {
        point = at;
        registerPictureTestTypes();
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending());
        TY_PATH path(dir.path(name).c_str());
        picture = std::make_unique<PICTURE>(&path);
        createPlainPicture(*picture, 32, 24, 1.0f, 1.0f, 1.0f);
        editor = std::make_unique<BRED>(picture.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        // A test's own operations are gone by now: the tool must not be
        // asked anything on the way out.
        if (session != nullptr && session->viewToolSwitcher() != nullptr)
            session->viewToolSwitcher()->setCurrentOp(nullptr);
        if (session != nullptr)
            session->setCurrentBred(nullptr);
        editor.reset();
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
        session.reset();
        SessionFoldersTest::TearDown();
    }
    int32_t graphicCount()
    {
        int32_t count = -1;
        picture->viewBaseGraphicCount(&count);
        return count;
    }
    // The editor holds no operation and nothing in progress, and neither
    // does the session.
    void expectIdle(const char *when = "")
    {
        EXPECT_FALSE(editor->isInProgress()) << when;
        EXPECT_EQ(editor->viewCurrentOp(), nullptr) << when;
        EXPECT_EQ(session->viewSlot(12), nullptr) << when;
        EXPECT_FALSE(editor->isBusy()) << when;
    }
    void press(int16_t key1 = 0, int16_t key2 = 0)
    {
        DOWN_EVENT event(point, key1, key2);
        editor->handleEvent(event);
    }
    void drag()
    {
        DRAG_EVENT event(point);
        editor->handleEvent(event);
    }
    void release()
    {
        UP_EVENT event(point);
        editor->handleEvent(event);
    }
    void leave()
    {
        EXIT_EVENT event(point);
        editor->handleEvent(event);
    }

    FLOAT_POINT point;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};
