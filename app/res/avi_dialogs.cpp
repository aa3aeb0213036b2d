// The dialog templates of the AVI export: the compressor chooser and the
// animation export dialog (the file dialog's name and type over the
// animation's own panel).
#include "app/res/dialog_templates.h"

namespace {

// ES_NUMBER is left out, so these edits also take characters other than digits, such as a decimal
// point; only the quality field 1002 adds it.
constexpr uint32_t kAviNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// UDS_SETBUDDYINT writes the position into the buddy edit and UDS_ARROWKEYS lets the arrow keys
// step it. UDS_AUTOBUDDY is not among the flags, so placing a spin after its edit does not pair
// the two; the buddy has to be set separately.
constexpr uint32_t kAviSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;

// The order of the items is the tab order, and the mnemonic of a label moves to the next control
// that can take the focus, so each label must stay right before its field. The quality label has a
// number of its own, unlike the other label, so it can be addressed. Numbers need to be unique
// only within one dialog: 1004 is a spin in the keyframe editor. Buttons 1 and 2 are the standard
// IDOK and IDCANCEL.
const DLG_ITEM_TEMPLATE aviCompressorItems[] = {
    {WC_STATIC, IDC_STATIC, "&Compressor:", SS_LEFT, 6, 8, 60, 8},
    {WC_COMBOBOX, 1001, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 6, 18, 150, 60},
    {WC_STATIC, 1004, "Compression &Quality:", SS_LEFT, 6, 38, 80, 8},
    {WC_EDIT, 1002, "", kAviNumber | ES_NUMBER, 90, 36, 30, 12},
    {UPDOWN_CLASS, 1003, "", kAviSpin, 120, 36, 8, 12},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 164, 6, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 164, 24, 50, 14},
};

// The export dialog: file name and type with Save and Cancel, then play
// count, loop pause, frame rate and Options, the range, the web page
// check box and Preview.
const DLG_ITEM_TEMPLATE animFileItems[] = {
    {WC_STATIC, IDC_STATIC, "File &name:", SS_LEFT, 6, 8, 50, 8},
    {WC_EDIT, 1152, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 60, 6, 170, 12},
    {WC_BUTTON, 1, "&Save", BS_DEFPUSHBUTTON | WS_TABSTOP, 240, 6, 50, 14},
    {WC_STATIC, IDC_STATIC, "Save as &type:", SS_LEFT, 6, 26, 50, 8},
    {WC_COMBOBOX, 1136, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 60, 24, 170, 100},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 240, 24, 50, 14},
    {WC_STATIC, IDC_STATIC, "&Play Animation:", SS_LEFT, 6, 50, 60, 8},
    {WC_EDIT, 2258, "", kAviNumber, 70, 48, 30, 12},
    {UPDOWN_CLASS, 2259, "", kAviSpin, 100, 48, 8, 12},
    {WC_STATIC, IDC_STATIC, "Times", SS_LEFT, 112, 50, 30, 8},
    {WC_STATIC, IDC_STATIC, "&Loop Pause:", SS_LEFT, 6, 66, 60, 8},
    {WC_EDIT, 2241, "", kAviNumber, 70, 64, 30, 12},
    {UPDOWN_CLASS, 2252, "", kAviSpin, 100, 64, 8, 12},
    {WC_STATIC, IDC_STATIC, "Seconds", SS_LEFT, 112, 66, 30, 8},
    {WC_STATIC, IDC_STATIC, "F&rame &Rate:", SS_LEFT, 6, 82, 60, 8},
    {WC_EDIT, 2243, "", kAviNumber, 70, 80, 30, 12},
    {UPDOWN_CLASS, 2250, "", kAviSpin, 100, 80, 8, 12},
    {WC_STATIC, IDC_STATIC, "Frames per second", SS_LEFT, 112, 82, 70, 8},
    {WC_BUTTON, 2242, "&Options", BS_PUSHBUTTON | WS_TABSTOP, 240, 48, 50, 14},
    {WC_BUTTON, IDC_STATIC, "Range:", BS_GROUPBOX, 150, 96, 140, 50},
    {WC_BUTTON, 2244, "&Entire Animation", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 156, 106, 120, 10},
    {WC_BUTTON, 2255, "&From Frame:", BS_AUTORADIOBUTTON, 156, 120, 56, 10},
    {WC_EDIT, 2256, "", kAviNumber, 214, 118, 30, 12},
    {UPDOWN_CLASS, 2247, "", kAviSpin, 244, 118, 8, 12},
    {WC_STATIC, IDC_STATIC, "To Fr&ame:", SS_LEFT, 170, 134, 40, 8},
    {WC_EDIT, 2257, "", kAviNumber, 214, 132, 30, 12},
    {UPDOWN_CLASS, 2249, "", kAviSpin, 244, 132, 8, 12},
    {WC_BUTTON, 2280, "&Create HTML with JAVA animation", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 100, 140, 10},
    {WC_BUTTON, 2192, "Pre&view", BS_PUSHBUTTON | WS_TABSTOP, 6, 132, 50, 14},
};

// The item counts come from sizeof, so a new item is counted by itself, but the dialog's size is
// fixed by hand: the range box ends at 150 + 140 = 290 of 296 units.
const DLG_TEMPLATE aviTemplates[] = {
    {30750, "Save As AVI", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 220, 58,
     "Tahoma", 8, aviCompressorItems, sizeof aviCompressorItems / sizeof aviCompressorItems[0]},
    {2071, "Save As", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 296, 152, "Tahoma", 8,
     animFileItems, sizeof animFileItems / sizeof animFileItems[0]},
};

} // namespace

// A const object at namespace scope is local to its file in C++; this declaration gives the set
// external linkage, so that other files can refer to it.
extern const DLG_TEMPLATE_SET dialogSet_avi_dialogs;
const DLG_TEMPLATE_SET dialogSet_avi_dialogs = {aviTemplates, sizeof aviTemplates / sizeof aviTemplates[0]};
