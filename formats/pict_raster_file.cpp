/*
 * Holds the export side of two formats: a PICT export is refused outright, while an AVI export
 * goes to the imaging library once the options supply a movie.
 */
#include "formats/pict_raster_file.h"

#include "formats/cfile_io.h"
#include "formats/custom_file_select.h"
#include "formats/export_options.h"
#include "formats/frame_list_avi.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"

namespace {

const char W_PICT_CREATE[] = "PICT_RASTER_FILE::create( PIX_STORE *, EXPORT_OPTIONS * )";
const char W_AVI_CREATE[] = "AVI_RASTER_FILE::create( PIX_STORE *, EXPORT_OPTIONS * )";

}  // namespace

void PICT_RASTER_FILE::create(PIX_STORE *, EXPORT_OPTIONS *)
{
    reportError(ERR_UNSUPPORTED_EXPORT, "Unsupported export format.", W_PICT_CREATE);
}

// A movie is written from the frames the options carry; a still picture
// is no movie.
void AVI_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    // Frames and movie settings are both required; lacking either, the call reports the error
    // before it asks for the disk path.
    if (options == nullptr || options->movie_frames == nullptr || options->movie_options == nullptr) {
        reportError(ERR_UNSUPPORTED_EXPORT, "Unsupported export format.", W_AVI_CREATE);
        return;
    }
    SaveWithImagingLibrary(store, viewDiskFile()->viewPath()->viewString(), IMAGING_FORMAT_AVI, 32, 0, TRUE,
                           options);
}
