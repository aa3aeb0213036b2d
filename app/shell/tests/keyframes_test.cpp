// The keyframes of a picture through the main frame's messages: the rows,
// the frame total, frame generation into thumbnails, lists and a sender,
// adding and reviewing keyframes.
#include "app/controls/pix_store_bitmap.h"
#include "app/shell/tests/keyframes_fixture.h"
#include "pixels/pix_store.h"

#include <gtest/gtest.h>

namespace {

// Every frame the sender saw, by size.
class COUNTING_SENDER : public FRAME_SENDER {
public:
    void SendFrame(PIX_STORE *frame) override
    {
        uint32_t w = 0, h = 0;
        frame->viewSize(&w, &h);
        sizes.push_back(w * 100000 + h);
    }
    std::vector<uint32_t> sizes;
};

TEST_F(KeyframesFixture, RowsAndTheSelectedFrameTotal)
{
    EXPECT_EQ(keyframes()->SelectedFrameTotal(), 0) << "no keyframe editor yet";
    addKeyframes({2, 3, 0});
    EXPECT_EQ(keyframes()->KeyframeEditor(), editor);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"K0", "K1", "K2"}));
    EXPECT_EQ(window()->GetKeyframe(1)->m_nValue, 3);
    window()->Strip().SelectAll(TRUE);
    EXPECT_EQ(keyframes()->SelectedFrameTotal(), 8);
    // The rows 1 and 2 only: (3 + 1) + 1.
    window()->Strip().SelectAll(FALSE);
    window()->GetKeyframe(1)->m_bSelected = 1;
    window()->GetKeyframe(2)->m_bSelected = 1;
    EXPECT_EQ(keyframes()->SelectedFrameTotal(), 5);

    // A count set through the window reaches the picture.
    frame()->SendMessage(WM_KEYFRAME_INBETWEEN, 0, 7);
    int32_t value = 0;
    picture->viewVersionValue("K0", &value);
    EXPECT_EQ(value, 7);
    // A row past the rows is ignored.
    frame()->SendMessage(WM_KEYFRAME_INBETWEEN, 9, 7);
    EXPECT_FALSE(errorPending());
}

// Every keyframe with its in-between frames, then the last keyframe: the
// frames go to thumbnails, to a list or to the sender.
TEST_F(KeyframesFixture, GeneratedFramesGoWhereTheyAreAsked)
{
    addKeyframes({2, 3, 0});
    keyframes()->GenerateFrames(TRUE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(keyframes()->Thumbnails().size(), 8u);
    EXPECT_TRUE(picture->isOpenVersion());

    PERS_LINKED_LIST *rendered = keyframes()->FramesList(FALSE);
    EXPECT_EQ(listLength(rendered), 8);
    EXPECT_EQ(keyframes()->FramesList(FALSE), rendered) << "made once";
    EXPECT_EQ(listLength(keyframes()->FramesList(TRUE)), 8);

    COUNTING_SENDER sender;
    keyframes()->SetFrameSender(&sender);
    keyframes()->FreeFrames();
    EXPECT_TRUE(keyframes()->Thumbnails().empty());
    keyframes()->GenerateFrames(FALSE, FALSE);
    EXPECT_EQ(sender.sizes.size(), 8u);
    EXPECT_TRUE(keyframes()->Thumbnails().empty()) << "sent, not kept";
    // A list being built is sent too.
    EXPECT_EQ(listLength(keyframes()->FramesList(FALSE)), 8);
    EXPECT_EQ(sender.sizes.size(), 16u);
    keyframes()->SetFrameSender(nullptr);
    frame()->SendMessage(WM_KEYFRAME_PREVIEW_ENDED);
    EXPECT_TRUE(keyframes()->Thumbnails().empty());
}

// Adding a keyframe through the window's message: a row more; a suspended
// picture refuses with message 4054.
TEST_F(KeyframesFixture, AddingAKeyframe)
{
    addKeyframes({2});
    frame()->SendMessage(WM_KEYFRAME_ADD);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(window()->GetKeyframeCount(), 2);
    const std::string added = window()->GetKeyframe(1)->GetName();
    EXPECT_NE(added, "K0");
    keyframes()->ReloadKeyframes(TRUE);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"K0", added}));

    messages.shown.clear();
    picture->suspendUpdate();
    frame()->SendMessage(WM_KEYFRAME_ADD);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("suspended mode"), std::string::npos) << "[" << messages.shown[0].text << "][" << messages.shown[0].caption << "]";
    EXPECT_EQ(window()->GetKeyframeCount(), 2);
}

// Reviewing a keyframe shows its version until the window goes back;
// reviewing the keyframe shown already does nothing.
TEST_F(KeyframesFixture, ReviewingAndGoingBack)
{
    addKeyframes({1, 1});
    window()->SelectKeyframe(0);
    frame()->SendMessage(WM_KEYFRAME_EDIT);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(picture->isOpenVersion());
    EXPECT_FALSE(keyframes()->IsAtWorkingVersion());
    // While a keyframe shows, nothing is generated.
    keyframes()->GenerateFrames(TRUE, FALSE);
    EXPECT_TRUE(keyframes()->Thumbnails().empty());

    static int switches = 0;
    switches = 0;
    PICTURE::addVersionHook([](PICTURE *, int) { ++switches; });
    frame()->SendMessage(WM_KEYFRAME_EDIT);
    PICTURE::removeAllVersionHooks();
    EXPECT_EQ(switches, 0) << "the keyframe shown already: nothing";
    EXPECT_FALSE(picture->isOpenVersion());

    frame()->SendMessage(WM_KEYFRAME_TO_WORKING_VERSION);
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_TRUE(keyframes()->IsAtWorkingVersion());

    window()->SelectKeyframe(1);
    frame()->SendMessage(WM_KEYFRAME_EDIT);
    EXPECT_FALSE(picture->isOpenVersion());
    frame()->SendMessage(WM_KEYFRAME_LEAVE_REVIEW);
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_FALSE(errorPending());
}

} // namespace
