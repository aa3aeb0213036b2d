/*
 * Adds two things to the base reader: saving through the imaging library, and a scan for embedded
 * paths once validation has succeeded.
 */
#include "formats/jpeg_raster_file.h"

#include "formats/cfile_io.h"
#include "formats/export_options.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"

void JPEG_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    if (store == nullptr || options == nullptr || viewDiskFile() == nullptr) {
        reportInvalidInvocation("JPEG_RASTER_FILE::create( RASTER_FILE *, EXPORT_OPTIONS * )");
        return;
    }
    saveFlag = options->whole_picture;
    int32_t quality = options->format_value;
    quality = requestedJpegQuality(options->save_request, quality);
    SaveWithImagingLibrary(store, viewDiskFile()->viewPath()->viewString(), IMAGING_FORMAT_JPEG, 24, quality,
                           saveFlag, options);
}

void JPEG_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    // Cleared before the base validation, so that a file that then fails does not keep the paths
    // of an earlier pass.
    pathRegions.clear();
    FOREIGN_RASTER_FILE::validateWithOrWithoutFeedBack(is_valid, feedBack, is_frgn_file);
    // The scan runs only on a file that was accepted without leaving an error pending.
    if (*is_valid && !errorPending())
        scanForPSPaths();
}
