// The windows of the format option dialogs.  Each window shows a model of
// formats/dialogs (FORMAT_OPTION_DIALOG and its kin), which keeps the
// values and the rules between them: a click or an edit goes to the model
// and the window then shows what the model holds (a refused choice simply
// stays unchosen).  Numbers typed into edits are checked on OK by the
// class library's data exchange, which keeps the dialog open on a wrong
// one.  Cancel restores nothing here: the model puts back the values it
// opened with.
//
// CFormatDialogWindowHost is the FORMAT_DIALOG_HOST the program installs: a
// model's doModal then runs its window.
#pragma once

#include "app/afx/afx_dlg.h"
#include "formats/dialogs/format_option_dialogs.h"

#include <memory>
#include <string>
#include <vector>

class CDIBSection;
class CSaveGifDialog;

enum : UINT {
    IDD_SAVE_JPEG = 5084,
    IDD_TIFF_OPTIONS = 6354,
    IDD_TARGA_OPTIONS = 6319,
    IDD_SAVE_RAW = 6309,
    IDD_BMP_OPTION = 6436,
    IDD_BITS_PER_PIXEL = 6435,
    IDD_PHOTO_CD_RESOLUTION = 6384,
    IDD_RAW_IMPORT = 6311,
    IDC_FORMAT_APPLY = 2192,
};

// A button of a window that stands for one value of the model.
struct FORMAT_CHOICE {
    UINT id;
    int32_t value;
};

// A pixel buffer of 4 bytes a pixel (opacity, red, green, blue) drawn
// centred on a grey pane of the size, cut where it is larger.
std::unique_ptr<CDIBSection> paneBitmap(const std::vector<uint8_t> &pixels, uint32_t width, uint32_t height,
                                        int paneWidth, int paneHeight);

class CFormatOptionWindow : public CDialog {
    DECLARE_DYNAMIC(CFormatOptionWindow)
public:
    CFormatOptionWindow(UINT nIDTemplate, FORMAT_OPTION_DIALOG *model, CWnd *pParent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    FORMAT_OPTION_DIALOG *Model() const { return m_model; }

protected:
    // The model's values into the controls.
    virtual void Show() = 0;
    // A button clicked (not OK, Cancel or Apply); TRUE when it was one of
    // the window's choices.
    virtual BOOL Clicked(UINT) { return FALSE; }
    // An edit's or a list's change; TRUE when the window took it.
    virtual BOOL Changed(UINT, UINT) { return FALSE; }
    // Checks each choice button by the model's value, enabling it by the
    // test when one is given.
    template <typename ENABLED>
    void ShowChoices(const std::vector<FORMAT_CHOICE> &choices, int32_t value, ENABLED enabled);
    void ShowChoices(const std::vector<FORMAT_CHOICE> &choices, int32_t value);
    static const FORMAT_CHOICE *Choice(const std::vector<FORMAT_CHOICE> &choices, UINT id);
    void OnApply();

    FORMAT_OPTION_DIALOG *m_model;
    int m_nFilling = 0;

    DECLARE_MESSAGE_MAP()
};

template <typename ENABLED>
void CFormatOptionWindow::ShowChoices(const std::vector<FORMAT_CHOICE> &choices, int32_t value, ENABLED enabled)
{
    for (const FORMAT_CHOICE &choice : choices) {
        CheckDlgButton(int(choice.id), choice.value == value ? BST_CHECKED : BST_UNCHECKED);
        if (CWnd *button = GetDlgItem(int(choice.id)); button != nullptr)
            button->EnableWindow(enabled(choice.value) ? TRUE : FALSE);
    }
}

class CTiffOptionsWindow : public CFormatOptionWindow {
public:
    explicit CTiffOptionsWindow(CTiffOptionsDialog *model, CWnd *pParent = nullptr);

protected:
    CTiffOptionsDialog *Tiff() const { return static_cast<CTiffOptionsDialog *>(m_model); }
    void Show() override;
    BOOL Clicked(UINT id) override;
};

class CTargaOptionsWindow : public CFormatOptionWindow {
public:
    explicit CTargaOptionsWindow(CTargaOptionsDialog *model, CWnd *pParent = nullptr);

protected:
    CTargaOptionsDialog *Targa() const { return static_cast<CTargaOptionsDialog *>(m_model); }
    void Show() override;
    BOOL Clicked(UINT id) override;
};

class CSaveRawWindow : public CFormatOptionWindow {
public:
    explicit CSaveRawWindow(CSaveRawDialog *model, CWnd *pParent = nullptr);
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

protected:
    CSaveRawDialog *Raw() const { return static_cast<CSaveRawDialog *>(m_model); }
    void Show() override;
    BOOL Clicked(UINT id) override;
    BOOL Changed(UINT id, UINT code) override;
    int m_nHeader = 0;
};

class CBmpOptionWindow : public CFormatOptionWindow {
public:
    explicit CBmpOptionWindow(CBmpOptionDialog *model, CWnd *pParent = nullptr);

protected:
    CBmpOptionDialog *Bmp() const { return static_cast<CBmpOptionDialog *>(m_model); }
    void Show() override;
    BOOL Clicked(UINT id) override;
};

class CBitsPerPixelWindow : public CFormatOptionWindow {
public:
    explicit CBitsPerPixelWindow(CBitsPerPixelDialog *model, CWnd *pParent = nullptr);

protected:
    CBitsPerPixelDialog *Bits() const { return static_cast<CBitsPerPixelDialog *>(m_model); }
    void Show() override;
    BOOL Clicked(UINT id) override;
};

class CPhotoCDResolutionWindow : public CFormatOptionWindow {
public:
    explicit CPhotoCDResolutionWindow(CPhotoCDResolutionDialog *model, CWnd *pParent = nullptr);

protected:
    CPhotoCDResolutionDialog *PhotoCD() const { return static_cast<CPhotoCDResolutionDialog *>(m_model); }
    void Show() override;
    BOOL Changed(UINT id, UINT code) override;
};

class CRawImportWindow : public CFormatOptionWindow {
public:
    explicit CRawImportWindow(CRawImportDialog *model, CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

protected:
    CRawImportDialog *Raw() const { return static_cast<CRawImportDialog *>(m_model); }
    void Show() override;
    BOOL Clicked(UINT id) override;
    // A unit picked: the width and height fields take their values over
    // into it.
    BOOL Changed(UINT id, UINT code) override;
    // The resolution the fields are converted at: the typed one, else the
    // model's.
    float TypedResolution() const;
    // The pixels shown in the chosen unit.
    void ShowSize(UINT nID, float pixels);
    // The pixels a size field holds: those it was given while its text is
    // still the one shown (a rounded text would lose a pixel), else its
    // text in the chosen unit.
    float FieldPixels(int field, float typed) const;
    int32_t m_nUnit = 0;
    float m_shownPixels[2] = {0.0f, 0.0f};
    std::string m_shownText[2];
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    int m_nHeader = 0;
};

// "Save As JPEG" with its two panes: the source and the source as the
// chosen quality gives it back.
class CSaveJpegWindow : public CFormatOptionWindow {
public:
    explicit CSaveJpegWindow(CSaveJpegDialog *model, CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    // The bitmaps the panes show (null before they are drawn).
    const CDIBSection *OriginalPane() const { return m_original.get(); }
    const CDIBSection *CompressedPane() const { return m_compressed.get(); }

protected:
    CSaveJpegDialog *Jpeg() const { return static_cast<CSaveJpegDialog *>(m_model); }
    void Show() override;
    void ShowPanes();
    BOOL Clicked(UINT id) override;
    BOOL Changed(UINT id, UINT code) override;
    std::unique_ptr<CDIBSection> m_original;
    std::unique_ptr<CDIBSection> m_compressed;
};

// Runs the window of a format dialog model; the operation-list file name
// is asked through the save file dialog.
class CFormatDialogWindowHost : public FORMAT_DIALOG_HOST {
public:
    explicit CFormatDialogWindowHost(CWnd *pParent = nullptr);
    ~CFormatDialogWindowHost() override;
    bool run(FORMAT_OPTION_DIALOG *dialog) override;

private:
    CWnd *m_pParent;
    FORMAT_DIALOG_HOST *m_previous;
};
