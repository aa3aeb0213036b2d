// JPEG through the imaging library, the format switchboard's detection and
// export refusals, and the option dialogs' rules.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/custom_file_select.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/export_options.h"
#include "formats/jpeg_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "foundation/ty_path.h"
#include "platform/imaging_library.h"

namespace {

class JpegFiles : public PixStoreTest {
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
        TY_PATH where(path.c_str());
        JPEG_RASTER_FILE file(&where);
        Boolean ok = FALSE;
        file.validate(&ok);
        if (valid != nullptr) *valid = ok;
        if (!ok || errorPending()) return nullptr;
        EXPECT_EQ(file.viewFileKind(), 1u);
        MEMORY_TEST_STORE *store = unsetStore();
        store->create(&file, OTYPE_RGBA, 255, nullptr, nullptr);
        return errorPending() ? nullptr : store;
    }
};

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
        {"truncated", BYTES(good.begin(), good.begin() + long(good.size() / 2)), true},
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

// ImageMagick reads what we write, within JPEG's loss.
TEST_F(JpegFiles, ImageMagickReadsOurFiles)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    PIX_STORE *source = memoryStore(40, 30, OTYPE_RGBA, 0, 0);
    paint(source, [](int32_t x, int32_t y) { return std::vector<uint8_t>{255, uint8_t(x * 5), uint8_t(y * 7), 128}; });
    const std::string ours = writeJpeg(source, "ours.jpg", 2);
    std::string ppm = "P6\n40 30\n255\n";
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            for (int c = 1; c < 4; ++c) ppm.push_back(char(pixelAt(source, x, y)[size_t(c)]));
    const std::string reference = temp.write("ref.ppm", ppm);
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
TEST_F(JpegFiles, DetectionSniffsTheFile)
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
TEST_F(JpegFiles, UnwrittenFormatsAreRefused)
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

}  // namespace
