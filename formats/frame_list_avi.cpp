// The frame-list movie writer: frames read over the first frame's box,
// converted to bottom-up blue-green-red-opacity rows and written through
// the platform's AVI file with the encoder the options name.
#include "formats/frame_list_avi.h"

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/session_services.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "platform/avi_file.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr char W_FRAME_LIST_AVI[] = "writeFrameListAvi( PERS_LINKED_LIST *, char *, AVI_OPTIONS * )";
constexpr int32_t ERR_AVI_WRITE = -5801;
constexpr int32_t MESSAGE_AVI_UNSUPPORTED = 4223;
constexpr int32_t STRING_SAVE_AS_AVI = 5095;
constexpr int32_t AVI_MESSAGE_OK = 0;

// The pointer is borrowed, as nothing here deletes it: whoever installs a chooser keeps it alive
// until another one or null is installed.
AVI_COMPRESSOR_CHOOSER *aviChooser = nullptr;

// The frame at the ordinal, or null (an error may be pending).
PIX_STORE *frameAt(PERS_LINKED_LIST *frames, int32_t ordinal)
{
    PERS_OBJECT *member = nullptr;
    frames->viewAt(ordinal, &member);
    if (errorPending() || member == nullptr)
        return nullptr;
    // The list holds objects of more than one kind, so the cast is checked: a member that is no
    // pixel store reports an error and comes back as null.
    auto *store = dynamic_cast<PIX_STORE *>(member);
    if (store == nullptr)
        reportError(ERR_INVALID_INVOCATION, "A movie frame is no pixel store", W_FRAME_LIST_AVI);
    return store;
}

// Reads the frame over the movie's box into `pixels` (alpha, red, green,
// blue a pixel, rows top first): what the frame lacks of the box stays
// transparent black, what it has beyond the box is cut off.
void readFrame(PIX_STORE *frame, const BBOX &movie, std::vector<uint8_t> &pixels, std::vector<uint8_t> &part)
{
    // The same buffer serves the whole movie, so it is cleared first; otherwise the previous frame
    // would show through wherever this one does not cover the box.
    std::fill(pixels.begin(), pixels.end(), uint8_t(0));
    frame->open(TRUE);
    if (errorPending())
        return;
    BBOX own;
    frame->viewBBox(own);
    const BBOX shared = sharedBox(own, movie);
    if (!shared.isEmpty()) {
        const size_t width = size_t(movie.right - movie.left + 1);
        const size_t partWidth = size_t(shared.right - shared.left + 1);
        const size_t partHeight = size_t(shared.bottom - shared.top + 1);
        // A frame that covers the box exactly or more is read straight into `pixels`. Any other
        // goes through `part`, because the fill packs its rows at the width of the shared box, not
        // the movie's.
        if (shared == movie) {
            frame->fillPixelBuffer(OTYPE_RGBA, movie, reinterpret_cast<char *>(pixels.data()), TRUE);
        } else {
            part.resize(partWidth * partHeight * 4);
            frame->fillPixelBuffer(OTYPE_RGBA, shared, reinterpret_cast<char *>(part.data()), TRUE);
            // Each short row lands at its place in the movie. With a movie 100 pixels wide and a
            // shared box starting 10 right and 5 down, row 0 goes to pixel 5 × 100 + 10 = 510,
            // byte 2040.
            for (size_t y = 0; y < partHeight && !errorPending(); ++y)
                std::memcpy(pixels.data() + ((size_t(shared.top - movie.top) + y) * width +
                                             size_t(shared.left - movie.left)) * 4,
                            part.data() + y * partWidth * 4, partWidth * 4);
        }
    }
    // This point is reached with or without an error from the fill, so a frame that was opened is
    // closed again either way.
    NESTED_LEVEL cleanup;
    frame->close(FALSE);
}

// Alpha-red-green-blue rows top first into blue-green-red-alpha rows
// bottom first.
void toMovieRows(const std::vector<uint8_t> &pixels, size_t width, size_t height, std::vector<uint8_t> &rows)
{
    const size_t stride = width * 4;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t *in = pixels.data() + y * stride;
        // Rows are mirrored top to bottom: of three rows, row 0 goes to output row 2, row 1 stays
        // and row 2 goes to 0.
        uint8_t *out = rows.data() + (height - 1 - y) * stride;
        for (size_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
            out[3] = in[0];
        }
    }
}

// The encoder of the options' compressor; while the program has none for
// it, message 4223 and the chooser.  Null when the user cancels.
std::unique_ptr<AVI_ENCODER> chooseEncoder(FRAME_LIST_AVI_OPTIONS *options)
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    // The chooser writes its answer into `options`, so the next turn tries the new compressor. The
    // loop ends with an encoder or a cancel, and the caller's options keep the last choice.
    for (;;) {
        std::unique_ptr<AVI_ENCODER> encoder = makeAviEncoder(options->compressor, options->quality);
        if (encoder != nullptr)
            return encoder;
        if (session != nullptr)
            session->showMessage(MESSAGE_AVI_UNSUPPORTED, -1, AVI_MESSAGE_OK);
        if (aviChooser == nullptr ||
            !aviChooser->chooseCompressor(loadString(STRING_SAVE_AS_AVI), &options->compressor, &options->quality,
                                          &options->state))
            return nullptr;
    }
}

void removeMovie(const char *path) { std::remove(path); }

// Ties the progress display to a scope, so every return after its construction ends the step and
// closes the display. A null session makes both ends do nothing.
struct PROGRESS_SCOPE {
    explicit PROGRESS_SCOPE(SESSION_SERVICES *s) : session(s)
    {
        if (session != nullptr) {
            session->beginProgress(0, loadString(STRING_SAVE_AS_AVI));
            session->beginProgressStep();
        }
    }
    ~PROGRESS_SCOPE()
    {
        if (session == nullptr)
            return;
        NESTED_LEVEL cleanup;
        session->endProgressStep();
        session->closeProgress();
    }
    SESSION_SERVICES *session;
};

} // namespace

void installAviCompressorChooser(AVI_COMPRESSOR_CHOOSER *chooser) { aviChooser = chooser; }
AVI_COMPRESSOR_CHOOSER *currentAviCompressorChooser() { return aviChooser; }

// The 0.51 rounds to the nearest count: 15 frames a second for 100 ms give 1.5 + 0.51 = 2.01, so 2
// copies, and for 1000 ms 15.51, so 15.
int32_t aviPauseFrameCount(int32_t frames_per_second, int32_t pause_milliseconds)
{
    if (frames_per_second <= 0 || pause_milliseconds <= 0)
        return 0;
    const double copies = double(frames_per_second) * double(pause_milliseconds) * 0.001 + 0.51;
    // The limit is applied while the value is still a double, because converting one beyond the
    // int32_t range is undefined.
    return int32_t(std::min(copies, double(std::numeric_limits<int32_t>::max())));
}

// Arguments, box and encoder are settled before the file is created, so those early returns leave
// whatever is at `path` untouched. Once creation is tried, the failing return closes and removes
// the file.
bool writeFrameListAvi(PERS_LINKED_LIST *frames, const char *path, FRAME_LIST_AVI_OPTIONS *options)
{
    CALL_GUARD guard;
    if (frames == nullptr || path == nullptr || *path == '\0' || options == nullptr) {
        reportInvalidInvocation(W_FRAME_LIST_AVI);
        return false;
    }
    if (options->frames_per_second <= 0) {
        reportError(ERR_AVI_WRITE, "A movie needs a frame rate above 0", W_FRAME_LIST_AVI);
        return false;
    }
    // The first frame sets the movie's box; with none there is no movie.
    const int32_t count = frames->viewCount();
    PIX_STORE *first = count > 0 ? frameAt(frames, 0) : nullptr;
    if (errorPending() || first == nullptr)
        return false;
    BBOX movie;
    // The first frame is opened here for its box alone and closed again; readFrame opens it a
    // second time when its turn comes.
    first->open(TRUE);
    if (!errorPending())
        first->viewBBox(movie);
    {
        NESTED_LEVEL cleanup;
        first->close(FALSE);
    }
    if (errorPending())
        return false;
    if (movie.isEmpty()) {
        reportError(ERR_AVI_WRITE, "The first frame of the movie is empty", W_FRAME_LIST_AVI);
        return false;
    }
    // Both edges belong to the box, hence the + 1: 0 to 99 is 100 pixels. The sums are made in 64
    // bits because extreme edges would overflow 32 before the size check.
    const int64_t width64 = int64_t(movie.right) - movie.left + 1, height64 = int64_t(movie.bottom) - movie.top + 1;
    if (width64 > AVI_FILE::MAX_SIDE || height64 > AVI_FILE::MAX_SIDE) {
        reportError(ERR_AVI_WRITE, "The frames are larger than a movie holds", W_FRAME_LIST_AVI);
        return false;
    }
    const size_t width = size_t(width64), height = size_t(height64);

    std::unique_ptr<AVI_ENCODER> encoder = chooseEncoder(options);
    if (encoder == nullptr)
        return false;

    // The range, held to the list: written from the movie's first position.
    int32_t begin = 0, end = count;
    if (options->all_frames != 1) {
        // `end` is clamped from `begin` up, so a reversed range becomes an empty one: with 10
        // frames, first 5 and end 3 give 5 to 5, and no frame is written.
        begin = std::clamp(options->first_frame, 0, count);
        end = std::clamp(options->end_frame, begin, count);
    }

    AVI_FILE movieFile;
    std::string message;
    // The && order matters: the encoder is handed over only once the file exists, and a failed
    // step leaves its reason in `message` and skips the frame loop.
    bool written = movieFile.create(path, &message) &&
                   movieFile.addVideoStream(uint32_t(width), uint32_t(height), uint32_t(options->frames_per_second), 1,
                                            std::move(encoder), &message);
    PROGRESS_SCOPE progress(SESSION_SERVICES::current());
    std::vector<uint8_t> pixels, part, rows;
    if (written) {
        // Sized once for the box and reused for each frame; skipped when the file or its stream
        // could not be made.
        pixels.assign(width * height * 4, 0);
        rows.assign(width * height * 4, 0);
    }
    for (int32_t t = begin; written && t < end && !errorPending(); ++t) {
        if (progress.session != nullptr)
            progress.session->reportProgressCount(t + 1, end + 1);
        PIX_STORE *frame = errorPending() ? nullptr : frameAt(frames, t);
        if (frame == nullptr)
            break;
        readFrame(frame, movie, pixels, part);
        if (errorPending())
            break;
        toMovieRows(pixels, width, height, rows);
        written = movieFile.writeFrame(rows.data(), &message);
    }
    const int32_t pauses = aviPauseFrameCount(options->frames_per_second, options->pause_milliseconds);
    // Repeating needs a frame already written, so an empty range adds no pause.
    for (int32_t i = 0; written && !errorPending() && end > begin && i < pauses; ++i)
        written = movieFile.repeatFrame(&message);
    // Closing runs on failure too, and before the removal, since some systems refuse to delete an
    // open file. A failed close counts as a failed movie.
    const bool closed = movieFile.close(&message);
    if (errorPending() || !written || !closed) {
        // An error already pending is the more exact one and is kept; `message` is reported only
        // when there is none.
        if (!errorPending()) {
            const std::string reason = "The movie could not be written: " + message;
            reportError(ERR_AVI_WRITE, reason.c_str(), W_FRAME_LIST_AVI);
        }
        removeMovie(path);
        return false;
    }
    return true;
}
