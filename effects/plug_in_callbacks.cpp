/*
 * Implements the procedures a plug-in calls back into while it runs, and fills the suite tables
 * through which it finds them. The buffer and handle suites share one allocator, so a block from
 * either has the same record behind it. Colour conversions pass through 8-bit RGB on their way
 * from source to result space. The memory error, abort flag and current run are plain file-level
 * variables, so the calls must stay on one thread, and the error has to be read before the next
 * handle operation overwrites it.
 */
#include "effects/plug_in_callbacks.h"

#include <cstdlib>
#include <cstring>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/cmyk_to_rgb.h"
#include "kernels/color_models.h"
#include "kernels/hsb.h"
#include "pixels/color.h"
#include "platform/display_surface.h"
#include "platform/message_host.h"

namespace {

// The master record a handle points at; the data address comes first, so
// the handle is also the address of the data address.
struct HANDLE_RECORD {
    // Must stay the first field: newHandle hands out its address and recordOf casts that address
    // straight back to the record.
    char *data;
    uint32_t tag;
    size_t size;
};

constexpr uint32_t HANDLE_TAG = 0x464F544Fu;  // 'FOTO'
constexpr int16_t MEM_OK = 0;

// Set by newHandle, getHandleSize, setHandleSize and disposeHandle on success as well as on
// failure, so it describes the latest of these calls and not the first failure.
int16_t memoryError = MEM_OK;
bool abortFlag = false;
PLUG_IN_RUN *currentRun = nullptr;

HANDLE_RECORD *recordOf(LW_HANDLE handle) { return reinterpret_cast<HANDLE_RECORD *>(handle); }

void plugInNotice(const char *text)
{
    if (MESSAGE_HOST *host = currentMessageHost())
        host->showMessageBox(text, "", 0);
}

constexpr char W_COLOR_SPACE[] = "This color space is not supported.";

// ---- Buffer, handle and resource suites.

int16_t bufferAllocate(int32_t size, LW_BUFFER_ID *id)
{
    *id = newHandle(size);
    return *id == nullptr ? int16_t(LW_MEM_FULL) : int16_t(0);
}

char *handleLock(LW_HANDLE handle, uint8_t)
{
    if (handle == nullptr)
        return nullptr;
    lockHandle(handle);
    return *handle;
}

int32_t bufferSpace() { return 0; }

// setHandleSize sets memoryError on each of its paths, so the value returned belongs to this
// resize and not to an earlier call.
int16_t handleSetSize(LW_HANDLE handle, int32_t size)
{
    setHandleSize(handle, size);
    return memoryError;
}

void handleRecoverSpace(int32_t) { plugInNotice("PLUG_IN_MANAGER::recoverSpaceProc(...) is not implemented "); }

int16_t resourceCount(uint32_t) { return 0; }
LW_HANDLE resourceGet(uint32_t, int16_t) { return nullptr; }
void resourceDelete(uint32_t, int16_t) {}
int16_t resourceAdd(uint32_t, LW_HANDLE) { return 0; }

int16_t resampleProc(void *, void *, LW_RECT *, void *, int16_t)
{
    plugInNotice("PLUG_IN_MANAGER::resampleProc(...) is not implemented ");
    return 0;
}

// ---- Colour spaces, through RGB.

bool isKnownSpace(int16_t space)
{
    return space == LW_SPACE_RGB || space == LW_SPACE_HSB || space == LW_SPACE_CMYK || space == LW_SPACE_GREY;
}

// Only the low byte of each component counts, so 255 stays 255 and 300 becomes 44. Four entries
// are read whatever the space is. Grey is the fall-through case, so the space has to pass
// isKnownSpace before the call.
void componentsToRgb(int16_t space, const int16_t *components, uint8_t rgb[3])
{
    uint8_t c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = uint8_t(components[i] & 0xFF);
    if (space == LW_SPACE_RGB) {
        std::memcpy(rgb, c, 3);
    } else if (space == LW_SPACE_HSB) {
        uint8_t hsb[4] = {0, c[0], c[1], c[2]};
        uint8_t out[4] = {};
        hsbToRgb(hsb, out);
        std::memcpy(rgb, out + 1, 3);
    } else if (space == LW_SPACE_CMYK) {
        cmykToRgb(c, rgb);
    } else {
        rgb[0] = rgb[1] = rgb[2] = c[0];
    }
}

// The kernels take the pixel as alpha, red, green, blue, and their HSB and CMYK results also begin
// with a byte that is not handed on, hence the i + 1. Components beyond those of the result space
// keep what the plug-in put there: grey writes just the first.
void rgbToComponents(const uint8_t rgb[3], LW_COLOR_SERVICES_INFO *info)
{
    const uint8_t rgba[4] = {255, rgb[0], rgb[1], rgb[2]};
    switch (info->resultSpace) {
    case LW_SPACE_RGB:
        for (int i = 0; i < 3; ++i)
            info->components[i] = rgb[i];
        break;
    case LW_SPACE_HSB: {
        uint8_t hsb[4] = {};
        rgbToHsb(rgba, hsb);
        for (int i = 0; i < 3; ++i)
            info->components[i] = hsb[i + 1];
        break;
    }
    case LW_SPACE_CMYK: {
        uint8_t cmyka[5] = {};
        rgbToCmyk(rgba, cmyka);
        for (int i = 0; i < 4; ++i)
            info->components[i] = cmyka[i + 1];
        info->resultGamutValid = 1;
        break;
    }
    default:
        info->components[0] = int16_t(argbLuminance(rgba));
        break;
    }
}

void specialColor(LW_COLOR_SERVICES_INFO *info)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    COLOR *color = nullptr;
    if (info->specialColorId != 0)
        session->viewBackgroundColor(&color);
    else
        session->viewForegroundColor(&color);
    if (errorPending() || color == nullptr)
        return;
    float r = 0, g = 0, b = 0;
    color->viewRGB(&r, &g, &b);
    // The cast cuts the fraction off: 0.5 gives 127.5 and so 127.
    const uint8_t rgb[3] = {uint8_t(r * 255.0f), uint8_t(g * 255.0f), uint8_t(b * 255.0f)};
    rgbToComponents(rgb, info);
}

}  // namespace

// ---- Movable memory.

LW_HANDLE newHandle(int32_t size)
{
    if (size < 0) {
        memoryError = LW_MEM_FULL;
        return nullptr;
    }
    auto *record = static_cast<HANDLE_RECORD *>(std::calloc(1, sizeof(HANDLE_RECORD)));
    // A size of 0 still gets one byte, so an empty handle has a data address and null can mean
    // failure. calloc clears the block, so a plug-in starts from zeros.
    char *data = static_cast<char *>(std::calloc(size_t(size) > 0 ? size_t(size) : 1, 1));
    if (record == nullptr || data == nullptr) {
        std::free(record);
        std::free(data);
        memoryError = LW_MEM_FULL;
        return nullptr;
    }
    record->data = data;
    record->tag = HANDLE_TAG;
    record->size = size_t(size);
    memoryError = MEM_OK;
    return &record->data;
}

int32_t getHandleSize(LW_HANDLE handle)
{
    if (handle == nullptr) {
        memoryError = LW_NIL_HANDLE;
        return 0;
    }
    memoryError = MEM_OK;
    return int32_t(recordOf(handle)->size);
}

// A new size keeps the handle but may move the data, as realloc is free to, so an address taken by
// dereferencing or locking before the call has to be fetched again. On failure the old block, its
// size and its bytes stay in place.
void setHandleSize(LW_HANDLE handle, int32_t size)
{
    if (handle == nullptr) {
        memoryError = LW_MEM_WZ;
        return;
    }
    HANDLE_RECORD *record = recordOf(handle);
    if (record->data == nullptr || size < 0) {
        memoryError = LW_MEM_FULL;
        return;
    }
    // realloc with a size of 0 may free the block, so an empty handle keeps one byte.
    char *grown = static_cast<char *>(std::realloc(record->data, size > 0 ? size_t(size) : 1));
    if (grown == nullptr) {
        memoryError = LW_MEM_FULL;
        return;
    }
    // realloc leaves added bytes undefined. Growing from 10 to 16 clears bytes 10 to 15; shrinking
    // skips this.
    if (size_t(size) > record->size)
        std::memset(grown + record->size, 0, size_t(size) - record->size);
    record->data = grown;
    record->size = size_t(size);
    memoryError = MEM_OK;
}

void disposeHandle(LW_HANDLE handle)
{
    if (handle == nullptr) {
        memoryError = LW_NIL_HANDLE;
        return;
    }
    HANDLE_RECORD *record = recordOf(handle);
    std::free(record->data);
    std::free(record);
    memoryError = MEM_OK;
}

// The data block never moves, so locking changes nothing a plug-in sees.
void lockHandle(LW_HANDLE) {}
void unlockHandle(LW_HANDLE) {}

int16_t viewMemoryError() { return memoryError; }

// ---- Run-wide state.

void setPlugInAbortFlag(bool on) { abortFlag = on; }
void setCurrentPlugInRun(PLUG_IN_RUN *run) { currentRun = run; }
PLUG_IN_RUN *viewCurrentPlugInRun() { return currentRun; }

// ---- Callbacks.

uint8_t plugInAbortProc()
{
    if (!abortFlag)
        return 0;
    // Reading the flag uses it up: one setPlugInAbortFlag(true) answers a single poll with 1, and
    // the next poll gets 0 again.
    abortFlag = false;
    return 1;
}

void plugInProgressProc(int32_t, int32_t) {}

void plugInProcessEvent(void *) {}

// A failure inside advanceState does not show in the returned 0; it stays pending, and the run
// picks it up when the plug-in returns from its call.
int16_t plugInAdvanceStateProc()
{
    if (currentRun != nullptr)
        currentRun->advanceState();
    return 0;
}

int16_t plugInPropertyProc(uint32_t, uint32_t key, int32_t, intptr_t *, LW_HANDLE *)
{
    static const uint32_t known[] = {
        0x0055524Cu, 0x626E6448u /* bndH */, 0x626E6456u /* bndV */, 0x63617074u /* capt */,
        0x636C7061u /* clpa */, 0x63707972u /* cpyr */, 0x67726D6Au /* grmj */, 0x67726D6Eu /* grmn */,
        0x6867616Du /* hgam */, 0x69636C72u /* iclr */, 0x696E7470u /* intp */, 0x6D6F6465u /* mode */,
        0x6E6D6368u /* nmch */, 0x6E6D7061u /* nmpa */, 0x6E756368u /* nuch */, 0x6E757061u /* nupa */,
        0x70617468u /* path */, 0x726F7248u /* rorH */, 0x726F7256u /* rorV */, 0x72756C72u /* rulr */,
        0x73737472u /* sstr */, 0x74677061u /* tgpa */, 0x7469746Cu /* titl */, 0x776B7061u /* wkpa */,
        0x77746368u /* wtch */};
    for (uint32_t k : known) {
        if (k == key)
            return 0;
    }
    plugInNotice("PLUG_IN_MANAGER::setPropertyProc, illegal key.");
    return 0;
}

int16_t plugInColorServices(LW_COLOR_SERVICES_INFO *info)
{
    if (info == nullptr)
        return 0;
    // Resolved before the switch, because isKnownSpace does not list LW_SPACE_CHOSEN and a
    // conversion would be refused as unsupported. Once resolved, result and source are equal and a
    // conversion leaves the components unchanged.
    if (info->resultSpace == LW_SPACE_CHOSEN)
        info->resultSpace = info->sourceSpace;
    switch (info->selector) {
    case LW_COLOR_CONVERT: {
        if (!isKnownSpace(info->sourceSpace) || !isKnownSpace(info->resultSpace)) {
            plugInNotice(W_COLOR_SPACE);
            break;
        }
        if (info->resultSpace == info->sourceSpace)
            break;
        uint8_t rgb[3];
        componentsToRgb(info->sourceSpace, info->components, rgb);
        rgbToComponents(rgb, info);
        break;
    }
    case LW_COLOR_GET_SPECIAL:
        if (!isKnownSpace(info->resultSpace))
            plugInNotice(W_COLOR_SPACE);
        else
            specialColor(info);
        break;
    case LW_COLOR_SAMPLE_POINT:
        plugInNotice("Not implemented. PLUG_IN_MANAGER::colorServices, case plugIncolorServicesSamplePoint");
        break;
    default:
        // Choosing needs the colour picker window, which a headless host
        // has not: the colour stays as the plug-in gave it.
        break;
    }
    return 0;
}

// Draws a plug-in's pixels on the surface that arrives as the device argument. A null source,
// rectangle or surface, or a rectangle without area, ends the call quietly, while an unsupported
// mode reports an error; the result is 0 in all these cases.
int16_t plugInDisplayPixels(const LW_PIXEL_MAP *source, const LW_RECT *rect, int32_t destRow, int32_t destCol,
                            void *device)
{
    CALL_GUARD guard;
    if (source == nullptr || rect == nullptr)
        return 0;
    const int32_t width = rect->right - rect->left;
    const int32_t height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0)
        return 0;
    int32_t b = 0;
    if (source->imageMode == LW_MODE_GREY)
        b = 1;
    else if (source->imageMode == LW_MODE_RGB)
        b = 3;
    else if (source->imageMode == LW_MODE_CMYK)
        b = 4;
    if (b == 0) {
        reportError(ERR_SILENT_ABORT,
                    "API PLUG_IN_MANAGER::displayPixels does not support modes  other that RGB, CMYK and Gray",
                    "PLUG_IN_MANAGER::allocateBuffer( int32 size, BufferID *buffer)");
        return 0;
    }
    auto *surface = static_cast<DISPLAY_SURFACE *>(device);
    if (surface == nullptr || source->baseAddr == nullptr)
        return 0;
    const int32_t boundsWidth = source->bounds.right - source->bounds.left;
    const auto *base = static_cast<const uint8_t *>(source->baseAddr) +
                       intptr_t(b) * (intptr_t(boundsWidth) * (rect->top - source->bounds.top) + rect->left -
                                      source->bounds.left);
    uint8_t *pixels = surface->pixels();
    const int32_t sw = surface->width();
    const int32_t sh = surface->height();
    for (int32_t y = 0; y < height; ++y) {
        const int32_t row = destRow + y;
        if (row < 0 || row >= sh)
            continue;
        const uint8_t *from = base + intptr_t(y) * source->rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t col = destCol + x;
            const uint8_t *p = from + intptr_t(x) * source->colBytes;
            if (col < 0 || col >= sw)
                continue;
            uint8_t rgb[3];
            if (b == 1) {
                rgb[0] = rgb[1] = rgb[2] = p[0];
            } else {
                uint8_t planes[4];
                // planeBytes leads from one component to the next and colBytes from one pixel to
                // the next, so interleaved and planar maps take the same path: interleaved RGB has
                // steps of 1 and 3.
                for (int32_t k = 0; k < b; ++k)
                    planes[k] = p[intptr_t(k) * source->planeBytes];
                if (b == 3)
                    std::memcpy(rgb, planes, 3);
                else
                    cmykToRgb(planes, rgb);
            }
            // The surface has four bytes per pixel, row after row without padding: on one 100
            // wide, row 2 and column 5 start at byte 820.
            uint8_t *d = pixels + (intptr_t(row) * sw + col) * 4;
            d[0] = 0;
            d[1] = rgb[0];
            d[2] = rgb[1];
            d[3] = rgb[2];
        }
    }
    DISPLAY_RECT changed;
    changed.top = destRow;
    changed.left = destCol;
    // The surface's rectangle includes its last row and column, unlike LW_RECT, hence the - 1:
    // three rows drawn at row 10 give 10 to 12.
    changed.bottom = destRow + height - 1;
    changed.right = destCol + width - 1;
    surface->invalidate(changed);
    return 0;
}

// Version and count describe the table to the plug-in, so count has to follow when a procedure is
// added or removed; here, as in the other tables, it equals the entries set. Buffers are handles,
// hence the shared unlock and dispose.
void fillBufferProcs(LW_BUFFER_PROCS *procs)
{
    procs->version = 2;
    procs->count = 5;
    procs->allocate = bufferAllocate;
    procs->lock = handleLock;
    procs->unlock = unlockHandle;
    procs->dispose = disposeHandle;
    procs->space = bufferSpace;
}

void fillHandleProcs(LW_HANDLE_PROCS *procs)
{
    procs->version = 1;
    procs->count = 7;
    procs->newHandle = newHandle;
    procs->dispose = disposeHandle;
    procs->getSize = getHandleSize;
    procs->setSize = handleSetSize;
    procs->lock = handleLock;
    procs->unlock = unlockHandle;
    procs->recoverSpace = handleRecoverSpace;
}

void fillResourceProcs(LW_RESOURCE_PROCS *procs)
{
    procs->version = 3;
    procs->count = 4;
    procs->countResources = resourceCount;
    procs->getResource = resourceGet;
    procs->deleteResource = resourceDelete;
    procs->addResource = resourceAdd;
}

void fillPropertyProcs(LW_PROPERTY_PROCS *procs)
{
    procs->version = 1;
    procs->count = 2;
    procs->getProperty = plugInPropertyProc;
    procs->setProperty = plugInPropertyProc;
}

void fillImageServicesProcs(LW_IMAGE_SERVICES_PROCS *procs)
{
    procs->version = 1;
    procs->count = 2;
    procs->interpolate1D = resampleProc;
    procs->interpolate2D = resampleProc;
}
