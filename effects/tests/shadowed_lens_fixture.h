// A session with a grey 64 x 48 picture in an editor of its own and a lens
// over 20..39 x 10..29 that brightens it by 20, for the tests of lens
// shadows.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "effects/brighten_op.h"
#include "effects/library_start_up.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"

// Each test opens a named picture, then asks for the brightened lens, which is added to that
// picture and drawn by a full replay. Session, picture and editor are shared by the helpers and
// point at one another through raw pointers, so opening and closing follow a fixed order. Opening
// closes whatever was open before, so one test can go through several pictures.
const BBOX SHADOWED_LENS_BOX(10, 20, 39, 29);

class ShadowedLensTest : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        startUp.install();
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        // An error left by the test is cleared first, so that closing starts with none pending;
        // the second reset drops what closing itself raises.
        resetErrorState();
        closePicture();
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }

    // A grey picture (102) of 64 x 48 in an editor of its own, the current
    // one.
    void openPicture(const char *name)
    {
        closePicture();
        TY_PATH path(dir.path(name).c_str());
        picture = std::make_unique<PICTURE>(&path);
        createPlainPicture(*picture, 64, 48, 0.4f, 0.4f, 0.4f);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
    }
    void closePicture()
    {
        // The session lets go of the editor before it is destroyed, and the editor goes before the
        // picture it points to. The null checks let this run with nothing open.
        if (session != nullptr)
            session->setCurrentBred(nullptr);
        editor.reset();
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
    }

    // The brightening lens, drawn.
    LENS *brightenedLens()
    {
        const BBOX &b = SHADOWED_LENS_BOX;
        // The box includes its last pixel while the rectangle ends one past it, so a right edge of
        // 39 becomes 40.
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(b.left, b.top), LONG_POINT(b.right + 1, b.bottom + 1), RECTANGLE::newArgs()),
            REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        BRIGHTEN_OP brighten;
        // Grey 102 becomes 122 under the lens.
        brighten.setAmount(20);
        brighten.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        BRED_OP *recorded = nullptr;
        // Stays null if no lens was added; callers must check the result.
        if (lens != nullptr)
            lens->recordOp(&brighten, nullptr, &recorded);
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        picture->softCommit();
        return lens;
    }

    // Members are destroyed in reverse order, so the start-up object outlives the rest.
    LIBRARY_START_UP startUp;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};
