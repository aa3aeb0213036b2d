// PICTURE: the native picture file.  Creation writes the object store's
// header and root, then the picture's own pixels (sub-file 1), the working
// store (sub-file 2, or a scratch store), the thumbnail and a commit;
// opening acquires the object file, checks the picture header and, on the
// first full open, binds the stores; closing releases them again.
//
// A creation never truncates a file that is already there: a picture is
// made only on a path that holds no file, and a failed creation removes
// what it wrote.
#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_group.h"
#include "foundation/v787_file_journal.h"
#include "platform/file_system.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/foreign_picture_source.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_cache.h"
#include "picture/objects/picture_lists.h"
#include "picture/render_layers/progress_step.h"
#include "picture/libraries/typed_lists.h"
#include "platform/file_lock.h"
#include "picture/picture/picture_header.h"
#include "picture/picture/picture_scratch.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/color.h"
#include "pixels/compressed_raster.h"
#include "pixels/curr_pix_store.h"
#include "pixels/scratch_manager.h"
#include "pixels/ty_raster_file.h"
#include "resources/string_table.h"

namespace {

const char W_CREATE_FILE[] = "PICTURE::__create( int, int, Otype )";
const char W_PICTURE_FILE_CREATE[] = "PICTURE::_create( u_int, u_int, Otype, u_int, COLOR*, PIX_STORE*, FOREIGN_RASTER_FILE* )";
const char W_OPEN[] = "PICTURE::_open( Boolean, Boolean )";
const char W_HEADER[] = "PICTURE::readHeaderBlock( char * )";

// The root keeps width and height as 16-bit fields, read back unsigned.
constexpr uint32_t MAX_PICTURE_SIDE = 65535;
// "Current", the name of the open version's snapshot record.
constexpr int32_t CURRENT_SNAPSHOT_NAME_ID = 1019;

// Ends every open of a store; a native file counts its opens for reading
// and for writing apart.
void closeEveryOpen(PIX_STORE *store)
{
    if (store == nullptr)
        return;
    if (TY_RASTER_FILE *file = dynamic_cast<TY_RASTER_FILE *>(store)) {
        while (file->viewOpenCount() > 0 && !errorPending())
            file->close(file->viewEditCount() > 0 ? FALSE : TRUE);
        return;
    }
    for (int32_t guard = 0; guard < 1024 && store->isAcquired() && !errorPending(); ++guard)
        store->close(FALSE);
}

} // namespace

// Closes a store the scratch manager handed out, gives it back and deletes
// it with its file (and the journal a failed commit may have left).
void discardScratchStore(SCRATCH_MANAGER *manager, PIX_STORE *store)
{
    if (store == nullptr)
        return;
    const TY_PATH path = store->viewPathName();
    closeEveryOpen(store);
    if (manager != nullptr)
        manager->removeTmpStore(store);
    delete store;
    if (path.viewString()[0] != '\0') {
        deleteFile(path.viewString());
        deleteFile(V787_JOURNAL::pathFor(path.viewString()).c_str());
    }
}

// ---------------------------------------------------------------------------
// The picture header

void PICTURE::writeNewHeader()
{
    unsigned char header[PICTURE_HEADER_BYTES];
    writeNewPictureHeader(header);
    writeUserData(0, PICTURE_HEADER_BYTES, reinterpret_cast<const char *>(header));
}

void PICTURE::checkHeader()
{
    CALL_GUARD guard;
    unsigned char header[PICTURE_HEADER_BYTES] = {};
    readUserData(0, PICTURE_HEADER_BYTES, reinterpret_cast<char *>(header));
    if (errorPending() || !checkPictureHeader(header, W_OPEN))
        return;
    is_offline_copy = header[PICTURE_HEADER_BLOCK + PICTURE_BLOCK_IS_COPY];
}

void PICTURE::readHeaderBlock(unsigned char block[PICTURE_HEADER_BLOCK_BYTES])
{
    CALL_GUARD guard;
    readUserData(PICTURE_HEADER_BLOCK, PICTURE_HEADER_BLOCK_BYTES, reinterpret_cast<char *>(block));
    if (!errorPending())
        checkPictureHeaderBlock(block, W_HEADER);
}

void PICTURE::writeHeaderBlock(const unsigned char block[PICTURE_HEADER_BLOCK_BYTES])
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::writeHeaderBlock( char * )";
    // What is written must read back: a block that the next open would
    // refuse is refused now.
    if (!checkPictureHeaderBlock(block, where))
        return;
    writeUserData(PICTURE_HEADER_BLOCK, PICTURE_HEADER_BLOCK_BYTES, reinterpret_cast<const char *>(block));
}

void PICTURE::setOfflineLink(const char *copy_name, int32_t factor)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::create( int, PICTURE * )";
    if (factor < 1 || factor > 255) {
        reportInvalidInvocation(where);
        return;
    }
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
    block[PICTURE_BLOCK_HAS_COPY] = 1;
    block[PICTURE_BLOCK_FACTOR] = uint8_t(factor);
    if (!putOfflineName(block, copy_name, where))
        return;
    writeHeaderBlock(block);
}

// ---------------------------------------------------------------------------
// Creation

void PICTURE::makeFrameAndRoot(int32_t width, int32_t height)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = checkedNew<PICTURE_ROOT>(W_CREATE_FILE, PICTURE_ROOT::newArgs());
    if (root == nullptr)
        return;
    addObject(root);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete root;
        return;
    }
    // From here the file owns the root.
    RECTANGLE *frame =
        checkedNew<RECTANGLE>(W_CREATE_FILE, LONG_POINT(0, 0), LONG_POINT(width, height), RECTANGLE::newArgs());
    if (frame == nullptr)
        return;
    BBOX frameBox;
    frame->viewBBox(frameBox);
    root->setBox(PICTURE_ROOT_SHAPE_BOX, frameBox);
    // Nothing has changed in a new picture yet.
    BBOX unchanged;
    unchanged.makeEmpty();
    root->setBox(PICTURE_ROOT_CHANGED_AREA, unchanged);
    root->setFrameShape(frame);
    root->setDimensions(width, height);
    // The frame joins the file with the root's next write.
    storeObject(root);
    if (errorPending() && frame->viewFile() == nullptr) {
        NESTED_LEVEL cleanup;
        root->setFrameShape(nullptr);
        delete frame;
        return;
    }
    if (!errorPending())
        setRoot(root);
}

// Entry i is what the display shows for grey level i: the RGBA value of
// the grey whose three channels are all i / 255.
void PICTURE::buildDisplayColorArray()
{
    CALL_GUARD guard;
    delete[] display_color_array;
    display_color_array = new (std::nothrow) int32_t[256];
    RGB_COLOR *grey = display_color_array != nullptr
                          ? new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES))
                          : nullptr;
    if (grey == nullptr) {
        delete[] display_color_array;
        display_color_array = nullptr;
        reportOutOfMemory(W_CREATE_FILE);
        return;
    }
    for (int32_t i = 0; i < 256 && !errorPending(); ++i) {
        const float level = float(i) / 255.0f;
        grey->setRGB(level, level, level);
        char *value = nullptr;
        grey->viewValue(OTYPE_RGBA, &value);
        int32_t display = 0;
        if (value != nullptr)
            std::memcpy(&display, value, 4);
        display_color_array[i] = display;
    }
    delete grey;
}

void PICTURE::__create(int32_t width, int32_t height, Otype pix_type)
{
    CALL_GUARD guard;
    if (width < 1 || height < 1 || uint32_t(width) > MAX_PICTURE_SIDE || uint32_t(height) > MAX_PICTURE_SIDE ||
        !isDocumentType(pix_type)) {
        reportInvalidInvocation(W_CREATE_FILE);
        return;
    }
    PERS_OBJECT_FILE::create(PICTURE_HEADER_BYTES);
    if (errorPending())
        return;
    writeNewHeader();
    if (!errorPending())
        makeFrameAndRoot(width, height);
    if (!errorPending()) {
        pixelType = pix_type;
        if (pix_type == OTYPE_GRAYA)
            buildDisplayColorArray();
    }
    if (!errorPending())
        PERS_OBJECT_FILE::commit();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete[] display_color_array;
        display_color_array = nullptr;
    }
}

void PICTURE::makeThumbnail(uint32_t width, uint32_t height, Otype pix_type, COLOR *bg_color, Boolean fill,
                            COMPRESSED_RASTER **thumbnail_ptr)
{
    CALL_GUARD guard;
    *thumbnail_ptr = nullptr;
    const uint32_t factor = (std::max(width, height) + 127) / 128;
    const uint32_t w = (width + factor - 1) / factor;
    const uint32_t h = (height + factor - 1) / factor;
    COMPRESSED_RASTER *thumbnail = checkedNew<COMPRESSED_RASTER>(W_PICTURE_FILE_CREATE, COMPRESSED_RASTER::newArgs());
    if (thumbnail == nullptr)
        return;
    thumbnail->createWithBackground(w, h, pix_type, 0.0f, fill ? bg_color : nullptr, w, h, 1, 255);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete thumbnail;
        return;
    }
    *thumbnail_ptr = thumbnail;
}

void PICTURE::fillRasterFile(uint32_t width, uint32_t height, Otype pix_type, float resolution, COLOR *bg_color,
                             PIX_STORE *src_store, COMPRESSED_RASTER *thumbnail)
{
    CALL_GUARD guard;
    uint32_t srcW = 0, srcH = 0;
    if (src_store != nullptr)
        src_store->viewSize(&srcW, &srcH);
    if (src_store != nullptr && srcW == width && srcH == height) {
        raster_file->createFromStore(src_store, pix_type, 255, thumbnail);
    } else {
        raster_file->createWithBackground(width, height, pix_type, resolution, bg_color, 0, 0, 1, 255);
        // A source of another size is laid over the picture as a pattern.
        if (!errorPending() && src_store != nullptr)
            raster_file->tilePatternFrom(src_store);
    }
    if (!errorPending() && src_store != nullptr && resolution != 0.0f)
        raster_file->setResolution(resolution);
}

// The working store: sub-file 2 of the picture file behind sub-file 1, or
// a scratch store.  The offset that sub-file 3 starts at comes back.
void PICTURE::makeWorkStore(int32_t subfile_size, int32_t *store_offset)
{
    CALL_GUARD guard;
    *store_offset = subfile_size;
    if (keeps_src_in_file) {
        if (int64_t(subfile_size) * 2 > INT32_MAX) {
            reportError(v787::ERR_TOO_LARGE, "The picture file would grow past 2 GiB", W_PICTURE_FILE_CREATE);
            return;
        }
        CURR_PIX_STORE *work = checkedNew<CURR_PIX_STORE>(W_PICTURE_FILE_CREATE, store->viewContainer());
        if (work == nullptr)
            return;
        src_pix_store = work;
        work->setFileId(PICTURE_WORK_SUBFILE);
        work->setFileOffset(subfile_size);
        work->fixedFile(TRUE);
        *store_offset = subfile_size * 2;
    } else {
        takeScratchWorkStore();
        if (errorPending())
            return;
    }
    if (src_is_scratch)
        return;  // made, filled and linked by takeScratchWorkStore
    OP_RASTER_MGR *names = scratch_manager != nullptr ? scratch_manager->viewRasterManager() : nullptr;
    raster_file->duplicate(names, src_pix_store);
    if (errorPending())
        return;
    static_cast<TY_RASTER_FILE *>(src_pix_store)->linkTo(raster_file);
    if (!errorPending())
        src_pix_store->updateLinkInfo();
}

// A scratch store of the session stands in for sub-file 2: a copy of the
// picture's own pixels, linked to them.
void PICTURE::takeScratchWorkStore()
{
    CALL_GUARD guard;
    if (scratch_manager == nullptr) {
        reportInvalidInvocation(W_OPEN);
        return;
    }
    PIX_STORE *work = nullptr;
    scratch_manager->viewTmpStore(&work, TRUE);
    if (errorPending())
        return;
    src_pix_store = work;
    src_is_scratch = TRUE;
    keeps_src_in_file = FALSE;
    // Laid out as sub-file 2 would be (packed like the raster): the pages
    // it has not written yet are copied from the raster as they lie there.
    work->setFileId(PICTURE_WORK_SUBFILE);
    raster_file->duplicate(scratch_manager->viewRasterManager(), work);
    if (errorPending())
        return;
    TY_RASTER_FILE *native = dynamic_cast<TY_RASTER_FILE *>(work);
    if (native != nullptr)
        native->linkTo(raster_file);
    if (!errorPending())
        work->updateLinkInfo();
}

// An empty file is a name reserved for this picture; anything else there
// is someone's data.
Boolean PICTURE::refuseExistingFile(const char *where)
{
    const TY_PATH *path = viewFilePath();
    uint64_t existing = 0;
    if (path == nullptr || !OS_FILE::exists(path) || (pathSize(path->viewString(), &existing) && existing == 0))
        return FALSE;
    reportError(ERR_PICTURE_FILE_EXISTS, "A file is already there: a new picture never replaces it", where);
    return TRUE;
}

void PICTURE::_create(uint32_t width, uint32_t height, Otype pix_type, uint32_t resolution_bits, COLOR *bg_color,
                      PIX_STORE *src_store)
{
    _create(width, height, pix_type, resolution_bits, bg_color, src_store, nullptr);
}

// A picture made with no path of its own keeps its file in the session's
// scratch folder under a new picture name: an empty path would put it in
// whatever folder the process runs in.
void PICTURE::placePathlessFile(const char *where)
{
    CALL_GUARD guard;
    const TY_PATH *path = viewFilePath();
    if (store == nullptr || isAcquired() || (path != nullptr && path->viewString()[0] != '\0'))
        return;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    OP_RASTER_MGR *names = session != nullptr ? session->viewScratchNames() : nullptr;
    if (names == nullptr || names->viewFolder() == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    char *name = nullptr;
    names->genPicturePathName(&name);
    if (errorPending())
        return;
    TY_PATH placed(names->viewFolder()->viewString());
    placed.setFileName(name);
    // Nothing is written yet: only the name the file will be made under
    // changes.
    V787_FILE *container = store->viewContainer();
    OS_FILE *disk = container != nullptr ? container->viewOsFile() : nullptr;
    if (disk == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    disk->changePath(&placed, FALSE);
}

void PICTURE::_create(uint32_t width, uint32_t height, Otype pix_type, uint32_t resolution_bits, COLOR *bg_color,
                      PIX_STORE *src_store, FOREIGN_PICTURE_SOURCE *foreign_file)
{
    CALL_GUARD guard;
    placePathlessFile(W_PICTURE_FILE_CREATE);
    if (errorPending())
        return;
    const TY_PATH *path = viewFilePath();
    // A picture file keeps each pixel without its first byte: a one-byte
    // mask picture would keep nothing of its pixels.
    if (path == nullptr || width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE ||
        !isDocumentType(pix_type) || pix_type == OTYPE_MASK || raster_file != nullptr || src_pix_store != nullptr) {
        reportInvalidInvocation(W_PICTURE_FILE_CREATE);
        return;
    }
    if (!isAcquired() && refuseExistingFile(W_PICTURE_FILE_CREATE))
        return;
    float resolution = 0.0f;
    std::memcpy(&resolution, &resolution_bits, sizeof resolution);
    if (!(resolution >= 0.0f && resolution < 1.0e6f))
        resolution = 0.0f;
    const Boolean acquiredBefore = isAcquired();

    PROGRESS_STEP progress;
    raster_file = checkedNew<TY_RASTER_FILE>(W_PICTURE_FILE_CREATE, store->viewContainer());
    if (raster_file == nullptr)
        return;
    // An image whose pixels carry their own opacity keeps it in the file.
    const Boolean with_opacity = foreign_file != nullptr ? foreign_file->hasOpacity() : FALSE;
    raster_file->keepOpacity(with_opacity);
    raster_file->setFileId(PICTURE_RASTER_SUBFILE);
    raster_file->setFileOffset(0);
    raster_file->fixedFile(TRUE);
    COMPRESSED_RASTER *thumbnail = nullptr;
    // The objects of a picture file made before its pixels lie where the
    // pixels were planned to end.
    if (!errorPending() && acquiredBefore)
        checkDeferredPlan(width, height, pix_type, with_opacity);
    const Boolean fill = src_store == nullptr && foreign_file == nullptr ? TRUE : FALSE;
    if (!errorPending())
        makeThumbnail(width, height, pix_type, bg_color, fill, &thumbnail);
    progress.report(0.8f);
    if (!errorPending() && foreign_file != nullptr)
        fillFromForeignFile(foreign_file, pix_type, thumbnail);
    else if (!errorPending())
        fillRasterFile(width, height, pix_type, resolution, bg_color, src_store, thumbnail);
    int32_t subfile_size = 0;
    if (!errorPending()) {
        uint64_t colourBytes = 0;
        raster_file->viewPackedByteCount(&colourBytes);
        if (colourBytes + 1024 > uint64_t(INT32_MAX))
            reportError(v787::ERR_TOO_LARGE, "The picture file would grow past 2 GiB", W_PICTURE_FILE_CREATE);
        else
            subfile_size = int32_t(colourBytes + 1024);
    }
    progress.report(0.9f);
    int32_t store_offset = 0;
    if (!errorPending())
        makeWorkStore(subfile_size, &store_offset);
    if (!errorPending() && !acquiredBefore) {
        progress.report(0.95f);
        store->viewContainer()->setFileOffset(store_offset);
        __create(int32_t(width), int32_t(height), pix_type);
    }
    // The lenses join the objects of the file, which exist only now.
    if (!errorPending() && foreign_file != nullptr)
        makeLensesFromRegions(foreign_file);
    progress.report(0.98f);
    if (!errorPending()) {
        setThumbNail(thumbnail);
        if (!errorPending())
            thumbnail = nullptr;  // the root holds it now
    }
    progress.report(1.0f);
    // A fresh picture's snapshot list ends with the open version's record.
    if (!errorPending())
        _snapshot(loadString(CURRENT_SNAPSHOT_NAME_ID));
    if (!errorPending())
        commit();
    if (!errorPending())
        resetReplayBBox();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete thumbnail;
        abandonCreate(acquiredBefore ? FALSE : TRUE);
        return;
    }
    is_created = TRUE;
}

// Leaves nothing of a failed creation: the stores are closed and deleted,
// the object file closed, and the disk file this creation made removed.
void PICTURE::abandonCreate(Boolean file_made)
{
    NESTED_LEVEL cleanup;
    closeStores();
    clearError();
    if (isAcquired()) {
        // New objects not yet written hang only from loaded ones: written
        // (or tried), they join the loaded objects the release frees.
        flush();
        clearError();
        while (acquisitions > 0) {
            release(editAcquisitions > 0 ? FALSE : TRUE);
            clearError();
        }
    }
    delete[] display_color_array;
    display_color_array = nullptr;
    const TY_PATH *path = viewFilePath();
    if (file_made && path != nullptr && OS_FILE::exists(path)) {
        OS_FILE disk(path);
        disk.removeDiskFile();
        clearError();
        // A commit whose rollback failed left its journal: with the file
        // gone it has nothing to restore, and would be taken for the
        // journal of the next file of the name.
        deleteFile(V787_JOURNAL::pathFor(path->viewString()).c_str());
    }
}

void PICTURE::create(uint32_t width, uint32_t height, Otype pix_type, float resolution, COLOR *bg_color)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &resolution, sizeof bits);
    _create(width, height, pix_type, bits, bg_color, nullptr);
}

void PICTURE::create(PIX_STORE *src_store, Otype pix_type)
{
    CALL_GUARD guard;
    if (src_store == nullptr || !src_store->isSet()) {
        reportInvalidInvocation("PICTURE::create( PIX_STORE *, Otype )");
        return;
    }
    uint32_t w = 0, h = 0;
    src_store->viewSize(&w, &h);
    Otype type = pix_type;
    if (type == 0)
        src_store->viewPixelType(&type);
    float resolution = 0.0f;
    src_store->viewResolution(&resolution);
    if (errorPending())
        return;
    uint32_t bits = 0;
    std::memcpy(&bits, &resolution, sizeof bits);
    _create(w, h, type, bits, nullptr, src_store);
}

void PICTURE::create(uint32_t width, uint32_t height, PIX_STORE *src_store)
{
    CALL_GUARD guard;
    if (src_store == nullptr) {
        reportInvalidInvocation("PICTURE::create( u_int, u_int, PIX_STORE * )");
        return;
    }
    Otype type = 0;
    src_store->viewPixelType(&type);
    const float resolution = 72.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &resolution, sizeof bits);
    _create(width, height, type, bits, nullptr, src_store);
}

// The source is opened for writing: its header is written at the end.
void PICTURE::create(int32_t factor, PICTURE *src)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::create( int, PICTURE * )";
    const TY_PATH *viewed = viewFilePath();
    if (src == nullptr || src == this || viewed == nullptr || factor < 1 || factor > 255 || scratch_manager == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // The file's name, kept apart: the store's path object is replaced
    // while the file is made under a name of its own and renamed.
    const TY_PATH ownPath(*viewed);
    const TY_PATH *own = &ownPath;
    // The source will name this file: a name that does not fit its header
    // is refused before anything is made.
    const char *copyName = own->viewFileName();
    unsigned char sourceBlock[PICTURE_HEADER_BLOCK_BYTES] = {};
    sourceBlock[PICTURE_BLOCK_HAS_COPY] = 1;
    sourceBlock[PICTURE_BLOCK_FACTOR] = uint8_t(factor);
    if (!putOfflineName(sourceBlock, copyName, where))
        return;
    // A file made here goes again when the copy is not finished.
    const Boolean fileBefore = OS_FILE::exists(own);
    src->open(TRUE, FALSE);
    if (errorPending())
        return;
    Boolean modified = FALSE;
    src->viewStore()->isModified(&modified);
    if (!errorPending() && modified)
        reportError(ERR_PICTURE_MODIFIED, "Picture is modified..please save or undo the changes", where);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        src->close(TRUE);
        return;
    }
    PIX_STORE *reduced = nullptr;
    scratch_manager->viewTmpStore(&reduced, FALSE);
    PIX_STORE *srcStore = nullptr;
    src->viewSrcPixStore(&srcStore);
    if (!errorPending())
        srcStore->commit();
    if (!errorPending())
        srcStore->reduceInto(factor, reduced);
    // The reduction hands its store back closed.
    if (!errorPending() && !reduced->isAcquired())
        reduced->open(TRUE);
    if (!errorPending())
        create(reduced, 0);
    if (!errorPending()) {
        unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
        block[PICTURE_BLOCK_FACTOR] = uint8_t(factor);
        block[PICTURE_BLOCK_IS_COPY] = 1;
        writeHeaderBlock(block);
    }
    if (!errorPending())
        commit();
    if (!errorPending())
        src->writeHeaderBlock(sourceBlock);
    if (!errorPending())
        src->commit();
    const Boolean made = errorPending() ? FALSE : TRUE;
    {
        NESTED_LEVEL cleanup;
        if (!made)
            forceClose();
        discardScratchStore(scratch_manager, reduced);
        src->close(TRUE);
        if (!made && !fileBefore && OS_FILE::exists(own)) {
            OS_FILE disk(own);
            disk.removeDiskFile();
            deleteFile(V787_JOURNAL::pathFor(own->viewString()).c_str());
        }
    }
    if (!made)
        return;
    is_offline_copy = TRUE;
    is_created = TRUE;
}

// ---------------------------------------------------------------------------
// Saving

// The picture's raster, working store and objects are saved as one: their
// commits go under one rollback journal of the disk file, whose removal is
// the save's one commit point, so a save cut anywhere leaves all of them at
// the last save or all at the one before.
void PICTURE::commit()
{
    CALL_GUARD guard;
    V787_COMMIT_GROUP group(viewFilePath());
    if (raster_file != nullptr && raster_file->isAcquired() && raster_file->viewEditCount() > 0)
        raster_file->commit();
    if (!errorPending() && src_pix_store != nullptr && src_pix_store != raster_file && src_pix_store->isAcquired())
        src_pix_store->commit();
    if (!errorPending())
        PERS_OBJECT_FILE::commit();
    if (!errorPending())
        group.commit();
}

namespace {

// Takes a picture cached for the path out of the cache and deletes it; a
// picture open there stays, and so does a file another program writes.
Boolean clearTarget(const TY_PATH *path, const char *where)
{
    CALL_GUARD guard;
    if (FILE_WRITE_LOCK::isHeldByWriter(path->viewString())) {
        reportError(ERR_PICTURE_OPEN_ELSEWHERE, "The picture is open elsewhere: it is not written over", where);
        return FALSE;
    }
    PICTURE_CACHE *cache = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewPictureCache(&cache);
    if (errorPending() || cache == nullptr)
        return errorPending() ? FALSE : TRUE;
    PICTURE *cached = nullptr;
    Boolean found = FALSE;
    cache->remove(path, &cached, &found);
    if (!found)
        return TRUE;
    if (cached->isAcquired()) {
        PICTURE_CACHE_LIST *list = nullptr;
        cache->viewList(&list);
        list->addAtEnd(cached);
        reportError(ERR_PICTURE_OPEN_ELSEWHERE, "The picture is open elsewhere: it is not written over", where);
        return FALSE;
    }
    delete cached;
    return TRUE;
}

// A picture saved under a new name is made whole beside it first, as
// "<name>.saving" with its rollback journal "<name>.saving-journal".
const char STAGING_SUFFIX[] = ".saving";
// The longest name of one file the file system takes.
constexpr size_t FILE_NAME_LIMIT = 255;

// Whether a picture can be saved at the path and opened there again: the
// store's limit on the path, and room in the name for the files written
// beside it while it is saved.
Boolean acceptsSavePath(const TY_PATH *path, const char *where)
{
    if (!SM_FILE::acceptsPath(path, where))
        return FALSE;
    const char *name = path->viewFileName();
    if (V787_JOURNAL::pathFor(std::string(name) + STAGING_SUFFIX).size() > FILE_NAME_LIMIT) {
        reportPathError(sm::ERR_PATH_TOO_LONG, "The file name ", name, " is too long", where);
        return FALSE;
    }
    return TRUE;
}

} // namespace

void PICTURE::saveAs(TY_PATH *path, Boolean keep)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::saveAs( TY_PATH *, Boolean )";
    const TY_PATH *own = viewFilePath();
    if (path == nullptr || own == nullptr || !isAcquired() || raster_file == nullptr || src_pix_store == nullptr ||
        own->equals(path) || (keep ? TRUE : FALSE) != (keeps_src_in_file ? TRUE : FALSE)) {
        reportInvalidInvocation(where);
        return;
    }
    if (!acceptsSavePath(path, where))
        return;
    PROGRESS_STEP progress;
    dropStore(&version_pix_store);
    if (!clearTarget(path, where))
        return;
    progress.report(0.8f);
    // The picture is made whole beside the target before it takes the
    // target's name: the file as last saved is copied there, the picture
    // goes on in the copy and commits its unsaved work into it, and the
    // copy then replaces the target in one step.  Until that step the path
    // holds whatever file was there, from it on the whole picture; the file
    // at the old path keeps its last save.
    const TY_PATH ownPath(*own);
    const std::string target = path->viewString();
    const std::string staging = target + STAGING_SUFFIX;
    TY_PATH stagingPath(staging.c_str());
    deleteFile(staging.c_str());
    deleteFile(V787_JOURNAL::pathFor(staging).c_str());
    if (!copyFileExclusive(ownPath.viewString(), staging.c_str())) {
        reportError(ERR_PICTURE_HEADER, "The picture could not be written to its new path", where);
        return;
    }
    moveFileTo(&stagingPath);
    progress.report(0.9f);
    first_dirty_layer = 0;
    if (!errorPending())
        commit();
    progress.report(0.95f);
    if (!errorPending()) {
        // A journal left beside the old target belongs to bytes that go
        // now; beside the new file it would be taken for its own.
        deleteFile(V787_JOURNAL::pathFor(target).c_str());
        replaceFileAt(path);
    }
    if (errorPending()) {
        // The picture goes on in its own file, and nothing of the new one
        // stays.
        NESTED_LEVEL cleanup;
        TY_PATH back(ownPath);
        moveFileTo(&back);
        deleteFile(staging.c_str());
        deleteFile(V787_JOURNAL::pathFor(staging).c_str());
        return;
    }
    // What a commit kept beside the copy under its old name.
    deleteFile(V787_JOURNAL::pathFor(staging).c_str());
    progress.report(1.0f);
    is_created = FALSE;
}

// The disk file, whole, takes the name: the sub-files share it, so the
// first renames it and the others follow it there.
void PICTURE::replaceFileAt(TY_PATH *path)
{
    CALL_GUARD guard;
    store->viewContainer()->replaceTo(path);
    if (!errorPending())
        raster_file->viewContainer()->replaceTo(path);
    if (!errorPending() && !src_is_scratch)
        if (TY_RASTER_FILE *work = dynamic_cast<TY_RASTER_FILE *>(src_pix_store))
            work->viewContainer()->replaceTo(path);
}

// The three sub-files share one disk file: the first takes the disk file
// at the new path, the others follow it there.  A source store in a
// scratch file stays where it is.
void PICTURE::moveFileTo(TY_PATH *path)
{
    CALL_GUARD guard;
    if (path == nullptr || store == nullptr) {
        reportInvalidInvocation("PICTURE::moveFileTo( TY_PATH * )");
        return;
    }
    store->changeTo(path, FALSE);
    if (!errorPending() && raster_file != nullptr)
        raster_file->changeTo(path);
    if (!errorPending() && src_pix_store != nullptr && !src_is_scratch)
        src_pix_store->changeTo(path);
}

// ---------------------------------------------------------------------------
// Opening and closing

void PICTURE::open(Boolean for_writing, Boolean light) { _open(for_writing, light); }

Boolean PICTURE::validate()
{
    CALL_GUARD guard;
    const TY_PATH *path = viewFilePath();
    if (path == nullptr || !OS_FILE::exists(path))
        return FALSE;
    NESTED_LEVEL quiet;
    acquire(TRUE);
    if (errorPending()) {
        clearError();
        return FALSE;
    }
    checkHeader();
    const Boolean valid = errorPending() ? FALSE : TRUE;
    clearError();
    release(TRUE);
    clearError();
    return valid;
}

void PICTURE::bindRasterFile(Boolean for_writing)
{
    CALL_GUARD guard;
    if (raster_file == nullptr) {
        raster_file = checkedNew<TY_RASTER_FILE>(W_OPEN, store->viewContainer());
        if (raster_file == nullptr)
            return;
        raster_file->setFileId(PICTURE_RASTER_SUBFILE);
    }
    if (raster_file->viewOpenCount() == 0 || (for_writing && raster_file->viewEditCount() == 0))
        raster_file->open(for_writing ? FALSE : TRUE);
    if (errorPending())
        return;
    Otype type = 0;
    raster_file->viewPixelType(&type);
    pixelType = type;
    // A grey picture shows through its display colours whenever it is
    // open, not only after its creation.
    if (type == OTYPE_GRAYA && display_color_array == nullptr)
        buildDisplayColorArray();
}

void PICTURE::bindWorkStore(Boolean for_writing)
{
    CALL_GUARD guard;
    if (src_pix_store != nullptr) {
        if (!src_pix_store->isAcquired())
            src_pix_store->open(for_writing ? FALSE : TRUE);
        return;
    }
    if (isOverlay() || !keeps_src_in_file) {
        takeScratchWorkStore();
        return;
    }
    CURR_PIX_STORE *work = checkedNew<CURR_PIX_STORE>(W_OPEN, store->viewContainer());
    if (work == nullptr)
        return;
    work->setFileId(PICTURE_WORK_SUBFILE);
    Boolean found = FALSE;
    work->verifyFile(&found);
    if (errorPending() || !found) {
        // A file without sub-file 2 keeps its working store in the scratch
        // folder.
        NESTED_LEVEL cleanup;
        delete work;
        clearError();
        takeScratchWorkStore();
        return;
    }
    src_pix_store = work;
    work->open(for_writing ? FALSE : TRUE);
}

void PICTURE::_open(Boolean for_writing, Boolean light)
{
    CALL_GUARD guard;
    acquire(for_writing ? FALSE : TRUE);
    if (errorPending())
        return;
    checkHeader();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        release(for_writing ? FALSE : TRUE);
        return;
    }
    if (light || acquisitions != 1)
        return;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    const Boolean hadWorkStore = src_pix_store != nullptr ? TRUE : FALSE;
    if (!errorPending())
        readBaseLayerState();
    if (!errorPending())
        bindRasterFile(for_writing);
    if (!errorPending())
        bindWorkStore(for_writing);
    if (!errorPending()) {
        // The three parts of the file must describe one picture.
        int16_t w = 0, h = 0;
        root->viewDimensions(&w, &h);
        BBOX rasterBox, workBox;
        raster_file->viewBBox(rasterBox);
        src_pix_store->viewBBox(workBox);
        const BBOX expected(0, 0, int32_t(uint16_t(w)) - 1, int32_t(uint16_t(h)) - 1);
        if (!(rasterBox == expected) || !(workBox == expected))
            reportError(ERR_PICTURE_HEADER, "The picture file's parts do not agree on its size", W_OPEN);
    }
    if (!errorPending())
        resetReplayBBox();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (!hadWorkStore)
            closeStores();
        clearError();
        release(for_writing ? FALSE : TRUE);
    }
}

// Whether the picture has operations at all, and whether its base op layer
// has graphics; a freeze marker left on the base layer is cleared.
void PICTURE::readBaseLayerState()
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    if (errorPending() || layers == nullptr)
        return;
    OP_LAYER *base = nullptr;
    Boolean found = FALSE;
    layers->viewFirst(&base, &found);
    if (errorPending() || !found || base == nullptr)
        return;
    GRAPHIC_LIST *graphics = nullptr;
    base->viewGraphicList(&graphics);
    if (errorPending())
        return;
    base_layer_empty = graphics == nullptr || graphics->viewCount() == 0 ? TRUE : FALSE;
    has_operations = base_layer_empty && layers->viewCount() <= 1 ? FALSE : TRUE;
    GRAPHIC *marker = nullptr;
    base->viewFreezeMarker(&marker);
    if (!errorPending() && marker != nullptr)
        base->clearFreezeMarker();
}

void PICTURE::dropStore(PIX_STORE **store_ptr)
{
    PIX_STORE *dropped = *store_ptr;
    *store_ptr = nullptr;
    if (dropped == nullptr)
        return;
    if (scratch_manager != nullptr && scratch_manager->isListed(dropped)) {
        discardScratchStore(scratch_manager, dropped);
        return;
    }
    closeEveryOpen(dropped);
    delete dropped;
}

// The store part of closing: every store the picture binds is closed and
// deleted.  The first failure stays pending; the rest still goes.
void PICTURE::closeStores()
{
    CALL_GUARD guard;
    int32_t firstCode = 0;
    auto keepFirst = [&firstCode]() {
        if (errorPending() && firstCode == 0)
            firstCode = 1;
    };
    if (rband_layer != nullptr) {
        for (int32_t ordinal = 1; ordinal <= 3; ++ordinal)
            rband_layer->removeAllShapes(ordinal);
    }
    keepFirst();
    dropListedRegions();
    dropStore(&op_layer_start_store);
    dropStore(&reg_mask_pix_store);
    dropStore(&version_pix_store);
    dropStore(&reduced_copy_store);
    keepFirst();
    if (src_pix_store == raster_file)
        src_pix_store = nullptr;
    if (src_pix_store != nullptr) {
        dropStore(&src_pix_store);
        keepFirst();
    }
    src_is_scratch = FALSE;
    if (raster_file != nullptr) {
        TY_RASTER_FILE *raster = raster_file;
        raster_file = nullptr;
        closeEveryOpen(raster);
        keepFirst();
        delete raster;
    }
    delete fast_src_store;
    fast_src_store = nullptr;
    delete fast_raster_store;
    fast_raster_store = nullptr;
    fast_zoom_factor = 0;
    is_replaying = FALSE;
    keep_op_selection = FALSE;
    is_suspended = FALSE;
    first_dirty_layer = 0;
    curr_layer_index = 0;
}

void PICTURE::close(Boolean for_writing)
{
    CALL_GUARD guard;
    if (acquisitions == 1) {
        // A deferred picture's file holds objects but no pixels until they
        // are read; closed without them it could never open again.
        readDeferredFile();
        if (errorPending())
            return;
        closeStores();
        if (errorPending())
            return;
    }
    release(for_writing ? FALSE : TRUE);
}

void PICTURE::forceClose()
{
    CALL_GUARD guard;
    settleDeferredFile();
    const TY_PATH *path = viewFilePath();
    if (path != nullptr && OS_FILE::exists(path)) {
        if (op_raster_mgr != nullptr)
            op_raster_mgr->removeFolder();
        closeStores();
        clearError();
        while (acquisitions > 0 || editAcquisitions > 0) {
            release(editAcquisitions > 0 ? FALSE : TRUE);
            clearError();
        }
    }
    is_suspended = FALSE;
    is_created = FALSE;
}
