// COPY_OP, CUT_OP and PASTE_OP: objects between a picture, the session's
// clip selection and the system clipboard.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/bred.h"
#include "editor/clipboard_ops.h"
#include "editor/op_clipboard.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/structure_edit.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/libraries/library_roots.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"
#include "platform/clipboard.h"
#include "platform/clipboard_images.h"

namespace {

// Value 3 has no name here, yet the range tests from OBJ_ONE_LENS to OBJ_SEVERAL accept it, so it
// is copied, cut and pasted as a set of items like 2 and 4.
enum OBJECT_CLIP_MODE { OBJ_NOTHING = 0, OBJ_REGION = 1, OBJ_ONE_LENS = 2, OBJ_SEVERAL = 4, OBJ_RTOPS = 5 };

constexpr int32_t ERR_COPY_MODE = -45300;
const char MSG_COPY_MODE[] = "Invalid Selection Mode";
constexpr int32_t ERR_PASTE_MASK = -21300;
const char MSG_PASTE_MASK[] = "Cannot attach paste mask with the current selection";
const char MSG_PASTE_UNAVAILABLE[] = "Pasting this kind of system clipboard content is not available";
const char MSG_IMAGE_DAMAGED[] = "The image on the system clipboard is damaged";
const char MSG_IMAGE_UNSUPPORTED[] = "The image on the system clipboard is of a kind that cannot be pasted";
const char MSG_METAFILE_DAMAGED[] = "The metafile on the system clipboard is damaged";
const char W_PASTE_IMAGE[] = "PASTE_OP::pasteSystemClipboard( BRED * ): image";
const char W_PASTE_METAFILE[] = "PASTE_OP::pasteSystemClipboard( BRED * ): metafile";
const char PRIVATE_CLIPBOARD_FORMAT[] = "CF_DIB_TESSALY";
// A drop point at or beyond this is no point.
constexpr int32_t NO_DROP_POINT = 32767;
constexpr int32_t DIB_HEADER_BYTES = 40;

// What copy, cut and paste need from the running session, filled by clipSessionOf. The pointers
// are borrowed.
struct CLIP_SESSION {
    SESSION *session = nullptr;
    SELECTION *clip = nullptr;
    OP_RASTER_MGR *scratch = nullptr;
};

// True means that session and clip are both set, since clip can only be filled through a session.
// The scratch names are not checked, so they may still be null.
bool clipSessionOf(CLIP_SESSION &out, const char *where)
{
    out.session = SESSION::current();
    if (out.session != nullptr) {
        out.session->viewSelection(&out.clip);
        out.scratch = out.session->viewScratchNames();
    }
    if (out.clip == nullptr) {
        reportInvalidInvocation(where);
        return false;
    }
    return true;
}

// Skipped while an error is pending, so a copy or cut that failed leaves the operation clipboard
// as it was. The session must not be null, which clipSessionOf has settled for the callers.
void clearOpClipboard(CLIP_SESSION &clip_session)
{
    if (!errorPending() && clip_session.session->viewOpClipboard() != nullptr)
        clip_session.session->viewOpClipboard()->clear();
}

// Gives 0 when the list is missing or the lookup fails, so callers test errorPending before they
// use the result as a position.
Ordinal ordinalIn(PICTURE *picture, GRAPHIC *graphic)
{
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    Ordinal ordinal = 0;
    if (!errorPending() && graphics != nullptr)
        graphics->viewOrdinal(graphic, &ordinal);
    return ordinal;
}

// Writes the least significant byte first whatever the machine's own order: 40 becomes 28 00 00 00
// in hex. The four bytes from at on must already exist in the vector.
void putLE32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Null until a host is installed; text, image and metafile pastes then end in the "not available"
// error.
FOREIGN_PASTE_HOST *installedPasteHost = nullptr;

// Anything but the unsupported result is reported as damage, so callers must sort out the OK and
// empty results first.
void reportForeignImage(CLIPBOARD_IMAGE_RESULT result, const char *where)
{
    if (result == CLIP_IMAGE_UNSUPPORTED)
        reportError(ERR_INVALID_INVOCATION, MSG_IMAGE_UNSUPPORTED, where);
    else
        reportError(ERR_DAMAGED_OBJECT, MSG_IMAGE_DAMAGED, where);
}

// The largest float below the whole number: a pasted image's rectangle
// ends a sixteenth short of its size, and further out, where floats are
// coarser than a sixteenth, as close below it as a float can be.
float lastSixteenthBelow(int32_t size)
{
    // Size 100 gives 99.9375. For 2097153 floats are a quarter apart, so the subtraction rounds
    // back to 2097153 itself, and nextafter then gives 2097152.75.
    const float end = float(double(size) - 0.0625);
    return end < float(size) ? end : std::nextafter(float(size), 0.0f);
}

// Compares addresses and returns items.size() for an absent item. Callers use the result as an
// index into the copies, which run parallel to the items, so they must test it against
// copies.size() first.
size_t indexOfGraphic(const std::vector<GRAPHIC *> &items, GRAPHIC *item)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item)
            return i;
    return items.size();
}

// New groups of the duplicates, at the positions their sources' members
// have among the items.
bool groupDuplicates(const std::vector<GRAPHIC *> &items, const std::vector<GRAPHIC *> &copies,
                     const std::vector<GROUP *> &groups, std::vector<GROUP *> &made, const char *where)
{
    CALL_GUARD guard;
    for (GROUP *group : groups) {
        GROUP *copy_group = checkedNew<GROUP>(where, GROUP::newArgs());
        if (copy_group == nullptr)
            return false;
        // Listed before its members are added, so that after a failure the caller still knows of
        // the half-filled group and can give it an owner.
        made.push_back(copy_group);
        for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList(), where)) {
            const size_t at = indexOfGraphic(items, member);
            if (errorPending())
                return false;
            // A member that is not among the items, or whose duplicate was not made, is left out,
            // so the new group may be smaller than its source.
            if (at >= copies.size())
                continue;
            copies[at]->setGroup(copy_group);
            copy_group->viewMemberList()->addAtEnd(copies[at]);
        }
        if (errorPending())
            return false;
    }
    return true;
}

// Selects, as lenses, the duplicates of the source's selected lenses (at
// their positions among the items).
void selectLensCopies(const std::vector<LENS *> &lenses, const std::vector<GRAPHIC *> &items,
                      const std::vector<GRAPHIC *> &copies, SELECTION *into)
{
    CALL_GUARD guard;
    for (LENS *lens : lenses) {
        // The position links the two lists: if the lens is items[2], its duplicate is copies[2].
        // The isLens test guards the downcast that follows.
        const size_t at = indexOfGraphic(items, lens);
        if (at < copies.size() && copies[at]->isLens())
            into->addLens(static_cast<LENS *>(copies[at]), TRUE);
        if (errorPending())
            return;
    }
}

} // namespace

// What a paste takes of its source selection before the target's selection
// is emptied: a selection dropped back into its own picture is that very
// selection, which emptying would leave with nothing to paste.  A region
// is duplicated there and then, since emptying a region selection deletes
// its region.
struct PASTE_SOURCE {
    FLOAT_BBOX box;
    // These are snapshots of the lists, not of the objects. The pointers survive the emptying of
    // the source's lists, but the objects must live until they have been duplicated.
    std::vector<GRAPHIC *> items;
    std::vector<LENS *> lenses;
    std::vector<GROUP *> groups;
    std::vector<RTOP *> rtops;
    // The region's duplicate, this paste's until it is placed.
    REGION *region = nullptr;
};

void installForeignPasteHost(FOREIGN_PASTE_HOST *host) { installedPasteHost = host; }

FOREIGN_PASTE_HOST *currentForeignPasteHost() { return installedPasteHost; }

// Puts the pixels of the box on the system clipboard as a 24-bit image, under the standard image
// format and, where it could be registered, the private one. An empty box yields a bare header
// with zero sizes. Without a picture or pixel store the image stays zero-filled, that is, black.
void copyPictureAreaToClipboard(PICTURE *picture, const BBOX &box)
{
    CALL_GUARD guard;
    CLIPBOARD *clipboard = currentClipboard();
    const uint32_t own_format = clipboard->registerFormat(PRIVATE_CLIPBOARD_FORMAT);
    // The box includes its right and bottom edges, so left 10 and right 12 make a width of 3.
    const int64_t width = box.isEmpty() ? 0 : int64_t(box.right) - box.left + 1;
    const int64_t height = box.isEmpty() ? 0 : int64_t(box.bottom) - box.top + 1;
    // Rows of such an image are padded to a multiple of four bytes: 3 pixels take 9 bytes and are
    // stored in 12, 5 pixels take 15 and are stored in 16.
    const int64_t row_bytes = (width * 3 + 3) / 4 * 4;
    const int64_t image_bytes = row_bytes * height;
    // The sizes are computed in 64 bits so that this test sees the true total. An image too big
    // for a 32-bit size is dropped without an error, and the clipboard keeps what it held.
    if (image_bytes > INT32_MAX - DIB_HEADER_BYTES)
        return;
    std::vector<uint8_t> dib(size_t(DIB_HEADER_BYTES + image_bytes), 0);
    // Header fields by offset: its own size at 0, width at 4, height at 8, image size at 20. Those
    // not written stay zero from the vector's fill, which for the compression field means
    // uncompressed. The positive height says that the bottom row comes first.
    putLE32(dib, 0, DIB_HEADER_BYTES);
    putLE32(dib, 4, uint32_t(width));
    putLE32(dib, 8, uint32_t(height));
    dib[12] = 1;    // planes
    dib[14] = 24;   // bits per pixel
    putLE32(dib, 20, uint32_t(image_bytes));
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewSrcPixStore(&store);
    if (image_bytes > 0 && store != nullptr) {
        char *pixels = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, box, &pixels, TRUE, FALSE);
        if (errorPending())
            return;
        // Alpha, red, green, blue in; blue, green, red out, last row first.
        for (int64_t y = 0; y < height; ++y) {
            const auto *in = reinterpret_cast<const uint8_t *>(pixels) + y * width * 4;
            // Row 0 of a picture area 3 rows high lands in row 2 of the image. Source rows are
            // packed at four bytes a pixel, while the output advances by the padded row_bytes.
            uint8_t *out = dib.data() + DIB_HEADER_BYTES + (height - 1 - y) * row_bytes;
            for (int64_t x = 0; x < width; ++x) {
                out[x * 3] = in[x * 4 + 3];
                out[x * 3 + 1] = in[x * 4 + 2];
                out[x * 3 + 2] = in[x * 4 + 1];
            }
        }
        PIX_STORE::deletePixelBuffer(pixels);
    }
    // The first item takes a copy of the bytes; the second may then take the vector itself. The
    // move must stay after the copy, or the first item would be empty.
    std::vector<CLIPBOARD_ITEM> items{{CLIPBOARD_IMAGE, dib}};
    if (own_format != 0)
        items.push_back({own_format, std::move(dib)});
    clipboard->setContents(items);
}

// ---- COPY_OP

void COPY_OP::performOn(BRED *editor)
{
    // The selection is copied twice: as pixels to the system clipboard and as duplicates to the
    // session's clip selection. A later paste uses the duplicates as long as the system clipboard
    // still belongs to this program.
    CALL_GUARD guard;
    static const char where[] = "COPY_OP::performOn( BRED * )";
    picture = editor != nullptr ? editor->viewPicture() : nullptr;
    CLIP_SESSION clip_session;
    SELECTION *source = nullptr;
    if (picture == nullptr || !clipSessionOf(clip_session, where))
        return;
    picture->viewSelection(&source);
    if (errorPending())
        return;
    // A picture without a selection counts as nothing selected and is refused with the same error.
    const int32_t mode = source != nullptr ? source->viewMode() : OBJ_NOTHING;
    // The mode is checked before the clip selection is emptied, so a refused
    // copy keeps what was copied before.
    if (mode == OBJ_NOTHING || mode > OBJ_RTOPS) {
        reportError(ERR_COPY_MODE, MSG_COPY_MODE, where);
        return;
    }
    SELECTION *clip = clip_session.clip;
    picture->_destroySelectionContents(clip);
    BBOX pixel_box;
    if (!errorPending())
        source->viewPixelBBox(pixel_box);
    if (!errorPending())
        copyPictureAreaToClipboard(picture, pixel_box);
    if (errorPending())
        return;
    // Both pushes are undone by the pops near the end, in reverse order. The code between must not
    // return early, which is why failures in it break out of the loop or are left pending.
    source->pushPositions();
    clip->pushPositions();
    if (mode == OBJ_REGION) {
        REGION *copy = nullptr;
        source->viewRegion()->duplicate(clip_session.scratch, &copy);
        if (!errorPending())
            clip->setRegion(copy, TRUE);
    } else if (mode == OBJ_RTOPS) {
        // The duplicates are gathered here by their sources' ordinals in the picture, so they
        // reach the clip selection by position and not in the order in which they were selected:
        // ordinals 7, 3, 5 are taken over as 3, 5, 7.
        SELECTED_ITEM_LIST sorted(SELECTED_ITEM_LIST::newArgs());
        for (RTOP *rtop : listedMembers<RTOP>(&source->viewRtopList(), where)) {
            GRAPHIC *copy = nullptr;
            rtop->duplicate(clip_session.scratch, &copy);
            const Ordinal at = errorPending() ? 0 : ordinalIn(picture, rtop);
            if (errorPending())
                break;
            insertByPosition(copy, int32_t(at), &sorted);
            if (errorPending()) {
                // The duplicate has not reached the list yet, so nothing else would delete it.
                NESTED_LEVEL cleanup;
                delete copy;
                break;
            }
        }
        // Whatever was duplicated reaches the clip selection.
        NESTED_LEVEL keep;
        moveRtopsInto(&sorted, clip);
    } else {
        copyItems(source, clip, clip_session.scratch);
    }
    {
        // Runs in a level of its own so that the positions are restored after a failure too.
        NESTED_LEVEL restore;
        clip->popPositions();
        source->popPositions();
    }
    clearOpClipboard(clip_session);
}

// Duplicates the items in order, so copies[i] belongs to items[i]; the lens selection and the
// groups are rebuilt from that match. A duplicate goes to the clip selection before the next one
// is made, so after a failure those already added have an owner.
void COPY_OP::copyItems(SELECTION *source, SELECTION *clip, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    static const char where[] = "COPY_OP::performOn( BRED * )";
    const std::vector<GRAPHIC *> items = listedMembers<GRAPHIC>(&source->viewItemList(), where);
    std::vector<GRAPHIC *> copies;
    for (GRAPHIC *item : items) {
        GRAPHIC *copy = nullptr;
        item->duplicate(mgr, &copy);
        if (errorPending())
            return;
        copies.push_back(copy);
        clip->addToItemList(copy, FALSE);
        if (errorPending())
            return;
    }
    selectLensCopies(listedMembers<LENS>(&source->viewLensList(), where), items, copies, clip);
    if (errorPending())
        return;
    std::vector<GROUP *> made;
    groupDuplicates(items, copies, listedMembers<GROUP>(&source->viewGroupList(), where), made, where);
    // Groups made before a failure still belong to the clip selection.
    for (GROUP *group : made) {
        NESTED_LEVEL keep;
        clip->addGroup(group, TRUE);
    }
}

// ---- CUT_OP

void CUT_OP::performOn(BRED *editor)
{
    // The pixels go to the system clipboard before any object is removed, since afterwards the
    // picture would no longer show them. A failure up to that point leaves the objects in place,
    // though the floating flag may be cleared and the selection hidden.
    CALL_GUARD guard;
    static const char where[] = "CUT_OP::performOn( BRED * )";
    picture = editor != nullptr ? editor->viewPicture() : nullptr;
    CLIP_SESSION clip_session;
    SELECTION *source = nullptr;
    if (picture == nullptr || !clipSessionOf(clip_session, where))
        return;
    Boolean floating = FALSE;
    picture->isFloating(&floating);
    if (!errorPending() && floating)
        picture->clearFloatingFlag();
    if (!errorPending())
        picture->viewSelection(&source);
    if (!errorPending())
        picture->hideSelection();
    BBOX pixel_box;
    if (!errorPending())
        source->viewPixelBBox(pixel_box);
    if (!errorPending())
        copyPictureAreaToClipboard(picture, pixel_box);
    if (errorPending())
        return;
    SELECTION *clip = clip_session.clip;
    REGION_LAYER *regions = picture->viewRegionLayer();
    const int32_t mode = source->viewMode();
    if (mode == OBJ_REGION) {
        picture->_destroySelectionContents(clip);
        // Remembered before the selection is emptied, because the region is deleted only at the
        // end, when the region layer and the selection have both let go of it.
        REGION *region = source->viewRegion();
        REGION *copy = nullptr;
        if (!errorPending())
            region->duplicate(clip_session.scratch, &copy);
        if (!errorPending())
            picture->_hideSelection();
        if (!errorPending() && regions != nullptr)
            regions->removeAllRegions(TRUE);
        if (!errorPending())
            source->removeAll(TRUE);
        if (!errorPending())
            clip->setRegion(copy, TRUE);
        clearOpClipboard(clip_session);
        if (errorPending())
            return;
        delete region;
    } else if (mode == OBJ_RTOPS) {
        picture->_destroySelectionContents(clip);
        if (!errorPending())
            picture->_hideSelection();
        if (!errorPending())
            cutRtops(source, clip);
        clearOpClipboard(clip_session);
    } else if (mode >= OBJ_ONE_LENS && mode <= OBJ_SEVERAL) {
        picture->_destroySelectionContents(clip);
        if (!errorPending())
            picture->_hideSelection();
        // The region layer is emptied before cutItems deletes the lenses, so it does not go on
        // holding regions that disappear with them.
        if (!errorPending() && regions != nullptr)
            regions->removeAllRegions(TRUE);
        if (!errorPending())
            cutItems(source, clip);
        clearOpClipboard(clip_session);
    }
    if (errorPending())
        return;
    if (regions != nullptr)
        regions->refreshDisplay();
    if (!errorPending())
        picture->storeSelections();
}

// Moves the selected rtops out of the picture one by one, leaving duplicates in the clip
// selection. The loop asks for the first member again each time because the body takes that member
// out of the list; a step that left it there would make the loop endless.
void CUT_OP::cutRtops(SELECTION *source, SELECTION *clip)
{
    CALL_GUARD guard;
    // Collects what the removals uncover. It is noted once after the loop, even after a failure,
    // as some rtops may already be gone from the picture.
    STRUCTURE_EDIT edit(picture);
    SELECTED_ITEM_LIST sorted(SELECTED_ITEM_LIST::newArgs());
    OP_RASTER_MGR *scratch = SESSION::current()->viewScratchNames();
    RTOP *rtop = nullptr;
    Boolean found = FALSE;
    for (source->viewRtopList().viewFirst(&rtop, &found); found && !errorPending();
         source->viewRtopList().viewFirst(&rtop, &found)) {
        GRAPHIC *copy = nullptr;
        rtop->duplicate(scratch, &copy);
        const Ordinal at = errorPending() ? 0 : ordinalIn(picture, rtop);
        if (!errorPending())
            insertByPosition(copy, int32_t(at), &sorted);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            break;
        }
        // The selection lets go first, then the picture, and the object is deleted last, so
        // neither is left pointing at a deleted rtop.
        source->removeRtop(rtop, TRUE);
        if (!errorPending())
            edit.removeGraphic(rtop, FALSE);
        if (errorPending())
            break;
        delete rtop;
    }
    // The duplicates reach the clip selection even after a failure.
    NESTED_LEVEL keep;
    moveRtopsInto(&sorted, clip);
    edit.noteDamage();
}

// Works in two passes: first the selected lenses singly, then the selected groups whole with their
// members. Both loops fetch the first entry anew because the body removes it from the selection.
void CUT_OP::cutItems(SELECTION *source, SELECTION *clip)
{
    CALL_GUARD guard;
    static const char where[] = "CUT_OP::performOn( BRED * )";
    STRUCTURE_EDIT edit(picture);
    OP_RASTER_MGR *scratch = SESSION::current()->viewScratchNames();
    LENS_LIST sorted(LENS_LIST::newArgs());
    LENS *lens = nullptr;
    Boolean found = FALSE;
    for (source->viewLensList().viewFirst(&lens, &found); found && !errorPending();
         source->viewLensList().viewFirst(&lens, &found)) {
        GRAPHIC *copy = nullptr;
        lens->duplicate(scratch, &copy);
        const Ordinal at = errorPending() ? 0 : ordinalIn(picture, lens);
        if (!errorPending())
            insertByPosition(copy, int32_t(at), &sorted);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            STRUCTURE_EDIT::deleteGraphic(copy);
            break;
        }
        source->removeLens(lens, TRUE);
        if (!errorPending())
            edit.removeGraphic(lens, FALSE);
        if (errorPending())
            break;
        STRUCTURE_EDIT::deleteGraphic(lens);
    }
    {
        // The lens duplicates are handed over before the groups are dealt with, and also when the
        // loop stopped on an error, so they do not stay behind in the local list.
        NESTED_LEVEL keep;
        moveLensesInto(&sorted, clip);
    }
    GROUP_LIST *group_list = nullptr;
    PICTURE_ROOT *root = nullptr;
    if (!errorPending())
        picture->viewPictureRoot(&root);
    if (!errorPending() && root != nullptr)
        root->viewGroupList(&group_list);
    GROUP *group = nullptr;
    for (source->viewGroupList().viewFirst(&group, &found); found && !errorPending() && group_list != nullptr;
         source->viewGroupList().viewFirst(&group, &found)) {
        // A temporary group that gathers the members so that they can be duplicated together. The
        // members still belong to the picture, so the list is emptied again before this object is
        // destroyed, and before the error test so that it happens on failure too.
        GROUP gathered(GROUP::newArgs());
        gatherGroupMembers(&gathered, group, picture);
        GROUP *copy = nullptr;
        if (!errorPending())
            gathered.duplicate(scratch, &copy);
        gathered.viewMemberList()->removeAll();
        if (errorPending())
            break;
        // The copy is the clip selection's from here on.
        clip->addGroup(copy, TRUE);
        if (!errorPending())
            source->removeGroup(group, TRUE);
        // The group leaves the selection, the picture's group list and the references before its
        // members are deleted, so nobody can reach it half empty through them.
        if (!errorPending())
            group_list->removeMember(group);
        if (!errorPending() && edit.refs != nullptr)
            edit.refs->removeRefBySecond(group);
        // The loop runs over a vector made from the member list, which lets the body remove
        // members from the list itself.
        for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList(), where)) {
            if (errorPending())
                break;
            group->viewMemberList()->removeMember(member);
            if (!errorPending())
                edit.removeGraphic(member, FALSE);
            if (errorPending())
                break;
            STRUCTURE_EDIT::deleteGraphic(member);
        }
        if (errorPending())
            break;
        // Reached only when the members went without an error; otherwise the emptied or partly
        // emptied group is not deleted.
        delete group;
    }
    // Lenses or members may be gone although a later step failed, so their damage is noted in any
    // case.
    NESTED_LEVEL note;
    edit.noteDamage();
}

// ---- PASTE_OP

Boolean PASTE_OP::hasForeignClipboardData()
{
    CLIPBOARD *clipboard = currentClipboard();
    // What this program put there is in the clip selection already.
    if (clipboard->isOwnedByThisProgram())
        return FALSE;
    return clipboard->isFormatAvailable(CLIPBOARD_IMAGE) || clipboard->isFormatAvailable(CLIPBOARD_TEXT) ||
                   clipboard->isFormatAvailable(CLIPBOARD_METAFILE)
               ? TRUE
               : FALSE;
}

void PASTE_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    // A source set beforehand, as for a drop, goes straight to pasteSelection with its drop point.
    // It needs no clip selection, and the system clipboard is not looked at.
    if (sourceSelection != nullptr) {
        pasteSelection(editor, sourceSelection, dropPoint);
        return;
    }
    CLIP_SESSION clip_session;
    if (!clipSessionOf(clip_session, "PASTE_OP::performOn( BRED * )"))
        return;
    if (hasForeignClipboardData())
        pasteSystemClipboard(editor);
    else
        pasteSelection(editor, clip_session.clip, LONG_POINT(NO_DROP_POINT, NO_DROP_POINT));
    if (!errorPending() && editor != nullptr)
        clip_session.session->notePictureOpsChanged(editor->viewPicture());
}

// The first format that yields data wins, in the order image, text, metafile: a clipboard with
// both text and a metafile pastes the text. If none can be read, nothing is pasted and no error is
// reported.
void PASTE_OP::pasteSystemClipboard(BRED *editor)
{
    CALL_GUARD guard;
    CLIPBOARD *clipboard = currentClipboard();
    std::vector<uint8_t> bytes;
    if (clipboard->viewData(CLIPBOARD_IMAGE, &bytes))
        pasteClipboardImage(editor, bytes);
    else if (clipboard->viewData(CLIPBOARD_TEXT, &bytes))
        pasteClipboardText(bytes);
    else if (clipboard->viewData(CLIPBOARD_METAFILE, &bytes))
        pasteClipboardMetafile(editor, bytes);
}

void PASTE_OP::pasteClipboardImage(BRED *editor, const std::vector<uint8_t> &dib)
{
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // An empty image ends the paste quietly; a damaged or unsupported one is reported.
    const CLIPBOARD_IMAGE_RESULT read = dibToArgbPixels(dib, &width, &height, &pixels);
    if (read == CLIP_IMAGE_OK)
        SetInternalClipboard(editor, width, height, pixels);
    else if (read != CLIP_IMAGE_EMPTY)
        reportForeignImage(read, W_PASTE_IMAGE);
}

// Text does not pass through the clip selection: the host makes an operation from it and the
// session performs that.
void PASTE_OP::pasteClipboardText(const std::vector<uint8_t> &bytes)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP::pasteSystemClipboard( BRED * )";
    FOREIGN_PASTE_HOST *host = currentForeignPasteHost();
    SESSION *session = SESSION::current();
    if (host == nullptr || session == nullptr) {
        reportError(ERR_INVALID_INVOCATION, MSG_PASTE_UNAVAILABLE, where);
        return;
    }
    // The text ends at its terminator or with the bytes, whichever is first.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    // The terminator is not counted, so the bytes "abc", 0, "xyz" give a length of 3. The length
    // is capped because the host takes a 32-bit count.
    const auto length = int32_t(std::min<ptrdiff_t>(end - bytes.begin(), INT32_MAX));
    BRED_OP *op = host->viewTextOp(reinterpret_cast<const char *>(bytes.data()), length, session->viewAntialias());
    if (!errorPending() && op != nullptr)
        session->performOp(op);
}

// Plays the metafile into a bitmap at the size its header gives, crops that to the part worth
// keeping and goes on as for a pasted image.
void PASTE_OP::pasteClipboardMetafile(BRED *editor, const std::vector<uint8_t> &emf)
{
    CALL_GUARD guard;
    METAFILE_HEADER header;
    // Without a readable header there are no sizes to play it at.
    if (!readMetafileHeader(emf, &header)) {
        reportError(ERR_DAMAGED_OBJECT, MSG_METAFILE_DAMAGED, W_PASTE_METAFILE);
        return;
    }
    int32_t width = 0, height = 0;
    const CLIPBOARD_IMAGE_RESULT sized = metafileBitmapSize(header, &width, &height);
    if (sized != CLIP_IMAGE_OK) {
        if (sized != CLIP_IMAGE_EMPTY)
            reportForeignImage(sized, W_PASTE_METAFILE);
        return;
    }
    METAFILE_PLAYER *player = currentMetafilePlayer();
    if (player == nullptr) {
        reportError(ERR_INVALID_INVOCATION, MSG_PASTE_UNAVAILABLE, W_PASTE_METAFILE);
        return;
    }
    // Four bytes a pixel, all 255: opaque white, so what the metafile does not draw over comes out
    // as white paper.
    std::vector<uint8_t> bitmap(size_t(width) * size_t(height) * 4, 255);
    CLIPBOARD_BOX drawn;
    if (!player->play(emf, width, height, bitmap.data(), &drawn)) {
        reportError(ERR_DAMAGED_OBJECT, MSG_METAFILE_DAMAGED, W_PASTE_METAFILE);
        return;
    }
    // An empty crop box means there is nothing to paste, which is not an error. The box includes
    // its right and bottom edges, hence the + 1 in both sizes below.
    const CLIPBOARD_BOX kept = metafileCropBox(header, drawn, width, height);
    if (kept.isEmpty())
        return;
    const size_t kept_width = size_t(kept.right - kept.left + 1);
    const size_t kept_height = size_t(kept.bottom - kept.top + 1);
    // Blue, green, red, alpha in the bitmap; alpha, red, green, blue out.
    std::vector<uint8_t> pixels(kept_width * kept_height * 4);
    for (size_t y = 0; y < kept_height; ++y) {
        // The bitmap's full width is the row step, not the cropped one: with width 10, top 2 and
        // left 3 the first kept pixel is number 23, at byte 92.
        const uint8_t *in = bitmap.data() + ((size_t(kept.top) + y) * size_t(width) + size_t(kept.left)) * 4;
        uint8_t *out = pixels.data() + y * kept_width * 4;
        // Reverses the four bytes of a pixel: for x = 4 the output bytes 4 to 7 come from input
        // bytes 7, 6, 5, 4.
        for (size_t x = 0; x < kept_width * 4; x += 4)
            for (size_t b = 0; b < 4; ++b)
                out[x + b] = in[x + 3 - b];
    }
    SetInternalClipboard(editor, int32_t(kept_width), int32_t(kept_height), pixels);
}

// Wraps the pixels in a new lens with a rectangular region, makes that lens the whole content of
// the clip selection and pastes it from there. A foreign image therefore replaces what was copied
// before. Until the lens is in the clip selection, a failure deletes the outermost object built so
// far.
void PASTE_OP::SetInternalClipboard(BRED *editor, int32_t width, int32_t height, std::vector<uint8_t> &pixels)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP::SetInternalClipboard( BRED *, long, long, unsigned long * )";
    FOREIGN_PASTE_HOST *host = currentForeignPasteHost();
    CLIP_SESSION clip_session;
    PICTURE *target = editor != nullptr ? editor->viewPicture() : nullptr;
    // Four bytes a pixel are required, so a 2 by 3 image must come with exactly 24. The product is
    // taken in 64 bits, and the clip session is looked up only when the sizes and the target are
    // in order.
    if (width <= 0 || height <= 0 || int64_t(width) * height * 4 != int64_t(pixels.size()) || target == nullptr ||
        !clipSessionOf(clip_session, where))
        return reportInvalidInvocation(where);
    if (host == nullptr)
        return reportError(ERR_INVALID_INVOCATION, MSG_PASTE_UNAVAILABLE, where);
    auto *rectangle = checkedNew<RECTANGLE>(where, RECTANGLE::newArgs());
    if (rectangle == nullptr)
        return;
    rectangle->setCorners(FLOAT_POINT(0.0f, 0.0f), FLOAT_POINT(lastSixteenthBelow(width), lastSixteenthBelow(height)));
    rectangle->setAntiAlias(clip_session.session->viewAntialias());
    auto *region = checkedNew<REGION>(where, rectangle, REGION::newArgs());
    if (region == nullptr) {
        delete rectangle;
        return;
    }
    auto *lens = checkedNew<LENS>(where, region, LENS::newArgs());
    if (lens == nullptr) {
        NESTED_LEVEL cleanup;
        delete region;
        return;
    }
    // The previous clip contents go only after rectangle, region and lens could be made, so
    // running out of memory up to here loses nothing. A failure further on leaves the clip
    // selection without them.
    target->_destroySelectionContents(clip_session.clip);
    COLOR *foreground = nullptr;
    if (!errorPending())
        clip_session.session->viewForegroundColor(&foreground);
    BRED_OP *clip_op = nullptr;
    if (!errorPending())
        clip_op = host->makeImageClipOp(clip_session.scratch, reinterpret_cast<char *>(pixels.data()),
                                        BBOX(0, 0, width - 1, height - 1), rectangle, foreground);
    // Tells who owns the clip operation. Once it is in the lens's list it goes with the lens;
    // before that it must be deleted separately, and doing both would delete it twice.
    bool listed = false;
    if (!errorPending() && clip_op != nullptr && lens->viewOpList() != nullptr) {
        lens->viewOpList()->addAtEnd(clip_op);
        listed = !errorPending();
    } else if (!errorPending()) {
        reportInvalidInvocation(where);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (!listed)
            delete clip_op;
        STRUCTURE_EDIT::deleteGraphic(lens);
        return;
    }
    // The lens must be in both lists: pasteItems duplicates what is in the item list and uses the
    // lens list to decide which duplicates become selected.
    clip_session.clip->addToItemList(lens, FALSE);
    if (!errorPending())
        clip_session.clip->addLens(lens, FALSE);
    // The clip selection is emptied before the lens is deleted, so it keeps no pointer to it.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        clip_session.clip->removeAll(FALSE);
        STRUCTURE_EDIT::deleteGraphic(lens);
        return;
    }
    pasteSelection(editor, clip_session.clip, LONG_POINT(NO_DROP_POINT, NO_DROP_POINT));
}

// Pastes duplicates of the source's objects into the editor's picture and selects them. The order
// matters: the insertion object, the source lists and the mask region are all taken while the
// selections are still filled, then the target is emptied, and only then are the duplicates
// placed. After that a single replay covers the damage of the whole set.
void PASTE_OP::pasteSelection(BRED *editor, SELECTION *source, const LONG_POINT &drop)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP::pasteSelection( BRED *, SELECTION *, LONG_POINT & )";
    picture = editor != nullptr ? editor->viewPicture() : nullptr;
    SELECTION *target = nullptr;
    if (picture == nullptr || source == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // Undropped objects are centred in the visible part of the editor, or in the whole picture if
    // the session cannot tell that part. Whole-number division drops the half: 0 to 99 has its
    // centre at 49.
    BBOX visible;
    SESSION *session = SESSION::current();
    if (session == nullptr || !session->viewEditorVisibleBox(&visible))
        picture->viewBBox(&visible);
    viewX = (visible.left + visible.right) / 2;
    viewY = (visible.top + visible.bottom) / 2;
    setViewCentre(viewX, viewY);
    picture->viewSelection(&target);
    picture->viewOpRasterMgr(&rasterMgr);
    if (errorPending() || target == nullptr)
        return;
    setLayers(picture->viewRbandLayer(), picture->viewRegionLayer());
    GRAPHIC *insertion = nullptr;
    // Looked up from the target's selection, so it has to happen before that selection is cleared.
    if (viewPlacement() == PLACE_BEFORE || viewPlacement() == PLACE_AFTER)
        insertion = findInsertionObject(target);
    const int32_t mode = source->viewMode();
    if (mode != OBJ_NOTHING && !errorPending()) {
        PASTE_SOURCE taken;
        takePasteSource(source, mode, taken);
        if (!errorPending())
            picture->hideSelection();
        // Mode 2 pastes without a mask, and a pasted region takes none. The mask comes from the
        // target's selection, so it must be fetched before clearSelection.
        if (!errorPending() && viewPasteMaskMode() != 2 && mode != OBJ_REGION)
            takePasteMaskRegion(target);
        if (!errorPending())
            picture->clearSelection(FALSE);
        Boolean floating = FALSE;
        if (!errorPending())
            picture->isFloating(&floating);
        // The floating state is kept if the insertion object lies after the floating point and
        // dropped otherwise. Without an insertion object the flag is left alone.
        if (!errorPending() && floating && insertion != nullptr) {
            Boolean after_point = FALSE;
            picture->isAfterFloatingPoint(int32_t(ordinalIn(picture, insertion)), &after_point);
            if (!errorPending() && !after_point)
                picture->clearFloatingFlag();
        }
        BBOX damage;
        GRAPHIC *last = nullptr;
        // An error so far skips the pasting but not the clean-up below, so this must not become a
        // return: the duplicated region and an owned mask region would be lost.
        if (errorPending()) {
        } else if (mode == OBJ_REGION) {
            pasteRegion(taken, target);
        } else if (mode == OBJ_RTOPS) {
            pasteRtops(taken, target, drop, damage);
            RTOP *final_rtop = nullptr;
            Boolean found = FALSE;
            if (!errorPending())
                target->viewRtopList().viewLast(&final_rtop, &found);
            last = found ? final_rtop : nullptr;
        } else if (mode >= OBJ_ONE_LENS && mode <= OBJ_SEVERAL) {
            pasteItems(taken, target, insertion, drop, damage, &last);
        }
        // pasteRegion sets this to null when it takes the region over, so a pointer still here
        // belongs to nobody else.
        if (taken.region != nullptr) {
            NESTED_LEVEL cleanup;
            delete taken.region;
        }
        if (!errorPending() && mode != OBJ_REGION) {
            // One replay, started from the last pasted object, serves the united damage of the
            // whole set.
            if (!damage.isEmpty() && last != nullptr) {
                BBOX roi, clip;
                picture->replayFromEdit(last, nullptr, damage, &roi, &clip, FALSE);
                if (!errorPending())
                    picture->noteDamage(roi, clip);
            }
            if (!errorPending() && picture->viewRegionLayer() != nullptr)
                picture->viewRegionLayer()->refreshDisplay();
            if (!errorPending() && session != nullptr)
                session->noteSelectionChanged(TRUE);
        }
    }
    if (!errorPending())
        picture->showSelection();
    // A region taken out of a region selection was the selection's; with
    // the selection emptied it is nobody's but this paste's.
    if (ownsMaskRegion) {
        NESTED_LEVEL cleanup;
        delete maskRegion;
    }
    // These fields serve a single paste. Clearing them keeps a later perform from deleting the
    // mask region again or using a picture that may be gone.
    maskRegion = nullptr;
    ownsMaskRegion = false;
    picture = nullptr;
    rasterMgr = nullptr;
    setLayers(nullptr, nullptr);
}

// Finds the region that will mask the pasted items. A selected region is taken out of the
// selection and becomes this paste's own; a single selected lens only lends its region. Any other
// selection is refused with an error.
void PASTE_OP::takePasteMaskRegion(SELECTION *target)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP::pasteSelection( BRED *, SELECTION *, LONG_POINT & )";
    const int32_t target_mode = target->viewMode();
    if (target_mode == OBJ_REGION && target->viewRegion() != nullptr) {
        maskRegion = target->viewRegion();
        picture->_hideSelection();
        if (!errorPending() && picture->viewRegionLayer() != nullptr)
            picture->viewRegionLayer()->removeAllRegions(FALSE);
        if (!errorPending())
            target->removeAll(FALSE);
        // Ownership passes only if the layer and the selection both gave the region up without an
        // error. Otherwise it is forgotten here, so that pasteSelection does not delete a region
        // that others may still hold.
        ownsMaskRegion = !errorPending();
        if (!ownsMaskRegion)
            maskRegion = nullptr;
    } else if (target_mode == OBJ_ONE_LENS) {
        LENS *lens = nullptr;
        Boolean found = FALSE;
        target->viewLensList().viewFirst(&lens, &found);
        maskRegion = found && lens != nullptr ? lens->viewRegion() : nullptr;
        if (!errorPending() && maskRegion == nullptr)
            reportError(ERR_PASTE_MASK, MSG_PASTE_MASK, where);
    } else {
        reportError(ERR_PASTE_MASK, MSG_PASTE_MASK, where);
    }
}

void PASTE_OP::takePasteSource(SELECTION *source, int32_t mode, PASTE_SOURCE &taken)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP::pasteSelection( BRED *, SELECTION *, LONG_POINT & )";
    // Read while the source is still filled; pasteItems later centres the set by this box.
    taken.box = source->viewBBox();
    if (mode == OBJ_REGION) {
        if (source->viewRegion() != nullptr)
            source->viewRegion()->duplicate(rasterMgr, &taken.region);
    } else if (mode == OBJ_RTOPS) {
        taken.rtops = listedMembers<RTOP>(&source->viewRtopList(), where);
    } else {
        taken.items = listedMembers<GRAPHIC>(&source->viewItemList(), where);
        if (!errorPending())
            taken.lenses = listedMembers<LENS>(&source->viewLensList(), where);
        if (!errorPending())
            taken.groups = listedMembers<GROUP>(&source->viewGroupList(), where);
    }
}

// Centres the duplicated region in the view, shows it and makes it the target's selection.
void PASTE_OP::pasteRegion(PASTE_SOURCE &source, SELECTION *target)
{
    CALL_GUARD guard;
    REGION *copy = source.region;
    // Taking the pointer out of the source makes this method responsible for the region, and the
    // caller's clean-up then leaves it alone.
    source.region = nullptr;
    if (errorPending() || copy == nullptr)
        return;
    FLOAT_BBOX box;
    copy->viewBBox(box);
    const int32_t left = int32_t(box.left), top = int32_t(box.top);
    const int32_t right = int32_t(box.right), bottom = int32_t(box.bottom);
    // A box from 10 to 20 across and 30 to 50 down has its centre at 15, 40; with the view's
    // centre at 100, 100 the region moves by 85, 60.
    const LONG_POINT offset(viewX - (left + right) / 2, viewY - (top + bottom) / 2);
    GEOM_COMP *shape = copy->viewShape();
    if (shape != nullptr)
        shape->moveBy(offset);
    copy->moveBy(offset);
    if (!errorPending() && shape != nullptr && picture->viewRbandLayer() != nullptr)
        picture->viewRbandLayer()->addShape(shape, 1);
    if (!errorPending() && picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->addRegion(copy, TRUE);
    if (!errorPending())
        target->setRegion(copy, TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
    }
}

// Places the rtops singly, by their own boxes: with a drop point the top-left of each goes there,
// without one each is centred in the view. Distances between several rtops are therefore not kept.
void PASTE_OP::pasteRtops(const PASTE_SOURCE &source, SELECTION *target, const LONG_POINT &drop, BBOX &damage)
{
    CALL_GUARD guard;
    // Both coordinates must lie below the limit, so one of them at 32767 or more already means
    // that there is no drop point.
    const bool has_drop = drop.x < NO_DROP_POINT && drop.y < NO_DROP_POINT;
    for (RTOP *rtop : source.rtops) {
        GRAPHIC *copy = nullptr;
        rtop->duplicate(rasterMgr, &copy);
        if (errorPending() || copy == nullptr)
            return;
        BBOX box;
        copy->viewDamageBBox(picture, box);
        int32_t dx = 0, dy = 0;
        // A box from 10 to 30 with the view's centre at 100 gives a dx of 80, and with a drop at
        // 50 a dx of 40. A copy without a damage box is not moved.
        if (!box.isEmpty()) {
            dx = has_drop ? drop.x - box.left : viewX - (box.left + box.right) / 2;
            dy = has_drop ? drop.y - box.top : viewY - (box.top + box.bottom) / 2;
        }
        copy->moveBy(FLOAT_POINT(float(dx), float(dy)));
        // The boxes were measured at the old place, so they are dropped before the damage is asked
        // for again below.
        copy->invalidateBoxes();
        picture->appendGraphic(copy);
        // Until the picture has accepted the duplicate it belongs to this loop. Afterwards it is
        // the picture's, so a later failure returns without deleting it.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return;
        }
        BBOX affected;
        copy->viewDamageBBox(picture, affected);
        uniteBox(damage, affected);
        target->addRtop(static_cast<RTOP *>(copy), FALSE);
        if (errorPending())
            return;
    }
}

// Pastes lenses and groups as one set: the same pair of centres serves all items, so they keep
// their distances. Duplicates, lens selection and groups are matched by position, as in copyItems.
void PASTE_OP::pasteItems(const PASTE_SOURCE &source, SELECTION *target, GRAPHIC *insertion, const LONG_POINT &drop,
                          BBOX &damage, GRAPHIC **last_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP::pasteSelection( BRED *, SELECTION *, LONG_POINT & )";
    const FLOAT_BBOX &box = source.box;
    const int32_t left = int32_t(box.left), top = int32_t(box.top);
    const int32_t right = int32_t(box.right), bottom = int32_t(box.bottom);
    setClipCentre(int32_t((box.left + box.right) * 0.5f), int32_t((box.top + box.bottom) * 0.5f));
    // A dropped set's top-left goes exactly to the drop point: moving by a
    // centre rounded twice would miss it by a pixel for boxes of even size.
    if (drop.x < NO_DROP_POINT && drop.y < NO_DROP_POINT && right >= left && bottom >= top) {
        // With both centres replaced by corners the move is the drop point less the top-left: from
        // 10, 20 to a drop at 50, 60 it is 40, 40.
        setClipCentre(left, top);
        setViewCentre(drop.x, drop.y);
    }
    const std::vector<GRAPHIC *> &items = source.items;
    std::vector<GRAPHIC *> copies;
    int32_t where_to = viewPlacement();
    BBOX second;
    for (GRAPHIC *item : items) {
        GRAPHIC *copy = nullptr;
        item->duplicate(rasterMgr, &copy);
        if (errorPending() || copy == nullptr)
            return;
        placeDuplicate(copy, insertion, where_to, damage, second);
        // Attached once the duplicate is in place, the mask stays over the
        // part of the picture it was taken from.
        if (!errorPending() && maskRegion != nullptr && copy->viewRegion() != nullptr)
            copy->viewRegion()->addPasteMask(maskRegion, viewPasteMaskMode() == 0 ? TRUE : FALSE, rasterMgr);
        // Covers a failed placement as well as a failed mask. Only the current duplicate is
        // deleted; those before it stay in the picture and in the target's selection.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            STRUCTURE_EDIT::deleteGraphic(copy);
            return;
        }
        copies.push_back(copy);
        *last_ptr = copy;
        // Just the first duplicate follows the chosen placement, and the others go after the one
        // before. Items A, B, C placed before X thus give A, B, C, X; repeating the placement
        // relative to X could reverse or mix them.
        insertion = copy;
        where_to = PLACE_AFTER;
        target->addToItemList(copy, FALSE);
        if (errorPending())
            return;
    }
    selectLensCopies(source.lenses, items, copies, target);
    if (errorPending())
        return;
    std::vector<GROUP *> made;
    PICTURE_ROOT *root = nullptr;
    GROUP_LIST *group_list = nullptr;
    // The picture's group list is fetched before any group is made, so no new group can end up
    // without a list to join.
    picture->viewPictureRoot(&root);
    if (!errorPending() && root != nullptr)
        root->viewGroupList(&group_list);
    if (errorPending() || group_list == nullptr)
        return;
    groupDuplicates(items, copies, source.groups, made, where);
    for (GROUP *group : made) {
        if (errorPending())
            return;
        // A group joins the picture's list first and is selected after that, so the selection does
        // not refer to a group the picture lacks.
        group_list->addAtEnd(group);
        if (!errorPending())
            target->addGroup(group, TRUE);
    }
}
