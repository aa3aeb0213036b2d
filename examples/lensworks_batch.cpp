// lensworks-batch: batch conversion from the command line.
//
//   lensworks-batch [--op-list <file.opl>] [--format <ext>] --out <folder> <image or folder>...
//
// Each image (a folder stands for the image files in it, in name order) is
// read, the operation list (if any) is appended to it, the result is
// rendered and written into the output folder in the format named by its
// extension (tga, raw, sct, eps, bmp, png, jpg, gif, tif, psd, or tsy for
// the system's own picture files; png when none is named).  Operation-list
// files (.opl) among the inputs join the list where they stand: each image
// takes the nearest one before it and those after it up to the next image.
//
// A progress line per image, a line per image that failed (the others go
// on) and a summary; the exit status is 0 when every image was converted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "example_support.h"

#include "formats/batch_append.h"
#include "formats/custom_file_select.h"

namespace {

class CONSOLE_REPORT : public BATCH_REPORT {
public:
    void starting(int32_t number, int32_t count, const std::string &image, const std::string &output) override
    {
        std::printf("[%d/%d] %s -> %s\n", number, count, image.c_str(), output.c_str());
        std::fflush(stdout);
    }
    void failed(const std::string &image, const std::string &reason) override
    {
        std::fprintf(stderr, "lensworks-batch: error: %s: %s\n", image.c_str(), reason.c_str());
        ++failures;
    }
    int32_t failures = 0;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: lensworks-batch [--op-list <file.opl>] [--format <ext>] --out <folder> "
                 "<image or folder>...\n");
    return 2;
}

// The format whose extension is `.name` (any case); 0 when none is.
int16_t formatNamed(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "tsy")
        return FORMAT_NATIVE;
    for (int16_t format = 2; format < FORMAT_COUNT; ++format)
        if (format != FORMAT_PICT && name == CBatchAppend::AppendExtension(format) + 1)
            return format;
    return 0;
}

bool isOpList(const std::string &path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".opl" || ext == ".OPL";
}

}  // namespace

int main(int argc, char **argv)
{
    std::string opList, outFolder, formatName = "png";
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--op-list" || arg == "--format" || arg == "--out") && i + 1 < argc) {
            (arg == "--op-list" ? opList : arg == "--format" ? formatName : outFolder) = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            inputs.push_back(arg);
        }
    }
    const int16_t format = formatNamed(formatName);
    if (outFolder.empty() || inputs.empty())
        return usage();
    if (format == 0) {
        std::fprintf(stderr, "lensworks-batch: error: no writer for the format \"%s\"\n", formatName.c_str());
        return 2;
    }
    std::error_code failure;
    std::filesystem::create_directories(outFolder, failure);
    if (failure) {
        std::fprintf(stderr, "lensworks-batch: error: %s: %s\n", outFolder.c_str(), failure.message().c_str());
        return 1;
    }

    // The session's settings, libraries and scratch pictures live in a
    // folder of the run's own, removed at the end.
    example::WORK_SESSION work("lensworks-batch", nullptr);
    CBatchAppend batch;
    batch.setDestination(outFolder.c_str());
    batch.setOutputFormat(format);
    if (!opList.empty())
        batch.addOpList(opList.c_str());
    for (const std::string &input : inputs) {
        if (std::filesystem::is_directory(input, failure)) {
            std::vector<std::string> files;
            for (const auto &item : std::filesystem::directory_iterator(input, failure))
                if (item.is_regular_file(failure) && !isOpList(item.path().string()))
                    files.push_back(item.path().string());
            std::sort(files.begin(), files.end());
            for (const std::string &file : files)
                batch.addImage(file.c_str());
        } else if (isOpList(input)) {
            batch.addOpList(input.c_str());
        } else {
            batch.addImage(input.c_str());
        }
    }
    CONSOLE_REPORT report;
    batch.Run(nullptr, &report);
    const int32_t images = batch.viewConverted() + report.failures;
    std::printf("%d image%s: %d converted, %d failed\n", images, images == 1 ? "" : "s", batch.viewConverted(),
                report.failures);
    return report.failures == 0 && images > 0 ? 0 : 1;
}
