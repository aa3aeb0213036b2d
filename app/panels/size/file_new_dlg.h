// CFileNewDlg: the New Image dialog.  On the image-size base it adds the
// colour mode, the background (White or a custom colour on a swatch) and
// the import of the clipboard image.  What it accepts is remembered for
// the rest of the run and in the settings ("FileNewDlg"), so the next new
// picture starts from the last one's settings.
#pragma once

#include "app/panels/colors/color_swatch.h"
#include "app/panels/size/image_size_dialog.h"

class COLOR;

enum : UINT {
    IDD_FILE_NEW = 20502,
    IDC_NEW_IMPORT = 1005,
    IDC_NEW_WHITE = 1006,
    IDC_NEW_CUSTOM = 1007,
    IDC_NEW_COLOR_MODE = 1008,
    IDC_NEW_OVERLAY = 2284,
    IDC_NEW_CLIPBOARD = 2411,
    IDC_NEW_SWATCH = 6393,
};

// The message of a new picture whose estimate passes 2 GB.
constexpr UINT MESSAGE_OVERSIZED_DOCUMENT = 4053;

class CFileNewDlg : public CImageSizeDialog {
    DECLARE_DYNAMIC(CFileNewDlg)
public:
    explicit CFileNewDlg(CWnd *pParent = nullptr);
    ~CFileNewDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    // After OK: the colour (into the caller's colour object, may be
    // null), the size in whole pixels, the pixel type (1 RGB, 13 grey),
    // the resolution and the import and overlay flags.
    void GetResult(COLOR *pColor, int32_t *pWidth, int32_t *pHeight, Otype *pType, float *pResolution,
                   int32_t *pImport, int32_t *pOverlay);

    void LoadSettings();
    void StoreSettings();
    // FALSE (with message 4053) when the estimate passes 2 GB.
    BOOL CheckMemory();
    // The remembered settings back to those of a fresh start.
    static void ForgetSettings();

    CComboBox m_colorModeCombo;
    CColorSwatch m_swatch;
    int m_nBackground = -1;
    int m_bImport = 0;
    int m_bOverlay = 0;
    int m_nColorMode = 0;
    float m_red = 1, m_green = 1, m_blue = 1;

protected:
    void OnConstrainNew();
    void OnColorModeChange();
    void OnSwatchClicked();
    void OnBackgroundClicked();
    // All members into the controls, the fields in the unit's format.
    void PushMembers();
    // Width and height of a bitmap on the clipboard; false when none.
    static bool ClipboardImageSize(int32_t *pWidth, int32_t *pHeight);

    DECLARE_MESSAGE_MAP()
};
