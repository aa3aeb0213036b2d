// The library's part in pasting another program's data: the host comes and
// goes with the session; an image becomes a clip operation holding the
// pixels over their box; a text sets up the text-defining prototype.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/op_prototypes.h"
#include "effects/foreign_paste_host.h"
#include "effects/library_start_up.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/pers_types.h"
#include "geometry/rectangle.h"
#include "paint/raster_op.h"
#include "text/define_text_op.h"
#include "text/text_op.h"

namespace {

// Stands for the clip operation where the program has none linked in.
class PASTE_HOST_CLIP_OP : public RASTER_OP {
public:
    explicit PASTE_HOST_CLIP_OP(const ImplConstr &args) : RASTER_OP(args) {}
};

class ForeignPasteHost : public PictureEffectTest {};

} // namespace

TEST(ForeignPasteHostStartUp, TheHostComesAndGoesWithTheSession)
{
    resetErrorState();
    LIBRARY_START_UP startUp;
    startUp.install();
    auto *session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE(dynamic_cast<LIBRARY_PASTE_HOST *>(currentForeignPasteHost()), nullptr);
    // The text row the host sets up is the text tool's operation; a paste
    // after a Shift press still makes a new lens.
    auto *define = dynamic_cast<DEFINE_TEXT_OP *>(OP_PROTOTYPES::viewOp(PROTO_DEFINE_TEXT));
    ASSERT_NE(define, nullptr);
    define->setMode(DEFINE_TEXT_SHIFT);
    EXPECT_EQ(currentForeignPasteHost()->viewTextOp("Pasted", 6, FALSE), define);
    EXPECT_EQ(define->viewMode(), DEFINE_TEXT_NEW);
    delete session;
    EXPECT_EQ(currentForeignPasteHost(), nullptr);
    resetErrorState();
}

// The pixels land over their box in a clip operation marked as pasted.
TEST_F(ForeignPasteHost, AnImageBecomesAClipOperationOverItsBox)
{
    if (viewPersBuilder(5) == nullptr)
        registerPersType(5, buildPersObject<PASTE_HOST_CLIP_OP>);
    TY_PATH path(temp.path("paste_host.tsy").c_str());
    std::unique_ptr<PICTURE> picture(greyPicture(&path));
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    std::vector<uint8_t> pixels(3 * 2 * 4, 255);
    for (size_t i = 0; i < pixels.size(); ++i)
        if (i % 4 != 0)
            pixels[i] = uint8_t(i * 9);
    RECTANGLE rectangle(RECTANGLE::newArgs());
    rectangle.setCorners(FLOAT_POINT(0.0f, 0.0f), FLOAT_POINT(2.9375f, 1.9375f));
    RGB_COLOR green(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    green.setRGB(0.0f, 1.0f, 0.0f);
    LIBRARY_PASTE_HOST host;
    std::unique_ptr<BRED_OP> op(host.makeImageClipOp(mgr, reinterpret_cast<char *>(pixels.data()),
                                                     BBOX(0, 0, 2, 1), &rectangle, &green));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *clip = dynamic_cast<RASTER_OP *>(op.get());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->viewType(), 5);
    EXPECT_EQ(clip->viewBody()[40], 1);
    ASSERT_NE(clip->viewRaster(), nullptr);
    BBOX box;
    clip->viewRaster()->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 2, 1));
    // Every pixel's alpha is full: the paste lays the image as it is.
    std::vector<uint8_t> back(pixels.size(), 0);
    clip->viewRaster()->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(back.data()), TRUE);
    EXPECT_EQ(back, pixels);
    op.reset();
    picture->forceClose();
}

// The text-defining prototype is set to the text in the fixed font; with
// no such prototype the text is refused.
TEST_F(ForeignPasteHost, ATextSetsUpTheTextDefiningPrototype)
{
    LIBRARY_PASTE_HOST host;
    auto *prototype = dynamic_cast<TEXT_OP *>(OP_PROTOTYPES::viewOp(PROTO_DEFINE_TEXT));
    BRED_OP *op = host.viewTextOp("Hello there", 5, TRUE);
    if (prototype == nullptr) {
        EXPECT_EQ(op, nullptr);
        EXPECT_TRUE(errorPending());
        resetErrorState();
        return;
    }
    ASSERT_EQ(op, prototype);
    const TY_FONT *font = nullptr;
    const char *text = nullptr;
    int32_t angle = -1, alignment = 0, spacing = 0, lines = 0;
    Boolean anti_alias = FALSE, vertical = TRUE;
    prototype->viewParams(&font, &text, &angle, &alignment, &spacing, &anti_alias, &lines, &vertical);
    EXPECT_STREQ(text, "Hello");
    EXPECT_EQ(angle, 0);
    EXPECT_TRUE(anti_alias);
    EXPECT_STREQ(font->faceName, "Times New Roman");
    EXPECT_STREQ(font->styleName, "\"");
    EXPECT_EQ(font->size, 48);
    EXPECT_EQ(prototype->viewStartPoint().y, 48);
}
