// Pictures as data: bitmaps, icons and cursors by resource number, each the
// bytes of an image file (BMP or PNG) that the stand-in (app/afx) decodes,
// and toolbars: the command ids of their buttons over the bitmap strip of
// the same number.
#pragma once

#include <cstddef>

struct IMAGE_RESOURCE {
    unsigned id;
    const unsigned char *bytes;  // the whole file
    std::size_t size;
    int hotX = 0, hotY = 0;  // a cursor's hot spot
};

struct TOOLBAR_RESOURCE {
    unsigned id;          // also the bitmap strip's number
    int cx, cy;           // one button image
    const unsigned *ids;  // the buttons left to right; 0 a separator
    std::size_t count;
};

// The resource of a number; null when there is none.
const IMAGE_RESOURCE *findBitmapResource(unsigned id);
const IMAGE_RESOURCE *findIconResource(unsigned id);
const IMAGE_RESOURCE *findCursorResource(unsigned id);
const TOOLBAR_RESOURCE *findToolBarResource(unsigned id);
