// The Global Source Image List: the session's ten source slots as
// thumbnails in a strip (six visible), a picture file attached to a slot,
// pictures removed by dropping their thumbnails on the recycle bin, and a
// check flag per slot under the six visible thumbnails.  Done applies the
// changed slots to the current picture's source information (through the
// dialog's or the installed SOURCE_CHANGE_APPLIER); Cancel puts the slots
// back as they were.  A check box changes the slot of the box clicked.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/picture_well.h"
#include "app/controls/thumbnail_strip.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class PICTURE;
class PIX_STORE;

enum : UINT {
    IDD_SOURCE_IMAGE_LIST = 6470,
    IDC_SOURCE_ATTACH = 1001,
    IDC_SOURCE_STRIP = 1247,
    IDC_SOURCE_BIN = 1249,
    IDC_SOURCE_INFO = 2410,
    IDC_SOURCE_CHECK_FIRST = 1195,
    IDC_SOURCE_CHECK_LAST = 1200,
    MSG_NO_FREE_SOURCE = 4033,
};

// Rewrites the current picture's source information for the changed
// source numbers (0 where unchanged); installed by the program.
class SOURCE_CHANGE_APPLIER {
public:
    virtual ~SOURCE_CHANGE_APPLIER() = default;
    virtual void ApplySourceChanges(PICTURE *picture, const int16_t changed[10]) = 0;
};
void installSourceChangeApplier(SOURCE_CHANGE_APPLIER *pApplier);

class CSourceImageListDialog : public CDialog {
    DECLARE_DYNAMIC(CSourceImageListDialog)
public:
    static constexpr int SLOTS = 10;
    static constexpr int VISIBLE = 6;

    CSourceImageListDialog(int nCurrentSlot, CWnd *pParent);
    ~CSourceImageListDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // A slot's caption: the file name up to its first '.', whole below 8
    // characters, else its first 6 and "...".
    static std::string SlotCaption(const std::string &path);
    // The slots changed since the dialog opened (source number or -1 each);
    // whether any did.
    BOOL CollectChanges(int16_t changed[SLOTS], BOOL bForOK) const;

    CThumbnailStrip &Strip() { return m_strip; }
    int CurrentSlot() const { return m_nCurrentSlot; }
    // The applier Done uses for this dialog, ahead of the installed one
    // (null: the installed one, else the lens refit).
    void SetSourceChangeApplier(SOURCE_CHANGE_APPLIER *pApplier) { m_pApplier = pApplier; }

protected:
    void LoadSlots();
    void FillStrip();
    void ScrollIntoView(int nSlot);
    void AddSlotThumbnail(const std::string &name, PICTURE *picture, int nIndex, BOOL bReplace);
    void AddDefaultThumbnail(int nIndex);
    BOOL SelectSourceImage(int nSlot);
    void BindCheckBoxes();

    void OnAttachImage();
    LRESULT OnStripSelect(WPARAM wParam, LPARAM lParam);
    LRESULT OnStripDoubleClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnStripHover(WPARAM wParam, LPARAM lParam);
    LRESULT OnStripScrolled(WPARAM wParam, LPARAM lParam);
    void OnRecycleDrop(NMHDR *pNMHDR, LRESULT *pResult);
    void OnCheckSlot(UINT nID);

    int m_nCurrentSlot;
    std::array<std::string, SLOTS> m_keptNames;
    std::array<int16_t, SLOTS> m_keptFlags;
    int m_check[VISIBLE] = {0, 0, 0, 0, 0, 0};
    CThumbnailStrip m_strip;
    CPictureWell m_bin;
    std::string m_hoveredName;
    SOURCE_CHANGE_APPLIER *m_pApplier = nullptr;

    DECLARE_MESSAGE_MAP()
};
