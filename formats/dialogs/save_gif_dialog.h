// "Save As GIF" as a headless model: the number of colours, interlacing and
// transparency with its colour, a preview of the picture (or of one frame
// of an animation) reduced to those colours, and the estimate of the file
// size.  The preview object renders a copy of the source scaled to the
// preview control's size and maps it through a colour quantiser built the
// way the GIF writer builds its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/dialogs/format_option_dialogs.h"
#include "foundation/bbox.h"
#include "foundation/types.h"

class COLOR_QUANTIZER;
class PIX_STORE;
struct EXPORT_ANIMATION;

// The previews of the dialog: the unreduced picture and the reduced one,
// both scaled to fit the preview control.
class CGifSavePreview {
public:
    CGifSavePreview();
    ~CGifSavePreview();
    CGifSavePreview(const CGifSavePreview &) = delete;
    CGifSavePreview &operator=(const CGifSavePreview &) = delete;

    // Takes the source (the picture's store, or frame *frame of the
    // animation, clamped to 1 … frame count), scales it to the control and
    // shows it reduced; answers the number of palette entries the reduction
    // uses.  Of a still picture the area is the writer's without the
    // whole-picture flag (the part under the current editor's selection),
    // with the selected lenses' region mask, unless the whole picture is
    // asked for.  For a still picture the quantiser over the source becomes the
    // writer's shared one; for an animation one over every frame is built
    // first when none is shared.
    int32_t setup(PIX_STORE *picture, const EXPORT_ANIMATION *animation, int32_t *frame, int32_t colors,
                  Boolean transparency, const uint8_t *color, uint32_t control_width, uint32_t control_height);
    // The preview of the picture's own palette shows the whole store.
    void setWholePicture(Boolean whole) { wholePicture = whole; }
    // Reduces the source again (0 colours: the uniform palette).  With
    // transparency and a colour, what lies outside the selected lenses'
    // regions shows in that colour, as the writer will make it transparent.
    int32_t update(int32_t colors, Boolean transparency, const uint8_t *color);
    int32_t showFrame(const EXPORT_ANIMATION *animation, int32_t *frame);
    COLOR_QUANTIZER *viewQuantizer() const { return quantizer.get(); }
    // The palette index of a colour in the reduced preview.
    int32_t indexOfColor(const uint8_t rgb[3]);

    uint32_t viewWidth() const { return width; }
    uint32_t viewHeight() const { return height; }
    // Scaled pixels, 4 bytes each (opacity, red, green, blue).
    const std::vector<uint8_t> &viewOriginal() const { return original; }
    const std::vector<uint8_t> &viewReduced() const { return reduced; }
    uint32_t viewSourceWidth() const { return sourceWidth; }
    uint32_t viewSourceHeight() const { return sourceHeight; }

private:
    // Scales the area of the source, and of the region mask when there is
    // one, to fit the control.
    void scaleSource(PIX_STORE *source, const BBOX *area, PIX_STORE *mask);
    PIX_STORE *source = nullptr;
    Boolean wholePicture = FALSE;
    uint32_t controlWidth = 128;
    uint32_t controlHeight = 128;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t colors = 256;
    std::vector<uint8_t> original;
    // The region mask scaled as the pixels, one byte each; empty without.
    std::vector<uint8_t> maskLevels;
    std::vector<uint8_t> reduced;
    std::unique_ptr<COLOR_QUANTIZER> quantizer;
};

class CSaveGifDialog : public FORMAT_OPTION_DIALOG {
public:
    // `color`: the transparency colour as opacity, red, green, blue, or
    // none.  With transparency on and a colour it becomes the writer's
    // transparent colour; any shared quantiser is deleted.
    CSaveGifDialog(Boolean host_mode, int32_t colors, Boolean transparency, Boolean interlace, const uint8_t *color);
    ~CSaveGifDialog() override;
    const char *viewTemplateName() const override { return "Save As GIF"; }

    // The picture written (its store) and the animation, or none.
    void setSource(PIX_STORE *picture, const EXPORT_ANIMATION *animation);
    // Called with the values the dialog applies (Apply, or OK when allowed).
    void setApplyTarget(std::function<void(const CSaveGifDialog &)> target, Boolean allowed);
    void setPreviewSize(uint32_t w, uint32_t h) { previewWidth = w; previewHeight = h; }
    uint32_t viewPreviewWidth() const { return previewWidth; }
    uint32_t viewPreviewHeight() const { return previewHeight; }

    // Initialisation, then the modal run through the dialog host: OK applies
    // (when allowed); Cancel restores the opening values.
    Boolean runModal();
    void initDialog();

    // ---- the controls' handlers
    void changeColors(int32_t colors);
    void changeFrame(int32_t frame);
    void changeTransparency(Boolean on);
    void changeInterlace(Boolean on) { if (isInterlaceEnabled()) interlace = on; }
    // The colour picked in the swatch (red, green, blue).
    void pickColor(const uint8_t rgb[3]);
    void apply();
    void ok();
    void cancel();
    // Copies the choices of another dialog and drops the preview.
    void copyValues(const CSaveGifDialog &other);

    // ---- what the controls show
    int32_t viewColors() const { return colors; }
    Boolean viewHostMode() const { return hostMode; }
    int32_t viewMaxColors() const { return maxColors; }
    Boolean viewInterlace() const { return interlace; }
    Boolean viewTransparency() const { return transparency; }
    int32_t viewFrame() const { return frame; }
    int32_t viewTransparencyIndex() const { return transparencyIndex; }
    const uint8_t *viewTransparencyColor() const { return transparencyColor; }
    Boolean isInterlaceEnabled() const { return animation == nullptr; }
    Boolean isFrameEnabled() const { return animation != nullptr; }
    Boolean isSwatchShown() const { return transparency; }
    Boolean isApplyEnabled() const { return applyTarget != nullptr && applyAllowed; }
    // The swatch label: the web page background, or in host mode the
    // picture's own transparency colour.
    std::string viewSwatchLabel() const;
    CGifSavePreview *viewPreview() const { return preview.get(); }
    // The estimate of the file's size in KB, and its text.
    double estimateKilobytes() const;
    std::string viewEstimateText() const;
    static double estimateKilobytes(uint32_t w, uint32_t h, int32_t colors, int32_t frames);

protected:
    void keepOpeningValues() override {}
    void restoreOpeningValues() override { cancel(); }

private:
    struct VALUES {
        Boolean hostMode = FALSE;
        int32_t transparencyIndex = 0;
        int32_t colors = 256;
        Boolean interlace = FALSE;
        Boolean transparency = FALSE;
        uint8_t color[4] = {255, 0, 0, 0};
        bool operator==(const VALUES &o) const;
    };
    VALUES current() const;
    void takeValues(const VALUES &v);
    void refresh();
    void refreshTransparency();
    void ensurePreview();
    int32_t frameCount() const;

    std::unique_ptr<CGifSavePreview> preview;
    PIX_STORE *picture = nullptr;
    const EXPORT_ANIMATION *animation = nullptr;
    uint8_t transparencyColor[4] = {255, 0, 0, 0};
    int32_t transparencyIndex = 0;
    Boolean hostMode = FALSE;
    int32_t lastColors = 256;
    int32_t maxColors = 256;
    std::function<void(const CSaveGifDialog &)> applyTarget;
    Boolean applyAllowed = FALSE;
    VALUES atInit;
    VALUES lastApplied;
    Boolean initialised = FALSE;
    int32_t colors = 256;
    Boolean interlace = FALSE;
    Boolean transparency = FALSE;
    int32_t frame = 1;
    uint32_t previewWidth = 128;
    uint32_t previewHeight = 128;
};
