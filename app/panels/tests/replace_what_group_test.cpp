// The replace-what group in a host that follows the hosts' protocol (the
// fill and brush panels): clicks on the real radio buttons and lists, the
// record's four replace bytes on OK, loading them back, the link lines and
// the previews.
#include "app/panels/tests/texture_fixture.h"

#include "app/afx/afx_mouse.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/textures/scratch_store.h"
#include "foundation/error_slots.h"
#include "paint/paint_op.h"
#include "pixels/color.h"

#include <QAbstractButton>
#include <QComboBox>

#include <array>

namespace panels_test {

namespace {

constexpr uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr uint32_t kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The group's controls; a host with a Source row adds the Source row's
// buttons and preview.  Each column (H, S, B) is one radio group in the
// order Color, Source, Original.
#define REPLACE_HOST_ITEMS(SOURCE_H, SOURCE_S, SOURCE_B)                                                        \
    {WC_STATIC, 1128, "Replace &What?", SS_LEFT, 4, 4, 50, 8},                                                  \
        {WC_COMBOBOX, 1124, "", kList, 56, 2, 70, 80}, {WC_COMBOBOX, 1123, "", kList, 130, 2, 50, 60},          \
        {WC_COMBOBOX, 1125, "", kList, 184, 2, 50, 60}, {WC_STATIC, 1139, "Color", SS_LEFT, 4, 22, 24, 8},     \
        {WC_STATIC, 1140, "", SS_NOTIFY | SS_SUNKEN, 30, 20, 14, 12},                                          \
        {WC_BUTTON, 1130, "H", kRadio | WS_GROUP, 50, 20, 16, 10}, SOURCE_H,                                   \
        {WC_BUTTON, 1133, "H", kRadio, 50, 52, 16, 10},                                                        \
        {WC_BUTTON, 1131, "S", kRadio | WS_GROUP, 70, 20, 16, 10}, SOURCE_S,                                   \
        {WC_BUTTON, 1134, "S", kRadio, 70, 52, 16, 10},                                                        \
        {WC_BUTTON, 1132, "B", kRadio | WS_GROUP, 90, 20, 16, 10}, SOURCE_B,                                   \
        {WC_BUTTON, 1135, "B", kRadio, 90, 52, 16, 10},                                                        \
        {WC_STATIC, 1163, "", SS_LEFT | WS_GROUP, 108, 16, 14, 50},                                            \
        {WC_STATIC, 1136, "Original", SS_LEFT, 4, 54, 30, 8},                                                  \
        {WC_STATIC, 1141, "", SS_SUNKEN, 124, 20, 40, 40}, {WC_STATIC, 1137, "Result", SS_LEFT, 170, 70, 30, 8}, \
        {WC_STATIC, 1142, "", SS_SUNKEN, 170, 20, 40, 40}, {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON, 220, 70, 40, 14}

const DLG_ITEM_TEMPLATE withSourceItems[] = {
    REPLACE_HOST_ITEMS((DLG_ITEM_TEMPLATE{WC_BUTTON, 1152, "H", kRadio, 50, 36, 16, 10}),
                       (DLG_ITEM_TEMPLATE{WC_BUTTON, 1153, "S", kRadio, 70, 36, 16, 10}),
                       (DLG_ITEM_TEMPLATE{WC_BUTTON, 1154, "B", kRadio, 90, 36, 16, 10})),
    {WC_STATIC, 1148, "Source", SS_LEFT, 4, 38, 30, 8},
    {WC_STATIC, 1151, "", SS_SUNKEN, 124, 66, 40, 40},
};
// Without a Source row the Source places hold plain labels.
const DLG_ITEM_TEMPLATE withoutSourceItems[] = {
    REPLACE_HOST_ITEMS((DLG_ITEM_TEMPLATE{WC_STATIC, IDC_STATIC, "", SS_LEFT, 50, 36, 1, 1}),
                       (DLG_ITEM_TEMPLATE{WC_STATIC, IDC_STATIC, "", SS_LEFT, 70, 36, 1, 1}),
                       (DLG_ITEM_TEMPLATE{WC_STATIC, IDC_STATIC, "", SS_LEFT, 90, 36, 1, 1})),
};

const DLG_TEMPLATE hostTemplates[] = {
    {9301, "Replace host", WS_POPUP | WS_CAPTION, 0, 0, 270, 110, "Tahoma", 8, withSourceItems,
     sizeof withSourceItems / sizeof withSourceItems[0]},
    {9302, "Replace host", WS_POPUP | WS_CAPTION, 0, 0, 270, 110, "Tahoma", 8, withoutSourceItems,
     sizeof withoutSourceItems / sizeof withoutSourceItems[0]},
};

// A host as the fill and brush panels are: it keeps the operation and its
// colour, exchanges the column indexes and list indexes with its fields,
// edits without writing and writes on OK.
class REPLACE_HOST : public CDialog {
public:
    REPLACE_HOST(bool source, PICTURE *picture, GRAPHIST_GI_OP *op, COLOR *color)
        : hasSource(source), picture(picture), op(op), color(color)
    {
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        fillList(1124, {"All", "Color Only", "Hue Only", "Brightness Only", "\xA5" "Custom"});
        fillList(1123, {"Replace", "Subtract", "Add"});
        fillList(1125, {"Always", "If Lighter", "If Darker"});
        if (sourceStore != nullptr)
            group.InitPreviewsFromStore(picture, this, sourceStore);
        else if (hasSource)
            group.InitPreviewsWithSource(picture, this, sourcePicture);
        else
            group.InitPreviews(picture, this, 1141, 1142, 1140, 0, nullptr);
        if (group.IsActive()) {
            group.SetColor(color);
            group.LoadFromOp(op, loadNoWrite, hasSource);
            group.GetSettings(&h, &s, &b, &replace, &combine, &condition);
            group.LayoutLinkLines(this, h, s, b);
            if (combine != 0)
                CReplaceWhatGroup::EnableControls(this, FALSE);
        }
        UpdateData(FALSE);
        return TRUE;
    }
    void DoDataExchange(CDataExchange *pDX) override
    {
        DDX_Radio(pDX, 1130, h);
        DDX_Radio(pDX, 1131, s);
        DDX_Radio(pDX, 1132, b);
        DDX_CBIndex(pDX, 1124, replace);
        DDX_CBIndex(pDX, 1123, combine);
        DDX_CBIndex(pDX, 1125, condition);
    }
    void OnRadio(UINT)
    {
        UpdateData(TRUE);
        group.SetChannelSources(h, s, b, op, color, TRUE, hasSource);
        showSettings();
    }
    void OnReplaceMode()
    {
        UpdateData(TRUE);
        group.SelectPreset(replace, op, TRUE, hasSource);
        showSettings();
    }
    void OnCombine()
    {
        UpdateData(TRUE);
        CReplaceWhatGroup::EnableControls(this, combine == 0);
        group.SetCombineMode(combine, op, TRUE, hasSource);
        showSettings();
    }
    void OnCondition()
    {
        UpdateData(TRUE);
        group.SetCondition(condition, op, TRUE, hasSource);
        showSettings();
    }
    void OnOK() override
    {
        UpdateData(TRUE);
        group.SetChannelSources(h, s, b, op, color, FALSE, hasSource);
        CDialog::OnOK();
    }
    void showSettings()
    {
        group.GetSettings(&h, &s, &b, &replace, &combine, &condition);
        UpdateData(FALSE);
        Invalidate();
    }
    void fillList(UINT id, std::initializer_list<const char *> texts)
    {
        auto *list = static_cast<CComboBox *>(GetDlgItem(int(id)));
        for (const char *text : texts)
            list->AddString(text);
    }

    bool hasSource;
    PICTURE *picture;
    PICTURE *sourcePicture = nullptr;
    PIX_STORE *sourceStore = nullptr;
    GRAPHIST_GI_OP *op;
    COLOR *color;
    BOOL loadNoWrite = TRUE;
    CReplaceWhatGroup group;
    int h = 0, s = 0, b = 0, replace = 0, combine = 0, condition = 0;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(REPLACE_HOST, CDialog)
ON_COMMAND_RANGE(1130, 1135, OnRadio)
ON_COMMAND_RANGE(1152, 1154, OnRadio)
ON_CBN_SELCHANGE(1124, OnReplaceMode)
ON_CBN_SELCHANGE(1123, OnCombine)
ON_CBN_SELCHANGE(1125, OnCondition)
END_MESSAGE_MAP()

using BYTES = std::array<int, 4>;

BYTES replaceBytesOf(GRAPHIST_GI_OP &op)
{
    uint8_t bytes[4] = {};
    op.viewReplaceBytes(bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void setReplaceBytes(GRAPHIST_GI_OP &op, const BYTES &bytes)
{
    const uint8_t raw[4] = {uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])};
    op.setReplaceBytes(raw);
}

class ReplaceWhatGroup : public TextureFixture {
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        picture = newPicture(0xC08040);
        color = color_drawing::newRgbColor();
        color->setRGB(0.0f, 1.0f, 0.0f);
        setReplaceBytes(op, {1, 0, 0, 0});
    }
    void TearDown() override
    {
        if (host != nullptr)
            host->DestroyWindow();
        host.reset();
        TextureFixture::TearDown();
    }
    REPLACE_HOST &open(bool source, PICTURE *shown = nullptr, PICTURE *sourcePicture = nullptr,
                       BOOL loadNoWrite = TRUE)
    {
        host = std::make_unique<REPLACE_HOST>(source, shown != nullptr ? shown : picture, &op, color.get());
        host->sourcePicture = sourcePicture;
        host->loadNoWrite = loadNoWrite;
        EXPECT_TRUE(host->CreateIndirect(&hostTemplates[source ? 0 : 1], nullptr));
        widgetOf(host.get())->show();
        process();
        return *host;
    }
    int shownReplaceMode() const { return qobject_cast<QComboBox *>(itemOf(host.get(), 1124))->currentIndex(); }
    void press(UINT id) { click(host.get(), id); }
    // The replace-mode entry picked from the open list.
    void pick(int index)
    {
        auto *list = qobject_cast<QComboBox *>(itemOf(host.get(), 1124));
        list->setCurrentIndex(index);
        list->activated(index);
        process();
    }
    void pressOK()
    {
        host->OnOK();
        process();
    }

    PICTURE *picture = nullptr;
    std::unique_ptr<RGB_COLOR> color;
    PAINT_OP op{PAINT_OP::newArgs()};
    std::unique_ptr<REPLACE_HOST> host;
};

// Clicks on the real buttons and lists, then OK: the replace mode the list
// shows and the four bytes written.
TEST_F(ReplaceWhatGroup, ChoicesWriteTheRecordOnOK)
{
    struct CASE {
        const char *name;
        bool source;
        std::vector<std::pair<char, UINT>> input;  // 'c' click id, 'l' list 1124 index, 'k' 1125 index
        int mode;
        BYTES bytes;
    };
    const CASE cases[] = {
        {"Color Only without a Source row repeats the colour mask", false, {{'l', 1}}, 1, {0, 3, 0, 0x1B}},
        {"All with nothing else chosen is the default", false, {{'l', 0}}, 0, {1, 0, 0, 0}},
        {"All from the Source under a condition replaces all", true, {{'l', 0}, {'k', 1}}, 0, {0, 0, 1, 7}},
        {"Two channels from the Source replace only those", true, {{'l', 1}}, 1, {0, 3, 0, 3}},
        {"H 2 S 2 B 1 with a Source row is Brightness Only", true,
         {{'c', 1133}, {'c', 1134}, {'c', 1154}}, 3, {0, 3, 0, 4}},
        {"H 1 S 1 B 0 without a Source row is Brightness Only", false,
         {{'c', 1133}, {'c', 1134}, {'c', 1132}}, 3, {0, 3, 0, 4 * 9}},
        {"A mixed choice is custom", true, {{'c', 1130}, {'c', 1153}, {'c', 1135}}, 4, {0, 3, 0, 2 + 8}},
        {"Subtract keeps the sources", true, {{'l', 2}, {'m', 1}}, 2, {0, 1, 0, 1}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        setReplaceBytes(op, {1, 0, 0, 0});
        open(c.source);
        for (const auto &[kind, value] : c.input) {
            if (kind == 'c')
                press(value);
            else
                choose(host.get(), kind == 'l' ? 1124 : kind == 'k' ? 1125 : 1123, int(value));
        }
        EXPECT_EQ(shownReplaceMode(), c.mode);
        // Nothing is written while the user edits.
        EXPECT_EQ(replaceBytesOf(op), (BYTES{1, 0, 0, 0}));
        pressOK();
        EXPECT_EQ(replaceBytesOf(op), c.bytes);
        host->DestroyWindow();
        host.reset();
    }
}

// What a stored record opens with: the sources the buttons show, the
// replace mode and the condition, and the record after loading (written
// again only when the host loads with writing).
TEST_F(ReplaceWhatGroup, LoadingARecordRestoresTheChoice)
{
    struct CASE {
        const char *name;
        bool source;
        BOOL noWrite;
        BYTES stored;
        std::array<int, 3> sources;
        int mode, condition;
        BYTES after;
    };
    const CASE cases[] = {
        {"the default flag selects preset 0 and writes it again", false, FALSE, {1, 9, 9, 9}, {0, 0, 0}, 0, 0,
         {1, 0, 0, 0}},
        {"three channels from the Source apply preset 0", true, TRUE, {0, 0, 1, 7}, {1, 1, 1}, 0, 1, {0, 0, 1, 7}},
        {"two channels from the Source come back", true, TRUE, {0, 3, 0, 3}, {1, 1, 2}, 1, 0, {0, 3, 0, 3}},
        {"the colour bits win over the Source bits", true, TRUE, {0, 3, 2, 0x0B}, {0, 1, 2}, 4, 2, {0, 3, 2, 0x0B}},
        {"a condition of 4 or more is ignored", true, TRUE, {0, 3, 5, 3}, {1, 1, 2}, 1, 0, {0, 3, 5, 3}},
        {"Color Only without a Source row", false, TRUE, {0, 3, 0, 0x1B}, {0, 0, 1}, 1, 0, {0, 3, 0, 0x1B}},
        {"Subtract disables the channel choices", true, TRUE, {0, 1, 0, 1}, {1, 2, 2}, 2, 0, {0, 1, 0, 1}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        setReplaceBytes(op, c.stored);
        open(c.source, nullptr, nullptr, c.noWrite);
        host->UpdateData(TRUE);
        EXPECT_EQ((std::array<int, 3>{host->h, host->s, host->b}), c.sources);
        EXPECT_EQ(shownReplaceMode(), c.mode);
        EXPECT_EQ(host->condition, c.condition);
        EXPECT_EQ(replaceBytesOf(op), c.after);
        EXPECT_EQ(itemOf(host.get(), 1130)->isEnabled(), c.stored[1] != 1 && c.stored[1] != 2);
        host->DestroyWindow();
        host.reset();
    }
}

// A stored condition of 4 or more leaves the condition the group had.
TEST_F(ReplaceWhatGroup, OutOfRangeConditionKeepsTheGroupsCondition)
{
    setReplaceBytes(op, {0, 3, 2, 3});
    open(true);
    for (int stored : {4, 5, 255}) {
        setReplaceBytes(op, {0, 3, uint8_t(stored), 3});
        host->group.LoadFromOp(&op, TRUE, TRUE);
        host->showSettings();
        EXPECT_EQ(host->condition, 2) << stored;
    }
    setReplaceBytes(op, {0, 3, 3, 3});
    host->group.LoadFromOp(&op, TRUE, TRUE);
    host->showSettings();
    int h, s, b, replace, combine, condition;
    host->group.GetSettings(&h, &s, &b, &replace, &combine, &condition);
    EXPECT_EQ(condition, 3);
}

// The custom entry keeps the sources; when they make a preset, the list
// goes back to that preset's entry.
TEST_F(ReplaceWhatGroup, CustomEntryKeepsTheSources)
{
    open(true);
    press(1153);  // S from the Source: still All
    choose(host.get(), 1124, 2);  // Hue Only: 1, 2, 2
    press(1130);  // H from the Color: custom
    EXPECT_EQ(shownReplaceMode(), 4);
    pick(4);
    host->UpdateData(TRUE);
    EXPECT_EQ((std::array<int, 3>{host->h, host->s, host->b}), (std::array<int, 3>{0, 2, 2}));
    EXPECT_EQ(shownReplaceMode(), 4);
    press(1152);  // H back to the Source: Hue Only again
    pick(4);
    EXPECT_EQ(shownReplaceMode(), 2);
    host->UpdateData(TRUE);
    EXPECT_EQ((std::array<int, 3>{host->h, host->s, host->b}), (std::array<int, 3>{1, 2, 2}));
}

// A channel whose source is 1 links to the Source row's button when the
// host has Source controls, else to the Original row's.
TEST_F(ReplaceWhatGroup, LinkLineOfSourceOneEndsAtItsRow)
{
    for (bool source : {true, false}) {
        SCOPED_TRACE(source ? "with a Source row" : "without");
        setReplaceBytes(op, {0, 3, 0, source ? 1 + 48 : 6 + 48});  // H from the Source or kept, S and B from the Color
        open(source);
        CLinkLinesStatic &lines = host->group.GetLinkLines();
        EXPECT_EQ(bool(lines.HasNoSourceRow()), !source);
        const CRect link = AfxGetPlacement(host->GetDlgItem(1163));
        const CRect ends = AfxGetPlacement(host->GetDlgItem(int(source ? 1152 : 1133)));
        EXPECT_EQ(lines.ChannelLevel(0), ends.bottom - ends.Height() / 2 - link.top);
        const CRect color = AfxGetPlacement(host->GetDlgItem(1131));
        EXPECT_EQ(lines.ChannelLevel(1), color.bottom - color.Height() / 2 - link.top);
        // The line is drawn from the row's level at the static's left edge.
        const QImage shown = widgetOf(&lines)->grab().toImage();
        EXPECT_NE(shown.pixel(1, lines.ChannelLevel(0)) & 0xFFFFFFu, 0xFFFFFFu & shown.pixel(1, 0));
        host->DestroyWindow();
        host.reset();
    }
}

// The Result: All from the Source shows the Source, Color Only without a
// Source row the colour, and a narrower Source preview limits the Result
// to its width.
TEST_F(ReplaceWhatGroup, ResultFollowsTheChoiceOverTheWorkBox)
{
    PICTURE *narrow = newPicture(0x2040F0, 20, -1);
    open(true, nullptr, narrow);
    const BBOX &box = host->group.GetWorkBox();
    EXPECT_EQ(box.right, 19);
    PIX_STORE *result = host->group.GetResultStore();
    press(1153);
    press(1152);
    press(1154);  // All from the Source
    EXPECT_EQ(storePixel(result, 0, 0), 0x2040F0u);
    EXPECT_EQ(storePixel(result, 19, 5), 0x2040F0u);
    press(1133);
    press(1134);
    press(1135);  // All kept: the original
    EXPECT_EQ(storePixel(result, 0, 0), 0xC08040u);
    host->DestroyWindow();
    host.reset();

    open(false);
    choose(host.get(), 1124, 0);
    press(1133);
    press(1130);  // back to the colour: pure green
    EXPECT_EQ(storePixel(host->group.GetResultStore(), 3, 3), 0x00FF00u);
    EXPECT_EQ(host->group.GetWorkBox().right + 1, host->group.GetResultPreview().GetImageSize().cx);
}

// An Original or Source preview with nothing to show leaves an empty
// Result and no error, whatever the user clicks.
TEST_F(ReplaceWhatGroup, EmptyPreviewGivesAnEmptyResult)
{
    PIX_STORE *store = plainScratchStore(30, 30, 0x2040F0);
    struct CASE {
        const char *name;
        PICTURE *original;
        PICTURE *source;
        PIX_STORE *sourceStore;
    };
    const CASE cases[] = {
        {"an empty Source picture", picture, newPicture(0, 0, 0), nullptr},
        {"an empty Original beside a Source store", newPicture(0, 0, 0), nullptr, store},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        AfxScriptReset();
        host = std::make_unique<REPLACE_HOST>(true, c.original, &op, color.get());
        host->sourcePicture = c.source;
        host->sourceStore = c.sourceStore;
        ASSERT_TRUE(host->CreateIndirect(&hostTemplates[0], nullptr));
        process();
        EXPECT_TRUE(host->group.GetWorkBox().isEmpty());
        press(1133);
        press(1152);
        choose(host.get(), 1124, 1);
        EXPECT_TRUE(AfxScriptAsked().empty()) << AfxScriptAsked().front();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(host->group.GetResultPreview().GetImage(), nullptr);
        host->DestroyWindow();
        host.reset();
    }
    ReleaseScratchStore(store);
}

// Without a picture the group's controls are off and it computes nothing.
TEST_F(ReplaceWhatGroup, NoPictureDisablesTheGroup)
{
    host = std::make_unique<REPLACE_HOST>(true, nullptr, &op, color.get());
    ASSERT_TRUE(host->CreateIndirect(&hostTemplates[0], nullptr));
    process();
    EXPECT_FALSE(host->group.IsActive());
    for (UINT id : {1124u, 1130u, 1131u, 1132u, 1133u, 1134u, 1135u, 1152u, 1153u, 1154u, 1140u})
        EXPECT_FALSE(itemOf(host.get(), id)->isEnabled()) << id;
    EXPECT_EQ(previews.renders, 0);
}

} // namespace

} // namespace panels_test
