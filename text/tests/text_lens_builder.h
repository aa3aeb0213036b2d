// A text lens made as the text tool makes one: the text's shape in the
// fixed test font at a start point, as a lens of the picture.
#pragma once

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "foundation/error_slots.h"
#include "geometry/tests/text_font_fixture.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/graphic_select_host.h"
#include "picture/picture/picture.h"
#include "text/text_op.h"

inline LENS *addTestTextLens(PICTURE *picture, const char *text, const LONG_POINT &start, int32_t size = 16)
{
    const TY_FONT font = dejaVuTestFont(size);
    const int32_t horizontal = 0;
    MODIFY_TEXT_OP maker;
    maker.setParams(text, int32_t(std::strlen(text)), 0, 0, 0, FALSE, &font, 0, &horizontal, &start);
    GEOM_COMP *made = nullptr;
    maker._createTextShape(&made);
    EXPECT_NE(made, nullptr) << errorMessage[errorLevel];
    LENS *lens = nullptr;
    picture->addLens(new REGION(made, REGION::newArgs()), &lens);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    return lens;
}

// Selecting as the selecting tool would: straight into the selection.
class TOOL_SELECTION_ADDER : public GRAPHIC_SELECT_HOST {
public:
    void selectThroughTool(PICTURE *picture, INT_OBJECT *graphic, Boolean add) override
    {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        if (auto *lens = dynamic_cast<LENS *>(graphic); lens != nullptr && add)
            selection->addLens(lens, TRUE);
    }
};
