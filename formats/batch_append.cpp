#include "formats/batch_append.h"

#include <cstring>

#include "formats/custom_file_select.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "picture/objects/op_list_import.h"
#include "picture/picture/picture.h"

namespace {

const char W_BATCH_ONE[] = "CBatchAppend::ConvertOne( )";

// The reason of the pending error, as a line for the user.
std::string batchReason()
{
    if (errorCode[errorLevel] == ERR_SILENT_ABORT || errorMessage[errorLevel][0] == '\0')
        return std::string("the file could not be read or written (") + errorWhere[errorLevel] + ")";
    return errorMessage[errorLevel];
}

}  // namespace

CBatchAppend::CBatchAppend() = default;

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
    // PICT and the unused index 17 are written in colour only.
    if (format == FORMAT_PICT || format == 17)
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
    static const int16_t formats[] = {1, 2, 10, 6, 15, 14, 3, 4, 19, 7, 12, 16};
    return item >= 0 && item < int32_t(sizeof formats / sizeof formats[0]) ? formats[item] : 1;
}

int32_t CBatchAppend::colorModeOfListItem(int32_t item)
{
    return item == 1 ? 1 : item == 2 ? 13 : 0;
}

const char *CBatchAppend::AppendExtension(int16_t format)
{
    switch (format) {
    case 2: return ".tif";
    case 3: return ".pic";
    case 4: return ".psd";
    case 6: return ".eps";
    case 7: return ".sct";
    case 10: return ".bmp";
    case 12: return ".tga";
    case 14: return ".jpg";
    case 15: return ".gif";
    case 16: return ".raw";
    case 19: return ".png";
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
    for (current = 0; current < int32_t(entries.size()); ++current) {
        if (!entries[size_t(current)].isImage)
            continue;
        if (ConvertOne(current, report))
            ++converted;
        else
            ++failures;
    }
    return failures;
}

PICTURE *CBatchAppend::openImage(const std::string &image)
{
    CUSTOM_FILE_SELECT &formats = theFileSelect();
    formats.file_name = image.c_str();
    formats.type_code = 0;
    const int16_t format = formats.detectFileFormat();
    PICTURE *picture = nullptr;
    if (format == FORMAT_UNKNOWN) {
        reportError(ERR_FORMAT_NOT_READ, "The file is not an image of a format that is read", W_BATCH_ONE);
        return nullptr;
    }
    formats.openPicture(image.c_str(), &picture, format);
    if (errorPending() || picture == nullptr) {
        if (!errorPending())
            reportError(ERR_FORMAT_NOT_READ, "The file could not be opened as a picture", W_BATCH_ONE);
        return nullptr;
    }
    if (format == FORMAT_NATIVE)
        picture->open(FALSE, FALSE);
    else if (picture->isDeferred())
        picture->readDeferredFile();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        picture->close(FALSE);
        clearError();
        return nullptr;
    }
    return picture;
}

void CBatchAppend::writeResult(PICTURE *picture, const std::string &output)
{
    CALL_GUARD guard;
    TY_PATH out(output.c_str());
    BBOX box;
    picture->viewBBox(&box);
    picture->_replay(box, box, nullptr, nullptr, nullptr, FALSE);
    if (!errorPending())
        picture->flatten();
    if (errorPending())
        return;
    if (outputFormat == FORMAT_NATIVE) {
        picture->saveAs(&out, TRUE);
        return;
    }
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
    TY_PATH out(output.c_str());
    PICTURE *picture = nullptr;
    if (OS_FILE::exists(&out)) {
        reportError(ERR_UNSUPPORTED_EXPORT, "The output file is already there; it is not written over",
                    W_BATCH_ONE);
    } else {
        picture = openImage(image);
    }
    if (picture != nullptr) {
        for (const std::string &list : opListsFor(index)) {
            if (errorPending())
                break;
            TY_PATH path(list.c_str());
            picture->importOpListFile(&path, OP_LIST_TRANSFORM(), {}, {});
        }
        if (!errorPending())
            writeResult(picture, output);
    }
    const bool failed = errorPending();
    if (failed) {
        if (report != nullptr)
            report->failed(image, batchReason());
        clearError();
    }
    if (picture != nullptr) {
        NESTED_LEVEL cleanup;
        picture->close(FALSE);
        clearError();
    }
    return failed ? FALSE : TRUE;
}
