// PICTURE_EFFECT: what the picture asks of an effect beyond the tile road of
// TILE_EFFECT.  The effect classes live above the picture; their base
// implements this.
//
// - `setOverlayMode`: the picture is an overlay; the effect works on it as
//   on an overlay.
// - `clearOneShot`: forget the one-shot setting of the last application.
// - `appliesDirectlyIn`: whether the effect applies itself in the pixel
//   type without the picture's renderer.
// - `takeFromInterpreter`: take what the effect needs of the interpreter
//   that lays out the area (its shape, its runs).
// - `cleanUp`: the effect's hook after a direct application.
// - `processesWholeArea`: whether the effect lays itself over a whole area
//   on its own; the picture's effect renderer then hands it the area with
//   `processWholeArea` and does nothing else.  No effect does by default.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/types.h"
#include "pixels/tile_effect.h"

class GEOM_INTERP;
class PICTURE;
class PIX_STORE;
class REGION_LAYER;
class REND_LAYER_CLIENT;

// What an effect that processes a whole area is handed, in the order the
// picture hands it over.
struct WHOLE_AREA {
    GEOM_INTERP *interpreter = nullptr;
    // The opacity as 0 to 255.
    int32_t opacity_value = 0;
    Boolean area_flag = FALSE;
    Boolean use_region_mask = FALSE;
    Boolean region_layer_flag = FALSE;
    Otype pix_type = 0;
    // The store rendering writes into.
    PIX_STORE *target = nullptr;
    BBOX picture_box;
    // The tile ROI the last render left.
    BBOX roi_box;
    const std::vector<REND_LAYER_CLIENT *> *canvas_layers = nullptr;
    REGION_LAYER *region_layer = nullptr;
};

class PICTURE_EFFECT : public TILE_EFFECT {
public:
    virtual void setOverlayMode(Boolean on) = 0;
    virtual void clearOneShot() = 0;
    virtual Boolean appliesDirectlyIn(Otype type) = 0;
    virtual void takeFromInterpreter(GEOM_INTERP *interpreter) = 0;
    virtual void cleanUp() = 0;
    // Performs over the attributes' region, handing each computed buffer
    // to the picture's update pass (which lays it in through the region
    // mask and the attenuating source); on failure the effect is ended and
    // the error stays pending.
    virtual void applyToPicture(PICTURE *picture) = 0;
    virtual Boolean processesWholeArea() { return FALSE; }
    virtual void processWholeArea(const WHOLE_AREA &area) { (void)area; }

protected:
    PICTURE_EFFECT() = default;
    ~PICTURE_EFFECT() = default;
};
