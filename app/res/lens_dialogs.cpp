// The dialog templates of app/lens_dialogs: Lens Setup, the Drop Shadow
// Preview and Fetch Image.
#include "app/res/dialog_templates.h"

namespace {

// Shared by the three dialogs below. DS_SETFONT is what makes a Win32 template's typeface and
// point size count; dialog units are scaled by the font, so dropping it would change the text and
// the size of every control alike.
constexpr uint32_t kLensStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// ES_NUMBER is absent, so the edit itself accepts letters and signs, and the code that reads it
// has to parse and check the range. A row can add WS_GROUP: in Fetch Image, edits 1197 and 1006 do
// so, which ends the radio group listed before them.
constexpr uint32_t kLensNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// UDS_AUTOBUDDY takes the control created just before the spin, so a row put between an edit and
// its spin would give the spin the wrong buddy. UDS_SETBUDDYINT then writes the position into that
// edit, and UDS_ALIGNRIGHT docks the spin at its right edge. UDS_WRAP is not included: only spin
// 1043, the preview's angle, adds it, and the others stop at the ends of their range.
constexpr uint32_t kLensSpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
// An automatic check box flips its own state before the dialog hears of the click, so a handler
// reads the state and must not toggle it again.
constexpr uint32_t kLensCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// CBS_SORT is absent, so appended entries keep their order and an index can stand for a fixed
// meaning. For a drop-down, the row's height includes the opened list: combo 1011 has 100 units in
// its row, but closed it covers just one line.
constexpr uint32_t kLensList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Has no WS_GROUP, so a button in this style joins the group of the control listed before it;
// Cancel thus shares OK's group, and the arrow keys move between them.
constexpr uint32_t kLensPush = BS_PUSHBUTTON | WS_TABSTOP;
// Used once per dialog, for OK, because Enter presses the default button and there should be only
// one. Its id 1 is Win32's IDOK; Cancel's id 2 is IDCANCEL, which Esc sends. WS_GROUP cuts the
// closing buttons off from the controls listed above them.
constexpr uint32_t kLensDefault = BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP;

// 5085: each spin follows its edit, whose buddy it becomes.
const DLG_ITEM_TEMPLATE lensSetupItems[] = {
    {WC_BUTTON, IDC_STATIC, "Opacity Spread:", BS_GROUPBOX, 3, 0, 177, 58},
    {WC_BUTTON, 1000, "E&nabled", kLensCheck, 9, 11, 50, 10},
    {WC_STATIC, 1021, "&Type:", SS_LEFT, 62, 12, 22, 8},
    {WC_COMBOBOX, 1011, "", kLensList, 86, 10, 60, 100},
    {WC_STATIC, 1001, "&Start:", SS_RIGHT, 7, 28, 28, 8},
    {WC_EDIT, 1007, "", kLensNumber, 36, 26, 24, 12},
    {UPDOWN_CLASS, 1008, "", kLensSpin, 60, 26, 10, 12},
    {WC_STATIC, 1030, "%", SS_LEFT, 71, 28, 8, 8},
    {WC_STATIC, 1002, "&End:", SS_RIGHT, 78, 28, 22, 8},
    {WC_EDIT, 1009, "", kLensNumber, 101, 26, 24, 12},
    {UPDOWN_CLASS, 1010, "", kLensSpin, 125, 26, 10, 12},
    {WC_STATIC, 1031, "%", SS_LEFT, 136, 28, 8, 8},
    {WC_STATIC, 1003, "An&gle:", SS_RIGHT, 7, 44, 28, 8},
    {WC_EDIT, 1012, "", kLensNumber, 36, 42, 24, 12},
    {UPDOWN_CLASS, 1013, "", kLensSpin, 60, 42, 10, 12},
    {WC_STATIC, 1004, "&Depth:", SS_RIGHT, 74, 44, 26, 8},
    {WC_EDIT, 1014, "", kLensNumber, 101, 42, 24, 12},
    {UPDOWN_CLASS, 1015, "", kLensSpin, 125, 42, 10, 12},
    {WC_STATIC, 1032, "Pixels", SS_LEFT, 136, 44, 22, 8},
    {WC_STATIC, 1035, "", SS_LEFT, 150, 27, 27, 27},
    {WC_BUTTON, IDC_STATIC, "Drop Shadow:", BS_GROUPBOX, 3, 59, 177, 92},
    {WC_BUTTON, 1005, "Ena&bled", kLensCheck, 9, 70, 50, 10},
    {WC_STATIC, 1040, "", SS_NOTIFY, 88, 69, 14, 10},
    {WC_STATIC, IDC_STATIC, "Dist.", SS_LEFT, 9, 86, 22, 8},
    {WC_EDIT, 1016, "", kLensNumber, 34, 84, 26, 12},
    {UPDOWN_CLASS, 1017, "", kLensSpin, 60, 84, 10, 12},
    {WC_STATIC, IDC_STATIC, "Angle", SS_LEFT, 9, 100, 22, 8},
    {WC_EDIT, 1018, "", kLensNumber, 34, 98, 26, 12},
    {UPDOWN_CLASS, 1019, "", kLensSpin, 60, 98, 10, 12},
    {WC_STATIC, IDC_STATIC, "Soft.", SS_LEFT, 9, 114, 22, 8},
    {WC_EDIT, 1038, "", kLensNumber, 34, 112, 26, 12},
    {UPDOWN_CLASS, 1039, "", kLensSpin, 60, 112, 10, 12},
    {WC_BUTTON, 2202, "&Inside", kLensCheck, 74, 85, 34, 10},
    {WC_BUTTON, 1006, "&Color:", kLensCheck, 74, 99, 34, 10},
    {WC_STATIC, 1026, "", SS_NOTIFY | SS_SUNKEN, 76, 111, 25, 23},
    {WC_STATIC, 1034, "&Opacity:", SS_LEFT, 9, 138, 30, 8},
    {WC_EDIT, 1020, "", kLensNumber, 40, 136, 22, 12},
    {WC_STATIC, 1033, "%", SS_LEFT, 63, 138, 8, 8},
    {WC_STATIC, 1024, "", SS_LEFT, 74, 141, 100, 5},
    {WC_STATIC, 1029, "", SS_SUNKEN, 110, 72, 65, 65},
    {WC_BUTTON, IDC_STATIC, "Edges:", BS_GROUPBOX, 3, 153, 177, 24},
    {WC_BUTTON, 1027, "&Anti-Aliased", kLensCheck, 9, 163, 60, 10},
    {WC_STATIC, IDC_STATIC, "So&ften:", SS_LEFT, 90, 164, 28, 8},
    {WC_EDIT, 1022, "", kLensNumber, 120, 162, 26, 12},
    {UPDOWN_CLASS, 1023, "", kLensSpin, 146, 162, 10, 12},
    {WC_STATIC, 2182, "", SS_SUNKEN, 3, 179, 50, 45},
    {WC_BUTTON, 2179, "Lens Mask:", BS_GROUPBOX, 55, 179, 126, 27},
    {WC_BUTTON, 2180, "&Hide Mask", kLensCheck, 60, 190, 48, 10},
    {WC_BUTTON, 2181, "&Remove Mask", kLensPush, 112, 188, 62, 14},
    {WC_BUTTON, 1, "OK", kLensDefault, 60, 209, 54, 14},
    {WC_BUTTON, 2, "Cancel", kLensPush, 122, 209, 54, 14},
};

// 1007: the larger wheel of the shadow preview, the distance and the
// angle (whose spin wraps) below it.
const DLG_ITEM_TEMPLATE shadowPreviewItems[] = {
    {WC_STATIC, 1041, "", SS_SUNKEN, 3, 3, 150, 150},
    {WC_STATIC, IDC_STATIC, "Dist.", SS_LEFT, 4, 160, 18, 8},
    {WC_EDIT, 1044, "", kLensNumber, 22, 158, 26, 12},
    {UPDOWN_CLASS, 1045, "", kLensSpin, 48, 158, 10, 12},
    {WC_STATIC, IDC_STATIC, "Angle", SS_LEFT, 76, 160, 20, 8},
    {WC_EDIT, 1042, "", kLensNumber, 98, 158, 26, 12},
    {UPDOWN_CLASS, 1043, "", kLensSpin | UDS_WRAP, 124, 158, 10, 12},
    {WC_BUTTON, 1, "OK", kLensDefault, 22, 174, 50, 14},
    {WC_BUTTON, 2, "Cancel", kLensPush, 84, 174, 50, 14},
};

// 6468: the rasterize controls of the base above, the fetch source below.
const DLG_ITEM_TEMPLATE fetchImageItems[] = {
    {WC_BUTTON, 1196, "&Condition:", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 6, 8, 50, 10},
    {WC_COMBOBOX, 1195, "", kLensList, 60, 6, 70, 60},
    {WC_BUTTON, 1201, "Color &Range:", BS_AUTORADIOBUTTON, 6, 24, 56, 10},
    {WC_BUTTON, IDC_STATIC, "Selection Pixel Range", BS_GROUPBOX, 6, 38, 126, 34},
    {WC_STATIC, IDC_STATIC, "M&in.", SS_LEFT, 10, 52, 16, 8},
    {WC_EDIT, 1197, "", kLensNumber | WS_GROUP, 28, 50, 28, 12},
    {WC_STATIC, IDC_STATIC, "M&ax.", SS_LEFT, 62, 52, 16, 8},
    {WC_EDIT, 1198, "", kLensNumber, 80, 50, 28, 12},
    {WC_STATIC, 1217, "", SS_LEFT, 10, 64, 118, 6},
    {WC_BUTTON, IDC_STATIC, "Background Pixel Range", BS_GROUPBOX, 6, 76, 126, 34},
    {WC_STATIC, IDC_STATIC, "Mi&n.", SS_LEFT, 10, 90, 16, 8},
    {WC_EDIT, 1199, "", kLensNumber, 28, 88, 28, 12},
    {WC_STATIC, IDC_STATIC, "Ma&x.", SS_LEFT, 62, 90, 16, 8},
    {WC_EDIT, 1200, "", kLensNumber, 80, 88, 28, 12},
    {WC_STATIC, 1216, "", SS_LEFT, 10, 102, 118, 6},
    {WC_BUTTON, IDC_STATIC, "Co&mbine:", BS_GROUPBOX, 138, 4, 112, 28},
    {WC_COMBOBOX, 1203, "", kLensList, 144, 14, 88, 60},
    {WC_BUTTON, IDC_STATIC, "Replace &What?:", BS_GROUPBOX, 138, 36, 112, 90},
    {WC_COMBOBOX, 1202, "", kLensList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 144, 46, 88, 70},
    {WC_STATIC, IDC_STATIC, "Color", SS_LEFT, 144, 64, 36, 8},
    {WC_STATIC, 1209, "", SS_NOTIFY | SS_SUNKEN, 182, 62, 18, 12},
    {WC_BUTTON, 1204, "H", BS_AUTORADIOBUTTON | WS_GROUP, 204, 64, 14, 10},
    {WC_BUTTON, 1205, "S", BS_AUTORADIOBUTTON | WS_GROUP, 218, 64, 14, 10},
    {WC_BUTTON, 1206, "B", BS_AUTORADIOBUTTON | WS_GROUP, 232, 64, 14, 10},
    {WC_STATIC, IDC_STATIC, "Selection", SS_LEFT, 144, 80, 36, 8},
    {WC_STATIC, 1210, "", SS_SUNKEN, 182, 78, 18, 12},
    {WC_BUTTON, 1013, "H", BS_AUTORADIOBUTTON | WS_GROUP, 204, 80, 14, 10},
    {WC_BUTTON, 1014, "S", BS_AUTORADIOBUTTON | WS_GROUP, 218, 80, 14, 10},
    {WC_BUTTON, 1015, "B", BS_AUTORADIOBUTTON | WS_GROUP, 232, 80, 14, 10},
    {WC_STATIC, IDC_STATIC, "Background", SS_LEFT, 144, 96, 36, 8},
    {WC_STATIC, 1220, "", SS_SUNKEN, 182, 94, 18, 12},
    {WC_BUTTON, 1016, "H", BS_AUTORADIOBUTTON | WS_GROUP, 204, 96, 14, 10},
    {WC_BUTTON, 1017, "S", BS_AUTORADIOBUTTON | WS_GROUP, 218, 96, 14, 10},
    {WC_BUTTON, 1018, "B", BS_AUTORADIOBUTTON | WS_GROUP, 232, 96, 14, 10},
    {WC_STATIC, 1212, "Link Lines", SS_LEFT, 144, 110, 60, 8},
    {WC_STATIC, 1225, "", SS_SUNKEN, 224, 108, 18, 12},
    {WC_STATIC, IDC_STATIC, "&Opacity :", SS_LEFT, 16, 112, 34, 8},
    {WC_EDIT, 1208, "", kLensNumber, 52, 110, 28, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 82, 112, 10, 8},
    {WC_STATIC, 1215, "", SS_LEFT, 92, 112, 40, 8},
    {WC_BUTTON, IDC_STATIC, "Fetch Source:", BS_GROUPBOX, 3, 126, 110, 64},
    {WC_BUTTON, 1002, "Original &Background Image", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 137, 100, 10},
    {WC_BUTTON, 1003, "Current Image in &Progress", BS_AUTORADIOBUTTON, 8, 151, 100, 10},
    {WC_BUTTON, 1004, "Al&t. Source Image:", BS_AUTORADIOBUTTON | WS_DISABLED, 8, 166, 68, 10},
    {WC_EDIT, 1006, "", kLensNumber | WS_GROUP, 78, 165, 20, 12},
    {UPDOWN_CLASS, 1005, "", kLensSpin, 98, 165, 10, 12},
    {WC_STATIC, 2165, "", SS_SUNKEN, 120, 128, 71, 63},
    {WC_BUTTON, 1243, "Reset &Source", kLensPush, 196, 150, 54, 14},
    {WC_BUTTON, 2370, "&Edit Source", kLensPush, 196, 168, 54, 14},
    {WC_BUTTON, 1, "OK", kLensDefault, 258, 6, 46, 14},
    {WC_BUTTON, 2, "Cancel", kLensPush, 258, 24, 46, 14},
    {WC_BUTTON, 3, "&Default", kLensPush, 258, 42, 46, 14},
};

// Positions and sizes are dialog units, not pixels, so the same number can cover a different
// distance in Tahoma than in the MS Sans Serif of 6468. Controls have to fit the size given here:
// in 5085 the lowest buttons end at 209 + 14 = 223 of 225. An id has its meaning only within one
// dialog: 1013 is the angle's spin in Lens Setup but a radio button in Fetch Image, and 1007 is
// both a template number and an edit of 5085. The sizeof quotient is the row count only while the
// items are true arrays, not pointers.
const DLG_TEMPLATE lensTemplates[] = {
    {5085, "Lens Setup", kLensStyle, 0, 0, 183, 225, "Tahoma", 8, lensSetupItems,
     sizeof lensSetupItems / sizeof lensSetupItems[0]},
    {1007, "Drop Shadow Preview", kLensStyle, 0, 0, 157, 191, "Tahoma", 8, shadowPreviewItems,
     sizeof shadowPreviewItems / sizeof shadowPreviewItems[0]},
    {6468, "Fetch Image", kLensStyle, 0, 0, 310, 194, "MS Sans Serif", 8, fetchImageItems,
     sizeof fetchImageItems / sizeof fetchImageItems[0]},
};

} // namespace

// A const object at namespace scope has internal linkage in C++. This earlier extern declaration
// gives the definition external linkage; without it other source files could not link to the set.
extern const DLG_TEMPLATE_SET dialogSet_lens_dialogs;
// The one way to the tables from outside, since the arrays sit in the unnamed namespace. A row
// added to lensTemplates raises the count by itself; the three rows now give 3.
const DLG_TEMPLATE_SET dialogSet_lens_dialogs = {lensTemplates, sizeof lensTemplates / sizeof lensTemplates[0]};
