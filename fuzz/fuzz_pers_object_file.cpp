// Opens arbitrary bytes as a persistent object file: validation, the root,
// every object by id, and a walk of every list met.
//
// An input whose first byte is odd is a list of byte patches (three bytes
// of offset, one of value) applied to a valid file holding a layout table,
// a list, arrays and reference arrays, so that the fuzzer reaches the
// object readers from an empty corpus; any other input is the file itself.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/session.h"
#include "editor/session_move_ops.h"
#include "effects/add_noise_effect.h"
#include "effects/average.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/brighten_op.h"
#include "effects/contrast_effect.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/color_corr_op.h"
#include "effects/contrast_map_op.h"
#include "effects/end_points_op.h"
#include "effects/scc_op.h"
#include "effects/gaussian_blur.h"
#include "effects/negative_effect.h"
#include "effects/posterize_effect.h"
#include "effects/stylise_crystallise.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_photo_grain.h"
#include "effects/stylise_pointillise.h"
#include "effects/tone_cast_op.h"
#include "effects/video_color_effect.h"
#include "effects/edge_effects.h"
#include "effects/emboss.h"
#include "effects/motion_blur.h"
#include "effects/radial_distortions.h"
#include "effects/ripple_effect.h"
#include "effects/perspective_effect.h"
#include "effects/special_transform.h"
#include "effects/twirl_effect.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"
#include "effects/equalize_effect.h"
#include "effects/histogram_effect.h"
#include "effects/reduce_effect.h"
#include "effects/de_interlace_effect.h"
#include "effects/water_effect.h"
#include "effects/shadow_op.h"
#include "effects/rank_effects.h"
#include "effects/trace_contours.h"
#include "effects/unsharp_mask.h"
#include "effects/smudge_effect.h"
#include "effects/color_brush_effect.h"
#include "effects/stroke_effect_op.h"
#include "effects/texture_paper_op.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_ref_array.h"
#include "foundation/persd_array.h"
#include "foundation/ty_path.h"
#include "foundation/tests/numbered_pers_file.h"
#include "fuzz/fuzz_files.h"
#include "geometry/border_interp.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/brushes/line_brush.h"
#include "geometry/constrained_cur.h"
#include "geometry/controlled_bezier_cur.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/float_point_array.h"
#include "geometry/freehand_path_iterator.h"
#include "geometry/freehand_str.h"
#include "geometry/opacity_array.h"
#include "geometry/graph_line.h"
#include "geometry/pix_array_gc.h"
#include "geometry/point_array.h"
#include "geometry/polycur.h"
#include "geometry/polypoint.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "geometry/transform_object.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "paint/bucket_op.h"
#include "paint/build_up_effect.h"
#include "paint/color_spread.h"
#include "paint/color_spread_op.h"
#include "paint/erase_op.h"
#include "paint/fill_interp.h"
#include "paint/line_tool_op.h"
#include "paint/neon_brush_op.h"
#include "paint/border_fill_op.h"
#include "paint/bevel_fill_op.h"
#include "paint/clip_op.h"
#include "paint/clone_op.h"
#include "paint/reveal_op.h"
#include "paint/paint_op.h"
#include "paint/pattern_op.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/media.h"
#include "picture/libraries/texture.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/objects/op_layer.h"
#include "picture/op_masks/paste_mask.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/objects/spot_color_layer.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/spreads/point_spread.h"
#include "transforms/lens_transform_effect_op.h"
#include "transforms/low_res_clip_op.h"
#include "transforms/low_res_pattern_op.h"
#include "transforms/low_res_clone_op.h"
#include "transforms/low_res_reveal_op.h"
#include "transforms/move_op.h"
#include "transforms/perspective_op.h"
#include "transforms/picture_ops.h"
#include "transforms/rotate_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"
#include "pixels/color.h"
#include "picture/objects/snapshot.h"
#include "pixels/compressed_raster.h"
#include "shapesets/shape_list.h"
#include "shapesets/poly_gc.h"
#include "geometry/ty_text.h"
#include "effects/plug_in_effect_manager.h"
#include "effects/plug_in_effect_op.h"
#include "picture/tests/picture_object_doubles.h"

namespace {

const std::string &filePath()
{
    static const std::string path = processFilePath("fuzz_pers_object_file");
    return path;
}

// Border and bevel fills given stored border points, as a computed border
// leaves them.
template <class OP>
class FUZZ_BAND_OP : public OP {
public:
    FUZZ_BAND_OP() : OP(OP::newArgs()) {}
    void givePoints()
    {
        SHAPE_LIST *points = new SHAPE_LIST(SHAPE_LIST::newArgs());
        const float moved[9] = {1, 0, 5, 0, 1, -3, 0, 0, 1};
        for (int i = 0; i < 2; ++i) {
            const LONG_POINT at(10 + 20 * i, 12);
            POLYPOINT *point = new POLYPOINT(&at, 1);
            point->multiplyTransform(moved);
            points->addAtEnd(point);
        }
        this->putStoredPoints(points);
    }
};

// A neon op given brushes and colours of its own, as a recorded copy has.
class FUZZ_NEON_OP : public NEON_BRUSH_OP {
public:
    FUZZ_NEON_OP() : NEON_BRUSH_OP(NEON_BRUSH_OP::newArgs()) {}
    using NEON_BRUSH_OP::putGlowBrush;
    using NEON_BRUSH_OP::putGlowColor;
    using NEON_BRUSH_OP::putTubeBrush;
    using NEON_BRUSH_OP::putTubeColor;
};

// The picture's objects: a lens on a region with an operation, a group of
// it, and every typed list, with a record only old files hold.
PERS_OBJECT *pictureObjects()
{
    registerPictureTestTypes();
    REGION *region = new REGION(new RECTANGLE(LONG_POINT(2, 1), LONG_POINT(40, 30), RECTANGLE::newArgs()),
                                REGION::newArgs());
    LENS *lens = new LENS(region, LENS::newArgs());
    TEST_OP op(TEST_OP::newArgs());
    op.setRenderedBox(BBOX(3, 4, 5, 6), 2, 0);
    BRED_OP *copy = nullptr;
    lens->recordOp(&op, nullptr, &copy);
    lens->setObjectName("lens");
    GROUP *group = new GROUP(GROUP::newArgs());
    lens->setGroup(group);
    group->viewMemberList()->addAtEnd(lens);
    LENS_LIST *lenses = new LENS_LIST(LENS_LIST::newArgs());
    lenses->addAtEnd(lens);
    GROUP_LIST *groups = new GROUP_LIST(GROUP_LIST::newArgs());
    groups->addAtEnd(group);
    OP_LAYER_LIST *layers = new OP_LAYER_LIST(OP_LAYER_LIST::newArgs());
    LIST_OF_OP_LAYER_LIST *versions = new LIST_OF_OP_LAYER_LIST(LIST_OF_OP_LAYER_LIST::newArgs());
    versions->addAtEnd(layers);
    // A layer holding the lens, frozen up to it, with damage noted.
    OP_LAYER *layer = new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 63, 47), OP_LAYER::newArgs());
    GRAPHIC_LIST *layer_graphics = nullptr;
    LENS_LIST *layer_lenses = nullptr;
    layer->viewGraphicList(&layer_graphics);
    layer->viewLensList(&layer_lenses);
    layer_graphics->addAtEnd(lens);
    layer_lenses->addAtEnd(lens);
    layer->setFreezeMarker(lens, FALSE);
    BBOX damage(1, 2, 30, 40);
    layer->spreadDamageForward(damage, nullptr, nullptr);
    layers->addAtEnd(layer);
    LEGACY_LIST *legacy = new LEGACY_LIST(LEGACY_LIST::newArgs());
    legacy->addAtEnd(new LEGACY_RECORD(newPersArgs(LEGACY_RECORD_TYPE, 20, 12)));
    PERS_OBJECT_LIST *all = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    all->addAtEnd(lenses);
    all->addAtEnd(groups);
    all->addAtEnd(versions);
    all->addAtEnd(legacy);
    SNAPSHOT_LIST *snapshots = new SNAPSHOT_LIST(SNAPSHOT_LIST::newArgs());
    SNAPSHOT_REC *snapshot = new SNAPSHOT_REC(new COMPRESSED_RASTER(COMPRESSED_RASTER::newArgs()), "first");
    snapshot->takeThumbnail();
    snapshots->addAtEnd(snapshot);
    all->addAtEnd(snapshots);
    // A picture root with what a new one holds, a stencil region and a
    // thumbnail; the file's layout table is the template's own.
    PICTURE_ROOT *picture = new PICTURE_ROOT(PICTURE_ROOT::newArgs());
    delete picture->viewRef(1);
    picture->setRef(1, nullptr);
    picture->setDimensions(64, 48);
    picture->setStencilRegion(region);
    picture->setThumbnail(new COMPRESSED_RASTER(COMPRESSED_RASTER::newArgs()));
    all->addAtEnd(picture);
    REGION_LIST *regions = new REGION_LIST(REGION_LIST::newArgs());
    REGION *soft = new REGION(new RECTANGLE(LONG_POINT(0, 0), LONG_POINT(9, 9), RECTANGLE::newArgs()), REGION::newArgs());
    soft->setStoredSoftness(6);
    regions->addAtEnd(soft);
    all->addAtEnd(regions);
    RTOP *rtop = new RTOP(RTOP::newArgs());
    rtop->recordOp(&op, nullptr, &copy);
    all->addAtEnd(rtop);
    // Selections of items and of a region, their lists stored.
    SELECTION *selection = new SELECTION(TRUE, SELECTION::newArgs());
    selection->addLens(lens, FALSE);
    selection->addGroup(group, FALSE);
    selection->addRtop(rtop, FALSE);
    selection->storeLists();
    all->addAtEnd(selection);
    SELECTION *regional = new SELECTION(FALSE, SELECTION::newArgs());
    regional->setRegion(soft, FALSE);
    regional->storeLists();
    all->addAtEnd(regional);
    SPOT_COLOR spot(SPOT_COLOR::newArgs());
    spot.setName("spot");
    all->addAtEnd(new SPOT_COLOR_LAYER(OTYPE_CMYKA, BBOX(0, 0, 15, 15), &spot, SPOT_COLOR_LAYER::newArgs()));
    // A colour of each model.
    RGB_COLOR *rgb = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    rgb->setRGB(1.0f, 0.5f, 0.25f);
    all->addAtEnd(rgb);
    CMYK_COLOR *cmyk = new CMYK_COLOR(newPersArgs(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    cmyk->setCMYK(0.1f, 0.2f, 0.3f, 0.4f);
    all->addAtEnd(cmyk);
    GRAY_COLOR *gray = new GRAY_COLOR(newPersArgs(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    gray->setGray(0.5f);
    all->addAtEnd(gray);
    // An opacity spread of each kind (each with its geometric spread), and
    // a colour spread of the point kind.
    OPACITY_LINE_SPREAD *line_spread = new OPACITY_LINE_SPREAD(OPACITY_LINE_SPREAD::newArgs());
    line_spread->setOpacities(1.0f, 0.25f);
    line_spread->setBaseline(FLOAT_POINT(1, 2), FLOAT_POINT(40, 9));
    line_spread->setSpreadType(SPREAD_TYPE_LINEAR);
    all->addAtEnd(line_spread);
    OPACITY_SHAPE_SPREAD *shape_spread = new OPACITY_SHAPE_SPREAD(OPACITY_SHAPE_SPREAD::newArgs());
    RECTANGLE outline(LONG_POINT(2, 2), LONG_POINT(20, 20), RECTANGLE::newArgs());
    shape_spread->setShapeWithWidth(&outline, 6, 2, FALSE);
    all->addAtEnd(shape_spread);
    all->addAtEnd(new OPACITY_UNIFORM_SPREAD(OPACITY_UNIFORM_SPREAD::newArgs()));
    all->addAtEnd(new OPACITY_POINT_SPREAD(OPACITY_POINT_SPREAD::newArgs()));
    POINT_SPREAD *points = new POINT_SPREAD(SPREAD_COLOR_SOURCE, POINT_SPREAD::newArgs());
    const FLOAT_POINT three[3] = {FLOAT_POINT(0, 0), FLOAT_POINT(9, 0), FLOAT_POINT(4, 7)};
    points->setPoints(three, 3);
    all->addAtEnd(points);
    // A colour spread of each kind, a gradient fill holding its dragged
    // shape, and a recorded bucket fill with its colour and seed marker.
    COLOR_LINE_SPREAD *color_line = new COLOR_LINE_SPREAD(COLOR_LINE_SPREAD::newArgs());
    color_line->setColors(rgb, gray);
    color_line->setBaseline(FLOAT_POINT(3, 4), FLOAT_POINT(50, 20));
    all->addAtEnd(color_line);
    COLOR_SHAPE_SPREAD *color_shape = new COLOR_SHAPE_SPREAD(COLOR_SHAPE_SPREAD::newArgs());
    color_shape->setColors(gray, rgb);
    color_shape->setShapeWithWidth(&outline, 4, 2, FALSE);
    all->addAtEnd(color_shape);
    all->addAtEnd(new COLOR_POINT_SPREAD(COLOR_POINT_SPREAD::newArgs()));
    COLOR_SPREAD_OP *gradient = new COLOR_SPREAD_OP(COLOR_SPREAD_OP::newArgs());
    gradient->setType(703);
    gradient->setAngle(-30);
    gradient->setSecondColor(cmyk);
    GEOM_COMP *dragged = nullptr;
    gradient->noteConstructionBegin(LONG_POINT(0, 0), &dragged);
    if (dragged != nullptr)
        dragged->endConstruction();
    all->addAtEnd(gradient);
    BUCKET_OP bucket(BUCKET_OP::newArgs());
    bucket.setColorModel(903);
    bucket.setTolerances(0.1f, 0.2f, 0.3f, 0.4f);
    bucket.setSeedPoint(LONG_POINT(6, 7));
    bucket.Fill(FALSE);
    bucket.setColor(rgb);
    BRED_OP *bucket_copy = nullptr;
    bucket.duplicate(nullptr, &bucket_copy, nullptr);
    if (bucket_copy != nullptr)
        all->addAtEnd(bucket_copy);
    // The session's two move operations, one over a shape list.
    MASK_MOVE_OP *maskMove = new MASK_MOVE_OP();
    maskMove->setShapeList(new SHAPE_LIST(SHAPE_LIST::newArgs()));
    all->addAtEnd(maskMove);
    all->addAtEnd(new LENS_SOURCE_MOVE_OP());
    // The transform tools' records, with their parameters set.
    MOVE_OP *moveTool = new MOVE_OP();
    moveTool->setMoveTarget(7, -3, TRUE);
    all->addAtEnd(moveTool);
    ROTATE_OP *rotateTool = new ROTATE_OP();
    rotateTool->setAngle(30);
    rotateTool->setCentre(FLOAT_POINT(4.5f, 6.25f));
    all->addAtEnd(rotateTool);
    SCALE_OP *scaleTool = new SCALE_OP();
    scaleTool->setFactors(2.0f, 0.5f);
    all->addAtEnd(scaleTool);
    SHEAR_OP *shearTool = new SHEAR_OP();
    shearTool->setShearFactors(0.25f, 0.0f);
    all->addAtEnd(shearTool);
    FLIP_OP *flipTool = new FLIP_OP();
    flipTool->setFlipAngle(0.5f);
    all->addAtEnd(flipTool);
    PERSPECTIVE_OP *perspectiveTool = new PERSPECTIVE_OP();
    const float keystone[9] = {1.0f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.002f, 1.0f};
    perspectiveTool->setMatrix(keystone);
    all->addAtEnd(perspectiveTool);
    // Lens masks: one with a paste mask on a region, one with a pixel mask
    // (its outline and offset; the pixels are not stored here).
    LENS_MASK *pasted = new LENS_MASK(LENS_MASK::newArgs());
    pasted->setPasteMask(nullptr, soft, 1);
    all->addAtEnd(pasted);
    MASK *pixels = new MASK(MASK::newArgs());
    pixels->setOffset(LONG_POINT(-3, 7));
    pixels->setOutline(new RECTANGLE(LONG_POINT(1, 2), LONG_POINT(12, 9), RECTANGLE::newArgs()));
    ATTENUATOR *grey = pixels;
    LENS_MASK *greyed = new LENS_MASK(LENS_MASK::newArgs());
    greyed->setMask(&grey);
    all->addAtEnd(greyed);
    // The brightness operations with their effects: one with a fixed level
    // and an interpreter, one in zone mode over a shape.
    BRIGHTEN_OP *brighten = new BRIGHTEN_OP();
    brighten->setAmount(20);
    brighten->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    all->addAtEnd(brighten);
    DARKEN_OP *darken = new DARKEN_OP();
    RECTANGLE stroke(LONG_POINT(2, 2), LONG_POINT(9, 6), RECTANGLE::newArgs());
    darken->setParts(&stroke, nullptr);
    darken->setShadowAmount(35);
    all->addAtEnd(darken);
    // The painting operations: a recorded paint copy with its colour and
    // build-up effect, a paint-from-source, an eraser in lens mode and a
    // line tool.
    PAINT_OP *paint = new PAINT_OP(PAINT_OP::newArgs());
    paint->setColor(rgb);
    paint->setRecorded(TRUE);
    paint->setDarken(TRUE);
    all->addAtEnd(paint);
    BRED_OP *paint_copy = nullptr;
    paint->duplicate(nullptr, &paint_copy, nullptr);
    if (paint_copy != nullptr)
        all->addAtEnd(paint_copy);
    PAINT_SOURCE_OP *from_source = new PAINT_SOURCE_OP(PAINT_SOURCE_OP::newArgs());
    from_source->setAltSource(2);
    from_source->setColor(cmyk);
    all->addAtEnd(from_source);
    ERASE_OP *eraser = new ERASE_OP(ERASE_OP::newArgs());
    eraser->setLensFlag(TRUE);
    all->addAtEnd(eraser);
    all->addAtEnd(new LINE_TOOL_OP(LINE_TOOL_OP::newArgs()));
    // A pattern fill tiling four ways (its pattern copy is made by a stroke).
    PATTERN_OP *pattern_fill = new PATTERN_OP(PATTERN_OP::newArgs());
    pattern_fill->setMirrorMode(3);
    pattern_fill->setColor(rgb);
    all->addAtEnd(pattern_fill);
    // A recorded neon stroke with its own two brushes and colours.
    FUZZ_NEON_OP *neon = new FUZZ_NEON_OP();
    neon->setRecorded(TRUE);
    ELLIPSE_BRUSH *glow = new ELLIPSE_BRUSH(ELLIPSE_BRUSH::newArgs());
    glow->setNominalSize(20, 20);
    neon->putGlowBrush(glow, true);
    neon->putTubeBrush(new ELLIPSE_BRUSH(ELLIPSE_BRUSH::newArgs()), true);
    COLOR *neon_glow = nullptr, *neon_tube = nullptr;
    rgb->duplicate(&neon_glow);
    cmyk->duplicate(&neon_tube);
    neon->putGlowColor(neon_glow, true);
    neon->putTubeColor(neon_tube, true);
    all->addAtEnd(neon);
    FUZZ_BAND_OP<BORDER_FILL_OP> *border_fill = new FUZZ_BAND_OP<BORDER_FILL_OP>();
    border_fill->setBorder(2.0f, 4.0f, -1.0f, 3, 0);
    border_fill->setColor(rgb);
    border_fill->givePoints();
    all->addAtEnd(border_fill);
    FUZZ_BAND_OP<BEVEL_FILL_OP> *bevel_fill = new FUZZ_BAND_OP<BEVEL_FILL_OP>();
    bevel_fill->setBevel(2.0f, 2.0f, 0.0f, 1, 1, BEVEL_MODE_INSIDE, 45, 30, 70, 80);
    bevel_fill->givePoints();
    all->addAtEnd(bevel_fill);
    // The raster operations: a lens transform with a source matrix, a
    // source slot, a colour and a placed shape; the picture resize and
    // rotation.
    LENS_TRANSFORM_EFFECT_OP *lens_transform = new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs());
    const float lens_matrix[9] = {0.5f, 0.25f, 3.0f, -0.25f, 1.5f, -2.0f, 0.001f, 0.0f, 1.0f};
    lens_transform->setSrcMatrix(lens_matrix);
    lens_transform->setSrcPicture(3);
    lens_transform->setColor(rgb);
    lens_transform->setPlacedShape(new RECTANGLE(LONG_POINT(2, 3), LONG_POINT(20, 30), RECTANGLE::newArgs()));
    lens_transform->setRasterBBox(BBOX(3, 2, 20, 30));
    all->addAtEnd(lens_transform);
    // A low-resolution pattern fill: its own shape, source offset and the
    // record of three transforms.
    LOW_RES_PATTERN_OP *low_res_pattern = new LOW_RES_PATTERN_OP(LOW_RES_PATTERN_OP::newArgs());
    low_res_pattern->setOwnShape(new RECTANGLE(LONG_POINT(1, 2), LONG_POINT(12, 9), RECTANGLE::newArgs()));
    low_res_pattern->setSourceOffset(LONG_POINT(4, -2));
    low_res_pattern->scale(2.0f, 2.0f, LONG_POINT(3, 4));
    low_res_pattern->moveBy(3.0f, -1.0f);
    low_res_pattern->rotate(0.25f, LONG_POINT(1, 1));
    all->addAtEnd(low_res_pattern);
    // A low-resolution image clip with its colour, its own shape and a
    // record of a move and a flip.
    LOW_RES_CLIP_OP *low_res_clip = new LOW_RES_CLIP_OP();
    low_res_clip->setColor(rgb);
    low_res_clip->setOwnShape(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(9, 7), RECTANGLE::newArgs()));
    low_res_clip->moveBy(2.0f, 5.0f);
    low_res_clip->flip(0.5f, LONG_POINT(4, 4));
    all->addAtEnd(low_res_clip);
    // A low-resolution clone with a moved record, and a low-resolution
    // reveal with both options and the name of its source picture.
    LOW_RES_CLONE_OP *low_res_clone = new LOW_RES_CLONE_OP();
    low_res_clone->setOwnShape(new RECTANGLE(LONG_POINT(2, 1), LONG_POINT(9, 7), RECTANGLE::newArgs()));
    low_res_clone->setSourceOffset(LONG_POINT(-3, 5));
    low_res_clone->scale(1.5f, 1.5f, LONG_POINT(2, 2));
    all->addAtEnd(low_res_clone);
    LOW_RES_REVEAL_OP *low_res_reveal = new LOW_RES_REVEAL_OP();
    low_res_reveal->enableLayeredReveal();
    low_res_reveal->enableRevealOption();
    PERSD_ARRAY *reveal_name = new PERSD_ARRAY(1, REVEAL_SOURCE_IDENTITY_BYTES, PERSD_ARRAY::newArgs());
    TY_PATH reveal_path("/pictures/source.tsy");
    revealSourceIdentity(&reveal_path, reveal_name->viewData());
    low_res_reveal->setSourceIdentity(reveal_name);
    low_res_reveal->moveBy(2.0f, 2.0f);
    all->addAtEnd(low_res_reveal);
    // An image clip holding its colour and placed shape.
    CLIP_OP *clip = new CLIP_OP();
    clip->setColor(cmyk);
    clip->setPlacedShape(new RECTANGLE(LONG_POINT(1, 1), LONG_POINT(12, 9), RECTANGLE::newArgs()));
    clip->setRasterBBox(BBOX(1, 1, 12, 9));
    all->addAtEnd(clip);
    // A clone stroke with its placed shape, and a reveal in uniform-colour
    // mode sampling at half the rate with a saved limit box.
    CLONE_OP *clone = new CLONE_OP();
    clone->setColor(rgb);
    clone->setPlacedShape(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(10, 8), RECTANGLE::newArgs()));
    clone->setRasterBBox(BBOX(2, 2, 10, 8));
    all->addAtEnd(clone);
    REVEAL_OP *reveal_source = new REVEAL_OP();
    reveal_source->setUniformColor();
    reveal_source->setSecondFlag();
    reveal_source->setSampleFrequency(50);
    REVEAL_OP *reveal = new REVEAL_OP();
    reveal_source->_copyTo(reveal);
    delete reveal_source;
    all->addAtEnd(reveal);
    RESIZE_PIC_OP *resize_picture = new RESIZE_PIC_OP(RESIZE_PIC_OP::newArgs());
    resize_picture->setSize(320, 200, 150);
    all->addAtEnd(resize_picture);
    ROTATE_PIC_OP *rotate_picture = new ROTATE_PIC_OP(ROTATE_PIC_OP::newArgs());
    rotate_picture->setAngle(270);
    all->addAtEnd(rotate_picture);
    all->addAtEnd(new BUILD_UP_EFFECT(BUILD_UP_EFFECT::newArgs()));
    // The tonal point effects' operations, each with its settings.
    CONTRAST_OP *contrast = new CONTRAST_OP();
    contrast->setAmount(0.3f);
    all->addAtEnd(contrast);
    all->addAtEnd(new NEGATIVE_OP());
    all->addAtEnd(new VIDEO_COLOR_OP());
    ADD_NOISE_OP *noise = new ADD_NOISE_OP();
    noise->setAmount(12);
    all->addAtEnd(noise);
    CONVERT_TO_BW_OP *threshold = new CONVERT_TO_BW_OP();
    threshold->setThreshold(90);
    all->addAtEnd(threshold);
    all->addAtEnd(new CONVERT_TO_GRAY_OP());
    POSTERIZE_OP *posterize = new POSTERIZE_OP();
    posterize->setColorLevels(14, 6, 3, 5);
    all->addAtEnd(posterize);
    // The window filters: blur and sharpen with their levels, the average
    // and the Gaussian with their settings, and the two 5 x 5 kernels.
    BLUR_OP *blur = new BLUR_OP();
    blur->setLevel(2);
    all->addAtEnd(blur);
    SHARPEN_OP *sharpen = new SHARPEN_OP();
    sharpen->setToolLevel(1);
    all->addAtEnd(sharpen);
    AVERAGE_OP *average = new AVERAGE_OP();
    average->setWindowSize(7);
    all->addAtEnd(average);
    GAUSSIAN_BLUR_OP *gaussian = new GAUSSIAN_BLUR_OP();
    gaussian->setRadius(2.5f);
    all->addAtEnd(gaussian);
    all->addAtEnd(new BLUR_5X5_EFFECT(BLUR_5X5_EFFECT::newArgs()));
    all->addAtEnd(new SHARP_5X5_EFFECT(SHARP_5X5_EFFECT::newArgs()));
    // The edge, rank and relief filters with settings of their own, and
    // the two fixed edge kernels.
    USM_OP *usm = new USM_OP();
    usm->setParams(12.0f, 150.0f, 2.0f);
    all->addAtEnd(usm);
    MOTION_BLUR_OP *motion = new MOTION_BLUR_OP();
    motion->setMotionParams(9, 45, 1, 0);
    all->addAtEnd(motion);
    EMBOSS_OP *emboss = new EMBOSS_OP();
    emboss->setEmbossParams(30, 3, 250, 2);
    all->addAtEnd(emboss);
    MAXIMUM_OP *maximum = new MAXIMUM_OP();
    maximum->setWindowSize(5);
    all->addAtEnd(maximum);
    all->addAtEnd(new MINIMUM_OP());
    all->addAtEnd(new MEDIAN_OP());
    DESPECKLE_OP *despeckle = new DESPECKLE_OP();
    despeckle->setThreshold(70);
    all->addAtEnd(despeckle);
    TRACE_CONTOURS_OP *contours = new TRACE_CONTOURS_OP();
    contours->setParams(90, 0);
    all->addAtEnd(contours);
    all->addAtEnd(new EDGE_OP());
    all->addAtEnd(new ENHANCE_EDGE_OP());
    all->addAtEnd(new EDGE_EFFECT(EDGE_EFFECT::newArgs()));
    all->addAtEnd(new ENHANCE_EDGE_EFFECT(ENHANCE_EDGE_EFFECT::newArgs()));
    // The per-pixel distortions.
    all->addAtEnd(new CYLINDER_OP());
    all->addAtEnd(new SPHERE_OP());
    MAGNIFY_OP *magnify = new MAGNIFY_OP();
    magnify->setFactor(3);
    all->addAtEnd(magnify);
    RIPPLE_OP *ripple = new RIPPLE_OP();
    ripple->setEffectParameters(6.0f, 30.0f, 12.0f, FALSE);
    all->addAtEnd(ripple);
    TWIRL_OP *twirl = new TWIRL_OP();
    twirl->setAngle(90.0f);
    twirl->setCentre(0.25f, 0.75f);
    all->addAtEnd(twirl);
    ROTATE_EFFECT_OP *rotate = new ROTATE_EFFECT_OP();
    rotate->viewOwnEffect()->setAngle(0.5f);
    rotate->viewOwnEffect()->setNormalisedCentre(0.25f, -0.25f);
    all->addAtEnd(rotate);
    all->addAtEnd(new FLIP_EFFECT_OP());
    all->addAtEnd(new SCALE_EFFECT_OP());
    all->addAtEnd(new SHEAR_EFFECT_OP());
    SHIFT_EFFECT_OP *shift = new SHIFT_EFFECT_OP();
    shift->setShift(3, -2);
    all->addAtEnd(shift);
    PERSPECTIVE_EFFECT_OP *perspective = new PERSPECTIVE_EFFECT_OP();
    perspective->viewOwnEffect()->setCorner(0, FLOAT_POINT(0.25f, 0.0f));
    perspective->viewOwnEffect()->setCorner(1, FLOAT_POINT(0.75f, 0.0f));
    all->addAtEnd(perspective);
    WAVE_OP *wave = new WAVE_OP();
    WAVE_PARAMS bent = wave->viewOwnEffect()->viewParameters();
    bent.curve1.y[3] = 0.25f;
    bent.mode = 0;
    wave->setEffectParameters(bent);
    all->addAtEnd(wave);
    // The circular wave with one point of its shape pulled outward.
    WAVE_C_OP *wave_c = new WAVE_C_OP();
    WAVE_C_PARAMS pulled = wave_c->viewOwnEffect()->viewParameters();
    pulled.shape.x[0] = 0.875f;
    pulled.mode = 0;
    wave_c->setEffectParameters(pulled);
    all->addAtEnd(wave_c);
    // The levels adjustment with points of its own on each channel.
    END_POINTS_OP *end_points = new END_POINTS_OP();
    END_POINTS_PARAMS levels;
    levels.outputLow = 0.1f;
    levels.blackPoint[1] = 0.25f;
    levels.whitePoint[2] = 0.75f;
    end_points->setParams(levels);
    all->addAtEnd(end_points);
    // The tone cast with a smooth master curve and a channel of its own.
    TONE_CAST_OP *tone_cast = new TONE_CAST_OP();
    TONE_CAST_CURVES curves;
    curves.currentChannel = 2;
    curves.channel[0].curveType = 1;
    curves.channel[0].numPts = 3;
    curves.channel[0].x[1] = 0.5f;
    curves.channel[0].y[1] = 0.75f;
    curves.channel[0].x[2] = 1.0f;
    curves.channel[0].y[2] = 1.0f;
    curves.channel[2].y[0] = 0.25f;
    tone_cast->setChannelSpecs(curves);
    all->addAtEnd(tone_cast);
    // The contrast map with a bent master curve, a channel set and counts.
    CONTRAST_MAP_OP *contrast_map = new CONTRAST_MAP_OP();
    CONTRAST_MAP_PARAMS levels_knee;
    levels_knee.channel = 2;
    levels_knee.sets[0].midtone = 4.0f;
    levels_knee.sets[2].inputLow = 0.2f;
    levels_knee.sets[2].outputHigh = 0.8f;
    levels_knee.histogram.viewTable(1).addCount(77, 12);
    contrast_map->setParams(levels_knee);
    all->addAtEnd(contrast_map);
    // Selective colour with a custom colour and a plate correction.
    SCC_OP *scc = new SCC_OP();
    SCC_PARAMS selective;
    selective.count = 2;
    selective.corrections[0].color2correct = 9;
    selective.corrections[0].customColor[1] = 0.5f;
    selective.corrections[1].plate2change = 3;
    selective.corrections[1].platePercent = -40;
    scc->setParams(selective);
    all->addAtEnd(scc);
    // Colour correction holding both curve lists, the master current.
    COLOR_CORR_OP *color_corr = new COLOR_CORR_OP();
    color_corr->viewOwnEffect()->_setLineMode(COLOR_CORR_MASTER_LINE);
    all->addAtEnd(color_corr);
    // The stylising effects, each with settings of its own.
    CRYSTALIZE_OP *crystallise = new CRYSTALIZE_OP();
    crystallise->setRandomness(40);
    all->addAtEnd(crystallise);
    DIFFUSE_OP *diffuse = new DIFFUSE_OP();
    diffuse->setBlockSize(2);
    diffuse->setMode(-1);
    all->addAtEnd(diffuse);
    MOSAIC_OP *mosaic = new MOSAIC_OP();
    mosaic->setTileSize(7);
    all->addAtEnd(mosaic);
    PHOTOGRAIN_OP *grain = new PHOTOGRAIN_OP();
    grain->setColorLevels(5);
    all->addAtEnd(grain);
    POINTILLIZE_OP *pointillise = new POINTILLIZE_OP();
    pointillise->setColorVariance(20.0f);
    all->addAtEnd(pointillise);
    // A plug-in operation with its name and a parameter block.
    PLUG_IN_EFFECT_MANAGER::installSessionMaker();
    PLUG_IN_EFFECT_OP *plug_in = new PLUG_IN_EFFECT_OP();
    plug_in->setName("Scripted");
    plug_in->openPlugIn();
    if (PLUG_IN_EFFECT_MANAGER *run = plug_in->viewFilterRun()) {
        run->setParamBlock("\x01\x02\x03", 3);
        plug_in->updateParams();
    }
    plug_in->closePlugIn();
    resetErrorState();
    all->addAtEnd(plug_in);
    // Equalise, a histogram with counts, reduce, de-interlace and the
    // water brush.
    all->addAtEnd(new EQUALIZE_OP());
    HISTOGRAM_OP *histogram_op = new HISTOGRAM_OP();
    HISTOGRAM_ARRAY counted;
    counted.reset();
    counted.viewTable(2).addCount(40, 9);
    histogram_op->viewOwnEffect()->setHistogram(counted);
    all->addAtEnd(histogram_op);
    REDUCE_OP *reduce = new REDUCE_OP();
    reduce->setFactor(4);
    all->addAtEnd(reduce);
    DE_INTERLACE_OP *de_interlace = new DE_INTERLACE_OP();
    de_interlace->setParams(TRUE, TRUE);
    all->addAtEnd(de_interlace);
    WATER_OP *water = new WATER_OP();
    water->setMixture(0.25f);
    all->addAtEnd(water);
    // A soft inner shadow.
    SHADOW_OP *shadow = new SHADOW_OP();
    SHADOW_SETTINGS inner;
    inner.distance = 6.0f;
    inner.angle = 1.0f;
    inner.softness = 3.0f;
    inner.innerShadow = 1;
    shadow->setShadow(inner, nullptr, nullptr);
    all->addAtEnd(shadow);
    // An effect brush carrying its own smudge operation.
    STROKE_EFFECT_OP *stroke_effect = new STROKE_EFFECT_OP();
    stroke_effect->setRecorded(TRUE);
    stroke_effect->setEffectOp(new SMUDGE_OP(), TRUE);
    all->addAtEnd(stroke_effect);
    COLOR_BRUSH_OP *colour_brush = new COLOR_BRUSH_OP();
    colour_brush->setAttribute(14);
    colour_brush->setChannel1(90, TRUE);
    all->addAtEnd(colour_brush);
    // Paint on embossed paper with its own emboss and background colour.
    TEXTURE_PAPER_OP *paper = new TEXTURE_PAPER_OP();
    paper->setEmboss(45, 4, 200, 2);
    paper->setHighlightIntensity(0.5f);
    all->addAtEnd(paper);
    return all;
}

// Uses a picture object the way the picture does: its owner chain, its
// boxes and its members.
void usePictureObject(PERS_OBJECT *object)
{
    if (SHAPE_LIST *shapes = dynamic_cast<SHAPE_LIST *>(object)) {
        // The typed walk refuses a member that is not a shape.
        FLOAT_BBOX box;
        shapes->viewBoundingBox(&box);
        resetErrorState();
        shapes->allMembers();
        resetErrorState();
        // The merge reads every member's stored loop sizes against its knots.
        CONTROLLED_STR *merged = nullptr;
        shapes->mergeIntoOneShape(&merged);
        delete merged;
        resetErrorState();
    }
    if (BRUSH *brush = dynamic_cast<BRUSH *>(object)) {
        // A read brush's boxes and a tip made from its settings.
        BBOX box;
        brush->viewAffectedBBox(LONG_POINT(5, 5), box);
        if (brush->viewBaseSize() <= 64.0f)
            brush->setZoomFactor(1);
        resetErrorState();
    }
    if (LINE_BRUSH *line = dynamic_cast<LINE_BRUSH *>(object)) {
        BBOX box;
        line->viewAffectedBBox(LONG_POINT(5, 5), box);
        resetErrorState();
    }
    if (FREEHAND_STR *freehand = dynamic_cast<FREEHAND_STR *>(object)) {
        // The point path with opacities reads the stored array.
        POINT_ARRAY points(64, POINT_ARRAY::newArgs());
        OPACITY_ARRAY opacities(64, OPACITY_ARRAY::newArgs());
        Boolean complete = FALSE;
        freehand->setFrequency(2);
        freehand->setDisplayBBox(BBOX(-100, -100, 100, 100));
        freehand->initForDisplay();
        freehand->loadPointPath(&points, &opacities, &complete);
        freehand->endDisplay();
        resetErrorState();
        // The dab walk reads the stored points and opacities.
        freehand->setBrushShape(6, 1, 30);
        freehand->setInteriorBBox(BBOX(-100, -100, 100, 100));
        POINT_PATH_ITERATOR *walk = freehand->createPointPathIterator(TRUE);
        for (int batch = 0; walk != nullptr && batch < 64 && !walk->isDone() && !errorPending(); ++batch)
            walk->nextBatch(&points, &opacities);
        delete walk;
        resetErrorState();
    }
    if (POLYCUR *curve = dynamic_cast<POLYCUR *>(object)) {
        // The point path walks the stored knots segment by segment,
        // numbering every point along the whole curve.
        POINT_ARRAY points(64, POINT_ARRAY::newArgs());
        Boolean complete = FALSE;
        curve->setFrequency(2);
        curve->setDisplayBBox(BBOX(-100, -100, 100, 100));
        curve->initForDisplay();
        for (int batch = 0; batch < 64 && !complete && !errorPending(); ++batch)
            curve->loadPointPath(&points, &complete);
        curve->endDisplay();
        resetErrorState();
    }
    if (CONTROLLED_BEZIER_CUR *bezier = dynamic_cast<CONTROLLED_BEZIER_CUR *>(object)) {
        // Reopening reads the stored knots and handles; finishing writes
        // them back.
        bezier->UnterminateConstruction();
        bezier->finishConstruction();
        bezier->endConstruction();
        resetErrorState();
    }
    if (TRANSFORM_OP *move = dynamic_cast<TRANSFORM_OP *>(object)) {
        SHAPE_LIST *moved = nullptr;
        move->viewShapeList(&moved);
        resetErrorState();
        // A transform's copy carries its stored parameters.
        BRED_OP *copy = nullptr;
        move->duplicate(nullptr, &copy);
        delete copy;
        resetErrorState();
    }
    if (SNAPSHOT_REC *snapshot = dynamic_cast<SNAPSHOT_REC *>(object)) {
        PIX_STORE *thumbnail = nullptr;
        snapshot->viewThumbnail(&thumbnail);
        resetErrorState();
    }
    if (SPOT_COLOR_LAYER *layer = dynamic_cast<SPOT_COLOR_LAYER *>(object)) {
        char name[SPOT_COLOR_NAME_SIZE];
        if (SPOT_COLOR *spot = layer->viewSpotColor())
            spot->viewName(name);
        resetErrorState();
    }
    if (SELECTION *selection = dynamic_cast<SELECTION *>(object)) {
        selection->updateBBox();
        selection->viewContentFlags();
        selection->lensBoxesOverlap();
        BBOX box;
        selection->viewPixelBBox(box);
        selection->storeLists();
        resetErrorState();
    }
    if (RTOP *rtop = dynamic_cast<RTOP *>(object)) {
        BBOX box;
        rtop->viewShapeBBox(box);
        resetErrorState();
    }
    if (REGION *region = dynamic_cast<REGION *>(object)) {
        BBOX box;
        region->viewAffectedBBox(BBOX(0, 0, 9, 9), box);
        region->rescaleSoftness();
        resetErrorState();
    }
    if (PICTURE_ROOT *picture = dynamic_cast<PICTURE_ROOT *>(object)) {
        OP_LAYER_LIST *layers = nullptr;
        picture->viewCurrOpLayerList(&layers);
        resetErrorState();
        SNAPSHOT_LIST *snapshots = nullptr;
        picture->viewTypedSnapshotList(&snapshots);
        resetErrorState();
        REGION *stencil = nullptr;
        picture->viewStencilRegion(&stencil);
        resetErrorState();
        COMPRESSED_RASTER *thumbnail = nullptr;
        picture->viewThumbnail(&thumbnail);
        resetErrorState();
    }
    if (SNAPSHOT_LIST *snapshots = dynamic_cast<SNAPSHOT_LIST *>(object)) {
        SNAPSHOT_REC *found = nullptr;
        snapshots->findByName("first", &found);
        resetErrorState();
    }
    if (MASK *mask = dynamic_cast<MASK *>(object)) {
        LONG_POINT offset;
        mask->viewOffset(offset);
        mask->beginLoad(BBOX(0, 0, 6, 6), 2);
        unsigned char *samples = nullptr;
        mask->loadPart(BBOX(0, 0, 6, 6), &samples, 2);
        mask->endLoad();
        resetErrorState();
    }
    if (LENS_MASK *lens_mask = dynamic_cast<LENS_MASK *>(object)) {
        GEOM_COMP *shape = nullptr;
        lens_mask->viewShape(&shape);
        resetErrorState();
        char target[16 * 4] = {};
        lens_mask->beginLoad(BBOX(0, 0, 6, 6), 2);
        lens_mask->loadPart(OTYPE_RGBA, target, BBOX(0, 0, 6, 6), BBOX(0, 0, 6, 6), 2);
        lens_mask->endLoad();
        resetErrorState();
    }
    if (GRAPHIST_GI_OP *op = dynamic_cast<GRAPHIST_GI_OP *>(object)) {
        // A read operation (an effect operation, a painting operation)
        // compares with and copies itself and its effect or colour.
        op->isEquivalent(op);
        resetErrorState();
        BRED_OP *copy = nullptr;
        op->duplicate(nullptr, &copy, nullptr);
        delete copy;
        resetErrorState();
    }
    if (COLOR *color = dynamic_cast<COLOR *>(object)) {
        float r, g, b, c, m, y, k, level;
        int32_t hue;
        color->viewRGB(&r, &g, &b);
        color->viewCMYK(&c, &m, &y, &k);
        color->viewGray(&level);
        color->viewHSB(&hue, &r, &g);
        COLOR *copy = nullptr;
        color->duplicate(&copy);
        delete copy;
        resetErrorState();
    }
    if (CONVERT_TO_BW_EFFECT *effect = dynamic_cast<CONVERT_TO_BW_EFFECT *>(object)) {
        HISTOGRAM_ARRAY *histogram = nullptr;
        effect->viewHistogram(&histogram);
        histogram->viewPeakLevel();
        EFFECT *copy = nullptr;
        effect->duplicate(&copy);
        delete copy;
        resetErrorState();
    }
    if (POSTERIZE_EFFECT *effect = dynamic_cast<POSTERIZE_EFFECT *>(object)) {
        // A stored model the effect cannot use is refused when asked for.
        int32_t model = 0, l1 = 0, l2 = 0, l3 = 0;
        effect->viewColorLevels(&model, &l1, &l2, &l3);
        resetErrorState();
        EFFECT *copy = nullptr;
        effect->duplicate(&copy);
        delete copy;
        resetErrorState();
    }
    if (BRIGHTEN_EFFECT *effect = dynamic_cast<BRIGHTEN_EFFECT *>(object)) {
        BRIGHTEN_ZONES zones;
        effect->viewZones(&zones);
        EFFECT *copy = nullptr;
        effect->duplicate(&copy);
        delete copy;
        resetErrorState();
    }
    if (AREA_EFFECT *effect = dynamic_cast<AREA_EFFECT *>(object)) {
        // A read window filter copies itself and answers its margin.
        EFFECT *copy = nullptr;
        effect->duplicate(&copy);
        if (copy != nullptr)
            effect->isEquivalent(copy);
        delete copy;
        int16_t margin = 0;
        effect->viewMargin(&margin);
        resetErrorState();
    }
    if (END_POINTS_EFFECT *effect = dynamic_cast<END_POINTS_EFFECT *>(object)) {
        // The tables of whatever levels were read.
        END_POINTS_PARAMS levels;
        effect->viewParams(&levels);
        uint8_t table[256];
        for (int32_t k = 0; k < 4; ++k)
            buildEndPointsTable(levels, k, table);
    }
    if (CONTRAST_MAP_EFFECT *effect = dynamic_cast<CONTRAST_MAP_EFFECT *>(object)) {
        // The tables of whatever sets were read, taken as they are.
        CONTRAST_MAP_SET sets[CONTRAST_MAP_SETS];
        for (int32_t s = 0; s < CONTRAST_MAP_SETS; ++s) {
            const size_t at =
                size_t(contrast_map_offsets::CONTRAST_FIRST_SET + contrast_map_offsets::CONTRAST_SET_BYTES * s);
            sets[s].inputLow = getFloat(effect->viewBody(), at);
            sets[s].inputHigh = getFloat(effect->viewBody(), at + 4);
            sets[s].midtone = getFloat(effect->viewBody(), at + 8);
            sets[s].outputLow = getFloat(effect->viewBody(), at + 12);
            sets[s].outputHigh = getFloat(effect->viewBody(), at + 16);
        }
        LEVEL_TABLES tables;
        buildContrastMapTables(sets, &tables);
    }
    if (COLOR_CORR_EFFECT *effect = dynamic_cast<COLOR_CORR_EFFECT *>(object)) {
        // Every line of both lists evaluated.
        for (GRAPH_LINE_LIST *list : {effect->viewRGBLines(), effect->viewMasterLines()}) {
            GRAPH_LINE *line = nullptr;
            Boolean found = FALSE;
            for (list != nullptr ? list->viewFirst(&line, &found) : void(); found && line != nullptr;
                 list->viewNext(&line, &found)) {
                float out = 0.0f;
                Boolean hit = FALSE;
                line->calOutput(0.5f, &out, &hit);
            }
        }
        resetErrorState();
    }
    if (SCC_EFFECT *effect = dynamic_cast<SCC_EFFECT *>(object)) {
        // The list of whatever was read, checked.
        SCC_PARAMS list;
        effect->viewParams(&list);
        SCC_EFFECT::checkSCCParams(list);
        resetErrorState();
    }
    if (TONE_CAST_EFFECT *effect = dynamic_cast<TONE_CAST_EFFECT *>(object)) {
        // The tables of whatever curves were read.
        TONE_CAST_CURVES curves;
        effect->viewChannelSpecs(&curves);
        LEVEL_TABLES tables;
        TONE_CAST_EFFECT::buildTables(curves, &tables);
        resetErrorState();
    }
    INT_OBJECT *item = dynamic_cast<INT_OBJECT *>(object);
    if (item == nullptr)
        return;
    item->isOwnerReplayed();
    resetErrorState();
    if (GRAPHIC *graphic = dynamic_cast<GRAPHIC *>(item)) {
        BBOX box;
        Boolean whole = FALSE;
        graphic->viewOpBBox(nullptr, box);
        resetErrorState();
        graphic->viewTotalBBox(box, &whole);
        resetErrorState();
        graphic->needsWholePicture();
        resetErrorState();
    }
    if (OP_LAYER *layer = dynamic_cast<OP_LAYER *>(item)) {
        GRAPHIC *marker = nullptr;
        layer->viewFreezeMarker(&marker);
        resetErrorState();
        BBOX damage(0, 0, 20, 20);
        layer->spreadDamageForward(damage, nullptr, nullptr);
        resetErrorState();
        layer->spreadDamageBackward(damage);
        resetErrorState();
        layer->countReplaySteps();
        resetErrorState();
        layer->viewPixelType();
    }
    if (GROUP *group = dynamic_cast<GROUP *>(item)) {
        FLOAT_BBOX box;
        group->viewMembersBBox(box);
        resetErrorState();
    }
}

// A valid file: root list of three arrays, two point arrays, a reference
// array, a list of transform objects, a list of graph lines, shapes of
// each stored kind and a bit-mask map, with a layout table in the root's
// place of a picture.
std::vector<uint8_t> buildTemplate()
{
    return savedObjectFileBytes(filePath(), [] {
        PERS_REF_ARRAY *root = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
        root->setAt(0, new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs()));
        PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        for (int32_t i = 0; i < 3; ++i) {
            PERSD_ARRAY *array = new PERSD_ARRAY(4, 2, PERSD_ARRAY::newArgs());
            putInt32(array->viewData(), 0, i);
            list->addAtEnd(array);
        }
        POINT_ARRAY *points = new POINT_ARRAY(2, POINT_ARRAY::newArgs());
        Boolean ok;
        points->append(LONG_POINT(3, -4), ok);
        list->addAtEnd(points);
        const FLOAT_POINT vertices[2] = {{1.5f, 2.5f}, {-3.0f, 4.0f}};
        list->addAtEnd(new FLOAT_POINT_ARRAY(vertices, 2, FLOAT_POINT_ARRAY::newArgs()));
        PERS_REF_ARRAY *refs = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
        refs->setAt(0, list);
        list->addAtEnd(refs);
        // A shape's record of transforms, one object of each kind.
        TRANSFORM_OBJECT_LIST *transforms = new TRANSFORM_OBJECT_LIST(TRANSFORM_OBJECT_LIST::newArgs());
        FLOAT_POINT corners[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(9, 0), FLOAT_POINT(1, 9), FLOAT_POINT(8, 9)};
        transforms->addAtEnd(new ROTATE_OBJECT(0.5f, ROTATE_OBJECT::newArgs()));
        transforms->addAtEnd(new SCALE_OBJECT(2, 3, SCALE_OBJECT::newArgs()));
        transforms->addAtEnd(new SHEAR_OBJECT(1, 0, SHEAR_OBJECT::newArgs()));
        transforms->addAtEnd(new FLIP_OBJECT(1, FLIP_OBJECT::newArgs()));
        transforms->addAtEnd(new PERSPECTIVE_OBJECT(corners, FLOAT_BBOX(0, 0, 9, 9), FLOAT_BBOX(1, 1, 8, 8),
                                                    PERSPECTIVE_OBJECT::newArgs()));
        list->addAtEnd(transforms);
        // A colour-correction effect's list of graph lines.
        GRAPH_LINE_LIST *lines = new GRAPH_LINE_LIST(GRAPH_LINE_LIST::newArgs());
        const float rgb[3] = {1, 0.5f, 0};
        lines->addAtEnd(new GRAPH_LINE(BBOX(0, 0, 63, 63), rgb, 4, 1, GRAPH_LINE::newArgs()));
        list->addAtEnd(lines);
        // A curve with segment flags in explicit Bezier mode.
        const FLOAT_POINT bent[4] = {{0, 0}, {6, 1}, {7, 6}, {1, 5}};
        FLOAT_POINT_ARRAY bentKnots(bent, 4, FLOAT_POINT_ARRAY::newArgs());
        CONSTRAINED_CUR *bezier = new CONSTRAINED_CUR(TRUE, &bentKnots, CONSTRAINED_CUR::newArgs());
        bezier->_setStrlineFlag(1);
        bezier->_setInvisibleFlag(40);
        bezier->_setBezlineFlag(2);
        bezier->changeToBezierCurve();
        list->addAtEnd(bezier);
        // Shapes (their knot arrays go with them).
        RECTANGLE *rectangle = new RECTANGLE(LONG_POINT(1, 2), LONG_POINT(5, 7), RECTANGLE::newArgs());
        list->addAtEnd(rectangle);
        const FLOAT_POINT corners3[3] = {{0, 0}, {4, 1}, {2, 5}};
        CONSTRAINED_STR *constrained = new CONSTRAINED_STR(TRUE, corners3, 3, FALSE, CONSTRAINED_STR::newArgs());
        list->addAtEnd(constrained);
        list->addAtEnd(new CONTROLLED_STR(TRUE, corners3, 3, CONTROLLED_STR::newArgs()));
        PIX_ARRAY_GC *plops = new PIX_ARRAY_GC(PIX_ARRAY_GC::newArgs());
        plops->_expandToInclude(BBOX(0, 0, 2, 1));
        plops->_fillArray(9);
        list->addAtEnd(plops);
        list->addAtEnd(new BORDER_INTERP(BORDER_INTERP::newArgs()));
        // A text shape: its text object and one glyph with its placeholder.
        TY_FONT text_font = TY_FONT::zeroed();
        text_font.setFaceName("DejaVu Sans");
        text_font.setSize(12);
        TY_TEXT shape_text("Ab", &text_font, LONG_POINT(3, 4), 0, 1, 0, 0, FALSE);
        POLY_GC *text_shape = new POLY_GC(&shape_text);
        GEOM_COMP *glyph = new CONTROLLED_STR(TRUE, corners3, 3, CONTROLLED_STR::newArgs());
        text_shape->addGC(&glyph);
        list->addAtEnd(text_shape);
        // Brushes of each kind (an elliptical one with a density array)
        // and a freehand stroke with its opacities.
        ELLIPSE_BRUSH *ellipse = new ELLIPSE_BRUSH(ELLIPSE_BRUSH::newArgs());
        ellipse->setNominalSize(9, 9);
        ellipse->setSoftness(0.5f);
        ellipse->setRoundness(0.333f);
        ellipse->setAngle(-45);
        float density[4] = {1, 2, 3, 4};
        ellipse->setDensity(2, 2, density);
        list->addAtEnd(ellipse);
        list->addAtEnd(new AIR_BRUSH(AIR_BRUSH::newArgs()));
        list->addAtEnd(new BRUSH(BRUSH::newArgs()));
        LINE_BRUSH *line = new LINE_BRUSH(LINE_BRUSH::newArgs());
        line->setLineWidth(10);
        list->addAtEnd(line);
        FREEHAND_STR *freehand = new FREEHAND_STR(FALSE, corners3, 3, FREEHAND_STR::newArgs());
        OPACITY_ARRAY *opacities = new OPACITY_ARRAY(3, OPACITY_ARRAY::newArgs());
        opacities->setValue(255, 0);
        opacities->setValue(128, 2);
        freehand->setOpacityArray(opacities);
        list->addAtEnd(freehand);
        list->addAtEnd(new FILL_INTERP(FILL_INTERP::newArgs()));
        // A texture, and a media group with one medium (and the medium's
        // texture).
        list->addAtEnd(new TEXTURE("Grain", "Papers", TEXTURE::newArgs()));
        MEDIA *media = new MEDIA("Pencil", MEDIA::newArgs());
        MEDIUM *medium = new MEDIUM(MEDIUM::newArgs());
        medium->setParams("Fine", "Rough", "Papers", 3, 5, 40, 25, TRUE, TRUE, FALSE, TRUE, 12, 13, 2, 4, FALSE, TRUE);
        media->viewMediumList()->addAtEnd(medium);
        list->addAtEnd(media);
        FLOAT_POINT_ARRAY curveKnots(corners3, 3, FLOAT_POINT_ARRAY::newArgs());
        list->addAtEnd(new CONSTRAINED_CUR(TRUE, &curveKnots, CONSTRAINED_CUR::newArgs()));
        list->addAtEnd(new CONTROLLED_CUR(TRUE));
        // A Bezier path of three knots, each with its handles pulled out.
        CONTROLLED_BEZIER_CUR *path = new CONTROLLED_BEZIER_CUR(TRUE);
        for (const FLOAT_POINT &knot : {FLOAT_POINT(1, 1), FLOAT_POINT(9, 2), FLOAT_POINT(5, 8)}) {
            Boolean done = FALSE;
            DOWN_EVENT down(knot);
            path->handleEvent(down, &done);
            DRAG_EVENT drag(FLOAT_POINT(knot.x + 2, knot.y));
            path->handleEvent(drag);
            UP_EVENT up(knot);
            path->handleEvent(up, &done);
        }
        path->finishConstruction();
        path->endConstruction();
        list->addAtEnd(path);
        const LONG_POINT dots[2] = {LONG_POINT(1, 1), LONG_POINT(4, 2)};
        list->addAtEnd(new POLYPOINT(dots, 2));
        // A shape list with two members of its own.
        SHAPE_LIST *shapes = new SHAPE_LIST(SHAPE_LIST::newArgs());
        shapes->addAtEnd(new RECTANGLE(LONG_POINT(0, 0), LONG_POINT(3, 3), RECTANGLE::newArgs()));
        shapes->addAtEnd(new CONTROLLED_STR(TRUE, corners3, 3, CONTROLLED_STR::newArgs()));
        list->addAtEnd(shapes);
        list->addAtEnd(pictureObjects());
        // A bit-mask map whose rows were given up: its boxes and counts
        // stay in the record for the patches to damage.
        PIX_MAP *mask = new PIX_MAP(nullptr);
        mask->setBBox(BBOX(2, 3, 40, 9));
        list->addAtEnd(mask);
        root->setAt(1, list);
        return root;
    });
}

void walkList(PERS_OBJECT *object)
{
    PERS_LINKED_LIST *list = dynamic_cast<PERS_LINKED_LIST *>(object);
    if (list == nullptr)
        return;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    int steps = 0;
    for (list->viewFirst(&member, &found); found && !errorPending() && steps < 10000;
         list->viewNext(&member, &found))
        ++steps;
    resetErrorState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SESSION *session = [] {
        useProcessUserFolders("fuzz_pers_object_file");
        return new SESSION();
    }();
    static const std::vector<uint8_t> base = buildTemplate();
    (void)session;
    resetErrorState();

    if (size > 0 && (data[0] & 1) != 0 && !base.empty()) {
        std::vector<uint8_t> bytes = base;
        applyBytePatches(bytes, data, size, 1);
        if (!writeFileBytes(filePath(), bytes.data(), bytes.size()))
            return 0;
    } else if (!writeFileBytes(filePath(), data, size)) {
        return 0;
    }

    TY_PATH file_path(filePath().c_str());
    {
        NUMBERED_PERS_FILE file(&file_path);
        file.acquire(TRUE);
        if (!errorPending()) {
            PERS_OBJECT *root = nullptr;
            file.viewRoot(&root);
            resetErrorState();
            walkList(root);
            for (int32_t id = 1; id <= 128; ++id) {
                PERS_OBJECT *object = nullptr;
                file.viewObject(id, &object);
                resetErrorState();
                walkList(object);
                usePictureObject(object);
            }
            file.release(TRUE);
        }
        resetErrorState();
    }
    resetErrorState();
    return 0;
}
