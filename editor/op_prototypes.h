// The operation prototypes: one ready-made object of every operation class
// a user can pick, and of the shapes and the brush interpreter the tools
// need.  Commands configure a prototype and hand it to the session; the
// tool switcher makes prototypes current; the picture records duplicates,
// so a prototype keeps the user's settings for the run and is never
// stored.
//
// Each row of the table has a fixed number, which is its construction
// order, and a fixed identity for the whole run.  A layer that holds a
// row's class installs the row's maker before start-up; `constructAll`
// builds every installed row in row order, and `destroyAll` (registered to
// run at exit) destroys each at most once.  Rows whose classes are not part
// of the program stay empty.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class BRED_OP;
class PERS_OBJECT;

// What a row is: the persistent type, body and reference bytes its object
// is made with, and its kind code (-1 for the shapes and the brush
// interpreter, which are no operations).
struct PROTOTYPE_ROW {
    int32_t number;
    const char *className;
    int32_t type;
    int32_t bodyBytes;
    int32_t refBytes;
    int32_t kind;
};

constexpr int32_t PROTOTYPE_ROW_COUNT = 105;

// Row numbers the editor and the tool switcher name.
enum PROTOTYPE_NUMBER : int32_t {
    PROTO_BLUR = 2,
    PROTO_AVERAGE = 3,
    PROTO_BRIGHTEN = 4,
    PROTO_COLOR_BRUSH = 5,
    PROTO_COLOR_SPREAD = 7,
    PROTO_CONVERT_TO_BW = 10,
    PROTO_DARKEN = 14,
    PROTO_GAUSSIAN_BLUR = 24,
    PROTO_ERASE = 23,
    PROTO_SHARPEN = 35,
    PROTO_POSTERIZE = 40,
    PROTO_TWIRL = 49,
    PROTO_ZOOM_OUT = 57,
    PROTO_MOVE = 58,
    PROTO_SELECT = 59,
    PROTO_PAINT_TOOL = 60,
    PROTO_CLONE = 61,
    PROTO_SMUDGE = 62,
    PROTO_WATER = 63,
    PROTO_NEON_BRUSH = 64,
    PROTO_OPACITY_SPREAD = 65,
    PROTO_PERSPECTIVE = 66,
    PROTO_SHEAR = 67,
    PROTO_BUCKET = 68,
    PROTO_BEZIER_SELECT = 69,
    PROTO_DEFINE_TEXT = 76,
    PROTO_MODIFY_TEXT = 77,
    PROTO_CURVE_SELECT = 78,
    PROTO_GROW = 79,
    PROTO_ZOOM_IN = 80,
    PROTO_KNOT = 81,
    PROTO_PICK_COLOR = 82,
    PROTO_AREA = 83,
    PROTO_REVEAL = 85,
    PROTO_ROTATE = 86,
    PROTO_SCALE = 87,
    PROTO_STROKE_EFFECT = 88,
    PROTO_WATER_STROKE = 89,
    PROTO_SMUDGE_STROKE = 90,
    PROTO_GRABBER = 93,
    PROTO_PRESET_SHAPE = 94,
    PROTO_POLYGON_SELECT = 95,
    PROTO_FREESTR = 96,
    PROTO_RECTANGLE = 97,
    PROTO_CIRCLE = 98,
    PROTO_ELLIPSE = 99,
    PROTO_SQUARE = 100,
    PROTO_REGULAR_POLYGON = 101,
    PROTO_CONTROLLED_CUR = 102,
    PROTO_LINE_TOOL = 104,
    PROTO_CONTROLLED_STR = 105,
    // The rows only the effects fill (effects/effect_prototype_rows.cpp).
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

class OP_PROTOTYPES {
public:
    typedef PERS_OBJECT *(*MAKER)();

    // The row of a number from 1 to PROTOTYPE_ROW_COUNT; null otherwise.
    static const PROTOTYPE_ROW *viewRow(int32_t number);
    // Installs the maker of a row (before constructAll); -3 for a number
    // outside the table.
    static void setMaker(int32_t number, MAKER maker);
    // Builds every installed row not built yet, in row order.  A row whose
    // object cannot be made, or leaves an error, is reported with its class
    // in the where text; the rows after it are not built.
    static void constructAll();
    // Destroys every built row, the last built first, each at most once;
    // a later constructAll builds them again.
    static void destroyAll();
    // The row's object, null while it is not built.
    static PERS_OBJECT *view(int32_t number);
    // The row's object as an operation; null for rows that are none.
    static BRED_OP *viewOp(int32_t number);
    // Installs the makers of the rows whose classes live in the editor and
    // the layers below it: the zoom tools and the preset shapes.
    static void installEditorRows();
};
