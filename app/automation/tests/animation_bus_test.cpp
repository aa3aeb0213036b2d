// Animation output over a private bus, as the add-in drives it: the engine
// program opens a picture with keyframes, renders it to the client's sink
// (one whose ImageReady fails, too) and routes its progress there.
#include "app/automation/tests/automation_fixture.h"
#include "app/automation/tests/bus_world.h"
#include "app/automation/tests/entry_files.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

std::size_t linesWith(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The animation file is made in this process; the engine program reads it.
class AnimationOnTheBus : public AutomationFixture {
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        ASSERT_TRUE(world.ready()) << "dbus-daemon did not start";
        ASSERT_TRUE(world.startEngine()) << busWorldRead(world.root + "engine-errors");
        file = world.root + "walk.tsy";
        entry_files::makeAnimation(file, {"a", "b", "c"}, 40, 30);
    }
    // A sink client advising the object it owns; its first line is the path.
    std::string startSink(const std::string &options)
    {
        sink = world.startSink("--advise --log " + busWorldQuoted(log) + " " + options);
        std::string object = sink->readLine();
        EXPECT_EQ(sink->readLine(), "ready");
        return object;
    }
    // Opens the animation and sets 1, 0 and 0 frames between its keyframes.
    std::string openAnimation(const std::string &object)
    {
        BUS_WORLD::RUN opened = world.call(object, "OpenPicture", busWorldQuoted(file));
        EXPECT_EQ(opened.output.rfind("('/", 0), 0u) << opened.output;
        std::string path = opened.output.substr(2, opened.output.size() - 2 - 4);
        EXPECT_EQ(world.call(object, "SetInterFrameNums",
                             busWorldQuoted(path) +
                                 " '(@q 8192, <([(12, 0)], [byte 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])>)'")
                      .output,
                  "(true,)\n");
        return path;
    }

    BUS_WORLD world;
    std::unique_ptr<BUS_CHILD> sink;
    std::string file;
    std::string log = world.root + "animation-sink.log";
};

TEST_F(AnimationOnTheBus, RenderAnimStreamsFramesToTheSinkAndAFailingSinkStopsNothing)
{
    std::remove(log.c_str());
    const std::string object = startSink("--image-fails");
    const std::string path = openAnimation(object);
    EXPECT_EQ(world.call(object, "RenderAnim", busWorldQuoted(path + "x")).output, "(false,)\n");
    EXPECT_EQ(world.call(object, "RenderAnim", busWorldQuoted(path)).output, "(true,)\n");
    const std::string heard = busWorldRead(log);
    EXPECT_EQ(linesWith(heard, "ImageReady 4 30x160 4800\n"), 4u) << heard;
    EXPECT_EQ(linesWith(busWorldRead(world.root + "engine-errors"), "ImageSink callback failed!"), 4u);
    EXPECT_EQ(world.call(object, "SetInterFrameNums",
                         busWorldQuoted(path) + " '(@q 8195, <([(1, 0)], [byte 1, 0, 0, 0])>)'")
                  .status == 0,
              false)
        << "an array of longs is refused before the member sees it";
    sink->send("quit");
    sink->finish();
}

TEST_F(AnimationOnTheBus, AMovieIsExportedWithTheCompressorBlockTheClientRead)
{
    std::remove(log.c_str());
    const std::string object = startSink("");
    const std::string path = openAnimation(object);
    // The AviOption property's value handed back as the options.
    const std::string read = world.getProperty(object, "AviOption").output;
    ASSERT_EQ(read.rfind("(<", 0), 0u) << read;
    const std::string options = read.substr(2, read.size() - 2 - 4);
    const std::string movie = world.root + "walk.avi";
    EXPECT_EQ(world.call(object, "ExportAviFile", "'' " + busWorldQuoted(movie) + " " + busWorldQuoted(options) + " 15 0")
                  .output,
              "(true,)\n");
    EXPECT_EQ(linesWith(busWorldRead(log), "ImageReady 4 30x160 4800\n"), 4u);
    BUS_WORLD::RUN frames = world.run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=nb_read_frames -of csv=p=0 " + busWorldQuoted(movie));
    EXPECT_EQ(frames.output, "4\n");
    sink->send("quit");
    sink->finish();
}

// While an export runs, the engine lets the calls that arrive in between
// its frames: a cancel is answered at once and stops the run (no movie is
// left), introspection is answered, and any other call waits until the
// run is over and is answered then.
TEST_F(AnimationOnTheBus, ACancelBetweenFramesStopsTheExportAndOtherCallsWaitForItsEnd)
{
    std::remove(log.c_str());
    const std::string object = startSink("");
    const std::string path = openAnimation(object);
    // Frames enough for the run to outlast the calls made while it goes.
    ASSERT_EQ(world.call(object, "SetInterFrameNums",
                         busWorldQuoted(path) +
                             " '(@q 8192, <([(12, 0)], [byte 0x20, 0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])>)'")
                  .output,
              "(true,)\n");
    const std::string read = world.getProperty(object, "AviOption").output;
    ASSERT_EQ(read.rfind("(<", 0), 0u) << read;
    const std::string options = read.substr(2, read.size() - 2 - 4);
    const std::string movie = world.root + "long.avi";
    BUS_WORLD::RUN exported{}, waited{};
    std::thread exporting([&] {
        exported = world.call(object, "ExportAviFile",
                              "'' " + busWorldQuoted(movie) + " " + busWorldQuoted(options) + " 15 0");
    });
    auto framesHeard = [&] { return linesWith(busWorldRead(log), "ImageReady"); };
    for (int tries = 0; tries < 500 && framesHeard() < 10; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(framesHeard(), 10u) << "the export runs";
    const std::string direct = "dbus-send --session --print-reply --dest=org.lensworks.Engine " + object + " ";
    std::thread waiting([&] {
        waited = world.run(direct + "org.freedesktop.DBus.Properties.Get string:org.lensworks.Engine.Interface "
                                    "string:Visible");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(world.run(direct + "org.freedesktop.DBus.Introspectable.Introspect").output.find("CancelAVIFile"),
              std::string::npos);
    EXPECT_NE(world.run(direct + "org.lensworks.Engine.Interface.CancelAVIFile").output.find("boolean true"),
              std::string::npos);
    exporting.join();
    waiting.join();
    EXPECT_EQ(exported.output, "(false,)\n") << "a cancelled export is no movie";
    EXPECT_FALSE(std::filesystem::exists(movie));
    EXPECT_LT(framesHeard(), 20002u);
    EXPECT_NE(waited.output.find("boolean false"), std::string::npos) << waited.output;
    sink->send("quit");
    sink->finish();
}

TEST_F(AnimationOnTheBus, BeginProgressDisplayTellsTheSinkNoneOfAHundredAtOnce)
{
    std::remove(log.c_str());
    const std::string object = startSink("");
    EXPECT_EQ(world.call(object, "BeginProgressDisplay", "0 0 false").output, "(true,)\n");
    EXPECT_EQ(busWorldRead(log), "ProgressUpdate 0.000000 100.000000\n");
    EXPECT_EQ(world.call(object, "EndProgressDisplay").output, "(true,)\n");
    EXPECT_EQ(busWorldRead(log), "ProgressUpdate 0.000000 100.000000\n");
    sink->send("quit");
    sink->finish();
}

} // namespace
