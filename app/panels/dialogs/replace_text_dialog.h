// "Replace Text" (template 30736): finds a text in the current picture's
// text lenses and replaces it, in the shown version or in every key frame
// of an animation, optionally with a new face, size and spacing (the
// expanded state).  Built with no parent; the caller asks CanRun first and
// runs the dialog only when it answers TRUE.
//
// The find text comes from the first selected text lens, else from the
// first text lens of the picture; a selected text also fills the
// replacement and the face, style, size and spacings.  OK is live only
// while both texts hold something and differ.  With "Expand/Contract to
// fit" the replacement may be at most find length x scale / 100 characters
// long (message 4217); an empty replacement has no length to refuse and
// is replaced without rescaling.
#pragma once

#include "app/panels/dialogs/replace_text_base_window.h"

#include <string>

class SEARCH_STRING;

enum : UINT {
    IDD_REPLACE_TEXT = 30736,
    IDC_REPLACE_FIND = 2091,
    IDC_REPLACE_CASE = 1195,
    IDC_REPLACE_CONTAINS = 1009,
    IDC_REPLACE_EXACT = 1010,
    IDC_REPLACE_ALL_FRAMES = 2284,
};

constexpr UINT STRING_REPLACE_TOO_LONG = 4217;
constexpr UINT STRING_REPLACE_NONE_SELECTED = 4235;
constexpr UINT STRING_REPLACE_NONE_IN_DOCUMENT = 4236;
constexpr UINT STRING_REPLACE_NOT_FOUND = 4237;
constexpr UINT STRING_REPLACE_ALL_FRAMES = 3048;

// What the dialog asks of the program beyond the picture: the lens
// editor's operation list shown again after a replacement, and whether the
// key frame window is open.  The program installs one; without it nothing
// is refreshed and the key frames' box stays live.
class REPLACE_TEXT_LINK {
public:
    virtual ~REPLACE_TEXT_LINK() = default;
    virtual void RefreshOpList() {}
    virtual bool KeyFrameWindowExists() { return true; }
};
void installReplaceTextLink(REPLACE_TEXT_LINK *link);

class CReplaceTextDialog : public CReplaceTextBaseWindow {
    DECLARE_DYNAMIC(CReplaceTextDialog)
public:
    explicit CReplaceTextDialog(CWnd *pParent = nullptr);
    ~CReplaceTextDialog() override;

    // TRUE when there is a text to find; otherwise says why not.
    BOOL CanRun();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    // Replaces in the shown version (bCurrentFrame) or, with "All key
    // frames", in every key frame; TRUE when the dialog may close.
    BOOL DoReplace(BOOL bCurrentFrame);

    std::string m_find;
    BOOL m_caseSensitive = FALSE;
    int m_matchMode = 0;
    BOOL m_allKeyFrames = FALSE;
    BOOL m_textFound = FALSE;
    BOOL m_asked = FALSE;

protected:
    // Whether the replacement holds a character that is not white space.
    BOOL HasText();
    void UpdateOKEnabled();
    void OnFindEdited();
    void OnPlainEdited() override;
    void OnTextEdited() override;
    void OnAllKeyFrames();
    void BuildSearch(SEARCH_STRING &search);
    BOOL ParametersChanged() const { return m_model->changed; }

    DECLARE_MESSAGE_MAP()
};
