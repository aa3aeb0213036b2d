// The dialog templates of the size dialogs (app/panels/size): New Image,
// Resize Image and Canvas Size on the fields of the image-size dialog base,
// Rotate Image, the lens transform dialogs and Document Information.
#include "app/res/dialog_templates.h"

namespace {

// Lays out eleven dialogs as constant tables: item arrays list the controls, sizeTemplates joins
// each array to a dialog id, title and size, and dialogSet_size_dialogs makes the whole list
// reachable from outside. Several dialogs deliberately repeat ids, such as 1056 with spin 1064,
// 1057 with spin 1065 and the unit combo 1051, so that shared code can find the same field in each
// of them. Other ids mean something only within one dialog: 1120 is an edit box in Rotate Lens, a
// radio button in Flip Lens and a picture button in Skew Lens. Row order sets Tab order, radio
// groups and automatic spin pairing.
constexpr uint32_t kSizeNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// For fields whose text is managed by code: the spin neither attaches itself to an edit box nor
// writes into one, so the field is not limited to the whole numbers UDS_SETBUDDYINT would put
// there. Each row sets the spin flush with its edit box, as in New Image, where the width field
// starts at 22, is 50 wide, and its spin starts at 72.
constexpr uint32_t kSizeSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT;
// Only listed entries can be chosen, so no free text has to be parsed. The height in a row
// includes the opened list: in Expand/Contract the unit combo starts at 56 and is 80 high, which
// reaches 136 in a dialog only 76 high. That works because the list drops down as a window of its
// own and the closed field keeps its normal height.
constexpr uint32_t kSizeCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// The box toggles itself on a click, so code only has to read its state. Button kinds are numbers
// in the low bits and not separate flags, so a row may add styles such as WS_GROUP but not a
// second kind: check box 3 combined with radio button 9 gives 11, which is an owner-drawn button.
constexpr uint32_t kSizeCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// UDS_AUTOBUDDY takes the control created just before the spin as its partner, so a row with this
// style must directly follow its edit box; a label put between them would become the partner
// instead. UDS_SETBUDDYINT then writes the position into that box as a whole number, and
// UDS_NOTHOUSANDS keeps 1200 from appearing with a separator. The template has no place for a
// range, so code has to set the limits after the dialog is created.
constexpr uint32_t kSizeBuddySpin = UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS;
// Opens a radio group that runs until the next row with WS_GROUP; inside it, choosing one button
// clears the others and the arrow keys move between them. That is why the control after the last
// radio button often carries WS_GROUP too. In Scale Lens, Absolute and Relative form one group
// that ends at edit box 1056, while In and Out form a second that ends at the proportions check
// box, so the two choices stay independent.
constexpr uint32_t kSizeFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
// DS_MODALFRAME without a sizing border keeps the dialogs at a fixed size, so the controls never
// have to be laid out again. DS_SETFONT makes the font named in the template count, and since
// positions are in dialog units that scale with the font, changing it resizes the whole dialog.
constexpr uint32_t kSizeDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// New Image: the size group (width, height, resolution, unit, constrain,
// the new size's memory), the colour group (mode, White or Custom with
// the swatch) and the clipboard import.
const DLG_ITEM_TEMPLATE fileNewItems[] = {
    {WC_BUTTON, IDC_STATIC, "Image Size:", BS_GROUPBOX, 4, 4, 150, 106},
    {WC_STATIC, 6135, "", SS_BITMAP, 10, 18, 8, 8},
    {WC_EDIT, 1056, "", kSizeNumber, 22, 16, 50, 12},
    {UPDOWN_CLASS, 1064, "", kSizeSpin, 72, 16, 10, 12},
    {WC_STATIC, 6136, "", SS_BITMAP, 10, 34, 8, 8},
    {WC_EDIT, 1057, "", kSizeNumber, 22, 32, 50, 12},
    {UPDOWN_CLASS, 1065, "", kSizeSpin, 72, 32, 10, 12},
    {WC_EDIT, 1058, "", kSizeNumber, 22, 48, 50, 12},
    {UPDOWN_CLASS, 1050, "", kSizeSpin, 72, 48, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels/Inch", SS_LEFT, 86, 50, 60, 8},
    {WC_STATIC, IDC_STATIC, "&Unit:", SS_LEFT, 86, 18, 20, 8},
    {WC_COMBOBOX, 1051, "", kSizeCombo, 106, 16, 44, 80},
    {WC_BUTTON, 1052, "Constrain &Proportions", kSizeCheck, 10, 66, 100, 10},
    {WC_STATIC, 6133, "", SS_BITMAP, 10, 82, 8, 8},
    {WC_STATIC, 2135, "0", SS_RIGHT, 22, 82, 50, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 76, 82, 30, 8},
    {WC_STATIC, 6134, "", SS_BITMAP, 10, 94, 8, 8},
    {WC_STATIC, 2136, "0", SS_RIGHT, 22, 94, 50, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 76, 94, 30, 8},
    {WC_BUTTON, IDC_STATIC, "Image Color:", BS_GROUPBOX, 4, 114, 150, 52},
    {WC_STATIC, IDC_STATIC, "Color &Mode:", SS_LEFT, 10, 126, 44, 8},
    {WC_COMBOBOX, 1008, "", kSizeCombo, 56, 124, 70, 60},
    {WC_BUTTON, 1006, "&White", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 144, 40, 10},
    {WC_BUTTON, 1007, "&Custom:", BS_AUTORADIOBUTTON, 56, 144, 40, 10},
    {WC_STATIC, 6393, "", SS_NOTIFY | SS_SUNKEN, 100, 142, 20, 14},
    {WC_BUTTON, 1005, "&Import", kSizeCheck, 10, 172, 40, 10},
    {WC_STATIC, 2411, "Clipboard", SS_LEFT, 52, 173, 40, 8},
    {WC_BUTTON, 2284, "&Overlay", kSizeCheck, 100, 172, 44, 10},
    {WC_BUTTON, 1, "&New", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 160, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 160, 26, 44, 14},
};

// Canvas Size: the preview on the left, the original and new sizes, the
// centre offset and the proportions warning on the right.
const DLG_ITEM_TEMPLATE canvasSizeItems[] = {
    {WC_STATIC, 1283, "Canvas Grow", SS_LEFT, 4, 4, 110, 110},
    {WC_STATIC, 1284, "Shadow", SS_LEFT, 10, 10, 90, 90},
    {WC_STATIC, IDC_STATIC, "&Unit:", SS_LEFT, 120, 6, 20, 8},
    {WC_COMBOBOX, 1051, "", kSizeCombo, 142, 4, 44, 80},
    {WC_STATIC, IDC_STATIC, "&Size:", SS_LEFT, 190, 6, 20, 8},
    {WC_COMBOBOX, 1068, "", kSizeCombo, 212, 4, 44, 60},
    {WC_BUTTON, IDC_STATIC, "Original", BS_GROUPBOX, 118, 20, 140, 40},
    {WC_STATIC, 6135, "", SS_BITMAP, 124, 32, 8, 8},
    {WC_STATIC, 1053, "0", SS_LEFT, 134, 32, 40, 8},
    {WC_STATIC, 6136, "", SS_BITMAP, 124, 44, 8, 8},
    {WC_STATIC, 1054, "0", SS_LEFT, 134, 44, 40, 8},
    {WC_STATIC, 6133, "", SS_BITMAP, 180, 32, 8, 8},
    {WC_STATIC, 2133, "0", SS_RIGHT, 190, 32, 30, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 222, 32, 30, 8},
    {WC_STATIC, 6134, "", SS_BITMAP, 180, 44, 8, 8},
    {WC_STATIC, 2134, "0", SS_RIGHT, 190, 44, 30, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 222, 44, 30, 8},
    {WC_BUTTON, IDC_STATIC, "New", BS_GROUPBOX, 118, 62, 140, 70},
    {WC_EDIT, 1056, "", kSizeNumber, 134, 74, 40, 12},
    {UPDOWN_CLASS, 1064, "", kSizeSpin, 174, 74, 10, 12},
    {WC_EDIT, 1057, "", kSizeNumber, 134, 90, 40, 12},
    {UPDOWN_CLASS, 1065, "", kSizeSpin, 174, 90, 10, 12},
    {WC_STATIC, 2135, "0", SS_RIGHT, 190, 76, 30, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 222, 76, 30, 8},
    {WC_STATIC, 2136, "0", SS_RIGHT, 190, 92, 30, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 222, 92, 30, 8},
    {WC_BUTTON, 1052, "Constrain &Proportions", kSizeCheck, 124, 110, 100, 10},
    {WC_BUTTON, IDC_STATIC, "Center Offset", BS_GROUPBOX, 118, 134, 140, 40},
    {WC_EDIT, 1165, "", kSizeNumber, 124, 146, 40, 12},
    {UPDOWN_CLASS, 1066, "", kSizeSpin, 164, 146, 10, 12},
    {WC_EDIT, 1167, "", kSizeNumber, 180, 146, 40, 12},
    {UPDOWN_CLASS, 1067, "", kSizeSpin, 220, 146, 10, 12},
    {WC_BUTTON, 1069, "-> &Center <-", BS_PUSHBUTTON | WS_TABSTOP, 150, 160, 60, 12},
    {WC_STATIC, 2132, "Dimensions are out of range, therefore the\nproportions are incorrect.", SS_LEFT, 4, 118, 110,
     20},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 160, 180, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 210, 180, 44, 14},
};

// Resize Image: the current size and resolution with their memory, the
// new size, resolution and unit with theirs, constrain and the warning.
const DLG_ITEM_TEMPLATE resizeImageItems[] = {
    {WC_BUTTON, IDC_STATIC, "Current", BS_GROUPBOX, 4, 4, 150, 52},
    {WC_STATIC, 6135, "", SS_BITMAP, 10, 16, 8, 8},
    {WC_STATIC, 1053, "0", SS_LEFT, 22, 16, 40, 8},
    {WC_STATIC, 6136, "", SS_BITMAP, 10, 28, 8, 8},
    {WC_STATIC, 1054, "0", SS_LEFT, 22, 28, 40, 8},
    {WC_STATIC, 6131, "", SS_BITMAP, 10, 40, 8, 8},
    {WC_STATIC, 1055, "0", SS_LEFT, 22, 40, 40, 8},
    {WC_STATIC, 6133, "", SS_BITMAP, 70, 16, 8, 8},
    {WC_STATIC, 2133, "0", SS_RIGHT, 80, 16, 36, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 118, 16, 30, 8},
    {WC_STATIC, 6134, "", SS_BITMAP, 70, 28, 8, 8},
    {WC_STATIC, 2134, "0", SS_RIGHT, 80, 28, 36, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 118, 28, 30, 8},
    {WC_BUTTON, IDC_STATIC, "New", BS_GROUPBOX, 4, 60, 150, 96},
    {WC_EDIT, 1056, "", kSizeNumber, 22, 72, 44, 12},
    {UPDOWN_CLASS, 1064, "", kSizeSpin, 66, 72, 10, 12},
    {WC_EDIT, 1057, "", kSizeNumber, 22, 88, 44, 12},
    {UPDOWN_CLASS, 1065, "", kSizeSpin, 66, 88, 10, 12},
    {WC_EDIT, 1058, "", kSizeNumber, 22, 104, 44, 12},
    {UPDOWN_CLASS, 1050, "", kSizeSpin, 66, 104, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels/Inch", SS_LEFT, 80, 106, 44, 8},
    {WC_STATIC, IDC_STATIC, "&Unit:", SS_LEFT, 80, 74, 20, 8},
    {WC_COMBOBOX, 1051, "", kSizeCombo, 100, 72, 48, 80},
    {WC_STATIC, 2135, "0", SS_RIGHT, 80, 90, 36, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 118, 90, 30, 8},
    {WC_STATIC, 2136, "0", SS_RIGHT, 22, 122, 44, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 70, 122, 30, 8},
    {WC_BUTTON, 1052, "Constrain &Proportions", kSizeCheck, 10, 138, 100, 10},
    {WC_STATIC, 2132, "Dimensions are out of range, therefore the proportions are incorrect.", SS_LEFT, 4, 160, 150,
     20},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 160, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 160, 26, 44, 14},
};

// Rotate Image: the angle with its spin and dial, and the reminder that
// the operations are rasterised.
const DLG_ITEM_TEMPLATE rotateImageItems[] = {
    {WC_EDIT, 1005, "", kSizeNumber, 10, 10, 30, 12},
    {UPDOWN_CLASS, 1004, "", kSizeBuddySpin, 40, 10, 10, 12},
    {WC_STATIC, IDC_STATIC, "o", SS_LEFT, 52, 8, 6, 8},
    {WC_STATIC, 1222, "Angle Wheel", SS_LEFT, 64, 6, 40, 40},
    {WC_STATIC, IDC_STATIC, "REMINDER:\nAll Op.'s will be rasterized after rotation.", SS_LEFT, 6, 52, 110, 24},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 122, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 122, 26, 44, 14},
};

// The label comes right before the edit box because Alt+A on a static text moves the focus to the
// next control that can take it. Spin 1121 pairs itself with 1120 for the same reason of order.
// The small "o" sits two units above the edit box and reads as a degree sign. The fields match
// those of Rotate Image but have other ids, 1120, 1121 and 1217 instead of 1005, 1004 and 1222, so
// code cannot use one set of numbers for both.
const DLG_ITEM_TEMPLATE rotateLensItems[] = {
    {WC_STATIC, IDC_STATIC, "&Angle:", SS_LEFT, 6, 12, 26, 8},
    {WC_EDIT, 1120, "", kSizeNumber, 34, 10, 30, 12},
    {UPDOWN_CLASS, 1121, "", kSizeBuddySpin, 64, 10, 10, 12},
    {WC_STATIC, IDC_STATIC, "o", SS_LEFT, 76, 8, 6, 8},
    {WC_STATIC, 1217, "Angle Wheel", SS_LEFT, 86, 6, 40, 40},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 134, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 134, 26, 44, 14},
};

// The three radio buttons form one group, which WS_GROUP on edit box 1123 closes. Custom is 40
// wide from 10, so it ends at 50, just where the angle box begins, and the two read as one line.
// The spin follows the box at 76 and pairs with it by order. The dial takes the space above, from
// 12 to 40, and stops just short of the degree sign at 41; enlarging it would cover that sign.
const DLG_ITEM_TEMPLATE flipLensItems[] = {
    {WC_BUTTON, IDC_STATIC, "Angle:", BS_GROUPBOX, 4, 4, 124, 60},
    {WC_BUTTON, 1120, "&Horizontal", kSizeFirstRadio, 10, 16, 50, 10},
    {WC_BUTTON, 1121, "&Vertical", BS_AUTORADIOBUTTON, 10, 30, 50, 10},
    {WC_BUTTON, 1122, "&Custom", BS_AUTORADIOBUTTON, 10, 44, 40, 10},
    {WC_EDIT, 1123, "", kSizeNumber | WS_GROUP, 50, 43, 26, 12},
    {UPDOWN_CLASS, 1124, "", kSizeBuddySpin, 76, 43, 10, 12},
    {WC_STATIC, IDC_STATIC, "o", SS_LEFT, 88, 41, 6, 8},
    {WC_STATIC, 1216, "Angle Wheel", SS_LEFT, 84, 12, 40, 28},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 134, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 134, 26, 44, 14},
};

// Skew Lens: four direction buttons (their pictures show the slant) and
// the amount in pixels.
const DLG_ITEM_TEMPLATE skewLensItems[] = {
    {WC_BUTTON, IDC_STATIC, "Direction:", BS_GROUPBOX, 4, 4, 124, 40},
    {WC_BUTTON, 1120, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP | WS_GROUP, 10, 16, 24, 22},
    {WC_BUTTON, 1121, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 38, 16, 24, 22},
    {WC_BUTTON, 1122, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 66, 16, 24, 22},
    {WC_BUTTON, 1123, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 94, 16, 24, 22},
    {WC_STATIC, IDC_STATIC, "&Pixels:", SS_LEFT, 8, 52, 26, 8},
    {WC_EDIT, 1124, "", kSizeNumber | WS_GROUP, 36, 50, 30, 12},
    {UPDOWN_CLASS, 1125, "", kSizeBuddySpin, 66, 50, 10, 12},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 134, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 134, 26, 44, 14},
};

// Expand and Contract share one group, closed by WS_GROUP on the distance box. Spin 2052 uses the
// plain style, so code must connect it to box 2051 and write the distance, which leaves room for
// fractions in the unit chosen in 1051. The distance has ids of its own instead of the width and
// height numbers, since there is a single amount and not a pair.
const DLG_ITEM_TEMPLATE expandContractItems[] = {
    {WC_BUTTON, 1120, "<- &Expand ->", kSizeFirstRadio, 10, 8, 60, 10},
    {WC_BUTTON, 1121, "-> &Contract <-", BS_AUTORADIOBUTTON, 10, 22, 60, 10},
    {WC_STATIC, IDC_STATIC, "&Distance:", SS_LEFT, 8, 40, 34, 8},
    {WC_EDIT, 2051, "", kSizeNumber | WS_GROUP, 44, 38, 36, 12},
    {UPDOWN_CLASS, 2052, "", kSizeSpin, 80, 38, 10, 12},
    {WC_STATIC, IDC_STATIC, "&Unit:", SS_LEFT, 8, 58, 20, 8},
    {WC_COMBOBOX, 1051, "", kSizeCombo, 44, 56, 46, 80},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 100, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, 26, 44, 14},
};

// Move Lens: Move To with the base's fields, Move By with its own two.
const DLG_ITEM_TEMPLATE moveLensItems[] = {
    {WC_BUTTON, 1118, "Move &To:", kSizeFirstRadio, 8, 8, 50, 10},
    {WC_BUTTON, 1119, "Move &By:", BS_AUTORADIOBUTTON, 84, 8, 50, 10},
    {WC_STATIC, 6135, "", SS_BITMAP, 14, 24, 8, 8},
    {WC_EDIT, 1056, "", kSizeNumber | WS_GROUP, 24, 22, 40, 12},
    {UPDOWN_CLASS, 1064, "", kSizeSpin, 64, 22, 10, 12},
    {WC_STATIC, 6136, "", SS_BITMAP, 14, 40, 8, 8},
    {WC_EDIT, 1057, "", kSizeNumber, 24, 38, 40, 12},
    {UPDOWN_CLASS, 1065, "", kSizeSpin, 64, 38, 10, 12},
    {WC_EDIT, 1124, "", kSizeNumber, 90, 22, 40, 12},
    {UPDOWN_CLASS, 1125, "", kSizeSpin, 130, 22, 10, 12},
    {WC_EDIT, 1126, "", kSizeNumber, 90, 38, 40, 12},
    {UPDOWN_CLASS, 1127, "", kSizeSpin, 130, 38, 10, 12},
    {WC_STATIC, IDC_STATIC, "&Unit:", SS_LEFT, 8, 58, 20, 8},
    {WC_COMBOBOX, 1051, "", kSizeCombo, 30, 56, 46, 80},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 150, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 150, 26, 44, 14},
};

// Scale Lens: Absolute with the base's fields and unit, Relative with two
// factors and In or Out, and the proportions.
const DLG_ITEM_TEMPLATE scaleLensItems[] = {
    {WC_BUTTON, 1120, "&Absolute:", kSizeFirstRadio, 8, 8, 50, 10},
    {WC_BUTTON, 1121, "&Relative:", BS_AUTORADIOBUTTON, 84, 8, 50, 10},
    {WC_STATIC, 6135, "", SS_BITMAP, 14, 24, 8, 8},
    {WC_EDIT, 1056, "", kSizeNumber | WS_GROUP, 24, 22, 40, 12},
    {UPDOWN_CLASS, 1064, "", kSizeSpin, 64, 22, 10, 12},
    {WC_STATIC, 6136, "", SS_BITMAP, 14, 40, 8, 8},
    {WC_EDIT, 1057, "", kSizeNumber, 24, 38, 40, 12},
    {UPDOWN_CLASS, 1065, "", kSizeSpin, 64, 38, 10, 12},
    {WC_STATIC, IDC_STATIC, "&Unit:", SS_LEFT, 8, 58, 20, 8},
    {WC_COMBOBOX, 1051, "", kSizeCombo, 30, 56, 46, 80},
    {WC_EDIT, 1128, "", kSizeNumber, 90, 22, 34, 12},
    {UPDOWN_CLASS, 1129, "", kSizeSpin, 124, 22, 10, 12},
    {WC_STATIC, IDC_STATIC, "x", SS_LEFT, 136, 24, 6, 8},
    {WC_EDIT, 1130, "", kSizeNumber, 90, 38, 34, 12},
    {UPDOWN_CLASS, 1131, "", kSizeSpin, 124, 38, 10, 12},
    {WC_STATIC, IDC_STATIC, "x", SS_LEFT, 136, 40, 6, 8},
    {WC_BUTTON, 1127, "&In", kSizeFirstRadio, 90, 56, 24, 10},
    {WC_BUTTON, 1010, "&Out", BS_AUTORADIOBUTTON, 116, 56, 28, 10},
    {WC_BUTTON, 1052, "Constrain &Proportions", kSizeCheck | WS_GROUP, 8, 74, 100, 10},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 150, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 150, 26, 44, 14},
};

// Document Information: the size in the unit, the resolution, and the
// two memory estimates.
const DLG_ITEM_TEMPLATE documentInfoItems[] = {
    {WC_BUTTON, IDC_STATIC, "Resolution:", BS_GROUPBOX, 4, 4, 150, 66},
    {WC_STATIC, 6135, "", SS_BITMAP, 10, 16, 8, 8},
    {WC_STATIC, 1101, "0", SS_LEFT, 22, 16, 50, 8},
    {WC_STATIC, 6136, "", SS_BITMAP, 10, 28, 8, 8},
    {WC_STATIC, 1107, "0", SS_LEFT, 22, 28, 50, 8},
    {WC_STATIC, 6131, "", SS_BITMAP, 78, 16, 8, 8},
    {WC_STATIC, IDC_STATIC, "&Unit :", SS_LEFT, 88, 16, 22, 8},
    {WC_COMBOBOX, 1102, "", kSizeCombo, 110, 14, 40, 80},
    {WC_EDIT, 1103, "", kSizeNumber, 22, 48, 44, 12},
    {UPDOWN_CLASS, 1104, "", kSizeSpin, 66, 48, 10, 12},
    {WC_STATIC, IDC_STATIC, "&Pixels/Inch", SS_LEFT, 80, 50, 44, 8},
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 4, 72, 150, 34},
    {WC_STATIC, 6133, "", SS_BITMAP, 10, 80, 8, 8},
    {WC_STATIC, 1105, "0", SS_RIGHT, 22, 80, 50, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 76, 80, 30, 8},
    {WC_STATIC, 6134, "", SS_BITMAP, 10, 92, 8, 8},
    {WC_STATIC, 1106, "0", SS_RIGHT, 22, 92, 50, 8},
    {WC_STATIC, IDC_STATIC, "KBytes", SS_LEFT, 76, 92, 30, 8},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 160, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 160, 26, 44, 14},
};

// Each row gives the dialog id, title, style, position, size, font, item array and item count. The
// count is the array's bytes divided by the bytes of one entry, so Rotate Image yields 7 and
// follows when a control is added. This works only while the names refer to real arrays; with a
// pointer the division would give a meaningless number. Each row names its array three times, and
// all three must agree, or the count would cut off controls or run past the end of the array.
const DLG_TEMPLATE sizeTemplates[] = {
    {6115, "Resize Image", kSizeDialog, 0, 0, 210, 184, "Tahoma", 8, resizeImageItems,
     sizeof resizeImageItems / sizeof resizeImageItems[0]},
    {20502, "New Image", kSizeDialog, 0, 0, 210, 188, "Tahoma", 8, fileNewItems,
     sizeof fileNewItems / sizeof fileNewItems[0]},
    {6130, "Canvas Size", kSizeDialog, 0, 0, 262, 200, "Tahoma", 8, canvasSizeItems,
     sizeof canvasSizeItems / sizeof canvasSizeItems[0]},
    {6129, "Rotate Image", kSizeDialog, 0, 0, 172, 82, "Tahoma", 8, rotateImageItems,
     sizeof rotateImageItems / sizeof rotateImageItems[0]},
    {6171, "Rotate Lens", kSizeDialog, 0, 0, 184, 52, "Tahoma", 8, rotateLensItems,
     sizeof rotateLensItems / sizeof rotateLensItems[0]},
    {6170, "Flip Lens", kSizeDialog, 0, 0, 184, 70, "Tahoma", 8, flipLensItems,
     sizeof flipLensItems / sizeof flipLensItems[0]},
    {6172, "Skew Lens", kSizeDialog, 0, 0, 184, 70, "Tahoma", 8, skewLensItems,
     sizeof skewLensItems / sizeof skewLensItems[0]},
    {6178, "Expand/Contract Lens", kSizeDialog, 0, 0, 150, 76, "Tahoma", 8, expandContractItems,
     sizeof expandContractItems / sizeof expandContractItems[0]},
    {6166, "Move Lens", kSizeDialog, 0, 0, 200, 76, "Tahoma", 8, moveLensItems,
     sizeof moveLensItems / sizeof moveLensItems[0]},
    {6168, "Scale Lens", kSizeDialog, 0, 0, 200, 90, "Tahoma", 8, scaleLensItems,
     sizeof scaleLensItems / sizeof scaleLensItems[0]},
    {6160, "Document Information", kSizeDialog, 0, 0, 210, 112, "Tahoma", 8, documentInfoItems,
     sizeof documentInfoItems / sizeof documentInfoItems[0]},
};

} // namespace

// Gives the set external linkage, which a const object at namespace scope lacks by default, so
// code in other source files can link to it.
extern const DLG_TEMPLATE_SET dialogSet_size_dialogs;
// The tables above sit in an unnamed namespace, so this object is the way to them from other
// source files. Its count comes from sizeTemplates itself: a new dialog needs an item array and a
// row there, and nothing here has to change.
const DLG_TEMPLATE_SET dialogSet_size_dialogs = {sizeTemplates, sizeof sizeTemplates / sizeof sizeTemplates[0]};
