/*
 * Runs the choices of a GIF save and a preview of the picture reduced to the chosen colours. The
 * preview scales a frame or the saved area once, then maps its pixels to a palette again for each
 * change of colours or transparency. The dialog clamps and keeps the choices and hands them to the
 * preview. Both also work on state held by GIF_RASTER_FILE: the shared quantiser and the
 * transparent colour. initDialog comes before the change methods, since it sets the largest colour
 * count and the values that cancel returns to.
 */
#include "formats/dialogs/save_gif_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "formats/color_quantizer.h"
#include "formats/export_options.h"
#include "formats/gif_raster_file.h"
#include "formats/store_bands.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

const char W_GIFPV_SETUP[] = "CGifSavePreview::setup( )";

// The store and the frame shown, clamped to 1 … frame count.
PIX_STORE *gifPreviewFrame(const EXPORT_ANIMATION *animation, int32_t *frame)
{
    // With 5 frames a request for 9 becomes 5 and picks index 4. An empty list sets the frame to 1
    // and gives null, which scaleSource reports as an invalid invocation.
    const int32_t count = int32_t(animation->frames.size());
    *frame = std::max(1, std::min(*frame, count));
    return count > 0 ? animation->frames[size_t(*frame - 1)] : nullptr;
}

}  // namespace

// ---- CGifSavePreview -----------------------------------------------------------

CGifSavePreview::CGifSavePreview() = default;
CGifSavePreview::~CGifSavePreview() = default;

// Replaces the kept source pixels and their mask levels together, since update pairs them by pixel
// index. A null area stands for the whole store. Callers test errorPending afterwards, as nothing
// is returned.
void CGifSavePreview::scaleSource(PIX_STORE *store, const BBOX *area, PIX_STORE *mask)
{
    CALL_GUARD guard;
    source = store;
    original.clear();
    maskLevels.clear();
    width = height = 0;
    if (store == nullptr) {
        reportInvalidInvocation(W_GIFPV_SETUP);
        return;
    }
    SCALED_AREA scaled;
    scaleAreaToFit(store, area != nullptr ? *area : STORE_BANDS::wholeBox(store), mask, controlWidth, controlHeight,
                   &scaled);
    sourceWidth = scaled.sourceWidth;
    sourceHeight = scaled.sourceHeight;
    width = scaled.width;
    height = scaled.height;
    original = std::move(scaled.pixels);
    maskLevels = std::move(scaled.levels);
}

// Takes one of three routes: an animation, a picture with at least one colour, or a plain scaling
// of the whole store. Each ends in update, whose count of used palette entries is the result; 0
// comes back on failure. For an animation the caller's frame number is clamped in place.
int32_t CGifSavePreview::setup(PIX_STORE *picture, const EXPORT_ANIMATION *animation, int32_t *frame, int32_t count,
                               Boolean transparency, const uint8_t *color, uint32_t control_width,
                               uint32_t control_height)
{
    CALL_GUARD guard;
    controlWidth = std::max<uint32_t>(1, control_width);
    controlHeight = std::max<uint32_t>(1, control_height);
    if (animation != nullptr) {
        // A quantiser that is already shared is kept. Otherwise one is built over the whole frame
        // list, so that changing the shown frame needs no new one.
        if (GIF_RASTER_FILE::viewSharedQuantizer() == nullptr) {
            COLOR_QUANTIZER *built = nullptr;
            GIF_RASTER_FILE::setIndexColorTable(animation->frames, &built, std::max(1, count), nullptr, FALSE);
            if (errorPending()) {
                // Until setSharedQuantizer receives it, the quantiser belongs to this method, so a
                // failed build has to delete it here.
                delete built;
                return 0;
            }
            GIF_RASTER_FILE::setSharedQuantizer(&built);
        }
        scaleSource(gifPreviewFrame(animation, frame), nullptr, nullptr);
    } else if (picture != nullptr && count >= 1) {
        const BBOX area = savedArea(picture, wholePicture);
        if (errorPending())
            return 0;
        // The writer then saves with the quantiser the preview shows.
        picture->open(FALSE);
        if (errorPending())
            return 0;
        COLOR_QUANTIZER *built = nullptr;
        GIF_RASTER_FILE::setIndexColorTable(picture, &built, count, &area, FALSE);
        {
            // The picture is closed whether or not the build worked. The nested level confines
            // clearError to what the close reports, so that a build error still reaches the test
            // below.
            NESTED_LEVEL cleanup;
            picture->close(FALSE);
            clearError();
        }
        if (errorPending()) {
            delete built;
            return 0;
        }
        GIF_RASTER_FILE::setSharedQuantizer(&built);
        // Has to stay alive until scaleSource returns, because only its mask pointer is passed on.
        const SELECTED_REGIONS_MASK selected(wholePicture);
        if (!errorPending())
            scaleSource(picture, &area, selected.viewMask());
    } else {
        // Also the route for a null picture, which scaleSource reports, and for a count of 0, for
        // which update makes a uniform palette.
        scaleSource(picture, nullptr, nullptr);
    }
    if (errorPending())
        return 0;
    return update(count, transparency, color);
}

// Works only on the pixels scaleSource kept, so the store is not read again. The result is the
// number of different palette entries the pane uses, which can be lower than the count asked for.
int32_t CGifSavePreview::update(int32_t count, Boolean transparency, const uint8_t *color)
{
    CALL_GUARD guard;
    colors = count;
    if (quantizer == nullptr)
        quantizer.reset(new (std::nothrow) COLOR_QUANTIZER(transparency));
    if (quantizer == nullptr) {
        reportOutOfMemory(W_GIFPV_SETUP);
        return 0;
    }
    // Transparency without a colour is treated as off.
    const Boolean with_color = transparency && color != nullptr ? TRUE : FALSE;
    quantizer->has_transparency = with_color;
    quantizer->reset();
    // What will be transparent shows in the colour.
    std::vector<uint8_t> composite;
    // The blend goes into a copy, because original must stay unblended for the next colour.
    // Without mask levels the copy stays empty and original is shown directly.
    if (with_color && !maskLevels.empty()) {
        try {
            composite = original;
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_GIFPV_SETUP);
            return 0;
        }
        for (size_t i = 0; i < maskLevels.size(); ++i)
            compositeOntoColor(composite.data() + 4 * i, maskLevels[i], color);
    }
    const std::vector<uint8_t> &shown = composite.empty() ? original : composite;
    if (count == 0) {
        quantizer->makeUniformPalette();
    } else {
        quantizer->color_count = count;
        quantizer->addPixels(shown.data(), 4, shown.size() / 4);
        // The colour starts with its opacity byte, so + 1 passes red, green and blue.
        quantizer->build(nullptr, count, 3, with_color ? color + 1 : nullptr);
    }
    if (errorPending())
        return 0;
    reduced.assign(shown.size(), 0);
    bool used[QUANTIZER_MAX_COLORS] = {};
    for (size_t i = 0; i < shown.size(); i += 4) {
        const uint8_t index = quantizer->indexOf(shown[i + 1], shown[i + 2], shown[i + 3], with_color);
        // Flags make repeats count once: if the pixels map only to entries 3 and 7, the result is
        // 2.
        used[index] = true;
        reduced[i] = 255;
        std::memcpy(reduced.data() + i + 1, quantizer->palette[index] + 1, 3);
    }
    return int32_t(std::count(std::begin(used), std::end(used), true));
}

// Keeps the count and transparency of the last update but reads the colour from GIF_RASTER_FILE,
// so a changed colour must be set there before this call.
int32_t CGifSavePreview::showFrame(const EXPORT_ANIMATION *animation, int32_t *frame)
{
    CALL_GUARD guard;
    if (animation == nullptr)
        return 0;
    scaleSource(gifPreviewFrame(animation, frame), nullptr, nullptr);
    if (errorPending())
        return 0;
    const Boolean transparency = quantizer != nullptr ? quantizer->has_transparency : FALSE;
    uint8_t color[4];
    GIF_RASTER_FILE::viewTransparentColor(color);
    return update(colors, transparency, color);
}

int32_t CGifSavePreview::indexOfColor(const uint8_t rgb[3])
{
    if (quantizer == nullptr)
        return 0;
    return quantizer->indexOf(rgb[0], rgb[1], rgb[2], TRUE);
}

// ---- CSaveGifDialog ------------------------------------------------------------

bool CSaveGifDialog::VALUES::operator==(const VALUES &o) const
{
    // All four colour bytes are compared, so a change of opacity alone counts as a change.
    return hostMode == o.hostMode && transparencyIndex == o.transparencyIndex && colors == o.colors &&
           interlace == o.interlace && transparency == o.transparency && std::memcmp(color, o.color, 4) == 0;
}

CSaveGifDialog::CSaveGifDialog(Boolean host_mode, int32_t count, Boolean on, Boolean interlaced, const uint8_t *color)
    : hostMode(host_mode), colors(count), interlace(interlaced), transparency(on)
{
    if (color != nullptr)
        std::memcpy(transparencyColor, color, 4);
    // The dialog keeps its own copy of the colour either way, but sets the writer's only when
    // transparency is on.
    if (on && color != nullptr)
        GIF_RASTER_FILE::setTransparentColor(color);
    // setup reuses a shared quantiser for animations, so one left from earlier must go before this
    // dialog opens.
    GIF_RASTER_FILE::setSharedQuantizer(nullptr);
}

CSaveGifDialog::~CSaveGifDialog()
{
    preview.reset();
    GIF_RASTER_FILE::setSharedQuantizer(nullptr);
}

// Only the pointers are kept, so both objects must outlive their use here. When both are given,
// the animation is what gets previewed.
void CSaveGifDialog::setSource(PIX_STORE *source, const EXPORT_ANIMATION *frames)
{
    picture = source;
    animation = frames;
}

// The allowed flag holds back only ok; apply and cancel look at the target alone.
void CSaveGifDialog::setApplyTarget(std::function<void(const CSaveGifDialog &)> target, Boolean allowed)
{
    applyTarget = std::move(target);
    applyAllowed = allowed;
}

int32_t CSaveGifDialog::frameCount() const { return animation != nullptr ? int32_t(animation->frames.size()) : 1; }

// A new field must go in here, in takeValues and in the comparison, or cancel and apply would miss
// it. The shown frame is not part of the values, so cancel leaves it alone.
CSaveGifDialog::VALUES CSaveGifDialog::current() const
{
    VALUES v;
    v.hostMode = hostMode;
    v.transparencyIndex = transparencyIndex;
    v.colors = colors;
    v.interlace = interlace;
    v.transparency = transparency;
    std::memcpy(v.color, transparencyColor, 4);
    return v;
}

void CSaveGifDialog::takeValues(const VALUES &v)
{
    hostMode = v.hostMode;
    transparencyIndex = v.transparencyIndex;
    colors = v.colors;
    interlace = v.interlace;
    transparency = v.transparency;
    std::memcpy(transparencyColor, v.color, 4);
}

void CSaveGifDialog::ensurePreview()
{
    if (preview == nullptr)
        preview = std::make_unique<CGifSavePreview>();
    // Set on each call, because cancel and copyValues can change hostMode.
    preview->setWholePicture(hostMode);
}

void CSaveGifDialog::initDialog()
{
    CALL_GUARD guard;
    // Done before the opening values are taken, so cancel does not turn interlacing back on for an
    // animation.
    if (animation != nullptr)
        interlace = FALSE;
    ensurePreview();
    const int32_t used = preview->setup(picture, animation, &frame, colors, transparency, transparencyColor,
                                        previewWidth, previewHeight);
    if (errorPending())
        return;
    // The first opening makes the entries really used both the choice and its upper limit: 256
    // asked and 40 used gives 40 for all three. A later opening skips this, so that a smaller
    // choice does not lower the limit.
    if (!initialised) {
        colors = maxColors = lastColors = std::max(1, used);
        initialised = TRUE;
    }
    if (animation != nullptr)
        frame = std::max(1, std::min(frame, frameCount()));
    // In host mode the index decides the colour; otherwise the colour stands and only the index is
    // looked up.
    if (hostMode && preview->viewQuantizer() != nullptr)
        std::memcpy(transparencyColor + 1, preview->viewQuantizer()->palette[transparencyIndex] + 1, 3);
    transparencyIndex = preview->indexOfColor(transparencyColor + 1);
    // Taken last, after all the adjustments above, so that an apply without a user change hands
    // nothing on.
    atInit = lastApplied = current();
}

// FALSE stands for both a failed preparation and Cancel; in the first case the dialog is not shown
// at all.
Boolean CSaveGifDialog::runModal()
{
    initDialog();
    if (errorPending())
        return FALSE;
    if (!doModal())
        return FALSE;
    ok();
    return TRUE;
}

void CSaveGifDialog::refresh()
{
    CALL_GUARD guard;
    if (colors < 1 || colors > maxColors)
        return;
    ensurePreview();
    // A width of 0 means nothing is scaled yet, as after copyValues dropped the preview. setup
    // scales and then calls update itself, hence the return.
    if (preview->viewWidth() == 0) {
        preview->setup(picture, animation, &frame, colors, transparency, transparencyColor, previewWidth,
                       previewHeight);
        return;
    }
    preview->update(colors, transparency, transparencyColor);
}

void CSaveGifDialog::refreshTransparency()
{
    if (!transparency)
        return;
    ensurePreview();
    // indexOfColor answers 0 without a quantiser, so a first refresh creates one before the
    // lookup.
    if (preview->viewQuantizer() == nullptr)
        refresh();
    transparencyIndex = preview->indexOfColor(transparencyColor + 1);
    refresh();
}

// lastColors moves only at the end. If building the table fails, it keeps the old count, and
// asking for the same count again retries instead of returning early.
void CSaveGifDialog::changeColors(int32_t wanted)
{
    CALL_GUARD guard;
    colors = std::max(1, std::min(wanted, maxColors));
    if (colors == lastColors)
        return;
    if (animation != nullptr) {
        // With a limit of 40, both going from 40 to 16 and going back from 16 to 40 build a new
        // table.
        if (colors < maxColors || lastColors < maxColors) {
            COLOR_QUANTIZER *built = nullptr;
            GIF_RASTER_FILE::setIndexColorTable(animation->frames, &built, colors, nullptr, transparency);
            if (errorPending()) {
                delete built;
                return;
            }
            GIF_RASTER_FILE::setSharedQuantizer(&built);
        }
    } else {
        // The writer builds its own quantiser for the new count.
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
    }
    if (transparency)
        refreshTransparency();
    else
        refresh();
    lastColors = colors;
}

void CSaveGifDialog::changeFrame(int32_t wanted)
{
    if (animation == nullptr)
        return;
    // Clamped before comparing: on frame 5 of 5, a request for 9 changes nothing and costs no
    // scaling.
    const int32_t clamped = std::max(1, std::min(wanted, frameCount()));
    if (clamped == frame)
        return;
    frame = clamped;
    ensurePreview();
    preview->showFrame(animation, &frame);
}

void CSaveGifDialog::changeTransparency(Boolean on)
{
    // Switching off leaves the colour in GIF_RASTER_FILE as it was; only the flag changes.
    transparency = on;
    if (on)
        GIF_RASTER_FILE::setTransparentColor(transparencyColor);
    refresh();
}

void CSaveGifDialog::pickColor(const uint8_t rgb[3])
{
    std::memcpy(transparencyColor + 1, rgb, 3);
    // The picked colour carries no opacity, so it is made opaque; this byte also takes part in the
    // comparison of values.
    transparencyColor[0] = 255;
    GIF_RASTER_FILE::setTransparentColor(transparencyColor);
    ensurePreview();
    transparencyIndex = preview->indexOfColor(transparencyColor + 1);
    refresh();
}

void CSaveGifDialog::apply()
{
    const VALUES now = current();
    if (now == lastApplied)
        return;
    if (applyTarget)
        applyTarget(*this);
    // Also reached without a target, so the values then count as applied.
    lastApplied = now;
}

void CSaveGifDialog::ok()
{
    if (applyTarget && applyAllowed)
        apply();
}

void CSaveGifDialog::cancel()
{
    // Restored first, because the target called below reads its values from this dialog.
    takeValues(atInit);
    GIF_RASTER_FILE::setTransparentColor(atInit.color);
    if (preview != nullptr)
        refresh();
    preview.reset();
    // The target hears of a cancel only when something else was applied since opening. Opened with
    // 40 colours and 16 applied, it is called again with 40.
    if (!(atInit == lastApplied)) {
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        if (applyTarget)
            applyTarget(*this);
        lastApplied = atInit;
    }
}

void CSaveGifDialog::copyValues(const CSaveGifDialog &other)
{
    hostMode = other.hostMode;
    std::memcpy(transparencyColor, other.transparencyColor, 4);
    transparencyIndex = other.transparencyIndex;
    lastColors = other.lastColors;
    colors = other.colors;
    interlace = other.interlace;
    transparency = other.transparency;
    // The old preview shows the former values; ensurePreview makes a new one when next needed. The
    // colour limit, opening values and applied values are not copied.
    preview.reset();
}

std::string CSaveGifDialog::viewSwatchLabel() const
{
    return hostMode ? "\nTransparency\nColor" : "Web Page \nBackground\nColor";
}

double CSaveGifDialog::estimateKilobytes(uint32_t w, uint32_t h, int32_t count, int32_t frames)
{
    const int32_t b = GIF_RASTER_FILE::bitsForColors(count);
    // Each row is rounded up to whole bytes: 10 pixels of 3 bits are 3.75 bytes and count as 4.
    const double row = std::ceil(double(w) * b / 8.0);
    // For 100 by 50 pixels at 8 bits a row is 100 bytes, and (50 * 100 * 0.618 + 13) / 1024 gives
    // about 3.03. A frame count below 1 is taken as 1.
    return (double(h) * row * 0.618 + 13.0) / 1024.0 * std::max(1, frames);
}

double CSaveGifDialog::estimateKilobytes() const
{
    uint32_t w = 0, h = 0;
    PIX_STORE *shown = picture;
    // The size of the shown frame stands for every frame. An empty animation falls back to the
    // picture, and without either the size stays 0 by 0.
    if (animation != nullptr && !animation->frames.empty())
        shown = animation->frames[size_t(std::max(1, std::min(frame, frameCount())) - 1)];
    if (shown != nullptr)
        shown->viewSize(&w, &h);
    return estimateKilobytes(w, h, colors, animation != nullptr ? frameCount() : 1);
}

std::string CSaveGifDialog::viewEstimateText() const
{
    char number[32];
    // Pads to at least 8 characters, so 3.03 gets four leading spaces inside the quotes.
    std::snprintf(number, sizeof number, "%8.2f", estimateKilobytes());
    return std::string("Size: about \"") + number + "\" KBs";
}
