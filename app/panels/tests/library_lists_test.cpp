// The texture library lists: names checked against the libraries' file
// names through the real Name dialog, the list dialog's selection, where a
// dropped image clip goes, and the main frame's messages reaching the
// installed palette.
#include "app/panels/dialogs/library_lists.h"
#include "app/panels/tests/picture_dialogs_fixture.h"
#include "foundation/error_slots.h"
#include "picture/libraries/library_directories.h"

#include <algorithm>

namespace panels_test {
namespace {

using LibraryLists = PictureDialogFixture;

// Names are compared with case: Stones is refused and stones accepted beside it, and STONES finds
// neither.
TEST_F(LibraryLists, ANewNameMustDifferFromEveryLibrarysFileName)
{
    TEXTURE_LIB_DIRECTORY *folder = nullptr;
    session->viewCurrentTextureLibDir(&folder);
    TEXTURE_LIBRARY *stones = nullptr;
    folder->createTextureLib("Stones", &stones);
    ASSERT_FALSE(errorPending());
    CLibraryListDialog dialog(nullptr);
    bool refusedStayed = false;
    whenShown<CLibraryListDialog>([&](CLibraryListDialog &d) {
        takeWindowAnswer();
        EXPECT_EQ(comboTexts(&d, IDC_LIBRARY_COMBO), std::vector<std::string>{"Stones"});
        // Registered before New is clicked, because New runs the Name dialog modally and returns
        // after it has closed. A refused name must leave that dialog open, so the same steps can
        // go on to type the second name.
        whenShown<CNameDialog>([&](CNameDialog &name) {
            answerNextMessage();
            retype(&name, IDC_NAME_TEXT, "Stones");
            click(&name, IDOK);
            refusedStayed = name.IsWindowVisible() != FALSE;
            retype(&name, IDC_NAME_TEXT, "stones");
            click(&name, IDOK);
        });
        click(&d, IDC_LIBRARY_NEW);
        EXPECT_EQ(comboTexts(&d, IDC_LIBRARY_COMBO), (std::vector<std::string>{"Stones", "stones"}));
        EXPECT_EQ(comboSelection(&d, IDC_LIBRARY_COMBO), 1);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(refusedStayed);
    EXPECT_EQ(messagesSaying("This File name already exists."), 1);
    TEXTURE_LIBRARY *found = nullptr;
    EXPECT_TRUE(FindTextureLibrary("stones", &found));
    EXPECT_NE(found, nullptr);
    EXPECT_NE(found, stones);
    EXPECT_EQ(dialog.m_pLibrary, found);
    EXPECT_TRUE(FindTextureLibrary("Stones", &found));
    EXPECT_EQ(found, stones);
    // A failed search must also reset found, which still holds Stones from the search before.
    EXPECT_FALSE(FindTextureLibrary("STONES", &found));
    EXPECT_EQ(found, nullptr);
}

TEST_F(LibraryLists, SelectingANameNotListedSelectsTheFirst)
{
    TEXTURE_LIB_DIRECTORY *folder = nullptr;
    session->viewCurrentTextureLibDir(&folder);
    TEXTURE_LIBRARY *made = nullptr;
    for (const char *name : {"Alpha", "Beta"})
        folder->createTextureLib(name, &made);
    // The folder lists them in its own order.
    const struct {
        const char *name;
        // Null means the name is not listed and the first entry is expected; beta is such a case,
        // since it differs from Beta in case.
        const char *selected;
    } cases[] = {{"Beta", "Beta"}, {"Alpha", "Alpha"}, {"Gamma", nullptr}, {"beta", nullptr}};
    CLibraryListDialog dialog(nullptr);
    whenShown<CLibraryListDialog>([&](CLibraryListDialog &d) {
        takeWindowAnswer();
        const std::vector<std::string> listed = comboTexts(&d, IDC_LIBRARY_COMBO);
        ASSERT_EQ(listed.size(), 2u);
        const auto indexOf = [&](const char *name) {
            return name == nullptr ? 0 : int(std::find(listed.begin(), listed.end(), name) - listed.begin());
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            d.SelectName(c.name);
            EXPECT_EQ(comboSelection(&d, IDC_LIBRARY_COMBO), indexOf(c.selected));
        }
        // Alpha first, so that choosing Beta through the combo is a real change; m_lastName and,
        // after Cancel too, m_pLibrary must follow it.
        d.SelectName("Alpha");
        choose(&d, IDC_LIBRARY_COMBO, indexOf("Beta"));
        EXPECT_EQ(d.m_lastName, "Beta");
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    TEXTURE_LIBRARY *beta = nullptr;
    EXPECT_TRUE(FindTextureLibrary("Beta", &beta));
    EXPECT_EQ(dialog.m_pLibrary, beta);
}

TEST(ImageDrop, ASmallerClipIsCentredALargerOneStartsAtTheCorner)
{
    // Going by the results, the BBOX arguments are top, left, right, bottom with both ends
    // counted. For the smaller clip, x has 301 pixels and the clip 100: half of the 201 left over
    // is 100, and 10 + 100 gives 110. In y, half of 200 - 50 is 75, and 20 + 75 gives 95. The far
    // corner is the near one plus the clip's last coordinate less 1/16: 110 + 99 - 0.0625 =
    // 208.9375. The axes are treated separately, as the wider clip shows.
    const struct {
        const char *what;
        BBOX visible, clip;
        float corners[4];
    } cases[] = {
        {"smaller", BBOX(20, 10, 310, 219), BBOX(0, 0, 99, 49), {110.0f, 95.0f, 208.9375f, 143.9375f}},
        {"larger", BBOX(20, 10, 310, 219), BBOX(0, 0, 399, 299), {10.0f, 20.0f, 408.9375f, 318.9375f}},
        {"wider only", BBOX(0, 0, 99, 99), BBOX(0, 0, 199, 49), {0.0f, 25.0f, 198.9375f, 73.9375f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        float corners[4];
        imageDropCorners(c.visible, c.clip, corners);
        // Exact comparison works here because these sixteenths have an exact float value.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(corners[i], c.corners[i]) << i;
    }
}

// A palette that records what the main frame's messages asked of it.
class RECORDING_PALETTE : public LIBRARY_PALETTE {
public:
    class CONTROLLER : public CLibraryListController {
    public:
        explicit CONTROLLER(std::vector<std::string> *log) : CLibraryListController(0, nullptr), calls(log) {}
        // The destructors log too, so that the order of deletion can be checked. The log must
        // therefore outlive both controller and palette.
        ~CONTROLLER() override { calls->push_back("controller gone"); }
        // The controller's own address is handed as a store that is not null. It is not a
        // PIX_STORE and must not be dereferenced; AddThumbnail below logs the caption alone.
        void GetCurrentItem(PIX_STORE **store, std::string *caption) override
        {
            *store = reinterpret_cast<PIX_STORE *>(this);
            *caption = "item";
        }
        void OnListDrop(int32_t value) override { calls->push_back("list drop " + std::to_string(value)); }
        void OnStripClick() override { calls->push_back("strip click"); }
        std::vector<std::string> *calls;
    };
    explicit RECORDING_PALETTE(std::vector<std::string> *log) : calls(log), controller(new CONTROLLER(log)) {}
    // The palette does not delete its controller; the WM_LIBRARY_DESTROY handling or the test has
    // to, and before the palette goes.
    ~RECORDING_PALETTE() override { calls->push_back("palette gone"); }
    CLibraryListController *Controller() override { return controller; }
    void ForgetController() override { controller = nullptr; }
    void AddThumbnail(PIX_STORE *, const std::string &caption) override { calls->push_back("add " + caption); }
    int SelectedIndex() override { return -1; }
    void ReleasePendingWindow() override { calls->push_back("release window"); }
    bool WindowExists() override { return true; }
    IMAGE_CLIP *ClipById(uintptr_t id) override
    {
        calls->push_back("clip " + std::to_string(id));
        return nullptr;
    }
    void LayImageClip(IMAGE_CLIP *, const float *) override { calls->push_back("lay"); }
    std::vector<std::string> *calls;
    CLibraryListController *controller;
};

TEST(LibraryPaletteMessages, EachMessageReachesThePalette)
{
    // The 7 sent as wParam must not turn up in the log: the value of a list drop agrees with the
    // lParam, which is 0 here.
    const struct {
        UINT message;
        WPARAM wParam;
        std::vector<std::string> calls;
    } cases[] = {
        {WM_LIBRARY_ADD_ITEM, 0, {"add item", "release window"}},
        {WM_LIBRARY_STRIP_CLICK, 0, {"strip click"}},
        {WM_LIBRARY_LIST_DROP, 7, {"list drop 0"}},
        {WM_LIBRARY_RELEASE_WINDOW, 0, {"release window"}},
        // An item id the palette does not know drops nothing.
        {WM_LIBRARY_MASK_DROP, 41, {"clip 41"}},
        {WM_LIBRARY_IMAGE_DROP, 42, {"clip 42"}},
        {WM_LIBRARY_DESTROY, 0, {"controller gone", "palette gone"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> calls;
        auto *palette = new RECORDING_PALETTE(&calls);
        installLibraryPalette(palette);
        EXPECT_EQ(OnLibraryPaletteMessage(c.message, c.wParam, 0), 1);
        EXPECT_EQ(calls, c.calls);
        // Destroy has already deleted the controller and the palette, in that order, so the test
        // must not delete them again.
        if (c.message == WM_LIBRARY_DESTROY) {
            EXPECT_EQ(currentLibraryPalette(), nullptr);
            continue;
        }
        // Uninstalled before it is deleted, so that no dangling palette stays installed. The calls
        // were compared earlier, because these deletions add to the log.
        installLibraryPalette(nullptr);
        delete palette->controller;
        delete palette;
    }
    // Without a palette nothing happens.
    EXPECT_EQ(OnLibraryPaletteMessage(WM_LIBRARY_ADD_ITEM, 0, 0), 0);
    OnNewOperationMaskLibrary();
}

} // namespace
} // namespace panels_test
