// Batch conversion: the output names, which operation lists go with which
// image, a run over a folder of images in a session (one bad file reported
// while the rest go on, a file already there never written over, a file
// removed since it was listed named as missing), the lenses kept in a
// picture file of our own and rendered into any other format, and the
// bounded close of the open documents.  Also the file dialog's preview
// of a native picture file, which needs the same session.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <memory>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "effects/library_start_up.h"
#include "effects/negative_effect.h"
#include "formats/batch_append.h"
#include "formats/custom_file_select.h"
#include "formats/dialogs/file_preview.h"
#include "formats/tests/format_test_support.h"
#include "formats/tga_raster_file.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/binary_stream.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/tests/temp_dir.h"

namespace {

// The name is cut at its first point and takes the format's extension;
// the folder gets its trailing '/'.
TEST(BatchAppend, OutputNames)
{
    struct CASE {
        const char *image;
        int16_t format;
        const char *output;
    } cases[] = {{"/in/photo.final.tif", FORMAT_JPEG, "/out/photo.jpg"},
                 {"/in.d/shots.v2/a.bmp", FORMAT_TARGA, "/out/a.tga"},
                 {"noext", FORMAT_RAW, "/out/noext.raw"},
                 {"x.png", FORMAT_EPS, "/out/x.eps"},
                 {"x.png", FORMAT_SCITEX_CT, "/out/x.sct"},
                 {"x.png", FORMAT_NATIVE, "/out/x.tsy"},
                 {"x.png", FORMAT_PLACEHOLDER, "/out/x.tsy"}};
    for (const CASE &c : cases) {
        CBatchAppend batch;
        batch.setDestination("/out");
        batch.setOutputFormat(c.format);
        EXPECT_EQ(batch.outputPathOf(c.image), c.output) << c.image << " " << c.format;
    }
    CBatchAppend pict;
    pict.setOutputFormat(FORMAT_PICT);
    EXPECT_EQ(pict.viewColorMode(), 1);
}

// Each image takes the nearest operation list before it, then every one
// after it up to the next image.
TEST(BatchAppend, OperationListsOfEachImage)
{
    struct CASE {
        const char *entries;  // letters: lower case an operation list, upper case an image
        size_t image;
        const char *lists;
    } cases[] = {{"aBcdE", 1, "acd"}, {"aBcdE", 4, "d"}, {"ABc", 0, ""}, {"ABc", 1, "c"},
                 {"aBCd", 2, "ad"},   {"Ab", 0, "b"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.entries) + " " + std::to_string(c.image));
        CBatchAppend batch;
        for (const char *e = c.entries; *e != '\0'; ++e) {
            const std::string name(1, *e);
            if (std::islower(static_cast<unsigned char>(*e)))
                batch.addOpList(name.c_str());
            else
                batch.addImage(name.c_str());
        }
        std::string got;
        for (const std::string &list : batch.opListsFor(int32_t(c.image))) got += list;
        EXPECT_EQ(got, c.lists);
    }
}

class COUNTING_DOCUMENTS : public BATCH_DOCUMENTS {
public:
    int32_t countOpen() override { return open; }
    Boolean askToCloseAll() override { return agree; }
    void closeActive() override
    {
        ++closes;
        if (closing && open > 0) --open;
    }
    int32_t open = 3;
    bool closing = true;
    Boolean agree = TRUE;
    int32_t closes = 0;
};

// The open documents are closed one by one; a window that will not close
// ends the run instead of being asked again for ever, and so does "Cancel".
TEST(BatchAppend, ClosingTheOpenDocumentsIsBounded)
{
    struct CASE {
        const char *name;
        bool closing;
        Boolean agree;
        Boolean ran;
        int32_t closes;
    } cases[] = {{"closes", true, TRUE, TRUE, 3}, {"stuck", false, TRUE, FALSE, 1}, {"cancel", true, FALSE, FALSE, 0}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CBatchAppend batch;
        batch.setDestination("/nowhere");
        COUNTING_DOCUMENTS documents;
        documents.closing = c.closing;
        documents.agree = c.agree;
        EXPECT_EQ(batch.Run(&documents, nullptr), c.ran);
        EXPECT_EQ(documents.closes, c.closes);
    }
    CBatchAppend unset;
    EXPECT_FALSE(unset.Run(nullptr, nullptr));
}

class RECORDING_REPORT : public BATCH_REPORT {
public:
    void starting(int32_t number, int32_t count, const std::string &image, const std::string &output) override
    {
        lines.push_back(std::to_string(number) + "/" + std::to_string(count) + " " + image + " " + output);
    }
    void failed(const std::string &image, const std::string &reason) override
    {
        failures.push_back(image);
        reasons.push_back(reason);
    }
    std::vector<std::string> lines, failures, reasons;
};

class BatchRun : public SessionFoldersTest {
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
    // A 4 x 3 24-bit bitmap whose pixels all have the blue, green, red.
    std::string bitmap(const std::string &name, uint8_t b, uint8_t g, uint8_t r)
    {
        BYTES rows;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) rows.insert(rows.end(), {b, g, r});
        }
        return writeBytes(dir, name, windowsBitmap(4, 3, 24, {}, rows));
    }

    // The Targa file's pixels (blue, green, red per pixel, bottom row first).
    static BYTES targaPixels(const std::string &path)
    {
        const BYTES bytes = readBytes(path);
        return bytes.size() > 18 ? BYTES(bytes.begin() + 18, bytes.end()) : BYTES();
    }
    // Converts the images into the folder (made here) in the format; the
    // report of the run.
    RECORDING_REPORT convert(const std::vector<std::string> &images, const std::string &folder, int16_t format,
                             const RAW_IMPORT_SETTINGS *raw = nullptr, Boolean sync = FALSE)
    {
        createFolder(folder.c_str());
        CBatchAppend batch;
        batch.setDestination(folder.c_str());
        batch.setOutputFormat(format);
        batch.setSyncOutputs(sync);
        if (raw != nullptr)
            batch.setRawSettings(*raw);
        for (const std::string &image : images) batch.addImage(image.c_str());
        RECORDING_REPORT report;
        EXPECT_TRUE(batch.Run(nullptr, &report));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(batch.viewConverted() + int32_t(report.failures.size()), int32_t(images.size()));
        return report;
    }

    SCRIPTED_MESSAGE_HOST messages;
    SESSION *session = nullptr;
};

// A destination that is no folder (missing, or a plain file) is told once,
// by its name, and nothing is converted or made.
TEST_F(BatchRun, AMissingOutputFolderIsToldOnce)
{
    const std::string file = writeBytes(dir, "plain", BYTES{1, 2, 3});
    const struct CASE {
        const char *name;
        std::string destination;
    } cases[] = {
        {"missing", dir.path("none")},
        {"a plain file", file},
    };
    const std::vector<std::string> images = {bitmap("a.bmp", 1, 2, 3), bitmap("b.bmp", 4, 5, 6)};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CBatchAppend batch;
        batch.setDestination(c.destination.c_str());
        batch.setOutputFormat(FORMAT_PNG);
        for (const std::string &image : images)
            batch.addImage(image.c_str());
        RECORDING_REPORT report;
        EXPECT_TRUE(batch.Run(nullptr, &report));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(batch.viewConverted(), 0);
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_EQ(report.failures[0], c.destination + "/");
        EXPECT_EQ(report.reasons[0], "the output folder does not exist");
        EXPECT_TRUE(report.lines.empty());
        EXPECT_EQ(pathKind(dir.path("none").c_str()), PATH_NONE);
        EXPECT_TRUE(messages.shown.empty());
    }
}

// A picture file of the system's own converts, one the batch wrote
// included; the batch reads it and never writes into it.
TEST_F(BatchRun, ANativePictureConverts)
{
    const std::string image = bitmap("native.bmp", 40, 50, 60);
    EXPECT_TRUE(convert({image}, dir.path("tsy"), FORMAT_NATIVE).failures.empty());
    const std::string native = dir.path("tsy/native.tsy");
    const BYTES before = readBytes(native);
    ASSERT_FALSE(before.empty());
    const RECORDING_REPORT report = convert({native}, dir.path("tga"), FORMAT_TARGA);
    EXPECT_TRUE(report.failures.empty()) << (report.reasons.empty() ? "" : report.reasons[0]);
    const BYTES pixels = targaPixels(dir.path("tga/native.tga"));
    ASSERT_EQ(pixels.size(), 4u * 3 * 3);
    EXPECT_EQ((BYTES{pixels[0], pixels[1], pixels[2]}), (BYTES{40, 50, 60}));
    EXPECT_EQ(readBytes(native), before);
    EXPECT_EQ(pathKind((native + "-journal").c_str()), PATH_NONE);
}

// A read that fails part-way (a PNG cut short inside its pixel data) is
// reported, closes nothing twice, and leaves no scratch picture behind;
// the next image still converts.
TEST_F(BatchRun, AFailedReadClosesNothingTwice)
{
    const std::string image = bitmap("whole.bmp", 1, 2, 3);
    EXPECT_TRUE(convert({image}, dir.path("png"), FORMAT_PNG).failures.empty());
    const BYTES png = readBytes(dir.path("png/whole.png"));
    ASSERT_GT(png.size(), 60u);
    const std::string cut = writeBytes(dir, "cut.png", BYTES(png.begin(), png.end() - 20));
    std::string console;
    setConsoleCapture(&console);
    const RECORDING_REPORT report = convert({cut, image}, dir.path("again"), FORMAT_TARGA);
    setConsoleCapture(nullptr);
    EXPECT_EQ(report.failures, std::vector<std::string>{cut});
    EXPECT_EQ(console, "");
    EXPECT_EQ(pathKind(dir.path("again/cut.tga").c_str()), PATH_NONE);
    EXPECT_EQ(targaPixels(dir.path("again/whole.tga")).size(), 4u * 3 * 3);
    std::vector<FOLDER_ENTRY> left;
    ASSERT_TRUE(listFolder(SESSION::current()->viewScratchNames()->viewFolder()->viewString(), &left));
    for (const FOLDER_ENTRY &entry : left) ADD_FAILURE() << "left in the scratch folder: " << entry.name;
}

// Raw input is read by the layout given (size, channels, header, order,
// planes); a file whose size does not fit it, or a raw file with no layout,
// is refused with the reason and writes nothing.
TEST_F(BatchRun, RawInputTakesItsLayout)
{
    // Two pixels a row, one row: (10, 20, 30) and (40, 50, 60) as RGB.
    struct CASE {
        const char *name;
        RAW_IMPORT_SETTINGS settings;
        BYTES file;
        BYTES pixels;        // the Targa's: blue, green, red per pixel
        const char *reason;  // a part of the refusal; null: converted
    } cases[] = {
        {"interleaved", {TRUE, 3, 0, 2, 1, FALSE}, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 60, 50, 40}, nullptr},
        {"blue first", {TRUE, 3, 0, 2, 1, TRUE}, {30, 20, 10, 60, 50, 40}, {30, 20, 10, 60, 50, 40}, nullptr},
        {"planes", {FALSE, 3, 0, 2, 1, FALSE}, {10, 40, 20, 50, 30, 60}, {30, 20, 10, 60, 50, 40}, nullptr},
        {"header", {TRUE, 3, 3, 2, 1, FALSE}, {9, 9, 9, 10, 20, 30, 40, 50, 60}, {30, 20, 10, 60, 50, 40}, nullptr},
        {"grey and a skipped byte", {TRUE, 2, 0, 2, 1, FALSE}, {70, 0, 80, 0}, {70, 70, 70, 80, 80, 80}, nullptr},
        {"too long", {TRUE, 3, 0, 2, 1, FALSE}, BYTES(7, 1), {}, "holds 7 bytes"},
        {"too short", {TRUE, 3, 0, 2, 2, FALSE}, BYTES(6, 1), {}, "take 12"},
        {"huge", {TRUE, 3, 0, 99999, 99999, FALSE}, BYTES(6, 1), {}, "take 29999400003"},
    };
    int n = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "r" + std::to_string(n++);
        const std::string image = writeBytes(dir, name + ".raw", c.file);
        const std::string folder = dir.path("raw_" + name);
        const RECORDING_REPORT report = convert({image}, folder, FORMAT_TARGA, &c.settings);
        const BYTES pixels = targaPixels(folder + "/" + name + ".tga");
        if (c.reason == nullptr) {
            EXPECT_TRUE(report.failures.empty()) << (report.reasons.empty() ? "" : report.reasons[0]);
            EXPECT_EQ(pixels, c.pixels);
        } else {
            ASSERT_EQ(report.reasons.size(), 1u);
            EXPECT_NE(report.reasons[0].find(c.reason), std::string::npos) << report.reasons[0];
            EXPECT_EQ(pathKind((folder + "/" + name + ".tga").c_str()), PATH_NONE);
        }
    }
    const std::string image = writeBytes(dir, "plain.raw", BYTES(6, 1));
    const RECORDING_REPORT report = convert({image}, dir.path("no_layout"), FORMAT_TARGA);
    ASSERT_EQ(report.reasons.size(), 1u);
    EXPECT_NE(report.reasons[0].find("--raw"), std::string::npos) << report.reasons[0];
}

// A conversion flushes nothing: the picture it works on lives in the
// session's scratch folder.  Asked to, it flushes each output file once
// and the output folder once.
TEST_F(BatchRun, OnlyTheOutputsAreFlushedAndOnlyWhenAsked)
{
    const std::vector<std::string> images = {bitmap("f1.bmp", 1, 1, 1), bitmap("f2.bmp", 2, 2, 2)};
    int64_t before = viewFlushCount();
    EXPECT_TRUE(convert(images, dir.path("plain"), FORMAT_PNG).failures.empty());
    EXPECT_EQ(viewFlushCount() - before, 0);
    before = viewFlushCount();
    EXPECT_TRUE(convert(images, dir.path("synced"), FORMAT_PNG, nullptr, TRUE).failures.empty());
    EXPECT_EQ(viewFlushCount() - before, int64_t(images.size()) + 1);
}


// A folder of three images to Targa: the good one is converted with its
// pixels, a damaged one is reported, and one whose output is already there
// is reported and its file kept as it was; the rest go on.
TEST_F(BatchRun, AFolderConvertsImageByImage)
{
    const std::string good = bitmap("good.one.bmp", 10, 20, 30);
    const std::string broken = writeBytes(dir, "broken.bmp", BYTES{'B', 'M', 0, 0});
    const std::string taken = bitmap("taken.bmp", 1, 2, 3);
    const std::string out = dir.path("out");
    ASSERT_TRUE(createFolder(out.c_str()));
    { std::ofstream(out + "/taken.tga") << "not ours"; }
    CBatchAppend batch;
    batch.setDestination(out.c_str());
    batch.setOutputFormat(FORMAT_TARGA);
    for (const std::string &image : {broken, good, taken}) batch.addImage(image.c_str());
    RECORDING_REPORT report;
    EXPECT_TRUE(batch.Run(nullptr, &report));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(batch.viewConverted(), 1);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"1/3 " + broken + " " + out + "/broken.tga",
                                                      "2/3 " + good + " " + out + "/good.tga",
                                                      "3/3 " + taken + " " + out + "/taken.tga"}));
    EXPECT_EQ(report.failures, (std::vector<std::string>{broken, taken}));
    for (const std::string &reason : report.reasons) EXPECT_FALSE(reason.empty());
    EXPECT_EQ(readBytes(out + "/taken.tga"), (BYTES{'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}));
    TY_PATH converted((out + "/good.tga").c_str());
    TGA_RASTER_FILE tga(&converted);
    Boolean valid = FALSE;
    tga.validate(&valid);
    ASSERT_TRUE(valid);
    const BYTES bytes = readBytes(out + "/good.tga");
    ASSERT_EQ(bytes.size(), 18u + 4 * 3 * 3);
    EXPECT_EQ((BYTES{bytes[18], bytes[19], bytes[20]}), (BYTES{10, 20, 30}));
    resetErrorState();
}

// A run with the whole library's operations, over pictures that carry
// Negative lenses.
class BatchLenses : public BatchRun {
protected:
    static constexpr int32_t W = 40, H = 30;

    void SetUp() override
    {
        startUp.install();
        BatchRun::SetUp();
    }
    // A white W x H picture at the path with a Negative lens over each box
    // (left, top, right, bottom in pixels); the caller saves or exports it.
    std::unique_ptr<PICTURE> negatives(const std::string &path, const std::vector<std::array<int, 4>> &boxes)
    {
        TY_PATH file(path.c_str());
        auto picture = std::make_unique<PICTURE>(&file);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture->create(uint32_t(W), uint32_t(H), OTYPE_RGBA, 72.0f, &white);
        NEGATIVE_OP negative;
        negative.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        for (const auto &box : boxes) {
            auto *outline = new RECTANGLE(RECTANGLE::newArgs());
            outline->setCorners(FLOAT_POINT(float(box[0]), float(box[1])), FLOAT_POINT(float(box[2]), float(box[3])));
            LENS *lens = nullptr;
            picture->PICTURE::addLens(new REGION(outline, REGION::newArgs()), &lens);
            BRED_OP *recorded = nullptr;
            if (lens != nullptr)
                lens->recordOp(&negative, mgr, &recorded);
        }
        return picture;
    }
    static void release(std::unique_ptr<PICTURE> &picture)
    {
        picture->flush();
        picture->forceClose();
        picture.reset();
    }
    // The lenses of the picture file, in all its operation layers, that
    // carry an operation; -1 when it does not open.
    static int lensesOf(const std::string &path)
    {
        TY_PATH file(path.c_str());
        PICTURE picture(&file);
        picture.open(FALSE, FALSE);
        OP_LAYER_LIST *layers = nullptr;
        if (!errorPending())
            viewCurrOpLayerList(&picture, &layers);
        int count = errorPending() || layers == nullptr ? -1 : 0;
        for (OP_LAYER *layer : count < 0 ? std::vector<OP_LAYER *>() : listedMembers<OP_LAYER>(layers)) {
            GRAPHIC_LIST *graphics = nullptr;
            layer->viewGraphicList(&graphics);
            for (LENS *lens : listedMembers<LENS>(graphics))
                if (lens->viewOpList() != nullptr && lens->viewOpList()->viewCount() > 0)
                    ++count;
        }
        resetErrorState();
        if (picture.isAcquired())
            picture.close(FALSE);
        resetErrorState();
        return count;
    }
    // The Targa pixel (blue, green, red) at x, y of a W x H file.
    static BYTES targaPixel(const BYTES &pixels, int x, int y)
    {
        const size_t at = (size_t(H - 1 - y) * W + size_t(x)) * 3;
        if (at + 3 > pixels.size())
            return BYTES();
        const auto first = pixels.begin() + std::ptrdiff_t(at);
        return BYTES(first, first + 3);
    }

    LIBRARY_START_UP startUp;
};

// A picture with a lens of its own and an operation list appended: a
// picture file of our own as output keeps both lenses as lenses (and they
// still show when it is converted again); any other format gets them in
// its pixels.  Each way the two boxes come out negated and the rest white.
TEST_F(BatchLenses, APictureFileKeepsItsLensesAndOtherFormatsShowThem)
{
    std::unique_ptr<PICTURE> source = negatives(dir.path("pic.tsy"), {{4, 4, 12, 12}});
    source->save(FALSE);
    release(source);
    std::unique_ptr<PICTURE> listed = negatives(dir.path("list_source.tsy"), {{22, 14, 32, 24}});
    TY_PATH list(dir.path("neg.opl").c_str());
    listed->exportOpListFile(&list);
    release(listed);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];

    const struct {
        const char *name;
        int16_t format;
        int lenses;  // in the output picture file; -1: the output is no picture file
    } cases[] = {{"native", FORMAT_NATIVE, 2}, {"targa", FORMAT_TARGA, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.path(std::string("out_") + c.name);
        createFolder(folder.c_str());
        CBatchAppend batch;
        batch.setDestination(folder.c_str());
        batch.setOutputFormat(c.format);
        batch.addOpList(dir.path("neg.opl").c_str());
        batch.addImage(dir.path("pic.tsy").c_str());
        RECORDING_REPORT report;
        ASSERT_TRUE(batch.Run(nullptr, &report));
        ASSERT_TRUE(report.failures.empty()) << report.reasons[0];
        std::string targa = folder + "/pic.tga";
        if (c.format == FORMAT_NATIVE) {
            EXPECT_EQ(lensesOf(folder + "/pic.tsy"), c.lenses);
            const RECORDING_REPORT again = convert({folder + "/pic.tsy"}, folder + "/again", FORMAT_TARGA);
            ASSERT_TRUE(again.failures.empty()) << again.reasons[0];
            targa = folder + "/again/pic.tga";
        }
        const BYTES pixels = targaPixels(targa);
        ASSERT_EQ(pixels.size(), size_t(W) * H * 3);
        EXPECT_EQ(targaPixel(pixels, 8, 8), (BYTES{0, 0, 0})) << "the picture's own lens";
        EXPECT_EQ(targaPixel(pixels, 27, 19), (BYTES{0, 0, 0})) << "the appended list's lens";
        EXPECT_EQ(targaPixel(pixels, 36, 2), (BYTES{255, 255, 255})) << "beside the lenses";
    }
}

// A failed image's line names the file at fault and why: a list or an
// image removed since it was listed is said to be missing, before any
// reader opens it and shows a message of its own; a damaged file is not
// called missing, and a list that cannot be appended is named.  No line
// shows where in the program it failed.
TEST_F(BatchLenses, AFailureNamesTheFileAtFault)
{
    const std::string good = bitmap("good.bmp", 9, 9, 9);
    const std::string broken = writeBytes(dir, "broken.bmp", BYTES{'B', 'M', 0, 0});
    const std::string junk = writeBytes(dir, "junk.opl", BYTES(64, 'x'));
    std::unique_ptr<PICTURE> listed = negatives(dir.path("list_source.tsy"), {{2, 2, 5, 5}});
    TY_PATH list(dir.path("fine.opl").c_str());
    listed->exportOpListFile(&list);
    release(listed);
    const std::string fine = dir.path("fine.opl");
    const std::string goneList = dir.path("gone.opl"), goneImage = dir.path("gone.png");
    const std::string goneNative = dir.path("gone.tsy");
    const std::string folderList = dir.path("folder.opl");
    ASSERT_TRUE(createFolder(folderList.c_str()));

    const struct {
        const char *name;
        std::vector<std::string> lists;
        std::string image;
        std::string named;    // the file the reason names (the line names the image)
        bool missing;         // and says is missing
        bool quiet;           // with no message shown on the way
    } cases[] = {
        {"a list removed", {goneList}, good, goneList, true, true},
        {"a second list removed", {fine, goneList}, good, goneList, true, true},
        {"an image removed", {fine}, goneImage, "", true, true},
        {"a picture file removed", {fine}, goneNative, "", true, true},
        {"a damaged list", {junk}, good, junk, false, false},
        {"a folder as a list", {folderList}, good, folderList, false, false},
        {"a damaged image", {fine}, broken, "", false, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.path("fail_" + std::to_string(n++));
        createFolder(folder.c_str());
        CBatchAppend batch;
        batch.setDestination(folder.c_str());
        batch.setOutputFormat(FORMAT_PNG);
        batch.addImage(c.image.c_str());
        for (const std::string &opl : c.lists) batch.addOpList(opl.c_str());
        messages.shown.clear();
        RECORDING_REPORT report;
        ASSERT_TRUE(batch.Run(nullptr, &report));
        EXPECT_FALSE(errorPending());
        ASSERT_EQ(report.failures, std::vector<std::string>{c.image});
        const std::string &reason = report.reasons[0];
        if (!c.named.empty()) {
            EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
        }
        EXPECT_EQ(reason.find("missing") != std::string::npos, c.missing) << reason;
        EXPECT_EQ(reason.find("::"), std::string::npos) << reason;
        if (c.quiet) {
            for (const auto &shown : messages.shown) {
                ADD_FAILURE() << "shown: " << shown.text;
            }
        }
        std::vector<FOLDER_ENTRY> written;
        ASSERT_TRUE(listFolder(folder.c_str(), &written));
        EXPECT_TRUE(written.empty());
        resetErrorState();
    }
}

// The preview of a native picture file: its size, its thumbnail, and the
// same file shown again is not opened again; a TIFF file has no preview
// and leaves "O&verlay" enabled.
TEST_F(BatchRun, PreviewOfANativePictureFile)
{
    const std::string bmp = bitmap("src.bmp", 5, 6, 7);
    PICTURE *made = nullptr;
    theFileSelect().openPicture(bmp.c_str(), &made, FORMAT_BMP);
    ASSERT_NE(made, nullptr) << errorMessage[errorLevel];
    if (made->isDeferred()) made->readDeferredFile();
    // The preview knows a native file by its extension.
    const std::string native = dir.path("shown.tsy");
    TY_PATH shown(native.c_str());
    made->saveAs(&shown, TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    made->close(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    FileDialogWithPreview preview;
    preview.UpdatePreview(native.c_str());
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(preview.viewLabel(), "Image Size (W:4 H:3)");
    EXPECT_FALSE(preview.isOverlayEnabled());
    preview.UpdatePreview(native.c_str());
    EXPECT_EQ(preview.viewPicturesOpened(), 1);
    // An operation-list file shows its thumbnail (the picture's pixels
    // under the box it covers) and disables "O&verlay".
    PICTURE *again = nullptr;
    theFileSelect().openPicture(bmp.c_str(), &again, FORMAT_BMP);
    ASSERT_NE(again, nullptr) << errorMessage[errorLevel];
    if (again->isDeferred()) again->readDeferredFile();
    const std::string list = dir.path("list.opl");
    TY_PATH list_path(list.c_str());
    again->exportOpListFile(&list_path);
    again->close(FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    preview.UpdatePreview(list.c_str());
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_FALSE(preview.isOverlayEnabled());
    EXPECT_EQ(preview.viewBitmap().size(), size_t(preview.viewPreviewWidth()) * preview.viewPreviewHeight() * 4);
    const std::string tiff = writeBytes(dir, "other.tif", BYTES(16, 0));
    preview.UpdatePreview(tiff.c_str());
    EXPECT_EQ(preview.viewLabel(), "No Preview...");
    EXPECT_TRUE(preview.isOverlayEnabled());
    EXPECT_TRUE(preview.viewBitmap().empty());
    EXPECT_FALSE(errorPending());
}

}  // namespace
