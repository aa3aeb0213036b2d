// A first picture: make a 64 x 48 white picture, lay a lens over part of
// it (a rectangular region carrying an operation that paints its box
// grey), replay, undo and redo the lens, save, reopen the file and read
// the pixels back.  Then the foreign formats: write the picture out as a
// Windows bitmap, read an image file (that bitmap, or a BMP or JPEG file
// named on the command line) into a new picture, lay a lens that brightens
// its top-left quarter, flatten it and write the result out as JPEG.
//
//   first_picture [work-folder [input.bmp|input.jpg [output.jpg]]]
//
// The work folder defaults to the temporary folder; everything made there
// is removed at the end.  Only an output named on the command line stays.
//
// Every library call reports failure through the error slots
// (foundation/error_slots.h) rather than by exceptions: check
// errorPending() after each step.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor/session.h"
#include "effects/brighten_op.h"
#include "effects/library_start_up.h"
#include "formats/custom_file_select.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/export_options.h"
#include "formats/jpeg_raster_file.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/region.h"
#include "picture/render_layers/replay_picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/temp_folder.h"

namespace {

// An operation: paints its box in one grey level onto the picture being
// replayed.  Real operations (fills, strokes, effects) derive from BRED_OP
// the same way.  It is a persistent object: undo, redo and reopening read
// it back from the picture's file, so it keeps its box and grey level in
// its body (after the base's 44 bytes) and is registered with the object
// factory under type 11, an operation type whose class the program
// supplies.
class GREY_BOX_OP : public BRED_OP {
public:
    static constexpr int32_t TYPE = 11, BODY_BYTES = 72;
    static ImplConstr newArgs() { return newPersArgs(TYPE, BODY_BYTES, 8); }

    // Loaded from a file (or made new, then set with paint()).
    explicit GREY_BOX_OP(const ImplConstr &args) : BRED_OP(args) {}
    GREY_BOX_OP(const BBOX &box, uint8_t grey) : BRED_OP(newArgs()) { paint(box, grey); }

    void paint(const BBOX &box, uint8_t grey)
    {
        putInt32(body, 44, box.top);
        putInt32(body, 48, box.left);
        putInt32(body, 52, box.right);
        putInt32(body, 56, box.bottom);
        body[60] = grey;
    }
    BBOX box() const { return BBOX(getInt32(body, 44), getInt32(body, 48), getInt32(body, 52), getInt32(body, 56)); }

    void replayOn(PICTURE *picture) override
    {
        PIX_STORE *store = nullptr;
        if (REPLAY_PICTURE *target = replayPictureOf(picture))
            target->viewTopPixStore(&store);
        if (store == nullptr)
            return;
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(body[60] / 255.0f, body[60] / 255.0f, body[60] / 255.0f);
        store->fillWithColor(box(), &grey, 1.0f);
    }
    // The box the operation changes, so that a replay redraws only that.
    void viewRenderedBBox(BBOX &out, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        out = box();
        *extra = 0;
        *brush = 0;
        *spare = 0;
    }
    Boolean isCacheable() override { return FALSE; }
    // A copy for the lens that records the operation; within one group
    // duplication every ask for a copy gets the same copy.
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        PERS_OBJECT *earlier = nullptr;
        if (viewEarlierCopy(objectId, mgr, &earlier, "GREY_BOX_OP::duplicate")) {
            *copy_ptr = dynamic_cast<BRED_OP *>(earlier);
            if (is_new_ptr != nullptr)
                *is_new_ptr = FALSE;
            return;
        }
        GREY_BOX_OP *copy = new GREY_BOX_OP(box(), body[60]);
        _copyTo(copy);
        if (entityTableExists())
            addToEntityTable(objectId, copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

// The run's own folder, removed on every way out.
std::string workFolder;

void removeWorkFolder()
{
    std::error_code ignored;
    if (!workFolder.empty())
        std::filesystem::remove_all(workFolder, ignored);
}

// Stops the program with the library's message when a step failed.  A
// failure the user was already told about (through the message host below)
// carries the silent code 10000 and no text of its own.
void check(const char *step)
{
    if (!errorPending())
        return;
    std::fprintf(stderr, "%s failed: %s: %s\n", step, errorWhere[errorLevel],
                 errorCode[errorLevel] == ERR_SILENT_ABORT ? "(see the message above)" : errorMessage[errorLevel]);
    removeWorkFolder();
    std::exit(1);
}

// Messages the library shows the user (title, text and buttons separated
// by newlines) go to the console here; an application shows them in a box.
class CONSOLE_MESSAGES : public MESSAGE_HOST {
public:
    int32_t showMessageDialog(const char *text) override
    {
        std::fprintf(stderr, "message: %s\n", text);
        return 0;
    }
    int32_t showMessageBox(const char *text, const char *caption, int32_t) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return 0;
    }
};

// Makes a lens of a rectangular region recording a copy of the operation
// and adds it to the picture's current operation layer.
void layLens(PICTURE *picture, const BBOX &box, BRED_OP *op)
{
    REGION *region = new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                              RECTANGLE::newArgs()),
                                REGION::newArgs());
    LENS *lens = new LENS(region, LENS::newArgs());
    BRED_OP *recorded = nullptr;  // the lens keeps its own copy
    lens->recordOp(op, nullptr, &recorded);
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    GRAPHIC_LIST *graphics = nullptr;
    if (layer != nullptr)
        layer->viewGraphicList(&graphics);
    if (graphics == nullptr) {
        std::fprintf(stderr, "the picture has no operation layer\n");
        removeWorkFolder();
        std::exit(1);
    }
    lens->setRef(1, layer);
    graphics->addAtEnd(lens);
}

// The red byte of the pixel at (x, y) of a picture's work pixels, where a
// replay leaves its result (the picture's own pixels stay as they were).
int redAt(PICTURE &picture, int32_t x, int32_t y)
{
    PIX_STORE *store = nullptr;
    picture.viewWorkPixStore(&store);
    char *pixel = nullptr;
    if (store != nullptr)
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
    const int red = pixel != nullptr ? static_cast<unsigned char>(pixel[1]) : -1;  // bytes: alpha, red, green, blue
    PIX_STORE::deletePixelBuffer(pixel);
    return red;
}

}  // namespace

int main(int argc, char **argv)
{
    registerPersType(GREY_BOX_OP::TYPE, buildPersObject<GREY_BOX_OP>);

    // A folder of our own for the picture and the session's scratch files.
    const std::string folder = (argc > 1 ? std::string(argv[1]) + "/" : systemTempFolder()) + "lw-first-picture-" +
                               std::to_string(currentProcessId()) + "/";
    createFolder(folder.c_str());
    workFolder = folder;
    // The session keeps its settings and libraries in the user's folders;
    // this run keeps its own in the work folder, so it leaves the user's
    // settings as they were.
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "data").c_str(), 1);
    CONSOLE_MESSAGES messages;
    installMessageHost(&messages);
    SESSION::setScratchFolder(folder.c_str());
    // Pictures made from image files go to the library's picture folder:
    // inside the work folder too.
    SESSION::setLibraryFolder(folder.c_str());
    // The layers above the editor join the session's start: their
    // prototype rows and their hosts.
    LIBRARY_START_UP startUp;
    startUp.install();
    SESSION *session = new SESSION();
    const std::string file = folder + "first.tsy";
    TY_PATH path(file.c_str());

    // 1. A blank white picture, 64 x 48 RGBA at 72 dpi, in a new file.
    PICTURE *picture = new PICTURE(&path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    picture->create(64, 48, OTYPE_RGBA, 72.0f, &white);
    check("create");
    BBOX whole;
    picture->viewBBox(&whole);

    // 2. A lens: a region (a rectangle) with an operation recorded on it,
    //    added to the picture's current operation layer as one undo step.
    picture->softCommit();
    const BBOX box(10, 8, 39, 29);  // top, left, right, bottom
    GREY_BOX_OP grey(box, 0x40);
    layLens(picture, box, &grey);
    check("lay the lens");

    // 3. Replay: every lens's operations over the picture, into its pixels.
    picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    check("replay");
    std::printf("after replay:  inside %d, outside %d\n", redAt(*picture, 20, 20), redAt(*picture, 2, 2));

    // 4. Undo takes the lens and its pixels back; redo brings them again.
    picture->undo();
    check("undo");
    std::printf("after undo:    inside %d\n", redAt(*picture, 20, 20));
    picture->redo();
    check("redo");
    std::printf("after redo:    inside %d\n", redAt(*picture, 20, 20));

    // 5. Save and close.
    picture->commit();
    picture->close(TRUE);
    check("save");
    delete picture;

    // 6. Reopen the file and read the pixels back.
    PICTURE reopened(&path);
    reopened.open(FALSE, FALSE);
    check("reopen");
    const int inside = redAt(reopened, 20, 20), outside = redAt(reopened, 2, 2);
    std::printf("reopened:      inside %d, outside %d\n", inside, outside);

    // 7. Write the picture as a Windows bitmap (24 bits, bottom row first).
    CUSTOM_FILE_SELECT &formats = theFileSelect();
    const std::string bitmap = folder + "first.bmp";
    TY_PATH bitmap_path(bitmap.c_str());
    formats.exportPicture(&bitmap_path, FORMAT_BMP, &reopened, nullptr);
    check("write the bitmap");
    reopened.close(FALSE);

    // 8. Read an image file into a new picture: the format comes from the
    //    file's name and first bytes, the pixels are read tile by tile.
    const std::string input = argc > 2 ? std::string(argv[2]) : bitmap;
    formats.file_name = input.c_str();
    formats.type_code = 0;
    const int16_t format = formats.detectFileFormat();
    TY_PATH input_path(input.c_str());
    PICTURE *imported = nullptr;
    formats.buildForeignPicture(&input_path, format, &imported, FALSE);
    check("read the image file");
    uint32_t width = 0, height = 0;
    PIX_STORE *pixels = nullptr;
    imported->viewSrcPixStore(&pixels);
    pixels->viewSize(&width, &height);
    std::printf("imported:      %s, format %d, %u x %u\n", input.c_str(), format, width, height);

    // 9. A lens with an effect: brighten the top-left quarter by 20 %
    //    (the effect's fill interpreter covers the lens's region), then
    //    flatten: the lens's work goes into the picture's own pixels, which
    //    an export writes.
    const int before = redAt(*imported, 20, 20);
    imported->softCommit();
    BRIGHTEN_OP brighten;
    brighten.setAmount(20);
    brighten.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    const BBOX quarter(0, 0, int32_t(width) / 2 - 1, int32_t(height) / 2 - 1);
    layLens(imported, quarter, &brighten);
    check("lay the brightening lens");
    BBOX imported_box;
    imported->viewBBox(&imported_box);
    imported->_replay(imported_box, imported_box, nullptr, nullptr, nullptr, FALSE);
    check("replay the brightening lens");
    imported->flatten();
    check("flatten");
    const int after = redAt(*imported, 20, 20);
    std::printf("brightened:    red at (20, 20) %d -> %d\n", before, after);

    // 10. Write it as JPEG at the best quality and check what was written.
    const std::string output = argc > 3 ? std::string(argv[3]) : folder + "result.jpg";
    TY_PATH output_path(output.c_str());
    EXPORT_OPTIONS options;
    options.format_value = int16_t(CSaveJpegDialog(256).viewQualityFactor());
    formats.exportPicture(&output_path, FORMAT_JPEG, imported, &options);
    check("write the JPEG file");
    imported->close(FALSE);
    check("close the imported picture");
    JPEG_RASTER_FILE written(&output_path);
    Boolean valid = FALSE;
    written.validate(&valid);
    check("read the JPEG file back");
    uint32_t out_width = 0, out_height = 0;
    written.viewSize(&out_width, &out_height);
    written.close();
    std::printf("written:       %s, %u x %u\n", output.c_str(), out_width, out_height);

    delete session;
    installMessageHost(nullptr);
    // The work folder is this run's own (the session made its library
    // folders there too): it goes with all it holds.  An output named on the
    // command line stays where it was asked for.
    removeWorkFolder();
    const bool same_size = valid && out_width == width && out_height == height;
    return inside == 0x40 && outside == 0xff && after > before && same_size ? 0 : 1;
}
