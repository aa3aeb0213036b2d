// The program's AVI writer as the export drives it: Open, one WriteFrame a
// rendered frame, Close with the still pause; ffprobe and ffmpeg read the
// result.  The compressor block: its defaults, the settings, a block from
// the add-in, and the chooser shown (after message 4223) for a compressor
// the program lacks.
#include "app/animation/tests/animation_fixture.h"

#include "app/animation/avi_compressor_dialog.h"
#include "app/animation/avi_writer.h"
#include "platform/avi_file.h"
#include "platform/binary_stream.h"
#include "platform/message_host.h"
#include "platform/settings_file.h"
#include "platform/tests/avi_oracle.h"

#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace animation_test {
namespace {

// A source frame: top-down rows, blue, green, red, unused; each byte a
// function of place and frame.
std::vector<uint8_t> sourceFrame(int32_t w, int32_t h, int k)
{
    std::vector<uint8_t> frame(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t *p = frame.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            p[0] = uint8_t(x * 3 + k * 40);
            p[1] = uint8_t(y * 5 + k * 7);
            p[2] = uint8_t(x + y * 2 + k);
            p[3] = 0xEE;
        }
    return frame;
}

std::string bytesOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t fourCC(const char *code) { return aviFourCC(code[0], code[1], code[2], code[3]); }

class AviWriterTest : public AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        installMessageHost(&messages);
        // Every test starts without settings, as a first run does.
        std::filesystem::remove(SETTINGS_FILE::defaultPath());
        // A folder of this process's own: test shards run side by side.
        std::string pattern = ::testing::TempDir() + "avi_writer-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override
    {
        setWriteFailureAfter(-1);
        installMessageHost(nullptr);
        std::filesystem::remove_all(folder);
        AnimationFixture::TearDown();
    }
    // Open, `frames` frames, Close; the answers of Open and Close.
    bool exportMovie(CAviWriter &writer, const std::string &path, int32_t w, int32_t h, float rate, float pause,
                     int frames, const COMPVARS *block = nullptr, BOOL *closed = nullptr)
    {
        uint8_t bytes[COMPVARS::BYTES];
        if (block != nullptr)
            block->ToBytes(bytes);
        if (!writer.Open(path.c_str(), block != nullptr ? bytes : nullptr, w, h, rate, pause))
            return false;
        for (int k = 0; k < frames; ++k)
            if (!writer.WriteFrame(sourceFrame(w, h, k).data()))
                return false;
        const BOOL result = writer.Close();
        if (closed != nullptr)
            *closed = result;
        return result != FALSE;
    }
    int profile(const char *entry) { return app->GetProfileInt("AVI", entry, -12345); }

    SCRIPTED_MESSAGE_HOST messages;
    std::string folder;
};

TEST_F(AviWriterTest, FfprobeCountsThePauseFramesAndReadsSizeRateAndCodec)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
    // The block chosen last is kept for the next export: each case names
    // its own.
    const COMPVARS full = COMPVARS::Defaults();
    COMPVARS mjpeg = full;
    mjpeg.fccHandler = AVI_HANDLER_MJPEG;
    struct CASE {
        int32_t w, h;
        float rate, pause;
        int frames;
        const COMPVARS *block;
        uint64_t riffLimit;
        const char *width, *height, *fraction, *codec;
        int total;
    } cases[] = {
        {642, 481, 15.0f, 1.0f, 3, &full, 0, "640", "480", "15/1", "rawvideo", 3 + 15},
        {40, 20, 12.0f, 0.2f, 4, &full, 0, "40", "20", "12/1", "rawvideo", 4 + 2},
        {40, 20, 15.0f, 0.0f, 4, &full, 0, "40", "20", "15/1", "rawvideo", 4},
        {43, 22, 12.5f, 0.4f, 2, &mjpeg, 0, "40", "20", "25/2", "mjpeg", 2 + 5},
        {40, 20, 0.5f, 2.0f, 3, &full, 0, "40", "20", "1/2", "rawvideo", 3 + 1},
        // Past a lowered RIFF limit: the OpenDML forms.
        {64, 64, 10.0f, 1.0f, 6, &full, 40000, "64", "64", "10/1", "rawvideo", 6 + 10},
        {64, 64, 10.0f, 1.0f, 30, &mjpeg, 8192, "64", "64", "10/1", "mjpeg", 30 + 10},
    };
    for (const CASE &c : cases) {
        CAviWriter writer;
        writer.SetRiffLimit(c.riffLimit);
        const std::string path = folder + "probe.avi";
        ASSERT_TRUE(exportMovie(writer, path, c.w, c.h, c.rate, c.pause, c.frames, c.block)) << c.rate;
        auto fields = avi_oracle::probe(path);
        EXPECT_EQ(fields["width"], c.width);
        EXPECT_EQ(fields["height"], c.height);
        EXPECT_EQ(fields["r_frame_rate"], c.fraction) << c.rate;
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_EQ(fields["nb_read_frames"], std::to_string(c.total)) << c.rate << " x " << c.pause;
    }
}

// 642 × 481 makes a 640 × 480 movie of the top-left part of every frame;
// the pause repeats the last.
TEST_F(AviWriterTest, FfmpegDecodesEachFrameAsTheTopLeftPartOfTheSource)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
    CAviWriter writer;
    const std::string path = folder + "crop.avi";
    ASSERT_TRUE(exportMovie(writer, path, 642, 481, 10.0f, 0.2f, 3));
    for (const auto &[decodedFrame, sourceIndex] : {std::pair{1, 1}, std::pair{4, 2}}) {
        const std::vector<uint8_t> decoded = avi_oracle::decodedFrame(path, decodedFrame, "bgra");
        ASSERT_EQ(decoded.size(), size_t(640) * 480 * 4);
        const std::vector<uint8_t> source = sourceFrame(642, 481, sourceIndex);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(decoded[(size_t(y) * 640 + size_t(x)) * 4 + size_t(c)],
                              source[(size_t(y) * 642 + size_t(x)) * 4 + size_t(c)])
                        << "frame " << decodedFrame << " at " << x << "," << y;
    }
}

TEST_F(AviWriterTest, OpenThenCloseWithoutFramesLeavesAnEmptyMovieAndNoPauseFrames)
{
    CAviWriter writer;
    const std::string path = folder + "empty.avi";
    ASSERT_TRUE(writer.Open(path.c_str(), nullptr, 64, 48, 15.0f, 1.0f));
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.IsOpen());
    const std::string b = bytesOf(path);
    ASSERT_EQ(b.size(), 108u);
    EXPECT_EQ(b.substr(0, 4) + b.substr(8, 4), "RIFFAVI ");
    EXPECT_EQ(b.substr(100, 4), "idx1");
    // A second close releases nothing more.
    EXPECT_TRUE(writer.Close());
}

TEST_F(AviWriterTest, RefusesAtOpenWhatNoMovieCanBeMadeOf)
{
    struct CASE {
        int32_t w, h;
        float rate;
    } cases[] = {{3, 100, 15.0f}, {100, 3, 15.0f}, {0, 0, 15.0f}, {-8, 8, 15.0f}, {32772, 8, 15.0f},
                 {64, 64, 0.0f},   {64, 64, -1.0f}, {64, 64, NAN},  {64, 64, INFINITY}};
    for (const CASE &c : cases) {
        CAviWriter writer;
        const std::string path = folder + "refused.avi";
        EXPECT_FALSE(writer.Open(path.c_str(), nullptr, c.w, c.h, c.rate, 0.0f)) << c.w << "x" << c.h << " " << c.rate;
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(path)) << c.w << "x" << c.h;
    }
    CAviWriter writer;
    EXPECT_FALSE(writer.Open((folder + "no/such/folder.avi").c_str(), nullptr, 8, 8, 15.0f, 0.0f));
    // Not open: a frame is no failure and nothing is written.
    EXPECT_TRUE(writer.WriteFrame(sourceFrame(8, 8, 0).data()));
    ASSERT_TRUE(writer.Open((folder + "a.avi").c_str(), nullptr, 4, 4, 15.0f, 0.0f));
    EXPECT_FALSE(writer.Open((folder + "b.avi").c_str(), nullptr, 4, 4, 15.0f, 0.0f));
    EXPECT_TRUE(writer.Close());
}

// A pause frame that cannot be written fails the close; the file is closed.
TEST_F(AviWriterTest, AFailedPauseFrameFailsTheClose)
{
    CAviWriter writer;
    ASSERT_TRUE(writer.Open((folder + "pause.avi").c_str(), nullptr, 8, 8, 10.0f, 1.0f));
    ASSERT_TRUE(writer.WriteFrame(sourceFrame(8, 8, 0).data()));
    setWriteFailureAfter(3);
    EXPECT_FALSE(writer.Close());
    setWriteFailureAfter(-1);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.GetFrameIndex(), 0);
    // A failed frame fails WriteFrame, and the index still moves on.
    ASSERT_TRUE(writer.Open((folder + "frame.avi").c_str(), nullptr, 8, 8, 10.0f, 0.0f));
    ASSERT_TRUE(writer.WriteFrame(sourceFrame(8, 8, 0).data()));
    setWriteFailureAfter(0);
    EXPECT_FALSE(writer.WriteFrame(sourceFrame(8, 8, 1).data()));
    EXPECT_EQ(writer.GetFrameIndex(), 2);
    EXPECT_FALSE(writer.Close());
    setWriteFailureAfter(-1);
}

// A hold time whose still frames the file could never take is refused at
// once: nothing of the pause is written before the close fails.
TEST_F(AviWriterTest, APauseLongerThanTheFileHoldsIsRefusedUnwritten)
{
    struct CASE {
        float rate, pause;
        bool fits;
    } cases[] = {{10.0f, 1.0e6f, false}, {15.0f, 1.0e9f, false}, {10.0f, 20.0f, true}};
    for (const CASE &c : cases) {
        CAviWriter writer;
        // 4 KiB forms: a file of 8 × 8 frames holds a few thousand.
        writer.SetRiffLimit(4096);
        const std::string path = folder + "held.avi";
        BOOL closed = TRUE;
        exportMovie(writer, path, 8, 8, c.rate, c.pause, 2, nullptr, &closed);
        EXPECT_EQ(closed != FALSE, c.fits) << c.pause;
        EXPECT_FALSE(writer.IsOpen());
        const uintmax_t size = std::filesystem::file_size(path);
        if (c.fits)
            EXPECT_GT(size, uintmax_t(200) * (8 * 8 * 4)) << "the pause is written";
        else
            EXPECT_LT(size, uintmax_t(2) * 4096) << "only the first form, with its two frames";
    }
}

TEST_F(AviWriterTest, TheCompressorBlockKeepsItsLayoutAndItsSettings)
{
    CAviWriter writer;
    // No settings yet: full frames, default quality.
    const COMPVARS &first = writer.GetCompressorOptions();
    EXPECT_EQ(first.cbSize, 64);
    EXPECT_EQ(first.fccHandler, fourCC("DIB "));
    EXPECT_EQ(first.lQ, -1);
    EXPECT_EQ(first.cbState, 4);
    // The wire form: little-endian fields, pointer slots zero.
    COMPVARS block = COMPVARS::Defaults();
    block.dwFlags = 1;
    block.fccType = fourCC("vidc");
    block.fccHandler = fourCC("MJPG");
    block.lFrame = 2;
    block.lKey = 3;
    block.lDataRate = 4;
    block.lQ = 5000;
    block.lKeyCount = 6;
    uint8_t bytes[64];
    std::memset(bytes, 0xAA, sizeof bytes);
    block.ToBytes(bytes);
    const uint8_t expected[64] = {64, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'v', 'i', 'd', 'c', 'M', 'J', 'P', 'G', 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                                  0x88, 0x13, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 64), std::vector<uint8_t>(expected, expected + 64));
    // Pointer slots coming in are dropped.
    bytes[8] = bytes[20] = bytes[56] = 0x77;
    uint8_t again[64];
    COMPVARS::FromBytes(bytes).ToBytes(again);
    EXPECT_EQ(std::vector<uint8_t>(again, again + 64), std::vector<uint8_t>(expected, expected + 64));
}

// The add-in's block wins over the writer's own only with a first field of
// 64; every close keeps the block in the settings, which the next run
// starts from.
TEST_F(AviWriterTest, ABlockFromTheAddInWinsOnlyWithItsSizeAndEveryCloseKeepsTheChoice)
{
    COMPVARS mjpeg = COMPVARS::Defaults();
    mjpeg.fccHandler = fourCC("MJPG");
    mjpeg.lQ = 9000;
    COMPVARS foreign = mjpeg;
    foreign.cbSize = 63;
    foreign.fccHandler = fourCC("XVID");
    {
        CAviWriter writer;
        ASSERT_TRUE(exportMovie(writer, folder + "a.avi", 16, 16, 10.0f, 0.0f, 1, &foreign));
        EXPECT_EQ(writer.GetCompressorOptions().fccHandler, fourCC("DIB "));
        EXPECT_EQ(bytesOf(folder + "a.avi").substr(112, 4), "DIB ");
        EXPECT_EQ(profile("fccHandler"), int(fourCC("DIB ")));
        EXPECT_EQ(profile("cbSize"), 64);
        ASSERT_TRUE(exportMovie(writer, folder + "b.avi", 16, 16, 10.0f, 0.0f, 1, &mjpeg));
        EXPECT_EQ(bytesOf(folder + "b.avi").substr(112, 4), "MJPG");
        EXPECT_EQ(profile("fccHandler"), int(fourCC("MJPG")));
        EXPECT_EQ(profile("lQ"), 9000);
        EXPECT_TRUE(messages.shown.empty());
    }
    // The next run.
    CAviWriter next;
    EXPECT_EQ(next.GetCompressorOptions().fccHandler, fourCC("MJPG"));
    EXPECT_EQ(next.GetCompressorOptions().lQ, 9000);
    ASSERT_TRUE(exportMovie(next, folder + "c.avi", 16, 16, 10.0f, 0.0f, 1));
    EXPECT_EQ(bytesOf(folder + "c.avi").substr(112, 4), "MJPG");
}

// A stored compressor the program lacks: message 4223, then the chooser;
// the pick makes the stream and is what the next export starts from.
TEST_F(AviWriterTest, AStoredCompressorWeLackGivesTheMessageAndTheChooser)
{
    app->WriteProfileInt("AVI", "cbSize", 64);
    app->WriteProfileInt("AVI", "fccHandler", int(fourCC("msvc")));
    CAviWriter writer;
    writer.SetChooserOwner(mainFrame);
    ASSERT_TRUE(writer.Open((folder + "chosen.avi").c_str(), nullptr, 16, 16, 10.0f, 0.0f));
    std::string title, firstItem;
    bool qualityEnabledForFull = true, qualityEnabledForJpeg = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<CAviCompressorDialog *>(windowOfWidget(QApplication::activeModalWidget()));
        ASSERT_NE(dialog, nullptr);
        title = dialog->GetWindowText();
        auto *list = static_cast<CComboBox *>(dialog->GetDlgItem(IDC_AVI_COMPRESSOR_LIST));
        list->GetLBText(0, firstItem);
        qualityEnabledForFull = dialog->GetDlgItem(IDC_AVI_QUALITY)->IsWindowEnabled();
        auto *combo = qobject_cast<QComboBox *>(list->Peer()->widget);
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        qualityEnabledForJpeg = dialog->GetDlgItem(IDC_AVI_QUALITY)->IsWindowEnabled();
        dialog->SetDlgItemText(IDC_AVI_QUALITY, "40");
        QTest::mouseClick(dialog->GetDlgItem(IDOK)->Peer()->widget, Qt::LeftButton);
    });
    EXPECT_TRUE(writer.WriteFrame(sourceFrame(16, 16, 0).data()));
    EXPECT_TRUE(writer.Close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.substr(0, 11), "AVI Error.\n");
    EXPECT_EQ(title, "Save As AVI");
    EXPECT_EQ(firstItem, "Full Frames (Uncompressed)");
    EXPECT_FALSE(qualityEnabledForFull);
    EXPECT_TRUE(qualityEnabledForJpeg);
    EXPECT_EQ(bytesOf(folder + "chosen.avi").substr(112, 4), "MJPG");
    EXPECT_EQ(profile("fccHandler"), int(fourCC("MJPG")));
    EXPECT_EQ(profile("lQ"), 4000);
    // Cancelling the chooser fails the frame.
    app->WriteProfileInt("AVI", "fccHandler", int(fourCC("msvc")));
    CAviWriter again;
    ASSERT_TRUE(again.Open((folder + "cancelled.avi").c_str(), nullptr, 16, 16, 10.0f, 0.0f));
    AfxScriptAnswer("dialog", "cancel");
    EXPECT_FALSE(again.WriteFrame(sourceFrame(16, 16, 0).data()));
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(again.Close());
}

}  // namespace
}  // namespace animation_test
