// The application-wide objects: built once, reachable while they live, the
// colour pair black over white.
#include "app/shell/app_objects.h"
#include "app/shell/tessaly_app.h"
#include "foundation/error_slots.h"
#include "editor/session.h"
#include "editor/session_start_up.h"
#include "formats/custom_file_select.h"
#include "paint/graphist_gi_op.h"
#include "paint/brush_box.h"
#include "pixels/color.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AppObjects, BuiltOnceReachableWhileTheyLiveAndTheColourPairIsBlackOverWhite)
{
    ASSERT_EQ(APP_OBJECTS::current(), nullptr);
    {
        APP_OBJECTS objects;
        ASSERT_EQ(APP_OBJECTS::current(), &objects);
        EXPECT_EQ(objects.fileSelect, &theFileSelect());
        EXPECT_EQ(objects.brushBox, &CBrushBox::instance());
        struct CASE {
            RGB_COLOR *color;
            float red, green, blue;
        } cases[] = {{objects.foreground, 0.0f, 0.0f, 0.0f}, {objects.background, 1.0f, 1.0f, 1.0f}};
        for (const CASE &c : cases) {
            ASSERT_NE(c.color, nullptr);
            float red = -1.0f, green = -1.0f, blue = -1.0f;
            c.color->viewRGB(&red, &green, &blue);
            EXPECT_EQ(red, c.red);
            EXPECT_EQ(green, c.green);
            EXPECT_EQ(blue, c.blue);
        }
    }
    EXPECT_EQ(APP_OBJECTS::current(), nullptr);
}

// A session made while the objects live can perform painting and effect
// operations: their host answers from it.
TEST(AppObjects, ASessionMadeWhileTheyLiveHasTheOperationsHost)
{
    {
        APP_OBJECTS objects;
        auto session = std::make_unique<SESSION>(0, nullptr);
        EXPECT_NE(GRAPHIST_GI_OP_HOST::current(), nullptr);
        session.reset();
        EXPECT_EQ(GRAPHIST_GI_OP_HOST::current(), nullptr);
    }
    EXPECT_EQ(SESSION_START_UP::current(), nullptr);
}

// The engine's start sets the application's brush box up from the
// session's brush library: the Brushes palette has brushes to show.
TEST(AppObjects, TheEnginesStartFillsTheBrushBox)
{
    APP_OBJECTS objects;
    objects.brushBox->forgetBrushes();
    BRUSH *brush = nullptr;
    objects.brushBox->viewCurrentBrush(&brush);
    ASSERT_EQ(brush, nullptr);
    resetErrorState();
    {
        CTessalyApp app;
        ASSERT_TRUE(app.InitEngine());
        objects.brushBox->viewCurrentBrush(&brush);
        EXPECT_NE(brush, nullptr);
    }
    resetErrorState();
}

} // namespace
