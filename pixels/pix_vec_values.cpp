// Pixel vectors read as values of a colour model, and the weighted
// accumulation of the resampling passes.
#include "foundation/error_slots.h"
#include "kernels/conversion_tables.h"
#include "kernels/otype.h"
#include "pixels/compixel_list.h"
#include "pixels/pix_vec.h"

void PIX_VEC::getColorValues(int32_t i, Otype model, int32_t *values) const
{
    CALL_GUARD guard;
    if (model < 0 || model > 14)
        return;
    PixelToValuesRoutine routine = pixelToValues[pixelType][model];
    if (routine)
        routine(pixelAt(i), values);
}

void PIX_VEC::getPixelValues(int32_t i, Otype model, int32_t *values) const
{
    CALL_GUARD guard;
    if (model < 0 || model > 14)
        return;
    PixelToValuesRoutine routine = pixelToValuesWithAlpha[pixelType][model];
    if (routine)
        routine(pixelAt(i), values);
}

// Both walks visit the composite pixels of the list, one per vector pixel;
// they also stop at the vector's last pixel, so that a list longer than the
// vector never reads or writes past it.
void PIX_VEC::accumulateChannels(int32_t weight, COMPIXEL_LIST *list)
{
    CALL_GUARD guard;
    int32_t *sums = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&sums, &found);
    for (int32_t n = 0; found && n < count && !errorPending(); ++n) {
        for (int32_t c = 0; c < channelCount; ++c) {
            int32_t value = 0;
            getChan(n, c, &value);
            sums[c] += weight * value;
        }
        list->viewNext(&sums, &found);
    }
}

void PIX_VEC::divideChannels(int32_t divisor, COMPIXEL_LIST *list)
{
    CALL_GUARD guard;
    if (divisor == 0)
        return;
    int32_t *sums = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&sums, &found);
    for (int32_t n = 0; found && n < count && !errorPending(); ++n) {
        for (int32_t c = 0; c < channelCount; ++c)
            setChan(n, c, sums[c] / divisor);
        list->viewNext(&sums, &found);
    }
}

