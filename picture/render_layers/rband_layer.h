// Rubber bands: outlines of shapes being built, edited or selected, drawn
// over the display by inverting pixels, so that drawing an outline again
// erases it.
//
// RBAND_REND_LAYER is a picture's register of these shapes: numbered lists
// (ordinals from 1; ordinal 1 holds the selection outlines and the shapes
// under construction).  A shape held by several lists is drawn once, in the
// colour of its lowest ordinal; identical outlines added to ordinal 1 as
// twins share a group and are drawn once.  The layer draws and erases
// shapes on every RBAND_ITEM, one per canvas that shows the picture.  It
// does not own the shapes; a shape or item going away must be taken out
// first (`forgetShape`, `removeItem`), and the layer's destructor detaches
// every shape and item it still holds.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "foundation/bbox.h"
#include "geometry/shape_services.h"
#include "picture/render_layers/polyline_drawer.h"

class GEOM_COMP;
class RBAND_REND_LAYER;

// Pen colours (low byte red).
constexpr int32_t RBAND_COLOUR_ORDINAL_0 = 16776960;
constexpr int32_t RBAND_COLOUR_ORDINAL_1 = 16711935;
constexpr int32_t RBAND_COLOUR_OTHER = 8947848;
constexpr int16_t RBAND_PEN_SOLID = 0;
constexpr int16_t RBAND_PEN_DASHED = 1;
// The dashed pen's dash, and the gap after it, in display pixels.
constexpr int32_t RBAND_DASH_PIXELS = 4;
// Points fetched from a shape per call.
constexpr int32_t RBAND_POINT_CHUNK = 1024;

// The canvas side of the rubber bands: the canvas's scale (display pixels
// per picture pixel), its shown display box, the pen colour, and the
// drawer the outlines go to.
class RBAND_ITEM {
public:
    RBAND_ITEM(POLYLINE_DRAWER *drawer, RBAND_REND_LAYER *layer);
    virtual ~RBAND_ITEM();
    RBAND_ITEM(const RBAND_ITEM &) = delete;
    RBAND_ITEM &operator=(const RBAND_ITEM &) = delete;

    void setScale(float scale) { scale_ = scale; }
    void setBox(const BBOX &box) { box_ = box; }
    float viewScale() const { return scale_; }
    int32_t viewColour() const { return colour_; }
    void setColorForOrdinal(int32_t ordinal);

    // Draws (or erases) the outline, clipped to the item's box, and its
    // knot marks unless the layer is redrawing everything.
    void drawShape(GEOM_COMP *shape);
    // The same within a box, given in picture pixels or in display pixels.
    void drawShapeInArea(GEOM_COMP *shape, const BBOX &box, bool picture_pixels);
    void drawKnots(GEOM_COMP *shape);
    // The view repainted a display box: draw again what lies there.
    void noteDamage(const BBOX &display_box);
    void noteLayerGone() { layer_ = nullptr; }
    RBAND_REND_LAYER *viewLayer() const { return layer_; }

private:
    void drawClipped(GEOM_COMP *shape, const BBOX &box);
    void drawDots(const std::vector<LONG_POINT> &points, int16_t pen);

    float scale_ = 1.0f;
    int32_t colour_ = RBAND_COLOUR_OTHER;
    BBOX box_;
    POLYLINE_DRAWER *drawer_;
    RBAND_REND_LAYER *layer_;
};

class RBAND_REND_LAYER : public SHAPE_BAND_LAYER {
public:
    RBAND_REND_LAYER();
    ~RBAND_REND_LAYER() override;
    RBAND_REND_LAYER(const RBAND_REND_LAYER &) = delete;
    RBAND_REND_LAYER &operator=(const RBAND_REND_LAYER &) = delete;

    // Adds the shape to an ordinal's list (made on demand) and draws it
    // unless it is already shown through a lower ordinal or, with
    // look_for_twin in ordinal 1, through an identical outline.  An ordinal
    // below 1 is refused (invalid invocation).
    void addShape(GEOM_COMP *shape, int32_t ordinal, Boolean look_for_twin);
    // Takes the shape out of the ordinal's list; erases it when no lower
    // ordinal and no twin still shows it; it stays drawn in the colour of
    // a higher ordinal that holds it.
    void removeShape(GEOM_COMP *shape, int32_t ordinal) override;
    void removeAllShapes(int32_t ordinal);
    void replaceShape(GEOM_COMP *old_shape, GEOM_COMP *new_shape, int32_t ordinal);
    // Takes a shape that is going away out of every list without drawing
    // (a shape's destructor calls it).
    void forgetShape(GEOM_COMP *shape) override;

    // SHAPE_BAND_LAYER
    void updateShape(GEOM_COMP *shape, Boolean redraw) override;
    void drawKnots(GEOM_COMP *shape) override;
    void addShape(GEOM_COMP *shape, int32_t ordinal) override { addShape(shape, ordinal, FALSE); }

    void showShapes();
    void hideShapes();
    Boolean isHidden() const { return hidden; }
    Boolean isRedrawingAll() const override { return redrawingAll; }
    void redrawItemArea(RBAND_ITEM *item, const BBOX &display_box);

    // The shapes of an ordinal, null when it has no list.
    const std::vector<GEOM_COMP *> *viewShapeList(int32_t ordinal) const;
    Boolean isInOrdinal(GEOM_COMP *shape, int32_t ordinal) const;
    int32_t viewOrdinalCount() const { return int32_t(lists.size()); }
    int16_t viewGroup(GEOM_COMP *shape) const;
    Boolean hasDashedEntry(GEOM_COMP *shape) const { return dashed.count(shape) ? TRUE : FALSE; }

    void addItem(RBAND_ITEM *item);
    void removeItem(RBAND_ITEM *item);
    void removeAllItems();
    void noteIdle() {}

private:
    int32_t lowestOrdinal(GEOM_COMP *shape) const;
    int32_t higherOrdinal(GEOM_COMP *shape, int32_t ordinal) const;
    void drawEverywhere(GEOM_COMP *shape, int32_t ordinal);
    void redrawAll();
    template <typename Draw> void forEachShownShape(RBAND_ITEM *item, Draw draw);
    std::vector<GEOM_COMP *> *listOf(int32_t ordinal);

    std::vector<RBAND_ITEM *> items;
    std::vector<std::vector<GEOM_COMP *>> lists;
    std::map<GEOM_COMP *, int16_t> groups;
    std::set<GEOM_COMP *> dashed;
    Boolean hidden = FALSE;
    Boolean redrawingAll = FALSE;
};
