#include "pixels/mirror_clips.h"

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "platform/progress_host.h"

namespace {

const char W_MIRROR_LEFT_RIGHT[] = "TY_UTILITIES::createLeftRightMirrorClip( PIX_STORE * )";
const char W_MIRROR_TOP_BOTTOM[] = "TY_UTILITIES::createTopBottomMirrorClip( PIX_STORE * )";
const char W_MIRROR_FOUR_WAY[] = "TY_UTILITIES::createFourWayMirrorClip( PIX_STORE * )";

constexpr float MIRROR_LEFT_RIGHT_AXIS = 1.5707964f;
constexpr float MIRROR_TOP_BOTTOM_AXIS = 3.1415927f;
constexpr int32_t MIRROR_PROGRESS_RANGE = 65535;
// An opacity outside 0..1: copyFrom leaves the copied alpha alone.
constexpr float MIRROR_KEEP_OPACITY = -1.0f;

// The progress display of one clip: begun on construction, ended when it
// goes; a cancel stops the clip with the silent code.
class MIRROR_PROGRESS {
public:
    MIRROR_PROGRESS() : host(currentProgressHost())
    {
        if (host != nullptr)
            host->begin("Image Clip", "");
    }
    ~MIRROR_PROGRESS()
    {
        if (host != nullptr)
            host->end();
    }
    MIRROR_PROGRESS(const MIRROR_PROGRESS &) = delete;
    MIRROR_PROGRESS &operator=(const MIRROR_PROGRESS &) = delete;

    void report(float fraction, const char *where)
    {
        if (host == nullptr || errorPending())
            return;
        if (!host->report(int32_t(fraction * float(MIRROR_PROGRESS_RANGE)), MIRROR_PROGRESS_RANGE))
            reportError(ERR_SILENT_ABORT, "", where);
    }

private:
    PROGRESS_HOST *host;
};

// A store of the caller's that is not handed out after all.
void dropStore(PIX_STORE **store)
{
    if (*store == nullptr)
        return;
    NESTED_LEVEL cleanup;
    (*store)->freeStorage();
    delete *store;
    *store = nullptr;
}

void giveBack(SCRATCH_MANAGER *manager, PIX_STORE **store)
{
    if (*store == nullptr)
        return;
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER::releaseTmpStore(manager, store);
}

// The source mirrored about the axis in a scratch store, open for
// reading; null after an error.
PIX_STORE *mirrorOf(SCRATCH_MANAGER *manager, PIX_STORE *source, float axis)
{
    CALL_GUARD guard;
    PIX_STORE *mirror = nullptr;
    manager->viewSimpleStore(&mirror);
    if (errorPending() || mirror == nullptr)
        return nullptr;
    LONG_POINT anchor(0, 0);
    source->flip(axis, mirror, &anchor);
    if (!errorPending())
        mirror->open(TRUE);
    if (errorPending()) {
        giveBack(manager, &mirror);
        return nullptr;
    }
    return mirror;
}

// A new store of the caller's: `first` at the origin and `second` beside
// it (or below), both of `first`'s size; null after an error.
PIX_STORE *joinedPair(SCRATCH_MANAGER *manager, PIX_STORE *first, PIX_STORE *second, bool beside)
{
    CALL_GUARD guard;
    uint32_t w = 0, h = 0, tw = 0, th = 0;
    first->viewSize(&w, &h);
    first->viewTileSize(&tw, &th);
    Otype type = OTYPE_NONE;
    first->viewPixelType(&type);
    float resolution = 0.0f;
    first->viewResolution(&resolution);
    if (errorPending())
        return nullptr;
    PIX_STORE *joined = nullptr;
    manager->viewSimpleStore(&joined);
    if (errorPending() || joined == nullptr)
        return nullptr;
    manager->removeSimpleStore(joined);
    joined->createWithBackground(beside ? 2 * w : w, beside ? h : 2 * h, type, resolution, nullptr, tw, th, 1, 0);
    BBOX box;
    first->viewBBox(box);
    LONG_POINT origin(0, 0);
    LONG_POINT next(beside ? -int32_t(w) : 0, beside ? 0 : -int32_t(h));
    // Copied as they are, opacity included: a transparent source pixel
    // stays transparent in the clip.
    if (!errorPending())
        joined->copyFrom(first, box, origin, MIRROR_KEEP_OPACITY, -1, -1, PIX_STORE_CURRENT_LEVEL);
    if (!errorPending())
        joined->copyFrom(second, box, next, MIRROR_KEEP_OPACITY, -1, -1, PIX_STORE_CURRENT_LEVEL);
    if (!errorPending())
        joined->commit();
    if (errorPending())
        dropStore(&joined);
    return joined;
}

// The source beside (or above) its mirror image about the axis.
PIX_STORE *mirrorClip(PIX_STORE *source, float axis, bool beside, MIRROR_PROGRESS &progress, const char *where)
{
    CALL_GUARD guard;
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(where);
    if (manager == nullptr || source == nullptr)
        return nullptr;
    PIX_STORE *mirror = mirrorOf(manager, source, axis);
    progress.report(0.5f, where);
    PIX_STORE *clip = mirror != nullptr && !errorPending() ? joinedPair(manager, source, mirror, beside) : nullptr;
    giveBack(manager, &mirror);
    return clip;
}

PIX_STORE *oneMirrorClip(PIX_STORE *source, float axis, bool beside, const char *where)
{
    CALL_GUARD guard;
    MIRROR_PROGRESS progress;
    progress.report(0.3f, where);
    PIX_STORE *clip = errorPending() ? nullptr : mirrorClip(source, axis, beside, progress, where);
    progress.report(1.0f, where);
    if (errorPending())
        dropStore(&clip);
    return clip;
}

} // namespace

PIX_STORE *createLeftRightMirrorClip(PIX_STORE *source)
{
    return oneMirrorClip(source, MIRROR_LEFT_RIGHT_AXIS, true, W_MIRROR_LEFT_RIGHT);
}

PIX_STORE *createTopBottomMirrorClip(PIX_STORE *source)
{
    return oneMirrorClip(source, MIRROR_TOP_BOTTOM_AXIS, false, W_MIRROR_TOP_BOTTOM);
}

PIX_STORE *createFourWayMirrorClip(PIX_STORE *source)
{
    CALL_GUARD guard;
    MIRROR_PROGRESS progress;
    progress.report(0.3f, W_MIRROR_FOUR_WAY);
    PIX_STORE *column = errorPending() ? nullptr
                                       : mirrorClip(source, MIRROR_TOP_BOTTOM_AXIS, false, progress, W_MIRROR_FOUR_WAY);
    progress.report(0.7f, W_MIRROR_FOUR_WAY);
    PIX_STORE *clip = nullptr;
    if (column != nullptr && !errorPending()) {
        clip = mirrorClip(column, MIRROR_LEFT_RIGHT_AXIS, true, progress, W_MIRROR_FOUR_WAY);
        progress.report(0.8f, W_MIRROR_FOUR_WAY);
    }
    dropStore(&column);
    progress.report(1.0f, W_MIRROR_FOUR_WAY);
    if (errorPending())
        dropStore(&clip);
    return clip;
}
