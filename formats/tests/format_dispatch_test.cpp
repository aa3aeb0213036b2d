// JPEG through the imaging library, the format switchboard's detection and
// export refusals, and the option dialogs' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "formats/custom_file_select.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/dialogs/jpeg_save_preview.h"
#include "formats/export_options.h"
#include "formats/jpeg_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "foundation/ty_path.h"
#include "platform/imaging_library.h"

namespace {

class JpegFiles : public ForeignFileTest {
protected:
    std::string writeJpeg(PIX_STORE *store, const std::string &name, int16_t factor)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        JPEG_RASTER_FILE file(&where);
        EXPORT_OPTIONS options;
        options.format_value = factor;
        file.create(store, &options);
        return path;
    }
    PIX_STORE *readJpeg(const std::string &path, Boolean *valid = nullptr)
    {
        return readThrough<JPEG_RASTER_FILE>(path, valid, 1);
    }
    // A 40 x 30 colour gradient, and its pixels as a PPM file for the
    // other programs.
    PIX_STORE *gradientPicture()
    {
        PIX_STORE *source = memoryStore(40, 30, OTYPE_RGBA, 0, 0);
        paint(source, [](int32_t x, int32_t y) { return std::vector<uint8_t>{255, uint8_t(x * 5), uint8_t(y * 7), 128}; });
        return source;
    }
    std::string referencePpm(PIX_STORE *source)
    {
        std::string ppm = "P6\n40 30\n255\n";
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                for (int c = 1; c < 4; ++c) ppm.push_back(char(pixelAt(source, x, y)[size_t(c)]));
        return temp.write("ref.ppm", ppm);
    }
};

// The same session and stores for the base's own reading and the
// switchboard.
class ForeignFormats : public JpegFiles {};

// A smooth colour picture (and a grey one) written at the best quality
// reads back within a few levels of every pixel; the size survives a
// picture that is not a multiple of the tile size.
TEST_F(JpegFiles, WrittenFilesReadBackClose)
{
    for (const Otype type : {OTYPE_RGBA, OTYPE_GRAYA}) {
        SCOPED_TRACE(type);
        PIX_STORE *source = memoryStore(150, 131, type, 0, 0);
        paint(source, [&](int32_t x, int32_t y) {
            if (type == OTYPE_GRAYA) return std::vector<uint8_t>{255, uint8_t(x + y / 2)};
            return std::vector<uint8_t>{255, uint8_t(x), uint8_t(y), uint8_t((x + y) / 2)};
        });
        const std::string path = writeJpeg(source, "out.jpg", 2);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PIX_STORE *back = readJpeg(path);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        uint32_t w = 0, h = 0;
        back->viewSize(&w, &h);
        EXPECT_EQ(w, 150u);
        EXPECT_EQ(h, 131u);
        int worst = 0;
        for (int32_t y = 0; y < 131; y += 5)
            for (int32_t x = 0; x < 150; x += 7) {
                const auto got = pixelAt(back, x, y);
                const auto want = pixelAt(source, x, y);
                for (int c = 1; c < 4; ++c)
                    worst = std::max(worst, std::abs(int(got[size_t(c)]) - int(want[type == OTYPE_GRAYA ? 1 : size_t(c)])));
            }
        EXPECT_LE(worst, 6);
    }
}

// Damaged, truncated and oversized files are refused with a reason; a file
// of another format is only not valid.
TEST_F(JpegFiles, DamagedFilesAreRefused)
{
    PIX_STORE *source = memoryStore(64, 64, OTYPE_RGBA, 0, 0);
    paint(source, [](int32_t x, int32_t y) { return std::vector<uint8_t>{255, uint8_t(x * 4), uint8_t(y * 4), 9}; });
    const BYTES good = readBytes(writeJpeg(source, "good.jpg", 64));
    ASSERT_GT(good.size(), 200u);
    BYTES huge = good;
    // The frame header's height and width (SOF0: FF C0, length, precision).
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    setImagingPixelLimit(uint64_t(1) << 24);
    struct CASE {
        const char *name;
        BYTES bytes;
        bool error;
    } cases[] = {
        {"truncated", BYTES(good.begin(), good.begin() + ptrdiff_t(good.size() / 2)), true},
        {"header only", BYTES(good.begin(), good.begin() + 4), true},
        {"65535 x 65535", huge, true},
        {"not a JPEG", {'B', 'M', 0, 0}, false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        Boolean valid = TRUE;
        PIX_STORE *store = readJpeg(writeBytes(temp, "bad.jpg", c.bytes), &valid);
        EXPECT_EQ(store, nullptr);
        EXPECT_EQ(errorCode[errorLevel], c.error ? ERR_FOREIGN_IMAGING : 0) << errorMessage[errorLevel];
        EXPECT_NE(errorMessage[errorLevel][0] != '\0', !c.error);
        resetErrorState();
    }
    setImagingPixelLimit(uint64_t(1) << 28);
}

// Each reader holds its own decoder state: closing one file leaves every
// other reader able to read.
TEST_F(JpegFiles, ReadersOutliveEachOther)
{
    PIX_STORE *source = memoryStore(20, 10, OTYPE_RGBA, 0, 0);
    paint(source, [](int32_t, int32_t) { return std::vector<uint8_t>{255, 200, 100, 50}; });
    const std::string a = writeJpeg(source, "a.jpg", 2), b = writeJpeg(source, "b.jpg", 2);
    TY_PATH pa(a.c_str()), pb(b.c_str());
    auto first = std::make_unique<JPEG_RASTER_FILE>(&pa);
    JPEG_RASTER_FILE second(&pb);
    Boolean ok1 = FALSE, ok2 = FALSE;
    first->open(FALSE, &ok1);
    second.open(FALSE, &ok2);
    ASSERT_TRUE(ok1 && ok2);
    first.reset();
    second.setPixelType(OTYPE_RGBA);
    int32_t columns = 0, rows = 0;
    second.setTileSize(16, 16, &columns, &rows);
    std::vector<char> tile(16 * 16 * 4);
    Boolean last = FALSE;
    second.viewFirst(tile.data(), &last);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NEAR(uint8_t(tile[1]), 200, 3);
    // Tile 2 holds columns 16 to 19; the overhang right of the picture and
    // the rows below it are zero with opacity 255.
    second.viewNext(tile.data(), &last);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(last);
    EXPECT_NEAR(uint8_t(tile[4 * 3 + 1]), 200, 3);
    EXPECT_EQ(uint8_t(tile[4 * 4]), 255);
    EXPECT_EQ(tile[4 * 4 + 1], 0);
    EXPECT_EQ(uint8_t(tile[4 * 16 * 12]), 255);
    EXPECT_EQ(tile[4 * 16 * 12 + 2], 0);
}

// A save that cannot write its file is an error, never a silent success.
TEST_F(JpegFiles, AFailedSaveIsAnError)
{
    PIX_STORE *source = memoryStore(8, 8, OTYPE_RGBA, 0, 0);
    const std::string nowhere = temp.path("no-such-folder/out.jpg");
    writeJpeg(source, "no-such-folder/out.jpg", 2);
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_IMAGING);
    EXPECT_STRNE(errorMessage[errorLevel], "");
    resetErrorState();
    TY_PATH where(nowhere.c_str());
    EXPECT_FALSE(OS_FILE::exists(&where));
}

// The base reads contiguous rows of file pixels: grey files (kinds 8 and 9)
// read into pixel type 1 as they read into the grey type, 0 black for kind
// 8 and 0 white for kind 9; the overhang of the last column and row of
// tiles is zero with opacity 255.
class GREY_ROWS : public FOREIGN_RASTER_FILE {
public:
    GREY_ROWS(const TY_PATH *path, uint32_t kind) : FOREIGN_RASTER_FILE(path), kind(kind) {}
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file) override
    {
        width = 3;
        height = 3;
        fileKind = kind;
        filePixelBytes = 1;
        dataOffset = 2;
        *is_valid = TRUE;
        if (is_frgn_file != nullptr) *is_frgn_file = TRUE;
    }

private:
    uint32_t kind;
};

TEST_F(ForeignFormats, GreyRowsReadIntoColour)
{
    const std::string path = writeBytes(temp, "grey.raw", {9, 9, 0, 10, 20, 30, 40, 50, 60, 70, 255});
    for (const uint32_t kind : {8u, 9u}) {
        SCOPED_TRACE(kind);
        TY_PATH where(path.c_str());
        GREY_ROWS file(&where, kind);
        Boolean ok = FALSE;
        file.open(FALSE, &ok);
        ASSERT_TRUE(ok);
        file.setPixelType(OTYPE_RGBA);
        int32_t columns = 0, rows = 0;
        file.setTileSize(2, 2, &columns, &rows);
        std::vector<std::vector<uint8_t>> tiles;
        std::vector<char> tile(2 * 2 * 4);
        Boolean last = FALSE;
        file.viewFirst(tile.data(), &last);
        tiles.emplace_back(tile.begin(), tile.end());
        while (!last && !errorPending()) {
            file.viewNext(tile.data(), &last);
            tiles.emplace_back(tile.begin(), tile.end());
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(tiles.size(), 4u);
        auto grey = [&](uint8_t v) { return kind == 8 ? v : uint8_t(255 - v); };
        EXPECT_EQ(tiles[0], (std::vector<uint8_t>{255, grey(0), grey(0), grey(0), 255, grey(10), grey(10), grey(10),
                                                  255, grey(30), grey(30), grey(30), 255, grey(40), grey(40), grey(40)}));
        // Tile 4: pixel (2, 2) and zero overhang.
        EXPECT_EQ(tiles[3], (std::vector<uint8_t>{255, grey(255), grey(255), grey(255), 255, 0, 0, 0, 255, 0, 0, 0,
                                                  255, 0, 0, 0}));
    }
}

// ImageMagick reads what we write, within JPEG's loss.
TEST_F(JpegFiles, ImageMagickReadsOurFiles)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    PIX_STORE *source = gradientPicture();
    const std::string ours = writeJpeg(source, "ours.jpg", 2);
    const std::string reference = referencePpm(source);
    // No pixel further than 4 % (10 levels) from the original.
    EXPECT_EQ(std::system(("/usr/bin/compare -metric AE -fuzz 4% " + ours + " " + reference + " null: 2>/dev/null").c_str()), 0);
}

// Detection: type codes before extensions before signatures.
TEST(FormatDetection, TypeCodesThenExtensionsThenSignatures)
{
    const uint8_t tiff[] = {'I', 'I', 0x2A, 0};
    const uint8_t bmp[] = {'B', 'M', 9, 9, 9, 9, 0, 0, 0, 0};
    const uint8_t bmp_reserved[] = {'B', 'M', 9, 9, 9, 9, 1, 0, 0, 0};
    const uint8_t jfif[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a'};
    uint8_t scitex[128] = {};
    scitex[80] = 'C';
    scitex[81] = 'T';
    struct CASE {
        const char *code;
        const char *name;
        const uint8_t *header;
        size_t size;
        int16_t format;
    } cases[] = {
        {"JPEG", "PHOTO.tif", nullptr, 0, 14},
        {"", "x.jpg", nullptr, 0, 14},
        {"", "X.JPG", nullptr, 0, 14},
        {"", "x.jpeg", nullptr, 0, 0},
        {"", "a.b", jfif, sizeof jfif, 14},
        {"", "picture.xyz", nullptr, 0, 0},
        {"", "noext", tiff, sizeof tiff, 2},
        {"", "noext", bmp, sizeof bmp, 10},
        {"", "noext", bmp_reserved, sizeof bmp_reserved, 0},
        {"", "noext", gif, sizeof gif, 15},
        {"", "noext", scitex, sizeof scitex, 7},
        {"", "x.bmp", gif, sizeof gif, 10},
        {"OPL", "x.bmp", nullptr, 0, 18},
        {"", "x.opl", nullptr, 0, 18},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.name);
        EXPECT_EQ(CUSTOM_FILE_SELECT::detectFormat(CUSTOM_FILE_SELECT::typeCodeOf(c.code), c.name, c.header, c.size),
                  c.format);
    }
}

// The record's detection reads the file's own first bytes.
TEST_F(ForeignFormats, DetectionSniffsTheFile)
{
    const std::string path = writeBytes(temp, "noname", {'B', 'M', 1, 2, 3, 4, 0, 0, 0, 0, 0});
    CUSTOM_FILE_SELECT record;
    record.file_name = path.c_str();
    EXPECT_EQ(record.detectFileFormat(), 10);
    const std::string missing = temp.path("missing");
    record.file_name = missing.c_str();
    EXPECT_EQ(record.detectFileFormat(), 0);
}

// Formats without a writer here are refused, never a success without a
// file; Photo CD and Sun raster files are refused when read.
TEST_F(ForeignFormats, UnwrittenFormatsAreRefused)
{
    for (const int16_t format : {3, 8, 9, 13, 17, 20}) {
        SCOPED_TRACE(format);
        const std::string path = temp.path("out.x");
        TY_PATH where(path.c_str());
        theFileSelect().exportPicture(&where, format, nullptr, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_UNSUPPORTED_EXPORT);
        EXPECT_STREQ(errorMessage[errorLevel], "Unsupported export format.");
        EXPECT_FALSE(OS_FILE::exists(&where));
        resetErrorState();
        // A file already at the path is left as it was.
        const std::string kept = writeBytes(temp, "kept.x", {1, 2, 3});
        TY_PATH kept_path(kept.c_str());
        theFileSelect().exportPicture(&kept_path, format, nullptr, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_UNSUPPORTED_EXPORT);
        EXPECT_EQ(readBytes(kept), (BYTES{1, 2, 3}));
        resetErrorState();
    }
    for (const int16_t format : {FORMAT_PHOTO_CD, FORMAT_SUN}) {
        TY_PATH where(temp.path("in.pcd").c_str());
        FOREIGN_RASTER_FILE *reader = nullptr;
        theFileSelect().getForeignFile(&where, format, &reader);
        EXPECT_EQ(reader, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_FORMAT_NOT_READ);
        resetErrorState();
    }
    FOREIGN_RASTER_FILE *reader = nullptr;
    TY_PATH eps(temp.path("in.eps").c_str());
    theFileSelect().getForeignFile(&eps, FORMAT_EPS, &reader);
    EXPECT_EQ(reader, nullptr);
    EXPECT_FALSE(errorPending());
}

// The dialogs' rules.
TEST(FormatDialogs, RulesBetweenControls)
{
    EXPECT_EQ(CSaveJpegDialog(300).viewQualityFactor(), 2);
    EXPECT_EQ(CSaveJpegDialog(64).viewQualityFactor(), 64);
    EXPECT_EQ(CSaveJpegDialog(4).viewLevel(), 256);  // outside 5 to 256
    EXPECT_EQ(CSaveJpegDialog::qualityFactorOf(4), 128);
    EXPECT_EQ(CSaveJpegDialog::qualityFactorOf(100), 10);

    CBmpOptionDialog bmp;
    bmp.setKind(BMP_KIND_WINDOWS_RLE);
    EXPECT_EQ(bmp.viewDepth(), 8);
    bmp.setKind(BMP_KIND_WINDOWS);
    EXPECT_TRUE(bmp.setDepth(16));
    bmp.setKind(BMP_KIND_OS2_1);
    EXPECT_EQ(bmp.viewDepth(), 8);
    bmp.setKind(BMP_KIND_WINDOWS);
    EXPECT_TRUE(bmp.setDepth(32));
    bmp.setKind(BMP_KIND_OS2_1);
    EXPECT_EQ(bmp.viewDepth(), 24);
    EXPECT_FALSE(CBmpOptionDialog::isKindOffered(BMP_KIND_WINDOWS_RLE));
    EXPECT_TRUE(CBmpOptionDialog::isDepthOffered(8, TRUE));
    EXPECT_FALSE(CBmpOptionDialog::isDepthOffered(4, FALSE));

    CRawImportDialog raw;
    EXPECT_TRUE(raw.setHeaderSize(1024));
    EXPECT_FALSE(raw.setHeaderSize(1025));
    EXPECT_EQ(raw.viewHeaderSize(), 1024);

    CBitsPerPixelDialog bits;
    bits.setBits(16);
    EXPECT_EQ(bits.viewBits(), 24);

    CTargaOptionsDialog targa;
    targa.setIsOverlay(TRUE);
    targa.chooseOverlayOnly();
    EXPECT_FALSE(targa.setBits(16));
    targa.chooseWithBackground();
    EXPECT_TRUE(targa.setBits(16));
}

// Cancel through the host restores what the dialog opened with; the
// selector answers false for formats it does not write.
TEST(FormatDialogs, CancelRestoresAndUnwrittenFormatsAnswerFalse)
{
    struct CANCELLER : FORMAT_DIALOG_HOST {
        bool run(FORMAT_OPTION_DIALOG *dialog) override
        {
            if (auto *raw = dynamic_cast<CRawImportDialog *>(dialog)) raw->setChannels(1);
            return false;
        }
    } host;
    FORMAT_DIALOG_HOST *before = FORMAT_DIALOG_HOST::install(&host);
    CRawImportDialog raw;
    EXPECT_FALSE(raw.doModal());
    EXPECT_EQ(raw.viewChannels(), 3);
    EXPECT_FALSE(EXPORT_OPTIONS().selectOptions("x.raw", nullptr, 16));
    FORMAT_DIALOG_HOST::install(before);
    for (const int16_t format : {5, 8, 9, 11, 13, 17, 18})
        EXPECT_FALSE(EXPORT_OPTIONS().selectOptions("x", nullptr, format)) << format;
    EXPECT_TRUE(EXPORT_OPTIONS().selectOptions("x.bmp", nullptr, 10));
}

// The preview an "Apply" press hands its change to.
struct APPLY_RECORDER : FORMAT_APPLY_TARGET {
    bool isPlaying() const override { return playing; }
    void takeChange(FORMAT_OPTION_DIALOG *) override { ++taken; }
    bool playing = true;
    int taken = 0;
};

// A host that runs a script on the dialog, then answers.
struct SCRIPTED_DIALOG_HOST : FORMAT_DIALOG_HOST {
    bool run(FORMAT_OPTION_DIALOG *dialog) override
    {
        script(dialog);
        return ok;
    }
    std::function<void(FORMAT_OPTION_DIALOG *)> script = [](FORMAT_OPTION_DIALOG *) {};
    bool ok = true;
};

// "Apply" works only on the templates that have it, with a target whose
// preview plays; Targa and BitsPerPixel hand on only a change since the
// last apply (the opening values count as applied), OK applies once more,
// Cancel still restores; the other dialogs hand nothing on.
TEST(FormatDialogs, ApplyHandsChangesToAPlayingPreview)
{
    APPLY_RECORDER target;
    CTargaOptionsDialog targa;
    EXPECT_FALSE(targa.isApplyEnabled());  // no target
    targa.setApplyTarget(&target);
    target.playing = false;
    EXPECT_FALSE(targa.isApplyEnabled());
    EXPECT_FALSE(targa.apply());
    target.playing = true;
    EXPECT_TRUE(targa.isApplyEnabled());
    CSaveRawDialog save_raw(10, 10, 72.0f);
    CRawImportDialog raw;
    CPhotoCDResolutionDialog photo_cd;
    for (FORMAT_OPTION_DIALOG *without : std::initializer_list<FORMAT_OPTION_DIALOG *>{&save_raw, &raw, &photo_cd}) {
        without->setApplyTarget(&target);
        EXPECT_FALSE(without->isApplyEnabled()) << without->viewTemplateName();
    }

    SCRIPTED_DIALOG_HOST host;
    FORMAT_DIALOG_HOST *before = FORMAT_DIALOG_HOST::install(&host);
    std::vector<Boolean> pressed;
    host.script = [&](FORMAT_OPTION_DIALOG *) {
        pressed.push_back(targa.apply());  // nothing changed yet
        targa.setBits(24);
        pressed.push_back(targa.apply());
        pressed.push_back(targa.apply());
        targa.setBits(16);
    };
    EXPECT_TRUE(targa.doModal());
    EXPECT_EQ(pressed, (std::vector<Boolean>{FALSE, TRUE, FALSE}));
    EXPECT_EQ(target.taken, 2);  // 24 pressed, 16 on OK
    EXPECT_EQ(targa.viewBits(), 16);

    CBitsPerPixelDialog bits;
    bits.setApplyTarget(&target);
    target.taken = 0;
    host.ok = false;
    host.script = [&](FORMAT_OPTION_DIALOG *) {
        bits.setBits(8);
        EXPECT_TRUE(bits.apply());
    };
    EXPECT_FALSE(bits.doModal());
    EXPECT_EQ(target.taken, 1);
    EXPECT_EQ(bits.viewBits(), 24);

    CTiffOptionsDialog tiff;
    tiff.setApplyTarget(&target);
    EXPECT_TRUE(tiff.isApplyEnabled());
    host.ok = true;
    host.script = [&](FORMAT_OPTION_DIALOG *) {
        tiff.setLZW(TRUE);
        EXPECT_FALSE(tiff.apply());
    };
    EXPECT_TRUE(tiff.doModal());
    EXPECT_EQ(target.taken, 1);
    EXPECT_TRUE(tiff.viewLZW());
    FORMAT_DIALOG_HOST::install(before);
}

// The JPEG dialog's panes while it is open: the source scaled to fit (its
// aspect kept), and the same pixels through a JPEG stream at the chosen
// factor: close at Best, a smaller stream and a larger loss at Low; with
// frames the chosen frame is shown.  Closing drops the panes.
TEST_F(JpegFiles, TheSaveDialogPreviewsTheLoss)
{
    PIX_STORE *source = memoryStore(200, 100, OTYPE_RGBA, 0, 0);
    paint(source, [](int32_t x, int32_t y) {
        // Fine grey detail (colour detail is halved by any JPEG writer).
        const uint8_t stripe = ((x / 3 + y / 5) % 2) != 0 ? 200 : 40;
        return std::vector<uint8_t>{255, stripe, stripe, stripe};
    });
    struct PANE {
        int32_t level;
        size_t bytes;
        double loss;  // mean absolute difference per channel
    };
    std::vector<PANE> panes;
    SCRIPTED_DIALOG_HOST host;
    FORMAT_DIALOG_HOST *before = FORMAT_DIALOG_HOST::install(&host);
    CSaveJpegDialog dialog(256);
    dialog.setPreviewSource(source, nullptr, 64, 64);
    EXPECT_EQ(dialog.viewPreview(), nullptr);
    host.script = [&](FORMAT_OPTION_DIALOG *) {
        CJpegSavePreview *preview = dialog.viewPreview();
        ASSERT_NE(preview, nullptr);
        ASSERT_EQ(preview->viewWidth(), 64u);
        ASSERT_EQ(preview->viewHeight(), 32u);
        for (const auto &[x, y] : {std::pair<uint32_t, uint32_t>{0, 0}, {63, 31}, {17, 9}}) {
            const auto want = pixelAt(source, int32_t(x * 200 / 64), int32_t(y * 100 / 32));
            const uint8_t *got = preview->viewOriginal().data() + (size_t(y) * 64 + x) * 4;
            EXPECT_EQ(std::vector<uint8_t>(got, got + 4), want) << x << "," << y;
        }
        for (const int32_t level : {256, 4}) {
            dialog.setLevel(level);
            EXPECT_EQ(preview->viewQualityFactor(), dialog.viewQualityFactor());
            const auto &a = preview->viewOriginal();
            const auto &b = preview->viewCompressed();
            ASSERT_EQ(b.size(), a.size());
            double sum = 0;
            for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
            panes.push_back({level, preview->viewCompressedBytes(), sum / double(a.size())});
        }
    };
    EXPECT_TRUE(dialog.doModal());
    EXPECT_EQ(dialog.viewPreview(), nullptr);
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_LT(panes[0].loss, 3.0);
    EXPECT_GT(panes[1].loss, panes[0].loss);
    EXPECT_LT(panes[1].bytes, panes[0].bytes);

    PIX_STORE *red = memoryStore(30, 30, OTYPE_RGBA, 0, 0);
    paint(red, [](int32_t, int32_t) { return std::vector<uint8_t>{255, 255, 0, 0}; });
    PIX_STORE *blue = memoryStore(30, 60, OTYPE_RGBA, 0, 0);
    paint(blue, [](int32_t, int32_t) { return std::vector<uint8_t>{255, 0, 0, 255}; });
    const std::vector<PIX_STORE *> frames = {red, blue};
    CSaveJpegDialog framed(64);
    framed.setPreviewSource(source, &frames, 64, 64);
    host.script = [&](FORMAT_OPTION_DIALOG *) {
        CJpegSavePreview *preview = framed.viewPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->viewWidth(), 64u);
        EXPECT_EQ(preview->viewHeight(), 64u);
        EXPECT_GT(preview->viewCompressed()[1], 240);  // red
        framed.setFrame(5);                           // past the count: the last
        EXPECT_EQ(framed.viewFrame(), 2);
        EXPECT_EQ(preview->viewWidth(), 32u);
        EXPECT_EQ(preview->viewHeight(), 64u);
        EXPECT_GT(preview->viewCompressed()[3], 240);  // blue
        EXPECT_EQ(preview->viewQualityFactor(), 64);
    };
    host.ok = false;
    EXPECT_FALSE(framed.doModal());
    EXPECT_EQ(framed.viewPreview(), nullptr);
    FORMAT_DIALOG_HOST::install(before);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// A stream made in memory is the file the library writes, also when it
// outgrows the first buffer; what cannot be a JPEG is refused.
TEST_F(JpegFiles, StreamsInMemoryEqualFiles)
{
    IMAGING_BITMAP bitmap;
    bitmap.width = 300;
    bitmap.height = 200;
    bitmap.components = 3;
    uint32_t noise = 12345;
    for (size_t i = 0; i < size_t(300) * 200 * 3; ++i) {
        noise = noise * 1103515245u + 12345u;
        bitmap.pixels.push_back(uint8_t(noise >> 24));
    }
    std::vector<uint8_t> stream;
    std::string message;
    ASSERT_EQ(IMAGING_LIBRARY::encodeMemory(bitmap, 2, &stream, &message), IMAGING_OK) << message;
    EXPECT_GT(stream.size(), 65536u);
    const std::string path = temp.path("noise.jpg");
    ASSERT_EQ(IMAGING_LIBRARY::saveBitmap(path.c_str(), bitmap, IMAGING_FORMAT_JPEG, 2, 0.0f, &message), IMAGING_OK);
    EXPECT_EQ(stream, readBytes(path));
    IMAGING_BITMAP empty;
    EXPECT_EQ(IMAGING_LIBRARY::encodeMemory(empty, 2, &stream, &message), IMAGING_BAD_REQUEST);
    EXPECT_TRUE(stream.empty());
    bitmap.pixels.pop_back();
    EXPECT_EQ(IMAGING_LIBRARY::encodeMemory(bitmap, 2, &stream, &message), IMAGING_BAD_REQUEST);
}

// Opacity-first pixels, decoded or written, are the colour bytes the plain
// layout gives: the decode of grey and colour streams (odd sizes, the
// best quality) widens each pixel with opacity 255, and rows of
// opacity-first pixels, handed over or copied, write the very file their
// colours alone write.
TEST_F(JpegFiles, OpacityFirstPixelsAreTheColourBytes)
{
    struct WIDE_ROWS : IMAGING_ROW_SOURCE {
        const IMAGING_BITMAP *wide = nullptr;
        bool hand_over = false;
        bool fillRow(uint32_t y, uint8_t *row) override
        {
            std::memcpy(row, wide->pixels.data() + size_t(y) * wide->width * 4, size_t(wide->width) * 4);
            return true;
        }
        const uint8_t *heldRow(uint32_t y) override
        {
            return hand_over && y % 3 != 1 ? wide->pixels.data() + size_t(y) * wide->width * 4 : nullptr;
        }
    };
    struct CASE {
        const char *name;
        uint32_t width, height;
        int32_t components, factor;
    } cases[] = {
        {"colour, odd size", 37, 23, 3, 64},
        {"colour, best quality", 130, 67, 3, 2},
        {"grey", 41, 19, 1, 10},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        IMAGING_BITMAP plain;
        plain.width = c.width;
        plain.height = c.height;
        plain.components = c.components;
        uint32_t noise = 777;
        for (size_t i = 0; i < size_t(c.width) * c.height * size_t(c.components); ++i) {
            noise = noise * 1103515245u + 12345u;
            plain.pixels.push_back(uint8_t((i / size_t(c.components)) % c.width * 3 + (noise >> 28)));
        }
        std::string message;
        const std::string path = temp.path("plain.jpg");
        ASSERT_EQ(IMAGING_LIBRARY::saveBitmap(path.c_str(), plain, IMAGING_FORMAT_JPEG, c.factor, 0.0f, &message),
                  IMAGING_OK)
            << message;
        IMAGING_BITMAP decoded, wide;
        ASSERT_EQ(IMAGING_LIBRARY::loadBitmap(path.c_str(), &decoded, &message), IMAGING_OK) << message;
        ASSERT_EQ(IMAGING_LIBRARY::loadBitmap(path.c_str(), &wide, &message, true), IMAGING_OK) << message;
        ASSERT_EQ(wide.components, 4);
        ASSERT_EQ(wide.pixels.size(), size_t(c.width) * c.height * 4);
        size_t differing = 0;
        for (size_t p = 0; p < size_t(c.width) * c.height; ++p)
            for (int k = 0; k < 4; ++k) {
                const uint8_t want = k == 0 ? 255 : decoded.pixels[p * size_t(c.components) + (c.components == 1 ? 0 : size_t(k - 1))];
                differing += wide.pixels[p * 4 + size_t(k)] != want;
            }
        EXPECT_EQ(differing, 0u);
        if (c.components != 3)
            continue;
        // The colour rows written from the decoded pixels, then the same
        // pixels opacity-first, copied and partly handed over.
        const std::string colour = temp.path("colour.jpg"), from_wide = temp.path("wide.jpg");
        ASSERT_EQ(IMAGING_LIBRARY::saveBitmap(colour.c_str(), decoded, IMAGING_FORMAT_JPEG, c.factor, 0.0f, &message),
                  IMAGING_OK);
        for (const bool hand_over : {false, true}) {
            WIDE_ROWS rows;
            rows.wide = &wide;
            rows.hand_over = hand_over;
            ASSERT_EQ(IMAGING_LIBRARY::saveRows(from_wide.c_str(), c.width, c.height, 4, &rows, IMAGING_FORMAT_JPEG,
                                                c.factor, 0.0f, &message),
                      IMAGING_OK)
                << message;
            EXPECT_EQ(readBytes(from_wide), readBytes(colour)) << "handed over " << hand_over;
        }
    }
}

// A colour store is written from rows gathered straight from its tiles:
// the file is byte for byte the one the library writes from the same
// pixels held in one buffer, and every tile is given back.  Widths no
// tile divides, tile rows of 8 and 40 rows against the codec's groups of
// 16, a picture in one tile, opacity that varies.
TEST_F(JpegFiles, RowsGatheredFromTilesWriteTheBufferedFile)
{
    struct BUFFER_ROWS : IMAGING_ROW_SOURCE {
        std::vector<uint8_t> pixels;
        uint32_t width = 0;
        bool fillRow(uint32_t y, uint8_t *row) override
        {
            std::memcpy(row, pixels.data() + size_t(y) * width * 4, size_t(width) * 4);
            return true;
        }
    };
    struct CASE {
        uint32_t w, h, tile_w, tile_h;
        int32_t scale;
        int16_t factor;
    } cases[] = {
        {37, 23, 16, 8, 1, 10}, {300, 200, 96, 40, 1, 64}, {130, 67, 0, 0, 1, 2}, {1, 1, 0, 0, 1, 10},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " tiles " + std::to_string(c.tile_w) +
                     " x " + std::to_string(c.tile_h) + " scale " + std::to_string(c.scale));
        MEMORY_TEST_STORE *source = memoryStore(c.w, c.h, OTYPE_RGBA, c.tile_w, c.tile_h, c.scale);
        paint(source, [](int32_t x, int32_t y) {
            return std::vector<uint8_t>{uint8_t(255 - (x + y) % 5 * 40), uint8_t(x * 7 + y), uint8_t(y * 3 - x),
                                        uint8_t((x * y) % 251)};
        });
        const std::string ours = writeJpeg(source, "ours.jpg", c.factor);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(source->heldPages(), 0);
        BUFFER_ROWS rows;
        uint32_t w = 0, h = 0;
        source->viewSize(&w, &h);
        rows.width = w;
        source->open(FALSE);
        rows.pixels.resize(size_t(w) * h * 4);
        source->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1),
                                reinterpret_cast<char *>(rows.pixels.data()), TRUE);
        source->close(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::string message;
        const std::string buffered = temp.path("buffered.jpg");
        ASSERT_EQ(IMAGING_LIBRARY::saveRows(buffered.c_str(), w, h, 4, &rows, IMAGING_FORMAT_JPEG, c.factor,
                                            FOREIGN_RASTER_FILE::viewStoreResolution(source), &message),
                  IMAGING_OK)
            << message;
        EXPECT_TRUE(readBytes(ours) == readBytes(buffered));
    }
}

// The row reader hands out the opacity-first bitmap in pieces of any size,
// refuses rows past the image, and a stream cut short fails at a row (the
// rows before it are the file's) and closes the reader.  A file's tile
// sequence read twice (the second from its start again) gives the same
// tiles.
TEST_F(JpegFiles, RowsComeInPiecesAsTheWholeBitmap)
{
    IMAGING_BITMAP plain;
    plain.width = 150;
    plain.height = 301;
    plain.components = 3;
    for (size_t i = 0; i < size_t(150) * 301 * 3; ++i) plain.pixels.push_back(uint8_t(i * 7 % 251));
    std::string message;
    const std::string path = temp.path("rows.jpg");
    ASSERT_EQ(IMAGING_LIBRARY::saveBitmap(path.c_str(), plain, IMAGING_FORMAT_JPEG, 20, 0.0f, &message), IMAGING_OK);
    IMAGING_BITMAP whole;
    ASSERT_EQ(IMAGING_LIBRARY::loadBitmap(path.c_str(), &whole, &message, true), IMAGING_OK) << message;
    const size_t row_bytes = size_t(150) * 4;
    for (const uint32_t piece : {1u, 7u, 128u, 301u}) {
        SCOPED_TRACE(piece);
        IMAGING_ROW_READER reader;
        IMAGING_FILE_INFO info;
        ASSERT_EQ(reader.open(path.c_str(), &info, &message), IMAGING_OK) << message;
        EXPECT_EQ(info.width, 150u);
        EXPECT_EQ(info.height, 301u);
        std::vector<uint8_t> rows;
        while (reader.nextRow() < 301) {
            const uint32_t n = std::min(piece, 301 - reader.nextRow());
            std::vector<uint8_t> got(n * row_bytes);
            ASSERT_EQ(reader.readRows(got.data(), n, &message), IMAGING_OK) << message;
            rows.insert(rows.end(), got.begin(), got.end());
        }
        EXPECT_EQ(rows, whole.pixels);
        std::vector<uint8_t> past(row_bytes);
        EXPECT_EQ(reader.readRows(past.data(), 1, &message), IMAGING_DAMAGED);
        EXPECT_FALSE(reader.isOpen());
    }
    // Cut short: some row fails, every row before it is the file's.
    const BYTES bytes = readBytes(path);
    const std::string cut = writeBytes(temp, "cut.jpg", BYTES(bytes.begin(), bytes.begin() + ptrdiff_t(bytes.size() / 2)));
    IMAGING_ROW_READER reader;
    IMAGING_FILE_INFO info;
    ASSERT_EQ(reader.open(cut.c_str(), &info, &message), IMAGING_OK) << message;
    std::vector<uint8_t> row(row_bytes);
    uint32_t good = 0;
    while (reader.readRows(row.data(), 1, &message) == IMAGING_OK) {
        EXPECT_TRUE(std::equal(row.begin(), row.end(), whole.pixels.begin() + ptrdiff_t(good * row_bytes))) << good;
        ++good;
    }
    EXPECT_LT(good, 301u);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_FALSE(message.empty());
    // The tile sequence twice over one file.
    TY_PATH where(path.c_str());
    JPEG_RASTER_FILE file(&where);
    Boolean valid = FALSE;
    file.validate(&valid);
    ASSERT_TRUE(valid);
    file.setPixelType(OTYPE_RGBA);
    int32_t columns = 0, tile_rows = 0;
    file.setTileSize(64, 64, &columns, &tile_rows);
    std::vector<std::vector<char>> passes(2);
    for (std::vector<char> &tiles : passes) {
        std::vector<char> tile(64 * 64 * 4);
        Boolean last = FALSE;
        file.viewFirst(tile.data(), &last);
        tiles.insert(tiles.end(), tile.begin(), tile.end());
        while (!errorPending() && !last) {
            file.viewNext(tile.data(), &last);
            tiles.insert(tiles.end(), tile.begin(), tile.end());
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    EXPECT_EQ(passes[0], passes[1]);
    EXPECT_EQ(passes[0].size(), size_t(columns) * tile_rows * 64 * 64 * 4);
    // Tile (0, 1)'s first row is image row 64's first 64 pixels.
    EXPECT_TRUE(std::equal(passes[0].begin() + ptrdiff_t(size_t(columns) * 64 * 64 * 4),
                           passes[0].begin() + ptrdiff_t(size_t(columns) * 64 * 64 * 4 + 64 * 4),
                           reinterpret_cast<const char *>(whole.pixels.data() + 64 * row_bytes)));
}

// Pillow reads our JPEG within a few levels of the original; JPEGs that
// Pillow and ImageMagick write (colour and grey, progressive too) read as
// their own decoders see them, within the rounding of the decoders.
TEST_F(JpegFiles, OtherWritersAndReadersAgree)
{
    if (!haveImageMagick() || !havePillow()) GTEST_SKIP() << "ImageMagick or Pillow is not installed";
    PIX_STORE *source = gradientPicture();
    const std::string ours = writeJpeg(source, "ours.jpg", 2);
    const std::string reference = referencePpm(source);
    EXPECT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; import sys; a=Image.open('" + ours +
                           "').convert('RGB').tobytes(); b=Image.open('" + reference +
                           "').convert('RGB').tobytes(); sys.exit(0 if max(abs(x-y) for x,y in zip(a,b))<=6 else 1)\"")
                              .c_str()),
              0);
    struct WRITER {
        const char *what;
        std::string command;  // writes theirs.jpg from the reference
    } writers[] = {
        {"Pillow", "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + reference + "').save('" +
                       temp.path("theirs.jpg") + "', quality=90)\""},
        {"Pillow, grey", "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + reference +
                             "').convert('L').save('" + temp.path("theirs.jpg") + "', quality=90)\""},
        {"ImageMagick, progressive", "/usr/bin/convert " + reference + " -interlace JPEG -quality 85 " +
                                         temp.path("theirs.jpg")},
    };
    for (const WRITER &w : writers) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(std::system(w.command.c_str()), 0);
        PIX_STORE *read = readJpeg(temp.path("theirs.jpg"));
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        const std::string decoded = temp.path("decoded.ppm");
        ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + temp.path("theirs.jpg") +
                               "').convert('RGB').save('" + decoded + "')\"")
                                  .c_str()),
                  0);
        const BYTES pixels = readBytes(decoded);
        ASSERT_GE(pixels.size(), size_t(40 * 30 * 3));
        const uint8_t *body = pixels.data() + pixels.size() - 40 * 30 * 3;
        int worst = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const auto got = pixelAt(read, x, y);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(got[size_t(c) + 1]) - int(body[3 * (y * 40 + x) + c])));
            }
        EXPECT_LE(worst, 2);
    }
}

}  // namespace
