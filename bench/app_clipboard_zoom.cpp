// Two timings of the picture view's own work.
//
// 1. Copying a 4000 x 3000 region of a picture to the desktop clipboard
//    (the region's source pixels read out, turned into a bottom-up 24-bit
//    packed DIB, placed under the standard format and the engine's own)
//    against the floor: a plain byte swizzle of the same pixels, already
//    read out, into a block of the same layout.
// 2. One zoom step of a 1920 x 1080 view of an 8000 x 6000 picture plus the
//    repaint that shows it, against a repaint alone.
//
// Start-up (the application, the frames, the pictures) is outside the
// timed part.  Rounds alternate between each pair, and the figure is the
// median of the per-round ratios.
#include "app/afx/afx_clipboard.h"
#include "app/afx/afx_multidoc.h"
#include "app/afx/qt/peer.h"
#include "app/docview/child_frame.h"
#include "app/docview/dib_transfer.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "editor/session.h"
#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "platform/clipboard.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 9;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F>
double timeOnce(F &&f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return secondsSince(start);
}

CTessalyDoc *newPicture(CMultiDocTemplate *native, int w, int h)
{
    CTsyDoc::s_rememberedNewSize = CSize{w, h};
    return dynamic_cast<CTessalyDoc *>(native->OpenDocumentFile(nullptr, TRUE));
}

// The floor: alpha, red, green, blue in; blue, green, red out, rows padded
// to four bytes, last row first.
void swizzle(const uint8_t *argb, int64_t w, int64_t h, std::vector<uint8_t> &dib)
{
    const int64_t stride = (w * 3 + 3) / 4 * 4;
    uint8_t *rows = dib.data() + 40;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t *in = argb + y * w * 4;
        uint8_t *out = rows + (h - 1 - y) * stride;
        for (int64_t x = 0; x < w; ++x) {
            out[x * 3] = in[x * 4 + 3];
            out[x * 3 + 1] = in[x * 4 + 2];
            out[x * 3 + 2] = in[x * 4 + 1];
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    auto app = std::make_unique<CWinApp>();
    auto *frame = new CMDIFrameWnd;
    if (!frame->LoadFrame(IDR_ENGINE_FRAME)) {
        std::fprintf(stderr, "no main frame\n");
        return 1;
    }
    app->m_pMainWnd = frame;
    frame->SetWindowSize(2300, 1500);
    frame->ShowWindow(SW_SHOW);
    auto session = std::make_unique<SESSION>(0, nullptr);
    auto *native = new CMultiDocTemplate(129, RUNTIME_CLASS(CTsyDoc), RUNTIME_CLASS(CChildFrame),
                                         RUNTIME_CLASS(CTessalyView));
    app->AddDocTemplate(native);
    installClipboard(AfxDesktopClipboard());

    // ---- 1. the clipboard copy
    {
        CTessalyDoc *doc = newPicture(native, 4000, 3000);
        if (doc == nullptr || doc->viewPicture() == nullptr || errorPending()) {
            std::fprintf(stderr, "no 4000 x 3000 picture\n");
            return 1;
        }
        PICTURE *picture = doc->viewPicture();
        const BBOX box(0, 0, 3999, 2999);
        PIX_STORE *store = nullptr;
        picture->viewSrcPixStore(&store);
        char *argb = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, box, &argb, TRUE, FALSE);
        std::vector<uint8_t> floorDib(size_t(40 + (4000 * 3) * 3000), 0);
        std::vector<double> ratios, ours, floors, reads;
        copyPixelsToClipboard(picture, box);
        for (int round = 0; round < kRounds; ++round) {
            auto copy = [&] { copyPixelsToClipboard(picture, box); };
            auto plain = [&] { swizzle(reinterpret_cast<const uint8_t *>(argb), 4000, 3000, floorDib); };
            const bool oursFirst = round % 2 == 0;
            const double a = oursFirst ? timeOnce(copy) : timeOnce(plain);
            const double b = oursFirst ? timeOnce(plain) : timeOnce(copy);
            const double o = oursFirst ? a : b, f = oursFirst ? b : a;
            ours.push_back(o);
            floors.push_back(f);
            ratios.push_back(o / f);
            // What reading the region's pixels out of the picture costs
            // alone (part of ours, not of the floor).
            reads.push_back(timeOnce([&] {
                char *again = nullptr;
                store->viewPixelBuffer(OTYPE_RGBA, box, &again, TRUE, FALSE);
                PIX_STORE::deletePixelBuffer(again);
            }));
        }
        PIX_STORE::deletePixelBuffer(argb);
        std::printf("clipboard copy 4000 x 3000: ours %.1f ms (reading the pixels alone %.1f ms), floor (swizzle "
                    "alone) %.1f ms, median ratio %.2f over %d rounds\n",
                    median(ours) * 1e3, median(reads) * 1e3, median(floors) * 1e3, median(ratios), kRounds);
    }

    // ---- 2. a zoom step and its repaint
    {
        CTessalyDoc *doc = newPicture(native, 8000, 6000);
        auto *view = doc != nullptr ? dynamic_cast<CTessalyView *>(doc->GetFirstView()) : nullptr;
        if (view == nullptr || view->Canvas() == nullptr || errorPending()) {
            std::fprintf(stderr, "no 8000 x 6000 picture\n");
            return 1;
        }
        QWidget *client = view->Peer()->client();
        CFrameWnd *child = view->GetParentFrame();
        CRect frameRect;
        child->GetWindowRect(&frameRect);
        child->SetWindowSize(frameRect.Width() + 1920 - client->width(), frameRect.Height() + 1080 - client->height());
        QApplication::processEvents();
        view->SetZoom(1);
        QApplication::processEvents();
        std::vector<double> ratios, steps, paints;
        bool in = true;
        for (int round = 0; round < kRounds; ++round) {
            auto step = [&] {
                view->ZoomStep(in ? TRUE : FALSE);
                client->repaint();
                in = !in;
            };
            auto paint = [&] { client->repaint(); };
            const bool stepFirst = round % 2 == 0;
            const double a = stepFirst ? timeOnce(step) : timeOnce(paint);
            const double b = stepFirst ? timeOnce(paint) : timeOnce(step);
            const double s = stepFirst ? a : b, p = stepFirst ? b : a;
            steps.push_back(s);
            paints.push_back(p);
            ratios.push_back(s / p);
        }
        std::printf("zoom step + repaint, 1920 x 1080 view of 8000 x 6000: %.1f ms, repaint alone %.1f ms, "
                    "median ratio %.1f over %d rounds\n",
                    median(steps) * 1e3, median(paints) * 1e3, median(ratios), kRounds);
    }

    installClipboard(nullptr);
    CChildFrame::s_bClosingAllowed = TRUE;
    for (CMDIChildWnd *c : frame->MDIChildren())
        c->DestroyWindow();
    app->m_pMainWnd = nullptr;
    frame->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    session.reset();
    app.reset();
    return 0;
}
