// Importing an animation's key frames, and the state of another picture
// file, into a picture.
//
// Each key frame of an animation file is a checkpoint of the file.  The
// frames are laid onto the picture one after the other; each frame's
// graphics replace those the frame before put there, and the picture's
// state is then kept as a snapshot of its own.  An object that several
// frames hold (the same entity in the file, perhaps in another state in
// each) has one copy: the process-wide entity-copy table maps each entity
// of the file to its copy for the whole import, and each frame fills that
// copy again with its own state.  So each snapshot holds the same objects
// in that frame's state, which is what the in-betweens pair up.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/source_info_list.h"
#include "picture/op_bases/bred_op.h"
#include "masks/pix_map.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_text_replace.h"
#include "resources/string_table.h"

namespace {

const char W_IMPORT_ANIMATION[] = "PICTURE::importAnimationFile( vfsPath *, ... )";
const char W_IMPORT_PICTURE[] = "PICTURE::importPicture( PERS_OBJECT_FILE *, ... )";
// "Import Animation"
constexpr int32_t IMPORT_ANIMATION_TITLE = 6120;
// A graphic whose state word carries this bit stays out of an import.
constexpr uint32_t ANIMATION_SKIP_BIT = 4;

SESSION_SERVICES *importSession() { return SESSION_SERVICES::current(); }

// Whether any text record asks for its text to be replaced.
Boolean anyTextReplaces(const std::vector<TEXT_INFO_REF> *texts)
{
    if (texts == nullptr)
        return FALSE;
    for (const TEXT_INFO_REF &record : *texts)
        if (record.replaces())
            return TRUE;
    return FALSE;
}

// The caller's source records as a list the version hooks read; the list
// never owns them.
struct BORROWED_SRC_INFOS {
    SOURCE_INFO_LIST list;
    ~BORROWED_SRC_INFOS() { list.forgetAll(); }
    void take(const std::vector<unsigned char *> &records)
    {
        for (unsigned char *record : records) {
            list.LINKED_LIST::addAtEnd(reinterpret_cast<SOURCE_INFO *>(record));
            if (errorPending())
                return;
        }
    }
};

// The text list made for the version hooks, freed by the layer that made
// it.
struct IMPORT_TEXT_LIST {
    TEXTINFO_LIST *list = nullptr;
    ~IMPORT_TEXT_LIST()
    {
        TEXT_REPLACE_HOOKS *hooks = TEXT_REPLACE_HOOKS::installed();
        if (list != nullptr && hooks != nullptr)
            hooks->dropTextList(list);
    }
};

// The names of the snapshot records of the picture, open version excluded.
std::vector<std::string> lastSnapshotNames(PICTURE *picture, size_t count)
{
    std::vector<std::string> all;
    PICTURE::viewSnapshotRange(picture, nullptr, nullptr, &all);
    if (errorPending() || all.size() < count)
        return {};
    return std::vector<std::string>(all.end() - std::ptrdiff_t(count), all.end());
}

} // namespace

// ---------------------------------------------------------------------------
// Bookkeeping

int32_t PICTURE::viewImportCount(int32_t ordinal) const
{
    return ordinal >= 0 && size_t(ordinal) < import_counts.size() ? import_counts[size_t(ordinal)] : 0;
}

BBOX PICTURE::viewImportBBox(int32_t ordinal) const
{
    if (ordinal >= 0 && size_t(ordinal) < import_boxes.size())
        return import_boxes[size_t(ordinal)];
    BBOX none;
    none.makeEmpty();
    return none;
}

void PICTURE::clearImportQueues()
{
    import_boxes.clear();
    import_counts.clear();
    import_layer_values.clear();
    import_layer_value_count = 0;
    imported_group_count = 0;
}

void PICTURE::appendMissingOpLayers(OP_LAYER_LIST *own_layers, const std::vector<OP_LAYER *> &sources,
                                    const BBOX &box, const char *where)
{
    CALL_GUARD guard;
    while (!errorPending() && size_t(viewOpLayerCount()) < sources.size()) {
        OP_LAYER *layer = new (std::nothrow)
            OP_LAYER(sources[size_t(viewOpLayerCount())]->viewPixelType(), box, OP_LAYER::newArgs());
        if (layer == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        if (!errorPending())
            own_layers->addAtEnd(layer);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete layer;
        }
    }
}

// Takes the graphics the previous state added off the end of the layer's
// lists.  They are only unlinked: a later state that shares them takes the
// same copies again through the entity-copy table, filled with its state.
void PICTURE::removePreviousImport(OP_LAYER *layer, size_t ordinal)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *graphics = nullptr;
    layer->viewGraphicList(&graphics);
    if (errorPending())
        return;
    while (import_counts[ordinal] != 0 && graphics != nullptr) {
        GRAPHIC *last = nullptr;
        Boolean found = FALSE;
        graphics->viewLast(&last, &found);
        if (errorPending() || !found || last == nullptr)
            break;
        removeGraphic(last, layer);
        if (errorPending())
            return;
        --import_counts[ordinal];
    }
    import_counts[ordinal] = 0;
}

void PICTURE::replaceImportedGroups(GROUP_LIST *own_groups, GROUP_LIST *source_groups, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    while (imported_group_count != 0 && own_groups != nullptr) {
        GROUP *last = nullptr;
        Boolean found = FALSE;
        own_groups->viewLast(&last, &found);
        if (errorPending() || !found)
            break;
        own_groups->removeMember(last);
        if (errorPending())
            return;
        --imported_group_count;
    }
    imported_group_count = 0;
    if (source_groups == nullptr || own_groups == nullptr)
        return;
    for (GROUP *group : listedMembers<GROUP>(source_groups, W_IMPORT_PICTURE)) {
        if (errorPending())
            return;
        GROUP *copy = nullptr;
        Boolean is_new = FALSE;
        group->duplicate(mgr, &copy, &is_new);
        if (errorPending() || copy == nullptr)
            return;
        own_groups->addAtEnd(copy);
        if (errorPending()) {
            // The import stops here and its entity-copy table goes with it.
            if (is_new) {
                NESTED_LEVEL cleanup;
                delete copy;
            }
            return;
        }
        ++imported_group_count;
    }
}

// ---------------------------------------------------------------------------
// One state

void PICTURE::importPicture(PERS_OBJECT_FILE *source, OP_LIST_TRANSFORM *transform)
{
    CALL_GUARD guard;
    if (source == nullptr || transform == nullptr) {
        reportInvalidInvocation(W_IMPORT_PICTURE);
        return;
    }
    if (transform->xScale == 0.0f && transform->yScale == 0.0f) {
        transform->xScale = 1.0f;
        transform->yScale = 1.0f;
    }
    GRAPHIC_TRANSFORM move;
    move.xOffset = transform->xOffset;
    move.yOffset = transform->yOffset;
    // One scale of 0 (or below) leaves its axis as it is rather than
    // flattening every graphic onto a line.
    move.xScale = transform->xScale > 0.0f ? transform->xScale : 1.0f;
    move.yScale = transform->yScale > 0.0f ? transform->yScale : 1.0f;

    SESSION_SERVICES *session = importSession();
    BBOX picture_box;
    viewBBox(&picture_box);
    OP_LAYER_LIST *own_layers = nullptr;
    OP_LAYER_LIST *source_layers = nullptr;
    GROUP_LIST *own_groups = nullptr;
    GROUP_LIST *source_groups = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewCurrOpLayerList(this, &own_layers);
    if (!errorPending())
        ::viewCurrOpLayerList(source, &source_layers);
    if (!errorPending())
        ::viewGroupList(source, &source_groups);
    if (!errorPending())
        viewPictureRoot(&root);
    if (!errorPending())
        root->viewGroupList(&own_groups);
    if (!errorPending() && (own_layers == nullptr || own_groups == nullptr))
        reportError(ERR_DAMAGED_OBJECT, "The picture has no op-layer or group list", W_IMPORT_PICTURE);
    if (errorPending())
        return;
    std::vector<OP_LAYER *> sources;
    if (source_layers != nullptr)
        sources = listedMembers<OP_LAYER>(source_layers, W_IMPORT_PICTURE);
    if (errorPending())
        return;
    if (session != nullptr) {
        session->beginProgressStep();
        session->reportProgress(0.5f);
    }
    auto end_step = [&] {
        if (session != nullptr)
            session->endProgressStep();
    };

    appendMissingOpLayers(own_layers, sources, picture_box, W_IMPORT_PICTURE);

    OP_RASTER_MGR *mgr = nullptr;
    viewOpRasterMgr(&mgr);
    OP_LAYER *last_layer = nullptr;
    for (size_t i = 0; i < sources.size() && !errorPending(); ++i) {
        OP_LAYER *layer = nullptr;
        viewOpLayerAt(int32_t(i), &layer);
        if (!errorPending() && layer == nullptr)
            reportError(ERR_DAMAGED_OBJECT, "The picture lacks an op layer to import into", W_IMPORT_PICTURE);
        if (!errorPending())
            switchToOpLayer(layer, FALSE);
        if (errorPending())
            break;
        last_layer = layer;
        if (import_counts.size() <= i) {
            import_counts.push_back(0);
            import_layer_values.push_back(0);
            ++import_layer_value_count;
            BBOX none;
            none.makeEmpty();
            import_boxes.push_back(none);
        }
        removePreviousImport(layer, i);
        GRAPHIC_LIST *from = nullptr;
        GRAPHIC_LIST *into = nullptr;
        LENS_LIST *lenses = nullptr;
        if (!errorPending())
            sources[i]->viewGraphicList(&from);
        if (!errorPending())
            layer->viewGraphicList(&into);
        if (!errorPending())
            layer->viewLensList(&lenses);
        if (!errorPending() && (into == nullptr || lenses == nullptr))
            reportError(ERR_DAMAGED_OBJECT, "An op layer has no graphic list", W_IMPORT_PICTURE);
        std::vector<GRAPHIC *> graphics;
        if (!errorPending() && from != nullptr)
            graphics = listedMembers<GRAPHIC>(from, W_IMPORT_PICTURE);
        BBOX state_box;
        state_box.makeEmpty();
        GRAPHIC *first_copy = nullptr;
        for (GRAPHIC *graphic : graphics) {
            if (errorPending())
                break;
            if ((graphic->viewStateWord() & ANIMATION_SKIP_BIT) != 0)
                continue;
            GRAPHIC *copy = nullptr;
            Boolean is_new = TRUE;
            graphic->duplicate(mgr, &copy, &is_new);
            if (errorPending() || copy == nullptr)
                break;
            copy->setRef1(layer);
            into->addAtEnd(copy);
            if (errorPending()) {
                // The import stops here and its entity-copy table goes with
                // it; a copy taken again belongs to the file already.
                if (is_new) {
                    NESTED_LEVEL cleanup;
                    REGION *region = copy->isLens() ? copy->viewRegion() : nullptr;
                    delete copy;
                    delete region;
                }
                break;
            }
            ++import_counts[i];
            if (first_copy == nullptr)
                first_copy = copy;
            // A copy taken again holds this state as the file has it, so it
            // is placed like a new one.
            copy->transform(this, move, FLOAT_POINT{0.0f, 0.0f});
            // A moved or scaled bit mask keeps only the rows it uses.
            if (!errorPending() && copy->viewRegion() != nullptr) {
                GEOM_COMP *outline = copy->viewRegion()->viewShape();
                if (outline != nullptr && outline->viewType() == SHAPE_CODE_PIX_MAP)
                    static_cast<PIX_MAP *>(outline)->condense();
            }
            if (!errorPending() && copy->isLens()) {
                GROUP *group = graphic->viewGroup();
                PERS_OBJECT *earlier = nullptr;
                if (group != nullptr &&
                    PERS_OBJECT::viewEarlierCopy(group->viewObjectId(), mgr, &earlier, W_IMPORT_PICTURE)) {
                    GROUP *group_copy = dynamic_cast<GROUP *>(earlier);
                    Boolean member = FALSE;
                    if (group_copy != nullptr)
                        group_copy->hasMember(copy, &member);
                    if (!errorPending() && group_copy != nullptr && !member) {
                        copy->setGroup(group_copy);
                        if (GRAPHIC_LIST *members = group_copy->viewMemberList())
                            members->addAtEnd(copy);
                    }
                }
                if (!errorPending())
                    lenses->addAtEnd(static_cast<LENS *>(copy));
            }
            if (errorPending())
                break;
            copy->setSelectionMark(0);
            BBOX box;
            copy->viewOpBBox(this, box);
            if (!errorPending())
                uniteBox(state_box, box);
        }
        if (errorPending())
            break;
        if (session != nullptr)
            session->reportProgress(0.85f);
        // The replay covers what the state before left and what this one
        // brings.
        BBOX area = import_boxes[i];
        BBOX roi, clip;
        roi.makeEmpty();
        clip.makeEmpty();
        if (first_copy != nullptr) {
            if (valid_below_count < curr_layer_index)
                viewOpLayersBBox(state_box);
            uniteBox(area, state_box);
            if (!errorPending())
                replayFromEdit(first_copy, nullptr, area, &roi, &clip, FALSE);
        } else if (!area.isEmpty()) {
            // Nothing of this state goes onto the layer: what the state
            // before painted there is replayed away, or the layer would go
            // on showing the previous frame.
            replayFromEdit(nullptr, nullptr, area, &roi, &clip, FALSE);
        }
        if (errorPending())
            break;
        import_boxes[i] = state_box;
        if (isEditAcquired() && !(roi.isEmpty() && clip.isEmpty()))
            noteDamage(roi, clip);
    }
    if (!errorPending())
        replaceImportedGroups(own_groups, source_groups, mgr);
    if (!errorPending() && last_layer != nullptr)
        switchToOpLayer(last_layer, TRUE);
    if (!errorPending() && session != nullptr)
        session->reportProgress(1.0f);
    if (!errorPending())
        commit();
    if (!errorPending())
        PERS_OBJECT::updateEntityTable();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        end_step();
        return;
    }
    end_step();
}

// ---------------------------------------------------------------------------
// Animation files

// The snapshot of a frame keeps a copy of the thumbnail: the thumbnail
// first takes in what the frame painted, as a key frame made by hand does.
// Zoomed out (the Animation Library imports so) the graphics replay into
// the reduced copies of the stores, not into the source store whose
// changed tiles the thumbnail's steps read: it takes the top store whole.
void PICTURE::showFrameInThumbnail()
{
    CALL_GUARD guard;
    if (fast_zoom_factor == 0) {
        finishThumbnail();
        return;
    }
    PIX_STORE *top = nullptr;
    viewTopPixStore(&top);
    if (!errorPending())
        refreshThumbnailFrom(top);
    if (!errorPending())
        commit();
}

// The import records its key frames as snapshots after the open version's
// last one and edits the open version's objects: on a stored version it
// would take apart objects that version does not hold.
Boolean PICTURE::canImportAnimation(const char *where)
{
    if (isOpenVersion())
        return TRUE;
    reportError(ERR_IMPORT_AWAY_FROM_OPEN, MSG_IMPORT_AWAY_FROM_OPEN, where);
    return FALSE;
}

void PICTURE::importAnimationFile(TY_PATH *path, OP_LIST_TRANSFORM *transform, const char *start_name,
                                  const char *end_name, uint32_t text_count, const unsigned char *text_buffer,
                                  size_t text_length, uint32_t src_info_count, unsigned char *src_info_array)
{
    CALL_GUARD guard;
    std::vector<TEXT_INFO_REF> texts;
    std::vector<unsigned char *> src_infos;
    splitTextInfoBuffer(text_buffer, text_length, text_count, texts);
    if (errorPending())
        return;
    splitSrcInfoArray(src_info_array, src_info_count, src_infos);
    if (errorPending())
        return;
    importAnimationFile(path, transform, start_name, end_name, text_buffer != nullptr ? &texts : nullptr,
                        src_info_array != nullptr ? &src_infos : nullptr);
}

void PICTURE::importAnimationFile(TY_PATH *path, OP_LIST_TRANSFORM *transform, const char *start_name,
                                  const char *end_name, const std::vector<TEXT_INFO_REF> *texts,
                                  const std::vector<unsigned char *> *src_infos)
{
    CALL_GUARD guard;
    if (path == nullptr || transform == nullptr || (start_name == nullptr) != (end_name == nullptr)) {
        reportInvalidInvocation(W_IMPORT_ANIMATION);
        return;
    }
    if (importing_animation || PERS_OBJECT::entityTableExists()) {
        // The entity-copy table and the version hooks are the program's
        // own: one import at a time.
        reportInvalidInvocation(W_IMPORT_ANIMATION);
        return;
    }
    if (!canImportAnimation(W_IMPORT_ANIMATION))
        return;
    SESSION_SERVICES *session = importSession();
    TEXT_REPLACE_HOOKS *text_hooks = TEXT_REPLACE_HOOKS::installed();
    const Boolean replace_texts = anyTextReplaces(texts);
    const Boolean replace_sources = src_infos != nullptr && !src_infos->empty() ? TRUE : FALSE;
    if (replace_sources)
        writeInverseTransform(*transform, *src_infos);
    IMPORT_TEXT_LIST text_list;
    if (replace_texts && text_hooks != nullptr)
        text_list.list = text_hooks->makeTextList(*texts);
    BORROWED_SRC_INFOS sources;
    if (!errorPending() && replace_sources)
        sources.take(*src_infos);
    if (errorPending())
        return;

    importing_animation = TRUE;
    std::unique_ptr<ANIMATION_FILE> file(checkedNew<ANIMATION_FILE>(W_IMPORT_ANIMATION, path));
    Boolean acquired = FALSE;
    Boolean in_progress = FALSE;
    Boolean shifted = FALSE;
    Boolean away_from_open = FALSE;
    if (!errorPending() && file != nullptr) {
        file->acquire(TRUE);
        acquired = errorPending() ? FALSE : TRUE;
    }
    if (!errorPending() && session != nullptr) {
        session->beginProgress(IMPORT_ANIMATION_TITLE, loadString(IMPORT_ANIMATION_TITLE));
        session->beginProgressStep();
        in_progress = TRUE;
        session->reportProgress(0.05f);
    }
    if (!errorPending())
        commit();
    OP_RASTER_MGR *own_mgr = nullptr;
    if (!errorPending())
        viewOpRasterMgr(&own_mgr);
    if (!errorPending())
        PERS_OBJECT::beginEntityTable(file->viewStore() != nullptr ? file->viewStore()->viewEntityCount() : 0,
                                      own_mgr != nullptr ? own_mgr->viewFile() : nullptr);
    std::vector<std::string> names;
    if (!errorPending())
        viewSnapshotRange(file.get(), start_name, end_name, &names);
    const int32_t total = int32_t(names.size()) * (replace_texts || replace_sources ? 2 : 1);
    int32_t done = 0;
    if (!errorPending() && replace_texts)
        setTextReplaceInfo(text_list.list, nullptr, FALSE);
    if (!errorPending() && !names.empty()) {
        if (replace_texts || replace_sources) {
            clearFloatingFlag();
            if (!errorPending())
                softCommit();
        }
        clearImportQueues();
        if (session != nullptr)
            session->reportProgressCount(++done, total);
    }
    for (const std::string &name : names) {
        if (errorPending())
            break;
        file->unloadObjects();
        if (!errorPending()) {
            file->shiftToCkpt(name.c_str());
            shifted = TRUE;
        }
        if (!errorPending())
            importPicture(file.get(), transform);
        if (!errorPending())
            showFrameInThumbnail();
        char index[32] = {};
        if (!errorPending())
            formatOpenVersionIndex(index, sizeof index);
        if (!errorPending())
            snapshot(index);
        int32_t value = 0;
        if (!errorPending())
            file->viewStore()->viewCkptValue(name.c_str(), &value);
        if (!errorPending())
            setVersionValue(index, value);
        if (!errorPending() && session != nullptr)
            session->reportProgressCount(++done, total);
    }

    // The file and the table are given back before the second pass; a
    // failure above ends here too.
    auto give_back_file = [&] {
        clearImportQueues();
        PERS_OBJECT::endEntityTable();
        if (session != nullptr)
            session->noteOpLayersChanged();
        if (file != nullptr && acquired) {
            if (shifted) {
                file->unloadObjects();
                file->shiftToOpenVersion();
            }
            file->release(TRUE);
            acquired = FALSE;
        }
        file.reset();
    };
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        give_back_file();
    } else {
        give_back_file();
    }

    // The replacements go into each new snapshot through the version
    // hooks, then into the open version.
    if (!errorPending() && !names.empty() && (replace_texts || replace_sources)) {
        const std::vector<std::string> made = lastSnapshotNames(this, names.size());
        removeAllVersionHooks();
        if (replace_texts)
            addVersionHook(applyPendingTextReplacement);
        if (replace_sources)
            addVersionHook(applyPendingSrcInfo);
        uint32_t item = 0;
        uint32_t last_item = 0;
        Boolean has_last_item = FALSE;
        for (size_t k = 0; k < made.size() && !errorPending(); ++k) {
            if (session != nullptr)
                session->reportProgressCount(++done, total);
            if (replace_texts) {
                setTextReplaceInfo(text_list.list, &item, FALSE);
                if (k + 1 == made.size()) {
                    last_item = item;
                    has_last_item = TRUE;
                }
            }
            if (!errorPending() && replace_sources)
                setPendingSrcInfoList(&sources.list);
            if (!errorPending()) {
                away_from_open = TRUE;
                shiftToVersion(made[k].c_str(), FALSE);
            }
            NESTED_LEVEL hand_back;
            if (replace_texts)
                setTextReplaceInfo(text_list.list, nullptr, FALSE);
            setPendingSrcInfoList(nullptr);
        }
        if (!errorPending()) {
            returnToOpenVersion(FALSE);
            away_from_open = FALSE;
        }
        if (!errorPending() && replace_texts && has_last_item) {
            int32_t layer_count = 0;
            const int32_t *layer_ids = nullptr;
            const int32_t *lens_counts = nullptr;
            viewTextReplaceLayers(&layer_count, &layer_ids, &lens_counts);
            TEXTINFO_LIST *list = text_list.list;
            replaceTextsInLayers(layer_count, layer_ids, lens_counts, &list, &last_item, FALSE);
        }
        if (!errorPending() && replace_sources) {
            setPendingSrcInfoList(&sources.list);
            applyPendingSrcInfo(this, 0);
            NESTED_LEVEL hand_back;
            setPendingSrcInfoList(nullptr);
        }
        if (!errorPending()) {
            removeAllVersionHooks();
            freeTextReplaceInfo();
        }
        OP_LAYER *current = nullptr;
        if (!errorPending())
            ::viewCurrOpLayer(this, &current);
        if (!errorPending() && current != nullptr) {
            replayOpLayer(current);
            if (!errorPending())
                switchToOpLayer(current, FALSE);
            BBOX box;
            viewBBox(&box);
            if (!errorPending())
                _updateAreaDisplay(box);
        }
    }

    // Every way out: no hook, record, table or bookkeeping outlives the
    // import, and a picture left on a stored version goes back to its
    // open version.
    auto finish = [&] {
        if (away_from_open)
            returnToOpenVersion(FALSE);
        removeAllVersionHooks();
        setPendingSrcInfoList(nullptr);
        freeTextReplaceInfo();
        clearImportQueues();
        PERS_OBJECT::endEntityTable();
        if (in_progress) {
            session->endProgressStep();
            session->closeProgress();
        }
        if (BRED_OP_HOST *host = BRED_OP_HOST::current())
            host->resetAllCursors();
        importing_animation = FALSE;
    };
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        finish();
    } else {
        finish();
    }
}
