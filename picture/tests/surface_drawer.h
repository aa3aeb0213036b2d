// A polyline drawer that inverts the lines on an offscreen surface whose
// top-left is display (0, 0), counting the calls; for display tests.
#pragma once

#include <vector>

#include "picture/render_layers/polyline_drawer.h"
#include "platform/display_surface.h"

class SURFACE_DRAWER : public POLYLINE_DRAWER {
public:
    explicit SURFACE_DRAWER(OFFSCREEN_SURFACE &s) : surface(s) {}
    void drawPolyline(const LONG_POINT *points, int32_t count, int32_t, int16_t) override
    {
        std::vector<DISPLAY_POINT> ps;
        for (int32_t i = 0; i < count; ++i)
            ps.push_back({points[i].x, points[i].y});
        surface.invertPolyline(ps.data(), ps.size());
        ++calls;
    }
    OFFSCREEN_SURFACE &surface;
    int calls = 0;
};
