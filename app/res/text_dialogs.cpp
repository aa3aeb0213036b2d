// The dialog templates of the text dialogs (app/panels/text_dialogs/):
// "Define Text" and "Replace Text".
#include "app/res/dialog_templates.h"

#include <iterator>

namespace {

// CBS_DROPDOWNLIST lets the user pick an entry but not type one. The font list spells out its own
// styles with CBS_DROPDOWN instead, so a font name can be typed there.
constexpr uint32_t kTextComboList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// ES_NUMBER is left out, so the control itself does not limit typing to digits; whoever reads the
// text has to cope with other characters.
constexpr uint32_t kTextNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// UDS_SETBUDDYINT writes the spin's position into its buddy edit, and UDS_NOTHOUSANDS keeps 1000
// from being written as 1,000. UDS_AUTOBUDDY is not set, so the order of the entries alone does
// not pair a spin with an edit.
constexpr uint32_t kTextSpin = UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS;
// ES_WANTRETURN makes Enter start a new line here; without it Enter would press the default
// button, OK. With no ES_AUTOHSCROLL, long lines wrap at the field's edge.
constexpr uint32_t kTextField = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | WS_BORDER;

// The settings below the text field, shared by both templates at a
// vertical offset.
#define TEXT_SETTINGS(dy)                                                                                      \
    {WC_STATIC, 109, "&Font :", SS_LEFT, 7, 4 + (dy), 34, 8},                                                  \
    {WC_COMBOBOX, 110, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 44, 2 + (dy), 110, 120},    \
    {WC_STATIC, 116, "Si&ze :", SS_LEFT, 162, 4 + (dy), 46, 8},                                                \
    {WC_EDIT, 119, "", kTextNumber, 210, 2 + (dy), 32, 12},                                                        \
    {UPDOWN_CLASS, 2328, "", kTextSpin, 242, 2 + (dy), 10, 12},                                                    \
    {WC_COMBOBOX, 2330, "", kTextComboList, 256, 2 + (dy), 36, 120},                                               \
    {WC_STATIC, 101, "Size &preview", SS_LEFT, 256, 16 + (dy), 36, 8, WS_VISIBLE},                            \
    {WC_STATIC, 106, "(100%)", SS_LEFT, 256, 26 + (dy), 36, 8, WS_VISIBLE},                                   \
    {WC_STATIC, 115, "Font &style:", SS_LEFT, 7, 20 + (dy), 36, 8},                                            \
    {WC_COMBOBOX, 111, "", kTextComboList, 44, 18 + (dy), 110, 80},                                                \
    {WC_STATIC, 118, "Align &text:", SS_LEFT, 7, 36 + (dy), 36, 8},                                            \
    {WC_COMBOBOX, 103, "", kTextComboList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 44, 34 + (dy), 110, 90},           \
    {WC_STATIC, 2325, "Lette&r spacing:", SS_LEFT, 162, 20 + (dy), 52, 8},                                     \
    {WC_EDIT, 114, "", kTextNumber, 216, 18 + (dy), 30, 12},                                                       \
    {UPDOWN_CLASS, 102, "", kTextSpin, 246, 18 + (dy), 10, 12},                                                    \
    {WC_STATIC, 2326, "&Line spacing:", SS_LEFT, 162, 36 + (dy), 52, 8},                                       \
    {WC_EDIT, 117, "", kTextNumber, 216, 34 + (dy), 30, 12},                                                       \
    {UPDOWN_CLASS, 104, "", kTextSpin, 246, 34 + (dy), 10, 12}

// The offset 86 puts the settings between the text field and the direction group: their last row
// starts at 34 + 86 = 120 and its edits end at 132, above the group box at 136. WS_GROUP on the
// first radio button ties the second to it, so choosing one clears the other.
constexpr DLG_ITEM_TEMPLATE kDefineTextItems[] = {
    {WC_STATIC, 105, "", SS_ETCHEDFRAME, 7, 7, 286, 72},
    {WC_EDIT, 107, "", kTextField, 10, 10, 280, 66},
    TEXT_SETTINGS(86),
    {WC_BUTTON, 2412, "", BS_GROUPBOX, 7, 136, 190, 30},
    {WC_BUTTON, 2274, "&Horizontal", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 147, 56, 10},
    {WC_BUTTON, 2275, "&Vertical", BS_AUTORADIOBUTTON, 76, 147, 50, 10},
    {WC_BUTTON, 2283, "&Expand/Contract to fit", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 170, 100, 10},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 138, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 210, 156, 50, 14},
};

// With the offset 118 the last settings row starts at 152 and its edits end at 164, clear of the
// check box at 172. The settings macro gives both templates the same control ids, so changing an
// id or a column there changes both dialogs. BS_PUSHLIKE makes 2000 a check box that looks like a
// button and stays down while checked.
constexpr DLG_ITEM_TEMPLATE kReplaceTextItems[] = {
    {WC_STATIC, IDC_STATIC, "Te&xt list:", SS_LEFT, 7, 9, 40, 8},
    {WC_COMBOBOX, 2293, "", kTextComboList, 50, 7, 190, 100},
    {WC_BUTTON, 2095, "Replace With:", BS_GROUPBOX, 4, 24, 292, 176},
    {WC_EDIT, 1006, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 36, 240, 12},
    {WC_BUTTON, 2000, "&More >>", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 252, 35, 40, 14},
    {WC_STATIC, 105, "", SS_ETCHEDFRAME, 7, 52, 286, 60},
    {WC_EDIT, 107, "", kTextField, 10, 55, 280, 54},
    TEXT_SETTINGS(118),
    {WC_BUTTON, 2283, "Expand/Contract to fit", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 172, 100, 10},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 204, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 244, 204, 50, 14},
};

#undef TEXT_SETTINGS

// WS_THICKFRAME gives the dialogs a border that can be dragged to resize them. DS_SETFONT makes
// the font named in the template count, and since dialog units scale with that font, changing it
// resizes the whole layout.
constexpr uint32_t kTextDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;

// Heights must cover the lowest control: Replace Text's buttons end at 204 + 14 = 218, within 224.
constexpr DLG_TEMPLATE kTextTemplates[] = {
    {6110, "Define Text", kTextDialogStyle, 0, 0, 300, 184, "MS Sans Serif", 8, kDefineTextItems,
     std::size(kDefineTextItems)},
    {30729, "Replace Text", kTextDialogStyle, 0, 0, 300, 224, "MS Sans Serif", 8, kReplaceTextItems,
     std::size(kReplaceTextItems)},
};

} // namespace

// A const object at namespace scope is private to its source file by default; this declaration
// gives it external linkage.
extern const DLG_TEMPLATE_SET dialogSet_text_dialogs;
const DLG_TEMPLATE_SET dialogSet_text_dialogs = {kTextTemplates, std::size(kTextTemplates)};
