/*
 * Works on the block of 32-bit settings in an effect's body and moves rectangles of pixels between
 * a store and a byte buffer at the store's reduced scale. A subclass converts its region with
 * storedBoxOf, fetches a box with readStored, changes the buffer and hands it back with
 * writeStored; fullBoxOf turns the box back for the calls that take full-resolution coordinates.
 * These steps share the scale factor, pixel size and store of the base effect. Failures stay in
 * the error slots, which readStored and the progress report consult before answering, so a caller
 * stops on false.
 */
#include "effects/stylise_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "pixels/pix_store.h"

namespace {

const char W_STYLISE_READ[] = "STYLISE_EFFECT::readStored( )";

int32_t truncScaled(int32_t v, float f) { return int32_t(float(v) * f); }

} // namespace

STYLISE_EFFECT::STYLISE_EFFECT(const ImplConstr &args, int32_t settings_end) : EFFECT(args), settingsEnd(settings_end) {}

int32_t STYLISE_EFFECT::viewSetting(int32_t offset) const { return getInt32(body, size_t(offset)); }
void STYLISE_EFFECT::putSetting(int32_t offset, int32_t value) { putInt32(body, size_t(offset), value); }

Boolean STYLISE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const STYLISE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != viewType() || other->settingsEnd != settingsEnd)
        return FALSE;
    // The comparison starts at byte 4, so the leading word plays no part; the equal settingsEnd
    // values checked above make both ranges the same length.
    return std::memcmp(body + 4, other->body + 4, size_t(settingsEnd - 4)) == 0 ? TRUE : FALSE;
}

void STYLISE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<STYLISE_EFFECT *>(other_effect_ptr);
    // An unsuitable target is left as it was and no error is reported.
    if (other == nullptr || other == this || other->viewType() != viewType() || other->settingsEnd != settingsEnd)
        return;
    std::memcpy(other->body + 4, body + 4, size_t(settingsEnd - 4));
}

BBOX STYLISE_EFFECT::storedBoxOf(const BBOX &full) const
{
    if (full.isEmpty())
        return BBOX(0, 0, -1, -1);
    const float f = 1.0f / float(std::max(scaleFactor, 1));
    // The conversion truncates towards zero: at scale 4, columns 5 to 11 become stored columns 1
    // to 2.
    return BBOX(truncScaled(full.top, f), truncScaled(full.left, f), truncScaled(full.right, f),
                truncScaled(full.bottom, f));
}

BBOX STYLISE_EFFECT::fullBoxOf(const BBOX &stored) const
{
    const int32_t s = std::max(scaleFactor, 1);
    // Each end pixel is covered whole, so stored columns 1 to 2 at scale 4 give 4 to 11, which may
    // be wider than the rectangle first converted.
    return BBOX(stored.top * s, stored.left * s, (stored.right + 1) * s - 1, (stored.bottom + 1) * s - 1);
}

bool STYLISE_EFFECT::readStored(const BBOX &stored, std::vector<unsigned char> &pixels, Boolean current)
{
    CALL_GUARD guard;
    const size_t bpp = size_t(bytesPerPixel);
    const size_t w = stored.isEmpty() ? 0 : size_t(stored.right - stored.left + 1);
    const size_t h = stored.isEmpty() ? 0 : size_t(stored.bottom - stored.top + 1);
    try {
        pixels.assign(w * h * bpp, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_STYLISE_READ);
        return false;
    }
    // Without a store, or for an empty box, the zeroed buffer counts as a good result.
    if (store == nullptr || w == 0 || h == 0)
        return !errorPending();
    BBOX whole;
    store->viewBBox(whole);
    if (whole.isEmpty())
        return !errorPending();
    const BBOX clip = overlapOf(stored, storedBoxOf(whole));
    if (clip.isEmpty())
        return !errorPending();
    // A box wholly inside the store is filled in place, with no second buffer.
    if (clip == stored) {
        store->fillPixelBuffer(effectType, fullBoxOf(clip), reinterpret_cast<char *>(pixels.data()), current);
        return !errorPending();
    }
    const size_t cw = size_t(clip.right - clip.left + 1) * bpp;
    std::vector<unsigned char> part;
    try {
        part.assign(cw * size_t(clip.bottom - clip.top + 1), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_STYLISE_READ);
        return false;
    }
    store->fillPixelBuffer(effectType, fullBoxOf(clip), reinterpret_cast<char *>(part.data()), current);
    if (errorPending())
        return false;
    // The part is packed to its own narrower rows, so it is copied row by row. With 4 bytes per
    // pixel, stored columns 0 to 9 and clip columns 2 to 5, 16 bytes go to byte 8 of each row.
    for (int32_t y = clip.top; y <= clip.bottom; ++y)
        std::memcpy(pixels.data() + (size_t(y - stored.top) * w + size_t(clip.left - stored.left)) * bpp,
                    part.data() + size_t(y - clip.top) * cw, cw);
    return true;
}

void STYLISE_EFFECT::writeStored(std::vector<unsigned char> &pixels, const BBOX &stored)
{
    if (stored.isEmpty() || pixels.empty())
        return;
    _writePixels(reinterpret_cast<char *>(pixels.data()), fullBoxOf(stored), PIX_STORE_REPLACE_PIXELS);
}

int32_t blendedSetting(int32_t a, int32_t b, float fraction)
{
    // Doubles keep the difference of two distant 32-bit values from overflowing. From 10 to 5 at
    // 0.5 gives 7.5, stored as 7.
    const double v = double(a) + (double(b) - double(a)) * double(fraction);
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

Boolean STYLISE_EFFECT::interpolateSettings(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction,
                                            std::initializer_list<int32_t> offsets)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    // Nothing is stored in this effect unless both key frames were obtained.
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    auto *sa = static_cast<STYLISE_EFFECT *>(a);
    auto *sb = static_cast<STYLISE_EFFECT *>(b);
    for (int32_t offset : offsets)
        putSetting(offset, blendedSetting(sa->viewSetting(offset), sb->viewSetting(offset), fraction));
    return TRUE;
}

STYLISE_PROGRESS::STYLISE_PROGRESS()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->beginProgressStep();
}

STYLISE_PROGRESS::~STYLISE_PROGRESS()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) {
        NESTED_LEVEL closing;
        session->endProgressStep();
    }
}

bool STYLISE_PROGRESS::report(int64_t done, int64_t total)
{
    // Counts beyond 32 bits are capped, not wrapped; without a session nothing is shown.
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->reportProgressCount(int32_t(std::min<int64_t>(done, INT32_MAX)),
                                     int32_t(std::min<int64_t>(total, INT32_MAX)));
    // An error that was already pending before the report also gives false.
    return !errorPending();
}
