// The keyframes of a picture through the main frame's messages: the rows,
// the frame total, frame generation into thumbnails, lists and a sender,
// adding and reviewing keyframes.
#include "app/controls/pix_store_bitmap.h"
#include "app/shell/tests/keyframes_fixture.h"
#include "editor/display/canvas.h"
#include "foundation/ty_path.h"
#include "pixels/pix_store.h"

#include <filesystem>
#include <unistd.h>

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
    const std::string title = editorFrame()->GetWindowText();
    const BOOL shown = editorFrame()->IsWindowVisible();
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

    CFrameWnd *documentFrame = editorFrame();
    ASSERT_NE(documentFrame, nullptr);
    EXPECT_EQ(documentFrame->GetWindowText(), "Keyframe K0");
    frame()->SendMessage(WM_KEYFRAME_TO_WORKING_VERSION);
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_TRUE(keyframes()->IsAtWorkingVersion());
    EXPECT_EQ(documentFrame->GetWindowText(), title);
    EXPECT_EQ(documentFrame->IsWindowVisible(), shown) << "as it was before the review";

    window()->SelectKeyframe(1);
    frame()->SendMessage(WM_KEYFRAME_EDIT);
    EXPECT_FALSE(picture->isOpenVersion());
    // The rows come from the working version's list while a keyframe shows.
    keyframes()->ReloadKeyframes(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"K0", "K1"}));
    frame()->SendMessage(WM_KEYFRAME_LEAVE_REVIEW);
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_FALSE(errorPending());
}

// The colour in the middle of the picture a row shows.
uint32_t rowMiddle(CEffectKeyframeDialog *window, int index)
{
    const CPixStoreBitmap *row = window->GetKeyframe(index);
    if (row == nullptr)
        return 0xFFFFFFFFu;
    const CRect shown = row->GetPictureRect();
    const CDIBSection *image = row->GetSafeHandle();
    const int x = (shown.left + shown.right) / 2, y = (shown.top + shown.bottom) / 2;
    return image->Bits()[y * image->Width() + x] & 0xFFFFFFu;
}

// Going back, or on to another keyframe, puts the reviewed keyframe's
// picture, as the review left it, into its row: also the tiles whose
// thumbnail pieces were still pending.
TEST_F(KeyframesFixture, LeavingAReviewShowsTheReviewedPictureInItsRow)
{
    addKeyframes({1, 1});
    window()->SelectKeyframe(0);
    frame()->SendMessage(WM_KEYFRAME_EDIT);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The review turns the picture red.
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    ASSERT_NE(store, nullptr);
    BBOX box;
    store->viewBBox(box);
    std::vector<uint8_t> red(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 1] = 255;
        red[i + 2] = 0;
        red[i + 3] = 0;
    }
    store->storePixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(red.data()), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    frame()->SendMessage(WM_KEYFRAME_TO_WORKING_VERSION, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(rowMiddle(window(), 0), 0xFF0000u);
    frame()->SendMessage(WM_KEYFRAME_LEAVE_REVIEW);

    // Reviewing another keyframe straight from a review does the same.
    window()->SelectKeyframe(1);
    frame()->SendMessage(WM_KEYFRAME_EDIT);
    for (size_t i = 0; i < red.size(); i += 4)
        std::swap(red[i + 1], red[i + 3]);
    picture->viewSrcPixStore(&store);
    store->storePixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(red.data()), FALSE);
    window()->GetKeyframe(1)->m_bSelected = 0;
    window()->SelectKeyframe(0);
    frame()->SendMessage(WM_KEYFRAME_EDIT);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(rowMiddle(window(), 1), 0x0000FFu);
    frame()->SendMessage(WM_KEYFRAME_LEAVE_REVIEW);
}

// The preview: the frames rendered as thumbnails for the player at the
// zoom that fits its box, the zoom put back; the player's end frees them.
TEST_F(KeyframesFixture, ThePreviewRendersThumbnailsForThePlayer)
{
    addKeyframes({2, 3, 0});
    const int32_t zoom = editor->viewCanvas()->viewZoomLevel();
    frame()->SendMessage(WM_ANIM_RENDER_PREVIEW, 20, 15);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(keyframes()->Thumbnails().size(), 8u);
    EXPECT_TRUE(window()->Player().AreFramesReady());
    EXPECT_TRUE(window()->Player().HasFrames());
    // Each frame fills the player's preview box.
    const CSize preview = window()->GetPreviewSize();
    ASSERT_GT(preview.cx, 1);
    for (const CPixStoreBitmap *thumbnail : keyframes()->Thumbnails())
        EXPECT_EQ(thumbnail->GetSize(), preview);
    EXPECT_EQ(editor->viewCanvas()->viewZoomLevel(), zoom);
    // A box of no size renders at the zoom there is.
    frame()->SendMessage(WM_ANIM_RENDER_PREVIEW, 0, 0);
    EXPECT_EQ(keyframes()->Thumbnails().size(), 8u);

    // The Keyframes window's own preview: the frames, the player (closed
    // by the script), then the frames freed.
    AfxScriptAnswer("dialog", "cancel");
    window()->PreviewAnimation();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(keyframes()->Thumbnails().empty());
}

// The toolbar's Start Animation Preview in animation mode plays the
// Keyframes window's preview: every row selected, the player run (closed
// by the script), the frames freed after, the toolbar back.
TEST_F(KeyframesFixture, TheToolbarPreviewButtonPlaysTheKeyframesPreview)
{
    addKeyframes({2, 3, 0});
    window()->Strip().SelectAll(FALSE);
    frame()->SetAnimationMode(TRUE);
    AfxScriptAnswer("dialog", "cancel");
    const size_t asked = AfxScriptAsked().size();
    const BOOL toolbar = frame()->ToolBar().IsVisible();
    frame()->SendMessage(WM_COMMAND, CMainFrame::ID_ANIMATION_PREVIEW, 0);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    const std::vector<std::string> &log = AfxScriptAsked();
    const std::string player = "dialog " + std::to_string(IDD_ANIM_PREVIEW) + " ";
    ASSERT_EQ(log.size(), asked + 1) << "the player did not run";
    EXPECT_EQ(log.back().rfind(player, 0), 0u) << log.back();
    int first = -1, last = -1;
    ASSERT_TRUE(window()->GetSelectedFrameRange(&first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    EXPECT_TRUE(keyframes()->Thumbnails().empty());
    EXPECT_EQ(frame()->ToolBar().IsVisible(), toolbar);
}

// The range operation removes the selected keyframes' versions.
TEST_F(KeyframesFixture, TheRangeOperationRemovesTheSelectedKeyframes)
{
    addKeyframes({1, 1, 1});
    window()->Strip().SelectAll(FALSE);
    window()->GetKeyframe(1)->m_bSelected = 1;
    frame()->SendMessage(WM_KEYFRAME_RANGE_OPERATION);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"K0", "K2"}));
}

// The animation as a library entry: the file chosen holds the picture with
// its keyframes, and the automation object hears of it.
TEST_F(KeyframesFixture, SavingALibraryEntry)
{
    addKeyframes({1, 1});
    std::string pattern = (std::filesystem::temp_directory_path() / "lw-entry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string path = std::string(pattern) + "/walk.pal";
    std::vector<std::string> told;
    keyframes()->SetLibraryEntrySavedHook(
        [&](int32_t kind, int32_t flag, const std::string &file) {
            told.push_back(std::to_string(kind) + std::to_string(flag) + file);
        });
    AfxScriptAnswer("file", path.c_str());
    frame()->SendMessage(WM_KEYFRAME_SAVE_LIBRARY_ENTRY);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(told, std::vector<std::string>{"11" + path});
    {
        TY_PATH entry(path.c_str());
        PICTURE saved(&entry);
        saved.open(FALSE, FALSE);
        std::vector<std::string> names;
        PICTURE::viewSnapshotRange(&saved, nullptr, nullptr, &names);
        EXPECT_EQ(names, (std::vector<std::string>{"K0", "K1"}));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        clearError();
        saved.forceClose();
    }
    keyframes()->SetLibraryEntrySavedHook(nullptr);
    std::filesystem::remove_all(pattern);
}

// The session's picture change reaches the Keyframes window: another
// picture's editor becomes the keyframe editor and the rows are its own.
TEST_F(KeyframesFixture, AnotherPictureBringsItsOwnRows)
{
    addKeyframes({1, 1});
    newPictureThroughTheDialog(*app);
    BRED *second = nullptr;
    SESSION::current()->viewCurrentBred(&second);
    ASSERT_NE(second, editor);
    SESSION::current()->broadcastChange(CHANGE_PICTURE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(keyframes()->KeyframeEditor(), second);
    EXPECT_TRUE(rowNames().empty());
    SESSION::current()->setCurrentBred(editor);
    SESSION::current()->broadcastChange(CHANGE_PICTURE);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"K0", "K1"}));
}

} // namespace
