// The in-memory clipboard: private formats by name, contents replaced as a
// whole, ownership passing between this program and another, and a
// clipboard that cannot be taken leaving what it held.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clipboard.h"

namespace {

// Checks the view with EXPECT because gtest's fatal ASSERT macros work only in functions returning
// void. A format that is not there is recorded as a failure, and the caller's comparison still
// runs on the bytes returned.
std::vector<uint8_t> bytesOf(MEMORY_CLIPBOARD &clipboard, uint32_t format)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(clipboard.viewData(format, &bytes));
    return bytes;
}

} // namespace

TEST(MemoryClipboard, PrivateFormatsKeepTheirNumberByName)
{
    MEMORY_CLIPBOARD clipboard;
    const uint32_t ours = clipboard.registerFormat("CF_DIB_TESSALY");
    const uint32_t other = clipboard.registerFormat("Other");
    EXPECT_GE(ours, CLIPBOARD_FIRST_PRIVATE);
    EXPECT_NE(ours, other);
    EXPECT_EQ(clipboard.registerFormat("CF_DIB_TESSALY"), ours);
    // An empty name and a null one both give 0, so 0 has to stay a number that no registered
    // format gets.
    EXPECT_EQ(clipboard.registerFormat(""), 0u);
    EXPECT_EQ(clipboard.registerFormat(nullptr), 0u);
}

TEST(MemoryClipboard, ContentsAreReplacedWholeAndOwnershipFollowsTheLastWriter)
{
    MEMORY_CLIPBOARD clipboard;
    EXPECT_FALSE(clipboard.isOwnedByThisProgram());
    EXPECT_FALSE(clipboard.isFormatAvailable(CLIPBOARD_IMAGE));

    const uint32_t ours = clipboard.registerFormat("CF_DIB_TESSALY");
    // The same bytes go in under two formats in one call, so the foreign write below can be seen
    // to remove both the standard and the private one.
    ASSERT_TRUE(clipboard.setContents({{CLIPBOARD_IMAGE, {1, 2, 3}}, {ours, {1, 2, 3}}}));
    EXPECT_TRUE(clipboard.isOwnedByThisProgram());
    EXPECT_EQ(bytesOf(clipboard, ours), (std::vector<uint8_t>{1, 2, 3}));

    // Another program's text leaves nothing of ours behind.
    clipboard.putForeign({{CLIPBOARD_TEXT, {'h', 'i', 0}}});
    EXPECT_FALSE(clipboard.isOwnedByThisProgram());
    EXPECT_FALSE(clipboard.isFormatAvailable(CLIPBOARD_IMAGE));
    EXPECT_FALSE(clipboard.isFormatAvailable(ours));
    EXPECT_EQ(bytesOf(clipboard, CLIPBOARD_TEXT), (std::vector<uint8_t>{'h', 'i', 0}));

    // Clearing also takes ownership: the clipboard is empty, yet it counts as written by this
    // program.
    ASSERT_TRUE(clipboard.clear());
    EXPECT_TRUE(clipboard.isOwnedByThisProgram());
    // The 9 is a marker: a view that fails must leave the caller's vector as it was, not empty it.
    std::vector<uint8_t> untouched{9};
    EXPECT_FALSE(clipboard.viewData(CLIPBOARD_TEXT, &untouched));
    EXPECT_EQ(untouched, std::vector<uint8_t>{9});
}

TEST(MemoryClipboard, ABusyClipboardRefusesAndKeepsWhatItHeld)
{
    MEMORY_CLIPBOARD clipboard;
    // Foreign contents make a refusal visible: a clear that went through would turn the ownership
    // to this program and drop the metafile.
    clipboard.putForeign({{CLIPBOARD_METAFILE, {7}}});
    clipboard.setBusy(true);
    EXPECT_FALSE(clipboard.setContents({{CLIPBOARD_IMAGE, {1}}}));
    EXPECT_FALSE(clipboard.clear());
    EXPECT_FALSE(clipboard.isOwnedByThisProgram());
    // Being busy stops the writers, while viewing still works.
    EXPECT_EQ(bytesOf(clipboard, CLIPBOARD_METAFILE), std::vector<uint8_t>{7});
    clipboard.setBusy(false);
    EXPECT_TRUE(clipboard.setContents({{CLIPBOARD_IMAGE, {1}}}));
    EXPECT_FALSE(clipboard.isFormatAvailable(CLIPBOARD_METAFILE));
}

TEST(MemoryClipboard, TheInstalledClipboardServesUntilRemoved)
{
    CLIPBOARD *process = currentClipboard();
    ASSERT_NE(process, nullptr);
    MEMORY_CLIPBOARD mine;
    installClipboard(&mine);
    EXPECT_EQ(currentClipboard(), &mine);
    // Removing the installed clipboard brings back the process's own one. It has to happen before
    // mine goes out of scope, since the installed pointer refers to this local object.
    installClipboard(nullptr);
    EXPECT_EQ(currentClipboard(), process);
}
