// One drag step in the Colors panel's HSB field: the mouse moves over the
// field of a shown panel (values from the point, the colour applied, the
// field's 256 x 256 plane rebuilt through the HSB conversion and
// repainted with its marker, sliders and well), against
//  - the 16 ms of a frame at 60 frames a second, and
//  - a lookup-table build of the same size: 256 x 256 pixels written
//    from a ramp without any conversion, the floor of any redraw that
//    fills the field, and
//  - the plane build alone (the conversion), to see what the step adds.
// Rounds are taken in turn and the median of the per-round ratios is
// reported; start-up (the application, the panel shown) is outside the
// timed part.
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/colors/color_plane.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 9;
constexpr int kSteps = 60;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void moveOver(QWidget *field, int x, int y, QEvent::Type type)
{
    const QPointF at(x, y);
    QMouseEvent event(type, at, field->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &event);
}

volatile uint32_t sink = 0;

void bench()
{
    CColorPaletteDialog panel;
    if (!panel.CreatePanel(nullptr)) {
        std::printf("color field: the panel did not open\n");
        return;
    }
    panel.ShowWindow(SW_SHOW);
    QApplication::processEvents();
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(CColorPaletteDialog::ID_MODEL_HSB, 0), 0);
    QWidget *field = panel.m_field.Peer()->widget;
    moveOver(field, 10, 10, QEvent::MouseButtonPress);

    color_plane::PLANE_COLOR start;
    start.hue = 200;
    start.saturation = 0.5f;
    start.brightness = 0.8f;
    std::vector<uint32_t> plane(256 * 256), table(256 * 256);

    std::vector<double> stepMs, planeMs, tableMs, stepPerTable, stepPerPlane;
    int x = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) {
            x = (x + 37) % 256;
            moveOver(field, x, 255 - x, QEvent::MouseMove);
        }
        const double step = secondsSince(t0) / kSteps * 1e3;

        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) {
            start.hue = (start.hue + 7) % 360;
            color_plane::buildPlane(color_plane::HSB, 1, start, plane.data());
            sink = sink + plane[size_t(i)];
        }
        const double build = secondsSince(t0) / kSteps * 1e3;

        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) {
            for (int y = 0; y < 256; ++y)
                for (int xx = 0; xx < 256; ++xx)
                    table[size_t(y * 256 + xx)] = 0xFF000000u | uint32_t((xx + i) & 0xFF) << 16 | uint32_t(y) << 8;
            sink = sink + table[size_t(i)];
        }
        const double fill = secondsSince(t0) / kSteps * 1e3;

        stepMs.push_back(step);
        planeMs.push_back(build);
        tableMs.push_back(fill);
        stepPerTable.push_back(step / fill);
        stepPerPlane.push_back(step / build);
    }
    moveOver(field, x, 0, QEvent::MouseButtonRelease);
    std::printf("HSB field drag step: %.3f ms (%.1f%% of a 16 ms frame); plane build alone %.3f ms; "
                "256 x 256 lookup-table build %.4f ms\n",
                median(stepMs), median(stepMs) / 16.0 * 100.0, median(planeMs), median(tableMs));
    std::printf("median per-round ratios: step / table build %.1f, step / plane build %.2f\n", median(stepPerTable),
                median(stepPerPlane));
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lw-bench-colors-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("app_color_field: no temporary folder");
        return 1;
    }
    const std::string root = pattern + "/";
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(name, (root + name).c_str(), 1);
    {
        QApplication qt(argc, argv);
        bench();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
