/*
 * Builds, at compile time, the two tables that choose how a canvas pixel is shown. The per-pixel
 * routines rewrite colour bytes 1 to 3 in place; the grey, channel, complement and HSB views do
 * not store to the alpha in byte 0. The block routines come from the block conversions, and where
 * an RGB mode has none its block cell stays null, so that the per-pixel routine has to serve.
 */
#include "kernels/display_views.h"

#include "kernels/color_models.h"
#include "kernels/hsb.h"

namespace {

// An empty function rather than a null cell, so the entry can be called and the pixel keeps its
// bytes.
void leaveAsIs(uint8_t *) {}
void leaveBlockAsIs(uint8_t *, int32_t, int32_t, int32_t, int32_t) {}
void notImplementedView(uint8_t *) { notImplemented(); }
void notImplementedBlockView(uint8_t *, int32_t, int32_t, int32_t, int32_t) { notImplemented(); }

// The grey view weighs green first: trunc((g*0.59 + b*0.11) + r*0.30).
void grayView(uint8_t *p)
{
    // Red 10, green 20 and blue 30 give 11.8 + 3.3 + 3.0 = 18.1, stored as 18.
    const uint8_t g = uint8_t(int32_t((p[2] * 0.59 + p[3] * 0.11) + p[1] * 0.30));
    p[1] = p[2] = p[3] = g;
}

// One channel kept, the two others cleared.
template <int K>
void channelView(uint8_t *p)
{
    for (int i = 1; i <= 3; ++i)
        if (i != K) p[i] = 0;
}

// The complement of one channel shown in the two other channels.
template <int K>
void complementView(uint8_t *p)
{
    // Taken before the loop clears channel K: with K = 1, red 200 becomes red 0, green 55, blue
    // 55.
    const uint8_t c = uint8_t(255 - p[K]);
    for (int i = 1; i <= 3; ++i) p[i] = i == K ? 0 : c;
}

// One HSB component shown as a grey level.
template <int K>
void hsbView(uint8_t *p)
{
    uint8_t hsb[4] = {p[0], 0, 0, 0};
    rgbToHsb(p, hsb);
    p[1] = p[2] = p[3] = hsb[K];
}

void cmykPreviewView(uint8_t *p)
{
    uint8_t cmyk[5];
    rgbToCmyk(p, cmyk);
    cmykToArgb(cmyk, p);
}

struct DISPLAY_TABLES {
    DisplayPixelRoutine pixel[OTYPE_COUNT][DISPLAY_MODE_COUNT];
    DisplayBlockRoutine block[OTYPE_COUNT][DISPLAY_MODE_COUNT];
};

constexpr DISPLAY_TABLES buildDisplayTables()
{
    // Cells not assigned below stay null, among them the RGB block cells of the red, green, blue
    // and HSB modes.
    DISPLAY_TABLES t{};
    for (int mode = 0; mode < DISPLAY_MODE_COUNT; ++mode) {
        for (Otype type : {OTYPE_NONE, OTYPE_MASK}) {
            t.pixel[type][mode] = notImplementedView;
            t.block[type][mode] = notImplementedBlockView;
        }
        // These two rows take the same entry in mode 0 as well.
        for (Otype type : {OTYPE_CMYKA, OTYPE_GRAYA}) {
            t.pixel[type][mode] = leaveAsIs;
            t.block[type][mode] = leaveBlockAsIs;
        }
    }
    DisplayPixelRoutine *pixel = t.pixel[OTYPE_RGBA];
    DisplayBlockRoutine *block = t.block[OTYPE_RGBA];
    pixel[0] = notImplementedView;
    block[0] = notImplementedBlockView;
    pixel[DISPLAY_NORMAL] = leaveAsIs;
    block[DISPLAY_NORMAL] = leaveBlockAsIs;
    pixel[DISPLAY_GRAY] = grayView;
    block[DISPLAY_GRAY] = blockrgba8ToGray;
    pixel[DISPLAY_RED] = channelView<1>;
    pixel[DISPLAY_GREEN] = channelView<2>;
    pixel[DISPLAY_BLUE] = channelView<3>;
    // The per-pixel plate views show a complement; the block views a real
    // separation.
    pixel[DISPLAY_CYAN] = complementView<1>;
    block[DISPLAY_CYAN] = blockrgba8ToCyanOnly;
    pixel[DISPLAY_MAGENTA] = complementView<2>;
    block[DISPLAY_MAGENTA] = blockrgba8ToMagentaOnly;
    pixel[DISPLAY_YELLOW] = complementView<3>;
    block[DISPLAY_YELLOW] = blockrgba8ToYellowOnly;
    pixel[DISPLAY_HUE] = hsbView<1>;
    pixel[DISPLAY_SATURATION] = hsbView<2>;
    pixel[DISPLAY_BRIGHTNESS] = hsbView<3>;
    pixel[DISPLAY_CMYK] = cmykPreviewView;
    block[DISPLAY_CMYK] = blockrgba8ToCmyk;
    return t;
}

constexpr DISPLAY_TABLES displayTables = buildDisplayTables();

}  // namespace

DisplayPixelRoutine const (&displayPixelTable)[OTYPE_COUNT][DISPLAY_MODE_COUNT] = displayTables.pixel;
DisplayBlockRoutine const (&displayBlockTable)[OTYPE_COUNT][DISPLAY_MODE_COUNT] = displayTables.block;
