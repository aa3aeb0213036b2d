// The fill dialogs' templates (app/effect_dialogs): the colour behaviour
// group that every fill shares (colour, Combine, Condition, Replace What
// with its three channels, Preserve Transparency), each fill's own
// group, the opacity group and the buttons.  None has previews.
#include "app/res/dialog_templates.h"

namespace {

// A drop-down list lets the user pick but not type. For such a combo box the item's height
// includes the opened list, hence 60 or 70 units for a control that looks one line high.
constexpr uint32_t kFillList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Right-aligned for numbers; ES_AUTOHSCROLL lets the text grow past the narrow box.
constexpr uint32_t kFillEdit = ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP;
// Without UDS_SETBUDDYINT the spin button does not write its position into the edit by itself,
// unlike those of EFFECT_SPIN_ROW.
constexpr uint32_t kFillSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT | WS_TABSTOP;

// The group's top left corner is x, y, and it is 126 by 128: at 7, 3 it ends at 133, 131. The last
// argument goes into styleOff of Combine, Condition and Preserve Transparency: 0 shows them,
// WS_VISIBLE hides them while their ids still exist in the dialog. List 1004 is owner-drawn, so
// the parent paints its rows, and CBS_HASSTRINGS keeps their text in the control.
#define FILL_BEHAVIOR(x, y, hidden)                                                                          \
    {WC_BUTTON, IDC_STATIC, "Color Behavior", BS_GROUPBOX, x, y, 126, 128},                                   \
        {WC_STATIC, IDC_STATIC, "&Color:", SS_LEFT, x + 6, y + 14, 30, 8},                                    \
        {WC_STATIC, 1198, "", SS_NOTIFY | SS_BLACKFRAME, x + 44, y + 10, 30, 30},                             \
        {WC_STATIC, IDC_STATIC, "Co&mbine:", SS_LEFT, x + 6, y + 46, 36, 8, hidden},                          \
        {WC_COMBOBOX, 1002, "", kFillList, x + 50, y + 44, 70, 60, hidden},                                   \
        {WC_STATIC, IDC_STATIC, "Con&dition:", SS_LEFT, x + 6, y + 62, 40, 8, hidden},                        \
        {WC_COMBOBOX, 1003, "", kFillList, x + 50, y + 60, 70, 60, hidden},                                   \
        {WC_STATIC, IDC_STATIC, "Replace &What?:", SS_LEFT, x + 6, y + 78, 44, 8},                            \
        {WC_COMBOBOX, 1004, "", kFillList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, x + 50, y + 76, 70, 70},     \
        {WC_BUTTON, 1005, "&Hue", BS_AUTOCHECKBOX | WS_TABSTOP, x + 6, y + 94, 34, 10},                       \
        {WC_BUTTON, 1006, "&Saturation", BS_AUTOCHECKBOX | WS_TABSTOP, x + 40, y + 94, 46, 10},               \
        {WC_BUTTON, 1007, "&Brightness", BS_AUTOCHECKBOX | WS_TABSTOP, x + 6, y + 106, 50, 10},               \
        {WC_BUTTON, 2316, "&Preserve Transparency", BS_AUTOCHECKBOX | WS_TABSTOP, x + 6, y + 116, 90, 10, hidden}

// The bar 1068 takes what the width leaves: 126 gives 56 units, 140 gives 70. The buttons keep
// their size and spacing whatever the width, starting 32 below y.
#define FILL_OPACITY_AND_BUTTONS(x, y, width)                                                                \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, x, y, width, 27},                                                \
        {WC_STATIC, IDC_STATIC, "&Opacity:", SS_LEFT, x + 5, y + 10, 28, 8},                                  \
        {WC_EDIT, 1070, "", kFillEdit, x + 33, y + 8, 18, 12},                                                \
        {WC_STATIC, 1068, "", SS_BLACKFRAME, x + 54, y + 11, width - 70, 5},                                  \
        {WC_STATIC, IDC_STATIC, "%", SS_LEFT, x + width - 10, y + 10, 8, 8},                                  \
        {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, x, y + 32, 40, 14},                               \
        {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, x + 44, y + 32, 40, 14},                         \
        {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, x + 88, y + 32, 40, 14}

// One row of four items; the edit's id comes before the spin button's. At x 143 the edit covers
// 199 to 225, the spin button touches it from 225 to 235, and the unit ends at 263.
#define FILL_BAND_EDIT(label, edit, spin, x, y)                                                              \
    {WC_STATIC, IDC_STATIC, label, SS_LEFT, x, y + 2, 54, 8}, {WC_EDIT, edit, "", kFillEdit, x + 56, y, 26, 12}, \
        {UPDOWN_CLASS, spin, "", kFillSpin, x + 82, y, 10, 12},                                               \
        {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, x + 96, y + 2, 24, 8}

// Passes 0, so the whole behaviour group shows. Of the three fills that have check box 2340, this
// one alone shows it, in the gap between the group's end at 131 and the opacity frame at 148.
const DLG_ITEM_TEMPLATE colorFillItems[] = {
    FILL_BEHAVIOR(7, 3, 0),
    {WC_BUTTON, 2340, "Replaced by host background", BS_AUTOCHECKBOX | WS_TABSTOP, 13, 134, 120, 10},
    FILL_OPACITY_AND_BUTTONS(7, 148, 126),
};

// The thickness group is listed first, so tabbing starts there although it stands right of the
// behaviour group. Controls 2390, 2389, 2391 and 2340 are created hidden; the first two lie over
// the opacity frame (80 to 107), so showing them would need a new place.
const DLG_ITEM_TEMPLATE borderFillItems[] = {
    {WC_BUTTON, IDC_STATIC, "Border Initial Thickness", BS_GROUPBOX, 139, 3, 124, 74},
    FILL_BAND_EDIT("O&utside Lens:", 1267, 1269, 143, 15),
    FILL_BAND_EDIT("&Inside Lens:", 1268, 1270, 143, 30),
    FILL_BAND_EDIT("Cen&ter Offset:", 1169, 1170, 143, 45),
    FILL_BAND_EDIT("So&ften:", 1171, 1172, 143, 60),
    {WC_EDIT, 2390, "", kFillEdit, 143, 90, 26, 12, WS_VISIBLE},
    {UPDOWN_CLASS, 2389, "", kFillSpin, 169, 90, 10, 12, WS_VISIBLE},
    {WC_BUTTON, 2391, "Fill Center", BS_AUTOCHECKBOX | WS_TABSTOP, 143, 104, 60, 10, WS_VISIBLE},
    FILL_BEHAVIOR(7, 3, 0),
    {WC_BUTTON, 2340, "Replaced by host background", BS_AUTOCHECKBOX, 13, 134, 120, 10, WS_VISIBLE},
    FILL_OPACITY_AND_BUTTONS(139, 80, 124),
};

// The x positions are fixed, as the rows share one column; only y varies. A row takes 19 units
// with its slider, so the steps of 22 (92, 114, 136) leave 3 between rows.
#define BEVEL_PERCENT(label, edit, slider, y)                                                                \
    {WC_STATIC, IDC_STATIC, label, SS_LEFT, 142, y + 2, 60, 8}, {WC_EDIT, edit, "", kFillEdit, 204, y, 20, 12}, \
        {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 226, y + 2, 8, 8},                                              \
        {WC_STATIC, slider, "", SS_BLACKFRAME, 144, y + 14, 92, 5}

// Passes WS_VISIBLE, which hides Combine, Condition and Preserve Transparency. The opacity
// controls and buttons are laid out by hand but keep the shared ids 1070, 1068, 1, 2 and 1000. The
// area fields use Border Fill's ids too, with the softening pair 1171 and 1172 hidden.
const DLG_ITEM_TEMPLATE bevelItems[] = {
    FILL_BEHAVIOR(7, 3, WS_VISIBLE),
    {WC_BUTTON, 2394, "Use Color", BS_AUTOCHECKBOX | WS_TABSTOP, 13, 134, 50, 10},
    {WC_BUTTON, 2391, "Fill Inside", BS_AUTOCHECKBOX | WS_TABSTOP, 13, 146, 50, 10},
    {WC_STATIC, IDC_STATIC, "Color Opacity:", SS_LEFT, 13, 160, 46, 8},
    {WC_EDIT, 1070, "", kFillEdit, 60, 158, 18, 12},
    {WC_STATIC, 1068, "", SS_BLACKFRAME, 13, 172, 80, 5},
    {WC_BUTTON, IDC_STATIC, "Bevel  Area", BS_GROUPBOX, 138, 3, 107, 76},
    {WC_STATIC, IDC_STATIC, "Outter", SS_LEFT, 142, 15, 30, 8},
    {WC_EDIT, 1267, "", kFillEdit, 180, 13, 26, 12},
    {UPDOWN_CLASS, 1269, "", kFillSpin, 206, 13, 10, 12},
    {WC_STATIC, IDC_STATIC, "Inner", SS_LEFT, 142, 29, 30, 8},
    {WC_EDIT, 1268, "", kFillEdit, 180, 27, 26, 12},
    {UPDOWN_CLASS, 1270, "", kFillSpin, 206, 27, 10, 12},
    {WC_STATIC, IDC_STATIC, "Offset", SS_LEFT, 142, 43, 30, 8},
    {WC_EDIT, 1169, "", kFillEdit, 180, 41, 26, 12},
    {UPDOWN_CLASS, 1170, "", kFillSpin, 206, 41, 10, 12},
    {WC_STATIC, IDC_STATIC, "Light Angle ", SS_LEFT, 142, 57, 38, 8},
    {WC_EDIT, 2390, "", kFillEdit, 180, 55, 26, 12},
    {UPDOWN_CLASS, 2389, "", kFillSpin, 206, 55, 10, 12},
    {WC_EDIT, 1171, "", kFillEdit, 220, 13, 20, 12, WS_VISIBLE},
    {UPDOWN_CLASS, 1172, "", kFillSpin, 240, 13, 4, 12, WS_VISIBLE},
    {WC_BUTTON, IDC_STATIC, "Bevel Behavior", BS_GROUPBOX, 138, 82, 107, 80},
    BEVEL_PERCENT("Hilight Brightness", 1071, 2393, 92),
    BEVEL_PERCENT("Shadow darkness", 1072, 2395, 114),
    BEVEL_PERCENT("Bevel Opacity", 1073, 2396, 136),
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 117, 166, 40, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 161, 166, 40, 14},
    {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 205, 166, 40, 14},
};

// WS_GROUP on 2350 makes the five radio buttons one set. The four sources start hidden, 12 units
// apart, so 2350 is the single choice seen until code shows others.
const DLG_ITEM_TEMPLATE altSourceItems[] = {
    FILL_BEHAVIOR(7, 3, 0),
    {WC_BUTTON, 2340, "Replaced by host background", BS_AUTOCHECKBOX, 13, 134, 120, 10, WS_VISIBLE},
    {WC_BUTTON, IDC_STATIC, "Alternative Source", BS_GROUPBOX, 139, 3, 140, 74},
    {WC_BUTTON, 2350, "Replaced by Host Background", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 145, 15, 128, 10},
    {WC_BUTTON, 2351, "Replaced by Source 1", BS_AUTORADIOBUTTON, 145, 27, 128, 10, WS_VISIBLE},
    {WC_BUTTON, 2352, "Replaced by Source 2", BS_AUTORADIOBUTTON, 145, 39, 128, 10, WS_VISIBLE},
    {WC_BUTTON, 2353, "Replaced by Source 3", BS_AUTORADIOBUTTON, 145, 51, 128, 10, WS_VISIBLE},
    {WC_BUTTON, 2354, "Replaced by Source 4", BS_AUTORADIOBUTTON, 145, 63, 128, 10, WS_VISIBLE},
    FILL_OPACITY_AND_BUTTONS(139, 80, 140),
};

// Takes a width as well, since the fills differ in it. As with any sizeof count, items must be an
// array, not a pointer.
#define FILL_TEMPLATE(id, caption, width, height, items)                                                     \
    {id, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, width, height, "Tahoma", \
     8, items, sizeof items / sizeof items[0]}

// The bevel row is written out because its font is MS Sans Serif, while the macro sets Tahoma. In
// the two-column fills the left column decides the height: Border Fill's buttons end at 126, but
// its behaviour group reaches 131.
const DLG_TEMPLATE fillTemplates[] = {
    FILL_TEMPLATE(6213, "Color Fill", 140, 199, colorFillItems),
    FILL_TEMPLATE(6220, "Border Fill", 266, 162, borderFillItems),
    {6488, "3D Bevel ", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 252, 185,
     "MS Sans Serif", 8, bevelItems, sizeof bevelItems / sizeof bevelItems[0]},
    FILL_TEMPLATE(30737, "Alternative Source Fill", 286, 142, altSourceItems),
};

#undef FILL_TEMPLATE
#undef BEVEL_PERCENT
#undef FILL_BAND_EDIT
#undef FILL_OPACITY_AND_BUTTONS
#undef FILL_BEHAVIOR

} // namespace

// Gives the const set external linkage, so that the table in dialog_templates.cpp can refer to it.
extern const DLG_TEMPLATE_SET dialogSet_fill_dialogs;
// The count follows the table, so a new fill needs only its row there.
const DLG_TEMPLATE_SET dialogSet_fill_dialogs = {fillTemplates, sizeof fillTemplates / sizeof fillTemplates[0]};
