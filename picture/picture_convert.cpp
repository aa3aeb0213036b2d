// A picture made as a copy of another picture's file at one of its
// versions.  The source's file is only ever read here: whatever fails, the
// only file removed is the copy this picture made.
#include <cstring>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "picture/picture.h"
#include "picture/picture_header.h"
#include "platform/file_system.h"
#include "resources/string_table.h"

namespace {
// "Current", the name of the open version's snapshot record.
constexpr int32_t CURRENT_NAME_ID = 1019;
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
