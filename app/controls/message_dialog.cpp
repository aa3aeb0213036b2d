/*
 * Shows a modal message box built from one parsed text and reports which button closed it. A
 * constructor or FromText loads the text, arguments are filled in, and OnInitDialog then draws the
 * icon, hides the variable items and lets the layout size and show those the text needs. Arguments
 * have to be in place before the dialog opens, because the layout measures the texts as they stand
 * at that moment. The host class at the end puts the same dialog behind the library's message
 * interface and translates the result.
 */
#include "app/controls/message_dialog.h"

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_script.h"
#include "app/controls/control_drawing.h"
#include "resources/string_table.h"

#include <algorithm>

namespace {

// The font the dialog's texts are measured in: the dialog font's size in
// pixels.
CFont measuringFont() { return CFont("DejaVu Sans", 11); }

CSize textExtent(const std::string &text)
{
    // One pixel is enough: the bitmap only gives the device context something to select, and
    // nothing is drawn on it.
    CDIBSection scratch(1, 1);
    CDC dc(scratch);
    CFont font = measuringFont();
    dc.SelectObject(&font);
    return dc.GetTextExtent(text);
}

// The information icon (a blue disc with a white bar) or the exclamation
// icon (a yellow triangle with a black bar), 32 pixels square.
std::unique_ptr<CDIBSection> drawIcon(MESSAGE_ICON kind)
{
    auto icon = std::make_unique<CDIBSection>(32, 32);
    CDC dc(*icon);
    // The bitmap is filled with the dialog's face colour so that the pixels outside the shape
    // blend in.
    dc.FillSolidRect({0, 0, 32, 32}, control_drawing::BUTTON_FACE);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16;
            // The disc has radius 14 around (16, 16). The triangle widens by one pixel to each
            // side every two rows: row 3 has a single pixel, row 29 reaches 13 to each side.
            const bool inside = kind == MESSAGE_ICON_INFORMATION ? dx * dx + dy * dy <= 14 * 14
                                                                 : y >= 3 && y <= 29 && 2 * std::abs(dx) <= y - 2;
            if (inside)
                dc.SetPixel(x, y, kind == MESSAGE_ICON_INFORMATION ? RGB(0, 90, 200) : RGB(250, 200, 0));
        }
    }
    const COLORREF mark = kind == MESSAGE_ICON_INFORMATION ? RGB(255, 255, 255) : RGB(0, 0, 0);
    // Both kinds carry the same mark, a short block above a longer one, three pixels wide; only
    // its colour differs.
    dc.FillSolidRect({15, 12, 18, 24}, mark);
    dc.FillSolidRect({15, 7, 18, 10}, mark);
    return icon;
}

// A window's rectangle on the screen, from its client area (the items
// and the dialog have no frame of their own that counts here).
CRect screenRect(const CWnd *window)
{
    CRect rect;
    if (window == nullptr)
        return rect;
    window->GetClientRect(&rect);
    window->ClientToScreen(&rect);
    return rect;
}

} // namespace

IMPLEMENT_DYNAMIC(CMessageDialog, CDialog)

BEGIN_MESSAGE_MAP(CMessageDialog, CDialog)
    ON_BN_CLICKED(IDC_MESSAGE_THIRD, OnThirdButton)
END_MESSAGE_MAP()

CMessageDialog::CMessageDialog(UINT nIDString, const char *lpszArguments, CWnd *pParent)
    : CDialog(IDD_MESSAGE_DIALOG, pParent)
{
    // The text comes first, because arguments are written into the parsed lines and a later parse
    // would overwrite them.
    SetText(nIDString);
    if (lpszArguments != nullptr)
        SetTextArguments(lpszArguments);
}

CMessageDialog::CMessageDialog(UINT nIDString, int nCount, const int32_t *values, CWnd *pParent)
    : CDialog(IDD_MESSAGE_DIALOG, pParent)
{
    SetText(nIDString);
    // With no values the placeholders stay in the text as typed.
    if (nCount > 0)
        SetIntArguments(nCount, values);
}

CMessageDialog::CMessageDialog(UINT nIDString, int nCount, const float *values, int16_t nPrecision, CWnd *pParent)
    : CDialog(IDD_MESSAGE_DIALOG, pParent)
{
    SetText(nIDString);
    if (nCount > 0)
        SetFloatArguments(nCount, values, nPrecision);
}

CMessageDialog::~CMessageDialog() = default;

std::unique_ptr<CMessageDialog> CMessageDialog::FromText(const char *text, UINT iconId, CWnd *pParent)
{
    // Id 0 makes the constructor load an empty entry and set the icon number to 0, so both are
    // replaced afterwards. The string id stays 0, which is also what the script log shows for such
    // a message.
    auto dialog = std::make_unique<CMessageDialog>(0, nullptr, pParent);
    dialog->m_nIconId = iconId;
    dialog->m_entry = text != nullptr ? text : "";
    dialog->ParseText();
    return dialog;
}

void CMessageDialog::SetText(UINT nIDString)
{
    m_nStringId = nIDString;
    // The string's own number picks the icon unless FromText overrides it.
    m_nIconId = nIDString;
    m_entry = nIDString != 0 ? loadString(int32_t(nIDString)) : "";
    ParseText();
}

void CMessageDialog::ParseText() { m_text.parse(m_entry); }

void CMessageDialog::SubstituteArguments(const std::vector<std::string> &arguments)
{
    // Parses only when nothing has been parsed yet. A second call therefore works on lines already
    // filled, and finds only placeholders left over or brought in by an argument.
    if (m_text.lineCount == 0 && m_text.buttonCount == 0)
        ParseText();
    m_text.substitute(arguments);
}

void CMessageDialog::SetIntArguments(int nCount, const int32_t *values)
{
    SubstituteArguments(MESSAGE_TEXT::wholeArguments(values, nCount));
}

void CMessageDialog::SetFloatArguments(int nCount, const float *values, int16_t nPrecision)
{
    SubstituteArguments(MESSAGE_TEXT::realArguments(values, nCount, nPrecision));
}

void CMessageDialog::SetTextArguments(const char *lpszArguments)
{
    SubstituteArguments(MESSAGE_TEXT::textArguments(lpszArguments));
}

BOOL CMessageDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_icon = m_nIconId >= 4000 ? MESSAGE_ICON_INFORMATION : MESSAGE_ICON_EXCLAMATION;
    // The member owns the bitmap, while the control is handed a plain pointer to it; the same
    // holds for the corner image below.
    m_pIcon = drawIcon(m_icon);
    if (CWnd *item = GetDlgItem(IDC_MESSAGE_ICON); item != nullptr && item->IsKindOf(RUNTIME_CLASS(CStatic)))
        static_cast<CStatic *>(item)->SetIcon(m_pIcon.get());
    // The corner image: a plain face-coloured block.
    m_pCornerBitmap = std::make_unique<CDIBSection>(12, 15);
    {
        // The inner block ends the device context before the button is given the bitmap.
        CDC dc(*m_pCornerBitmap);
        dc.FillSolidRect({0, 0, 12, 15}, control_drawing::BUTTON_FACE);
    }
    if (CWnd *item = GetDlgItem(IDC_MESSAGE_CORNER); item != nullptr && item->IsKindOf(RUNTIME_CLASS(CButton)))
        static_cast<CButton *>(item)->SetBitmap(m_pCornerBitmap.get());
    // Without a caption in the text, the window keeps the title it already has.
    if (!m_text.lines[0].empty())
        SetWindowText(m_text.lines[0].c_str());
    // Everything optional is hidden first, because Layout only ever shows items and never hides
    // one.
    HideItems();
    Layout();
    // The first button has the focus, as the first control of a dialog
    // has when it opens: Enter answers 1.
    if (CWnd *first = GetDlgItem(IDOK); first != nullptr && m_text.buttonCount > 0)
        first->SetFocus();
    if (AfxScriptActive()) {
        // What the message says goes into the hook's log, where a script
        // sees which message it answers.
        std::string said = "message " + std::to_string(m_nStringId) + ":";
        // The lines are logged with their arguments filled in. Id 4001 with caption Notice, line
        // Done and buttons Yes and No gives "message 4001: Notice / Done / Yes|No".
        for (int i = 0; i < MESSAGE_TEXT::MAX_LINES && i < m_text.lineCount; ++i)
            said += (i > 0 ? " / " : " ") + m_text.lines[i];
        for (int i = 0; i < m_text.buttonCount; ++i)
            said += (i > 0 ? "|" : " / ") + m_text.labels[i];
        AfxScriptLog(said);
    }
    return TRUE;
}

void CMessageDialog::HideItems()
{
    for (int id : {int(IDC_MESSAGE_LINE1), int(IDC_MESSAGE_LINE2), int(IDOK), int(IDCANCEL), int(IDC_MESSAGE_THIRD)})
        if (CWnd *item = GetDlgItem(id); item != nullptr)
            item->ShowWindow(SW_HIDE);
}

MESSAGE_EXTENT CMessageDialog::MeasureText(CWnd *, const std::string &text, int maximumWidth) const
{
    // The lambda turns CSize into the plain piece size, which keeps the wrapping code free of
    // window types.
    return measureMessageText(text, maximumWidth, [](const std::string &piece) {
        const CSize size = textExtent(piece);
        return MESSAGE_PIECE_SIZE{size.cx, size.cy};
    });
}

void CMessageDialog::Layout()
{
    if (m_text.lineCount == 0 && m_text.buttonCount == 0)
        ParseText();
    // All four rectangles are read before anything moves, since every later position is worked out
    // from them. The calculation stays in screen coordinates until an item is placed.
    const CRect dialog = screenRect(this);
    const CRect icon = screenRect(GetDlgItem(IDC_MESSAGE_ICON));
    const CRect corner = screenRect(GetDlgItem(IDC_MESSAGE_CORNER));
    const CRect button = screenRect(GetDlgItem(IDOK));

    const int margin = icon.left - dialog.left;
    const int cornerWidth = corner.Width();
    // The corner item's width is the unit for the buttons. A width of 12 gives 42.857, cut to a
    // least button width of 42 and a label padding of 8.
    const int leastButton = int16_t(int(cornerWidth * 3.5714285));
    const int labelPad = int(leastButton * 0.2);
    // Chosen so that the widest dialog comes to four margins plus five least button widths. With
    // margin 10, corner 12, button 42 and icon 32 the text may take 162, and the dialog is then
    // 250 wide.
    m_maxTextWidth = 2 * margin - 3 * cornerWidth + 5 * leastButton - icon.Width();

    // Both start at zero, so a line the message lacks adds nothing to the sums below.
    MESSAGE_EXTENT line1, line2;
    // The count includes the caption in lines[0], so two lines mean one line of body text.
    if (m_text.lineCount >= 2)
        line1 = MeasureText(GetDlgItem(IDC_MESSAGE_LINE1), m_text.lines[1], m_maxTextWidth);
    if (m_text.lineCount >= 3)
        line2 = MeasureText(GetDlgItem(IDC_MESSAGE_LINE2), m_text.lines[2], m_maxTextWidth);
    const int textWidth = std::max(line1.width, line2.width);
    const int contentHeight = std::max(icon.Height(), line1.height + line2.height);

    const int right = dialog.left + 2 * margin + icon.Width() + textWidth + 3 * cornerWidth;
    // The content is the taller of icon and text. Text starts four margins down and buttons end
    // one margin above the bottom, so the space between full-height text and the buttons is a
    // button height less two margins.
    const int bottom = dialog.top + 3 * margin + 2 * button.Height() + contentHeight;
    // The top left corner stays where it is, so the item rectangles read earlier still hold after
    // the resize.
    MoveWindow({dialog.left, dialog.top, right, bottom});

    // Child items go where the screen positions say, in client
    // coordinates.
    auto place = [this](int id, CRect rect) {
        if (CWnd *item = GetDlgItem(id); item != nullptr) {
            ScreenToClient(&rect);
            item->MoveWindow(rect);
        }
    };
    place(IDC_MESSAGE_CORNER, {right - margin - cornerWidth, corner.top, right - margin, corner.bottom});

    const int textLeft = dialog.left + margin + icon.Width() + cornerWidth;
    const int textTop = dialog.top + 4 * margin;
    const std::pair<int, MESSAGE_EXTENT> lines[2] = {{IDC_MESSAGE_LINE1, line1}, {IDC_MESSAGE_LINE2, line2}};
    // Item i shows lines[i + 1], so it needs a line count of at least i + 2. The second item
    // starts right below the measured height of the first.
    for (int i = 0; i < 2 && i + 2 <= m_text.lineCount; ++i) {
        const int top = textTop + (i == 1 ? line1.height : 0);
        place(lines[i].first, {textLeft, top, textLeft + lines[i].second.width, top + lines[i].second.height});
        if (CWnd *item = GetDlgItem(lines[i].first); item != nullptr) {
            item->SetWindowText(m_text.lines[i + 1].c_str());
            item->ShowWindow(SW_SHOW);
        }
    }

    const int buttonTop = bottom - margin - button.Height();
    // A long label widens its button; a short one gets the least width, which keeps small buttons
    // equal.
    auto widthOf = [&](int label) {
        return std::max(leastButton, int(textExtent(m_text.labels[label]).cx) + labelPad);
    };
    // Returns the button's right edge, from which the next button's left edge is worked out.
    auto placeButton = [&](int id, int label, int left) {
        const int width = widthOf(label);
        place(id, {left, buttonTop, left + width, buttonTop + button.Height()});
        if (CWnd *item = GetDlgItem(id); item != nullptr) {
            item->SetWindowText(m_text.labels[label].c_str());
            item->ShowWindow(SW_SHOW);
        }
        return left + width;
    };
    const int middle = (dialog.left + right) / 2;
    switch (m_text.buttonCount) {
    case 1:
        placeButton(IDOK, 0, middle - widthOf(0) / 2);
        break;
    case 2: {
        // The gap of 4 pixels is centred, not the pair. With middle 125 and a first button 42
        // wide, it runs from 81 to 123 and the second starts at 127.
        const int end = placeButton(IDOK, 0, middle - 2 - widthOf(0));
        placeButton(IDCANCEL, 1, end + 4);
        break;
    }
    case 3: {
        // The second button is centred and placed first, as the other two are positioned from its
        // edges, each 4 pixels away.
        const int secondLeft = middle - widthOf(1) / 2;
        const int end = placeButton(IDCANCEL, 1, secondLeft);
        placeButton(IDOK, 0, secondLeft - 4 - widthOf(0));
        placeButton(IDC_MESSAGE_THIRD, 2, end + 4);
        break;
    }
    default:
        // With no labels every button stays hidden, as HideItems left it.
        break;
    }
}

// CDialog closes itself for IDOK and IDCANCEL; the third id needs this handler to end the dialog
// with result 3.
void CMessageDialog::OnThirdButton() { EndDialog(IDC_MESSAGE_THIRD); }

// ---- the library's messages

CMessageDialogHost::CMessageDialogHost() : m_previous(currentMessageHost()) { installMessageHost(this); }

CMessageDialogHost::~CMessageDialogHost()
{
    // Restores the previous host only while this one is still current, so a host installed later
    // is not displaced.
    if (currentMessageHost() == this)
        installMessageHost(m_previous);
}

int32_t CMessageDialogHost::showMessageDialog(const char *text)
{
    // The library hands the text, not its number: a notice with one
    // button shows the information icon, a question the exclamation.
    MESSAGE_TEXT parsed;
    // This copy is parsed just to count the labels; the dialog parses the text again for itself.
    parsed.parse(text != nullptr ? text : "");
    const UINT iconId = parsed.buttonCount <= 1 ? 4000 : 3000;
    std::unique_ptr<CMessageDialog> dialog = CMessageDialog::FromText(text, iconId);
    const INT_PTR result = dialog->DoModal();
    // Buttons 1 to 3 are answers 0 to 2; a dialog that could not show
    // counts as cancelled.
    return result >= 1 && result <= 3 ? int32_t(result - 1) : 1;
}

int32_t CMessageDialogHost::showMessageBox(const char *text, const char *caption, int32_t style)
{
    // An empty caption is passed on as null, so that it is treated like a missing one.
    return AfxMessageBoxCaption(text, caption != nullptr && caption[0] != '\0' ? caption : nullptr, UINT(style));
}
