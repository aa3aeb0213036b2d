// Writes the sample images and the operation-list file that the README's
// batch command converts (examples/samples/), through the system's own
// writers:
//   make_batch_samples <folder>            writes them into the folder
//   make_batch_samples --check <folder>    fails unless the folder's files
//                                          are what it writes now
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "example_support.h"

#include "effects/brighten_op.h"
#include "formats/custom_file_select.h"
#include "formats/export_options.h"
#include "foundation/ty_path.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "pixels/color.h"

namespace {

using example::check;

// A picture of the size whose pixels come from `shade` (red, green, blue of
// x, y), kept in the work folder.
template <class SHADE>
std::unique_ptr<PICTURE> shadedPicture(example::WORK_SESSION &work, const char *name, int32_t w, int32_t h,
                                       SHADE shade)
{
    TY_PATH path(work.path(name).c_str());
    auto picture = std::make_unique<PICTURE>(&path);
    RGB_COLOR black(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    black.setRGB(0.0f, 0.0f, 0.0f);
    picture->create(uint32_t(w), uint32_t(h), OTYPE_RGBA, 72.0f, &black);
    check("make a sample picture");
    std::vector<char> pixels(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t rgb[3] = {};
            shade(x, y, rgb);
            char *p = pixels.data() + (size_t(y) * w + x) * 4;
            p[0] = char(255);
            p[1] = char(rgb[0]);
            p[2] = char(rgb[1]);
            p[3] = char(rgb[2]);
        }
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    store->storePixelBuffer(OTYPE_RGBA, BBOX(0, 0, w - 1, h - 1), pixels.data(), FALSE);
    check("fill a sample picture");
    return picture;
}

void writeAs(PICTURE *picture, const std::string &file, int16_t format)
{
    TY_PATH path(file.c_str());
    EXPORT_OPTIONS options;
    theFileSelect().exportPicture(&path, format, picture, &options);
    check("write a sample image");
}

// The samples into the folder (ending in '/').
void writeSamples(example::WORK_SESSION &work, const std::string &folder)
{
    std::unique_ptr<PICTURE> harbour = shadedPicture(work, "harbour.tsy", 48, 32, [](int32_t x, int32_t y, uint8_t *rgb) {
        rgb[0] = uint8_t(40 + 4 * x);
        rgb[1] = uint8_t(60 + 5 * y);
        rgb[2] = uint8_t(200 - 3 * x);
    });
    writeAs(harbour.get(), folder + "harbour.tga", FORMAT_TARGA);
    std::unique_ptr<PICTURE> meadow = shadedPicture(work, "meadow.tsy", 40, 40, [](int32_t x, int32_t y, uint8_t *rgb) {
        rgb[0] = uint8_t(((x / 8 + y / 8) & 1) != 0 ? 90 : 30);
        rgb[1] = uint8_t(120 + 3 * y);
        rgb[2] = uint8_t(20 + x);
    });
    writeAs(meadow.get(), folder + "meadow.bmp", FORMAT_BMP);
    std::unique_ptr<PICTURE> pebble = shadedPicture(work, "pebble.tsy", 32, 24, [](int32_t x, int32_t y, uint8_t *rgb) {
        rgb[0] = rgb[1] = rgb[2] = uint8_t(100 + 4 * x - 2 * y);
    });
    writeAs(pebble.get(), folder + "pebble.sct", FORMAT_SCITEX_CT);

    // The operation list: a lens over the top-left 24 x 16 pixels that
    // brightens by 30 %.
    harbour->softCommit();
    BRIGHTEN_OP brighten;
    brighten.setAmount(30);
    brighten.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    example::layLens(harbour.get(), BBOX(0, 0, 24, 16), &brighten);
    check("lay the sample lens");
    TY_PATH list((folder + "brighten.opl").c_str());
    harbour->exportOpListFile(&list);
    check("write the sample operation list");
    for (PICTURE *picture : {harbour.get(), meadow.get(), pebble.get()}) {
        picture->close(FALSE);
        check("close a sample picture");
    }
}

std::vector<char> fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char **argv)
{
    const bool checking = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !checking) {
        std::fprintf(stderr, "usage: make_batch_samples [--check] <folder>\n");
        return 2;
    }
    std::string target = argv[argc - 1];
    if (target.back() != '/')
        target += '/';
    example::WORK_SESSION work("make-batch-samples", nullptr);
    const std::string folder = checking ? work.path("samples/") : target;
    createFolder(folder.c_str());
    writeSamples(work, folder);
    if (!checking)
        return 0;
    int stale = 0;
    for (const char *name : {"harbour.tga", "meadow.bmp", "pebble.sct", "brighten.opl"}) {
        std::vector<char> now = fileBytes(folder + name), kept = fileBytes(target + name);
        // An object file's header holds the time it was made (bytes 12 to
        // 15), which differs from run to run.
        if (std::string(name).find(".opl") != std::string::npos && now.size() >= 16 && kept.size() >= 16)
            std::copy(now.begin() + 12, now.begin() + 16, kept.begin() + 12);
        if (now != kept) {
            std::fprintf(stderr, "%s%s is not what make_batch_samples writes now\n", target.c_str(), name);
            ++stale;
        }
    }
    return stale == 0 ? 0 : 1;
}
