// What the tests of operations over a real 64 x 48 grey picture share: a
// session host whose current picture is the test's, a lens laid over a box
// in the picture's op layer, and the red channel of every pixel.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "paint/session_gi_op_host.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

// The session's answers but for the current picture, which is the test's.
class CURRENT_PICTURE_HOST : public SESSION_GI_OP_HOST {
public:
    explicit CURRENT_PICTURE_HOST(PICTURE *picture) : SESSION_GI_OP_HOST(nullptr), picture(picture) {}
    PICTURE *viewCurrentPicture() override { return picture; }
    GEOM_INTERP *viewFillInterp() override { return GRAPHIST_GI_OP::globalFillInterp(); }

private:
    PICTURE *picture;
};

// A region on a rectangle with the corners given (the far corner lies
// just outside it).
inline REGION *boxCornersRegion(const BBOX &box)
{
    return new REGION(
        new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs()),
        REGION::newArgs());
}

// Lays a lens on the region over the box, recording a copy of the
// operation, in the picture's current op layer as one step.
inline void layLensOver(PICTURE *picture, const BBOX &box, BRED_OP *op)
{
    picture->softCommit();
    LENS *lens = new LENS(boxCornersRegion(box), LENS::newArgs());
    BRED_OP *recorded = nullptr;
    lens->recordOp(op, nullptr, &recorded);
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    GRAPHIC_LIST *graphics = nullptr;
    if (layer != nullptr)
        layer->viewGraphicList(&graphics);
    ASSERT_NE(graphics, nullptr);
    lens->setRef(1, layer);
    graphics->addAtEnd(lens);
}

// The red channel of every pixel of the 64 x 48 picture, row by row.
inline std::vector<int> pictureReds(PICTURE &picture)
{
    PIX_STORE *store = nullptr;
    picture.viewWorkPixStore(&store);
    std::vector<int> out;
    char *pixels = nullptr;
    if (store != nullptr)
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 63, 47), &pixels, TRUE, FALSE);
    for (int32_t i = 0; pixels != nullptr && i < 64 * 48; ++i)
        out.push_back(static_cast<unsigned char>(pixels[i * 4 + 1]));
    PIX_STORE::deletePixelBuffer(pixels);
    return out;
}

// `inside` within the box, the grey 102 elsewhere.
inline std::vector<int> redsWithin(const BBOX &box, int inside)
{
    std::vector<int> out;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            out.push_back(x >= box.left && x <= box.right && y >= box.top && y <= box.bottom ? inside : 102);
    return out;
}
