// AREA_EFFECT: what the picture's effect entry point asks of an effect
// beyond the tile road of TILE_EFFECT.  The effect classes live above the
// picture; their base implements this.
//
// - `setOverlayMode`: the picture is an overlay; the effect works on it as
//   on an overlay.
// - `clearOneShot`: forget the one-shot setting of the last application.
// - `appliesDirectlyIn`: whether the effect applies itself in the pixel
//   type without the picture's renderer.
// - `takeFromInterpreter`: take what the effect needs of the interpreter
//   that lays out the area (its shape, its runs).
// - `cleanUp`: the effect's hook after a direct application.
#pragma once

#include "foundation/types.h"
#include "pixels/tile_effect.h"

class GEOM_INTERP;

class AREA_EFFECT : public TILE_EFFECT {
public:
    virtual void setOverlayMode(Boolean on) = 0;
    virtual void clearOneShot() = 0;
    virtual Boolean appliesDirectlyIn(Otype type) = 0;
    virtual void takeFromInterpreter(GEOM_INTERP *interpreter) = 0;
    virtual void cleanUp() = 0;

protected:
    AREA_EFFECT() = default;
    ~AREA_EFFECT() = default;
};
