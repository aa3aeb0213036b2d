// The font record of the text tests: DejaVu Sans at a size, the fixed
// font every text test lays out with.
#pragma once

#include <cstdint>

#include "geometry/ty_text.h"

inline TY_FONT dejaVuTestFont(int32_t size, const char *style = "Book")
{
    TY_FONT font = TY_FONT::zeroed();
    font.setFaceName("DejaVu Sans");
    font.setStyleName(style);
    font.setSize(size);
    return font;
}
