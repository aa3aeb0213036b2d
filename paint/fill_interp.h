// FILL_INTERP: the shape interpreter of fills, which hands over the whole
// interior of its shape as pixel runs (kind 800).
#pragma once

#include <cstdint>

#include "geometry/geom_interp.h"

constexpr int32_t FILL_INTERP_TYPE = 31;
constexpr int32_t FILL_INTERP_KIND = 800;

class FILL_INTERP : public GEOM_INTERP {
public:
    explicit FILL_INTERP(const ImplConstr &args);
    ~FILL_INTERP() override;

    void initForInterpreting(int32_t count) override;
    void setROI(const BBOX &roi) override;
    void endInterpreting() override;
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean onePlopAtATime) override;
};
