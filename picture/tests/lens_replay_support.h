// What the replay tests of lenses share: a lens on a rectangular region
// with one recorded test op, appended to an op layer's graphics, and the
// red bytes a picture shows when boxes are painted in order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"

// A new picture file at the path, width x height RGB pixels of white.
inline std::unique_ptr<PICTURE> makeWhitePicture(TY_PATH *path, int32_t width, int32_t height)
{
    auto picture = std::make_unique<PICTURE>(path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    picture->create(uint32_t(width), uint32_t(height), OTYPE_RGBA, 72.0f, &white);
    return picture;
}

// A box painted in one grey level.
struct PAINTED_BOX {
    BBOX box;
    uint8_t grey;
};

// A lens on a region over the box that records a copy of the op (handed
// back through copy_ptr), owned by the layer and appended to its graphics.
inline LENS *appendTestLens(OP_LAYER *layer, const BBOX &region_box, PAINT_TEST_OP &op, BRED_OP **copy_ptr)
{
    REGION *region = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(float(region_box.top), float(region_box.left),
                                                              float(region_box.right), float(region_box.bottom))),
                                REGION::newArgs());
    LENS *lens = new LENS(region, LENS::newArgs());
    lens->recordOp(&op, nullptr, copy_ptr);
    GRAPHIC_LIST *list = nullptr;
    layer->viewGraphicList(&list);
    lens->setRef(1, layer);
    list->addAtEnd(lens);
    return lens;
}

// The red byte of each pixel of a width x height picture when the boxes
// are painted in order over a ground of one level.
inline std::vector<uint8_t> paintedReds(int32_t width, int32_t height, const std::vector<PAINTED_BOX> &boxes,
                                        uint8_t ground = 255)
{
    std::vector<uint8_t> reds(size_t(width) * size_t(height), ground);
    for (const PAINTED_BOX &k : boxes)
        for (int32_t y = k.box.top; y <= k.box.bottom; ++y)
            for (int32_t x = k.box.left; x <= k.box.right; ++x)
                reds[size_t(y) * size_t(width) + size_t(x)] = k.grey;
    return reds;
}
