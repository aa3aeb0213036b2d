// The image clip picker over real pattern libraries in the session's
// pattern folder (under the test's temporary data folder): which libraries
// it lists, what it opens into a strip, the clips it loads, and that it
// leaves every library as open as it found it.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/controls/thumbnail_strip.h"
#include "app/effect_dialogs/image_clip_picker.h"
#include "app/res/dialog_templates.h"
#include "kernels/otype.h"
#include "picture/libraries/element.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/pattern_elmt.h"
#include "picture/libraries/typed_lists.h"
#include "pixels/raster_file.h"

#include <QComboBox>

namespace effect_dialogs_test {
namespace {

// Builds small pattern libraries and runs the picker against them, with a modeless dialog to hold
// its list and strip. SetUp fetches the folder and makes the raster that clips are taken from,
// makeLibrary fills a library from it, and listed and makeStrip supply the controls. A library is
// opened by name before clips are loaded, since LoadClip takes an index and no library name.
// TearDown goes in reverse, the strip before the dialog window it is attached to.
constexpr UINT IDC_PICKER_STRIP = 1247;
constexpr UINT IDC_PICKER_LIST = 1246;

// A plain static control is enough for the strip: makeStrip subclasses it by its identifier, so
// the number here and the one given to SubclassItem must agree.
const DLG_ITEM_TEMPLATE pickerItems[] = {
    {WC_COMBOBOX, IDC_PICKER_LIST, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 4, 4, 120, 80},
    {WC_STATIC, IDC_PICKER_STRIP, "", SS_BLACKFRAME, 4, 24, 182, 70},
};
const DLG_TEMPLATE pickerTemplate = {0, "Picker", WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 200, 100, "Tahoma", 8,
                                     pickerItems, sizeof pickerItems / sizeof pickerItems[0]};

// A modeless dialog holding a strip; it records the strip's selections.
class STRIP_DIALOG : public CDialog {
public:
    std::vector<WPARAM> selected;
    // The strip's selections arrive at its parent as messages. They are noted here and still
    // passed on to the base class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_THUMBNAIL_SELECT)
            selected.push_back(wParam);
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class ImageClipPicker : public EffectDialogFixture {
protected:
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        session->viewCurrentPatternLibDir(&folder);
        ASSERT_NE(folder, nullptr);
        // One 16 by 12 raster serves as the source for both images of a clip.
        source = std::make_unique<RASTER_FILE>(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
        source->createDefault(16, 12, OTYPE_RGBA, 0, 0);
        ASSERT_FALSE(errorPending());
    }
    void TearDown() override
    {
        strip.reset();
        if (dialog != nullptr)
            dialog->DestroyWindow();
        dialog.reset();
        source.reset();
        EffectDialogFixture::TearDown();
    }
    // A library of the name holding clips of those names.
    PATTERN_LIBRARY *makeLibrary(const char *name, std::vector<std::string> clips)
    {
        PATTERN_LIBRARY *library = nullptr;
        folder->createPatternLib(name, &library);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The library is held while clips are added, and commit comes while it is still held.
        // Acquire and release take the same flag.
        library->acquire(FALSE);
        // Boxes include their last pixel: 0 to 15 and 0 to 11 is the 16 by 12 pattern, 0 to 7 and
        // 0 to 5 the 8 by 6 display image. The names come in by value because addPatternFrom is
        // given a writable character pointer.
        for (std::string &clip : clips)
            library->addPatternFrom(source.get(), BBOX(0, 0, 15, 11), clip.data(), source.get(), BBOX(0, 0, 7, 5));
        library->commit();
        library->release(FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return library;
    }
    CThumbnailStrip *makeStrip()
    {
        // The window must exist before the strip can attach to one of its controls. The fixture
        // keeps both, so the returned pointer holds until the next makeStrip or TearDown.
        dialog = std::make_unique<STRIP_DIALOG>();
        EXPECT_TRUE(dialog->CreateIndirect(&pickerTemplate, view));
        strip = std::make_unique<CThumbnailStrip>();
        EXPECT_TRUE(strip->SubclassItem(IDC_PICKER_STRIP, dialog.get(), 3, FALSE, FALSE, FALSE, FALSE, FALSE,
                                        FALSE, 0, 0, TRUE, FALSE));
        return strip.get();
    }
    // Fills the combo of a new dialog and returns its texts in list order. The picker's own yes or
    // no goes out through any.
    std::vector<std::string> listed(CImageClipPicker &picker, BOOL all, BOOL *any)
    {
        makeStrip();
        auto *combo = dynamic_cast<CComboBox *>(dialog->GetDlgItem(IDC_PICKER_LIST));
        *any = picker.FillLibraryCombo(combo, all);
        std::vector<std::string> names;
        for (int i = 0; i < combo->GetCount(); ++i) {
            std::string text;
            combo->GetLBText(i, text);
            names.push_back(text);
        }
        return names;
    }

    // Fetched from the session in SetUp and not deleted here.
    PATTERN_LIB_DIRECTORY *folder = nullptr;
    std::unique_ptr<RASTER_FILE> source;
    std::unique_ptr<STRIP_DIALOG> dialog;
    std::unique_ptr<CThumbnailStrip> strip;
};

TEST_F(ImageClipPicker, AFolderWithoutLibrariesOffersNothing)
{
    CImageClipPicker picker;
    // Starts as TRUE so that the FALSE expected below must come from the picker.
    BOOL any = TRUE;
    EXPECT_TRUE(listed(picker, TRUE, &any).empty());
    EXPECT_FALSE(any);
    EXPECT_FALSE(picker.AnyClipAvailable());
    EXPECT_EQ(picker.OpenLibrary("Bricks", 0), 0);
    PIX_STORE *store = nullptr;
    // TRUE with a null store: having nothing to load counts as success, so a caller has to look at
    // the store and not at the result.
    EXPECT_TRUE(picker.LoadClip(0, &store, nullptr, CLIP_PATTERN, nullptr));
    EXPECT_EQ(store, nullptr);
}

TEST_F(ImageClipPicker, ListsTheLibrariesThatHoldPatterns)
{
    makeLibrary("Bricks", {"Red", "Grey"});
    makeLibrary("Empty", {});
    CImageClipPicker picker;
    BOOL any = FALSE;
    // With FALSE the library without clips is left out; with TRUE, further down, both are listed.
    EXPECT_EQ(listed(picker, FALSE, &any), (std::vector<std::string>{"Bricks"}));
    EXPECT_TRUE(any);
    CImageClipPicker everything;
    const std::vector<std::string> all = listed(everything, TRUE, &any);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_TRUE(picker.AnyClipAvailable());
}

TEST_F(ImageClipPicker, OpensALibraryIntoTheStripAndSelectsAsAsked)
{
    makeLibrary("Bricks", {"Red", "Grey", "Blue"});
    makeLibrary("Empty", {});
    CImageClipPicker picker;
    picker.m_strip = makeStrip();
    // Selection 3 lies past the last of three clips, so no message is sent. The lower-case name
    // matches nothing, as case counts, and it comes after a successful open so that the strip has
    // three thumbnails to keep. Empty is found and brings the strip down to 0.
    struct CASE {
        const char *name;
        int select;
        int count;
        std::vector<WPARAM> selected;
    } cases[] = {{"Bricks", 3, 3, {}}, {"Bricks", 0, 3, {0}}, {"bricks", 0, 0, {}}, {"Bricks", 2, 3, {2}},
                 {"Empty", 0, 0, {}}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.select));
        dialog->selected.clear();
        const int before = strip->GetCount();
        // The result is 0 both for an unknown name and for a library without clips; the state of
        // the strip tells them apart.
        EXPECT_EQ(picker.OpenLibrary(c.name, c.select), c.count);
        // A name that finds nothing leaves the strip as it was.
        EXPECT_EQ(strip->GetCount(), c.count > 0 || std::string(c.name) == "Empty" ? c.count : before);
        EXPECT_EQ(dialog->selected, c.selected);
    }
}

TEST_F(ImageClipPicker, LoadsTheStoresOfAClip)
{
    makeLibrary("Bricks", {"Red", "Grey"});
    CImageClipPicker picker;
    // No strip is set on this picker, and the library still opens and reports its two clips.
    ASSERT_EQ(picker.OpenLibrary("Bricks", -1), 2);
    // The first store takes the pattern if that is asked for, and the display image if that alone
    // is asked for. The second is filled when both are wanted. Indices -1 and 2 lie outside a
    // library of two clips and give no store and an empty name.
    struct CASE {
        int index;
        int kind;
        bool pattern, display;
        const char *name;
    } cases[] = {{1, CLIP_BOTH, true, true, "Grey"}, {0, CLIP_PATTERN, true, false, "Red"},
                 {0, CLIP_DISPLAY, false, true, "Red"}, {-1, CLIP_BOTH, false, false, ""},
                 {2, CLIP_BOTH, false, false, ""}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.index);
        PIX_STORE *out = nullptr, *second = nullptr;
        // Zeroed, so that a call that writes no name leaves the empty text the last two rows
        // expect.
        char name[PATTERN_NAME_BYTES + 1] = {};
        // Progress opened during a load must be closed again by its end, also for an index outside
        // the library.
        const int opened = picture.progressOpen;
        EXPECT_TRUE(picker.LoadClip(c.index, &out, name, c.kind, &second));
        EXPECT_EQ(picture.progressOpen, opened);
        EXPECT_STREQ(name, c.name);
        ASSERT_EQ(out != nullptr, c.pattern || c.display);
        if (out != nullptr) {
            out->open(TRUE);
            BBOX box;
            out->viewBBox(box);
            out->close(TRUE);
            // The box tells which image came back: 16 by 12 for the pattern, 8 by 6 for the
            // display image.
            EXPECT_EQ(box, c.pattern ? BBOX(0, 0, 15, 11) : BBOX(0, 0, 7, 5));
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        EXPECT_EQ(second != nullptr, c.kind == CLIP_BOTH && c.display);
    }
}

// The walk passes over what is no pattern library, and every library the
// picker opened is released again.
TEST_F(ImageClipPicker, PassesOverOtherElementsAndReleasesWhatItAcquired)
{
    PATTERN_LIBRARY *bricks = makeLibrary("Bricks", {"Red"});
    PATTERN_LIBRARY *tiles = makeLibrary("Tiles", {"Blue"});
    // A folder listing a foreign element before the libraries.
    struct MIXED_FOLDER : PATTERN_LIB_DIRECTORY {
        using PATTERN_LIB_DIRECTORY::PATTERN_LIB_DIRECTORY;
        void viewElements(ELEMENT_LIST **list_ptr) override
        {
            PATTERN_LIB_DIRECTORY::viewElements(list_ptr);
            LL_Member first = nullptr;
            Boolean found = FALSE;
            // Called to place the list at its first element; the two results are not used. The new
            // element then goes in front of the libraries, so the walk meets it first.
            elements->viewFirst(&first, &found);
            elements->addBefore(new ELEMENT("notes.txt", ELEMENT_KEEP_ON_REMOVE, this));
        }
    };
    // Made on the same path as folder, and the checks below expect the picker to open the very
    // libraries that were made through folder.
    MIXED_FOLDER mixed(folder->viewPath());
    {
        // The block ends the picker's life, and its destructor has to release the library still
        // open.
        CImageClipPicker picker(&mixed);
        EXPECT_TRUE(picker.AnyClipAvailable());
        EXPECT_EQ(picker.OpenLibrary("Bricks", 0), 1);
        EXPECT_TRUE(bricks->isAcquired());
        EXPECT_EQ(picker.OpenLibrary("Tiles", 0), 1);
        // Opening a second library gives up the first, so the picker holds one at a time.
        EXPECT_FALSE(bricks->isAcquired());
        EXPECT_TRUE(tiles->isAcquired());
    }
    EXPECT_FALSE(tiles->isAcquired());
    // One held open by someone else stays open.
    tiles->acquire(TRUE);
    {
        CImageClipPicker picker(&mixed);
        // The picker finds Tiles already held and must leave that hold in place when it goes.
        EXPECT_EQ(picker.OpenLibrary("Tiles", 0), 1);
    }
    EXPECT_TRUE(tiles->isAcquired());
    tiles->release(TRUE);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace effect_dialogs_test
