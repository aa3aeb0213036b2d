// The dialog templates of app/panels/dialogs: Name, the library list,
// Compute, Rasterize to Image Clip, the Global Source Image List, and the
// print dialog with its placement preview.
#include "app/res/dialog_templates.h"

namespace {

// WS_VISIBLE is not set. A modal call shows the dialog by itself, but a dialog created modeless
// from one of these templates stays hidden until code shows it.
constexpr uint32_t kDlgStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// There is no ES_NUMBER, so these fields take any text and the code that reads a number has to
// deal with letters, signs and an empty field. That is also what lets the name field 1005 share
// the style. Without ES_AUTOHSCROLL, typing would stop at the right edge of the box.
constexpr uint32_t kDlgNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// UDS_ALIGNRIGHT and UDS_ARROWKEYS work on a buddy edit, but UDS_AUTOBUDDY is not set, so the
// pairing has to be made with UDM_SETBUDDY. Without UDS_SETBUDDYINT the control does not write its
// position into the edit either; the print scale 1289 adds that flag.
constexpr uint32_t kDlgSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT;
// For a drop-down list the template height covers the opened list and not just the closed box. The
// 120 of combo box 1108 is therefore no overlap with the rows below it, and a height cut to one
// line could leave no room for the list.
constexpr uint32_t kDlgList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr uint32_t kDlgPush = BS_PUSHBUTTON | WS_TABSTOP;
// WS_GROUP closes whatever group of radio buttons comes before the default button and puts the
// push buttons after it in a group of their own. Enter presses this button, so a dialog should
// have just one.
constexpr uint32_t kDlgDefault = BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP;

// Labels that share IDC_STATIC cannot be told apart by id; a label whose text must change at run
// time needs an id of its own. The button captioned Add is IDOK, so Enter in the name field adds.
const DLG_ITEM_TEMPLATE nameItems[] = {
    {WC_STATIC, IDC_STATIC, "&Name:", SS_LEFT, 6, 9, 24, 8},
    {WC_EDIT, 1005, "", kDlgNumber, 32, 7, 120, 12},
    {WC_BUTTON, 1, "&Add", kDlgDefault, 158, 6, 44, 14},
    {WC_BUTTON, 2, "Cancel", kDlgPush, 158, 24, 44, 14},
};

// A library combo box with its "New" button, the host of the library list
// handlers.
const DLG_ITEM_TEMPLATE libraryListItems[] = {
    {WC_STATIC, IDC_STATIC, "&Library:", SS_LEFT, 6, 9, 30, 8},
    {WC_COMBOBOX, 1246, "", kDlgList, 38, 7, 110, 80},
    {WC_BUTTON, 1244, "&New", kDlgPush, 152, 6, 40, 14},
    {WC_BUTTON, 1, "OK", kDlgDefault, 60, 28, 44, 14},
    {WC_BUTTON, 2, "Cancel", kDlgPush, 110, 28, 44, 14},
};

// The ids do not follow the rows, so controls have to be paired by hand. The source buttons 1109,
// 1112 and 1113 belong to the texts 1110, 1114 and 1115, and the edits 1006, 1008 and 1116 to the
// spin controls 1007, 1118 and 1117. SS_NOTIFY on the colour box 1119 makes it report clicks to
// the dialog.
const DLG_ITEM_TEMPLATE computeItems[] = {
    {WC_STATIC, IDC_STATIC, "&Blending:", SS_LEFT, 6, 8, 34, 8},
    {WC_COMBOBOX, 1108, "", kDlgList, 42, 6, 80, 120},
    {WC_STATIC, 1111, "", SS_LEFT, 6, 24, 220, 8},
    {WC_BUTTON, 1109, "Source&1...", kDlgPush, 6, 38, 50, 14},
    {WC_STATIC, 1110, "", SS_LEFT, 60, 41, 170, 8},
    {WC_BUTTON, 1112, "Source&2...", kDlgPush, 6, 56, 50, 14},
    {WC_STATIC, 1114, "", SS_LEFT, 60, 59, 170, 8},
    {WC_BUTTON, 1113, "Source&3...", kDlgPush, 6, 74, 50, 14},
    {WC_STATIC, 1115, "", SS_LEFT, 60, 77, 170, 8},
    {WC_STATIC, IDC_STATIC, "&Intensity:", SS_LEFT, 6, 98, 40, 8},
    {WC_EDIT, 1006, "", kDlgNumber, 48, 96, 36, 12},
    {UPDOWN_CLASS, 1007, "", kDlgSpin, 84, 96, 10, 12},
    {WC_STATIC, IDC_STATIC, "Levels", SS_LEFT, 98, 98, 30, 8},
    {WC_STATIC, IDC_STATIC, "&Amount:", SS_LEFT, 6, 114, 40, 8},
    {WC_EDIT, 1008, "", kDlgNumber, 48, 112, 36, 12},
    {UPDOWN_CLASS, 1118, "", kDlgSpin, 84, 112, 10, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 98, 114, 10, 8},
    {WC_STATIC, IDC_STATIC, "&Color:", SS_LEFT, 134, 98, 26, 8},
    {WC_STATIC, 1119, "", SS_NOTIFY | SS_SUNKEN, 162, 96, 24, 14},
    {WC_STATIC, IDC_STATIC, "&Scale:", SS_LEFT, 6, 130, 40, 8},
    {WC_EDIT, 1116, "", kDlgNumber, 48, 128, 36, 12},
    {UPDOWN_CLASS, 1117, "", kDlgSpin, 84, 128, 10, 12},
    {WC_BUTTON, 1, "OK", kDlgDefault, 236, 6, 44, 14},
    {WC_BUTTON, 2, "Cancel", kDlgPush, 236, 24, 44, 14},
};

// Condition and Color Range form one radio group, which ends at edit 1197 because that edit
// carries WS_GROUP. The nine H, S and B buttons each have WS_GROUP and so stand alone: Windows
// does not clear 1204 when 1013 is chosen, and any exclusion between rows has to come from the
// dialog code. Combo box 1202 is owner-drawn, so its parent must handle WM_DRAWITEM, while
// CBS_HASSTRINGS keeps the item texts readable from the control.
const DLG_ITEM_TEMPLATE rasterizeItems[] = {
    {WC_BUTTON, 1196, "&Condition:", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 6, 8, 50, 10},
    {WC_COMBOBOX, 1195, "", kDlgList, 60, 6, 70, 60},
    {WC_BUTTON, 1201, "Color &Range:", BS_AUTORADIOBUTTON, 6, 24, 56, 10},
    {WC_BUTTON, IDC_STATIC, "Selection Pixel Range", BS_GROUPBOX, 6, 38, 126, 34},
    {WC_STATIC, IDC_STATIC, "M&in.", SS_LEFT, 10, 52, 16, 8},
    {WC_EDIT, 1197, "", kDlgNumber | WS_GROUP, 28, 50, 28, 12},
    {WC_STATIC, IDC_STATIC, "M&ax.", SS_LEFT, 62, 52, 16, 8},
    {WC_EDIT, 1198, "", kDlgNumber, 80, 50, 28, 12},
    {WC_STATIC, 1217, "", SS_LEFT, 10, 64, 118, 6},
    {WC_BUTTON, IDC_STATIC, "Background Pixel Range", BS_GROUPBOX, 6, 76, 126, 34},
    {WC_STATIC, IDC_STATIC, "Mi&n.", SS_LEFT, 10, 90, 16, 8},
    {WC_EDIT, 1199, "", kDlgNumber, 28, 88, 28, 12},
    {WC_STATIC, IDC_STATIC, "Ma&x.", SS_LEFT, 62, 90, 16, 8},
    {WC_EDIT, 1200, "", kDlgNumber, 80, 88, 28, 12},
    {WC_STATIC, 1216, "", SS_LEFT, 10, 102, 118, 6},
    {WC_BUTTON, IDC_STATIC, "Co&mbine:", BS_GROUPBOX, 138, 4, 100, 28},
    {WC_COMBOBOX, 1203, "", kDlgList, 144, 14, 88, 60},
    {WC_BUTTON, IDC_STATIC, "Replace &What?:", BS_GROUPBOX, 138, 36, 150, 90},
    {WC_COMBOBOX, 1202, "", kDlgList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 144, 46, 88, 70},
    {WC_STATIC, IDC_STATIC, "Color", SS_LEFT, 144, 64, 40, 8},
    {WC_STATIC, 1209, "", SS_NOTIFY | SS_SUNKEN, 186, 62, 18, 12},
    {WC_BUTTON, 1204, "H", BS_AUTORADIOBUTTON | WS_GROUP, 210, 64, 20, 10},
    {WC_BUTTON, 1205, "S", BS_AUTORADIOBUTTON | WS_GROUP, 232, 64, 20, 10},
    {WC_BUTTON, 1206, "B", BS_AUTORADIOBUTTON | WS_GROUP, 254, 64, 20, 10},
    {WC_STATIC, IDC_STATIC, "Selection", SS_LEFT, 144, 80, 40, 8},
    {WC_STATIC, 1210, "", SS_SUNKEN, 186, 78, 18, 12},
    {WC_BUTTON, 1013, "H", BS_AUTORADIOBUTTON | WS_GROUP, 210, 80, 20, 10},
    {WC_BUTTON, 1014, "S", BS_AUTORADIOBUTTON | WS_GROUP, 232, 80, 20, 10},
    {WC_BUTTON, 1015, "B", BS_AUTORADIOBUTTON | WS_GROUP, 254, 80, 20, 10},
    {WC_STATIC, IDC_STATIC, "Background", SS_LEFT, 144, 96, 40, 8},
    {WC_STATIC, 1220, "", SS_SUNKEN, 186, 94, 18, 12},
    {WC_BUTTON, 1016, "H", BS_AUTORADIOBUTTON | WS_GROUP, 210, 96, 20, 10},
    {WC_BUTTON, 1017, "S", BS_AUTORADIOBUTTON | WS_GROUP, 232, 96, 20, 10},
    {WC_BUTTON, 1018, "B", BS_AUTORADIOBUTTON | WS_GROUP, 254, 96, 20, 10},
    {WC_STATIC, 1212, "Link Lines", SS_LEFT, 144, 110, 100, 8},
    {WC_STATIC, 1225, "", SS_SUNKEN, 260, 108, 18, 12},
    {WC_STATIC, IDC_STATIC, "&Opacity :", SS_LEFT, 6, 118, 34, 8},
    {WC_EDIT, 1208, "", kDlgNumber, 42, 116, 28, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 72, 118, 10, 8},
    {WC_STATIC, 1215, "", SS_LEFT, 86, 118, 46, 8},
    {WC_BUTTON, 1, "OK", kDlgDefault, 294, 6, 44, 14},
    {WC_BUTTON, 2, "Cancel", kDlgPush, 294, 24, 44, 14},
    {WC_BUTTON, 3, "&Default", kDlgPush, 294, 42, 44, 14},
};

// The strip 1247 is 306 units wide, which makes six cells of 51. The check boxes 1195 to 1200
// follow the same step, x = 27 + 51 * n, so the last is at 282 and each sits centred under its
// cell. Their ids run in sequence, so cell n has the box 1195 + n. The text "#6251" of the
// SS_BITMAP control names a bitmap resource by number.
const DLG_ITEM_TEMPLATE sourceListItems[] = {
    {WC_BUTTON, 1, "&Done", kDlgDefault, 318, 6, 50, 14},
    {WC_BUTTON, 1001, "&Attach Image", kDlgPush, 318, 24, 50, 14},
    {WC_BUTTON, 2, "Cancel", kDlgPush, 318, 42, 50, 14},
    {WC_STATIC, 1247, "", SS_SUNKEN, 6, 6, 306, 60},
    {WC_STATIC, 1249, "#6251", SS_BITMAP | SS_NOTIFY, 330, 70, 26, 26},
    {WC_STATIC, IDC_STATIC, "Double-click a thumbnail to set the Source Image.", SS_LEFT, 6, 84, 300, 8},
    {WC_STATIC, 2105, "Drag and Drop a thumbnail into the Recycle Bin to remove it.", SS_LEFT, 6, 94, 300, 8},
    {WC_STATIC, 2410, "", SS_LEFT, 6, 110, 360, 8},
    {WC_BUTTON, 1195, "", BS_AUTOCHECKBOX | WS_TABSTOP, 27, 70, 10, 10},
    {WC_BUTTON, 1196, "", BS_AUTOCHECKBOX | WS_TABSTOP, 78, 70, 10, 10},
    {WC_BUTTON, 1197, "", BS_AUTOCHECKBOX | WS_TABSTOP, 129, 70, 10, 10},
    {WC_BUTTON, 1198, "", BS_AUTOCHECKBOX | WS_TABSTOP, 180, 70, 10, 10},
    {WC_BUTTON, 1199, "", BS_AUTOCHECKBOX | WS_TABSTOP, 231, 70, 10, 10},
    {WC_BUTTON, 1200, "", BS_AUTOCHECKBOX | WS_TABSTOP, 282, 70, 10, 10},
};

// The print dialog's standard controls with the scale field and the
// preview button.
const DLG_ITEM_TEMPLATE printItems[] = {
    {WC_BUTTON, IDC_STATIC, "Printer", BS_GROUPBOX, 6, 4, 252, 70},
    {WC_STATIC, IDC_STATIC, "&Name:", SS_LEFT, 12, 18, 30, 8},
    {WC_COMBOBOX, 1139, "", kDlgList, 44, 16, 150, 80},
    {WC_BUTTON, 1025, "P&roperties", kDlgPush, 198, 15, 54, 14},
    {WC_STATIC, IDC_STATIC, "Status:", SS_LEFT, 12, 34, 30, 8},
    {WC_STATIC, 1099, "Ready", SS_LEFT, 44, 34, 150, 8},
    {WC_STATIC, IDC_STATIC, "Type:", SS_LEFT, 12, 44, 30, 8},
    {WC_STATIC, 1098, "PDF", SS_LEFT, 44, 44, 150, 8},
    {WC_STATIC, IDC_STATIC, "Where:", SS_LEFT, 12, 54, 30, 8},
    {WC_STATIC, 1101, "", SS_LEFT, 44, 54, 150, 8},
    {WC_STATIC, IDC_STATIC, "Comment:", SS_LEFT, 12, 64, 30, 8},
    {WC_STATIC, 1100, "", SS_LEFT, 44, 64, 150, 8},
    {WC_BUTTON, 1040, "Print to fi&le", BS_AUTOCHECKBOX | WS_TABSTOP, 198, 62, 56, 10, WS_VISIBLE},
    {WC_BUTTON, IDC_STATIC, "Print Range:", BS_GROUPBOX, 6, 78, 124, 64},
    {WC_BUTTON, 1056, "&All", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 90, 60, 10},
    {WC_BUTTON, 1057, "&Selection", BS_AUTORADIOBUTTON, 12, 102, 60, 10},
    {WC_BUTTON, 1058, "Pa&ges", BS_AUTORADIOBUTTON, 12, 114, 40, 10},
    {WC_EDIT, 1152, "", kDlgNumber, 54, 114, 24, 12},
    {WC_EDIT, 1153, "", kDlgNumber, 90, 114, 24, 12},
    {WC_BUTTON, IDC_STATIC, "Copies:", BS_GROUPBOX, 136, 78, 122, 64},
    {WC_STATIC, IDC_STATIC, "Number of &copies:", SS_LEFT, 142, 92, 64, 8},
    {WC_EDIT, 1154, "1", kDlgNumber, 210, 90, 30, 12},
    {WC_BUTTON, 1041, "C&ollate", BS_AUTOCHECKBOX | WS_TABSTOP, 142, 110, 60, 10},
    {WC_BUTTON, IDC_STATIC, " Scale ", BS_GROUPBOX, 6, 146, 124, 40},
    {WC_STATIC, IDC_STATIC, "&Scale:", SS_LEFT, 12, 162, 26, 8},
    {WC_EDIT, 1288, "", kDlgNumber, 40, 160, 36, 12},
    {UPDOWN_CLASS, 1289, "", kDlgSpin | UDS_SETBUDDYINT, 76, 160, 10, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 90, 162, 10, 8},
    {WC_BUTTON, 1295, "&Preview", kDlgPush, 136, 160, 50, 14},
    {WC_BUTTON, 1, "OK", kDlgDefault, 152, 176, 50, 14},
    {WC_BUTTON, 2, "Cancel", kDlgPush, 208, 176, 50, 14},
};

// The static 1113 has no text and marks the preview area, with 9 units free on either side: 9 +
// 208 + 9 = 226, the dialog width. Horizontal and vertical dialog units differ in pixels, so its
// proportions on screen are not 208 to 253.
const DLG_ITEM_TEMPLATE previewItems[] = {
    {WC_BUTTON, 1, "OK", kDlgDefault, 60, 266, 50, 14},
    {WC_BUTTON, 2, "Cancel", kDlgPush, 116, 266, 50, 14},
    {WC_STATIC, 1113, "", SS_LEFT, 9, 7, 208, 253},
};

// Each entry names its item array twice, once as the pointer and once in the sizeof count. Both
// must be the same array, or controls are dropped or the read runs past the end. Dialog 6470 uses
// another font than the rest, so its units can come out at a different size in pixels. The Print
// items keep ids of the common print dialog, such as 1139 for cmb4 and 1056 for rad1; renumbering
// them would break code that relies on those names.
const DLG_TEMPLATE dialogs2Templates[] = {
    {6324, "Name", kDlgStyle, 0, 0, 208, 44, "Tahoma", 8, nameItems, sizeof nameItems / sizeof nameItems[0]},
    {6328, "Library", kDlgStyle, 0, 0, 198, 48, "Tahoma", 8, libraryListItems,
     sizeof libraryListItems / sizeof libraryListItems[0]},
    {6162, "Compute", kDlgStyle, 0, 0, 286, 148, "Tahoma", 8, computeItems,
     sizeof computeItems / sizeof computeItems[0]},
    {6185, "Rasterize to Image Clip", kDlgStyle, 0, 0, 344, 134, "Tahoma", 8, rasterizeItems,
     sizeof rasterizeItems / sizeof rasterizeItems[0]},
    {6470, "Global Source Image List", kDlgStyle, 0, 0, 375, 127, "MS Sans Serif", 8, sourceListItems,
     sizeof sourceListItems / sizeof sourceListItems[0]},
    {6243, "Print", kDlgStyle, 0, 0, 265, 194, "Tahoma", 8, printItems, sizeof printItems / sizeof printItems[0]},
    {6244, "Preview", kDlgStyle, 0, 0, 226, 286, "Tahoma", 8, previewItems,
     sizeof previewItems / sizeof previewItems[0]},
};

} // namespace

// The extern keyword is needed here because the definition below is const and would otherwise be
// invisible to the linker.
extern const DLG_TEMPLATE_SET dialogSet_panels_dialogs2;
// The count follows the table, so a template added there needs no change here. Its id must not
// repeat one already in use, since a search by id could then find the wrong dialog.
const DLG_TEMPLATE_SET dialogSet_panels_dialogs2 = {dialogs2Templates,
                                                    sizeof dialogs2Templates / sizeof dialogs2Templates[0]};
