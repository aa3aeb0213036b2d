/*
 * Keeps a constant table of row descriptions beside a run-time table of makers and the objects
 * they built, both addressed by the same row number. Makers are installed first, constructAll then
 * calls them in ascending row order and logs each success, and destroyAll walks that log
 * backwards. Lookups never build anything, so they give null until constructAll has reached the
 * row. A failure stops the building but keeps the rows already made, and a later call resumes with
 * those still missing.
 */
#include "editor/op_prototypes.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "editor/display/zoom_ops.h"
#include "editor/grabber_op.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/ellipse.h"
#include "geometry/rectangle.h"
#include "geometry/regular_polygon.h"
#include "picture/op_bases/bred_op.h"

namespace {

// viewRow finds an entry by position alone, so entries must stay in number order without gaps: row
// n sits at index n - 1.
const PROTOTYPE_ROW ROWS[PROTOTYPE_ROW_COUNT] = {
    {1, "ADD_NOISE_OP", 99, 204, 24, 16},
    {2, "BLUR_OP", 81, 208, 24, 2},
    {3, "AVERAGE_OP", 107, 204, 24, 21},
    {4, "BRIGHTEN_OP", 84, 204, 24, 6},
    {5, "COLOR_BRUSH_OP", 213, 204, 24, 53},
    {6, "COLOR_CORR_OP", 45, 204, 24, 17},
    {7, "COLOR_SPREAD_OP", 7, 220, 32, 13},
    {8, "CONTRAST_OP", 119, 204, 24, 23},
    {9, "CONTRAST_MAP_OP", 124, 204, 24, 29},
    {10, "CONVERT_TO_BW_OP", 86, 204, 24, 12},
    {11, "CONVERT_TO_GRAY_OP", 140, 204, 24, 32},
    {12, "CRYSTALIZE_OP", 177, 204, 24, 46},
    {13, "CYLINDER_OP", 134, 204, 24, 33},
    {14, "DARKEN_OP", 85, 204, 24, 7},
    {15, "DE_INTERLACE_OP", 207, 204, 24, 50},
    {16, "DESPECKLE_OP", 112, 204, 24, 24},
    {17, "DIFFUSE_OP", 174, 204, 24, 45},
    {18, "EDGE_OP", 120, 208, 24, 27},
    {19, "EMBOSS_OP", 114, 204, 24, 25},
    {20, "END_POINTS_OP", 245, 204, 24, 85},
    {21, "ENHANCE_EDGE_OP", 141, 204, 24, 36},
    {22, "EQUALIZE_OP", 126, 204, 24, 30},
    {23, "ERASE_OP", 19, 208, 24, 1},
    {24, "GAUSSIAN_BLUR_OP", 116, 204, 24, 26},
    {25, "HISTOGRAM_OP", 244, 204, 24, 84},
    {26, "MAGNIFY_OP", 6, 204, 24, 10},
    {27, "MAXIMUM_OP", 103, 204, 24, 18},
    {28, "MEDIAN_OP", 108, 204, 24, 20},
    {29, "MINIMUM_OP", 104, 204, 24, 19},
    {30, "MOSAIC_OP", 98, 204, 24, 15},
    {31, "MOTION_BLUR_OP", 96, 204, 24, 14},
    {32, "NEGATIVE_OP", 110, 204, 24, 22},
    {33, "PAINT_OP (first)", 20, 204, 28, 39},
    {34, "PAINT_SOURCE_OP", 321, 208, 28, 105},
    {35, "SHARPEN_OP", 82, 208, 24, 3},
    {36, "BORDER_FILL_OP", 249, 220, 32, 89},
    {37, "PATTERN_OP", 132, 208, 32, 38},
    {38, "PHOTOGRAIN_OP", 168, 204, 24, 44},
    {39, "POINTILLIZE_OP", 178, 204, 24, 47},
    {40, "POSTERIZE_OP", 83, 204, 24, 9},
    {41, "REDUCE_OP", 88, 204, 24, 11},
    {42, "RIPPLE_OP", 138, 204, 24, 35},
    {43, "SCC_OP", 243, 204, 24, 83},
    {44, "SPHERE_OP", 136, 204, 24, 34},
    {45, "TEXTURE_PAPER_OP", 232, 216, 36, 82},
    {46, "TONE_CAST_OP (first)", 246, 204, 24, 86},
    {47, "TONE_CAST_OP (second)", 246, 204, 24, 86},
    {48, "TRACE_CONTOURS_OP", 144, 204, 24, 37},
    {49, "TWIRL_OP", 161, 204, 24, 42},
    {50, "VIDEO_COLOR_OP", 209, 204, 24, 51},
    {51, "USM_OP", 247, 204, 24, 87},
    {52, "WAVE_OP", 323, 204, 24, 106},
    {53, "WAVE_C_OP", 325, 204, 24, 107},
    {54, "CLIP_OP", 5, 256, 36, 5},
    {55, "LOW_RES_CLIP_OP", 154, 272, 52, 5},
    {56, "LENS_TRANSFORM_EFFECT_OP", 269, 316, 36, 99},
    {57, "ZOOM_OUT_OP", 0, 44, 8, 77},
    {58, "MOVE_OP", 11, 72, 8, 65},
    {59, "SELECT_OP", 0, 44, 8, 73},
    {60, "PAINT_OP (second)", 20, 204, 28, 39},
    {61, "CLONE_OP", 55, 256, 36, 4},
    {62, "SMUDGE_OP", 127, 204, 24, 31},
    {63, "WATER_OP", 211, 208, 24, 52},
    {64, "NEON_BRUSH_OP", 217, 212, 36, 54},
    {65, "OPACITY_SPREAD_OP", 0, 44, 8, 66},
    {66, "PERSPECTIVE_OP", 63, 96, 8, 78},
    {67, "SHEAR_OP", 26, 68, 8, 74},
    {68, "BUCKET_OP", 220, 228, 28, 55},
    {69, "BEZIER_SELECT_OP", 0, 44, 8, 98},
    {70, "SHIFT_EFFECT_OP", 259, 204, 24, 93},
    {71, "SHEAR_EFFECT_OP", 257, 204, 24, 92},
    {72, "SCALE_EFFECT_OP", 261, 204, 24, 95},
    {73, "ROTATE_EFFECT_OP", 263, 204, 24, 94},
    {74, "PERSPECTIVE_EFFECT_OP", 267, 204, 24, 97},
    {75, "FLIP_EFFECT_OP", 265, 204, 24, 96},
    {76, "DEFINE_TEXT_OP", 0, 44, 8, 60},
    {77, "MODIFY_TEXT_OP", 0, 44, 8, 100},
    {78, "CURVE_SELECT_OP", 0, 44, 8, 68},
    {79, "GROW_OP", 0, 44, 8, 63},
    {80, "ZOOM_IN_OP", 0, 44, 8, 76},
    {81, "KNOT_OP", 0, 44, 8, 64},
    {82, "PICK_COLOR_OP", 0, 44, 8, 67},
    {83, "AREA_OP", 0, 44, 8, 57},
    {84, "LOW_RES_REVEAL_OP", 157, 276, 56, 8},
    {85, "REVEAL_OP", 54, 280, 36, 8},
    {86, "ROTATE_OP", 46, 64, 8, 71},
    {87, "SCALE_OP", 15, 68, 8, 72},
    {88, "STROKE_EFFECT_OP (first)", 222, 204, 24, 56},
    {89, "STROKE_EFFECT_OP (second)", 222, 204, 24, 56},
    {90, "STROKE_EFFECT_OP (third)", 222, 204, 24, 56},
    {91, "HANDLE_SCALE_OP", 15, 68, 8, 79},
    {92, "SELECTION_HANDLE_SCALE_OP", 15, 68, 8, 91},
    {93, "GRABBER_OP", 0, 44, 8, 81},
    {94, "PRESET_SHAPE_OP", 0, 44, 8, 69},
    {95, "POLYGON_SELECT_OP", 0, 44, 8, 70},
    {96, "FREESTR_OP", 0, 44, 8, 62},
    {97, "RECTANGLE", 64, 72, 16, -1},
    {98, "CIRCLE", 16, 80, 36, -1},
    {99, "ELLIPSE", 16, 80, 36, -1},
    {100, "SQUARE", 13, 72, 16, -1},
    {101, "REGULAR_POLYGON", 13, 72, 16, -1},
    {102, "CONTROLLED_CUR", 17, 80, 36, -1},
    {103, "LINE_BRUSH", 193, 12, 4, -1},
    {104, "LINE_TOOL_OP", 250, 204, 28, 88},
    {105, "CONTROLLED_STR", 14, 72, 16, -1},

};

// The arrays indexed by row number have one slot more than there are rows, so that numbers from 1
// up index them directly; slot 0 stays unused. builtOrder is instead filled from index 0.
struct TABLE {
    OP_PROTOTYPES::MAKER makers[PROTOTYPE_ROW_COUNT + 1] = {};
    PERS_OBJECT *objects[PROTOTYPE_ROW_COUNT + 1] = {};
    // Set once a row is built; a destroyed row keeps it, so that it is
    // never built or destroyed again.
    std::bitset<PROTOTYPE_ROW_COUNT + 1> done;
    int32_t builtOrder[PROTOTYPE_ROW_COUNT] = {};
    int32_t builtCount = 0;
    bool exitRegistered = false;
};

// A function-local static is ready on first use, so makers can be installed even while other
// static objects are still being initialised.
TABLE &table()
{
    static TABLE theTable;
    return theTable;
}

void destroyAtExit() { OP_PROTOTYPES::destroyAll(); }

// Gives null when memory runs out instead of throwing, which constructAll turns into an
// out-of-memory report. Without arguments an instantiation matches MAKER and can be installed
// directly; with arguments it needs a captureless lambda around it.
template <class T, class... ARGS>
PERS_OBJECT *make(ARGS... args)
{
    return new (std::nothrow) T(args...);
}

} // namespace

// Also serves the other methods as their range check. Number 1 gives ROWS[0], 105 gives ROWS[104],
// and 0 or 106 gives null.
const PROTOTYPE_ROW *OP_PROTOTYPES::viewRow(int32_t number)
{
    if (number < 1 || number > PROTOTYPE_ROW_COUNT)
        return nullptr;
    return &ROWS[number - 1];
}

void OP_PROTOTYPES::setMaker(int32_t number, MAKER maker)
{
    if (viewRow(number) == nullptr) {
        reportInvalidInvocation("OP_PROTOTYPES::setMaker( long, MAKER )");
        return;
    }
    // Replaces any earlier maker. A row that is already built keeps its object; the new maker
    // counts only once that object has been destroyed and constructAll runs again.
    table().makers[number] = maker;
}

void OP_PROTOTYPES::constructAll()
{
    CALL_GUARD guard;
    TABLE &t = table();
    // Registered once per run, however often the rows are built and destroyed, so the exit list
    // holds a single call.
    if (!t.exitRegistered) {
        std::atexit(destroyAtExit);
        t.exitRegistered = true;
    }
    for (int32_t number = 1; number <= PROTOTYPE_ROW_COUNT; ++number) {
        // Skipping finished rows makes repeated calls harmless: makers installed after a first
        // call are picked up by the next without a second object for the earlier rows.
        if (t.makers[number] == nullptr || t.done.test(size_t(number)))
            continue;
        PERS_OBJECT *object = t.makers[number]();
        // An object that was made but left an error counts as failed too, and is deleted below
        // rather than entered in the table.
        if (object == nullptr || errorPending()) {
            char where[96];
            std::snprintf(where, sizeof where, "OP_PROTOTYPES::constructAll( ) row %d %s", number,
                          ROWS[number - 1].className);
            // The row names itself in the report, whatever failed.
            const int32_t code = errorPending() ? errorCode[errorLevel] : ERR_OUT_OF_MEMORY;
            // The text is copied out of the error slot because clearError and the new report
            // follow; the report must not read from the slot it is about to fill.
            char message[ERROR_MESSAGE_SIZE];
            std::snprintf(message, sizeof message, "%s", errorPending() ? errorMessage[errorLevel] : MSG_OUT_OF_MEMORY);
            {
                // The block ends the nested level before the error is cleared and reported again.
                // Deleting null does nothing, which covers the case where no object was made.
                NESTED_LEVEL cleanup;
                delete object;
            }
            clearError();
            reportError(code, message, where);
            return;
        }
        t.objects[number] = object;
        t.done.set(size_t(number));
        // Logged only after success, so destroyAll meets no half-made row. With just the editor's
        // makers installed the log reads 57, 80, 93, 97 to 102, 105, whatever order they were
        // installed in.
        t.builtOrder[t.builtCount++] = number;
    }
}

void OP_PROTOTYPES::destroyAll()
{
    TABLE &t = table();
    while (t.builtCount > 0) {
        // The count drops and the slot is emptied before the delete, so a destructor that looks up
        // its own row gets null and a nested call cannot delete the same object twice. A log of
        // 57, 80, 93 is taken as 93, 80, 57.
        const int32_t number = t.builtOrder[--t.builtCount];
        PERS_OBJECT *object = t.objects[number];
        t.objects[number] = nullptr;
        // A later start builds the row again.
        t.done.reset(size_t(number));
        delete object;
    }
}

PERS_OBJECT *OP_PROTOTYPES::view(int32_t number)
{
    // The range check comes first because the number indexes the array directly.
    return viewRow(number) != nullptr ? table().objects[number] : nullptr;
}

BRED_OP *OP_PROTOTYPES::viewOp(int32_t number)
{
    const PROTOTYPE_ROW *row = viewRow(number);
    // A negative kind rules a row out before its object is looked at: row 97 has -1 and gives null
    // even when built. Row 57 has 77 and goes on to the cast, which also yields null while the row
    // is unbuilt.
    if (row == nullptr || row->kind < 0)
        return nullptr;
    return dynamic_cast<BRED_OP *>(table().objects[number]);
}

// Only fills maker slots, so it must run before constructAll for these rows to be built by that
// call.
void OP_PROTOTYPES::installEditorRows()
{
    setMaker(PROTO_ZOOM_OUT, make<ZOOM_OUT_OP>);
    setMaker(PROTO_ZOOM_IN, make<ZOOM_IN_OP>);
    setMaker(PROTO_RECTANGLE, [] { return make<RECTANGLE>(RECTANGLE::newArgs()); });
    setMaker(PROTO_CIRCLE, make<CIRCLE>);
    setMaker(PROTO_ELLIPSE, make<ELLIPSE>);
    setMaker(PROTO_SQUARE, make<SQUARE>);
    // The arguments' types are deduced from the values, so the Boolean cast and the float suffix
    // decide what the constructor receives.
    setMaker(PROTO_REGULAR_POLYGON, [] { return make<REGULAR_POLYGON>(4, Boolean(FALSE), 0.0f); });
    setMaker(PROTO_CONTROLLED_CUR, [] { return make<CONTROLLED_CUR>(CONTROLLED_CUR::newArgs()); });
    setMaker(PROTO_CONTROLLED_STR, [] { return make<CONTROLLED_STR>(CONTROLLED_STR::newArgs()); });
    setMaker(PROTO_GRABBER, make<GRABBER_OP>);
}
