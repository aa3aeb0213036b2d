// A picture filled by an image calculation over other stores.
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/progress_step.h"
#include "pixels/pix_store.h"

void PICTURE::computeImage(int32_t kind, void *params, COLOR *color, PIX_STORE *first, PIX_STORE *second,
                           PIX_STORE *third)
{
    CALL_GUARD guard;
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (errorPending())
        return;
    if (work == nullptr || first == nullptr) {
        reportInvalidInvocation("PICTURE::computeImage( long, void *, COLOR *, PIX_STORE *, PIX_STORE *, PIX_STORE * )");
        return;
    }
    PROGRESS_STEP progress;
    progress.report(0.8f);
    work->combineTilesFrom(kind, params, color, first, second, third);
    if (!errorPending())
        commit();
    PIX_STORE *thumbnail = nullptr;
    if (!errorPending())
        _viewThumbNail(&thumbnail);
    progress.report(0.9f);
    if (!errorPending() && thumbnail != nullptr)
        thumbnail->copyTilesFrom(work);
    PIX_STORE *base = nullptr;
    if (!errorPending())
        viewCurrPixStore(&base);
    if (errorPending() || base == nullptr || base == work)
        return;
    BBOX whole;
    base->viewBBox(whole);
    progress.report(1.0f);
    // The computed pixels carry their own alpha: the copy keeps it (no
    // opacity is laid over the copied area).
    LONG_POINT origin(0, 0);
    base->copyFrom(work, whole, origin, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
}
