#include "picture/render_layers/picture_overlay_layer.h"

#include "kernels/otype.h"

// An overlay starts with the canvas pixel type until a picture is set.
PICTURE_OVERLAY_LAYER::PICTURE_OVERLAY_LAYER(const TY_PATH *path, REND_LAYER *host, float opacity,
                                             const uint8_t *color)
    : OVERLAY_LAYER(path, host, opacity, color), pixelSize(pixBytesPerPixel[OTYPE_RGBA])
{
}

PICTURE_OVERLAY_LAYER::~PICTURE_OVERLAY_LAYER() = default;
