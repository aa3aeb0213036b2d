// CBatchAppend: batch conversion.  A list of entries, each an image file
// or an operation-list file, is converted image by image: the image is
// opened (the system's own picture file or any foreign file the formats
// read), the operation lists that go with it are appended, and the result
// is written into the destination folder in the output format: a picture
// file of the system's own keeps every lens as a lens, any other format
// gets the lenses rendered into its pixels.
//
// The operation lists of an image: the nearest one listed before it, then
// every one listed after it up to the next image.  The output name is the
// image's file name cut at its first '.', with the format's extension.
//
// Each image is read once, by one reader, into a scratch picture in the
// session's scratch folder (a picture file of the system's own is copied
// there first, so the batch never writes into its input); the scratch
// picture goes with its conversion.  Raw pixel files are read by the
// layout the batch is given, never by the "Raw" dialog's defaults, and
// refused when their size does not fit that layout exactly.
//
// One failed image is reported and the others go on.  The batch never
// writes over a file that is already there, so it never deletes or
// replaces a file it did not make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/custom_file_select.h"
#include "formats/export_options.h"
#include "formats/raw_raster_file.h"
#include "foundation/types.h"

class PICTURE;

struct BATCH_ENTRY {
    std::string opListPath;
    std::string imagePath;
    Boolean hasOpList = FALSE;
    Boolean isImage = FALSE;
};

// Where a run tells how it goes: one line per image started, a reason per
// image that failed.
class BATCH_REPORT {
public:
    virtual ~BATCH_REPORT() = default;
    // number counts from 1 to count.
    virtual void starting(int32_t number, int32_t count, const std::string &image, const std::string &output) = 0;
    virtual void failed(const std::string &image, const std::string &reason) = 0;
};

// The open document windows a run closes first (the application's).
class BATCH_DOCUMENTS {
public:
    virtual ~BATCH_DOCUMENTS() = default;
    virtual int32_t countOpen() = 0;
    // Asks whether to close them all (message 3015): TRUE for "Continue".
    virtual Boolean askToCloseAll() = 0;
    virtual void closeActive() = 0;
};

class CBatchAppend {
public:
    CBatchAppend();

    // ---- the set-up (what the set-up dialog gives)
    // The folder gets a trailing '/' when it lacks one.
    void setDestination(const char *folder);
    void setOutputFormat(int16_t format);
    void setColorMode(int32_t mode) { colorMode = mode; }
    void addImage(const char *path);
    void addOpList(const char *path);
    // How raw pixel files are read; without it a raw file is refused.
    void setRawSettings(const RAW_IMPORT_SETTINGS &settings);
    // Whether each written file is flushed to the disk (and the output
    // folder at the end of the run); off, the outputs are written like any
    // program's files and the system writes them back in its own time.
    void setSyncOutputs(Boolean on) { syncOutputs = on; }
    Boolean isSetUp() const { return setUpDone; }
    const std::vector<BATCH_ENTRY> &viewEntries() const { return entries; }
    const std::string &viewDestination() const { return destination; }
    int16_t viewOutputFormat() const { return outputFormat; }
    int32_t viewColorMode() const { return colorMode; }
    // The set-up dialog's "Output &Format:" and "Color &Mode:" items.
    static int16_t formatOfListItem(int32_t item);
    static int32_t colorModeOfListItem(int32_t item);

    // ---- the run
    // Closes the open documents (when there are and the user agrees), then
    // converts every image.  FALSE when nothing was set up or the user
    // cancelled.
    Boolean Run(BATCH_DOCUMENTS *documents, BATCH_REPORT *report);
    // Converts every image entry; answers how many failed.
    int32_t ConvertAll(BATCH_REPORT *report);
    // Converts the image entry; FALSE (with the reason reported and the
    // error cleared) when it failed.
    Boolean ConvertOne(int32_t index, BATCH_REPORT *report);

    // ".tif", ".eps", ... for the format; ".tsy" for any other.
    static const char *AppendExtension(int16_t format);
    // The output path of an image: the destination, its name up to its
    // first '.', the format's extension.
    std::string outputPathOf(const std::string &image) const;
    // The operation lists appended to the image entry, in order.
    std::vector<std::string> opListsFor(int32_t index) const;
    // The image entries converted so far and those that failed.
    int32_t viewConverted() const { return converted; }

private:
    // Reads the image into a new scratch picture at the scratch path; null
    // with the reason pending.
    PICTURE *openImage(const std::string &image, const std::string &scratch);
    PICTURE *readForeignImage(const std::string &image, int16_t format, const std::string &scratch);
    // A raw file's size must be the settings' exactly.
    Boolean checkRawSize(const std::string &image);
    void writeResult(PICTURE *picture, const std::string &output);

    std::string destination;
    std::vector<BATCH_ENTRY> entries;
    int32_t current = 0;
    Boolean setUpDone = FALSE;
    int16_t outputFormat = FORMAT_NATIVE;
    int32_t colorMode = 0;
    int32_t converted = 0;
    RAW_IMPORT_SETTINGS rawSettings;
    Boolean rawSettingsGiven = FALSE;
    Boolean syncOutputs = FALSE;
    EXPORT_OPTIONS options;
};
