// CAnimFileDialog: the Save As dialog of the animation export.  The file
// dialog's name and type (filter string 5500: animated GIF, AVI, and
// sequences of GIF, TIFF, PNG, BMP, JPEG and Targa files) over the panel
// of template 2071: play count, loop pause, frame rate, Options, the range
// (entire animation, or From to To), the web page check box and Preview,
// which runs the chosen range in the keyframe editor's player.  Accepting
// a name fills the export parameter block the main frame's exporters read.
//
// The chosen type comes from the typed extension first ("avi" under the
// BMP-sequence filter is an AVI), from the filter index when the name has
// none.  An AVI or an animated GIF is one file; every other choice is a
// sequence of still files.
//
// Under the scripted hook a "file=" answer becomes the typed name, and the
// dialog answers "dialog=" as any modal dialog does.
#pragma once

#include "app/afx/afx_common_dlg.h"
#include "app/animation/anim_preview_dialog.h"
#include "app/animation/avi_compressor_block.h"

#include <memory>
#include <string>

class CEffectKeyframeDialog;
class FORMAT_OPTION_DIALOG;
class CSaveGifDialog;
class CTiffOptionsDialog;
class CSaveJpegDialog;
class CTargaOptionsDialog;
class CBitsPerPixelDialog;
class CBmpOptionDialog;

enum : UINT {
    IDD_ANIM_FILE = 2071,
    IDC_ANIM_FILE_NAME = 1152,
    IDC_ANIM_FILE_TYPES = 1136,
    IDC_ANIM_FILE_PREVIEW = 2192,
    IDC_ANIM_FILE_PAUSE = 2241,
    IDC_ANIM_FILE_OPTIONS = 2242,
    IDC_ANIM_FILE_RATE = 2243,
    IDC_ANIM_FILE_ENTIRE = 2244,
    IDC_ANIM_FILE_FROM_SPIN = 2247,
    IDC_ANIM_FILE_TO_SPIN = 2249,
    IDC_ANIM_FILE_RATE_SPIN = 2250,
    IDC_ANIM_FILE_PAUSE_SPIN = 2252,
    IDC_ANIM_FILE_RANGE = 2255,
    IDC_ANIM_FILE_FROM = 2256,
    IDC_ANIM_FILE_TO = 2257,
    IDC_ANIM_FILE_PLAYS = 2258,
    IDC_ANIM_FILE_PLAYS_SPIN = 2259,
    IDC_ANIM_FILE_WEB_PAGE = 2280,
};

// The kinds of export: the filter index of each type.
enum : int32_t {
    ANIM_KIND_GIF = 1, ANIM_KIND_AVI = 2, ANIM_KIND_GIF_SEQUENCE = 3, ANIM_KIND_TIFF = 4, ANIM_KIND_PNG = 5,
    ANIM_KIND_BMP = 6, ANIM_KIND_JPEG = 7, ANIM_KIND_TARGA = 8,
};

// Range modes.
constexpr int32_t ANIM_RANGE_ENTIRE = 1;
constexpr int32_t ANIM_RANGE_FROM_TO = -1;

// What the exporters read once a name is accepted.
struct ANIM_EXPORT_PARAMS {
    int32_t reserved = 0;
    int32_t frameRate = 0;
    int32_t loopPause = 0;
    // 0-based.
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    int32_t rangeMode = 0;
    int32_t playCount = 0;
    uint8_t targaFlag = 0;
    std::string path;
    // The options of the chosen type: a format's option object, or the
    // compressor block for an AVI; none for a type without options.
    FORMAT_OPTION_DIALOG *options = nullptr;
    const COMPVARS *aviOptions = nullptr;
    int32_t reserved2[2] = {0, 0};
    int32_t makeWebPage = 0;
};

class CAnimFileDialog : public CFileDialog {
    DECLARE_DYNAMIC(CAnimFileDialog)
public:
    CAnimFileDialog(BOOL bOpenFileDialog, const char *lpszDefExt, const char *lpszFileName, DWORD dwFlags,
                    const char *lpszFilter, CWnd *pParentWnd);
    ~CAnimFileDialog() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // A play count above 32767 or below 0 becomes 32767.
    void SetExportSettings(int32_t totalFrames, int32_t from, int32_t to, int32_t frameRate, int32_t loopPause,
                           int32_t playCount, CWnd *mainFrame, const ANIM_FRAME_LIST *frames,
                           CEffectKeyframeDialog *keyframeEditor, BOOL firstOpening, const CSaveGifDialog *gifOptions,
                           BOOL overlayPicture = FALSE);
    void GetExportSettings(int32_t *totalFrames, int32_t *from, int32_t *to, int32_t *frameRate,
                           int32_t *loopPause, int32_t *playCount, CSaveGifDialog *gifOptions) const;
    const ANIM_EXPORT_PARAMS &GetExportParams() const { return m_params; }
    // The option object of the chosen type and its kind number.
    FORMAT_OPTION_DIALOG *GetChosenOptions(int32_t *kind);
    int32_t GetChosenKind() const;
    BOOL IsSequence() const;
    std::string GetPathName() const { return m_chosenPath; }
    DWORD GetFilterIndex() const;
    const COMPVARS &GetAviOptions() const { return m_aviOptions; }

    // The fields as last read.
    int32_t m_nFrameRate = 30;
    int32_t m_nFromFrame = 0;
    int32_t m_nLoopPause = 0;
    int32_t m_nToFrame = 1;
    int32_t m_nRangeMode = ANIM_RANGE_FROM_TO;
    int32_t m_nPlayCount = 1;
    int m_bMakeWebPage = 0;

protected:
    void OnTypeChange();
    void OnFileNameChange();
    void OnWebPageClicked();
    void OnRangeChange();
    void OnRateChange();
    void OnOtherFieldChange();
    void OnEntireAnimation();
    void OnFromFrame();
    void OnPreview();
    void EnableRange(BOOL bEnable);
    void SetRangeSpins();
    void SetItemsEnabled(std::initializer_list<UINT> ids, BOOL bEnable);
    BOOL ReadFields();
    std::string TypedExtension() const;

    std::string m_strExt;
    BOOL m_bInitialized = FALSE;
    BOOL m_bTarga = FALSE;
    CWnd *m_pMainFrame = nullptr;
    std::unique_ptr<CSaveGifDialog> m_pGifOptions;
    std::unique_ptr<CTiffOptionsDialog> m_pTiffOptions;
    std::unique_ptr<CSaveJpegDialog> m_pJpegOptions;
    std::unique_ptr<CTargaOptionsDialog> m_pTargaOptions;
    std::unique_ptr<CBitsPerPixelDialog> m_pPngOptions;
    std::unique_ptr<CBmpOptionDialog> m_pBmpOptions;
    const ANIM_FRAME_LIST *m_pFrames = nullptr;
    CEffectKeyframeDialog *m_pKeyframeEditor = nullptr;
    BOOL m_bFirstOpening = TRUE;
    BOOL m_bOptionsAllowed = FALSE;
    int32_t m_nTotalFrames = 9999;
    ANIM_EXPORT_PARAMS m_params;
    std::string m_chosenPath;
    COMPVARS m_aviOptions;
    std::string m_filterText;
    std::string m_initialName;
    DWORD m_nChosenFilterIndex = 1;
    BOOL m_bInHandler = FALSE;

    DECLARE_MESSAGE_MAP()
};
