// A session over fresh folders whose messages are recorded (and answered
// from a script), with the picture test types registered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "platform/message_host.h"

class MessageSessionTest : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        registerPictureTestTypes();
        installMessageHost(&messages);
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending());
    }
    void TearDown() override
    {
        resetErrorState();
        session.reset();
        installMessageHost(nullptr);
        SessionFoldersTest::TearDown();
    }
    // Creates the picture's file as a white RGBA picture of the size.
    static void createWhitePicture(PICTURE *picture, uint32_t width, uint32_t height)
    {
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture->create(width, height, OTYPE_RGBA, 72.0f, &white);
    }

    SCRIPTED_MESSAGE_HOST messages;
    std::unique_ptr<SESSION> session;
};
