// OVERLAY_LAYER: a render layer that shows another picture tinted and
// half-transparent over a host picture, at an offset.
//
// The overlay holds the picture it shows open from `setOverlayPicture`
// until `releaseOverlayPicture` (or until another picture replaces it, or
// the overlay is deleted), and answers a canvas layer's `supplyPixels` by
// clearing the box (the host shows through where the picture does not
// reach) and handing the tiles of the picture's display store back, with
// its offset, its opacity on the 0..255 scale and its tint.  A picture
// with colours shows its own pixels faded by the opacity; a mask shows as
// the tint (composited plainly by an overlay made without one).  A picture
// owns two overlays: the reveal overlay (opacity 0.2) and a second one
// (opacity 0.25).
//
// The overlay sees the picture it shows through `OVERLAID_PICTURE`, the
// least it needs of a picture: being held open and its display store; a
// `PICTURE` is shown through a small adapter the overlay keeps.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "picture/render_layers/rend_layer.h"

class PICTURE;
class PIX_STORE;

// What an overlay asks of the picture it shows.
class OVERLAID_PICTURE {
public:
    // Opens the picture for use (the overlay passes TRUE, FALSE).
    virtual void open(Boolean for_use, Boolean flag) = 0;
    // Closes it when its open count allows (the overlay passes TRUE).
    virtual void close(Boolean flag) = 0;
    // The store whose pixels the picture shows.
    virtual void viewDisplayStore(PIX_STORE **store_ptr) = 0;

protected:
    OVERLAID_PICTURE() = default;
    ~OVERLAID_PICTURE() = default;
};

// The adapters the overlay makes for a PICTURE (picture/picture/) and
// deletes itself.
class OVERLAY_PICTURE_ADAPTER : public OVERLAID_PICTURE {
public:
    virtual ~OVERLAY_PICTURE_ADAPTER() = default;
};

// The opacity on the 0..255 scale: times 255, truncated; a value outside
// 0..1 or not a number is held to the scale.
int32_t overlayOpacityValue(float opacity);

class OVERLAY_LAYER : public REND_LAYER {
public:
    // An overlay over the host layer (not owned) with the opacity (0..1)
    // and the tint pixel (4 bytes, copied; may be null).  The path may be
    // null: an overlay keeps no objects of its own.
    OVERLAY_LAYER(const TY_PATH *path, REND_LAYER *host, float opacity, const uint8_t *color);
    ~OVERLAY_LAYER() override;
    OVERLAY_LAYER(const OVERLAY_LAYER &) = delete;
    OVERLAY_LAYER &operator=(const OVERLAY_LAYER &) = delete;

    // Shows the picture through the overlay with its origin at the offset
    // (host coordinates) and redraws the boxes the old and the new picture
    // cover.  The picture replaced is closed.  On failure the new picture
    // is closed again and forgotten, and the error stays pending.
    void setOverlayPicture(PICTURE *picture, const LONG_POINT &offset);
    void setOverlayPicture(OVERLAID_PICTURE *picture, const LONG_POINT &offset);
    // Closes the picture shown and forgets it.
    void releaseOverlayPicture();
    void setOverlayOpacity(float opacity);

    OVERLAID_PICTURE *viewOverlayPicture() const { return overlaid; }
    float viewOverlayOpacity() const { return opacity; }
    const LONG_POINT &viewOriginOffset() const { return originOffset; }
    PixelRoutine viewPixelRoutine() const { return pixelRoutine; }
    BlockRoutine viewBlockRoutine() const { return blockRoutine; }

    // REND_LAYER
    int32_t viewOpacity() override { return opacityValue; }
    void viewDisplayStore(PIX_STORE **store_ptr) override;
    Boolean isShown() override { return shown; }
    void setShown(Boolean is_shown) override { shown = is_shown; }
    void viewDisplayColorArray(const unsigned char **array_ptr) override { *array_ptr = colorCopy; }
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box) override;

private:
    // The display store's box moved to host coordinates by the offset.
    BBOX shownBox(const LONG_POINT &offset) const;
    void forgetPicture();
    void showPicture(OVERLAID_PICTURE *picture, const LONG_POINT &offset);
    // Deletes the picture adapters that no longer stand for the picture
    // shown.
    void settleAdapters();

    REND_LAYER *host;
    OVERLAID_PICTURE *overlaid = nullptr;
    // The adapter of the PICTURE shown, and one being set.
    OVERLAID_PICTURE *adapter = nullptr;
    OVERLAID_PICTURE *pendingAdapter = nullptr;
    PIX_STORE *displayStore = nullptr;
    float opacity;
    int32_t opacityValue;
    uint8_t *colorCopy = nullptr;
    PixelRoutine pixelRoutine = nullptr;
    BlockRoutine blockRoutine = nullptr;
    LONG_POINT originOffset;
    Boolean shown = FALSE;
};

// The overlay through which the reveal source shows over its target.
class REVEAL_OVERLAY_LAYER : public OVERLAY_LAYER {
public:
    using OVERLAY_LAYER::OVERLAY_LAYER;
};
