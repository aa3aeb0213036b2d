// The record through which a painting operation hands its prepared render
// data to the picture: the operation allocates it zero-filled and fills the
// fields it owns; the picture's preparation fills the rest.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/types.h"

class PICTURE_EFFECT;
class ATTENUATOR;
class SOURCE;
class GEOM_COMP;
class GEOM_INTERP;
class PIX_VEC_LIST;
class RENDER_MEDIUM;

struct Rend_Params {
    GEOM_INTERP *interpreter = nullptr;  // operation
    GEOM_COMP *shape = nullptr;          // operation: the stroke, source of the pressure list
    Boolean whole_picture = FALSE;       // operation
    SOURCE *source = nullptr;            // operation
    float opacity = 0.0f;                // operation
    uint8_t render_type = 0;             // operation: 1 composite, 4 replace
    uint8_t combine_mode = 0;            // operation
    uint8_t condition = 0;               // operation
    uint8_t component_mask = 0;          // operation
    uint32_t option_word = 0;            // operation
    SOURCE *secondary = nullptr;         // operation
    ATTENUATOR *attenuator = nullptr;    // operation
    PICTURE_EFFECT *effect = nullptr;       // operation
    PIX_VEC_LIST *pixel_list = nullptr;  // preparation: the picture's scratch list
    int32_t opacity_value = 0;           // preparation, then the last plop's
    BBOX box;                            // preparation: what box painting fills
    Otype pixel_list_type = 0;           // operation, preparation
    char *colour = nullptr;              // preparation
    char *secondary_colour = nullptr;    // preparation
    Boolean prepared = FALSE;            // preparation
    Boolean use_region_mask = FALSE;     // preparation
    uint8_t region_layer = 0;            // preparation: copy of whole_picture
    Boolean plain = FALSE;               // preparation
    uint8_t paint_mode = 0;              // preparation: 1 tool paint, 2 box paint
    Boolean consistent_opacity = FALSE;  // operation
    Boolean compositor_flag = FALSE;     // operation
    RENDER_MEDIUM *medium = nullptr;     // operation: may be null (picture/op_bases/render_medium.h)
};
