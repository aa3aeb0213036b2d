// A painting host for the tests: its colours count their deletion, its
// settings are plain fields and the eyedropper's window shows what a
// function of the point says.
#pragma once

#include <cstdint>
#include <functional>

#include "paint/build_up_effect.h"
#include "paint/paint_op_host.h"
#include "pixels/color.h"

namespace paint_test {

// Stands in for the painting host so a test can steer what paint code asks for and count what it
// calls. Constructing the host installs it. After that, queries answer from public fields a test
// may change at any time, and notifications only raise counters or store their arguments. This
// deletion count is shared by the whole program and not reset here, so compare differences:
// destroying one host alone adds 2.
inline int deletedColors = 0;

class COUNTED_RGB : public RGB_COLOR {
public:
    COUNTED_RGB() : RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)) {}
    ~COUNTED_RGB() override { ++deletedColors; }
};

class TEST_PAINT_HOST : public PAINT_OP_HOST {
public:
    TEST_PAINT_HOST()
    {
        foreground.setRGB(0.0f, 0.0f, 1.0f);
        background.setRGB(1.0f, 1.0f, 1.0f);
        // Comes last, when both colours are already set.
        install(this);
    }
    // Runs before the members are destroyed; an earlier host is not put back.
    ~TEST_PAINT_HOST() override { install(nullptr); }

    COLOR *viewForegroundColor() override { return &foreground; }
    COLOR *viewBackgroundColor() override { return &background; }
    float viewBrushOpacity() override { return brushOpacity; }
    EFFECT *viewBuildUpEffect() override { return &buildUp; }
    Boolean viewAntialias() override { return antialias; }
    void updateBeachBall() override { ++beachBalls; }
    COLOR *viewHostBgColor() override { return hostBg; }
    PIX_STORE *viewAltSourceStore(int32_t) override { return altStore; }
    Boolean viewUseBackgroundFlag() override { return useBackground; }
    Boolean pickColor(BRED *, const LONG_POINT &point, uint8_t rgb[3]) override
    {
        ++picks;
        // With no function set, the pick is still counted, but rgb stays untouched.
        return shown ? shown(point, rgb) : FALSE;
    }
    // The object stays the same, so pointers from viewForegroundColor remain valid.
    void setForegroundColor(COLOR *color) override { foreground.setColor(color); }
    void showSwatches(uint32_t fg, uint32_t bg) override
    {
        foregroundSwatch = fg;
        backgroundSwatch = bg;
        ++swatchUpdates;
    }

    COUNTED_RGB foreground;
    COUNTED_RGB background;
    BUILD_UP_EFFECT buildUp{BUILD_UP_EFFECT::newArgs()};
    float brushOpacity = 0.5f;
    Boolean antialias = TRUE;
    COLOR *hostBg = nullptr;
    PIX_STORE *altStore = nullptr;
    Boolean useBackground = TRUE;
    std::function<Boolean(const LONG_POINT &, uint8_t *)> shown;
    int beachBalls = 0, picks = 0, swatchUpdates = 0;
    uint32_t foregroundSwatch = 0, backgroundSwatch = 0;
};

}  // namespace paint_test
