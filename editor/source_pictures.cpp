/*
 * Serves the numbered source pictures from slots that load on demand. A request goes to
 * acquireSrcPicture, which answers the picture already held, loads the slot's file through
 * loadPictureFile, or has getDefaultPicture make a small checkerboard. Files are looked up in the
 * session's picture cache, which may hand out a picture that others use too. A release therefore
 * closes the slot's own reference first, and only then lets letSrcPictureGo decide on deletion.
 * Failures travel as a pending error that callers test after a step, and cleanup runs inside a
 * NESTED_LEVEL.
 */
#include "editor/source_pictures.h"

#include <vector>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "platform/file_system.h"

namespace {

// Indexed by source number minus one: number 1 is {128, 0, 0} and number 10 is {255, 128, 64}. If
// the slot count grows without new rows, the added numbers come out black.
const uint8_t SRC_DEFAULT_COLORS[SRC_PICTURE_SLOT_COUNT][3] = {
    {128, 0, 0}, {128, 128, 0}, {255, 0, 0},     {255, 255, 0},   {0, 255, 0},
    {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {128, 128, 255}, {255, 128, 64},
};

PICTURE_CACHE *srcPictureCache()
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return nullptr;
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    return cache;
}

// Compares picture pointers, not file names. Without a session or an editor list, the picture
// counts as not shown.
Boolean srcShownByEditor(PICTURE *picture)
{
    SESSION *session = SESSION::current();
    BRED_LIST *editors = session != nullptr ? session->viewBredList() : nullptr;
    if (editors == nullptr)
        return FALSE;
    for (BRED *editor : editors->viewEditors())
        if (editor->viewPicture() == picture)
            return TRUE;
    return FALSE;
}

// Takes the picture out of the cache and deletes it, unless an editor shows
// it or it is still open: then it stays listed for its other users.
void letSrcPictureGo(PICTURE *picture)
{
    // The isAcquired test sees the caller's own reference too, so callers close theirs first;
    // otherwise the picture stays.
    if (picture == nullptr || srcShownByEditor(picture) || picture->isAcquired())
        return;
    PICTURE_CACHE *cache = srcPictureCache();
    clearError();
    // The cache entry has to go before the delete, or the cache would still list a freed picture.
    // With no cache or no file path there is no entry to remove, and the picture is deleted
    // directly.
    if (cache != nullptr && picture->viewFilePath() != nullptr) {
        PICTURE *taken = nullptr;
        Boolean found = FALSE;
        cache->remove(picture->viewFilePath(), &taken, &found);
        clearError();
        // A picture the cache does not list is not the slots' to delete.
        if (!found || taken != picture)
            return;
    }
    delete picture;
}

// Keeps the session's current picture across a call that changes it.
class KEEP_CURRENT_PICTURE {
public:
    // Declare the object before the first call that may switch pictures. Its destructor then
    // restores the old one on each return path, early error returns included.
    KEEP_CURRENT_PICTURE()
    {
        if (SESSION *session = SESSION::current())
            session->viewCurrentPicture(&kept);
    }
    ~KEEP_CURRENT_PICTURE()
    {
        SESSION *session = SESSION::current();
        if (session == nullptr)
            return;
        PICTURE *now = nullptr;
        session->viewCurrentPicture(&now);
        if (now != kept) {
            NESTED_LEVEL restore;
            session->setCurrentPicture(kept);
        }
    }
    KEEP_CURRENT_PICTURE(const KEEP_CURRENT_PICTURE &) = delete;
    KEEP_CURRENT_PICTURE &operator=(const KEEP_CURRENT_PICTURE &) = delete;

private:
    PICTURE *kept = nullptr;
};

} // namespace

void srcDefaultColor(int32_t number, uint8_t rgb[3])
{
    // The range test comes before the table is indexed: number 3 reads row 2, while 0 and 11 give
    // 0, 0, 0.
    for (int i = 0; i < 3; ++i)
        rgb[i] = number >= 1 && number <= SRC_PICTURE_SLOT_COUNT ? SRC_DEFAULT_COLORS[number - 1][i] : 0;
}

void fillSrcDefaultPixels(int32_t number, int32_t width, int32_t height, unsigned char *pixels)
{
    uint8_t rgb[3];
    srcDefaultColor(number, rgb);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            // The offset is computed in size_t so that large pictures do not overflow 32 bits.
            // With width 8, row 1 and column 2 start at byte (8 + 2) * 4 = 40.
            unsigned char *pixel = pixels + (size_t(row) * size_t(width) + size_t(col)) * 4;
            // A square is coloured when its row and column have equal parity. With squares of 4,
            // pixel (0, 0) compares 0 with 0 and is coloured, (0, 4) compares 0 with 1 and is
            // white, and (4, 4) is coloured again.
            const bool coloured = (row / SRC_DEFAULT_SQUARE) % 2 == (col / SRC_DEFAULT_SQUARE) % 2;
            pixel[0] = 255;
            for (int i = 0; i < 3; ++i)
                pixel[i + 1] = coloured ? rgb[i] : 255;
        }
    }
}

SRC_PICTURE::~SRC_PICTURE()
{
    NESTED_LEVEL cleanup;
    releaseSrcPicture();
}

void SRC_PICTURE::setSrcPicture(const char *name, PICTURE *given)
{
    CALL_GUARD guard;
    // The name is updated even when the picture stays the same. An equal name is not reassigned,
    // so pointers handed out by viewSrcPicture stay valid.
    if (name == nullptr)
        fileName.clear();
    else if (fileName != name)
        fileName = name;
    // Releasing here could close and delete the very picture being set.
    if (given == picture)
        return;
    releaseSrcPicture();
    // An error left by releasing the old picture must not be taken for a failure to open the new
    // one.
    clearError();
    picture = given;
    holdsOpen = FALSE;
    // If opening fails, the slot still keeps the picture, with holdsOpen FALSE and the error
    // pending. The caller has to empty the slot, as acquireSrcPicture does.
    if (picture != nullptr)
        openHeld();
}

void SRC_PICTURE::viewSrcPicture(const char **name, PICTURE **picture_ptr) const
{
    // The name points into the slot's own string and is valid only until that name changes or the
    // slot is destroyed.
    if (name != nullptr)
        *name = fileName.empty() ? nullptr : fileName.c_str();
    if (picture_ptr != nullptr)
        *picture_ptr = picture;
}

void SRC_PICTURE::adoptOpen(const char *name, PICTURE *given)
{
    setSrcPicture(name, nullptr);
    // Set directly, because setSrcPicture would open the picture a second time while a release
    // closes it only once.
    picture = given;
    holdsOpen = given != nullptr ? TRUE : FALSE;
}

void SRC_PICTURE::openHeld()
{
    CALL_GUARD guard;
    // Both tests are needed: holdsOpen can be stale after a close elsewhere, and isAcquired alone
    // may reflect another user's reference.
    if (picture == nullptr || (holdsOpen && picture->isAcquired()))
        return;
    picture->open(TRUE, FALSE);
    if (!errorPending())
        holdsOpen = TRUE;
}

void SRC_PICTURE::releaseSrcPicture()
{
    CALL_GUARD guard;
    if (picture == nullptr)
        return;
    PICTURE *held = picture;
    // The slot forgets the picture before closing it, so it ends up empty whatever the close
    // reports.
    picture = nullptr;
    NESTED_LEVEL cleanup;
    // The slot closes only a reference it took itself. This comes before letSrcPictureGo, which
    // leaves an open picture alone.
    if (holdsOpen && held->isAcquired())
        SESSION_PICTURE_OPS::current()->close(held, TRUE);
    clearError();
    holdsOpen = FALSE;
    letSrcPictureGo(held);
}

PICTURE *SRC_PICTURE::getDefaultPicture(int32_t number, int32_t width, int32_t height)
{
    CALL_GUARD guard;
    static const char where[] = "SRC_PICTURE::getDefaultPicture( int32_t, int32_t, int32_t )";
    if (width <= 0 || height <= 0) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(where);
    if (manager == nullptr)
        return nullptr;
    KEEP_CURRENT_PICTURE keep;
    std::vector<unsigned char> pixels;
    try {
        // Four bytes per pixel: the 8 by 8 default needs 256.
        pixels.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return nullptr;
    }
    fillSrcDefaultPixels(number, width, height, pixels.data());
    PICTURE_DIRECTORY *directory = PICTURE_DIRECTORY::ofScratchManager(manager);
    char *name = nullptr;
    if (!errorPending())
        manager->viewRasterManager()->genPicturePathName(&name);
    if (errorPending())
        return nullptr;
    const std::string fileName = name;
    PIX_STORE *store = nullptr;
    manager->viewSimpleStore(&store);
    if (errorPending())
        return nullptr;
    store->createDefault(uint32_t(width), uint32_t(height), OTYPE_RGBA, 0, 0);
    // The box includes its last row and column, so a width of 8 runs from 0 to 7.
    if (!errorPending())
        store->storePixelBuffer(OTYPE_RGBA, BBOX(0, 0, width - 1, height - 1),
                                reinterpret_cast<char *>(pixels.data()), FALSE);
    PICTURE *made = nullptr;
    if (!errorPending())
        directory->createPatternPicture(fileName.c_str(), store, uint32_t(width), uint32_t(height), &made);
    {
        // The temporary store goes back to the manager whether or not the picture was made.
        NESTED_LEVEL cleanup;
        SCRATCH_MANAGER::releaseTmpStore(manager, &store);
    }
    if (errorPending()) {
        // A picture can exist although an error is pending. It is closed first, since
        // letSrcPictureGo would keep an open one.
        if (made != nullptr) {
            NESTED_LEVEL cleanup;
            if (made->isAcquired())
                made->forceClose();
            letSrcPictureGo(made);
        }
        return nullptr;
    }
    return made;
}

SRC_PICTURE *SRC_PICTURE_ARRAY::viewSource(int32_t number)
{
    return number >= 1 && number <= SLOT_COUNT ? &slots[number - 1] : nullptr;
}

SRC_PICTURE *SRC_PICTURE_ARRAY::slotAt(int32_t index, const char *where)
{
    if (index < 0 || index >= SLOT_COUNT) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    return &slots[index];
}

void SRC_PICTURE_ARRAY::viewSrcPictureAt(int32_t index, const char **name, PICTURE **picture)
{
    CALL_GUARD guard;
    // Cleared up front, so a refused index leaves nulls rather than the caller's old values.
    if (name != nullptr)
        *name = nullptr;
    if (picture != nullptr)
        *picture = nullptr;
    if (SRC_PICTURE *slot = slotAt(index, "SRC_PICTURE_ARRAY::viewSrcPictureAt( int32_t, char **, PICTURE ** )"))
        slot->viewSrcPicture(name, picture);
}

void SRC_PICTURE_ARRAY::setSrcPictureAt(int32_t index, const char *name, PICTURE *picture)
{
    CALL_GUARD guard;
    if (SRC_PICTURE *slot = slotAt(index, "SRC_PICTURE_ARRAY::setSrcPictureAt( int32_t, char *, PICTURE * )"))
        slot->setSrcPicture(name, picture);
}

void SRC_PICTURE_ARRAY::setSrcCheckFlag(int32_t index, int16_t flag)
{
    CALL_GUARD guard;
    if (SRC_PICTURE *slot = slotAt(index, "SRC_PICTURE_ARRAY::setSrcCheckFlag( int32_t, int16_t )"))
        slot->setCheckFlag(flag);
}

int16_t SRC_PICTURE_ARRAY::viewSrcCheckFlag(int32_t index)
{
    CALL_GUARD guard;
    SRC_PICTURE *slot = slotAt(index, "SRC_PICTURE_ARRAY::viewSrcCheckFlag( int32_t )");
    // A refused index answers 0, while a slot whose flag was never set answers -1.
    return slot != nullptr ? slot->viewCheckFlag() : 0;
}

Boolean SRC_PICTURE_ARRAY::isSrcUnnamed(int32_t number)
{
    if (number == 0)
        return FALSE;
    SRC_PICTURE *slot = viewSource(number);
    return slot == nullptr || slot->fileName.empty() ? TRUE : FALSE;
}

PICTURE *SRC_PICTURE_ARRAY::acquireSrcPicture(int32_t number, Boolean showMessage)
{
    CALL_GUARD guard;
    static const char where[] = "SRC_PICTURE_ARRAY::acquireSrcPicture( int32_t, Boolean )";
    SESSION *session = SESSION::current();
    if (number == 0) {
        PICTURE *current = nullptr;
        if (session != nullptr)
            session->viewCurrentPicture(&current);
        return current;
    }
    SRC_PICTURE *slot = viewSource(number);
    if (slot == nullptr) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    if (slot->picture != nullptr) {
        // The picture may have been closed elsewhere since the last acquire, so the slot's
        // reference is renewed before it is handed out.
        slot->openHeld();
        return errorPending() ? nullptr : slot->picture;
    }
    // A name of one or two characters is not tried as a file. It falls through to the default
    // picture, and setting that clears the name.
    if (slot->fileName.size() >= 3) {
        const std::string name = slot->fileName;
        PICTURE *loaded = loadPictureFile(name.c_str());
        if (errorPending())
            return nullptr;
        // Null without an error means there is no usable file, so the name is dropped. After an
        // error, the return above keeps the name for another try.
        if (loaded == nullptr) {
            slot->setSrcPicture(nullptr, nullptr);
            if (showMessage && session != nullptr)
                session->showMessage(MSG_SOURCE_FILE_MISSING, -1, 0);
            return nullptr;
        }
        slot->adoptOpen(name.c_str(), loaded);
        return loaded;
    }
    PICTURE *made = SRC_PICTURE::getDefaultPicture(number, SRC_DEFAULT_SIDE, SRC_DEFAULT_SIDE);
    if (made == nullptr)
        return nullptr;
    slot->setSrcPicture(nullptr, made);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        slot->setSrcPicture(nullptr, nullptr);
        return nullptr;
    }
    return made;
}

PICTURE *SRC_PICTURE_ARRAY::loadPictureFile(const char *path)
{
    CALL_GUARD guard;
    if (path == nullptr || *path == '\0')
        return nullptr;
    TY_PATH file(path);
    // A folder or a device is no picture file: as if nothing were there.
    if (pathKind(path) != PATH_PLAIN_FILE)
        return nullptr;
    KEEP_CURRENT_PICTURE keep;
    PICTURE *picture = nullptr;
    Boolean isNew = FALSE;
    PICTURE_CACHE *cache = srcPictureCache();
    if (errorPending() || cache == nullptr)
        return nullptr;
    cache->getByPath(&file, &picture, &isNew);
    if (errorPending() || picture == nullptr)
        return nullptr;
    // A picture the cache has just created has no other user. One already listed counts as used
    // when it is open or shown, and then it is neither validated nor flattened.
    const Boolean usedElsewhere = !isNew && (picture->isAcquired() || srcShownByEditor(picture)) ? TRUE : FALSE;
    // A picture built from another program's file comes open already.
    Boolean opened = FALSE;
    if (!usedElsewhere && !picture->validate()) {
        if (isNew)
            letSrcPictureGo(picture);
        SRC_PICTURE_FILE_OPENER *opener = SRC_PICTURE_FILE_OPENER::current();
        picture = opener != nullptr ? opener->openPictureFile(path) : nullptr;
        if (picture == nullptr || errorPending())
            return nullptr;
        // Marked new so that the failure paths below let the opener's picture go as well.
        isNew = TRUE;
        // An already open picture is not opened again; a second reference would outlive the slot's
        // single close.
        opened = picture->isEditAcquired();
    }
    if (!opened)
        picture->open(TRUE, FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (isNew)
            letSrcPictureGo(picture);
        return nullptr;
    }
    if (usedElsewhere)
        return picture;
    // Nothing else uses it: the source shows its pixels with the graphics
    // baked in, for as long as it stays open (the file is not changed).
    SESSION *session = SESSION::current();
    // The picture is made current for the flattening, and keep puts the former one back on return.
    if (session != nullptr)
        session->setCurrentPicture(picture);
    if (!errorPending())
        picture->flatten();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The reference is given back first, or letSrcPictureGo would find the picture open and
        // leave it.
        SESSION_PICTURE_OPS::current()->close(picture, TRUE);
        if (isNew)
            letSrcPictureGo(picture);
        return nullptr;
    }
    return picture;
}

void SRC_PICTURE_ARRAY::loadAllSrcPictures()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    session->beginProgress(MSG_LOADING_SOURCES, nullptr);
    if (errorPending())
        return;
    session->beginProgressStep();
    int32_t named = 0;
    for (const SRC_PICTURE &slot : slots)
        if (!slot.fileName.empty())
            ++named;
    int32_t done = 0;
    // The first error ends the loop, but a missing file does not: it only clears its slot's name,
    // without a message. With slots 2 and 5 named and not loaded, progress reads 1 of 2, then 2 of
    // 2.
    for (int32_t index = 0; index < SLOT_COUNT && !errorPending(); ++index) {
        SRC_PICTURE &slot = slots[index];
        if (slot.picture != nullptr) {
            slot.openHeld();
        } else if (!slot.fileName.empty()) {
            session->reportProgressCount(++done, named);
            if (!errorPending())
                acquireSrcPicture(index + 1, FALSE);
        }
    }
    // The progress is closed after a failed load too, in its own error level.
    NESTED_LEVEL close;
    session->endProgressStep();
    session->closeProgress();
}

void SRC_PICTURE_ARRAY::releaseAllSrcPictures()
{
    NESTED_LEVEL cleanup;
    for (SRC_PICTURE &slot : slots) {
        slot.releaseSrcPicture();
        // Cleared after each slot so that one failed release does not affect the next.
        clearError();
    }
}
