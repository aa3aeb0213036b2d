// The Densitometer: a small floating window that reads out, while the
// mouse moves over the active picture view, the pointer's place in a
// chosen unit and the colour of the view's pixel under it as red, green
// and blue, as hue, saturation and brightness and as a grey level, each
// group shown when its box is checked, in an "In" and an "Out" column.
//
// CDensitometerHost owns the panel: the main frame's command shows and
// hides it, the view forwards its mouse moves, the session its change
// notices (the host is the session's densitometer receiver).  Settings
// live in the profile section "InfoBox".  The pixel is read from the
// view's own image.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/bitmap_buttons.h"
#include "app/panels/colors/color_patch.h"
#include "editor/session.h"

#include <memory>

class ZOOM_FACTOR;

class CDensitometerPanel : public CDialog {
    DECLARE_DYNAMIC(CDensitometerPanel)
public:
    enum { IDD = 214 };
    enum SETTING { COMPACT, POSITION_X, POSITION_Y, UNIT, RGB_GROUP, HSB_GROUP, CMYK_GROUP, GRAY_GROUP };
    // The CMYK part of the template the window leaves outside.
    static constexpr int CMYK_PART_HEIGHT = 120;

    CDensitometerPanel();
    ~CDensitometerPanel() override;

    // Creates the window when it does not exist yet and shows it; FALSE
    // when it cannot be made.
    virtual BOOL ShowPanel(CWnd *pParent);
    void UpdateReadouts(CPoint logical, CPoint client, const ZOOM_FACTOR &zoom, CWnd *pView);
    void SelectUnit(int index);
    void LoadSettings();
    void SaveSettings();

    // The toggle down: the compact layout.
    BOOL IsCompact() const { return m_toggle.GetState() != 0; }
    int GetCurrentUnit() const { return m_nCurrentUnit; }
    const CColorPatch &InPatch() const { return m_inPatch; }
    const CColorPatch &OutPatch() const { return m_outPatch; }

    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override;
    void DoDataExchange(CDataExchange *pDX) override;

    int32_t m_settings[8] = {1, 0, 0, 0, 0, 0, 0, 0};

protected:
    void OnCompact();
    void OnGroupCheck();
    void OnUnitChange();
    void ApplyCompact(BOOL bCompact);
    void ShowPlaceholders();
    void ShowGroupTexts();
    void ClampToMainWindow(int *x, int *y) const;

    int32_t m_nCurrentUnit = 0;
    COLORREF m_lastPixel = 0;
    CColorPatch m_inPatch;
    CColorPatch m_outPatch;
    CBitmapToggleButton m_toggle;
    float m_fResolution = 72.0f;
    int m_nCMYK = 0, m_nGray = 0, m_nHSB = 0, m_nRGB = 0;
    int m_nUnitIndex = 0;
    // What the compact layout moved, so that the full one puts back
    // exactly that: the height change and each group's move (0 hidden).
    int m_nCompactHeight = 0;
    int m_groupMoves[3] = {0, 0, 0};
    bool m_groupShown[3] = {true, true, true};
    bool m_bCompactShown = false;

    DECLARE_MESSAGE_MAP()
};

class CDensitometerHost : public SESSION_CHANGE_RECEIVER {
public:
    static constexpr int32_t CHANGE_UNITS = 0x554E4963;  // 'UNIc'

    CDensitometerHost();
    ~CDensitometerHost() override;

    void Show();
    void Hide();
    BOOL IsVisible() const;
    void TrackPointer(CPoint logical, CPoint client, const ZOOM_FACTOR &zoom, CWnd *pView);
    void OnChange(int32_t code);
    void ReloadSettings();
    CDensitometerPanel *Panel() const { return m_pPanel.get(); }

    bool isPresent() override { return IsVisible() != FALSE; }
    void noteChange(int32_t code) override { OnChange(code); }

private:
    std::unique_ptr<CDensitometerPanel> m_pPanel;
};

// The program's host (null: none); the caller keeps ownership.
void installDensitometerHost(CDensitometerHost *pHost);
CDensitometerHost *currentDensitometerHost();
