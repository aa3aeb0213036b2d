// SESSION_PAINT_OP_HOST: the session's answers to PAINT_OP_HOST: the
// session's painting colours, brush opacity, build-up effect, anti-alias
// preference and busy indicator, and the colour an editor's canvas shows.
// The automation settings (host background colour and picture, the
// use-background flag) and the palettes' swatches are the application's:
// it reaches them through PAINT_AUTOMATION, installed here; without it no
// host background exists, the flag is on and the swatches are not shown.
// Whatever sets up the session makes one, installs it and keeps it for the
// session's lifetime.
#pragma once

#include <cstdint>

#include "paint/paint_op_host.h"

class SESSION;

class PAINT_AUTOMATION {
public:
    virtual ~PAINT_AUTOMATION() = default;
    virtual COLOR *viewHostBgColor() = 0;
    virtual PIX_STORE *viewAltSourceStore(int32_t index) = 0;
    virtual Boolean viewUseBackgroundFlag() = 0;
    virtual void showSwatches(uint32_t foreground, uint32_t background) = 0;
};

class SESSION_PAINT_OP_HOST : public PAINT_OP_HOST {
public:
    explicit SESSION_PAINT_OP_HOST(SESSION *session) : session(session) {}
    // Uninstalled where still in force.
    ~SESSION_PAINT_OP_HOST() override;
    SESSION_PAINT_OP_HOST(const SESSION_PAINT_OP_HOST &) = delete;
    SESSION_PAINT_OP_HOST &operator=(const SESSION_PAINT_OP_HOST &) = delete;

    void install() { PAINT_OP_HOST::install(this); }
    void setAutomation(PAINT_AUTOMATION *given) { automation = given; }

    COLOR *viewForegroundColor() override;
    COLOR *viewBackgroundColor() override;
    float viewBrushOpacity() override;
    EFFECT *viewBuildUpEffect() override;
    Boolean viewAntialias() override;
    void updateBeachBall() override;
    COLOR *viewHostBgColor() override;
    PIX_STORE *viewAltSourceStore(int32_t index) override;
    Boolean viewUseBackgroundFlag() override;
    Boolean pickColor(BRED *editor, const LONG_POINT &point, uint8_t rgb[3]) override;
    void setForegroundColor(COLOR *color) override;
    void showSwatches(uint32_t foreground, uint32_t background) override;
    PIX_STORE *viewCurrentPattern() override;

private:
    SESSION *session;
    PAINT_AUTOMATION *automation = nullptr;
};

// Installs the makers of the operation prototype rows whose classes live
// in the painting layer: the paint, paint-from-source, erase and line tool
// operations and the line brush.  Whatever sets up the session calls it
// before the prototypes are built.
void installPaintRows();
