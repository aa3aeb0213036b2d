// The application-wide objects: built once, reachable while they live, the
// colour pair black over white.
#include "app/shell/app_objects.h"
#include "formats/custom_file_select.h"
#include "paint/brush_box.h"
#include "pixels/color.h"

#include <gtest/gtest.h>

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

} // namespace
