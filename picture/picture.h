// PICTURE: a picture being edited, with its render layers and canvases.
//
// Only what the pixel stores need exists so far: having the picture's
// display brought up to date from the pixels of one tile.
#pragma once

#include <cstdint>

class TILE;

// "canvas layer list not set"
constexpr int32_t ERR_CANVAS_LAYERS_NOT_SET = -500;

class PICTURE {
public:
    PICTURE();
    virtual ~PICTURE();
    PICTURE(const PICTURE &) = delete;
    PICTURE &operator=(const PICTURE &) = delete;

    // Has every canvas layer of the picture update its display from the
    // tile's pixels.  A picture without canvas layers reports -500.
    virtual void updateDisplay(TILE *tile);
};
