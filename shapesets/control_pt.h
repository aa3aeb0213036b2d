// The Bezier control point (a plain pair of floats without tag) and the
// position along an element (0 at its start, 1 at its end).
#pragma once

struct CONTROL_PT {
    float x = 0.0f;
    float y = 0.0f;
};

typedef float PARAMETER;
