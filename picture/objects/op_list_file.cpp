/*
 * Builds an operation-list file's own copies of op layers, graphics, lenses and groups that belong
 * elsewhere, and deletes the old ones first. replaceOpLayers empties the file down to one fresh
 * layer, copies the first source layer's graphics into it and duplicates the other layers whole.
 * Single graphics and lenses go into whichever layer the root names as current, so that layer is
 * set before they are copied or deleted. The picture box in the root grows along with the copies.
 * Lens copies join the partner of their source's group, so groups are to be replaced before the
 * layers. Failures travel as a pending error, tested after the calls that can raise one.
 */
#include "picture/objects/op_list_file.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/op_raster_mgr.h"
#include "picture/objects/box_union.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "pixels/compressed_raster.h"

namespace {

const char OP_LIST_FILE_MAGIC[] = "OP_LIST_FILE";
const char WHERE_OPL_CONSTRUCTOR[] = "OP_LIST_FILE::OP_LIST_FILE( )";
const char WHERE_OPL_CREATE[] = "OP_LIST_FILE::create( )";
const char WHERE_OPL_FLUSH[] = "OP_LIST_FILE::flushOpLayerList(  )";
const char WHERE_OPL_GROUP[] = "OP_LIST_FILE::copyAndAddGroup( GROUP* group_ptr )";
const char WHERE_OPL_LENS[] = "OP_LIST_FILE::copyLensToCurrOpLayer( LENS* )";
const char WHERE_OPL_GRAPHIC[] = "OP_LIST_FILE::copyGraphicToCurrOpLayer( GRAPHIC* )";
const char WHERE_OPL_LAYERS[] = "OP_LIST_FILE::copyOpLayers( OP_LAYER_LIST* )";

// A graphic and, for a lens, the region it owns.
void deleteGraphicWithRegion(GRAPHIC *graphic)
{
    // The region is fetched while the graphic still exists. For a graphic that is no lens it stays
    // null, so its region is left alone and the second delete does nothing.
    REGION *region = graphic->isLens() ? graphic->viewRegion() : nullptr;
    delete graphic;
    delete region;
}

} // namespace

OP_LIST_FILE::OP_LIST_FILE(const TY_PATH *path) : PERS_OBJECT_FILE(path)
{
    CALL_GUARD guard;
    // Entry 0 holds id 1, entry 1 holds id 2 and so on, so id 0 is not in the pool. The entries
    // are filled before setIdPool receives the array.
    for (int32_t i = 0; i < OP_LIST_FILE_ID_POOL; ++i)
        idPoolEntries[i] = i + 1;
    if (errorPending())
        return;
    opRasterMgr = new (std::nothrow) OP_RASTER_MGR(nullptr, this);
    if (opRasterMgr == nullptr) {
        reportOutOfMemory(WHERE_OPL_CONSTRUCTOR);
        return;
    }
    setIdPool(OP_LIST_FILE_ID_POOL, idPoolEntries);
}

OP_LIST_FILE::~OP_LIST_FILE()
{
    // The objects go before the manager they may name.
    unloadObjects();
    delete opRasterMgr;
}

// Gives null when the root is missing, is no PICTURE_ROOT or has no thumbnail; a root of another
// kind raises no error here.
void OP_LIST_FILE::viewThumbNail(PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    PERS_OBJECT *object = nullptr;
    viewRoot(&object);
    auto *root = dynamic_cast<PICTURE_ROOT *>(object);
    if (errorPending() || root == nullptr)
        return;
    COMPRESSED_RASTER *thumbnail = nullptr;
    root->viewThumbnail(&thumbnail);
    *store_ptr = thumbnail;
}

void OP_LIST_FILE::create()
{
    CALL_GUARD guard;
    // The zeroed buffer leaves defined bytes between the fields: the magic takes bytes 0 to 12
    // with its terminator, 13 to 15 stay zero, and the version starts at byte 16.
    char header[OP_LIST_FILE_HEADER] = {};
    std::memcpy(header, OP_LIST_FILE_MAGIC, sizeof OP_LIST_FILE_MAGIC);
    putInt32(reinterpret_cast<unsigned char *>(header), 16, OP_LIST_FILE_VERSION);
    // The cast gives the lambda the return type PERS_OBJECT *. When memory runs out the lambda
    // returns null, which createWithRoot receives.
    createWithRoot(OP_LIST_FILE_HEADER, header,
                   [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) PICTURE_ROOT(PICTURE_ROOT::newArgs())); },
                   WHERE_OPL_CREATE);
}

void OP_LIST_FILE::viewCurrOpLayerGraphicList(GRAPHIC_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->viewGraphicList(list_ptr);
}

void OP_LIST_FILE::viewCurrOpLayerLensList(LENS_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->viewLensList(list_ptr);
}

// Empties only the graphic list. A lens deleted here is still named by the layer's lens list, so
// the caller has to empty that list before anything reads it.
void OP_LIST_FILE::deleteCurrOpLayerGraphics()
{
    CALL_GUARD guard;
    GRAPHIC_LIST *graphics = nullptr;
    viewCurrOpLayerGraphicList(&graphics);
    if (errorPending() || graphics == nullptr)
        return;
    // The loop runs over a separate list of the members, so removing from the graphic list does
    // not disturb it. Each graphic is unlisted before it is deleted, so the list does not name a
    // deleted object.
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
        graphics->removeMember(graphic);
        if (errorPending())
            return;
        deleteGraphicWithRegion(graphic);
    }
}

// On success the file is left with exactly one layer, new and empty, which is also the current
// one. copyOpLayers relies on finding that layer.
void OP_LIST_FILE::flushOpLayerList()
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    if (errorPending())
        return;
    if (layers == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "An operation-list file has no op-layer list", WHERE_OPL_FLUSH);
        return;
    }
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layers)) {
        // deleteCurrOpLayerGraphics works on the root's current layer, so each layer has to become
        // current before its graphics can go.
        setCurrOpLayer(this, layer);
        if (!errorPending())
            deleteCurrOpLayerGraphics();
        LENS_LIST *lenses = nullptr;
        if (!errorPending())
            layer->viewLensList(&lenses);
        // The lenses were already deleted through the graphic list; here only their entries are
        // dropped.
        if (!errorPending() && lenses != nullptr)
            lenses->removeAll();
        if (!errorPending())
            layers->removeMember(layer);
        if (errorPending())
            return;
        delete layer;
    }
    OP_LAYER *fresh = new (std::nothrow) OP_LAYER(OP_LAYER::newArgs());
    if (fresh == nullptr) {
        reportOutOfMemory(WHERE_OPL_FLUSH);
        return;
    }
    // The constructor itself can leave an error pending. The layer is then not added, and the
    // block below deletes it.
    if (!errorPending())
        layers->addAtEnd(fresh);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete fresh;
        return;
    }
    // The root must never name a deleted layer, even for the moment
    // until copyOpLayers sets it again.
    setCurrOpLayer(this, fresh);
}

// The list must not be this file's own, because the flush deletes its layers before they could be
// copied. A null list leaves one empty layer and an empty picture box.
void OP_LIST_FILE::replaceOpLayers(OP_LAYER_LIST *layers)
{
    CALL_GUARD guard;
    flushOpLayerList();
    if (!errorPending())
        copyOpLayers(layers);
}

// A graphic that needs the whole picture adds nothing to the box, unless it is a lens: a lens is
// always asked for its total box.
void OP_LIST_FILE::uniteCopiedBox(GRAPHIC *graphic, BBOX &box)
{
    if (!graphic->isLens() && graphic->needsWholePicture())
        return;
    BBOX total;
    Boolean is_whole = FALSE;
    graphic->viewTotalBBox(total, &is_whole);
    if (!errorPending())
        uniteBox(box, total);
}

void OP_LIST_FILE::copyOpLayers(OP_LAYER_LIST *layers)
{
    CALL_GUARD guard;
    BBOX box;
    box.makeEmpty();
    // The stored box is emptied first because copyGraphicsToCurrOpLayer starts from it and would
    // otherwise keep the extent of the former contents.
    setPictureBBox(this, box);
    if (errorPending() || layers == nullptr)
        return;
    OP_LAYER_LIST *own = nullptr;
    viewCurrOpLayerList(this, &own);
    if (errorPending())
        return;
    if (own == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "An operation-list file has no op-layer list", WHERE_OPL_LAYERS);
        return;
    }
    std::vector<OP_LAYER *> sources = listedMembers<OP_LAYER>(layers);
    if (errorPending() || sources.empty())
        return;
    OP_LAYER *first = nullptr;
    Boolean found = FALSE;
    own->viewFirst(&first, &found);
    if (errorPending())
        return;
    if (first == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "An operation-list file has no first op layer", WHERE_OPL_LAYERS);
        return;
    }
    // The first source layer is not duplicated. Its graphics go into the layer already present,
    // which keeps its own colour and bounds.
    setCurrOpLayer(this, first);
    GRAPHIC_LIST *first_graphics = nullptr;
    if (!errorPending())
        sources.front()->viewGraphicList(&first_graphics);
    if (!errorPending() && first_graphics != nullptr)
        copyGraphicsToCurrOpLayer(first_graphics);
    if (errorPending())
        return;
    // The stored box now covers the first layer and is read back to be widened. If it is (0, 0, 9,
    // 9) and a later layer holds a graphic with (5, 5, 19, 14), the box written at the end is (0,
    // 0, 19, 14).
    viewPictureBBox(this, box);
    for (size_t i = 1; i < sources.size() && !errorPending(); ++i) {
        GRAPHIC *made = nullptr;
        // Later layers are duplicated with their graphics, colour and bounds, so only their boxes
        // remain to be gathered, here from the copies.
        sources[i]->duplicate(opRasterMgr, &made);
        if (errorPending())
            return;
        auto *copy = static_cast<OP_LAYER *>(made);
        own->addAtEnd(copy);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return;
        }
        GRAPHIC_LIST *graphics = nullptr;
        copy->viewGraphicList(&graphics);
        if (errorPending() || graphics == nullptr)
            continue;
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
            uniteCopiedBox(graphic, box);
            if (errorPending())
                return;
        }
    }
    if (!errorPending())
        setPictureBBox(this, box);
}

void OP_LIST_FILE::copyGraphicsToCurrOpLayer(GRAPHIC_LIST *graphics)
{
    CALL_GUARD guard;
    BBOX box;
    // Starting from the stored box lets repeated calls add up. After a failure the stored box
    // keeps its old value, while copies already added stay in the layer.
    viewPictureBBox(this, box);
    if (errorPending() || graphics == nullptr)
        return;
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
        if (graphic->isLens())
            copyLensToCurrOpLayer(static_cast<LENS *>(graphic));
        else
            copyGraphicToCurrOpLayer(graphic);
        if (!errorPending())
            uniteCopiedBox(graphic, box);
        if (errorPending())
            return;
    }
    setPictureBBox(this, box);
}

void OP_LIST_FILE::copyLensToCurrOpLayer(LENS *lens)
{
    CALL_GUARD guard;
    addCopyToCurrOpLayer(lens, TRUE, WHERE_OPL_LENS);
}

void OP_LIST_FILE::copyGraphicToCurrOpLayer(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    addCopyToCurrOpLayer(graphic, FALSE, WHERE_OPL_GRAPHIC);
}

// A lens copy is entered in up to three lists: its group's members, the layer's graphics and the
// layer's lenses. Another graphic goes into the graphic list only. Both layer lists are checked
// before the copy is made, so nothing has to be undone when one is missing.
void OP_LIST_FILE::addCopyToCurrOpLayer(GRAPHIC *source, Boolean is_lens, const char *where)
{
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    if (errorPending())
        return;
    if (layer == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "An operation-list file has no current op layer", where);
        return;
    }
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    layer->viewGraphicList(&graphics);
    if (!errorPending() && is_lens)
        layer->viewLensList(&lenses);
    if (errorPending())
        return;
    if (graphics == nullptr || (is_lens && lenses == nullptr)) {
        reportError(ERR_DAMAGED_OBJECT, "An op layer has no graphic list", where);
        return;
    }
    GRAPHIC *copy = nullptr;
    source->duplicate(opRasterMgr, &copy);
    if (errorPending())
        return;
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    GROUP *group_copy = nullptr;
    if (is_lens) {
        // The source lens names a group of its own file. The partner of that group is the one the
        // copy has to join.
        if (GROUP *group = source->viewGroup())
            group_copy = group->viewPartner();
        if (group_copy != nullptr) {
            copy->setGroup(group_copy);
            if (GRAPHIC_LIST *members = group_copy->viewMemberList())
                members->addAtEnd(copy);
        } else {
            // A lens whose group was not copied keeps no group.
            copy->setGroup(nullptr);
        }
    }
    if (!errorPending()) {
        // Reference slot 1 ties the copy to the layer that now holds it.
        copy->setRef1(layer);
        graphics->addAtEnd(copy);
    }
    if (!errorPending() && is_lens)
        lenses->addAtEnd(static_cast<LENS *>(copy));
    // The copy is taken out of every list it could have reached, whichever step failed, and only
    // then deleted together with a lens's region. Otherwise a list could keep naming a deleted
    // object.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        graphics->removeMember(copy);
        if (lenses != nullptr)
            lenses->removeMember(copy);
        if (group_copy != nullptr)
            if (GRAPHIC_LIST *members = group_copy->viewMemberList())
                members->removeMember(copy);
        deleteGraphicWithRegion(copy);
    }
}

void OP_LIST_FILE::deleteAllGroups()
{
    CALL_GUARD guard;
    GROUP_LIST *groups = nullptr;
    viewGroupList(this, &groups);
    if (errorPending() || groups == nullptr)
        return;
    for (GROUP *group : listedMembers<GROUP>(groups)) {
        groups->removeMember(group);
        if (errorPending())
            return;
        delete group;
    }
}

// The list must belong elsewhere, since this file's own groups are deleted first. Null just leaves
// the file without groups.
void OP_LIST_FILE::replaceGroups(GROUP_LIST *groups)
{
    CALL_GUARD guard;
    deleteAllGroups();
    if (errorPending() || groups == nullptr)
        return;
    for (GROUP *group : listedMembers<GROUP>(groups)) {
        copyAndAddGroup(group);
        if (errorPending())
            return;
    }
}

void OP_LIST_FILE::copyAndAddGroup(GROUP *group)
{
    CALL_GUARD guard;
    GROUP_LIST *groups = nullptr;
    viewGroupList(this, &groups);
    if (errorPending())
        return;
    if (groups == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "An operation-list file has no group list", WHERE_OPL_GROUP);
        return;
    }
    // Lens copies are added to the new group's member list later, by addCopyToCurrOpLayer.
    GROUP *copy = new (std::nothrow) GROUP(group, GROUP::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(WHERE_OPL_GROUP);
        return;
    }
    if (!errorPending())
        groups->addAtEnd(copy);
    // This covers a failed constructor as well as a failed addition, so the removal may concern a
    // group that was not listed.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        groups->removeMember(copy);
        delete copy;
    }
}
