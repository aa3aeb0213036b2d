// A picture with selectable rectangle lenses, for the transform operation
// tests: a session, an editor on a 300 x 200 picture, and a message host
// that records what was shown and answers from a script.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/message_host.h"

// A session, a white picture and an editor on it, with scripted messages.
class TransformPictureTest : public SessionFoldersTest {
protected:
    explicit TransformPictureTest(int32_t width = 300, int32_t height = 200, const char *file = "transforms.tsy")
        : pictureWidth(width), pictureHeight(height), pictureFile(file)
    {
    }
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        session = std::make_unique<SESSION>();
        TY_PATH path(dir.path(pictureFile).c_str());
        picture.reset(newPicture(&path));
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture->create(pictureWidth, pictureHeight, OTYPE_RGBA, 72.0f, &white);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        installMessageHost(&messages);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        installMessageHost(nullptr);
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
        session.reset();
        SessionFoldersTest::TearDown();
    }
    // The picture under test; a fixture may make one that records more.
    virtual PICTURE *newPicture(TY_PATH *path) { return new PICTURE(path); }
    SELECTION *selection()
    {
        SELECTION *sel = nullptr;
        picture->viewSelection(&sel);
        return sel;
    }
    // A lens on the rectangle (left, top) - (right, bottom), selected.
    LENS *selectedLens(float left, float top, float right, float bottom)
    {
        RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(left, top), FLOAT_POINT(right, bottom));
        REGION *region = new REGION(outline, REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        selection()->addLens(lens, TRUE);
        return lens;
    }
    static FLOAT_BBOX outlineBox(LENS *lens)
    {
        FLOAT_BBOX box;
        lens->viewRegion()->viewShape()->viewBBox(box);
        return box;
    }
    // A gesture on an operation: press, drag (with key codes), release
    // (answering whether the operation completed).
    void press(BRED_OP &op, const FLOAT_POINT &at, int16_t key1 = 0, int16_t key2 = 0)
    {
        Boolean done = FALSE;
        DOWN_EVENT down(at, key1, key2);
        op.handleEvent(down, editor.get(), &done);
    }
    void drag(BRED_OP &op, const FLOAT_POINT &to, int16_t key1 = 0, int16_t key2 = 0)
    {
        Boolean done = FALSE;
        DRAG_EVENT event(to, key1, key2);
        op.handleEvent(event, &done);
    }
    Boolean release(BRED_OP &op, const FLOAT_POINT &at)
    {
        Boolean done = FALSE;
        UP_EVENT up(at);
        op.handleEvent(up, &done);
        return done;
    }
    int32_t takePendingError()
    {
        const int32_t code = errorPending() ? errorCode[errorLevel] : 0;
        resetErrorState();
        return code;
    }

    const int32_t pictureWidth;
    const int32_t pictureHeight;
    const char *const pictureFile;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
    SCRIPTED_MESSAGE_HOST messages;
};
