// The Single Channel dialog: two radio groups, "All Channels" or "Single
// Channel", and under the second the six channel buttons, live only while
// "Single Channel" is chosen.
#include "app/panels/dialogs/single_channel_dialog.h"

#include "foundation/error_slots.h"
#include "picture/op_bases/bred_op.h"

IMPLEMENT_DYNAMIC(CSingleChannelDialog, CDialog)

const CSingleChannelDialog::CHANNEL_BUTTON CSingleChannelDialog::CHANNEL_BUTTONS[6] = {
    {IDC_CHANNEL_RED, OTYPE_RED},
    {IDC_CHANNEL_GREEN, OTYPE_GREEN},
    {IDC_CHANNEL_BLUE, OTYPE_BLUE},
    {IDC_CHANNEL_HUE, OTYPE_HUE},
    {IDC_CHANNEL_SATURATION, OTYPE_SATURATION},
    {IDC_CHANNEL_BRIGHTNESS, OTYPE_BRIGHTNESS},
};

// Two ranges are needed because the button numbers are not continuous: red to blue are 312 to 314,
// hue to brightness 1005 to 1007.
BEGIN_MESSAGE_MAP(CSingleChannelDialog, CDialog)
    ON_BN_CLICKED(IDC_CHANNEL_ALL, OnAllChannels)
    ON_BN_CLICKED(IDC_CHANNEL_SINGLE, OnSingleChannel)
    ON_COMMAND_RANGE(IDC_CHANNEL_RED, IDC_CHANNEL_BLUE, OnChannelButton)
    ON_COMMAND_RANGE(IDC_CHANNEL_HUE, IDC_CHANNEL_BRIGHTNESS, OnChannelButton)
END_MESSAGE_MAP()

CSingleChannelDialog::CSingleChannelDialog(CWnd *pParent) : CDialog(IDD_SINGLE_CHANNEL, pParent) {}

void CSingleChannelDialog::EnableChannelButtons(BOOL bEnable)
{
    for (const CHANNEL_BUTTON &button : CHANNEL_BUTTONS)
        if (CWnd *item = GetDlgItem(int(button.id)); item != nullptr)
            item->EnableWindow(bEnable);
}

BOOL CSingleChannelDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Opens as "Single Channel" first; the end of the method reverses this when no button matches
    // the channel.
    CheckDlgButton(int(IDC_CHANNEL_SINGLE), BST_CHECKED);
    EnableChannelButtons(TRUE);
    if (m_pOp != nullptr) {
        m_channel = m_pOp->SCPixelType();
        // An operation that keeps no channel answers with an error: it acts
        // on all channels.
        if (errorPending()) {
            clearError();
            m_channel = OTYPE_RGBA;
        }
    }
    // Without an operation, the channel the caller left in m_channel is looked up. The default
    // OTYPE_RGBA is not in the table and falls through to "All Channels".
    for (const CHANNEL_BUTTON &button : CHANNEL_BUTTONS)
        if (button.channel == m_channel) {
            CheckDlgButton(int(button.id), BST_CHECKED);
            return TRUE;
        }
    CheckDlgButton(int(IDC_CHANNEL_ALL), BST_CHECKED);
    CheckDlgButton(int(IDC_CHANNEL_SINGLE), BST_UNCHECKED);
    // Red is checked though disabled, so that a later change to "Single Channel" finds a checked
    // button and takes red. m_channel itself is not touched, so a code without a button is kept.
    CheckDlgButton(int(IDC_CHANNEL_RED), BST_CHECKED);
    EnableChannelButtons(FALSE);
    return TRUE;
}

void CSingleChannelDialog::OnAllChannels()
{
    CheckDlgButton(int(IDC_CHANNEL_ALL), BST_CHECKED);
    CheckDlgButton(int(IDC_CHANNEL_SINGLE), BST_UNCHECKED);
    // Disabling leaves the buttons' checks alone. Choosing blue, then "All Channels", then "Single
    // Channel" therefore gives OTYPE_BLUE again.
    EnableChannelButtons(FALSE);
    m_channel = OTYPE_RGBA;
}

void CSingleChannelDialog::OnSingleChannel()
{
    // The channel comes from the button still checked. If none is, m_channel keeps its value.
    for (const CHANNEL_BUTTON &button : CHANNEL_BUTTONS)
        if (IsDlgButtonChecked(int(button.id)) == BST_CHECKED) {
            m_channel = button.channel;
            break;
        }
    CheckDlgButton(int(IDC_CHANNEL_SINGLE), BST_CHECKED);
    CheckDlgButton(int(IDC_CHANNEL_ALL), BST_UNCHECKED);
    EnableChannelButtons(TRUE);
}

void CSingleChannelDialog::OnChannelButton(UINT nID)
{
    for (const CHANNEL_BUTTON &button : CHANNEL_BUTTONS)
        if (button.id == nID)
            m_channel = button.channel;
}
