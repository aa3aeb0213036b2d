/* Test module for the picture view's plug-in commands: "Shell Invert"
 * inverts the filter rectangle in one band once its parameter dialog is
 * confirmed; "Shell Refuse" answers its parameter dialog as cancelled. */
#include <string.h>

#include "platform/plug_in_interface.h"

/* What a cancelled dialog gives back: the user's cancel of the
 * interface. */
#define USER_CANCELLED (-128)

static void invertEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)data;
    LW_FILTER_RECORD *record = (LW_FILTER_RECORD *)block;
    LW_RECT none = {0, 0, 0, 0};
    *result = 0;
    if (selector == LW_FILTER_START) {
        record->inRect = record->outRect = record->filterRect;
        record->inLoPlane = record->outLoPlane = 0;
        record->inHiPlane = record->outHiPlane = (int16_t)(record->planes - 1);
    } else if (selector == LW_FILTER_CONTINUE) {
        int32_t rows = record->outRect.bottom - record->outRect.top;
        int32_t bytes = record->outRowBytes < record->inRowBytes ? record->outRowBytes : record->inRowBytes;
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t *in = (const uint8_t *)record->inData + (intptr_t)r * record->inRowBytes;
            uint8_t *out = (uint8_t *)record->outData + (intptr_t)r * record->outRowBytes;
            for (int32_t i = 0; i < bytes; ++i)
                out[i] = (uint8_t)(255 - in[i]);
        }
        record->inRect = record->outRect = none;
    }
}

static void refuseEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)block;
    (void)data;
    *result = selector == LW_FILTER_PARAMETERS ? USER_CANCELLED : 0;
}

static const LW_PLUG_IN_ENTRY entries[] = {
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Shell Invert", invertEntry},
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Shell Refuse", refuseEntry},
};

__attribute__((visibility("default"))) const LW_PLUG_IN_DESCRIPTOR lwPlugInDescriptor = {
    LW_PLUG_IN_TAG, sizeof(LW_PLUG_IN_DESCRIPTOR), sizeof(LW_PLUG_IN_ENTRY), 2, entries};
