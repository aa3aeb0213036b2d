// The session's painting colours and brush settings, read from the
// application's panels through the brush and colour host.
#include <cstdint>

#include "editor/session.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "pixels/color.h"
#include "platform/brush_color_host.h"

namespace {
// A colour component of the panel, kept in 0..1 (NaN as 0).
float component(float value)
{
    // The negated test also catches NaN, which fails every comparison, so NaN and negatives become
    // 0; 1.7 comes out as 1.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}
} // namespace

// Creates the colour in *own on first use, then reloads it from the host on each call. The caller
// receives the same object that *own holds, not a copy, so a later call changes what it sees. The
// result stays null if an error is pending.
void SESSION::viewPaintColor(COLOR **own, int32_t which, COLOR **color_ptr_ptr)
{
    CALL_GUARD guard;
    *color_ptr_ptr = nullptr;
    if (*own == nullptr) {
        COLOR *made = checkedNew<RGB_COLOR>("SESSION::viewPaintColor( COLOR ** )",
                                            newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (made == nullptr)
            return;
        // Starting values, white for the background and black otherwise, which remain in place
        // while there is no host.
        const float start = which == BRUSH_COLOR_HOST::BACKGROUND ? 1.0f : 0.0f;
        made->setRGB(start, start, start);
        // *own is assigned only after this check, so a half-made colour is never kept and the next
        // call tries again.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete made;
            return;
        }
        *own = made;
    }
    if (BRUSH_COLOR_HOST *host = currentBrushColorHost()) {
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        host->viewColor(BRUSH_COLOR_HOST::WHICH_COLOR(which), rgb);
        (*own)->setRGB(component(rgb[0]), component(rgb[1]), component(rgb[2]));
        if (errorPending())
            return;
    }
    *color_ptr_ptr = *own;
}

void SESSION::setPaintColor(COLOR **own, int32_t which, COLOR *color)
{
    CALL_GUARD guard;
    // A null colour leaves both the session and the host unchanged.
    if (color == nullptr)
        return;
    COLOR *target = nullptr;
    // Called to make sure the object exists; the values it loads are overwritten by setColor
    // below.
    viewPaintColor(own, which, &target);
    if (errorPending())
        return;
    target->setColor(color);
    if (errorPending())
        return;
    if (BRUSH_COLOR_HOST *host = currentBrushColorHost()) {
        // The host is sent the components read back from the session's colour, not from the
        // caller's object.
        float rgb[3];
        target->viewRGB(&rgb[0], &rgb[1], &rgb[2]);
        host->setColor(BRUSH_COLOR_HOST::WHICH_COLOR(which), rgb);
    }
}

void SESSION::viewForegroundColor(COLOR **color_ptr_ptr)
{
    viewPaintColor(&foregroundColor, BRUSH_COLOR_HOST::FOREGROUND, color_ptr_ptr);
}

void SESSION::viewBackgroundColor(COLOR **color_ptr_ptr)
{
    viewPaintColor(&backgroundColor, BRUSH_COLOR_HOST::BACKGROUND, color_ptr_ptr);
}

void SESSION::setForegroundColor(COLOR *color) { setPaintColor(&foregroundColor, BRUSH_COLOR_HOST::FOREGROUND, color); }

void SESSION::setBackgroundColor(COLOR *color) { setPaintColor(&backgroundColor, BRUSH_COLOR_HOST::BACKGROUND, color); }

// Turns percent into a fraction, so 50 gives 0.5; without a host the brush is fully opaque.
void SESSION::viewBrushOpacity(float *opacity) const
{
    BRUSH_COLOR_HOST *host = currentBrushColorHost();
    *opacity = host != nullptr ? float(host->viewBrushOpacityPercent()) * 0.01f : 1.0f;
}

void SESSION::viewBrushFrequency(int32_t *frequency) const
{
    BRUSH_COLOR_HOST *host = currentBrushColorHost();
    const int64_t spacing = host != nullptr ? host->viewBrushSpacingPercent() : 0;
    // Frequency runs opposite to spacing: 25 gives 75, 150 gives -50, and no host gives 100. The
    // 64-bit subtraction lets a large negative spacing exceed INT32_MAX without overflow before it
    // is capped.
    const int64_t value = 100 - spacing;
    *frequency = value > INT32_MAX ? INT32_MAX : int32_t(value);
}

void SESSION::viewBrushLevel(int32_t *level) const
{
    BRUSH_COLOR_HOST *host = currentBrushColorHost();
    *level = host != nullptr ? host->viewBrushLevel() : 0;
}

void SESSION::viewCurrentChannels(int32_t *channels) const
{
    // Without a host the channel value falls back to 1, unlike the brush level, which falls back
    // to 0.
    BRUSH_COLOR_HOST *host = currentBrushColorHost();
    *channels = host != nullptr ? host->viewChannels() : 1;
}
