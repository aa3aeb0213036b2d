// Where the library's progress display goes.  The application installs a
// host that shows a progress dialog and tells whether the user cancelled;
// while none is installed nothing is shown and nothing is ever cancelled.
// RECORDING_PROGRESS_HOST records the calls, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PROGRESS_HOST {
public:
    virtual ~PROGRESS_HOST() = default;
    // Starts the display with a title and a text.
    virtual void begin(const char *title, const char *text) = 0;
    // Shows `done` of `total`; a report of 0 of 0 only asks.  Answers false
    // when the user cancelled.
    virtual bool report(int32_t done, int32_t total) = 0;
    virtual void end() = 0;
    // A count of items, a line of text and the busy mark; each answers false
    // when the user cancelled.
    virtual bool showCount(int32_t done, int32_t total) = 0;
    virtual bool setText(const char *text) = 0;
    virtual bool updateBeachBall() = 0;
};

// Installs the host (null: none).  The caller keeps ownership.
void installProgressHost(PROGRESS_HOST *host);
PROGRESS_HOST *currentProgressHost();

// Records every call as a line ("begin title|text", "report 5/65535",
// "end", "count 1/3", "text t", "ball"); answers "cancelled" once
// `cancelAfter` reports have been made (never while it is negative).
class RECORDING_PROGRESS_HOST : public PROGRESS_HOST {
public:
    void begin(const char *title, const char *text) override;
    bool report(int32_t done, int32_t total) override;
    void end() override;
    bool showCount(int32_t done, int32_t total) override;
    bool setText(const char *text) override;
    bool updateBeachBall() override;

    std::vector<std::string> calls;
    int32_t reports = 0;
    int32_t cancelAfter = -1;

private:
    bool goOn() const { return cancelAfter < 0 || reports < cancelAfter; }
};
