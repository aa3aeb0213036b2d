/* Test filter module: "Invert" and "Pass Through" work over the filter
 * rectangle in bands of 128 rows; "Scripted" does what the test's script
 * says and logs what it saw. */
#include <string.h>

#include "platform/plug_in_interface.h"
#include "test_plug_in_script.h"

/* Three filters behind one descriptor, each of which asks for pixels by setting rectangles in the
   record and handles them on a later call. Two of them walk the filter rectangle band by band with
   shared helpers and keep no state but the record's own rectangles. The third takes its requests,
   results and output from a script global and writes what it saw to a log global. In all three,
   empty rectangles mean that nothing more is wanted. */
#define BAND_ROWS 128

TEST_FILTER_SCRIPT lwTestFilterScript;
TEST_FILTER_LOG lwTestFilterLog;

/* Asks for the band starting at top, the same for input and output. A filter rectangle from row 0
   to 300 gives 0 to 128, 128 to 256 and 256 to 300; the next call has top 300 and asks for
   nothing. */
static void askBand(LW_FILTER_RECORD *record, int16_t top)
{
    LW_RECT band = record->filterRect;
    band.top = top;
    if (band.bottom - band.top > BAND_ROWS)
        band.bottom = (int16_t)(band.top + BAND_ROWS);
    if (band.top >= record->filterRect.bottom) {
        memset(&band, 0, sizeof band);
    }
    record->inRect = band;
    record->outRect = band;
    record->inLoPlane = record->outLoPlane = 0;
    /* Plane bounds are inclusive: three planes are asked for as 0 to 2. */
    record->inHiPlane = record->outHiPlane = (int16_t)(record->planes - 1);
}

static void copyBand(LW_FILTER_RECORD *record, int invert)
{
    int32_t rows = record->outRect.bottom - record->outRect.top;
    /* The shorter stride bounds the work, so neither row is overrun; bytes between the pixels and
       the end of that stride are processed too. */
    int32_t bytes = record->outRowBytes < record->inRowBytes ? record->outRowBytes : record->inRowBytes;
    for (int32_t r = 0; r < rows; ++r) {
        /* Widening before the multiplication keeps a large row offset out of 32-bit arithmetic. */
        const uint8_t *in = (const uint8_t *)record->inData + (intptr_t)r * record->inRowBytes;
        uint8_t *out = (uint8_t *)record->outData + (intptr_t)r * record->outRowBytes;
        if (invert) {
            for (int32_t i = 0; i < bytes; ++i)
                out[i] = (uint8_t)(255 - in[i]);
        } else {
            memcpy(out, in, (size_t)bytes);
        }
    }
}

static void banded(int16_t selector, void *block, int16_t *result, int invert)
{
    LW_FILTER_RECORD *record = (LW_FILTER_RECORD *)block;
    *result = 0;
    if (selector == LW_FILTER_START) {
        askBand(record, record->filterRect.top);
    } else if (selector == LW_FILTER_CONTINUE) {
        copyBand(record, invert);
        /* The finished band's bottom is the only record of progress, so outRect must still hold
           the last request here. The copy has to come first, since askBand overwrites it. */
        askBand(record, record->outRect.bottom);
    }
}

static void invertEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)data;
    banded(selector, block, result, 1);
}

static void passThroughEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)data;
    banded(selector, block, result, 0);
}

static void scriptedRequest(LW_FILTER_RECORD *record)
{
    const TEST_FILTER_SCRIPT *s = &lwTestFilterScript;
    LW_RECT all = record->filterRect;
    if (s->oversize) {
        /* Five more on every side: rows 10 to 20 become 5 to 25. */
        all.top = (int16_t)(all.top - 5);
        all.left = (int16_t)(all.left - 5);
        all.bottom = (int16_t)(all.bottom + 5);
        all.right = (int16_t)(all.right + 5);
    }
    LW_RECT none = {0, 0, 0, 0};
    /* Input and output get the same rectangle when both are asked for, which lets scriptedOutput
       pair their rows by index. */
    record->inRect = s->askIn ? all : none;
    record->outRect = s->askOut ? all : none;
    record->maskRect = s->askMask ? all : none;
    record->inLoPlane = s->inLo;
    record->inHiPlane = s->inHi;
    record->outLoPlane = s->outLo;
    record->outHiPlane = s->outHi;
}

static void noteBuffers(LW_FILTER_RECORD *record)
{
    TEST_FILTER_LOG *log = &lwTestFilterLog;
    log->inRowBytes = record->inRowBytes;
    log->outRowBytes = record->outRowBytes;
    log->maskRowBytes = record->maskRowBytes;
    /* At most four bytes are sampled, fewer if the row is shorter; without a buffer the earlier
       sample stays in the log. */
    if (record->inData != NULL)
        memcpy(log->firstIn, record->inData, record->inRowBytes < 4 ? (size_t)record->inRowBytes : 4);
    if (record->maskData != NULL)
        log->firstMask = *(const uint8_t *)record->maskData;
}

static void scriptedOutput(LW_FILTER_RECORD *record)
{
    const TEST_FILTER_SCRIPT *s = &lwTestFilterScript;
    if (record->outData == NULL)
        return;
    int32_t rows = record->outRect.bottom - record->outRect.top;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t *out = (uint8_t *)record->outData + (intptr_t)r * record->outRowBytes;
        const uint8_t *in =
            record->inData != NULL ? (const uint8_t *)record->inData + (intptr_t)r * record->inRowBytes : NULL;
        for (int32_t i = 0; i < record->outRowBytes; ++i) {
            /* The fill value also stands in where input is missing: with 12 output bytes and 8
               input bytes a row, bytes 8 to 11 are filled in any mode. */
            if (s->outputMode == 2 || in == NULL || i >= record->inRowBytes)
                out[i] = s->fillValue;
            else
                out[i] = s->outputMode == 1 ? (uint8_t)(255 - in[i]) : in[i];
        }
    }
}

/* Selectors outside 0 to 5 have no slot in the script's results and give 0. */
static void scriptedEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)data;
    LW_FILTER_RECORD *record = (LW_FILTER_RECORD *)block;
    TEST_FILTER_LOG *log = &lwTestFilterLog;
    const TEST_FILTER_SCRIPT *s = &lwTestFilterScript;
    if (log->selectorCount < TEST_SCRIPT_LOG_BYTES - 1)
        log->selectors[log->selectorCount++] = (char)('0' + selector);
    *result = selector >= 0 && selector < 6 ? s->results[selector] : 0;
    switch (selector) {
    case LW_FILTER_PARAMETERS:
        /* A handle already in the record is kept, so its contents survive a repeated call. New
           blocks are filled with 0x5A, which prepare then logs as firstParameter. */
        if (s->parameterBytes > 0 && record->parameters == NULL) {
            record->parameters = record->handleProcs->newHandle(s->parameterBytes);
            if (record->parameters != NULL)
                memset(*record->parameters, 0x5A, (size_t)s->parameterBytes);
        }
        break;
    case LW_FILTER_PREPARE:
        log->sawParameters = record->parameters != NULL;
        log->firstParameter = record->parameters != NULL ? (uint8_t)**record->parameters : 0;
        log->filterRect = record->filterRect;
        log->planes = record->planes;
        log->imageMode = record->imageMode;
        memcpy(log->backColor, record->backColor, 4);
        memcpy(log->foreColor, record->foreColor, 4);
        break;
    case LW_FILTER_START:
        /* A scripted failure at start leaves the record's rectangles and planes untouched. */
        if (*result != 0)
            break;
        scriptedRequest(record);
        /* The request must be in the record before advanceState is called, and the buffers are
           read only after it. Clearing the rectangles then leaves nothing to ask for in a
           continue. */
        if (s->useAdvanceState) {
            log->advanceResult = record->advanceState();
            noteBuffers(record);
            scriptedOutput(record);
            LW_RECT none = {0, 0, 0, 0};
            record->inRect = record->outRect = record->maskRect = none;
        }
        break;
    case LW_FILTER_CONTINUE:
        noteBuffers(record);
        scriptedOutput(record);
        {
            LW_RECT none = {0, 0, 0, 0};
            record->inRect = record->outRect = record->maskRect = none;
        }
        break;
    default:
        break;
    }
}

static const LW_PLUG_IN_ENTRY entries[] = {
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Invert", invertEntry},
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Pass Through", passThroughEntry},
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Scripted", scriptedEntry},
};

__attribute__((visibility("default"))) const LW_PLUG_IN_DESCRIPTOR lwPlugInDescriptor = {
    LW_PLUG_IN_TAG, sizeof(LW_PLUG_IN_DESCRIPTOR), sizeof(LW_PLUG_IN_ENTRY), 3, entries};
