// The animation export's PNG sequence against writing the same frames with
// libpng directly, in one process, rounds taken in turn:
//  - export: the main frame's sequence export (1159) of 100 generated
//    640 x 480 frames as B00000.png ... through the document's save road
//    (free-space check, the frame's options, a staging name and the rename);
//  - libpng: the same 100 frame stores read into RGB rows and written with
//    libpng at its defaults, the settings our PNG writer uses.
// The frames are generated once before the rounds (not timed); each
// round's files are removed between rounds.  Reported: the median of each
// and the median of the per-round ratios export / libpng, with the load.
#include "app/afx/afx_script.h"
#include "app/animation/anim_file_dialog.h"
#include "app/docview/tessaly_doc.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/tessaly_app.h"
#include "bench/bench_measure.h"
#include "bench/bench_user_folders.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "foundation/pers_linked_list.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

#include <QApplication>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures what the export road costs on top of plain PNG writing. main starts the application,
// builds a picture with two keyframes through addKeyframe, has the keyframes object generate the
// frames once and keeps pointers to their stores. Each round then empties both output folders,
// times ExportSequence and times writeWithLibpng over the same stores. Both run back to back, so a
// change in machine load touches both sides of a ratio. Exit status 2 marks a failed set-up or
// round.
constexpr int kRounds = 9;

// Adds a 200 x 150 rectangle with its corner at (at, at), then snapshots the picture under the
// given name. With at 10 and 300 the rectangles end at (210, 160) and (500, 450), both inside 640
// x 480. The count is the number of frames between this keyframe and the next.
void addKeyframe(PICTURE *picture, const char *name, int32_t count, int32_t at)
{
    auto *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(float(at), float(at)), FLOAT_POINT(float(at + 200), float(at + 150)));
    auto *region = new REGION(outline, REGION::newArgs());
    LENS *lens = nullptr;
    // The qualified name picks PICTURE's own addLens, whatever a derived class may override.
    picture->PICTURE::addLens(region, &lens);
    picture->commit();
    picture->snapshot(name);
    picture->setVersionValue(name, count);
    picture->commit();
    failIfPending("a keyframe");
}

bool writeWithLibpng(PIX_STORE *store, const std::string &path)
{
    BBOX box;
    store->viewBBox(box);
    // The box includes its last column and row, so 0 to 639 makes 640.
    const size_t width = size_t(box.right - box.left + 1), height = size_t(box.bottom - box.top + 1);
    std::vector<uint8_t> argb(width * height * 4);
    store->open(TRUE);
    store->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(argb.data()), TRUE);
    store->close(FALSE);
    std::vector<uint8_t> rgb(width * height * 3);
    for (size_t i = 0; i < width * height; ++i) {
        // The first of each four bytes is dropped and the other three kept: pixel 2 goes from
        // bytes 9 to 11 into bytes 6 to 8.
        rgb[i * 3] = argb[i * 4 + 1];
        rgb[i * 3 + 1] = argb[i * 4 + 2];
        rgb[i * 3 + 2] = argb[i * 4 + 3];
    }
    // The rows point into rgb, which must not be resized or freed before the image is written.
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y)
        rows[y] = rgb.data() + y * width * 3;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // With no handlers given, libpng reports an error by jumping back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and non-zero after an error. The vectors are built before it, so
    // the jump skips no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // No compression level or filter is chosen anywhere here, which leaves libpng at its defaults.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose writes out the last buffered bytes, so a full disk can show up only here.
    return std::fclose(file) == 0;
}

// The folder is made again at once because fopen does not create folders. Having nothing to remove
// is no error, which covers the first round.
void emptyFolder(const std::string &folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    useBenchUserFolders();
    // The process id keeps two benches running at once out of each other's files.
    const std::string scratch = systemTempFolder() + "lw-anim-sequence-bench-" + std::to_string(currentProcessId()) + "/";
    createFolder(scratch.c_str());
    const std::string runtime = scratch + "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A failed round sets this and leaves the loop, so the clean-up below still runs.
    int status = 0;
    {
        QApplication qt(argc, argv);
        AfxScriptEnable(true);
        auto app = std::make_unique<CTessalyApp>();
        if (!app->InitEngine()) {
            std::fprintf(stderr, "the engine did not start\n");
            return 2;
        }
        // The size and the dialog's answer are set before OnFileNew, as nobody is there to fill in
        // a dialog.
        CTsyDoc::s_rememberedNewSize = CSize{640, 480};
        AfxScriptAnswer("dialog", "ok");
        app->OnFileNew();
        BRED *editor = nullptr;
        SESSION::current()->viewCurrentBred(&editor);
        if (editor == nullptr) {
            std::fprintf(stderr, "no picture\n");
            return 2;
        }
        PICTURE *picture = editor->viewPicture();
        // 100 frames: the first keyframe, 98 between, the last.
        addKeyframe(picture, "First", 98, 10);
        addKeyframe(picture, "Last", 0, 300);
        CShellKeyframes *keyframes = CShellKeyframes::current();
        keyframes->ReloadKeyframes(TRUE);
        PERS_LINKED_LIST *frames = keyframes->FramesList(FALSE);
        failIfPending("generate the frames");
        // A null list counts as 0 frames and fails the check below.
        const int32_t count = frames != nullptr ? frames->viewCount() : 0;
        if (count != 100) {
            std::fprintf(stderr, "%d frames, not 100\n", int(count));
            return 2;
        }
        std::vector<PIX_STORE *> stores;
        for (int32_t i = 0; i < count; ++i) {
            PERS_OBJECT *member = nullptr;
            frames->viewAt(i, &member);
            // The cast gives null for a member that is no PIX_STORE. These pointers are used only
            // before FreeFrames.
            stores.push_back(dynamic_cast<PIX_STORE *>(member));
        }

        // params keeps this object's address, so it has to outlive all the exports.
        CBitsPerPixelDialog png;
        ANIM_EXPORT_PARAMS params;
        params.rangeMode = ANIM_RANGE_ENTIRE;
        params.options = &png;
        const std::string ours = scratch + "ours/", direct = scratch + "libpng/";
        std::vector<double> exportTimes, libpngTimes, ratios;
        for (int round = 0; round < kRounds; ++round) {
            emptyFolder(ours);
            emptyFolder(direct);
            params.path = ours + "B.png";
            const double exported = secondsOf([&] { keyframes->ExportSequence(&params); });
            failIfPending("the export");
            bool written = true;
            const double plain = secondsOf([&] {
                // The call stands left of &&, so after one failure the remaining frames are still
                // written, yet written stays false.
                for (int32_t i = 0; i < count; ++i)
                    written = writeWithLibpng(stores[size_t(i)],
                                              direct + CShellKeyframes::SequenceFrameName("B", i, ".png")) &&
                              written;
            });
            // Numbering starts at 0, so B00099.png is the hundredth frame; its presence shows that
            // the export reached the end.
            if (!written || !std::filesystem::exists(ours + "B00099.png")) {
                std::fprintf(stderr, "a round wrote nothing\n");
                status = 2;
                break;
            }
            exportTimes.push_back(exported);
            libpngTimes.push_back(plain);
            // Above 1 the export is slower: 0.9 s against 0.6 s gives 1.5.
            ratios.push_back(exported / plain);
        }
        if (status == 0) {
            std::printf("sequence export of 100 PNG frames 640x480: export %.1f ms, libpng %.1f ms, "
                        "export / libpng %.2f (median of %d rounds); load %s\n",
                        median(exportTimes) * 1000.0, median(libpngTimes) * 1000.0, median(ratios), kRounds,
                        load().c_str());
        }
        // Frees the frames while the application that made them is still alive; the stores are not
        // read after this.
        keyframes->FreeFrames();
        app.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
