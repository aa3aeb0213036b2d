// Helpers shared by the files of PIX_STORE: clean-up under pending errors,
// the session's progress display and buffer allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/session_services.h"
#include "foundation/error_slots.h"
#include "foundation/bbox.h"

// Runs a clean-up step: inside a nested error level when an error is
// pending, so that the first error is the one the caller sees, and at the
// current level otherwise, so that a failing clean-up is reported.
template <class Step>
void pixStoreCleanUp(Step step)
{
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        step();
    } else {
        step();
    }
}

// The session's progress display; nothing while no session exists.
inline void progressBegin()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->beginProgressStep();
}
inline void progressCount(int32_t done, int32_t total)
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->reportProgressCount(done, total);
}
inline void progressEnd()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->endProgressStep();
}
inline void busyIndicator()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->updateBeachBall();
}

// Width and height of a box, 0 when it is empty.
inline uint64_t boxWidth(const BBOX &box) { return box.isEmpty() ? 0 : uint64_t(int64_t(box.right) - box.left + 1); }
inline uint64_t boxHeight(const BBOX &box) { return box.isEmpty() ? 0 : uint64_t(int64_t(box.bottom) - box.top + 1); }

// The intersection of two boxes (empty when they do not meet).
inline BBOX intersectBoxes(const BBOX &a, const BBOX &b)
{
    return BBOX(a.top > b.top ? a.top : b.top, a.left > b.left ? a.left : b.left,
                a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
}

// A box moved by minus a point; coordinates that would leave the 32-bit
// range stop at its ends.
inline int32_t clampToInt32(int64_t v)
{
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int32_t(v));
}
inline BBOX offsetBox(const BBOX &box, int32_t dx, int32_t dy)
{
    return BBOX(clampToInt32(int64_t(box.top) - dy), clampToInt32(int64_t(box.left) - dx),
                clampToInt32(int64_t(box.right) - dx), clampToInt32(int64_t(box.bottom) - dy));
}

// Repeats the pixel of bytesPerPixel bytes over the whole pixels that fit
// in `bytes` bytes of data (the bytes after the last one stay as they are):
// one pixel, then the filled part copied after itself.
inline void fillWithPixel(uint8_t *data, size_t bytes, const void *pixel, int32_t bytesPerPixel)
{
    if (bytesPerPixel <= 0 || bytes < size_t(bytesPerPixel)) return;
    const size_t limit = bytes / size_t(bytesPerPixel) * size_t(bytesPerPixel);
    std::memcpy(data, pixel, size_t(bytesPerPixel));
    for (size_t filled = size_t(bytesPerPixel); filled < limit; filled *= 2)
        std::memcpy(data + filled, data, filled < limit - filled ? filled : limit - filled);
}

// Buffers handed to callers: allocated here, freed with
// PIX_STORE::deletePixelBuffer.  Null when the size cannot be had.
char *allocatePixelBuffer(uint64_t bytes);
