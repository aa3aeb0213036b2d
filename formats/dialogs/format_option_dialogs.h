// The format option dialogs as headless models: each holds the values its
// controls stand for, applies the rules that tie the controls together and
// hands back what the writers read.  Showing one goes through the installed
// FORMAT_DIALOG_HOST; without one a dialog is accepted as it stands (OK), so
// that the library runs headless.  Cancel restores the values the dialog
// opened with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"

class CJpegSavePreview;
class FORMAT_OPTION_DIALOG;
class PIX_STORE;

// What shows a dialog: the application's windows, or a test's script.
// Answers true for OK, false for Cancel; it may change the dialog's values
// through their setters before it answers.
class FORMAT_DIALOG_HOST {
public:
    virtual ~FORMAT_DIALOG_HOST() = default;
    virtual bool run(FORMAT_OPTION_DIALOG *dialog) = 0;
    static FORMAT_DIALOG_HOST *current();
    // Installs a host (null: none); answers the one it replaces.
    static FORMAT_DIALOG_HOST *install(FORMAT_DIALOG_HOST *host);
};

// What takes the values an "Apply" press hands on: the animation preview
// the dialog was opened over.
class FORMAT_APPLY_TARGET {
public:
    virtual ~FORMAT_APPLY_TARGET() = default;
    // Whether the preview is playing; "Apply" works only then.
    virtual bool isPlaying() const = 0;
    virtual void takeChange(FORMAT_OPTION_DIALOG *dialog) = 0;
};

class FORMAT_OPTION_DIALOG {
public:
    virtual ~FORMAT_OPTION_DIALOG() = default;
    // The dialog's template name ("TIFF", "Save As JPEG", ...).
    virtual const char *viewTemplateName() const = 0;
    // Shows the dialog; TRUE for OK.  Cancel restores the opening values.
    // OK while "Apply" is enabled applies first.
    Boolean doModal();

    // "Apply": only on the templates that have it, and enabled only with a
    // target (no constructor gives one) whose preview is playing.
    virtual Boolean hasApplyButton() const { return FALSE; }
    void setApplyTarget(FORMAT_APPLY_TARGET *target) { applyTarget = target; }
    Boolean isApplyEnabled() const;
    // Presses "Apply"; answers whether a change went to the target.  The
    // dialogs that remember what they applied hand on only a change since
    // (the values they opened with count as applied); the others read
    // their controls back and hand nothing on.
    Boolean apply();

protected:
    // What the dialog sets up as it opens, before its values are kept.
    virtual void onOpening() {}
    // What goes as it closes, either way.
    virtual void onClosing() {}
    virtual void keepOpeningValues() = 0;
    virtual void restoreOpeningValues() = 0;
    // Makes the present values the applied ones; answers whether they
    // differed.  Dialogs without a memory of what they applied: FALSE.
    virtual Boolean takeAppliedValues() { return FALSE; }

private:
    FORMAT_APPLY_TARGET *applyTarget = nullptr;
};

// "TIFF": byte order, LZW, which lenses to save.
class CTiffOptionsDialog : public FORMAT_OPTION_DIALOG {
public:
    const char *viewTemplateName() const override { return "TIFF"; }
    Boolean hasApplyButton() const override { return TRUE; }
    // The lens radios are enabled only for a picture with lenses.
    void setHasLenses(Boolean has) { hasLenses = has; }
    Boolean areLensChoicesEnabled() const { return hasLenses; }
    void setIntelByteOrder(Boolean on) { intelByteOrder = on; }
    void setLZW(Boolean on) { lzw = on; }
    // 1 selected lenses, 0 all, -1 none; ignored while the radios are off.
    void setLensChoice(int16_t choice);
    Boolean viewIntelByteOrder() const { return intelByteOrder; }
    Boolean viewLZW() const { return lzw; }
    int16_t viewLensChoice() const { return lensChoice; }

protected:
    void keepOpeningValues() override { opening = {intelByteOrder, lzw, lensChoice}; }
    void restoreOpeningValues() override;

private:
    Boolean hasLenses = FALSE;
    Boolean intelByteOrder = TRUE;
    Boolean lzw = FALSE;
    int16_t lensChoice = -1;
    struct { Boolean intel; Boolean lzw; int16_t lens; } opening{TRUE, FALSE, -1};
};

// "Targa": 16, 24 or 32 bits; overlay only or with the background.
class CTargaOptionsDialog : public FORMAT_OPTION_DIALOG {
public:
    const char *viewTemplateName() const override { return "Targa"; }
    Boolean hasApplyButton() const override { return TRUE; }
    // The overlay radios are enabled only for an overlay picture.
    void setIsOverlay(Boolean overlay) { isOverlay = overlay; }
    Boolean viewIsOverlay() const { return isOverlay; }
    // 16, 24 or 32; a disabled depth (overlay only: 16 and 24) is refused.
    Boolean setBits(int16_t bits);
    Boolean isBitsEnabled(int16_t bits) const;
    // "&Overlay Only" forces 32 bits; "With &Background" selects 32 again.
    void chooseOverlayOnly();
    void chooseWithBackground();
    int16_t viewBits() const { return bits; }
    Boolean viewWithBackground() const { return withBackground; }

protected:
    void keepOpeningValues() override { applied = opening = {bits, withBackground}; }
    void restoreOpeningValues() override { bits = opening.bits; withBackground = opening.background; }
    Boolean takeAppliedValues() override;

private:
    Boolean isOverlay = FALSE;
    int16_t bits = 32;
    Boolean withBackground = TRUE;
    struct VALUES { int16_t bits; Boolean background; };
    VALUES opening{32, TRUE};
    VALUES applied{32, TRUE};
};

// "Save As RAW": header size and interleaving; the size shown in a unit.
class CSaveRawDialog : public FORMAT_OPTION_DIALOG {
public:
    CSaveRawDialog(int32_t width, int32_t height, float resolution)
        : width(width), height(height), resolution(resolution) {}
    const char *viewTemplateName() const override { return "Save As RAW"; }
    // 0 to 1024; anything else is refused.
    Boolean setHeaderSize(int32_t size);
    void setInterleaved(Boolean on) { interleaved = on; }
    int32_t viewHeaderSize() const { return headerSize; }
    Boolean viewInterleaved() const { return interleaved; }
    // Units: 0 "Pixels", 1 "Inches", 2 "cm", 3 "mm", 4 "Points", 5 "Pica".
    void setUnit(int32_t unit) { this->unit = unit >= 0 && unit <= 5 ? unit : 0; }
    // The width or height as the read-only field shows it in the unit.
    std::string viewSizeText(Boolean of_width) const;
    std::string viewResolutionText() const;

protected:
    void keepOpeningValues() override { opening = {headerSize, interleaved}; }
    void restoreOpeningValues() override { headerSize = opening.header; interleaved = opening.interleaved; }

private:
    int32_t width, height;
    float resolution;
    int32_t headerSize = 0;
    Boolean interleaved = TRUE;
    int32_t unit = 0;
    struct { int32_t header; Boolean interleaved; } opening{0, TRUE};
};

// File kinds of the "BMP Option" dialog.
constexpr int16_t BMP_KIND_WINDOWS = 6;
constexpr int16_t BMP_KIND_WINDOWS_RLE = 84;
constexpr int16_t BMP_KIND_OS2_1 = 14;
constexpr int16_t BMP_KIND_OS2_2 = 74;

// "BMP Option": file kind and depth.  The BMP writer writes uncompressed
// Windows bitmaps of 24 bits (colour pictures) or 8 bits (grey pictures),
// so only those choices are offered; the rules between kinds and depths
// still hold for the kinds a host may set.
class CBmpOptionDialog : public FORMAT_OPTION_DIALOG {
public:
    const char *viewTemplateName() const override { return "BMP Option"; }
    Boolean hasApplyButton() const override { return TRUE; }
    // Whether the writer can honour a choice (what the dialog shows).
    static Boolean isKindOffered(int16_t kind) { return kind == BMP_KIND_WINDOWS ? TRUE : FALSE; }
    static Boolean isDepthOffered(int16_t depth, Boolean grey_picture);
    // Windows enables every depth; OS/2 enables 1, 4, 8 and 24 (any other
    // depth moves to 8 below 24, else 24); RLE enables 4 and 8 (any other
    // depth moves to 4 below 4, else 8).
    void setKind(int16_t kind);
    Boolean isDepthEnabled(int16_t depth) const;
    // A depth the kind does not enable is refused.
    Boolean setDepth(int16_t depth);
    int16_t viewKind() const { return kind; }
    int16_t viewDepth() const { return depth; }

protected:
    void keepOpeningValues() override { opening = {kind, depth}; }
    void restoreOpeningValues() override { kind = opening.kind; depth = opening.depth; }

private:
    int16_t kind = BMP_KIND_WINDOWS;
    int16_t depth = 24;
    struct { int16_t kind; int16_t depth; } opening{BMP_KIND_WINDOWS, 24};
};

// "Dialog" (BitsPerPixel): 1, 4, 8 or 24; any other value checks 24.
class CBitsPerPixelDialog : public FORMAT_OPTION_DIALOG {
public:
    const char *viewTemplateName() const override { return "Dialog"; }
    Boolean hasApplyButton() const override { return TRUE; }
    void setBits(int16_t value) { bits = value == 1 || value == 4 || value == 8 ? value : 24; }
    int16_t viewBits() const { return bits; }

protected:
    void keepOpeningValues() override { applied = opening = bits; }
    void restoreOpeningValues() override { bits = opening; }
    Boolean takeAppliedValues() override;

private:
    int16_t bits = 24;
    int16_t opening = 24;
    int16_t applied = 24;
};

// "Save As JPEG": the quality level (4 Low, 64 Medium, 128 High, 256 Best)
// and the quality factor handed to the imaging library (smaller is
// better): 4 → 128, 64 → 64, 128 → 10, 256 → 2.
class CSaveJpegDialog : public FORMAT_OPTION_DIALOG {
public:
    // A level outside 5 to 256 starts at Best.
    explicit CSaveJpegDialog(int32_t level = 256);
    ~CSaveJpegDialog() override;
    const char *viewTemplateName() const override { return "Save As JPEG"; }
    Boolean hasApplyButton() const override { return TRUE; }
    // Normalised: up to 4 → 4, up to 64 → 64, up to 128 → 128, else 256.
    // An open preview shows the new factor.
    void setLevel(int32_t level);
    int32_t viewLevel() const { return level; }
    int32_t viewQualityFactor() const;
    static int32_t qualityFactorOf(int32_t level);
    // The animation frame previewed (1 to the frame count; 0 frames
    // disables the choice).
    void setFrameCount(int32_t count) { frameCount = count < 0 ? 0 : count; setFrame(frame); }
    // An open preview shows the frame.
    void setFrame(int32_t value);
    int32_t viewFrame() const { return frame; }
    int32_t viewFrameCount() const { return frameCount; }
    // What the panes preview, of the panes' size: a frame of the list when
    // it holds any (the frame count follows it), else the picture's store.
    // Without a source the dialog opens without panes.
    void setPreviewSource(PIX_STORE *picture, const std::vector<PIX_STORE *> *frames, uint32_t pane_width,
                          uint32_t pane_height);
    // The panes while the dialog is open; null while it is closed.
    CJpegSavePreview *viewPreview() const { return preview.get(); }

protected:
    void onOpening() override;
    void onClosing() override;
    void keepOpeningValues() override { opening = level; }
    void restoreOpeningValues() override { level = opening; }

private:
    void showPreview();
    PIX_STORE *previewPicture = nullptr;
    const std::vector<PIX_STORE *> *previewFrames = nullptr;
    uint32_t paneWidth = 0;
    uint32_t paneHeight = 0;
    std::unique_ptr<CJpegSavePreview> preview;
    int32_t level = 256;
    int32_t opening = 256;
    int32_t frameCount = 0;
    int32_t frame = 1;
};

// "Photo CD Resolution": one of six image sizes.
class CPhotoCDResolutionDialog : public FORMAT_OPTION_DIALOG {
public:
    const char *viewTemplateName() const override { return "Photo CD Resolution"; }
    static const char *viewItem(int32_t index);
    // Clamped to 0 and the largest allowed index.
    void setIndex(int32_t index);
    void setLargestIndex(int32_t index) { largest = index < 0 ? 0 : index > 5 ? 5 : index; setIndex(this->index); }
    int32_t viewIndex() const { return index; }

protected:
    void keepOpeningValues() override { opening = index; }
    void restoreOpeningValues() override { index = opening; }

private:
    int32_t index = 0;
    int32_t largest = 5;
    int32_t opening = 0;
};

// "Raw": how to read a file of raw pixels.
class CRawImportDialog : public FORMAT_OPTION_DIALOG {
public:
    const char *viewTemplateName() const override { return "Raw"; }
    // Width and height 0 to 9999, channels 1 to 4, header 0 to 1024; a
    // value outside its range is refused and the old one kept.
    Boolean setWidth(float value);
    Boolean setHeight(float value);
    Boolean setChannels(int32_t value);
    Boolean setHeaderSize(int32_t value);
    void toggleInterleaved() { interleaved = interleaved ? FALSE : TRUE; }
    int32_t viewWidth() const { return int32_t(width); }
    int32_t viewHeight() const { return int32_t(height); }
    float viewResolution() const { return resolution; }
    int32_t viewChannels() const { return channels; }
    int32_t viewHeaderSize() const { return headerSize; }
    Boolean viewInterleaved() const { return interleaved; }

protected:
    void keepOpeningValues() override { opening = {width, height, channels, headerSize, interleaved}; }
    void restoreOpeningValues() override;

private:
    float width = 256.0f;
    float height = 256.0f;
    float resolution = 72.0f;
    int32_t channels = 3;
    int32_t headerSize = 0;
    Boolean interleaved = TRUE;
    struct { float width, height; int32_t channels, header; Boolean interleaved; } opening{256.0f, 256.0f, 3, 0, TRUE};
};

// "Save As" for an operation-list file: the name the user picks.  Without
// a host nothing is picked (an empty name).
class COpListFileDialog : public FORMAT_OPTION_DIALOG {
public:
    const char *viewTemplateName() const override { return "Save As"; }
    void setFileName(const std::string &name) { fileName = name; }
    const std::string &viewFileName() const { return fileName; }

protected:
    void keepOpeningValues() override { opening = fileName; }
    void restoreOpeningValues() override { fileName = opening; }

private:
    std::string fileName;
    std::string opening;
};
