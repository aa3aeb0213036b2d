// The session's answers to the painting operations.
#include <gtest/gtest.h>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "paint/build_up_effect.h"
#include "paint/session_paint_op_host.h"
#include "pixels/color.h"

namespace {

class SessionPaintOpHost : public SessionFoldersTest {};

// An automation with answers that differ from those the host gives on its own, so the test can
// tell which of the two replied.
class AUTOMATION : public PAINT_AUTOMATION {
public:
    // Hands out the member's address, which lets the test check that the host passes on this very
    // object.
    COLOR *viewHostBgColor() override { return &hostBg; }
    PIX_STORE *viewAltSourceStore(int32_t) override { return nullptr; }
    Boolean viewUseBackgroundFlag() override { return FALSE; }
    void showSwatches(uint32_t fg, uint32_t) override { lastForeground = fg; }
    RGB_COLOR hostBg{newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)};
    uint32_t lastForeground = 0;
};

TEST_F(SessionPaintOpHost, AnswersFromTheSessionAndTheAutomation)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        // The inner scope ends the host's life before the session's, and lets the last check see
        // that no host stays installed.
        SESSION_PAINT_OP_HOST host(&session);
        host.install();
        EXPECT_EQ(PAINT_OP_HOST::current(), &host);
        COLOR *foreground = nullptr;
        session.viewForegroundColor(&foreground);
        EXPECT_EQ(host.viewForegroundColor(), foreground);
        EXPECT_NE(host.viewBackgroundColor(), nullptr);
        EXPECT_EQ(host.viewBrushOpacity(), 1.0f);
        EXPECT_NE(dynamic_cast<BUILD_UP_EFFECT *>(host.viewBuildUpEffect()), nullptr);
        uint8_t rgb[3] = {};
        // With no picture to read from, picking reports failure.
        EXPECT_FALSE(host.pickColor(nullptr, LONG_POINT(0, 0), rgb));
        // Without the application no host background exists and it is used.
        EXPECT_EQ(host.viewHostBgColor(), nullptr);
        EXPECT_EQ(host.viewAltSourceStore(0), nullptr);
        EXPECT_TRUE(host.viewUseBackgroundFlag());
        AUTOMATION automation;
        host.setAutomation(&automation);
        EXPECT_EQ(host.viewHostBgColor(), &automation.hostBg);
        EXPECT_FALSE(host.viewUseBackgroundFlag());
        host.showSwatches(0x7FFF, 0);
        // The foreground value must reach the automation unchanged through the host.
        EXPECT_EQ(automation.lastForeground, 0x7FFFu);
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        host.setForegroundColor(&red);
        // Compared by value, so the check holds whether or not the session keeps its own copy.
        EXPECT_TRUE(host.viewForegroundColor()->isEquivalent(&red));
        // The automation was declared after the host and is destroyed first, so the host must drop
        // its pointer here.
        host.setAutomation(nullptr);
    }
    EXPECT_EQ(PAINT_OP_HOST::current(), nullptr);
}

}  // namespace
