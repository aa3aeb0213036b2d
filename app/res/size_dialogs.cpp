// The dialog templates of the size dialogs (app/panels/size): New Image,
// Resize Image and Canvas Size, on the fields of the image-size dialog base.
#include "app/res/dialog_templates.h"

namespace {

constexpr uint32_t kSizeNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
constexpr uint32_t kSizeSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT;
constexpr uint32_t kSizeCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr uint32_t kSizeCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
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

const DLG_TEMPLATE sizeTemplates[] = {
    {6115, "Resize Image", kSizeDialog, 0, 0, 210, 184, "Tahoma", 8, resizeImageItems,
     sizeof resizeImageItems / sizeof resizeImageItems[0]},
    {20502, "New Image", kSizeDialog, 0, 0, 210, 188, "Tahoma", 8, fileNewItems,
     sizeof fileNewItems / sizeof fileNewItems[0]},
    {6130, "Canvas Size", kSizeDialog, 0, 0, 262, 200, "Tahoma", 8, canvasSizeItems,
     sizeof canvasSizeItems / sizeof canvasSizeItems[0]},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_size_dialogs;
const DLG_TEMPLATE_SET dialogSet_size_dialogs = {sizeTemplates, sizeof sizeTemplates / sizeof sizeTemplates[0]};
