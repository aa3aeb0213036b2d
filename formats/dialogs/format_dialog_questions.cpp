// What the format code asks through the format dialogs: the raw import
// layout, the operation-list file name, the TIFF, Targa and raw save
// options, and the values a save request's dialog chose.  The format code
// knows the dialogs only through these functions, so the dialogs (whose
// previews write through the format code) stand above it.
#include <algorithm>

#include "formats/custom_file_select.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/export_options.h"
#include "formats/raw_raster_file.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"

// Cancel leaves the caller's settings untouched.
Boolean askRawImportSettings(RAW_IMPORT_SETTINGS *settings)
{
    CRawImportDialog dialog;
    if (!dialog.doModal())
        return FALSE;
    settings->interleaved = dialog.viewInterleaved();
    settings->channels = dialog.viewChannels();
    // Negative values become 0 before the unsigned conversion; otherwise -1 would turn into
    // 4294967295.
    settings->header = uint32_t(std::max(dialog.viewHeaderSize(), int32_t(0)));
    settings->width = uint32_t(std::max(dialog.viewWidth(), int32_t(0)));
    settings->height = uint32_t(std::max(dialog.viewHeight(), int32_t(0)));
    return TRUE;
}

Boolean askOpListFileName(std::string *name)
{
    COpListFileDialog dialog;
    if (!dialog.doModal())
        return FALSE;
    *name = dialog.viewFileName();
    return TRUE;
}

// The cast gives null both for a request without a dialog and for one holding another format's
// dialog, and the caller's quality then stands. A JPEG dialog at level 128 answers 10, its quality
// factor rather than its level.
int32_t requestedJpegQuality(const SAVE_REQUEST *request, int32_t quality)
{
    if (request != nullptr)
        if (auto *dialog = dynamic_cast<CSaveJpegDialog *>(request->dialog))
            return dialog->viewQualityFactor();
    return quality;
}

// The depth comes from the request only when its dialog is a Targa one; in the other cases the
// caller's value comes back unchanged.
int16_t requestedTargaBits(const SAVE_REQUEST *request, int16_t bits)
{
    if (request != nullptr)
        if (auto *dialog = dynamic_cast<CTargaOptionsDialog *>(request->dialog))
            return dialog->viewBits();
    return bits;
}

void EXPORT_OPTIONS::selectTiff()
{
    // Declared at function level because the pointer may be aimed at it and is read after the
    // block below.
    CTiffOptionsDialog own;
    CTiffOptionsDialog *dialog = save_request != nullptr ? dynamic_cast<CTiffOptionsDialog *>(save_request->dialog)
                                                         : nullptr;
    // The request's TIFF dialog has already been answered, so it is only read and ok keeps the
    // value it came with. Without one, the question is asked here, and the lens choice is open
    // only if the picture has lenses.
    if (dialog == nullptr) {
        int32_t lenses = 0;
        if (picture != nullptr)
            picture->viewLensCount(&lenses);
        own.setHasLenses(lenses > 0 ? TRUE : FALSE);
        ok = own.doModal();
        dialog = &own;
    }
    if (!ok)
        return;
    // format_value carries the lens choice here, -1 to 1; the Targa and raw choices put other
    // meanings into the same field.
    intel_byte_order = dialog->viewIntelByteOrder();
    use_lzw = dialog->viewLZW();
    format_value = dialog->viewLensChoice();
}

void EXPORT_OPTIONS::selectTarga()
{
    CTargaOptionsDialog dialog;
    const Boolean overlay = picture != nullptr ? picture->isOverlay() : FALSE;
    dialog.setIsOverlay(overlay);
    // Set before the dialog runs, so it also holds for the 8 bit case and after a cancel.
    targa_with_background = overlay;
    // Pixel types other than RGBA and CMYKA leave nothing to choose: they are accepted as 8 bit
    // and no dialog opens.
    if (pixel_type != OTYPE_RGBA && pixel_type != OTYPE_CMYKA) {
        ok = TRUE;
        targa_bits = 8;
        format_value = 8;
        return;
    }
    ok = dialog.doModal();
    if (!ok)
        return;
    targa_bits = dialog.viewBits();
    targa_with_background = dialog.viewWithBackground();
}

void EXPORT_OPTIONS::selectRaw()
{
    CSaveRawDialog dialog(width, height, resolution);
    ok = dialog.doModal();
    if (!ok)
        return;
    // The header size is at most 1024, so it fits 16 bits. intel_byte_order carries the
    // interleaved choice for raw files, not a byte order.
    format_value = int16_t(dialog.viewHeaderSize());
    intel_byte_order = dialog.viewInterleaved();
}
