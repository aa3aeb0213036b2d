// The texture picker and the Texture dialog run modally as their callers
// run them, driven through their real list, strip, check box and buttons:
// which libraries are listed, which texture each opens on and ends with,
// what the operation holds after Apply, OK and Cancel, and the messages
// that stand in for a dialog that cannot open.
#include "app/panels/tests/texture_fixture.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/panels/textures/texture_dialog.h"
#include "app/panels/textures/texture_lib_dialog.h"
#include "app/panels/textures/texture_libraries.h"
#include "foundation/error_slots.h"
#include "paint/paint_op.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "picture/op_masks/mask.h"

#include <QCheckBox>
#include <QComboBox>

namespace panels_test {

namespace {

using texture_choice::findTexture;
using texture_choice::viewCurrentTexture;
using texture_choice::viewCurrentTextureLib;

// A click on the strip's slot, with Shift for a range.
void clickSlot(CThumbnailStrip &strip, int slot, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const CRect rect = strip.SlotRect(slot - strip.GetFirstVisible());
    QTest::mouseClick(widgetOf(&strip), Qt::LeftButton, modifiers,
                      QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    process();
}

std::vector<int> selectedItems(const CThumbnailStrip &strip)
{
    std::vector<int> items;
    for (int i = 0; i < strip.GetCount(); ++i)
        if (strip.GetItem(i)->m_bSelected)
            items.push_back(i);
    return items;
}

// Picks a library from the open list as the user does.
void pickLibrary(CWnd &dialog, const char *name)
{
    auto *list = qobject_cast<QComboBox *>(itemOf(&dialog, 1246));
    const int index = list->findText(name);
    ASSERT_GE(index, 0) << name;
    list->setCurrentIndex(index);
    list->activated(index);
    process();
}

class TexturePicker : public TextureFixture {};

// Only libraries with textures are listed; the picker opens on the
// library's first texture whatever the caller preset.
TEST_F(TexturePicker, ListsLibrariesWithTexturesAndOpensOnTheFirst)
{
    makeLibrary("Empty", {});
    TEXTURE_LIBRARY *woods = makeLibrary("Woods", {"Moss", "Fern"});
    makeLibrary("Stones", {"Slate"});
    texture_choice::setCurrentTextureLib(woods);
    woods->acquire(FALSE);
    CTextureSelectDialog picker(0);
    picker.m_pTexture = findTexture(woods, "Fern");
    std::vector<std::string> listed;
    std::vector<int> marked;
    whenShown<CTextureSelectDialog>([&](CTextureSelectDialog &shown) {
        listed = comboTexts(&shown, 1246);
        marked = selectedItems(shown.m_strip);
        click(&shown, IDOK);
    });
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(listed, (std::vector<std::string>{"Stones", "Woods"}));
    EXPECT_EQ(marked, std::vector<int>{0});
    EXPECT_EQ(nameOf(picker.m_pTexture), "Moss");
    EXPECT_EQ(picker.m_pLibrary, woods);
    woods->release(FALSE);
}

// A click picks; a selection message without a single item selected keeps
// the texture; another library starts on its first texture.
TEST_F(TexturePicker, PicksByClickAndKeepsTheTextureWithoutASingleItem)
{
    TEXTURE_LIBRARY *woods = makeLibrary("Woods", {"Moss", "Fern", "Bark"});
    makeLibrary("Stones", {"Slate"});
    texture_choice::setCurrentTextureLib(woods);
    CTextureSelectDialog picker(0);
    std::vector<std::string> seen;
    whenShown<CTextureSelectDialog>([&](CTextureSelectDialog &shown) {
        clickSlot(shown.m_strip, 1);
        seen.push_back(nameOf(shown.m_pTexture));
        // The strip tells of a selection while none is single.
        shown.m_strip.SelectAll(FALSE);
        shown.SendMessage(WM_THUMBNAIL_SELECT, WPARAM(-1), LPARAM(-1));
        seen.push_back(std::to_string(selectedItems(shown.m_strip).size()) + " " + nameOf(shown.m_pTexture));
        pickLibrary(shown, "Stones");
        seen.push_back(nameOf(shown.m_pTexture));
        click(&shown, IDOK);
    });
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"Fern", "0 Fern", "Slate"}));
    EXPECT_EQ(fileNameOf(picker.m_pLibrary), "Stones");
}

// No current library in the session: the library "Default" with the
// texture "Default" is made, becomes current, and is what the picker shows.
TEST_F(TexturePicker, WithoutACurrentLibraryTheDefaultIsMade)
{
    CTextureSelectDialog picker(0);
    EXPECT_EQ(fileNameOf(viewCurrentTextureLib()), "Default");
    EXPECT_EQ(nameOf(viewCurrentTexture()), "Default");
    std::vector<std::string> listed;
    whenShown<CTextureSelectDialog>([&](CTextureSelectDialog &shown) {
        listed = comboTexts(&shown, 1246);
        click(&shown, IDCANCEL);
    });
    EXPECT_EQ(picker.DoModal(), IDCANCEL);
    EXPECT_EQ(listed, std::vector<std::string>{"Default"});
    EXPECT_EQ(textureNames(viewCurrentTextureLib()), std::vector<std::string>{"Default"});
}

// The picture and the editor as the dialog sees them: the raster manager
// of an in-memory file, and counts of what it was asked.
class RECORDING_TEXTURE_LINK : public TEXTURE_DIALOG_LINK {
public:
    // Copies live in memory, as the scratch manager makes them.
    OP_RASTER_MGR *RasterManager() override { return nullptr; }
    void SoftCommit() override { ++softCommits; }
    void RefreshObject(BRED_OP *) override
    {
        ++refreshes;
        if (failRefreshes > 0) {
            --failRefreshes;
            reportError(-9, "The editor cannot record the change", "RECORDING_TEXTURE_LINK::RefreshObject( )");
        }
    }
    void BeginProgress(const char *) override { ++progressOpen; }
    void CloseProgress() override { --progressOpen; }

    int softCommits = 0, refreshes = 0, progressOpen = 0, failRefreshes = 0;
};

class TextureDialog : public TextureFixture {
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        link = {};
        installTextureDialogLink(&link);
        op = std::make_unique<PAINT_OP>(PAINT_OP::newArgs());
        op->setRecorded(TRUE);
    }
    void TearDown() override
    {
        op.reset();
        installTextureDialogLink(nullptr);
        TextureFixture::TearDown();
    }
    // The operation takes a copy of the library's texture, as Apply makes.
    void giveTexture(TEXTURE_LIBRARY *library, const char *name)
    {
        library->acquire(FALSE);
        TEXTURE *copy = texture_choice::duplicateTexture(findTexture(library, name), link.RasterManager());
        library->release(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        op->setAttenuator(copy);
    }
    TEXTURE *opTexture() const { return dynamic_cast<TEXTURE *>(op->attenuatorPtr()); }
    // The operation's texture as "name of library".
    std::string opTextureText() const
    {
        TEXTURE *texture = opTexture();
        return texture == nullptr ? "none" : nameOf(texture) + " of " + libraryNameOf(texture);
    }
    static bool enabled(CWnd &dialog, UINT id) { return itemOf(&dialog, id)->isEnabled(); }
    // The main frame's request for the operation, the steps run once the
    // dialog shows.
    INT_PTR edit(std::function<void(CTextureDialog &)> steps)
    {
        whenShown<CTextureDialog>(steps);
        return CTextureDialog::EditOperationTexture(op.get(), nullptr);
    }

    RECORDING_TEXTURE_LINK link;
    std::unique_ptr<PAINT_OP> op;
};

// No library with textures: message 4116 and no dialog.  An operation
// with a mask: message 4012 and no dialog.
TEST_F(TextureDialog, MessagesStandInForADialogThatCannotOpen)
{
    makeLibrary("Empty", {});
    AfxScriptAnswer("dialog", "ok");
    EXPECT_EQ(CTextureDialog::EditOperationTexture(op.get(), nullptr), 0);
    EXPECT_EQ(messagesShown(), std::vector<int>{4116});

    AfxScriptReset();
    makeLibrary("Woods", {"Moss"});
    op->setAttenuator(new MASK(MASK::newArgs()));
    AfxScriptAnswer("dialog", "ok");
    EXPECT_EQ(CTextureDialog::EditOperationTexture(op.get(), nullptr), 0);
    EXPECT_EQ(messagesShown(), std::vector<int>{4012});
    // Only the message showed: no Texture dialog (template 6347).
    for (const std::string &line : AfxScriptAsked())
        EXPECT_EQ(line.find("6347"), std::string::npos) << line;
}

// The operation's texture came from a library that is gone: the dialog
// shows the session's library, else "Default", else the first library by
// name, with OK and Apply off until a texture is picked.
TEST_F(TextureDialog, VanishedLibraryWaitsForAPick)
{
    struct CASE {
        const char *name;
        bool sessionWoods;
        std::vector<const char *> others;
        const char *shown;
    };
    const CASE cases[] = {
        {"the session's library", true, {"Default", "Apple"}, "Woods"},
        {"the library Default", false, {"Default", "Apple"}, "Default"},
        {"the first library by name", false, {"Zinc", "Apple"}, "Apple"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TEXTURE_LIBRARY *gone = makeLibrary("Gone", {"Bark"});
        giveTexture(gone, "Bark");
        folder()->removeByName("Gone");
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        TEXTURE_LIBRARY *woods = makeLibrary("Woods", {"Moss", "Fern"});
        for (const char *other : c.others)
            makeLibrary(other, {"Moss", "Fern"});
        if (c.sessionWoods)
            texture_choice::setCurrentTextureLib(woods);
        std::vector<bool> buttons;
        std::string shownLibrary;
        EXPECT_EQ(edit([&](CTextureDialog &dialog) {
                      shownLibrary = dialog.GetDlgItemText(1246);
                      buttons = {enabled(dialog, IDOK), enabled(dialog, 1000)};
                      clickSlot(*static_cast<CThumbnailStrip *>(dialog.GetDlgItem(1247)), 1);
                      buttons.push_back(enabled(dialog, IDOK));
                      buttons.push_back(enabled(dialog, 1000));
                      click(&dialog, IDOK);
                  }),
                  IDOK);
        EXPECT_EQ(shownLibrary, c.shown);
        EXPECT_EQ(buttons, (std::vector<bool>{false, false, true, true}));
        EXPECT_EQ(opTextureText(), std::string("Fern of ") + c.shown);
        EXPECT_EQ(nameOf(viewCurrentTexture()), "Fern");
        EXPECT_EQ(fileNameOf(viewCurrentTextureLib()), c.shown);
        EXPECT_EQ(link.progressOpen, 0);
    }
}

// What the operation holds after each way through the dialog, how often
// the picture was soft-committed and the editor told.
TEST_F(TextureDialog, ApplyOKAndCancelChangeTheOperation)
{
    struct CASE {
        const char *name;
        std::function<void(CTextureDialog &)> steps;
        int failRefreshes;
        std::string after;
        int softCommits, refreshes;
    };
    const auto strip = [](CTextureDialog &d) -> CThumbnailStrip & {
        return *static_cast<CThumbnailStrip *>(d.GetDlgItem(1247));
    };
    const CASE cases[] = {
        {"Cancel without Apply changes nothing",
         [&](CTextureDialog &d) {
             clickSlot(strip(d), 1);
             click(&d, IDCANCEL);
         },
         0, "Bark of Woods", 0, 0},
        {"Enabled off and Apply removes the texture",
         [&](CTextureDialog &d) {
             click(&d, 1195);
             click(&d, 1000);
             click(&d, IDOK);
         },
         0, "none", 1, 1},
        {"Cancel after Apply puts the opening texture back",
         [&](CTextureDialog &d) {
             click(&d, 1195);
             click(&d, 1000);
             click(&d, IDCANCEL);
         },
         0, "Bark of Woods", 1, 2},
        {"two Applies soft-commit once",
         [&](CTextureDialog &d) {
             clickSlot(strip(d), 1);
             click(&d, 1000);
             clickSlot(strip(d), 2);
             click(&d, 1000);
             click(&d, IDOK);
         },
         0, "Fern of Woods", 1, 2},
        {"OK applies the picked texture",
         [&](CTextureDialog &d) {
             clickSlot(strip(d), 1);
             click(&d, IDOK);
         },
         0, "Moss of Woods", 1, 1},
        {"a failed Apply still lets Cancel put the opening texture back",
         [&](CTextureDialog &d) {
             clickSlot(strip(d), 1);
             AfxScriptAnswer("msgbox", "ok");
             click(&d, 1000);
             click(&d, IDCANCEL);
         },
         1, "Bark of Woods", 1, 2},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TEXTURE_LIBRARY *woods = makeLibrary("Woods", {"Bark", "Moss", "Fern"});
        giveTexture(woods, "Bark");
        link.failRefreshes = c.failRefreshes;
        EXPECT_NE(edit(c.steps), 0);
        EXPECT_EQ(opTextureText(), c.after);
        EXPECT_EQ(link.softCommits, c.softCommits);
        EXPECT_EQ(link.refreshes, c.refreshes);
        EXPECT_EQ(link.progressOpen, 0);
        EXPECT_FALSE(errorPending());
    }
}

// Choice mode: Enabled and Apply are hidden; OK writes the library shown
// into the chosen texture and makes library and texture current.
TEST_F(TextureDialog, ChoiceModeOKMakesTheChoiceCurrent)
{
    TEXTURE_LIBRARY *woods = makeLibrary("Woods", {"Moss"});
    TEXTURE_LIBRARY *stones = makeLibrary("Stones", {"Slate", "Flint"});
    stones->acquire(FALSE);
    findTexture(stones, "Flint")->setLibraryName("Elsewhere");
    stones->release(FALSE);
    texture_choice::setCurrentTextureLib(woods);
    CTextureDialog dialog(nullptr, FALSE, FALSE);
    std::vector<bool> shown;
    whenShown<CTextureDialog>([&](CTextureDialog &d) {
        shown = {itemOf(&d, 1195)->isVisible(), itemOf(&d, 1000)->isVisible()};
        pickLibrary(d, "Stones");
        clickSlot(*static_cast<CThumbnailStrip *>(d.GetDlgItem(1247)), 1);
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<bool>{false, false}));
    EXPECT_EQ(viewCurrentTextureLib(), stones);
    EXPECT_EQ(nameOf(viewCurrentTexture()), "Flint");
    EXPECT_EQ(libraryNameOf(viewCurrentTexture()), "Stones");
    EXPECT_EQ(dialog.GetTexture(), viewCurrentTexture());
}

} // namespace

} // namespace panels_test
