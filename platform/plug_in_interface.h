/* The interface between the host and its filter and export plug-in
 * modules: the descriptor a module exports, the records the host hands its
 * entry points and the callback suites in them.  Plain C, so that a module
 * needs nothing of the library but this header.
 *
 * A module is a shared object that exports one data symbol,
 * LW_PLUG_IN_DESCRIPTOR_SYMBOL, of type LW_PLUG_IN_DESCRIPTOR.  The host
 * checks the descriptor's tag and every size it states before it reads an
 * entry: a module built against another layout lists nothing.  Each entry
 * names one plug-in: its kind ('8BFM' filter, '8BEM' export), its menu
 * name, its version word and its entry point.
 *
 * The entry point is called with a selector, the record of the run, the
 * address of the plug-in's data word (kept by the host between calls of one
 * run) and the address of the result, which the plug-in sets (0 success).
 */
#ifndef LW_PLATFORM_PLUG_IN_INTERFACE_H
#define LW_PLATFORM_PLUG_IN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LW_PLUG_IN_DESCRIPTOR_SYMBOL "lwPlugInDescriptor"
#define LW_PLUG_IN_TAG 0x4C57504Eu /* 'LWPN' */
#define LW_PLUG_IN_NAME_BYTES 64
#define LW_PLUG_IN_MAX_ENTRIES 64

#define LW_PLUG_IN_KIND_FILTER 0x3842464Du /* '8BFM' */
#define LW_PLUG_IN_KIND_EXPORT 0x3842454Du /* '8BEM' */
#define LW_PLUG_IN_HOST_SIG 0x3842494Du    /* '8BIM' */

/* Filter selectors. */
#define LW_FILTER_ABOUT 0
#define LW_FILTER_PARAMETERS 1
#define LW_FILTER_PREPARE 2
#define LW_FILTER_START 3
#define LW_FILTER_CONTINUE 4
#define LW_FILTER_FINISH 5

/* Export selectors. */
#define LW_EXPORT_ABOUT 0
#define LW_EXPORT_START 1
#define LW_EXPORT_CONTINUE 2
#define LW_EXPORT_FINISH 3
#define LW_EXPORT_PREPARE 4

/* Results a plug-in may give besides 0. */
#define LW_PLUG_IN_BAD_PARAMETERS (-30100)

/* Memory errors of the handle suite. */
#define LW_MEM_FULL (-108)
#define LW_NIL_HANDLE (-109)
#define LW_MEM_WZ (-111)

typedef void (*LW_PLUG_IN_ENTRY_POINT)(int16_t selector, void *record, intptr_t *data, int16_t *result);

typedef struct LW_PLUG_IN_ENTRY {
    uint32_t kind;
    /* The version word of the plug-in's interface: an export plug-in above
     * 2 is sent the prepare selector. */
    uint16_t version;
    uint16_t reserved;
    /* Zero-terminated within the field; an entry without a terminator is
     * not listed. */
    char name[LW_PLUG_IN_NAME_BYTES];
    LW_PLUG_IN_ENTRY_POINT entryPoint;
} LW_PLUG_IN_ENTRY;

typedef struct LW_PLUG_IN_DESCRIPTOR {
    uint32_t tag;             /* LW_PLUG_IN_TAG */
    uint32_t descriptorBytes; /* sizeof(LW_PLUG_IN_DESCRIPTOR) */
    uint32_t entryBytes;      /* sizeof(LW_PLUG_IN_ENTRY) */
    uint32_t entryCount;      /* at most LW_PLUG_IN_MAX_ENTRIES */
    const LW_PLUG_IN_ENTRY *entries;
} LW_PLUG_IN_DESCRIPTOR;

/* Movable memory: a handle is the address of a master pointer to the data. */
typedef char **LW_HANDLE;
typedef LW_HANDLE LW_BUFFER_ID;

typedef struct LW_RECT {
    int16_t top, left, bottom, right;
} LW_RECT;

typedef struct LW_POINT {
    int16_t v, h;
} LW_POINT;

typedef struct LW_RGB_COLOR {
    uint16_t red, green, blue;
} LW_RGB_COLOR;

typedef struct LW_BUFFER_PROCS {
    int16_t version; /* 2 */
    int16_t count;   /* 5 */
    int16_t (*allocate)(int32_t size, LW_BUFFER_ID *id);
    char *(*lock)(LW_BUFFER_ID id, uint8_t moveHigh);
    void (*unlock)(LW_BUFFER_ID id);
    void (*dispose)(LW_BUFFER_ID id);
    int32_t (*space)(void);
} LW_BUFFER_PROCS;

typedef struct LW_HANDLE_PROCS {
    int16_t version; /* 1 */
    int16_t count;   /* 7 */
    LW_HANDLE (*newHandle)(int32_t size);
    void (*dispose)(LW_HANDLE h);
    int32_t (*getSize)(LW_HANDLE h);
    int16_t (*setSize)(LW_HANDLE h, int32_t size);
    char *(*lock)(LW_HANDLE h, uint8_t moveHigh);
    void (*unlock)(LW_HANDLE h);
    void (*recoverSpace)(int32_t size);
} LW_HANDLE_PROCS;

typedef struct LW_RESOURCE_PROCS {
    int16_t version; /* 3 */
    int16_t count;   /* 4 */
    int16_t (*countResources)(uint32_t type);
    LW_HANDLE (*getResource)(uint32_t type, int16_t index);
    void (*deleteResource)(uint32_t type, int16_t index);
    int16_t (*addResource)(uint32_t type, LW_HANDLE data);
} LW_RESOURCE_PROCS;

typedef int16_t (*LW_PROPERTY_PROC)(uint32_t signature, uint32_t key, int32_t index, intptr_t *simple,
                                    LW_HANDLE *complex);

typedef struct LW_PROPERTY_PROCS {
    int16_t version; /* 1 */
    int16_t count;   /* 2 */
    LW_PROPERTY_PROC getProperty;
    LW_PROPERTY_PROC setProperty;
} LW_PROPERTY_PROCS;

typedef int16_t (*LW_RESAMPLE_PROC)(void *source, void *destination, LW_RECT *area, void *coords, int16_t method);

typedef struct LW_IMAGE_SERVICES_PROCS {
    int16_t version; /* 1 */
    int16_t count;   /* 2 */
    LW_RESAMPLE_PROC interpolate1D;
    LW_RESAMPLE_PROC interpolate2D;
} LW_IMAGE_SERVICES_PROCS;

typedef struct LW_PLATFORM_DATA {
    intptr_t mainWindow;
} LW_PLATFORM_DATA;

/* Colour services. */
#define LW_COLOR_CHOOSE 0
#define LW_COLOR_CONVERT 1
#define LW_COLOR_SAMPLE_POINT 2
#define LW_COLOR_GET_SPECIAL 3
#define LW_SPACE_CHOSEN (-1)
#define LW_SPACE_RGB 0
#define LW_SPACE_HSB 1
#define LW_SPACE_CMYK 2
#define LW_SPACE_GREY 4

typedef struct LW_COLOR_SERVICES_INFO {
    int32_t infoSize;
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    uint8_t resultGamutValid;
    uint8_t resultInGamut;
    int16_t components[4];
    int16_t specialColorId; /* get special colour: 0 foreground, else background */
} LW_COLOR_SERVICES_INFO;

/* A pixel map for the display callback. */
#define LW_MODE_GREY 1
#define LW_MODE_RGB 3
#define LW_MODE_CMYK 4

typedef struct LW_PIXEL_MAP {
    int32_t version;
    LW_RECT bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    const void *baseAddr;
} LW_PIXEL_MAP;

typedef uint8_t (*LW_ABORT_PROC)(void);
typedef void (*LW_PROGRESS_PROC)(int32_t done, int32_t total);
typedef void (*LW_PROCESS_EVENT_PROC)(void *event);
typedef int16_t (*LW_DISPLAY_PIXELS_PROC)(const LW_PIXEL_MAP *source, const LW_RECT *sourceRect, int32_t destRow,
                                          int32_t destCol, void *device);
typedef int16_t (*LW_ADVANCE_STATE_PROC)(void);
typedef int16_t (*LW_COLOR_SERVICES_PROC)(LW_COLOR_SERVICES_INFO *info);
typedef void (*LW_HOST_PROC)(int16_t selector, intptr_t *data);

typedef struct LW_FILTER_RECORD {
    int32_t serialNumber;
    LW_ABORT_PROC abortProc;
    LW_PROGRESS_PROC progressProc;
    LW_HANDLE parameters;
    LW_POINT imageSize;
    int16_t planes;
    LW_RECT filterRect;
    LW_RGB_COLOR background;
    LW_RGB_COLOR foreground;
    int32_t maxSpace;
    int32_t bufferSpace;
    LW_RECT inRect;
    int16_t inLoPlane, inHiPlane;
    LW_RECT outRect;
    int16_t outLoPlane, outHiPlane;
    void *inData;
    int32_t inRowBytes;
    void *outData;
    int32_t outRowBytes;
    uint8_t isFloating, haveMask, autoMask;
    LW_RECT maskRect;
    void *maskData;
    int32_t maskRowBytes;
    uint8_t backColor[4];
    uint8_t foreColor[4];
    uint32_t hostSig;
    LW_HOST_PROC hostProc;
    int16_t imageMode;
    int32_t imageHRes, imageVRes;
    uint8_t monitor[32];
    LW_PLATFORM_DATA *platformData;
    LW_BUFFER_PROCS *bufferProcs;
    LW_RESOURCE_PROCS *resourceProcs;
    LW_PROCESS_EVENT_PROC processEvent;
    LW_DISPLAY_PIXELS_PROC displayPixels;
    LW_HANDLE_PROCS *handleProcs;
    LW_ADVANCE_STATE_PROC advanceState;
    LW_PROPERTY_PROC getPropertyObsolete;
    LW_COLOR_SERVICES_PROC colorServices;
    LW_IMAGE_SERVICES_PROCS *imageServicesProcs;
    LW_PROPERTY_PROCS *propertyProcs;
} LW_FILTER_RECORD;

typedef struct LW_EXPORT_RECORD {
    int32_t serialNumber;
    LW_ABORT_PROC abortProc;
    LW_PROGRESS_PROC progressProc;
    int32_t maxData;
    int16_t imageMode;
    LW_POINT imageSize;
    int16_t depth;
    int16_t planes;
    int32_t imageHRes, imageVRes;
    LW_RECT theRect;
    int16_t loPlane, hiPlane;
    void *data;
    int32_t rowBytes;
    unsigned char filename[64];
    uint32_t hostSig;
    LW_HOST_PROC hostProc;
    LW_BUFFER_PROCS *bufferProcs;
    LW_RESOURCE_PROCS *resourceProcs;
    LW_PROCESS_EVENT_PROC processEvent;
    LW_DISPLAY_PIXELS_PROC displayPixels;
    LW_HANDLE_PROCS *handleProcs;
} LW_EXPORT_RECORD;

#ifdef __cplusplus
}
#endif

#endif
