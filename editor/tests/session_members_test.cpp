// The session's own members: the background colour and the scratch pixel
// vectors it keeps for the layers below.
#include "editor/session.h"
#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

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
    background->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(b, 1.0f);
    delete blue;
    EXPECT_FALSE(errorPending());
}

TEST_F(SessionMembers, SessionKeepsOneScratchListAndAColourVector)
{
    SESSION session;
    resetErrorState();
    PIX_VEC_LIST *a = nullptr, *b = nullptr;
    session.viewScratchPixVecList(&a);
    session.viewScratchPixVecList(&b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->viewPixelType(), OTYPE_RGBA);
    EXPECT_EQ(a->viewPixelsLeft(), 16384);
    ASSERT_NE(session.viewSessionPixVec(), nullptr);
    EXPECT_EQ(session.viewSessionPixVec()->viewPixelType(), OTYPE_RGBA);
    EXPECT_EQ(session.viewSessionPixVec()->viewCount(), 1);
}

}  // namespace
