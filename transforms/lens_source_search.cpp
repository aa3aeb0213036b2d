// The lens transform operations as the source-information search sees
// them: their source number and source shape's box, and the refit of the
// source shape, composed into the source matrix as one transform S of the
// source side (p -> (a x + c, b y + d)).
#include <cmath>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "picture/objects/lens.h"
#include "text/search_src_op.h"
#include "transforms/lens_transform_effect_op.h"

namespace {

class LENS_SOURCE_VIEW : public SOURCE_OP_VIEW {
public:
    LENS_SOURCE_VIEW(LENS *lens, LENS_TRANSFORM_EFFECT_OP *op) : lens(lens), op(op) {}

    int16_t sourceNumber() override { return op->viewSrcNumber(); }
    int32_t persistentId() override { return op->viewObjectId(); }
    void setSourceNumber(int16_t number) override { op->setSrcPicture(number); }
    FLOAT_BBOX sourceBox() override
    {
        FLOAT_BBOX box;
        if (GEOM_COMP *shape = op->viewSrcShape(FALSE))
            shape->viewBBox(box);
        return box;
    }
    void resetShapeMatrix() override { a = b = 1.0f, c = d = 0.0f; }
    void moveShapeBy(float dx, float dy) override { c += dx, d += dy; }
    void scaleShapeAbout(float sx, float sy, float x, float y) override
    {
        a *= sx;
        c = (c - x) * sx + x;
        b *= sy;
        d = (d - y) * sy + y;
    }
    void composeShapeMatrix() override
    {
        const float s[9] = {a, 0.0f, c, 0.0f, b, d, 0.0f, 0.0f, 1.0f};
        op->sourceTransform(s);
    }
    void markLensChanged() override
    {
        if (lens != nullptr)
            lens->invalidateCacheFor(lens->viewRegion());
    }

private:
    LENS *lens;
    LENS_TRANSFORM_EFFECT_OP *op;
    float a = 1.0f, b = 1.0f, c = 0.0f, d = 0.0f;
};

class LENS_SOURCE_ACCESS : public SOURCE_OP_ACCESS {
public:
    SOURCE_OP_VIEW *viewSourceOp(LENS *lens, BRED_OP *op) override
    {
        auto *transform = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(op);
        if (transform == nullptr)
            return nullptr;
        auto *view = new (std::nothrow) LENS_SOURCE_VIEW(lens, transform);
        if (view == nullptr)
            reportOutOfMemory("SEARCH_SRC_OP::getSrcInfoFromOpLayerList()");
        return view;
    }
};

struct LENS_SOURCE_ACCESS_INSTALL {
    LENS_SOURCE_ACCESS_INSTALL()
    {
        static LENS_SOURCE_ACCESS access;
        SOURCE_OP_ACCESS::install(&access);
    }
} lensSourceAccessInstall;

} // namespace
