// REGION_LAYER: the picture's regions (of its lenses, its selection and
// the editing tools), the region mask they make and its overlay on the
// canvas.
//
// The mask is a one-byte store that the picture owns; each value is the
// union (s + (255 - s) t / 255) of the alphas of all listed regions.  It is
// not recomputed at once: a change records damage (a removed and an added
// area, kept in the picture root so that an interrupted update resumes
// from the file), clears the mask there and marks the root stale; the
// alphas are recomputed over the damage when asked, or at the latest when
// a canvas next asks for pixels.  The damage is split into the two areas
// when they lie apart, so the space between them is not recomputed.  With
// fewer than two regions the overlay changes everywhere (it covers what
// lies outside every region), so the whole picture is redrawn.
//
// The layer is a render layer, not a stored object; the regions it lists
// are stored (and owned) by their owners.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "geometry/border_interp.h"
#include "picture/render_layers/rend_layer.h"

class PICTURE_ROOT;
class REGION;
class REGION_LIST;
class RECTANGLE;

// What the layer needs of its picture; the picture implements it.
class REGION_LAYER_PICTURE {
public:
    // The region-mask store (one byte a pixel), made when missing; null
    // with the error reported when it cannot be.
    virtual void viewRegionMaskStore(PIX_STORE **store_ptr) = 0;
    // The picture's root, null while the picture is not open.
    virtual PICTURE_ROOT *viewRegionRoot() = 0;
    virtual Boolean isSuspended() = 0;
    // The picture's whole box.
    virtual void viewPictureBBox(BBOX &box) = 0;
    // In fast mode: TRUE and the current operation layer's box.
    virtual Boolean viewFastModeBox(BBOX &box) = 0;
    // The region layer's mode changed ('INOc' to the session).
    virtual void noteRegionLayerChanged() = 0;

protected:
    ~REGION_LAYER_PICTURE() = default;
};

// Bits of the summary word: what the last alpha update met.
constexpr int32_t REGION_LAYER_SEVERAL = 1;
constexpr int32_t REGION_LAYER_SMOOTH_EDGE = 2;
constexpr int32_t REGION_LAYER_SOFT_EDGE = 4;
constexpr int32_t REGION_LAYER_SPREAD = 8;
constexpr int32_t REGION_LAYER_PASTE_MASK = 16;

class REGION_LAYER : public REND_LAYER, public BORDER_REGIONS {
public:
    // Opacity 0 to 1; the colour (4 bytes of the display pixel type, may be
    // null) is copied.  Check errorPending after construction.
    REGION_LAYER(REGION_LAYER_PICTURE *picture, float opacity, const uint8_t *color);
    ~REGION_LAYER() override;

    Boolean alwaysSupply() override { return TRUE; }
    Boolean isBlank() override;
    int32_t viewOpacity() override { return opacityValue; }
    void viewDisplayStore(PIX_STORE **store_ptr) override;
    Boolean isShown() override { return shown; }
    void setShown(Boolean is_shown) override { shown = is_shown; }
    void viewDisplayColorArray(const unsigned char **array_ptr) override;
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box) override;

    void addRegion(REGION *region, Boolean refresh);
    void addRegionDeferred(REGION *region);
    void removeRegion(REGION *region, Boolean refresh);
    void removeAllRegions(Boolean refresh);
    void forgetAllRegions();
    void noteRegionChanged(REGION *region, Boolean refresh);
    void noteAreaChanged(const BBOX &box, Boolean refresh);
    void flushPendingAreas();
    void updateIfStale(Boolean display);
    void rebuild(Boolean apply);
    void updateAll();
    void refreshDisplay();

    void setOpacity(float opacity);
    void setPixelType(Otype type);
    void setMaskOut();
    void setMaskIn();
    Boolean isMaskOut() const { return maskOut; }
    Boolean needsWholeRedisplay() const { return wholeRedisplay; }

    void viewBoundingRect(RECTANGLE **rect_ptr);
    void viewBoundingBox(BBOX &box) const;
    REGION_LIST *viewRegionList() const { return regions.get(); }
    int32_t viewRegionCount() const;
    // Whether the region is listed; the list's position is kept.
    Boolean isListed(REGION *region) const;
    int32_t viewSummaryFlags() const { return summary; }

    // What the border interpreter reads (region_layer_borders.cpp): the
    // box of all regions and, region by region in list order, the border
    // band of each.
    void viewBBox(BBOX &box) override { viewBoundingBox(box); }
    int32_t viewRegionCount() override { return static_cast<const REGION_LAYER *>(this)->viewRegionCount(); }
    void initForLoadBorder(int32_t i, int32_t inside_width, int32_t outside_width) override;
    void setBorderROI(int32_t i, const BBOX &roi) override;
    void loadBorder(int32_t i, PIX_VEC_LIST *list, Boolean *is_complete_ptr) override;
    void endLoadBorder(int32_t i) override;
    void viewAreas(BBOX &removed_area, BBOX &added_area) const
    {
        removed_area = removed;
        added_area = added;
    }

private:
    void readAreas();
    void writeAreas(Boolean stale);
    void recomputeBounds();
    void leaveMaskOut();
    void clearAlpha(const BBOX &box);
    void splitDamage(BBOX &first, BBOX &second) const;
    void applyDamage(Boolean display);
    void updateAlpha(const BBOX &box);
    void refreshAfterChange();
    void setRoutines();
    void switchMaskMode(Boolean out);
    void redisplayWholeMask();
    static BBOX boxOf(REGION *region);

    REGION_LAYER_PICTURE *picture;
    std::unique_ptr<REGION_LIST> regions;
    std::unique_ptr<RECTANGLE> boundingRect;
    FLOAT_BBOX bounding;
    Otype displayType = 1;
    PixelRoutine pixelRoutine = nullptr;
    BlockRoutine blockRoutine = nullptr;
    float opacity = 0.0f;
    int32_t opacityValue = 0;
    const uint8_t *color = nullptr;
    std::unique_ptr<uint8_t[]> colorCopy;
    BBOX added, removed, pendingAdded, pendingRemoved;
    Boolean staleCopy = FALSE;
    Boolean maskOut = FALSE;
    Boolean wholeRedisplay = FALSE;
    Boolean shown = FALSE;
    int32_t summary = 0;
};
