// A spot-colour layer: an op layer standing for one spot colour of a
// separated picture, shown in red through a display colour of the layer's
// colour model.
//
// SPOT_COLOR (type 253, body 68 bytes): the spot colour's name, at most 63
// characters and a terminator, in the 64 bytes from body offset 4.  A
// stored name without terminator is damage.
//
// SPOT_COLOR_LAYER (type 235): the op layer's record (body 148 bytes) with
// one more reference, slot 10, the spot colour, which the layer owns.  An
// older layer without the slot reads with none.  Only RGB (1), CMYK (12)
// and grey (13) layers can be spot-colour layers (-51400 "color is not
// supported").
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "picture/objects/op_layer.h"
#include "pixels/color.h"

constexpr int32_t SPOT_COLOR_TYPE = 253;
constexpr int32_t SPOT_COLOR_BODY_BYTES = 68;
constexpr int32_t SPOT_COLOR_NAME_SIZE = 64;
constexpr int32_t SPOT_COLOR_LAYER_TYPE = 235;
constexpr int32_t SPOT_COLOR_LAYER_REF_SLOTS = 10;
constexpr int32_t ERR_COLOR_NOT_SUPPORTED = -51400;

class SPOT_COLOR : public COLOR {
public:
    static ImplConstr newArgs() { return newPersArgs(SPOT_COLOR_TYPE, SPOT_COLOR_BODY_BYTES, COLOR_REF_BYTES); }
    // The loader's form (and an unnamed colour).
    explicit SPOT_COLOR(const ImplConstr &args);
    // A new colour named as the other (no file).
    explicit SPOT_COLOR(const SPOT_COLOR *other);
    ~SPOT_COLOR() override;

    // The name, into a buffer of SPOT_COLOR_NAME_SIZE bytes.
    void viewName(char *name) const;
    // A name of 64 characters or more is refused and the old one kept.
    void setName(const char *name);
};

class SPOT_COLOR_LAYER : public OP_LAYER {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(SPOT_COLOR_LAYER_TYPE, OP_LAYER_BODY, 4 * (SPOT_COLOR_LAYER_REF_SLOTS + 1));
    }
    // A new layer of the pixel type and bounds holding a copy of the spot
    // colour; check errorPending after construction.
    SPOT_COLOR_LAYER(Otype pix_type, const BBOX &bounder_bbox, const SPOT_COLOR *color, const ImplConstr &args);
    // The loader's form.
    explicit SPOT_COLOR_LAYER(const ImplConstr &args);
    ~SPOT_COLOR_LAYER() override;

    Boolean isSpotColorLayer() override { return TRUE; }

    // The spot colour (slot 10), null when an older layer has none.
    SPOT_COLOR *viewSpotColor() const;
    // The colour the layer shows in: red in the layer's model.
    COLOR *viewDisplayColor() const { return displayColor; }

protected:
    // Copies are spot-colour layers with a copy of the spot colour.
    OP_LAYER *_newCopy() override;

private:
    void _init(Otype pix_type);

    COLOR *displayColor = nullptr;
};
