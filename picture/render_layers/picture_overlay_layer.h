// PICTURE_OVERLAY_LAYER: the overlay a picture makes for itself besides
// the reveal overlay: another picture shown tinted and a quarter opaque
// over it (the mask scene shows its source picture through one).  It is an
// OVERLAY_LAYER in every respect but its class; it keeps the two values
// the layer had when it was made: the bytes of one pixel of its pixel type
// (the canvas type, 4) and a flag byte, 0.
#pragma once

#include <cstdint>

#include "picture/render_layers/overlay_layer.h"

class PICTURE_OVERLAY_LAYER : public OVERLAY_LAYER {
public:
    // As OVERLAY_LAYER's: the host layer (not owned), the opacity (0..1)
    // and the tint pixel (copied; may be null).
    PICTURE_OVERLAY_LAYER(const TY_PATH *path, REND_LAYER *host, float opacity, const uint8_t *color);
    // Closes the picture shown, as the base does.
    ~PICTURE_OVERLAY_LAYER() override;

    int32_t viewPixelSize() const { return pixelSize; }
    uint8_t viewFlag() const { return flag; }

private:
    int32_t pixelSize;
    uint8_t flag = 0;
};
