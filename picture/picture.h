// PICTURE: a picture being edited, with its render layers and canvases.
//
// A picture is the persistent object file of its native picture file: its
// objects live in the entity store of sub-file 3 of the file, every class
// stored under its own type number.  So far it has what the pixel stores
// and the picture cache need: construction on a path and having the
// picture's display brought up to date from the pixels of one tile.
#pragma once

#include <cstdint>

#include "foundation/pers_object_file.h"
#include "pixels/store_picture.h"

class PIX_STORE;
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
};
