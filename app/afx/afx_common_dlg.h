// The common dialogs: message boxes, file open/save, folder, colour and
// print (to a PDF file).  Each asks the scripted hook first (afx_script.h):
// while it runs, the answer comes from it and what was asked is logged;
// otherwise Qt's own dialog shows.
#pragma once

#include "app/afx/afx_dlg.h"

#include <memory>
#include <string>
#include <vector>

// A message box with the application's name as caption; the box's
// answer (IDOK, IDYES, ...).  The id form shows the string-table text.
int AfxMessageBox(const char *lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// The class library's own prompts: the string table does not hold them, so
// the id form shows the stand-in's text for them.
enum : UINT {
    AFX_IDP_COMMAND_FAILURE = 61705,
};
// The same with a caption of its own (null: the application's name).
int AfxMessageBoxCaption(const char *lpszText, const char *lpszCaption, UINT nType);

// The library's messages (MESSAGE_HOST) through the stand-in's message box,
// until the application installs a host of its own.
void AfxInstallMessageHost();
void AfxRemoveMessageHost();

enum : DWORD {
    OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
    OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000,
    OFN_CREATEPROMPT = 0x2000, OFN_EXPLORER = 0x80000,
};

class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd *pParentWnd = nullptr) : m_pParentForDialog(pParentWnd) {}

protected:
    CWnd *m_pParentForDialog;
};

// Open or save; the filter is "Name|*.a;*.b|Name|*.c||".
class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    CFileDialog(BOOL bOpenFileDialog, const char *lpszDefExt = nullptr, const char *lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char *lpszFilter = nullptr,
                CWnd *pParentWnd = nullptr);
    INT_PTR DoModal() override;
    std::string GetPathName() const;
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFileTitle() const;
    std::string GetFolderPath() const;
    // All files chosen (OFN_ALLOWMULTISELECT), in order.
    const std::vector<std::string> &GetPathNames() const { return m_paths; }
    // 1-based, as the class library counts the filters.
    DWORD GetFilterIndex() const { return m_nFilterIndex; }

    struct OPENFILENAME_FIELDS {
        DWORD Flags = 0;
        DWORD nFilterIndex = 1;
        std::string lpstrInitialDir;
        std::string lpstrTitle;
        std::string lpstrDefExt;
    } m_ofn;

private:
    BOOL m_bOpenFileDialog;
    std::string m_fileName;
    std::string m_filter;
    std::vector<std::string> m_paths;
    DWORD m_nFilterIndex = 1;
};

// A folder picker (the shell's folder browser).
class CFolderDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFolderDialog)
public:
    explicit CFolderDialog(const char *lpszTitle = nullptr, const char *lpszStartFolder = nullptr,
                           CWnd *pParentWnd = nullptr);
    INT_PTR DoModal() override;
    // The folder chosen, with its trailing separator.
    std::string GetFolderPath() const { return m_folder; }

private:
    std::string m_title;
    std::string m_folder;
};

enum : DWORD { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_ANYCOLOR = 0x100 };

class CColorDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd *pParentWnd = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_color; }
    void SetCurrentColor(COLORREF clr) { m_color = clr; }

private:
    COLORREF m_color;
};

enum : DWORD {
    PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4,
    PD_NOPAGENUMS = 0x8, PD_PRINTTOFILE = 0x20, PD_PRINTSETUP = 0x40, PD_RETURNDC = 0x100,
    PD_ENABLEPRINTTEMPLATE = 0x4000, PD_USEDEVMODECOPIES = 0x40000, PD_HIDEPRINTTOFILE = 0x100000,
};
enum : int16_t { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : int { HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110,
             PHYSICALHEIGHT = 111 };

// The printer is a PDF file: the dialog chooses it (the hook answers its
// path), a page's CDC draws at the printer's resolution and each ended
// page becomes one page of the file.  With PD_ENABLEPRINTTEMPLATE the
// dialog then shows the template `m_pd.nPrintTemplate` (the printer's
// standard controls and the caller's own) and answers as that dialog
// ends.  The printer's page is A4 at the device mode's resolution.
class CPrintDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                          PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd *pParentWnd = nullptr);
    INT_PTR DoModal() override;
    // The PDF file the pages go to.
    std::string GetPrinterName() const { return m_path; }
    void SetPrinterName(const char *path) { m_path = path; }

    // The selected printer's page (HORZRES, VERTRES, LOGPIXELSX, ...), as a
    // print job on it would report.
    int GetPrinterDeviceCaps(int nIndex) const;

    struct PRINTDLG_FIELDS {
        DWORD Flags = 0;
        int nFromPage = 1, nToPage = 1, nMinPage = 1, nMaxPage = 1, nCopies = 1;
        UINT nPrintTemplate = 0;
    } m_pd;
    // The printer's device mode: orientation, horizontal and vertical
    // dots per inch.
    struct DEVMODE_FIELDS {
        int16_t dmOrientation = DMORIENT_PORTRAIT;
        int16_t dmPrintQuality = 150;
        int16_t dmYResolution = 150;
    } m_dm;

private:
    BOOL m_bPrintSetupOnly;
    std::string m_path;
};

// A print job to a PDF file: StartDoc opens the file, StartPage hands a
// device context over one white page (A4 at `dpi`), EndPage adds it to the
// file, EndDoc closes it.  Each answers FALSE once the file cannot be
// opened or written, and a job that fails or is aborted leaves no file
// behind; ErrorText says why, in words for the person printing.
class CPrintJob {
public:
    explicit CPrintJob(const std::string &pdfPath, int dpi = 150);
    ~CPrintJob();
    CPrintJob(const CPrintJob &) = delete;
    CPrintJob &operator=(const CPrintJob &) = delete;
    BOOL StartDoc(const char *lpszDocName);
    CDC *StartPage();
    BOOL EndPage();
    BOOL EndDoc();
    void AbortDoc();
    const std::string &ErrorText() const;
    int GetDeviceCaps(int nIndex) const;
    // What a job at the dots per inch reports for a page (portrait A4).
    static int PageCaps(int dpi, int nIndex);

    struct IMPL;

private:
    std::unique_ptr<IMPL> m_impl;
};
