// What the size dialogs' tests share: a fresh settings file and clipboard,
// a document link that records what the dialogs hand the program, and
// input on the real fields and spins.
#pragma once

#include "app/panels/panel_shell.h"
#include "app/panels/tests/modal_steps.h"
#include "foundation/error_slots.h"
#include "platform/clipboard.h"

#include <QAbstractButton>

#include <string>
#include <vector>

namespace panels_test {

struct RECORDED_CANVAS {
    int32_t width, height, x, y;
};

// What an operation handed to the link held at that moment: its kind and
// the numbers the dialogs set (angles in degrees).
struct RECORDED_OP {
    std::string kind;
    float a = 0, b = 0;
    bool flag = false;
    std::string title;
};

// The operation's kind and settings, read as the session would perform it.
RECORDED_OP recordOf(BRED_OP *op, const char *title);

class TEST_SIZE_LINK : public SIZE_DOCUMENT_LINK {
public:
    bool CurrentPicture(int32_t *width, int32_t *height, int32_t *pixelType, bool *suspended) override
    {
        if (pictureWidth <= 0)
            return false;
        *width = pictureWidth;
        *height = pictureHeight;
        *pixelType = 1;
        *suspended = suspendedPicture;
        return true;
    }
    float DocumentResolution() override { return resolution; }
    void MeasurementUnitChanged(int unit) override
    {
        unitsHeard.push_back(unit);
        if (failUnitChange)
            reportError(-9, "the documents cannot hear the unit", "TEST_SIZE_LINK::MeasurementUnitChanged( )");
    }
    bool ResizeCanvas(int32_t width, int32_t height, int32_t x, int32_t y) override
    {
        canvases.push_back({width, height, x, y});
        return !failRebuild("TEST_SIZE_LINK::ResizeCanvas( )");
    }

    bool ResizePicture(int32_t width, int32_t height, int32_t resolution) override
    {
        resizes.push_back({width, height, resolution, 0});
        return !failRebuild("TEST_SIZE_LINK::ResizePicture( )");
    }
    // With failRebuilds set, a rebuild fails with its error pending.
    bool failRebuild(const char *where)
    {
        if (failRebuilds)
            reportError(-9, "the new picture would be too large", where);
        return failRebuilds;
    }
    void PerformOp(BRED_OP *op) override
    {
        operations.push_back(recordOf(op, nullptr));
        if (failPerform)
            reportError(-9, "the lenses cannot be changed", "TEST_SIZE_LINK::PerformOp( )");
    }
    void PerformPictureOp(BRED_OP *op, const char *title) override { operations.push_back(recordOf(op, title)); }
    bool SelectionBox(FLOAT_BBOX *box) override;
    int32_t RulerSize() override { return rulersShown ? 19 : 0; }
    PIX_STORE *PicturePixels() override { return pixels; }
    bool SetPictureResolution(float value) override
    {
        resolutionsSet.push_back(value);
        return true;
    }

    bool failRebuilds = false;
    int32_t pictureWidth = 0, pictureHeight = 0;
    bool suspendedPicture = false;
    float resolution = 72.0f;
    std::vector<int> unitsHeard;
    std::vector<RECORDED_CANVAS> canvases;
    // Width, height and resolution in x.
    std::vector<RECORDED_CANVAS> resizes;
    std::vector<RECORDED_OP> operations;
    // The selection's box (left, top, right, bottom); none while right <
    // left.
    float selection[4] = {0, 0, -1, -1};
    bool rulersShown = false;
    std::vector<float> resolutionsSet;
    PIX_STORE *pixels = nullptr;
    bool failPerform = false, failUnitChange = false;
};

class SizeDialogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The measurement unit preference as the settings file holds it.
    static void setUnitPreference(int unit);
    static std::string setting(const char *section, const char *name);
    static void writeSetting(const char *section, const char *name, const char *value);
    // A bitmap header of the size on the clipboard, as another program
    // leaves one.
    void putClipboardImage(int32_t width, int32_t height);

    TEST_SIZE_LINK link;
    MEMORY_CLIPBOARD clipboard;
    MODAL_WATCHDOG watchdog;
};

inline std::string textOf(const CWnd *dialog, UINT id) { return dialog->GetDlgItemText(int(id)); }
inline bool isChecked(const CWnd *dialog, UINT id)
{
    return qobject_cast<QAbstractButton *>(itemOf(dialog, id))->isChecked();
}
inline bool isEnabled(const CWnd *dialog, UINT id) { return itemOf(dialog, id)->isEnabled(); }
inline bool isShown(const CWnd *dialog, UINT id) { return itemOf(dialog, id)->isVisible(); }
// A click on the spin's upper (up) or lower (down) arrow.
void spin(const CWnd *dialog, UINT id, int direction);

} // namespace panels_test
