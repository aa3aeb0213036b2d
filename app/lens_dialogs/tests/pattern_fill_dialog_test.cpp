// The Pattern Fill dialog over real pattern libraries in the session's
// pattern folder and a real picture: the library and pattern it starts
// on, the replace record each choice stores, the example of each tile
// method, a pattern picked in the strip, and the pattern the performed
// fill is given (a copy that outlives the dialog and its library).
#include "app/lens_dialogs/pattern_fill_dialog.h"
#include "app/lens_dialogs/tests/lens_dialogs_fixture.h"

#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/effect_dialogs/fill_dialogs.h"
#include "foundation/bbox.h"
#include "paint/pattern_op.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/picture/picture.h"
#include "pixels/raster_file.h"

#include <QMouseEvent>
#include <QTest>

#include <array>
#include <map>
#include <set>

namespace lens_dialogs_test {
namespace {

using RECORD = std::array<int, 4>;

RECORD recordOf(const PATTERN_OP &op)
{
    uint8_t bytes[4] = {};
    op.viewReplaceBytes(bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

CSize sizeOf(PIX_STORE *store)
{
    BBOX box;
    store->viewBBox(box);
    return box.isEmpty() ? CSize{0, 0} : CSize{box.right - box.left + 1, box.bottom - box.top + 1};
}

// The picture the dialog works on; each performance notes the pattern the
// session then offers and the record the operation holds.
class FILL_HOST : public EFFECT_DIALOG_HOST {
public:
    PICTURE *currentPicture() override { return picture; }
    void performOp(BRED_OP *op) override
    {
        PIX_STORE *pattern = nullptr;
        SESSION::current()->viewCurrentPattern(&pattern);
        patterns.push_back(pattern);
        if (auto *fill = dynamic_cast<PATTERN_OP *>(op); fill != nullptr)
            records.push_back(recordOf(*fill));
    }
    void takeBack(PICTURE *) override { ++undos; }
    void softCommit(PICTURE *) override {}
    Boolean isSuspended(PICTURE *) override { return FALSE; }
    void beginProgress(const char *) override {}
    void closeProgress() override {}

    PICTURE *picture = nullptr;
    std::vector<PIX_STORE *> patterns;
    std::vector<RECORD> records;
    int undos = 0;
};

class PatternFill : public LensDialogFixture {
protected:
    void SetUp() override
    {
        LensDialogFixture::SetUp();
        host.picture = makePicture("Fill", 60, 40, 200, 120, 40);
        installEffectDialogHost(&host);
        session->viewCurrentPatternLibDir(&folder);
        ASSERT_NE(folder, nullptr);
        source = std::make_unique<RASTER_FILE>(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
        source->createDefault(16, 12, OTYPE_RGBA, 0, 0);
        ASSERT_FALSE(errorPending());
        op = std::make_unique<PATTERN_OP>(PATTERN_OP::newArgs());
    }
    void TearDown() override
    {
        op.reset();
        installEffectDialogHost(nullptr);
        source.reset();
        LensDialogFixture::TearDown();
    }
    // A library holding a clip per size (the clip's whole pattern).
    void makeLibrary(const char *name, std::vector<CSize> clips)
    {
        PATTERN_LIBRARY *library = nullptr;
        folder->createPatternLib(name, &library);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        library->acquire(FALSE);
        int n = 0;
        for (CSize size : clips) {
            std::string clip = std::string(name) + std::to_string(n++);
            library->addPatternFrom(source.get(), BBOX(0, 0, size.cx - 1, size.cy - 1), clip.data(), source.get(),
                                    BBOX(0, 0, size.cx - 1, size.cy - 1));
        }
        library->commit();
        library->release(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    int run(CPatternFillDialog &dialog, const std::function<void(CPatternFillDialog &)> &steps)
    {
        whenShown<CPatternFillDialog>([steps](CPatternFillDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
        return int(dialog.DoModal());
    }
    // A radio button takes a click on its mark (its middle may lie past
    // its short text).
    static void clickMark(const CWnd *dialog, UINT id)
    {
        QWidget *widget = itemOf(dialog, id);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(6, widget->height() / 2));
        process();
    }
    static void clickSlot(CThumbnailStrip &strip, int slot)
    {
        const CRect r = strip.SlotRect(slot);
        QTest::mouseClick(panels_test::widgetOf(&strip), Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        process();
    }

    FILL_HOST host;
    PATTERN_LIB_DIRECTORY *folder = nullptr;
    std::unique_ptr<RASTER_FILE> source;
    std::unique_ptr<PATTERN_OP> op;
};

// With no pattern picked the first listed library holding a pattern is
// open on its first pattern, which the fill paints with; the session is
// given a copy of it that stays after the dialog and its library are gone.
TEST_F(PatternFill, WithoutAPickTheFirstLibraryWithAPatternGivesItsFirstPattern)
{
    makeLibrary("Alpha", {});
    makeLibrary("Beta", {{8, 6}, {5, 4}});
    makeLibrary("Gamma", {{3, 3}});
    const std::map<std::string, CSize> firstOf = {{"Beta", {8, 6}}, {"Gamma", {3, 3}}};
    CSize expected{};
    CPatternFillDialog dialog(op.get(), nullptr, TRUE);
    EXPECT_EQ(run(dialog,
                  [&](CPatternFillDialog &d) {
                      // The folder's order; the empty library is not listed.
                      const std::vector<std::string> listed = panels_test::comboTexts(&d, IDC_PATTERN_LIBRARY);
                      ASSERT_EQ(listed.size(), 2u);
                      EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
                                (std::set<std::string>{"Beta", "Gamma"}));
                      EXPECT_EQ(panels_test::comboSelection(&d, IDC_PATTERN_LIBRARY), 0);
                      expected = firstOf.at(listed[0]);
                      EXPECT_EQ(d.GetPatternIndex(), 0);
                      EXPECT_EQ(d.Strip().GetCount(), listed[0] == "Beta" ? 2 : 1);
                      ASSERT_NE(d.GetPattern(), nullptr);
                      EXPECT_EQ(sizeOf(d.GetPattern()), expected);
                      click(&d, IDOK);
                  }),
              IDOK);
    ASSERT_EQ(host.patterns.size(), 1u);
    PIX_STORE *given = host.patterns[0];
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given, CPatternFillDialog::ChosenPattern());
    EXPECT_EQ(sizeOf(given), expected);
    PIX_STORE *current = nullptr;
    session->viewCurrentPattern(&current);
    EXPECT_EQ(current, given);
}

// Another library and another pattern picked in the strip by the mouse:
// the fill paints with that one.
TEST_F(PatternFill, APatternPickedInTheStripIsTheOnePaintedWith)
{
    makeLibrary("Beta", {{8, 6}, {5, 4}});
    makeLibrary("Gamma", {{3, 3}, {7, 2}});
    const std::map<std::string, std::pair<CSize, CSize>> clipsOf = {{"Beta", {{8, 6}, {5, 4}}},
                                                                     {"Gamma", {{3, 3}, {7, 2}}}};
    CSize second{};
    CPatternFillDialog dialog(op.get(), nullptr, TRUE);
    run(dialog, [&](CPatternFillDialog &d) {
        // The other library than the one opened first.
        const std::vector<std::string> listed = panels_test::comboTexts(&d, IDC_PATTERN_LIBRARY);
        ASSERT_EQ(listed.size(), 2u);
        const auto &[first, other] = clipsOf.at(listed[1]);
        second = other;
        panels_test::choose(&d, IDC_PATTERN_LIBRARY, 1);
        EXPECT_EQ(d.GetPatternIndex(), 0);
        EXPECT_EQ(sizeOf(d.GetPattern()), first);
        clickSlot(d.Strip(), 1);
        EXPECT_EQ(d.GetPatternIndex(), 1);
        EXPECT_EQ(sizeOf(d.GetPattern()), other);
        EXPECT_TRUE(d.IsModified());
        click(&d, IDOK);
    });
    ASSERT_EQ(host.patterns.size(), 1u);
    EXPECT_EQ(sizeOf(host.patterns[0]), second);
}

// The replace record of the channel, combine and condition choices: a
// Replace that covers only some channels is stored as code 3 while the
// list still shows Replace.
TEST_F(PatternFill, EachChoiceStoresItsReplaceRecord)
{
    makeLibrary("Beta", {{8, 6}});
    CPatternFillDialog dialog(op.get(), nullptr, TRUE);
    PATTERN_OP *fill = op.get();
    run(dialog, [fill](CPatternFillDialog &d) {
        // Replace, Always, All: the plain fill.
        EXPECT_EQ(recordOf(*fill), (RECORD{1, 0, 0, 0}));
        panels_test::choose(&d, IDC_PATTERN_CONDITION, 1);
        clickMark(&d, 1152);  // hue from the pattern
        clickMark(&d, 1131);  // saturation from the colour
        clickMark(&d, 1132);  // brightness from the colour
        EXPECT_EQ(recordOf(*fill), (RECORD{0, 3, 1, 0x31}));
        EXPECT_EQ(panels_test::comboSelection(&d, IDC_PATTERN_COMBINE), 0);
        // Subtract greys the group; its code is stored as it is.
        panels_test::choose(&d, IDC_PATTERN_COMBINE, 1);
        EXPECT_FALSE(isEnabled(&d, 1130));
        EXPECT_EQ(recordOf(*fill)[1], 1);
        click(&d, IDOK);
    });
    ASSERT_EQ(host.records.size(), 1u);
    EXPECT_EQ(host.records[0][1], 1);
}

// The example shows the pattern laid by each tile method; the method goes
// into the operation, and Cancel puts the opening one back.
TEST_F(PatternFill, EachTileMethodShowsItsExampleAndCancelPutsTheMethodBack)
{
    makeLibrary("Beta", {{8, 6}});
    const struct {
        UINT id;
        CSize example;
    } cases[] = {{2210, {16, 12}}, {2208, {8, 12}}, {2209, {16, 6}}, {2207, {8, 6}}, {2210, {16, 12}}};
    CPatternFillDialog dialog(op.get(), nullptr, TRUE);
    EXPECT_EQ(run(dialog,
                  [&](CPatternFillDialog &d) {
                      EXPECT_TRUE(isChecked(&d, 2207));
                      for (const auto &c : cases) {
                          SCOPED_TRACE(c.id);
                          clickMark(&d, c.id);
                          EXPECT_EQ(d.GetTileMethod(), int(c.id - 2207));
                          PIX_STORE *shown = d.GetExampleStore() != nullptr ? d.GetExampleStore() : d.GetPattern();
                          EXPECT_EQ(sizeOf(shown), c.example);
                          EXPECT_EQ(op->viewMirrorMode(), int(c.id - 2207));
                      }
                      click(&d, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(op->viewMirrorMode(), 0);
    EXPECT_TRUE(host.patterns.empty());
}

// No pattern library at all: the session's own pattern is the one shown
// and painted with, untouched.
TEST_F(PatternFill, WithoutLibrariesTheSessionsPatternIsKept)
{
    CPatternFillDialog dialog(op.get(), nullptr, TRUE);
    session->setCurrentPattern(source.get());
    run(dialog, [this](CPatternFillDialog &d) {
        EXPECT_TRUE(panels_test::comboTexts(&d, IDC_PATTERN_LIBRARY).empty());
        EXPECT_EQ(d.GetPatternIndex(), -1);
        EXPECT_EQ(d.GetPattern(), source.get());
        click(&d, IDOK);
    });
    ASSERT_EQ(host.patterns.size(), 1u);
    EXPECT_EQ(sizeOf(host.patterns[0]), (CSize{16, 12}));
    session->setCurrentPattern(nullptr);
}

} // namespace
} // namespace lens_dialogs_test
