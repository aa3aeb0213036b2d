// The AVI writer: the header layout byte for byte, the index, the sizes
// patched at close, the OpenDML forms past the RIFF limit, refusals and
// failed writes, and ffprobe / ffmpeg reading what we wrote.
#include "platform/avi_encoder.h"
#include "platform/avi_file.h"
#include "platform/binary_stream.h"
#include "platform/imaging_library.h"
#include "platform/tests/avi_oracle.h"
#include "platform/tests/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Frame k of a movie: every byte a function of place and frame, rows
// bottom first, the fourth byte 0.
std::vector<uint8_t> patternFrame(uint32_t w, uint32_t h, int k)
{
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t *p = frame.data() + (size_t(y) * w + x) * 4;
            p[0] = uint8_t(x * 7 + uint32_t(k) * 13);
            p[1] = uint8_t(y * 5 + uint32_t(k) * 3);
            p[2] = uint8_t(x + y + uint32_t(k) * 29);
        }
    return frame;
}

// A smooth frame (no edges for the JPEG codecs to ring at): gradients
// across and down, the red level the frame's own.
std::vector<uint8_t> smoothFrame(uint32_t w, uint32_t h, int k)
{
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t *p = frame.data() + (size_t(y) * w + x) * 4;
            p[0] = uint8_t(40 + x * 160 / w);
            p[1] = uint8_t(40 + y * 160 / h);
            p[2] = uint8_t(60 + k * 20);
        }
    return frame;
}

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(bytes.at(at + size_t(i)));
    return v;
}

std::string hex(const std::string &bytes, size_t at, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = uint8_t(bytes.at(at + i));
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Writes `count` pattern frames (and `repeats` repeats of the last).
bool writeMovie(const std::string &path, uint32_t w, uint32_t h, uint32_t rate, uint32_t scale, uint32_t handler,
                int count, int repeats = 0, uint64_t riffLimit = AVI_FILE::DEFAULT_RIFF_LIMIT,
                uint32_t *forms = nullptr, bool smooth = false)
{
    AVI_FILE avi;
    avi.setRiffLimit(riffLimit);
    std::string message;
    if (!avi.create(path.c_str(), &message) ||
        !avi.addVideoStream(w, h, rate, scale, makeAviEncoder(handler, AVI_QUALITY_DEFAULT), &message))
        return false;
    for (int k = 0; k < count; ++k)
        if (!avi.writeFrame((smooth ? smoothFrame(w, h, k) : patternFrame(w, h, k)).data(), &message))
            return false;
    for (int k = 0; k < repeats; ++k)
        if (!avi.repeatFrame(&message))
            return false;
    if (forms != nullptr)
        *forms = avi.formCount();
    return avi.close(&message);
}

// Offsets of the fixed header.
constexpr size_t AVIH = 24, STRH = 100, STRF = 164, INDX = 212, ODML = 4340, MOVI = 4608;

TEST(AviFile, AFullFrameMovieHasTheFixedHeaderItsChunksAndAKeyFrameIndex)
{
    TEMP_DIR dir;
    const std::string path = dir.path("two.avi");
    ASSERT_TRUE(writeMovie(path, 4, 2, 25, 2, AVI_HANDLER_FULL_FRAMES, 2));
    const std::string b = fileBytes(path);
    const size_t chunkBytes = 8 + 32, idx1 = MOVI + 12 + 2 * chunkBytes;
    ASSERT_EQ(b.size(), idx1 + 8 + 2 * 16);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "AVI LIST");
    EXPECT_EQ(le32(b, 16), MOVI - 20);
    // Main header: 80000 µs a frame (2/25 s), 32 bytes 12.5 times a
    // second, has-index, 2 frames, 1 stream, the largest chunk, 4 × 2.
    EXPECT_EQ(hex(b, AVIH, 64), "61766968" "38000000" "80380100" "90010000" "00000000" "10000000" "02000000"
                                "00000000" "01000000" "20000000" "04000000" "02000000" +
                                    std::string(32, '0'));
    EXPECT_EQ(b.substr(STRH - 12, 12), std::string("LIST") + std::string("\x94\x10\x00\x00", 4) + "strl");
    // Stream header: vids, "DIB ", scale 2, rate 25, length 2, quality
    // default, frame 0,0,4,2.
    EXPECT_EQ(hex(b, STRH, 64), "73747268" "38000000" "76696473" "44494220" "00000000" "00000000" "00000000"
                                "02000000" "19000000" "00000000" "02000000" "20000000" "ffffffff" "00000000"
                                "0000" "0000" "0400" "0200");
    // The 40-byte bitmap header: 32-bit rows bottom first, no compression.
    EXPECT_EQ(hex(b, STRF, 48), "73747266" "28000000" "28000000" "04000000" "02000000" "0100" "2000"
                                "00000000" "20000000" + std::string(32, '0'));
    // Room for the super index and the "odml" list, unused.
    EXPECT_EQ(b.substr(INDX, 4), "JUNK");
    EXPECT_EQ(b.substr(ODML, 4), "JUNK");
    EXPECT_EQ(b.substr(MOVI, 4), "LIST");
    EXPECT_EQ(le32(b, MOVI + 4), 4 + 2 * chunkBytes);
    EXPECT_EQ(b.substr(MOVI + 8, 8), "movi00db");
    EXPECT_EQ(le32(b, MOVI + 16), 32u);
    const std::vector<uint8_t> second = patternFrame(4, 2, 1);
    EXPECT_EQ(b.substr(MOVI + 12 + chunkBytes + 8, 32), std::string(second.begin(), second.end()));
    // Old-style index: both chunks, key frames, offsets from "movi".
    EXPECT_EQ(hex(b, idx1, 40), "69647831" "20000000"
                                "30306462" "10000000" "04000000" "20000000"
                                "30306462" "10000000" "2c000000" "20000000");
}

TEST(AviFile, AnOddSizedChunkIsPaddedAndTheIndexKeepsItsTrueSize)
{
    TEMP_DIR dir;
    const std::string path = dir.path("mjpeg.avi");
    ASSERT_TRUE(writeMovie(path, 16, 8, 10, 1, AVI_HANDLER_MJPEG, 3));
    const std::string b = fileBytes(path);
    EXPECT_EQ(hex(b, STRH + 12, 4), "4d4a5047");
    EXPECT_EQ(hex(b, STRF + 22, 10), "1800" "4d4a5047" "80010000");
    size_t at = MOVI + 12;
    const size_t idx1 = MOVI + 8 + le32(b, MOVI + 4);
    ASSERT_LT(idx1, b.size());
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(b.substr(at, 4), "00dc");
        const uint32_t size = le32(b, at + 4);
        EXPECT_EQ(hex(b, at + 8, 3), "ffd8ff");
        EXPECT_EQ(le32(b, idx1 + 8 + size_t(k) * 16 + 8), at - (MOVI + 8));
        EXPECT_EQ(le32(b, idx1 + 8 + size_t(k) * 16 + 12), size);
        at += 8 + size + size % 2;
    }
    EXPECT_EQ(at, idx1);
}

TEST(AviFile, AFileWithoutAStreamIsAnEmptyMovie)
{
    TEMP_DIR dir;
    const std::string path = dir.path("empty.avi");
    AVI_FILE avi;
    std::string message;
    ASSERT_TRUE(avi.create(path.c_str(), &message));
    ASSERT_TRUE(avi.close(&message)) << message;
    const std::string b = fileBytes(path);
    EXPECT_EQ(b.substr(0, 12), std::string("RIFF") + std::string("\x64\x00\x00\x00", 4) + "AVI ");
    EXPECT_EQ(le32(b, AVIH + 8 + 16), 0u);  // frames
    EXPECT_EQ(le32(b, AVIH + 8 + 24), 0u);  // streams
    EXPECT_EQ(b.substr(88, 12), std::string("LIST\x04\x00\x00\x00movi", 12));
    EXPECT_EQ(b.substr(100), std::string("idx1\0\0\0\0", 8));
}

TEST(AviFile, RefusesWhatAMovieCannotHold)
{
    TEMP_DIR dir;
    struct CASE {
        uint32_t w, h, rate, scale;
    } cases[] = {{0, 4, 1, 1}, {4, 0, 1, 1}, {32768, 4, 1, 1}, {32767, 8193, 1, 1}, {4, 4, 0, 1}, {4, 4, 1, 0}};
    for (const CASE &c : cases) {
        AVI_FILE avi;
        std::string message;
        ASSERT_TRUE(avi.create(dir.path("r.avi").c_str(), &message));
        EXPECT_FALSE(avi.addVideoStream(c.w, c.h, c.rate, c.scale, makeAviEncoder(AVI_HANDLER_FULL_FRAMES, -1),
                                        &message))
            << c.w << "x" << c.h << " " << c.rate << "/" << c.scale;
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(avi.hasStream());
        EXPECT_TRUE(avi.close(&message));
    }
    AVI_FILE avi;
    std::string message;
    EXPECT_FALSE(avi.create(dir.path("no/such/folder.avi").c_str(), &message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(avi.writeFrame(patternFrame(4, 4, 0).data(), &message));
    EXPECT_FALSE(avi.repeatFrame(&message));
    EXPECT_FALSE(avi.close(&message));
    EXPECT_EQ(makeAviEncoder(aviFourCC('m', 's', 'v', 'c'), -1), nullptr);
    ASSERT_NE(makeAviEncoder(aviFourCC('m', 'j', 'p', 'g'), -1), nullptr);
}

TEST(AviFile, AFailedWriteFailsTheFrameAndTheClose)
{
    TEMP_DIR dir;
    AVI_FILE avi;
    std::string message;
    ASSERT_TRUE(avi.create(dir.path("full.avi").c_str(), &message));
    ASSERT_TRUE(avi.addVideoStream(4, 4, 10, 1, makeAviEncoder(AVI_HANDLER_FULL_FRAMES, -1), &message));
    ASSERT_TRUE(avi.writeFrame(patternFrame(4, 4, 0).data(), &message));
    setWriteFailureAfter(0);
    EXPECT_FALSE(avi.repeatFrame(&message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(avi.frameCount(), 1u);
    EXPECT_FALSE(avi.close(&message));
    setWriteFailureAfter(-1);
    EXPECT_FALSE(avi.isOpen());
    // The next file starts sound.
    ASSERT_TRUE(avi.create(dir.path("next.avi").c_str(), &message));
    EXPECT_TRUE(avi.close(&message));
}

TEST(AviFile, TheFrameRateBecomesAFractionNeverTruncated)
{
    struct CASE {
        double fps;
        bool ok;
        uint32_t rate, scale;
    } cases[] = {
        {15.0, true, 15, 1},       {12.5, true, 25, 2},        {0.5, true, 1, 2},
        {double(29.97f), true, 2997, 100}, {double(1.0f / 3.0f), true, 1, 3}, {30000.0 / 1001.0, true, 30000, 1001}, {double(float(30000.0 / 1001.0)), true, 30000, 1001},
        {double(23.976f), true, 2997, 125},
        {0.001, true, 1, 1000},    {0.0001, false, 0, 0},      {0.0, false, 0, 0},
        {-5.0, false, 0, 0},
        {NAN, false, 0, 0},        {INFINITY, false, 0, 0},    {1e10, false, 0, 0},
    };
    for (const CASE &c : cases) {
        uint32_t rate = 0, scale = 0;
        EXPECT_EQ(aviRateFraction(c.fps, &rate, &scale), c.ok) << c.fps;
        if (c.ok) {
            EXPECT_EQ(rate, c.rate) << c.fps;
            EXPECT_EQ(scale, c.scale) << c.fps;
        }
    }
}

// Past the RIFF limit the movie goes on in AVIX forms, each with its
// standard index; the super index names them all.
TEST(AviFile, PastTheRiffLimitTheMovieGoesOnInExtendedForms)
{
    TEMP_DIR dir;
    const std::string path = dir.path("long.avi");
    uint32_t forms = 0;
    // 32 × 32 × 4 = 4 KiB a frame; 20 KiB forms hold 3 frames beside the
    // headers, 4 in the forms after, with their indexes.
    ASSERT_TRUE(writeMovie(path, 32, 32, 15, 1, AVI_HANDLER_FULL_FRAMES, 10, 2, 20480, &forms));
    EXPECT_EQ(forms, 4u);
    const std::string b = fileBytes(path);
    EXPECT_EQ(b.substr(INDX, 4), "indx");
    EXPECT_EQ(le32(b, INDX + 8 + 4), 4u);  // forms in use
    EXPECT_EQ(b.substr(ODML, 4) + b.substr(ODML + 8, 8), "LISTodmldmlh");
    EXPECT_EQ(le32(b, ODML + 20), 12u);        // every frame
    EXPECT_EQ(le32(b, AVIH + 8 + 16), 3u);     // the first form's
    EXPECT_EQ(le32(b, STRH + 8 + 32), 12u);    // the stream's length
    // Each form is a RIFF of its own size, the first "AVI ", then "AVIX";
    // each entry of the super index points at an "ix00" of its frames.
    size_t at = 0;
    uint32_t frames = 0;
    for (uint32_t form = 0; form < forms; ++form) {
        ASSERT_EQ(b.substr(at, 4), "RIFF") << form;
        EXPECT_EQ(b.substr(at + 8, 4), form == 0 ? "AVI " : "AVIX");
        EXPECT_LE(le32(b, at + 4) + 8u, 20480u);
        EXPECT_EQ(le32(b, INDX + 8 + 24 + size_t(form) * 16 + 12), form == 0 ? 3u : form < 3 ? 4u : 1u);
        const size_t entry = INDX + 8 + 24 + size_t(form) * 16;
        const size_t ix = le32(b, entry);
        EXPECT_EQ(le32(b, entry + 4), 0u);
        EXPECT_EQ(b.substr(ix, 4), "ix00");
        EXPECT_EQ(le32(b, entry + 8), 8 + le32(b, ix + 4));
        const uint32_t inForm = le32(b, entry + 12);
        EXPECT_EQ(le32(b, ix + 12), inForm);
        // Every entry leads to the data of a chunk of the stream.
        const size_t base = le32(b, ix + 20);
        for (uint32_t k = 0; k < inForm; ++k) {
            const size_t data = base + le32(b, ix + 32 + size_t(k) * 8);
            EXPECT_EQ(b.substr(data - 8, 4), "00db");
            EXPECT_EQ(le32(b, ix + 36 + size_t(k) * 8), 4096u);
        }
        frames += inForm;
        at += 8 + le32(b, at + 4);
    }
    EXPECT_EQ(frames, 12u);
    EXPECT_EQ(at, b.size());
}

// The room the file reports for repeats of the last frame is exactly what
// writing them finds: the last one it promises goes in, the next fails.
TEST(AviFile, TheRoomForRepeatsIsWhatTheFileStillTakes)
{
    TEMP_DIR dir;
    struct CASE {
        const char *what;
        uint32_t w, h, handler;
        int frames;
        uint64_t riffLimit;
    } cases[] = {
        {"full frames from the first form", 8, 8, AVI_HANDLER_FULL_FRAMES, 3, 4096},
        {"padded motion JPEG chunks", 16, 8, AVI_HANDLER_MJPEG, 1, 4096},
        {"from a later form", 32, 32, AVI_HANDLER_FULL_FRAMES, 10, 20480},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        AVI_FILE avi;
        avi.setRiffLimit(c.riffLimit);
        std::string message;
        ASSERT_TRUE(avi.create(dir.path("room.avi").c_str(), &message));
        EXPECT_FALSE(avi.roomForRepeats(1)) << "nothing to repeat yet";
        ASSERT_TRUE(avi.addVideoStream(c.w, c.h, 10, 1, makeAviEncoder(c.handler, AVI_QUALITY_DEFAULT), &message));
        for (int k = 0; k < c.frames; ++k)
            ASSERT_TRUE(avi.writeFrame(patternFrame(c.w, c.h, k).data(), &message)) << message;
        uint64_t low = 0, high = uint64_t(1) << 32;
        while (high - low > 1) {
            const uint64_t middle = low + (high - low) / 2;
            (avi.roomForRepeats(middle) ? low : high) = middle;
        }
        ASSERT_GT(low, 0u);
        ASSERT_LT(low, 100000u);
        for (uint64_t k = 0; k < low; ++k)
            ASSERT_TRUE(avi.repeatFrame(&message)) << k << " of " << low << ": " << message;
        EXPECT_FALSE(avi.roomForRepeats(1));
        EXPECT_FALSE(avi.repeatFrame(&message)) << "one more than the room";
        EXPECT_EQ(avi.formCount(), AVI_FILE::MAX_FORMS);
        EXPECT_TRUE(avi.close(&message)) << "a full file is still a movie: " << message;
    }
}

// ffprobe's view of what we wrote: codec, size, rate as a fraction, every
// frame counted (repeats too), across the plain and the extended layout.
TEST(AviFileOracle, FfprobeReadsCodecSizeRateAndFrameCount)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
    TEMP_DIR dir;
    struct CASE {
        uint32_t handler;
        uint32_t rate, scale;
        int frames, repeats;
        uint64_t riffLimit;
        const char *codec;
        const char *fraction;
    } cases[] = {
        {AVI_HANDLER_FULL_FRAMES, 15, 1, 5, 15, AVI_FILE::DEFAULT_RIFF_LIMIT, "rawvideo", "15/1"},
        {AVI_HANDLER_MJPEG, 25, 2, 4, 2, AVI_FILE::DEFAULT_RIFF_LIMIT, "mjpeg", "25/2"},
        {AVI_HANDLER_FULL_FRAMES, 1, 2, 7, 0, 8192, "rawvideo", "1/2"},
        {AVI_HANDLER_MJPEG, 30, 1, 40, 3, 8192, "mjpeg", "30/1"},
    };
    for (const CASE &c : cases) {
        const std::string path = dir.path("probe.avi");
        uint32_t forms = 0;
        ASSERT_TRUE(writeMovie(path, 40, 24, c.rate, c.scale, c.handler, c.frames, c.repeats, c.riffLimit, &forms));
        EXPECT_EQ(forms > 1, c.riffLimit != AVI_FILE::DEFAULT_RIFF_LIMIT) << c.codec;
        auto fields = avi_oracle::probe(path);
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_EQ(fields["width"], "40");
        EXPECT_EQ(fields["height"], "24");
        EXPECT_EQ(fields["r_frame_rate"], c.fraction);
        EXPECT_EQ(fields["nb_read_frames"], std::to_string(c.frames + c.repeats)) << c.codec << " " << forms;
    }
}

TEST(AviFileOracle, FfmpegDecodesFullFramesToOurPixels)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
    TEMP_DIR dir;
    for (uint64_t limit : {AVI_FILE::DEFAULT_RIFF_LIMIT, uint64_t(8192)}) {
        const std::string path = dir.path("pixels.avi");
        ASSERT_TRUE(writeMovie(path, 20, 12, 10, 1, AVI_HANDLER_FULL_FRAMES, 6, 0, limit));
        for (int k : {0, 4}) {
            const std::vector<uint8_t> decoded = avi_oracle::decodedFrame(path, k, "bgra");
            const std::vector<uint8_t> wrote = patternFrame(20, 12, k);
            ASSERT_EQ(decoded.size(), wrote.size());
            // ffmpeg's rows are top first.
            for (uint32_t y = 0; y < 12; ++y)
                for (uint32_t x = 0; x < 20; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(decoded[(size_t(y) * 20 + x) * 4 + size_t(c)],
                                  wrote[(size_t(11 - y) * 20 + x) * 4 + size_t(c)])
                            << "frame " << k << " at " << x << "," << y << " channel " << c << " limit " << limit;
        }
    }
}

// A Motion JPEG frame as ffmpeg decodes it is the JPEG stream of its
// chunk as our own codec decodes it (both decoders may round differently
// by a level or two).
TEST(AviFileOracle, FfmpegDecodesAMotionJpegFrameAsOurCodecDecodesItsChunk)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
    TEMP_DIR dir;
    const std::string path = dir.path("mjpeg.avi");
    ASSERT_TRUE(writeMovie(path, 48, 32, 10, 1, AVI_HANDLER_MJPEG, 3, 0, AVI_FILE::DEFAULT_RIFF_LIMIT, nullptr, true));
    const std::string b = fileBytes(path);
    size_t at = MOVI + 12;
    for (int k = 0; k < 2; ++k)
        at += 8 + le32(b, at + 4) + le32(b, at + 4) % 2;
    const uint32_t size = le32(b, at + 4);
    IMAGING_BITMAP ours;
    std::string message;
    ASSERT_EQ(IMAGING_LIBRARY::loadMemory(reinterpret_cast<const uint8_t *>(b.data()) + at + 8, size, &ours, &message),
              IMAGING_OK)
        << message;
    ASSERT_EQ(ours.components, 3);
    const std::vector<uint8_t> decoded = avi_oracle::decodedFrame(path, 2, "rgb24");
    ASSERT_EQ(decoded.size(), ours.pixels.size());
    // The decoders differ in their chroma upsampling: a few levels at most,
    // under one on average.
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        worst = std::max(worst, std::abs(int(decoded[i]) - int(ours.pixels[i])));
        sum += std::abs(int(decoded[i]) - int(ours.pixels[i]));
    }
    EXPECT_LE(worst, 8);
    EXPECT_LT(sum / double(decoded.size()), 1.0);
    // And our decode is the frame we gave, within the codec's loss.
    const std::vector<uint8_t> wrote = smoothFrame(48, 32, 2);
    double error = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 48; ++x)
            for (int c = 0; c < 3; ++c)
                error += std::abs(int(ours.pixels[(size_t(y) * 48 + x) * 3 + size_t(c)]) -
                                  int(wrote[(size_t(31 - y) * 48 + x) * 4 + size_t(2 - c)]));
    EXPECT_LT(error / (48.0 * 32 * 3), 12.0);
}

}  // namespace
