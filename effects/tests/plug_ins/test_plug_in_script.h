/* What the scripted test filter and the test export plug-in do, and what
 * they saw, through globals the tests reach by opening the same module. */
#ifndef LW_TEST_PLUG_IN_SCRIPT_H
#define LW_TEST_PLUG_IN_SCRIPT_H

#include <stdint.h>

#define TEST_SCRIPT_LOG_BYTES 64

typedef struct TEST_FILTER_SCRIPT {
    /* The result each selector gives (index = selector, 0 to 5). */
    int16_t results[6];
    /* Planes asked for. */
    int16_t inLo, inHi, outLo, outHi;
    uint8_t askIn, askOut, askMask;
    /* Ask for the rectangles through the advance-state callback inside
     * start instead of returning them. */
    uint8_t useAdvanceState;
    /* Output: 0 copies the input, 1 stores 255 minus the input, 2 fills
     * with fillValue. */
    uint8_t outputMode;
    uint8_t fillValue;
    /* Ask for a rectangle larger than the filter rectangle. */
    uint8_t oversize;
    /* Bytes of parameters the parameters selector makes (0: none). */
    int32_t parameterBytes;
} TEST_FILTER_SCRIPT;

typedef struct TEST_FILTER_LOG {
    char selectors[TEST_SCRIPT_LOG_BYTES]; /* '0' + selector per call */
    int32_t selectorCount;
    int32_t inRowBytes, outRowBytes, maskRowBytes;
    uint8_t firstIn[4];
    uint8_t firstMask;
    uint8_t sawParameters;
    uint8_t firstParameter;
    int16_t advanceResult;
    LW_RECT filterRect;
    int16_t planes;
    int16_t imageMode;
    uint8_t backColor[4], foreColor[4];
} TEST_FILTER_LOG;

typedef struct TEST_EXPORT_SCRIPT {
    int16_t prepareResult;
    int16_t startResult;
    int16_t finishResult;
    uint8_t noRect;
    int16_t loPlane, hiPlane;
} TEST_EXPORT_SCRIPT;

typedef struct TEST_EXPORT_LOG {
    char selectors[TEST_SCRIPT_LOG_BYTES];
    int32_t selectorCount;
    int32_t rowBytes;
    uint8_t firstData[4];
    int16_t imageMode;
    LW_POINT imageSize;
    int16_t planes;
    unsigned char filename[16];
} TEST_EXPORT_LOG;

#endif
