// OP_LIST_FILE: an operation-list file (".OPL").  It keeps a picture's
// editing history apart from its pixels: the op layers with their
// graphics, the groups, the picture box they cover and a thumbnail of the
// source pixels under that box.  Its root is a PICTURE_ROOT, as a picture
// file's is, so the root views of op_layer.h (viewCurrOpLayerList,
// viewGroupList, viewPictureBBox, ...) serve both kinds alike.
//
// User header (after the object file's own 20 bytes):
//   20  "OP_LIST_FILE", NUL-padded to 16 bytes
//   36  int32 version 1
// Nothing reads this part back: opening checks only the object file's
// header.
//
// Filling a file: groups first (a lens copied into the file joins the copy
// of its group only when that copy exists), then the layers.  The first
// layer of the file is always one the file made itself (empty bounds,
// black RGB colour) holding copies of the source's first layer's graphics;
// the source's further layers are duplicated whole.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/pers_object_file.h"

class GRAPHIC;
class GRAPHIC_LIST;
class GROUP;
class GROUP_LIST;
class LENS;
class LENS_LIST;
class OP_LAYER_LIST;
class OP_RASTER_MGR;

constexpr int32_t OP_LIST_FILE_HEADER = 20;
constexpr int32_t OP_LIST_FILE_VERSION = 1;
constexpr int32_t OP_LIST_FILE_ID_POOL = 500;

class OP_LIST_FILE : public PERS_OBJECT_FILE {
public:
    // Over the file at the path; nothing is opened or created on disk.
    explicit OP_LIST_FILE(const TY_PATH *path);
    ~OP_LIST_FILE() override;

    void viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr) override { *mgr_ptr = opRasterMgr; }
    // The root's thumbnail (the source pixels under the picture box); null
    // when the export wrote none.
    void viewThumbNail(PIX_STORE **store_ptr) override;

    // Creates the file with its headers and an empty root, commits, and
    // leaves it acquired for writing.  A failure leaves no file on disk.
    void create();

    // Empties the current op-layer list (each layer's graphics deleted)
    // and leaves one fresh, empty layer in it.
    void flushOpLayerList();
    // flushOpLayerList, then copyOpLayers.
    void replaceOpLayers(OP_LAYER_LIST *layers);
    // The list's first layer's graphics go into the file's first layer;
    // the further layers are duplicated.  The picture box becomes the
    // union of the copied graphics' total boxes (lenses always; other
    // graphics unless they need the whole picture).
    void copyOpLayers(OP_LAYER_LIST *layers);
    void copyGraphicsToCurrOpLayer(GRAPHIC_LIST *graphics);
    void copyLensToCurrOpLayer(LENS *lens);
    void copyGraphicToCurrOpLayer(GRAPHIC *graphic);
    void viewCurrOpLayerGraphicList(GRAPHIC_LIST **list_ptr);
    void viewCurrOpLayerLensList(LENS_LIST **list_ptr);
    // Removes every graphic of the current op layer and deletes it.
    void deleteCurrOpLayerGraphics();

    // deleteAllGroups, then a copy of each group in order.
    void replaceGroups(GROUP_LIST *groups);
    void deleteAllGroups();
    void copyAndAddGroup(GROUP *group);

private:
    // The copy joins the current layer (its owner), its graphic list and,
    // for a lens, its lens list and the copy of its group.
    void addCopyToCurrOpLayer(GRAPHIC *source, Boolean is_lens, const char *where);
    // Unites the graphic's total box into the box unless the graphic is
    // not a lens and needs the whole picture.
    static void uniteCopiedBox(GRAPHIC *graphic, BBOX &box);

    OP_RASTER_MGR *opRasterMgr = nullptr;
    int32_t idPoolEntries[OP_LIST_FILE_ID_POOL];
};
