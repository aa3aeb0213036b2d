// The automation object's Undo and Redo step a picture that two windows
// of the running engine show, and both windows show the step at once, as
// after the editor's own Undo.
#include "app/shell/tests/picture_windows_fixture.h"

#include "app/automation/interface.h"

#include <memory>

namespace {

class AutomationUndoWindows : public PictureWindowsFixture {
protected:
    void SetUp() override
    {
        PictureWindowsFixture::SetUp();
        automationEngine() = AUTOMATION_ENGINE_STATE{};
        object = std::make_unique<CInterface>();
    }
    void TearDown() override
    {
        object.reset();
        automationEngine() = AUTOMATION_ENGINE_STATE{};
        PictureWindowsFixture::TearDown();
    }
    // A member called with the picture's path first and zero after it.
    int32_t callOnPicture(const char *name, int32_t second = 0)
    {
        const DISPATCH_ENTRY *entry = CInterface::FindMember(name);
        EXPECT_NE(entry, nullptr) << name;
        if (entry == nullptr)
            return 0;
        AUTO_ARGS args(entry->args.size());
        args[0].s = path;
        if (args.size() > 1)
            args[1].i = second;
        const int32_t result = object->Invoke(*entry, args).i;
        settle();
        return result;
    }
    // What the window shows once its canvas draws it whole again from the
    // picture.
    static std::vector<uint8_t> drawnAgain(CTessalyView *view)
    {
        V787_CANVAS *canvas = view->Canvas();
        canvas->redrawArea(canvas->viewWindowBox());
        return windowBytes(view);
    }
    std::unique_ptr<CInterface> object;
};

// The lens is moved in the left window; each step is called with the
// right window active, and both windows show its result as they show it
// once drawn again whole.  (The object's step takes no selection back:
// after Redo the lens is where the move put it, unselected.)
TEST_F(AutomationUndoWindows, EveryWindowOnThePictureShowsTheStep)
{
    ASSERT_NO_FATAL_FAILURE(openTwice());
    ASSERT_NO_FATAL_FAILURE(moveTheLens());
    struct STEP {
        const char *what;
        const char *member;
        int32_t all;
        bool backToOriginal;
    } steps[] = {
        {"undo", "UndoLensLib", 0, true},
        {"redo", "RedoLensLib", 0, false},
        {"undo all", "UndoLensLib", 1, true},
    };
    for (const STEP &step : steps) {
        SCOPED_TRACE(step.what);
        lookAtBoth();
        EXPECT_EQ(callOnPicture(step.member, step.all), 1);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (CTessalyView *view : {left, right}) {
            SCOPED_TRACE(view == left ? "left" : "right");
            const std::vector<uint8_t> shown = windowBytes(view);
            EXPECT_EQ(shown == original, step.backToOriginal);
            EXPECT_TRUE(shown == drawnAgain(view));
        }
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

} // namespace
