/*
 * Keeps the one installed host pointer and implements the recording host, which appends a line for
 * each call and then lets goOn decide the answer.
 */
#include "platform/progress_host.h"

namespace {
PROGRESS_HOST *installedProgressHost = nullptr;
}

void installProgressHost(PROGRESS_HOST *host) { installedProgressHost = host; }

PROGRESS_HOST *currentProgressHost() { return installedProgressHost; }

void RECORDING_PROGRESS_HOST::begin(const char *title, const char *text)
{
    calls.push_back(std::string("begin ") + (title ? title : "") + "|" + (text ? text : ""));
}

bool RECORDING_PROGRESS_HOST::report(int32_t done, int32_t total)
{
    calls.push_back("report " + std::to_string(done) + "/" + std::to_string(total));
    // Counted before goOn looks: with cancelAfter at 2 the first report answers true and the
    // second false. The other calls do not count, but answer false too from then on.
    ++reports;
    return goOn();
}

void RECORDING_PROGRESS_HOST::end() { calls.push_back("end"); }

bool RECORDING_PROGRESS_HOST::showCount(int32_t done, int32_t total)
{
    calls.push_back("count " + std::to_string(done) + "/" + std::to_string(total));
    return goOn();
}

bool RECORDING_PROGRESS_HOST::setText(const char *text)
{
    calls.push_back(std::string("text ") + (text ? text : ""));
    return goOn();
}

bool RECORDING_PROGRESS_HOST::updateBeachBall()
{
    calls.push_back("ball");
    return goOn();
}
