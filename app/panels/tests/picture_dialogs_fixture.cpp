/*
 * Runs a session over the test's own folder, makes one-colour pictures in it and reads back their
 * path and size. The scratch and library folders are set before the session is constructed.
 * TearDown destroys the session before the base fixture's TearDown runs.
 */
#include "app/panels/tests/picture_dialogs_fixture.h"

#include "app/panels/colors/color_drawing.h"
#include "foundation/error_slots.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace panels_test {

void PictureDialogFixture::SetUp()
{
    SessionFoldersTest::SetUp();
    SESSION::setScratchFolder(dir.path().c_str());
    SESSION::setLibraryFolder(dir.path().c_str());
    AfxScriptEnable(true);
    AfxScriptReset();
    session = std::make_unique<SESSION>();
    session->setAppHost(&appHost);
}

void PictureDialogFixture::TearDown()
{
    session.reset();
    AfxScriptReset();
    SessionFoldersTest::TearDown();
}

PICTURE *PictureDialogFixture::makePicture(const char *name, uint32_t width, uint32_t height, Otype type,
                                           uint8_t red, uint8_t green, uint8_t blue)
{
    PICTURE_DIRECTORY *folder = nullptr;
    session->viewCurrentPicDir(&folder);
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    // Channel bytes become fractions of 1: 255 gives 1.0 and 51 gives 0.2.
    color->setRGB(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f);
    PICTURE *picture = nullptr;
    // Without a folder the picture stays null, which the expectation below reports, and the caller
    // gets null.
    if (folder != nullptr)
        folder->createPicture(name, width, height, 72, color.get(), &picture, type);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE(picture, nullptr);
    return picture;
}

std::string PictureDialogFixture::pathOf(PICTURE *picture)
{
    const TY_PATH *path = picture != nullptr ? picture->viewFilePath() : nullptr;
    // A null picture, path or string each give an empty string, so callers can compare the result
    // directly.
    return path != nullptr && path->viewString() != nullptr ? path->viewString() : "";
}

std::pair<uint32_t, uint32_t> PictureDialogFixture::sizeOf(PICTURE *picture)
{
    uint32_t w = 0, h = 0, tw = 0, th = 0;
    picture->viewStoreLayout(&w, &h, &tw, &th);
    return {w, h};
}

void PictureDialogFixture::nextFile(const std::string &path)
{
    AfxScriptAnswer("file", path.empty() ? "cancel" : path.c_str());
}

} // namespace panels_test
