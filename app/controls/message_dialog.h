// CMessageDialog: the program's own message box.  One string-table entry
// carries the caption, one or two text lines and one to three button
// labels (app/controls/message_text.h); the dialog fills the entry's
// placeholders with the caller's values, picks its icon by the entry's
// number (information from 4000 on, exclamation below), sizes itself to
// the text and answers which button closed it: 1, 2 or 3, Enter 1 and
// Escape 2.
//
// CMessageDialogHost shows the library's messages (MESSAGE_HOST's
// message-dialog form) with it.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/message_text.h"
#include "platform/message_host.h"

#include <memory>
#include <string>

class CDIBSection;

// The dialog's template and items.
enum : UINT {
    IDD_MESSAGE_DIALOG = 6283,
    IDC_MESSAGE_THIRD = 3,
    IDC_MESSAGE_ICON = 10,
    IDC_MESSAGE_CORNER = 2001,
    IDC_MESSAGE_LINE2 = 2104,
    IDC_MESSAGE_LINE1 = 2105,
};

enum MESSAGE_ICON { MESSAGE_ICON_NONE, MESSAGE_ICON_INFORMATION, MESSAGE_ICON_EXCLAMATION };

class CMessageDialog : public CDialog {
    DECLARE_DYNAMIC(CMessageDialog)
public:
    // Argument text: null, or pieces separated by a newline or by a
    // backslash and 'n', filling the placeholders in order.
    explicit CMessageDialog(UINT nIDString, const char *lpszArguments = nullptr, CWnd *pParent = nullptr);
    CMessageDialog(UINT nIDString, int nCount, const int32_t *values, CWnd *pParent = nullptr);
    CMessageDialog(UINT nIDString, int nCount, const float *values, int16_t nPrecision, CWnd *pParent = nullptr);
    ~CMessageDialog() override;

    // A message given as its text rather than its id (the library's
    // messages come so); `iconId` stands for the entry's number in the
    // choice of the icon.
    static std::unique_ptr<CMessageDialog> FromText(const char *text, UINT iconId, CWnd *pParent = nullptr);

    // Sets and parses the message of the id.
    void SetText(UINT nIDString);
    void SetIntArguments(int nCount, const int32_t *values);
    void SetFloatArguments(int nCount, const float *values, int16_t nPrecision);
    void SetTextArguments(const char *lpszArguments);

    BOOL OnInitDialog() override;

    UINT GetStringId() const { return m_nStringId; }
    const MESSAGE_TEXT &Text() const { return m_text; }
    MESSAGE_ICON GetIconKind() const { return m_icon; }
    // The widest a text line may be before it wraps, in pixels.
    int MaximumTextWidth() const { return m_maxTextWidth; }

protected:
    void ParseText();
    void SubstituteArguments(const std::vector<std::string> &arguments);
    void HideItems();
    void Layout();
    // The width and height the text takes in the item's font, wrapped to
    // the maximum width.
    MESSAGE_EXTENT MeasureText(CWnd *pItem, const std::string &text, int maximumWidth) const;
    void OnThirdButton();

    UINT m_nStringId = 0;
    UINT m_nIconId = 0;  // the number the icon is chosen by
    MESSAGE_TEXT m_text;
    std::string m_entry;  // the parsed text when given directly
    MESSAGE_ICON m_icon = MESSAGE_ICON_NONE;
    std::unique_ptr<CDIBSection> m_pCornerBitmap;
    std::unique_ptr<CDIBSection> m_pIcon;
    int m_maxTextWidth = 0;

    DECLARE_MESSAGE_MAP()
};

// The library's messages through CMessageDialog (its message-box form
// through the stand-in's message box).  Installed for the program's
// life; the previous host comes back when it goes.
class CMessageDialogHost : public MESSAGE_HOST {
public:
    CMessageDialogHost();
    ~CMessageDialogHost() override;
    int32_t showMessageDialog(const char *text) override;
    int32_t showMessageBox(const char *text, const char *caption, int32_t style) override;

private:
    MESSAGE_HOST *m_previous;
};
