// Spot-colour layers: a display colour of the layer's model, the spot
// colour in slot 10, the record read back byte for byte, an older record
// without the slot, damage refused, and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "kernels/otype.h"
#include "picture/objects/spot_color_layer.h"
#include "picture/tests/layout_table.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "picture/tests/picture_error_assert.h"


namespace {

// Each test gets a cleared error state, the registered types that reading records back relies on,
// and a freshly named spot colour to hand to its layers.
class SpotColorLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        registerPictureTestTypes();
        color.setName("Pantone 485");
    }
    void TearDown() override { resetErrorState(); }

    SPOT_COLOR color{SPOT_COLOR::newArgs()};
};

// The pointer must not be null, so callers check it first. The string ends at the terminator in
// the buffer.
std::string nameOf(const SPOT_COLOR *color)
{
    char name[SPOT_COLOR_NAME_SIZE];
    color->viewName(name);
    return name;
}

} // namespace

TEST_F(SpotColorLayer, ShowsInRedThroughItsModelsColour)
{
    // A separate red serves as the yardstick: the layer's display colour has to equal what this
    // one converts to in the same pixel type.
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1.0f, 0.0f, 0.0f);
    for (Otype type : {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_GRAYA}) {
        SPOT_COLOR_LAYER layer(type, BBOX(0, 0, 63, 47), &color, SPOT_COLOR_LAYER::newArgs());
        ASSERT_NO_PICTURE_ERROR() << type;
        EXPECT_TRUE(layer.isSpotColorLayer());
        ASSERT_NE(layer.viewDisplayColor(), nullptr);
        EXPECT_EQ(layer.viewDisplayColor()->viewModel(), type);
        // Red, as the kernels convert it into the layer's model.
        char *want = nullptr, *got = nullptr;
        red.viewValue(type, &want);
        // Five bytes are copied for each type, enough for the widest of the three, OTYPE_CMYKA;
        // the loop compares only as many as the type has.
        const std::vector<char> expected(want, want + 5);
        layer.viewDisplayColor()->viewValue(type, &got);
        // Grey has 2 bytes, RGB 4 and CMYK 5, each with alpha in byte 0. The loop starts at 1 and
        // so compares the colour components alone.
        const int bytes = type == OTYPE_GRAYA ? 2 : type == OTYPE_CMYKA ? 5 : 4;
        for (int k = 1; k < bytes; ++k)
            EXPECT_EQ(got[k], expected[size_t(k)]) << type << " byte " << k;
        ASSERT_NE(layer.viewSpotColor(), nullptr);
        EXPECT_NE(layer.viewSpotColor(), &color) << "the layer keeps its own copy";
        EXPECT_EQ(nameOf(layer.viewSpotColor()), "Pantone 485");
    }
    // Any other pixel type cannot be a spot-colour layer.
    SPOT_COLOR_LAYER mask_layer(OTYPE_MASK, BBOX(0, 0, 9, 9), &color, SPOT_COLOR_LAYER::newArgs());
    // The constructor has no return value, so the refused type shows only as a pending error.
    EXPECT_TRUE(errorPending());
    resetErrorState();

    // Names: 63 characters fit, 64 are refused.
    const std::string longest(63, 'x');
    color.setName(longest.c_str());
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(nameOf(&color), longest);
    color.setName(std::string(64, 'y').c_str());
    EXPECT_TRUE(errorPending());
    resetErrorState();
    // A refused name leaves the earlier one whole: the 63 characters are still there, with nothing
    // of the 64 written over them.
    EXPECT_EQ(nameOf(&color), longest);
}

TEST_F(SpotColorLayer, StoredRecordsRoundTripUpgradeAndRefuseDamage)
{
    MEM_PERS_FILE file;
    SPOT_COLOR_LAYER *layer = new SPOT_COLOR_LAYER(OTYPE_CMYKA, BBOX(0, 0, 63, 47), &color, SPOT_COLOR_LAYER::newArgs());
    layer->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t id = layer->viewObjectId();
    // Copied by value, since the later writeObject calls replace the file's entries and this is
    // the original they are compared with.
    const MEM_PERS_FILE::ENTITY stored = file.entities.at(id);
    EXPECT_EQ(stored.classNumber, SPOT_COLOR_LAYER_TYPE);
    // The stored data is four bytes shorter than the body constant, for the layer and the spot
    // colour alike.
    EXPECT_EQ(stored.data.size(), size_t(OP_LAYER_BODY - 4));
    ASSERT_EQ(stored.refs.size(), size_t(SPOT_COLOR_LAYER_REF_SLOTS));
    // Slots are counted from 1 in the comments and from 0 in the vector, so slot 10 is refs[9].
    const int32_t color_id = stored.refs[9];
    const MEM_PERS_FILE::ENTITY stored_color = file.entities.at(color_id);
    EXPECT_EQ(stored_color.classNumber, SPOT_COLOR_TYPE);
    ASSERT_EQ(stored_color.data.size(), size_t(SPOT_COLOR_BODY_BYTES - 4));
    // Reading the data as a C string works because the name stands at the very start of the record
    // and carries its terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(stored_color.data.data())), "Pantone 485");
    // Unloading first makes viewObject build the layer again from the stored bytes.
    file.unloadObjects();

    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    SPOT_COLOR_LAYER *again = dynamic_cast<SPOT_COLOR_LAYER *>(object);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->viewSpotColor(), nullptr);
    EXPECT_EQ(nameOf(again->viewSpotColor()), "Pantone 485");
    EXPECT_EQ(again->viewDisplayColor()->viewModel(), OTYPE_CMYKA);
    // The spot colour is an entry of its own, so it is written separately. Equal references
    // afterwards show that the reloaded layer still points to the same colour id.
    file.writeObject(again);
    file.writeObject(again->viewSpotColor());
    EXPECT_EQ(file.entities.at(id).data, stored.data);
    EXPECT_EQ(file.entities.at(id).refs, stored.refs);
    EXPECT_EQ(file.entities.at(color_id).data, stored_color.data);
    file.unloadObjects();

    // Damage: a spot colour whose name has no end; another kind in slot 10.
    std::vector<unsigned char> unended(size_t(SPOT_COLOR_BODY_BYTES - 4), 'z');
    file.viewObject(file.putEntity(SPOT_COLOR_TYPE, unended, {}), &object);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
    file.unloadObjects();
    std::vector<int32_t> refs = stored.refs;
    // The id is valid and leads to a real object, so only a check of its kind can refuse it. Here
    // that happens while the layer loads, not at the first view of the colour.
    refs[9] = refs[5];   // the graphic list where the colour belongs
    file.viewObject(file.putEntity(SPOT_COLOR_LAYER_TYPE, stored.data, refs), &object);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
    file.unloadObjects();

    // Written before the slot existed: nine slots, no spot colour.
    giveOlderLayout(file, SPOT_COLOR_LAYER_TYPE, OP_LAYER_BODY, 9);
    // Drops the reference to the colour and keeps the other nine. The body bytes are reused
    // unchanged, as the older layout differs only in its slots.
    std::vector<int32_t> nine(stored.refs.begin(), stored.refs.begin() + 9);
    file.viewObject(file.putEntity(SPOT_COLOR_LAYER_TYPE, stored.data, nine), &object);
    ASSERT_NO_PICTURE_ERROR();
    SPOT_COLOR_LAYER *older = dynamic_cast<SPOT_COLOR_LAYER *>(object);
    ASSERT_NE(older, nullptr);
    EXPECT_TRUE(older->isUpgraded());
    EXPECT_EQ(older->viewSpotColor(), nullptr);
    file.unloadObjects();
}

TEST_F(SpotColorLayer, ACopyIsASpotColourLayerWithItsOwnColour)
{
    SPOT_COLOR_LAYER layer(OTYPE_GRAYA, BBOX(0, 0, 31, 31), &color, SPOT_COLOR_LAYER::newArgs());
    GRAPHIC *copy = nullptr;
    Boolean is_new = FALSE;
    layer.duplicate(nullptr, &copy, &is_new);
    ASSERT_NO_PICTURE_ERROR();
    // The copy belongs to the caller. It is taken into a smart pointer before the next assertion,
    // so that a failure there does not leak it.
    std::unique_ptr<GRAPHIC> owned(copy);
    SPOT_COLOR_LAYER *spot = dynamic_cast<SPOT_COLOR_LAYER *>(copy);
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(is_new);
    // The names are equal but the objects differ, so the copy does not depend on the colour of a
    // layer that may be deleted first.
    EXPECT_NE(spot->viewSpotColor(), layer.viewSpotColor());
    EXPECT_EQ(nameOf(spot->viewSpotColor()), "Pantone 485");
    BBOX bounds;
    spot->viewBounderBBox(bounds);
    EXPECT_EQ(bounds, BBOX(0, 0, 31, 31));
    EXPECT_EQ(spot->viewPixelType(), OTYPE_GRAYA);
}
