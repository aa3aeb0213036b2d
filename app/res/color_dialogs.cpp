// The colour dialogs' templates (app/effect_dialogs): Histogram,
// Selective Color Correction and End Points, then Posterize, Color
// Change, Color Spread and Threshold.  The previews sit at the top where
// a dialog has them, the opacity group and the buttons at the bottom.
#include "app/res/dialog_templates.h"

namespace {

// Holds the constant data for seven colour dialogs. Macros supply the parts that repeat: six of
// the dialogs open with COLOR_PREVIEWS and close with COLOR_OPACITY_AND_BUTTONS, and their own
// controls lie between, while Color Spread is narrower and writes out all its rows. The item
// arrays are joined to ID, caption and size in colorTemplates, which dialogSet_color_dialogs
// exports. The macros are expanded where the arrays and the table are defined, so they can be
// undefined right after the table.
constexpr uint32_t kColorEdit = ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP;
// Sets neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT: by itself the control is not tied to the edit
// beside it and writes no number there.
constexpr uint32_t kColorSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT | WS_TABSTOP;
constexpr uint32_t kColorList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Expands to six rows without a closing comma, so the place of use adds it. The group box ends at
// 3 + 93 = 96, which is why the dialogs' own rows begin at 100 or lower. A changed ID or position
// here affects all six dialogs that use it.
#define COLOR_PREVIEWS                                                                                       \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 180, 93},                                                  \
        {WC_STATIC, IDC_STATIC, "Before:", SS_LEFT, 13, 11, 40, 8},                                           \
        {WC_STATIC, 1116, "", SS_BLACKFRAME, 13, 20, 70, 60},                                                 \
        {WC_STATIC, IDC_STATIC, "After:", SS_LEFT, 100, 11, 40, 8},                                           \
        {WC_STATIC, 1115, "", SS_BLACKFRAME, 100, 20, 70, 60},                                                \
        {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 13, 80, 15, 15}

// Expands to eight rows placed from top, the upper edge of the opacity box. The buttons start at
// top + 32 and end at top + 46, so the dialog must be higher than that: with 236 in Histogram they
// end at 282 of 286. The argument is pasted in as written, so give it a plain number.
#define COLOR_OPACITY_AND_BUTTONS(top)                                                                       \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, top, 180, 27},                                                \
        {WC_STATIC, 2200, "&Opacity:", SS_LEFT, 12, top + 10, 28, 8},                                         \
        {WC_EDIT, 1070, "", kColorEdit, 40, top + 8, 18, 12},                                                 \
        {WC_STATIC, 1068, "", SS_BLACKFRAME, 61, top + 11, 108, 5},                                           \
        {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 174, top + 10, 8, 8},                                           \
        {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 55, top + 32, 40, 14},                            \
        {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, top + 32, 40, 14},                          \
        {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 145, top + 32, 40, 14}

// The places line up with frame 1313, which spans 40 to 120 both across and, from 100 to 180,
// down. Bar 1317 below has the same left edge and width, and edits 1234 and 1235 sit at its two
// ends, the second ending at 96 + 24 = 120. Edits 1236 and 1237 stand beside the top and bottom of
// the upright bar 1118.
const DLG_ITEM_TEMPLATE histogramItems[] = {
    COLOR_PREVIEWS,
    {WC_BUTTON, 1125, "", BS_PUSHBUTTON | WS_TABSTOP, 13, 100, 22, 14},
    {WC_STATIC, 1313, "", SS_BLACKFRAME, 40, 100, 80, 80, WS_VISIBLE},
    {WC_EDIT, 1236, "", kColorEdit, 150, 100, 24, 12},
    {WC_STATIC, 1118, "", SS_BLACKFRAME, 130, 114, 8, 64},
    {WC_EDIT, 1237, "", kColorEdit, 150, 170, 24, 12},
    {WC_STATIC, 1317, "", SS_BLACKFRAME, 40, 186, 80, 8},
    {WC_EDIT, 1234, "", kColorEdit, 40, 198, 24, 12},
    {WC_EDIT, 1235, "", kColorEdit, 96, 198, 24, 12},
    {WC_STATIC, IDC_STATIC, "&Gamma", SS_LEFT, 13, 218, 26, 8},
    {WC_EDIT, 1316, "", kColorEdit, 40, 216, 24, 12},
    {WC_STATIC, 1315, "", SS_BLACKFRAME, 70, 219, 100, 5},
    COLOR_OPACITY_AND_BUTTONS(236),
};

// One ink row of five controls. The label comes directly before the edit so that its mnemonic
// leads there. Label and percent sign sit 2 units below y and the bar 3, to centre them on the
// 12-unit edit: for Cyan, y = 136 gives 138, 138 and 139.
#define SCC_PLATE(label, edit, slider, mode, y)                                                              \
    {WC_STATIC, IDC_STATIC, label, SS_LEFT, 13, y + 2, 36, 8}, {WC_EDIT, edit, "", kColorEdit, 50, y, 24, 12}, \
        {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 76, y + 2, 8, 8},                                               \
        {WC_STATIC, slider, "", SS_BLACKFRAME, 86, y + 3, 70, 5},                                             \
        {WC_BUTTON, mode, "", BS_PUSHBUTTON | WS_TABSTOP, 162, y, 18, 12}

// Reset shares a line with OK, Cancel and Apply: its 270 is the macro's 238 + 32, so both numbers
// have to change together. The statics 1199 and 1323 carry SS_NOTIFY, without which a static does
// not report clicks to the dialog.
const DLG_ITEM_TEMPLATE selectiveColorItems[] = {
    COLOR_PREVIEWS,
    {WC_STATIC, IDC_STATIC, "Co&lors:", SS_LEFT, 13, 102, 30, 8},
    {WC_COMBOBOX, 1318, "", kColorList, 50, 100, 70, 120},
    {WC_STATIC, 1199, "", SS_NOTIFY | SS_BLACKFRAME, 126, 100, 20, 14},
    {WC_STATIC, 1323, "#6172", SS_NOTIFY | SS_CENTER, 152, 100, 16, 14},
    {WC_STATIC, 1327, "&Tolerance:", SS_LEFT, 13, 120, 36, 8},
    {WC_EDIT, 1087, "", kColorEdit, 50, 118, 24, 12},
    {UPDOWN_CLASS, 1324, "", kColorSpin, 74, 118, 10, 12},
    SCC_PLATE("&Cyan", 1121, 1080, 1319, 136),
    SCC_PLATE("&Magenta", 1326, 1325, 1320, 152),
    SCC_PLATE("&Yellow", 1167, 246, 1321, 168),
    SCC_PLATE("&Black", 1123, 1091, 1322, 184),
    {WC_BUTTON, 1243, "&Reset", BS_PUSHBUTTON | WS_TABSTOP, 10, 270, 40, 14},
    COLOR_OPACITY_AND_BUTTONS(238),
};

// One row holds the black value on the left and the white value on the right, each edit followed
// by its spin control at the edit's right edge: 20 + 28 = 48 and 120 + 28 = 148.
#define END_POINTS_ROW(icon, black, blackSpin, white, whiteSpin, y)                                          \
    {WC_EDIT, black, "", kColorEdit, 20, y, 28, 12}, {UPDOWN_CLASS, blackSpin, "", kColorSpin, 48, y, 10, 12}, \
        {WC_STATIC, icon, "", SS_CENTER, 70, y + 2, 40, 8},                                                   \
        {WC_EDIT, white, "", kColorEdit, 120, y, 28, 12},                                                     \
        {UPDOWN_CLASS, whiteSpin, "", kColorSpin, 148, y, 10, 12}

// The two radio buttons have IDs in the reverse of their screen order: 1309 is Black on the left,
// 1308 White on the right. A call such as CheckRadioButton, which takes the lowest and highest ID,
// needs 1308 first. In the value rows the IDs 1169 to 1180 run on without a gap, but the first row
// starts with 1310 and 1311, so its IDs cannot be computed from the others.
const DLG_ITEM_TEMPLATE endPointsItems[] = {
    COLOR_PREVIEWS,
    {WC_STATIC, IDC_STATIC, "B&rightness:", SS_LEFT, 13, 102, 40, 8},
    {WC_STATIC, 1117, "", SS_BLACKFRAME, 56, 103, 110, 8},
    {WC_STATIC, 1234, "0", SS_LEFT, 56, 114, 20, 8},
    {WC_STATIC, 1235, "100", SS_RIGHT, 146, 114, 20, 8},
    {WC_BUTTON, 1309, "&Black Point", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 13, 128, 60, 10},
    {WC_BUTTON, 1308, "&White Point", BS_AUTORADIOBUTTON, 113, 128, 60, 10},
    {WC_STATIC, 1140, "#6172", SS_NOTIFY | SS_CENTER, 76, 126, 16, 14},
    {WC_STATIC, 1312, "#6172", SS_NOTIFY | SS_CENTER, 170, 126, 16, 14},
    END_POINTS_ROW(1128, 1310, 1311, 1167, 1168, 144),
    END_POINTS_ROW(1129, 1169, 1170, 1171, 1172, 160),
    END_POINTS_ROW(1130, 1173, 1174, 1175, 1176, 176),
    END_POINTS_ROW(1131, 1177, 1178, 1179, 1180, 192),
    COLOR_OPACITY_AND_BUTTONS(232),
};

// The label is a button whose kind comes from labelStyle. Here y is the button's top; the bar lies
// 3 lower and the edit 1 higher, so 128 gives 131 and 127.
#define LEVEL_ROW(label, labelStyle, edit, slider, y)                                                       \
    {WC_BUTTON, label, "", labelStyle, 13, y, 22, 10}, {WC_STATIC, slider, "", SS_BLACKFRAME, 40, y + 3, 100, 5}, \
        {WC_EDIT, edit, "", kColorEdit, 146, y - 1, 28, 12}

// The three rows repeat the places and IDs of LEVEL_ROW in Color Change, but the labels are
// statics with text instead of check boxes. Bar and edit IDs follow no common step (1006 and 1005,
// 1026 and 1010, 1027 and 1029), so code has to list the pairs.
const DLG_ITEM_TEMPLATE posterizeItems[] = {
    COLOR_PREVIEWS,
    {WC_STATIC, IDC_STATIC, "Color &Mode:", SS_LEFT, 13, 102, 44, 8},
    {WC_COMBOBOX, 1012, "", kColorList, 60, 100, 60, 60},
    {WC_BUTTON, IDC_STATIC, "Color Levels:", BS_GROUPBOX, 7, 116, 180, 58},
    {WC_STATIC, 1276, "&R", SS_LEFT, 13, 128, 22, 8},
    {WC_STATIC, 1006, "", SS_BLACKFRAME, 40, 131, 100, 5},
    {WC_EDIT, 1005, "", kColorEdit, 146, 127, 28, 12},
    {WC_STATIC, 1277, "&G", SS_LEFT, 13, 144, 22, 8},
    {WC_STATIC, 1026, "", SS_BLACKFRAME, 40, 147, 100, 5},
    {WC_EDIT, 1010, "", kColorEdit, 146, 143, 28, 12},
    {WC_STATIC, 1278, "&B", SS_LEFT, 13, 160, 22, 8},
    {WC_STATIC, 1027, "", SS_BLACKFRAME, 40, 163, 100, 5},
    {WC_EDIT, 1029, "", kColorEdit, 146, 159, 28, 12},
    COLOR_OPACITY_AND_BUTTONS(178),
};

// The mode list is drawn above the tolerance rows but listed after them, so Tab reaches it after
// their check boxes and edits.
const DLG_ITEM_TEMPLATE colorChangeItems[] = {
    COLOR_PREVIEWS,
    {WC_BUTTON, IDC_STATIC, "Tolerance:", BS_GROUPBOX, 7, 116, 180, 58},
    LEVEL_ROW(1276, BS_AUTOCHECKBOX | WS_TABSTOP, 1005, 1006, 128),
    LEVEL_ROW(1277, BS_AUTOCHECKBOX | WS_TABSTOP, 1010, 1026, 144),
    LEVEL_ROW(1278, BS_AUTOCHECKBOX | WS_TABSTOP, 1029, 1027, 160),
    {WC_STATIC, IDC_STATIC, "&Color Mode:", SS_LEFT, 13, 102, 44, 8},
    {WC_COMBOBOX, 1012, "", kColorList, 60, 100, 60, 60},
    COLOR_OPACITY_AND_BUTTONS(178),
};

// Has its own opacity row and buttons, because the shared ones are laid out for a box 180 units
// wide and this dialog measures 151. The letter o stands 4 units above the Angle label, so that it
// reads as a degree sign.
const DLG_ITEM_TEMPLATE colorSpreadItems[] = {
    {WC_STATIC, IDC_STATIC, "&Type:", SS_LEFT, 13, 9, 26, 8},
    {WC_COMBOBOX, 1273, "", kColorList, 44, 7, 90, 90},
    {WC_BUTTON, IDC_STATIC, "Colors:", BS_GROUPBOX, 7, 24, 138, 34},
    {WC_STATIC, IDC_STATIC, "&Start", SS_LEFT, 13, 38, 20, 8},
    {WC_STATIC, 1199, "", SS_NOTIFY | SS_BLACKFRAME, 36, 34, 30, 16},
    {WC_STATIC, IDC_STATIC, "&End", SS_LEFT, 76, 38, 20, 8},
    {WC_STATIC, 1274, "", SS_NOTIFY | SS_BLACKFRAME, 98, 34, 30, 16},
    {WC_STATIC, IDC_STATIC, "An&gle:", SS_LEFT, 13, 70, 26, 8},
    {WC_EDIT, 1200, "", kColorEdit, 44, 68, 26, 12},
    {UPDOWN_CLASS, 1201, "", kColorSpin, 70, 68, 10, 12},
    {WC_STATIC, IDC_STATIC, "o", SS_LEFT, 82, 66, 6, 8},
    {WC_STATIC, 1191, "Angle Wheel", SS_BLACKFRAME, 104, 62, 30, 30},
    {WC_STATIC, IDC_STATIC, "&Depth:", SS_LEFT, 13, 100, 26, 8},
    {WC_EDIT, 1202, "", kColorEdit, 44, 98, 26, 12},
    {UPDOWN_CLASS, 1203, "", kColorSpin, 70, 98, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 84, 100, 24, 8},
    {WC_STATIC, IDC_STATIC, "&Opacity:", SS_LEFT, 13, 122, 28, 8},
    {WC_EDIT, 1070, "", kColorEdit, 44, 120, 18, 12},
    {WC_STATIC, 1068, "", SS_BLACKFRAME, 66, 123, 66, 5},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 136, 122, 8, 8},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 13, 150, 40, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 57, 150, 40, 14},
    {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 101, 150, 40, 14},
};

// Bar 1069 ends at 208 + 5 = 213, just above the opacity box at 216; a further row needs a larger
// top and an equally larger height in the table.
const DLG_ITEM_TEMPLATE thresholdItems[] = {
    COLOR_PREVIEWS,
    {WC_STATIC, 2130, "", SS_BLACKFRAME, 40, 100, 100, 80, WS_VISIBLE},
    {WC_STATIC, IDC_STATIC, "&Threshold Level:", SS_LEFT, 13, 194, 60, 8},
    {WC_EDIT, 1071, "", kColorEdit, 76, 192, 28, 12},
    {WC_STATIC, 1069, "", SS_BLACKFRAME, 13, 208, 160, 5},
    COLOR_OPACITY_AND_BUTTONS(216),
};

// The width is fixed at 194 to suit the shared boxes, which end at 7 + 180 = 187. The items
// argument must be an array, since sizeof counts its rows.
#define COLOR_TEMPLATE(id, caption, height, items)                                                           \
    {id, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 194, height, "Tahoma", \
     8, items, sizeof items / sizeof items[0]}

// The rows are not sorted by ID (6262 is followed by 6252, 30724 by 6227), so a lookup cannot rely
// on their order.
const DLG_TEMPLATE colorTemplates[] = {
    COLOR_TEMPLATE(6261, "Histogram", 286, histogramItems),
    COLOR_TEMPLATE(6262, "Selective Color Correction", 287, selectiveColorItems),
    COLOR_TEMPLATE(6252, "End Points", 282, endPointsItems),
    COLOR_TEMPLATE(20503, "Posterize", 228, posterizeItems),
    COLOR_TEMPLATE(30724, "Color Change", 228, colorChangeItems),
    {6227, "Color Spread", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 151, 170, "Tahoma", 8,
     colorSpreadItems, sizeof colorSpreadItems / sizeof colorSpreadItems[0]},
    COLOR_TEMPLATE(6322, "Threshold", 266, thresholdItems),
};

#undef COLOR_TEMPLATE
#undef LEVEL_ROW
#undef END_POINTS_ROW
#undef SCC_PLATE
#undef COLOR_OPACITY_AND_BUTTONS
#undef COLOR_PREVIEWS

} // namespace

// Gives the set external linkage, which a const at namespace scope lacks without an earlier extern
// declaration.
extern const DLG_TEMPLATE_SET dialogSet_color_dialogs;
const DLG_TEMPLATE_SET dialogSet_color_dialogs = {colorTemplates, sizeof colorTemplates / sizeof colorTemplates[0]};
