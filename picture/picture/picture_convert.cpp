// A picture made as a copy of another picture's file at one of its
// versions.  The source's file is only ever read here: whatever fails, the
// only file removed is the copy this picture made.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "foundation/session_services.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_cache.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture_header.h"
#include "picture/picture/picture_scratch.h"
#include "picture/render_layers/progress_step.h"
#include "picture/objects/op_list_import.h"
#include "foundation/op_raster_mgr.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "platform/file_system.h"
#include "resources/string_table.h"

namespace {
// "Current", the name of the open version's snapshot record.
constexpr int32_t CURRENT_NAME_ID = 1019;
constexpr int32_t MAX_SIDE = 65535;

// What a conversion of an offline copy carries into the new picture: the
// source's op layers and operations, and (but for a crop) the mark.
struct OFFLINE_CARRY {
    PICTURE *source;
    Boolean mark;
};

// Gives the new picture the source's op layers and operations when the
// source is an offline copy, marked as one with the source's factor.
void carryOfflineOps(PICTURE *made, const OFFLINE_CARRY &carry)
{
    if (carry.source == nullptr || !carry.source->isOfflineCopy())
        return;
    int32_t factor = 0;
    carry.source->viewHeaderMode(&factor);
    LIST_OF_OP_LAYER_LIST *lists = nullptr;
    PERS_LINKED_LIST *ops = nullptr;
    carry.source->viewListOfOpLayerLists(&lists);
    carry.source->viewOpHistoryList(&ops);
    if (!errorPending())
        made->_updateListOfOpLayerList(lists, ops);
    if (!errorPending() && carry.mark)
        carry.source->markOfflineCopy(factor, made);
    if (!errorPending())
        made->commit();
}

void dropDerivedPicture(PICTURE_CACHE *cache, const TY_PATH *path, PICTURE *made, Boolean created, Boolean is_new);

// The new picture for the path, made from the store, made current and,
// unless `open_window` is off, shown in an editor window of its own.  On
// failure a picture the cache made for the call leaves the cache again (its
// file with it) and the session's current picture is `on_failure`.
void makeDerivedPicture(TY_PATH *path, PIX_STORE *store, STORE_PICTURE *on_failure, const char *where,
                        const OFFLINE_CARRY &carry, Otype pix_type = 0, Boolean *was_new = nullptr,
                        bool open_window = true)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    PICTURE_CACHE *cache = nullptr;
    if (session != nullptr)
        session->viewPictureCache(&cache);
    if (errorPending())
        return;
    if (cache == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    PICTURE *made = nullptr;
    Boolean is_new = FALSE;
    cache->getByPath(path, &made, &is_new);
    if (errorPending())
        return;
    if (was_new != nullptr)
        *was_new = is_new;
    // A picture open at the path would have its file made over beneath
    // whoever shows it.
    if (!is_new && (made == carry.source || made->isAcquired())) {
        reportError(ERR_PICTURE_OPEN_ELSEWHERE, "The picture is open elsewhere: it is not written over", where);
        NESTED_LEVEL cleanup;
        session->makePictureCurrent(on_failure);
        return;
    }
    made->create(store, pix_type);
    const Boolean created = errorPending() ? FALSE : TRUE;
    if (created)
        carryOfflineOps(made, carry);
    if (!errorPending()) {
        session->makePictureCurrent(made);
        // A window that failed half-way may already show the picture: it
        // stays, with the error pending.
        if (!errorPending() && open_window)
            session->openEditorWindowOn(made);
        return;
    }
    NESTED_LEVEL cleanup;
    session->makePictureCurrent(on_failure);
    dropDerivedPicture(cache, path, made, created, is_new);
}

// The picture for the path could not be finished: its file goes when this
// call made it, and the cache forgets it when the cache made it for the
// call (a picture cached before is not this call's to drop).
void dropDerivedPicture(PICTURE_CACHE *cache, const TY_PATH *path, PICTURE *made, Boolean created, Boolean is_new)
{
    NESTED_LEVEL cleanup;
    if (created) {
        made->forceClose();
        clearError();
        OS_FILE disk(path);
        disk.removeDiskFile();
        clearError();
    }
    if (is_new) {
        PICTURE *taken = nullptr;
        Boolean found = FALSE;
        cache->remove(path, &taken, &found);
        if (found)
            delete taken;
    }
}

STORE_PICTURE *currentPicture()
{
    STORE_PICTURE *current = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewCurrentPicture(&current);
    return current;
}
} // namespace

void PICTURE::create(PICTURE *src, const char *version_name)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::create( PICTURE *, char * )";
    const TY_PATH *own = viewFilePath();
    const TY_PATH *from = src != nullptr ? src->viewFilePath() : nullptr;
    if (src == this || own == nullptr || from == nullptr || isAcquired() || raster_file != nullptr ||
        src_pix_store != nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // The same file under two names would have the copy's clean-up remove
    // the source.
    std::string ownCanon, fromCanon;
    if (!canonicalPath(own->viewString(), &ownCanon) || !canonicalPath(from->viewString(), &fromCanon))
        ownCanon.clear();
    if (!ownCanon.empty() && ownCanon == fromCanon) {
        reportInvalidInvocation(where);
        return;
    }
    // An empty file is a name reserved for this picture; anything else
    // there is someone's data.
    uint64_t existing = 0;
    if (OS_FILE::exists(own)) {
        if (!pathSize(own->viewString(), &existing) || existing > 0) {
            reportError(ERR_PICTURE_FILE_EXISTS, "A file is already there: a new picture never replaces it", where);
            return;
        }
        deleteFile(own->viewString());
    }
    if (!copyFileExclusive(from->viewString(), own->viewString())) {
        reportError(ERR_PICTURE_FILE_EXISTS, "The picture file could not be copied", where);
        return;
    }
    const char *current = loadString(CURRENT_NAME_ID);
    // Written to at once: the other versions go and the list is remade.
    _open(TRUE, FALSE);
    if (!errorPending() && version_name != nullptr && version_name[0] != '\0' &&
        std::strcmp(version_name, current) != 0) {
        shiftToVersion(version_name, FALSE);
        if (!errorPending())
            convertToOpenVersion();
    }
    if (!errorPending())
        store->pruneCheckpoints();
    if (!errorPending())
        removeAllSnapshots();
    if (!errorPending()) {
        dropStore(&version_pix_store);
        store_view_mode = 0;
        // The working store holds the source's open version: every layer
        // is replayed again before it is shown.
        first_dirty_layer = 0;
    }
    PIX_STORE *thumbnail = nullptr;
    if (!errorPending())
        duplicateThumbnail(&thumbnail, where);
    if (!errorPending())
        appendSnapshotRecord(thumbnail, current, where);
    if (!errorPending())
        commit();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        is_replaying = FALSE;
        forceClose();
        clearError();
        OS_FILE disk(own);
        disk.removeDiskFile();
        clearError();
        return;
    }
    resetReplayBBox();
    is_created = TRUE;
}

void PICTURE::crop(TY_PATH *path, const BBOX *box)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::crop( TY_PATH *, const BBOX * )";
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (path == nullptr || box == nullptr || work == nullptr || scratch_manager == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    BBOX valid;
    work->viewValidBBox(valid);
    BBOX part(std::max(box->top, valid.top), std::max(box->left, valid.left), std::min(box->right, valid.right),
              std::min(box->bottom, valid.bottom));
    // Worked in 64 bits: a box from the caller may span the whole range.
    const int64_t width = int64_t(part.right) - part.left + 1;
    const int64_t height = int64_t(part.bottom) - part.top + 1;
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) {
        reportInvalidInvocation(where);
        return;
    }
    STORE_PICTURE *remembered = currentPicture();
    Otype type = 0;
    float resolution = 0.0f;
    work->viewPixelType(&type);
    work->viewResolution(&resolution);
    PIX_STORE *cropped = nullptr;
    scratch_manager->viewTmpStore(&cropped, FALSE);
    if (!errorPending()) {
        RGB_COLOR black(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        black.setRGB(0.0f, 0.0f, 0.0f);
        cropped->createWithBackground(uint32_t(width), uint32_t(height), type, resolution, &black, 0, 0, 1, 255);
    }
    LONG_POINT corner(part.left, part.top);
    if (!errorPending())
        cropped->copyFrom(work, part, corner, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    if (!errorPending())
        makeDerivedPicture(path, cropped, remembered, where, OFFLINE_CARRY{this, FALSE});
    NESTED_LEVEL cleanup;
    discardScratchStore(scratch_manager, cropped);
}

void PICTURE::resizeCanvas(TY_PATH *path, int32_t width, int32_t height, LONG_POINT *offset)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::resizeCanvas( TY_PATH *, long, long, LONG_POINT * )";
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (path == nullptr || offset == nullptr || work == nullptr || scratch_manager == nullptr || width < 1 ||
        height < 1 || width > MAX_SIDE || height > MAX_SIDE) {
        reportInvalidInvocation(where);
        return;
    }
    COLOR *background = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewBackgroundColor(&background);
    if (errorPending())
        return;
    Otype type = 0;
    float resolution = 0.0f;
    work->viewPixelType(&type);
    work->viewResolution(&resolution);
    PIX_STORE *canvas = nullptr;
    scratch_manager->viewTmpStore(&canvas, FALSE);
    if (!errorPending())
        canvas->createWithBackground(uint32_t(width), uint32_t(height), type, resolution, background, 0, 0, 1, 255);
    BBOX whole;
    work->viewBBox(whole);
    LONG_POINT placement = *offset;
    if (!errorPending())
        canvas->copyFrom(work, whole, placement, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    if (!errorPending())
        makeDerivedPicture(path, canvas, this, where, OFFLINE_CARRY{this, TRUE});
    NESTED_LEVEL cleanup;
    discardScratchStore(scratch_manager, canvas);
}

void PICTURE::resize(TY_PATH *path, int32_t width, int32_t height, float resolution)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::resize( TY_PATH *, long, long, float )";
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (path == nullptr || work == nullptr || scratch_manager == nullptr || width < 1 || height < 1 ||
        width > MAX_SIDE || height > MAX_SIDE || !(resolution >= 0.0f) || !std::isfinite(resolution)) {
        reportInvalidInvocation(where);
        return;
    }
    uint32_t old_w = 0, old_h = 0;
    work->viewSize(&old_w, &old_h);
    if (old_w == 0 || old_h == 0) {
        reportInvalidInvocation(where);
        return;
    }
    // The store's factor multiplies its size; one that rounds to a pixel
    // too many or too few is nudged until the store gives the size asked.
    float sx = float(double(width) / double(old_w)), sy = float(double(height) / double(old_h));
    for (int32_t tries = 0; tries < 64; ++tries) {
        uint32_t got_w = 0, got_h = 0;
        work->viewScaledSize(sx, sy, &got_w, &got_h);
        if (got_w == uint32_t(width) && got_h == uint32_t(height))
            break;
        if (got_w != uint32_t(width))
            sx = std::nextafter(sx, got_w < uint32_t(width) ? 2.0f * sx : 0.0f);
        if (got_h != uint32_t(height))
            sy = std::nextafter(sy, got_h < uint32_t(height) ? 2.0f * sy : 0.0f);
    }
    STORE_PICTURE *remembered = currentPicture();
    PIX_STORE *scaled = nullptr;
    scratch_manager->viewTmpStore(&scaled, FALSE);
    LONG_POINT hotspot(0, 0);
    // The store takes the resolution as a float's bits, 0 for its own.
    int32_t bits = 0;
    if (resolution > 0.0f)
        std::memcpy(&bits, &resolution, sizeof bits);
    // The store is read open, as its resampling reads its settings.
    bool opened = false;
    if (!errorPending()) {
        work->open(TRUE);
        opened = !errorPending();
    }
    if (!errorPending())
        work->scaleBy(sx, sy, scaled, bits, &hotspot);
    if (opened) {
        NESTED_LEVEL closing;
        work->close(TRUE);
    }
    // The resampling closes what it made; the new picture reads it open.
    bool made_open = false;
    if (!errorPending()) {
        scaled->open(TRUE);
        made_open = !errorPending();
    }
    // A store copied rather than resampled (the size unchanged) keeps the
    // old resolution: the one asked for is given to it here, whatever path
    // the resampling took.
    if (!errorPending() && resolution > 0.0f)
        scaled->setResolution(resolution);
    if (!errorPending())
        makeDerivedPicture(path, scaled, remembered, where, OFFLINE_CARRY{this, TRUE});
    if (made_open) {
        NESTED_LEVEL closing;
        scaled->close(TRUE);
    }
    NESTED_LEVEL cleanup;
    discardScratchStore(scratch_manager, scaled);
}

void PICTURE::rotate(TY_PATH *path, float angle)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::rotate( TY_PATH *, float )";
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (path == nullptr || work == nullptr || scratch_manager == nullptr || !std::isfinite(angle)) {
        reportInvalidInvocation(where);
        return;
    }
    STORE_PICTURE *remembered = currentPicture();
    PIX_STORE *turned = nullptr;
    scratch_manager->viewTmpStore(&turned, FALSE);
    LONG_POINT point(0, 0);
    bool opened = false;
    if (!errorPending()) {
        work->open(TRUE);
        opened = !errorPending();
    }
    // Cropped to the turned picture: the shears' margins beyond it hold no
    // pixel of it.
    if (!errorPending())
        work->rotate(angle, turned, &point, TRUE);
    if (opened) {
        NESTED_LEVEL closing;
        work->close(TRUE);
    }
    // The resampling closes what it made; the new picture reads it open.
    bool made_open = false;
    if (!errorPending()) {
        turned->open(TRUE);
        made_open = !errorPending();
    }
    if (!errorPending())
        makeDerivedPicture(path, turned, remembered, where, OFFLINE_CARRY{this, TRUE});
    if (made_open) {
        NESTED_LEVEL closing;
        turned->close(TRUE);
    }
    NESTED_LEVEL cleanup;
    discardScratchStore(scratch_manager, turned);
}

void PICTURE::convertColorMode(TY_PATH *path, Otype pix_type)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::convertColorMode( TY_PATH *, const Otype )";
    PIX_STORE *base = nullptr;
    viewCurrPixStore(&base);
    if (errorPending())
        return;
    // A one-byte mask picture would keep none of its pixels in its file.
    if (path == nullptr || base == nullptr || scratch_manager == nullptr || !isDocumentType(pix_type) ||
        pix_type == OTYPE_MASK) {
        reportInvalidInvocation(where);
        return;
    }
    STORE_PICTURE *remembered = currentPicture();
    PROGRESS_STEP progress;
    progress.report(0.1f);
    vfsPath *scratch = nullptr;
    scratch_manager->viewRasterManager()->genScratchPathName(&scratch);
    if (errorPending() || scratch == nullptr)
        return;
    const TY_PATH list_path(scratch->viewString());
    Boolean made_new = FALSE;
    exportOpListFile(&list_path);
    progress.report(0.6f);
    if (!errorPending())
        makeDerivedPicture(path, base, remembered, where, OFFLINE_CARRY{nullptr, FALSE}, pix_type, &made_new, false);
    PICTURE *made = nullptr;
    if (!errorPending())
        made = dynamic_cast<PICTURE *>(currentPicture());
    progress.report(0.75f);
    if (!errorPending() && made != nullptr) {
        OP_LIST_TRANSFORM same;
        same.xScale = 1.0f;
        same.yScale = 1.0f;
        made->importOpListFile(&list_path, same, {}, {});
        progress.report(0.9f);
        if (!errorPending())
            made->commit();
        // The window comes once the operations are in.
        bool shown = false;
        if (!errorPending())
            if (SESSION_SERVICES *session = SESSION_SERVICES::current()) {
                session->openEditorWindowOn(made);
                shown = true;
            }
        if (!errorPending()) {
            made->is_created = TRUE;
            made->softCommit();
            // The picture starts its history here: the making is no step
            // to undo.
            if (!errorPending())
                made->merge();
        }
        progress.report(1.0f);
        if (errorPending() && !shown) {
            NESTED_LEVEL cleanup;
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->makePictureCurrent(remembered);
            PICTURE_CACHE *cache = nullptr;
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->viewPictureCache(&cache);
            if (cache != nullptr)
                dropDerivedPicture(cache, path, made, TRUE, made_new);
        }
    }
    NESTED_LEVEL cleanup;
    OS_FILE list_file(&list_path);
    if (OS_FILE::exists(&list_path))
        list_file.removeDiskFile();
    clearError();
}
