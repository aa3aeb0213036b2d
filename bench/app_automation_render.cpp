// RenderAnim of 100 frames of 1920 x 1080 streamed to a sink process,
// against the floor: the same RenderAnim with no sink advised, where the
// engine generates the same frames and hands none of them on.
//
// The picture (two keyframes and 98 frames between them) is made here and
// opened by lensworks-engine on a private dbus-daemon; a forked sink
// process owns the automation object and advises or unadvises its sink
// between rounds, outside the timed part.  Rounds alternate between the
// two and the figure is the median of the per-round ratios, printed with
// the load.
#include "app/afx/afx_bus.h"
#include "bench_engine_bus.h"
#include "bench_measure.h"
#include "bench_user_folders.h"
#include "editor/session.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Measures what handing rendered frames to another process adds to rendering them. main writes the
// animation file, starts the bus and the engine, and forks a child that runs runSink. Parent and
// child speak in lines over two pipes, one answer per command, while each has its own bus
// connection to the engine. The child creates the automation object and passes its path to the
// parent, which opens the picture and calls RenderAnim on that same object. Any failed step sets
// status to 2, which stops further rounds but not the clean-up.
extern char **environ;

namespace {

constexpr int kRounds = 7;
constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kBetween = 98;  // 98 + 1 + the last keyframe = 100 frames
constexpr const char *kEngine = "org.lensworks.Engine";
constexpr const char *kInterface = "org.lensworks.Engine.Interface";

// Writes a picture with two keyframes, each adding one 600 x 400 rectangle: the first from (100,
// 100) to (700, 500), the second from (600, 600) to (1200, 1000), both inside the frame.
void makeAnimation(const std::string &path)
{
    TY_PATH file(path.c_str());
    PICTURE picture(&file);
    RGB_COLOR sky(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    sky.setRGB(0.2f, 0.6f, 0.9f);
    picture.create(kWidth, kHeight, OTYPE_RGBA, 72.0f, &sky);
    int32_t at = 100;
    for (const char *name : {"start", "end"}) {
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(float(at), float(at)), FLOAT_POINT(float(at + 600), float(at + 400)));
        LENS *lens = nullptr;
        picture.PICTURE::addLens(new REGION(outline, REGION::newArgs()), &lens);
        at += 500;
        // The new rectangle is saved before the snapshot is taken, and the snapshot is saved in
        // turn.
        picture.save(FALSE);
        picture.snapshot(name);
        picture.save(FALSE);
    }
    picture.save(FALSE);
    failIfPending("make the animation");
    // The engine is another process and opens this file by its path, so everything must be on file
    // and the picture closed before that.
    picture.flush();
    picture.forceClose();
}

// Reads byte by byte so that nothing after the newline is taken from the pipe; the next call finds
// it there. A closed pipe gives an empty string, just as an empty line does.
std::string readLine(int fd)
{
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Lines must hold no newline of their own, as the reader would take them for two.
void writeLine(int fd, const std::string &line)
{
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) < 0)
        return;
}

// The sink process: owns the object, serves /sink and advises it on
// command.  Commands on `in`: advise, unadvise, frames (the count heard
// since the last ask); answers on `out`.
int runSink(int in, int out)
{
    // QCoreApplication keeps references to argc and argv, so both have to live as long as app.
    int argc = 1;
    char name[] = "sink";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::string why;
    std::unique_ptr<BUS_CONNECTION> bus = BUS_CONNECTION::session(&why);
    std::string object;
    // The engine was started only just before and may not be on the bus yet, so the call is
    // repeated, with up to 10 seconds of sleeps (400 times 25 ms). Without a connection the loop
    // is skipped and object stays empty.
    for (int tries = 0; bus != nullptr && tries < 400 && object.empty(); ++tries) {
        BUS_REPLY made = bus->call(kEngine, "/org/lensworks/Engine", "org.lensworks.Engine.Shell", "CreateObject",
                                   {BUS_VALUE::string("Tessaly.Interface")});
        if (made.ok && !made.values.empty())
            object = made.values[0].s;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // This line goes out before any command is read, and even when it is empty, because the parent
    // waits for it first.
    writeLine(out, object);
    if (object.empty())
        return 2;
    int64_t frames = 0, bytes = 0;
    std::vector<BUS_METHOD> methods;
    // The declared result is one int32, so the handler has to put a value in its reply; it is 0
    // every time.
    methods.push_back({"ProgressUpdate", {"d", "d"}, {"i"}, [](const BUS_CALL &) {
                           BUS_REPLY reply;
                           reply.values.push_back(BUS_VALUE::int32(0));
                           return reply;
                       }});
    methods.push_back({"ImageReady", {"i", "(qv)"}, {}, [&](const BUS_CALL &call) {
                           ++frames;
                           // The second argument is a (qv) structure: item 1 is the variant, its
                           // item 0 the value held, and that value's item 1 the byte string whose
                           // length is counted.
                           const BUS_VALUE &held = call.args[1].items.at(1).items.at(0);
                           bytes += int64_t(held.items.at(1).s.size());
                           return BUS_REPLY{};
                       }});
    methods.push_back({"EngineClosing", {"b"}, {}, [](const BUS_CALL &) { return BUS_REPLY{}; }});
    methods.push_back({"LibraryEntrySaved", {"i", "i", "s"}, {}, [](const BUS_CALL &) { return BUS_REPLY{}; }});
    bus->serveObject("/sink", "org.lensworks.Engine.ImageSink", std::move(methods));
    uint32_t cookie = 0;
    // Commands come through the event loop, since a blocking read here would keep the sink from
    // answering the engine's calls during a render.
    QSocketNotifier commands(in, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const std::string command = readLine(in);
        if (command == "advise") {
            BUS_REPLY advised = bus->call(kEngine, object, kInterface, "Advise", {BUS_VALUE::objectPath("/sink")});
            // Unadvise needs the cookie that Advise returned, so it is kept between commands.
            cookie = advised.ok && !advised.values.empty() ? uint32_t(advised.values[0].i) : 0;
            writeLine(out, advised.ok ? "ok" : "failed");
        } else if (command == "unadvise") {
            BUS_REPLY gone = bus->call(kEngine, object, kInterface, "Unadvise", {BUS_VALUE::uint32(cookie)});
            writeLine(out, gone.ok ? "ok" : "failed");
        } else if (command == "frames") {
            writeLine(out, std::to_string(frames) + " " + std::to_string(bytes));
            // Starting again from zero makes each answer cover one render only.
            frames = bytes = 0;
        } else {
            // Any other line ends the loop, and so does the empty one read once the parent has
            // closed its end.
            app.quit();
        }
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    BENCH_FOLDER folder("automation-render");
    const std::string root = folder.path;
    const std::string animation = root + "walk.tsy";
    {
        // The session lives only while the file is made and is gone before the engine starts and
        // the process forks.
        auto session = std::make_unique<SESSION>();
        failIfPending("start the session");
        makeAnimation(animation);
    }
    // The bus comes first because the engine and both connections need it.
    pid_t bus = benchStartPrivateBus(root);
    pid_t engine = benchSpawnQuietly({LW_ENGINE_PROGRAM, "--automation"});

    // The sink process, with a pipe each way.
    int toSink[2], fromSink[2];
    if (::pipe(toSink) != 0 || ::pipe(fromSink) != 0)
        return 2;
    // The fork comes before the parent makes its QCoreApplication and bus connection, so the child
    // inherits neither and makes its own.
    pid_t sinkPid = ::fork();
    if (sinkPid == 0) {
        ::close(toSink[1]);
        ::close(fromSink[0]);
        ::_exit(runSink(toSink[0], fromSink[1]));
    }
    ::close(toSink[0]);
    ::close(fromSink[1]);
    // Each command has exactly one answer; a command sent without reading its answer would shift
    // all later ones by a line.
    const auto ask = [&](const std::string &command) {
        writeLine(toSink[1], command);
        return readLine(fromSink[0]);
    };

    int status = 0;
    {
        QCoreApplication app(argc, argv);
        std::string why;
        std::unique_ptr<BUS_CONNECTION> connection = BUS_CONNECTION::session(&why);
        // Blocks until the child has its object. If the child dies first the read ends with an
        // empty line, because the parent has closed its own copy of the write end.
        const std::string object = readLine(fromSink[0]);
        std::string path;
        if (connection == nullptr || object.empty()) {
            std::fprintf(stderr, "no automation object (%s)\n", why.c_str());
            status = 2;
        } else {
            BUS_REPLY opened = connection->call(kEngine, object, kInterface, "OpenPicture",
                                                {BUS_VALUE::string(animation)}, 120000);
            path = opened.ok && !opened.values.empty() ? opened.values[0].s : std::string();
            // One number per keyframe: 98 frames follow the first and none the last. They are sent
            // as the 8 raw bytes of the two int32 values.
            const int32_t counts[2] = {kBetween, 0};
            BUS_VALUE array = BUS_VALUE::structure(
                {BUS_VALUE::array("(ii)", {BUS_VALUE::structure({BUS_VALUE::int32(8), BUS_VALUE::int32(0)})}),
                 BUS_VALUE::bytes(std::string(reinterpret_cast<const char *>(counts), sizeof counts))});
            BUS_VALUE numbers = BUS_VALUE::structure({BUS_VALUE::uint16(0x2000), BUS_VALUE::variant(array)});
            BUS_REPLY set = connection->call(kEngine, object, kInterface, "SetInterFrameNums",
                                             {BUS_VALUE::string(path), numbers});
            // An open that failed leaves path empty, so this one check covers both calls.
            if (path.empty() || !set.ok || set.values.empty() || !set.values[0].b) {
                std::fprintf(stderr, "the animation was not opened: %s %s\n", opened.errorMessage.c_str(),
                             set.errorMessage.c_str());
                status = 2;
            }
        }
        std::vector<double> streamed, floor, ratios;
        std::string heard;
        const auto render = [&] {
            BUS_REPLY reply =
                connection->call(kEngine, object, kInterface, "RenderAnim", {BUS_VALUE::string(path)}, 600000);
            // A reply that arrives but holds false is a failure too.
            if (!reply.ok || reply.values.empty() || !reply.values[0].b)
                status = 2;
        };
        for (int round = 0; round < kRounds && status == 0; ++round) {
            if (ask("advise") != "ok")
                status = 2;
            const double withSink = secondsOf(render);
            heard = ask("frames");
            // The space matters: "100 5000" passes and "1000 5000" does not. rfind with position 0
            // looks only at the start.
            if (heard.rfind("100 ", 0) != 0)
                status = 2;
            if (ask("unadvise") != "ok")
                status = 2;
            const double alone = secondsOf(render);
            // The count was reset by the ask after the first render, so "0 0" proves that the
            // floor render sent nothing to the sink.
            if (ask("frames") != "0 0")
                status = 2;
            streamed.push_back(withSink);
            floor.push_back(alone);
            // 3.0 s with the sink against 2.4 s without gives 1.25, a quarter more time for the
            // streaming.
            ratios.push_back(withSink / alone);
        }
        if (status == 0) {
            std::printf("RenderAnim, 100 frames of %d x %d streamed to a sink process (frames, bytes: %s): median %.0f ms\n",
                        kWidth, kHeight, heard.c_str(), median(streamed) * 1e3);
            std::printf("the same frames generated with no sink (the floor):                              median %.0f ms\n",
                        median(floor) * 1e3);
            std::printf("streamed / floor: median of %d per-round ratios %.2f\n", kRounds, median(ratios));
            std::printf("load: %s\n", load().c_str());
        } else {
            std::fprintf(stderr, "a round failed (%s)\n", heard.c_str());
        }
        // The connection is closed while app still exists.
        connection.reset();
    }
    // "quit" matches no command, so it takes the sink's last branch and ends its loop; waitpid can
    // then return.
    writeLine(toSink[1], "quit");
    ::close(toSink[1]);
    int sinkStatus = 0;
    ::waitpid(sinkPid, &sinkStatus, 0);
    ::close(fromSink[0]);
    // The engine is stopped before the bus it is connected to.
    benchStop(engine);
    benchStop(bus);
    std::error_code ignored;
    for (const char *sub : {"runtime", "config", "data", "cache"})
        std::filesystem::remove_all(root + sub, ignored);
    std::filesystem::remove(root + "bus.conf", ignored);
    return status;
}
