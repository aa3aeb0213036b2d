// The classes of formats that are recognised but not read here.
//
// PICT_RASTER_FILE: Macintosh pictures; every file is reported invalid
// (so opening one ends in message 4044) and `create` writes nothing and
// says so (-5800), rather than let a save without a file pass for one.
// PLACEHOLDER_RASTER_FILE: the reader a cancelled raw import leaves behind;
// as PICT, and its `close` leaves the disk file open until the object is
// destroyed.
// AVI_RASTER_FILE: AVI movies, read like the base class (through the
// imaging library); a still is not written as a movie: `create` writes
// nothing and reports -5800.
#pragma once

#include <cstdint>

#include "formats/foreign_raster_file.h"

class PICT_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit PICT_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}
    ~PICT_RASTER_FILE() override = default;
    // Invalid, whatever the file holds; is_frgn_file is left alone.
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *) override { *is_valid = FALSE; }
    // Reports -5800 "Unsupported export format."; the disk is not touched.
    void create(PIX_STORE *, EXPORT_OPTIONS *) override;
};

class PLACEHOLDER_RASTER_FILE : public PICT_RASTER_FILE {
public:
    explicit PLACEHOLDER_RASTER_FILE(const TY_PATH *path) : PICT_RASTER_FILE(path) {}
    // The disk file is closed here, since close leaves it open.
    ~PLACEHOLDER_RASTER_FILE() override { FOREIGN_RASTER_FILE::close(); }
    void close() override {}
};

class AVI_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit AVI_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}
    ~AVI_RASTER_FILE() override = default;
    // Reports -5800 "Unsupported export format."; the disk is not touched.
    void create(PIX_STORE *, EXPORT_OPTIONS *) override;
};
