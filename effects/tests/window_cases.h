// The window filters of the effects folder, each with settings that give
// it a neighbourhood of its own: the table the thread-count tests and the
// scaling benchmark walk.
#pragma once

#include <cstdint>
#include <functional>

#include "effects/average.h"
#include "effects/blur_sharp_effects.h"
#include "effects/edge_effects.h"
#include "effects/emboss.h"
#include "effects/gaussian_blur.h"
#include "effects/motion_blur.h"
#include "effects/rank_effects.h"
#include "effects/trace_contours.h"
#include "effects/unsharp_mask.h"

// Each entry pairs a label with a factory, and the factory builds a new effect on the heap,
// applies its settings and hands it back as the base type. The templates below make factories for
// filters set by one number or by none, while filters with several settings carry their own lambda
// in the table. Filling the table constructs no effect; that happens at each call of make, and the
// caller must delete the result.
struct WINDOW_CASE {
    const char *name;
    std::function<EFFECT *()> make;
};

template <class FX>
inline std::function<EFFECT *()> windowOf(int32_t n)
{
    // n is captured by value because the lambda outlives this call: windowOf<AVERAGE_EFFECT>(8)
    // returns at once, and the 8 is applied only when the factory runs.
    return [n] {
        auto *e = new FX(FX::newArgs());
        e->setWindowSize(n);
        return static_cast<EFFECT *>(e);
    };
}

template <class FX>
inline std::function<EFFECT *()> levelOf(int32_t level)
{
    // Differs from windowOf in the setter alone, so FX must offer setParam rather than
    // setWindowSize.
    return [level] {
        auto *e = new FX(FX::newArgs());
        e->setParam(level);
        return static_cast<EFFECT *>(e);
    };
}

template <class FX>
inline std::function<EFFECT *()> plain()
{
    return [] { return static_cast<EFFECT *>(new FX(FX::newArgs())); };
}

inline std::function<EFFECT *()> gaussian(float radius)
{
    return [radius] {
        auto *e = new GAUSSIAN_BLUR_EFFECT(GAUSSIAN_BLUR_EFFECT::newArgs());
        e->setRadius(radius);
        return static_cast<EFFECT *>(e);
    };
}

// std::function members are filled in at run time, so another file's static initialiser can't rely
// on finding this table ready.
inline const WINDOW_CASE windowCases[] = {
    {"blur 3x3 level 1", levelOf<BLUR_3X3_EFFECT>(1)},
    {"blur 3x3 level 3", levelOf<BLUR_3X3_EFFECT>(3)},
    {"sharpen 3x3 level 1", levelOf<SHARP_3X3_EFFECT>(1)},
    {"sharpen 3x3 level 2", levelOf<SHARP_3X3_EFFECT>(2)},
    {"blur 5x5", plain<BLUR_5X5_EFFECT>()},
    {"sharpen 5x5", plain<SHARP_5X5_EFFECT>()},
    {"edge", plain<EDGE_EFFECT>()},
    {"enhance edge", plain<ENHANCE_EDGE_EFFECT>()},
    {"Gaussian r 1", gaussian(1.0f)},
    {"Gaussian r 4", gaussian(4.0f)},
    {"average 3", windowOf<AVERAGE_EFFECT>(3)},
    {"average 8", windowOf<AVERAGE_EFFECT>(8)},
    {"maximum 3", windowOf<MAXIMUM_EFFECT>(3)},
    {"maximum 6", windowOf<MAXIMUM_EFFECT>(6)},
    {"minimum 3", windowOf<MINIMUM_EFFECT>(3)},
    {"minimum 7", windowOf<MINIMUM_EFFECT>(7)},
    {"median 3", windowOf<MEDIAN_EFFECT>(3)},
    {"median 5", windowOf<MEDIAN_EFFECT>(5)},
    {"despeckle", plain<DESPECKLE_EFFECT>()},
    {"gradient", plain<GRADIENT_EFFECT>()},
    {"enhance edges", plain<JX_EDGE_EFFECT>()},
    {"trace contours", plain<TRACE_CONTOURS_EFFECT>()},
    {"emboss",
     [] {
         auto *e = new EMBOSS_EFFECT(EMBOSS_EFFECT::newArgs());
         e->setEmbossParams(45, 3, 100, 0);
         return static_cast<EFFECT *>(e);
     }},
    {"unsharp mask",
     [] {
         auto *e = new USM_EFFECT(USM_EFFECT::newArgs());
         e->setParams(10.0f, 150.0f, 2.0f);
         return static_cast<EFFECT *>(e);
     }},
    {"motion blur 9",
     [] {
         auto *e = new MOTION_BLUR_EFFECT(MOTION_BLUR_EFFECT::newArgs());
         // The 9 in the label is the first argument here, so the two change together.
         e->setMotionParams(9, 30, 1, 1);
         return static_cast<EFFECT *>(e);
     }},
};
