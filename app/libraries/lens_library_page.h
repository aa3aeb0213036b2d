// CLensLibraryPage: page 2 of the arts sheet.  It shows the lens libraries
// (".OPL" operation-list files with a thumbnail) of the session's lens
// library folder, or of one of its sub-folders chosen in the combo, as a
// strip of thumbnails, and lets the user apply the selected one to the
// current picture (placed automatically, or by hand with the layout frame
// in size mode), extract the picture's operation list into a new library,
// delete a library by dropping its thumbnail on the recycle bin and pick
// another folder.
//
// A library that cannot be read is passed over, with one message naming
// it, and the rest are listed.  Extract writes the new library beside its
// place first and puts it there only when it has a thumbnail, so an
// extract that makes no library leaves a library of that name as it was.
#pragma once

#include "app/afx/afx_sheet.h"
#include "app/controls/bitmap_picture_well.h"
#include "app/controls/thumbnail_strip.h"

#include <cstdint>
#include <memory>
#include <string>

class CMenu;
class CPixStoreBitmap;
class LAYOUT_OP;

enum : UINT {
    IDD_LENS_LIBRARY = 30725,
    IDC_LIBRARY_FOLDER_TEXT = 2195,
    IDC_LIBRARY_FOLDER_LIST = 2176,
    IDC_LIBRARY_BROWSE = 2175,
    IDC_LIBRARY_SIZE = 1026,
    IDC_LIBRARY_APPLY = 2166,
    IDC_LIBRARY_EXTRACT = 2168,
    IDC_LIBRARY_STRIP = 1247,
    IDC_LIBRARY_TRASH = 1249,
};

class CLensLibraryPage : public CPropertyPage {
    DECLARE_DYNCREATE(CLensLibraryPage)
public:
    CLensLibraryPage();
    ~CLensLibraryPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // Size mode on and off; also Escape from the view.
    void OnSizePreview();
    // Applies the selected library; also Return from the view (and the
    // button through OnApplyClicked).  Always TRUE: the page stays.
    BOOL OnApply() override;
    void OnApplyClicked() { OnApply(); }
    void OnBrowse();
    void OnSelchangeFolder();
    void OnExtract();
    LRESULT OnStripSelect(WPARAM wParam, LPARAM lParam);
    void OnEndDragDelete(NMHDR *pNotifyStruct, LRESULT *pResult);
    BOOL OnToolTipText(UINT id, NMHDR *pNotifyStruct, LRESULT *pResult);

    void FillFolderList();
    void FillLibraryList(BOOL bForce);
    // The listed folder: the library folder, and the chosen sub-folder.
    std::string GetFolderPath() const;
    std::string GetLibraryPath(const CPixStoreBitmap *item) const;
    BOOL LibraryExists(const char *name) const;
    void CheckSelectedLibrary(CPixStoreBitmap *&item);
    void FitFrameToLibrary(const CPixStoreBitmap *item);
    void EnableControls(BOOL bEnable);

    // For the sheet, the view and tests.
    BOOL IsInSizeMode() const { return m_pLayoutOp != nullptr; }
    LAYOUT_OP *GetLayoutOp() const { return m_pLayoutOp.get(); }
    const std::string &GetLibraryFolder() const { return m_libraryFolder; }
    CThumbnailStrip &GetStrip() { return m_strip; }
    CComboBox &GetFolderCombo() { return m_folderCombo; }
    BOOL HasPictureBox() const { return m_bHasPictureBox; }

protected:
    // Leaves size mode: the frame hidden, the frame unlocked, the tool
    // restored, the layout operation gone, the controls back.
    void LeaveSizeMode();

    CThumbnailStrip m_strip;
    std::string m_libraryFolder;
    int32_t m_nLastListed = -1;
    CMenu *m_pSavedMenu = nullptr;
    std::unique_ptr<LAYOUT_OP> m_pLayoutOp;
    CBitmapPictureWell m_trash;
    BOOL m_bHasPictureBox = FALSE;
    CComboBox m_folderCombo;

    DECLARE_MESSAGE_MAP()
};
