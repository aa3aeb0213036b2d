/*
 * Walks a plug-in through one export of a pixel store, handing over pixels one rectangle per call.
 * A single record carries the exchange: fillRecord describes the image once, fillExportData
 * answers the rectangle and planes standing in the record with a buffer, and freeData drops that
 * buffer after the call. initForExecute has to succeed before a run, since it clears the record
 * and sets the current entry that excuteOn insists on. From start onwards, a nonzero plug-in
 * result that ends the run leaves a pending error for the caller.
 */
#include "effects/plug_in_export_manager.h"

#include <algorithm>
#include <cstring>

#include "editor/session.h"
#include "effects/plug_in_callbacks.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

namespace {

constexpr char W_EXCUTE[] = "PLUG_IN_EXPORT_MANAGER::Excute()";
constexpr int32_t EXPORT_MAX_DATA = 0x18000;

// Does nothing, but gives the record a valid address, so a plug-in that calls hostProc simply
// returns.
void exportHostProc(int16_t, intptr_t *) {}

}  // namespace

// The base begins with the filter kind; setting the kind also marks the list stale, so the first
// lookup lists export modules.
PLUG_IN_EXPORT_MANAGER::PLUG_IN_EXPORT_MANAGER() { setPlugInType(LW_PLUG_IN_KIND_EXPORT); }

PLUG_IN_EXPORT_MANAGER::~PLUG_IN_EXPORT_MANAGER() { freeData(); }

void PLUG_IN_EXPORT_MANAGER::initForExecute(const char *name)
{
    CALL_GUARD guard;
    PLUG_IN_MANAGER::initForExecute(name);
    std::memset(&record, 0, sizeof record);
    sourceStore = nullptr;
}

void PLUG_IN_EXPORT_MANAGER::reportPlugInError(int32_t) {}

// Returns false without raising an error for a pixel type that has no image mode here, so a caller
// cannot tell that case from the pending error alone.
bool PLUG_IN_EXPORT_MANAGER::fillRecord()
{
    CALL_GUARD guard;
    Otype type = OTYPE_NONE;
    sourceStore->viewPixelType(&type);
    if (errorPending())
        return false;
    if (type == OTYPE_RGBA)
        record.imageMode = LW_MODE_RGB;
    else if (type == OTYPE_CMYKA)
        record.imageMode = LW_MODE_CMYK;
    else if (type == OTYPE_GRAYA)
        record.imageMode = LW_MODE_GREY;
    else
        return false;
    fillBufferProcs(&bufferProcs);
    fillHandleProcs(&handleProcs);
    fillResourceProcs(&resourceProcs);
    record.serialNumber = 0;
    record.abortProc = plugInAbortProc;
    record.progressProc = plugInProgressProc;
    record.displayPixels = plugInDisplayPixels;
    record.processEvent = plugInProcessEvent;
    record.hostProc = exportHostProc;
    record.hostSig = LW_PLUG_IN_HOST_SIG;
    record.bufferProcs = &bufferProcs;
    record.resourceProcs = &resourceProcs;
    record.handleProcs = &handleProcs;
    record.maxData = EXPORT_MAX_DATA;
    uint32_t width = 0, height = 0;
    sourceStore->viewSize(&width, &height);
    // The record holds 16-bit sizes, so a width of 40000 is stored as 32767 instead of wrapping to
    // a negative number. fillExportData clips to the stored size.
    record.imageSize.h = int16_t(std::min<uint32_t>(width, INT16_MAX));
    record.imageSize.v = int16_t(std::min<uint32_t>(height, INT16_MAX));
    record.depth = int16_t(pixBitsPerChannel[type]);
    record.planes = int16_t(pixColorChannelCount[type]);
    record.imageHRes = record.imageVRes = 72 << 16;
    static const char noName[] = "no name";
    // The name is stored with a leading length byte, 7 for "no name", and the terminating zero is
    // not copied.
    record.filename[0] = uint8_t(sizeof noName - 1);
    std::memcpy(record.filename + 1, noName, sizeof noName - 1);
    return true;
}

// The rectangle is clipped to the image and written back, so the plug-in
// walks exactly the buffer it gets; planes beyond the type's are held to it.
void PLUG_IN_EXPORT_MANAGER::fillExportData()
{
    CALL_GUARD guard;
    LW_RECT &rect = record.theRect;
    rect.top = std::max<int16_t>(rect.top, 0);
    rect.left = std::max<int16_t>(rect.left, 0);
    rect.bottom = std::min<int16_t>(rect.bottom, record.imageSize.v);
    rect.right = std::min<int16_t>(rect.right, record.imageSize.h);
    if (rect.bottom <= rect.top || rect.right <= rect.left)
        return;
    // The box includes its last row and column while the rectangle excludes them: bottom 10 and
    // right 20 become 9 and 19.
    const BBOX box(rect.top, rect.left, rect.right - 1, rect.bottom - 1);
    const int32_t width = rect.right - rect.left;
    const int16_t planes = record.planes;
    Otype type = OTYPE_NONE;
    sourceStore->viewPixelType(&type);
    char *buffer = nullptr;
    // Noted before clamping, because clamping can pull equal planes apart: with 3 planes, a
    // request for 7 to 7 would become 2 to 3 and no longer count as a single plane.
    const bool onePlane = record.loPlane == record.hiPlane;
    record.loPlane = std::clamp<int16_t>(record.loPlane, 0, int16_t(planes - 1));
    record.hiPlane = onePlane ? record.loPlane : std::clamp<int16_t>(record.hiPlane, record.loPlane, planes);
    // With 3 planes, 0 to 2 takes the colour buffer at 3 bytes a pixel and 0 to 3 the pixel buffer
    // at 4. A type with only one plane also comes this way, even when both planes are equal.
    if (record.loPlane != record.hiPlane || planes == 1) {
        if (record.hiPlane - record.loPlane + 1 == planes) {
            sourceStore->viewColorBuffer(type, box, &buffer, FALSE);
            record.rowBytes = width * planes;
        } else {
            sourceStore->viewPixelBuffer(type, box, &buffer, FALSE, FALSE);
            record.rowBytes = width * (planes + 1);
        }
    } else {
        sourceStore->viewChanBuffer(record.loPlane + 1, box, &buffer, FALSE);
        record.rowBytes = width;
    }
    if (!errorPending())
        record.data = buffer;
}

// Clearing the pointer makes repeated calls harmless, which matters because excuteOn and the
// destructor may both come here with nothing left to delete.
void PLUG_IN_EXPORT_MANAGER::freeData()
{
    if (record.data != nullptr)
        PIX_STORE::deletePixelBuffer(static_cast<char *>(record.data));
    record.data = nullptr;
}

void PLUG_IN_EXPORT_MANAGER::failWithResult() { reportError(ERR_SILENT_ABORT, "", W_EXCUTE); }

void PLUG_IN_EXPORT_MANAGER::Excute()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewTopPixStore(&store);
    if (errorPending())
        return;
    if (store == nullptr) {
        reportInvalidInvocation(W_EXCUTE);
        return;
    }
    excuteOn(store);
}

void PLUG_IN_EXPORT_MANAGER::excuteOn(PIX_STORE *store)
{
    CALL_GUARD guard;
    if (currentEntry == nullptr) {
        reportInvalidInvocation(W_EXCUTE);
        return;
    }
    sourceStore = store;
    if (!fillRecord())
        return;
    int32_t about = 0;
    callAbout(&about);
    if (errorPending())
        return;
    int16_t result = 0;
    if (currentEntry->viewVersionWord() > 2) {
        callPlugIn(LW_EXPORT_PREPARE, &record, &dataWord, &result);
        if (errorPending() || result == 1)
            return;
    }
    // Prepare may have left a value other than 1, which does not stop the run, so it is cleared
    // before start reports its own.
    result = 0;
    callPlugIn(LW_EXPORT_START, &record, &dataWord, &result);
    if (errorPending())
        return;
    if (result != 0) {
        reportPlugInError(result);
        // A failed start is still followed by finish. The result of finish is dropped here, as the
        // code from start has already been reported.
        int16_t finish = 0;
        callPlugIn(LW_EXPORT_FINISH, &record, &dataWord, &finish);
        if (!errorPending())
            failWithResult();
        return;
    }
    auto notEmpty = [](const LW_RECT &r) { return r.bottom > r.top && r.right > r.left; };
    // The plug-in ends the loop by emptying the rectangle or returning a nonzero result. A
    // rectangle wholly outside the image is clipped to empty; continue is still called, without a
    // new buffer, and the loop then stops unless the plug-in has set another rectangle.
    while (notEmpty(record.theRect) && result == 0 && !errorPending()) {
        fillExportData();
        if (!errorPending())
            callPlugIn(LW_EXPORT_CONTINUE, &record, &dataWord, &result);
        freeData();
    }
    // Kept apart because finish is called even after a failed continue, and its own result must
    // not hide the earlier one.
    const int16_t continueResult = result;
    int16_t finish = 0;
    if (!errorPending())
        callPlugIn(LW_EXPORT_FINISH, &record, &dataWord, &finish);
    freeData();
    // A plug-in that failed to continue or to finish has not exported.
    if (!errorPending() && (finish != 0 || continueResult != 0)) {
        reportPlugInError(finish != 0 ? finish : continueResult);
        failWithResult();
    }
    NESTED_LEVEL cleanup;
    if (SESSION *session = SESSION::current())
        session->resetCursors();
}
