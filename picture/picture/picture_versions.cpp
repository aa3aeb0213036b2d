// Versions of a picture: named checkpoints of its entity store.
//
// The state being edited is the store's working checkpoint, "Open
// Version".  A snapshot commits, then turns the committed state into a
// checkpoint of the given name; editing goes on in a fresh "Open Version".
// The root's snapshot list keeps one record per version, oldest first,
// each with the version's name and a copy of the thumbnail of that moment;
// its last record, "Current", stands for the open version.  The list and
// the checkpoints are changed together and committed together, so that a
// record never names a checkpoint the store no longer has.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/progress_step.h"
#include "picture/objects/snapshot.h"
#include "pixels/compressed_raster.h"
#include "pixels/pix_store.h"
#include "resources/string_table.h"

namespace {

const char OPEN_VERSION_NAME[] = "Open Version";
constexpr int32_t PICTURE_VERSIONS_CURRENT_NAME_ID = 1019;

std::vector<PICTURE::VERSION_HOOK> &versionHooks()
{
    static std::vector<PICTURE::VERSION_HOOK> hooks;
    return hooks;
}

const char *currentName() { return loadString(PICTURE_VERSIONS_CURRENT_NAME_ID); }

SESSION_SERVICES *versionsSession() { return SESSION_SERVICES::current(); }

} // namespace

// The objects in memory belong to the version shown.  Deleting one takes
// its entity out of that version at once, while the objects that changed
// with it (a list that no longer names it, what replaced it) reach the
// store only when written: they are written into the version before they
// go, so that no version is left naming an entity it no longer has.  A
// file open for reading only has nothing to write, and objects brought to
// an in-between state of two versions are no version's: they go unwritten.
void PICTURE::leaveShownVersion()
{
    CALL_GUARD guard;
    if (!shows_in_between && isEditAcquired())
        flush();
    if (!errorPending())
        unloadObjects();
    if (!errorPending())
        shows_in_between = FALSE;
}

void PICTURE::addVersionHook(VERSION_HOOK hook) { versionHooks().push_back(hook); }

void PICTURE::removeAllVersionHooks() { versionHooks().clear(); }

void PICTURE::viewSnapshotRecords(SNAPSHOT_LIST **list_ptr, const char *where)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    root->viewTypedSnapshotList(list_ptr);
    if (!errorPending() && *list_ptr == nullptr)
        reportError(ERR_NOT_PERS_OBJECT_FILE, "The picture file has no snapshot list", where);
}

void PICTURE::refuseIfModified(const char *where)
{
    CALL_GUARD guard;
    if (store == nullptr || !store->isOpen())
        return;
    Boolean modified = FALSE;
    store->isModified(&modified);
    if (!errorPending() && modified)
        reportError(ERR_MODIFIED, MSG_MODIFIED, where);
}

void PICTURE::duplicateThumbnail(PIX_STORE **copy_ptr, const char *)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    PIX_STORE *thumbnail = nullptr;
    _viewThumbNail(&thumbnail);
    if (errorPending() || thumbnail == nullptr)
        return;
    OP_RASTER_MGR *mgr = nullptr;
    viewOpRasterMgr(&mgr);
    thumbnail->duplicate(mgr, copy_ptr);
}

// A record of the name owning the thumbnail (which goes when the record
// cannot be made); null with the error pending.
SNAPSHOT_REC *PICTURE::newSnapshotRecord(PIX_STORE *thumbnail, const char *name, const char *where)
{
    CALL_GUARD guard;
    SNAPSHOT_REC *record = new (std::nothrow) SNAPSHOT_REC(thumbnail, name);
    if (record == nullptr) {
        delete thumbnail;
        reportOutOfMemory(where);
        return nullptr;
    }
    record->takeThumbnail();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete record;
        return nullptr;
    }
    return record;
}

void PICTURE::appendSnapshotRecord(PIX_STORE *thumbnail, const char *name, const char *where)
{
    CALL_GUARD guard;
    SNAPSHOT_LIST *list = nullptr;
    viewSnapshotRecords(&list, where);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete thumbnail;
        return;
    }
    SNAPSHOT_REC *record = newSnapshotRecord(thumbnail, name, where);
    if (record == nullptr)
        return;
    // The new record goes before "Current", which stays last.
    SNAPSHOT_REC *last = nullptr;
    Boolean found = FALSE;
    list->viewLast(&last, &found);
    if (found && std::strcmp(name, currentName()) != 0) {
        list->addBefore(record);
    } else {
        list->addAtEnd(record);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete record;
    }
}

void PICTURE::snapshot(const char *name)
{
    CALL_GUARD guard;
    const char where[] = "PICTURE::snapshot( char * )";
    refuseIfModified(where);
    if (errorPending())
        return;
    merge();
    if (errorPending())
        return;
    recordVersion(name, TRUE, where);
    if (errorPending())
        return;
    clearFloatingFlag();
    base_layer_empty = FALSE;
}

// Turns the committed state, whose snapshot list already holds the new
// record, into the checkpoint of that name.  When the store takes no
// checkpoint, the record goes again, so that no record names a version the
// store does not have.
void PICTURE::checkpointNewRecord(const char *name, const char *where)
{
    CALL_GUARD guard;
    char saved[80] = {};
    Boolean done = FALSE;
    saveCheckpoint(name, saved, &done);
    if (!errorPending() && done)
        return;
    if (!errorPending())
        reportError(ERR_MODIFIED, "The picture has no change to keep as a version", where);
    NESTED_LEVEL cleanup;
    SNAPSHOT_LIST *list = nullptr;
    viewSnapshotRecords(&list, where);
    SNAPSHOT_REC *record = nullptr;
    if (!errorPending())
        list->findByName(name, &record);
    if (!errorPending() && record != nullptr) {
        list->removeMember(record);
        delete record;
        commit();
    }
}

void PICTURE::_snapshot(const char *name)
{
    CALL_GUARD guard;
    recordVersion(name, std::strcmp(name, currentName()) != 0 ? TRUE : FALSE, "PICTURE::_snapshot( char * )");
}

// Appends the version's record (with a copy of the root's thumbnail when
// asked), commits, and makes the committed state the named checkpoint.
void PICTURE::recordVersion(const char *name, Boolean with_thumbnail, const char *where)
{
    CALL_GUARD guard;
    PIX_STORE *thumbnail = nullptr;
    if (with_thumbnail)
        duplicateThumbnail(&thumbnail, where);
    if (!errorPending())
        appendSnapshotRecord(thumbnail, name, where);
    if (!errorPending())
        commit();
    if (!errorPending())
        checkpointNewRecord(name, where);
}

void PICTURE::switchVersion(const char *name, Boolean to_open_version, Boolean rebuild_later)
{
    CALL_GUARD guard;
    _beginStateChange(TRUE);
    if (errorPending())
        return;
    leaveShownVersion();
    if (errorPending())
        return;
    if (to_open_version)
        shiftToOpenVersion();
    else
        shiftToCkpt(std::strcmp(name, currentName()) == 0 ? OPEN_VERSION_NAME : name);
    if (errorPending())
        return;
    if (!to_open_version) {
        for (VERSION_HOOK hook : versionHooks()) {
            hook(this, 0);
            if (errorPending())
                return;
        }
        fast_zoom_factor = 0;
    }
    if (to_open_version && versionsSession() != nullptr)
        versionsSession()->broadcastChange(CHANGE_VERSION_SHOWN);
    // A version other than the open one is rebuilt from its own objects by
    // the replay; the open version shows the working store again.
    _reloadVersionStores(rebuild_later);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _endStateChange();
        return;
    }
    _endStateChange();
    if (errorPending() || to_open_version)
        return;
    // The region mask was made for the state left behind: the one made
    // next is computed afresh over the regions listed now.
    if (!stores_lent)
        dropStore(&reg_mask_pix_store);
    if (!errorPending() && region_layer != nullptr && region_layer->viewRegionCount() > 0) {
        BBOX listed;
        region_layer->viewBoundingBox(listed);
        region_layer->noteAreaChanged(listed, FALSE);
    }
    if (!errorPending() && versionsSession() != nullptr)
        versionsSession()->broadcastChange(CHANGE_VERSION_SHOWN);
}

void PICTURE::shiftToVersion(const char *name, Boolean rebuild_later)
{
    CALL_GUARD guard;
    switchVersion(name, FALSE, rebuild_later);
}

void PICTURE::returnToOpenVersion(Boolean rebuild_later)
{
    CALL_GUARD guard;
    switchVersion(OPEN_VERSION_NAME, TRUE, rebuild_later);
}

// ---------------------------------------------------------------------------
// The stores that show a version

// A store of its own for the version shown, made from the picture's own
// pixels; the replay draws the version's graphics into it.  It is made
// afresh at every switch: the store of the version shown before holds that
// version's graphics.  Stores lent to the picture are their lender's: it
// makes none of its own beside them.
void PICTURE::rebuildVersionStore()
{
    CALL_GUARD guard;
    dropVersionPixStore();
    if (stores_lent)
        return;
    PIX_STORE *current = nullptr;
    viewCurrPixStore(&current);
    if (errorPending() || current == nullptr)
        return;
    PIX_STORE *made = nullptr;
    current->duplicate(&made);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropStore(&made);
        return;
    }
    version_pix_store = made;
    version_pix_store->setPicture(this);
}

void PICTURE::_reloadVersionStores(Boolean rebuild_later)
{
    CALL_GUARD guard;
    PROGRESS_STEP step;
    REPLAY_REGIONS saved;
    _saveReplayRegions(&saved);
    const Boolean open_version = isOpenVersion();
    BBOX box;
    if (open_version || rebuild_later) {
        dropVersionPixStore();
        if (open_version)
            first_dirty_layer = 0;
        fast_zoom_factor = 0;
        if (rebuild_later || errorPending()) {
            PROGRESS_STEP::report(1.0f);
            _restoreReplayRegions(&saved);
            return;
        }
        resetReplayBBox();
        PIX_STORE *work = nullptr;
        viewWorkPixStore(&work);
        if (work != nullptr)
            work->viewBBox(box);
    } else {
        PROGRESS_STEP::report(0.5f);
        rebuildVersionStore();
        PROGRESS_STEP::report(0.7f);
        if (!errorPending() && version_pix_store != nullptr)
            version_pix_store->viewBBox(box);
        // Every op layer is replayed from the picture's own pixels.
        first_dirty_layer = -1;
        if (!errorPending() && version_pix_store != nullptr)
            refreshAll(nullptr, FALSE);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        is_replaying = FALSE;
        dropVersionPixStore();
        _restoreReplayRegions(&saved);
        return;
    }
    PROGRESS_STEP::report(0.97f);
    if (!box.isEmpty())
        updateDisplay(box, FALSE);
    if (!errorPending() && versionsSession() != nullptr)
        versionsSession()->noteOpLayersChanged();
    _restoreReplayRegions(&saved);
    PROGRESS_STEP::report(1.0f);
}

void PICTURE::refreshAll(OP_LAYER *layer, Boolean redraw)
{
    CALL_GUARD guard;
    if (layer == nullptr)
        ::viewCurrOpLayer(this, &layer);
    if (errorPending() || layer == nullptr)
        return;
    ::setCurrOpLayer(this, layer);
    const int32_t target = viewOpLayerOrdinal(layer);
    if (errorPending() || target < 0)
        return;
    curr_layer_index = target;
    // The layers up to the target are brought up to date in order: those
    // above the first dirty one in full, the others over what is noted
    // for them (a layer with nothing noted has nothing to replay).
    int32_t position = 0;
    forEachOpLayer([&](OP_LAYER *each) {
        if (position > target)
            return false;
        BBOX roi, clip, pending;
        each->viewReplayRoiBBox(roi);
        each->viewReplayClipBBox(clip);
        each->viewPendingDamageBBox(pending);
        const Boolean dirty = first_dirty_layer < position ? TRUE : FALSE;
        if (dirty)
            each->resetReplayBoxes(this);
        if (!errorPending() && (dirty || !each->isUpToDate() || !roi.isEmpty() || !clip.isEmpty() ||
                                !pending.isEmpty()))
            each->replayOn(this);
        ++position;
        return !errorPending();
    });
    if (errorPending())
        return;
    first_dirty_layer = target;
    if (region_layer != nullptr)
        region_layer->refreshDisplay();
    if (errorPending() || !redraw)
        return;
    BBOX whole;
    viewBBox(&whole);
    updateDisplay(whole, FALSE);
}

void PICTURE::viewCurrentSnapshot(SNAPSHOT_REC **record_ptr)
{
    CALL_GUARD guard;
    *record_ptr = nullptr;
    SNAPSHOT_LIST *list = nullptr;
    viewSnapshotRecords(&list, "PICTURE::viewCurrentSnapshot( SNAPSHOT_RECORD ** )");
    if (errorPending())
        return;
    if (isOpenVersion()) {
        Boolean found = FALSE;
        list->viewLast(record_ptr, &found);
        if (!found)
            *record_ptr = nullptr;
        return;
    }
    const char *shown = store->viewCurrentName();
    if (std::strcmp(shown, OPEN_VERSION_NAME) != 0)
        list->findByName(shown, record_ptr);
}

void PICTURE::convertToOpenVersion()
{
    CALL_GUARD guard;
    const char where[] = "PICTURE::convertToOpenVersion( )";
    if (store == nullptr || !store->isOpen()) {
        reportInvalidInvocation(where);
        return;
    }
    // The open version is the open one already: its list stays as it is.
    if (isOpenVersion())
        return;
    _beginStateChange(TRUE);
    if (errorPending())
        return;
    char shown[64] = {};
    std::snprintf(shown, sizeof shown, "%s", store->viewCurrentName());
    leaveShownVersion();
    if (!errorPending())
        store->convertToOpenVersion();
    if (!errorPending())
        PERS_OBJECT_FILE::rollback();
    SNAPSHOT_LIST *list = nullptr;
    if (!errorPending())
        viewSnapshotRecords(&list, where);
    // The store keeps no checkpoint but the one shown, the base of the new
    // open version: every other record would name a version that is gone.
    SNAPSHOT_REC *record = nullptr;
    if (!errorPending())
        list->findByName(shown, &record);
    while (!errorPending()) {
        SNAPSHOT_REC *first = nullptr;
        Boolean found = FALSE;
        list->viewFirst(&first, &found);
        if (found && first == record)
            list->viewNext(&first, &found);
        if (!found)
            break;
        list->removeMember(first);
        delete first;
    }
    // The version shown is what the picture shows from now on: its record
    // and the root take a thumbnail of it, and the working store its pixels.
    PIX_STORE *top = nullptr;
    if (!errorPending())
        viewTopPixStore(&top);
    if (!errorPending())
        refreshThumbnailFrom(top);
    if (!errorPending() && record != nullptr)
        renewSnapshotRecord(list, record, where);
    PIX_STORE *thumbnail = nullptr;
    if (!errorPending())
        duplicateThumbnail(&thumbnail, where);
    if (!errorPending())
        appendSnapshotRecord(thumbnail, currentName(), where);
    if (!errorPending())
        rebaseWorkStore(top);
    if (!errorPending())
        dropVersionPixStore();
    if (!errorPending())
        commit();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _endStateChange();
        return;
    }
    first_dirty_layer = 0;
    resetReplayBBox();
    _endStateChange();
}

// The root's thumbnail shows the store's pixels.
void PICTURE::refreshThumbnailFrom(PIX_STORE *source)
{
    CALL_GUARD guard;
    if (source == nullptr)
        return;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    COMPRESSED_RASTER *thumbnail = nullptr;
    if (!errorPending())
        root->viewThumbnail(&thumbnail);
    if (!errorPending() && thumbnail != nullptr)
        thumbnail->copyTilesFrom(source);
}

// The record goes, and one of its name with a copy of the root's present
// thumbnail takes its place at the end of the list.
void PICTURE::renewSnapshotRecord(SNAPSHOT_LIST *list, SNAPSHOT_REC *record, const char *where)
{
    CALL_GUARD guard;
    char name[SNAPSHOT_NAME_SIZE];
    record->viewName(name);
    PIX_STORE *thumbnail = nullptr;
    duplicateThumbnail(&thumbnail, where);
    if (errorPending())
        return;
    SNAPSHOT_REC *renewed = newSnapshotRecord(thumbnail, name, where);
    if (renewed == nullptr)
        return;
    list->removeMember(record);
    if (!errorPending())
        list->addAtEnd(renewed);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete renewed;
        return;
    }
    delete record;
}

// The working store takes the pixels of the store shown, when that is
// another one (the store of an older version).
void PICTURE::rebaseWorkStore(PIX_STORE *top)
{
    CALL_GUARD guard;
    if (src_pix_store == nullptr || top == nullptr || top == src_pix_store)
        return;
    BBOX box;
    src_pix_store->viewBBox(box);
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    src_pix_store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col)
            copyTile(top, src_pix_store, row, col, box, FALSE, FALSE);
}

void PICTURE::removeVersionsBetween(const char *first_name, const char *end_name)
{
    CALL_GUARD guard;
    const char where[] = "PICTURE::removeVersionsBetween( char *, char * )";
    // Uncommitted edits are the user's work: they are refused here rather
    // than dropped without a word.
    refuseIfModified(where);
    if (errorPending())
        return;
    if (store == nullptr || !store->isOpen()) {
        reportInvalidInvocation(where);
        return;
    }
    char shown[64] = {};
    if (!isOpenVersion())
        std::snprintf(shown, sizeof shown, "%s", store->viewCurrentName());
    store->deleteCheckpointsBetween(first_name, end_name);
    if (errorPending())
        return;
    // The records live in the open version's list: an older version shows
    // the list as it was then.  So the list is edited there and the shown
    // version comes back afterwards.
    if (shown[0] != 0) {
        returnToOpenVersion(FALSE);
        if (errorPending())
            return;
    }
    removeSnapshotRecordsBetween(first_name, end_name, shown, where);
    if (shown[0] != 0) {
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            shiftToVersion(shown, FALSE);
            return;
        }
        shiftToVersion(shown, FALSE);
    }
}

void PICTURE::removeSnapshotRecordsBetween(const char *first_name, const char *end_name, const char *kept_name,
                                           const char *where)
{
    CALL_GUARD guard;
    SNAPSHOT_LIST *list = nullptr;
    viewSnapshotRecords(&list, where);
    if (errorPending())
        return;
    std::vector<SNAPSHOT_REC *> doomed;
    Boolean inside = FALSE;
    SNAPSHOT_REC *record = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&record, &found); found; list->viewNext(&record, &found)) {
        char name[SNAPSHOT_NAME_SIZE];
        record->viewName(name);
        if (std::strcmp(name, end_name) == 0)
            break;
        if (std::strcmp(name, first_name) == 0)
            inside = TRUE;
        if (inside && std::strcmp(name, currentName()) != 0 && std::strcmp(name, kept_name) != 0)
            doomed.push_back(record);
    }
    for (SNAPSHOT_REC *gone : doomed) {
        list->removeMember(gone);
        delete gone;
        if (errorPending())
            return;
    }
    // The store has already dropped the checkpoints: the list follows at
    // once, so that the file never lists a version it no longer holds.
    if (!doomed.empty())
        commit();
}

void PICTURE::removeAllSnapshots()
{
    CALL_GUARD guard;
    SNAPSHOT_LIST *list = nullptr;
    viewSnapshotRecords(&list, "PICTURE::removeAllSnapshots( )");
    while (!errorPending()) {
        SNAPSHOT_REC *record = nullptr;
        Boolean found = FALSE;
        list->viewFirst(&record, &found);
        if (!found)
            break;
        list->removeMember(record);
        delete record;
    }
}

void PICTURE::viewVersionValue(const char *name, int32_t *value_ptr)
{
    CALL_GUARD guard;
    *value_ptr = 0;
    if (store == nullptr) {
        reportInvalidInvocation("PICTURE::viewVersionValue( char *, long * )");
        return;
    }
    store->viewCkptValue(name, value_ptr);
}

void PICTURE::setVersionValue(const char *name, int32_t value)
{
    CALL_GUARD guard;
    const char where[] = "PICTURE::setVersionValue( char *, long )";
    if (store == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // The store keeps 16 bits: a wider value would come back as another.
    if (value < INT16_MIN || value > INT16_MAX) {
        reportError(ERR_VERSION_VALUE, "The version value does not fit in 16 bits", where);
        return;
    }
    store->setCkptValue(name, value);
}

void PICTURE::save(Boolean closing)
{
    CALL_GUARD guard;
    if (!isOpenVersion()) {
        shiftToVersion(currentName(), fast_zoom_factor != 0 ? TRUE : FALSE);
        if (errorPending())
            return;
    }
    clearFloatingFlag();
    commit();
    if (!errorPending() && src_pix_store != nullptr)
        src_pix_store->commit();
    // The region mask has undo levels of its own: a save ends them with
    // the file's, or the next undo would move the mask alone.
    if (!errorPending() && reg_mask_pix_store != nullptr)
        reg_mask_pix_store->commit();
    if (errorPending())
        return;
    first_dirty_layer = 0;
    if (thumbnail_source != nullptr) {
        refreshThumbnailFrom(thumbnail_source);
        if (!errorPending())
            commit();
        if (errorPending())
            return;
    }
    if (closing)
        is_created = FALSE;
    base_layer_empty = FALSE;
}

void PICTURE::viewFreeFileSpace(int32_t *bytes_ptr)
{
    *bytes_ptr = 0;
    V787_FILE *container = store != nullptr ? store->viewContainer() : nullptr;
    if (container == nullptr)
        return;
    const int64_t used = int64_t(container->viewPageCount()) * container->viewPageSize() + 1024;
    const int64_t free = int64_t(container->viewLength()) - used;
    *bytes_ptr = free > 0 ? int32_t(free) : 0;
}

void PICTURE::viewFileEnd(int32_t *end_ptr)
{
    *end_ptr = 0;
    V787_FILE *container = store != nullptr ? store->viewContainer() : nullptr;
    if (container == nullptr)
        return;
    const int64_t end = int64_t(container->viewLength()) + container->viewFileOffset();
    *end_ptr = end > INT32_MAX ? INT32_MAX : int32_t(end);
}
