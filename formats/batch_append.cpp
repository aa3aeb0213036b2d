#include "formats/batch_append.h"

#include <cstring>
#include <memory>
#include <string>

#include "editor/session.h"
#include "formats/custom_file_select.h"
#include "formats/foreign_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file_journal.h"
#include "picture/libraries/picture_cache.h"
#include "picture/objects/op_list_import.h"
#include "picture/picture/picture.h"
#include "platform/binary_stream.h"
#include "platform/file_system.h"

namespace {

const char W_BATCH_ONE[] = "CBatchAppend::ConvertOne( )";

// The reason of the pending error, as a line for the user: the message,
// never the function it came from.
std::string batchReason()
{
    if (errorCode[errorLevel] == ERR_SILENT_ABORT || errorMessage[errorLevel][0] == '\0')
        return "the file could not be read or written";
    return errorMessage[errorLevel];
}

// A file the user chose and removed since is said to be missing before
// any reader opens it and blames another cause.  The line of a failure
// names the image; a missing list is named in the reason.
Boolean reportMissing(const std::string &image, const std::vector<std::string> &lists)
{
    if (pathKind(image.c_str()) == PATH_NONE) {
        reportError(ERR_FORMAT_NOT_READ, "The file is missing", W_BATCH_ONE);
        return TRUE;
    }
    for (const std::string &list : lists)
        if (pathKind(list.c_str()) == PATH_NONE) {
            reportError(ERR_FORMAT_NOT_READ, ("The operation list " + list + " is missing").c_str(), W_BATCH_ONE);
            return TRUE;
        }
    return FALSE;
}

PICTURE_CACHE *sessionPictureCache()
{
    PICTURE_CACHE *cache = nullptr;
    if (SESSION *session = SESSION::current())
        session->viewPictureCache(&cache);
    if (cache == nullptr)
        reportInvalidInvocation(W_BATCH_ONE);
    return cache;
}

// A free name in the session's scratch folder for the picture one
// conversion works on; empty with the reason pending.
std::string scratchPicturePath()
{
    SESSION *session = SESSION::current();
    OP_RASTER_MGR *names = session != nullptr ? session->viewScratchNames() : nullptr;
    vfsPath *path = nullptr;
    if (names == nullptr)
        reportInvalidInvocation(W_BATCH_ONE);
    else
        names->genScratchPathName(&path);
    return errorPending() || path == nullptr ? std::string() : std::string(path->viewString());
}

// Closes what is still open of the picture (a failed read may have closed
// it already), takes it out of the cache and deletes it, then removes its
// scratch file.  The picture may have moved to an output path (a native
// save): that file stays.
void discardPicture(PICTURE *picture, const std::string &scratch)
{
    NESTED_LEVEL cleanup;
    if (picture != nullptr) {
        if (picture->isAcquired())
            picture->close(picture->isEditAcquired());
        clearError();
        std::unique_ptr<TY_PATH> path;
        if (picture->viewFilePath() != nullptr)
            path = std::make_unique<TY_PATH>(picture->viewFilePath()->viewString());
        PICTURE *taken = nullptr;
        Boolean found = FALSE;
        if (PICTURE_CACHE *cache = sessionPictureCache(); cache != nullptr && path != nullptr)
            cache->remove(path.get(), &taken, &found);
        clearError();
        if (!found || taken == picture)
            delete picture;
        clearError();
    }
    if (!scratch.empty()) {
        deleteFile(scratch.c_str());
        deleteFile(V787_JOURNAL::pathFor(scratch).c_str());
    }
}

// The picture the cache makes for a new path, or null with the reason.
PICTURE *freshCachedPicture(const std::string &scratch)
{
    PICTURE_CACHE *cache = sessionPictureCache();
    if (cache == nullptr)
        return nullptr;
    TY_PATH path(scratch.c_str());
    PICTURE *picture = nullptr;
    Boolean is_new = FALSE;
    cache->getByPath(&path, &picture, &is_new);
    if (!errorPending() && (picture == nullptr || !is_new)) {
        reportInvalidInvocation(W_BATCH_ONE);
        return nullptr;
    }
    return errorPending() ? nullptr : picture;
}

}  // namespace

CBatchAppend::CBatchAppend() = default;

void CBatchAppend::setRawSettings(const RAW_IMPORT_SETTINGS &settings)
{
    rawSettings = settings;
    rawSettingsGiven = TRUE;
}

void CBatchAppend::setDestination(const char *folder)
{
    destination = folder != nullptr ? folder : "";
    if (destination.empty() || destination.back() != '/')
        destination += '/';
    setUpDone = TRUE;
}

void CBatchAppend::setOutputFormat(int16_t format)
{
    outputFormat = format;
    // PICT and the unused placeholder index are written in colour only.
    if (format == FORMAT_PICT || format == FORMAT_PLACEHOLDER)
        colorMode = 1;
}

void CBatchAppend::addImage(const char *path)
{
    BATCH_ENTRY entry;
    entry.imagePath = path;
    entry.isImage = TRUE;
    entries.push_back(entry);
}

void CBatchAppend::addOpList(const char *path)
{
    BATCH_ENTRY entry;
    entry.opListPath = path;
    entry.hasOpList = TRUE;
    entries.push_back(entry);
}

int16_t CBatchAppend::formatOfListItem(int32_t item)
{
    static const int16_t formats[] = {FORMAT_NATIVE, FORMAT_TIFF, FORMAT_BMP,       FORMAT_EPS,
                                      FORMAT_GIF,    FORMAT_JPEG, FORMAT_PICT,      FORMAT_PSD,
                                      FORMAT_PNG,    FORMAT_SCITEX_CT, FORMAT_TARGA, FORMAT_RAW};
    return item >= 0 && item < int32_t(sizeof formats / sizeof formats[0]) ? formats[item] : FORMAT_NATIVE;
}

int32_t CBatchAppend::colorModeOfListItem(int32_t item)
{
    return item == 1 ? 1 : item == 2 ? 13 : 0;
}

const char *CBatchAppend::AppendExtension(int16_t format)
{
    switch (format) {
    case FORMAT_TIFF: return ".tif";
    case FORMAT_PICT: return ".pic";
    case FORMAT_PSD: return ".psd";
    case FORMAT_EPS: return ".eps";
    case FORMAT_SCITEX_CT: return ".sct";
    case FORMAT_BMP: return ".bmp";
    case FORMAT_TARGA: return ".tga";
    case FORMAT_JPEG: return ".jpg";
    case FORMAT_GIF: return ".gif";
    case FORMAT_RAW: return ".raw";
    case FORMAT_PNG: return ".png";
    default: return ".tsy";
    }
}

std::string CBatchAppend::outputPathOf(const std::string &image) const
{
    const size_t slash = image.find_last_of('/');
    std::string name = slash == std::string::npos ? image : image.substr(slash + 1);
    const size_t point = name.find('.');
    if (point != std::string::npos)
        name.erase(point);
    return destination + name + AppendExtension(outputFormat);
}

std::vector<std::string> CBatchAppend::opListsFor(int32_t index) const
{
    std::vector<std::string> lists;
    if (index < 0 || index >= int32_t(entries.size()))
        return lists;
    for (int32_t i = index; i >= 0; --i)
        if (entries[size_t(i)].hasOpList) {
            lists.push_back(entries[size_t(i)].opListPath);
            break;
        }
    for (size_t i = size_t(index) + 1; i < entries.size() && !entries[i].isImage; ++i)
        if (entries[i].hasOpList)
            lists.push_back(entries[i].opListPath);
    return lists;
}

Boolean CBatchAppend::Run(BATCH_DOCUMENTS *documents, BATCH_REPORT *report)
{
    if (!setUpDone)
        return FALSE;
    if (documents != nullptr && documents->countOpen() > 0) {
        if (!documents->askToCloseAll())
            return FALSE;
        // Each close must take one window away; a window that will not
        // close ends the loop instead of spinning on it.
        for (int32_t open = documents->countOpen(); open > 0;) {
            documents->closeActive();
            const int32_t left = documents->countOpen();
            if (left >= open)
                return FALSE;
            open = left;
        }
    }
    ConvertAll(report);
    return TRUE;
}

int32_t CBatchAppend::ConvertAll(BATCH_REPORT *report)
{
    int32_t failures = 0;
    converted = 0;
    // Without a folder to hold them every output would fail alike: the
    // run says so once, naming the folder, and converts nothing.
    if (pathKind(destination.c_str()) != PATH_FOLDER) {
        if (report != nullptr)
            report->failed(destination, "the output folder does not exist");
        for (const auto &entry : entries)
            failures += entry.isImage ? 1 : 0;
        return failures;
    }
    for (current = 0; current < int32_t(entries.size()); ++current) {
        if (!entries[size_t(current)].isImage)
            continue;
        if (ConvertOne(current, report))
            ++converted;
        else
            ++failures;
    }
    // The new names in the folder last once the folder is flushed.
    if (syncOutputs && converted > 0 && !syncFolderOf((destination + ".").c_str())) {
        if (report != nullptr)
            report->failed(destination, "the output folder could not be flushed to the disk");
        ++failures;
    }
    return failures;
}

Boolean CBatchAppend::checkRawSize(const std::string &image)
{
    if (!rawSettingsGiven) {
        reportError(ERR_FORMAT_NOT_READ,
                    "A raw file holds no size of its own: give its layout (--raw WIDTHxHEIGHT[xCHANNELS])",
                    W_BATCH_ONE);
        return FALSE;
    }
    uint64_t size = 0;
    if (!pathSize(image.c_str(), &size)) {
        reportError(ERR_FORMAT_NOT_READ, "The file could not be read", W_BATCH_ONE);
        return FALSE;
    }
    const uint64_t pixels = uint64_t(rawSettings.width) * uint64_t(rawSettings.height);
    const uint64_t channels = rawSettings.channels > 0 ? uint64_t(rawSettings.channels) : 0;
    const uint64_t needed = uint64_t(rawSettings.header) + channels * pixels;
    if (size != needed) {
        std::string reason = "The raw file holds " + std::to_string(size) + " bytes; " +
                             std::to_string(rawSettings.width) + " x " + std::to_string(rawSettings.height) +
                             " pixels of " + std::to_string(channels) + (channels == 1 ? " channel" : " channels");
        if (rawSettings.header > 0)
            reason += " after a header of " + std::to_string(rawSettings.header);
        reason += " take " + std::to_string(needed);
        reportError(ERR_FORMAT_NOT_READ, reason.c_str(), W_BATCH_ONE);
        return FALSE;
    }
    return TRUE;
}

PICTURE *CBatchAppend::readForeignImage(const std::string &image, int16_t format, const std::string &scratch)
{
    if (format == FORMAT_RAW && !checkRawSize(image))
        return nullptr;
    TY_PATH in(image.c_str());
    FOREIGN_RASTER_FILE *made = nullptr;
    theFileSelect().getForeignFile(&in, format, &made);
    std::unique_ptr<FOREIGN_RASTER_FILE> reader(made);
    if (reader == nullptr) {
        if (!errorPending())
            reportError(ERR_FORMAT_NOT_READ, "The file's format cannot be read", W_BATCH_ONE);
        return nullptr;
    }
    if (format == FORMAT_RAW)
        if (auto *raw = dynamic_cast<RAW_RASTER_FILE *>(reader.get()))
            raw->setImportSettings(rawSettings);
    PICTURE *picture = freshCachedPicture(scratch);
    if (picture == nullptr)
        return nullptr;
    // Read whole now: the reader goes with this call, and a failed read
    // leaves the picture closed.
    Boolean valid = TRUE;
    picture->create(reader.get(), FALSE, &valid);
    if (!errorPending() && !valid)
        reportError(ERR_FORMAT_NOT_READ, "The file could not be read as an image of its format", W_BATCH_ONE);
    {
        NESTED_LEVEL cleanup;
        if (reader->isDiskFileOpen())
            reader->close();
        clearError();
    }
    if (errorPending()) {
        discardPicture(picture, scratch);
        return nullptr;
    }
    return picture;
}

PICTURE *CBatchAppend::openImage(const std::string &image, const std::string &scratch)
{
    const int16_t detected = CUSTOM_FILE_SELECT::detectFileFormatOf(image.c_str(), 0);
    // Raw pixels carry no mark of their own: with a raw layout given, a
    // file nothing else recognises is read as raw.
    const int16_t format = detected == FORMAT_UNKNOWN && rawSettingsGiven ? FORMAT_RAW : detected;
    switch (format) {
    case FORMAT_UNKNOWN:
    case FORMAT_OP_LIST:
        reportError(ERR_FORMAT_NOT_READ, "The file is not an image of a format that is read", W_BATCH_ONE);
        return nullptr;
    case FORMAT_EPS:
        reportError(ERR_FORMAT_NOT_READ, "EPS files are written, not read, by the batch", W_BATCH_ONE);
        return nullptr;
    case FORMAT_NATIVE: break;
    default: return readForeignImage(image, format, scratch);
    }
    // A picture file of our own is copied and the copy worked on: the
    // batch reads its inputs and never writes into them.
    if (!copyFileExclusive(image.c_str(), scratch.c_str())) {
        reportError(ERR_FORMAT_NOT_READ, "The picture file could not be copied to the scratch folder", W_BATCH_ONE);
        return nullptr;
    }
    PICTURE *picture = freshCachedPicture(scratch);
    if (picture != nullptr)
        picture->open(TRUE, FALSE);
    if (errorPending()) {
        discardPicture(picture, scratch);
        return nullptr;
    }
    return picture;
}

void CBatchAppend::writeResult(PICTURE *picture, const std::string &output)
{
    CALL_GUARD guard;
    TY_PATH out(output.c_str());
    // A picture file of our own keeps every lens, the picture's own and
    // the appended lists', to be edited further.
    if (outputFormat == FORMAT_NATIVE) {
        picture->saveAs(&out, TRUE);
        return;
    }
    // Any other format holds pixels alone: the lenses go into them.
    BBOX box;
    picture->viewBBox(&box);
    picture->_replay(box, box, nullptr, nullptr, nullptr, FALSE);
    if (!errorPending())
        picture->flatten();
    if (errorPending())
        return;
    EXPORT_OPTIONS settings;
    settings.whole_picture = TRUE;
    theFileSelect().exportPicture(&out, outputFormat, picture, &settings);
}

Boolean CBatchAppend::ConvertOne(int32_t index, BATCH_REPORT *report)
{
    CALL_GUARD guard;
    if (index < 0 || index >= int32_t(entries.size()) || !entries[size_t(index)].isImage)
        return FALSE;
    const std::string &image = entries[size_t(index)].imagePath;
    const std::string output = outputPathOf(image);
    int32_t number = 0, count = 0;
    for (int32_t i = 0; i < int32_t(entries.size()); ++i)
        if (entries[size_t(i)].isImage) {
            ++count;
            if (i <= index)
                number = count;
        }
    if (report != nullptr)
        report->starting(number, count, image, output);
    const std::vector<std::string> lists = opListsFor(index);
    TY_PATH out(output.c_str());
    PICTURE *picture = nullptr;
    std::string scratch;
    if (OS_FILE::exists(&out)) {
        reportError(ERR_UNSUPPORTED_EXPORT, "The output file is already there; it is not written over",
                    W_BATCH_ONE);
    } else {
        reportMissing(image, lists);
    }
    if (!errorPending()) {
        scratch = scratchPicturePath();
        if (!errorPending())
            picture = openImage(image, scratch);
    }
    std::string failedList;
    if (picture != nullptr) {
        for (const std::string &list : lists) {
            TY_PATH path(list.c_str());
            picture->importOpListFile(&path, OP_LIST_TRANSFORM(), {}, {});
            if (errorPending()) {
                failedList = list;
                break;
            }
        }
        if (!errorPending())
            writeResult(picture, output);
        if (!errorPending() && syncOutputs) {
            BINARY_STREAM written;
            if (!written.open(output.c_str(), STREAM_READ) || !written.sync())
                reportError(-1523, "The output file could not be flushed to the disk", W_BATCH_ONE);
        }
    }
    const bool failed = errorPending();
    if (failed) {
        // The line names the image; a list that failed to append is named
        // too, unless its reader's reason does so already.
        std::string reason = batchReason();
        if (!failedList.empty() && reason.find(failedList) == std::string::npos)
            reason = "The operation list " + failedList + ": " + reason;
        if (report != nullptr)
            report->failed(image, reason);
        clearError();
    }
    discardPicture(picture, scratch);
    return failed ? FALSE : TRUE;
}
