// COLOR_SPREAD: the pixel source of a two-colour gradient.  It owns one
// geometric spread made for the colour source (slot 1), which decides for
// each pixel where it lies along the gradient and turns that into a colour
// between the two; the colour spread forwards the SOURCE operations to it.
//
// Kinds (body 4 bytes, the common header only; one reference each):
// COLOR_POINT_SPREAD (35, a POINT_SPREAD), COLOR_LINE_SPREAD (36, a
// LINE_SPREAD), COLOR_SHAPE_SPREAD (37, a SHAPE_SPREAD); the base slice is
// layout entry 290.  A new colour spread makes its spread at once; one read
// from a file takes the stored one, and a slot holding anything but the
// kind's spread for the colour source is refused as damaged.
//
// Use: setColors, the kind's geometry, initForApplying, any number of
// loadPixelData (made by the fill interpreter while the picture renders),
// releaseSpread.  The spread copies the colours when they are set; later
// changes to the COLOR objects do not reach it.
#pragma once

#include <cstdint>

#include "geometry/float_point.h"
#include "pixels/source.h"

class COLOR;
class GEOM_COMP;
class SPREAD;

constexpr int32_t COLOR_SPREAD_LEVEL_TYPE = 290;
constexpr int32_t COLOR_SPREAD_BODY = 4;
constexpr int32_t COLOR_SPREAD_REF_SLOTS = 1;
constexpr int32_t COLOR_POINT_SPREAD_TYPE = 35;
constexpr int32_t COLOR_LINE_SPREAD_TYPE = 36;
constexpr int32_t COLOR_SHAPE_SPREAD_TYPE = 37;

// The second constructor's mark: a copy for duplicate, made without a
// spread of its own.
struct BARE_COLOR_SPREAD {};

class COLOR_SPREAD : public SOURCE {
public:
    ~COLOR_SPREAD() override;

    int32_t sourceType() override { return SOURCE_TYPE_GRADIENT; }
    Boolean isColor() override { return FALSE; }
    void loadPixelData(PIX_VEC_LIST *list) override;
    // Prepares the held spread at scale 1 (its ramp, where its kind has one).
    void initForApplying() override;
    // Opaque runs of packed RGBA pixels, from a colour spread that is ready.
    Boolean beginOpaqueRuns(Otype type) override;
    void writeOpaqueRun(int32_t x, int32_t y, int32_t count, unsigned char *out) override;
    Boolean opaqueRunsIgnoreRow() override;

    SPREAD *viewSpread() const;
    // The first and the second colour, copied by the spread as red, green
    // and blue fractions.
    void setColors(COLOR *first, COLOR *second);
    void releaseSpread();

protected:
    explicit COLOR_SPREAD(const ImplConstr &args);
    // The kinds' common construction: a new object makes its spread with
    // `make` (unless it is null), a stored one checks its slot.
    void setUpKind(int32_t spread_type, SPREAD *(*make)(), const char *where);
    // A copy of this object from `make` (a bare one) holding a duplicate of
    // the spread; the out pointer is left alone after a failure.
    void duplicateWith(COLOR_SPREAD *(*make)(), SOURCE **source_ptr, const char *where);
};

class COLOR_POINT_SPREAD : public COLOR_SPREAD {
public:
    static ImplConstr newArgs() { return newPersArgs(COLOR_POINT_SPREAD_TYPE, COLOR_SPREAD_BODY, 8); }
    explicit COLOR_POINT_SPREAD(const ImplConstr &args);
    COLOR_POINT_SPREAD(const ImplConstr &args, BARE_COLOR_SPREAD);
    void duplicate(SOURCE **source_ptr) override;
};

class COLOR_LINE_SPREAD : public COLOR_SPREAD {
public:
    static ImplConstr newArgs() { return newPersArgs(COLOR_LINE_SPREAD_TYPE, COLOR_SPREAD_BODY, 8); }
    explicit COLOR_LINE_SPREAD(const ImplConstr &args);
    COLOR_LINE_SPREAD(const ImplConstr &args, BARE_COLOR_SPREAD);
    void duplicate(SOURCE **source_ptr) override;
    void setBaseline(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
};

class COLOR_SHAPE_SPREAD : public COLOR_SPREAD {
public:
    static ImplConstr newArgs() { return newPersArgs(COLOR_SHAPE_SPREAD_TYPE, COLOR_SPREAD_BODY, 8); }
    explicit COLOR_SHAPE_SPREAD(const ImplConstr &args);
    COLOR_SHAPE_SPREAD(const ImplConstr &args, BARE_COLOR_SPREAD);
    void duplicate(SOURCE **source_ptr) override;
    void setShape(GEOM_COMP *shape, Boolean whole_shape);
    // The outline as the outer shape, the width, extra / 2 + 1 as offset
    // and the contour-fitted mode.
    void setShapeWithWidth(GEOM_COMP *outline, int32_t width, int32_t extra_margin, Boolean whole_shape);
};
