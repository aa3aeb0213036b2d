// The resampling operations of a store into a destination store, as one
// table for the tests that run each of them the same way.
#pragma once

#include <functional>
#include <vector>

#include "foundation/types.h"
#include "foundation/float_bbox.h"
#include "foundation/long_point.h"
#include "pixels/pix_store.h"

struct RESAMPLE_OPERATION {
    const char *name;
    std::function<void(PIX_STORE *, PIX_STORE *)> run;
};

// Scaling, shearing, rotating and flipping; with `perspective`, the
// perspective mapping too.
inline std::vector<RESAMPLE_OPERATION> resampleOperations(bool perspective)
{
    std::vector<RESAMPLE_OPERATION> operations = {
        {"scale", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(2.0f, 0.5f, d, 0, nullptr); }},
        {"shear", [](PIX_STORE *s, PIX_STORE *d) { s->shear(0.3f, 0.3f, d, nullptr); }},
        {"rotate", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(2.0f, d, nullptr, TRUE); }},
        {"flip", [](PIX_STORE *s, PIX_STORE *d) {
             LONG_POINT p;
             s->flip(1.0f, d, &p);
         }},
    };
    if (perspective)
        operations.push_back({"perspective", [](PIX_STORE *s, PIX_STORE *d) {
                                  const float m[3][3] = {{1, 0.1f, 0}, {0, 1, 0}, {0.001f, 0, 1}};
                                  LONG_POINT mapped;
                                  s->perspective(m, d, LONG_POINT(0, 0), &mapped, FLOAT_BBOX(0, 0, 19, 11), TRUE);
                              }});
    return operations;
}
