/*
 * Keeps two parallel tables addressed by type id minus 1: the constant layout entries and the
 * builders that make objects of those types. A registrar constructed during static initialisation
 * passes its builder to registerPersType, which consults the layout entry to decide whether the id
 * may have one and then claims the slot. From then on viewPersBuilder hands the builder out. The
 * layout entries are constant-initialised, so they can be read before any registrar runs. The
 * builder slots change only through registerPersType, which fills a slot at most once and never
 * empties it.
 */
#include "foundation/pers_types.h"

#include <string>

#include "platform/console.h"

namespace {

// Indexed by type id - 1.
const PERS_TYPE_INFO typeTable[PERS_TYPE_COUNT] = {
    {"PERS_LIST_LINK", 4, 2, PERS_OBJECT_TYPE, 0}, // 1
    {"PICTURE_ROOT", 116, 19, PERS_OBJECT_TYPE, 0}, // 2
    {"", 4, 0, PERS_NO_CLASS, 0}, // 3
    {"REGION", 40, 5, PERS_OBJECT_TYPE, 0}, // 4
    {"CLIP_OP", 256, 8, PERS_OBJECT_TYPE, 0}, // 5
    {"MAGNIFY_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 6
    {"COLOR_SPREAD_OP", 220, 7, PERS_OBJECT_TYPE, 0}, // 7
    {"GRAPHIC_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 8
    {"REGION_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 9
    {"BRED_OP_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 10
    {"MOVE_OP", 72, 1, PERS_OBJECT_TYPE, 0}, // 11
    {"FREEHAND_STR", 76, 4, PERS_OBJECT_TYPE, 0}, // 12
    {"CONSTRAINED_STR", 72, 3, PERS_OBJECT_TYPE, 0}, // 13
    {"CONTROLLED_STR", 72, 3, PERS_OBJECT_TYPE, 0}, // 14
    {"SCALE_OP", 68, 1, PERS_OBJECT_TYPE, 0}, // 15
    {"CONSTRAINED_CUR", 80, 8, PERS_OBJECT_TYPE, 0}, // 16
    {"CONTROLLED_CUR", 80, 8, PERS_OBJECT_TYPE, 0}, // 17
    {"", 4, 0, PERS_NO_CLASS, 0}, // 18
    {"ERASE_OP", 208, 5, PERS_OBJECT_TYPE, 0}, // 19
    {"PAINT_OP", 204, 6, PERS_OBJECT_TYPE, 0}, // 20
    {"POINT_ARRAY", 24, 0, PERS_OBJECT_TYPE, 1}, // 21
    {"FLOAT_POINT_ARRAY", 24, 0, PERS_OBJECT_TYPE, 1}, // 22
    {"", 4, 0, PERS_NO_CLASS, 0}, // 23
    {"CONVOLUTION", 4, 0, PERS_OBJECT_TYPE, 0}, // 24
    {"BRIGHTEN_EFFECT", 28, 0, PERS_OBJECT_TYPE, 0}, // 25
    {"SHEAR_OP", 68, 1, PERS_OBJECT_TYPE, 0}, // 26
    {"AIR_BRUSH", 88, 2, PERS_OBJECT_TYPE, 0}, // 27
    {"", 4, 0, PERS_NO_CLASS, 0}, // 28
    {"COLOR", 4, 0, PERS_LEVEL_TYPE, 0}, // 29
    {"RTOP", 92, 5, PERS_OBJECT_TYPE, 0}, // 30
    {"FILL_INTERP", 4, 0, PERS_OBJECT_TYPE, 0}, // 31
    {"POINT_SPREAD", 108, 0, PERS_OBJECT_TYPE, 0}, // 32
    {"LINE_SPREAD", 68, 1, PERS_OBJECT_TYPE, 0}, // 33
    {"SHAPE_SPREAD", 84, 2, PERS_OBJECT_TYPE, 0}, // 34
    {"COLOR_POINT_SPREAD", 4, 1, PERS_OBJECT_TYPE, 0}, // 35
    {"COLOR_LINE_SPREAD", 4, 1, PERS_OBJECT_TYPE, 0}, // 36
    {"COLOR_SHAPE_SPREAD", 4, 1, PERS_OBJECT_TYPE, 0}, // 37
    {"OPACITY_POINT_SPREAD", 8, 1, PERS_OBJECT_TYPE, 0}, // 38
    {"OPACITY_LINE_SPREAD", 8, 1, PERS_OBJECT_TYPE, 0}, // 39
    {"OPACITY_SHAPE_SPREAD", 8, 1, PERS_OBJECT_TYPE, 0}, // 40
    {"BRUSH", 88, 2, PERS_OBJECT_TYPE, 0}, // 41
    {"GRAPH_LINE_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 42
    {"GRAPH_LINE", 28, 1, PERS_OBJECT_TYPE, 0}, // 43
    {"COLOR_CORR_EFFECT", 4148, 2, PERS_OBJECT_TYPE, 0}, // 44
    {"COLOR_CORR_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 45
    {"ROTATE_OP", 64, 1, PERS_OBJECT_TYPE, 0}, // 46
    {"POLYPOINT", 72, 3, PERS_OBJECT_TYPE, 0}, // 47
    {"PERSD_ARRAY", 8, 0, PERS_OBJECT_TYPE, 2}, // 48
    {"PERS_REF_ARRAY", 4, 1, PERS_OBJECT_TYPE, 1}, // 49
    {"BIT_ROW_ARRAY", 20, 1, PERS_OBJECT_TYPE, 1}, // 50
    {"PIX_MAP", 108, 2, PERS_OBJECT_TYPE, 0}, // 51
    {"BIT_ROW", 8, 0, PERS_OBJECT_TYPE, 1}, // 52
    {"", 4, 0, PERS_NO_CLASS, 0}, // 53
    {"REVEAL_OP", 280, 8, PERS_OBJECT_TYPE, 0}, // 54
    {"CLONE_OP", 256, 8, PERS_OBJECT_TYPE, 0}, // 55
    {"POSTERIZE_EFFECT", 28, 0, PERS_OBJECT_TYPE, 0}, // 56
    {"LENS", 96, 5, PERS_OBJECT_TYPE, 0}, // 57
    {"SELECTION", 12, 5, PERS_OBJECT_TYPE, 0}, // 58
    {"GROUP", 92, 6, PERS_OBJECT_TYPE, 0}, // 59
    {"LENS_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 60
    {"GROUP_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 61
    {"BORDER_INTERP", 12, 0, PERS_OBJECT_TYPE, 0}, // 62
    {"PERSPECTIVE_OP", 96, 1, PERS_OBJECT_TYPE, 0}, // 63
    {"RECTANGLE", 72, 3, PERS_OBJECT_TYPE, 0}, // 64
    {"LENS_LIBRARY_ROOT", 4, 1, PERS_OBJECT_TYPE, 0}, // 65
    {"COLOR_LIBRARY_ROOT", 4, 1, PERS_OBJECT_TYPE, 0}, // 66
    {"", 4, 0, PERS_NO_CLASS, 0}, // 67
    {"a record of the lens library", 20, 2, PERS_OBJECT_TYPE, 0}, // 68
    {"", 4, 0, PERS_NO_CLASS, 0}, // 69
    {"a typed persistent list of the lens library (kept by LENS_LIBRARY_ROOT and LENS_REF_LIB)", 8, 2, PERS_OBJECT_TYPE, 0}, // 70
    {"", 4, 0, PERS_NO_CLASS, 0}, // 71
    {"COLOR_ELEMENT_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 72
    {"", 4, 0, PERS_NO_CLASS, 0}, // 73
    {"BRUSH_LIBRARY_ROOT", 4, 1, PERS_OBJECT_TYPE, 0}, // 74
    {"TEMPLATE_LIBRARY_ROOT", 4, 1, PERS_OBJECT_TYPE, 0}, // 75
    {"BRUSH_ELEMENT_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 76
    {"SHAPE_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 77
    {"FLIP_OP", 64, 1, PERS_OBJECT_TYPE, 0}, // 78
    {"MAGNIFY_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 79
    {"REDUCE_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 80
    {"BLUR_OP", 208, 5, PERS_OBJECT_TYPE, 0}, // 81
    {"SHARPEN_OP", 208, 5, PERS_OBJECT_TYPE, 0}, // 82
    {"POSTERIZE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 83
    {"BRIGHTEN_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 84
    {"DARKEN_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 85
    {"CONVERT_TO_BW_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 86
    {"CONVERT_TO_BW_EFFECT", 4132, 0, PERS_OBJECT_TYPE, 0}, // 87
    {"REDUCE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 88
    {"", 4, 0, PERS_NO_CLASS, 0}, // 89
    {"EMBOSS_EFFECT", 36, 0, PERS_OBJECT_TYPE, 0}, // 90
    {"MAXIMUM_EFFECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 91
    {"MINIMUM_EFFECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 92
    {"AVERAGE_EFFECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 93
    {"", 4, 0, PERS_NO_CLASS, 0}, // 94
    {"LENS_REF_LIB", 4, 1, PERS_OBJECT_TYPE, 0}, // 95
    {"MOTION_BLUR_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 96
    {"MOSAIC_EFFECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 97
    {"MOSAIC_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 98
    {"ADD_NOISE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 99
    {"ADD_NOISE_EFFECT", 16, 0, PERS_OBJECT_TYPE, 0}, // 100
    {"a small record of the paste operations", 8, 1, PERS_OBJECT_TYPE, 0}, // 101
    {"NEIGHBOR_EFFECT", 8, 0, PERS_LEVEL_TYPE, 0}, // 102
    {"MAXIMUM_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 103
    {"MINIMUM_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 104
    {"", 4, 0, PERS_NO_CLASS, 0}, // 105
    {"MEDIAN_EFFECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 106
    {"AVERAGE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 107
    {"MEDIAN_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 108
    {"NEGATIVE_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 109
    {"NEGATIVE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 110
    {"", 4, 0, PERS_NO_CLASS, 0}, // 111
    {"DESPECKLE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 112
    {"DESPECKLE_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 113
    {"EMBOSS_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 114
    {"GAUSSIAN_BLUR_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 115
    {"GAUSSIAN_BLUR_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 116
    {"EQUALIZE_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 117
    {"CONTRAST_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 118
    {"CONTRAST_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 119
    {"EDGE_OP", 208, 5, PERS_OBJECT_TYPE, 0}, // 120
    {"", 4, 0, PERS_NO_CLASS, 0}, // 121
    {"", 4, 0, PERS_NO_CLASS, 0}, // 122
    {"MOTION_BLUR_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 123
    {"CONTRAST_MAP_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 124
    {"CONTRAST_MAP_EFFECT", 4232, 0, PERS_OBJECT_TYPE, 0}, // 125
    {"EQUALIZE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 126
    {"SMUDGE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 127
    {"SMUDGE_EFFECT", 4, 0, PERS_OBJECT_TYPE, 0}, // 128
    {"PATTERN_ELMT", 68, 2, PERS_OBJECT_TYPE, 0}, // 129
    {"the typed persistent list of pattern elements", 8, 2, PERS_OBJECT_TYPE, 0}, // 130
    {"PATTERN_LIBRARY_ROOT", 4, 2, PERS_OBJECT_TYPE, 0}, // 131
    {"PATTERN_OP", 208, 7, PERS_OBJECT_TYPE, 0}, // 132
    {"CYLINDER_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 133
    {"CYLINDER_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 134
    {"SPHERE_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 135
    {"SPHERE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 136
    {"RIPPLE_EFFECT", 28, 0, PERS_OBJECT_TYPE, 0}, // 137
    {"RIPPLE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 138
    {"CONVERT_TO_GRAY_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 139
    {"CONVERT_TO_GRAY_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 140
    {"ENHANCE_EDGE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 141
    {"TY_TEXT", 244, 1, PERS_OBJECT_TYPE, 1}, // 142
    {"TRACE_CONTOURS_EFFECT", 16, 0, PERS_OBJECT_TYPE, 0}, // 143
    {"TRACE_CONTOURS_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 144
    {"SHADOW_OP", 240, 6, PERS_OBJECT_TYPE, 0}, // 145
    {"SELECTED_ITEM_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 146
    {"BLUR_3X3_EFFECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 147
    {"BLUR_5X5_EFFECT", 4, 0, PERS_OBJECT_TYPE, 0}, // 148
    {"EDGE_EFFECT", 4, 0, PERS_OBJECT_TYPE, 0}, // 149
    {"ENHANCE_EDGE_EFFECT", 4, 0, PERS_OBJECT_TYPE, 0}, // 150
    {"SHARP_3X3_EFFECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 151
    {"SHARP_5X5_EFFECT", 4, 0, PERS_OBJECT_TYPE, 0}, // 152
    {"", 4, 0, PERS_NO_CLASS, 0}, // 153
    {"LOW_RES_CLIP_OP", 272, 12, PERS_OBJECT_TYPE, 0}, // 154
    {"LOW_RES_CLONE_OP", 272, 12, PERS_OBJECT_TYPE, 0}, // 155
    {"LOW_RES_PATTERN_OP", 272, 13, PERS_OBJECT_TYPE, 0}, // 156
    {"LOW_RES_REVEAL_OP", 276, 13, PERS_OBJECT_TYPE, 0}, // 157
    {"TWIRL_EFFECT", 20, 0, PERS_OBJECT_TYPE, 0}, // 158
    {"RGB_COLOR", 16, 0, PERS_OBJECT_TYPE, 0}, // 159
    {"CMYK_COLOR", 20, 0, PERS_OBJECT_TYPE, 0}, // 160
    {"TWIRL_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 161
    {"REVOLVE_EFFECT", 16, 0, PERS_LEVEL_TYPE, 0}, // 162
    {"", 4, 0, PERS_NO_CLASS, 0}, // 163
    {"", 4, 0, PERS_NO_CLASS, 0}, // 164
    {"", 4, 0, PERS_NO_CLASS, 0}, // 165
    {"", 4, 0, PERS_NO_CLASS, 0}, // 166
    {"JX_EDGE_EFFECT", 36, 0, PERS_OBJECT_TYPE, 0}, // 167
    {"PHOTOGRAIN_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 168
    {"", 4, 0, PERS_NO_CLASS, 0}, // 169
    {"BUILD_UP_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 170
    {"", 4, 0, PERS_NO_CLASS, 0}, // 171
    {"PHOTOGRAIN_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 172
    {"DIFFUSE_EFFECT", 16, 0, PERS_OBJECT_TYPE, 0}, // 173
    {"DIFFUSE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 174
    {"", 4, 0, PERS_NO_CLASS, 0}, // 175
    {"CRYSTALIZE_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 176
    {"CRYSTALIZE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 177
    {"POINTILLIZE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 178
    {"POINTILLIZE_EFFECT", 20, 1, PERS_OBJECT_TYPE, 0}, // 179
    {"", 4, 0, PERS_NO_CLASS, 0}, // 180
    {"", 4, 0, PERS_NO_CLASS, 0}, // 181
    {"", 4, 0, PERS_NO_CLASS, 0}, // 182
    {"MASK", 16, 2, PERS_OBJECT_TYPE, 0}, // 183
    {"the typed persistent list of textures (kept by TEXTURE_LIB_ROOT)", 8, 2, PERS_OBJECT_TYPE, 0}, // 184
    {"TEXTURE_LIB_ROOT", 4, 1, PERS_OBJECT_TYPE, 0}, // 185
    {"TEXTURE", 132, 2, PERS_OBJECT_TYPE, 0}, // 186
    {"", 4, 0, PERS_NO_CLASS, 0}, // 187
    {"MEDIUM", 168, 2, PERS_OBJECT_TYPE, 0}, // 188
    {"MEDIA_LIB_ROOT", 4, 1, PERS_OBJECT_TYPE, 0}, // 189
    {"the typed persistent list of a MEDIA", 8, 2, PERS_OBJECT_TYPE, 0}, // 190
    {"the typed persistent list of MEDIA_LIB_ROOT", 8, 2, PERS_OBJECT_TYPE, 0}, // 191
    {"MEDIA", 132, 1, PERS_OBJECT_TYPE, 0}, // 192
    {"LINE_BRUSH", 12, 0, PERS_OBJECT_TYPE, 0}, // 193
    {"the page list of a RASTER_FILE", 8, 2, PERS_OBJECT_TYPE, 0}, // 194
    {"PAGE", 12, 1, PERS_OBJECT_TYPE, 0}, // 195
    {"RASTER_FILE", 84, 1, PERS_OBJECT_TYPE, 0}, // 196
    {"PERS_OBJECT_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 197
    {"a small record of the colour sources", 68, 1, PERS_OBJECT_TYPE, 0}, // 198
    {"a typed persistent list kept by PICTURE_ROOT", 8, 2, PERS_OBJECT_TYPE, 0}, // 199
    {"PLUG_IN_EFFECT_OP", 208, 7, PERS_OBJECT_TYPE, 0}, // 200
    {"", 4, 0, PERS_NO_CLASS, 0}, // 201
    {"", 4, 0, PERS_NO_CLASS, 0}, // 202
    {"ROTATE_PIC_OP", 208, 4, PERS_OBJECT_TYPE, 0}, // 203
    {"PAGE_DATA_ARRAY", 8, 0, PERS_OBJECT_TYPE, 2}, // 204
    {"", 80, 8, PERS_NULL_TYPE, 0}, // 205
    {"ELLIPSE_BRUSH", 96, 2, PERS_OBJECT_TYPE, 0}, // 206
    {"DE_INTERLACE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 207
    {"the effect of DE_INTERLACE_OP", 8, 0, PERS_OBJECT_TYPE, 0}, // 208
    {"VIDEO_COLOR_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 209
    {"VIDEO_COLOR_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 210
    {"WATER_OP", 208, 5, PERS_OBJECT_TYPE, 0}, // 211
    {"RASTER", 80, 1, PERS_OBJECT_TYPE, 0}, // 212
    {"COLOR_BRUSH_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 213
    {"COLOR_BRUSH_EFFECT", 28, 0, PERS_OBJECT_TYPE, 0}, // 214
    {"", 4, 0, PERS_NO_CLASS, 0}, // 215
    {"a typed persistent list", 8, 2, PERS_OBJECT_TYPE, 0}, // 216
    {"NEON_BRUSH_OP", 212, 8, PERS_OBJECT_TYPE, 0}, // 217
    {"POLY_GC", 64, 3, PERS_OBJECT_TYPE, 0}, // 218
    {"IMAGE_CLIP", 84, 1, PERS_OBJECT_TYPE, 0}, // 219
    {"BUCKET_OP", 228, 6, PERS_OBJECT_TYPE, 0}, // 220
    {"RESIZE_PIC_OP", 216, 4, PERS_OBJECT_TYPE, 0}, // 221
    {"STROKE_EFFECT_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 222
    {"WATER_EFFECT", 4, 0, PERS_OBJECT_TYPE, 0}, // 223
    {"PIX_ARRAY_GC", 96, 2, PERS_OBJECT_TYPE, 0}, // 224
    {"", 4, 0, PERS_NO_CLASS, 0}, // 225
    {"", 4, 0, PERS_NO_CLASS, 0}, // 226
    {"", 4, 0, PERS_NO_CLASS, 0}, // 227
    {"", 4, 0, PERS_NO_CLASS, 0}, // 228
    {"", 4, 0, PERS_NO_CLASS, 0}, // 229
    {"IMAGE_CLIP_LIB_ROOT", 4, 1, PERS_OBJECT_TYPE, 0}, // 230
    {"the typed persistent list of image clips (kept by IMAGE_CLIP_LIB_ROOT)", 8, 2, PERS_OBJECT_TYPE, 0}, // 231
    {"TEXTURE_PAPER_OP", 216, 8, PERS_OBJECT_TYPE, 0}, // 232
    {"OP_LAYER", 148, 9, PERS_OBJECT_TYPE, 0}, // 233
    {"the typed persistent list of op-layer lists kept by PICTURE_ROOT", 8, 2, PERS_OBJECT_TYPE, 0}, // 234
    {"SPOT_COLOR_LAYER", 148, 10, PERS_OBJECT_TYPE, 0}, // 235
    {"OPACITY_ARRAY", 16, 0, PERS_OBJECT_TYPE, 1}, // 236
    {"a typed persistent list kept by PICTURE_ROOT", 8, 2, PERS_OBJECT_TYPE, 0}, // 237
    {"SCC_EFFECT", 1296, 0, PERS_OBJECT_TYPE, 0}, // 238
    {"HISTOGRAM_EFFECT", 4120, 0, PERS_OBJECT_TYPE, 0}, // 239
    {"END_POINTS_EFFECT", 56, 0, PERS_OBJECT_TYPE, 0}, // 240
    {"TONE_CAST_EFFECT", 696, 0, PERS_OBJECT_TYPE, 0}, // 241
    {"USM_EFFECT", 24, 0, PERS_OBJECT_TYPE, 0}, // 242
    {"SCC_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 243
    {"HISTOGRAM_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 244
    {"END_POINTS_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 245
    {"TONE_CAST_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 246
    {"USM_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 247
    {"", 4, 0, PERS_NO_CLASS, 0}, // 248
    {"BORDER_FILL_OP", 220, 7, PERS_OBJECT_TYPE, 0}, // 249
    {"LINE_TOOL_OP", 204, 6, PERS_OBJECT_TYPE, 0}, // 250
    {"GRADIENT_EFFECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 251
    {"GRAY_COLOR", 8, 0, PERS_OBJECT_TYPE, 0}, // 252
    {"a COLOR kind", 68, 0, PERS_OBJECT_TYPE, 0}, // 253
    {"LENS_MASK", 40, 3, PERS_OBJECT_TYPE, 0}, // 254
    {"RASTER_DATA_RECORD", 4, 0, PERS_OBJECT_TYPE, 1}, // 255
    {"SHEAR_EFFECT", 32, 1, PERS_OBJECT_TYPE, 0}, // 256
    {"SHEAR_EFFECT_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 257
    {"SHIFT_EFFECT", 16, 1, PERS_OBJECT_TYPE, 0}, // 258
    {"SHIFT_EFFECT_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 259
    {"SCALE_EFFECT", 36, 1, PERS_OBJECT_TYPE, 0}, // 260
    {"SCALE_EFFECT_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 261
    {"ROTATE_EFFECT", 24, 1, PERS_OBJECT_TYPE, 0}, // 262
    {"ROTATE_EFFECT_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 263
    {"FLIP_EFFECT", 24, 1, PERS_OBJECT_TYPE, 0}, // 264
    {"FLIP_EFFECT_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 265
    {"PERSPECTIVE_EFFECT", 76, 1, PERS_OBJECT_TYPE, 0}, // 266
    {"PERSPECTIVE_EFFECT_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 267
    {"", 4, 0, PERS_NO_CLASS, 0}, // 268
    {"LENS_TRANSFORM_EFFECT_OP", 316, 8, PERS_OBJECT_TYPE, 0}, // 269
    {"TRANSFORM_OBJECT_LIST", 8, 2, PERS_OBJECT_TYPE, 0}, // 270
    {"ROTATE_OBJECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 271
    {"SCALE_OBJECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 272
    {"SHEAR_OBJECT", 12, 0, PERS_OBJECT_TYPE, 0}, // 273
    {"FLIP_OBJECT", 8, 0, PERS_OBJECT_TYPE, 0}, // 274
    {"PERSPECTIVE_OBJECT", 84, 0, PERS_OBJECT_TYPE, 0}, // 275
    {"OPACITY_UNIFORM_SPREAD", 8, 1, PERS_OBJECT_TYPE, 0}, // 276
    {"UNIFORM_SPREAD", 60, 0, PERS_OBJECT_TYPE, 0}, // 277
    {"PERS_OBJECT_TABLE", 988, 0, PERS_OBJECT_TYPE, 0}, // 278
    {"INT_OBJECT", 40, 1, PERS_LEVEL_TYPE, 0}, // 279
    {"BRED_OP", 44, 1, PERS_LEVEL_TYPE, 0}, // 280
    {"GEOM_OP", 44, 1, PERS_LEVEL_TYPE, 0}, // 281
    {"GRAPHIST_GI_OP", 204, 4, PERS_LEVEL_TYPE, 0}, // 282
    {"ANALYTIC_SHAPE", 72, 3, PERS_LEVEL_TYPE, 0}, // 283
    {"an effect base class", 20, 1, PERS_LEVEL_TYPE, 0}, // 284
    {"AREA_EFFECT", 4, 0, PERS_LEVEL_TYPE, 0}, // 285
    {"ATTENUATOR", 4, 0, PERS_LEVEL_TYPE, 0}, // 286
    {"", 4, 0, PERS_NO_CLASS, 0}, // 287
    {"COLOR_EFFECT", 4, 0, PERS_LEVEL_TYPE, 0}, // 288
    {"", 4, 0, PERS_NO_CLASS, 0}, // 289
    {"the base of the colour spreads", 4, 1, PERS_LEVEL_TYPE, 0}, // 290
    {"EFFECT", 4, 0, PERS_LEVEL_TYPE, 0}, // 291
    {"EFFECT_OP", 204, 5, PERS_LEVEL_TYPE, 0}, // 292
    {"", 12, 0, PERS_NO_CLASS, 0}, // 293
    {"GEOM_COMP", 64, 1, PERS_LEVEL_TYPE, 0}, // 294
    {"GEOM_INTERP", 4, 0, PERS_LEVEL_TYPE, 0}, // 295
    {"GRAPHIC", 92, 5, PERS_LEVEL_TYPE, 0}, // 296
    {"", 48, 3, PERS_NO_CLASS, 0}, // 297
    {"LOW_RES_RASTER_OP", 272, 12, PERS_LEVEL_TYPE, 0}, // 298
    {"", 8, 0, PERS_NO_CLASS, 0}, // 299
    {"PERS_LIST_BASE", 8, 0, PERS_LEVEL_TYPE, 0}, // 300
    {"PERS_LINKED_LIST", 8, 2, PERS_LEVEL_TYPE, 0}, // 301
    {"", 4, 0, PERS_NO_CLASS, 0}, // 302
    {"PIX_STORE", 4, 0, PERS_LEVEL_TYPE, 0}, // 303
    {"POINT_EFFECT", 12, 0, PERS_LEVEL_TYPE, 0}, // 304
    {"POLYCUR", 80, 8, PERS_LEVEL_TYPE, 0}, // 305
    {"POLYSTR", 72, 3, PERS_LEVEL_TYPE, 0}, // 306
    {"RASTER_OP", 256, 8, PERS_LEVEL_TYPE, 0}, // 307
    {"", 16, 0, PERS_NO_CLASS, 0}, // 308
    {"SOURCE", 4, 0, PERS_LEVEL_TYPE, 0}, // 309
    {"SPECIAL_TRANSFORM_EFFECT", 8, 1, PERS_LEVEL_TYPE, 0}, // 310
    {"SPREAD", 60, 0, PERS_LEVEL_TYPE, 0}, // 311
    {"the base of the brush interpreters", 4, 0, PERS_LEVEL_TYPE, 0}, // 312
    {"TRANSFORM_EFFECT", 4, 0, PERS_LEVEL_TYPE, 0}, // 313
    {"TRANSFORM_OBJECT", 4, 0, PERS_LEVEL_TYPE, 0}, // 314
    {"TRANSFORM_OP", 60, 1, PERS_LEVEL_TYPE, 0}, // 315
    {"OPACITY_SPREAD", 8, 1, PERS_LEVEL_TYPE, 0}, // 316
    {"CONTROLLED_BEZIER_CUR", 80, 8, PERS_OBJECT_TYPE, 0}, // 317
    {"a transform operation made by the SESSION over a SHAPE_LIST", 60, 1, PERS_OBJECT_TYPE, 0}, // 318
    {"MASK_MOVE_OP", 60, 1, PERS_OBJECT_TYPE, 0}, // 319
    {"COMPRESSED_RASTER", 68, 1, PERS_OBJECT_TYPE, 0}, // 320
    {"PAINT_SOURCE_OP", 208, 6, PERS_OBJECT_TYPE, 0}, // 321
    {"WAVE_EFFECT", 304, 0, PERS_OBJECT_TYPE, 0}, // 322
    {"WAVE_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 323
    {"WAVE_C_EFFECT", 152, 0, PERS_OBJECT_TYPE, 0}, // 324
    {"WAVE_C_OP", 204, 5, PERS_OBJECT_TYPE, 0}, // 325
    {"BEVEL_FILL_OP", 232, 7, PERS_OBJECT_TYPE, 0}, // 326
};

// Gives the first of 326 slots as a bare pointer, so the length is lost and no index is checked
// here. Callers must first make sure that the type id lies in 1 to 326 and then subtract 1. Both
// users below do so, one through viewPersTypeInfo and the other with its own test.
PERS_BUILDER *builders()
{
    // The empty initialiser sets each slot to null, and null is what marks a type without a
    // builder: registerPersType takes it as free and viewPersBuilder passes it on as the answer.
    // The array has to be static, because the returned pointer is used after this function ends
    // and the entries must last from one call to the next.
    static PERS_BUILDER table[PERS_TYPE_COUNT] = {};
    return table;
}

} // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it. Null means only that the id is out of range. An id without a class, such as 3,
// still yields an entry, with kind PERS_NO_CLASS and 4 body bytes, so a caller that needs a class
// has to look at the kind as well. PERS_OBJECT_TABLE::fillDefaults relies on getting an entry for
// such ids too, since it writes a size and a slot count for each id.
const PERS_TYPE_INFO *viewPersTypeInfo(int32_t type)
{
    // Ids start at 1, so 0 is as invalid as a negative number: it would give index -1 below. The
    // upper bound is inclusive, with 326 reading the last row at index 325 and 327 refused.
    if (type < 1 || type > PERS_TYPE_COUNT)
        return nullptr;
    // The row's position alone ties it to its id; the numbers behind the rows are just comments.
    // Type 49 reads row 48, the PERS_REF_ARRAY entry, and type 278 reads row 277, whose 988 body
    // bytes agree with PERS_OBJECT_TABLE_BODY. Adding or removing a row in the middle would shift
    // the ids after it, which is why ids without a class keep a row of their own. A missing row at
    // the end would still compile: the language fills the rest with zeros, which reads as
    // PERS_NO_CLASS with a null name.
    return &typeTable[type - 1];
}

// Claims the slot of a type in three steps: find the layout entry, check that its kind allows a
// builder, then store the builder if the slot is still free. Type 278 is a PERS_OBJECT_TYPE and
// can be claimed, whereas 300 is a PERS_LEVEL_TYPE, 205 a PERS_NULL_TYPE and 3 has no class, so
// those are turned down. A null builder is turned down too. The refusals share one result, so a
// caller who needs the reason must look at the entry and the slot itself.
Boolean registerPersType(int32_t type, PERS_BUILDER builder)
{
    // This lookup is also the range check for the whole function: a non-null entry proves that the
    // id is in 1 to 326, and the slot index further down depends on that.
    const PERS_TYPE_INFO *info = viewPersTypeInfo(type);
    // The null test has to stay first, since the kind is read through the same pointer. A null
    // builder is refused because storing it would leave the slot looking free: the call would
    // report success, yet viewPersBuilder would still answer null and a later registration could
    // take the id.
    if (info == nullptr || info->kind != PERS_OBJECT_TYPE || builder == nullptr)
        return FALSE;
    // A reference, so that the assignment below lands in the shared table; with a plain copy the
    // builder would be lost on return. The index is between 0 and 325 here.
    PERS_BUILDER &slot = builders()[type - 1];
    // The first registration wins, and offering the very same builder again is refused as well.
    // When two source files register one id, the winner depends on which of them is initialised
    // first, an order the language does not fix between files.
    if (slot != nullptr)
        return FALSE;
    // Nothing undoes this store, so the builder stays for the rest of the run. The test above and
    // the store are separate steps without a lock, which means that registrations must not run on
    // two threads at once.
    slot = builder;
    return TRUE;
}

// Null has several meanings here: the id is out of range, its kind can never have a builder, or it
// is an object type whose builder has not been registered. A caller who has to tell these apart
// needs the kind from viewPersTypeInfo; for 205, for instance, null is the normal answer, because
// registerPersType refuses a PERS_NULL_TYPE. The answer also depends on the moment of the call:
// during static initialisation a type can still read null because its registrar has yet to run.
PERS_BUILDER viewPersBuilder(int32_t type)
{
    // Tested here because builders() checks nothing. The bounds must stay the same as in
    // viewPersTypeInfo, so that an id which could be registered can also be looked up.
    if (type < 1 || type > PERS_TYPE_COUNT)
        return nullptr;
    // The pointer is returned by value, so a caller can run the builder but cannot change the
    // registry through it. For type 278 this reads slot 277, which holds buildPersObject for
    // PERS_OBJECT_TABLE once the registrar beside that class has run.
    return builders()[type - 1];
}

// Runs during static initialisation: a clash is a programming error, told on
// the console since nothing can report it yet.
PERS_TYPE_REGISTRAR::PERS_TYPE_REGISTRAR(int32_t type, PERS_BUILDER builder)
{
    // The registration is the whole effect of constructing a registrar: the object keeps no data,
    // and destroying it does not give the slot back. A refusal does not stop the program. After a
    // clash the earlier builder stays in use, while an id of the wrong kind simply keeps its null
    // slot.
    if (!registerPersType(type, builder)) {
        // The text names the id but not the reason, because registerPersType returns only FALSE.
        // For type 300 it says that type 300 cannot be registered, and the kind in the type table
        // then explains why. The line is put together completely first, so it goes out in a single
        // write.
        std::string line = "Warning : PERS_TYPE_REGISTRAR  : type " + std::to_string(type) +
                           " cannot be registered\n";
        // The pointer refers to the buffer of line, which is gone at the end of this block. For a
        // static registrar this call happens before main begins, so consoleWrite must not depend
        // on any setup done in main.
        consoleWrite(line.c_str());
    }
}
