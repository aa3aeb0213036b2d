// The dialog templates of the Brushes palette and its Fade, Channels and
// Shape pages (app/panels/palettes) and of the Brush Change and Effect
// Brush Options dialogs (app/panels/options).
#include "app/res/dialog_templates.h"

namespace {

// Holds the constant data for six brush dialogs: each has an array of controls, BRUSH_TEMPLATE
// joins that array to an ID, caption, style and size, and the rows of brushTemplates leave through
// dialogSet_brush_dialogs. Nothing runs here. The order of rows in an item array matters, because
// Windows takes the tab order, the extent of radio groups and the target of a label's mnemonic
// from it. Positions and sizes are dialog units, so they scale with the template's font.
constexpr uint32_t kBrushDlgStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr uint32_t kBrushPaletteStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
// WS_CHILD without caption or frame bits lets a page sit inside a parent window; a popup style
// would make it a window of its own.
constexpr uint32_t kBrushPageStyle = WS_CHILD | DS_SETFONT;
constexpr uint32_t kBrushNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// Owner-drawn, so the dialog has to paint the entries on WM_DRAWITEM; CBS_HASSTRINGS keeps their
// text in the list all the same. The height given to such a list in an item row includes the
// dropped part, which is why 242 can be 70 high with 243 starting 18 units below it.
constexpr uint32_t kBrushShapeList = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
constexpr uint32_t kBrushList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr uint32_t kBrushPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kBrushRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// A radio button that looks like a push button and stays down while chosen. WS_TABSTOP is left out
// so that only the first button of the group adds it, and the arrow keys move between the rest.
constexpr uint32_t kBrushSizeButton = BS_AUTORADIOBUTTON | BS_PUSHLIKE | BS_BITMAP;
// Equals WS_VISIBLE and belongs in the extra last field of an item row. Combined into the style
// field instead, it would ask for a visible control.
constexpr uint32_t BRUSH_HIDDEN = WS_VISIBLE;

// The upper part (brush, shape, hardness, path type, opacity and spacing)
// in group 1168, whose bottom is the rolled-up height; the property
// sheet's place 1165 below it, whose bottom is the unrolled height.
const DLG_ITEM_TEMPLATE brushesItems[] = {
    {WC_BUTTON, 1168, "", BS_GROUPBOX, 2, 0, 216, 90},
    {WC_BUTTON, 1155, "Button1", BS_PUSHBUTTON | WS_TABSTOP, 8, 10, 40, 36},
    {WC_COMBOBOX, 242, "", kBrushShapeList, 54, 10, 74, 70},
    {WC_COMBOBOX, 243, "", kBrushList, 54, 28, 74, 80},
    {WC_BUTTON, 1167, "Button2", BS_PUSHBUTTON | WS_TABSTOP, 134, 10, 32, 18},
    {WC_BUTTON, 244, "&Default", kBrushPush, 134, 32, 44, 14},
    {WC_BUTTON, 2000, "", BS_BITMAP, 206, 2, 9, 9},
    {WC_STATIC, IDC_STATIC, "&Opacity:", SS_LEFT, 8, 56, 34, 8},
    {WC_EDIT, 1070, "", kBrushNumber, 44, 54, 24, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 70, 56, 8, 8},
    {WC_STATIC, 245, "", SS_LEFT, 80, 55, 130, 10},
    {WC_STATIC, IDC_STATIC, "&Spacing:", SS_LEFT, 8, 74, 34, 8},
    {WC_EDIT, 1116, "", kBrushNumber, 44, 72, 24, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 70, 74, 8, 8},
    {WC_STATIC, 246, "", SS_LEFT, 80, 73, 130, 10},
    {WC_STATIC, 1165, "", SS_LEFT, 7, 96, 206, 170, BRUSH_HIDDEN},
};

const DLG_ITEM_TEMPLATE channelsItems[] = {
    {WC_BUTTON, IDC_STATIC, "Channel Selection:", BS_GROUPBOX, 4, 4, 202, 150},
    {WC_BUTTON, 310, "&All Channels", kBrushRadio | WS_GROUP, 12, 16, 80, 10},
    {WC_BUTTON, 311, "S&ingle Channel", kBrushRadio, 12, 30, 80, 10},
    {WC_BUTTON, IDC_STATIC, "RGB", BS_GROUPBOX, 22, 44, 80, 54},
    {WC_BUTTON, 312, "&Red", kBrushRadio | WS_GROUP | WS_DISABLED, 30, 56, 60, 10},
    {WC_BUTTON, 313, "&Green", kBrushRadio | WS_DISABLED, 30, 70, 60, 10},
    {WC_BUTTON, 314, "&Blue", kBrushRadio | WS_DISABLED, 30, 84, 60, 10},
    {WC_BUTTON, IDC_STATIC, "HSB", BS_GROUPBOX, 110, 44, 88, 54},
    {WC_BUTTON, 1005, "&Hue", kBrushRadio | WS_DISABLED, 118, 56, 70, 10},
    {WC_BUTTON, 1006, "Sa&turation", kBrushRadio | WS_DISABLED, 118, 70, 70, 10},
    {WC_BUTTON, 1007, "Bright&ness", kBrushRadio | WS_DISABLED, 118, 84, 70, 10},
    {WC_BUTTON, IDC_STATIC, "CMYK", BS_GROUPBOX, 22, 102, 176, 46, BRUSH_HIDDEN},
    {WC_BUTTON, 318, "&Cyan", kBrushRadio | WS_DISABLED, 30, 114, 60, 10, BRUSH_HIDDEN},
    {WC_BUTTON, 319, "&Magenta", kBrushRadio | WS_DISABLED, 30, 128, 60, 10, BRUSH_HIDDEN},
    {WC_BUTTON, 320, "&Yellow", kBrushRadio | WS_DISABLED, 118, 114, 60, 10, BRUSH_HIDDEN},
    {WC_BUTTON, 321, "Blac&k", kBrushRadio | WS_DISABLED, 118, 128, 60, 10, BRUSH_HIDDEN},
};

// The spin control has neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT, so by itself it neither attaches
// to edit 323 nor writes a number into it. It merely starts where the edit ends, at 56 + 28 = 84.
const DLG_ITEM_TEMPLATE fadeItems[] = {
    {WC_BUTTON, IDC_STATIC, "Brush Fade:", BS_GROUPBOX, 4, 4, 202, 60},
    {WC_BUTTON, 322, "&Enabled", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 18, 60, 10},
    {WC_STATIC, IDC_STATIC, "&Fade Rate:", SS_LEFT, 14, 38, 40, 8},
    {WC_EDIT, 323, "", kBrushNumber, 56, 36, 28, 12},
    {UPDOWN_CLASS, 2177, "Spin1", UDS_ARROWKEYS | UDS_ALIGNRIGHT, 84, 36, 10, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 98, 38, 10, 8},
};

// The twelve size buttons have consecutive IDs in two rows of six, 28 units apart: 340 is the
// third of the second row, at x = 4 + 2 * 28 = 60 and y = 32. WS_GROUP on 315 ends their group.
// Below, each edit's ID plus 4 gives the empty static under it, as 324 and 328.
const DLG_ITEM_TEMPLATE shapeItems[] = {
    {WC_BUTTON, 332, "Radio1", kBrushSizeButton | WS_GROUP | WS_TABSTOP, 4, 4, 28, 28},
    {WC_BUTTON, 333, "Radio1", kBrushSizeButton, 32, 4, 28, 28},
    {WC_BUTTON, 334, "Radio1", kBrushSizeButton, 60, 4, 28, 28},
    {WC_BUTTON, 335, "Radio1", kBrushSizeButton, 88, 4, 28, 28},
    {WC_BUTTON, 336, "Radio1", kBrushSizeButton, 116, 4, 28, 28},
    {WC_BUTTON, 337, "Radio1", kBrushSizeButton, 144, 4, 28, 28},
    {WC_BUTTON, 338, "Radio1", kBrushSizeButton, 4, 32, 28, 28},
    {WC_BUTTON, 339, "Radio1", kBrushSizeButton, 32, 32, 28, 28},
    {WC_BUTTON, 340, "Radio1", kBrushSizeButton, 60, 32, 28, 28},
    {WC_BUTTON, 341, "Radio1", kBrushSizeButton, 88, 32, 28, 28},
    {WC_BUTTON, 342, "Radio1", kBrushSizeButton, 116, 32, 28, 28},
    {WC_BUTTON, 343, "Radio1", kBrushSizeButton, 144, 32, 28, 28},
    {WC_BUTTON, 315, "", BS_BITMAP | WS_TABSTOP | WS_GROUP, 178, 6, 24, 20},
    {WC_BUTTON, 316, "IDD_XFERUP", BS_BITMAP | WS_TABSTOP, 178, 34, 24, 20},
    {WC_STATIC, IDC_STATIC, "Custom", SS_LEFT, 4, 66, 40, 8},
    {WC_STATIC, IDC_STATIC, "Si&ze:", SS_LEFT, 4, 80, 30, 8},
    {WC_EDIT, 324, "", kBrushNumber, 40, 78, 24, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 66, 80, 22, 8},
    {WC_STATIC, 328, "", SS_LEFT, 4, 92, 112, 10},
    {WC_STATIC, IDC_STATIC, "So&ftness:", SS_LEFT, 4, 106, 34, 8},
    {WC_EDIT, 325, "", kBrushNumber, 40, 104, 24, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 66, 106, 10, 8},
    {WC_STATIC, 329, "", SS_LEFT, 4, 118, 112, 10},
    {WC_STATIC, IDC_STATIC, "&Roundness:", SS_LEFT, 4, 132, 36, 8},
    {WC_EDIT, 326, "", kBrushNumber, 40, 130, 24, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 66, 132, 10, 8},
    {WC_STATIC, 330, "", SS_LEFT, 4, 144, 112, 10},
    {WC_STATIC, IDC_STATIC, "&Angle:", SS_LEFT, 4, 158, 34, 8},
    {WC_EDIT, 327, "", kBrushNumber, 40, 156, 24, 12},
    {WC_STATIC, 1213, "o", SS_LEFT, 66, 156, 6, 8},
    {WC_STATIC, 331, "", SS_LEFT, 4, 170, 112, 10},
    {WC_STATIC, 1170, "", SS_BITMAP | SS_SUNKEN, 122, 80, 83, 73},
};

// Uses the palette's IDs for the button and both lists, but here 243 is owner-drawn too. IDs 1 and
// 2 are IDOK and IDCANCEL, which Enter and Esc send.
const DLG_ITEM_TEMPLATE brushChangeItems[] = {
    {WC_BUTTON, 1155, "Button1", BS_PUSHBUTTON | WS_TABSTOP, 4, 4, 40, 36},
    {WC_COMBOBOX, 242, "", kBrushShapeList, 50, 4, 56, 70},
    {WC_COMBOBOX, 243, "", kBrushShapeList, 50, 20, 56, 80},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 36, 48, 14},
    {WC_BUTTON, 2, "Cancel", kBrushPush, 58, 36, 48, 14},
};

// The Spacing label must stay directly before edit 1116, because Alt+S moves the focus from a
// static to the control that follows it.
const DLG_ITEM_TEMPLATE effectBrushItems[] = {
    {WC_BUTTON, 1155, "Button1", BS_PUSHBUTTON | WS_TABSTOP, 4, 4, 36, 36},
    {WC_COMBOBOX, 242, "", kBrushShapeList, 46, 4, 64, 70},
    {WC_COMBOBOX, 243, "", kBrushShapeList, 46, 22, 64, 80},
    {WC_STATIC, IDC_STATIC, "&Spacing:", SS_LEFT, 116, 6, 32, 8},
    {WC_EDIT, 1116, "", kBrushNumber, 150, 4, 24, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 176, 6, 8, 8},
    {WC_STATIC, 1069, "", SS_LEFT, 116, 24, 84, 10},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 206, 4, 50, 14},
    {WC_BUTTON, 2, "Cancel", kBrushPush, 206, 22, 50, 14},
};

// Pass the array itself as items, not a pointer: the count comes from sizeof, so the six rows of
// fadeItems give 6.
#define BRUSH_TEMPLATE(id, caption, style, cx, cy, items) \
    {id, caption, style, 0, 0, cx, cy, "Tahoma", 8, items, sizeof items / sizeof items[0]}

const DLG_TEMPLATE brushTemplates[] = {
    BRUSH_TEMPLATE(6003, "Brushes", kBrushPaletteStyle, 220, 271, brushesItems),
    BRUSH_TEMPLATE(6004, "Channels", kBrushPageStyle, 210, 159, channelsItems),
    BRUSH_TEMPLATE(6005, "Fade", kBrushPageStyle, 210, 169, fadeItems),
    BRUSH_TEMPLATE(6006, "Shape", kBrushPageStyle, 210, 190, shapeItems),
    BRUSH_TEMPLATE(6296, "Brush", kBrushDlgStyle, 110, 52, brushChangeItems),
    BRUSH_TEMPLATE(6355, "Brush Options", kBrushDlgStyle, 261, 44, effectBrushItems),
};

#undef BRUSH_TEMPLATE

} // namespace

// A const object at namespace scope is local to its source file in C++; this earlier extern
// declaration gives the definition below external linkage.
extern const DLG_TEMPLATE_SET dialogSet_brush_dialogs;
const DLG_TEMPLATE_SET dialogSet_brush_dialogs = {brushTemplates, sizeof brushTemplates / sizeof brushTemplates[0]};
