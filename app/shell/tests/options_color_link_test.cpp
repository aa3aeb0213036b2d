// The Options palette's colour link lives with the application's objects,
// starts cleared and takes the colour it holds with it.
#include "app/shell/app_objects.h"
#include "pixels/color.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> goneColours;

// A colour that notes when it goes.
class NOTED_COLOR : public RGB_COLOR {
public:
    explicit NOTED_COLOR(int mark) : RGB_COLOR(argsOf()), mark(mark) {}
    ~NOTED_COLOR() override { goneColours.push_back(mark); }
    static ImplConstr argsOf()
    {
        ImplConstr args;
        args.type = RGB_COLOR_TYPE;
        args.bodyBytes = RGB_COLOR_BODY_BYTES;
        args.refBytes = COLOR_REF_BYTES;
        return args;
    }
    int mark;
};

TEST(OptionsColorLink, StartsClearedAndTakesTheColourItHoldsWithIt)
{
    goneColours.clear();
    {
        APP_OBJECTS objects;
        COptionsColorLink *link = objects.colorLink;
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Held(), nullptr);
        EXPECT_EQ(link->m_pWell, nullptr);
        link->Hold(new NOTED_COLOR(1));
        link->Hold(link->Held());  // the same colour stays
        EXPECT_TRUE(goneColours.empty());
        link->Hold(new NOTED_COLOR(2));
        EXPECT_EQ(goneColours, std::vector<int>{1});
    }
    EXPECT_EQ(goneColours, (std::vector<int>{1, 2}));
}

} // namespace
