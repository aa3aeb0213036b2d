/*
 * Adds a record of edits to the calls of the native raster file. The overrides let the base class
 * do the work, and a page handed out for editing then gets its bit set in editedTiles and raises
 * the changed flag. Creating or opening the store makes the record, so one of the two must have
 * succeeded before an edit is accepted. Undo, redo and rollback raise the flag but leave the bits
 * as they are.
 */
#include "pixels/curr_pix_store.h"

#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "pixels/bit_array.h"
#include "pixels/raster_record.h"

CURR_PIX_STORE::CURR_PIX_STORE(RASTER_FILE_PATH *path) : TY_RASTER_FILE(path) {}

CURR_PIX_STORE::CURR_PIX_STORE(V787_FILE *other) : TY_RASTER_FILE(other) {}

CURR_PIX_STORE::~CURR_PIX_STORE() { delete editedTiles; }

void CURR_PIX_STORE::makeEditedTiles(const char *where)
{
    CALL_GUARD guard;
    delete editedTiles;
    // Cleared before the allocation, so that the field does not point at the deleted record if no
    // new one can be had.
    editedTiles = nullptr;
    editedTiles = checkedNew<BIT_ARRAY>(where, container->viewPageCount());
}

void CURR_PIX_STORE::__create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                              uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                              char *backgroundPixel, int32_t scaleIn, Boolean option)
{
    CALL_GUARD guard;
    TY_RASTER_FILE::__create(widthBytes, height, type, tileWidthBytes, tileHeight, bytesPerPixel, box, resolution,
                             backgroundPixel, scaleIn, option);
    if (errorPending())
        return;
    makeEditedTiles("CURR_PIX_STORE::__create( u_int, u_int, Otype, u_int, u_int, u_int, \t\t\t\t"
                    "BBOX , float , char*, long, Boolean )");
}

void CURR_PIX_STORE::open(Boolean readOnly)
{
    CALL_GUARD guard;
    TY_RASTER_FILE::open(readOnly);
    // A record that is already there is kept, so bits not yet taken survive a second open.
    if (errorPending() || editedTiles != nullptr)
        return;
    makeEditedTiles("CURR_PIX_STORE::open( Boolean )");
}

void CURR_PIX_STORE::editPage(int32_t pageNumber, PAGE **page)
{
    CALL_GUARD guard;
    TY_RASTER_FILE::editPage(pageNumber, page);
    if (errorPending())
        return;
    noteEdited(pageNumber, page);
}

void CURR_PIX_STORE::editPageToOverwrite(int32_t pageNumber, PAGE **page)
{
    CALL_GUARD guard;
    // A page the record would refuse goes the usual way, so that the
    // working level never keeps a page of unknown bytes.
    if (editedTiles == nullptr || pageNumber < 0 || pageNumber >= editedTiles->viewSize()) {
        // With a record of 12 bits, page 11 passes this test, while -1 and 12 come here and are
        // settled by noteEdited.
        editPage(pageNumber, page);
        return;
    }
    TY_RASTER_FILE::editPageToOverwrite(pageNumber, page);
    if (errorPending())
        return;
    noteEdited(pageNumber, page);
}

void CURR_PIX_STORE::noteEdited(int32_t pageNumber, PAGE **page)
{
    try {
        if (editedTiles == nullptr)
            throw TY_EXCEPTION{errorLevel, 0, errorMessage[errorLevel], errorWhere[errorLevel]};
        editedTiles->setBit(pageNumber);
    } catch (const TY_EXCEPTION &) {
        // An edit the record cannot hold would be lost to the thumbnail:
        // the page goes back and the edit is refused.
        freePage(*page);
        *page = nullptr;
        // An error already pending is kept; this one covers a refusal without an error, such as a
        // missing record.
        if (!errorPending())
            reportError(ERR_RASTER_DAMAGED, "The page is not one of the store's tiles",
                        "CURR_PIX_STORE::editPage( long, PAGE** )");
        return;
    }
    changed = TRUE;
}

void CURR_PIX_STORE::undo(PAGES **pages, Boolean *stepTaken)
{
    // Raised before the step, so the flag stays up even when the step fails or none is taken.
    changed = TRUE;
    TY_RASTER_FILE::undo(pages, stepTaken);
}

void CURR_PIX_STORE::redo(PAGES **pages, Boolean *stepTaken)
{
    changed = TRUE;
    TY_RASTER_FILE::redo(pages, stepTaken);
}

void CURR_PIX_STORE::undoAll()
{
    changed = TRUE;
    TY_RASTER_FILE::undoAll();
}

void CURR_PIX_STORE::redoAll()
{
    changed = TRUE;
    TY_RASTER_FILE::redoAll();
}

void CURR_PIX_STORE::rollback()
{
    changed = TRUE;
    TY_RASTER_FILE::rollback();
}

void CURR_PIX_STORE::markAllEdited()
{
    if (editedTiles != nullptr)
        editedTiles->setAll();
    changed = TRUE;
}
