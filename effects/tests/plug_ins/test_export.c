/* Test export module: "Export Old" (version word 2) and "Export New"
 * (version word 3), both driven by the test's script; a filter entry after
 * them, which a filter host never lists since the module's first entry is
 * of the export kind. */
#include <string.h>

#include "platform/plug_in_interface.h"
#include "test_plug_in_script.h"

/* Answers an export host's calls from a script global and notes in a log global what the host
   passed in. Start copies the image's description and sets the rectangle and planes wanted,
   continue samples the data that arrives, and prepare and finish only give their scripted results.
   Both export entries share one function and one log, which nothing here clears between runs. */
TEST_EXPORT_SCRIPT lwTestExportScript;
TEST_EXPORT_LOG lwTestExportLog;

static void exportEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)data;
    LW_EXPORT_RECORD *record = (LW_EXPORT_RECORD *)block;
    TEST_EXPORT_LOG *log = &lwTestExportLog;
    const TEST_EXPORT_SCRIPT *s = &lwTestExportScript;
    /* Stops at 63 characters, so the zero-initialised last byte still ends the string; later calls
       go unlogged. */
    if (log->selectorCount < TEST_SCRIPT_LOG_BYTES - 1)
        log->selectors[log->selectorCount++] = (char)('0' + selector);
    *result = 0;
    LW_RECT none = {0, 0, 0, 0};
    switch (selector) {
    case LW_EXPORT_PREPARE:
        *result = s->prepareResult;
        break;
    case LW_EXPORT_START:
        *result = s->startResult;
        log->imageMode = record->imageMode;
        log->imageSize = record->imageSize;
        log->planes = record->planes;
        memcpy(log->filename, record->filename, sizeof log->filename);
        /* With noRect set, the record keeps whatever rectangle and planes it came in with. */
        if (!s->noRect) {
            record->theRect.top = 0;
            record->theRect.left = 0;
            record->theRect.bottom = record->imageSize.v;
            record->theRect.right = record->imageSize.h;
            record->loPlane = s->loPlane;
            record->hiPlane = s->hiPlane;
        }
        break;
    case LW_EXPORT_CONTINUE:
        log->rowBytes = record->rowBytes;
        /* A row shorter than four bytes fills only part of firstData. */
        if (record->data != NULL)
            memcpy(log->firstData, record->data, record->rowBytes < 4 ? (size_t)record->rowBytes : 4);
        /* The whole image was asked for at start, so one continue empties the request. */
        record->theRect = none;
        break;
    case LW_EXPORT_FINISH:
        *result = s->finishResult;
        break;
    default:
        break;
    }
}

static void hiddenFilterEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)selector;
    (void)block;
    (void)data;
    *result = 0;
}

static const LW_PLUG_IN_ENTRY entries[] = {
    {LW_PLUG_IN_KIND_EXPORT, 2, 0, "Export Old", exportEntry},
    {LW_PLUG_IN_KIND_EXPORT, 3, 0, "Export New", exportEntry},
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Hidden Filter", hiddenFilterEntry},
};

/* The literal 3 must follow the length of entries. */
__attribute__((visibility("default"))) const LW_PLUG_IN_DESCRIPTOR lwPlugInDescriptor = {
    LW_PLUG_IN_TAG, sizeof(LW_PLUG_IN_DESCRIPTOR), sizeof(LW_PLUG_IN_ENTRY), 3, entries};
