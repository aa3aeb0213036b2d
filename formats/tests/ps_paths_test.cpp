// Photoshop path resources: subpaths into named regions (closed subpaths
// keep their closing curve, open ones are closed by a line, short ones are
// dropped), names (empty gives "Lens"), the walk over a resource block with
// named and odd-sized resources, hostile sizes, and paths found in a TIFF
// file's resource entry and anywhere in a JPEG file.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/jpeg_raster_file.h"
#include "formats/ps_paths.h"
#include "formats/tests/format_test_support.h"
#include "formats/tests/ps_path_test_support.h"
#include "formats/tests/tiff_test_support.h"
#include "formats/tiff_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/tests/test_session.h"
#include "foundation/ty_path.h"
#include "picture/objects/region.h"

namespace {

class PhotoshopPaths : public ForeignFileTest {
protected:
    static std::vector<std::string> namesOf(const std::vector<FOREIGN_REGION> &regions)
    {
        std::vector<std::string> names;
        for (const FOREIGN_REGION &r : regions) names.push_back(r.name);
        return names;
    }
};

TEST_F(PhotoshopPaths, SubpathsBecomeNamedRegions)
{
    struct CASE {
        const char *what;
        BYTES block;
        std::vector<std::string> names;
    } cases[] = {
        {"a closed triangle", pathResource(2000, "Outline", pathData({pathTriangle}, true)), {"Outline"}},
        {"an empty name", pathResource(2001, "", pathData({pathTriangle}, true)), {"Lens"}},
        {"an open subpath of three knots", pathResource(2000, "Open", pathData({pathTriangle}, false)), {"Open"}},
        {"a closed subpath of two knots is dropped",
         pathResource(2000, "Two", pathData({{{0.1, 0.1}, {0.9, 0.9}}}, true)), {}},
        {"an open subpath of two knots is dropped",
         pathResource(2000, "Short", pathData({{{0.1, 0.1}, {0.9, 0.9}}}, false)), {}},
        {"the clipping path's name resource is not a path",
         pathResource(2999, "Clip", pathData({pathTriangle}, true)), {}},
        {"resources with odd names and sizes before two paths",
         [] {
             BYTES b = pathResource(1006, "odd", {1, 2, 3});
             BYTES p = pathResource(2000, "First", pathData({pathTriangle}, true));
             BYTES q = pathResource(1025, "Work path", pathData({pathTriangle, pathTriangle}, false));
             b.insert(b.end(), p.begin(), p.end());
             b.insert(b.end(), q.begin(), q.end());
             return b;
         }(),
         {"First", "Work path"}},
        {"a data size past the block", [] {
             BYTES b = pathResource(2000, "Cut", pathData({pathTriangle}, true));
             b[4 + 2 + 4 + 3] = 0xFF;  // the size's low byte
             b[4 + 2 + 4] = 0x7F;
             return b;
         }(), {}},
        {"a record cut short", [] {
             BYTES data = pathData({pathTriangle}, false);
             data.resize(data.size() - 5);
             return pathResource(2000, "Cut", data);
         }(), {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FOREIGN_REGION> regions;
        readPSImageResources(c.block.data(), uint32_t(c.block.size()), 200, 100, &regions);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(namesOf(regions), c.names);
    }
}

// The anchors are fractions of the image: the triangle's box.
TEST_F(PhotoshopPaths, CoordinatesAreFractionsOfTheImage)
{
    const BYTES block = pathResource(2000, "T", pathData({pathTriangle}, false));
    std::vector<FOREIGN_REGION> regions;
    readPSImageResources(block.data(), uint32_t(block.size()), 200, 100, &regions);
    ASSERT_EQ(regions.size(), 1u);
    expectTriangleBox(*regions[0].region);
}

// Paths in a TIFF file's resource entry, and anywhere in a JPEG file.
TEST_F(PhotoshopPaths, FilesCarryTheirPaths)
{
    BYTES block = pathResource(2000, "One", pathData({pathTriangle}, true));
    const BYTES second = pathResource(2001, "Two", pathData({pathTriangle}, false));
    block.insert(block.end(), second.begin(), second.end());
    std::vector<uint32_t> bytes(block.begin(), block.end());
    const BYTES tiff = tiffTestFile(true,
                                    {{256, 3, {4}}, {257, 3, {2}}, {258, 3, {8}}, {262, 3, {1}}, {273, 4, {8}},
                                     {279, 4, {8}}, {34377, 1, bytes}},
                                    BYTES(8, 100));
    EXPECT_EQ(namesOf(regionsOf<TIFF_RASTER_FILE>(writeBytes(temp, "paths.tif", tiff))),
              (std::vector<std::string>{"One", "Two"}));
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string jpeg = temp.path("paths.jpg");
    ASSERT_EQ(std::system(("/usr/bin/convert -size 64x32 xc:gray " + jpeg).c_str()), 0);
    BYTES file = readBytes(jpeg);
    // Past the first 64 KiB window's edge and in the file's last bytes.
    file.insert(file.end(), 70000 - file.size(), 0);
    file.insert(file.end(), block.begin(), block.end());
    EXPECT_EQ(namesOf(regionsOf<JPEG_RASTER_FILE>(writeBytes(temp, "paths.jpg", file))),
              (std::vector<std::string>{"One", "Two"}));
}

}  // namespace

namespace {

// Records what a path read tells the session's progress display, and
// aborts as the user would on a chosen count.
class PATH_PROGRESS_SESSION : public TEST_SESSION {
public:
    void beginProgressStep() override { events.push_back("begin"); }
    void endProgressStep() override { events.push_back("end"); }
    void reportProgress(float fraction) override { events.push_back("fraction " + std::to_string(fraction)); }
    void reportProgressCount(int32_t done, int32_t total) override
    {
        events.push_back(std::to_string(done) + "/" + std::to_string(total));
        if (++counts == abortAt) reportError(ERR_SILENT_ABORT, "", "progress");
    }
    std::vector<std::string> events;
    int counts = 0;
    int abortAt = 0;
};

// Reading path data shows 0.1, then bytes walked against the size at every
// record and at the end; a user's abort stops the walk with no region and
// the step still ends.
TEST(PhotoshopPathProgress, ReadingPathDataReportsItsProgress)
{
    const BYTES data = pathData({pathTriangle}, true);  // fill rule, length and three knots
    ASSERT_EQ(data.size(), 5u * 26);
    SESSION_SERVICES *before = SESSION_SERVICES::current();
    for (const int abort_at : {0, 2}) {
        SCOPED_TRACE(abort_at);
        std::vector<FOREIGN_REGION> regions;
        {
            PATH_PROGRESS_SESSION session;
            session.abortAt = abort_at;
            readPSPathData(data.data(), uint32_t(data.size()), 200, 100, "P", &regions);
            const std::vector<std::string> whole = {"fraction 0.100000", "begin", "0/130", "26/130", "52/130",
                                                    "78/130", "104/130", "130/130", "end"};
            if (abort_at == 0) {
                EXPECT_FALSE(errorPending());
                EXPECT_EQ(session.events, whole);
                EXPECT_EQ(regions.size(), 1u);
            } else {
                EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
                EXPECT_EQ(session.events, (std::vector<std::string>{"fraction 0.100000", "begin", "0/130", "26/130", "end"}));
                EXPECT_TRUE(regions.empty());
            }
            resetErrorState();
        }
        SESSION_SERVICES::install(before);
    }
}

}  // namespace
