// An animation library entry read through ANIMATION_FILE: key frames are a
// picture file's snapshots, the in-between counts the values of their
// checkpoints, and reading writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sm_file.h"
#include "picture/objects/animation_file.h"
#include "picture/tests/history_picture.h"

namespace {

// Binary mode keeps the bytes exactly as stored, without line end translation, so that two
// readings can be compared byte for byte.
std::vector<char> animationFileBytes(const std::string &file_name)
{
    std::ifstream in(file_name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AnimationFileTest : public HistoryPictureTest {
protected:
    // Key frames with the given checkpoint values (nullptr: never set),
    // then the picture is closed and its file left for reading.
    void makeKeyFrames(const std::vector<const int32_t *> &values)
    {
        // The checkpoint value is set after the snapshot, because it is addressed by the name that
        // the snapshot has just been given.
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string name = "K" + std::to_string(i);
            addValue(int32_t(i));
            picture->save(FALSE);
            picture->snapshot(name.c_str());
            if (values[i] != nullptr)
                picture->viewStore()->setCkptValue(name.c_str(), *values[i]);
            ASSERT_NO_PICTURE_ERROR();
        }
        // The writer has to be gone before a test opens the same path through ANIMATION_FILE.
        closeKeepingFile();
    }
    void closeKeepingFile()
    {
        picture->setSrcPixStore(nullptr);
        picture->setRegMaskPixStore(nullptr);
        picture->flush();
        picture->release(FALSE);
        delete picture;
        // Cleared because the fixture outlives the deleted picture and its pointer would otherwise
        // dangle.
        picture = nullptr;
        ASSERT_NO_PICTURE_ERROR();
    }
    // Hands back a file that is already acquired, so each caller pairs it with release(TRUE). The
    // checks are EXPECT and not ASSERT because a fatal assertion can only return from a void
    // function. They follow each step separately, to tell a failing constructor from a failing
    // acquire.
    std::unique_ptr<ANIMATION_FILE> open()
    {
        std::unique_ptr<ANIMATION_FILE> file(new ANIMATION_FILE(&path));
        EXPECT_FALSE(errorPending());
        file->acquire(TRUE);
        EXPECT_FALSE(errorPending());
        return file;
    }
};

TEST_F(AnimationFileTest, InBetweenCountsComeOnePerIntervalWithUnsetCountsReadAsTen)
{
    // The value -1 is really stored here, through a non-null pointer, and is what must read back
    // as 10. Zero is a count of its own and stays 0.
    const int32_t five = 5, unset = -1, seven = 7, zero = 0;
    struct CASE {
        std::vector<const int32_t *> stored;
        std::vector<int32_t> expected;
        int32_t keyFrames;
    };
    // A count belongs to the interval after its key frame, so n frames give n - 1 counts and the
    // last frame's value is left out: 5, -1, 7 gives 5, 10. A single frame gives none even though
    // it holds 5.
    const CASE cases[] = {
        {{}, {}, 0},
        {{&five}, {}, 1},
        {{&five, &unset, &seven}, {5, 10}, 3},
        {{&zero, &seven}, {0}, 2},
    };
    for (const CASE &c : cases) {
        // Each row needs a picture of its own, otherwise the key frames of the row before would be
        // counted too.
        dropPicture();
        makePicture();
        makeKeyFrames(c.stored);
        std::unique_ptr<ANIMATION_FILE> file = open();
        int32_t *values = nullptr;
        // Starts at a value that no row expects, so the call has to set the count even when there
        // are no intervals.
        int32_t count = -1;
        file->viewInterFrameNums(&values, &count);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(std::vector<int32_t>(values, values + count), c.expected) << c.stored.size();
        EXPECT_EQ(file->viewKeyFrameCount(), c.keyFrames);
        // The array is handed over to the caller, which frees it with delete[].
        delete[] values;
        file->release(TRUE);
        ASSERT_NO_PICTURE_ERROR();
    }
}

TEST_F(AnimationFileTest, ReadingLeavesTheFileAsItWas)
{
    const int32_t five = 5, six = 6;
    makeKeyFrames({&five, &six});
    const std::vector<char> before = animationFileBytes(name);
    {
        // The enclosing block ends the reader's life before the bytes are read again, so a write
        // made on release or by the destructor would be noticed as well.
        std::unique_ptr<ANIMATION_FILE> file = open();
        int32_t *values = nullptr;
        int32_t count = 0;
        file->viewInterFrameNums(&values, &count);
        delete[] values;
        // Moving to a checkpoint, unloading and moving back are included because they change what
        // is loaded, and none of that may reach the disk.
        file->shiftToCkpt("K0");
        file->unloadObjects();
        file->shiftToOpenVersion();
        file->release(TRUE);
        ASSERT_NO_PICTURE_ERROR();
    }
    EXPECT_EQ(animationFileBytes(name), before);
}

TEST_F(AnimationFileTest, AFileThatIsNoObjectFileIsRefusedWhenAcquired)
{
    closeKeepingFile();
    // The stream is a temporary, closed at the end of this statement, so all 4096 bytes are in the
    // file before it is acquired.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    std::unique_ptr<ANIMATION_FILE> file(new ANIMATION_FILE(&path));
    // Constructing on a bad file is no error yet; the content is judged only by acquire.
    ASSERT_NO_PICTURE_ERROR();
    file->acquire(TRUE);
    EXPECT_TRUE(errorPending());
    resetErrorState();
}

} // namespace
