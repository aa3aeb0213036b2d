// Two costs of the application's loop, each against the same work without
// it, in rounds taken in turn, reporting the median of the per-round
// ratios:
//  - render slices of a 4000 x 3000 picture (one 256 x 256 tile brightened
//    a slice) through the application's idle work on the event loop, against
//    the same slices in a plain loop;
//  - 10^6 progress reports with a display open (the reporter, its thread's
//    queue served between reports, the dialog's show rule), against a
//    reporter that does nothing.
// Start-up (the application object, the session, the main frame, the
// progress thread) is outside the timed part.
#include "app/docview/progress_dialog.h"
#include "app/docview/progress_reporter.h"
#include "app/shell/tessaly_app.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000, kTile = 256;
constexpr int kRounds = 7;
constexpr int kReports = 1000000;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The current picture: its pending pieces are its tiles, one brightened
// per slice.
class TILE_SLICES : public IDLE_RENDERING {
public:
    TILE_SLICES() : pixels(std::size_t(kWidth) * kHeight, 0x80604020u) {}
    void restart()
    {
        next = 0;
        pendingFlag = true;
    }
    bool hasCurrentPicture() override { return true; }
    bool currentHasPendingPieces() override { return pendingFlag; }
    int renderCurrentSlice() override
    {
        const int across = (kWidth + kTile - 1) / kTile, down = (kHeight + kTile - 1) / kTile;
        if (!pendingFlag)
            return 0;
        if (next == across * down) {
            pendingFlag = false;
            if (loop != nullptr)
                loop->quit();
            return 0;
        }
        int left = next % across * kTile, top = next / across * kTile;
        for (int y = top; y < std::min(top + kTile, kHeight); ++y) {
            uint32_t *row = pixels.data() + std::size_t(y) * kWidth;
            for (int x = left; x < std::min(left + kTile, kWidth); ++x) {
                uint32_t p = row[x];
                uint32_t r = std::min<uint32_t>(((p >> 16) & 0xFF) + 3, 255), g = std::min<uint32_t>(((p >> 8) & 0xFF) + 3, 255),
                         b = std::min<uint32_t>((p & 0xFF) + 3, 255);
                row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
            }
        }
        ++next;
        return 1;
    }
    bool hasCurrentEditor() override { return false; }
    int32_t pendingPictureCount() override { return -1; }
    int renderPendingSlice(int32_t) override { return 0; }

    std::vector<uint32_t> pixels;
    int next = 0;
    bool pendingFlag = true;
    QEventLoop *loop = nullptr;
};

class NULL_REPORTER {
public:
    void SetCount(int32_t done, int32_t total) { sink = done + total; }
    volatile int32_t sink = 0;
};

void benchIdle()
{
    auto app = std::make_unique<CTessalyApp>();
    if (!app->InitEngine()) {
        std::printf("idle: the engine did not start\n");
        return;
    }
    TILE_SLICES slices;
    app->m_pIdleRendering = &slices;
    std::vector<double> ratios, loopTimes, plainTimes;
    for (int round = 0; round < kRounds; ++round) {
        slices.restart();
        QEventLoop loop;
        slices.loop = &loop;
        app->ResetIdle();
        auto start = std::chrono::steady_clock::now();
        loop.exec();
        double onLoop = secondsSince(start);
        slices.loop = nullptr;

        slices.restart();
        start = std::chrono::steady_clock::now();
        while (slices.renderCurrentSlice() != 0) {
        }
        double plain = secondsSince(start);
        loopTimes.push_back(onLoop);
        plainTimes.push_back(plain);
        ratios.push_back(onLoop / plain);
    }
    app->m_pIdleRendering = nullptr;
    std::printf("idle slices (192 tiles of a 4000 x 3000 picture): event loop %.2f ms, plain loop %.2f ms, "
                "median ratio %.3f\n",
                median(loopTimes) * 1e3, median(plainTimes) * 1e3, median(ratios));
}

void benchProgress()
{
    CProgressReporter reporter;
    reporter.Begin(TRUE, "Benchmark");
    reporter.Pump();
    NULL_REPORTER none;
    std::vector<double> ratios, openTimes, nullTimes;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kReports; ++i)
            reporter.SetCount(i, kReports);
        double open = secondsSince(start);
        start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kReports; ++i)
            none.SetCount(i, kReports);
        double null = secondsSince(start);
        openTimes.push_back(open);
        nullTimes.push_back(null);
        ratios.push_back(open / std::max(null, 1e-9));
    }
    reporter.End();
    std::printf("10^6 progress reports: display open %.1f ms (%.0f ns a report), null reporter %.2f ms, "
                "median ratio %.0f\n",
                median(openTimes) * 1e3, median(openTimes) * 1e9 / kReports, median(nullTimes) * 1e3, median(ratios));
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lw-bench-app-XXXXXX";
    // The benchmark's own folder, removed at the end: without it, nothing runs.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("app_idle_progress: no temporary folder");
        return 1;
    }
    const std::string root = pattern + "/";
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(name, (root + name).c_str(), 1);
    {
        QApplication qt(argc, argv);
        benchIdle();
        benchProgress();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
