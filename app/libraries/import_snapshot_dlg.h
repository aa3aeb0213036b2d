// CImportSnapshotDlg: the Animation Library page, page 1 of the arts
// sheet.  It lists the animation files (".PAL" and ".TSY", whose snapshots
// are the keyframes of an animation) of the session's animation library
// folder, shows the keyframes of the chosen file as a strip, and imports a
// range of them with their lenses and effects into the current picture as
// its own animation, placed automatically or by hand with the layout frame
// (size mode).  For the import a large picture is zoomed out (one level per
// 128 pixels of its longer side) and zoomed back afterwards.  Dropping any
// keyframe on the recycle bin deletes the whole file.
#pragma once

#include "app/afx/afx_image.h"
#include "app/afx/afx_sheet.h"
#include "app/controls/bitmap_picture_well.h"
#include "app/controls/thumbnail_strip.h"
#include "foundation/bbox.h"

#include <cstdint>
#include <memory>
#include <string>

class CMenu;
class LAYOUT_OP;

enum : UINT {
    IDD_ANIMATION_LIBRARY = 30726,
    IDC_ANIMATION_LOOK_IN = 2192,
    IDC_ANIMATION_FILES = 2253,
    IDC_ANIMATION_BROWSE = 2175,
    IDC_ANIMATION_SELECT_ALL = 2147,
    IDC_ANIMATION_SIZE = 1026,
    IDC_ANIMATION_IMPORT = 2166,
    IDC_ANIMATION_STRIP = 1247,
    IDC_ANIMATION_TRASH = 1249,
    WM_ANIMATION_PAGE_BACK = WM_USER + 164,
};

class CImportSnapshotDlg : public CPropertyPage {
    DECLARE_DYNCREATE(CImportSnapshotDlg)
public:
    CImportSnapshotDlg();
    ~CImportSnapshotDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    void OnSizePreview();
    void OnImport();
    void OnBrowse();
    void OnSelchangeFile();
    void OnSelectAll();
    void OnRefresh();
    void OnEndDragDelete(NMHDR *pNotifyStruct, LRESULT *pResult);
    BOOL OnToolTipText(UINT id, NMHDR *pNotifyStruct, LRESULT *pResult);
    // The keyframe editor's frame editing turns the page off and on.
    void EnablePage(BOOL bEnable);

    void FillFileList();
    void FillSnapshotStrip();
    BOOL GetSelectedFilePath(std::string *path);
    void FitFrameToAnimation();
    void EnableControls(BOOL bEnable);
    BOOL HasLensesInRange();

    // The zoom level an import runs at for a picture of the box: one level
    // out per 128 pixels of its longer side (0: it keeps its zoom).
    static int32_t SpeedUpZoomLevel(const BBOX &pictureBox);

    // For the sheet, the view and tests.
    BOOL IsInSizeMode() const { return m_pLayoutOp != nullptr; }
    LAYOUT_OP *GetLayoutOp() const { return m_pLayoutOp.get(); }
    CThumbnailStrip &GetStrip() { return m_strip; }
    CComboBox &GetFileCombo() { return m_fileCombo; }
    const std::string &GetAnimationFolder() const { return m_animationFolder; }
    // The zoom level the last import ran at.
    int32_t GetLastImportZoom() const { return m_nLastImportZoom; }

protected:
    void LeaveSizeMode();
    // The keyframes' names of the strip's selection range.
    BOOL SelectedNames(std::string *first, std::string *last);

    CBitmap m_importImage;
    CThumbnailStrip m_strip;
    std::string m_animationFolder;
    int32_t m_nLastListed = -1;
    CMenu *m_pSavedMenu = nullptr;
    std::unique_ptr<LAYOUT_OP> m_pLayoutOp;
    CBitmapPictureWell m_trash;
    BOOL m_bEnabled = TRUE;
    BOOL m_bStripListed = TRUE;
    CComboBox m_fileCombo;
    int32_t m_nLastImportZoom = 0;

    DECLARE_MESSAGE_MAP()
};
