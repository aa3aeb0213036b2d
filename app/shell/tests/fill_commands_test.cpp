// The Effects menu's Pattern Fill and Highlighted Texture in the program:
// both wait for a picture, Pattern Fill also for a pattern library that
// holds a pattern, and each command opens its dialog over the program's
// prototype.
#include "app/afx/afx_script.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "foundation/bbox.h"
#include "kernels/otype.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "pixels/raster_file.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The engine as the program starts it: its objects (the operations'
// prototypes among them) before the application object.
class FillCommands : public ProgramFixture {
protected:
    bool enabled(UINT id)
    {
        CCmdUI item;
        item.m_nID = id;
        item.DoUpdate(frame(), FALSE);
        return item.enabled != FALSE;
    }
    void addPatternLibrary()
    {
        PATTERN_LIB_DIRECTORY *folder = nullptr;
        SESSION::current()->viewCurrentPatternLibDir(&folder);
        ASSERT_NE(folder, nullptr);
        RASTER_FILE source(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
        source.createDefault(8, 6, OTYPE_RGBA, 0, 0);
        PATTERN_LIBRARY *library = nullptr;
        folder->createPatternLib("Bricks", &library);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        library->acquire(FALSE);
        char name[] = "Red";
        library->addPatternFrom(&source, BBOX(0, 0, 7, 5), name, &source, BBOX(0, 0, 7, 5));
        library->commit();
        library->release(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
};

TEST_F(FillCommands, EachWaitsForAPictureAndPatternFillForAPattern)
{
    constexpr UINT PATTERN_FILL = 32947, HIGHLIGHTED_TEXTURE = 32950;
    EXPECT_FALSE(enabled(PATTERN_FILL));
    EXPECT_FALSE(enabled(HIGHLIGHTED_TEXTURE));
    newPictureThroughTheDialog(*app);
    EXPECT_FALSE(enabled(PATTERN_FILL)) << "no pattern library yet";
    EXPECT_TRUE(enabled(HIGHLIGHTED_TEXTURE));
    addPatternLibrary();
    EXPECT_TRUE(enabled(PATTERN_FILL));

    // Each command opens its dialog (answered by the script).
    for (const UINT id : {PATTERN_FILL, HIGHLIGHTED_TEXTURE}) {
        AfxScriptAnswer("dialog", "cancel");
        frame()->SendMessage(WM_COMMAND, id, 0);
    }
    const std::vector<std::string> &asked = AfxScriptAsked();
    const auto opened = [&](const char *what) {
        return std::any_of(asked.begin(), asked.end(),
                           [&](const std::string &line) { return line.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(opened("dialog 6232 \"Pattern Fill\""));
    EXPECT_TRUE(opened("dialog 6231 \"Highlighted Texture\""));
    EXPECT_FALSE(errorPending());
}

} // namespace
