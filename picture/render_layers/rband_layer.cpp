/*
 * Draws shape outlines and knots over a display by inversion, so a second identical drawing takes
 * the first one off. The layer keeps a list of shapes per ordinal and shows a shape in the colour
 * of the lowest ordinal that holds it; the items, one per drawing target, turn shapes into
 * polylines. Adding, removing and replacing therefore draw in pairs: once as the shape was shown,
 * to erase it, and once as it is to be shown. List changes and drawings have to stay in step, or
 * stale outlines remain on the display.
 */
#include "picture/render_layers/rband_layer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/point_array.h"

namespace {

// A shape that never says it is complete must not hang the display.
constexpr int32_t MAX_BAND_CHUNKS = 1 << 16;

int32_t clampTo32(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int32_t(v)); }

} // namespace

// ---- RBAND_ITEM -------------------------------------------------------------

RBAND_ITEM::RBAND_ITEM(POLYLINE_DRAWER *drawer, RBAND_REND_LAYER *layer) : drawer_(drawer), layer_(layer)
{
    // The layer keeps a bare pointer to the item, which the destructor takes out again.
    if (layer_)
        layer_->addItem(this);
}

RBAND_ITEM::~RBAND_ITEM()
{
    if (layer_)
        layer_->removeItem(this);
}

void RBAND_ITEM::setColorForOrdinal(int32_t ordinal)
{
    colour_ = ordinal == 0 ? RBAND_COLOUR_ORDINAL_0 : ordinal == 1 ? RBAND_COLOUR_ORDINAL_1 : RBAND_COLOUR_OTHER;
}

void RBAND_ITEM::drawShape(GEOM_COMP *shape) { drawShapeInArea(shape, box_, false); }

void RBAND_ITEM::drawShapeInArea(GEOM_COMP *shape, const BBOX &box, bool picture_pixels)
{
    BBOX display = box;
    if (picture_pixels && !box.isEmpty()) {
        if (scale_ >= 1.0f) {
            // The factor is the whole part of the scale, capped so that the conversion stays in
            // range. Edges are inclusive, so a box grows to the last display pixel of its last
            // picture pixel: at scale 4, column 3 becomes 12 to 15.
            const int64_t g = scale_ < 65536.0f ? int64_t(scale_) : 65536;
            if (g > 1)
                display = BBOX(clampTo32(int64_t(box.top) * g), clampTo32(int64_t(box.left) * g),
                               clampTo32((int64_t(box.right) + 1) * g - 1), clampTo32((int64_t(box.bottom) + 1) * g - 1));
        } else if (scale_ > 0.0f) {
            // Below 1 the scale becomes a whole divisor. The added 0.25 keeps a reciprocal just
            // short of a whole number from being cut down by one: 0.5 gives 2.25, so 2, and a
            // right edge of 9 becomes 4.
            const int64_t h = int64_t(1.0f / scale_ + 0.25f);
            if (h > 1)
                display = BBOX(int32_t(box.top / h), int32_t(box.left / h), int32_t(box.right / h),
                               int32_t(box.bottom / h));
        }
    }
    display = overlapOf(display, box_);
    if (display.isEmpty())
        return;
    drawClipped(shape, display);
}

void RBAND_ITEM::drawClipped(GEOM_COMP *shape, const BBOX &box)
{
    if (!shape || !drawer_)
        return;
    // Hiding stops the outline but not the knots, which are handled separately below.
    if (!layer_ || !layer_->isHidden()) {
        const int16_t pen = shape->isDashedBand() ? RBAND_PEN_DASHED : RBAND_PEN_SOLID;
        // The box includes its right and bottom edges while the clip ends one past them, hence the
        // added 1, done in 64 bits so that the largest edge does not overflow.
        const BBOX clip(box.top, box.left, clampTo32(int64_t(box.right) + 1), clampTo32(int64_t(box.bottom) + 1));
        // The array is made before the shape is initialised, so a failure here leaves no band
        // begun without its endRubberBand.
        std::unique_ptr<POINT_ARRAY> points(new POINT_ARRAY(RBAND_POINT_CHUNK, POINT_ARRAY::newArgs()));
        if (errorPending())
            return;
        shape->initForRubberBand(scale_);
        shape->setRbandBBox(clip);
        Boolean complete = FALSE;
        for (int32_t chunk = 0; !complete && !errorPending() && chunk < MAX_BAND_CHUNKS; ++chunk) {
            Boolean interconnected = FALSE;
            uint32_t loops = 0;
            uint32_t *per_loop = nullptr;
            // One array serves all chunks, so it is emptied before each load.
            points->empty();
            shape->loadRubberBand(points.get(), &interconnected, &complete, loops, &per_loop);
            if (errorPending())
                break;
            const int32_t used = points->viewUsedCount();
            std::vector<LONG_POINT> line;
            int32_t at = 0;
            // Without loop counts the whole chunk is one line. With them, each count is held to
            // the points left: counts 5 and 9 over 12 points give lines of 5 and 7.
            const uint32_t loop_count = (per_loop && loops > 0) ? loops : 1;
            for (uint32_t l = 0; l < loop_count && at < used; ++l) {
                const int32_t n = (per_loop && loops > 0) ? int32_t(std::min<uint32_t>(per_loop[l], uint32_t(used - at)))
                                                          : used - at;
                line.clear();
                for (int32_t i = 0; i < n; ++i)
                    line.push_back(points->viewPoint(at + i));
                if (interconnected && !line.empty())
                    drawer_->drawPolyline(line.data(), int32_t(line.size()), colour_, pen);
                else
                    drawDots(line, pen);
                at += n;
            }
        }
        // Errors leave the loop by break, not by return, so the shape's band is ended on that path
        // too.
        shape->endRubberBand(FALSE);
    }
    // A full redraw leaves the knots out, so showing or hiding the outlines does not invert them.
    if (layer_ && !layer_->isRedrawingAll())
        drawKnots(shape);
}

// Points that are not joined (a mask's boundary pixels, row by row) are
// dots: a line from one to the next would cross the shape, and lines
// drawn by inversion over each other leave a pattern instead of the
// outline.  Runs of touching points go as one line, which inverts the
// same pixels.
void RBAND_ITEM::drawDots(const std::vector<LONG_POINT> &points, int16_t pen)
{
    std::size_t start = 0;
    // The index runs one past the last point so that the final run is drawn too. Points at x 3, 4,
    // 5 and 9 in one row give a line of three and a single dot; an empty list draws nothing.
    for (std::size_t i = 1; i <= points.size(); ++i) {
        const bool touching = i < points.size() && std::llabs(int64_t(points[i].x) - points[i - 1].x) <= 1 &&
                              std::llabs(int64_t(points[i].y) - points[i - 1].y) <= 1;
        if (touching)
            continue;
        drawer_->drawPolyline(points.data() + start, int32_t(i - start), colour_, pen);
        start = i;
    }
}

void RBAND_ITEM::drawKnots(GEOM_COMP *shape)
{
    if (!shape || !drawer_ || !shape->areKnotsShown())
        return;
    std::unique_ptr<POINT_ARRAY> points(new POINT_ARRAY(RBAND_POINT_CHUNK, POINT_ARRAY::newArgs()));
    if (errorPending())
        return;
    shape->initForKnots(scale_);
    shape->setKnotBBox(BBOX(box_.top, box_.left, clampTo32(int64_t(box_.right) + 1), clampTo32(int64_t(box_.bottom) + 1)));
    Boolean complete = FALSE;
    for (int32_t chunk = 0; !complete && !errorPending() && chunk < MAX_BAND_CHUNKS; ++chunk) {
        points->empty();
        shape->loadKnotPoints(points.get(), &complete);
        if (errorPending())
            break;
        // A dot per knot.
        for (int32_t i = 0; i < points->viewUsedCount(); ++i) {
            const LONG_POINT dot = points->viewPoint(i);
            drawer_->drawPolyline(&dot, 1, colour_, RBAND_PEN_SOLID);
        }
    }
    shape->endKnots();
}

void RBAND_ITEM::noteDamage(const BBOX &display_box)
{
    // The damage is cut to this item's box, then goes to the layer, which knows the shapes and
    // calls back to draw them on this item alone.
    const BBOX box = overlapOf(display_box, box_);
    if (!box.isEmpty() && layer_)
        layer_->redrawItemArea(this, box);
}

// ---- RBAND_REND_LAYER ------------------------------------------------------

RBAND_REND_LAYER::RBAND_REND_LAYER() : lists(1) {}

RBAND_REND_LAYER::~RBAND_REND_LAYER()
{
    // Shapes can outlive the layer, so their pointer to it is cleared, unless they have moved to
    // another layer since.
    for (auto &list : lists)
        for (GEOM_COMP *shape : list)
            if (shape->viewRbandLayer() == this)
                shape->setRbandLayer(nullptr);
    removeAllItems();
}

void RBAND_REND_LAYER::addItem(RBAND_ITEM *item)
{
    if (item && std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
}

void RBAND_REND_LAYER::removeItem(RBAND_ITEM *item) { items.erase(std::remove(items.begin(), items.end(), item), items.end()); }

void RBAND_REND_LAYER::removeAllItems()
{
    // An item's destructor calls removeItem through its layer pointer, so the items are told
    // before the list is emptied.
    for (RBAND_ITEM *item : items)
        item->noteLayerGone();
    items.clear();
}

std::vector<GEOM_COMP *> *RBAND_REND_LAYER::listOf(int32_t ordinal)
{
    // Ordinals count from 1, so ordinal 1 is lists[0]; anything outside the lists gives null.
    return ordinal >= 1 && ordinal <= int32_t(lists.size()) ? &lists[std::size_t(ordinal - 1)] : nullptr;
}

const std::vector<GEOM_COMP *> *RBAND_REND_LAYER::viewShapeList(int32_t ordinal) const
{
    return ordinal >= 1 && ordinal <= int32_t(lists.size()) ? &lists[std::size_t(ordinal - 1)] : nullptr;
}

Boolean RBAND_REND_LAYER::isInOrdinal(GEOM_COMP *shape, int32_t ordinal) const
{
    const auto *list = viewShapeList(ordinal);
    return list && std::find(list->begin(), list->end(), shape) != list->end() ? TRUE : FALSE;
}

int16_t RBAND_REND_LAYER::viewGroup(GEOM_COMP *shape) const
{
    auto it = groups.find(shape);
    return it == groups.end() ? 0 : it->second;
}

int32_t RBAND_REND_LAYER::lowestOrdinal(GEOM_COMP *shape) const
{
    for (int32_t k = 1; k <= int32_t(lists.size()); ++k)
        if (isInOrdinal(shape, k))
            return k;
    // 0 means that no list holds the shape; the callers test for it.
    return 0;
}

int32_t RBAND_REND_LAYER::higherOrdinal(GEOM_COMP *shape, int32_t ordinal) const
{
    for (int32_t k = ordinal + 1; k <= int32_t(lists.size()); ++k)
        if (isInOrdinal(shape, k))
            return k;
    return 0;
}

void RBAND_REND_LAYER::drawEverywhere(GEOM_COMP *shape, int32_t ordinal)
{
    for (RBAND_ITEM *item : items) {
        item->setColorForOrdinal(ordinal);
        // With the layer hidden, a shape is still passed on if its knots show, since drawClipped
        // then leaves out the outline alone.
        if (hidden && !shape->areKnotsShown())
            continue;
        if (shape->isDashedBand())
            dashed.insert(shape);
        else
            dashed.erase(shape);
        item->drawShape(shape);
        if (errorPending())
            return;
    }
}

void RBAND_REND_LAYER::addShape(GEOM_COMP *shape, int32_t ordinal, Boolean look_for_twin)
{
    static const char WHERE[] = "RBAND_REND_LAYER::addShape( GEOM_COMP *, Ordinal, Boolean )";
    if (!shape || ordinal < 1) {
        reportInvalidInvocation(WHERE);
        return;
    }
    // An entry already in this ordinal is taken out first, so a shape stands at most once in a
    // list and goes to its new place.
    if (auto *list = listOf(ordinal))
        list->erase(std::remove(list->begin(), list->end(), shape), list->end());
    else
        lists.resize(std::size_t(ordinal));
    std::vector<GEOM_COMP *> &list = lists[std::size_t(ordinal - 1)];
    if (look_for_twin && ordinal == 1) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            Boolean same = FALSE;
            (*it)->isSame(shape, &same);
            if (errorPending())
                return;
            // A twin is not drawn, because inverting the same outline again would erase it. It
            // shares the group and is put right behind its match, as forEachShownShape recognises
            // twins by equal neighbouring groups.
            if (same) {
                groups[shape] = viewGroup(*it);
                list.insert(it + 1, shape);
                shape->setRbandLayer(this);
                return;
            }
        }
    }
    shape->setRbandLayer(this);
    if (ordinal == 1) {
        groups[shape] = 0;
        int16_t top = 0;
        for (GEOM_COMP *other : list)
            top = std::max(top, viewGroup(other));
        // A shape without a twin gets a group above those in the list: after groups 1, 1 and 2 it
        // gets 3.
        groups[shape] = int16_t(top + 1);
    }
    list.push_back(shape);
    if (lowestOrdinal(shape) == ordinal) {
        // A shape shown so far by a higher ordinal is drawn once more in that colour, which takes
        // it off, before it appears in the new one. If a lower ordinal holds it, nothing is drawn.
        if (const int32_t higher = higherOrdinal(shape, ordinal))
            drawEverywhere(shape, higher);
        drawEverywhere(shape, ordinal);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        list.erase(std::remove(list.begin(), list.end(), shape), list.end());
        // The shape keeps its layer if another ordinal still holds it.
        if (!lowestOrdinal(shape))
            shape->setRbandLayer(nullptr);
        groups.erase(shape);
    }
}

void RBAND_REND_LAYER::removeShape(GEOM_COMP *shape, int32_t ordinal)
{
    auto *list = listOf(ordinal);
    if (!list || std::find(list->begin(), list->end(), shape) == list->end())
        return;
    list->erase(std::remove(list->begin(), list->end(), shape), list->end());
    bool group_remains = false;
    // The group is read before its entry is erased below. If a twin with the same group remains,
    // the outline must stay on the display, so no drawing is done.
    const int16_t group = viewGroup(shape);
    if (ordinal == 1 && group > 0)
        for (GEOM_COMP *other : *list)
            group_remains |= viewGroup(other) == group;
    // The entry is already out of the list, so these look at the other ordinals. Going from
    // ordinals 1 and 2 to 2 alone erases the shape in the colour of 1 and draws it in that of 2.
    const bool shown_lower = lowestOrdinal(shape) != 0 && lowestOrdinal(shape) < ordinal;
    const int32_t higher = higherOrdinal(shape, ordinal);
    if (!shown_lower && !group_remains) {
        drawEverywhere(shape, ordinal);
        if (higher)
            drawEverywhere(shape, higher);
    }
    if (ordinal == 1)
        groups.erase(shape);
    if (!lowestOrdinal(shape))
        shape->setRbandLayer(nullptr);
    dashed.erase(shape);
}

void RBAND_REND_LAYER::removeAllShapes(int32_t ordinal)
{
    auto *list = listOf(ordinal);
    // removeShape takes the front entry out before it draws, so the list gets shorter on each
    // pass.
    while (list && !list->empty() && !errorPending())
        removeShape(list->front(), ordinal);
    dashed.clear();
}

void RBAND_REND_LAYER::replaceShape(GEOM_COMP *old_shape, GEOM_COMP *new_shape, int32_t ordinal)
{
    if (old_shape == new_shape || !old_shape || !new_shape)
        return;
    // This is found before the swap, since afterwards the list no longer holds the old shape.
    const int32_t lowest = lowestOrdinal(old_shape);
    if (!lowest) {
        old_shape->setRbandLayer(nullptr);
        return;
    }
    auto *list = listOf(ordinal);
    if (!list)
        return;
    auto it = std::find(list->begin(), list->end(), old_shape);
    if (it == list->end())
        return;
    *it = new_shape;
    // The new shape takes over both the place and the group, so twins beside it still count as
    // twins.
    groups[new_shape] = viewGroup(old_shape);
    new_shape->setRbandLayer(this);
    if (lowest == ordinal) {
        // The old shape must still give the outline it was drawn with, or this does not erase it.
        drawEverywhere(old_shape, ordinal);
        if (dashed.erase(old_shape))
            dashed.insert(new_shape);
        drawEverywhere(new_shape, ordinal);
    }
    if (!lowestOrdinal(old_shape)) {
        old_shape->setRbandLayer(nullptr);
        groups.erase(old_shape);
    }
}

void RBAND_REND_LAYER::forgetShape(GEOM_COMP *shape)
{
    // Nothing is drawn here, so an outline of the shape on the display is not taken off.
    for (auto &list : lists)
        list.erase(std::remove(list.begin(), list.end(), shape), list.end());
    groups.erase(shape);
    dashed.erase(shape);
    if (shape && shape->viewRbandLayer() == this)
        shape->setRbandLayer(nullptr);
}

void RBAND_REND_LAYER::updateShape(GEOM_COMP *shape, Boolean redraw)
{
    const int32_t lowest = lowestOrdinal(shape);
    if (!lowest || !redraw)
        return;
    // The outline is taken afresh from the shape as it is now: its loops
    // kept from the last drawing may be those of its other pen (a text
    // drawn dashed leaves out the glyphs of its picked range).
    shape->endRubberBand(TRUE);
    // This draws once, so a call inverts the outline a single time: it shows it or takes it off.
    if (!errorPending())
        drawEverywhere(shape, lowest);
}

void RBAND_REND_LAYER::drawKnots(GEOM_COMP *shape)
{
    const int32_t lowest = lowestOrdinal(shape);
    for (RBAND_ITEM *item : items) {
        item->setColorForOrdinal(lowest);
        // The item is called directly, so neither hiding nor a full redraw holds these knots back.
        // A shape in no list is drawn in the colour for ordinal 0.
        item->drawKnots(shape);
    }
}

template <typename Draw> void RBAND_REND_LAYER::forEachShownShape(RBAND_ITEM *item, Draw draw)
{
    // Each shape once: not where a lower ordinal shows it, and in ordinal
    // 1 not a twin of the shape before it.
    for (int32_t k = 1; k <= int32_t(lists.size()); ++k) {
        int16_t previous_group = 0;
        for (GEOM_COMP *shape : lists[std::size_t(k - 1)]) {
            const int16_t group = k == 1 ? viewGroup(shape) : 0;
            const bool twin = group != 0 && group == previous_group;
            // This is set before the skip, so that a third twin is left out as well: groups 1, 1,
            // 1, 2 draw the first and the fourth shape.
            previous_group = group;
            if (twin || lowestOrdinal(shape) < k)
                continue;
            item->setColorForOrdinal(k);
            draw(shape);
        }
    }
}

void RBAND_REND_LAYER::redrawAll()
{
    // drawClipped reads this flag during the loop, so it has to be set before and cleared after.
    redrawingAll = TRUE;
    for (RBAND_ITEM *item : items)
        forEachShownShape(item, [&](GEOM_COMP *shape) { item->drawShape(shape); });
    redrawingAll = FALSE;
}

void RBAND_REND_LAYER::showShapes()
{
    if (!hidden)
        return;
    // The flag changes before the drawing, because drawClipped leaves out outlines while the layer
    // is hidden.
    hidden = FALSE;
    redrawAll();
}

void RBAND_REND_LAYER::hideShapes()
{
    if (hidden)
        return;
    // Here the order is the reverse: the outlines are inverted off while the layer still counts as
    // shown, and hidden is set afterwards.
    redrawAll();
    hidden = TRUE;
}

void RBAND_REND_LAYER::redrawItemArea(RBAND_ITEM *item, const BBOX &display_box)
{
    // The box is in display coordinates already, so the picture scaling is turned off.
    forEachShownShape(item, [&](GEOM_COMP *shape) { item->drawShapeInArea(shape, display_box, false); });
}
