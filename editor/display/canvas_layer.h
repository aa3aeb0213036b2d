// CANVAS_LAYER: one rendering layer of a canvas, the bridge between a
// render layer and the canvas's display pixels.  It turns tiles of the
// render layer's stores into display pixels, scaled by the canvas's zoom
// (each picture pixel a block of display pixels when magnified, every
// (1 - n)-th picture pixel of every (1 - n)-th row when reduced), converted
// by pixel type and blended with an opacity and a colour, and asks the
// canvas to show the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "kernels/routine_matrices.h"
#include "picture/render_layers/rend_layer.h"

class V787_CANVAS;

// Byte every channel of an emptied box of the base layer gets; the other
// layers are emptied to no coverage.
constexpr uint8_t CANVAS_EMPTY_BYTE = 127;

class CANVAS_LAYER : public REND_LAYER_CLIENT {
public:
    // Attaches itself to the render layer; takes the canvas's boxes.
    CANVAS_LAYER(V787_CANVAS *canvas, REND_LAYER *layer, Boolean is_base, Boolean is_shown);
    virtual ~CANVAS_LAYER();
    CANVAS_LAYER(const CANVAS_LAYER &) = delete;
    CANVAS_LAYER &operator=(const CANVAS_LAYER &) = delete;

    void takeCanvasBoxes();
    void show();
    void hide();
    Boolean isShown() const { return shown; }
    Boolean isBase() const { return base; }
    REND_LAYER *viewRendLayer() const { return rendLayer; }

    // Where the layer draws: the canvas's display buffer for the base layer
    // while no layer has its own buffer.
    uint8_t *viewBuffer() const { return buffer; }
    void setBuffer(uint8_t *pixels) { buffer = pixels; }

    // REND_LAYER_CLIENT
    void updateDisplay(const BBOX &box, Boolean is_emptying) override;
    void updateFromTile(TILE *tile, PIX_VEC_LIST *pixels) override;
    void noteSizeChanged() override;
    void updateColorArray(const unsigned char *color_array) override;
    void setDeferredRedraw(Boolean deferred) override;
    void noteRendLayerGone(REND_LAYER *layer) override;
    // The base layer redraws the window over the box, every layer with it;
    // another layer its own pixels there.
    void redrawPictureArea(const BBOX &box) override;

    // Fetches the pixels of a display box from the render layer.
    void refreshArea(const BBOX &display_box);
    // What render layers call from supplyPixels: draws the tile, its
    // origin moved by the offset, through the routines with the opacity
    // and colour.
    void updatePixels(TILE *tile, const LONG_POINT &offset, PixelRoutine pixel_routine, BlockRoutine block_routine,
                      int32_t opacity, const uint8_t *color) override;
    void clearToEmpty() override;
    // Zoomed out by n: every n-th picture pixel of every n-th row.
    int32_t viewSampleStep() const override;
    // Passed to the canvas's window.
    void setDocumentTitle(const char *title) override;
    // Its canvas's window's editor.
    BRED *viewBred() const override;
    void fillWithPixel(const uint8_t *pixel);
    void noteZoomChanged(int32_t level, const BBOX &shown_picture_box);

    // A magnified redraw of at least this many display bytes writes its
    // rows past the caches (streaming stores, where the processor has
    // them); smaller ones, and every draw that copies stored rows, write
    // through the caches.  The same pixels either way; tests move the
    // bound to reach both.
    static constexpr std::size_t DEFAULT_STREAM_FROM_BYTES = std::size_t(4) << 20;
    static void setStreamFromBytes(std::size_t bytes);
    static std::size_t viewStreamFromBytes();

private:
    // Source pixels of one draw: the first stored pixel of `box` (picture
    // coordinates of the store) and the steps between them.
    struct SOURCE {
        const uint8_t *origin;
        BBOX box;
        int32_t row_bytes;
        int32_t pixel_bytes;
        // Picture pixels a side per stored pixel.
        int32_t scale;
    };
    void drawCore(const SOURCE &source, const BBOX &box, const LONG_POINT &offset, int32_t opacity,
                  const uint8_t *color);
    void fillDisplayBox(const uint8_t *pixel);
    // A layer that is not the base draws only into a buffer of its own,
    // which the canvas gives it on its first drawing.
    bool hasBufferToDraw();
    void supplyWithoutRepaint(const BBOX &request);

    V787_CANVAS *canvas;
    REND_LAYER *rendLayer;
    int32_t layerPixelType = 0;
    int32_t layerPixelBytes = 0;
    uint8_t *buffer = nullptr;
    Boolean base;
    Boolean repaintAfterDrawing = TRUE;
    BBOX requestBox;
    BBOX displayBox;
    const unsigned char *colorArray = nullptr;
    PixelRoutine pixelRoutine = nullptr;
    BlockRoutine blockRoutine = nullptr;
    // Whether the routines of the current draw replace display pixels
    // outright (they read nothing under them).
    bool replaces = false;
    // Whether they copy pixels of the display type unchanged.
    bool copies = false;
    // One source row converted, while a magnified draw spreads it.
    std::vector<uint32_t> rowPixels;
    Boolean shown;
};
