// What the brush option panels share, on a small three-page panel: the
// opacity and spacing pair read from and written to an operation, typed
// values clamped with the slider following, the narrowing to one page and
// the tabs moving whole pages, the OK checks keeping the panel open, the
// orders of OK and Cancel, and the brush picture that lets a brush's
// scratch array go without leaving a pointer to it.
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/options/brush_dialogs.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/tests/brush_fixture.h"
#include "app/panels/tests/media_panel_fixture.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"
#include "paint/paint_op.h"

#include <QTabBar>
#include <QTest>

namespace panels_test {
namespace {

enum : UINT { IDC_FIRST_PAGE = 1501, IDC_SECOND_PAGE = 1502, IDC_THIRD_PAGE = 1503 };

// Horizontal positions decide the page layout: the first page's field sits at 10, the five
// controls of secondIds from 170 on, and the last field at 320, so about 150 units make one page.
// Moving an item across such a step changes the page it starts on.
const DLG_ITEM_TEMPLATE sharedItems[] = {
    {WC_BUTTON, 2001, "", BS_BITMAP, 130, 2, 9, 9},
    {WC_BUTTON, 2000, "", BS_BITMAP, 140, 2, 9, 9},
    {WC_TABCONTROL, 239, "", WS_TABSTOP | WS_DISABLED, 4, 14, 140, 150},
    {WC_EDIT, IDC_FIRST_PAGE, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 40, 30, 12},
    {WC_STATIC, 1068, "", SS_LEFT, 170, 40, 100, 10},
    {WC_EDIT, 1009, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 275, 40, 20, 12},
    {WC_STATIC, 1069, "", SS_LEFT, 170, 60, 100, 10},
    {WC_EDIT, 1071, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 275, 60, 20, 12},
    {WC_BUTTON, 1060, "", BS_PUSHBUTTON | BS_BITMAP, 170, 80, 24, 24},
    {WC_EDIT, IDC_THIRD_PAGE, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 320, 40, 30, 12},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 170, 40, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 60, 170, 40, 14},
};
const DLG_TEMPLATE sharedTemplate = {9311, "Shared", WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 451, 189, "Tahoma", 8,
                                     sharedItems, sizeof sharedItems / sizeof sharedItems[0]};

const UINT firstIds[] = {IDC_FIRST_PAGE};
const UINT secondIds[] = {1068, 1009, 1069, 1071, 1060};
const UINT thirdIds[] = {IDC_THIRD_PAGE};
// The position in this array is the tab index, and the last number is the column the controls are
// laid out in. The two differ on purpose: tab 1 shows thirdIds, which sit in column 2, and tab 2
// shows secondIds, which sit in column 1.
const PANEL_PAGE sharedPages[] = {{firstIds, 1, 0}, {thirdIds, 1, 2}, {secondIds, 5, 1}};

// A panel built only from the shared pieces; it records what OK and
// Cancel ask of it and whether the window was still up then.
class SHARED_PANEL : public CToolOptionsPanel {
public:
    SHARED_PANEL() : CToolOptionsPanel(0, nullptr) {}
    // Borrowed, not owned. It must be set before the dialog opens, because OnInitDialog reads the
    // opacity, the spacing and the brush through it.
    BRED_OP *op = nullptr;
    PANEL_END_ORDER order = PANEL_END_ORDER::APPLY_THEN_END;
    COpacitySpacing pair;
    CTabCtrl tabs;
    CBrushPicture picture;
    CIntEdit extra;  // checked on OK only
    // One entry for each ApplyToOperation call: first 1 for apply or 0 for cancel, then true while
    // m_bEnded was still unset.
    std::vector<std::pair<int, bool>> applied;

    BOOL OnInitDialog() override
    {
        if (!CToolOptionsPanel::OnInitDialog())
            return FALSE;
        // The percentages are read into the members first, and UpdateData(FALSE) below copies them
        // into the edit fields. Without this read the fields would not open with the operation's
        // values.
        pair.ReadFrom(op);
        if (!pair.Create(this) || !extra.SubclassItem(IDC_FIRST_PAGE, this, 1, 100, FALSE, FALSE))
            return FailInitialisation();
        // Needs tabs to be bound to control 239 already, which a data exchange does through
        // DDX_Control.
        LayOutOnePage(*this, &tabs, 3);
        picture.Show(*this, BrushOf(op));
        UpdateData(FALSE);
        // This field has no entry in DoDataExchange, so its text is set by hand. 50 lies within 1
        // to 100, so an untouched panel passes the check in OnOK.
        SetDlgItemText(IDC_FIRST_PAGE, "50");
        return TRUE;
    }
    void DoDataExchange(CDataExchange *pDX) override
    {
        CToolOptionsPanel::DoDataExchange(pDX);
        DDX_Control(pDX, 239, tabs);
        DDX_Text(pDX, 1009, pair.m_opacity);
        DDX_Text(pDX, 1071, pair.m_spacing);
    }
    void ApplyToOperation(BOOL bApply) override
    {
        // Recorded before the branch, so a Cancel leaves an entry too. m_bEnded is read at the
        // moment of the call, which is how the tests tell the two end orders apart.
        applied.emplace_back(bApply ? 1 : 0, !m_bEnded);
        if (bApply) {
            pair.WriteOpacity(op);
            pair.WriteSpacing(op);
        }
    }
    void OnOK() override
    {
        // The check comes first and guards everything else: when it fails, FinishPanelOk is not
        // reached, so the dialog stays open and nothing is applied. The limits for extra repeat
        // those given to SubclassItem.
        if (CheckPanelFields({{&pair.m_opacityEdit, 0, 100}, {&pair.m_spacingEdit, 0, 100}, {&extra, 1, 100}}))
            FinishPanelOk(*this, order);
    }
    // Skips the field check, so a panel holding a number out of range can still be cancelled.
    void OnCancel() override { FinishPanelCancel(*this, order); }
    void OnTabChange(NMHDR *, LRESULT *pResult)
    {
        // GetCurSel gives the index into sharedPages, so the array must have one entry for each
        // tab, in tab order.
        ShowPanelPage(*this, sharedPages, 3, tabs.GetCurSel());
        *pResult = 0;
    }
    void OnOpacity() { pair.OnOpacityChange(); }
    void OnSpacing() { pair.OnSpacingChange(); }
    DECLARE_MESSAGE_MAP()
};

// The two edit notifications run on every text change, so typed values are clamped while typing
// and not first at OK.
BEGIN_MESSAGE_MAP(SHARED_PANEL, CToolOptionsPanel)
    ON_NOTIFY(TCN_SELCHANGE, 239, OnTabChange)
    ON_EN_CHANGE(1009, OnOpacity)
    ON_EN_CHANGE(1071, OnSpacing)
END_MESSAGE_MAP()

void clickTab(const CWnd *panel, int index)
{
    auto *bar = qobject_cast<QTabBar *>(itemOf(panel, 239));
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    process();
}

// Gives each test a fresh recorded operation with opacity 0.555 and edge factor 0.25, which the
// panel shows as 56 and 25. The tests compare against these numbers, so changing them here changes
// the expected values below.
class OptionPanelShared : public BrushFixture {
protected:
    void SetUp() override
    {
        BrushFixture::SetUp();
        op = std::make_unique<PAINT_OP>(PAINT_OP::newArgs());
        op->setRecorded(TRUE);
        // The brush has to be set before BrushOf is used, since the edge factor is stored on the
        // brush and not on the operation.
        op->setBrush(4, 0, 2);
        ASSERT_NE(BrushOf(op.get()), nullptr);
        op->setOpacity(0.555f);
        BrushOf(op.get())->setEdgeFactor(0.25f);
        ASSERT_FALSE(errorPending());
    }
    void TearDown() override
    {
        // The operation goes before the base fixture takes down its own state.
        op.reset();
        BrushFixture::TearDown();
    }
    // Runs the panel modally with the steps once it shows.
    INT_PTR run(SHARED_PANEL &panel, std::function<void(SHARED_PANEL &)> steps)
    {
        panel.op = op.get();
        // The steps are registered before DoModal, which does not return until the dialog ends.
        // For the same reason the steps must finish by closing the panel with OK or Cancel.
        whenShown<SHARED_PANEL>(steps);
        EXPECT_TRUE(panel.InitModalIndirect(&sharedTemplate, nullptr));
        return panel.DoModal();
    }
    float opacity() const
    {
        // Starts at -1, which no test expects, so a call that writes nothing shows up as a failed
        // comparison.
        float value = -1.0f;
        op->viewOpacity(&value);
        return value;
    }
    float edge() const
    {
        float value = -1.0f;
        BrushOf(op.get())->viewEdgeFactor(&value);
        return value;
    }
    std::unique_ptr<PAINT_OP> op;
    MODAL_WATCHDOG watchdog;
};

TEST(OptionPanelPercent, StoredFractionsReadAsWholePercents)
{
    // The cases cover rounding, limits and special values. 0.004 is 0.4 percent and gives 0, while
    // 0.005 is 0.5 percent and rounds up to 1. Values below 0 or above 1 end at 0 or 100, infinity
    // at 100, and a NaN must give 0.
    const struct {
        float fraction;
        int percent;
    } cases[] = {{0.555f, 56}, {0.25f, 25}, {1.0f, 100}, {0.0f, 0}, {0.004f, 0}, {0.005f, 1},
                 {-3.0f, 0},   {7.5f, 100}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 100}};
    for (const auto &c : cases)
        EXPECT_EQ(PercentOf(c.fraction), c.percent) << c.fraction;
}

TEST_F(OptionPanelShared, ThePairOpensFromTheOperationAndTypedValuesAreClampedWithTheSliderFollowing)
{
    SHARED_PANEL panel;
    std::vector<std::string> shown;
    std::vector<int> values;
    run(panel, [&](SHARED_PANEL &p) {
        shown = {p.GetDlgItemText(1009), p.GetDlgItemText(1071)};
        values = {p.pair.m_opacitySlider.GetPos()};
        retype(&p, 1009, "150");
        shown.push_back(p.GetDlgItemText(1009));
        values.push_back(p.pair.m_opacity);
        values.push_back(p.pair.m_opacitySlider.GetPos());
        retype(&p, 1071, "7");
        values.push_back(p.pair.m_spacing);
        click(&p, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"56", "25", "100"}));
    // In order: the slider at opening, then the opacity member and the slider after 150 was typed,
    // then the spacing, which takes 7 unchanged.
    EXPECT_EQ(values, (std::vector<int>{56, 100, 100, 7}));
    // The saved opacity keeps the value from opening, even though OK has written 100 percent to
    // the operation.
    EXPECT_EQ(panel.pair.m_savedOpacity, 56);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    EXPECT_FLOAT_EQ(edge(), 0.07f);
}

TEST_F(OptionPanelShared, ThePanelIsOnePageWideAndTabsMoveWholePages)
{
    SHARED_PANEL panel;
    std::vector<std::string> tabs;
    std::vector<int> lefts;
    int width = 0, fullWidth = 0;
    bool rollOutside = false;
    run(panel, [&](SHARED_PANEL &p) {
        fullWidth = CDialog::DialogUnitsToPixels(0, 0, 451, 189).Width();
        width = AfxGetPlacement(&p).Width();
        for (int i = 0; i < p.tabs.GetItemCount(); ++i)
            tabs.push_back(p.tabs.GetItemText(i));
        CRect client;
        p.GetClientRect(&client);
        rollOutside = AfxGetPlacement(&p.RollButton()).left >= client.right;
        auto left = [&](UINT id) { return AfxGetPlacement(p.GetDlgItem(int(id))).left; };
        // The positions are measured before any tab is clicked, so the numbers collected below are
        // shifts from the original layout.
        const int first = left(IDC_FIRST_PAGE), second = left(1009), third = left(IDC_THIRD_PAGE);
        // Going backwards makes the first click a real change of tab and ends on Page1, where
        // everything must be back in place.
        const int tabIndex[] = {2, 1, 0};  // Page3, Page2, Page1
        for (int index : tabIndex) {
            clickTab(&p, index);
            lefts.push_back(left(IDC_FIRST_PAGE) - first);
            lefts.push_back(left(1009) - second);
            lefts.push_back(left(IDC_THIRD_PAGE) - third);
        }
        click(&p, IDCANCEL);
    });
    // With a full width of 676 pixels, for instance, this is 692 / 3 = 230 in whole numbers, plus
    // 2, so 232.
    EXPECT_EQ(width, (fullWidth + 16) / 3 + 2);
    EXPECT_TRUE(rollOutside);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Page1", "Page2", "Page3"}));
    // Three shifts for each click, with 232 as one page. Page3 brings column 1 into view by -232
    // and pushes the first page out by 232. Page2 brings column 2 in by -464 and returns the other
    // group to its own column. Page1 leaves no shift at all.
    EXPECT_EQ(lefts, (std::vector<int>{232, -232, 0, 232, 0, -464, 0, 0, 0}));
}

TEST_F(OptionPanelShared, OkWithANumberOutOfRangeKeepsThePanelOpenWithTheClampedValue)
{
    SHARED_PANEL panel;
    std::string corrected;
    bool stayed = false;
    run(panel, [&](SHARED_PANEL &p) {
        p.SetDlgItemText(IDC_FIRST_PAGE, "250");
        // The answer is arranged before OnOK, because the message it raises has to be answered
        // before the call can return.
        answerNextMessage();
        p.OnOK();
        process();
        stayed = p.IsWindowVisible() != FALSE;
        corrected = p.GetDlgItemText(IDC_FIRST_PAGE);
        click(&p, IDCANCEL);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(corrected, "100");
    // The refused OK left no entry, so the check stopped it before ApplyToOperation.
    EXPECT_EQ(panel.applied, (std::vector<std::pair<int, bool>>{{0, true}})) << "only Cancel applied";
    EXPECT_FLOAT_EQ(edge(), 0.25f);
}

TEST_F(OptionPanelShared, OkAndCancelApplyBeforeOrAfterTheDialogEnds)
{
    const struct {
        PANEL_END_ORDER order;
        UINT button;
        INT_PTR result;
        std::pair<int, bool> applied;
    } cases[] = {
        {PANEL_END_ORDER::APPLY_THEN_END, IDOK, IDOK, {1, true}},
        {PANEL_END_ORDER::END_THEN_APPLY, IDOK, IDOK, {1, false}},
        {PANEL_END_ORDER::APPLY_THEN_END, IDCANCEL, IDCANCEL, {0, true}},
        {PANEL_END_ORDER::END_THEN_APPLY, IDCANCEL, IDCANCEL, {0, false}},
    };
    for (const auto &c : cases) {
        // A new panel for each case, so applied holds the entry of a single run.
        SHARED_PANEL panel;
        panel.order = c.order;
        const UINT button = c.button;
        EXPECT_EQ(run(panel, [button](SHARED_PANEL &p) { click(&p, button); }), c.result);
        EXPECT_EQ(panel.applied, (std::vector<std::pair<int, bool>>{c.applied})) << int(c.order) << " " << c.button;
        EXPECT_FALSE(panel.IsOpen());
    }
}

TEST_F(OptionPanelShared, TheBrushPictureLetsAScratchArrayGoAndLeavesNoPointerToIt)
{
    BRUSH *brush = BrushOf(op.get());
    brush->setAlphasValid(FALSE);
    SHARED_PANEL panel;
    CSize shown;
    // Starts as a non-null dummy that is never dereferenced, so the null expected below can only
    // come from the panel.
    PIX_STORE *kept = reinterpret_cast<PIX_STORE *>(1);
    int32_t width = 0;
    run(panel, [&](SHARED_PANEL &p) {
        ASSERT_NE(p.picture.Bitmap(), nullptr);
        shown = p.picture.Bitmap()->GetSize();
        kept = p.m_brushAlphas;
        width = p.m_brushWidth;
        click(&p, IDCANCEL);
    });
    int32_t brushWidth = 0, brushHeight = 0;
    brush->viewAlphaSize(&brushWidth, &brushHeight);
    EXPECT_EQ(kept, nullptr) << "the array went again";
    EXPECT_EQ(width, brushWidth);
    EXPECT_GT(brushWidth, 0);
    const CRect button = CDialog::DialogUnitsToPixels(0, 0, 24, 24);
    EXPECT_LE(shown.cx, button.Width());
    // Rules out enlarging. A brush 30 wide shown at 20 makes both sides false and passes; a brush
    // 10 wide shown at 20 gives false against true and fails.
    EXPECT_EQ(shown.cx == brushWidth, brushWidth <= shown.cx) << "the brush's size unless larger";
}

TEST_F(OptionPanelShared, ABrushTakenInTheBrushChangeDialogReplacesThePicture)
{
    SHARED_PANEL panel;
    BOOL taken = FALSE;
    CSize before, after;
    run(panel, [&](SHARED_PANEL &p) {
        before = p.picture.Bitmap() != nullptr ? p.picture.Bitmap()->GetSize() : CSize{};
        // Registered before RunBrushChange, which runs the second dialog and returns only after it
        // has closed.
        whenShown<CBrushChangeDialog>([](CBrushChangeDialog &d) {
            pickPickerCell(d.Picker(), 0);
            d.OnOK();
        });
        taken = p.picture.RunBrushChange(p, BrushOf(p.op));
        after = p.picture.Bitmap()->GetSize();
        click(&p, IDCANCEL);
    });
    EXPECT_TRUE(taken);
    EXPECT_EQ(panel.m_brushChosen, 1);
    EXPECT_EQ(panel.m_brushIndex[0], 0);
    BRUSH *smallest = nullptr;
    CBrushBox::instance().viewBrushAt(0, 0, 2, &smallest);
    ASSERT_NE(smallest, nullptr);
    int32_t w = 0, h = 0;
    smallest->viewAlphaSize(&w, &h);
    EXPECT_EQ(after, (CSize{w, h})) << "the smallest brush at its own size";
    // Holds because the fixture's brush, set with 4 as its first index, differs in size from the
    // one at index 0.
    EXPECT_NE(after, before);
}

class RECORDED_RENDERS : public PANEL_RERENDER {
public:
    std::vector<std::pair<BRED_OP *, void *>> calls;
    // Keeps the pointers for comparison only and never reads through them.
    void UpdateObject(BRED_OP *pOp, void *pContext) override { calls.emplace_back(pOp, pContext); }
};

TEST(OptionPanelRerender, RequestsReachTheInstalledRendererOnly)
{
    PAINT_OP op{PAINT_OP::newArgs()};
    int context = 0;
    RequestRerender(&op, &context);  // none installed: nothing happens
    RECORDED_RENDERS renders;
    PANEL_RERENDER::install(&renders);
    RequestRerender(&op, &context);
    RequestRerender(nullptr, &context);
    // Uninstalled before renders goes out of scope, so no pointer to a destroyed local remains.
    PANEL_RERENDER::install(nullptr);
    // A single entry: neither the request made before installing nor the one with a null operation
    // reached the renderer.
    EXPECT_EQ(renders.calls, (std::vector<std::pair<BRED_OP *, void *>>{{&op, &context}}));
}

} // namespace
} // namespace panels_test
