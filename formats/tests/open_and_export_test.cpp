// Pictures opened from foreign files and exported to them through the
// format switchboard, in a session whose folders are a temporary folder:
// a bitmap becomes a picture with its pixels, a damaged one or an EPS file
// makes none and the user is told, and a picture written as a bitmap reads
// back as it was.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "editor/session.h"
#include "formats/bmp_raster_file.h"
#include "formats/custom_file_select.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/export_options.h"
#include "formats/tests/format_test_support.h"
#include "formats/tests/ps_path_test_support.h"
#include "formats/tests/tiff_test_support.h"
#include "formats/tiff_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/ty_path.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/typed_lists.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/message_host.h"
#include "platform/tests/temp_dir.h"
#include "resources/string_table.h"

namespace {

// The user data and config folders are the fixture's temporary folder
// (SessionFoldersTest), and so are the scratch and library folders.
class OpenAndExport : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        SESSION::setScratchFolder(dir.path().c_str());
        SESSION::setLibraryFolder(dir.path().c_str());
        installMessageHost(&messages);
        session = new SESSION();
    }
    void TearDown() override
    {
        delete session;
        installMessageHost(nullptr);
        SessionFoldersTest::TearDown();
    }
    static std::vector<uint8_t> pixel(PICTURE *picture, int32_t x, int32_t y)
    {
        PIX_STORE *store = nullptr;
        picture->viewSrcPixStore(&store);
        if (store == nullptr) picture->viewWorkPixStore(&store);
        char *bytes = nullptr;
        if (store != nullptr) store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &bytes, TRUE, FALSE);
        std::vector<uint8_t> out;
        if (bytes != nullptr) out.assign(bytes, bytes + 4);
        PIX_STORE::deletePixelBuffer(bytes);
        return out;
    }

    SCRIPTED_MESSAGE_HOST messages;
    SESSION *session = nullptr;
};

// A 2 x 2 bitmap opens (deferred) as a picture whose pixels arrive on the
// first read; written back as a bitmap it holds the same pixels.
TEST_F(OpenAndExport, ABitmapOpensAndWritesBack)
{
    const BYTES rows = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};  // bottom: blue green; top: red white
    const std::string path = writeBytes(dir, "in.bmp", windowsBitmap(2, 2, 24, {}, rows));
    PICTURE *picture = nullptr;
    theFileSelect().openPicture(path.c_str(), &picture, FORMAT_BMP);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(theFileSelect().format, FORMAT_BMP);
    if (picture->isDeferred()) picture->readDeferredFile();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixel(picture, 0, 0), (std::vector<uint8_t>{255, 255, 0, 0}));
    EXPECT_EQ(pixel(picture, 1, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(picture, 0, 1), (std::vector<uint8_t>{255, 0, 0, 255}));

    const std::string out = dir.path("out.bmp");
    TY_PATH out_path(out.c_str());
    EXPORT_OPTIONS options;
    ASSERT_TRUE(options.selectOptions(out.c_str(), picture, FORMAT_BMP));
    EXPECT_EQ(options.width, 2);
    theFileSelect().exportPicture(&out_path, FORMAT_BMP, picture, &options);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const BYTES written = readBytes(out);
    ASSERT_EQ(written.size(), 54u + 2 * 8);
    EXPECT_EQ(BYTES(written.begin() + 54, written.end()), rows);
    picture->close(FALSE);
    EXPECT_FALSE(errorPending());
}

// A TIFF file's paths become the picture's lenses, and the lenses are
// written back as paths: names cut to 23 characters, the unnamed path's
// lens named "Lens", the outlines where they were.  Without the lens choice
// no path is written.
TEST_F(OpenAndExport, PathsBecomeLensesAndLensesPaths)
{
    const std::string long_name = "A name of thirty characters!!!";
    std::vector<uint8_t> block = pathResource(2000, "Outline", pathData({pathTriangle}, true));
    for (const auto &extra : {pathResource(2001, long_name, pathData({{{0.2, 0.2}, {0.2, 0.6}, {0.6, 0.4}}}, true)),
                              pathResource(2002, "", pathData({{{0.5, 0.5}, {0.5, 0.9}, {0.9, 0.7}}}, false))})
        block.insert(block.end(), extra.begin(), extra.end());
    const uint32_t w = 200, h = 100;
    const std::string in = writeBytes(dir, "paths.tif",
                                      tiffTestFile(false,
                                                   {{256, 3, {w}}, {257, 3, {h}}, {258, 3, {8}}, {262, 3, {1}},
                                                    {273, 4, {8}}, {279, 4, {w * h}},
                                                    {34377, 1, std::vector<uint32_t>(block.begin(), block.end())}},
                                                   BYTES(size_t(w) * h, 90)));
    PICTURE *picture = nullptr;
    theFileSelect().openPicture(in.c_str(), &picture, FORMAT_TIFF);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(picture, nullptr);
    if (picture->isDeferred()) picture->readDeferredFile();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    int32_t lenses = 0;
    picture->viewLensCount(&lenses);
    EXPECT_EQ(lenses, 3);
    for (const int16_t choice : {0, 2}) {
        SCOPED_TRACE(choice);
        const std::string out = dir.path("out.tif");
        TY_PATH out_path(out.c_str());
        EXPORT_OPTIONS options;
        ASSERT_TRUE(options.selectOptions(out.c_str(), picture, FORMAT_TIFF));
        options.format_value = choice;
        theFileSelect().exportPicture(&out_path, FORMAT_TIFF, picture, &options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<FOREIGN_REGION> regions = regionsOf<TIFF_RASTER_FILE>(out);
        if (choice != 0) {
            EXPECT_TRUE(regions.empty());
            continue;
        }
        ASSERT_EQ(regions.size(), 3u);
        EXPECT_EQ(regions[0].name, "Outline");
        EXPECT_EQ(regions[1].name, long_name.substr(0, 23));
        EXPECT_EQ(regions[2].name, "Lens");
        expectTriangleBox(*regions[0].region);
        // libtiff takes the resource entry (18 entries in all) without an error.
        if (haveProgram("command -v tiffinfo")) {
            EXPECT_NE(std::system(("tiffinfo " + out + " 2>&1 | grep -qi error").c_str()), 0);
        }
    }
    picture->close(FALSE);
    EXPECT_FALSE(errorPending());
}

// Files that make no picture: the user is told, the error is the silent
// 10000, and nothing is left open.
// A picture the cache already holds (a window shows it) whose file has
// gone from the disk is no picture file any more: opening its path again is
// refused, and the held picture stays in the cache for the window.
TEST_F(OpenAndExport, APictureTheCacheHoldsIsNotDestroyedWhenItsFileIsGone)
{
    const std::string path = dir.path("held.tsy");
    TY_PATH where(path.c_str());
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    ASSERT_NE(cache, nullptr);
    PICTURE *shown = nullptr;
    Boolean made = FALSE;
    cache->getByPath(&where, &shown, &made);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(made);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    shown->create(8, 8, OTYPE_RGBA, 72.0f, &white);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);

    Boolean held = FALSE, isPictureFile = TRUE;
    PICTURE *again = CUSTOM_FILE_SELECT::cachedNativePicture(&where, &held, &isPictureFile, "test");
    EXPECT_TRUE(held);
    EXPECT_FALSE(isPictureFile);
    EXPECT_EQ(again, shown);
    PICTURE *still = nullptr;
    cache->getByPath(&where, &still, &made);
    EXPECT_EQ(still, shown);
    EXPECT_FALSE(made);
    resetErrorState();
}

TEST_F(OpenAndExport, UnreadableFilesMakeNoPicture)
{
    struct CASE {
        const char *name;
        std::string bytes;
        int16_t format;
        int32_t message;
    } cases[] = {
        {"damaged.bmp", std::string("BM\0\0\0\0\0\0\0\0", 10), FORMAT_BMP, 4044},
        {"picture.eps", "%!PS-Adobe-3.0 EPSF-3.0\n", FORMAT_EPS, 4084},
        {"words.xyz", "plain words, no image", FORMAT_UNKNOWN, 4044},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        const std::string path = dir.write(c.name, c.bytes);
        PICTURE *picture = nullptr;
        theFileSelect().openPicture(path.c_str(), &picture, c.format);
        EXPECT_EQ(picture, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, loadString(c.message));
        resetErrorState();
    }
}

}  // namespace

namespace {

// A GIF and a PNG open as pictures with their pixels, and a picture
// exported to both reads back.
TEST_F(OpenAndExport, GifAndPngOpenAndExport)
{
    const std::string bmp = writeBytes(dir, "in.bmp", windowsBitmap(2, 2, 24, {}, {248, 0, 0, 0, 248, 0, 0, 0, 0, 0, 248, 248, 248, 248, 0, 0}));
    PICTURE *picture = nullptr;
    theFileSelect().openPicture(bmp.c_str(), &picture, FORMAT_BMP);
    ASSERT_NE(picture, nullptr);
    if (picture->isDeferred()) picture->readDeferredFile();
    for (int16_t format : {FORMAT_GIF, FORMAT_PNG}) {
        SCOPED_TRACE(format);
        const std::string out = dir.path(format == FORMAT_GIF ? "out.gif" : "out.png");
        TY_PATH out_path(out.c_str());
        EXPORT_OPTIONS options;
        theFileSelect().exportPicture(&out_path, format, picture, &options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PICTURE *back = nullptr;
        theFileSelect().openPicture(out.c_str(), &back, format);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(back, nullptr);
        if (back->isDeferred()) back->readDeferredFile();
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(pixel(back, x, y), pixel(picture, x, y)) << x << "," << y;
        back->close(FALSE);
    }
    picture->close(FALSE);
    EXPECT_FALSE(errorPending());
}

}  // namespace

namespace {

// A picture of ours already open in fast mode is not opened again in full:
// message 4092 and the silent abort.
TEST_F(OpenAndExport, APictureOpenInFastModeIsRefused)
{
    const std::string bmp = writeBytes(dir, "src.bmp", windowsBitmap(4, 4, 24, {}, BYTES(48, 200)));
    PICTURE *made = nullptr;
    theFileSelect().openPicture(bmp.c_str(), &made, FORMAT_BMP);
    ASSERT_NE(made, nullptr);
    if (made->isDeferred()) made->readDeferredFile();
    const std::string native = made->viewFilePath()->viewString();
    made->close(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PICTURE *first = nullptr;
    theFileSelect().openPicture(native.c_str(), &first, FORMAT_NATIVE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(first, nullptr);
    first->open(FALSE, FALSE);
    first->setFastModeFactor(2, BBOX(0, 0, 3, 3), FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_TRUE(first->isInFastMode());
    messages.shown.clear();
    PICTURE *again = nullptr;
    theFileSelect().openPicture(native.c_str(), &again, FORMAT_NATIVE);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, loadString(4092));
    resetErrorState();
    first->setFastModeFactor(0, BBOX(0, 0, 3, 3), FALSE);
    resetErrorState();
}

}  // namespace

namespace {

// The host of the "Save As" dialog picks a name (or cancels).
class PICKING_HOST : public FORMAT_DIALOG_HOST {
public:
    bool run(FORMAT_OPTION_DIALOG *dialog) override
    {
        if (auto *save = dynamic_cast<COpListFileDialog *>(dialog)) save->setFileName(name);
        return !cancel;
    }
    std::string name;
    bool cancel = false;
};

// The operation list goes under the picked name, replacing a file there;
// nothing picked, a cancel, or the picture's own file write nothing (the
// last with message 4002).
TEST_F(OpenAndExport, OperationListsAreSavedUnderThePickedName)
{
    const std::string bmp = writeBytes(dir, "p.bmp", windowsBitmap(2, 2, 24, {}, BYTES(16, 90)));
    PICTURE *picture = nullptr;
    theFileSelect().openPicture(bmp.c_str(), &picture, FORMAT_BMP);
    ASSERT_NE(picture, nullptr);
    if (picture->isDeferred()) picture->readDeferredFile();
    session->setCurrentPicture(picture);
    TY_PATH saved;
    EXPECT_FALSE(theFileSelect().saveOpListAs(&saved));  // no host: nothing picked
    PICKING_HOST host;
    FORMAT_DIALOG_HOST *before = FORMAT_DIALOG_HOST::install(&host);
    const std::string target = dir.write("list.opl", "old bytes");
    host.name = target;
    host.cancel = true;
    EXPECT_FALSE(theFileSelect().saveOpListAs(&saved));
    EXPECT_EQ(readBytes(target).size(), 9u);
    host.cancel = false;
    messages.shown.clear();
    host.name = picture->viewFilePath()->viewString();
    EXPECT_FALSE(theFileSelect().saveOpListAs(&saved));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, loadString(4002));
    host.name = target;
    EXPECT_TRUE(theFileSelect().saveOpListAs(&saved));
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_STREQ(saved.viewString(), target.c_str());
    const BYTES written = readBytes(target);
    EXPECT_GT(written.size(), 9u);
    FORMAT_DIALOG_HOST::install(before);
    session->setCurrentPicture(nullptr);
    picture->close(FALSE);
    resetErrorState();
}

}  // namespace

namespace {

// Answers the "Raw" import dialog with the given layout (or cancels it).
class RAW_ANSWER_HOST : public FORMAT_DIALOG_HOST {
public:
    bool run(FORMAT_OPTION_DIALOG *dialog) override
    {
        ++shown;
        if (auto *raw = dynamic_cast<CRawImportDialog *>(dialog)) {
            raw->setWidth(float(width));
            raw->setHeight(float(height));
            raw->setChannels(channels);
        }
        return !cancel;
    }
    int32_t width = 3, height = 2, channels = 1;
    bool cancel = false;
    int shown = 0;
};

// Raw pixels and the placeholder open only through the "Raw" dialog: a
// cancel makes no picture and no error, the placeholder refuses every file,
// a layout the file cannot hold is refused with 4044; a raw file keeps its
// format whatever its name says.
TEST_F(OpenAndExport, TheRawDialogDecidesTheOpen)
{
    const std::string path = writeBytes(dir, "pixels.dat", {10, 20, 30, 40, 50, 60});
    struct CASE {
        const char *what;
        int16_t format;
        bool cancel;
        int32_t width;
        bool opens;
        int32_t message;  // 0: none
    } cases[] = {
        {"cancelled", FORMAT_RAW, true, 3, false, 0},
        {"read", FORMAT_RAW, false, 3, true, 0},
        {"too large for the file", FORMAT_RAW, false, 4, false, 4044},
        {"placeholder cancelled", FORMAT_PLACEHOLDER, true, 3, false, 0},
        {"placeholder", FORMAT_PLACEHOLDER, false, 3, false, 4044},
    };
    RAW_ANSWER_HOST host;
    FORMAT_DIALOG_HOST *before = FORMAT_DIALOG_HOST::install(&host);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        host.shown = 0;
        host.cancel = c.cancel;
        host.width = c.width;
        PICTURE *picture = nullptr;
        theFileSelect().openPicture(path.c_str(), &picture, c.format);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(host.shown, 1);
        EXPECT_EQ(theFileSelect().go, c.cancel || !c.opens ? FALSE : TRUE);
        if (c.message == 0) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, loadString(c.message));
        }
        if (!c.opens) {
            EXPECT_EQ(picture, nullptr);
            resetErrorState();
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(theFileSelect().format, FORMAT_RAW);
        if (picture->isDeferred()) picture->readDeferredFile();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(pixel(picture, 0, 0), (std::vector<uint8_t>{255, 10, 10, 10}));
        EXPECT_EQ(pixel(picture, 2, 1), (std::vector<uint8_t>{255, 60, 60, 60}));
        picture->close(FALSE);
        resetErrorState();
    }
    FORMAT_DIALOG_HOST::install(before);
}

// In fast mode the record's picture is a copy reduced by 2 to the
// exponent, marked; the full picture leaves the cache.  The marked copy is
// not opened again in full (4092), and opening another picture clears the
// mark of the current one.
TEST_F(OpenAndExport, FastModeOpensAReducedMarkedCopy)
{
    BYTES rows;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) rows.insert(rows.end(), {uint8_t(x * 30), uint8_t(y * 30), 77});
    const std::string bmp = writeBytes(dir, "big.bmp", windowsBitmap(8, 8, 24, {}, rows));
    CUSTOM_FILE_SELECT &record = theFileSelect();
    record.resetOptions();
    record.file_name = bmp.c_str();
    record.fast_mode = TRUE;
    record.fast_mode_exponent = 1;
    PICTURE *copy = nullptr;
    record.openSelected(&copy);
    record.fast_mode = FALSE;
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(record.picture, copy);
    EXPECT_TRUE(copy->isFastModeMarked());
    EXPECT_TRUE(CUSTOM_FILE_SELECT::isFastMode());
    copy->open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    int32_t w = 0, h = 0;
    copy->viewRefSize(&w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // Stored bottom row first: row y of the picture is file row 7 - y.
    // The copy's (1, 1) is the picture's (2, 2): red 77, green (7 - 2) x 30,
    // blue 2 x 30.
    EXPECT_EQ(pixel(copy, 1, 1), (std::vector<uint8_t>{255, 77, 150, 60}));
    EXPECT_EQ(pixel(copy, 3, 0), (std::vector<uint8_t>{255, 77, 210, 180}));
    copy->close(FALSE);
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    PICTURE_CACHE_LIST *list = nullptr;
    cache->viewList(&list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 1u) << "only the copy stays in the cache";

    const std::string copy_path = copy->viewFilePath()->viewString();
    messages.shown.clear();
    PICTURE *again = nullptr;
    record.openPicture(copy_path.c_str(), &again, FORMAT_NATIVE);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, loadString(4092));
    resetErrorState();

    session->setCurrentPicture(copy);
    const std::string other = writeBytes(dir, "other.bmp", windowsBitmap(2, 2, 24, {}, BYTES(16, 90)));
    PICTURE *next = nullptr;
    record.openPicture(other.c_str(), &next, FORMAT_BMP);
    ASSERT_NE(next, nullptr) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_FALSE(CUSTOM_FILE_SELECT::isFastMode());
    EXPECT_FALSE(copy->isFastModeMarked());
    session->setCurrentPicture(nullptr);
    next->close(FALSE);
    resetErrorState();
}

}  // namespace

namespace {

// A file named as one of our pictures that is not one makes no picture: an
// object made for it leaves the cache without a word; one the cache held
// before stays there and the user is told (4044).
TEST_F(OpenAndExport, AFileThatIsNoPictureOfOursMakesNone)
{
    const std::string fake = dir.write("fake.tsy", "not a picture file at all");
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    PICTURE_CACHE_LIST *list = nullptr;
    cache->viewList(&list);
    ASSERT_NE(list, nullptr);
    struct CASE {
        const char *what;
        int16_t requested;
        bool heldBefore;
        int32_t message;  // 0: none
    } cases[] = {
        {"asked for as ours", FORMAT_NATIVE, false, 0},
        {"detected by its name", FORMAT_UNKNOWN, false, 0},
        {"already in the cache", FORMAT_UNKNOWN, true, 4044},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        TY_PATH path(fake.c_str());
        PICTURE *held = nullptr;
        if (c.heldBefore) {
            Boolean is_new = FALSE;
            cache->getByPath(&path, &held, &is_new);
            ASSERT_NE(held, nullptr);
        }
        PICTURE *picture = nullptr;
        theFileSelect().openPicture(fake.c_str(), &picture, c.requested);
        EXPECT_EQ(picture, nullptr);
        EXPECT_EQ(list->viewCount(), c.heldBefore ? 1u : 0u);
        if (c.message == 0) {
            EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, loadString(c.message));
        }
        resetErrorState();
        if (held != nullptr) {
            PICTURE *taken = nullptr;
            Boolean found = FALSE;
            cache->remove(&path, &taken, &found);
            EXPECT_EQ(taken, held);
            delete taken;
        }
    }
}

}  // namespace

namespace {

// A 2 x 2 PNG of libpng's simplified format with the straight RGBA
// pixels given, row by row.
std::string writeTestPng(const TEMP_DIR &dir, const std::string &name, png_uint_32 format, const BYTES &rgba)
{
    const std::string path = dir.path(name);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    if (format != PNG_FORMAT_RGBA) {
        // The simplified writer takes the rows in the format it writes; a
        // palette file gets one entry per pixel.
        image.format = format;
        if ((format & PNG_FORMAT_FLAG_COLORMAP) != 0) {
            const BYTES indices = {0, 1, 2, 3};
            image.colormap_entries = 4;
            EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, rgba.data()), 0)
                << image.message;
            return path;
        }
        BYTES rows;
        const bool grey = (format & PNG_FORMAT_FLAG_COLOR) == 0;
        const bool alpha = (format & PNG_FORMAT_FLAG_ALPHA) != 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (grey) rows.push_back(rgba[i]);
            else rows.insert(rows.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
            if (alpha) rows.push_back(rgba[i + 3]);
        }
        EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr), 0) << image.message;
        return path;
    }
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0) << image.message;
    return path;
}

// Opacity and colours as the stores keep them (premultiplied), of the
// picture's working pixels.
std::vector<std::vector<uint8_t>> storedPixels(PICTURE *picture)
{
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    if (store == nullptr) picture->viewWorkPixStore(&store);
    std::vector<std::vector<uint8_t>> out;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            char *bytes = nullptr;
            if (store != nullptr) store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &bytes, TRUE, FALSE);
            out.emplace_back();
            if (bytes != nullptr) out.back().assign(bytes, bytes + 4);
            PIX_STORE::deletePixelBuffer(bytes);
        }
    return out;
}

// A PNG with transparency opened as a picture keeps each pixel's opacity:
// in the picture, in its file opened again, and in the PNG it is exported
// to.  An opaque PNG keeps the picture file's form without opacity bytes.
TEST_F(OpenAndExport, APngsTransparencyStaysInThePicture)
{
    // Straight RGBA as PNG keeps it: opaque, half, clear, a quarter.
    const BYTES see_through = {200, 100, 50, 255, 60, 120, 240, 128, 10, 20, 30, 0, 255, 255, 255, 64};
    const BYTES grey_see_through = {200, 200, 200, 255, 60, 60, 60, 128, 0, 0, 0, 0, 255, 255, 255, 64};
    const BYTES opaque = {200, 100, 50, 255, 60, 120, 240, 255, 10, 20, 30, 255, 255, 255, 255, 255};
    struct CASE {
        const char *name;
        png_uint_32 format;
        const BYTES *rgba;
        bool deferred;
    } cases[] = {
        {"rgba.png", PNG_FORMAT_RGBA, &see_through, false},
        {"rgba-deferred.png", PNG_FORMAT_RGBA, &see_through, true},
        {"grey-alpha.png", PNG_FORMAT_GA, &grey_see_through, true},
        {"palette-trns.png", PNG_FORMAT_RGBA_COLORMAP, &see_through, false},
        {"opaque.png", PNG_FORMAT_RGB, &opaque, true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const BYTES &rgba = *c.rgba;
        const std::string in = writeTestPng(dir, c.name, c.format, rgba);
        std::vector<std::vector<uint8_t>> expected;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            const uint32_t a = rgba[i + 3];
            expected.push_back({uint8_t(a), uint8_t((rgba[i] * a + 127) / 255), uint8_t((rgba[i + 1] * a + 127) / 255),
                                uint8_t((rgba[i + 2] * a + 127) / 255)});
        }
        TY_PATH in_path(in.c_str());
        PICTURE *picture = nullptr;
        theFileSelect().buildForeignPicture(&in_path, FORMAT_PNG, &picture, c.deferred ? TRUE : FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(picture, nullptr);
        if (picture->isDeferred()) picture->readDeferredFile();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(storedPixels(picture), expected);

        // Exported as PNG (32 bits), the opacity is the alpha again.
        const std::string out = dir.path("out.png");
        TY_PATH out_path(out.c_str());
        EXPORT_OPTIONS options;
        theFileSelect().exportPicture(&out_path, FORMAT_PNG, picture, &options);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_file(&image, out.c_str()), 0);
        image.format = PNG_FORMAT_RGBA;
        BYTES back(PNG_IMAGE_SIZE(image), 0);
        ASSERT_NE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr), 0);
        ASSERT_EQ(back.size(), rgba.size());
        for (size_t i = 3; i < back.size(); i += 4) EXPECT_EQ(back[i], rgba[i]) << "alpha of pixel " << i / 4;

        // The picture's own file, opened again, still holds the opacity.
        const std::string native = picture->viewFilePath()->viewString();
        picture->close(FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        // Sub-file 1's header (magic at 66) says whether its pixels keep
        // their opacity byte; an opaque image keeps the older form.
        const BYTES file = readBytes(native);
        ASSERT_GT(file.size(), 66u + 100u);
        ASSERT_EQ(std::string(file.begin() + 66, file.begin() + 78), "TYRASTERFILE");
        EXPECT_EQ(file[66 + 77], c.format == PNG_FORMAT_RGB ? 0 : 1);
        PICTURE *again = nullptr;
        theFileSelect().openPicture(native.c_str(), &again, FORMAT_NATIVE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(again, nullptr);
        again->open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(storedPixels(again), expected);
        again->close(FALSE);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        resetErrorState();
    }
}

}  // namespace



namespace {

// The process runs in a folder of the test's own for its lifetime.
struct WORKING_FOLDER {
    explicit WORKING_FOLDER(const std::string &folder)
    {
        if (getcwd(old, sizeof old) == nullptr) old[0] = '\0';
        mkdir(folder.c_str(), 0700);
        entered = chdir(folder.c_str()) == 0;
    }
    ~WORKING_FOLDER()
    {
        if (old[0] != '\0' && chdir(old) != 0) std::perror("chdir");
    }
    char old[4096] = {};
    bool entered = false;
};

// A picture made with no path (an empty one, or none at all) keeps its
// file in the session's scratch folder under a new picture name, never in
// the folder the program runs in; the file is a picture file that opens
// again.
TEST_F(OpenAndExport, APictureMadeWithNoPathKeepsItsFileInTheScratchFolder)
{
    const std::string cwd = dir.path("working");
    WORKING_FOLDER inside(cwd);
    ASSERT_TRUE(inside.entered);
    ASSERT_NE(session->viewScratchNames(), nullptr);
    ASSERT_NE(session->viewScratchNames()->viewFolder(), nullptr);
    const std::string scratch = session->viewScratchNames()->viewFolder()->viewString();
    TY_PATH empty("");
    const struct {
        const char *name;
        const TY_PATH *path;
    } cases[] = {{"an empty path", &empty}, {"no path", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string placed;
        {
            PICTURE picture(c.path);
            picture.create(10, 10, OTYPE_RGBA, 72.0f, nullptr);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            ASSERT_NE(picture.viewFilePath(), nullptr);
            placed = picture.viewFilePath()->viewString();
            picture.forceClose();
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        }
        EXPECT_EQ(placed.rfind(scratch, 0), 0u) << placed;
        EXPECT_EQ(placed.find('/', scratch.size()), std::string::npos) << placed;
        EXPECT_TRUE(std::filesystem::is_empty(cwd));
        TY_PATH again_path(placed.c_str());
        PICTURE again(&again_path);
        EXPECT_TRUE(again.validate());
        resetErrorState();
    }
}

} // namespace
