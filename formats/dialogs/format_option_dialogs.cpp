/*
 * Holds the rules of the format option dialogs without their windows: which values each accepts,
 * how one choice limits another, and what OK, Cancel and Apply do. doModal drives them all: it
 * prepares the dialog, remembers its values, lets the installed host run it, then applies or
 * restores. The host is one shared pointer, and without it a dialog counts as accepted with the
 * values it has. Setters refuse or clamp bad input, so what the format code reads afterwards is
 * within range.
 */
#include "formats/dialogs/format_option_dialogs.h"

#include <cstdio>

#include "formats/dialogs/jpeg_save_preview.h"

namespace {

// Not owned: whoever installs a host keeps it alive until another, or null, replaces it.
FORMAT_DIALOG_HOST *dialogHost = nullptr;

const char *const PHOTO_CD_ITEMS[] = {"64 x 96", "128 x 192", "256 x 384", "512 x 768", "1024 x 1536", "2048 x 3072"};

std::string formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

FORMAT_DIALOG_HOST *FORMAT_DIALOG_HOST::current() { return dialogHost; }

// The former host is returned so that a caller can put it back when done.
FORMAT_DIALOG_HOST *FORMAT_DIALOG_HOST::install(FORMAT_DIALOG_HOST *host)
{
    FORMAT_DIALOG_HOST *before = dialogHost;
    dialogHost = host;
    return before;
}

Boolean FORMAT_OPTION_DIALOG::doModal()
{
    // onOpening comes before the values are remembered, so whatever it sets belongs to the state
    // that Cancel returns to. onClosing runs after both answers.
    onOpening();
    keepOpeningValues();
    const bool ok = dialogHost == nullptr || dialogHost->run(this);
    if (ok)
        apply();
    else
        restoreOpeningValues();
    onClosing();
    return ok ? TRUE : FALSE;
}

Boolean FORMAT_OPTION_DIALOG::isApplyEnabled() const
{
    // Apply needs a target that is playing at this moment, so the answer can change while the
    // dialog is open.
    return hasApplyButton() && applyTarget != nullptr && applyTarget->isPlaying() ? TRUE : FALSE;
}

Boolean FORMAT_OPTION_DIALOG::apply()
{
    // The order matters: takeAppliedValues records the values as applied, so it must not run while
    // no target can take them. OK after an Apply without further edits sends nothing twice.
    if (!isApplyEnabled() || !takeAppliedValues())
        return FALSE;
    applyTarget->takeChange(this);
    return TRUE;
}

// ---- TIFF ---------------------------------------------------------------------

void CTiffOptionsDialog::setLensChoice(int16_t choice)
{
    // Without lenses, or outside -1 to 1, the earlier choice silently stays.
    if (hasLenses && choice >= -1 && choice <= 1)
        lensChoice = choice;
}

void CTiffOptionsDialog::restoreOpeningValues()
{
    intelByteOrder = opening.intel;
    lzw = opening.lzw;
    lensChoice = opening.lens;
}

// ---- Targa --------------------------------------------------------------------

Boolean CTargaOptionsDialog::isBitsEnabled(int16_t value) const
{
    if (value != 16 && value != 24 && value != 32)
        return FALSE;
    // An overlay saved without its background accepts only 32 bits; with the background, or for an
    // ordinary picture, 16 and 24 are open too.
    return isOverlay && !withBackground && value != 32 ? FALSE : TRUE;
}

Boolean CTargaOptionsDialog::setBits(int16_t value)
{
    if (!isBitsEnabled(value))
        return FALSE;
    bits = value;
    return TRUE;
}

Boolean CTargaOptionsDialog::takeAppliedValues()
{
    // Answers whether anything differs from the last applied pair, and remembers the new pair if
    // so.
    if (applied.bits == bits && applied.background == withBackground)
        return FALSE;
    applied = {bits, withBackground};
    return TRUE;
}

void CTargaOptionsDialog::chooseOverlayOnly()
{
    if (!isOverlay)
        return;
    // The depth is set together with the flag, because 16 or 24 chosen earlier would no longer be
    // allowed.
    withBackground = FALSE;
    bits = 32;
}

void CTargaOptionsDialog::chooseWithBackground()
{
    if (!isOverlay)
        return;
    // Switching back also starts at 32; setBits can then lower it to 16 or 24.
    withBackground = TRUE;
    bits = 32;
}

// ---- Save As RAW ----------------------------------------------------------------

Boolean CSaveRawDialog::setHeaderSize(int32_t size)
{
    if (size < 0 || size > 1024)
        return FALSE;
    headerSize = size;
    return TRUE;
}

std::string CSaveRawDialog::viewSizeText(Boolean of_width) const
{
    const double pixels = of_width ? width : height;
    // A resolution of zero or less gives 0 inches instead of a division by zero; the pixel text is
    // not affected.
    const double inches = resolution > 0.0f ? pixels / resolution : 0.0;
    // 600 pixels at resolution 300 are 2 inches: the units 1 to 5 read "2.000", "5.08", "50.8",
    // "144" and "12.00", and the default reads "600". Units 4 and default drop the fraction.
    switch (unit) {
    case 1: return formatted("%.3f", inches);
    case 2: return formatted("%.2f", inches * 2.54);
    case 3: return formatted("%.1f", inches * 25.4);
    case 4: return std::to_string(int32_t(inches * 72.0));
    case 5: return formatted("%.2f", inches * 6.0);
    default: return std::to_string(int32_t(pixels));
    }
}

std::string CSaveRawDialog::viewResolutionText() const { return formatted("%.2f", resolution); }

// ---- BMP Option ------------------------------------------------------------------

Boolean CBmpOptionDialog::isDepthOffered(int16_t value, Boolean grey_picture)
{
    // Narrower than isDepthEnabled: one depth per picture, 8 for grey and 24 otherwise.
    return value == (grey_picture ? 8 : 24) ? TRUE : FALSE;
}

Boolean CBmpOptionDialog::isDepthEnabled(int16_t value) const
{
    switch (kind) {
    case BMP_KIND_WINDOWS_RLE: return value == 4 || value == 8 ? TRUE : FALSE;
    case BMP_KIND_OS2_1:
    case BMP_KIND_OS2_2: return value == 1 || value == 4 || value == 8 || value == 24 ? TRUE : FALSE;
    default:
        return value == 1 || value == 4 || value == 8 || value == 16 || value == 24 || value == 32 ? TRUE : FALSE;
    }
}

void CBmpOptionDialog::setKind(int16_t value)
{
    if (value != BMP_KIND_WINDOWS && value != BMP_KIND_WINDOWS_RLE && value != BMP_KIND_OS2_1 &&
        value != BMP_KIND_OS2_2)
        return;
    // The depth must stay valid for the new kind, so it moves to a permitted neighbour when
    // needed. Going to RLE, 1 becomes 4 and 24 becomes 8; going to an OS/2 kind, 16 becomes 8 and
    // 32 becomes 24.
    kind = value;
    if (isDepthEnabled(depth))
        return;
    if (kind == BMP_KIND_WINDOWS_RLE)
        depth = depth < 4 ? 4 : 8;
    else
        depth = depth < 24 ? 8 : 24;
}

Boolean CBmpOptionDialog::setDepth(int16_t value)
{
    if (!isDepthEnabled(value))
        return FALSE;
    depth = value;
    return TRUE;
}

// ---- Save As JPEG ------------------------------------------------------------------

CSaveJpegDialog::CSaveJpegDialog(int32_t start) { setLevel(start < 5 || start > 256 ? 256 : start); }

CSaveJpegDialog::~CSaveJpegDialog() = default;

void CSaveJpegDialog::setPreviewSource(PIX_STORE *picture, const std::vector<PIX_STORE *> *frames,
                                       uint32_t pane_width, uint32_t pane_height)
{
    // Only the pointers are kept, so the picture and the frame list must live until the dialog has
    // closed. The preview itself is built in onOpening.
    previewPicture = picture;
    previewFrames = frames;
    paneWidth = pane_width;
    paneHeight = pane_height;
    setFrameCount(frames != nullptr ? int32_t(frames->size()) : 0);
}

void CSaveJpegDialog::onOpening()
{
    preview.reset();
    // With neither a picture nor frames there is nothing to preview, and the other methods work
    // without one.
    if (previewPicture == nullptr && frameCount == 0)
        return;
    preview = std::make_unique<CJpegSavePreview>(paneWidth, paneHeight);
    showPreview();
}

void CSaveJpegDialog::onClosing() { preview.reset(); }

void CSaveJpegDialog::showPreview()
{
    if (preview == nullptr)
        return;
    // Frames count from 1 while the vector counts from 0. The bounds are checked against the
    // vector itself, and with no usable frame null goes to the preview.
    const bool framed = frameCount > 0 && previewFrames != nullptr && size_t(frame) <= previewFrames->size();
    PIX_STORE *shown = framed ? (*previewFrames)[size_t(frame - 1)] : nullptr;
    preview->setup(previewPicture, shown, viewQualityFactor());
}

void CSaveJpegDialog::setLevel(int32_t value)
{
    // Rounds up to the next of four steps, with 256 as the ceiling: 100 becomes 128, whose factor
    // 10 goes to an open preview at once.
    level = value <= 4 ? 4 : value <= 64 ? 64 : value <= 128 ? 128 : 256;
    if (preview != nullptr)
        preview->setQualityFactor(viewQualityFactor());
}

int32_t CSaveJpegDialog::qualityFactorOf(int32_t value)
{
    // The same rounding is repeated so that any value may be asked about, not just a stored level.
    // The factor falls as the level rises: 4 gives 128, 256 gives 2.
    switch (value <= 4 ? 4 : value <= 64 ? 64 : value <= 128 ? 128 : 256) {
    case 4: return 128;
    case 64: return 64;
    case 128: return 10;
    default: return 2;
    }
}

int32_t CSaveJpegDialog::viewQualityFactor() const { return qualityFactorOf(level); }

void CSaveJpegDialog::setFrame(int32_t value)
{
    if (frameCount == 0) {
        frame = 0;
        return;
    }
    // Out of range numbers go to the nearest end: of 5 frames, -3 shows the first and 9 the last.
    // Without frames the number is 0.
    frame = value <= 0 ? 1 : value > frameCount ? frameCount : value;
    showPreview();
}

// ---- Photo CD Resolution ---------------------------------------------------------------

const char *CPhotoCDResolutionDialog::viewItem(int32_t at) { return at >= 0 && at < 6 ? PHOTO_CD_ITEMS[at] : ""; }

// Clamped to 0 through largest, so a resolution above the largest one on offer cannot be selected.
void CPhotoCDResolutionDialog::setIndex(int32_t value) { index = value < 0 ? 0 : value > largest ? largest : value; }

// ---- Raw ------------------------------------------------------------------------------

Boolean CRawImportDialog::setWidth(float value)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(value >= 0.0f && value <= 9999.0f))
        return FALSE;
    width = value;
    return TRUE;
}

Boolean CRawImportDialog::setHeight(float value)
{
    if (!(value >= 0.0f && value <= 9999.0f))
        return FALSE;
    height = value;
    return TRUE;
}

Boolean CRawImportDialog::setChannels(int32_t value)
{
    if (value < 1 || value > 4)
        return FALSE;
    channels = value;
    return TRUE;
}

Boolean CRawImportDialog::setHeaderSize(int32_t value)
{
    // Both ends count: 0 means no header and 1024 is still accepted. A refusal keeps the earlier
    // size.
    if (value < 0 || value > 1024)
        return FALSE;
    headerSize = value;
    return TRUE;
}

void CRawImportDialog::restoreOpeningValues()
{
    // Written directly, past the setters, since these values were the dialog's own when it opened.
    width = opening.width;
    height = opening.height;
    channels = opening.channels;
    headerSize = opening.header;
    interleaved = opening.interleaved;
}

// ---- BitsPerPixel -------------------------------------------------------------

Boolean CBitsPerPixelDialog::takeAppliedValues()
{
    // An unchanged depth answers FALSE, which keeps apply from sending the target a change that is
    // none.
    if (applied == bits)
        return FALSE;
    applied = bits;
    return TRUE;
}
