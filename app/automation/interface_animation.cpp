// CInterface: animation output and progress.  While a member previews,
// renders or exports the current picture's animation, the object's frame
// sender sits in the main frame's frame slot: every generated frame goes
// to the AVI writer during an export and to the client's sink as four-byte
// pixels.  A frame the sink or the writer fails to take never stops the
// run; a movie whose writer failed is no movie and is removed.
//
// Each run reads the keyframe rows again from the current picture: the
// engine runs hidden, and an entry applied or counts set since the last
// run may have changed them.
//
// Progress goes to the client's sink between BeginProgressDisplay and
// EndProgressDisplay (or until the sink answers stop).
#include "app/automation/interface.h"
#include "app/automation/interface_support.h"

#include "app/animation/avi_writer.h"
#include "app/docview/progress_front.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "platform/progress_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

using automation_support::checkLibrary;
using automation_support::guarded;
using automation_support::yes;

namespace {

// Message 1156: the main frame stops a rendering run and frees its frames.
constexpr UINT WM_ANIM_STOP_RENDERING = 1156;

CMainFrame *animationFrame()
{
    CTessalyApp *app = TessalyApp();
    return app != nullptr ? app->MainFrame() : nullptr;
}

// The frame's pixels at the size the movie was opened for: cropped, or
// padded with transparent black, so that the writer never reads past a
// smaller frame.
std::vector<uint8_t> framedForMovie(const std::string &bytes, int32_t width, int32_t height, int32_t writerWidth,
                                    int32_t writerHeight)
{
    std::vector<uint8_t> framed(std::size_t(writerWidth) * std::size_t(writerHeight) * 4, 0);
    const std::size_t rowBytes = std::size_t(std::min(width, writerWidth)) * 4;
    for (int32_t y = 0; y < std::min(height, writerHeight); ++y)
        std::memcpy(framed.data() + std::size_t(y) * std::size_t(writerWidth) * 4,
                    bytes.data() + std::size_t(y) * std::size_t(width) * 4, rowBytes);
    return framed;
}

// The object's progress sink: the client's ProgressUpdate, through the
// engine's current event sink at the time of each report.
class SINK_PROGRESS : public PROGRESS_SINK {
public:
    int Update(float done, float total) override
    {
        IMAGE_SINK *sink = automationEngine().eventSink;
        return sink != nullptr ? sink->ProgressUpdate(done, total) : 0;
    }
};

SINK_PROGRESS &sinkProgress()
{
    static SINK_PROGRESS progress;
    return progress;
}

CProgressFront *progressFront() { return dynamic_cast<CProgressFront *>(currentProgressHost()); }

} // namespace

// ---- The frame sender.

class CInterface::FRAME_STREAM : public FRAME_SENDER {
public:
    // Installed on the main frame's keyframes for the object's lifetime.
    explicit FRAME_STREAM(CShellKeyframes *keyframes) : m_keyframes(keyframes)
    {
        if (m_keyframes != nullptr)
            m_keyframes->SetFrameSender(this);
    }
    ~FRAME_STREAM() override
    {
        if (m_keyframes != nullptr && m_keyframes->FrameSender() == this)
            m_keyframes->SetFrameSender(nullptr);
        if (automationEngine().runOver)
            automationEngine().runOver();
    }
    FRAME_STREAM(const FRAME_STREAM &) = delete;
    FRAME_STREAM &operator=(const FRAME_STREAM &) = delete;

    void SendFrame(PIX_STORE *frame) override
    {
        // Whatever fails here, the run goes on with the next frame: no
        // error is left for the generation to see.
        NESTED_LEVEL own;
        try {
            Send(frame);
        } catch (const AUTO_FAILURE &) {
        }
        clearError();
        // Between two frames the client may cancel the run.
        if (automationEngine().serveBetweenFrames)
            automationEngine().serveBetweenFrames();
        clearError();
    }
    bool writerFailed = false;
    // The frame size the movie was opened for.
    int32_t movieWidth = 0, movieHeight = 0;

private:
    void Send(PIX_STORE *frame)
    {
        CAviWriter &writer = AfxGetAviWriter();
        const bool toMovie = automationEngine().outputMode == 2 && writer.IsOpen();
        IMAGE_SINK *sink = automationEngine().eventSink;
        // Nobody takes the pixels: they are not read.
        if (!toMovie && sink == nullptr)
            return;
        int32_t width = 0, height = 0;
        std::vector<uint32_t> words = automation_support::readStoreWords(frame, 1.0f, &width, &height);
        AUTO_VARIANT pixels;
        pixels.vt = VT_ARRAY;
        pixels.array = pixelTransfer(words.data(), width, height, 4, nullptr);
        words = std::vector<uint32_t>();
        if (toMovie) {
            std::vector<uint8_t> framed = framedForMovie(pixels.array.bytes, width, height, movieWidth, movieHeight);
            if (!writer.WriteFrame(framed.data())) {
                // No later frame reaches a movie that lost one.
                writerFailed = true;
                writer.Close();
                return;
            }
        }
        if (sink != nullptr && !sink->ImageReady(4, pixels))
            std::fprintf(stderr, "ImageSink callback failed!\n");
    }

    CShellKeyframes *m_keyframes;
};

// ---- Members.

AUTO_VALUE CInterface::PreviewAnim(AUTO_ARGS &a)
{
    CShellKeyframes *keyframes = CShellKeyframes::current();
    if (keyframes == nullptr)
        return yes(false);
    return guarded(yes(false), [&] {
        FRAME_STREAM stream(keyframes);
        keyframes->ReloadKeyframes(TRUE);
        // The preview shows its own failure and clears it: its answer is
        // all that is left of it.
        const BOOL previewed = keyframes->OnPreview(a[1].i, a[2].i);
        checkLibrary();
        return yes(previewed != FALSE);
    });
}

AUTO_VALUE CInterface::RenderAnim(AUTO_ARGS &a)
{
    CShellKeyframes *keyframes = CShellKeyframes::current();
    PICTURE *picture = FindPicture("");
    if (keyframes == nullptr || picture == nullptr || a[0].s != CurrentPicturePath())
        return yes(false);
    return guarded(yes(false), [&] {
        SESSION *session = SESSION::current();
        session->beginProgressStep();
        session->reportProgress(1.0f);
        struct END_STEP {
            SESSION *session;
            ~END_STEP()
            {
                NESTED_LEVEL keep;
                session->endProgressStep();
                clearError();
            }
        } ending{session};
        checkLibrary();
        {
            FRAME_STREAM stream(keyframes);
            keyframes->ReloadKeyframes(TRUE);
            keyframes->GenerateFrames(FALSE, FALSE);
        }
        if (CMainFrame *frame = animationFrame(); frame != nullptr)
            frame->SendMessage(WM_ANIM_STOP_RENDERING);
        checkLibrary();
        return yes(true);
    });
}

AUTO_VALUE CInterface::CancelAVIFile(AUTO_ARGS &)
{
    if (CMainFrame *frame = animationFrame(); frame != nullptr)
        frame->SendMessage(WM_ANIM_STOP_RENDERING);
    clearError();
    return yes(true);
}

AUTO_VALUE CInterface::ExportAviFile(AUTO_ARGS &a)
{
    CShellKeyframes *keyframes = CShellKeyframes::current();
    PICTURE *picture = FindPicture("");
    if (keyframes == nullptr || picture == nullptr)
        return yes(false);
    // The options are the 64-byte compressor record, an array and nothing
    // else.
    const AUTO_VARIANT &options = a[2].v;
    if (options.vt != VT_ARRAY || options.array.bounds.empty() || options.array.bytes.size() < COMPVARS::BYTES)
        return yes(false);
    // A hold time that is no number of seconds would hold the last frame
    // for ever.
    if (!std::isfinite(a[4].d) || a[4].d < 0.0)
        return yes(false);
    return guarded(yes(false), [&] {
        uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
        picture->viewStoreLayout(&width, &height, &tileWidth, &tileHeight);
        checkLibrary();
        automationEngine().outputMode = 2;
        CAviWriter &writer = AfxGetAviWriter();
        const std::string &path = a[1].s;
        if (!writer.Open(path.c_str(), reinterpret_cast<const uint8_t *>(options.array.bytes.data()), int32_t(width),
                         int32_t(height), float(a[3].d), float(a[4].d)))
            return yes(false);
        bool failed = false;
        bool writerFailed = false;
        {
            FRAME_STREAM stream(keyframes);
            stream.movieWidth = int32_t(width);
            stream.movieHeight = int32_t(height);
            keyframes->ReloadKeyframes(TRUE);
            keyframes->GenerateFrames(FALSE, FALSE);
            failed = errorPending();
            writerFailed = stream.writerFailed;
        }
        {
            NESTED_LEVEL keep;
            if (!writer.Close())
                writerFailed = true;
            clearError();
        }
        if (failed || writerFailed) {
            // A movie that lost frames, or a run that failed, leaves no
            // file behind (and a path that names no plain file is never
            // removed).
            std::error_code ignored;
            if (std::filesystem::is_regular_file(path, ignored))
                std::filesystem::remove(path, ignored);
            checkLibrary();
            return yes(false);
        }
        return yes(true);
    });
}

AUTO_VALUE CInterface::BeginProgressDisplay(AUTO_ARGS &)
{
    CProgressFront *front = progressFront();
    if (front == nullptr)
        return yes(true);
    front->SetSink(automationEngine().eventSink != nullptr ? &sinkProgress() : nullptr);
    return yes(!errorPending());
}

AUTO_VALUE CInterface::EndProgressDisplay(AUTO_ARGS &)
{
    if (CProgressFront *front = progressFront(); front != nullptr)
        front->SetSink(nullptr);
    return yes(true);
}

// The frames of an animated save: rendered with the sender in place, the
// list freed once the save is done (or failed).
bool CInterface::RenderFramesForSave()
{
    CShellKeyframes *keyframes = CShellKeyframes::current();
    if (keyframes == nullptr)
        return false;
    FRAME_STREAM stream(keyframes);
    keyframes->ReloadKeyframes(TRUE);
    PERS_LINKED_LIST *frames = keyframes->FramesList(FALSE);
    if (errorPending() || frames == nullptr) {
        NESTED_LEVEL keep;
        keyframes->FreeFrames();
        clearError();
        return false;
    }
    return true;
}

void CInterface::ReleaseRenderedFrames()
{
    if (CShellKeyframes *keyframes = CShellKeyframes::current(); keyframes != nullptr) {
        NESTED_LEVEL keep;
        keyframes->FreeFrames();
        clearError();
    }
}
