// The two panes of "Save As JPEG", headless: "Original:" shows the source
// scaled to fit the pane, "Compression Preview:" the same pixels as a JPEG
// file written at the chosen quality factor gives them back, so that the
// user sees the loss before saving.  The source is the chosen animation
// frame when there is one, else the part of the picture a save writes
// (the area under the current editor's selection, as the JPEG writer
// takes it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/types.h"

class PIX_STORE;

class CJpegSavePreview {
public:
    // The panes' client size (both panes are alike).
    CJpegSavePreview(uint32_t control_width, uint32_t control_height);

    // Takes the source (the frame's store when not null, else the
    // picture's store) and shows it at the factor.  An area the selection
    // leaves empty, or a failure, leaves both panes empty with the reason
    // pending.
    void setup(PIX_STORE *picture, PIX_STORE *frame, int32_t quality_factor);
    // The compression pane again at another factor (a quality radio).
    void setQualityFactor(int32_t quality_factor);

    uint32_t viewWidth() const { return width; }
    uint32_t viewHeight() const { return height; }
    // 4 bytes a pixel (opacity, red, green, blue), rows top first; the
    // compressed pane is opaque.
    const std::vector<uint8_t> &viewOriginal() const { return original; }
    const std::vector<uint8_t> &viewCompressed() const { return compressed; }
    int32_t viewQualityFactor() const { return factor; }
    // The size of the JPEG stream the compression pane was decoded from.
    size_t viewCompressedBytes() const { return streamBytes; }

private:
    uint32_t controlWidth;
    uint32_t controlHeight;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t factor = 2;
    size_t streamBytes = 0;
    std::vector<uint8_t> original;
    std::vector<uint8_t> compressed;
};
