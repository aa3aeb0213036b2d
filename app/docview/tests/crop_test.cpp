// The Crop command's questions and what it leaves of the picture window.
#include "app/docview/tests/doc_fixture.h"

#include "app/docview/crop.h"
#include "picture/picture/picture.h"

#include <cstring>

namespace {

using Cropping = DocFixture;

TEST_F(Cropping, ASuspendedPictureAsksFirstAndCancelEndsSilently)
{
    const std::string path = writeImage("crop.bmp", 40, 30, "BMP");
    CDocument *doc = templateOf(159)->OpenDocumentFile(path.c_str(), TRUE);
    ASSERT_NE(doc, nullptr);
    PICTURE *picture = nullptr;
    session->viewCurrentPicture(&picture);
    ASSERT_EQ(picture, dynamic_cast<CTessalyDoc *>(doc)->viewPicture());
    CMDIChildWnd *child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->ShowWindow(SW_MAXIMIZE);
    QApplication::processEvents();
    ASSERT_TRUE(child->IsZoomed());

    picture->suspendUpdate();
    messages.shown.clear();
    messages.answers = {1};  // Cancel
    CCrop::PerformCrop();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Suspended Image\n", 0), 0u) << messages.shown[0].text;
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_STREQ(errorWhere[errorLevel], "CCrop::PerformCrop()");
    EXPECT_STREQ(errorMessage[errorLevel], "");
    clearError();
    EXPECT_TRUE(child->IsZoomed());

    // Not suspended: no question; without a selection to crop to the crop
    // operation refuses, and the window keeps its state.
    picture->resumeUpdate(0, nullptr, FALSE);
    clearError();
    messages.shown.clear();
    messages.answers.clear();
    CCrop::PerformCrop();
    for (const auto &shown : messages.shown)
        EXPECT_NE(shown.text.rfind("Suspended Image\n", 0), 0u);
    clearError();
    EXPECT_TRUE(child->IsZoomed());
}

} // namespace
