/*
 * Turns a chosen file into a picture and writes pictures out in other programs' formats. Opening
 * runs from openPicture through askFormatOptions, which tries the file, to openSelected and
 * UpdateCustomSelectData, which settle the format and either take a native picture from the cache
 * or have the picture directory build one from a reader. These steps pass the file name, format,
 * raw settings and go flag through the record's fields, so their order matters. Saving goes
 * through exportPicture, which works from its arguments. A registration at program start lends the
 * opening path to the session's source slots.
 */
#include "formats/custom_file_select.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "editor/session.h"
#include "editor/source_pictures.h"
#include "effects/ty_utilities.h"
#include "formats/bmp_raster_file.h"
#include "formats/eps_raster_file.h"
#include "formats/export_options.h"
#include "formats/foreign_raster_file.h"
#include "formats/gif_raster_file.h"
#include "formats/jpeg_raster_file.h"
#include "formats/macpaint_raster_file.h"
#include "formats/pict_raster_file.h"
#include "formats/png_raster_file.h"
#include "formats/ps30_raster_file.h"
#include "formats/raw_raster_file.h"
#include "formats/scitex_raster_file.h"
#include "formats/tga_raster_file.h"
#include "formats/tiff_raster_file.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "platform/binary_stream.h"
#include "platform/file_system.h"

namespace {

const char W_CFS_GET[] = "CUSTOM_FILE_SELECT::getForeignFile( TY_PATH*, int, FOREIGN_RASTER_FILE**, short, short )";
const char W_CFS_EXPORT[] = "CUSTOM_FILE_SELECT::export( TY_PATH *, int, PICTURE * )";
const char W_CFS_UPDATE[] = "CUSTOM_FILE_SELECT::UpdateCustomSelectData( Boolean foreign_file_create_deferred )";
const char W_CFS_BUILD[] = "CUSTOM_FILE_SELECT::buildForeignPicture( )";
const char W_CFS_SELECTED[] = "CUSTOM_FILE_SELECT::openSelected( PICTURE ** )";

// Fast-mode copies are reduced by 2 to the exponent; the picture directory
// reduces by 1 to 255.
constexpr int16_t CFS_MAX_FAST_EXPONENT = 7;

constexpr int32_t MSG_CFS_CANNOT_OVERWRITE = 4002;
constexpr int32_t MSG_CFS_CANNOT_OPEN = 4044;
constexpr int32_t MSG_CFS_EPS = 4084;
constexpr int32_t MSG_CFS_OPEN_IN_FAST_MODE = 4092;

// Type codes and extensions by index; "" never matches.  Three-character
// codes are followed by a zero byte.
const char CFS_TYPE_CODES[FORMAT_COUNT][5] = {
    "",     "TSYN", "TIFF", "PICT", "8BPS", "8BIM", "EPSF", "..CT", "..LW", "PCDI", "BMP ",
    "PNTG", "TPIC", "",     "JPEG", "GIFf", "",     "",     "OPL",  "PNG",  "AVI",
};
const char CFS_EXTENSIONS[FORMAT_COUNT][5] = {
    "",  ".TSY", ".TIF", ".PIC", ".PSD", ".PDD", "",     ".SCT", ".SCW", ".PCD", ".BMP",
    "",  ".TGA", ".SUN", ".JPG", ".GIF", ".RAW", "",     ".OPL", ".PNG", ".AVI",
};

// Shared by all records, not a field: UpdateCustomSelectData copies the record's fast_mode here,
// and isFastMode answers from the latest copy.
bool fastModeFlag = false;

bool startsWith(const uint8_t *header, size_t size, size_t at, const char *text, size_t length)
{
    // The length test comes first, so bytes beyond those read from a short file are not compared.
    // memcmp is used because some patterns contain zero bytes, where strncmp would stop.
    return at + length <= size && std::memcmp(header + at, text, length) == 0;
}

int16_t formatOfSignature(const uint8_t *h, size_t size)
{
    if (startsWith(h, size, 0, "MM\x00\x2A", 4) || startsWith(h, size, 0, "II\x2A\x00", 4)) return 2;
    // The results are positions in CFS_TYPE_CODES. Two letters alone would match many texts, so a
    // BMP must also have its four reserved bytes at offset 6 zero.
    if (startsWith(h, size, 0, "BM", 2) && startsWith(h, size, 6, "\0\0\0\0", 4)) return 10;
    if (startsWith(h, size, 0, "GIF89a", 6) || startsWith(h, size, 0, "GIF87a", 6)) return 15;
    if (startsWith(h, size, 0, "8BPS", 4)) return 4;
    if (startsWith(h, size, 0, "8BIM", 4) || startsWith(h, size, 0, ".PDD", 4)) return 5;
    if (startsWith(h, size, 0, "%!PS-Adobe-", 11)) return 6;
    if (startsWith(h, size, 80, "CT", 2)) return 7;
    if (startsWith(h, size, 80, "LW", 2)) return 8;
    if (startsWith(h, size, 0, "\xFF\xD8\xFF\xE0", 4) || startsWith(h, size, 0, ".JPG", 4)) return 14;
    if (startsWith(h, size, 0, "V787FILE", 8)) return 1;
    return 0;
}

void tellUser(int32_t text_id)
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->showMessage(text_id, -1, 0);
}

// The store a save reads: the request's, else the picture's pixels.
PIX_STORE *exportedStore(PICTURE *picture, EXPORT_OPTIONS *options)
{
    if (options != nullptr && options->save_request != nullptr && options->save_request->store != nullptr)
        return options->save_request->store;
    PIX_STORE *store = nullptr;
    if (picture == nullptr)
        return nullptr;
    // The source pixels come first, then the work store, then the current one. The result can
    // still be null, and exportPicture then refuses the save for formats that need pixels.
    picture->viewSrcPixStore(&store);
    if (store == nullptr)
        picture->viewWorkPixStore(&store);
    if (store == nullptr)
        picture->viewCurrPixStore(&store);
    return store;
}

// The session's picture folder and a free picture name in it (held in the
// name generator's buffer); without a session's folder and names nothing
// and -3.
char *newPictureName(PICTURE_DIRECTORY **directory, const char *where)
{
    *directory = nullptr;
    SESSION *session = SESSION::current();
    if (session != nullptr)
        session->viewCurrentPicDir(directory);
    OP_RASTER_MGR *names = session != nullptr ? session->viewScratchNames() : nullptr;
    char *name = nullptr;
    if (*directory == nullptr || names == nullptr)
        reportInvalidInvocation(where);
    else
        // The scratch names are free in the scratch folder; the picture
        // folder may keep files of an earlier session under them.
        for (int attempt = 0; attempt < 10000; ++attempt) {
            names->genPicturePathName(&name);
            if (errorPending() || name == nullptr)
                return nullptr;
            TY_PATH candidate((std::string((*directory)->viewPath()->viewString()) + name).c_str());
            if (!OS_FILE::exists(&candidate))
                break;
        }
    return name;
}

}  // namespace

CUSTOM_FILE_SELECT &theFileSelect()
{
    // One record for the whole program, made at the first call. Its fields survive from one use to
    // the next, which is why openPicture starts with resetOptions.
    static CUSTOM_FILE_SELECT record;
    return record;
}

uint32_t CUSTOM_FILE_SELECT::typeCodeOf(const char *four)
{
    // The first character goes into the lowest byte: "BMP " gives 0x20504D42. Shorter codes are
    // filled with zero bytes, so "PNG" gives 0x00474E50, and a null text gives 0, the value
    // detectFormat takes for no code.
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && four != nullptr && four[i] != '\0'; ++i)
        bytes[i] = uint8_t(four[i]);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

int16_t CUSTOM_FILE_SELECT::detectFormat(uint32_t code, const char *name, const uint8_t *header, size_t size)
{
    if (code != 0)
        for (int16_t i = 0; i < FORMAT_COUNT; ++i)
            if (CFS_TYPE_CODES[i][0] != '\0' && typeCodeOf(CFS_TYPE_CODES[i]) == code)
                return i;
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length >= 4) {
        char tail[5] = {};
        // The last four characters must include the dot, so a.tiff gives TIFF, matches nothing and
        // is left to the signature. The cast keeps toupper from receiving a negative value, which
        // is undefined.
        for (int i = 0; i < 4; ++i)
            tail[i] = char(std::toupper(static_cast<unsigned char>(name[length - 4 + size_t(i)])));
        for (int16_t i = 0; i < FORMAT_COUNT; ++i)
            if (CFS_EXTENSIONS[i][0] != '\0' && std::strcmp(tail, CFS_EXTENSIONS[i]) == 0)
                return i;
    }
    return header != nullptr ? formatOfSignature(header, size) : 0;
}

int16_t CUSTOM_FILE_SELECT::detectFileFormat() { return detectFileFormatOf(file_name, type_code); }

int16_t CUSTOM_FILE_SELECT::detectFileFormatOf(const char *file_name, uint32_t type_code)
{
    // The signatures are those that begin image files, so the file's first
    // bytes are what they are tested against.
    uint8_t header[FORMAT_HEADER_BYTES] = {};
    size_t got = 0;
    uint64_t size = 0;
    if (file_name != nullptr && pathSize(file_name, &size)) {
        BINARY_STREAM stream;
        // A file smaller than the buffer is asked only for the bytes it has. If it cannot be
        // opened or read, got stays 0, no signature matches, and the code and name still decide.
        const size_t want = size < sizeof header ? size_t(size) : sizeof header;
        if (stream.open(file_name, STREAM_READ) && stream.read(header, want))
            got = want;
        stream.close();
    }
    return detectFormat(type_code, file_name, header, got);
}

// The caller owns the reader returned and must delete it. An index without a case of its own gets
// the general reader instead of an error.
void CUSTOM_FILE_SELECT::getForeignFile(const TY_PATH *path, int16_t index, FOREIGN_RASTER_FILE **file, int16_t,
                                        int16_t)
{
    CALL_GUARD guard;
    *file = nullptr;
    switch (index) {
    // No reader and no error: askFormatOptions lets such a file through, and
    // UpdateCustomSelectData then tells the user about it.
    case FORMAT_EPS: return;
    case FORMAT_PHOTO_CD:
        reportError(ERR_FORMAT_NOT_READ, "Kodak Photo CD files cannot be read", W_CFS_GET);
        return;
    case FORMAT_SUN:
        reportError(ERR_FORMAT_NOT_READ, "Sun raster files cannot be read", W_CFS_GET);
        return;
    case FORMAT_BMP: *file = checkedNew<BMP_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_TIFF: *file = checkedNew<TIFF_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_PICT: *file = checkedNew<PICT_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_PSD: *file = checkedNew<PS30_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_PDD: *file = checkedNew<PS20_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_MACPAINT: *file = checkedNew<MACPAINT_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_JPEG: *file = checkedNew<JPEG_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_GIF: *file = checkedNew<GIF_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_PNG: *file = checkedNew<PNG_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_SCITEX_CT: *file = checkedNew<SCITEX_CT_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_SCITEX_LW: *file = checkedNew<SCITEX_LW_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_TARGA: *file = checkedNew<TGA_RASTER_FILE>(W_CFS_GET, path); return;
    case FORMAT_RAW: {
        // Raw bytes do not describe their own layout. The answers stored by askFormatOptions are
        // passed to each new reader, since the one it tried the file with is gone by then.
        RAW_RASTER_FILE *raw = checkedNew<RAW_RASTER_FILE>(W_CFS_GET, path);
        if (raw != nullptr && raw_settings_given)
            raw->setImportSettings(raw_settings);
        *file = raw;
        return;
    }
    case FORMAT_PLACEHOLDER: *file = checkedNew<PLACEHOLDER_RASTER_FILE>(W_CFS_GET, path); return;
    default: *file = checkedNew<FOREIGN_RASTER_FILE>(W_CFS_GET, path); return;
    }
}

void CUSTOM_FILE_SELECT::exportPicture(const TY_PATH *path, int16_t index, PICTURE *of, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    std::unique_ptr<FOREIGN_RASTER_FILE> writer;
    switch (index) {
    case FORMAT_BMP: writer.reset(checkedNew<BMP_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_TIFF: writer.reset(checkedNew<TIFF_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_PSD: writer.reset(checkedNew<PS30_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_JPEG: writer.reset(checkedNew<JPEG_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_GIF: writer.reset(checkedNew<GIF_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_PNG: writer.reset(checkedNew<PNG_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_SCITEX_CT: writer.reset(checkedNew<SCITEX_CT_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_TARGA: writer.reset(checkedNew<TGA_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_RAW: writer.reset(checkedNew<RAW_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    // Made, but they write no file and say so.
    case FORMAT_PICT: writer.reset(checkedNew<PICT_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_AVI: writer.reset(checkedNew<AVI_RASTER_FILE>(W_CFS_EXPORT, path)); break;
    case FORMAT_EPS: {
        // EPS writes the picture itself, not through create and convert;
        // a failed write removes its own file.
        ENCAP_POSTSCRIPT_FILE eps(path);
        if (of == nullptr)
            reportInvalidInvocation(W_CFS_EXPORT);
        else
            eps.exportPicture(of);
        return;
    }
    default:
        // Every other index has no writer here: refused, never a silent
        // success without a file.
        reportError(ERR_UNSUPPORTED_EXPORT, "Unsupported export format.", W_CFS_EXPORT);
        return;
    }
    if (writer == nullptr)
        return;
    // The writer is declared before these defaults and would outlive them at the end of the
    // function; the explicit writer.reset() below destroys it while they still exist.
    EXPORT_OPTIONS defaults;
    EXPORT_OPTIONS *settings = options != nullptr ? options : &defaults;
    PIX_STORE *store = exportedStore(of, settings);
    const bool writes = index != FORMAT_PICT && index != FORMAT_AVI;
    if (store == nullptr && writes) {
        reportInvalidInvocation(W_CFS_EXPORT);
        return;
    }
    // A file that was there before and that the writer never opened is
    // somebody's: a refused save leaves it alone.
    const bool existed = path != nullptr && OS_FILE::exists(path);
    settings->picture = of;
    writer->create(store, settings);
    const bool failed = errorPending();
    // Asked while the writer still has its file, before close ends that state. A file that appears
    // where none was before also counts as the writer's.
    const bool touched = writer->isDiskFileOpen() || (path != nullptr && !existed && OS_FILE::exists(path));
    NESTED_LEVEL cleanup;
    writer->endWrite();
    writer->close();
    writer.reset();
    // A file cut short by a failed save is not left behind as a picture.
    if (failed && path != nullptr && (writes || touched)) {
        OS_FILE partial(path);
        if (OS_FILE::exists(path))
            partial.removeDiskFile();
    }
    clearError();
}

// The cache keeps ownership of the picture returned. A picture returned with is_picture_file FALSE
// was held before and fails its check now; a new entry that fails is removed and yields null
// instead, so callers must tell the two outcomes apart.
PICTURE *CUSTOM_FILE_SELECT::cachedNativePicture(const TY_PATH *path, Boolean *held, Boolean *is_picture_file,
                                                  const char *where)
{
    *held = FALSE;
    *is_picture_file = FALSE;
    PICTURE_CACHE *cache = nullptr;
    if (SESSION *session = SESSION::current())
        session->viewPictureCache(&cache);
    if (cache == nullptr) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    PICTURE *found = nullptr;
    Boolean is_new = FALSE;
    cache->getByPath(path, &found, &is_new);
    if (errorPending() || found == nullptr)
        return nullptr;
    *held = is_new ? FALSE : TRUE;
    *is_picture_file = found->validate();
    // Another program's file must not stay cached as if it were a picture;
    // a picture the cache held before may be in use and stays.
    if (!*is_picture_file && is_new) {
        PICTURE *taken = nullptr;
        Boolean removed = FALSE;
        cache->remove(path, &taken, &removed);
        // Deleted only when the cache has handed back this very object; otherwise the cache could
        // still point at it.
        if (removed && taken == found)
            delete found;
        return nullptr;
    }
    return found;
}

// Joins a new reader to a new picture in the session's folder. Asking for deferral is not enough
// to pass the reader on: it changes hands only if the finished picture says it is deferred, and is
// deleted here in the other outcomes, failure included.
void CUSTOM_FILE_SELECT::buildForeignPicture(const TY_PATH *path, int16_t index, PICTURE **out, Boolean deferred)
{
    CALL_GUARD guard;
    *out = nullptr;
    FOREIGN_RASTER_FILE *reader = nullptr;
    getForeignFile(path, index, &reader);
    if (reader == nullptr) {
        if (!errorPending())
            reportError(ERR_FORMAT_NOT_READ, "The file's format cannot be read", W_CFS_BUILD);
        return;
    }
    PICTURE_DIRECTORY *directory = nullptr;
    char *name = newPictureName(&directory, W_CFS_BUILD);
    if (!errorPending())
        directory->createPicture(name, reader, deferred, out);
    // A deferred picture keeps its reader and reads its tiles later.
    if (errorPending() || !deferred || *out == nullptr || !(*out)->isDeferred()) {
        NESTED_LEVEL cleanup;
        delete reader;
    }
}

void CUSTOM_FILE_SELECT::UpdateCustomSelectData(Boolean deferred)
{
    CALL_GUARD guard;
    // Cleared first, so that a refused or failed opening does not leave the picture of an earlier
    // one in the record.
    picture = nullptr;
    if (!go)
        return;
    // Raw pixels carry no mark of their own: a file the "Raw" dialog was
    // answered for is read as raw whatever its name.
    const int16_t detected = detectFileFormat();
    // Apart from the raw case, the format noted by askFormatOptions is replaced by the one
    // detected now, so the index asked for earlier does not decide how the file is read.
    format = format == FORMAT_RAW && raw_settings_given ? FORMAT_RAW : detected;
    fastModeFlag = fast_mode != FALSE;
    TY_PATH path(file_name != nullptr ? file_name : "");
    if (format == FORMAT_NATIVE) {
        Boolean held = FALSE, is_picture_file = FALSE;
        PICTURE *found = cachedNativePicture(&path, &held, &is_picture_file, W_CFS_UPDATE);
        if (errorPending() || found == nullptr)
            return;
        // A picture already open as a reduced fast-mode copy cannot be
        // opened again in full under the same name.
        if (held && (found->isFastModeMarked() || found->isInFastMode())) {
            tellUser(MSG_CFS_OPEN_IN_FAST_MODE);
            reportError(ERR_SILENT_ABORT, "", W_CFS_UPDATE);
            return;
        }
        if (is_picture_file)
            picture = found;
        else if (held) {
            // Only a picture cached earlier that no longer passes validation gets here; a new
            // entry that fails has already come back as null.
            tellUser(MSG_CFS_CANNOT_OPEN);
            reportError(ERR_SILENT_ABORT, "", W_CFS_UPDATE);
        }
        return;
    }
    if (format == FORMAT_EPS) {
        tellUser(MSG_CFS_EPS);
        reportError(ERR_SILENT_ABORT, "", W_CFS_UPDATE);
        return;
    }
    buildForeignPicture(&path, format, &picture, deferred);
    if (errorPending() || picture != nullptr)
        return;
    tellUser(MSG_CFS_CANNOT_OPEN);
    reportError(ERR_SILENT_ABORT, "", W_CFS_UPDATE);
}

// Tries the file before it is opened and answers in two ways. The return value is FALSE for an
// error or for a native file that is no picture; a cancelled raw dialog, or a file the reader does
// not accept, sets go to FALSE and can still return TRUE. Callers therefore test both.
Boolean CUSTOM_FILE_SELECT::askFormatOptions(int16_t requested)
{
    CALL_GUARD guard;
    format = requested;
    TY_PATH path(file_name != nullptr ? file_name : "");
    if (requested == FORMAT_NATIVE) {
        Boolean held = FALSE, is_picture_file = FALSE;
        cachedNativePicture(&path, &held, &is_picture_file, W_CFS_UPDATE);
        return errorPending() || !is_picture_file ? FALSE : TRUE;
    }
    FOREIGN_RASTER_FILE *reader = nullptr;
    getForeignFile(&path, requested, &reader);
    if (reader == nullptr)
        return errorPending() ? FALSE : TRUE;
    std::unique_ptr<FOREIGN_RASTER_FILE> owned(reader);
    if (requested == FORMAT_RAW || requested == FORMAT_PLACEHOLDER) {
        if (!askRawImportSettings(&raw_settings)) {
            go = FALSE;
        } else {
            raw_settings_given = TRUE;
            // The placeholder index also asks the dialog, but its reader gets the settings only if
            // it is a RAW_RASTER_FILE; the cast gives null otherwise.
            if (auto *raw = dynamic_cast<RAW_RASTER_FILE *>(reader))
                raw->setImportSettings(raw_settings);
            Boolean is_frgn_file = FALSE;
            reader->open(TRUE, &is_frgn_file);
            go = is_frgn_file;
        }
    }
    {
        NESTED_LEVEL cleanup;
        // This reader served the trial only; buildForeignPicture makes its own. It is closed
        // before it is destroyed, so the file can be opened again.
        reader->close();
        owned.reset();
    }
    return errorPending() ? FALSE : TRUE;
}

void CUSTOM_FILE_SELECT::openPicture(const char *name, PICTURE **out, int16_t requested)
{
    CALL_GUARD guard;
    resetOptions();
    go = TRUE;
    // The record keeps the pointer, not a copy, so the caller's text must stay alive while the
    // record is used.
    file_name = name;
    fast_mode_exponent = 1;
    fast_mode = FALSE;
    *out = nullptr;
    if (!askFormatOptions(requested) || !go)
        return;
    openSelected(out);
    // The picture opened replaces a fast-mode working copy as current.
    if (*out != nullptr)
        if (SESSION *session = SESSION::current()) {
            PICTURE *current = nullptr;
            session->viewCurrentPicture(&current);
            if (current != nullptr)
                current->setFastModeMarker(FALSE);
        }
}

void CUSTOM_FILE_SELECT::openSelected(PICTURE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    UpdateCustomSelectData(TRUE);
    SESSION *session = SESSION::current();
    *out = picture;
    // If the copy cannot be made, the full picture stays in the record and in out, with the error
    // pending.
    if (picture != nullptr && fast_mode && !errorPending()) {
        PICTURE *full = picture;
        PICTURE_DIRECTORY *directory = nullptr;
        char *name = newPictureName(&directory, W_CFS_SELECTED);
        // The exponent is held to 0 to 7, since the factor is its power of two: 3 gives 8, 7 gives
        // 128, and 8 would give 256, past the limit of 255.
        const int16_t exponent = std::clamp(fast_mode_exponent, int16_t(0), CFS_MAX_FAST_EXPONENT);
        PICTURE *copy = nullptr;
        // The reduction reads every pixel of the full picture.
        if (!errorPending() && full->isDeferred())
            full->readDeferredFile();
        if (!errorPending())
            directory->createPictureFrom(full, int32_t(1) << exponent, name, &copy);
        if (copy != nullptr && !errorPending()) {
            if (isFastMode())
                copy->setFastModeMarker(TRUE);
            // The full picture's file stays: the copy is linked to it.
            if (format != FORMAT_NATIVE) {
                PICTURE_CACHE *cache = nullptr;
                // The session needs no test here: without one, newPictureName fails and no copy is
                // made.
                session->viewPictureCache(&cache);
                PICTURE *taken = nullptr;
                Boolean found = FALSE;
                // The foreign picture was built only to be reduced. It leaves the cache before it
                // is closed, so the cache does not hand out a closed picture, and it is deleted
                // only if the cache gave up this same object. A native picture stays cached.
                if (cache != nullptr && full->viewFilePath() != nullptr)
                    cache->remove(full->viewFilePath(), &taken, &found);
                full->forceClose();
                if (found && taken == full)
                    delete full;
            }
            picture = copy;
            *out = copy;
        }
    }
    if (session != nullptr)
        session->resetCursors();
}

// Returns FALSE without an error of its own when the user gives no name, no picture is current or
// the target is the picture's own file; a failing deletion or export returns FALSE with the error
// pending.
Boolean CUSTOM_FILE_SELECT::saveOpListAs(TY_PATH *saved)
{
    CALL_GUARD guard;
    std::string file_name;
    if (!askOpListFileName(&file_name) || file_name.empty())
        return FALSE;
    PICTURE *current = nullptr;
    if (SESSION *session = SESSION::current())
        session->viewCurrentPicture(&current);
    if (current == nullptr)
        return FALSE;
    TY_PATH target(file_name.c_str());
    const TY_PATH *own = current->viewFilePath();
    // This test must precede the deletion below, which would otherwise remove the file of the open
    // picture itself.
    if (own != nullptr && own->equals(&target)) {
        tellUser(MSG_CFS_CANNOT_OVERWRITE);
        return FALSE;
    }
    if (OS_FILE::exists(&target)) {
        OS_FILE old(&target);
        old.removeDiskFile();
        if (errorPending())
            return FALSE;
    }
    current->exportOpListFile(&target);
    if (errorPending())
        return FALSE;
    if (saved != nullptr)
        saved->setPathName(&target);
    return TRUE;
}

// The file name, the fast-mode fields and the raw settings are left as they were; openPicture sets
// the first two itself after this call.
void CUSTOM_FILE_SELECT::resetOptions()
{
    go = TRUE;
    type_code = 0;
    format = 0;
    picture = nullptr;
}

void CUSTOM_FILE_SELECT::prepareExport(const char *name, int16_t index, Boolean fast_source)
{
    file_name = name;
    go = TRUE;
    format = index;
    fast_mode_source = fast_source;
}

Boolean CUSTOM_FILE_SELECT::isFastMode() { return fastModeFlag ? TRUE : FALSE; }

namespace {

// The session's source slots open the other programs' image files as a
// picked file opens: the format by the name's extension, checked against
// the file, and the picture built from it read whole.
class FOREIGN_SOURCE_OPENER : public SRC_PICTURE_FILE_OPENER {
public:
    PICTURE *openPictureFile(const char *path) override
    {
        CALL_GUARD guard;
        // A record of its own keeps the shared one from theFileSelect untouched. The extension's
        // index serves the trial in askFormatOptions; UpdateCustomSelectData then detects the
        // format afresh, and its FALSE argument asks for the pixels at once, so the picture does
        // not depend on a reader kept open.
        CUSTOM_FILE_SELECT select;
        select.file_name = path;
        TY_UTILITIES utilities;
        if (!select.askFormatOptions(utilities.formatIndexOfExtension(path)) || !select.go)
            return nullptr;
        select.UpdateCustomSelectData(FALSE);
        return errorPending() ? nullptr : select.picture;
    }
};

// The object declared with this type exists for its constructor, which runs during static
// initialisation; removing it as unused would leave the source slots without this opener.
struct FOREIGN_SOURCE_OPENER_INSTALL {
    FOREIGN_SOURCE_OPENER_INSTALL()
    {
        static FOREIGN_SOURCE_OPENER opener;
        SRC_PICTURE_FILE_OPENER::install(&opener);
    }
} foreignSourceOpenerInstall;

} // namespace
