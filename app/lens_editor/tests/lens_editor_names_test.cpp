// The editor's labels, default names through the editor, and renaming an
// object from the tree.
#include "app/lens_editor/tests/lens_editor_fixture.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace lens_editor_test {

namespace {

TEST(LensEditorLabels, NamesAreCutByDepth)
{
    struct CASE {
        const char *name;
        int32_t depth;
        const char *label;
    } cases[] = {
        {"", 0, ""},
        {"Background", 0, "Background"},
        {"Thirteen char", 0, "Thirteen char"},
        {"Adjustment layer one", 0, "Adjustment l..."},
        {"Gaussian Blur 2", 1, "Gaussian B..."},
        {"Eleven char", 1, "Eleven char"},
        {"Nine char", 2, "Nine char"},
        {"Gaussian Blur", 2, "Gaussian..."},
        // A character of several bytes is never split.
        {"Caf\xC3\xA9s du monde", 2, "Caf\xC3\xA9s d..."},
        {"1234567\xC3\xA9xyz", 2, "1234567..."},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(CLensEditor::FormatItemLabel(c.name, c.depth), c.label) << c.name << " at " << c.depth;
    EXPECT_EQ(CLensEditor::FormatItemLabel(nullptr, 0), "");
}

TEST_F(LensEditorTest, DefaultNamesComeThroughTheEditorIntoItsBuffer)
{
    LENS *lens = addLens();
    std::vector<BRED_OP *> ops = record(lens, {26, 25});
    char buffer[INT_OBJECT_NAME_SIZE];
    editor.GetDefaultName(lens, buffer);
    EXPECT_STREQ(buffer, "Gaussian Blur 2");
    EXPECT_STREQ(editor.GetOperationNameText(ops[1]), "Emboss");
    addLayer();
    editor.GetDefaultName(layers()[1], buffer);
    EXPECT_STREQ(buffer, "Layer 1");
}

TEST_F(LensEditorTest, RenamingStoresOnlyANameThatDiffersFromTheDefault)
{
    LENS *lens = addLens();
    record(lens, {2});
    auto stored = [&]() {
        char name[INT_OBJECT_NAME_SIZE];
        lens->viewObjectName(name);
        return std::string(name);
    };
    struct STEP {
        const char *text;
        std::string stored;
    } steps[] = {
        {"Blur 1", ""},          // the default name itself
        {nullptr, ""},           // a cancelled edit
        {"Sky", "Sky"},
        {"Blur 1", "Sky"},       // the earlier name stays
        {"", ""},                // an empty name is a name of its own: none
        {"A name of far more than thirty-one characters", "A name of far more than thirty-"},
    };
    for (const STEP &s : steps) {
        editor.RenameObject(lens, s.text);
        EXPECT_EQ(stored(), s.stored) << (s.text != nullptr ? s.text : "(cancelled)");
        EXPECT_FALSE(errorPending());
    }
    // The tree shows the new name at the next scan.
    editor.RenameObject(lens, "Sky");
    editor.RestartIdleScan(CHANGE_OPERATIONS);
    scan();
    EXPECT_EQ(palette->Labels()[1], "Sky");
}

} // namespace

}  // namespace lens_editor_test
