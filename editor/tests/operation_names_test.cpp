// The names of operations and of the objects an operation list shows:
// every kind's name, the kinds named by how they were applied, a stroke
// named after what it paints, a plug-in after its plug-in, and the
// default names of lenses, layers and other graphics in a real picture.
#include "editor/operation_names.h"

#include "editor/tests/op_list_picture.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace op_list_test {

namespace {

// Every kind the table names, with its text; 6, 7 and 39 by their brush
// stroke names, 48 without a plug-in name.
const char *const kindNames[] = {
    "", "Erase", "Blur", "Sharpen", "Clone Image Clip", "Rasterize Image Clip", "Dodge", "Burn",
    "Ras. Image Clip", "Posterize", "Magnify", "Reduce", "Threshold", "Color Spread", "Motion Blur", "Mosaic",
    "Add Noise", "Color Correct", "Maximum", "Minimum", "Median", "Average", "Negative", "Contrast", "Despeckle",
    "Emboss", "Gaussian Blur", "Find Edges", "Polygon Warp", "Histogram", "Equalize", "Smudge", "Gray Convert",
    "Cylinder", "Sphere", "Ripple", "Enhance Edges", "Trace Contours", "Pattern Fill", "Paint", "Airbrush",
    "Shadow", "Twirl", "Revolve Curve", "Photo Grain", "Diffuse", "Crystallize", "Pointillize", "Plug-In Effect",
    "Rotate Picture", "De-interlace", "Video Color", "Water", "Color Change", "Neon Brush", "Bucket Fill", "Stroke",
    "Area", "Define Clone", "Define Reveal", "Define Text", "Flip", "Free Str", "Grow", "Knot", "Move",
    "Opacity Spread", "Pick Color", "Poly Curve", "Polygon", "Polystr", "Rotate", "Scale", "Select", "Shear",
    "Soft Edge", "Zoom in", "Zoom out", "Perspective", "Scale", "Ras. Image Clip", "Grab hand", "Highli. Texture",
    "Selective Color Change", "Histogram", "End Points", "Tone Cast", "Unsharp Mask", "Line", "Border Fill",
    "Mask Move", "Scale", "Shear Effect", "Shift Effect", "Rotate Effect", "Scale Effect", "Flip Effect",
    "Perspective Effect", "Bezier curve", "Fetch Image", "Modfing text shape....", "Layout", "Color Fill", "Dodge",
    "Burn", "Fill Alternative Source", "Wave", "CWave", "3D Bevel...",
};
static_assert(sizeof kindNames / sizeof kindNames[0] == HIGHEST_NAMED_OP_KIND + 1);

TEST(OperationNames, EveryKindHasItsNameAndTheOthersNone)
{
    for (int32_t kind = -1; kind <= HIGHEST_NAMED_OP_KIND + 2; ++kind) {
        KIND_OP op(kind);
        const char *expected = kind >= 0 && kind <= HIGHEST_NAMED_OP_KIND ? kindNames[kind] : "";
        EXPECT_EQ(getOperationName(&op), expected) << "kind " << kind;
    }
    EXPECT_EQ(getOperationName(nullptr), "");
}

TEST(OperationNames, BrushKindsAreNamedByHowTheyWereApplied)
{
    struct CASE {
        int32_t kind;
        int32_t limit;  // 0: no interpreter
        const char *name;
    } cases[] = {
        {6, 800, "Brighten"}, {6, 801, "Dodge"}, {6, 0, "Dodge"},     {7, 800, "Darken"},
        {7, 801, "Burn"},     {39, 800, "Color Fill"}, {39, 801, "Paint"}, {2, 800, "Blur"},
    };
    for (const CASE &c : cases) {
        KIND_OP op(c.kind);
        LIMIT_INTERP interp(c.limit);
        if (c.limit != 0)
            op.setRef(3, &interp);
        EXPECT_EQ(getOperationName(&op), c.name) << c.kind << " limit " << c.limit;
        op.setRef(3, nullptr);
    }
}

TEST(OperationNames, StrokeIsNamedAfterWhatItPaints)
{
    KIND_OP blur(2), stroke(STROKE_OP_NAME_KIND), dodge(6);
    stroke.setRef(5, &blur);
    EXPECT_EQ(getOperationName(&stroke), "Blur");
    // The carried kind decides; the stroke's own interpreter still tells
    // a brush stroke from an area.
    stroke.setRef(5, &dodge);
    EXPECT_EQ(getOperationName(&stroke), "Dodge");
    stroke.setRef(5, nullptr);
    EXPECT_EQ(getOperationName(&stroke), "Stroke");
    // Something that is no operation in the slot is passed by.
    LIMIT_INTERP interp(800);
    stroke.setRef(5, &interp);
    EXPECT_EQ(getOperationName(&stroke), "Stroke");
    stroke.setRef(5, nullptr);
}

TEST(OperationNames, PlugInOperationIsNamedAfterItsPlugIn)
{
    KIND_OP op(48);
    op.plugInName = "Sepia Tone";
    EXPECT_EQ(getOperationName(&op), "Sepia Tone");
    op.plugInName = std::string(40, 'p');
    EXPECT_EQ(getOperationName(&op), std::string(31, 'p'));
    op.plugInName.clear();
    EXPECT_EQ(getOperationName(&op), "Plug-In Effect");
}

class DefaultNames : public OpListPicture {};

TEST_F(DefaultNames, TextLensShowsItsTextCutAfterNineCharacters)
{
    // Nine characters of two bytes in the code page and three in UTF-8.
    std::string nineDays, nineDaysUtf8;
    for (int i = 0; i < 9; ++i) {
        nineDays += "\x93\xFA";
        nineDaysUtf8 += "\xE6\x97\xA5";
    }
    struct CASE {
        std::string text;
        std::string name;
    } cases[] = {
        {"Sunset", "Sunset"},
        {"Happy Birthday", "Happy Bir..."},
        // Nothing is cut from a text of nine characters, so no ellipsis.
        {"Wednesday", "Wednesday"},
        // The text is kept as code page 932 bytes and named in UTF-8; the
        // nine are characters, whatever their bytes in either form.
        {"Caf\x82\xA0 au lait", "Caf\xE3\x81\x82 au l..."},
        {"12345678\x92\x86xyz", "12345678\xE4\xB8\xAD..."},
        {"\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},
        {nineDays, nineDaysUtf8},
        {nineDays + "\x93\xFA", nineDaysUtf8 + "..."},
    };
    for (const CASE &c : cases) {
        LENS *lens = addTextLens(c.text.c_str());
        ASSERT_FALSE(errorPending()) << c.name;
        EXPECT_EQ(defaultObjectName(lens, picture.get()), c.name) << c.name;
    }
}

TEST_F(DefaultNames, LensIsNamedByItsFirstOperationAndCount)
{
    LENS *lens = addLens();
    EXPECT_EQ(defaultObjectName(lens, picture.get()), "Lens");
    record(lens, {26, 25});
    EXPECT_EQ(defaultObjectName(lens, picture.get()), "Gaussian Blur 2");
    record(lens, {2});
    EXPECT_EQ(defaultObjectName(lens, picture.get()), "Gaussian Blur 3");
    // A stored name wins in what the list shows, not in the default.
    lens->setObjectName("Sky");
    EXPECT_EQ(defaultObjectName(lens, picture.get()), "Gaussian Blur 3");
    EXPECT_EQ(shownObjectName(lens, picture.get()), "Sky");
}

TEST_F(DefaultNames, OtherGraphicsAndOperationsAreNamedByTheirOperations)
{
    LENS *a = addLens(), *b = addLens();
    GROUP *group = addGroup({a, b});
    EXPECT_EQ(defaultObjectName(group, picture.get()), "");
    std::vector<BRED_OP *> ops = record(a, {87});
    EXPECT_EQ(defaultObjectName(ops[0], picture.get()), "Unsharp Mask");
    EXPECT_EQ(defaultObjectName(nullptr, picture.get()), "");
}

TEST_F(DefaultNames, LayersAreBackgroundThenNumberedOrOverlay)
{
    addLayer();
    addLayer();
    std::vector<OP_LAYER *> all = layers();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(defaultObjectName(all[0], picture.get()), "Background");
    EXPECT_EQ(defaultObjectName(all[1], picture.get()), "Layer 1");
    EXPECT_EQ(defaultObjectName(all[2], picture.get()), "Layer 2");
    // A layer of another picture is not in this one's list.
    EXPECT_EQ(defaultObjectName(all[1], nullptr), "Background");

    other = newPicture("overlay.tsy");
    other->setOverlay(TRUE);
    ASSERT_FALSE(errorPending());
    std::vector<OP_LAYER *> overlay = layers(other.get());
    ASSERT_EQ(overlay.size(), 2u);
    EXPECT_EQ(defaultObjectName(overlay[0], other.get()), "Background");
    EXPECT_EQ(defaultObjectName(overlay[1], other.get()), "Overlay");
    EXPECT_EQ(defaultObjectName(overlay[1], picture.get()), "Background");
}

} // namespace

namespace {

// The operation's own name query, which the progress display shows while
// it runs, answers the same names once a session is in force.
TEST_F(DefaultNames, OperationsOwnNameQueryUsesTheSameNames)
{
    KIND_OP blur(26), stroke(STROKE_OP_NAME_KIND), carried(2);
    stroke.setRef(5, &carried);
    EXPECT_STREQ(blur.viewName(), "Gaussian Blur");
    EXPECT_STREQ(stroke.viewName(), "Blur");
    stroke.setRef(5, nullptr);
}

} // namespace

}  // namespace op_list_test
