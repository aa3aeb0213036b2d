// JPEG_RASTER_FILE: JPEG files, read and written through the imaging
// library (platform/imaging_library.h via CFileIO).  Reading and validation
// are the base class's; `create` saves the store with the quality factor of
// the options (the save request's JPEG dialog when there is one, else
// `format_value`).
#pragma once

#include "formats/foreign_raster_file.h"

class JPEG_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit JPEG_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}
    ~JPEG_RASTER_FILE() override = default;

    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;
    // The base's validation, then the file's Photoshop paths are collected.
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    Boolean viewSaveFlag() const { return saveFlag; }

private:
    Boolean saveFlag = FALSE;
};
