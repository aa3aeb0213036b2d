// A text laid out by the font manager as its shape, then turned and
// sheared about its box's corners as a lens's transform would.
#pragma once

#include <memory>

#include "geometry/ty_text.h"
#include "shapesets/poly_gc.h"
#include "text/atm_font_mgr.h"

// A font of the face and style at the size in points.
inline TY_FONT fontNamed(const char *face, const char *style, int32_t styleIndex, int32_t size)
{
    TY_FONT font = TY_FONT::zeroed();
    font.setFaceName(face);
    font.setStyleName(style);
    font.styleIndex = styleIndex;
    font.setSize(size);
    return font;
}

// The text's shape, rotated (radians) about its box's top left and sheared
// about its bottom left; null when the manager makes no glyph shape.
inline std::unique_ptr<POLY_GC> laidOutText(TY_TEXT &text, float rotation, float shear)
{
    GEOM_COMP *shape = nullptr;
    ATM_FONT_MGR manager;
    manager.createTextShape(&text, &shape, nullptr);
    std::unique_ptr<POLY_GC> out(dynamic_cast<POLY_GC *>(shape));
    if (out == nullptr)
        return out;
    FLOAT_BBOX box;
    out->viewBBox(box);
    if (rotation != 0.0f)
        out->rotate(rotation, FLOAT_POINT(box.left, box.top));
    if (shear != 0.0f)
        out->shear(shear, 0.0f, FLOAT_POINT(box.left, box.bottom));
    return out;
}
