// The replace-what group's Result recompute per radio click against a frame
// and against the channel composition alone, in one process, rounds taken
// in turn:
//  - click: a click on the real H button of the Original or the Source row
//    (in turn, so that every click changes the Result) of a host whose
//    previews are 256 x 256: the host reads its buttons, the group reads
//    the Original, Source and Result buffers of the work box, composes,
//    writes the Result back, refreshes the preview and the preview repaints;
//  - compose: the painting services' composition of the same choice over
//    buffers of the same 256 x 256 pixels read beforehand.
// Start-up (the session, the window with its first previews) is outside
// the timing.  Reported: the median click against one frame at 60 Hz
// (16 ms), the median composition and the median of the per-round ratios
// click / compose.
#include "app/afx/afx_dlg.h"
#include "app/afx/qt/peer.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/textures/replace_what_group.h"
#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "paint/compose_channel_sources.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An odd count leaves one middle value for the median, and since even rounds go to the Original
// button, it gets 21 clicks and the Source button 20.
constexpr int kRounds = 41;
constexpr uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// The clock is steady, so a change of the system time during a round cannot distort the figure.
double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's rounds in order. The list must not be empty;
// 41 values give index 20, the true middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ends the process with status 2, which keeps a failed step apart from status 1, a median over the
// frame budget.
void failIfPending(const char *step)
{
    if (errorPending()) {
        std::fprintf(stderr, "%s: %s\n", step, errorMessage[errorLevel]);
        std::exit(2);
    }
}

// The previews are placed at 256 x 256 pixels once the window stands.
const DLG_ITEM_TEMPLATE hostItems[] = {
    {WC_COMBOBOX, 1124, "", CBS_DROPDOWNLIST | WS_TABSTOP, 4, 2, 70, 80},
    {WC_STATIC, 1140, "", SS_NOTIFY | SS_SUNKEN, 4, 20, 14, 12},
    {WC_BUTTON, 1130, "H", kRadio | WS_GROUP, 24, 20, 16, 10},
    {WC_BUTTON, 1152, "H", kRadio, 24, 36, 16, 10},
    {WC_BUTTON, 1133, "H", kRadio, 24, 52, 16, 10},
    {WC_BUTTON, 1131, "S", kRadio | WS_GROUP, 44, 20, 16, 10},
    {WC_BUTTON, 1153, "S", kRadio, 44, 36, 16, 10},
    {WC_BUTTON, 1134, "S", kRadio, 44, 52, 16, 10},
    {WC_BUTTON, 1132, "B", kRadio | WS_GROUP, 64, 20, 16, 10},
    {WC_BUTTON, 1154, "B", kRadio, 64, 36, 16, 10},
    {WC_BUTTON, 1135, "B", kRadio, 64, 52, 16, 10},
    {WC_STATIC, 1163, "", SS_LEFT | WS_GROUP, 82, 16, 10, 50},
    {WC_STATIC, 1141, "", SS_LEFT, 4, 70, 171, 158},
    {WC_STATIC, 1151, "", SS_LEFT, 180, 70, 171, 158},
    {WC_STATIC, 1142, "", SS_LEFT, 356, 70, 171, 158},
};
const DLG_TEMPLATE hostTemplate = {9390, "Replace What", WS_POPUP | WS_CAPTION, 0, 0, 532, 232, "Tahoma", 8,
                                   hostItems, sizeof hostItems / sizeof hostItems[0]};

// Photograph-like previews: smooth gradients with noise, opacity first.
class PHOTO_PREVIEWS : public REPLACE_PREVIEW_SOURCE {
public:
    // Must be filled before the first render: front() is read there to tell the Original from the
    // Source.
    std::vector<const PICTURE *> order;
    void RenderPreview(PICTURE *picture, int32_t width, int32_t height, PIX_STORE **store) override
    {
        // The shift moves the red gradient and the noise seed, so the two previews differ and a
        // change of channel source shows in the pixels. At x = 200 the gradient is 200 in the
        // first picture and (200 + 97) % 256 = 41 in the other.
        const uint32_t shift = picture == order.front() ? 0 : 97;
        SCRATCH_MANAGER::ofSession()->viewSimpleStore(store);
        (*store)->createDefault(uint32_t(width), uint32_t(height), OTYPE_RGBA, 64, 64);
        std::vector<uint8_t> argb(size_t(width) * size_t(height) * 4);
        // A fixed seed draws the same pixels on every run, so runs compare like with like.
        uint32_t seed = 12345 + shift;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Four bits of the generator give 0 to 15, hence noise from -8 to 7.
                const int noise = int((seed >> 24) & 15) - 8;
                uint8_t *p = argb.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                p[0] = 255;
                // Without the clamp the byte would wrap: a gradient of 255 with noise 7 makes 262,
                // which would be stored as 6.
                p[1] = uint8_t(std::clamp(int((uint32_t(x) + shift) % 256) + noise, 0, 255));
                p[2] = uint8_t(std::clamp(int(y) - noise, 0, 255));
                p[3] = uint8_t(std::clamp(int(128 + 100 * std::sin(double(x + y) / 60.0)) + noise, 0, 255));
            }
        (*store)->setPixelBuffer(reinterpret_cast<char *>(argb.data()), BBOX(0, 0, width - 1, height - 1),
                                 PIX_STORE_REPLACE_PIXELS);
    }
};

class BENCH_HOST : public CDialog {
public:
    // The three previews get their final size before the group is handed the window. The buttons
    // are set last, by UpdateData(FALSE), which copies h, s and b to them.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Exactly 256 x 256 pixels, whatever the dialog units round to.
        int left = 6;
        for (int id : {1141, 1151, 1142}) {
            GetDlgItem(id)->MoveWindow(CRect{left, 110, left + 256, 110 + 256});
            // 256 pixels plus a gap of 6 put the previews at 6, 268 and 530.
            left += 262;
        }
        group.InitPreviewsWithSource(picture, this, source);
        group.SetColor(color);
        // The leading 1, 1, 2 repeat the starting values of h, s and b; keep them in step, or the
        // group and the buttons start out disagreeing.
        group.SetSettings(1, 1, 2, 1, 0, 0);
        group.LayoutLinkLines(this, 1, 1, 2);
        UpdateData(FALSE);
        return TRUE;
    }
    void DoDataExchange(CDataExchange *pDX) override
    {
        // The value is the button's place within its WS_GROUP run in hostItems, not its id: for H,
        // 1130 is 0, 1152 is 1 and 1133 is 2. Reordering the template would change what each value
        // means.
        DDX_Radio(pDX, 1130, h);
        DDX_Radio(pDX, 1131, s);
        DDX_Radio(pDX, 1132, b);
    }
    // The id is not needed, because all three rows of buttons are read afresh on every click.
    void OnRadio(UINT)
    {
        UpdateData(TRUE);
        group.SetChannelSources(h, s, b, nullptr, color, TRUE, TRUE);
    }

    // Borrowed pointers: main sets them before the window is created, since OnInitDialog passes
    // them on, and keeps their objects alive longer than the host.
    PICTURE *picture = nullptr;
    PICTURE *source = nullptr;
    COLOR *color = nullptr;
    CReplaceWhatGroup group;
    int h = 1, s = 1, b = 2;

    DECLARE_MESSAGE_MAP()
};

// Two ranges are needed because the middle row has ids 1152 to 1154, apart from the other two
// rows.
BEGIN_MESSAGE_MAP(BENCH_HOST, CDialog)
ON_COMMAND_RANGE(1130, 1135, OnRadio)
ON_COMMAND_RANGE(1152, 1154, OnRadio)
END_MESSAGE_MAP()

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    useBenchUserFolders();
    BENCH_FOLDER folder("replace-what");
    const std::string runtime = folder.path + "runtime";
    std::filesystem::create_directories(runtime);
    // Replaces the mode with owner-only access, which Qt expects of a runtime folder; this has to
    // be in place before QApplication starts.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Declared outside the block so that it survives it: the window, pictures, session and
    // QApplication are all gone before the runtime folder is removed.
    int status = 0;
    {
        QApplication qt(argc, argv);
        auto session = std::make_unique<SESSION>();
        const std::string first = folder.path + "original.tsy", second = folder.path + "source.tsy";
        TY_PATH firstPath(first.c_str()), secondPath(second.c_str());
        PICTURE original(&firstPath), source(&secondPath);
        // Drops any error left by the steps above, so the next check reports only what opening the
        // window raised.
        resetErrorState();
        PHOTO_PREVIEWS previews;
        previews.order = {&original, &source};
        // Installed before the window is created, because its initialisation sets up the previews.
        installReplacePreviewSource(&previews);
        std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
        color->setRGB(0.2f, 0.7f, 0.4f);

        BENCH_HOST host;
        host.picture = &original;
        host.source = &source;
        host.color = color.get();
        if (!host.CreateIndirect(&hostTemplate, nullptr)) {
            std::fprintf(stderr, "the window did not open\n");
            return 2;
        }
        host.Peer()->widget->show();
        // Lets the pending show and paint events run now, so they do not fall into the first timed
        // click.
        QApplication::processEvents();
        failIfPending("open the window");
        const BBOX box = host.group.GetWorkBox();
        // Inclusive corners again: 0 to 255 both ways gives 256 x 256 = 65,536 pixels.
        const int32_t count = (box.right - box.left + 1) * (box.bottom - box.top + 1);
        std::printf("work box %d x %d\n", box.right - box.left + 1, box.bottom - box.top + 1);

        // The composition's own inputs: the same pixels, read once.
        char *base = nullptr, *second2 = nullptr, *result = nullptr;
        host.group.GetOriginalStore()->viewPixelBuffer(OTYPE_RGBA, box, &base, TRUE, FALSE);
        host.group.GetSourceStore()->viewPixelBuffer(OTYPE_RGBA, box, &second2, TRUE, FALSE);
        host.group.GetResultStore()->viewPixelBuffer(OTYPE_RGBA, box, &result, TRUE, FALSE);
        failIfPending("read the buffers");
        // An untouched copy of the Source pixels; the composition is given second2 as a writable
        // buffer, so each round refills it from here.
        const std::vector<char> sourcePixels(second2, second2 + size_t(count) * 4);

        // Button 1133 is value 2 of the H group and 1152 is value 1. The host starts with h = 1,
        // so the first click, on 1133, already changes the choice.
        auto *toOriginal = qobject_cast<QAbstractButton *>(host.GetDlgItem(1133)->Peer()->widget);
        auto *toSource = qobject_cast<QAbstractButton *>(host.GetDlgItem(1152)->Peer()->widget);
        QWidget *resultPreview = host.GetDlgItem(1142)->Peer()->widget;
        std::vector<double> clicks, composes, ratios;
        for (int round = 0; round < kRounds; ++round) {
            const bool original = round % 2 == 0;
            const double click = secondsOf([&] {
                (original ? toOriginal : toSource)->click();
                // repaint() draws at once, while a queued update would be painted after the clock
                // had stopped.
                resultPreview->repaint();
            });
            failIfPending("click");
            const double compose = secondsOf([&] {
                // The refill is inside the timing, so the composition figure includes copying
                // 262,144 bytes.
                std::copy(sourcePixels.begin(), sourcePixels.end(), second2);
                // The three flags follow the host's choice, with TRUE for the Source: H
                // alternates, S stays on the Source (s = 1) and B on the Original (b = 2). Round 0
                // passes FALSE, TRUE, FALSE.
                composeChannelSources(reinterpret_cast<const uint8_t *>(base), reinterpret_cast<uint8_t *>(second2),
                                      !original, TRUE, FALSE, color.get(), FALSE, FALSE, FALSE,
                                      reinterpret_cast<uint8_t *>(result), nullptr, 0, count, 0);
            });
            failIfPending("compose");
            clicks.push_back(click);
            composes.push_back(compose);
            // Dividing within the round pairs two timings taken moments apart, so a slow spell of
            // the machine weighs on both.
            ratios.push_back(click / compose);
        }
        PIX_STORE::deletePixelBuffer(base);
        PIX_STORE::deletePixelBuffer(second2);
        PIX_STORE::deletePixelBuffer(result);
        std::printf("Result recompute per radio click, 256 x 256 work box: median %.2f ms (one frame: 16 ms)\n",
                    median(clicks) * 1e3);
        std::printf("channel composition alone over the same pixels: median %.2f ms\n", median(composes) * 1e3);
        std::printf("click / composition: median of %d per-round ratios %.3f\n", kRounds, median(ratios));
        // Only the click median decides the exit status; the composition and the ratio are just
        // printed.
        status = median(clicks) <= 0.016 ? 0 : 1;
        host.DestroyWindow();
        // Uninstalled while previews still exists, so no pointer to it is left behind when the
        // block ends.
        installReplacePreviewSource(nullptr);
    }
    std::error_code ignored;
    // With the error code overload a failed removal does not throw, and the measured status is
    // still returned.
    std::filesystem::remove_all(runtime, ignored);
    return status;
}
