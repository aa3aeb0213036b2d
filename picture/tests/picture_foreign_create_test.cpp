// Pictures made from image files of another format, at once or on their
// first display: the pixels and the picture type that come of the file,
// the planned layout of a deferred picture file, the file's regions as
// named lenses, and what is left (nothing) when any of it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/os_file.h"
#include "foundation/v787_file.h"
#include "kernels/otype.h"
#include "picture/picture/foreign_picture_source.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/tests/copying_canvas.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "picture/libraries/typed_lists.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "resources/string_table.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Byte k of pixel (x, y) of every test image: opaque, and every channel a
// different mix of x and y.
uint8_t sourceByte(int32_t x, int32_t y, int32_t k)
{
    return k == 0 ? 255 : uint8_t(x * (k + 2) + y * (2 * k + 1) + 11 * k);
}

// What the test sees of a file after the picture is done with it.
struct FILE_LOG {
    int closes = 0;
    int deletes = 0;
    int tilesRead = 0;
};

// An image file in memory: its tiles are cut from the pixels sourceByte
// gives, in the pixel type the picture sets.
class ARRAY_FILE : public FOREIGN_PICTURE_SOURCE {
public:
    ARRAY_FILE(uint32_t w, uint32_t h, uint32_t mode, FILE_LOG *log) : width(w), height(h), mode(mode), log(log) {}
    ~ARRAY_FILE() override { ++log->deletes; }

    void validate(Boolean *result) override { *result = valid; }
    uint32_t viewColorModeCode() const override { return mode; }
    void close() override
    {
        open = false;
        ++log->closes;
    }
    Boolean isDiskFileOpen() const override { return open ? TRUE : FALSE; }
    void takeRegions(std::vector<FOREIGN_REGION> *out) override
    {
        for (FOREIGN_REGION &r : regions)
            out->push_back(std::move(r));
        regions.clear();
    }
    void viewSize(uint32_t *w, uint32_t *h) const override
    {
        *w = width;
        *h = height;
    }
    void viewResolution(float *resolution) const override { *resolution = 150.0f; }
    void setPixelType(Otype t) override { type = t; }
    void setTileSize(uint32_t tw, uint32_t th, int32_t *c, int32_t *r) override
    {
        tileW = tw;
        tileH = th;
        columns = int32_t((width + tw - 1) / tw);
        rows = int32_t((height + th - 1) / th);
        *c = columns;
        *r = rows;
    }
    int32_t viewTileCount() const override { return columns * rows; }
    void viewFirst(char *tile, Boolean *last) override
    {
        next = 0;
        viewNext(tile, last);
    }
    void viewNext(char *tile, Boolean *last) override
    {
        ++log->tilesRead;
        const int32_t n = next++;
        if (n + 1 == failAt) {
            reportError(-9, "damaged tile", "ARRAY_FILE::viewNext");
            return;
        }
        const int32_t bpp = pixBytesPerPixel[type];
        const int32_t left = (n % columns) * int32_t(tileW), top = (n / columns) * int32_t(tileH);
        for (int32_t y = 0; y < int32_t(tileH); ++y)
            for (int32_t x = 0; x < int32_t(tileW); ++x)
                for (int32_t k = 0; k < bpp; ++k) {
                    const bool inside = left + x < int32_t(width) && top + y < int32_t(height);
                    tile[(size_t(y) * tileW + size_t(x)) * size_t(bpp) + size_t(k)] =
                        char(inside ? sourceByte(left + x, top + y, k) : 0);
                }
        *last = next == columns * rows ? TRUE : FALSE;
    }

    uint32_t width, height, mode;
    Boolean valid = TRUE;
    // The 1-based tile that cannot be read; 0 for none.
    int32_t failAt = 0;
    std::vector<FOREIGN_REGION> regions;
    bool open = true;

private:
    FILE_LOG *log;
    Otype type = 0;
    uint32_t tileW = 0, tileH = 0;
    int32_t columns = 0, rows = 0, next = 0;
};

class PictureForeignCreateTest : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }

    // The file is owned by the test unless a deferred create takes it.
    ARRAY_FILE *file(uint32_t w, uint32_t h, uint32_t mode = 4)
    {
        files.emplace_back(new ARRAY_FILE(w, h, mode, &log));
        return files.back().get();
    }
    // Hands a file over to a picture that took it.
    void givenAway(ARRAY_FILE *f)
    {
        for (auto &owned : files)
            if (owned.get() == f)
                (void)owned.release();
    }

    std::unique_ptr<PICTURE> picture(const char *name, Boolean keep = TRUE)
    {
        TY_PATH path = pathOf(name);
        auto p = std::make_unique<PICTURE>(&path);
        p->setKeepsSrcInFile(keep);
        return p;
    }

    bool exists(const char *name) const
    {
        TY_PATH path = pathOf(name);
        return OS_FILE::exists(&path) != FALSE;
    }

    // Every byte of every pixel of the store against the source image; the
    // first difference is reported.
    static ::testing::AssertionResult holdsTheSource(PIX_STORE *store, uint32_t w, uint32_t h)
    {
        if (store == nullptr)
            return ::testing::AssertionFailure() << "no store";
        Otype type = 0;
        store->viewPixelType(&type);
        const int32_t bpp = pixBytesPerPixel[type];
        char *buffer = nullptr;
        store->viewPixelBuffer(type, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), &buffer, TRUE, FALSE);
        if (errorPending() || buffer == nullptr)
            return ::testing::AssertionFailure() << "unreadable: " << errorMessage[errorLevel];
        std::unique_ptr<char, void (*)(char *)> held(buffer, PIX_STORE::deletePixelBuffer);
        for (int32_t y = 0; y < int32_t(h); ++y)
            for (int32_t x = 0; x < int32_t(w); ++x)
                for (int32_t k = 0; k < bpp; ++k) {
                    const uint8_t got = uint8_t(buffer[(size_t(y) * w + size_t(x)) * size_t(bpp) + size_t(k)]);
                    if (got != sourceByte(x, y, k))
                        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") byte " << k
                                                             << ": " << int(got) << " for " << int(sourceByte(x, y, k));
                }
        return ::testing::AssertionSuccess();
    }

    // The id of the sub-file whose header starts at the offset, -1 for none.
    static int32_t subFileIdAt(const Bytes &b, size_t offset)
    {
        if (offset + 66 > b.size() || std::memcmp(&b[offset], "V787FILE", 8) != 0)
            return -1;
        return getInt16(b.data(), offset + 54);
    }

    // Nothing of a failed creation: no file, no store, no open picture and
    // nothing listed with the scratch manager.
    void expectNothingLeft(PICTURE *p, const char *name)
    {
        EXPECT_FALSE(p->isAcquired());
        EXPECT_FALSE(p->isCreated());
        EXPECT_FALSE(p->isDeferred());
        PIX_STORE *store = nullptr;
        p->viewSrcPixStore(&store);
        EXPECT_EQ(store, nullptr);
        p->viewCurrPixStore(&store);
        EXPECT_EQ(store, nullptr);
        EXPECT_FALSE(exists(name));
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }

    FILE_LOG log;
    std::vector<std::unique_ptr<ARRAY_FILE>> files;
};

// Each colour mode gives its picture type; the pixels of both stores are
// the file's, the thumbnail is the reduced picture, and the file reopens.
TEST_F(PictureForeignCreateTest, PicturesTakeTheFilesPixelsInTheTypeOfItsColourMode)
{
    struct CASE {
        uint32_t mode;
        uint32_t w, h;
        Boolean keep;
        Otype type;
        uint32_t thumbW, thumbH;
    };
    const CASE cases[] = {
        {4, 300, 150, TRUE, OTYPE_RGBA, 100, 50},  {1, 130, 70, FALSE, OTYPE_RGBA, 65, 35},
        {5, 130, 70, TRUE, OTYPE_CMYKA, 65, 35},   {6, 200, 129, FALSE, OTYPE_CMYKA, 100, 65},
        {7, 40, 30, TRUE, OTYPE_CMYKA, 40, 30},    {8, 257, 64, TRUE, OTYPE_GRAYA, 86, 22},
        {9, 64, 257, FALSE, OTYPE_GRAYA, 22, 86},  {10, 20, 20, TRUE, OTYPE_RGBA, 20, 20},
        {0, 20, 20, TRUE, OTYPE_RGBA, 20, 20},
    };
    for (const CASE &c : cases) {
        const std::string name = "m" + std::to_string(c.mode) + ".tsy";
        SCOPED_TRACE(name);
        auto p = picture(name.c_str(), c.keep);
        ARRAY_FILE *f = file(c.w, c.h, c.mode);
        Boolean ok = FALSE;
        p->create(f, FALSE, &ok);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_TRUE(ok);
        EXPECT_TRUE(p->isCreated());
        EXPECT_FALSE(p->isDeferred());
        EXPECT_EQ(p->viewPixelType(), c.type);
        PIX_STORE *work = nullptr, *raster = nullptr, *thumb = nullptr;
        p->viewSrcPixStore(&work);
        p->viewCurrPixStore(&raster);
        EXPECT_TRUE(holdsTheSource(work, c.w, c.h));
        EXPECT_TRUE(holdsTheSource(raster, c.w, c.h));
        p->_viewThumbNail(&thumb);
        ASSERT_NE(thumb, nullptr);
        uint32_t tw = 0, th = 0;
        thumb->viewSize(&tw, &th);
        EXPECT_EQ(tw, c.thumbW);
        EXPECT_EQ(th, c.thumbH);
        // The thumbnail takes every f-th pixel of every f-th row.
        const int32_t factor = int32_t((std::max(c.w, c.h) + 127) / 128);
        for (const auto &[x, y] : {std::pair<int32_t, int32_t>{0, 0}, {int32_t(tw) - 1, int32_t(th) - 1}}) {
            char *pixel = nullptr;
            thumb->viewPixelBuffer(c.type, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
            ASSERT_NE(pixel, nullptr);
            for (int32_t k = 0; k < pixBytesPerPixel[c.type]; ++k)
                EXPECT_EQ(uint8_t(pixel[k]), sourceByte(x * factor, y * factor, k)) << x << ", " << y;
            PIX_STORE::deletePixelBuffer(pixel);
        }
        EXPECT_EQ(f->isDiskFileOpen(), TRUE) << "the caller closes a file it keeps";
        // A picture that has its pixels takes no others, and stays open.
        p->create(file(c.w, c.h, c.mode), FALSE);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        PIX_STORE *still = nullptr;
        p->viewSrcPixStore(&still);
        EXPECT_EQ(still, work);
        p->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

        // Reopened, both stores read back from the file; a scratch working
        // store made again reads through the raster it is linked to.
        p->open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(p->viewPixelType(), c.type);
        p->viewSrcPixStore(&work);
        EXPECT_TRUE(holdsTheSource(work, c.w, c.h));
        p->viewCurrPixStore(&raster);
        EXPECT_TRUE(holdsTheSource(raster, c.w, c.h));
        p->close(FALSE);
    }
    EXPECT_EQ(log.deletes, 0);
}

// A file that fails its own check is closed and nothing is made, without
// an error; one without a width or a height is refused aloud.
TEST_F(PictureForeignCreateTest, FilesThatCannotBeReadMakeNoPicture)
{
    struct CASE {
        const char *what;
        uint32_t w, h;
        Boolean valid;
        Boolean deferred;
        int32_t code;
        size_t messages;
    };
    const CASE cases[] = {
        {"invalid", 20, 20, FALSE, FALSE, 0, 0},
        {"invalid, deferred", 20, 20, FALSE, TRUE, 0, 0},
        {"no width", 0, 20, TRUE, FALSE, ERR_SILENT_ABORT, 1},
        {"no height", 20, 0, TRUE, TRUE, ERR_SILENT_ABORT, 1},
        {"wider than a picture", 65536, 2, TRUE, FALSE, v787::ERR_TOO_LARGE, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        session->shown.clear();
        log = FILE_LOG();
        auto p = picture("v.tsy");
        ARRAY_FILE *f = file(c.w, c.h);
        f->valid = c.valid;
        Boolean ok = TRUE;
        p->create(f, c.deferred, &ok);
        EXPECT_EQ(takeError(), c.code);
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(log.closes, 1);
        EXPECT_EQ(log.tilesRead, 0);
        ASSERT_EQ(session->shown.size(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(session->shown[0].textId, 4044);
            EXPECT_STREQ(loadString(4044), "Error\nCouldn't open the File.\nUnsupported file format for loading or "
                                           "the file is corrupted.\nOK\t");
        }
        expectNothingLeft(p.get(), "v.tsy");
    }
    EXPECT_EQ(log.deletes, 0) << "the caller keeps a file the picture did not take";
}

// A deferred picture file places its objects behind the pixels to come:
// one packed copy (3 bytes a pixel for RGB) and the 1024 bytes of a
// sub-file, twice when the working store is in the file.  The first
// display reads the file and fills the planned space.
TEST_F(PictureForeignCreateTest, DeferredPictureFilesArePlannedForTheirPixels)
{
    struct CASE {
        Boolean keep;
        size_t objects;
    };
    for (const CASE &c : {CASE{TRUE, 62048}, CASE{FALSE, 31024}}) {
        SCOPED_TRACE(c.keep ? "working store in the file" : "scratch working store");
        log = FILE_LOG();
        auto p = picture("d.tsy", c.keep);
        ARRAY_FILE *f = file(100, 100);
        p->create(f, TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        givenAway(f);
        EXPECT_TRUE(p->isDeferred());
        EXPECT_EQ(log.tilesRead, 0);
        EXPECT_EQ(p->viewPixelType(), OTYPE_RGBA);
        PIX_STORE *work = nullptr;
        p->viewSrcPixStore(&work);
        EXPECT_EQ(work, nullptr) << "no pixels before the first display";
        Bytes b = fileBytes("d.tsy");
        EXPECT_EQ(subFileIdAt(b, 0), -1);
        EXPECT_EQ(subFileIdAt(b, c.objects), 3);

        COPYING_CANVAS canvas(p.get(), 100);
        p->addCanvasLayer(&canvas);
        canvas.updateDisplay(BBOX(0, 0, 99, 99), FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_FALSE(p->isDeferred());
        EXPECT_TRUE(p->isCreated());
        EXPECT_EQ(log.tilesRead, 1);
        EXPECT_EQ(log.deletes, 1) << "the file goes once it is read";
        p->viewSrcPixStore(&work);
        EXPECT_TRUE(holdsTheSource(work, 100, 100));

        // The next display shows the file's pixels.
        canvas.surface.assign(canvas.surface.size(), COPYING_CANVAS::PIXEL{});
        canvas.updateDisplay(BBOX(0, 0, 99, 99), FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_GT(canvas.tiles, 0);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x)
                for (int32_t k = 0; k < 4; ++k)
                    ASSERT_EQ(canvas.surface[size_t(y) * 100 + size_t(x)][size_t(k)], sourceByte(x, y, k))
                        << x << ", " << y;
        p->removeCanvasLayer(&canvas);
        p->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

        b = fileBytes("d.tsy");
        EXPECT_EQ(subFileIdAt(b, 0), 1);
        if (c.keep) {
            EXPECT_EQ(subFileIdAt(b, 31024), 2);
        }
        EXPECT_EQ(subFileIdAt(b, c.objects), 3);
        p->open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        p->viewCurrPixStore(&work);
        EXPECT_TRUE(holdsTheSource(work, 100, 100));
        p->close(FALSE);
        p.reset();
        deleteFile((dataFolder + "d.tsy").c_str());
    }
}

// The plan's arithmetic is done wide: a picture whose file would pass
// 2 GiB is refused before anything is written.
TEST_F(PictureForeignCreateTest, DeferredPlansPast2GiBAreRefused)
{
    struct CASE {
        uint32_t w, h, mode;
        Boolean keep;
    };
    // 3 x 26755 x 26755 + 1024 is just past 2^31 - 1; the grey one fits
    // once but not twice; the CMYK one wraps a 32-bit product.
    const CASE cases[] = {{26755, 26755, 4, FALSE}, {32769, 32769, 8, TRUE}, {65535, 65535, 6, FALSE}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " mode " + std::to_string(c.mode));
        auto p = picture("big.tsy", c.keep);
        p->create(file(c.w, c.h, c.mode), TRUE);
        EXPECT_EQ(takeError(), v787::ERR_TOO_LARGE);
        expectNothingLeft(p.get(), "big.tsy");
    }
    EXPECT_EQ(log.deletes, 0);
}

// The paths of the file become lenses of the current op layer named after
// them, in the file's order; the file keeps none of them.
TEST_F(PictureForeignCreateTest, RegionsOfTheFileBecomeNamedLenses)
{
    const std::string longName(40, 'p');
    // "Path é" with the é cut between bytes 31 and 32 of the name.
    const std::string accented = std::string(30, 'a') + "\xC3\xA9" + "z";
    struct REGION_CASE {
        std::string name;
        std::string lensName;
        FLOAT_BBOX box;
    };
    const REGION_CASE regions[] = {
        {"Path 1", "Path 1", FLOAT_BBOX(2, 3, 10, 12)},
        {"", "", FLOAT_BBOX(20, 20, 40, 30)},
        {longName, std::string(31, 'p'), FLOAT_BBOX(0, 0, 5, 5)},
        {accented, std::string(30, 'a'), FLOAT_BBOX(1, 1, 6, 6)},
    };
    for (const Boolean deferred : {FALSE, TRUE}) {
        SCOPED_TRACE(deferred ? "deferred" : "now");
        auto p = picture("r.tsy");
        ARRAY_FILE *f = file(60, 50);
        for (const REGION_CASE &r : regions)
            f->regions.push_back(
                {std::make_unique<REGION>(new PIC_TEST_SHAPE(r.box), REGION::newArgs()), r.name});
        p->create(f, deferred);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        if (deferred) {
            givenAway(f);
            EXPECT_EQ(f->regions.size(), 4u) << "the regions come with the pixels";
            p->readDeferredFile();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        } else {
            EXPECT_TRUE(f->regions.empty());
        }
        p->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

        p->open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(p.get(), &layer);
        ASSERT_NE(layer, nullptr);
        LENS_LIST *lenses = nullptr;
        layer->viewLensList(&lenses);
        ASSERT_NE(lenses, nullptr);
        ASSERT_EQ(lenses->viewCount(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            LENS *lens = nullptr;
            lenses->viewAt(i, &lens);
            ASSERT_NE(lens, nullptr);
            char name[32] = {};
            lens->viewObjectName(name);
            EXPECT_EQ(std::string(name), regions[i].lensName);
            FLOAT_BBOX box;
            lens->viewRegionFloatBBox(box);
            EXPECT_EQ(box.left, regions[i].box.left);
            EXPECT_EQ(box.bottom, regions[i].box.bottom);
        }
        EXPECT_TRUE(p->hasOperations());
        p->close(FALSE);
        p.reset();
        deleteFile((dataFolder + "r.tsy").c_str());
    }
}

// A tile that cannot be read, now or on the first display, leaves no
// picture file, no store and no open picture; the file is closed.
TEST_F(PictureForeignCreateTest, AFailingReadLeavesNothingBehind)
{
    struct CASE {
        Boolean deferred;
        Boolean keep;
        int32_t failAt;
    };
    const CASE cases[] = {{FALSE, TRUE, 1}, {FALSE, TRUE, 3}, {FALSE, FALSE, 6},
                          {TRUE, TRUE, 1},  {TRUE, FALSE, 4}, {TRUE, TRUE, 6}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.deferred ? "deferred" : "now") + (c.keep ? " in file" : " scratch") +
                     " tile " + std::to_string(c.failAt));
        log = FILE_LOG();
        auto p = picture("f.tsy", c.keep);
        ARRAY_FILE *f = file(300, 200);
        f->regions.push_back({std::make_unique<REGION>(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 1, 9, 9)),
                                                       REGION::newArgs()), "kept out"});
        f->failAt = c.failAt;
        p->create(f, c.deferred);
        if (c.deferred) {
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            givenAway(f);
            COPYING_CANVAS canvas(p.get(), 300);
            p->addCanvasLayer(&canvas);
            canvas.updateDisplay(BBOX(0, 0, 299, 199), FALSE);
            p->removeCanvasLayer(&canvas);
            EXPECT_EQ(log.deletes, 1);
        }
        EXPECT_EQ(takeError(), -9);
        EXPECT_EQ(log.closes, 1);
        EXPECT_EQ(log.tilesRead, c.failAt);
        expectNothingLeft(p.get(), "f.tsy");
    }
    EXPECT_EQ(scratchFiles(), 0);
}

// Failing writes anywhere in a creation from a file, now or on the first
// display, leave nothing either.
TEST_F(PictureForeignCreateTest, AFailingWriteLeavesNothingBehind)
{
    enum { NOW, PLAN, FIRST_DISPLAY };
    for (const int phase : {NOW, PLAN, FIRST_DISPLAY}) {
        int failures = 0;
        for (int32_t n = 0; n < 40; n += 3) {
            SCOPED_TRACE(std::to_string(n) + " in phase " + std::to_string(phase));
            log = FILE_LOG();
            auto p = picture("w.tsy");
            ARRAY_FILE *f = file(140, 70);
            const Boolean deferred = phase != NOW ? TRUE : FALSE;
            if (phase != FIRST_DISPLAY)
                setWriteFailureAfter(n);
            p->create(f, deferred);
            if (deferred && !errorPending()) {
                givenAway(f);
                setWriteFailureAfter(phase == FIRST_DISPLAY ? n : -1);
                p->readDeferredFile();
            }
            setWriteFailureAfter(-1);
            if (!errorPending()) {
                PIX_STORE *work = nullptr;
                p->viewSrcPixStore(&work);
                EXPECT_TRUE(holdsTheSource(work, 140, 70));
                p->close(TRUE);
                p.reset();
                deleteFile((dataFolder + "w.tsy").c_str());
                continue;
            }
            resetErrorState();
            ++failures;
            EXPECT_EQ(log.closes, 1);
            expectNothingLeft(p.get(), "w.tsy");
        }
        EXPECT_GT(failures, 1) << "phase " << phase;
    }
    EXPECT_EQ(scratchFiles(), 0);
}

// A deferred picture never writes over a file already at its path, and
// never reads pixels that no longer fit the file it planned.
TEST_F(PictureForeignCreateTest, DeferredPicturesKeepToTheirPlan)
{
    const Bytes precious = {'k', 'e', 'e', 'p'};
    writeFileBytes("x.tsy", precious);
    for (const Boolean deferred : {FALSE, TRUE}) {
        auto p = picture("x.tsy");
        p->create(file(20, 10), deferred);
        EXPECT_EQ(takeError(), ERR_PICTURE_FILE_EXISTS);
        EXPECT_FALSE(p->isAcquired());
        EXPECT_EQ(fileBytes("x.tsy"), precious);
    }

    struct CASE {
        const char *what;
        uint32_t w, h;
        Boolean valid;
    };
    const CASE changes[] = {
        {"wider", 101, 100, TRUE}, {"turned", 50, 200, TRUE}, {"no longer valid", 100, 100, FALSE}};
    for (const CASE &c : changes) {
        SCOPED_TRACE(c.what);
        log = FILE_LOG();
        auto p = picture("c.tsy");
        ARRAY_FILE *f = file(100, 100);
        p->create(f, TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        givenAway(f);
        f->width = c.w;
        f->height = c.h;
        f->valid = c.valid;
        p->readDeferredFile();
        EXPECT_EQ(takeError(), ERR_PICTURE_FOREIGN_CHANGED);
        EXPECT_EQ(log.tilesRead, 0) << "nothing is read into a file it does not fit";
        EXPECT_EQ(log.deletes, 1);
        expectNothingLeft(p.get(), "c.tsy");
    }
}

// A deferred picture that is never shown closes and deletes its file when
// it goes; its picture file, which holds no pixels, is refused on open.
TEST_F(PictureForeignCreateTest, ADeferredPictureNeverShownLetsItsFileGo)
{
    auto p = picture("n.tsy");
    ARRAY_FILE *f = file(30, 30);
    p->create(f, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    givenAway(f);
    p->create(file(30, 30), TRUE);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION) << "one deferred file at a time";
    p->close(TRUE);
    p.reset();
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.deletes, 1);
    EXPECT_EQ(log.tilesRead, 0);

    auto again = picture("n.tsy");
    again->open(TRUE, FALSE);
    EXPECT_NE(takeError(), 0);
    EXPECT_FALSE(again->isAcquired());
    PIX_STORE *store = nullptr;
    again->viewSrcPixStore(&store);
    EXPECT_EQ(store, nullptr);
}

} // namespace
