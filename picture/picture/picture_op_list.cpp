// Operation-list files: a picture's recorded work written out and laid
// onto a picture later, and the picture's sub-files packed into one file.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/os_file.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "picture/objects/box_union.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/picture/picture.h"
#include "pixels/compressed_raster.h"

namespace {

const char WHERE_EXPORT_OPL[] = "PICTURE::exportOpListFile( vfsPath* )";
const char WHERE_IMPORT_OPL[] = "PICTURE::importOpListFile( )";
const char WHERE_IMPORT_OPL_PATH[] = "PICTURE::importOpListFile( vfsPath*, ... )";
const char WHERE_PACK[] = "PICTURE::packIntoFile( vfsPath*, u_char, Boolean )";
// "Import Image"
constexpr int32_t IMPORT_TITLE_ID = 5118;
// The value import_state holds while an import runs; 0 is put back at the end.
constexpr int32_t IMPORTING = 2;
// A graphic whose state word carries this bit is left out of an import.
constexpr uint32_t IMPORT_SKIP_BIT = 4;

// The sub-file kinds of a packed picture, in the chain records.
constexpr int16_t PACK_SOURCE_RASTER = 1;
constexpr int16_t PACK_SECOND_RASTER = 2;
constexpr int16_t PACK_PICTURE = 3;

// Where a sub-file of the picture's disk file lies and how long it is.
struct SUB_FILE_SPAN {
    int32_t start = 0;
    int32_t length = 0;
};

// Finds where a sub-file starts and how many bytes it takes. The start may already be filled in
// when an error is pending, so callers check for errors before they use the span.
SUB_FILE_SPAN findSubFile(OS_FILE &file, int32_t id)
{
    SUB_FILE_SPAN span;
    span.start = file.fileOffset(id);
    if (errorPending())
        return span;
    if (span.start < 0) {
        reportError(v787::ERR_NO_SUBFILE, "The picture file has no such sub-file", WHERE_PACK);
        return span;
    }
    unsigned char header[v787::SUBFILE_HEADER] = {};
    file.read(span.start, v787::SUBFILE_HEADER, reinterpret_cast<char *>(header));
    if (errorPending())
        return span;
    // A stored length of 0 means the size is worked out from the pages: 10 pages of 4096 bytes
    // give 40960 plus the header block. The product is taken in 64 bits because 1,000,000 such
    // pages would overflow 32.
    int64_t length = getInt32(header, v787::SF_LENGTH);
    if (length == 0)
        length = int64_t(getInt32(header, v787::SF_PAGE_SIZE)) * int64_t(getInt32(header, v787::SF_PAGE_COUNT)) +
                 v787::HEADER_BLOCK;
    // The lower limit rejects negative lengths too. The upper one keeps start plus length within
    // an int32_t, so later offsets into the sub-file cannot overflow.
    if (length < v787::HEADER_BLOCK || length > int64_t(INT32_MAX) - span.start) {
        reportError(v787::ERR_DAMAGED, "A sub-file's length is damaged", WHERE_PACK);
        return span;
    }
    span.length = int32_t(length);
    return span;
}

// Copies a sub-file to the destination offset and gives the copy its chain
// record: kind, last flag, its start and its length (0 for the last).
void packSubFile(OS_FILE &from, const SUB_FILE_SPAN &span, OS_FILE &to, int32_t at, int16_t kind, Boolean last)
{
    // The sum is made in 64 bits before the test, since offsets in the packed file are int32_t.
    if (int64_t(at) + span.length > INT32_MAX) {
        reportError(v787::ERR_TOO_LARGE, "The packed file would pass 2 GiB", WHERE_PACK);
        return;
    }
    // The block is copied first and the record written afterwards, so the copied bytes cannot
    // overwrite the record.
    OS_FILE::copyBlock(&from, &to, span.start, at, span.length);
    if (errorPending())
        return;
    unsigned char record[v787::LINK_SIZE] = {};
    // A raster of 60000 bytes followed by the picture gives the records 1, 0, 0, 60000 and 3, 1,
    // 60000, 0: kind, last flag, start, length.
    putInt16(record, 0, kind);
    putInt16(record, 2, last ? 1 : 0);
    putInt32(record, 4, at);
    putInt32(record, 8, last ? 0 : span.length);
    to.write(at + int32_t(v787::SF_FILE_ID), v787::LINK_SIZE, reinterpret_cast<const char *>(record));
}

SESSION_SERVICES *opListSession() { return SESSION_SERVICES::current(); }

} // namespace

// ---------------------------------------------------------------------------
// Export

void PICTURE::exportOpListFile(const TY_PATH *path)
{
    // Writes the groups, the current op layers, an optional thumbnail and the overlay flag into a
    // new file. After create, the steps are skipped once an error is pending, and control runs
    // down to the shared cleanup at the end.
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    PICTURE_ROOT *root = nullptr;
    if (!errorPending())
        viewPictureRoot(&root);
    if (errorPending())
        return;
    OP_LIST_FILE *file = new (std::nothrow) OP_LIST_FILE(path);
    if (file == nullptr) {
        reportOutOfMemory(WHERE_EXPORT_OPL);
        return;
    }
    // The constructor reports failure through the error slot, so a non-null pointer alone does not
    // mean the object is usable.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete file;
        return;
    }
    file->create();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete file;
        return;
    }
    COMPRESSED_RASTER *thumbnail = nullptr;
    GROUP_LIST *groups = nullptr;
    root->viewGroupList(&groups);
    if (!errorPending())
        file->replaceGroups(groups);
    if (!errorPending())
        file->replaceOpLayers(layers);
    // The thumbnail covers the union of the file's picture box and the layers' box, cut to the
    // source image.
    BBOX box;
    if (!errorPending()) {
        ::viewPictureBBox(file, box);
        BBOX layers_box;
        viewOpLayersBBox(layers_box);
        uniteBox(box, layers_box);
    }
    PIX_STORE *source = nullptr;
    if (!errorPending())
        viewSrcPixStore(&source);
    if (!errorPending() && source != nullptr) {
        BBOX whole;
        source->viewBBox(whole);
        // The constructor takes top, left, right, bottom. A union with top -20, left 10, right
        // 900, bottom 400 over a source box of 0, 0, 799, 599 becomes 0, 10, 799, 400.
        box = BBOX(std::max(box.top, whole.top), std::max(box.left, whole.left), std::min(box.right, whole.right),
                   std::min(box.bottom, whole.bottom));
    } else {
        // Without a source the box is emptied, which skips the thumbnail; the file is still
        // written.
        box.makeEmpty();
    }
    if (!errorPending() && !box.isEmpty()) {
        thumbnail = new (std::nothrow) COMPRESSED_RASTER(COMPRESSED_RASTER::newArgs());
        if (thumbnail == nullptr)
            reportOutOfMemory(WHERE_EXPORT_OPL);
        if (!errorPending())
            thumbnail->createFromBBox(source, box.top, box.left, box.right, box.bottom, 0, 0, FALSE);
        PERS_OBJECT *file_root = nullptr;
        if (!errorPending())
            file->viewRoot(&file_root);
        if (!errorPending()) {
            if (auto *opl_root = dynamic_cast<PICTURE_ROOT *>(file_root)) {
                // The root refers to the thumbnail from here on, but the file holds it only after
                // addObject. The cleanup below depends on that difference.
                opl_root->setThumbnail(thumbnail);
                file->addObject(thumbnail);
            } else {
                reportError(ERR_DAMAGED_OBJECT, "An operation-list file has no picture root", WHERE_EXPORT_OPL);
            }
        }
    }
    if (!errorPending() && isOverlay())
        file->setOverlay(TRUE);
    if (!errorPending())
        file->commit();
    // create left the file acquired for writing; the last release unloads
    // (deletes) what the file holds, the thumbnail too once it was added.
    if (!errorPending())
        file->release(FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        const bool file_owns_thumbnail = thumbnail != nullptr && file->isLoaded(thumbnail);
        // A thumbnail the file does not hold has to be deleted here. The root's reference is
        // cleared first, or it would point at a deleted object while the file is taken down.
        if (!file_owns_thumbnail) {
            PERS_OBJECT *file_root = nullptr;
            file->viewRoot(&file_root);
            if (auto *opl_root = dynamic_cast<PICTURE_ROOT *>(file_root))
                opl_root->setThumbnail(nullptr);
            delete thumbnail;
        }
        file->remove();
    }
    delete file;
}

// ---------------------------------------------------------------------------
// Import

void PICTURE::importOpListFile(const TY_PATH *path, const OP_LIST_TRANSFORM &transform,
                               const std::vector<TEXT_INFO_REF> &texts, const std::vector<unsigned char *> &src_infos)
{
    // Opens the file object for the caller and runs a plain import: not floating, and with no
    // result box.
    CALL_GUARD guard;
    OP_LIST_FILE *file = new (std::nothrow) OP_LIST_FILE(path);
    if (file == nullptr) {
        reportOutOfMemory(WHERE_IMPORT_OPL_PATH);
        return;
    }
    if (!errorPending())
        importOpListFile(file, transform, texts, src_infos, FALSE, nullptr);
    // The file object is deleted after success and failure alike; the nested level lets that run
    // with an error still pending.
    NESTED_LEVEL cleanup;
    delete file;
}

void PICTURE::importOpListFile(OP_LIST_FILE *file, const OP_LIST_TRANSFORM &transform, uint32_t text_count,
                               const unsigned char *text_buffer, size_t text_length, uint32_t src_info_count,
                               unsigned char *src_info_array, Boolean floating, float *result_box)
{
    // Turns the flat buffers into vectors and passes them on. If the text buffer cannot be split,
    // nothing has been imported yet and the picture is unchanged.
    CALL_GUARD guard;
    std::vector<TEXT_INFO_REF> texts;
    std::vector<unsigned char *> src_infos;
    splitTextInfoBuffer(text_buffer, text_length, text_count, texts);
    if (errorPending())
        return;
    splitSrcInfoArray(src_info_array, src_info_count, src_infos);
    importOpListFile(file, transform, texts, src_infos, floating, result_box);
}

void PICTURE::importOpListFile(OP_LIST_FILE *file, const OP_LIST_TRANSFORM &transform,
                               const std::vector<TEXT_INFO_REF> &texts, const std::vector<unsigned char *> &src_infos,
                               Boolean floating, float *result_box)
{
    // Copies the file's groups, then its graphics layer by layer, into this picture and replays
    // each layer from its first new graphic. Below this point failures must fall through or break,
    // not return, because the closing step releases the file and resets import_state.
    CALL_GUARD guard;
    SESSION_SERVICES *session = opListSession();
    OP_LIST_IMPORT_HOOKS *hooks = OP_LIST_IMPORT_HOOKS::installed();
    // A floating import needs somewhere to report its box; without result_box the request is
    // handled as a normal import.
    const Boolean is_floating = floating && result_box != nullptr ? TRUE : FALSE;
    Boolean acquired = FALSE;
    Boolean in_progress = FALSE;
    Boolean in_step = FALSE;
    // Counts across all layers, so the text records run on from one layer to the next.
    size_t next_text = 0;
    BBOX import_box;
    import_box.makeEmpty();
    OP_LAYER *last_layer = nullptr;

    import_state = IMPORTING;
    // The flag is set only if acquire succeeded, so the release at the end is matched to a real
    // acquire.
    file->acquire(TRUE);
    if (!errorPending())
        acquired = TRUE;
    if (!errorPending())
        writeInverseTransform(transform, src_infos);

    // Groups first: a file group's partner is then its copy in this
    // picture, which the imported lenses join.
    PICTURE_ROOT *root = nullptr;
    GROUP_LIST *own_groups = nullptr;
    GROUP_LIST *file_groups = nullptr;
    if (!errorPending())
        viewPictureRoot(&root);
    if (!errorPending())
        root->viewGroupList(&own_groups);
    if (!errorPending())
        ::viewGroupList(file, &file_groups);
    if (!errorPending() && file_groups != nullptr && own_groups == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "The picture has no group list", WHERE_IMPORT_OPL);
    // After an error, or when the file has no groups, the loop runs over an empty vector. A
    // missing group list in the picture matters only when there are groups to add.
    for (GROUP *group : errorPending() || file_groups == nullptr ? std::vector<GROUP *>()
                                                                  : listedMembers<GROUP>(file_groups)) {
        GROUP *copy = new (std::nothrow) GROUP(group, GROUP::newArgs());
        if (copy == nullptr) {
            reportOutOfMemory(WHERE_IMPORT_OPL);
            break;
        }
        if (!errorPending())
            own_groups->addAtEnd(copy);
        // Covers a failed constructor and a failed add. In both cases the list does not own the
        // copy, so it is deleted here.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            break;
        }
    }

    OP_LAYER_LIST *file_layers = nullptr;
    OP_LAYER_LIST *own_layers = nullptr;
    if (!errorPending())
        ::viewCurrOpLayerList(file, &file_layers);
    if (!errorPending())
        viewCurrOpLayerList(this, &own_layers);
    // The layers are gathered in a vector, so the loop below goes by index and does not depend on
    // the list's cursor.
    std::vector<OP_LAYER *> sources;
    if (!errorPending() && file_layers != nullptr)
        sources = listedMembers<OP_LAYER>(file_layers);
    if (!errorPending() && own_layers == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "The picture has no op-layer list", WHERE_IMPORT_OPL);
    if (!errorPending() && session != nullptr) {
        session->beginProgress(IMPORT_TITLE_ID, "Import Image");
        session->beginProgressStep();
        in_progress = TRUE;
    }
    BBOX picture_box;
    if (!errorPending())
        viewBBox(&picture_box);
    // Layers the picture lacks come first, of the file layer's pixel type.
    if (!errorPending())
        appendMissingOpLayers(own_layers, sources, picture_box, WHERE_IMPORT_OPL);

    OP_RASTER_MGR *mgr = nullptr;
    viewOpRasterMgr(&mgr);
    // A scale of zero or less counts as not given and becomes 1: 0.5 and 0 scale by 0.5 across and
    // 1 down. With neither positive the copies are not transformed at all, offsets included.
    const Boolean scaled = transform.xScale > 0.0f || transform.yScale > 0.0f ? TRUE : FALSE;
    GRAPHIC_TRANSFORM move;
    move.xOffset = transform.xOffset;
    move.yOffset = transform.yOffset;
    move.xScale = transform.xScale > 0.0f ? transform.xScale : 1.0f;
    move.yScale = transform.yScale > 0.0f ? transform.yScale : 1.0f;
    // File layer j goes into picture layer j; the layers appended above make sure there is a
    // partner for each.
    for (size_t j = 0; j < sources.size() && !errorPending(); ++j) {
        OP_LAYER *target = nullptr;
        viewOpLayerAt(int32_t(j), &target);
        if (errorPending())
            break;
        if (target == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The picture lacks an op layer to import into", WHERE_IMPORT_OPL);
            break;
        }
        if (session != nullptr) {
            // Three layers report 0.1, 0.2 and 0.3. The step opened here is tracked by in_step, so
            // a break out of the loop still gets it closed at the end.
            session->reportProgress(float(j + 1) * 0.3f / float(sources.size()));
            session->beginProgressStep();
            in_step = TRUE;
        }
        // The target must be the current layer before its graphics are added and replayed. A
        // floating import skips the soft commit.
        switchToOpLayer(target, FALSE);
        if (!errorPending() && !is_floating)
            softCommit();
        if (errorPending())
            break;
        last_layer = target;
        // The box starts empty for each layer because the replay below concerns only what this
        // layer gained.
        import_box.makeEmpty();
        GRAPHIC_LIST *from = nullptr;
        GRAPHIC_LIST *into = nullptr;
        LENS_LIST *lenses = nullptr;
        sources[j]->viewGraphicList(&from);
        if (!errorPending())
            target->viewGraphicList(&into);
        if (!errorPending())
            target->viewLensList(&lenses);
        if (!errorPending() && (into == nullptr || lenses == nullptr))
            reportError(ERR_DAMAGED_OBJECT, "An op layer has no graphic list", WHERE_IMPORT_OPL);
        std::vector<GRAPHIC *> graphics;
        if (!errorPending() && from != nullptr)
            graphics = listedMembers<GRAPHIC>(from);
        GRAPHIC *first_copy = nullptr;
        for (size_t g = 0; g < graphics.size() && !errorPending(); ++g) {
            GRAPHIC *graphic = graphics[g];
            // A skipped graphic leaves the loop before the text records are looked at, so it uses
            // none of them.
            if ((graphic->viewStateWord() & IMPORT_SKIP_BIT) != 0)
                continue;
            // With five graphics the first reports 0.26 and the last 0.5.
            if (session != nullptr)
                session->reportProgress(0.2f + 0.3f * float(g + 1) / float(graphics.size()));
            GRAPHIC *copy = nullptr;
            graphic->duplicate(mgr, &copy);
            if (errorPending())
                break;
            // The copy is tied to the picture's layer, then transformed, and only then added, so
            // the list receives it in its final place.
            copy->setRef1(target);
            if (scaled)
                copy->transform(this, move, FLOAT_POINT{0.0f, 0.0f});
            if (!errorPending())
                into->addAtEnd(copy);
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                // The region is fetched before the copy is deleted, since it cannot be reached
                // through the copy afterwards, and is then deleted separately.
                REGION *region = copy->isLens() ? copy->viewRegion() : nullptr;
                delete copy;
                delete region;
                break;
            }
            // The replay starts from the first graphic added; the later ones follow it in the
            // list.
            if (first_copy == nullptr)
                first_copy = copy;
            if (copy->isLens()) {
                GROUP *group = graphic->viewGroup();
                // The partner of the file's group is the copy made above. The group is set even
                // when it is null, so a lens without a group is explicitly left without one.
                GROUP *target_group = group != nullptr ? group->viewPartner() : nullptr;
                copy->setGroup(target_group);
                if (target_group != nullptr)
                    if (GRAPHIC_LIST *members = target_group->viewMemberList())
                        members->addAtEnd(copy);
                if (!errorPending())
                    lenses->addAtEnd(static_cast<LENS *>(copy));
                // One text record per lens whose region holds text, in
                // order; a record that does not replace still uses its turn.
                if (!errorPending() && hooks != nullptr && next_text < texts.size() &&
                    hooks->regionHoldsText(copy->viewRegion())) {
                    // With records A and B and three lenses of which the second holds no text, the
                    // first lens takes A and the third takes B.
                    const TEXT_INFO_REF &record = texts[next_text++];
                    if (record.replaces())
                        hooks->replaceText(this, static_cast<LENS *>(copy), record);
                }
            }
            if (errorPending())
                break;
            copy->setSelectionMark(0);
            // The box is taken after the transform and any text replacement, since both can change
            // what the graphic covers.
            BBOX box;
            copy->viewOpBBox(this, box);
            if (!errorPending())
                uniteBox(import_box, box);
            // For a floating lens the box also takes in the region itself, besides the area the
            // operation touches.
            if (!errorPending() && is_floating && copy->isLens()) {
                BBOX region_box;
                copy->viewRegionBBox(region_box);
                uniteBox(import_box, region_box);
            }
        }
        // Source records are replaced before the replay, so the replay already works with the new
        // ones.
        if (!errorPending() && hooks != nullptr)
            hooks->replaceSrcInfoInOpList(this, own_layers, isOverlay(), src_infos);
        // A layer that gained no graphics has nothing to replay and reports no damage.
        if (!errorPending() && first_copy != nullptr) {
            BBOX roi, clip;
            replayFromEdit(first_copy, nullptr, import_box, &roi, &clip, FALSE);
            if (!errorPending())
                noteDamage(roi, clip);
            if (!errorPending() && session != nullptr)
                session->reportProgress(0.95f);
        }
        // in_step is set only when there is a session, so the pointer needs no test here.
        if (in_step) {
            session->endProgressStep();
            in_step = FALSE;
        }
        if (!errorPending() && result_box != nullptr) {
            // The order is left, top, right, bottom, unlike the top-first order of the BBOX
            // constructor. Each layer writes over the values of the one before.
            result_box[0] = float(import_box.left);
            result_box[1] = float(import_box.top);
            result_box[2] = float(import_box.right);
            result_box[3] = float(import_box.bottom);
        }
    }
    // With no layers the loop never ran, so the caller gets an empty box: right and bottom at -1
    // lie before left and top at 0.
    if (!errorPending() && result_box != nullptr && sources.empty()) {
        result_box[0] = result_box[1] = 0.0f;
        result_box[2] = result_box[3] = -1.0f;
    }

    if (!errorPending()) {
        if (session != nullptr)
            session->reportProgress(0.99f);
        // last_layer stays null when the file has no layers, and the current layer is then left as
        // it is.
        if (last_layer != nullptr)
            switchToOpLayer(last_layer, TRUE);
        if (!errorPending())
            refreshSelection();
        if (!errorPending() && session != nullptr)
            session->noteSelectionChanged(TRUE);
        if (!errorPending() && session != nullptr)
            session->noteOpLayersChanged();
    }
    // The selected-lens list is emptied after the selection refresh above, so the refresh cannot
    // fill it again.
    if (!errorPending() && is_floating) {
        clearFloatingFlag();
        LENS_LIST *selected = nullptr;
        if (!errorPending())
            root->viewSelectedLensList(&selected);
        if (!errorPending() && selected != nullptr)
            selected->removeAll();
    }

    // Every path ends here: the state, the file and the progress put back
    // (after a failure in a nested level, so the first error stands).
    auto finish = [&] {
        // Steps close from the inside out: the layer's step, the outer step opened with the
        // progress, then the progress itself. The flags skip whatever was never begun.
        if (in_step)
            session->endProgressStep();
        if (in_progress) {
            session->endProgressStep();
            session->closeProgress();
        }
        if (acquired)
            file->release(TRUE);
        import_state = 0;
    };
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        finish();
    } else {
        finish();
    }
}

// ---------------------------------------------------------------------------
// Packing

void PICTURE::packIntoFile(const TY_PATH *destination, uint8_t mode, Boolean picture_only)
{
    // Copies sub-files straight from the picture's disk file, in the order source raster, second
    // raster if mode is not 0, picture. Nothing is committed here, so only what the disk file
    // already holds is packed.
    CALL_GUARD guard;
    const TY_PATH *own_path = viewFilePath();
    if (own_path == nullptr || destination == nullptr) {
        reportInvalidInvocation(WHERE_PACK);
        return;
    }
    OS_FILE from(own_path);
    if (errorPending())
        return;
    from.openRead();
    if (errorPending())
        return;
    OS_FILE to(destination);
    // Records that create succeeded, so the cleanup removes the destination only when this call
    // made it.
    Boolean made = FALSE;
    if (!errorPending()) {
        to.create();
        made = errorPending() ? FALSE : TRUE;
    }
    if (!errorPending()) {
        // The picture's span is looked up first although it is written last, so a missing picture
        // sub-file is found before any bytes are copied.
        const SUB_FILE_SPAN picture_span = findSubFile(from, PICTURE_STORE_SUBFILE);
        if (picture_only) {
            // Packed alone, the picture starts at offset 0 and is both the first and the last
            // record.
            if (!errorPending())
                packSubFile(from, picture_span, to, 0, PACK_PICTURE, TRUE);
        } else {
            const SUB_FILE_SPAN raster_span = errorPending() ? SUB_FILE_SPAN() : findSubFile(from, PICTURE_RASTER_SUBFILE);
            if (!errorPending())
                packSubFile(from, raster_span, to, 0, PACK_SOURCE_RASTER, FALSE);
            // The next free offset: a raster of 60000 bytes and a second one of 20000 put the
            // picture at 80000, or at 60000 when mode is 0.
            int32_t at = raster_span.length;
            if (!errorPending() && mode != 0) {
                const SUB_FILE_SPAN work_span = findSubFile(from, PICTURE_WORK_SUBFILE);
                if (!errorPending())
                    packSubFile(from, work_span, to, at, PACK_SECOND_RASTER, FALSE);
                at += work_span.length;
            }
            if (!errorPending())
                packSubFile(from, picture_span, to, at, PACK_PICTURE, TRUE);
        }
    }
    // The data is flushed before the close, while a write failure can still lead to the cleanup
    // that removes the file.
    if (!errorPending())
        to.syncToDisk();
    if (!errorPending()) {
        to.close();
        if (!errorPending())
            from.close();
        return;
    }
    // A failure may come before either file was opened, so each is tested first. Both are closed
    // before the removal, because some systems refuse to delete an open file.
    NESTED_LEVEL cleanup;
    if (to.isOpen())
        to.close();
    if (from.isOpen())
        from.close();
    if (made)
        to.removeDiskFile();
}
