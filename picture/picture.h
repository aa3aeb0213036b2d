// PICTURE: a picture being edited, with its render layers and canvases.
//
// A picture is the persistent object file of its native picture file: its
// objects live in the entity store of sub-file 3 of the file, every class
// stored under its own type number.  So far it has what the pixel stores
// and the picture cache need: construction on a path and having the
// picture's display brought up to date from the pixels of one tile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/pers_object_file.h"
#include "picture/graphic_cache.h"
#include "pixels/store_picture.h"

class BRED_OP;
class GRAPHIC_CACHE_LIST;
class PICTURE_ROOT;
class PIX_STORE;
class SNAPSHOT_LIST;
class SNAPSHOT_REC;
class TILE;
class TY_RASTER_FILE;

// "canvas layer list not set"
constexpr int32_t ERR_CANVAS_LAYERS_NOT_SET = -500;
// The container sub-file of a picture file that holds its object store.
constexpr int32_t PICTURE_STORE_SUBFILE = 3;

class PICTURE : public PERS_OBJECT_FILE, public STORE_PICTURE {
public:
    // An unopened picture for the file at the path; the file is neither
    // created nor opened.
    explicit PICTURE(const TY_PATH *path);
    ~PICTURE() override;

    // Has every canvas layer of the picture update its display from the
    // tile's pixels.  A picture without canvas layers reports -500.
    void updateDisplay(TILE *tile) override;

    // The path of the picture's file; null for a picture without a file.
    const TY_PATH *viewFilePath() const;

    // The store a raster file bound to the picture copies its missing pages
    // from: after a replay on the current store (store view mode 1) the
    // first that exists of the fast source store, the version store and
    // the source store; otherwise the current pixel store (the fast raster
    // store in fast mode, else the picture's own raster file).
    void viewCopySourceStore(PIX_STORE **store_ptr) override;
    void viewCurrPixStore(PIX_STORE **store_ptr);

    // The picture's stores and their view mode.  The picture does not own
    // the stores these set.
    void setStoreViewMode(uint8_t mode) { store_view_mode = mode; }
    void setSrcPixStore(PIX_STORE *store) { src_pix_store = store; }
    void setRasterFile(TY_RASTER_FILE *file) { raster_file = file; }
    void setVersionPixStore(PIX_STORE *store) { version_pix_store = store; }
    void setFastStores(PIX_STORE *src_store, PIX_STORE *raster_store)
    {
        fast_src_store = src_store;
        fast_raster_store = raster_store;
    }

    // --- history, replay and versions ---
    // The containers of the picture no longer show one moment of its
    // history (a step failed part-way and could not be taken back).
    static constexpr int32_t ERR_OUT_OF_STEP = -5530;
    static constexpr const char *MSG_OUT_OF_STEP =
        "The picture's stores are out of step; close it without saving";
    // Refused while the picture holds changes that are not saved.
    static constexpr int32_t ERR_MODIFIED = -5513;
    static constexpr const char *MSG_MODIFIED = "Picture is modified...Please save or undo changes and retry";
    // A version value is kept in 16 bits.
    static constexpr int32_t ERR_VERSION_VALUE = -5531;
    // One user-level step moves every container of the picture together:
    // the operation layer stores, the work store, the object file, the
    // region-mask store and the graphics' pixel caches.  A container that
    // fails part-way has the ones already moved put back, so that all stay
    // in step; when even that fails the picture reports itself damaged.
    void undo(Boolean *moved_ptr = nullptr) override;
    void redo(Boolean *moved_ptr = nullptr) override;
    void undoRedoAll(Boolean to_first);
    void rollback() override;
    void softCommit() override;
    void softRollback();
    void trimWorkPixStore();

    // Damage notes, the floating point and the edit-state bracket.
    void noteLayerDamage(const BBOX &box);
    void viewLayerDamage(BBOX *box_ptr) const { *box_ptr = layer_damage_bbox; }
    void noteChangedArea(const BBOX &box);
    void viewChangedArea(BBOX *box_ptr);
    void clearFloatingFlag();
    void isFloating(Boolean *result_ptr);
    // Whether the graphic-list ordinal is at or after the floating point.
    void isAfterFloatingPoint(int32_t ordinal, Boolean *result_ptr);
    void _beginStateChange(Boolean notify);
    void _endStateChange();
    Boolean isSuspended() const { return is_suspended; }
    void suspendUpdate();
    void resumeUpdate(int32_t title_id, const char *text, Boolean keep_level);

    // Operations selected in the picture (not owned), in selection order.
    void selectOp(BRED_OP *op);
    void deselectOp(BRED_OP *op);
    void deselectAllOps(Boolean notify);
    void remarkSelectedOps();
    int32_t viewSelectedOpCount() const { return int32_t(selected_ops.size()); }
    BRED_OP *viewSelectedOp(int32_t ordinal) const;
    void setKeepOpSelection(Boolean keep) { keep_op_selection = keep; }

    // Versions: named checkpoints of the object file, each listed with a
    // thumbnail in the root's snapshot list, whose last record "Current"
    // stands for the open version.
    void snapshot(const char *name);
    void _snapshot(const char *name);
    void shiftToVersion(const char *name, Boolean rebuild);
    void returnToOpenVersion(Boolean rebuild);
    void viewCurrentSnapshot(SNAPSHOT_REC **record_ptr);
    void convertToOpenVersion();
    void removeVersionsBetween(const char *first_name, const char *end_name);
    void removeAllSnapshots();
    void viewVersionValue(const char *name, int32_t *value_ptr);
    void setVersionValue(const char *name, int32_t value);
    void save(Boolean closing);
    void viewFreeFileSpace(int32_t *bytes_ptr);
    void viewFileEnd(int32_t *end_ptr);
    // Hooks run after every switch to a named version, with the picture
    // and 0; process-wide, emptied by whoever added them.
    typedef void (*VERSION_HOOK)(PICTURE *, int);
    static void addVersionHook(VERSION_HOOK hook);
    static void removeAllVersionHooks();

    // The stores the history moves that the picture does not make itself
    // here; the picture takes none of them over.
    void setRegMaskPixStore(PIX_STORE *store) { reg_mask_pix_store = store; }
    void setRasterFileStore(PIX_STORE *store) { history_raster_store = store; }
    void setThumbnailSource(PIX_STORE *store) { thumbnail_source = store; }
    GRAPHIC_CACHE_LIST *viewCacheList();
    // --- end of history, replay and versions ---

protected:
    // A picture without a file, for displays that only take tiles.
    PICTURE();

private:
    void fillTypeTable();

    // Entry 0 is 0, entry n is n: the object file stores every class under
    // its own type number.
    int32_t typeTable[501] = {};

    PIX_STORE *src_pix_store = nullptr;
    TY_RASTER_FILE *raster_file = nullptr;
    PIX_STORE *version_pix_store = nullptr;
    PIX_STORE *fast_src_store = nullptr;
    PIX_STORE *fast_raster_store = nullptr;
    uint8_t store_view_mode = 0;

    // --- history, replay and versions (members) ---
    // Runs the steps in order; when one fails, runs the undoing step of
    // each that moved, newest first, with the error kept pending.
    struct HISTORY_STEP;
    void runInStep(HISTORY_STEP *steps, int32_t count, const char *where);
    void workStoreOfHistory(PIX_STORE **store_ptr) const;
    Boolean fileCanStep(Boolean undoing) const;
    void viewPictureRoot(PICTURE_ROOT **root_ptr, const char *where);
    void viewSnapshotRecords(SNAPSHOT_LIST **list_ptr, const char *where);
    void duplicateThumbnail(PIX_STORE **copy_ptr, const char *where);
    void appendSnapshotRecord(PIX_STORE *thumbnail, const char *name, const char *where);
    void refuseIfModified(const char *where);
    void switchVersion(const char *name, Boolean to_open_version);
    void checkpointNewRecord(const char *name, const char *where);
    void removeSnapshotRecordsBetween(const char *first_name, const char *end_name, const char *kept_name,
                                      const char *where);

    Boolean is_suspended = FALSE;
    Boolean keep_op_selection = FALSE;
    Boolean is_replaying = FALSE;
    Boolean is_created = FALSE;
    Boolean base_layer_empty = TRUE;
    int32_t first_dirty_layer = 0;
    int32_t curr_layer_index = 0;
    int32_t fast_zoom_factor = 0;
    BBOX damage_bbox;
    BBOX suspended_damage_bbox;
    BBOX layer_damage_bbox;
    PIX_STORE *reg_mask_pix_store = nullptr;
    PIX_STORE *history_raster_store = nullptr;
    PIX_STORE *thumbnail_source = nullptr;
    std::unique_ptr<GRAPHIC_CACHE_LIST> history_cache_list;
    std::vector<BRED_OP *> selected_ops;
    // --- end of history, replay and versions (members) ---
};
