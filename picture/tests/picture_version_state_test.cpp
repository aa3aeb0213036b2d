// A picture's version state: the values and index of its versions, and
// the images an animation makes between two versions, one generation at a
// time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/sm_file.h"
#include "foundation/tests/container_test_support.h"
#include "picture/objects/rtop.h"
#include "picture/tests/history_picture.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"

namespace {

class PictureVersionState : public HistoryPictureTest {
protected:
    void saveAndSnapshot(int32_t value, const char *version)
    {
        addValue(value);
        picture->save(FALSE);
        picture->snapshot(version);
    }
    int32_t valueOf(const char *version)
    {
        int32_t value = -99;
        picture->viewVersionValue(version, &value);
        return value;
    }
};

// Values go to the versions in the snapshot list's order, "Current" being
// the open version, as far as both the values and the snapshots go.
TEST_F(PictureVersionState, SnapshotValuesGoInListOrderAsFarAsBothGo)
{
    saveAndSnapshot(1, "A");
    saveAndSnapshot(2, "B");
    ASSERT_NO_PICTURE_ERROR();
    const int32_t more[] = {11, 12, 13, 14};
    picture->setSnapshotValues(more, 4);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(valueOf("A"), 11);
    EXPECT_EQ(valueOf("B"), 12);
    EXPECT_EQ(valueOf("Open Version"), 13);
    const int32_t fewer[] = {21};
    picture->setSnapshotValues(fewer, 1);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(valueOf("A"), 21);
    EXPECT_EQ(valueOf("B"), 12);
    EXPECT_EQ(valueOf("Open Version"), 13);
    picture->setSnapshotValues(nullptr, 0);
    EXPECT_FALSE(errorPending());
}

// The open version's number less one, in decimal, never past the buffer.
TEST_F(PictureVersionState, OpenVersionIndexIsItsNumberLessOne)
{
    saveAndSnapshot(1, "A");
    int32_t number = 0;
    picture->viewStore()->viewCkptVersion("Open Version", &number);
    ASSERT_NO_PICTURE_ERROR();
    char text[16];
    picture->formatOpenVersionIndex(text, sizeof text);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(std::string(text), std::to_string(number - 1));
    char tiny[1] = {'x'};
    picture->formatOpenVersionIndex(tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], '\0');
}

// A real picture with two versions, "A" and "B", over the services that
// collect the images handed to the session.
class PictureIntermediateImages : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH path = pathOf("intermediate.tsy");
        picture = makeWhitePicture(&path, 32, 24);
        ASSERT_FALSE(errorPending());
        session->currentPicture = picture.get();
    }
    void TearDown() override
    {
        // A test that leaves a step-mode run under way ends it here.
        resetErrorState();
        uint8_t flag = 1;
        PIX_STORE *image = nullptr;
        for (int i = 0; i < 16 && PICTURE::isIntermediateRunUnderWay(); ++i)
            picture->generateIntermediaImages("A", "B", 16, nullptr, TRUE, FALSE, &image, &flag);
        resetErrorState();
        session->currentPicture = nullptr;
        picture->flush();
        picture->forceClose();
        picture.reset();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }
    void twoVersions()
    {
        for (const char *name : {"A", "B"}) {
            RTOP *rtop = nullptr;
            picture->addRtop(&rtop);
            picture->save(FALSE);
            picture->snapshot(name);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    }
    std::unique_ptr<PICTURE> picture;
};

// Batch mode hands image 0 and the n images between to the session, one
// progress count each; n = 0 hands over the start version alone.
TEST_F(PictureIntermediateImages, BatchModeHandsEveryImageToTheSession)
{
    twoVersions();
    for (int32_t n : {0, 3}) {
        SCOPED_TRACE(n);
        session->intermediateImages.clear();
        picture->generateIntermediaImages("A", "B", n, "A", TRUE, FALSE, nullptr, nullptr);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(int32_t(session->intermediateImages.size()), n + 1);
        EXPECT_FALSE(PICTURE::isIntermediateRunUnderWay());
    }
}

// Step mode gives one image a call, then the end signal (flag set, no
// image), or the end version's image when the caller set the flag; a set
// flag on the way skips an image.
TEST_F(PictureIntermediateImages, StepModeGivesOneImageACallThenTheEnd)
{
    twoVersions();
    struct CASE {
        const char *name;
        int32_t n;
        int32_t skipAt;  // the call whose flag the caller sets, or -1
        bool askEndImage;
        int32_t images;
    } const cases[] = {
        {"n = 0, end signal", 0, -1, false, 1},
        {"n = 0, end image", 0, -1, true, 2},
        {"n = 3", 3, -1, false, 4},
        {"n = 3, second skipped", 3, 1, false, 3},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t images = 0, calls = 0;
        uint8_t flag = 0;
        for (;;) {
            ASSERT_LT(calls, 12);
            const bool last_call = calls == c.n + 1;
            flag = (calls == c.skipAt || (last_call && c.askEndImage)) ? 1 : 0;
            PIX_STORE *image = nullptr;
            picture->generateIntermediaImages("A", "B", c.n, "A", TRUE, FALSE, &image, &flag);
            ASSERT_NO_PICTURE_ERROR();
            ++calls;
            if (image != nullptr)
                ++images;
            if (!PICTURE::isIntermediateRunUnderWay())
                break;
        }
        EXPECT_EQ(calls, c.n + 2);
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(flag, 1);
    }
}

// A run under way refuses every call but its own next step: a batch run,
// and a step run of another picture.
TEST_F(PictureIntermediateImages, ASecondRunWhileOneIsUnderWayIsRefused)
{
    twoVersions();
    uint8_t flag = 0;
    PIX_STORE *image = nullptr;
    picture->generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, &image, &flag);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_TRUE(PICTURE::isIntermediateRunUnderWay());

    session->intermediateImages.clear();
    picture->generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, nullptr, nullptr);
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_INTERMEDIATE_RUN);
    resetErrorState();
    EXPECT_TRUE(session->intermediateImages.empty());

    TY_PATH other_path = pathOf("other.tsy");
    PICTURE other(&other_path);
    uint8_t other_flag = 0;
    other.generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, &image, &other_flag);
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_INTERMEDIATE_RUN);
    resetErrorState();
    EXPECT_EQ(image, nullptr);

    // The run under way goes on.
    picture->generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, &image, &flag);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_NE(image, nullptr);
    EXPECT_TRUE(PICTURE::isIntermediateRunUnderWay());
}

} // namespace
