#include "formats/foreign_raster_file.h"

#include "foundation/error_slots.h"
#include "kernels/otype.h"

FOREIGN_RASTER_FILE::FOREIGN_RASTER_FILE() = default;

FOREIGN_RASTER_FILE::~FOREIGN_RASTER_FILE() = default;

void FOREIGN_RASTER_FILE::viewFirst(char *tile, Boolean *last)
{
    CALL_GUARD guard;
    currentTile = 1;
    viewTile(tile);
    if (errorPending()) {
        currentTile = 0;
        return;
    }
    *last = tileCount == 1;
    ++currentTile;
}

void FOREIGN_RASTER_FILE::viewNext(char *tile, Boolean *last)
{
    CALL_GUARD guard;
    static const char where[] = "FOREIGN_RASTER_FILE::viewNext( char *, Boolean *)";
    if (currentTile == 0) {
        reportError(ERR_FOREIGN_INVALID_TILE, "Attempt to view invalid tile", where);
        return;
    }
    if (currentTile > tileCount) {
        reportError(ERR_FOREIGN_END_OF_FILE, "End of raster file reached", where);
        return;
    }
    viewTile(tile);
    if (errorPending()) return;
    *last = currentTile == tileCount;
    ++currentTile;
}

void FOREIGN_RASTER_FILE::viewTile(char *)
{
    // The imaging-library reader of the base class comes with the formats.
    reportInvalidInvocation("FOREIGN_RASTER_FILE::viewTile( char * )");
}

void FOREIGN_RASTER_FILE::setTileSize(uint32_t tileW, uint32_t tileH, int32_t *columns, int32_t *rows)
{
    tileWidth = tileW;
    tileHeight = tileH;
    tileColumns = tileW == 0 ? 0 : int32_t((uint64_t(width) + tileW - 1) / tileW);
    tileRows = tileH == 0 ? 0 : int32_t((uint64_t(height) + tileH - 1) / tileH);
    padX = tileW == 0 ? 0 : int32_t((tileW - width % tileW) % tileW);
    padY = tileH == 0 ? 0 : int32_t((tileH - height % tileH) % tileH);
    tileCount = tileRows * tileColumns;
    rowBytes = int32_t(width * pixelBytes);
    tileRowBytes = int32_t(tileW * pixelBytes);
    *columns = tileColumns;
    *rows = tileRows;
}

void FOREIGN_RASTER_FILE::setPixelType(Otype type)
{
    pixelType = type;
    pixelBytes = (type >= 0 && type < OTYPE_COUNT_WITH_HSB) ? uint32_t(pixBytesPerPixel[type]) : 0;
}

void FOREIGN_RASTER_FILE::validate(Boolean *valid)
{
    *valid = width != 0 && height != 0 ? TRUE : FALSE;
    if (*valid)
        fileKind = 1;
}

void FOREIGN_RASTER_FILE::takeRegions(std::vector<FOREIGN_REGION> *regions)
{
    for (FOREIGN_REGION &entry : pathRegions)
        regions->push_back(std::move(entry));
    pathRegions.clear();
}
