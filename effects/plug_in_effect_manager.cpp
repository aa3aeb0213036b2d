/*
 * Runs an image filter plug-in as a colour effect. setPlugInName and then setParamBlock or
 * acquireParam prepare the record both sides share; _perform applies the plug-in to the region,
 * while acquireParam has it gather parameters and then makes a preview run. Both go through
 * P_perform, which keeps lending pixel buffers for the rectangles the plug-in asks for until it
 * asks for none. The out, in and mask members remember what was lent, so results go back to the
 * right place although the plug-in has already put its next request into the record.
 */
#include "effects/plug_in_effect_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/plug_in_effect_manager_maker.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace {

constexpr char W_P_PERFORM[] = "PLUG_IN_EFFECT_MANAGER::P_perform()";
constexpr char W_PERFORM[] = "PLUG_IN_EFFECT_MANAGER::_perform()";
constexpr char W_ACQUIRE[] = "PLUG_IN_EFFECT_MANAGER::acquireParam( short**result_ptr )";
constexpr char W_SET_PARAM_BLOCK[] = "PLUG_IN_EFFECT_MANAGER::setParamBlock(char* the_param_ptr, "
                                     "\t\t\t\t\t\t\t\tlong size)";
// The Mac OS file-not-found result that tells a caller the plug-in is gone.
constexpr int16_t PLUG_IN_FILE_NOT_FOUND = -43;
constexpr int32_t PLUG_IN_MAX_SPACE = 0x400000;

// Its own inverse, 30 to 225 and back, so the same call turns CMYK inks for the plug-in and
// returns them.
void invertBytes(char *data, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        data[i] = char(255 - uint8_t(data[i]));
}

int16_t asInt16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

PLUG_IN_EFFECT_MANAGER *makeForSession(const char *folder)
{
    auto *made = new (std::nothrow) PLUG_IN_EFFECT_MANAGER();
    if (made != nullptr)
        made->setPlugInFolder(folder);
    return made;
}

void setSessionFolder(PLUG_IN_EFFECT_MANAGER *manager, const char *folder) { manager->setPlugInFolder(folder); }

void endForSession(PLUG_IN_EFFECT_MANAGER *manager) { delete manager; }

const PLUG_IN_EFFECT_MANAGER_MAKER SESSION_PLUG_IN_MAKER = {makeForSession, setSessionFolder, endForSession};

}  // namespace

PLUG_IN_EFFECT_MANAGER::PLUG_IN_EFFECT_MANAGER() : COLOR_EFFECT(newPersArgs(0, 4, 4))
{
    manager.setPlugInType(LW_PLUG_IN_KIND_FILTER);
}

// discardParams also takes this object out of the current-run slot, so an advance-state call
// cannot reach it once it is gone.
PLUG_IN_EFFECT_MANAGER::~PLUG_IN_EFFECT_MANAGER()
{
    freeBuffers();
    discardParams();
}

void PLUG_IN_EFFECT_MANAGER::installSessionMaker() { installPlugInEffectManagerMaker(&SESSION_PLUG_IN_MAKER); }

// The record points at suite tables that are members of this object, so it is good only as long as
// the object lives and stays at its address. setPlugInName calls this after clearing the record,
// which wipes the pointers too.
void PLUG_IN_EFFECT_MANAGER::installCallbacks()
{
    fillBufferProcs(&bufferProcs);
    fillHandleProcs(&handleProcs);
    fillResourceProcs(&resourceProcs);
    fillImageServicesProcs(&imageServicesProcs);
    fillPropertyProcs(&propertyProcs);
    record.abortProc = plugInAbortProc;
    record.progressProc = plugInProgressProc;
    record.processEvent = plugInProcessEvent;
    record.displayPixels = plugInDisplayPixels;
    record.bufferProcs = &bufferProcs;
    record.resourceProcs = &resourceProcs;
    record.handleProcs = &handleProcs;
    record.advanceState = plugInAdvanceStateProc;
    record.getPropertyObsolete = plugInPropertyProc;
    record.colorServices = plugInColorServices;
    record.imageServicesProcs = &imageServicesProcs;
    record.propertyProcs = &propertyProcs;
    record.platformData = &platformData;
    record.hostProc = nullptr;
    record.hostSig = 0;
}

void PLUG_IN_EFFECT_MANAGER::setPlugInName(const char *name)
{
    CALL_GUARD guard;
    // Clearing the record must not lose a parameter block the host holds.
    discardParams();
    plugInName = name != nullptr ? name : "";
    std::memset(&record, 0, sizeof record);
    installCallbacks();
    setCurrentPlugInRun(this);
}

void PLUG_IN_EFFECT_MANAGER::discardParams()
{
    if (hostOwnsParameters && record.parameters != nullptr)
        disposeHandle(record.parameters);
    if (hostOwnsParameters)
        record.parameters = nullptr;
    hostOwnsParameters = FALSE;
    parametersValid = FALSE;
    if (viewCurrentPlugInRun() == this)
        setCurrentPlugInRun(nullptr);
}

// A held block of the same size is overwritten in place; one of another size is disposed of first,
// so going from 12 to 20 bytes takes a new handle. A size of 0 or less leaves no block but still
// counts as valid, and viewParamSize then answers 0.
void PLUG_IN_EFFECT_MANAGER::setParamBlock(const char *bytes, int32_t size)
{
    CALL_GUARD guard;
    if (hostOwnsParameters && record.parameters != nullptr && getHandleSize(record.parameters) != size) {
        disposeHandle(record.parameters);
        record.parameters = nullptr;
        hostOwnsParameters = FALSE;
    }
    if (size <= 0) {
        if (hostOwnsParameters && record.parameters != nullptr)
            disposeHandle(record.parameters);
        record.parameters = nullptr;
        hostOwnsParameters = FALSE;
    } else {
        if (!hostOwnsParameters || record.parameters == nullptr) {
            record.parameters = newHandle(size);
            if (record.parameters == nullptr) {
                hostOwnsParameters = FALSE;
                reportError(ERR_PLUG_IN_PARAMETERS, "Cannot alloc parameter handle", W_SET_PARAM_BLOCK);
                return;
            }
        }
        std::memcpy(*record.parameters, bytes, size_t(size));
        hostOwnsParameters = TRUE;
    }
    parametersValid = TRUE;
}

void PLUG_IN_EFFECT_MANAGER::viewParamSize(int32_t *size)
{
    *size = parametersValid && record.parameters != nullptr ? getHandleSize(record.parameters) : 0;
}

void PLUG_IN_EFFECT_MANAGER::copyParams(char *bytes)
{
    if (!parametersValid || record.parameters == nullptr)
        return;
    std::memcpy(bytes, *record.parameters, size_t(getHandleSize(record.parameters)));
}

void PLUG_IN_EFFECT_MANAGER::fillRecordForStore()
{
    CALL_GUARD guard;
    uint32_t width = 0, height = 0;
    store->viewSize(&width, &height);
    record.imageSize.v = asInt16(height);
    record.imageSize.h = asInt16(width);
    // Alpha does not count as a plane: a type of four channels gives 3. A type outside the table
    // gives 0 and is not used as an index.
    planes = int16_t(storeType > OTYPE_NONE && storeType < OTYPE_COUNT ? pixChannelCount[storeType] - 1 : 0);
    record.planes = planes;
    const int32_t k = scaleFactor;
    const BBOX &area = colorRegion;
    if (area.isEmpty()) {
        record.filterRect = LW_RECT{asInt16(area.top), asInt16(area.left), asInt16(area.top), asInt16(area.left)};
    } else if (k < 2) {
        record.filterRect = LW_RECT{asInt16(area.top), asInt16(area.left), asInt16(int64_t(area.bottom) + 1),
                                    asInt16(int64_t(area.right) + 1)};
    } else {
        const int64_t top = area.top / k;
        const int64_t left = area.left / k;
        // Rounded up, so a partly covered step still counts: rows 4 to 8 with k = 2 are five rows,
        // (5 + 1) / 2 = 3, and with top at 2 the rectangle runs from 2 to 5.
        const int64_t rows = (int64_t(area.bottom) - area.top + 1 + k - 1) / k;
        const int64_t cols = (int64_t(area.right) - area.left + 1 + k - 1) / k;
        record.filterRect = LW_RECT{asInt16(top), asInt16(left), asInt16(top + rows), asInt16(left + cols)};
    }
    record.maxSpace = PLUG_IN_MAX_SPACE;
    record.bufferSpace = 0;
    record.haveMask = 0;
    record.isFloating = 0;
    record.autoMask = 0;
    if (storeType == OTYPE_CMYKA)
        record.imageMode = LW_MODE_CMYK;
    else if ((storeType >= OTYPE_MASK && storeType <= OTYPE_BRIGHTNESS) || storeType == OTYPE_GRAYA)
        record.imageMode = LW_MODE_GREY;
    else
        record.imageMode = LW_MODE_RGB;
    float resolution = 72.0f;
    store->viewResolution(&resolution);
    // The resolution goes out as 16.16 fixed point: 72 becomes 4718592. A negative, too large or
    // non-numeric value fails the range test below and gives 0, since casting a value int32_t
    // cannot hold is undefined.
    const float fixed = resolution * 65536.0f;
    record.imageHRes = record.imageVRes = fixed >= 0.0f && fixed < 2147483647.0f ? int32_t(fixed) : 0;
    std::memset(record.monitor, 0, sizeof record.monitor);

    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    COLOR *colors[2] = {nullptr, nullptr};
    session->viewBackgroundColor(&colors[0]);
    session->viewForegroundColor(&colors[1]);
    if (errorPending())
        return;
    LW_RGB_COLOR *wide[2] = {&record.background, &record.foreground};
    uint8_t *narrow[2] = {record.backColor, record.foreColor};
    for (int i = 0; i < 2; ++i) {
        if (colors[i] == nullptr)
            continue;
        float r = 0, g = 0, b = 0;
        colors[i]->viewRGB(&r, &g, &b);
        wide[i]->red = uint16_t(std::clamp(r, 0.0f, 1.0f) * 65535.0f);
        wide[i]->green = uint16_t(std::clamp(g, 0.0f, 1.0f) * 65535.0f);
        wide[i]->blue = uint16_t(std::clamp(b, 0.0f, 1.0f) * 65535.0f);
        if (effectType <= OTYPE_NONE || effectType >= OTYPE_COUNT)
            continue;
        char *pixel = nullptr;
        colors[i]->viewValue(effectType, &pixel);
        if (errorPending() || pixel == nullptr)
            return;
        // The field holds four bytes: a CMYK colour gives its four inks
        // (its alpha would push the black out of the field), other types
        // their pixel as far as it goes.
        std::memset(narrow[i], 0, 4);
        if (effectType == OTYPE_CMYKA) {
            std::memcpy(narrow[i], pixel + 1, 4);
            invertBytes(reinterpret_cast<char *>(narrow[i]), 4);
        } else {
            std::memcpy(narrow[i], pixel, size_t(std::min(4, pixBytesPerPixel[effectType])));
        }
    }
}

// A rectangle without height or width asks for nothing. The plug-in ends the loop in P_perform by
// emptying all three.
Boolean PLUG_IN_EFFECT_MANAGER::anyRequest() const
{
    auto notEmpty = [](const LW_RECT &r) { return r.bottom > r.top && r.right > r.left; };
    return notEmpty(record.outRect) || notEmpty(record.inRect) || notEmpty(record.maskRect);
}

// The rectangle is clipped to the image in the record's own coordinates
// and written back, so the plug-in walks exactly the buffer it gets.
bool PLUG_IN_EFFECT_MANAGER::requestBox(LW_RECT *rect, BBOX *box, int32_t *width, int32_t *height)
{
    rect->top = std::max<int16_t>(rect->top, 0);
    rect->left = std::max<int16_t>(rect->left, 0);
    rect->bottom = std::min<int16_t>(rect->bottom, record.imageSize.v);
    rect->right = std::min<int16_t>(rect->right, record.imageSize.h);
    if (rect->bottom <= rect->top || rect->right <= rect->left) {
        *rect = LW_RECT{0, 0, 0, 0};
        return false;
    }
    // One record unit covers k store pixels along each axis. With k = 2, top 1, left 2, bottom 3,
    // right 5 give the inclusive box top 2, left 4, bottom 5, right 9, while width and height stay
    // in record units at 3 and 2.
    const int32_t k = scaleFactor < 2 ? 1 : scaleFactor;
    *box = BBOX(k * rect->top, k * rect->left, k * rect->right - 1, k * rect->bottom - 1);
    *width = rect->right - rect->left;
    *height = rect->bottom - rect->top;
    return true;
}

// Lends the pixels of one rectangle, as a single plane when lo and hi are equal and the type has
// several colours, and as all colour planes otherwise. Box, channel and address are also kept in
// held, because writeBack and freeBuffers must not depend on record fields the plug-in can change.
void PLUG_IN_EFFECT_MANAGER::servePlanes(LW_RECT *rect, int16_t *lo, int16_t *hi, void **data, int32_t *rowBytes,
                                         REQUEST *held, Boolean useCurrent)
{
    CALL_GUARD guard;
    int32_t width = 0, height = 0;
    if (!requestBox(rect, &held->box, &width, &height))
        return;
    const int32_t colorPlanes = pixColorChannelCount[effectType];
    char *buffer = nullptr;
    if (*lo == *hi && colorPlanes > 1) {
        *lo = *hi = std::clamp<int16_t>(*lo, 0, int16_t(colorPlanes));
        // Channel 0 of the store is alpha, so plane n lies in channel n + 1, and the plane after
        // the last colour means alpha. With three colours, planes 0, 1, 2, 3 give channels 1, 2,
        // 3, 0.
        const int32_t channel = *lo + 1 >= colorPlanes + 1 ? 0 : *lo + 1;
        *rowBytes = width;
        store->viewChanBuffer(channel, held->box, &buffer, useCurrent);
        held->channel = channel;
    } else {
        // The colour buffer holds every colour plane: the request says so.
        *lo = 0;
        *hi = int16_t(colorPlanes - 1);
        *rowBytes = colorPlanes * width;
        store->viewColorBuffer(effectType, held->box, &buffer, useCurrent);
        held->channel = -1;
    }
    if (errorPending())
        return;
    held->data = buffer;
    *data = buffer;
    // The plug-in sees CMYK inks inverted; writeBack turns them back before storing.
    if (effectType == OTYPE_CMYKA)
        invertBytes(buffer, size_t(height) * size_t(*rowBytes));
}

void PLUG_IN_EFFECT_MANAGER::serveMask()
{
    CALL_GUARD guard;
    int32_t width = 0, height = 0;
    if (!requestBox(&record.maskRect, &mask.box, &width, &height))
        return;
    record.maskRowBytes = width;
    PIX_STORE *regionMask = nullptr;
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    if (picture != nullptr) {
        picture->viewRegMaskPixStore(&regionMask, TRUE);
        if (errorPending())
            return;
    }
    char *buffer = nullptr;
    PIX_STORE *from = regionMask != nullptr ? regionMask : store;
    from->createPixelBuffer(OTYPE_MASK, mask.box, &buffer);
    if (errorPending())
        return;
    // Recorded before filling, so that freeBuffers releases it even if the fill fails.
    mask.data = buffer;
    record.maskData = buffer;
    if (regionMask != nullptr)
        regionMask->fillPixelBuffer(OTYPE_MASK, mask.box, buffer, TRUE);
    else
        std::memset(buffer, 255, size_t(width) * size_t(height));
}

// Stops at the first failure and leaves what was already lent in out and in, to be released with
// freeBuffers. Buffers from an earlier round must be freed before this call, as the held addresses
// are overwritten.
void PLUG_IN_EFFECT_MANAGER::serveRequests()
{
    CALL_GUARD guard;
    servePlanes(&record.outRect, &record.outLoPlane, &record.outHiPlane, &record.outData, &record.outRowBytes, &out,
                TRUE);
    if (errorPending())
        return;
    servePlanes(&record.inRect, &record.inLoPlane, &record.inHiPlane, &record.inData, &record.inRowBytes, &in,
                FALSE);
    if (errorPending())
        return;
    serveMask();
}

// Stores what the plug-in left in the output buffer at the box it was lent for. The buffer is not
// freed here, and CMYK bytes are inverted in place, so a second call without freeBuffers in
// between would store inverted inks.
void PLUG_IN_EFFECT_MANAGER::writeBack()
{
    CALL_GUARD guard;
    if (out.data == nullptr || previewRun)
        return;
    const int32_t width = out.box.right - out.box.left + 1;
    const int32_t height = out.box.bottom - out.box.top + 1;
    const int32_t k = scaleFactor < 2 ? 1 : scaleFactor;
    // The box is in store pixels, but the buffer has one pixel for each k of them along either
    // axis: a 6 by 4 box with k = 2 holds 3 * 2 = 6.
    const size_t pixels = size_t((width + k - 1) / k) * size_t((height + k - 1) / k);
    if (out.channel < 0) {
        if (effectType == OTYPE_CMYKA)
            invertBytes(out.data, pixels * size_t(pixColorChannelCount[effectType]));
        _writePixels(out.data, out.box, PIX_STORE_REPLACE_COLOR);
        return;
    }
    if (effectType == OTYPE_CMYKA)
        invertBytes(out.data, pixels);
    // One channel goes into whole pixels read back from the store.
    char *whole = nullptr;
    store->viewPixelBuffer(effectType, out.box, &whole, TRUE, FALSE);
    if (errorPending())
        return;
    const int32_t bytes = pixBytesPerPixel[effectType];
    for (size_t i = 0; i < pixels; ++i)
        whole[i * size_t(bytes) + size_t(out.channel)] = out.data[i];
    _writePixels(whole, out.box, PIX_STORE_REPLACE_PIXELS);
    PIX_STORE::deletePixelBuffer(whole);
}

// Releases through the held addresses, not the record's, and clears both, so a repeated call does
// nothing and the record offers no freed buffer.
void PLUG_IN_EFFECT_MANAGER::freeBuffers()
{
    for (REQUEST *held : {&out, &in, &mask}) {
        if (held->data != nullptr)
            PIX_STORE::deletePixelBuffer(held->data);
        held->data = nullptr;
    }
    record.outData = record.inData = record.maskData = nullptr;
    record.outRowBytes = record.inRowBytes = record.maskRowBytes = 0;
}

// A failure of the host while the plug-in is started: the plug-in still
// gets its finish, and the first error stays.
void PLUG_IN_EFFECT_MANAGER::finishAfterFailure()
{
    NESTED_LEVEL cleanup;
    freeBuffers();
    int16_t finish = 0;
    manager.callPlugIn(LW_FILTER_FINISH, &record, manager.viewDataWord(), &finish);
}

// The result value plays no part: the run ends in an abort without text, and the parameters are
// dropped so that a later run does not use them.
void PLUG_IN_EFFECT_MANAGER::endWithResult(int16_t)
{
    discardParams();
    reportError(ERR_SILENT_ABORT, "", W_P_PERFORM);
}

// Prepare comes before start, and once start has succeeded the plug-in gets its finish call on
// each way out, whether the loop ends normally, by a refusal or by a host error.
void PLUG_IN_EFFECT_MANAGER::P_perform()
{
    CALL_GUARD guard;
    // An abort request left from an earlier run would otherwise stop this one at its first poll.
    setPlugInAbortFlag(false);
    setCurrentPlugInRun(this);
    result = 0;
    manager.callPlugIn(LW_FILTER_PREPARE, &record, manager.viewDataWord(), &result);
    if (errorPending())
        return;
    if (result != 0) {
        endWithResult(result);
        return;
    }
    // A refusal at start (bad parameters included) abandons the command
    // like any other failing result; the plug-in has not started, so it
    // gets no finish.
    result = 0;
    manager.callPlugIn(LW_FILTER_START, &record, manager.viewDataWord(), &result);
    if (errorPending())
        return;
    if (result != 0) {
        // The plug-in may have called advance-state during start and so have been lent buffers
        // already.
        freeBuffers();
        endWithResult(result);
        return;
    }
    int16_t continueResult = 0;
    while (anyRequest()) {
        serveRequests();
        if (!errorPending()) {
            result = 0;
            manager.callPlugIn(LW_FILTER_CONTINUE, &record, manager.viewDataWord(), &result);
        }
        if (!errorPending() && result != 0) {
            // A refusal skips the write-back but still goes on to the finish call below.
            continueResult = result;
            break;
        }
        // A failed write-back fails the run: what the plug-in made is lost.
        if (!errorPending())
            writeBack();
        if (errorPending()) {
            finishAfterFailure();
            return;
        }
        freeBuffers();
    }
    int16_t finishResult = 0;
    manager.callPlugIn(LW_FILTER_FINISH, &record, manager.viewDataWord(), &finishResult);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        freeBuffers();
        return;
    }
    if (continueResult != 0 || finishResult != 0) {
        freeBuffers();
        endWithResult(continueResult != 0 ? continueResult : finishResult);
        return;
    }
    // The loop has freed its buffers by now, so this stores something only if the plug-in called
    // advance-state during finish and was lent new ones.
    writeBack();
    NESTED_LEVEL cleanup;
    freeBuffers();
}

// Lets a plug-in move on to its next rectangles without returning from its call. Without a request
// nothing happens and the present buffers stay lent. Writing back comes before freeing, and
// freeing before serving, because all three work on the same held buffers.
void PLUG_IN_EFFECT_MANAGER::advanceState()
{
    CALL_GUARD guard;
    if (!anyRequest())
        return;
    // What the plug-in made for the rectangles it is leaving is kept.
    writeBack();
    if (errorPending())
        return;
    freeBuffers();
    serveRequests();
}

void PLUG_IN_EFFECT_MANAGER::acquireParam(int16_t *result_ptr)
{
    CALL_GUARD guard;
    *result_ptr = 0;
    Boolean found = FALSE;
    manager.findPlugIn(plugInName.c_str(), &found);
    if (errorPending() || !found) {
        *result_ptr = PLUG_IN_FILE_NOT_FOUND;
        return;
    }
    manager.initForExecute(plugInName.c_str());
    if (errorPending()) {
        parametersValid = FALSE;
        return;
    }
    installCallbacks();
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    PIX_STORE *top = nullptr;
    if (picture != nullptr)
        picture->viewTopPixStore(&top);
    if (!errorPending() && top == nullptr)
        reportInvalidInvocation(W_ACQUIRE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        manager.releasePlugIn();
        return;
    }
    // The preview reads the picture and writes nothing back.
    previewRun = TRUE;
    Otype type = OTYPE_NONE;
    top->viewPixelType(&type);
    uint32_t width = 0, height = 0;
    top->viewSize(&width, &height);
    colorRegion = BBOX(0, 0, int32_t(width) - 1, int32_t(height) - 1);
    initEffect(top, type);
    if (!errorPending())
        fillRecordForStore();
    if (!errorPending()) {
        manager.callPlugIn(LW_FILTER_PARAMETERS, &record, manager.viewDataWord(), result_ptr);
        // A block the plug-in made is the host's from now on.
        if (record.parameters != nullptr)
            hostOwnsParameters = TRUE;
    }
    if (!errorPending()) {
        if (*result_ptr != 0) {
            reportError(ERR_SILENT_ABORT, "", W_ACQUIRE);
        } else {
            P_perform();
            // Parameters count as valid only after the preview run has gone through, since the
            // plug-in can still refuse them there.
            if (!errorPending())
                parametersValid = TRUE;
        }
    }
    // Reached on success and failure alike; the nested level lets the cleanup work while an error
    // is pending. previewRun must be cleared, or a later _perform would write nothing.
    NESTED_LEVEL cleanup;
    endEffect();
    previewRun = FALSE;
    manager.releasePlugIn();
}

void PLUG_IN_EFFECT_MANAGER::_perform()
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    manager.findPlugIn(plugInName.c_str(), &found);
    if (errorPending()) {
        // A vanished folder is reported as a missing plug-in, the same error as below, so callers
        // have one case to handle.
        if (errorCode[errorLevel] == ERR_PLUG_IN_FOLDER_GONE) {
            clearError();
            reportError(ERR_PLUG_IN_NOT_FOUND, "Plug in not found", W_PERFORM);
        }
        return;
    }
    if (!found) {
        reportError(ERR_PLUG_IN_NOT_FOUND, "Plug in not found", W_PERFORM);
        return;
    }
    manager.initForExecute(plugInName.c_str());
    if (errorPending())
        return;
    fillRecordForStore();
    if (!errorPending())
        P_perform();
    // Runs after a failed fill or run too, so that a successful initForExecute is matched by a
    // release.
    NESTED_LEVEL cleanup;
    manager.releasePlugIn();
}
