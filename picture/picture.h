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

class TILE;

// "canvas layer list not set"
constexpr int32_t ERR_CANVAS_LAYERS_NOT_SET = -500;
// The container sub-file of a picture file that holds its object store.
constexpr int32_t PICTURE_STORE_SUBFILE = 3;

class PICTURE : public PERS_OBJECT_FILE {
public:
    // An unopened picture for the file at the path; the file is neither
    // created nor opened.
    explicit PICTURE(const TY_PATH *path);
    ~PICTURE() override;

    // Has every canvas layer of the picture update its display from the
    // tile's pixels.  A picture without canvas layers reports -500.
    virtual void updateDisplay(TILE *tile);

    // The path of the picture's file; null for a picture without a file.
    const TY_PATH *viewFilePath() const;

protected:
    // A picture without a file, for displays that only take tiles.
    PICTURE();

private:
    void fillTypeTable();

    // Entry 0 is 0, entry n is n: the object file stores every class under
    // its own type number.
    int32_t typeTable[501] = {};
};
