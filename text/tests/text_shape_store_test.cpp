// Text shapes in a file: a stored text shape keeps only its text and a
// placeholder per glyph and rebuilds its outlines where it was left; a
// stored shape of outlines has no text; damaged slots are refused; and the
// glyph pick under a point.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/tests/dejavu_fixture.h"
#include "geometry/tests/text_font_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/polypoint.h"
#include "platform/glyph_source.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "text/atm_font_mgr.h"

namespace {

// Returns null both when no shape is made and when the shape is not a POLY_GC, since dynamic_cast
// of null gives null. The font and the text are locals that end with this call, so the tests rely
// on the shape working after both are gone.
POLY_GC *storeShapeOf(const char *chars, LONG_POINT start = LONG_POINT(20, 40))
{
    const TY_FONT font = dejaVuTestFont(30);
    TY_TEXT text(chars, &font, start, 0, 0, 0, 0, FALSE);
    GEOM_COMP *shape = nullptr;
    ATM_FONT_MGR manager;
    manager.createTextShape(&text, &shape, nullptr);
    return dynamic_cast<POLY_GC *>(shape);
}

// A refused load leaves the pointer null and an object of another class fails the cast, so null
// alone does not tell the two apart. The tests look at the error slots for that.
POLY_GC *loadShape(MEM_PERS_FILE &file, int32_t id)
{
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    return dynamic_cast<POLY_GC *>(object);
}

class TextShapeStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The error slots and the pick anchor are shared by all tests in the process. An anchor
        // left by an earlier test would turn the first extending pick into a range.
        resetErrorState();
        POLY_GC::resetPickAnchor();
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
    }
    void TearDown() override { resetErrorState(); }
};

TEST_F(TextShapeStore, AStoredTextShapeRebuildsWhereItWasLeft)
{
    MEM_PERS_FILE file;
    POLY_GC *shape = storeShapeOf("Stored");
    ASSERT_NE(shape, nullptr);
    // Moving the shape before its box is taken makes the comparison below meaningful: outlines
    // rebuilt at the original start (20, 40), without the shift of (12, -7), would miss the saved
    // box.
    shape->moveBy(FLOAT_POINT(12, -7));
    FLOAT_BBOX box;
    shape->viewBBox(box);
    shape->storeTree(&file);
    // The id is read after storing and before unloading. From then on the test reaches the shape
    // by its id only and no longer uses the old pointer.
    const int32_t id = shape->viewObjectId();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    file.unloadObjects();

    POLY_GC *back = loadShape(file, id);
    ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
    EXPECT_TRUE(back->hasText());
    EXPECT_STREQ(back->viewTextString(), "Stored");
    // The stored list holds polypoints, the placeholders, while the count below is of outlines:
    // one for each of the 6 letters of "Stored".
    EXPECT_EQ(back->viewStoredList()->viewFirstType(), uint16_t(SHAPE_CODE_POLYPOINT));
    EXPECT_EQ(back->viewGlyphCount(), 6) << "outlines rebuilt from the text";
    FLOAT_BBOX rebuilt;
    back->viewBBox(rebuilt);
    EXPECT_NEAR(rebuilt.left, box.left, 0.01);
    EXPECT_NEAR(rebuilt.top, box.top, 0.01);
    EXPECT_NEAR(rebuilt.right, box.right, 0.01);
    file.unloadObjects();
}

TEST_F(TextShapeStore, ALoadedShapeKeepsItsTextOnlyOverPlaceholders)
{
    MEM_PERS_FILE file;
    POLY_GC *outlines = storeShapeOf("Ol");
    ASSERT_NE(outlines, nullptr);
    TY_TEXT *none = nullptr;
    // The count is dropped. The call is made for its effect, so that the outlines are built while
    // there is still a text to build them from.
    outlines->viewGlyphCount();
    outlines->setText(&none); // the outlines become the stored geometry
    ASSERT_FALSE(outlines->hasText());
    outlines->storeTree(&file);
    const int32_t outline_id = outlines->viewObjectId();
    // Both ids must be noted before the unload. The list id is used again for a second record,
    // which shares these outlines.
    const int32_t list_id = outlines->viewStoredList()->viewObjectId();

    // A record naming a text beside a list of outlines: the text is not
    // the shape's.
    TY_FONT font = TY_FONT::zeroed();
    TY_TEXT *stray = new TY_TEXT("stray", &font, LONG_POINT(), 0, 0, 0, 0, FALSE);
    stray->storeTree(&file);
    // A hand-made record has 60 zero bytes and three references. The second names the glyph list
    // and the third the text, as the cases of the damaged-slot test also show.
    std::vector<unsigned char> body(60, 0);
    const int32_t mixed_id = file.putEntity(POLY_GC_TYPE, body, {0, list_id, stray->viewObjectId()});
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    file.unloadObjects();

    POLY_GC *plain = loadShape(file, outline_id);
    ASSERT_NE(plain, nullptr) << errorMessage[errorLevel];
    EXPECT_FALSE(plain->hasText());
    // The text is gone, so the 2 outlines for "Ol" can come only from the stored list.
    EXPECT_EQ(plain->viewGlyphCount(), 2);
    file.unloadObjects();
    POLY_GC *mixed = loadShape(file, mixed_id);
    ASSERT_NE(mixed, nullptr) << errorMessage[errorLevel];
    EXPECT_FALSE(mixed->hasText());
    file.unloadObjects();
}

TEST_F(TextShapeStore, DamagedSlotsAreRefused)
{
    MEM_PERS_FILE file;
    // A real stored object of the wrong class is used, so its id can be found in the file and the
    // refusal is about the kind of object, not about a missing one.
    PERSD_ARRAY *bytes = new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs());
    file.storeObject(bytes);
    const int32_t bytes_id = bytes->viewObjectId();
    file.unloadObjects();
    const struct {
        const char *name;
        std::vector<int32_t> refs;
        const char *message;
    } cases[] = {
        {"glyph list of another kind", {0, bytes_id, 0}, "glyph list"},
        {"text of another kind", {0, 0, bytes_id}, "text is of another kind"},
    };
    for (const auto &c : cases) {
        resetErrorState();
        // Each case damages one slot. The second leaves the list reference at 0 and still expects
        // the message about the text, so an absent list must not be what stops the load.
        const int32_t id = file.putEntity(POLY_GC_TYPE, std::vector<unsigned char>(60, 0), c.refs);
        EXPECT_EQ(loadShape(file, id), nullptr) << c.name;
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.message), std::string::npos)
            << c.name << ": " << errorMessage[errorLevel];
        // The error is cleared only after its code and message have been checked, and before the
        // file unloads, so that neither the clean-up nor the next case starts with it pending.
        resetErrorState();
        file.unloadObjects();
    }
}

TEST_F(TextShapeStore, PickingGlyphsUnderAPoint)
{
    // This shape is not handed to a file, so the test owns it and frees it itself.
    std::unique_ptr<POLY_GC> shape(storeShapeOf("OOOO"));
    ASSERT_NE(shape, nullptr);
    // The middle of an O is its hole. The picks below therefore work only if a glyph is hit over
    // more than its inked outline.
    auto centreOfGlyph = [&](int32_t i) {
        GEOM_COMP *glyph = nullptr;
        shape->viewActiveList()->viewAt(Ordinal(i), &glyph);
        FLOAT_BBOX b;
        glyph->viewBBox(b);
        return FLOAT_POINT((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    };
    int16_t first = 0, last = 0;
    // Extending with no anchor picks the single glyph, like a set.
    shape->selectGCAt(centreOfGlyph(2), 1);
    shape->viewGCIdx(first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(POLY_GC::viewPickAnchor(), 2);
    // The anchor is still glyph 2, so picking glyph 0 gives the range 0 to 2. The ends come out in
    // ascending order although the later pick is the lower one.
    shape->selectGCAt(centreOfGlyph(0), 1);
    shape->viewGCIdx(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2) << "extended from the anchor";
    shape->selectGCAt(FLOAT_POINT(-500, -500), 0);
    shape->viewGCIdx(first, last);
    EXPECT_EQ(last, 2) << "nothing under the point changes nothing";
    // Glyph 3 does lie under this point, so it is the mode and not a miss that clears the range
    // and resets the shared anchor to -1.
    shape->selectGCAt(centreOfGlyph(3), 7);
    shape->viewGCIdx(first, last);
    EXPECT_EQ(last, -1) << "any other mode clears the range";
    EXPECT_EQ(POLY_GC::viewPickAnchor(), -1);
}

} // namespace

namespace {

TEST_F(TextShapeStore, FitModeKeepsTheOldWidth)
{
    std::unique_ptr<POLY_GC> shape(storeShapeOf("Narrow"));
    ASSERT_NE(shape, nullptr);
    const TY_FONT bigger = dejaVuTestFont(60);
    FLOAT_BBOX old_box, new_box;
    // The TRUE before the last argument asks for the fit. The font passed has size 60, yet the
    // shape must keep its own size of 30 and take only the new text.
    EXPECT_TRUE(shape->changeTYTextParams(&bigger, 0, 0, 0, 0, FALSE, "Much wider text", &old_box, &new_box, TRUE,
                                          FALSE));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_STREQ(shape->viewTextString(), "Much wider text");
    const TY_FONT *font = nullptr;
    shape->viewTextParams(nullptr, &font, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(font->size, 30) << "the old size is kept";
    // "Much wider text" has 15 characters, and its two spaces give no glyph, which leaves 13.
    EXPECT_EQ(shape->viewGlyphCount(), 13);
    // Both edges must stay put, so the longer text is squeezed between the old left and right and
    // not just scaled to an equal width elsewhere.
    EXPECT_NEAR(new_box.left, old_box.left, 0.05);
    EXPECT_NEAR(new_box.right, old_box.right, 0.05);
}

} // namespace
