#include "picture/libraries/picture_directory.h"

#include <new>
#include <string>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "picture/libraries/element.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"
#include "picture/libraries/picture_cache.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/v787_file_journal.h"
#include "pixels/scratch_manager.h"
#include "platform/file_system.h"

namespace {
PICTURE_CACHE *sessionPictureCache()
{
    PICTURE_CACHE *cache = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewPictureCache(&cache);
    return cache;
}

// Lets go of the picture cached for the path: closed when open, then
// deleted.
void dropCachedPicture(PICTURE_CACHE *cache, const TY_PATH *path)
{
    PICTURE *taken = nullptr;
    Boolean found = FALSE;
    cache->remove(path, &taken, &found);
    if (!found || taken == nullptr)
        return;
    if (taken->isAcquired())
        taken->forceClose();
    delete taken;
}

// The source's offline-copy block, read through a light open.
void readSourceBlock(PICTURE *src, unsigned char block[PICTURE_HEADER_BLOCK_BYTES])
{
    CALL_GUARD guard;
    src->open(FALSE, TRUE);
    if (errorPending())
        return;
    src->readHeaderBlock(block);
    NESTED_LEVEL release;
    src->close(FALSE);
}

// Puts the source's offline-copy block back and saves it.
void writeSourceBlock(PICTURE *src, const unsigned char block[PICTURE_HEADER_BLOCK_BYTES])
{
    CALL_GUARD guard;
    src->open(TRUE, FALSE);
    if (errorPending())
        return;
    src->writeHeaderBlock(block);
    if (!errorPending())
        src->commit();
    NESTED_LEVEL release;
    src->close(TRUE);
}
} // namespace

Boolean PICTURE_DIRECTORY::_validate(const char *file_name, int32_t *type_ptr)
{
    CALL_GUARD guard;
    *type_ptr = ELEMENT_PICTURE;
    if (file_name == nullptr)
        return FALSE;
    TY_PATH file_path(file_name);
    PICTURE *picture = checkedNew<PICTURE>("PICTURE_DIRECTORY::_validate( char *, long * )", &file_path);
    if (picture == nullptr)
        return FALSE;
    const Boolean valid = picture->validate();
    NESTED_LEVEL cleanup;
    delete picture;
    return valid;
}

void PICTURE_DIRECTORY::_remove(ELEMENT *elmt_ptr)
{
    CALL_GUARD guard;
    const char where[] = "PICTURE_DIRECTORY::_remove( ELEMENT * )";
    const int32_t type = elmt_ptr != nullptr ? elmt_ptr->viewType() : 0;
    if (type == ELEMENT_KEEP_ON_REMOVE || type == ELEMENT_DELETE_ON_REMOVE) {
        _removeOthers(elmt_ptr);
        return;
    }
    if (type != ELEMENT_PICTURE) {
        reportError(ERR_INVALID_ELEMENT_TYPE, "Invalid element type", where);
        return;
    }
    PICTURE *picture = nullptr;
    elmt_ptr->viewPicture(&picture);
    if (errorPending() || picture == nullptr)
        return;
    // Error codes of failures are negative; an open picture is one.
    if (picture->isAcquired()) {
        reportError(ERR_PICTURE_IN_USE, "Cannot remove picture", where);
        return;
    }
    PICTURE_CACHE *cache = sessionPictureCache();
    if (cache == nullptr)
        return;
    PICTURE *taken = nullptr;
    Boolean found = FALSE;
    cache->remove(picture->viewFilePath(), &taken, &found);
    if (found)
        delete taken;
}

// The steps every new picture of the folder shares: the cache's picture for
// the path, its content, its element.
template <class MAKE>
void PICTURE_DIRECTORY::makeListedPicture(const char *file_name, PICTURE **picture_ptr, const char *where,
                                          MAKE make, const TY_PATH *target)
{
    CALL_GUARD guard;
    *picture_ptr = nullptr;
    if (file_name == nullptr || file_name[0] == '\0') {
        reportInvalidInvocation(where);
        return;
    }
    PICTURE_CACHE *cache = sessionPictureCache();
    if (errorPending())
        return;
    if (cache == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    TY_PATH path(target != nullptr ? target->viewString() : viewPath()->viewString());
    if (target == nullptr)
        path.setFileName(file_name);
    PICTURE *picture = nullptr;
    Boolean is_new = FALSE;
    cache->getByPath(&path, &picture, &is_new);
    if (errorPending())
        return;
    make(picture);
    const Boolean made = errorPending() ? FALSE : TRUE;
    ELEMENT *element = nullptr;
    if (made) {
        element = new (std::nothrow) ELEMENT(file_name, ELEMENT_PICTURE, this);
        if (element == nullptr)
            reportOutOfMemory(where);
        else if (!errorPending())
            addElement(element);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete element;
        if (is_new)
            dropCachedPicture(cache, &path);
        return;
    }
    *picture_ptr = picture;
}

void PICTURE_DIRECTORY::createPicture(const char *file_name, uint32_t width, uint32_t height, uint32_t resolution,
                                      COLOR *bg_color, PICTURE **picture_ptr, Otype pix_type)
{
    makeListedPicture(file_name, picture_ptr,
                      "PICTURE_DIRECTORY::createPicture( char *, u_int, u_int, u_int, COLOR *, PICTURE **, Otype )",
                      [&](PICTURE *picture) { picture->create(width, height, pix_type, float(resolution), bg_color); });
}

void PICTURE_DIRECTORY::createPicture(const char *file_name, PIX_STORE *src_store, PICTURE **picture_ptr,
                                      Otype pix_type)
{
    makeListedPicture(file_name, picture_ptr,
                      "PICTURE_DIRECTORY::createPicture( char *, RASTER_FILE *, PICTURE **, FOREIGN_RASTER_FILE * )",
                      [&](PICTURE *picture) { picture->create(src_store, pix_type); });
}

void PICTURE_DIRECTORY::createPicture(const char *file_name, FOREIGN_PICTURE_SOURCE *file, Boolean deferred,
                                      PICTURE **picture_ptr)
{
    static const char where[] = "PICTURE_DIRECTORY::createPicture( char *, FOREIGN_RASTER_FILE *, Boolean, PICTURE ** )";
    makeListedPicture(file_name, picture_ptr, where, [&](PICTURE *picture) {
        Boolean ok = TRUE;
        picture->create(file, deferred, &ok);
        if (errorPending() || ok)
            return;
        // An unreadable file is an error, never an empty picture.
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->showMessage(4044, -1, 0);
        reportError(ERR_SILENT_ABORT, "", where);
    });
}

void PICTURE_DIRECTORY::createPatternPicture(const char *file_name, PIX_STORE *src_store, uint32_t width,
                                             uint32_t height, PICTURE **picture_ptr)
{
    makeListedPicture(file_name, picture_ptr,
                      "PICTURE_DIRECTORY::createPatternPicture( char *, PIX_STORE *, u_int, u_int, PICTURE ** )",
                      [&](PICTURE *picture) { picture->create(width, height, src_store); });
}

void PICTURE_DIRECTORY::convertSnapshotToPicture(const TY_PATH *target, PICTURE *src, const char *snapshot_name,
                                                 PICTURE **picture_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE_DIRECTORY::convertSnapshotToPicture( TY_PATH *, PICTURE *, char *, PICTURE ** )";
    *picture_ptr = nullptr;
    PICTURE_CACHE *cache = sessionPictureCache();
    if (errorPending())
        return;
    if (target == nullptr || src == nullptr || cache == nullptr || target->viewFileName() == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // The source's own path would have the source let go of below.
    if (src->viewFilePath() == nullptr || src->viewFilePath()->equals(target)) {
        reportInvalidInvocation(where);
        return;
    }
    // Whatever was cached for the path stands for the file about to be
    // replaced; the new picture starts from nothing.
    dropCachedPicture(cache, target);
    if (errorPending())
        return;
    TY_PATH path(target->viewString());
    const char *file_name = path.viewFileName();
    makeListedPicture(file_name, picture_ptr, where, [&](PICTURE *picture) {
        picture->create(src, snapshot_name);
        if (errorPending())
            return;
        picture->commit();
        picture->close(TRUE);
    }, &path);
}

void PICTURE_DIRECTORY::createPictureFrom(PICTURE *src, int32_t mode, const char *file_name, PICTURE **picture_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE_DIRECTORY::createPictureFrom( PICTURE *, long, char *, PICTURE ** )";
    *picture_ptr = nullptr;
    PICTURE_CACHE *cache = sessionPictureCache();
    if (errorPending())
        return;
    if (src == nullptr || file_name == nullptr || file_name[0] == '\0' || cache == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    TY_PATH path(viewPath()->viewString());
    path.setFileName(file_name);
    PICTURE *picture = nullptr;
    Boolean is_new = FALSE;
    cache->getByPath(&path, &picture, &is_new);
    if (errorPending())
        return;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    STORE_PICTURE *remembered = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&remembered);
    const Boolean fileBefore = OS_FILE::exists(&path);
    // Once the copy is made the source's header names it: a copy that goes
    // again must not stay named there.
    unsigned char srcBlock[PICTURE_HEADER_BLOCK_BYTES] = {};
    readSourceBlock(src, srcBlock);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (is_new)
            dropCachedPicture(cache, &path);
        return;
    }
    picture->create(mode, src);
    const Boolean made = errorPending() ? FALSE : TRUE;
    if (made && session != nullptr)
        session->makePictureCurrent(picture);
    if (made && !errorPending())
        picture->commit();
    if (made && !errorPending())
        picture->close(TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (session != nullptr)
            session->makePictureCurrent(remembered);
        if (made)
            picture->forceClose();
        // The copy is not finished: its file goes, never the source's.
        if (made && !fileBefore && OS_FILE::exists(&path)) {
            OS_FILE disk(&path);
            disk.removeDiskFile();
            // With a journal a failed rollback left.
            deleteFile(V787_JOURNAL::pathFor(path.viewString()).c_str());
        }
        if (made)
            writeSourceBlock(src, srcBlock);
        if (is_new)
            dropCachedPicture(cache, &path);
        return;
    }
    *picture_ptr = picture;
}

// The path of a file of this folder that an edit of the picture writes to;
// FALSE, with the invocation reported, when the picture or the name is
// missing.
Boolean PICTURE_DIRECTORY::targetPath(const PICTURE *picture, const char *file_name, const char *where, TY_PATH *path)
{
    if (picture == nullptr || file_name == nullptr || file_name[0] == '\0') {
        reportInvalidInvocation(where);
        return FALSE;
    }
    path->setPathName(viewPath()->viewString());
    path->setFileName(file_name);
    return TRUE;
}

void PICTURE_DIRECTORY::cropPicture(PICTURE *picture, BBOX box, const char *file_name)
{
    CALL_GUARD guard;
    TY_PATH path;
    if (!targetPath(picture, file_name, "PICTURE_DIRECTORY::cropPicture( PICTURE *, BBOX, char * )", &path))
        return;
    picture->crop(&path, &box);
}

void PICTURE_DIRECTORY::resizeCanvas(PICTURE *picture, int32_t width, int32_t height, LONG_POINT *placement,
                                     const char *file_name)
{
    CALL_GUARD guard;
    TY_PATH path;
    if (!targetPath(picture, file_name,
                    "PICTURE_DIRECTORY::resizeCanvas( PICTURE *, long, long, LONG_POINT *, char * )", &path))
        return;
    picture->resizeCanvas(&path, width, height, placement);
}

namespace {
// The scratch picture directory as the scratch manager keeps it.
struct SCRATCH_PICTURES : public SCRATCH_ATTACHMENT {
    explicit SCRATCH_PICTURES(const TY_PATH *folder) : directory(folder) {}
    PICTURE_DIRECTORY directory;
};
} // namespace

PICTURE_DIRECTORY *PICTURE_DIRECTORY::ofScratchManager(SCRATCH_MANAGER *manager)
{
    CALL_GUARD guard;
    static const char where[] = "SCRATCH_MANAGER::viewPictureDirectory( PICTURE_DIRECTORY ** )";
    if (manager == nullptr || manager->viewRasterManager() == nullptr ||
        manager->viewRasterManager()->viewFolder() == nullptr) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    if (auto *kept = dynamic_cast<SCRATCH_PICTURES *>(manager->viewPictureDirectory()))
        return &kept->directory;
    SCRATCH_PICTURES *made = checkedNew<SCRATCH_PICTURES>(where, manager->viewRasterManager()->viewFolder());
    if (made == nullptr)
        return nullptr;
    manager->setPictureDirectory(made);
    return &made->directory;
}

void PICTURE_DIRECTORY::resizePicture(PICTURE *picture, int32_t width, int32_t height, float resolution,
                                      const char *file_name)
{
    CALL_GUARD guard;
    TY_PATH path;
    if (!targetPath(picture, file_name,
                    "PICTURE_DIRECTORY::resizePicture( PICTURE *, long, long, float, char * )", &path))
        return;
    picture->resize(&path, width, height, resolution);
}

void PICTURE_DIRECTORY::rotatePicture(PICTURE *picture, int32_t degrees, const char *file_name)
{
    CALL_GUARD guard;
    TY_PATH path;
    if (!targetPath(picture, file_name, "PICTURE_DIRECTORY::rotatePicture( PICTURE *, long, char * )", &path))
        return;
    picture->rotate(&path, float(double(degrees % 360) * 3.141592653589793 / 180.0));
}

void PICTURE_DIRECTORY::convertPicture(PICTURE *picture, const char *file_name, Otype pix_type)
{
    CALL_GUARD guard;
    TY_PATH path;
    if (!targetPath(picture, file_name, "PICTURE_DIRECTORY::convertPicture( PICTURE *, char *, Otype )", &path))
        return;
    picture->convertColorMode(&path, pix_type);
}
