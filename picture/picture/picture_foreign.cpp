// PICTURE: pictures made from image files of another format.
//
// Made now, the picture file is created in one go: sub-file 1 takes the
// foreign file's pixels tile by tile (the display shows them as they
// come), the working store and the objects follow, and the paths the file
// carries become lenses named after them.
//
// Made deferred, only the objects are written, with sub-file 3 placed
// where the pixels to come will end: behind one packed copy of them, or
// two when the working store lives in the file.  The picture keeps the
// foreign file and reads it on its first display.  A file whose pixels no
// longer fit that plan is refused rather than written over the objects.
//
// A failure closes the foreign file, removes whatever of the picture file
// was written for it and leaves the picture closed, with the error pending.
#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "kernels/otype.h"
#include "picture/picture/foreign_picture_source.h"
#include "picture/objects/lens.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"
#include "picture/objects/picture_root.h"
#include "platform/file_system.h"
#include "pixels/compressed_raster.h"
#include "pixels/ty_raster_file.h"

namespace {

const char W_FOREIGN[] = "PICTURE::create( FOREIGN_RASTER_FILE*, Boolean is_deferred )";
const char W_PICTURE_FOREIGN_CREATE[] = "PICTURE::_create( u_int, u_int, Otype, u_int, COLOR*, PIX_STORE*, FOREIGN_RASTER_FILE* )";

// "Couldn't open the File. Unsupported file format for loading or the file
// is corrupted."
constexpr int32_t MSG_CANNOT_OPEN_FOREIGN = 4044;
// The root keeps width and height as 16-bit fields, read back unsigned.
constexpr uint32_t PICTURE_FOREIGN_MAX_PICTURE_SIDE = 65535;
// Bytes of a sub-file beyond its packed colour bytes.
constexpr int64_t SUBFILE_OVERHEAD = 1024;

// The name a lens can hold: at most 31 bytes, cut before a character that
// would not fit whole.
std::string lensNameOf(const std::string &name)
{
    constexpr size_t MAX_NAME = 31;
    if (name.size() <= MAX_NAME)
        return name;
    size_t end = MAX_NAME;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

void removePictureFile(const TY_PATH *path)
{
    if (path == nullptr || !OS_FILE::exists(path))
        return;
    NESTED_LEVEL cleanup;
    OS_FILE disk(path);
    disk.removeDiskFile();
    clearError();
    deleteFile(V787_JOURNAL::pathFor(path->viewString()).c_str());
}

} // namespace

void PICTURE::FOREIGN_FILE_DELETER::operator()(FOREIGN_PICTURE_SOURCE *file) const
{
    if (file == nullptr)
        return;
    NESTED_LEVEL cleanup;
    if (file->isDiskFileOpen())
        file->close();
    clearError();
    delete file;
}

Otype PICTURE::pixelTypeForColorMode(uint32_t code)
{
    if (code >= FOREIGN_MODE_GREY_FIRST && code <= FOREIGN_MODE_GREY_LAST)
        return OTYPE_GRAYA;
    if (code >= FOREIGN_MODE_CMYK_FIRST && code <= FOREIGN_MODE_CMYK_LAST)
        return OTYPE_CMYKA;
    return OTYPE_RGBA;
}

void PICTURE::create(FOREIGN_PICTURE_SOURCE *file, Boolean is_deferred, Boolean *ok_ptr)
{
    CALL_GUARD guard;
    Boolean local = TRUE;
    Boolean *ok = ok_ptr != nullptr ? ok_ptr : &local;
    *ok = TRUE;
    if (file != nullptr && deferred_foreign_file == nullptr)
        placePathlessFile(W_FOREIGN);
    if (errorPending())
        return;
    // A deferred picture is made on a picture that has no file open yet,
    // and pixels are read only into a picture that has none.
    if (file == nullptr || viewFilePath() == nullptr || deferred_foreign_file != nullptr ||
        (is_deferred && isAcquired()) || raster_file != nullptr || src_pix_store != nullptr) {
        reportInvalidInvocation(W_FOREIGN);
        return;
    }
    file->validate(ok);
    if (errorPending() || !*ok) {
        NESTED_LEVEL cleanup;
        file->close();
        clearError();
        return;
    }
    uint32_t width = 0, height = 0;
    file->viewSize(&width, &height);
    if (width == 0 || height == 0) {
        file->close();
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->showMessage(MSG_CANNOT_OPEN_FOREIGN, -1, 0);
        reportError(ERR_SILENT_ABORT, "", W_FOREIGN);
        return;
    }
    if (width > PICTURE_FOREIGN_MAX_PICTURE_SIDE || height > PICTURE_FOREIGN_MAX_PICTURE_SIDE) {
        file->close();
        reportError(v787::ERR_TOO_LARGE, "The image is wider or higher than a picture can be", W_FOREIGN);
        return;
    }
    const Otype pix_type = pixelTypeForColorMode(file->viewColorModeCode());
    file->setPixelType(pix_type);
    if (is_deferred)
        planDeferredCreate(width, height, pix_type, file->hasOpacity());
    else
        _create(width, height, pix_type, 0, nullptr, nullptr, file);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        file->close();
        forceClose();
        clearError();
        return;
    }
    if (is_deferred)
        deferred_foreign_file.reset(file);
}

// The container is laid out for the pixels to come; only the objects are
// written now.
void PICTURE::planDeferredCreate(uint32_t width, uint32_t height, Otype pix_type, Boolean with_opacity)
{
    CALL_GUARD guard;
    if (refuseExistingFile(W_FOREIGN))
        return;
    const int64_t offset = plannedObjectsOffset(width, height, pix_type, with_opacity);
    if (offset > INT32_MAX) {
        reportError(v787::ERR_TOO_LARGE, "The picture file would grow past 2 GiB", W_FOREIGN);
        return;
    }
    store->viewContainer()->setFileOffset(int32_t(offset));
    __create(int32_t(width), int32_t(height), pix_type);
    if (errorPending())
        abandonCreate(TRUE);
}

// One packed copy of the pixels (without the opacity byte unless the file
// has an opacity of its own) and a sub-file's own bytes; twice when the
// working store lives in the file too.
int64_t PICTURE::plannedObjectsOffset(uint32_t width, uint32_t height, Otype pix_type, Boolean with_opacity) const
{
    const int64_t stored = pixBytesPerPixel[pix_type] - (with_opacity ? 0 : 1);
    const int64_t subfile = stored * int64_t(width) * int64_t(height) +
                            SUBFILE_OVERHEAD;
    return keeps_src_in_file ? 2 * subfile : subfile;
}

void PICTURE::checkDeferredPlan(uint32_t width, uint32_t height, Otype pix_type, Boolean with_opacity)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    int16_t w = 0, h = 0;
    if (root != nullptr)
        root->viewDimensions(&w, &h);
    if (root == nullptr || uint32_t(uint16_t(w)) != width || uint32_t(uint16_t(h)) != height ||
        plannedObjectsOffset(width, height, pix_type, with_opacity) != int64_t(store->viewContainer()->viewFileOffset()))
        reportError(ERR_PICTURE_FOREIGN_CHANGED, "The image no longer fits the picture planned for it", W_PICTURE_FOREIGN_CREATE);
}

void PICTURE::fillFromForeignFile(FOREIGN_PICTURE_SOURCE *file, Otype pix_type, COMPRESSED_RASTER *thumbnail)
{
    CALL_GUARD guard;
    // The display shows the raster while it fills.
    src_pix_store = raster_file;
    raster_file->create(file, pix_type, 255, this, thumbnail);
    src_pix_store = nullptr;
}

// Each region of the file becomes a lens of the current op layer, named
// after the region; the lens owns its region from then on.
void PICTURE::makeLensesFromRegions(FOREIGN_PICTURE_SOURCE *file)
{
    CALL_GUARD guard;
    std::vector<FOREIGN_REGION> regions;
    file->takeRegions(&regions);
    for (FOREIGN_REGION &entry : regions) {
        if (errorPending())
            break;
        if (entry.region == nullptr)
            continue;
        LENS *lens = nullptr;
        addLens(entry.region.get(), &lens);
        if (errorPending())
            break;
        entry.region.release();
        if (lens == nullptr || entry.name.empty())
            continue;
        lens->setObjectName(lensNameOf(entry.name).c_str());
        if (!errorPending())
            storeObject(lens);
    }
}

Boolean PICTURE::readDeferredFile()
{
    if (deferred_foreign_file == nullptr)
        return FALSE;
    CALL_GUARD guard;
    // Out of the member first: the display the read feeds may ask for
    // pixels again.
    std::unique_ptr<FOREIGN_PICTURE_SOURCE, FOREIGN_FILE_DELETER> file = std::move(deferred_foreign_file);
    // Only the open picture holds the file it planned.
    const Boolean planned = isAcquired();
    Boolean valid = TRUE;
    create(file.get(), FALSE, &valid);
    if (!errorPending() && !valid) {
        forceClose();
        reportError(ERR_PICTURE_FOREIGN_CHANGED, "The image no longer fits the picture planned for it", W_FOREIGN);
    }
    if (errorPending() && planned) {
        // The file holds the objects of the plan and no pixels: it could
        // not be opened again.
        removePictureFile(viewFilePath());
    }
    return TRUE;
}

// Whatever else goes wrong, the file a deferred picture planned gets its
// pixels (or goes when they cannot be read): the objects alone make a file
// that no open accepts.
void PICTURE::settleDeferredFile()
{
    if (deferred_foreign_file == nullptr || !isAcquired())
        return;
    NESTED_LEVEL settle;
    readDeferredFile();
    clearError();
}
