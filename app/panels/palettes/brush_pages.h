// The Fade and Channels pages of the Brushes palette's sheet.
//
// CBrushFadePage (template 6005) switches brush fading on ("&Enabled",
// 322) and sets its rate (323 with its spin 2177, 1 to 100): the settings'
// fade is the rate while fading is on, else 0.  The rate shown starts at
// 30 while the settings' fade stays 0 until the user enables fading.
//
// CBrushChannelsPage (template 6004) restricts painting to one channel:
// "&All Channels" (310) is code 1; "S&ingle Channel" (311) enables the
// channel buttons and takes the first one checked (Red when none is,
// code 1 until a channel is clicked).  The cyan, magenta, yellow and black
// buttons are never shown, so only 1, 3, 4, 5, 9, 10 and 11 can be chosen.
#pragma once

#include "app/afx/afx_sheet.h"
#include "app/controls/ty_edit.h"

class CBrushFadePage : public CPropertyPage {
    DECLARE_DYNAMIC(CBrushFadePage)
public:
    enum { IDD = 6005 };
    CBrushFadePage();

    void EnableControls(BOOL bEnable);
    // Kept to 1..100; shown when the edit exists.
    void SetFadeRate(int nRate);
    void SetEnabled(int nCheck);

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int m_bEnabled = 0;
    int m_nFadeRate = 0;
    CIntEdit m_rateEdit;

protected:
    void OnEnabledClicked();
    void OnRateChange();
    // The tool switcher's current operation enables or disables the page.
    void EnableByTool();

    DECLARE_MESSAGE_MAP()
};

class CBrushChannelsPage : public CPropertyPage {
    DECLARE_DYNAMIC(CBrushChannelsPage)
public:
    enum { IDD = 6004 };
    static constexpr int CHANNEL_COUNT = 10;
    // The channel buttons in table order and their codes.
    static const UINT CHANNEL_IDS[CHANNEL_COUNT];
    static const int CHANNEL_CODES[CHANNEL_COUNT];

    CBrushChannelsPage();
    BOOL OnInitDialog() override;

protected:
    void OnAllChannels();
    void OnSingleChannel();
    void OnChannel(UINT nID);
    void EnableChannels(BOOL bEnable);

    DECLARE_MESSAGE_MAP()
};

// The tool kinds' rule the Fade and Shape pages share: 1 enable, 0
// disable, -1 without a current operation.
int BrushPageToolRule(bool bShapePage);
