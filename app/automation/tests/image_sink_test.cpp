// The image sink over a private bus: the automation server runs in this
// process, the sink program advises its sink object on it, and the events
// reach that object synchronously; a sink that does not answer in time
// counts as 0.
#include "app/automation/automation_bus.h"
#include "app/automation/tests/bus_world.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

// Runs the event loop until the condition holds or the time is up.
template <class CONDITION> bool pumpUntil(CONDITION condition, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(ImageSinkOnTheBus, EventsReachTheAdvisedSinkAndItsAnswerComesBack)
{
    BUS_WORLD world;
    ASSERT_TRUE(world.ready());
    // This process's session bus is the private one (no other test of the
    // program connects to a session bus itself).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", world.address.c_str(), 1);
    std::string why;
    std::unique_ptr<BUS_CONNECTION> bus = BUS_CONNECTION::session(&why);
    ASSERT_NE(bus, nullptr) << why;
    ASSERT_EQ(bus->requestName(ENGINE_BUS_NAME), BUS_CONNECTION::NAME_OWNED);
    automationEngine() = AUTOMATION_ENGINE_STATE{};
    bool lastGone = false;
    {
        AUTOMATION_SERVER server(bus.get(), [&lastGone] { lastGone = true; });
        ASSERT_TRUE(bus->serveObject(ENGINE_OBJECT_PATH, ENGINE_SHELL_INTERFACE, {server.CreateObjectMethod()}));
        const std::string log = world.root + "sink.log";
        auto sink = world.startSink("--advise --answer 1 --log " + busWorldQuoted(log));
        ASSERT_TRUE(pumpUntil([] { return automationEngine().eventSink != nullptr; }, 10000));
        IMAGE_SINK *events = automationEngine().eventSink;
        EXPECT_EQ(events->ProgressUpdate(0.0f, 100.0f), 1) << "the sink's answer: stop";
        AUTO_VARIANT frame;
        frame.vt = VT_ARRAY;
        frame.array.bounds = {{1, 0}, {4, 0}};
        frame.array.bytes = std::string("\1\2\3\4", 4);
        EXPECT_TRUE(events->ImageReady(4, frame));
        events->EngineClosing(true);
        events->LibraryEntrySaved(1, 1, "/library/entry.PAL");
        EXPECT_EQ(busWorldRead(log), "ProgressUpdate 0.000000 100.000000\nImageReady 4 1x4 4\nEngineClosing true\n"
                                     "LibraryEntrySaved 1 1 /library/entry.PAL\n");

        // A sink that does not answer within the time-out counts as 0.
        ::kill(sink->pid, SIGSTOP);
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(events->ProgressUpdate(50.0f, 100.0f), 0);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
        ::kill(sink->pid, SIGCONT);

        sink->send("unadvise");
        EXPECT_TRUE(pumpUntil([] { return automationEngine().eventSink == nullptr; }, 10000))
            << "an unadvised sink hears nothing more";
        sink->send("quit");
        EXPECT_TRUE(pumpUntil([&lastGone] { return lastGone; }, 10000)) << "the owner left: its object went";
        EXPECT_EQ(server.ObjectCount(), 0);
        sink->finish();
    }
    bus->releaseName(ENGINE_BUS_NAME);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
