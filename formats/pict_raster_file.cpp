#include "formats/pict_raster_file.h"

#include "formats/custom_file_select.h"
#include "foundation/error_slots.h"

namespace {

const char W_PICT_CREATE[] = "PICT_RASTER_FILE::create( PIX_STORE *, EXPORT_OPTIONS * )";
const char W_AVI_CREATE[] = "AVI_RASTER_FILE::create( PIX_STORE *, EXPORT_OPTIONS * )";

}  // namespace

void PICT_RASTER_FILE::create(PIX_STORE *, EXPORT_OPTIONS *)
{
    reportError(ERR_UNSUPPORTED_EXPORT, "Unsupported export format.", W_PICT_CREATE);
}

void AVI_RASTER_FILE::create(PIX_STORE *, EXPORT_OPTIONS *)
{
    reportError(ERR_UNSUPPORTED_EXPORT, "Unsupported export format.", W_AVI_CREATE);
}
