// CURR_PIX_STORE: the native raster file plus a record of the tiles edited
// since the picture last took them: one bit per page in a BIT_ARRAY, and a
// changed flag.  The picture keeps its current pixels in one and, in idle
// time, takes the edited tiles one at a time to bring its thumbnail up to
// date.
#pragma once

#include "pixels/ty_raster_file.h"

class BIT_ARRAY;

class CURR_PIX_STORE : public TY_RASTER_FILE {
public:
    explicit CURR_PIX_STORE(RASTER_FILE_PATH *path);
    explicit CURR_PIX_STORE(V787_FILE *other);
    ~CURR_PIX_STORE() override;

    void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                  uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                  char *backgroundPixel, int32_t scale, Boolean option) override;
    void open(Boolean readOnly) override;
    // Records page n as edited; a page number the record does not cover is
    // refused and the page given back.
    void editPage(int32_t pageNumber, PAGE **page) override;
    void editPageToOverwrite(int32_t pageNumber, PAGE **page) override;
    void undo(PAGES **pages, Boolean *stepTaken) override;
    void redo(PAGES **pages, Boolean *stepTaken) override;
    void undoAll() override;
    void redoAll() override;
    void rollback() override;

    // The record of edited tiles; the picture reads and clears its bits.
    void viewEditedTiles(BIT_ARRAY **out) const { *out = editedTiles; }
    void markAllEdited();
    Boolean isChanged() const { return changed; }
    void clearChanged() { changed = FALSE; }

private:
    // A new, clear record of as many bits as the file has pages.
    void makeEditedTiles(const char *where);
    // Sets page n's bit; a page the record cannot hold is given back and
    // the edit refused.
    void noteEdited(int32_t pageNumber, PAGE **page);

    BIT_ARRAY *editedTiles = nullptr;
    Boolean changed = FALSE;
};
