// The frame-list movie writer, read back by ffprobe and ffmpeg: frame
// counts with the pause, the range, frames of other sizes, the compressor
// chooser and the files a cancelled or failed movie leaves (none).
#include "formats/cfile_io.h"
#include "formats/custom_file_select.h"
#include "formats/export_options.h"
#include "formats/frame_list_avi.h"
#include "formats/pict_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "foundation/pers_linked_list.h"
#include "platform/tests/avi_oracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class FrameListAvi : public ForeignFileTest {
protected:
    void SetUp() override
    {
        ForeignFileTest::SetUp();
        list = std::make_unique<PERS_OBJECT_LIST>(PERS_OBJECT_LIST::newArgs());
    }
    void TearDown() override
    {
        list->removeAll();
        list.reset();
        installAviCompressorChooser(nullptr);
        ForeignFileTest::TearDown();
    }
    // Frame k: one colour all over (red k * 20, green 200, blue 10).
    PIX_STORE *addFrame(uint32_t w, uint32_t h, uint8_t k)
    {
        PIX_STORE *store = memoryStore(w, h, OTYPE_RGBA, 0, 0);
        paint(store, [&](int32_t, int32_t) { return std::vector<uint8_t>{255, uint8_t(k * 20), 200, 10}; });
        list->addAtEnd(store);
        return store;
    }
    int32_t probedFrames(const std::string &path)
    {
        const auto fields = avi_oracle::probe(path);
        const auto found = fields.find("nb_read_frames");
        return found == fields.end() ? -1 : std::stoi(found->second);
    }
    std::unique_ptr<PERS_OBJECT_LIST> list;
};

TEST_F(FrameListAvi, PauseCopiesFollowTheRange)
{
    struct CASE {
        int32_t rate, pauseMs, copies;
    } cases[] = {{15, 1000, 15}, {15, 33, 1}, {15, 0, 0}, {30, 2000, 60}, {1, 10, 0}, {0, 1000, 0}};
    for (const CASE &c : cases)
        EXPECT_EQ(aviPauseFrameCount(c.rate, c.pauseMs), c.copies) << c.rate << " " << c.pauseMs;
    // Far past what 32 bits hold: held, never wrapped.
    EXPECT_EQ(aviPauseFrameCount(INT32_MAX, INT32_MAX), INT32_MAX);

    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe is not installed";
    for (uint8_t k = 0; k < 3; ++k)
        addFrame(8, 6, k);
    for (const CASE &c : {cases[0], cases[1]}) {
        FRAME_LIST_AVI_OPTIONS options;
        options.frames_per_second = c.rate;
        options.pause_milliseconds = c.pauseMs;
        const std::string path = temp.path("pause" + std::to_string(c.pauseMs) + ".avi");
        ASSERT_TRUE(writeFrameListAvi(list.get(), path.c_str(), &options)) << errorMessage[errorLevel];
        EXPECT_EQ(probedFrames(path), 3 + c.copies);
        const auto fields = avi_oracle::probe(path);
        EXPECT_EQ(fields.at("r_frame_rate"), "15/1");
        EXPECT_EQ(fields.at("width"), "8");
        EXPECT_EQ(fields.at("height"), "6");
    }
}

// Frames 2, 3 and 4 of six make a movie of three frames, frame 2 first.
TEST_F(FrameListAvi, TheRangeIsWrittenFromTheFirstPosition)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe is not installed";
    for (uint8_t k = 0; k < 6; ++k)
        addFrame(4, 4, k);
    FRAME_LIST_AVI_OPTIONS options;
    options.all_frames = 0;
    options.first_frame = 2;
    options.end_frame = 5;
    const std::string path = temp.path("range.avi");
    ASSERT_TRUE(writeFrameListAvi(list.get(), path.c_str(), &options));
    EXPECT_EQ(probedFrames(path), 3);
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint8_t> bgra = avi_oracle::decodedFrame(path, k, "bgra");
        ASSERT_EQ(bgra.size(), 4u * 4 * 4);
        EXPECT_EQ(bgra[2], (k + 2) * 20) << k;
        EXPECT_EQ(bgra[1], 200);
        EXPECT_EQ(bgra[0], 10);
    }
    // An end past the list is held to it; a range of nothing is a movie of
    // no frames.
    options.end_frame = 99;
    ASSERT_TRUE(writeFrameListAvi(list.get(), path.c_str(), &options));
    EXPECT_EQ(probedFrames(path), 4);
}

// The first frame's box decides: a larger frame is cut to it, a smaller
// one is padded with transparent black.
TEST_F(FrameListAvi, OtherSizesAreCutOrPadded)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe is not installed";
    addFrame(4, 2, 1);
    addFrame(2, 1, 2);
    addFrame(9, 9, 3);
    FRAME_LIST_AVI_OPTIONS options;
    const std::string path = temp.path("sizes.avi");
    ASSERT_TRUE(writeFrameListAvi(list.get(), path.c_str(), &options));
    EXPECT_EQ(probedFrames(path), 3);
    const std::vector<uint8_t> small = avi_oracle::decodedFrame(path, 1, "bgra");
    ASSERT_EQ(small.size(), 4u * 2 * 4);
    // Row 0, pixels 0 and 1: the frame; the rest transparent black.
    const uint8_t frame[4] = {10, 200, 40, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t *p = &small[size_t(y * 4 + x) * 4];
            const bool inside = y == 0 && x < 2;
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(p[c], inside ? frame[c] : 0) << x << "," << y << " " << c;
        }
    const std::vector<uint8_t> large = avi_oracle::decodedFrame(path, 2, "bgra");
    ASSERT_EQ(large.size(), 4u * 2 * 4);
    EXPECT_EQ(large[2], 60);
}

class SCRIPTED_CHOOSER : public AVI_COMPRESSOR_CHOOSER {
public:
    bool chooseCompressor(const char *title, uint32_t *compressor, int32_t *quality,
                          std::vector<uint8_t> *state) override
    {
        titles.push_back(title);
        offered.push_back(*compressor);
        (void)state;
        if (answer == 0)
            return false;
        *compressor = answer;
        *quality = 5000;
        return true;
    }
    uint32_t answer = 0;
    std::vector<std::string> titles;
    std::vector<uint32_t> offered;
};

// A compressor the program lacks: message 4223 and the chooser; a
// cancelled choice leaves no file (not even an empty one) and no error, a
// chosen one writes the movie with it.
TEST_F(FrameListAvi, AnUnknownCompressorAsksForAnother)
{
    addFrame(4, 4, 1);
    SCRIPTED_CHOOSER chooser;
    installAviCompressorChooser(&chooser);
    FRAME_LIST_AVI_OPTIONS options;
    options.compressor = aviFourCC('X', 'V', 'I', 'D');
    const std::string path = temp.path("chosen.avi");
    EXPECT_FALSE(writeFrameListAvi(list.get(), path.c_str(), &options));
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(session->shown.size(), 1u);
    EXPECT_EQ(session->shown[0].textId, 4223);
    ASSERT_EQ(chooser.titles.size(), 1u);
    EXPECT_EQ(chooser.titles[0], "Save As AVI");
    EXPECT_EQ(chooser.offered[0], aviFourCC('X', 'V', 'I', 'D'));

    chooser.answer = AVI_HANDLER_MJPEG;
    EXPECT_TRUE(writeFrameListAvi(list.get(), path.c_str(), &options));
    EXPECT_EQ(options.compressor, AVI_HANDLER_MJPEG);
    EXPECT_EQ(options.quality, 5000);
    if (avi_oracle::haveFfmpeg()) {
        EXPECT_EQ(avi_oracle::probe(path).at("codec_name"), "mjpeg");
    }

    // With no chooser installed the choice is cancelled.
    installAviCompressorChooser(nullptr);
    options.compressor = aviFourCC('X', 'V', 'I', 'D');
    std::filesystem::remove(path);
    EXPECT_FALSE(writeFrameListAvi(list.get(), path.c_str(), &options));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A movie that cannot be written is reported and leaves nothing; an empty
// list or a list of something else writes nothing at all.
TEST_F(FrameListAvi, FailuresLeaveNoMovie)
{
    FRAME_LIST_AVI_OPTIONS options;
    const std::string nowhere = temp.path("missing/folder.avi");
    EXPECT_FALSE(writeFrameListAvi(list.get(), nowhere.c_str(), &options));
    EXPECT_FALSE(errorPending());
    addFrame(4, 4, 1);
    EXPECT_FALSE(writeFrameListAvi(list.get(), nowhere.c_str(), &options));
    EXPECT_EQ(errorCode[errorLevel], -5801);
    resetErrorState();
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    options.frames_per_second = 0;
    const std::string path = temp.path("rate.avi");
    EXPECT_FALSE(writeFrameListAvi(list.get(), path.c_str(), &options));
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The file layer writes a movie under format code 59 from the options'
// frames, and still refuses an AVI of a single picture.
TEST_F(FrameListAvi, TheFileLayerWritesMoviesUnderItsCode)
{
    PIX_STORE *first = addFrame(6, 4, 1);
    addFrame(6, 4, 2);
    FRAME_LIST_AVI_OPTIONS movie;
    EXPORT_OPTIONS options;
    options.movie_frames = list.get();
    options.movie_options = &movie;
    const std::string path = temp.path("layer.avi");
    SaveWithImagingLibrary(first, path.c_str(), IMAGING_FORMAT_AVI, 32, 0, TRUE, &options);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    if (avi_oracle::haveFfmpeg()) {
        EXPECT_EQ(probedFrames(path), 2);
    }

    TY_PATH where(path.c_str());
    AVI_RASTER_FILE still(&where);
    still.create(first, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_UNSUPPORTED_EXPORT);
    resetErrorState();

    // A cancelled movie is the silent abort to the save road.
    movie.compressor = aviFourCC('X', 'V', 'I', 'D');
    SaveWithImagingLibrary(first, temp.path("cancelled.avi").c_str(), IMAGING_FORMAT_AVI, 32, 0, TRUE, &options);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    resetErrorState();
}

} // namespace
