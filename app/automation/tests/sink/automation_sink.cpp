// A small automation client for the tests: it owns automation objects
// over its own bus connection for as long as it runs, and, with --advise,
// serves an org.lensworks.Engine.ImageSink at /sink and advises it on the
// first object, writing each event it receives to the log.
//
//   automation_sink [--objects N] [--advise] [--answer N] [--image-fails] [--log FILE]
//
// --answer is what ProgressUpdate answers; with --image-fails ImageReady
// answers an error (each call is logged all the same, with its array's
// bounds).
//
// It prints each object's path on a line of its own, then "ready".  Lines
// on standard input: "release K" releases object K (from 1), "unadvise"
// unadvises, "quit" (or the end of input) ends the program, which leaves
// the bus.
#include "app/afx/afx_bus.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

// Connects to the session bus, creates the objects, optionally serves and advises the sink, prints
// "ready", and then lets the Qt event loop deliver bus calls and lines of standard input. The
// steps keep this order so that whoever reads "ready" finds the objects made and the sink advised.
// Exit codes tell the failures apart: 2 for no bus, 3 for an object not created, 4 for a refused
// Advise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int objects = 1;
    bool advise = false;
    int answer = 0;
    bool imageFails = false;
    std::string logPath = "/dev/null";
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // An option that takes a value counts only when a word follows it. Unknown words, and such
        // an option at the end, are passed over without a message.
        if (word == "--objects" && i + 1 < argc)
            objects = std::atoi(argv[++i]);
        else if (word == "--advise")
            advise = true;
        else if (word == "--answer" && i + 1 < argc)
            answer = std::atoi(argv[++i]);
        else if (word == "--image-fails")
            imageFails = true;
        else if (word == "--log" && i + 1 < argc)
            logPath = argv[++i];
    }
    std::string why;
    std::unique_ptr<BUS_CONNECTION> bus = BUS_CONNECTION::session(&why);
    if (bus == nullptr) {
        std::fprintf(stderr, "automation_sink: %s\n", why.c_str());
        return 2;
    }
    // Opens, appends and closes for each line, so another process can read an event as soon as it
    // is logged, and earlier contents of the file stay.
    auto log = [&logPath](const std::string &line) {
        std::ofstream out(logPath, std::ios::app);
        out << line << "\n";
    };
    std::vector<std::string> paths;
    for (int i = 0; i < objects; ++i) {
        BUS_REPLY made = bus->call("org.lensworks.Engine", "/org/lensworks/Engine", "org.lensworks.Engine.Shell",
                                   "CreateObject", {BUS_VALUE::string("Tessaly.Interface")});
        if (!made.ok || made.values.empty()) {
            std::fprintf(stderr, "automation_sink: CreateObject: %s\n", made.errorMessage.c_str());
            return 3;
        }
        // "release K" counts in this order, from 1.
        paths.push_back(made.values[0].s);
        std::printf("%s\n", made.values[0].s.c_str());
    }
    const char *sinkInterface = "org.lensworks.Engine.ImageSink";
    // Stays 0 without --advise; "unadvise" hands it back to the engine to name the connection to
    // end.
    uint32_t cookie = 0;
    if (advise) {
        std::vector<BUS_METHOD> methods;
        // The lists are the argument and result signatures. The handlers hold references to locals
        // of main, which is sound because main stays in app.exec() while they can be called.
        methods.push_back({"ProgressUpdate", {"d", "d"}, {"i"}, [&](const BUS_CALL &call) {
                               log("ProgressUpdate " + std::to_string(call.args[0].d) + " " +
                                   std::to_string(call.args[1].d));
                               BUS_REPLY reply;
                               reply.values.push_back(BUS_VALUE::int32(answer));
                               return reply;
                           }});
        methods.push_back({"ImageReady", {"i", "(qv)"}, {}, [&](const BUS_CALL &call) {
                               std::string line = "ImageReady " + std::to_string(call.args[0].i);
                               // (qv) holding (a(ii)ay): the bounds as rows x row bytes.
                               const BUS_VALUE &variant = call.args[1];
                               // The shape is checked level by level before it is indexed; an
                               // array of another shape is logged with its number alone.
                               if (variant.items.size() == 2 && variant.items[1].items.size() == 1) {
                                   const BUS_VALUE &array = variant.items[1].items[0];
                                   if (array.items.size() == 2) {
                                       std::string bounds;
                                       // The first bound is led by a space and the next by an x:
                                       // bounds of 30 and 160 with 4800 bytes log " 30x160 4800"
                                       // after the number.
                                       for (const BUS_VALUE &bound : array.items[0].items)
                                           if (bound.items.size() == 2)
                                               bounds += (bounds.empty() ? " " : "x") + std::to_string(bound.items[0].i);
                                       line += bounds + " " + std::to_string(array.items[1].s.size());
                                   }
                               }
                               // Logged before the answer is chosen, so refused frames are in the
                               // log too.
                               log(line);
                               if (imageFails)
                                   return BUS_REPLY::error("org.lensworks.Test.Error.Refused", "the sink refuses frames");
                               return BUS_REPLY{};
                           }});
        methods.push_back({"EngineClosing", {"b"}, {}, [&](const BUS_CALL &call) {
                               log(std::string("EngineClosing ") + (call.args[0].b ? "true" : "false"));
                               return BUS_REPLY{};
                           }});
        methods.push_back({"LibraryEntrySaved", {"i", "i", "s"}, {}, [&](const BUS_CALL &call) {
                               log("LibraryEntrySaved " + std::to_string(call.args[0].i) + " " +
                                   std::to_string(call.args[1].i) + " " + call.args[2].s);
                               return BUS_REPLY{};
                           }});
        // Served before Advise, so that the object is there when the first event arrives. Advise
        // goes to the first object, so --advise needs at least one.
        bus->serveObject("/sink", sinkInterface, std::move(methods));
        BUS_REPLY advised = bus->call("org.lensworks.Engine", paths.front(), "org.lensworks.Engine.Interface",
                                      "Advise", {BUS_VALUE::objectPath("/sink")});
        if (!advised.ok) {
            std::fprintf(stderr, "automation_sink: Advise: %s\n", advised.errorMessage.c_str());
            return 4;
        }
        cookie = uint32_t(advised.values[0].i);
    }
    std::printf("ready\n");
    // Output to a pipe is buffered in blocks; without the flush the paths and "ready" would not
    // reach a waiting parent.
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    // Input read so far without its line end. One read may bring part of a line or several lines,
    // so the text is gathered here and cut at each newline.
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        ssize_t got = ::read(0, buffer, sizeof buffer);
        // 0 is the end of input and a negative value an error; both end the program, so it does
        // not outlive a parent that closes the pipe.
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "quit") {
                app.quit();
            } else if (line.rfind("release ", 0) == 0) {
                // Text that is no number gives 0, and a negative number becomes a huge one; the
                // range check below rejects both.
                std::size_t k = std::size_t(std::atoi(line.c_str() + 8));
                if (k >= 1 && k <= paths.size())
                    bus->call("org.lensworks.Engine", paths[k - 1], "org.lensworks.Engine.Interface", "Release", {});
                // Printed for a number out of range as well, so the reader gets a line for each
                // release command. The path stays in the list, and the numbers of the other
                // objects do not shift.
                std::printf("released\n");
                std::fflush(stdout);
            } else if (line == "unadvise") {
                bus->call("org.lensworks.Engine", paths.front(), "org.lensworks.Engine.Interface", "Unadvise",
                          {BUS_VALUE::uint32(cookie)});
                std::printf("unadvised\n");
                std::fflush(stdout);
            }
        }
    });
    return app.exec();
}
