// REND_LAYER: anything that feeds pixels to the display.
//
// A render layer keeps the canvas layers that show it (one per canvas) and
// passes every display change on to all of them; it never draws itself.  A
// canvas layer asks its render layer for the pixels of a box
// (`supplyPixels`), and the render layer answers by handing tiles back to
// the canvas layer.  Pictures and region layers are render layers, so the
// class is a persistent object file.
//
// Canvas layers live in the editor, above this folder: the render layer
// sees them through `REND_LAYER_CLIENT`.  A canvas layer attaches itself
// when it is made and detaches when it is deleted; a render layer deleted
// first tells each of its canvas layers that it is gone, so none keeps a
// dangling pointer to it.
//
// A canvas zoomed out reads a render layer's store through reduced copies
// of its tiles (`supplyReduced`), kept by the render layer for every canvas
// that shows it; every box and tile passed on to the canvases first drops
// the copies it changes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "foundation/pers_object_file.h"
#include "kernels/routine_matrices.h"
#include "pixels/reduced_tile_cache.h"

class BRED;
class PIX_STORE;
class PIX_VEC_LIST;
class TILE;
class REND_LAYER;

// What a render layer asks of a canvas layer that shows it.
class REND_LAYER_CLIENT {
public:
    // The box (render layer pixels) changed: fetch its pixels again, or with
    // `is_emptying` clear it instead.
    virtual void updateDisplay(const BBOX &box, Boolean is_emptying) = 0;
    // Draw the tile, clipped to the pixel list's box when one is given.
    virtual void updateFromTile(TILE *tile, PIX_VEC_LIST *pixels) = 0;
    // The render layer's size changed.
    virtual void noteSizeChanged() = 0;
    // Take the colour array (when not null), re-read the pixel type, redraw.
    virtual void updateColorArray(const unsigned char *color_array) = 0;
    // Set the deferred-redraw mode of this client's canvas.
    virtual void setDeferredRedraw(Boolean deferred) = 0;
    // The render layer is being deleted: forget it.
    virtual void noteRendLayerGone(REND_LAYER *layer) = 0;
    // What supplyPixels answers with: draw the tile, its origin moved by
    // the offset, through the routines with the opacity (0..255) and the
    // colour pixel (may be null).
    virtual void updatePixels(TILE *tile, const LONG_POINT &offset, PixelRoutine pixel_routine,
                              BlockRoutine block_routine, int32_t opacity, const uint8_t *color) = 0;
    // Clear this client's part of the box it asked for: to the empty grey
    // where it is what the window shows, to nothing where it is drawn over
    // other pixels.
    virtual void clearToEmpty() = 0;
    // Picture pixels a side per pixel the client shows: above 1 when it
    // shows every n-th pixel of every n-th row (zoomed out).
    virtual int32_t viewSampleStep() const { return 1; }
    // The document of this client's window takes the title, and its frame
    // shows it.
    virtual void setDocumentTitle(const char *title) { (void)title; }
    // The editor whose window this client draws in; null in any other
    // window.
    virtual BRED *viewBred() const { return nullptr; }
    // The box (render layer pixels) can be shown better now, nothing in it
    // changed (its reduced copies were made): fetch its pixels again.
    virtual void redrawPictureArea(const BBOX &box) { updateDisplay(box, FALSE); }

protected:
    REND_LAYER_CLIENT() = default;
    ~REND_LAYER_CLIENT() = default;
};

class REND_LAYER : public PERS_OBJECT_FILE {
public:
    explicit REND_LAYER(const TY_PATH *path);
    ~REND_LAYER() override;

    // Canvas layers call these from their constructor and destructor.
    void addCanvasLayer(REND_LAYER_CLIENT *layer);
    void removeCanvasLayer(REND_LAYER_CLIENT *layer);
    const std::vector<REND_LAYER_CLIENT *> &viewCanvasLayerList() const { return canvasLayers; }

    // Passed on to every canvas layer in turn, stopping at the first that
    // reports an error.  A canvas layer may add or remove canvas layers, or
    // start another walk, while a walk is under way: every walk goes over
    // the layers present when it started that are still present.
    void updateDisplay(const BBOX &box, Boolean is_emptying);
    void updateDisplay(TILE *tile, PIX_VEC_LIST *pixels);
    void noteSizeChanged();
    void updateDisplayColorArray(const unsigned char *color_array);
    void setDeferredRedraw(Boolean deferred);

    // The pixel type of the pixels this layer supplies; 0 until set.
    int32_t viewPixelType() const { return pixelType; }

    virtual Boolean alwaysSupply() { return FALSE; }
    virtual Boolean isBlank() { return FALSE; }
    virtual int32_t viewOpacity() { return 0; }
    // Leaves the out-argument unchanged unless the layer has a store.
    virtual void viewDisplayStore(PIX_STORE **store_ptr) { (void)store_ptr; }
    virtual Boolean isShown() { return FALSE; }
    virtual void setShown(Boolean shown) { (void)shown; }
    virtual void viewDisplayColorArray(const unsigned char **array_ptr) { *array_ptr = nullptr; }
    // Only layers with pixels of their own answer: error -3 here.
    virtual void viewRefSize(int32_t *width_ptr, int32_t *height_ptr);
    virtual void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box);
    virtual Boolean isInFastMode() { return FALSE; }
    // The scale factor of the reduced stores shown in fast mode; 0 while
    // fast mode is off.
    virtual int32_t viewFastModeFactor() { return 0; }
    // Whether the display pixels are indices into the display colour
    // array rather than colours.
    virtual Boolean isColorMapped() { return FALSE; }
    virtual void noteZoomChanged(int32_t level, const BBOX &visible_box)
    {
        (void)level;
        (void)visible_box;
    }
    virtual void noteCanvasLayerAdded(REND_LAYER_CLIENT *layer) { (void)layer; }

    // While deferring, a zoomed-out redraw of an area whose reduced copies
    // are not kept makes none: it clears the area, draws what other zoom
    // levels' copies show of it and queues the copies for
    // buildReducedCopies.
    void setReducedCopiesDeferred(Boolean deferred) { reducedCopies.setDeferred(deferred != FALSE); }
    Boolean isReducedCopiesDeferred() const { return reducedCopies.isDeferred() ? TRUE : FALSE; }
    // Makes up to `cells` queued copies (a cell is REDUCED_TILE_SIDE
    // stored pixels a side) and has every canvas layer fetch the area of
    // each again.  Answers the copies still queued.
    int32_t buildReducedCopies(int32_t cells);
    int32_t viewReducedCopiesQueued() const { return int32_t(reducedCopies.viewPendingCount()); }

protected:
    // A render layer without a file.
    REND_LAYER();

    // Hands the client the reduced copies of the store's tiles over the
    // box when it shows the layer zoomed out and the store can be reduced;
    // false, handing nothing, when it must read the store's own tiles.
    bool supplyReduced(REND_LAYER_CLIENT *layer, PIX_STORE *store, const BBOX &box);
    // The layer's pixels within the box changed without passing through
    // updateDisplay: its reduced copies there are dropped.
    void forgetReduced(const BBOX &box) { reducedCopies.forget(box); }

    int32_t pixelType = 0;

private:
    template <typename Call> void forEachCanvasLayer(Call call);
    bool holds(REND_LAYER_CLIENT *layer) const;

    std::vector<REND_LAYER_CLIENT *> canvasLayers;
    REDUCED_TILE_CACHE reducedCopies;
};
