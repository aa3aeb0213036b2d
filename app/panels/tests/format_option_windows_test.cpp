// The format option windows over their models, driven with QTest on the
// real widgets: each click goes to the model and the window shows what the
// model made of it (a refused choice stays unchosen, a disabled one cannot
// be clicked), numbers out of range keep the window open with the class
// library's message, OK binds and Cancel restores the opening values.
#include "app/panels/format_dialogs/format_option_windows.h"
#include "app/panels/tests/modal_steps.h"
#include "foundation/error_slots.h"

#include <QAbstractButton>

#include <functional>
#include <memory>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {
namespace {

// The tests open each option window through its model's doModal, act inside it and then compare
// what the model holds. Since doModal returns only once the window is closed, the steps are handed
// to whenShown beforehand and everything read from the window is copied into locals for checks
// afterwards. The script log and the error state are shared by the whole process, so the fixture
// clears both around every test. The model's view methods give the final verdict: after OK the new
// values, after Cancel the opening ones.
class FormatOptionWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        AfxScriptEnable(true);
        AfxScriptReset();
        host = std::make_unique<CFormatDialogWindowHost>();
    }
    void TearDown() override
    {
        // The host goes first, so whatever its destruction leaves in the script log or the error
        // state is cleared by the two resets after it.
        host.reset();
        AfxScriptReset();
        resetErrorState();
    }
    // The id must name a button: for any other widget the cast gives null, and the result is used
    // at once.
    static bool checked(const CWnd *window, UINT id)
    {
        return qobject_cast<QAbstractButton *>(itemOf(window, id))->isChecked();
    }
    static bool enabled(const CWnd *window, UINT id) { return itemOf(window, id)->isEnabled(); }
    // Counts only log lines that begin with "msgbox": rfind limited to position 0 matches nothing
    // further along, so a "window ..." line that mentions the word is not counted.
    static int messageBoxes()
    {
        int count = 0;
        for (const std::string &line : AfxScriptAsked())
            count += line.rfind("msgbox", 0) == 0 ? 1 : 0;
        return count;
    }

    std::unique_ptr<CFormatDialogWindowHost> host;
    MODAL_WATCHDOG watchdog;
};

// One run of a window: the clicks, what the window shows after them (ids
// checked and disabled), and OK or Cancel.
struct CLICKS_CASE {
    const char *name;
    // Clicked in this order. Ids of disabled buttons are allowed, to show that such a click
    // changes nothing.
    std::vector<UINT> clicks;
    UINT button;
    // Listed in the order GetChildren yields the buttons, which need not be numeric (2191 comes
    // before 2190 in the TIFF window), because the vectors are compared element by element. The
    // same holds for disabledAfter.
    std::vector<UINT> checkedAfter;
    std::vector<UINT> disabledAfter;
};

// The window type W must be the one the dialog's doModal opens. The lists are filled by reference
// while doModal runs and compared after it has returned, when the window itself can no longer be
// asked.
template <typename W>
void runClicks(FORMAT_OPTION_DIALOG &dialog, const CLICKS_CASE &c, bool expectOK)
{
    std::vector<UINT> checkedIds, disabledIds;
    whenShown<W>([&](W &window) {
        for (UINT id : c.clicks)
            click(&window, id);
        for (CWnd *child : window.GetChildren()) {
            auto *button = qobject_cast<QAbstractButton *>(widgetOf(child));
            // IDOK and IDCANCEL are 1 and 2, so the signed comparison drops them along with any
            // negative id. Apply is left out because its state depends on the preview and not on
            // the options.
            if (button == nullptr || child->GetDlgCtrlID() <= 2 || child->GetDlgCtrlID() == IDC_FORMAT_APPLY)
                continue;
            if (button->isChecked())
                checkedIds.push_back(UINT(child->GetDlgCtrlID()));
            if (!button->isEnabled())
                disabledIds.push_back(UINT(child->GetDlgCtrlID()));
        }
        // The closing click comes after the collection, so a Cancel case records what the clicks
        // had made of the window, while the model checks in the test see the restored values.
        click(&window, c.button);
    });
    EXPECT_EQ(bool(dialog.doModal()), expectOK);
    EXPECT_EQ(checkedIds, c.checkedAfter);
    EXPECT_EQ(disabledIds, c.disabledAfter);
}

// A script that never asked for the windows is not left waiting: the
// models are answered as they stand.
TEST_F(FormatOptionWindows, UnderTheHookAWindowShowsOnlyWhenAskedFor)
{
    // No steps are queued here, so doModal answers TRUE by itself, keeps the LZW setting and
    // leaves one line in the script log.
    CTiffOptionsDialog tiff;
    tiff.setLZW(TRUE);
    EXPECT_TRUE(tiff.doModal());
    EXPECT_TRUE(tiff.viewLZW());
    // This has to be an ASSERT: the next line indexes the log and must not run when it is empty.
    ASSERT_EQ(AfxScriptAsked().size(), 1u);
    EXPECT_EQ(AfxScriptAsked()[0], "window format dialog \"TIFF\" -> as it stands");
}

// A fresh dialog opens at 24 bits, shown as 2309 checked. Clicking 2305 moves the check mark
// there, yet Cancel brings the model back to 24; clicking the disabled 2311 leaves 2303 and 2309
// checked.
TEST_F(FormatOptionWindows, BmpDepthsFollowTheKindAndCancelRestores)
{
    struct CASE {
        CLICKS_CASE run;
        int16_t depth, kind;
    } cases[] = {
        // Only the uncompressed Windows kind is offered: the writer writes no other.
        {{"16 bits bound on OK", {2308}, IDOK, {2303, 2308}, {2311, 2304, 2312}}, 16, BMP_KIND_WINDOWS},
        {{"cancel restores 24", {2305}, IDCANCEL, {2303, 2305}, {2311, 2304, 2312}}, 24, BMP_KIND_WINDOWS},
        {{"a disabled kind cannot be chosen", {2311}, IDOK, {2303, 2309}, {2311, 2304, 2312}}, 24, BMP_KIND_WINDOWS},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.run.name);
        CBmpOptionDialog dialog;
        // The expected result of doModal follows from the closing button: OK gives true, Cancel
        // false.
        runClicks<CBmpOptionWindow>(dialog, c.run, c.run.button == IDOK);
        EXPECT_EQ(dialog.viewDepth(), c.depth);
        EXPECT_EQ(dialog.viewKind(), c.kind);
    }
}

// In the overlay-only case 2128 first picks 24 bits, then 2288 forces 32 (2129) and disables 2127
// and 2128, so the last click on 2127 is lost. Going back to 2289 enables them again, and 2128
// then binds 24.
TEST_F(FormatOptionWindows, TargaOverlayOnlyForcesThirtyTwoBits)
{
    struct CASE {
        CLICKS_CASE run;
        // Set on the model before the window opens. Without an overlay 2288 and 2289 are disabled,
        // but 2289 stays checked and the model still reports the background.
        bool overlay;
        int16_t bits;
        bool background;
    } cases[] = {
        {{"plain picture: 16 bits, overlay radios off", {2127}, IDOK, {2127, 2289}, {2288, 2289}}, false, 16, true},
        {{"overlay only: 32 and the others off", {2128, 2288, 2127}, IDOK, {2129, 2288}, {2127, 2128}}, true, 32,
         false},
        {{"with background again", {2288, 2289, 2128}, IDOK, {2128, 2289}, {}}, true, 24, true},
        {{"cancel restores", {2127}, IDCANCEL, {2127, 2289}, {}}, true, 32, true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.run.name);
        CTargaOptionsDialog dialog;
        dialog.setIsOverlay(c.overlay ? TRUE : FALSE);
        runClicks<CTargaOptionsWindow>(dialog, c.run, c.run.button == IDOK);
        EXPECT_EQ(dialog.viewBits(), c.bits);
        EXPECT_EQ(bool(dialog.viewWithBackground()), c.background);
    }
}

// 2191 and 2189 exclude each other and set the byte order, while 2190 switches LZW on its own.
// Without lenses the click on 2294 is lost and 2296 stays checked although it is disabled.
TEST_F(FormatOptionWindows, TiffLensChoicesNeedLenses)
{
    struct CASE {
        CLICKS_CASE run;
        bool lenses;
        bool intel, lzw;
        // 1 once 2294 is bound, and -1 where the opening choice stands, either because the radios
        // are disabled or because Cancel undid 2295.
        int16_t lensChoice;
    } cases[] = {
        {{"no lenses: the lens radios are off", {2191, 2190, 2294}, IDOK, {2191, 2190, 2296}, {2294, 2295, 2296}},
         false, false, true, -1},
        {{"selected lenses", {2294}, IDOK, {2189, 2294}, {}}, true, true, false, 1},
        {{"cancel restores", {2191, 2295}, IDCANCEL, {2191, 2295}, {}}, true, true, false, -1},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.run.name);
        CTiffOptionsDialog dialog;
        dialog.setHasLenses(c.lenses ? TRUE : FALSE);
        runClicks<CTiffOptionsWindow>(dialog, c.run, c.run.button == IDOK);
        EXPECT_EQ(bool(dialog.viewIntelByteOrder()), c.intel);
        EXPECT_EQ(bool(dialog.viewLZW()), c.lzw);
        EXPECT_EQ(dialog.viewLensChoice(), c.lensChoice);
    }
}

// "Apply" is enabled only over a playing preview and hands on a change
// once; OK applies what was not applied yet.
TEST_F(FormatOptionWindows, ApplyHandsOnEachChangeOnceWhileThePreviewPlays)
{
    // Stands in for the preview and notes the bit depth at the moment of each hand-over, so the
    // list shows both how often and with what value it was called.
    struct TARGET : FORMAT_APPLY_TARGET {
        bool playing = true;
        std::vector<int16_t> taken;
        bool isPlaying() const override { return playing; }
        void takeChange(FORMAT_OPTION_DIALOG *dialog) override
        {
            // The static cast holds only because this test attaches the target to a
            // CTargaOptionsDialog and to no other kind.
            taken.push_back(static_cast<CTargaOptionsDialog *>(dialog)->viewBits());
        }
    };
    struct CASE {
        const char *name;
        bool playing;
        bool applyEnabled;
        // While playing, 2127 sets 16 and the first Apply hands it on; the second Apply finds
        // nothing new; 2128 sets 24, which OK hands on, giving 16, 24. While stopped nothing is
        // handed on, yet OK still binds 24.
        std::vector<int16_t> taken;
    } cases[] = {{"playing", true, true, {16, 24}}, {"stopped", false, false, {}}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        TARGET target;
        target.playing = c.playing;
        CTargaOptionsDialog dialog;
        // The dialog gets only a pointer; the target is declared before it and so outlives it.
        dialog.setApplyTarget(&target);
        // Starts as the opposite of the expected value, so the check fails if the steps never run.
        bool enabledShown = !c.applyEnabled;
        whenShown<CTargaOptionsWindow>([&](CTargaOptionsWindow &window) {
            enabledShown = enabled(&window, IDC_FORMAT_APPLY);
            click(&window, 2127);
            click(&window, IDC_FORMAT_APPLY);
            click(&window, IDC_FORMAT_APPLY);
            click(&window, 2128);
            click(&window, IDOK);
        });
        ASSERT_TRUE(dialog.doModal());
        EXPECT_EQ(enabledShown, c.applyEnabled);
        EXPECT_EQ(target.taken, c.taken);
        EXPECT_EQ(dialog.viewBits(), 24);
    }
}

// No button stands for 7, so the window checks 2298, and OK then binds 24 in place of the 7.
TEST_F(FormatOptionWindows, BitsPerPixelChecksTwentyFourForAnyOtherValue)
{
    CBitsPerPixelDialog odd;
    odd.setBits(7);
    runClicks<CBitsPerPixelWindow>(odd, {"7 shows as 24", {}, IDOK, {2298}, {}}, true);
    EXPECT_EQ(odd.viewBits(), 24);
    CBitsPerPixelDialog four;
    runClicks<CBitsPerPixelWindow>(four, {"4 bound", {1205}, IDOK, {1205}, {}}, true);
    EXPECT_EQ(four.viewBits(), 4);
}

// Header sizes above 1024 are refused on OK with the range message and the
// window stays; 1024 is taken.
TEST_F(FormatOptionWindows, HeaderSizesAreCheckedOnOK)
{
    struct CASE {
        const char *name;
        bool import;
    } cases[] = {{"Save As RAW", false}, {"Raw import", true}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The message count covers the whole log, so without this reset the second case would
        // count the first one's message too.
        AfxScriptReset();
        bool stayed = false;
        // Takes the common base class, so one set of steps serves both the save and the import
        // window.
        auto steps = [&](CFormatOptionWindow &window) {
            retype(&window, 2122, "1025");
            click(&window, IDOK);
            // Read right after the refused OK; a window that had accepted 1025 would be gone by
            // now.
            stayed = window.IsWindowVisible();
            retype(&window, 2122, "1024");
            // The two windows use different ids for switching interleaving off.
            click(&window, c.import ? 2125 : 2118);
            click(&window, IDOK);
        };
        if (c.import) {
            CRawImportDialog dialog;
            whenShown<CRawImportWindow>(steps);
            ASSERT_TRUE(dialog.doModal());
            EXPECT_EQ(dialog.viewHeaderSize(), 1024);
            EXPECT_FALSE(dialog.viewInterleaved());
        } else {
            CSaveRawDialog dialog(300, 150, 0.0f);
            whenShown<CSaveRawWindow>(steps);
            ASSERT_TRUE(dialog.doModal());
            EXPECT_EQ(dialog.viewHeaderSize(), 1024);
            EXPECT_FALSE(dialog.viewInterleaved());
        }
        EXPECT_TRUE(stayed);
        EXPECT_EQ(messageBoxes(), 1);
    }
}

// 300 pixels at 150 per inch are 2 inches: 5.08 cm, 50.8 mm, 144 at 72 to the inch and 12 at 6 to
// the inch. The last entry is the resolution field, read once after the loop.
TEST_F(FormatOptionWindows, RawSizesShowInTheChosenUnit)
{
    CSaveRawDialog dialog(300, 150, 150.0f);
    std::vector<std::string> widths;
    whenShown<CSaveRawWindow>([&](CSaveRawWindow &window) {
        for (int unit = 0; unit < 6; ++unit) {
            choose(&window, 1051, unit);
            widths.push_back(window.GetDlgItemText(2119));
        }
        widths.push_back(window.GetDlgItemText(2121));
        click(&window, IDCANCEL);
    });
    EXPECT_FALSE(dialog.doModal());
    EXPECT_EQ(widths, (std::vector<std::string>{"300", "2.000", "5.08", "50.8", "144", "12.00", "150.00"}));
}

// 256 x 256 pixels at 72 pixels per inch: a unit picked converts what the
// size fields hold, and OK takes them back to pixels.
TEST_F(FormatOptionWindows, RawImportSizesFollowTheChosenUnit)
{
    struct CASE {
        const char *name;
        // 0 is pixels, 1 inches, 2 centimetres and 3 millimetres.
        std::vector<int> units;   // picked in turn
        const char *typedWidth;   // then typed into the width, or null
        // 256 / 72 gives 3.556 inches, which is 9.03 cm or 90.3 mm. Converted back, 90.3 / 25.4 *
        // 72 is 255.97, so the result must be rounded, not cut off, to give 256 again.
        std::string shownWidth;   // the width field before OK
        // 200 inches * 72 are 14400 pixels, above the limit of 9999.
        bool accepted;            // false: refused, then cancelled
        int32_t width, height;    // afterwards
    } cases[] = {
        {"inches", {1}, nullptr, "3.556", true, 256, 256},
        {"inches then cm", {1, 2}, nullptr, "9.03", true, 256, 256},
        {"mm kept unedited loses no pixel", {3}, nullptr, "90.3", true, 256, 256},
        {"2.54 cm typed is 72 pixels", {2}, "2.54", "2.54", true, 72, 256},
        {"one inch typed", {1}, "1", "1", true, 72, 256},
        {"back to pixels", {1, 0}, nullptr, "256", true, 256, 256},
        {"200 inches is beyond 9999 pixels", {1}, "200", "200", false, 256, 256},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        AfxScriptReset();
        CRawImportDialog dialog;
        std::string shown;
        whenShown<CRawImportWindow>([&](CRawImportWindow &window) {
            for (int unit : c.units)
                choose(&window, 1051, unit);
            if (c.typedWidth != nullptr)
                retype(&window, 1056, c.typedWidth);
            shown = window.GetDlgItemText(1056);
            click(&window, IDOK);
            // A refused OK leaves the window open, and doModal would not return without this
            // Cancel.
            if (!c.accepted)
                click(&window, IDCANCEL);
        });
        EXPECT_EQ(bool(dialog.doModal()), c.accepted);
        EXPECT_EQ(shown, c.shownWidth);
        EXPECT_EQ(dialog.viewWidth(), c.width);
        EXPECT_EQ(dialog.viewHeight(), c.height);
    }
}

// Item 4 is picked, but the largest allowed index is 2, and the combo box already shows 2 before
// OK is clicked.
TEST_F(FormatOptionWindows, PhotoCDResolutionIsClampedToTheLargestAllowed)
{
    CPhotoCDResolutionDialog dialog;
    dialog.setLargestIndex(2);
    int shown = -2;
    whenShown<CPhotoCDResolutionWindow>([&](CPhotoCDResolutionWindow &window) {
        choose(&window, 2198, 4);
        shown = comboSelection(&window, 2198);
        click(&window, IDOK);
    });
    ASSERT_TRUE(dialog.doModal());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(dialog.viewIndex(), 2);
}

// The starting value and the factor are different scales: a start of 128 opens on 1218, whose
// factor is 10, whereas factor 128 belongs to 1216. Starts of 256 and 300 both open on 1219.
TEST_F(FormatOptionWindows, JpegLevelsAndFactors)
{
    struct CASE {
        const char *name;
        int32_t start;
        UINT checkedFirst;
        // 0 means that no level is clicked.
        UINT click;
        UINT button;
        int32_t factor;
    } cases[] = {
        {"300 starts at Best", 300, 1219, 0, IDOK, 2},
        {"64 starts at Medium", 64, 1217, 0, IDOK, 64},
        {"Low gives 128", 256, 1219, 1216, IDOK, 128},
        {"cancel restores the level", 128, 1218, 1216, IDCANCEL, 10},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CSaveJpegDialog dialog(c.start);
        // Both flags start opposite to what is expected, so steps that never ran cannot pass.
        bool firstChecked = false, frameEnabled = true;
        whenShown<CSaveJpegWindow>([&](CSaveJpegWindow &window) {
            firstChecked = checked(&window, c.checkedFirst);
            frameEnabled = enabled(&window, 2318);
            if (c.click != 0)
                click(&window, c.click);
            click(&window, c.button);
        });
        EXPECT_EQ(bool(dialog.doModal()), c.button == IDOK);
        EXPECT_TRUE(firstChecked);
        EXPECT_FALSE(frameEnabled);
        EXPECT_EQ(dialog.viewQualityFactor(), c.factor);
    }
}

} // namespace

}  // namespace panels_test
