// From an image file to an image file: read a PNG into a picture, lay a
// lens that brightens its top-left quarter, render it into the picture's
// pixels, write the result as PNG and read that back.  So that it needs no
// sample file, the example first writes its own input: a grey picture
// saved as PNG.
//
//   image_file [work-folder [input.png|input.jpg [output.png]]]
//
// Give an input (PNG or JPEG) to brighten that instead; an output named on
// the command line stays, everything else made in the work folder (the
// temporary folder by default) is removed at the end.
#include <cstdio>
#include <string>

#include "example_support.h"

#include "effects/brighten_op.h"
#include "formats/custom_file_select.h"
#include "formats/export_options.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

using namespace example;

namespace {

// Reads an image file into a new picture: the format comes from the
// file's name and first bytes, the pixels are read tile by tile.
PICTURE *readImage(const std::string &file)
{
    CUSTOM_FILE_SELECT &formats = theFileSelect();
    formats.file_name = file.c_str();
    formats.type_code = 0;
    const int16_t format = formats.detectFileFormat();
    TY_PATH path(file.c_str());
    PICTURE *picture = nullptr;
    formats.buildForeignPicture(&path, format, &picture, FALSE);
    check("read an image file");
    return picture;
}

// Writes the picture's pixels as an image file of the given format (the
// whole picture, with the format's default settings).
void writeImage(PICTURE *picture, const std::string &file, int16_t format)
{
    TY_PATH path(file.c_str());
    EXPORT_OPTIONS options;
    theFileSelect().exportPicture(&path, format, picture, &options);
    check("write an image file");
}

}  // namespace

int main(int argc, char **argv)
{
    WORK_SESSION work("lw-image-file", argc > 1 ? argv[1] : nullptr);

    // 1. The input: a 64 x 48 mid-grey picture written as PNG.
    std::string input = argc > 2 ? std::string(argv[2]) : work.path("input.png");
    if (argc <= 2) {
        TY_PATH made_path(work.path("made.tsy").c_str());
        PICTURE made(&made_path);
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(0.4f, 0.4f, 0.4f);
        made.create(64, 48, OTYPE_RGBA, 72.0f, &grey);
        check("make the input picture");
        writeImage(&made, input, FORMAT_PNG);
        made.close(FALSE);
        check("close the input picture");
    }

    // 2. Read the image file into a new picture.
    PICTURE *picture = readImage(input);
    BBOX box;
    picture->viewBBox(&box);  // top, left, right, bottom
    const int32_t width = box.right + 1, height = box.bottom + 1;
    std::printf("read:        %s, %d x %d\n", input.c_str(), width, height);

    // 3. A lens with an effect: brighten by 20 % what lies inside a
    //    rectangle over the top-left quarter (the effect's fill
    //    interpreter covers the lens's region).
    picture->softCommit();
    BRIGHTEN_OP brighten;
    brighten.setAmount(20);
    brighten.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    layLens(picture, BBOX(0, 0, width / 2, height / 2), &brighten);
    check("lay the lens");

    // 4. Render: replay the lenses over the picture, then flatten their
    //    work into the picture's own pixels, which an export writes.
    picture->_replay(box, box, nullptr, nullptr, nullptr, FALSE);
    check("render");
    picture->flatten();
    check("flatten");

    // 5. Write the result as PNG (FORMAT_JPEG and FORMAT_GIF write the
    //    other kinds), then read it back and compare a pixel inside the
    //    lens and one outside with the input.
    const std::string output = argc > 3 ? std::string(argv[3]) : work.path("result.png");
    writeImage(picture, output, FORMAT_PNG);
    picture->close(FALSE);
    check("close the picture");
    PICTURE *before = readImage(input);
    PICTURE *after = readImage(output);
    const int32_t ix = width / 4, iy = height / 4, ox = 3 * width / 4, oy = 3 * height / 4;
    const int in_before = redAt(*before, ix, iy), in_after = redAt(*after, ix, iy);
    const int out_before = redAt(*before, ox, oy), out_after = redAt(*after, ox, oy);
    std::printf("written:     %s\n", output.c_str());
    std::printf("inside:      red %d -> %d\n", in_before, in_after);
    std::printf("outside:     red %d -> %d\n", out_before, out_after);
    before->close(FALSE);
    after->close(FALSE);
    check("close the pictures read back");
    return in_after > in_before && out_after == out_before ? 0 : 1;
}
