// The rows of the operation prototype list (editor/op_prototypes.h) that
// the effects layer fills and the editor's list does not name, and the call
// that installs the effects' makers.
#pragma once

#include <cstdint>

enum EFFECT_PROTOTYPE_ROW : int32_t {
    PROTO_ADD_NOISE = 1,
    PROTO_COLOR_CORR = 6,
    PROTO_CONTRAST = 8,
    PROTO_CONTRAST_MAP = 9,
    PROTO_CONVERT_TO_GRAY = 11,
    PROTO_CRYSTALIZE = 12,
    PROTO_CYLINDER = 13,
    PROTO_DE_INTERLACE = 15,
    PROTO_DESPECKLE = 16,
    PROTO_DIFFUSE = 17,
    PROTO_EDGE = 18,
    PROTO_EMBOSS = 19,
    PROTO_END_POINTS = 20,
    PROTO_ENHANCE_EDGE = 21,
    PROTO_EQUALIZE = 22,
    PROTO_HISTOGRAM = 25,
    PROTO_MAGNIFY = 26,
    PROTO_MAXIMUM = 27,
    PROTO_MEDIAN = 28,
    PROTO_MINIMUM = 29,
    PROTO_MOSAIC = 30,
    PROTO_MOTION_BLUR = 31,
    PROTO_NEGATIVE = 32,
    PROTO_PHOTOGRAIN = 38,
    PROTO_POINTILLIZE = 39,
    PROTO_REDUCE = 41,
    PROTO_RIPPLE = 42,
    PROTO_SCC = 43,
    PROTO_SPHERE = 44,
    PROTO_TEXTURE_PAPER = 45,
    PROTO_TONE_CAST = 46,
    PROTO_SECOND_TONE_CAST = 47,
    PROTO_TRACE_CONTOURS = 48,
    PROTO_VIDEO_COLOR = 50,
    PROTO_UNSHARP_MASK = 51,
    PROTO_WAVE = 52,
    PROTO_WAVE_C = 53,
    PROTO_LENS_TRANSFORM = 56,
    PROTO_SHIFT_EFFECT = 70,
    PROTO_SHEAR_EFFECT = 71,
    PROTO_SCALE_EFFECT = 72,
    PROTO_ROTATE_EFFECT = 73,
    PROTO_PERSPECTIVE_EFFECT = 74,
    PROTO_FLIP_EFFECT = 75,
};

// Installs the prototype makers of the effect operations (and, through the
// layers' own installers, of the selection and transform tools, the fills
// and the session's filter-run object); whatever sets up the session calls
// it before the prototypes are built.
void installEffectPrototypeRows();
