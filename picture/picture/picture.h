// PICTURE: the editable picture.  One picture stands for one native
// picture file and is three things at once: the persistent object file of
// the picture's objects, a render layer that feeds the canvas layers of
// every window showing it, and the owner of its pixel stores.
//
// The native picture file is one disk file holding a chain of container
// sub-files:
//   1 at 0        the picture's own pixels (a native raster, packed);
//   2 at S        the working store the operations are replayed onto
//                 (absent when a scratch store stands in for it);
//   3 at 2S or S  the entity store of the picture's objects.
// S is the size of sub-file 1: width x height x (bytes a pixel - 1) + 1024.
// Behind the object file's own 20-byte header, sub-file 3's application
// header holds the 272-byte picture header (picture_header.h).
//
// Pixels flow from sub-file 1 (never changed after creation) into the
// working store, where the operations are replayed; the display is fed
// from the working store (or the version or replay target store) tile by
// tile through supplyPixels.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "picture/render_layers/region_layer.h"
#include "picture/render_layers/rend_layer.h"
#include "picture/op_bases/rend_params.h"
#include "picture/objects/replay_picture.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/shape_set_conversions.h"
#include "pixels/store_picture.h"

class PICTURE_EFFECT;
class ATTENUATOR;
class SOURCE;
class BRED;
class BRED_OP;
class GEOM_INTERP;
class GRAPHIC;
class INT_OBJECT;
class GRAPHIC_LIST;
class GROUP_LIST;
class LENS_LIST;
class OP_LAYER;
class OP_LAYER_LIST;
class COLOR;
class FOREIGN_PICTURE_SOURCE;
class COMPRESSED_RASTER;
class FAST_RASTER;
class GEOM_COMP;
class GRAPHIC;
class GRAPHIC_CACHE_LIST;
class LENS;
class REGION;
class RTOP;
class OP_RASTER_MGR;
class OP_LIST_FILE;
class PICTURE_ROOT;
class LIST_OF_OP_LAYER_LIST;
class PERS_LINKED_LIST;
class PERS_OBJECT_FILE;
class TEXTINFO_LIST;
struct TEXT_REPLACE_INFO;
class PIX_ARRAY_GC;
class PIX_STORE;
class PIX_VEC_LIST;
class PICTURE_OVERLAY_LAYER;
class REVEAL_OVERLAY_LAYER;
class RBAND_REND_LAYER;
class SCRATCH_MANAGER;
class SELECTION;
class SPOT_COLOR;
class SNAPSHOT_LIST;
class SNAPSHOT_REC;
class TILE;
class TY_RASTER_FILE;

// "canvas layer list not set"
constexpr int32_t ERR_CANVAS_LAYERS_NOT_SET = -500;
class PICTURE : public REND_LAYER,
                public STORE_PICTURE,
                public REPLAY_PICTURE,
                public REGION_LAYER_PICTURE,
                public LENS_HOST {
public:
    // An unopened picture for the file at the path; the file is neither
    // created nor opened.
    explicit PICTURE(const TY_PATH *path);
    ~PICTURE() override;

    // ---- Creation, opening, closing (picture_file.cpp).
    // A new picture file with its root and frame shape but no pixels; the
    // file is left acquired once.
    void __create(int32_t width, int32_t height, Otype pix_type);
    // A complete new picture file.  The pixels come from the source store
    // when given, else the background colour (null: the store's default
    // fill).  The resolution is a float carried in its bits (0: none).
    void _create(uint32_t width, uint32_t height, Otype pix_type, uint32_t resolution_bits, COLOR *bg_color,
                 PIX_STORE *src_store);
    void create(uint32_t width, uint32_t height, Otype pix_type, float resolution, COLOR *bg_color);
    // At the store's size and resolution; pixel type 0 takes the store's.
    void create(PIX_STORE *src_store, Otype pix_type);
    // At the given size, in the store's pixel type, at 72 pixels an inch.
    void create(uint32_t width, uint32_t height, PIX_STORE *src_store);
    // Whether the file at the picture's path is a picture file: an object
    // store in sub-file 3 with a sound picture header.  Reports nothing.
    Boolean validate();
    // Makes this picture the offline copy of the full-size picture: its
    // working store reduced by the factor (1 to 255).  Both headers name
    // the link: the copy is marked as one, and the source names the copy's
    // file.  A source with unsaved changes is refused (-5513).
    void create(int32_t factor, PICTURE *src);
    void open(Boolean for_writing, Boolean light);
    void _open(Boolean for_writing, Boolean light);
    void close(Boolean for_writing);
    // Releases the stores and closes the file whatever the open count.
    void forceClose();
    // Commits the picture: its stores, then its objects (picture_file.cpp
    // says why in that order).
    void commit() override;

    // Writes the picture under a new path and goes on there; the file at
    // the old path keeps its last save.  `keep` tells whether the working
    // store stays in the file; only the file's present layout is written.
    // A picture open at the new path, here or in another program, is
    // never written over.  Until the picture is whole at the new path,
    // whatever file was there stays; a path the picture could not be
    // opened at again is refused before anything is written.
    void saveAs(TY_PATH *path, Boolean keep);
    // Points the picture's file at the path, where a copy of it was put
    // (a document saved under a new name); the old file is left as it is.
    void moveFileTo(TY_PATH *path);

    // The 260-byte offline-copy block of the header (from byte 12), read
    // and written as one unit.
    void readHeaderBlock(unsigned char block[260]);
    void writeHeaderBlock(const unsigned char block[260]);
    // Makes this picture's header name its offline copy: the name must fit
    // the block with its terminator.
    void setOfflineLink(const char *copy_name, int32_t factor);

    // ---- Display (picture_render.cpp).
    // Brings every canvas layer up to date from the tile's pixels; a
    // picture that no window shows has nothing to update.
    void updateDisplay(TILE *tile) override;
    using REND_LAYER::updateDisplay;
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box) override;
    void viewRefSize(int32_t *width_ptr, int32_t *height_ptr) override;
    void viewDisplayColorArray(const unsigned char **array_ptr) override;
    Boolean isInFastMode() override { return fast_zoom_factor != 0 ? TRUE : FALSE; }
    int32_t viewFastZoomFactor() const override { return fast_zoom_factor; }
    int32_t viewFastModeFactor() override { return fast_zoom_factor; }

    // The path of the picture's file; null for a picture without a file.
    const TY_PATH *viewFilePath() const;

    // ---- Pixel-store views; none makes a store.
    void viewSrcPixStore(PIX_STORE **store_ptr) { *store_ptr = src_pix_store; }
    void viewCurrPixStore(PIX_STORE **store_ptr) override;
    void viewWorkPixStore(PIX_STORE **store_ptr);
    void viewDisplayPixStore(PIX_STORE **store_ptr);
    void viewReplayBasePixStore(PIX_STORE **store_ptr);
    // The store a raster file bound to the picture copies its missing pages
    // from: after a replay on the current store (store view mode 1) the
    // first that exists of the fast source store, the version store and
    // the source store; otherwise the current pixel store.
    void viewCopySourceStore(PIX_STORE **store_ptr) override;
    // The region-mask store (one byte a pixel, the picture's size and the
    // work store's tiles, at the fast-mode scale in fast mode), made on the
    // first call.  Made with `fill`, it is filled from the regions the
    // region layer lists (a picture without one leaves it clear) and
    // committed.
    void viewRegMaskPixStore(PIX_STORE **store_ptr, Boolean fill);
    // Has the region layer bring the mask up to date with its recorded
    // damage; nothing without a region layer.
    void updateRegionAlpha();
    void setReplayTargetStore(PIX_STORE *store) { replay_target_store = store; }
    void setReplayTargetSet(Boolean set) { is_replay_target_set = set; }

    // The reduced copy of the working store when there is one, else the
    // working store itself.
    void viewReducedSrcStore(PIX_STORE **store_ptr)
    {
        *store_ptr = reduced_copy_store != nullptr ? reduced_copy_store : src_pix_store;
    }
    // Refills the reduced copy as the work store reduced by the factor
    // (every call reduces again) and hands it out; a copy of another
    // factor is given back first.
    void makeReducedCopy(int32_t factor, PIX_STORE **store_ptr);

    // ---- Size and box queries.
    void viewBBox(BBOX *box) override;
    void viewStoreLayout(uint32_t *w, uint32_t *h, uint32_t *tile_w, uint32_t *tile_h);
    void viewDimensions(int16_t *w, int16_t *h);
    void viewResolution(float *resolution);
    void setResolution(float resolution);
    void viewReplayBBox(BBOX *box) const override { *box = replay_bbox; }
    void setReplayBBox(const BBOX &box) { replay_bbox = box; }
    void resetReplayBBox();
    void viewFrameShape(GEOM_COMP **shape_ptr);

    // ---- Root-object accessors.
    void viewPictureRoot(PICTURE_ROOT **root_ptr);
    void noteChangedArea(const BBOX &box);
    void viewChangedArea(BBOX *box);
    void _viewThumbNail(PIX_STORE **store_ptr);
    void viewThumbNail(PIX_STORE **store_ptr) override { _viewThumbNail(store_ptr); }
    void setThumbNail(COMPRESSED_RASTER *thumbnail);

    // ---- Graphics of the current op layer (picture_graphics.cpp).  Each
    // new graphic is owned by the current op layer and appended to its
    // graphic list (a lens to its lens list as well); while redraw is
    // suspended the layer is marked for a replay.  A graphic that cannot
    // be recorded is deleted and the error stands.
    void addLens(REGION *region, LENS **lens_ptr);
    void addRtop(RTOP **rtop_ptr);
    void addGraphic(GRAPHIC *graphic);

    Boolean isCreated() const { return is_created; }
    Boolean isOfflineCopy() const { return is_offline_copy; }
    Boolean keepsSrcInFile() const { return keeps_src_in_file; }
    Boolean hasOperations() const { return has_operations; }
    Boolean isBaseLayerEmpty() const { return base_layer_empty; }
    OP_RASTER_MGR *viewOwnRasterMgr() const { return op_raster_mgr; }
    void viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr) override { *mgr_ptr = op_raster_mgr; }

    // --- mask scene ---
    // Whether this picture is the scene in which a lens's mask is edited
    // (mask_scene.h).
    virtual Boolean isMaskScene() const { return FALSE; }
    // --- end of mask scene ---
    RBAND_REND_LAYER *viewRbandLayer() const { return rband_layer; }
    // Whether the working store lives in the picture file (sub-file 2) or
    // is a scratch store; set before create.
    void setKeepsSrcInFile(Boolean keep) { keeps_src_in_file = keep; }

    // Stores lent to the picture by their owner, which the picture never
    // deletes (tests of the store views).
    void setStoreViewMode(uint8_t mode) { store_view_mode = mode; }
    void setSrcPixStore(PIX_STORE *store) { src_pix_store = store; stores_lent = TRUE; }
    void setRasterFile(TY_RASTER_FILE *file) { raster_file = file; stores_lent = TRUE; }
    void setVersionPixStore(PIX_STORE *store) { version_pix_store = store; stores_lent = TRUE; }
    void setFastStores(PIX_STORE *src_store, PIX_STORE *raster_store)
    {
        fast_src_store = src_store;
        fast_raster_store = raster_store;
        stores_lent = TRUE;
    }

    // --- conversions ---
    // Makes this picture a copy of the source's file showing the named
    // version (null or "Current": the open version) as its only state: the
    // other versions and snapshot records are dropped and the list ends
    // with "Current".  The source's file is only read; a failure removes
    // nothing but the copy this call made.
    void create(PICTURE *src, const char *version_name);
    // New pictures at the path from what this picture shows (its working
    // store); this picture keeps its file.  The new picture becomes the
    // session's current picture.  A failure leaves no new picture, file or
    // scratch store.
    // The part of the picture inside the box, the box first clipped to the
    // working store's valid area (an empty overlap is refused).
    void crop(TY_PATH *path, const BBOX *box);
    // A canvas of width by height on the session's background colour with
    // the picture placed so that its pixel (x, y) lands at (x - offset.x,
    // y - offset.y).  On failure this picture is the current one.
    void resizeCanvas(TY_PATH *path, int32_t width, int32_t height, LONG_POINT *offset);
    // The picture resampled to width by height pixels at the resolution
    // (0 keeps the picture's).
    void resize(TY_PATH *path, int32_t width, int32_t height, float resolution);
    // The picture turned counter-clockwise on screen by the angle in
    // radians, on a canvas that holds all of it.
    void rotate(TY_PATH *path, float angle);
    // A new picture at the path of the picture's base pixels in another
    // pixel type, with the picture's operations laid on it again; it becomes
    // the session's current picture, committed and marked as made rather
    // than saved.  A failure leaves no new picture and no file.
    void convertColorMode(TY_PATH *path, Otype pix_type);
    // Fills the picture with pixels computed from up to three source stores
    // (an image calculation of kernels/image_calc.h, its parameters and the
    // colour handed to every tile), then brings the thumbnail and the base
    // pixels to the result (picture_compute.cpp).
    void computeImage(int32_t kind, void *params, COLOR *color, PIX_STORE *first, PIX_STORE *second,
                      PIX_STORE *third);
    // --- end of conversions ---

    // --- offline copies, previews and imports (picture_offline.cpp,
    // picture_preview.cpp, picture_animation_import.cpp) ---
    // The target's header block becomes (0, 0, factor, 1), its name bytes
    // kept, and the target counts as an offline copy.  A factor outside
    // 1 to 255 is refused.
    void markOfflineCopy(int32_t factor, PICTURE *target);
    // Byte 0 and byte 2 of this picture's header block.
    void hasOfflineCopy(Boolean *has_copy_ptr);
    void viewHeaderMode(int32_t *factor_ptr);
    // The root's list of op-layer lists (slot 2) and recorded operations
    // (slot 3); null when missing, a slot of another kind is reported.
    void viewListOfOpLayerLists(LIST_OF_OP_LAYER_LIST **lists_ptr);
    void viewOpHistoryList(PERS_LINKED_LIST **ops_ptr);
    // Carries another picture's op layers and recorded operations into
    // this one: copies of its op-layer lists replace this picture's (whose
    // lists are deleted), then a fresh list with one empty layer becomes
    // current, and copies of its operations are appended to this picture's.
    void _updateListOfOpLayerList(LIST_OF_OP_LAYER_LIST *lists, PERS_LINKED_LIST *ops);
    // A scratch store (the scratch manager's) of at most width by height
    // showing the area around the selection as it looks before the
    // selected lenses, the area grown on each side by (enlargement - 1)
    // times the selection's extent and cut to the picture.  Gives the area
    // shown and where the selection lies in the preview, when asked.
    void genPreviewPixStore(PIX_STORE **store_ptr, int32_t width, int32_t height, float enlargement,
                            BBOX *sel_box_ptr, BBOX *area_box_ptr, Boolean include_shadow);
    // The selected lens latest in the current layer's lens list: the lens
    // of a one-lens selection, else among the first group's members or the
    // selected lenses; null for other selections.
    LENS *viewTopmostSelectedLens(SELECTION *selection);
    // The key frames a start and an end name choose from the file's
    // snapshot list (its last record, the open version, is none): from the
    // start to the end inclusive, to the last when the end does not follow
    // the start, none when the start is not there; every key frame without
    // names.  Names are kept whole, whatever their length.
    static void viewSnapshotRange(PERS_OBJECT_FILE *file, const char *start_name, const char *end_name,
                                  std::vector<std::string> *names);
    // Whether a key frame of the range holds a lens, a group with members
    // or a graphic with a shape (an overlay file: in its last op layer).
    Boolean areThereAnyLenses(TY_PATH *path, const char *start_name, const char *end_name);
    // --- end of offline copies, previews and imports ---

    // --- animation and picture import (picture_import.cpp) ---
    // Imports the key frames of the animation file at the path that the
    // start and end names choose (both null: every key frame): each frame's
    // op layers, graphics and groups are laid onto this picture, moved and
    // scaled by the transform, and the result is recorded as a new snapshot
    // (named by the open version's index) carrying the frame's checkpoint
    // value.  Marked text records then replace the texts of the new
    // snapshots' text lenses and source records (given the inverse
    // transform) their lens transforms' sources.  Whatever the outcome the
    // file is released, the entity-copy table, the version hooks, the text
    // replacement record and the import bookkeeping are dropped and the
    // animation-import flag is cleared.
    void importAnimationFile(TY_PATH *path, OP_LIST_TRANSFORM *transform, const char *start_name,
                             const char *end_name, const std::vector<TEXT_INFO_REF> *texts,
                             const std::vector<unsigned char *> *src_infos);
    // The caller's buffers split into records first (text records back to
    // back within `text_length` bytes, source records 60 bytes apart); the
    // buffers stay the caller's.
    void importAnimationFile(TY_PATH *path, OP_LIST_TRANSFORM *transform, const char *start_name,
                             const char *end_name, uint32_t text_count, const unsigned char *text_buffer,
                             size_t text_length, uint32_t src_info_count, unsigned char *src_info_array);
    // An animation goes into the working (open) version only: while the
    // picture shows a stored version (a keyframe under review) the import
    // is refused with -5533 and nothing changes.
    static constexpr int32_t ERR_IMPORT_AWAY_FROM_OPEN = -5533;
    static constexpr const char *MSG_IMPORT_AWAY_FROM_OPEN =
        "An animation is imported into the working version only: go back from the keyframe first";
    // TRUE when an animation can be imported now; else FALSE with the
    // refusal reported under `where`.
    Boolean canImportAnimation(const char *where);
    // Lays the file's current state onto this picture, first taking off
    // what the previous imported state put there (the bookkeeping below),
    // and stores the result.  Both scales 0 become 1 in the caller's
    // transform; a graphic copied for an earlier state is taken again,
    // filled with this state and placed as a new one is.
    void importPicture(PERS_OBJECT_FILE *source, OP_LIST_TRANSFORM *transform);
    Boolean isImportingAnimation() const { return importing_animation; }
    // The bookkeeping of the state imported last, by op-layer ordinal.
    int32_t viewImportEntryCount() const { return int32_t(import_counts.size()); }
    int32_t viewImportCount(int32_t ordinal) const;
    BBOX viewImportBBox(int32_t ordinal) const;
    int32_t viewImportedGroupCount() const { return imported_group_count; }
    void clearImportQueues();

private:
    // Appends to the list the layers the picture lacks beside the source
    // layers, each of its source layer's pixel type over the box.
    void appendMissingOpLayers(OP_LAYER_LIST *own_layers, const std::vector<OP_LAYER *> &sources,
                               const BBOX &box, const char *where);
    void removePreviousImport(OP_LAYER *layer, size_t ordinal);
    void replaceImportedGroups(GROUP_LIST *own_groups, GROUP_LIST *source_groups, OP_RASTER_MGR *mgr);
    std::deque<BBOX> import_boxes;
    std::deque<int32_t> import_counts;
    std::deque<int32_t> import_layer_values;
    int32_t import_layer_value_count = 0;
    int32_t imported_group_count = 0;
    Boolean importing_animation = FALSE;

public:
    // --- end of animation and picture import ---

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
    // the work store, the object file, the region-mask store and the
    // graphics' pixel caches, and only where every one has a step.  A
    // container that fails part-way has the ones already moved put back,
    // so that all stay in step; when even that fails the picture reports
    // itself out of step.
    void undo(Boolean *moved_ptr = nullptr) override;
    void redo(Boolean *moved_ptr = nullptr) override;
    // Several levels back or forward at once, every container in step, as
    // far as every container has levels; curr_layer_index follows.
    void undo(int32_t levels, Boolean *moved_ptr);
    void redo(int32_t levels, Boolean *moved_ptr);
    void undoRedoAll(Boolean to_first);
    void rollback() override;
    void softCommit() override;
    void softRollback();
    void trimWorkPixStore();

    // Damage notes, the floating point and the edit-state bracket.
    void noteDamage(const BBOX &damage, const BBOX &replay) override;
    void noteLayerDamage(const BBOX &box);
    void spreadDamageFrom(OP_LAYER *layer, GRAPHIC *graphic, BRED_OP *op, const BBOX &box, BBOX *result);
    void spreadDamageDown(const BBOX &box, BBOX *result);
    void clearLayerReplayBoxes();
    void clearFloatingFlag();
    void isFloating(Boolean *result_ptr);
    // Whether the graphic-list ordinal is at or after the floating point.
    void isAfterFloatingPoint(int32_t ordinal, Boolean *result_ptr);
    void _beginStateChange(Boolean notify);
    void _endStateChange();
    Boolean isSuspended() override { return is_suspended; }
    void suspendUpdate();
    void resumeUpdate(int32_t title_id, const char *text, Boolean keep_level);

    // Replay (what graphics and op layers ask of the picture, and the
    // passes that replay them).
    void viewTopPixStore(PIX_STORE **store_ptr) override;
    void viewReplayRoiBBox(BBOX *box_ptr) override { *box_ptr = replay_roi_bbox; }
    void viewReplayClipBBox(BBOX *box_ptr) override { *box_ptr = replay_clip_bbox; }
    int32_t viewOpLayerOrdinal(OP_LAYER *layer) override;
    void viewOpLayersBBox(BBOX &box) override;
    void replayOpLayer(OP_LAYER *layer) override;
    void _replay(const BBOX &roi, const BBOX &clip, GRAPHIC_LIST *list, PIX_STORE *work, PIX_STORE *dest,
                 Boolean freeze);
    void replayFromEdit(GRAPHIC *graphic, BRED_OP *op, const BBOX &box, BBOX *roi_ptr, BBOX *clip_ptr,
                        Boolean keep_replay_box) override;
    PIX_STORE *viewReplayStore() const { return replay_store; }

    // Applying an effect to an area of the picture.
    void applyEffectToArea(GEOM_INTERP *interpreter, GEOM_COMP *shape, uint8_t whole_picture, Otype type,
                           PICTURE_EFFECT *effect, float opacity, uint8_t handed_on, GEOM_COMP **area_ptr,
                           void *attenuator);
    // Applies the effect along a brush stroke: once per plop that touches
    // the picture for a brush that lays its plops one at a time, else once
    // over the whole stroke; each time through a fill interpreter whose
    // shape is the collected coverage.  Without an effect nothing is
    // applied.  A suspended picture only notes the stroke's box as
    // damage; in fast mode only the fast-mode store is brought up to date
    // over it.
    void strokeEffect(GEOM_INTERP *interpreter, GEOM_COMP *shape, Boolean whole_picture, Otype type,
                      PICTURE_EFFECT *effect, float opacity, uint8_t handed_on, uint8_t option,
                      ATTENUATOR *attenuator);
    // The coverage of the stroke being applied; null outside a stroke
    // effect.
    PIX_ARRAY_GC *viewStrokeCollector() const { return stroke_collector; }
    void setRenderPixType(Otype type);
    Otype viewRenderPixType() const { return render_pix_type; }
    int32_t viewEffectOpacity() const { return effect_opacity; }
    void viewRenderBBox(BBOX *box_ptr) const { *box_ptr = render_bbox; }
    // A shape that replaces the selection as the area of the next effect.
    void setEffectArea(GEOM_COMP *shape)
    {
        has_effect_area = shape != nullptr ? TRUE : FALSE;
        effect_area_shape = shape;
    }
    // An opacity from 0 to 1 as a level from 0 to 255, truncated.
    static int32_t opacityLevel(float opacity);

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

    // ---- Pending text and source replacement (picture_text_replace.cpp).
    // The record is made on the first call from the current op layers and
    // their lens counts; later calls change only its three arguments.
    void setTextReplaceInfo(TEXTINFO_LIST *text_list, void *table, Boolean flag);
    void viewTextReplaceList(TEXTINFO_LIST **list_ptr);
    // The record's layer count and arrays; 0 and nulls without a record.
    void viewTextReplaceLayers(int32_t *count_ptr, const int32_t **ids_ptr, const int32_t **lens_counts_ptr);
    void freeTextReplaceInfo();
    TEXT_REPLACE_INFO *viewTextReplaceInfo() const { return text_replace_info; }
    void setPendingTextReplaceList(void *list) { pending_text_replace_list = list; }
    void *viewPendingTextReplaceList() const { return pending_text_replace_list; }
    void setPendingSrcInfoList(void *list) { pending_src_info_list = list; }
    void *viewPendingSrcInfoList() const { return pending_src_info_list; }
    void replaceTextsInLayers(int32_t layer_count, const int32_t *layer_ids, const int32_t *lens_counts,
                              TEXTINFO_LIST **text_list, void *table, Boolean flag);
    void replaceTextsFromList(void *list);

    // The stores the history moves that the picture does not make itself
    // here; the picture takes none of them over.
    void setRegMaskPixStore(PIX_STORE *store) { reg_mask_pix_store = store; }
    void setThumbnailSource(PIX_STORE *store) { thumbnail_source = store; }
    GRAPHIC_CACHE_LIST *viewCacheList() const { return cache_list; }
    // --- end of history, replay and versions ---
    // --- update pass and rendering ---
    // Writes an effect's buffer, laid over the box, into the store on top
    // of the current op layer through the last effect's render parameters
    // (picture_update.cpp says how the band argument lays it out).
    void update(char *buffer, const BBOX &box, const int band);
    // Brings the display colour array in line with the picture's table
    // (the root's, else the grey ramp of a grey picture) and hands it to
    // every canvas layer when it changed.
    void _updateDisplayColorArray();
    void viewDisplayStore(PIX_STORE **store_ptr) override { viewDisplayPixStore(store_ptr); }
    // The pixels shown are grey levels looked up in the display colours.
    Boolean isColorMapped() override { return display_color_array != nullptr ? TRUE : FALSE; }
    // The reduction of the stores lent by setFastStores; 0 leaves fast
    // mode.
    void setFastZoomFactor(int32_t factor) { fast_zoom_factor = factor > 0 ? factor : 0; }
    // The picture's two overlays over itself, made with the picture: the
    // reveal overlay (opacity 0.2) and the overlay of another picture
    // (0.25).  Owned by the picture.
    REVEAL_OVERLAY_LAYER *viewRevealLayer() const { return reveal_layer; }
    PICTURE_OVERLAY_LAYER *viewOverlayLayer() const { return overlay_layer; }

private:
    struct UPDATE_PASS;
    Boolean prepareUpdateBuffer(char *buffer, const BBOX &box, const BBOX &clipped, int32_t band,
                                UPDATE_PASS *pass);
    void writeUpdateTiles(UPDATE_PASS *pass);
    void updateTileDirectly(UPDATE_PASS *pass);
    void updateTileThroughArea(UPDATE_PASS *pass, PIX_VEC_LIST *runs);
    PIX_VEC_LIST *viewRunList();
    // The run list of the update pass, made on first use.
    PIX_VEC_LIST *pix_vec_list = nullptr;
    REVEAL_OVERLAY_LAYER *reveal_layer = nullptr;
    PICTURE_OVERLAY_LAYER *overlay_layer = nullptr;

public:
    // --- end of update pass and rendering ---
    // --- renderers ---
    // The integer opacity of a 0..1 opacity: opacity x 255 truncated, for
    // every pixel type but 0, which has none (0).  NaN counts as 0 and
    // values past either end as that end.
    static int32_t opacityValueOf(float opacity, Otype pix_type);
    // The store rendering writes into: the fast-mode store while fast mode
    // is on, else the store on top of the current op layer.
    void viewRenderPixStore(PIX_STORE **store_ptr);
    // Composites one colour (a pixel of the render pixel type, falling back
    // to the store's) over the box cut to the picture, through the region
    // mask when asked, tile by tile; the display follows.  `secondary`
    // gives the compositor its second colour when not null.
    void _renderFlatBox(const BBOX &box, char *colour, float opacity, uint8_t combine_mode, uint8_t condition,
                        uint8_t component_mask, uint32_t option_word, SOURCE *secondary, Boolean use_region_mask,
                        Boolean region_layer, Boolean compositor_flag);
    // Renders the interpreter's shape into the render target tile by tile
    // (row-major), each tile opened once and only when the shape reaches
    // it.  Render type 1 composites, 4 replaces; any other is refused with
    // -5504.  A constant source (a colour) is fetched once in the render
    // pixel type and the runs carry coverage only; any other source, or an
    // effect, fills the runs itself.  The attenuator and the region mask
    // weaken the runs; with consistent opacity the plops of one stroke do
    // not build up beyond its opacity.  `reserved` is not read.
    void _render(int32_t render_type, GEOM_INTERP *interp, float opacity, SOURCE *source, uint8_t combine_mode,
                 uint8_t condition, uint8_t component_mask, uint32_t option_word, SOURCE *secondary,
                 Boolean reserved, Boolean use_region_mask, Boolean region_layer, ATTENUATOR *attenuator,
                 PICTURE_EFFECT *effect, Boolean consistent_opacity, Boolean compositor_flag);
    // The same in the interpreter's own order (stroke order): each chunk
    // is composited into every tile it touches before the next is made, so
    // later plops lie over earlier ones.
    void _renderInOrder(int32_t render_type, GEOM_INTERP *interp, float opacity, SOURCE *source,
                        uint8_t combine_mode, uint8_t condition, uint8_t component_mask, uint32_t option_word,
                        SOURCE *secondary, Boolean reserved, Boolean use_region_mask, Boolean region_layer,
                        ATTENUATOR *attenuator, PICTURE_EFFECT *effect);
    // Paints a prepared painting operation in tile order; with a pressure
    // list on the record's shape each plop's opacity is scaled by the
    // pressure at its point, and its opacity value written back into the
    // record.
    void toolPaint(Rend_Params &params, Boolean one_plop);
    // Paint mode 1 paints with toolPaint, 2 with _boxPaint; other modes do
    // nothing.
    void paintWithTool(Rend_Params &params);
    // Completes a record for box painting (mode 2): plain flag, secondary
    // colour, opacity value, the scratch list.
    void _prepareBoxPaint(Rend_Params &params);
    // Composites the record's colour over its box through the region mask.
    void _boxPaint(Rend_Params &params);
    // Hand the opacity (0..1) to the reveal overlay and to the overlay of
    // another picture.
    void setRevealLayerOpacity(float opacity);
    void setOverlayLayerOpacity(float opacity);
    // While either hold is set, rendering changes pixels but no canvas.
    void setDisplayHold(int32_t which, Boolean hold) { display_hold[which != 0 ? 1 : 0] = hold; }
    // The last render's area (its box cut to the picture).
    const BBOX &viewRenderArea() const { return render_area; }

    // While it is set (or fast mode is on) a tile-order render that fails
    // leaves its progress step open for whoever holds it.
    void setProgressHold(Boolean hold) { progress_hold = hold; }
    // Whether a fill over the whole default area with a source of opaque
    // pixels is laid straight into the tiles (on by default); off, every
    // such fill takes the runs.  The bytes are the same either way.
    static void setOpaqueRows(Boolean on);

private:
    struct RENDER_RUN;
    struct HELD_TILES;
    struct FLAT_BOX;
    void takeRenderParams(RENDER_RUN &run, int32_t render_type, GEOM_INTERP *interp, float opacity, SOURCE *source,
                          uint8_t combine_mode, uint8_t condition, uint8_t component_mask, uint32_t option_word,
                          SOURCE *secondary, Boolean use_region_mask, Boolean region_layer, ATTENUATOR *attenuator,
                          PICTURE_EFFECT *effect);
    Boolean setUpRender(RENDER_RUN &run);
    void finishRender(RENDER_RUN &run);
    void renderInTileOrder(RENDER_RUN &run);
    void renderTile(RENDER_RUN &run, int32_t row, int32_t col, const BBOX &tile_box, const BBOX &roi,
                    HELD_TILES &held);
    void renderInStrokeOrder(RENDER_RUN &run);
    void renderChunkInOrder(RENDER_RUN &run, HELD_TILES &held);
    void compositeChunk(RENDER_RUN &run, HELD_TILES &held, Boolean stroke_order);
    Boolean replacesOutright(const RENDER_RUN &run) const;
    Boolean takeSecondColour(SOURCE *secondary, char **second_colour, Otype *store_type);
    void compositeThroughMaskList(RENDER_RUN &run, TILE *tile, int32_t value, Boolean values_loaded);
    void loadRunValues(RENDER_RUN &run);
    void compositeFlatBox(const FLAT_BOX &flat);
    // The runs-free road of a fill (picture_opaque_rows.cpp): TRUE when it
    // took the render (done, or failed with the error pending), FALSE when
    // the render must take the runs.
    Boolean renderOpaqueRows(int32_t render_type, GEOM_INTERP *interp, GEOM_COMP *area, float opacity,
                             SOURCE *source, uint8_t combine_mode, uint8_t condition, Boolean use_region_mask,
                             ATTENUATOR *attenuator, PICTURE_EFFECT *effect, Boolean compositor_flag);
    static float plopOpacity(const RENDER_RUN &run);
    Boolean display_hold[2] = {FALSE, FALSE};
    Boolean progress_hold = FALSE;
    BBOX render_area;
    // The current tile's box within the render area.
    BBOX tile_roi;

public:
    // --- end of renderers ---

    // --- tile display ---
    // Brings the canvases up to date over a rendered box, unless a display
    // hold is on.  In op-layer mode the composite store is first brought
    // up to date over the box from the current op layer's store.
    void _updateAreaDisplay(const BBOX &box);
    // After one chunk of runs composited into the tile: the display (and,
    // when the tile is an op layer's, the composite beneath it) follows.
    void _updateTileDisplay(TILE *tile, PIX_VEC_LIST *list);
    // While set, rendering writes into the current op layer's own store
    // and the composite store shows the layers below with it on top.
    void setOpLayerMode(Boolean on) { op_layer_mode = on; }
    Boolean isInOpLayerMode() const { return op_layer_mode; }
    // Hands the opacity (0..1) to the region layer's overlay.
    void setMaskLayerOpacity(float opacity);
    // Gives every document showing the picture the title, and the frame
    // of each document's first view the same text.
    void setDocumentTitles(const char *title);

private:
    // The composite over the box within the op layer's tile: the layer
    // below copied in, the layer's tile composited over it (through its
    // display colour for a spot-colour layer); each composite tile is
    // shown with the list when one is given.
    void compositeOpLayerTile(OP_LAYER *layer, TILE *layer_tile, const BBOX &box, PIX_VEC_LIST *shown_list);
    Boolean op_layer_mode = FALSE;

public:
    // --- end of tile display ---

    // --- effect renderer ---
    // Applies the effect over the interpreter's shape in the render target,
    // tile by tile (row-major), each tile opened only when the shape
    // reaches it: the effect computes the runs' pixels from the tile's
    // previous level, and they are composited at the opacity through the
    // runs' coverage, the region mask and the attenuator.  An effect that
    // processes whole areas is handed the area and does the rest itself.
    // The area flag, the handed-on value and the area shape are only
    // passed through.
    void _renderEffect(GEOM_INTERP *interp, float opacity, PICTURE_EFFECT *effect, Boolean area_flag,
                       Boolean use_region_mask, Boolean region_layer, uint8_t handed_on, GEOM_COMP **area_shape,
                       ATTENUATOR *attenuator);
    // The tile ROI the last render left.
    const BBOX &viewTileRoi() const { return tile_roi; }

private:
    struct EFFECT_RUN;
    void renderEffectTiles(EFFECT_RUN *run);
    void renderEffectTile(EFFECT_RUN *run, int32_t row, int32_t col, const BBOX &tile_box);
    void renderEffectChunk(EFFECT_RUN *run, TILE *tile, TILE *mask);

public:
    // --- end of effect renderer ---

    // --- render dispatch ---
    // Renders the interpreter's pixels of the source into the picture: the
    // area (the shape, else the default area), the render box (its
    // operation box within the replay box, noted as changed) and the
    // renderer follow from the interpreter's kind and the source.  While
    // redraw is suspended nothing is drawn: the render box only grows the
    // current op layer's pending box.  The three options bytes, the option
    // word, the second source, attenuator, effect, `consistent_opacity`
    // and `compositor_flag` go to the renderer unchanged; `mask_rasters`
    // puts raster sources through the region mask too.  The first error
    // stops the call and stays pending.
    void render(int32_t mode, GEOM_INTERP *interp, GEOM_COMP *shape, uint8_t whole_picture, Otype pix_type,
                SOURCE *source, float opacity, uint8_t combine_mode, uint8_t condition, uint8_t component_mask,
                uint32_t option_word, SOURCE *secondary, ATTENUATOR *attenuator, PICTURE_EFFECT *effect,
                Boolean consistent_opacity, Boolean mask_rasters, Boolean compositor_flag);
    // Completes a painting operation's record before it paints: the area
    // given to the interpreter, the render box noted, and the record
    // prepared for tool painting (mode 1) or, for a plain colour without
    // attenuator or effect over an area, for box painting (mode 2).  A
    // suspended picture only notes the box: the record is not acquired.
    void acquireRenderData(Rend_Params *params);
    // The preparation for tool painting (mode 1).
    void prepareRenderData(Rend_Params *params);
    // The render box of a paint once its area is known, noted as changed
    // (and as pending damage while suspended); the medium's end hook runs
    // after a brush's paint.
    void noteRenderArea(Rend_Params *params);
    // The object file's own soft commit, the loaded objects written first;
    // the stores are left as they are.
    void softCommitObjects();

private:
    Boolean holdsRegions() const;
    // The frame shape when there are no regions or the whole picture is
    // asked for, else the shape around the regions.  `extend_frame` asks
    // for an axis-aligned frame rectangle one pixel wider and higher: a
    // copy, so that the stored frame keeps its corners.
    void viewDefaultArea(uint8_t whole_picture, Boolean extend_frame, GEOM_COMP **area_ptr);
    void prepareAttenuatorBox(ATTENUATOR *attenuator, uint8_t whole_picture);
    // render_bbox = the box within the replay box, noted as changed; while
    // suspended it is pending damage of the current op layer.  Answers
    // whether to draw.
    Boolean takeRenderBox(const BBOX &box);
    // The same over the interpreter's operation box for the area (none:
    // the interpreter keeps what it works on).
    Boolean takeInterpretedBox(GEOM_INTERP *interp, GEOM_COMP *area);
    std::shared_ptr<GEOM_COMP> extended_frame;

public:
    // --- end of render dispatch ---

    // --- selection display ---
    // What is selected is shown over the picture: the outlines of the
    // root's selection (its free region, its lenses and the members of its
    // groups, or its RTOPs) and of the selected operations' shapes on
    // rubber-band ordinal 1, the regions in the region layer, and while
    // redraw is suspended the outlines of the graphics changed meanwhile
    // (the pending graphics) on ordinal 2.
    // Deselects everything and takes it off the display; the region layer
    // redraws when refresh_regions is set.
    void clearSelection(Boolean refresh_regions);
    // Deletes what a selection the picture does not own holds (a cut): its
    // region and shape, its RTOPs, its lenses, its groups and their members.
    void _destroySelectionContents(SELECTION *selection);
    // The knot handles of the selection's one shape (the free region's, or
    // the first lens's region shape); shown only while the current tool
    // edits knots (kinds 64 and 98).
    void hideSelection();
    void showSelection();
    void _showSelection(Boolean leave_regions);
    void _hideSelection();
    // Writes the objects, empties the second selection unless the operation
    // selection is kept, and draws the selected operations' outlines.
    void refreshSelection();
    void notePendingGraphic(GRAPHIC *graphic);
    void replaceGraphicShape(GRAPHIC *graphic, GEOM_COMP *old_shape, GEOM_COMP *new_shape);
    int32_t viewPendingGraphicCount();
    // The change codes the picture broadcasts through the session: redraw
    // suspended or resumed ('SUSc'), another version shown ('FRCc').
    static constexpr int32_t CHANGE_SUSPENSION = 0x53555363;
    static constexpr int32_t CHANGE_VERSION_SHOWN = 0x46524363;
    // The display's share of the edit-state bracket: before a change of
    // state every outline and listed region comes off (the objects they
    // belong to may be read again), afterwards the selection of the new
    // state is shown.
    void _takeDownSelectionDisplay();
    void _putUpSelectionDisplay();

    // Makes the op layer (null: the current one) current, brings every op
    // layer up to it up to date (those above first_dirty_layer replay in
    // full), shows the selection and the regions again and, with redraw,
    // redraws the whole picture.
    void refreshAll(OP_LAYER *layer, Boolean redraw);
    // After the file moved to another checkpoint: the stores that show the
    // version are made again (or, with rebuild_later, left to the render
    // slices).  The open version shows the working store; another version
    // is replayed into a store of its own from the picture's pixels.
    void _reloadVersionStores(Boolean rebuild_later);

    // What a replay pass swaps out and back: the root's two region areas
    // and its region mark, the picture's region layer, and the temporary
    // layer the pass replays each graphic through.  A pass saves them
    // first and restores them on every way out; the calls between work on
    // the pass saved last.
    struct REPLAY_REGIONS {
        BBOX removed_area;
        BBOX added_area;
        Boolean marked = FALSE;
        Boolean saved = FALSE;
        REGION_LAYER *region_layer = nullptr;
        REGION_LAYER *temporary = nullptr;
        // What the temporary layer's regions covered in the region mask.
        BBOX touched;
        REPLAY_REGIONS *outer = nullptr;
    };
    void _saveReplayRegions(REPLAY_REGIONS *saved);
    // A temporary region layer becomes the picture's for the pass; with
    // feed_canvases it shows through the canvas layers of the one it
    // stands for and clears what that one showed over its regions' box (in
    // fast mode clipped to the clip box).  Out of memory: code 1 with the
    // pass's where text.
    void _useReplayRegionLayer(Boolean feed_canvases, const BBOX &clip, const char *where);
    // The graphic about to be replayed is seen through its own region only.
    void _setReplayRegion(GRAPHIC *graphic);
    // Puts everything back, with or without an error pending.
    void _restoreReplayRegions(REPLAY_REGIONS *saved);

private:
    void forEachSelectedGraphic(SELECTION *selection, const std::function<void(GRAPHIC *)> &fn);
    void showGraphicOutline(GRAPHIC *graphic, Boolean leave_regions);
    void hideGraphicOutline(GRAPHIC *graphic);
    void viewSelectionShape(SELECTION *selection, GEOM_COMP **shape_ptr);
    void viewRootSelection(SELECTION **selection_ptr, int32_t slot);
    void emptyRegionLayer(Boolean refresh);
    // The root's list of the graphics changed while suspended.
    void viewPendingGraphicList(GRAPHIC_LIST **list_ptr, Boolean make);
    void viewPendingGraphics(std::vector<GRAPHIC *> *graphics);
    void forgetPendingGraphics();
    void rebuildVersionStore();
    void refreshThumbnailFrom(PIX_STORE *source);
    void showFrameInThumbnail();
    void renewSnapshotRecord(SNAPSHOT_LIST *list, SNAPSHOT_REC *record, const char *where);
    SNAPSHOT_REC *newSnapshotRecord(PIX_STORE *thumbnail, const char *name, const char *where);
    void forEachSelectedRtopShape(SELECTION *selection, const std::function<void(GEOM_COMP *)> &fn);
    void rebaseWorkStore(PIX_STORE *top);
    // The regions saved by the pass in progress, null outside a pass.
    REPLAY_REGIONS *replay_regions = nullptr;

public:
    // --- end of selection display ---

    // --- op layers above the base ---
    // Each op layer above the base replays its graphics over the start
    // store (the layer's background colour, transparent) into a store of
    // its own; the working store keeps the composite in layer levels:
    // level k holds layers 0 to k, each level-k tile the level below with
    // layer k composited over it.  The current layer's composite is the
    // working level itself, so the display shows the layers up to the
    // current one stacked.
    //
    // The store holding the layers' composite: the replay target while a
    // pass runs, else the working store (fast source, version or source
    // store).  Above the base this is not the top store: the current
    // layer draws into its own.
    void viewCompositePixStore(PIX_STORE **store_ptr);
    // The current op layer's graphic list; null without a layer.
    void _viewGraphicList(GRAPHIC_LIST **list_ptr);
    // The current op layer's lens list; null without a layer.
    void _viewLensList(LENS_LIST **list_ptr);
    // The op layer at the position of the current list (null for a
    // position outside it) and the number of layers (0 when unreadable).
    void viewOpLayerAt(int32_t ordinal, OP_LAYER **layer_ptr);
    int32_t viewOpLayerCount();
    // Makes the layer current: the working store switches to the layer's
    // composite level, and the layer is replayed when its composite is not
    // up to date (not in fast mode); with redraw the display follows.
    void switchToOpLayer(OP_LAYER *layer, Boolean redraw);
    // A fresh start store in place of the one held by the out argument:
    // the working store's size and tiles in the picture's pixel type,
    // filled with the background colour (null: the current layer's) at
    // alpha 0, at the fast-mode scale in fast mode.
    void genOpLayerStartPixStore(PIX_STORE **store_ptr, COLOR *background);
    // The picture's start store, made on first use.
    void viewOpLayerStartPixStore(PIX_STORE **store_ptr);
    // What the current layer starts from: the start store above the base,
    // the picture's own pixels for the base.
    void viewLayerBasePixStore(PIX_STORE **store_ptr);
    // Composites the current layer's store over the level below into the
    // working store within the box and redraws the box (the base layer
    // draws into the working store itself: only the redraw is left).
    void compositeCurrOpLayer(const BBOX &box);
    // Replays one lens's operations into the picture and redraws its op
    // box; while suspended the damage is only noted on the current layer.
    void replay(LENS *lens);
    // Replays the list (the current layer's in the short form) up to and
    // including the last graphic over the box: on the base store itself,
    // or with an out store on a fresh duplicate kept as the version store
    // and handed back.  With whole_box the last graphic replays over its
    // whole op box instead of through its region.
    void replayUntil(GRAPHIC *last, GRAPHIC_LIST *list, const BBOX &box, PIX_STORE **store_ptr, Boolean whole_box);
    void replayUntil(GRAPHIC *last, const BBOX &box, PIX_STORE **store_ptr);
    // Replays every graphic of the list that meets the box onto a fresh
    // duplicate of the picture's own pixels, kept as the version store and
    // handed back.
    void replayOnCurrent(GRAPHIC_LIST *list, const BBOX &box, PIX_STORE **store_ptr);
    // The picture beneath the first selected lens (everything up to it,
    // without it) built into the base store's built level, for erasing;
    // releaseBaseBeneathLens gives it up.
    void buildBaseBeneathLens();
    void releaseBaseBeneathLens();
    Boolean isEraseBaseBuilt() const { return erase_base_built; }
    Boolean isReplayingOnCurrent() const { return is_replaying_on_current; }
    int32_t viewCurrLayerIndex() const { return curr_layer_index; }
    int32_t viewValidBelowCount() const { return valid_below_count; }

private:
    void replayUpperOpLayer(OP_LAYER *layer, int32_t ordinal);
    void bringLayerBelowUp(PIX_STORE *composite, int32_t ordinal);
    void compositeLayerTiles(PIX_STORE *composite, PIX_STORE *layer_store, OP_LAYER *layer, int32_t ordinal,
                             Boolean is_current, const BBOX &box);
    void dropVersionPixStore();
    void replayUntilOver(GRAPHIC *last, GRAPHIC_LIST *list, const BBOX &box, Boolean whole_box);
    Boolean replayUntilStep(GRAPHIC *graphic, GRAPHIC *last, const BBOX &box, Boolean whole_box,
                            Boolean use_cache);
    void replayWholeBox(GRAPHIC *graphic, const BBOX &op_box);
    void replayInFastModeBeforeSupply(const BBOX &box);
    LENS *viewFirstSelectedLens(Boolean lens_mode_only);
    // The stores of the layers above the base, kept aside by position
    // while the object file steps (its layer objects may be read again)
    // and handed back after; a store whose layer is gone is discarded.
    struct PARKED_LAYER_STORE {
        FAST_RASTER *store = nullptr;
        Boolean up_to_date = FALSE;
    };
    void parkLayerStores(std::vector<PARKED_LAYER_STORE> &parked);
    void takeBackLayerStores(std::vector<PARKED_LAYER_STORE> &parked);
    // The current layer's store when the current layer is above the base,
    // else null.
    void viewCurrLayerStore(PIX_STORE **store_ptr);
    // The number of op layers from the base up whose composite levels are
    // up to date; -1 forces a rebuild.
    int32_t valid_below_count = 0;
    // The background colour of the layer being replayed (the layer's).
    COLOR *op_layer_bg_color = nullptr;
    // The box the op-layer replays and their display updates cover.
    BBOX area_bbox;
    Boolean is_replaying_on_current = FALSE;
    Boolean erase_base_built = FALSE;

public:
    // --- end of op layers above the base ---

    // --- stacking order (picture_stacking.cpp) ---
    // The graphics of the current op layer replay in list order, so a
    // later graphic lies over an earlier one; the lens list keeps its
    // lenses in the same relative order.  Only lenses ever enter it.
    void viewGraphicAfter(GRAPHIC *graphic, GRAPHIC **after_ptr);
    // The part of the graphic's box (its last operation's box with the
    // margin, or its damage box) that the count graphics after it cover
    // (all of them for a count of 0 or less).
    void viewOverlapBBox(GRAPHIC *graphic, Boolean last_op_box, int32_t count, BBOX &box);
    // What changes beneath the graphics after it when the graphic's last
    // operation changes: its box over the count graphics after it.
    void viewStackDamage(GRAPHIC *graphic, int32_t count, BBOX &box) { viewOverlapBBox(graphic, TRUE, count, box); }
    // Moves the graphic count places toward the start (or the end) of the
    // lists; a count of 0 or less goes all the way.  A lens keeps its
    // place among the lenses it passes.  A move that fails puts the
    // graphic back where it was.
    void moveGraphicDownward(GRAPHIC *graphic, int32_t count);
    void moveGraphicUpward(GRAPHIC *graphic, int32_t count);
    // The selected lenses (selections of groups or several items) to the
    // start, or to the end, of the lists in their former order; the
    // selection's box, or the area the moved lenses shared with the count
    // graphics after each, is replayed.
    void moveSelectionDownward(int32_t unused);
    void moveSelectionUpward(int32_t count);
    // Drag and drop in the layer tree: the selected graphics (the dragged
    // one alone when it was not selected) go next to the target, after it
    // or before it, into the target's op layer (the target itself, a
    // graphic's owner or an operation's graphic's owner).
    void moveSelectionTo(INT_OBJECT *target, GRAPHIC *dragged, Boolean before);
    // Selects (add) or deselects an operation into the selected-operation
    // list, or a graphic through the selection tool (GRAPHIC_SELECT_HOST);
    // a lens of a group stands for its group.
    void selectGraphic(INT_OBJECT *object, Boolean add);
    // A graphic next to another of the same op layer, or at either end of
    // the current op layer's lists.
    void insertGraphicBefore(GRAPHIC *graphic, GRAPHIC *anchor);
    void insertGraphicAfter(GRAPHIC *graphic, GRAPHIC *anchor);
    void appendGraphic(GRAPHIC *graphic);
    void prependGraphic(GRAPHIC *graphic);
    void viewBaseGraphicCount(int32_t *count_ptr);
    void viewLensCount(int32_t *count_ptr);
    void viewSelection(SELECTION **selection_ptr);
    void viewSecondSelection(SELECTION **selection_ptr);

    // Takes the graphic out of the op layer's lists (the current layer's
    // when null) and, while redraw is suspended, out of the pending
    // graphics and their outlines; the selected operations are deselected.
    // A frozen graphic unfreezes its layer first.
    void removeGraphic(GRAPHIC *graphic, OP_LAYER *layer);
    // Takes the graphic out of the layer's graphic list only.
    void removeFromGraphicList(GRAPHIC *graphic, OP_LAYER *layer);

private:
    void forgetPendingGraphic(GRAPHIC *graphic);
    // Takes the layer's freeze point away: for the current layer with its
    // frozen level (unfreeze), for another only the point.
    void unfreezeLayer(OP_LAYER *layer);
    void moveGraphic(GRAPHIC *graphic, int32_t count, Boolean upward, const char *where);
    void insertGraphicNextTo(GRAPHIC *graphic, GRAPHIC *anchor, Boolean after, const char *where);
    void addGraphicAtEnd(GRAPHIC *graphic, Boolean at_end, const char *where);

public:
    // --- end of stacking order ---

    // --- op layers, flatten, freeze and overlay (picture_flatten.cpp) ---
    // Both selections of the root store their lists; the file is flushed.
    void storeSelections();
    // A new op layer of the pixel type over the box (the picture's box when
    // null), appended to the current list and made current with a redraw;
    // a layer that cannot be made current is removed again.  With a spot
    // colour it is a spot-colour layer holding a copy of the colour (RGB,
    // CMYK and grey layers only: -51400).
    void addOpLayer(OP_LAYER **layer_ptr, Otype pix_type, const SPOT_COLOR *spot, const BBOX *box);
    // Deletes the layer's graphics and lenses and removes it; the bottom
    // layer is emptied and stays.
    void removeOpLayer(OP_LAYER *layer);
    // Whether the bottom op layer has a freeze point (frozen mode).
    Boolean isBaseLayerFrozen();
    // Removes the current layer's freeze point and the frozen level.
    void unfreeze();
    // Bakes the recorded graphics into the pixels: in frozen mode the
    // frozen graphics of the current layer, else every graphic of every
    // layer and every group.  The first member of a layer's graphic list
    // that is neither lens nor RTOP is taken off the list before it is
    // destroyed, like the others.
    void flatten();
    // Makes a picture whose only layer is empty an overlay picture with a
    // second layer (pixel type 1); refused with -5518 otherwise, and once
    // the overlay bit is set.
    static constexpr int32_t ERR_NOT_OVERLAY = -5518;
    void setOverlay(Boolean is_overlay) override;
    // The parameter of image i of n between two versions: i / (n + 1).
    static float intermediateFraction(int32_t image, int32_t count);
    // The first or last layer of the current list whose pending damage box
    // is not empty; the out argument is left alone when there is none.
    void viewFirstOpLayerWithBox(OP_LAYER **layer_ptr);
    void viewLastOpLayerWithBox(OP_LAYER **layer_ptr);

    // Freezes the current op layer up to the graphic (null unfreezes): the
    // graphics after the old freeze point up to it are replayed into the
    // current store's frozen level, or, for the last graphic of a modified
    // or frozen layer, the level is taken from what the display shows.
    void freezeUpTo(GRAPHIC *graphic);
    // After an operation of the layer is skipped or shown again: the
    // composite store loses its levels (for the bottom layer it shows the
    // current store again over the layers' box), and the layers from this
    // one on are out of date.
    void resetEditStoreForLayer(OP_LAYER *layer);
    // A graphic holding a cache hands it to the picture's released caches.
    void releaseGraphicCache(GRAPHIC *graphic);
    // Closes the store without keeping its changes and deletes it.
    static void discardPixStore(PIX_STORE *pix_store);
    // The editor of the first canvas layer that shows the picture; null
    // when none does, or when that one is not an editor's.
    BRED *viewFirstBred() const;

private:
    void replayUpToFreezePoint(const std::vector<GRAPHIC *> &members, GRAPHIC *old_marker, GRAPHIC *graphic,
                               PIX_STORE *current);
    void refillCompositeFromCurrent(PIX_STORE *composite);
    void bakeFirstGraphic(OP_LAYER *layer, GRAPHIC_LIST *graphics, Boolean *baked_ptr, Boolean frozen_only);
    void bakeAllGraphics(OP_LAYER *layer, GRAPHIC_LIST *graphics, Boolean frozen_only);

public:
    // --- end of op layers, flatten, freeze and overlay ---

    // --- fast mode and the thumbnail (picture_fast_mode.cpp) ---
    // Makes or drops the reduced stores for the factor k: on the open
    // version with k of 1 or less there are none; otherwise the current
    // and working stores are replaced by copies reduced by k (made again
    // when their factor differs).  A failure leaves no reduced store.
    void setPixStoresForFastMode(int32_t factor);
    // Switches the picture to the factor (0 leaves fast mode), gives it to
    // every op layer and replays the area from the current layer's first
    // graphic; the factor already in force changes nothing.
    void setFastModeFactor(int32_t factor, const BBOX &area, Boolean unused);
    // A zoom change while in fast mode re-scales it: factor 1 - level when
    // zoomed out, else 1.  Nothing while fast mode is off.
    void noteZoomChanged(int32_t level, const BBOX &visible_box) override;
    // Brings one changed tile of the picture's source store (or of the
    // thumbnail source a test set) into the root's thumbnail, in circular
    // order after the tile handled last; FALSE (and the source's changed
    // flag cleared) when no tile is left or there is no thumbnail.  This
    // is the render slice of idle time.
    Boolean updateThumbnailStep();
    // Brings every changed tile into the thumbnail at once, as a snapshot
    // needs before it keeps a copy of the thumbnail.
    void finishThumbnail();
    // The reduction from a source to its thumbnail: the larger of the
    // rounded-up width and height ratios, at least 1.
    static int32_t thumbnailFactor(uint32_t width, uint32_t height, uint32_t thumb_width, uint32_t thumb_height);

    // Fast mode as the picture's version state (picture_version_state.cpp):
    // entered at the current editor's zoom-out factor over what it shows,
    // left with the op layers changed meanwhile replayed at full size.
    void resetVersionState();
    void restoreVersionStores();
    // Image 0 (the start version) and the count images between the start
    // and the end version at t = i / (count + 1): all at once to the
    // session (no step flag), or one a call into the out store (step
    // mode; a set flag skips the image, and after the last the flag is
    // set with a null image, or the end version's image when the caller
    // had set it).  Only one generation runs at a time: any call but the
    // next step of a step-mode run under way is refused (-5532).
    static constexpr int32_t ERR_INTERMEDIATE_RUN = -5532;
    static constexpr const char *MSG_INTERMEDIATE_RUN = "Intermediate images are already being generated";
    void generateIntermediaImages(const char *start_name, const char *end_name, int32_t count,
                                  const char *again_name, Boolean keep_state, Boolean use_render_store,
                                  PIX_STORE **image_ptr, uint8_t *step_flag_ptr);
    static Boolean isIntermediateRunUnderWay();
    // The "Open Version" checkpoint's version number less 1, in decimal,
    // cut to the buffer's size.
    void formatOpenVersionIndex(char *buffer, size_t size);
    // values[i] becomes the value of the i-th snapshot's version, as far as
    // both go ("Current" standing for the open version).
    void setSnapshotValues(const int32_t *values, int32_t count);

private:
    void replayFastDamage();
    void viewIntermediateImage(Boolean use_render_store, PIX_STORE **image_ptr);
    void interpolateLayers(PERS_OBJECT_FILE *start, PERS_OBJECT_FILE *end, float fraction);
    void finishIntermediateSteps(const char *end_name, Boolean keep_state);
    // The objects in memory hold an in-between state made from two
    // versions: they are dropped unwritten when the version shown changes,
    // so that the version they were read from keeps its own state.
    Boolean shows_in_between = FALSE;
    void leaveShownVersion();
    void dropFastStores();
    int32_t thumbnail_factor = 0;
    int32_t thumbnail_last_tile = -1;

public:
    // --- end of fast mode and the thumbnail ---

    // --- foreign files ---
    // Makes the picture from an image file of another format.  The file
    // validates itself into *ok_ptr (when not null); a file that answers
    // false is closed and nothing is made, without an error.  A file of no
    // width or height is closed, the user told (message 4044) and the
    // silent 10000 reported.  The pixel type follows the file's colour
    // mode (pixelTypeForColorMode).  Now: the pixels, the thumbnail and the
    // file's regions (as lenses named after them) are read at once; the
    // caller keeps the file.  Deferred: the picture file is planned for
    // the pixels to come and made with its objects only; the picture takes
    // the file over and reads it on its first display (readDeferredFile).
    // On failure the file is closed, nothing of the picture file stays and
    // the picture is closed; the error stays pending.
    void create(FOREIGN_PICTURE_SOURCE *file, Boolean is_deferred, Boolean *ok_ptr = nullptr);
    // _create with a foreign file as the source of the pixels (taken before
    // the source store and the background colour).
    void _create(uint32_t width, uint32_t height, Otype pix_type, uint32_t resolution_bits, COLOR *bg_color,
                 PIX_STORE *src_store, FOREIGN_PICTURE_SOURCE *foreign_file);
    // CMYK modes give CMYK pictures (12), grey modes grey ones (13), every
    // other mode RGB (1).
    static Otype pixelTypeForColorMode(uint32_t code);
    // Whether the pixels wait for the first display.
    Boolean isDeferred() const { return deferred_foreign_file != nullptr ? TRUE : FALSE; }
    // Reads a deferred picture's pixels, then deletes the foreign file.
    // Answers whether the picture was deferred: the display then gets
    // nothing more this time.
    Boolean readDeferredFile();
    // The file selection marks a picture it opened as a reduced fast-mode
    // copy of a file; the mark lives with the object, not in the file.
    void setFastModeMarker(Boolean on) { fast_mode_marker = on; }
    Boolean isFastModeMarked() const { return fast_mode_marker; }

private:
    struct FOREIGN_FILE_DELETER {
        void operator()(FOREIGN_PICTURE_SOURCE *file) const;
    };
    // Refuses a path that holds somebody's file (an empty file is a name
    // reserved for the picture).
    Boolean refuseExistingFile(const char *where);
    // A picture without a path gets a new file name in the session's
    // scratch folder before its file is made.
    void placePathlessFile(const char *where);
    // A deferred picture still open reads its pixels before it is closed
    // (or destroyed) in any way; its errors go no further.
    void settleDeferredFile();
    void planDeferredCreate(uint32_t width, uint32_t height, Otype pix_type, Boolean with_opacity);
    // Sub-file 3 of a deferred picture was placed for pixels of this size
    // and type; anything else would write over it.
    void checkDeferredPlan(uint32_t width, uint32_t height, Otype pix_type, Boolean with_opacity);
    // Where sub-file 3 goes behind pixels of this size and type.
    int64_t plannedObjectsOffset(uint32_t width, uint32_t height, Otype pix_type, Boolean with_opacity) const;
    void fillFromForeignFile(FOREIGN_PICTURE_SOURCE *file, Otype pix_type, COMPRESSED_RASTER *thumbnail);
    void makeLensesFromRegions(FOREIGN_PICTURE_SOURCE *file);
    std::unique_ptr<FOREIGN_PICTURE_SOURCE, FOREIGN_FILE_DELETER> deferred_foreign_file;
    Boolean fast_mode_marker = FALSE;

public:
    // --- end of foreign files ---

    // --- operation-list files (picture_op_list.cpp) ---
    // Writes the current op layers and groups, and the source pixels under
    // the box they cover, to a new operation-list file at the path.  A
    // failure leaves no file.
    void exportOpListFile(const TY_PATH *path);
    // Lays the file's groups and graphics onto this picture, each layer's
    // graphics after those of the picture's layer at the same position
    // (layers the picture lacks are added), scaled and moved by the
    // transform, then replays what they cover.  Text records are taken one
    // per lens whose region holds text; source records get the inverse
    // transform.  A floating import also grows the result box (left, top,
    // right, bottom; may be null) by the lenses' region boxes.
    void importOpListFile(OP_LIST_FILE *file, const OP_LIST_TRANSFORM &transform,
                          const std::vector<TEXT_INFO_REF> &texts, const std::vector<unsigned char *> &src_infos,
                          Boolean floating, float *result_box);
    // The caller's buffers split into records first: `text_length` bounds
    // the text records' buffer.
    void importOpListFile(OP_LIST_FILE *file, const OP_LIST_TRANSFORM &transform, uint32_t text_count,
                          const unsigned char *text_buffer, size_t text_length, uint32_t src_info_count,
                          unsigned char *src_info_array, Boolean floating, float *result_box);
    // Opens the file at the path and imports it, not floating.
    void importOpListFile(const TY_PATH *path, const OP_LIST_TRANSFORM &transform,
                          const std::vector<TEXT_INFO_REF> &texts, const std::vector<unsigned char *> &src_infos);
    // 2 while an import runs, else 0.
    int32_t viewImportState() const { return import_state; }
    // Packs the picture's sub-files into one file at the destination, each
    // with its chain record (kind, last, start, length): the picture's
    // object store alone, or the source raster, the working store (mode not
    // 0) and the object store.
    void packIntoFile(const TY_PATH *destination, uint8_t mode, Boolean picture_only);

    // --- region layer and lens host ---
    // The picture's region layer (made with the picture, owned by it):
    // the regions of its lenses and tools and the mask they make.  The
    // regions are owned by whoever made them (a lens owns its region).
    REGION_LAYER *viewRegionLayer() const { return region_layer; }
    void viewRegionMaskStore(PIX_STORE **store_ptr) override;
    PICTURE_ROOT *viewRegionRoot() override;
    void viewPictureBBox(BBOX &box) override;
    Boolean viewFastModeBox(BBOX &box) override;
    void noteRegionLayerChanged() override;
    // Lists the region in the region layer.
    void addRegion(REGION *region, Boolean update) override;
    // Makes the listed region a new lens of the current op layer, which
    // then owns it; when that fails the region leaves the layer and is
    // deleted, with the error kept.
    void addLens(REGION *region) override;

private:
    // Takes every region off the layer without touching them: they go with
    // the objects of the file.
    void dropListedRegions();
    REGION_LAYER *region_layer = nullptr;

public:
    // --- end of region layer and lens host ---

protected:
    // A picture without a file, for displays that only take tiles.
    PICTURE();

private:
    void fillTypeTable();
    void makeOwnedParts();
    // picture_file.cpp
    void writeNewHeader();
    void checkHeader();
    void makeFrameAndRoot(int32_t width, int32_t height);
    void buildDisplayColorArray();
    void makeThumbnail(uint32_t width, uint32_t height, Otype pix_type, COLOR *bg_color, Boolean fill,
                       COMPRESSED_RASTER **thumbnail_ptr);
    void fillRasterFile(uint32_t width, uint32_t height, Otype pix_type, float resolution, COLOR *bg_color,
                        PIX_STORE *src_store, COMPRESSED_RASTER *thumbnail);
    void makeWorkStore(int32_t subfile_size, int32_t *store_offset);
    void bindRasterFile(Boolean for_writing);
    void bindWorkStore(Boolean for_writing);
    void takeScratchWorkStore();
    void closeStores();
    void dropStore(PIX_STORE **store_ptr);
    void abandonCreate(Boolean file_made);
    void replaceFileAt(TY_PATH *path);
    void readBaseLayerState();

    // Tile range and tile of the pass in progress.
    int32_t tile_first_row = 0, tile_first_col = 0, tile_last_row = -1, tile_last_col = -1;
    int32_t tile_row = 0, tile_col = 0;
    int32_t reduced_copy_factor = 0;
    int32_t fast_zoom_factor = 0;
    BBOX render_bbox;
    BBOX replay_bbox;
    BBOX update_bbox;
    BBOX replay_roi_bbox;
    BBOX replay_clip_bbox;
    BBOX damage_bbox;
    Otype render_pix_type = 0;
    Boolean is_suspended = FALSE;
    // Whether anything may have been edited since the last undo or redo:
    // every edit soft-commits first.  Until then what changed in the loaded
    // objects is the selection and its display (which are stored too), and
    // a redo must not write that into the state the undo reached: a write
    // there would end the redo history it is about to step into.
    Boolean edited_since_step = TRUE;
    int32_t import_state = 0;
    BBOX suspended_damage_bbox;
    Boolean is_created = FALSE;
    Boolean has_operations = TRUE;
    Boolean base_layer_empty = TRUE;
    SCRATCH_MANAGER *scratch_manager = nullptr;
    // Entry 0 is 0, entry n is n: the object file stores every class under
    // its own type number.
    int32_t type_table[501] = {};
    PIX_STORE *src_pix_store = nullptr;
    TY_RASTER_FILE *raster_file = nullptr;
    PIX_STORE *version_pix_store = nullptr;
    PIX_STORE *replay_target_store = nullptr;
    PIX_STORE *op_layer_start_store = nullptr;
    PIX_STORE *reg_mask_pix_store = nullptr;
    PIX_STORE *reduced_copy_store = nullptr;
    PIX_STORE *fast_src_store = nullptr;
    PIX_STORE *fast_raster_store = nullptr;
    RBAND_REND_LAYER *rband_layer = nullptr;
    OP_RASTER_MGR *op_raster_mgr = nullptr;
    Boolean is_replaying = FALSE;
    Boolean keep_op_selection = FALSE;
    Boolean is_offline_copy = FALSE;
    TEXT_REPLACE_INFO *text_replace_info = nullptr;
    void *pending_text_replace_list = nullptr;
    void *pending_src_info_list = nullptr;
    Boolean is_replay_target_set = FALSE;
    uint8_t store_view_mode = 0;
    // 256 display values (four bytes each) of a grey picture; null else.
    int32_t *display_color_array = nullptr;
    Boolean keeps_src_in_file = TRUE;
    int32_t first_dirty_layer = 0;
    int32_t curr_layer_index = 0;
    GRAPHIC_CACHE_LIST *cache_list = nullptr;
    Boolean stores_lent = FALSE;
    // Whether src_pix_store came from the scratch manager.
    Boolean src_is_scratch = FALSE;

    // --- history, replay and versions (members) ---
    // Runs the steps in order; when one fails, runs the undoing step of
    // each that moved, newest first, with the error kept pending.
    struct HISTORY_STEP;
    void runInStep(HISTORY_STEP *steps, int32_t count, const char *where);
    void stepHistory(Boolean undoing, int32_t levels, Boolean *moved_ptr, const char *where);
    Boolean stepContainers(Boolean undoing, Boolean *file_moved_ptr, const char *where);
    void followCurrentLayer();
    void workStoreOfHistory(PIX_STORE **store_ptr) const;
    Boolean fileCanStep(Boolean undoing) const;
    void viewSnapshotRecords(SNAPSHOT_LIST **list_ptr, const char *where);
    void duplicateThumbnail(PIX_STORE **copy_ptr, const char *where);
    void appendSnapshotRecord(PIX_STORE *thumbnail, const char *name, const char *where);
    void refuseIfModified(const char *where);
    void switchVersion(const char *name, Boolean to_open_version, Boolean rebuild_later);
    void checkpointNewRecord(const char *name, const char *where);
    void recordVersion(const char *name, Boolean with_thumbnail, const char *where);
    void removeSnapshotRecordsBetween(const char *first_name, const char *end_name, const char *kept_name,
                                      const char *where);

    void replayPendingLayers(BBOX *resume_ptr, int32_t title_id, const char *text);
    void runWithCachesParked(HISTORY_STEP *steps, int32_t count, const char *where,
                             void (GRAPHIC_CACHE_LIST::*exchange)());
    void parkGraphicCaches();
    void takeBackGraphicCaches();
    void _deselectOp(BRED_OP *op);
    void forEachOpLayer(const std::function<bool(OP_LAYER *)> &fn, Boolean backward = FALSE);
    void viewBaseGraphicList(GRAPHIC_LIST **list_ptr);
    void replayGraphics(GRAPHIC_LIST *list, const BBOX &clip, PIX_STORE *dest, PIX_STORE *work);
    void laySelectionBase(PIX_STORE *dest, PIX_STORE *work, const BBOX &clip);
    void copyTile(PIX_STORE *from, PIX_STORE *to, int32_t row, int32_t col, const BBOX &box, Boolean from_marked,
                  Boolean checkout);
    void copyReplayed(PIX_STORE *work, PIX_STORE *dest, const BBOX &roi, Boolean dest_chosen);
    void viewEffectArea(uint8_t whole_picture, GEOM_COMP **area_ptr);
    void takeEffectBox(GEOM_INTERP *interpreter, GEOM_COMP *shape);
    void applyEffectNow(PICTURE_EFFECT *effect);
    // The render parameters of the last effect application.
    GEOM_INTERP *effect_interp = nullptr;
    void *effect_attenuator = nullptr;
    Boolean effect_in_regions = FALSE;
    uint8_t effect_flag = 0;
    int32_t effect_opacity = 0;
    Boolean has_effect_area = FALSE;
    GEOM_COMP *effect_area_shape = nullptr;
    PIX_ARRAY_GC *stroke_collector = nullptr;
    // A plop of a stroke laid plop by plop: an effect that covers a box
    // itself takes the plop's box directly.
    Boolean stroke_plop_direct = FALSE;
    // The store a graphic replayed while its marked-store flag is set finds
    // the picture beneath it in (at the marked level); null otherwise.
    PIX_STORE *replay_store = nullptr;
    PIX_STORE *thumbnail_source = nullptr;
    std::vector<BRED_OP *> selected_ops;
    // --- end of history, replay and versions (members) ---
};
