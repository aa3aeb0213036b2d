// The Single Channel dialog (template 6326): whether an operation acts on
// all channels of the picture or on one of red, green, blue, hue,
// saturation or brightness.  The caller sets the operation, runs the
// dialog and reads the channel code after OK; a channel this dialog has no
// button for (cyan, magenta, yellow, or all channels) opens as "All
// Channels" and comes back unchanged unless the user picks a button.
#pragma once

#include "app/afx/afx_dlg.h"
#include "kernels/otype.h"

class BRED_OP;

enum : UINT {
    IDD_SINGLE_CHANNEL = 6326,
    IDC_CHANNEL_ALL = 310,
    IDC_CHANNEL_SINGLE = 311,
    IDC_CHANNEL_RED = 312,
    IDC_CHANNEL_GREEN = 313,
    IDC_CHANNEL_BLUE = 314,
    IDC_CHANNEL_HUE = 1005,
    IDC_CHANNEL_SATURATION = 1006,
    IDC_CHANNEL_BRIGHTNESS = 1007,
};

class CSingleChannelDialog : public CDialog {
    DECLARE_DYNAMIC(CSingleChannelDialog)
public:
    explicit CSingleChannelDialog(CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;

    // Set by the caller before the dialog runs; not owned.
    BRED_OP *m_pOp = nullptr;
    // The chosen channel code (OTYPE_RGBA for all channels).
    Otype m_channel = OTYPE_RGBA;

    // The channel buttons in table order and their codes.
    struct CHANNEL_BUTTON {
        UINT id;
        Otype channel;
    };
    static const CHANNEL_BUTTON CHANNEL_BUTTONS[6];

protected:
    void OnAllChannels();
    void OnSingleChannel();
    void OnChannelButton(UINT nID);
    void EnableChannelButtons(BOOL bEnable);

    DECLARE_MESSAGE_MAP()
};
