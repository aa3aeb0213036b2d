// Expanding and contracting lens outlines: the outline becomes a bit mask
// for good, grown or shrunk by the amount; a text lens asks first.
#include "transforms/size_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "editor/bred.h"
#include "editor/session.h"
#include "transforms/tests/transform_ops_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/message_host.h"

namespace {

// A picture that keeps the last damage box an operation handed it.
class DAMAGE_NOTING_PICTURE : public PICTURE {
public:
    using PICTURE::PICTURE;
    void noteDamage(const BBOX &damage, const BBOX &replay) override
    {
        lastDamage = damage;
        PICTURE::noteDamage(damage, replay);
    }
    BBOX lastDamage;
};

class SizeOps : public TransformPictureTest {
protected:
    SizeOps() : TransformPictureTest(64, 48, "sizes.tsy") {}
    PICTURE *newPicture(TY_PATH *path) override { return new DAMAGE_NOTING_PICTURE(path); }
    // The damage box noted since the last call; empty when none was.
    BBOX takeLastDamage()
    {
        auto *noting = static_cast<DAMAGE_NOTING_PICTURE *>(picture.get());
        const BBOX damage = noting->lastDamage;
        noting->lastDamage = BBOX();
        return damage;
    }
    // A selected lens on the rectangle, its region holding a text when asked.
    LENS *selectedLens(const BBOX &box, bool with_text)
    {
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs()),
            REGION::newArgs());
        if (with_text) region->setRef(5, new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)));
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, TRUE);
        return lens;
    }
    static BBOX outlineBox(LENS *lens)
    {
        BBOX box;
        lens->viewRegion()->viewShape()->viewBBox(box);
        return box;
    }
};

// Also the damage pair handed to replay.
TEST_F(SizeOps, AnOutlineGrowsOrShrinksAsABitMask)
{
    const struct {
        const char *name;
        std::function<SIZE_OP *()> make;
        int32_t amount;
        int32_t inset; // positive: shrunk by this much on each side
    } cases[] = {
        {"contract", [] { return new CONTRACT_OP(); }, 3, 3},
        {"expand", [] { return new EXPAND_OP(); }, 2, -2},
        {"contract by nothing", [] { return new CONTRACT_OP(); }, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LENS *lens = selectedLens(BBOX(10, 12, 31, 29), false);
        const BBOX before = outlineBox(lens);
        std::unique_ptr<SIZE_OP> op(c.make());
        op->setAmount(c.amount);
        takeLastDamage();
        op->performOn(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        ASSERT_NE(dynamic_cast<PIX_MAP *>(lens->viewRegion()->viewShape()), nullptr);
        const BBOX after = outlineBox(lens);
        EXPECT_EQ(after.left, before.left + c.inset);
        EXPECT_EQ(after.top, before.top + c.inset);
        EXPECT_EQ(after.right, before.right - c.inset);
        EXPECT_EQ(after.bottom, before.bottom - c.inset);
        // The area replayed covers the lens both as it was and as it is: a
        // contracted lens redraws the band it gave up, an expanded one the
        // band it took; nothing beyond the pixel it may render around it.
        const BBOX damage = takeLastDamage();
        ASSERT_FALSE(damage.isEmpty());
        const BBOX both(std::min(before.top, after.top), std::min(before.left, after.left),
                        std::max(before.right, after.right), std::max(before.bottom, after.bottom));
        EXPECT_LE(damage.left, both.left);
        EXPECT_LE(damage.top, both.top);
        EXPECT_GE(damage.right, both.right);
        EXPECT_GE(damage.bottom, both.bottom);
        EXPECT_GE(damage.left, both.left - 2);
        EXPECT_LE(damage.right, both.right + 2);
        picture->clearSelection(FALSE);
    }
}

TEST_F(SizeOps, ATextLensAsksFirst)
{
    for (int32_t answer : {1, 0}) {
        SCOPED_TRACE(answer == 0 ? "proceed" : "cancel");
        messages.shown.clear();
        messages.answers = {answer};
        LENS *lens = selectedLens(BBOX(10, 12, 31, 29), true);
        CONTRACT_OP op;
        op.setAmount(2);
        op.performOn(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.rfind("Text\nDo you want to proceed?", 0), 0u);
        const bool contracted = dynamic_cast<PIX_MAP *>(lens->viewRegion()->viewShape()) != nullptr;
        EXPECT_EQ(contracted, answer == 0);
        // Going on drops the text: the outline is no text outline any more.
        EXPECT_EQ(lens->viewRegion()->viewRef(5) == nullptr, answer == 0);
        picture->clearSelection(FALSE);
    }
}

TEST_F(SizeOps, WithoutADirectionOrASelection)
{
    LENS *lens = selectedLens(BBOX(10, 12, 31, 29), false);
    SIZE_OP base;
    base.setAmount(1);
    base.performOn(editor.get());
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "SIZE_OP::__perform( PIX_MAP *pix_map_ptr )");
    resetErrorState();

    picture->clearSelection(FALSE);
    const BBOX before = outlineBox(lens);
    EXPAND_OP op;
    op.setAmount(4);
    op.performOn(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(outlineBox(lens), before);
}

} // namespace
