// The Resize Image dialog on the real fields: what it opens on, that OK
// with nothing changed (even a size shown rounded in inches) leaves the
// picture and the unit preference alone, and that a changed resolution
// resamples.
#include "app/panels/size/canvas_size_dialog.h"
#include "app/panels/size/resize_image_dialog.h"
#include "app/panels/tests/size_dialog_fixture.h"

namespace panels_test {
namespace {

using ResizeImage = SizeDialogFixture;

INT_PTR runResize(const std::function<void(CResizeImageDialog &)> &steps)
{
    whenShown<CResizeImageDialog>(steps);
    return CResizeImageDialog::RunCommand(nullptr);
}

TEST_F(ResizeImage, OpensOnThePictureOr256WithoutOne)
{
    for (int32_t width : {0, 640}) {
        SCOPED_TRACE(width);
        link.pictureWidth = width;
        link.pictureHeight = 480;
        link.resolution = 150.0f;
        runResize([&](CResizeImageDialog &d) {
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), width > 0 ? "640" : "256");
            EXPECT_EQ(textOf(&d, IDC_SIZE_REF_HEIGHT), width > 0 ? "480" : "256");
            EXPECT_EQ(textOf(&d, IDC_SIZE_RESOLUTION), "150.00");
            EXPECT_EQ(textOf(&d, IDC_SIZE_REF_RESOLUTION), "150.00");
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(ResizeImage, OkResamplesOnlyWhatChanged)
{
    const struct {
        const char *name;
        int unitPreference;
        int32_t pictureWidth;
        int chooseUnit;  // -1: keep
        const char *resolution, *width;
        std::vector<RECORDED_CANVAS> resizes;
        const char *unitAfter;
    } cases[] = {
        {"unchanged", 0, 400, -1, nullptr, nullptr, {}, "0"},
        {"unchanged, another unit chosen", 0, 400, 2, nullptr, nullptr, {}, "0"},
        // 71 pixels show as 0.986 in, which is 70.99 pixels.
        {"unchanged in inches", 1, 71, -1, nullptr, nullptr, {}, "1"},
        {"resolution only", 0, 400, -1, "150", nullptr, {{400, 300, 150, 0}}, "0"},
        {"width in cm", 0, 400, 2, nullptr, "2.54", {{72, 300, 72, 0}}, "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.resizes.clear();
        setUnitPreference(c.unitPreference);
        link.pictureWidth = c.pictureWidth;
        link.pictureHeight = 300;
        link.resolution = 72.0f;
        EXPECT_EQ(runResize([&](CResizeImageDialog &d) {
                      if (c.chooseUnit >= 0)
                          choose(&d, IDC_SIZE_UNITS, c.chooseUnit);
                      if (c.resolution != nullptr)
                          retype(&d, IDC_SIZE_RESOLUTION, c.resolution);
                      if (c.width != nullptr)
                          retype(&d, IDC_SIZE_WIDTH, c.width);
                      click(&d, IDOK);
                  }),
                  IDOK);
        ASSERT_EQ(link.resizes.size(), c.resizes.size());
        for (std::size_t i = 0; i < c.resizes.size(); ++i) {
            EXPECT_EQ(link.resizes[i].width, c.resizes[i].width);
            EXPECT_EQ(link.resizes[i].height, c.resizes[i].height);
            EXPECT_EQ(link.resizes[i].x, c.resizes[i].x);
        }
        EXPECT_EQ(setting("Apps", "Unit"), c.unitAfter);
    }
}


// A picture the new size cannot be made at (too large for its file, say)
// is said so, and no error is left behind for the next command.
TEST_F(ResizeImage, ARebuildThatFailsIsReported)
{
    const struct {
        const char *dialog;
        std::function<void()> run;
    } cases[] = {
        {"Resize Image",
         [] {
             runResize([](CResizeImageDialog &d) {
                 retype(&d, IDC_SIZE_WIDTH, "30000");
                 click(&d, IDOK);
             });
         }},
        {"Canvas Size",
         [] {
             whenShown<CCanvasSizeDialog>([](CCanvasSizeDialog &d) {
                 retype(&d, IDC_SIZE_WIDTH, "30000");
                 click(&d, IDOK);
             });
             CCanvasSizeDialog::RunCommand(nullptr);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        AfxScriptReset();
        AfxScriptAnswer("msgbox", "ok");
        link.pictureWidth = 400;
        link.pictureHeight = 300;
        link.failRebuilds = true;
        c.run();
        int boxes = 0;
        for (const std::string &line : AfxScriptAsked())
            boxes += line.rfind("msgbox", 0) == 0 && line.find("would be too large") != std::string::npos ? 1 : 0;
        EXPECT_EQ(boxes, 1);
        EXPECT_FALSE(errorPending());
        resetErrorState();
    }
    link.failRebuilds = false;
}

// A bound that the unit's decimals cannot show (30001 pixels are 416.68056
// inches) is written rounded inwards, so the corrected field passes the
// next OK.
TEST_F(ResizeImage, AFieldCorrectedToItsBoundPassesTheNextOk)
{
    setUnitPreference(1);
    link.pictureWidth = 400;
    link.pictureHeight = 300;
    std::string corrected;
    bool stayed = false;
    EXPECT_EQ(runResize([&](CResizeImageDialog &d) {
                  retype(&d, IDC_SIZE_WIDTH, "500");
                  AfxScriptAnswer("dialog", "ok");
                  // Return: OK's own check, the focus staying in the field.
                  QTest::keyClick(itemOf(&d, IDC_SIZE_WIDTH), Qt::Key_Return);
                  process();
                  stayed = d.IsWindowVisible() != FALSE;
                  corrected = textOf(&d, IDC_SIZE_WIDTH);
                  AfxScriptAnswer("dialog", "ok");
                  click(&d, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(corrected, "416.680");
    EXPECT_EQ(messagesSaying("Value out of range"), 1);
    ASSERT_EQ(link.resizes.size(), 1u);
    EXPECT_EQ(link.resizes[0].width, 30001);
}

} // namespace
} // namespace panels_test
