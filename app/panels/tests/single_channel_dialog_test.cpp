// The Single Channel dialog on its real radio buttons: the button the
// operation's channel opens with, the channel buttons live only under
// "Single Channel", and the code OK hands back.
#include "app/panels/dialogs/single_channel_dialog.h"
#include "app/panels/tests/modal_steps.h"

#include "picture/op_bases/bred_op.h"

namespace panels_test {
namespace {

// An operation restricted to one channel.
class CHANNEL_OP : public BRED_OP {
public:
    explicit CHANNEL_OP(Otype channel) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), channel(channel) {}
    // Both accessors work on the public member, so a test can compare it after the dialog closes
    // and see whether the dialog wrote to the operation.
    Otype SCPixelType() override { return channel; }
    void setSCPixelType(Otype type) override { channel = type; }
    Otype channel;
};

// The six buttons that must be enabled or disabled as one. IDC_CHANNEL_ALL and IDC_CHANNEL_SINGLE
// are left out because they stay usable in both modes.
constexpr UINT CHANNEL_IDS[] = {IDC_CHANNEL_RED, IDC_CHANNEL_GREEN,      IDC_CHANNEL_BLUE,
                                IDC_CHANNEL_HUE, IDC_CHANNEL_SATURATION, IDC_CHANNEL_BRIGHTNESS};

using SingleChannel = HostFixture;

bool checked(const CWnd *d, UINT id) { return d->IsDlgButtonChecked(int(id)) == BST_CHECKED; }

TEST_F(SingleChannel, OpensOnTheOperationsChannel)
{
    const struct {
        Otype channel;
        UINT button;  // 0: opens on All Channels
    } cases[] = {
        {OTYPE_RED, IDC_CHANNEL_RED},          {OTYPE_GREEN, IDC_CHANNEL_GREEN},
        {OTYPE_BLUE, IDC_CHANNEL_BLUE},        {OTYPE_HUE, IDC_CHANNEL_HUE},
        {OTYPE_SATURATION, IDC_CHANNEL_SATURATION}, {OTYPE_BRIGHTNESS, IDC_CHANNEL_BRIGHTNESS},
        {OTYPE_CYAN, 0},                       {OTYPE_RGBA, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.channel));
        CHANNEL_OP op(c.channel);
        CSingleChannelDialog dialog(&host);
        dialog.m_pOp = &op;
        // The steps are set up before DoModal, which does not return until the dialog ends; the
        // click on IDOK is what ends it. They capture by reference, so op and c must outlive the
        // modal loop.
        whenShown<CSingleChannelDialog>([&](CSingleChannelDialog &d) {
            answerNextMessage();
            const bool all = c.button == 0;
            EXPECT_EQ(checked(&d, IDC_CHANNEL_ALL), all);
            EXPECT_EQ(checked(&d, IDC_CHANNEL_SINGLE), !all);
            // All channels: Red stands checked in its group, greyed.
            EXPECT_TRUE(checked(&d, all ? IDC_CHANNEL_RED : c.button));
            // For OTYPE_CYAN the button is 0, so all is true and each of the six must be disabled,
            // Red included although it is checked.
            for (UINT id : CHANNEL_IDS)
                EXPECT_EQ(itemOf(&d, id)->isEnabled(), !all) << id;
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Nothing was clicked, so OK must hand back the opening code unchanged: OTYPE_CYAN opens
        // on All Channels and still comes back as OTYPE_CYAN, not OTYPE_RGBA.
        EXPECT_EQ(dialog.m_channel, c.channel);
    }
}

TEST_F(SingleChannel, ClicksChooseTheCodeOKReturns)
{
    const struct {
        const char *what;
        Otype opening;
        std::vector<UINT> clicks;
        Otype chosen;
    } cases[] = {
        {"a channel button", OTYPE_RED, {IDC_CHANNEL_SATURATION}, OTYPE_SATURATION},
        {"all channels", OTYPE_BLUE, {IDC_CHANNEL_ALL}, OTYPE_RGBA},
        {"single again takes the checked button", OTYPE_HUE, {IDC_CHANNEL_ALL, IDC_CHANNEL_SINGLE}, OTYPE_HUE},
        {"single from cyan takes the red it shows", OTYPE_CYAN, {IDC_CHANNEL_SINGLE}, OTYPE_RED},
        {"then another channel", OTYPE_CYAN, {IDC_CHANNEL_SINGLE, IDC_CHANNEL_BRIGHTNESS}, OTYPE_BRIGHTNESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CHANNEL_OP op(c.opening);
        CSingleChannelDialog dialog(&host);
        dialog.m_pOp = &op;
        whenShown<CSingleChannelDialog>([&](CSingleChannelDialog &d) {
            answerNextMessage();
            // The clicks run in table order on one open dialog. In the OTYPE_HUE row, All Channels
            // disables the group but leaves Hue checked, so Single Channel picks OTYPE_HUE up
            // again.
            for (UINT id : c.clicks)
                click(&d, id);
            const bool all = checked(&d, IDC_CHANNEL_ALL);
            for (UINT id : CHANNEL_IDS)
                EXPECT_EQ(itemOf(&d, id)->isEnabled(), !all) << id;
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_channel, c.chosen);
        // The dialog only answers: the caller sets the operation.
        EXPECT_EQ(op.channel, c.opening);
    }
}

TEST_F(SingleChannel, SingleWithNoChannelCheckedKeepsTheCode)
{
    CHANNEL_OP op(OTYPE_YELLOW);
    CSingleChannelDialog dialog(&host);
    dialog.m_pOp = &op;
    whenShown<CSingleChannelDialog>([&](CSingleChannelDialog &d) {
        answerNextMessage();
        // Clearing Red by hand leaves the group with no checked button, a state that clicking
        // radio buttons cannot produce.
        d.CheckDlgButton(int(IDC_CHANNEL_RED), BST_UNCHECKED);
        click(&d, IDC_CHANNEL_SINGLE);
        EXPECT_TRUE(itemOf(&d, IDC_CHANNEL_GREEN)->isEnabled());
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // With no checked button to read a code from, OK falls back to the code the dialog opened
    // with.
    EXPECT_EQ(dialog.m_channel, OTYPE_YELLOW);
}

} // namespace
} // namespace panels_test
