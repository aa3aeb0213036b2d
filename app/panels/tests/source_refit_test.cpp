// Done of the Global Source Image List with no applier of the program's
// own: the lens transforms drawing from a slot given another picture are
// refitted to it, those of a ticked slot keep their placement.
#include "app/panels/dialogs/source_image_list_dialog.h"
#include "app/panels/tests/picture_dialogs_fixture.h"
#include "editor/source_pictures.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "text/search_src_op.h"
#include "transforms/lens_transform_effect_op.h"

#include <array>

namespace panels_test {
namespace {

class SourceRefit : public PictureDialogFixture {
protected:
    // A lens over the box recording a lens transform from the source.
    static LENS_TRANSFORM_EFFECT_OP *layTransform(PICTURE *picture, const BBOX &box, int16_t source)
    {
        LENS_TRANSFORM_EFFECT_OP op(LENS_TRANSFORM_EFFECT_OP::newArgs());
        op.setSrcPicture(source);
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        BRED_OP *recorded = nullptr;
        if (lens != nullptr)
            lens->recordOp(&op, nullptr, &recorded);
        return dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(recorded);
    }
    static std::array<float, 9> matrixOf(LENS_TRANSFORM_EFFECT_OP *op)
    {
        std::array<float, 9> m{};
        op->viewSrcMatrix(m.data());
        return m;
    }
};

TEST_F(SourceRefit, DoneRefitsTheTransformsOfAChangedSlotUnlessItIsTicked)
{
    ASSERT_NE(SOURCE_OP_ACCESS::installed(), nullptr);
    installSourceChangeApplier(nullptr);
    for (const bool tickedSlot : {false, true}) {
        SCOPED_TRACE(tickedSlot);
        PICTURE *current = makePicture(tickedSlot ? "current2" : "current", 200, 100, OTYPE_RGBA, 0, 0, 0);
        session->setCurrentPicture(current);
        LENS_TRANSFORM_EFFECT_OP *op = layTransform(current, BBOX(10, 10, 110, 60), 2);
        ASSERT_NE(op, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::array<float, 9> before = matrixOf(op);
        PICTURE *source = makePicture(tickedSlot ? "tall2" : "tall", 40, 300, OTYPE_RGBA, 9, 9, 9);
        SRC_PICTURE_ARRAY *slots = session->viewSourcePictures();
        slots->setSrcPictureAt(1, nullptr, nullptr);
        slots->setSrcCheckFlag(1, tickedSlot ? 1 : 0);

        // Slot 1 (source 2) takes the tall picture and Done applies it.
        CSourceImageListDialog dialog(1, nullptr);
        whenShown<CSourceImageListDialog>([&](CSourceImageListDialog &d) {
            takeWindowAnswer();
            nextFile(pathOf(source));
            click(&d, IDC_SOURCE_ATTACH);
            click(&d, IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (tickedSlot)
            EXPECT_EQ(matrixOf(op), before) << "a ticked slot's lenses were made with its picture";
        else
            EXPECT_NE(matrixOf(op), before) << "the source side is fitted into the new picture";
        session->setCurrentPicture(nullptr);
        slots->setSrcPictureAt(1, nullptr, nullptr);
    }
}

} // namespace
} // namespace panels_test
