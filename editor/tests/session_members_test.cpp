// The session's own members: the background colour and the scratch pixel
// vectors it keeps for the layers below.
#include <climits>
#include <cmath>

#include "editor/session.h"
#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "platform/brush_color_host.h"

namespace {

// The fixture adds nothing of its own to LibraryTest; it only groups the tests under one name.
class SessionMembers : public LibraryTest {};

TEST_F(SessionMembers, SessionBackgroundIsWhiteUntilSet)
{
    SESSION session;
    COLOR *background = nullptr;
    session.viewBackgroundColor(&background);
    ASSERT_NE(background, nullptr);
    float r, g, b;
    background->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(b, 1.0f);
    RGB_COLOR *blue = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    blue->setRGB(0, 0, 1);
    session.setBackgroundColor(blue);
    // Read through the pointer fetched before the change: it has to show blue, so the session must
    // update the colour object it already handed out and may not swap in another.
    background->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(b, 1.0f);
    // The test still owns the colour it passed, so setBackgroundColor must not take it over or
    // delete it.
    delete blue;
    EXPECT_FALSE(errorPending());
}

// The scratch pixel-vector list is one for every caller and every session,
// and outlives the session that handed it out.
TEST_F(SessionMembers, SessionKeepsOneScratchListAndAColourVector)
{
    PIX_VEC_LIST *earlier = nullptr;
    {
        SESSION first;
        resetErrorState();
        first.viewScratchPixVecList(&earlier);
        ASSERT_NE(earlier, nullptr);
        PIXEL *pixel = nullptr;
        Boolean full = FALSE;
        earlier->addPixel(3, 4, &pixel, full);
        ASSERT_FALSE(errorPending());
    }
    // Still alive, with what it held, after its session has gone.
    EXPECT_EQ(earlier->viewCount(), 1u);
    // The list is shared, so the pixel added above would still be in it for the next session; the
    // 16384 pixels left that are expected further down are counted on an emptied list.
    earlier->empty();
    SESSION session;
    resetErrorState();
    PIX_VEC_LIST *a = nullptr, *b = nullptr;
    session.viewScratchPixVecList(&a);
    session.viewScratchPixVecList(&b);
    ASSERT_NE(a, nullptr);
    // a and b come from one session and earlier from another, so the two comparisons cover both
    // halves of the sharing.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, earlier);
    EXPECT_EQ(a->viewPixelType(), OTYPE_RGBA);
    EXPECT_EQ(a->viewPixelsLeft(), 16384);
    ASSERT_NE(session.viewSessionPixVec(), nullptr);
    EXPECT_EQ(session.viewSessionPixVec()->viewPixelType(), OTYPE_RGBA);
    EXPECT_EQ(session.viewSessionPixVec()->viewCount(), 1);
}

// Answers the session's questions about brush and colours from public fields, which the test
// changes between calls; level and channels are constant. WHICH_COLOR is used directly as the row
// index into colors, so only 0 and 1 are valid, row 0 being read as the foreground and row 1 as
// the background.
class PANELS : public BRUSH_COLOR_HOST {
public:
    int32_t viewBrushOpacityPercent() override { return opacity; }
    int32_t viewBrushSpacingPercent() override { return spacing; }
    int32_t viewBrushLevel() override { return 3; }
    int32_t viewChannels() override { return 6; }
    void viewColor(WHICH_COLOR which, float rgb[3]) override
    {
        for (int i = 0; i < 3; ++i)
            rgb[i] = colors[which][i];
    }
    void setColor(WHICH_COLOR which, const float rgb[3]) override
    {
        for (int i = 0; i < 3; ++i)
            colors[which][i] = rgb[i];
    }
    int32_t opacity = 40;
    int32_t spacing = 25;
    float colors[2][3] = {{0.5f, 0.25f, 0.0f}, {0.0f, 1.0f, 0.0f}};
};

TEST_F(SessionMembers, BrushSettingsAndColoursComeFromThePanels)
{
    SESSION session;
    struct BRUSH_CASE {
        const char *name;
        bool host;
        int32_t opacityPercent;
        int32_t spacing;
        float opacity;
        // Expected as 100 minus the spacing: 25 gives 75. With INT32_MIN the difference is beyond
        // 32 bits, so the result has to stop at INT32_MAX instead of wrapping round to a negative
        // number.
        int32_t frequency;
        int32_t level;
        int32_t channels;
    } cases[] = {
        {"no panels", false, 0, 0, 1.0f, 100, 0, 1},
        {"panels", true, 40, 25, 0.4f, 75, 3, 6},
        {"spacing at the bottom of the range", true, 100, INT32_MIN, 1.0f, INT32_MAX, 3, 6},
    };
    PANELS panels;
    for (const BRUSH_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        panels.opacity = c.opacityPercent;
        panels.spacing = c.spacing;
        installBrushColorHost(c.host ? &panels : nullptr);
        // Starts outside the values in the table, so a view call that writes nothing is caught.
        float opacity = -1.0f;
        int32_t frequency = -1, level = -1, channels = -1;
        session.viewBrushOpacity(&opacity);
        session.viewBrushFrequency(&frequency);
        session.viewBrushLevel(&level);
        session.viewCurrentChannels(&channels);
        EXPECT_FLOAT_EQ(opacity, c.opacity);
        EXPECT_EQ(frequency, c.frequency);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(channels, c.channels);
    }

    // Without panels the foreground starts black; with them both colours
    // are the panel's, out-of-range components kept in 0..1.
    installBrushColorHost(nullptr);
    COLOR *foreground = nullptr;
    float r, g, b;
    session.viewForegroundColor(&foreground);
    ASSERT_NE(foreground, nullptr);
    foreground->viewRGB(&r, &g, &b);
    EXPECT_EQ(r + g + b, 0.0f);
    installBrushColorHost(&panels);
    // One component too large and one not a number: 7.0 must come back as 1 and NaN as 0, while
    // the others pass unchanged.
    panels.colors[0][2] = 7.0f;
    panels.colors[1][0] = std::nanf("");
    session.viewForegroundColor(&foreground);
    foreground->viewRGB(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(g, 0.25f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    COLOR *background = nullptr;
    session.viewBackgroundColor(&background);
    background->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    // Setting a colour sets the panel's too.
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1, 0, 0);
    session.setBackgroundColor(&red);
    EXPECT_FLOAT_EQ(panels.colors[1][0], 1.0f);
    EXPECT_FLOAT_EQ(panels.colors[1][1], 0.0f);
    // panels is destroyed before session, being declared later, so it has to be taken out while
    // the object still exists.
    installBrushColorHost(nullptr);
    EXPECT_FALSE(errorPending());
}

} // namespace
