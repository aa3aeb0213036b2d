// Animation output through the automation object on an engine in the test
// process: the current picture's keyframes rendered, exported as a movie
// and saved, every frame streamed to a recording sink, and progress
// routed to the sink.
#include "app/automation/tests/automation_fixture.h"
#include "app/automation/tests/entry_files.h"

#include "app/animation/avi_writer.h"
#include "app/shell/shell_keyframes.h"
#include "effects/negative_effect.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "platform/console.h"
#include "platform/progress_host.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// Records what the engine tells the client; ImageReady answers as told.
class RECORDING_SINK : public IMAGE_SINK {
public:
    int32_t ProgressUpdate(float done, float total) override
    {
        progress.push_back({done, total});
        return stopAnswer;
    }
    bool ImageReady(int32_t bytesPerPixel, const AUTO_VARIANT &pixels) override
    {
        frames.push_back(pixels.array.bounds);
        sizes.push_back(bytesPerPixel);
        bytes.push_back(pixels.array.bytes);
        return imageAnswer;
    }
    // The blue, green, red and alpha bytes of a pixel of a frame, as
    // 0xBBGGRRAA.
    uint32_t pixel(std::size_t frame, int32_t x, int32_t y) const
    {
        const std::size_t rowBytes = std::size_t(frames[frame][1].count);
        const std::size_t at = std::size_t(y) * rowBytes + std::size_t(x) * 4;
        if (at + 4 > bytes[frame].size())
            return 0xDEADBEEF;
        const auto *p = reinterpret_cast<const uint8_t *>(bytes[frame].data() + at);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    void clear()
    {
        frames.clear();
        sizes.clear();
        bytes.clear();
    }
    void EngineClosing(bool) override {}
    void LibraryEntrySaved(int32_t, int32_t, const std::string &) override {}

    std::vector<std::pair<float, float>> progress;
    std::vector<std::vector<SAFE_BOUND>> frames;
    std::vector<int32_t> sizes;
    std::vector<std::string> bytes;
    int32_t stopAnswer = 0;
    bool imageAnswer = true;
};

// ffprobe's count of a movie's video frames, -1 without an answer.
int movieFrames(const std::string &path)
{
    std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                          "-of csv=p=0 '" + path + "' 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read && std::isdigit(static_cast<unsigned char>(line[0])) ? std::atoi(line) : -1;
}

// The frames of a GIF as ffmpeg decodes them, each width x height red,
// green, blue bytes, top row first; none without ffmpeg's answer.
std::vector<std::string> gifFrames(const std::string &path, int32_t width, int32_t height)
{
    std::string command =
        "ffmpeg -v error -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    std::vector<std::string> frames;
    if (pipe == nullptr)
        return frames;
    std::string frame(std::size_t(width) * std::size_t(height) * 3, '\0');
    while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size())
        frames.push_back(frame);
    ::pclose(pipe);
    return frames;
}

// The box of a width x height frame's black pixels, as the test tells
// them; an inverted box when there are none.
BBOX blackBox(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)> &isBlack)
{
    BBOX box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (isBlack(x, y)) {
                box.top = std::min(box.top, y);
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Boxes as their corners, one after another, for comparing in a test.
std::string boxesText(const std::vector<BBOX> &boxes)
{
    std::string text;
    for (const BBOX &box : boxes)
        text += "(" + std::to_string(box.left) + "," + std::to_string(box.top) + ")-(" + std::to_string(box.right) +
                "," + std::to_string(box.bottom) + ") ";
    return text;
}

class AnimationOutput : public AutomationFixture {
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        // A folder of this run's own: another run of the program may be
        // using the temporary folder at the same time.
        std::string pattern = tempFolder() + "lw-animation-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
        automationEngine().eventSink = &sink;
    }
    void TearDown() override
    {
        AfxGetAviWriter().Close();
        AutomationFixture::TearDown();
        std::filesystem::remove_all(folder);
    }
    // The current picture: three keyframes of 40 x 30 with 1 and 0 frames
    // between them, so 2 + 1 + 1 = 4 frames; with an effect, every lens
    // carries it.  Each picture opened needs a file of its own.
    std::string openAnimation(int32_t width = 40, int32_t height = 30, BRED_OP *effect = nullptr,
                              const std::string &name = "walk")
    {
        const std::string file = folder + name + std::to_string(width) + ".tsy";
        entry_files::makeAnimation(file, {"a", "b", "c"}, width, height, effect);
        AUTO_ARGS open = argsOf("OpenPicture");
        open[0].s = file;
        const std::string path = call("OpenPicture", open).s;
        EXPECT_FALSE(path.empty());
        EXPECT_TRUE(setInbetweens(path, {1, 0, 0}));
        return path;
    }
    // The current picture: 40 x 30 with a negating lens over (2, 2)-(9, 9)
    // in its first keyframe, moved by (20, 8) in its second, and three
    // frames between them; empty when it could not be opened.
    std::string openMovingLens()
    {
        const std::string file = folder + "moving.tsy";
        NEGATIVE_OP negative;
        negative.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        entry_files::makeMovingLens(file, 40, 30, BBOX(2, 2, 9, 9), LONG_POINT(20, 8), &negative);
        AUTO_ARGS open = argsOf("OpenPicture");
        open[0].s = file;
        const std::string path = call("OpenPicture", open).s;
        return !path.empty() && setInbetweens(path, {3, 0}) ? path : std::string();
    }
    // The frames between each keyframe and the next.
    bool setInbetweens(const std::string &path, const std::vector<int32_t> &counts)
    {
        AUTO_ARGS set = argsOf("SetInterFrameNums");
        set[0].s = path;
        set[1].v.vt = VT_ARRAY;
        set[1].v.array.bounds = {{int32_t(counts.size()), 0}};
        set[1].v.array.bytes.assign(reinterpret_cast<const char *>(counts.data()), counts.size() * sizeof(int32_t));
        return call("SetInterFrameNums", set).i == 1;
    }
    AUTO_VALUE render(const std::string &path)
    {
        AUTO_ARGS args = argsOf("RenderAnim");
        args[0].s = path;
        return call("RenderAnim", args);
    }
    AUTO_ARGS exportArgs(const std::string &movie)
    {
        AUTO_ARGS args = argsOf("ExportAviFile");
        args[1].s = movie;
        // The default block every time: the writer keeps the last block it
        // was given for the whole process.
        args[2].v = get("AviOption").v;
        COMPVARS::Defaults().ToBytes(reinterpret_cast<uint8_t *>(args[2].v.array.bytes.data()));
        args[3].d = 15.0;
        args[4].d = 0.0;
        return args;
    }
    bool senderRemoved() { return CShellKeyframes::current()->FrameSender() == nullptr; }

    RECORDING_SINK sink;
    std::string folder;
};

TEST_F(AnimationOutput, RenderAnimStreamsEveryFrameOfTheCurrentPictureOnly)
{
    const std::string path = openAnimation();
    std::string shouted = path;
    for (char &c : shouted)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string &other : {shouted, std::string(), path + " "}) {
        EXPECT_EQ(render(other).i, 0) << other;
        EXPECT_TRUE(sink.frames.empty()) << other;
    }
    ASSERT_EQ(render(path).i, 1);
    ASSERT_EQ(sink.frames.size(), 4u);
    for (std::size_t i = 0; i < sink.frames.size(); ++i) {
        EXPECT_EQ(sink.sizes[i], 4);
        ASSERT_EQ(sink.frames[i].size(), 2u);
        EXPECT_EQ(sink.frames[i][0].count, 30) << "rows";
        EXPECT_EQ(sink.frames[i][1].count, 40 * 4) << "four bytes a pixel";
    }
    EXPECT_TRUE(senderRemoved());

    automationEngine().eventSink = nullptr;
    EXPECT_EQ(render(path).i, 1) << "with nobody listening the frames are made all the same";
    EXPECT_EQ(sink.frames.size(), 4u);
    EXPECT_TRUE(senderRemoved());
}

TEST_F(AnimationOutput, TheMovieTakesEveryFrameEvenWhenTheSinkFailsThem)
{
    sink.imageAnswer = false;
    // A width that is no multiple of four: the movie is cut, the frames
    // handed to it keep the picture's rows.
    for (int32_t width : {40, 42}) {
        openAnimation(width, 30);
        sink.frames.clear();
        const std::string movie = folder + "walk" + std::to_string(width) + ".avi";
        AUTO_ARGS args = exportArgs(movie);
        ASSERT_EQ(call("ExportAviFile", args).i, 1) << width;
        EXPECT_EQ(automationEngine().outputMode, 2);
        EXPECT_EQ(sink.frames.size(), 4u) << "a failing sink stops nothing";
        EXPECT_TRUE(senderRemoved());
        ASSERT_TRUE(std::filesystem::exists(movie));
        EXPECT_EQ(movieFrames(movie), 4) << width;
    }
}

TEST_F(AnimationOutput, RefusedOptionsAndHoldTimesWriteNothing)
{
    openAnimation();
    struct CASE {
        const char *what;
        uint16_t vt;
        std::size_t bytes;
    } cases[] = {
        {"an array of bytes typed 0x2011", VT_ARRAY | VT_UI1, 64},
        {"no array", VT_I4, 0},
        {"a record too short", VT_ARRAY, 16},
    };
    for (const CASE &c : cases) {
        const std::string movie = folder + "refused.avi";
        AUTO_ARGS args = exportArgs(movie);
        args[2].v.vt = c.vt;
        args[2].v.array.bytes.resize(c.bytes);
        args[2].v.array.bounds = {{int32_t(c.bytes), 0}};
        EXPECT_EQ(call("ExportAviFile", args).i, 0) << c.what;
        EXPECT_FALSE(std::filesystem::exists(movie)) << c.what;
        EXPECT_TRUE(sink.frames.empty()) << c.what;
    }
    for (double hold : {std::nan(""), -1.0, double(INFINITY)}) {
        const std::string movie = folder + "held.avi";
        AUTO_ARGS args = exportArgs(movie);
        args[4].d = hold;
        EXPECT_EQ(call("ExportAviFile", args).i, 0) << hold;
        EXPECT_FALSE(std::filesystem::exists(movie)) << hold;
    }
}

TEST_F(AnimationOutput, AMovieWhoseWriterFailedIsRemovedWhileTheRunGoesOn)
{
    openAnimation();
    // A compressor the program lacks, and its chooser cancelled: the
    // first frame cannot be written.
    const std::string movie = folder + "short.avi";
    AUTO_ARGS args = exportArgs(movie);
    const uint32_t unknown = 0x5A5A5A5A;
    std::memcpy(args[2].v.array.bytes.data() + 16, &unknown, 4);
    AfxScriptAnswer("dialog", "cancel");
    EXPECT_EQ(call("ExportAviFile", args).i, 0) << "a movie that lost its frames is no success";
    EXPECT_FALSE(std::filesystem::exists(movie));
    EXPECT_EQ(sink.frames.size(), 3u) << "the frame the movie lost is dropped, the run goes on with the rest";
    EXPECT_EQ(messages.shown.size(), 1u) << "the missing compressor is told once";
    EXPECT_FALSE(AfxGetAviWriter().IsOpen());
}

TEST_F(AnimationOutput, ProgressReachesTheSinkUntilItAsksToStop)
{
    AUTO_ARGS none = argsOf("BeginProgressDisplay");
    automationEngine().eventSink = nullptr;
    EXPECT_EQ(call("BeginProgressDisplay", none).i, 1) << "no sink: the engine's own display stays";
    automationEngine().eventSink = &sink;
    ASSERT_EQ(call("BeginProgressDisplay", none).i, 1);
    ASSERT_EQ(sink.progress.size(), 1u);
    EXPECT_EQ(sink.progress[0], std::make_pair(0.0f, 100.0f));

    PROGRESS_HOST *host = currentProgressHost();
    ASSERT_NE(host, nullptr);
    host->begin("Render", "");
    EXPECT_TRUE(host->report(10, 100));
    EXPECT_TRUE(host->report(20, 100));
    EXPECT_EQ(sink.progress.back(), std::make_pair(20.0f, 100.0f));
    sink.stopAnswer = 1;
    EXPECT_FALSE(host->report(30, 100)) << "the sink's 1 stops the running operation";
    const std::size_t heard = sink.progress.size();
    sink.stopAnswer = 0;
    EXPECT_TRUE(host->report(40, 100));
    EXPECT_EQ(sink.progress.size(), heard) << "a sink that asked to stop hears no more";
    host->end();

    ASSERT_EQ(call("BeginProgressDisplay", none).i, 1);
    AUTO_ARGS end = argsOf("EndProgressDisplay");
    ASSERT_EQ(call("EndProgressDisplay", end).i, 1);
    const std::size_t before = sink.progress.size();
    host->begin("Render", "");
    host->report(10, 100);
    host->report(50, 100);
    host->end();
    EXPECT_EQ(sink.progress.size(), before) << "the engine's own display again";
}

// A sink that answers stop ends the run in progress as the engine's own
// Stop does, wherever in the frames' making the answer falls: no further
// frame, a failed run, and no movie left behind.  The next run is not
// stopped by it.
TEST_F(AnimationOutput, ASinkThatAsksToStopEndsTheRunningRender)
{
    struct CASE {
        const char *member;
        bool movie;
    } cases[] = {{"ExportAviFile", true}, {"RenderAnim", false}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.member);
        const std::string path = openAnimation(40, 30, nullptr, c.member);
        ASSERT_TRUE(setInbetweens(path, {40, 40, 0}));
        const std::string movie = folder + c.member + ".avi";
        AUTO_ARGS args = exportArgs(movie);
        if (!c.movie) {
            args = argsOf("RenderAnim");
            args[0].s = path;
        }
        AUTO_ARGS none = argsOf("BeginProgressDisplay");
        ASSERT_EQ(call("BeginProgressDisplay", none).i, 1);
        sink.clear();
        sink.progress.clear();
        sink.stopAnswer = 1;
        EXPECT_EQ(call(c.member, args).i, 0) << "a stopped run is no success";
        ASSERT_GE(sink.progress.size(), 2u);
        EXPECT_LT(sink.frames.size(), 83u) << "the run ended before its last frame";
        EXPECT_FALSE(std::filesystem::exists(movie));
        EXPECT_TRUE(senderRemoved());

        // The sink was dropped with its answer: the engine's own display
        // is back and the next run goes to its end.
        sink.stopAnswer = 0;
        sink.clear();
        const std::size_t heard = sink.progress.size();
        EXPECT_EQ(call(c.member, args).i, 1);
        EXPECT_EQ(sink.progress.size(), heard);
        EXPECT_FALSE(sink.frames.empty());
        EXPECT_EQ(std::filesystem::exists(movie), c.movie);
    }
}

TEST_F(AnimationOutput, AnAnimatedSaveRendersItsFramesAndLetsThemGo)
{
    const std::string path = openAnimation();
    AUTO_ARGS args = argsOf("SaveDocumentAsAnimated");
    args[0].s = path;
    args[1].s = folder + "walk.gif";
    args[2].i = 80;
    args[3].d = 12.7;
    args[4].d = 1.0;
    ASSERT_EQ(call("SaveDocumentAsAnimated", args).i, 1);
    EXPECT_EQ(automationEngine().outputMode, 3);
    EXPECT_EQ(sink.frames.size(), 4u) << "the client hears every frame";
    EXPECT_EQ(movieFrames(folder + "walk.gif"), 4) << "the GIF holds the keyframes and the frames between";
    EXPECT_TRUE(senderRemoved());
    args[0].s = folder + "not-open.tsy";
    EXPECT_EQ(call("SaveDocumentAsAnimated", args).i, 0);
}

// The frames are made by replaying the lenses into the picture's store
// after the sender has read the frame before: reading a frame must leave
// the store as writable as it found it.
TEST_F(AnimationOutput, EveryMemberSendsEveryFrameOfLensesThatCarryAnEffect)
{
    constexpr uint32_t WHITE = 0xFFFFFFFF, NEGATED = 0x000000FF;
    struct CASE {
        const char *member;
        std::function<AUTO_ARGS(const std::string &)> args;
    } cases[] = {
        {"RenderAnim",
         [](const std::string &path) {
             AUTO_ARGS args = argsOf("RenderAnim");
             args[0].s = path;
             return args;
         }},
        {"ExportAviFile", [this](const std::string &) { return exportArgs(folder + "negative.avi"); }},
        // No preview size: the frames keep the picture's.
        {"PreviewAnim", [](const std::string &) { return argsOf("PreviewAnim"); }},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.member);
        NEGATIVE_OP negative;
        negative.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        const std::string path = openAnimation(40, 30, &negative, c.member);
        sink.clear();
        AUTO_ARGS args = c.args(path);
        EXPECT_EQ(call(c.member, args).i, 1);
        ASSERT_EQ(sink.frames.size(), 4u);
        for (std::size_t i = 0; i < sink.frames.size(); ++i) {
            ASSERT_EQ(sink.frames[i].size(), 2u);
            ASSERT_EQ(sink.frames[i][1].count, 40 * 4);
            EXPECT_EQ(sink.pixel(i, 2, 2), NEGATED) << "the first keyframe's lens, frame " << i;
            EXPECT_EQ(sink.pixel(i, 30, 3), WHITE) << "beside every lens, frame " << i;
        }
        EXPECT_EQ(sink.pixel(0, 14, 14), WHITE) << "the third keyframe's lens is not there at the first";
        EXPECT_EQ(sink.pixel(3, 14, 14), NEGATED) << "and is there at the last";
        EXPECT_TRUE(senderRemoved());
    }
}

// The frames between two keyframes show a lens part-way along its move:
// frame i of n between is the move's i / (n + 1).
TEST_F(AnimationOutput, FramesBetweenKeyframesMoveTheLensPartWay)
{
    const std::string path = openMovingLens();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(render(path).i, 1);
    ASSERT_EQ(sink.frames.size(), 5u);
    // The box of the negated pixels of a frame.
    auto negatedBox = [this](std::size_t frame) {
        BBOX box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (sink.pixel(frame, x, y) == 0x000000FF) {
                    box.top = std::min(box.top, y);
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    };
    const BBOX first = negatedBox(0);
    ASSERT_LE(first.left, first.right) << "the lens shows in the first keyframe";
    for (int32_t i = 1; i < 5; ++i) {
        const int32_t dx = 20 * i / 4, dy = 8 * i / 4;
        EXPECT_EQ(negatedBox(std::size_t(i)),
                  BBOX(first.top + dy, first.left + dx, first.right + dx, first.bottom + dy))
            << "frame " << i;
    }
}

// Every run over the same keyframes shows the same move, whatever ran
// before: making the frames leaves the keyframes as they were.  An
// animated save makes them for the client and again for its file, and
// both start at the first keyframe, as does every render after it.
TEST_F(AnimationOutput, EveryRunShowsTheSameMoveFromTheFirstKeyframe)
{
    const std::string path = openMovingLens();
    ASSERT_FALSE(path.empty());
    // Frame i of the five is the move's i / 4.
    std::vector<BBOX> move;
    for (int32_t i = 0; i < 5; ++i)
        move.push_back(BBOX(2 + 2 * i, 2 + 5 * i, 8 + 5 * i, 8 + 2 * i));
    const char *const runs[] = {"SaveDocumentAsAnimated", "RenderAnim", "RenderAnim", "SaveDocumentAsAnimated",
                                "RenderAnim"};
    for (std::size_t run = 0; run < std::size(runs); ++run) {
        const std::string member = runs[run];
        SCOPED_TRACE(member + ", run " + std::to_string(run));
        sink.clear();
        const std::string gif = folder + "moving" + std::to_string(run) + ".gif";
        if (member == "RenderAnim") {
            ASSERT_EQ(render(path).i, 1);
        } else {
            AUTO_ARGS args = argsOf("SaveDocumentAsAnimated");
            args[0].s = path;
            args[1].s = gif;
            args[3].d = 10.0;
            args[4].d = 1.0;
            ASSERT_EQ(call("SaveDocumentAsAnimated", args).i, 1);
        }
        std::vector<BBOX> heard;
        for (std::size_t i = 0; i < sink.frames.size(); ++i)
            heard.push_back(
                blackBox(40, 30, [&](int32_t x, int32_t y) { return sink.pixel(i, x, y) == 0x000000FF; }));
        EXPECT_EQ(boxesText(heard), boxesText(move)) << "the frames the client hears";
        if (member == "RenderAnim")
            continue;
        std::vector<BBOX> written;
        for (const std::string &frame : gifFrames(gif, 40, 30))
            written.push_back(blackBox(40, 30, [&](int32_t x, int32_t y) {
                const char *rgb = frame.data() + (std::size_t(y) * 40 + std::size_t(x)) * 3;
                return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
            }));
        EXPECT_EQ(boxesText(written), boxesText(move)) << "the frames of the GIF";
    }
}

// A host may ask for the open picture's own file as a source image: the
// look at it leaves the picture's write hold alone, so the animation still
// renders every frame afterwards.
TEST_F(AnimationOutput, ThePicturesOwnFileShownAsASourceStillRenders)
{
    NEGATIVE_OP negative;
    negative.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    const std::string path = openAnimation(40, 30, &negative, "source");
    std::string console;
    setConsoleCapture(&console);
    for (int round = 0; round < 2; ++round) {
        AUTO_ARGS image = argsOf("GetSourceImage");
        image[0].i = 0;
        image[1].s = folder + "source40.tsy";
        image[2].i = 20;
        image[3].i = 15;
        EXPECT_EQ(call("GetSourceImage", image).i, 1) << round;
        EXPECT_EQ(image[6].i, 40) << round;
        EXPECT_EQ(image[7].i, 30) << round;
        EXPECT_FALSE(image[4].v.array.bytes.empty()) << round;
    }
    sink.clear();
    EXPECT_EQ(render(path).i, 1);
    EXPECT_EQ(sink.frames.size(), 4u);
    AUTO_ARGS flatten = argsOf("FlattenAll");
    flatten[0].s = path;
    EXPECT_EQ(call("FlattenAll", flatten).i, 1);
    AUTO_ARGS save = argsOf("SaveDocumentAs");
    save[0].s = path;
    save[1].s = folder + "saved.png";
    EXPECT_EQ(call("SaveDocumentAs", save).i, 1);
    setConsoleCapture(nullptr);
    EXPECT_EQ(console, "");
}

// The preview shows its failure and clears it itself; the member still
// answers that it failed.
TEST_F(AnimationOutput, APreviewThatFailsAnswersFalse)
{
    PICTURE *other = CInterface::FindPicture(openAnimation(40, 30, nullptr, "other"));
    ASSERT_NE(other, nullptr);
    openAnimation();
    // Another picture's images are being generated one at a time: no
    // generation may start until that one is over.
    uint8_t step = 0;
    PIX_STORE *image = nullptr;
    other->generateIntermediaImages("a", "b", 1, nullptr, TRUE, FALSE, &image, &step);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(image, nullptr);
    AUTO_ARGS preview = argsOf("PreviewAnim");
    EXPECT_EQ(call("PreviewAnim", preview).i, 0);
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_EQ(messages.shown.size(), 1u) << "the failure is told";
    EXPECT_TRUE(senderRemoved());

    // Stepped to its end, the other generation lets the preview run.
    for (int i = 0; i < 8 && !(step != 0 && image == nullptr); ++i) {
        step = 0;
        other->generateIntermediaImages("a", "b", 1, nullptr, TRUE, FALSE, &image, &step);
    }
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(call("PreviewAnim", preview).i, 1);
    EXPECT_EQ(sink.frames.size(), 4u);
}

TEST_F(AnimationOutput, PreviewAndCancelLeaveNoSenderBehind)
{
    openAnimation();
    AUTO_ARGS preview = argsOf("PreviewAnim");
    preview[1].i = 20;
    preview[2].i = 15;
    EXPECT_EQ(call("PreviewAnim", preview).i, 1);
    EXPECT_TRUE(senderRemoved());
    AUTO_ARGS cancel = argsOf("CancelAVIFile");
    EXPECT_EQ(call("CancelAVIFile", cancel).i, 1);
}

} // namespace
