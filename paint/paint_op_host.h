// PAINT_OP_HOST: what the painting operations (paint, paint from source,
// erase, line tool, eyedropper) ask of the editing session and of the
// application around it: the Colors panel's two colours, the Brushes
// panel's opacity, the session's build-up effect, the anti-alias
// preference, the busy indicator, the host background picture and colour
// that a presentation program hands in through automation, and, for the
// eyedropper, the colour shown in an editor's window and the swatches it
// updates.  Every colour and effect handed out belongs to the session: an
// operation borrows it and never deletes it.
//
// Whatever sets up the session installs one (SESSION_PAINT_OP_HOST); without
// one the operations paint with their own colour and opacity, the
// eyedropper samples nothing and no host background exists.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "foundation/types.h"

class BRED;
class COLOR;
class EFFECT;
class PICTURE;
class PIX_STORE;

class PAINT_OP_HOST {
public:
    static PAINT_OP_HOST *current() { return installed; }
    static void install(PAINT_OP_HOST *host) { installed = host; }

    // The Colors panel's first and second colour (the session's objects).
    virtual COLOR *viewForegroundColor() = 0;
    virtual COLOR *viewBackgroundColor() = 0;
    // The Brushes panel's opacity, a fraction.
    virtual float viewBrushOpacity() = 0;
    // The build-up effect brush strokes share.
    virtual EFFECT *viewBuildUpEffect() = 0;
    virtual Boolean viewAntialias() = 0;
    virtual void updateBeachBall() = 0;

    // The automation side: the host background colour (null when none was
    // given), the alternative source store of the index (null when none
    // was set up) and whether the host background is used.
    virtual COLOR *viewHostBgColor() = 0;
    virtual PIX_STORE *viewAltSourceStore(int32_t index) = 0;
    virtual Boolean viewUseBackgroundFlag() = 0;

    // The eyedropper: the red, green and blue an editor's window shows at a
    // picture point (false when it shows none there); the foreground colour
    // takes a picked colour; the Tools palette's swatches take two 0x00BBGGRR
    // values and the Colors palette learns the new foreground.
    virtual Boolean pickColor(BRED *editor, const LONG_POINT &point, uint8_t rgb[3]) = 0;
    virtual void setForegroundColor(COLOR *color) = 0;
    virtual void showSwatches(uint32_t foreground, uint32_t background) = 0;

    // The pattern palette's current pattern (the session's store, copied by
    // the pattern fill and never deleted); none by default.
    virtual PIX_STORE *viewCurrentPattern() { return nullptr; }

protected:
    PAINT_OP_HOST() = default;
    virtual ~PAINT_OP_HOST() = default;

private:
    static inline PAINT_OP_HOST *installed = nullptr;
};
