// CUSTOM_FILE_SELECT: the switchboard between file names and the format
// classes.  It tells which of the 21 format indices a file belongs to (by
// its four-byte type code, then its extension, then the signature its first
// bytes carry), makes the index's FOREIGN_RASTER_FILE for reading
// (getForeignFile) or writing (export), and builds a PICTURE from a foreign
// file.  The program keeps one instance (`theFileSelect`).
//
// Format indices: 0 unknown, 1 the system's own picture file, 2 TIFF,
// 3 PICT, 4 Photoshop 3.0, 5 Photoshop 2.0, 6 EPS, 7 Scitex CT, 8 Scitex LW,
// 9 Kodak Photo CD, 10 BMP, 11 MacPaint, 12 Targa, 13 Sun raster, 14 JPEG,
// 15 GIF, 16 raw, 17 placeholder, 18 operation list, 19 PNG, 20 AVI.
// Indices whose reader is not built read through the imaging library (the
// base class), which refuses what it does not know; indices whose writer is
// not built are refused by export with -5800.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/raw_raster_file.h"
#include "foundation/types.h"

class EXPORT_OPTIONS;
class FOREIGN_RASTER_FILE;
class PICTURE;
class TY_PATH;

constexpr int16_t FORMAT_COUNT = 21;
constexpr int16_t FORMAT_UNKNOWN = 0;
constexpr int16_t FORMAT_NATIVE = 1;
constexpr int16_t FORMAT_TIFF = 2;
constexpr int16_t FORMAT_PICT = 3;
constexpr int16_t FORMAT_PSD = 4;
constexpr int16_t FORMAT_PDD = 5;
constexpr int16_t FORMAT_EPS = 6;
constexpr int16_t FORMAT_SCITEX_CT = 7;
constexpr int16_t FORMAT_SCITEX_LW = 8;
constexpr int16_t FORMAT_PHOTO_CD = 9;
constexpr int16_t FORMAT_BMP = 10;
constexpr int16_t FORMAT_MACPAINT = 11;
constexpr int16_t FORMAT_TARGA = 12;
constexpr int16_t FORMAT_SUN = 13;
constexpr int16_t FORMAT_JPEG = 14;
constexpr int16_t FORMAT_GIF = 15;
constexpr int16_t FORMAT_RAW = 16;
constexpr int16_t FORMAT_PLACEHOLDER = 17;
constexpr int16_t FORMAT_OP_LIST = 18;
constexpr int16_t FORMAT_PNG = 19;
constexpr int16_t FORMAT_AVI = 20;

constexpr int32_t ERR_UNSUPPORTED_EXPORT = -5800;  // "Unsupported export format."
// A format whose files the system does not read (Photo CD, Sun raster).
constexpr int32_t ERR_FORMAT_NOT_READ = -5802;

// The bytes a detection looks at from the start of a file.
constexpr int32_t FORMAT_HEADER_BYTES = 128;

// Shows the operation-list file dialog; on OK its file name goes into
// `name` and the answer is TRUE (defined with the dialog, in dialogs/).
Boolean askOpListFileName(std::string *name);

class CUSTOM_FILE_SELECT {
public:
    CUSTOM_FILE_SELECT() = default;

    // The format index of the record's type code and file name; 0 when no
    // stage recognises it.  The signature stage reads the file's first 128
    // bytes (a missing or shorter file reads as what it holds, zero after).
    int16_t detectFileFormat();
    // The same for a file named by the caller, without the record.
    static int16_t detectFileFormatOf(const char *file_name, uint32_t type_code);
    // The same for a name, a type code (0 for none) and, instead of the
    // file, a header of up to 128 bytes (the fuzz target's entry).
    static int16_t detectFormat(uint32_t type_code, const char *file_name, const uint8_t *header, size_t size);
    // The type code of four characters ("JPEG"), as detection compares it.
    static uint32_t typeCodeOf(const char *four);

    // The reader of the index on the path, unopened; null without error for
    // EPS (6).  The two values are not used.
    void getForeignFile(const TY_PATH *path, int16_t format, FOREIGN_RASTER_FILE **file, int16_t = 1, int16_t = 1);
    // Writes the picture (or the options' save-request store) in the format.
    void exportPicture(const TY_PATH *path, int16_t format, PICTURE *picture, EXPORT_OPTIONS *options);
    // A reader of the file and a picture made from it, named by the
    // session's scratch names in the session's current picture folder.  No
    // picture (a null *picture) comes with the error that says why.
    void buildForeignPicture(const TY_PATH *path, int16_t format, PICTURE **picture, Boolean deferred);
    // Detects the record's file and builds its picture into `picture`.
    void UpdateCustomSelectData(Boolean foreign_file_create_deferred);
    // The whole opening of a picture file of the requested format (0:
    // detect it): format checks, then the picture.
    void openPicture(const char *name, PICTURE **picture, int16_t format);
    // Format-specific checks before an open; answers whether to go on.
    // Raw (16) and the placeholder (17) ask the "Raw" dialog how to read
    // the file: Cancel clears go; OK keeps its values in the record and
    // opens the file with them, go telling whether it reads.
    Boolean askFormatOptions(int16_t format);
    // The record's picture (read deferred); in fast mode a copy reduced by
    // 2 to the fast-mode exponent, marked as a fast-mode picture, instead,
    // the full picture let go unless it is one of ours (format 1).  The
    // full picture stays when no copy can be made (the reason pending).
    void openSelected(PICTURE **picture);

    // Writes the current picture's operation list under the name picked in
    // the "Save As" dialog; the name goes to *saved.  FALSE when nothing was
    // picked, there is no current picture, the name is the picture's own
    // file (message 4002) or the write failed (the reason pending).
    Boolean saveOpListAs(TY_PATH *saved);

    void resetOptions();
    void prepareExport(const char *name, int16_t format, Boolean fast_mode_source);
    static Boolean isFastMode();

    // Our own picture file at the path through the session's cache, with
    // whether the cache held it before and whether the file is a picture
    // file.  A file that is not one makes none: an object the cache made
    // for it goes again (null), one the cache held before stays.
    static PICTURE *cachedNativePicture(const TY_PATH *path, Boolean *held, Boolean *is_picture_file,
                                        const char *where);

    // The record.
    Boolean go = TRUE;
    uint32_t type_code = 0;
    const char *file_name = nullptr;
    int16_t format = 0;
    int16_t fast_mode_exponent = 1;
    Boolean fast_mode = FALSE;
    Boolean fast_mode_source = FALSE;
    PICTURE *picture = nullptr;
    // What the "Raw" dialog said; a raw reader made while they are given
    // reads by them, and the open keeps the raw format whatever the name.
    RAW_IMPORT_SETTINGS raw_settings;
    Boolean raw_settings_given = FALSE;
};

// The program's one record.
CUSTOM_FILE_SELECT &theFileSelect();
