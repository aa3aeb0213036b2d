// FetchImageThumbnail of a 1920 x 1080 picture at four bytes a pixel, as
// the add-in calls it over the session bus, against the transport floor:
// the same number of bytes handed from another process through a Unix
// socket pair on request.
//
// Both sides cross a process boundary once per call: the bus call goes to
// lensworks-engine on a private dbus-daemon (started here, outside the
// timed part, with the picture imported before the first round); the
// floor asks a forked child for the bytes over the socket pair.  Rounds
// alternate between the two and the figure is the median of the
// per-round ratios, printed with the load.
#include "app/afx/afx_bus.h"
#include "bench_engine_bus.h"
#include "bench_measure.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kRounds = 15;
constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr std::size_t kBytes = std::size_t(kWidth) * kHeight * 4;

// The floor's child: a byte in, the picture's bytes out, until the socket
// closes.
void serveBytes(int socket)
{
    std::vector<char> bytes(kBytes, '\x5A');
    char request = 0;
    while (::read(socket, &request, 1) == 1) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::write(socket, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }
}

bool fetchOverSocket(int socket, std::vector<char> &into)
{
    char request = 1;
    if (::write(socket, &request, 1) != 1)
        return false;
    std::size_t got = 0;
    while (got < into.size()) {
        ssize_t n = ::read(socket, into.data() + got, into.size() - got);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// A 24-bit bottom-up packed DIB of a photograph-like picture.
std::string pictureDib()
{
    std::vector<uint8_t> argb = photographLike(kWidth);
    std::string dib;
    auto put32 = [&dib](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib += char((v >> (8 * i)) & 0xFF);
    };
    put32(40);
    put32(uint32_t(kWidth));
    put32(uint32_t(kHeight));
    dib += std::string("\1\0\x18\0", 4);
    for (int i = 0; i < 6; ++i)
        put32(0);
    const std::size_t rowBytes = (std::size_t(kWidth) * 3 + 3) / 4 * 4;
    for (int32_t y = kHeight - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t *p = argb.data() + (std::size_t(y) * kWidth + std::size_t(x)) * 4;
            row[std::size_t(x) * 3] = char(p[3]);
            row[std::size_t(x) * 3 + 1] = char(p[2]);
            row[std::size_t(x) * 3 + 2] = char(p[1]);
        }
        dib += row;
    }
    return dib;
}

} // namespace

int main(int argc, char **argv)
{
    // The floor's child is forked before anything else runs.
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return 2;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(sockets[0]);
        serveBytes(sockets[1]);
        ::_exit(0);
    }
    ::close(sockets[1]);

    // A private bus and the engine on it; its folders in a fresh folder.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lw-bench-bus-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "app_automation_transfer: no temporary folder could be made\n");
        return 1;
    }
    const std::string root = pattern + "/";
    pid_t bus = benchStartPrivateBus(root);
    pid_t engine = benchSpawnQuietly({LW_ENGINE_PROGRAM, "--automation"});

    QCoreApplication app(argc, argv);
    std::string why;
    std::unique_ptr<BUS_CONNECTION> connection = BUS_CONNECTION::session(&why);
    int status = 0;
    std::string object;
    const char *interfaceName = "org.lensworks.Engine.Interface";
    for (int tries = 0; connection != nullptr && tries < 400 && object.empty(); ++tries) {
        BUS_REPLY made = connection->call("org.lensworks.Engine", "/org/lensworks/Engine", "org.lensworks.Engine.Shell",
                                          "CreateObject", {BUS_VALUE::string("Tessaly.Interface")});
        if (made.ok && !made.values.empty())
            object = made.values[0].s;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (object.empty()) {
        std::fprintf(stderr, "no automation object (%s)\n", connection == nullptr ? why.c_str() : "no answer");
        status = 2;
    } else {
        BUS_VALUE entry;
        entry.type = "{say}";
        entry.items = {BUS_VALUE::string("8"), BUS_VALUE::bytes(pictureDib())};
        BUS_REPLY imported = connection->call("org.lensworks.Engine", object, interfaceName, "ImportImage",
                                              {BUS_VALUE::array("{say}", {entry}), BUS_VALUE::string("")}, 120000);
        if (!imported.ok || imported.values.empty() || !imported.values[0].b) {
            std::fprintf(stderr, "the picture was not imported: %s\n", imported.errorMessage.c_str());
            status = 2;
        }
    }
    if (status == 0) {
        const BUS_VALUE none = BUS_VALUE::structure({BUS_VALUE::uint16(0), BUS_VALUE::variant(BUS_VALUE::int32(0))});
        const std::vector<BUS_VALUE> arguments = {BUS_VALUE::int32(kWidth), BUS_VALUE::int32(kHeight),
                                                  BUS_VALUE::int32(4), none};
        std::vector<char> floor(kBytes);
        std::vector<double> ratios, busTimes, floorTimes;
        std::size_t received = 0;
        for (int round = 0; round < kRounds && status == 0; ++round) {
            double overBus = secondsOf([&] {
                BUS_REPLY reply = connection->call("org.lensworks.Engine", object, interfaceName, "FetchImageThumbnail",
                                                   arguments, 120000);
                if (!reply.ok || reply.values.size() != 3)
                    status = 2;
                else
                    received = reply.values[2].items.at(1).items.at(0).items.at(1).s.size();
            });
            double overSocket = secondsOf([&] {
                if (!fetchOverSocket(sockets[0], floor))
                    status = 2;
            });
            busTimes.push_back(overBus);
            floorTimes.push_back(overSocket);
            ratios.push_back(overBus / overSocket);
        }
        if (status == 0) {
            std::printf("FetchImageThumbnail 1920 x 1080, format 4 (%zu bytes) over the bus: median %.2f ms\n", received,
                        median(busTimes) * 1e3);
            std::printf("the same bytes through a Unix socket pair:                 median %.2f ms\n",
                        median(floorTimes) * 1e3);
            std::printf("bus / socket pair: median of %d per-round ratios %.1f\n", kRounds, median(ratios));
            std::printf("load: %s\n", load().c_str());
        } else {
            std::fprintf(stderr, "a round failed\n");
        }
    }
    connection.reset();
    benchStop(engine);
    benchStop(bus);
    ::close(sockets[0]);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
